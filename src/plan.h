// gen-plan's figures for one test: how many paths f walks from the start to
// the target, counted per cell in microseconds to a few hundred milliseconds,
// and how long f takes for them here, timed on f itself. tests/plan_test.cpp
// checks the counts against the literal recursion and f.
#pragma once

#include <cstdint>
#include <string>

// Counts are exact up to this; past it they are only known to be larger.
constexpr std::uint64_t many_paths = 1'000'000'000'000'000;  // 10^15

// The number of paths from (x, y) to the current target (c, d) on the grid of
// width n, as f walks them: f's answer is its low 32 bits. Past many_paths it
// is many_paths + 1, a count that is never more than the true one.
std::uint64_t count_paths(std::int32_t x, std::int32_t y);

// What f does on the walk from (x, y) to the current target (c, d), counted
// per cell as the paths are. Each figure is exact up to many_paths and
// many_paths + 1 past it, as the count is.
struct Work {
  std::uint64_t paths = 0;  // as count_paths gives them
  std::uint64_t steps = 0;  // moves f takes into the rows below the start
  std::int64_t rows = 0;    // rows the walk lays out, as walk_rows gives them
  std::uint64_t turns = 0;  // moves into the row above the target
  std::uint64_t wheels = 0;  // moves into the two rows above that
};
Work count_work(std::int32_t x, std::int32_t y);

// What each kind of work costs f here, in seconds.
struct Costs {
  double per_path = 0, per_step = 0, per_row = 0;
};

// Costs as measured here, by timing f on walks of its own, each small.
Costs measure_costs();

// How long f takes for `work` at `costs`, in seconds: at_least where the
// work is past many_paths, and the time is that of many_paths of it.
struct Forecast {
  double seconds;
  bool at_least;
};
Forecast forecast(const Work& work, const Costs& costs);

// How gen-plan writes its figures: "178 paths", "1 path", "more than 10^15
// paths"; "under 1 ms", "about 50 s", "about 1 min 20 s", "more than 11
// days"; "34 GB".
std::string paths_text(std::uint64_t paths);
std::string time_text(double seconds, bool at_least);
std::string bytes_text(std::uint64_t bytes);
// 1234567 as "1,234,567".
std::string with_commas(std::uint64_t v);
