// How long f takes for a test's walk here: what each kind of its work costs,
// timed once a run on small walks of f's own, times the work count_work
// counts. tests/plan_test.cpp checks the timing on a stand-in clock.
#pragma once

#include <cstdint>

#include "band_count.h"
#include "paths.h"

// What each kind of work costs f here, in seconds; a cost left out is none.
struct Costs {
  double per_path = 0, per_step = 0, per_row = 0, per_turn = 0, per_wheel = 0;
};

// Costs as measured here: a few fixed walks of f, each of a few milliseconds
// and at most 1 MiB of rows, chosen so that each kind of work makes most of
// one walk's time, are walked by `walker` and timed on `clock` (seconds of
// this thread's CPU time, where the system has it) several times each,
// interleaved; each walk's least time stands, and the costs are those that
// fit the walks' times best, relative to each. About 0.2 s. Throws
// NotEnoughMemory where a walk's rows cannot be had.
using Clock = double (*)();
double thread_seconds();
using Walker = std::int32_t (*)(const TestValues& walk);
std::int32_t walk_probe(const TestValues& walk);  // f's walk, with no ceiling
Costs measure_costs(Clock clock = thread_seconds, Walker walker = walk_probe);

// How long f takes for `work` at `costs`, in seconds: each figure times its
// cost. at_least where a figure is past many_paths, and the time is then
// that of many_paths of it.
struct Forecast {
  double seconds;
  bool at_least;
};
Forecast forecast(const Work& work, const Costs& costs);
