// gen-plan's count of a test: how many paths f walks from the start to the
// target and the moves it takes for them, counted per cell over the band of
// cells that lie on some path, in microseconds to a few milliseconds and a
// few hundred KB. tests/plan_test.cpp checks the figures against a literal
// walk.
#pragma once

#include <cstdint>

#include "paths.h"

// Counts are exact up to this; past it they are only known to be larger.
constexpr std::uint64_t many_paths = 1'000'000'000'000'000;  // 10^15

// The number of paths from the test's start to its target on its grid, as f
// walks them: f's answer is its low 32 bits. Past many_paths it is
// many_paths + 1, a count that is never more than the true one.
std::uint64_t count_paths(const TestValues& test);

// What f does on the test's walk, counted per cell as the paths are: the
// moves it takes into each row, which it spends in different loops, a
// figure for each kind of its work (WorkKind, in its order). Each figure is
// exact up to many_paths and many_paths + 1 past it, as the count is, and
// for a fixed start none falls as the target moves right in its row.
struct Work {
  std::uint64_t paths = 0;   // as count_paths gives them: moves into the target row
  std::uint64_t steps = 0;   // moves into the rows down to 4 above the target, on f's stack
  std::int64_t rows = 0;     // rows the walk lays out, as walk_rows gives them
  std::uint64_t turns = 0;   // moves into the row above the target (1 from a start there)
  std::uint64_t wheels = 0;  // moves into the 2 rows above that
};
Work count_work(const TestValues& test);
