// What each kind of f's work costs here, timed once a run on small walks of
// f's own, and the time of a test's walk from its work and those costs.
// About 0.2 s, most of it the timed walks; tests/plan_test.cpp checks the
// costs and forecasts on a stand-in clock.
#include "timing.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iterator>
#include <utility>
#include <vector>

#include "paths.h"

double thread_seconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
  // CPU time leaves out what other processes take of this core; on a busy
  // machine the figures spread half as much as wall time's.
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
#endif
  // Windows counts thread time in ticks of 15.6 ms, too coarse for walks of
  // a few milliseconds: wall time there.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
// Each walk is timed this often, all walks in turn, so that a spell of other
// work on the machine costs one run of each rather than all runs of one.
constexpr int rounds = 5;

constexpr int kinds = 5;
using Figures = std::array<double, kinds>;

Figures figures_of(const Work& w) {
  const auto capped = [](std::uint64_t v) { return static_cast<double>(std::min(v, many_paths)); };
  return {capped(w.paths), capped(w.steps), static_cast<double>(w.rows), capped(w.turns),
          capped(w.wheels)};
}

Costs costs_of(const Figures& k) { return {k[0], k[1], k[2], k[3], k[4]}; }

// The costs k >= 0 that make sum over walks of ((x . k - t) / t)^2 least,
// x a walk's figures and t its time: the normal equations, solved by
// elimination; a cost that comes out below 0 is taken as none, and the
// rest solved again.
Figures least_squares(const std::vector<Figures>& x, const std::vector<double>& t) {
  std::array<bool, kinds> used;
  used.fill(true);
  for (;;) {
    std::array<std::array<double, kinds + 1>, kinds> m{};
    for (std::size_t p = 0; p < x.size(); ++p)
      for (int i = 0; i < kinds; ++i) {
        if (!used[i]) continue;
        const double xi = x[p][i] / t[p];
        for (int j = 0; j < kinds; ++j)
          if (used[j]) m[i][j] += xi * x[p][j] / t[p];
        m[i][kinds] += xi;
      }
    for (int i = 0; i < kinds; ++i)
      if (!used[i]) m[i][i] = 1;
    for (int i = 0; i < kinds; ++i) {
      int pivot = i;
      for (int r = i + 1; r < kinds; ++r)
        if (std::abs(m[r][i]) > std::abs(m[pivot][i])) pivot = r;
      std::swap(m[i], m[pivot]);
      if (m[i][i] == 0) continue;
      for (int r = 0; r < kinds; ++r) {
        if (r == i || m[r][i] == 0) continue;
        const double by = m[r][i] / m[i][i];
        for (int j = i; j <= kinds; ++j) m[r][j] -= by * m[i][j];
      }
    }
    Figures k{};
    bool negative = false;
    for (int i = 0; i < kinds; ++i) {
      k[i] = used[i] && m[i][i] != 0 ? m[i][kinds] / m[i][i] : 0;
      if (k[i] < 0) used[i] = false, negative = true;
    }
    if (!negative) return k;
  }
}

// Each answer is kept, so that no run can be left out.
volatile std::uint32_t answers = 0;

}  // namespace

std::int32_t walk_probe(const TestValues& walk) { return walk_paths(walk, no_ceiling); }

Costs measure_costs(Clock clock, Walker walker) {
  std::vector<std::vector<double>> times(std::size(probes));
  for (int round = 0; round < rounds; ++round)
    for (std::size_t p = 0; p < std::size(probes); ++p) {
      // Where not even a probe's rows can be had, NotEnoughMemory goes to the
      // caller: costs fitted without one kind of walk would be no forecast.
      const double start = clock();
      const std::int32_t answer = walker(probes[p]);
      times[p].push_back(clock() - start);
      answers = answers + static_cast<std::uint32_t>(answer);
    }
  std::vector<Figures> x;
  std::vector<double> t;
  for (std::size_t p = 0; p < std::size(probes); ++p) {
    // A clock too coarse for a walk says nothing of it.
    const double least = *std::min_element(times[p].begin(), times[p].end());
    if (least <= 0) continue;
    x.push_back(figures_of(count_work(probes[p])));
    t.push_back(least);
  }
  return costs_of(least_squares(x, t));
}

Forecast forecast(const Work& work, const Costs& costs) {
  const Figures x = figures_of(work);
  const Figures k = {costs.per_path, costs.per_step, costs.per_row, costs.per_turn,
                     costs.per_wheel};
  double seconds = 0;
  for (int i = 0; i < kinds; ++i) seconds += k[i] * x[i];
  const bool past = std::max({work.paths, work.steps, work.turns, work.wheels}) > many_paths;
  return {seconds, past};
}
