// What each kind of f's work costs here, timed on small walks of f's own in
// batches that must agree, and the wall time of a test's walk from its work
// and those costs. About 0.25 s of CPU time over 1.3 s; tests/timing_test.cpp
// checks the costs and forecasts on stand-in clocks.
#include "timing.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iterator>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#endif

#include "paths.h"
#if defined(__linux__)
#include "cgroups.h"
#include "system_files.h"
#endif

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double thread_seconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
  // CPU time leaves out what other processes take of this core, whose share
  // is measured apart; on a busy machine its figures spread half as much as
  // wall time's.
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
#endif
  // Windows counts thread time in ticks of 15.6 ms, too coarse for walks of
  // a few milliseconds: wall time there.
  return wall_seconds();
}

#if defined(__linux__)
namespace {

// The cores over the processes ready to run, where more are ready than
// there are cores: "procs_running N" in /proc/stat, this process among
// them, after a line for each CPU and one of interrupt counts, kept outside
// the stack.
double ready_share() {
  static char text[1 << 16];
  if (!system_files::read_text(AT_FDCWD, "/proc/stat", text, sizeof text)) return 1;
  const char* line = std::strstr(text, "\nprocs_running ");
  cpu_set_t set;
  if (line == nullptr || sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const double running = std::strtod(line + 15, nullptr), cores = CPU_COUNT(&set);
  return running > cores ? cores / running : 1;
}

}  // namespace
#endif

double crowd_share() {
#if defined(__linux__)
  // A CPU quota (a container's --cpus, a CI job's limit) stops the group's
  // processes for the rest of each period once they have had their part of
  // it, which batches of a few dozen milliseconds, a pause apart, never
  // meet, but gen's seconds do: under half a core, forecasts were half of
  // gen's time. Read once a run, at the first walk.
  static const double allowed = std::min(cgroup_cores(), 1.0);
  return std::min(ready_share(), allowed);
#else
  return 1;
#endif
}

namespace {

// The walks timed. Each is a few milliseconds here, each kind
// of work makes most of the time of one (paths: two rows 4 x 10^7 long;
// rows: one path down 65,000 rows, under the 1 MiB any walk may take; stack
// steps: a band 3 cells wide from row -150; the odometer: targets at the left
// of narrow grids, where it turns once for a path or two, and at the right
// end of wider ones).
const TestValues probes[] = {
    {40000000, 0, 1, 1, 15000000, 2},
    {65000, 0, 1, -65000, 32500, -1},
    {300, 0, 1, -150, 78, 0},
    {3, 0, 1, 1, 1, 18},
    {2, 0, 1, 1, 1, 26},
    {5, 0, 1, 1, 3, 13},
    {20, 0, 1, 1, 20, 7},
};
// Each walk is timed this often a batch, all walks in turn, so that a spell
// of other work on the machine costs one run of each rather than all runs of
// one.
constexpr int rounds = 3;
// Batches whose paces lie within this factor of the middle one agree.
constexpr double agreeing = 1.15;

// A figure for each kind of work, at its kind's index: a walk's work or the
// costs, as the least squares take them.
using Figures = std::array<double, work_kinds>;

Figures figures_of(const Work& w) {
  const auto capped = [](std::uint64_t v) { return static_cast<double>(std::min(v, many_paths)); };
  Figures x{};
  x[kind_index(WorkKind::path)] = capped(w.paths);
  x[kind_index(WorkKind::step)] = capped(w.steps);
  x[kind_index(WorkKind::row)] = static_cast<double>(w.rows);
  x[kind_index(WorkKind::turn)] = capped(w.turns);
  x[kind_index(WorkKind::wheel)] = capped(w.wheels);
  return x;
}

Costs costs_of(const Figures& k) {
  Costs costs;
  for (const WorkKind kind : each_work_kind) costs[kind] = k[kind_index(kind)];
  return costs;
}

// The costs k >= 0 that make sum over walks of ((x . k - t) / t)^2 least,
// x a walk's figures and t its time: the normal equations, solved by
// elimination; a cost that comes out below 0 is taken as none, and the
// rest solved again.
Figures least_squares(const std::vector<Figures>& x, const std::vector<double>& t) {
  std::array<bool, work_kinds> used;
  used.fill(true);
  for (;;) {
    std::array<std::array<double, work_kinds + 1>, work_kinds> m{};
    for (std::size_t p = 0; p < x.size(); ++p)
      for (std::size_t i = 0; i < work_kinds; ++i) {
        if (!used[i]) continue;
        const double xi = x[p][i] / t[p];
        for (std::size_t j = 0; j < work_kinds; ++j)
          if (used[j]) m[i][j] += xi * x[p][j] / t[p];
        m[i][work_kinds] += xi;
      }
    for (std::size_t i = 0; i < work_kinds; ++i)
      if (!used[i]) m[i][i] = 1;
    for (std::size_t i = 0; i < work_kinds; ++i) {
      std::size_t pivot = i;
      for (std::size_t r = i + 1; r < work_kinds; ++r)
        if (std::abs(m[r][i]) > std::abs(m[pivot][i])) pivot = r;
      std::swap(m[i], m[pivot]);
      if (m[i][i] == 0) continue;
      for (std::size_t r = 0; r < work_kinds; ++r) {
        if (r == i || m[r][i] == 0) continue;
        const double by = m[r][i] / m[i][i];
        for (std::size_t j = i; j <= work_kinds; ++j) m[r][j] -= by * m[i][j];
      }
    }
    Figures k{};
    bool negative = false;
    for (std::size_t i = 0; i < work_kinds; ++i) {
      k[i] = used[i] && m[i][i] != 0 ? m[i][work_kinds] / m[i][i] : 0;
      if (k[i] < 0) used[i] = false, negative = true;
    }
    if (!negative) return k;
  }
}

// Each answer is kept, so that no run can be left out.
volatile std::uint32_t answers = 0;

}  // namespace

std::int32_t walk_probe(const TestValues& walk) { return walk_paths(walk, no_ceiling); }

void Timing::measure(int batches, int most) {
  for (int b = 0; b < batches || (!steady() && this->batches() < most); ++b) {
    // A fast moment here lasts up to about a second: batches a pause apart
    // see it in a few of them.
    if (!batches_.empty() && machine_.pause > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(machine_.pause));
    batches_.push_back(batch());
  }
}

Timing::Batch Timing::batch() const {
  std::vector<double> least(std::size(probes), -1);
  // The processes ready to run change by the moment: their share is read
  // before each walk, and the batch takes the mean.
  double cpu = 0, wall = 0, crowd = 0;
  for (int round = 0; round < rounds; ++round)
    for (std::size_t p = 0; p < std::size(probes); ++p) {
      // Where not even a probe's rows can be had, NotEnoughMemory goes to
      // the caller: costs fitted without one kind of walk would be no
      // forecast.
      crowd += machine_.crowd();
      const double start = machine_.cpu(), started = machine_.wall();
      const std::int32_t answer = walker_(probes[p]);
      const double took = machine_.cpu() - start;
      wall += machine_.wall() - started;
      cpu += took;
      if (least[p] < 0 || took < least[p]) least[p] = took;
      answers = answers + static_cast<std::uint32_t>(answer);
    }
  std::vector<Figures> x;
  std::vector<double> t;
  double pace = 0;
  for (std::size_t p = 0; p < std::size(probes); ++p) {
    pace += least[p];
    // A clock too coarse for a walk says nothing of it.
    if (least[p] <= 0) continue;
    x.push_back(figures_of(count_work(probes[p])));
    t.push_back(least[p]);
  }
  // A share over one is the clocks' grain: gen gets a whole core at most.
  const double share = std::min(wall > 0 && cpu < wall ? cpu / wall : 1,
                                crowd / (rounds * static_cast<double>(std::size(probes))));
  return {costs_of(least_squares(x, t)), pace, share};
}

// Whether every batch lies within a factor of the middle one, by pace.
bool Timing::steady() const {
  if (batches_.empty()) return false;
  std::vector<double> paces;
  for (const Batch& b : batches_) paces.push_back(b.pace);
  std::sort(paces.begin(), paces.end());
  const double middle = paces[paces.size() / 2];
  return paces.front() * agreeing >= middle && paces.back() <= middle * agreeing;
}

Costs Timing::costs() const {
  if (batches_.empty()) return {};
  // Of the batches by pace, the middle one: a fast moment here lasts up to
  // a second and makes a few of them faster than a run of gen, seconds
  // long, mostly is, and other work on the machine makes a few slower than
  // gen's run, whose own walk the caches favour (with half the cores copying
  // memory, the batch two thirds of the way from the fastest foresaw up to
  // 1.5 times gen's time).
  std::vector<Batch> by_pace = batches_;
  std::nth_element(by_pace.begin(),
                   by_pace.begin() + static_cast<std::ptrdiff_t>(by_pace.size() / 2), by_pace.end(),
                   [](const Batch& l, const Batch& r) { return l.pace < r.pace; });
  Costs k = by_pace[by_pace.size() / 2].costs;
  // Of the shares, the largest: waking from its pause, a batch may be put on
  // a core with more than its part of the processes ready to run, which the
  // scheduler's balancing undoes within a second for a process that never
  // sleeps, as gen's walk (30 busy processes on 15 cores: batches got a
  // third of a core or half, gen half over its seconds). A share above
  // gen's is bounded in every batch by what the processes ready to run
  // leave, and a quota or a core shared for the whole run holds in all.
  double share = 0;
  for (const Batch& b : batches_) share = std::max(share, b.share);
  // Seconds of CPU time over the share of a core gen will get: its wall time.
  for (const WorkKind kind : each_work_kind) k[kind] /= share;
  return k;
}

namespace {

// `batches` more, up to `most` while they disagree, or false where the
// memory leaves no room for a probe walk or its rows are refused.
bool measured(Timing& timing, const Machine& machine, int batches, int most) {
  // The probes take up to small_walk of rows: under a smaller ceiling, as
  // under ulimit -v, the run is untimed.
  if (machine.room() < small_walk) return false;
  try {
    timing.measure(batches, most);
    return true;
  } catch (const NotEnoughMemory&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

}  // namespace

std::optional<Costs> measure_costs(const std::optional<Costs>& before, Machine machine,
                                   Walker walker) {
  Timing timing(walker, machine);
  if (!before) {
    if (!measured(timing, machine, 5, 7)) return std::nullopt;
    return timing.costs();
  }
  if (measured(timing, machine, 2, 2) && !agree(timing.costs(), *before) &&
      measured(timing, machine, 3, 5))
    return timing.costs();
  return before;
}

bool agree(const Costs& one, const Costs& other) {
  double at_one = 0, at_other = 0;
  for (const TestValues& probe : probes) {
    const Work work = count_work(probe);
    at_one += forecast(work, one).seconds;
    at_other += forecast(work, other).seconds;
  }
  return at_one * agreeing >= at_other && at_other * agreeing >= at_one;
}

Forecast forecast(const Work& work, const Costs& costs) {
  const Figures x = figures_of(work);
  double seconds = 0;
  for (const WorkKind kind : each_work_kind) seconds += costs[kind] * x[kind_index(kind)];
  const bool past = std::max({work.paths, work.steps, work.turns, work.wheels}) > many_paths;
  return {seconds, past};
}
