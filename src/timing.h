// How long f takes for a test's walk here: what each kind of its work costs,
// timed once a run on small walks of f's own, times the work count_work
// counts. tests/timing_test.cpp checks the timing on stand-in clocks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "band_count.h"
#include "memory.h"
#include "paths.h"

// What each kind of work costs f here, in seconds; a cost left out is none.
struct Costs {
  double per_path = 0, per_step = 0, per_row = 0, per_turn = 0, per_wheel = 0;

  bool operator==(const Costs&) const = default;

  // The cost of one kind of work: the one place that pairs kinds and costs.
  constexpr double& operator[](WorkKind kind) { return this->*cost_of(kind); }
  constexpr double operator[](WorkKind kind) const { return this->*cost_of(kind); }

 private:
  static constexpr double Costs::*cost_of(WorkKind kind) {
    switch (kind) {
      case WorkKind::path:
        return &Costs::per_path;
      case WorkKind::step:
        return &Costs::per_step;
      case WorkKind::row:
        return &Costs::per_row;
      case WorkKind::turn:
        return &Costs::per_turn;
      case WorkKind::wheel:
        break;
    }
    return &Costs::per_wheel;
  }
};

// Each kind has a cost of its own, and Costs holds nothing else.
constexpr bool one_cost_each() {
  Costs costs;
  for (const WorkKind kind : each_work_kind)
    costs[kind] = 1 + static_cast<double>(kind_index(kind));
  for (const WorkKind kind : each_work_kind)
    if (costs[kind] != 1 + static_cast<double>(kind_index(kind))) return false;
  return true;
}
static_assert(one_cost_each() && sizeof(Costs) == work_kinds * sizeof(double),
              "a cost for each kind of f's work, and none for anything else");

// What a measurement reads of the machine, each a stand-in in the tests:
// seconds of this thread's CPU time (where the system has it) and of wall
// time, the share of a core a busy process would get now (the cores over
// the processes ready to run, or the cores a CPU quota allows, at most
// one), and the seconds slept between
// batches, so that they span more than a second: a fast moment here (a
// core at its boost clock, a sibling thread idle) lasts up to about one.
using Clock = double (*)();
double thread_seconds();
double wall_seconds();
double crowd_share();
// And the bytes of rows a walk may take here, read before each measurement.
struct Machine {
  Clock cpu = thread_seconds;
  Clock wall = wall_seconds;
  Clock crowd = crowd_share;
  double pause = 0.25;
  std::uint64_t (*room)() = memory_ceiling;
};
using Walker = std::int32_t (*)(const TestValues& walk);
std::int32_t walk_probe(const TestValues& walk);  // f's walk, with no ceiling

// Costs as measured here, in seconds of the wall time gen will take: a few
// fixed walks of f, each of a few milliseconds and at most 1 MiB of rows,
// chosen so that each kind of work makes most of one walk's time, are walked
// by `walker` in batches, each walk several times a batch, interleaved, and
// timed. A batch's costs are those that fit its walks' least CPU times best,
// relative to each, over the share of a core it got: the least of its CPU
// time over its wall time and what the processes ready to run leave (a
// process that has just started gets more than its share for a while,
// which gen, running for seconds, does not). Batches that disagree are
// measured again, and the middle one's costs stand: what a run of gen sees,
// not a moment's boost, at the largest batch's share, which gen, never
// sleeping, is balanced to. Throws NotEnoughMemory where a walk's rows
// cannot be had.
class Timing {
 public:
  explicit Timing(Walker walker = walk_probe, Machine machine = {})
      : walker_(walker), machine_(machine) {}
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
  Walker walker_;
  Machine machine_;
  std::vector<Batch> batches_;
};
// f's costs for a run, on gen-plan's one schedule of measuring them: five
// batches, and two more where they disagree, about 0.25 s of CPU time over
// 1.3 s. Given the costs a run has worked from for a while (`before`, as
// --fit's search), two batches now instead, and where they disagree with
// `before` (the machine has changed, or was at a moment then), three to five
// more, whose costs stand; `before` stands otherwise. None where not even a
// probe walk can be laid out: a memory ceiling under small_walk, which a
// memory cgroup would not refuse but end by its OOM killer, or rows refused.
std::optional<Costs> measure_costs(const std::optional<Costs>& before = std::nullopt,
                                   Machine machine = {}, Walker walker = walk_probe);

// Whether two measurements agree: the walks timed take within the factor
// batches agree by at both.
bool agree(const Costs& one, const Costs& other);

// How long f takes for `work` at `costs`, in seconds: each figure times its
// cost. at_least where a figure is past many_paths, and the time is then
// that of many_paths of it.
struct Forecast {
  double seconds;
  bool at_least;
};
Forecast forecast(const Work& work, const Costs& costs);
