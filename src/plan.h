// gen-plan's figures for one test: how many paths f walks from the start to
// the target and the moves it takes for them, counted per cell in
// microseconds to a few milliseconds, and how long f takes for them here,
// from costs timed once a run on small walks of f's own. tests/plan_test.cpp
// checks the figures against a literal walk, and the timing on a stand-in
// clock.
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
// per cell as the paths are: the moves it takes into each row, which it
// spends in different loops. Each figure is exact up to many_paths and
// many_paths + 1 past it, as the count is, and for a fixed start none falls
// as the target moves right in its row.
struct Work {
  std::uint64_t paths = 0;   // as count_paths gives them: moves into the target row
  std::uint64_t steps = 0;   // moves into the rows down to 5 above the target, on f's stack
  std::int64_t rows = 0;     // rows the walk lays out, as walk_rows gives them
  std::uint64_t turns = 0;   // moves into the row above the target (1 from a start there)
  std::uint64_t wheels = 0;  // moves into the 2 rows above that
};
Work count_work(std::int32_t x, std::int32_t y);

// What each kind of work costs f here, in seconds; a cost left out is none.
struct Costs {
  double per_path = 0, per_step = 0, per_row = 0, per_turn = 0, per_wheel = 0;
};

// Costs as measured here: a few fixed walks of f, each of a few milliseconds
// and at most 1 MiB of rows, chosen so that each kind of work makes most of
// one walk's time, are timed on `clock` (seconds of this thread's CPU time,
// where the system has it) several times each, interleaved; each walk's
// least time stands, and the costs are those that fit the walks' times best,
// relative to each. The test's values are restored afterwards. About 0.2 s.
using Clock = double (*)();
double thread_seconds();
Costs measure_costs(Clock clock = thread_seconds);

// How long f takes for `work` at `costs`, in seconds: each figure times its
// cost. at_least where a figure is past many_paths, and the time is then
// that of many_paths of it.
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
