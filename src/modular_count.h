// gen-plan's second opinion on an answer file: the number of paths from a
// test's start to its target modulo 2^64, over the band gen-plan counts, in
// microseconds to a few tenths of a second and a few MB. tests/check_test.cpp
// checks it against the literal rules and a plain count.
#pragma once

#include <cstdint>

#include "paths.h"

// How the count goes about it; the defaults keep a count within a few
// tenths of a second and a few MB. Tests narrow them to make each way
// count small grids.
struct CountLimits {
  // A row of at most this many cells is laid out cell by cell from the
  // start; a wider one is taken in closed form until laying it out costs
  // less than carrying its closed form down a row.
  std::int64_t laid_out_at_once = 4096;
  // No row of more cells than this is laid out: two rows, 8 MiB.
  std::int64_t widest_laid_out = std::int64_t{1} << 19;
  // A stretch of rows that repeats is taken at once by powers of a matrix
  // of at most this many cells a side (1.2 MB), for at least this many
  // pairs of rows.
  std::int64_t widest_matrix = 384;
  std::int64_t fewest_pairs = 8;
  // The count stops before more sums than this, a few tenths of a second.
  std::uint64_t most_sums = 200'000'000;
};

struct ModularCount {
  enum class Kind {
    counted,
    too_long,   // more than most_sums sums
    no_memory,  // a row or a matrix that could not be had
  };
  Kind kind = Kind::counted;
  std::uint64_t paths = 0;  // modulo 2^64, where counted: f's answer is its low 32 bits
  // Where too long: the rows from the start to the target, and the most
  // cells of a row the count needed up to where it stopped.
  std::int64_t rows = 0, cells = 0;
};

ModularCount count_modulo(const TestValues& test, const CountLimits& limits = {});

// The widest band the count takes over any number of rows: 2^32 rows are
// two stretches that repeat, either side of row 0, each 32 powers of a
// matrix as wide as the band.
std::int64_t widest_band_at_any_depth(const CountLimits& limits = {});
