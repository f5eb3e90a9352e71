// How long f takes for a test's walk here: what each kind of its work costs,
// timed once a run on small walks of f's own, times the work count_work
// counts. tests/plan_test.cpp checks the timing on a stand-in clock.
#pragma once

#include <cstdint>
#include <vector>

#include "band_count.h"
#include "paths.h"

// What each kind of work costs f here, in seconds; a cost left out is none.
struct Costs {
  double per_path = 0, per_step = 0, per_row = 0, per_turn = 0, per_wheel = 0;
  bool operator==(const Costs&) const = default;
};

// The clocks a measurement reads: seconds of this thread's CPU time, where
// the system has it, and seconds of wall time.
using Clock = double (*)();
double thread_seconds();
double wall_seconds();
using Walker = std::int32_t (*)(const TestValues& walk);
std::int32_t walk_probe(const TestValues& walk);  // f's walk, with no ceiling

// Costs as measured here, in seconds of the wall time gen will take: a few
// fixed walks of f, each of a few milliseconds and at most 1 MiB of rows,
// chosen so that each kind of work makes most of one walk's time, are walked
// by `walker` in batches, each walk several times a batch, interleaved, and
// timed on `cpu` and `wall`. A batch's costs are those that fit its walks'
// least CPU times best, relative to each, over the share of a core the batch
// got (its CPU time over its wall time). Batches that disagree are measured
// again, and the middle one stands: what a run of gen sees, not a moment's
// boost. Throws NotEnoughMemory where a walk's rows cannot be had.
class Timing {
 public:
  explicit Timing(Clock cpu = thread_seconds, Walker walker = walk_probe, Clock wall = wall_seconds)
      : cpu_(cpu), walker_(walker), wall_(wall) {}
  // Measures `batches` more, then more while they disagree, up to `most`.
  void measure(int batches, int most);
  Costs costs() const;
  int batches() const { return static_cast<int>(batches_.size()); }

 private:
  struct Batch {
    Costs costs;  // of CPU time
    double pace;  // the walks' least CPU times added up
    double share;
  };
  Batch batch() const;
  bool steady() const;
  Clock cpu_;
  Walker walker_;
  Clock wall_;
  std::vector<Batch> batches_;
};
// Three batches, and two more where they disagree: about 0.1 s.
Costs measure_costs(Clock cpu = thread_seconds, Walker walker = walk_probe,
                    Clock wall = wall_seconds);

// How long f takes for `work` at `costs`, in seconds: each figure times its
// cost. at_least where a figure is past many_paths, and the time is then
// that of many_paths of it.
struct Forecast {
  double seconds;
  bool at_least;
};
Forecast forecast(const Work& work, const Costs& costs);
