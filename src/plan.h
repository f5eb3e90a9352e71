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

// How long f takes for the walk from (x, y), which has `paths` paths (as
// count_paths gives them), in seconds: at_least where the count is past
// many_paths, and the time is that of many_paths paths.
struct Forecast {
  double seconds;
  bool at_least;
};
Forecast forecast(std::int32_t x, std::int32_t y, std::uint64_t paths);

// How gen-plan writes its figures: "178 paths", "1 path", "more than 10^15
// paths"; "under 1 ms", "about 50 s", "about 1 min 20 s", "more than 11
// days"; "34 GB".
std::string paths_text(std::uint64_t paths);
std::string time_text(double seconds, bool at_least);
std::string bytes_text(std::uint64_t bytes);
// 1234567 as "1,234,567".
std::string with_commas(std::uint64_t v);
