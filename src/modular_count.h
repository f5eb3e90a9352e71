// gen-plan's second opinion on an answer file: the number of paths from a
// test's start to its target modulo 2^64, over the band gen-plan counts, in
// microseconds to a few tenths of a second and at most 8 MiB of rows.
// tests/check_test.cpp checks it against the literal rules and a plain count.
#pragma once

#include <cstdint>

#include "paths.h"

// A row of more cells than this is not laid out: two rows, 8 MiB.
constexpr std::int64_t widest_counted_row = std::int64_t{1} << 19;
// The count stops before more sums than this, a few tenths of a second.
constexpr std::uint64_t most_sums = 100'000'000;

struct ModularCount {
  enum class Kind {
    counted,
    wide_row,   // a row of more than widest_counted_row cells to lay out
    many_sums,  // more than most_sums sums
  };
  Kind kind = Kind::counted;
  std::uint64_t paths = 0;  // modulo 2^64, where counted: f's answer is its low 32 bits
  std::int64_t cells = 0;   // where a row is too wide: the cells it needs
};

ModularCount count_modulo(const TestValues& test);
