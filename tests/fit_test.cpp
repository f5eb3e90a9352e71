// gen-plan --fit's choice, with stand-in costs: on random small grids, rows
// below 0 included, the target the search picks is the one a look at every
// reachable target picks, ties and all; on walks of billions of rows and
// rows 2^31 long it is a corner of what fits.
#include "fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "band_count.h"
#include "bisection.h"
#include "grid_case.h"
#include "paths.h"
#include "timing.h"
#include "wording.h"

namespace {

// A grid, its start and the given target, as a test of m = 0.
struct Grid {
  long long n, a, b, c, d;

  TestValues test() const { return {n, 0, a, b, c, d}; }
};

std::ostream& operator<<(std::ostream& os, const Grid& g) { return os << g.test(); }

std::int32_t x_of(const Grid& g) { return g.test().x(); }
std::int32_t y_of(const Grid& g) { return g.test().y(); }
long long end_of(const Grid& g, long long t) { return row_end(g.n, static_cast<std::int32_t>(t)); }

// The forecast of the walk from the grid's start to (p, t).
Forecast at(const Grid& g, long long p, long long t, const Costs& costs) {
  const Work work = count_work(Grid{g.n, g.a, g.b, p, t}.test());
  if (work.paths == 0) return {-1, false};  // not reachable
  return forecast(work, costs);
}

// The search's reach, less its seconds: however long it takes, under a
// sanitizer or on a crowded machine, where a wall clock of 1.5 s would cut
// it short. Its seconds are tested alone, at none.
const FitReach unhurried{64, 300, 20000, 1e9};

// Rows the look at every target covers past the start.
constexpr long long horizon = 40;

struct Choice {
  bool found = false;
  long long c = 0, d = 0;
  double seconds = 0;
};

// Every reachable target of the rows from the start to the horizon: the
// longest forecast within the budget, and of those that read as it does to
// two figures, the one of the fewest rows (the earliest row), then the
// longest forecast, then the position nearest the given target's, then the
// one further left.
Choice every_target(const Grid& g, double budget, const Costs& costs) {
  double longest = -1;
  const auto each = [&](auto visit) {
    for (long long t = g.b; t <= g.b + horizon; ++t)
      for (long long p = 1; p <= end_of(g, t); ++p) {
        const Forecast f = at(g, p, t, costs);
        if (f.seconds >= 0 && !f.at_least && f.seconds <= budget) visit(p, t, f.seconds);
      }
  };
  each([&](long long, long long, double seconds) { longest = std::max(longest, seconds); });
  Choice best;
  const auto key = [&](long long p, long long t, double seconds) {
    return std::make_tuple(t, -seconds, std::llabs(p - g.c), p);
  };
  each([&](long long p, long long t, double seconds) {
    if (!reads_alike(seconds, longest)) return;
    if (!best.found || key(p, t, seconds) < key(best.c, best.d, best.seconds))
      best = {true, p, t, seconds};
  });
  return best;
}

// The cheapest target of a row past the horizon is over the budget: the
// leftmost cell's paths and walk never shrink from a row to the next, so no
// row past it holds a target within it either.
bool horizon_holds(const Grid& g, double budget, const Costs& costs) {
  const auto t = static_cast<std::int32_t>(g.b + horizon);
  const Forecast f = at(g, leftmost(x_of(g), y_of(g), t), t, costs);
  return f.seconds < 0 || f.at_least || f.seconds > budget;
}

const Costs stand_ins[] = {
    {1e-9, 0, 0},         // paths alone, as the crudest forecast has it
    {1e-9, 3e-10, 2e-8},  // paths, steps and rows
    {0, 0, 1e-6},         // rows alone: every cell of a row ties
    {2e-6, 1e-7, 1e-6},
    // Steps and rows: the cells of a row whose band above is held at the
    // rows' ends all tie, from the middle of the row on.
    {0, 3e-10, 2e-8},
};

// From row `lowest` down.
Grid random_grid(std::mt19937_64& rng, long long lowest) {
  const auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  Grid g{};
  g.n = pick(-1, 7);
  g.b = pick(lowest, 8);
  g.a = pick(0, 3) == 0 ? pick(-1, g.n + 2) : pick(1, std::max(1LL, g.n));
  // Targets of use and of none: 0, off the grid, above the start.
  g.c = pick(0, 3) == 0 ? 0 : pick(-1, g.n + 3);
  g.d = pick(0, 3) == 0 ? 0 : g.b + pick(-3, 12);
  return g;
}

// A budget: the forecast of a random reachable cell within a few rows, now
// and then a little over it or under it, or under the shortest walk.
double random_budget(std::mt19937_64& rng, const Grid& g, const Costs& costs) {
  const auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  double seconds = -1;
  for (int tries = 0; tries < 20 && seconds < 0; ++tries) {
    const long long t = g.b + pick(0, 9);
    seconds = at(g, pick(1, std::max(1LL, g.n + 1)), t, costs).seconds;
  }
  if (seconds < 0) seconds = 1e-3;
  switch (pick(0, 4)) {
    case 0:
      return seconds * 1.000001;
    case 1:
      return seconds * std::uniform_real_distribution<double>(0.3, 3)(rng);
    case 2:
      return seconds * 1e-3;  // under the shortest walk, mostly
    default:
      return seconds;  // on a forecast: ties
  }
}

void expect_as_every_target(const FitReach& reach, long long lowest, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  int found = 0, kept = 0;
  for (int i = 0; i < 3000; ++i) {
    const Grid g = random_grid(rng, lowest);
    const Costs& costs = stand_ins[i % std::size(stand_ins)];
    const double budget = random_budget(rng, g, costs);
    ASSERT_TRUE(horizon_holds(g, budget, costs)) << g << " within " << budget;
    const Choice want = every_target(g, budget, costs);
    const Fitted got = fit_target(g.test(), budget, costs, no_ceiling, reach);
    ASSERT_EQ(got.found, want.found)
        << g << " within " << budget << " at " << i % std::size(stand_ins);
    if (!want.found) {
      ++kept;
      continue;
    }
    ++found;
    ASSERT_EQ(std::make_pair(got.c, got.d), std::make_pair(want.c, want.d))
        << g << " within " << budget << " at costs " << i % std::size(stand_ins) << ": forecast "
        << got.time.seconds << ", not " << want.seconds;
    EXPECT_EQ(got.time.seconds, want.seconds);
    EXPECT_GT(got.work.paths, 0u);
  }
  EXPECT_GT(found, 1000);
  EXPECT_GT(kept, 200);
}

// What the tests prove at `unhurried` holds for gen-plan --fit, whose reach
// is the default one: the same rows, corners and counts, and 1.5 s.
TEST(Fit, ReachesByDefaultAsFarAsTheTestsLook) {
  const FitReach reach;
  EXPECT_EQ(reach.rows, unhurried.rows);
  EXPECT_EQ(reach.corners, unhurried.corners);
  EXPECT_EQ(reach.counts, unhurried.counts);
  EXPECT_EQ(reach.seconds, 1.5);
}

TEST(Fit, ChoosesAsALookAtEveryTargetDoes) { expect_as_every_target(unhurried, -14, 2026); }

// The staircase alone, with only the last row searched in full, from row 0
// on: below it, where the band meets the rows' right end, the count of a
// column held at the row's end can fall from a row to the next, and there
// only the rows searched in full find every target.
TEST(Fit, ChoosesAsALookAtEveryTargetDoesAlongTheStaircase) {
  expect_as_every_target(FitReach{1, 300, 20000, 1e9}, 0, 1221);
}

// From starts below row 0, where rows hold fewer cells than the band's
// columns, the staircase from the last row whose first cell fits misses the
// longest walk, a few rows up: the rows nearest the last, searched in full,
// find it. Paths alone cost, two or four paths' worth.
TEST(Fit, SearchesTheRowsNearestTheLastInFull) {
  const Costs paths_alone{1e-9, 0, 0};
  const struct {
    Grid grid;
    double budget;
    long long c, d;
  } near_last[] = {
      {{4, 2, -2, 6, 4}, 2e-9, 4, 1},
      {{6, 2, -6, -1, -6}, 2e-9, 6, 1},
      {{6, 1, -7, 0, -1}, 4e-9, 5, 2},
      {{6, 3, -4, 0, -6}, 4e-9, 5, 2},
  };
  for (const auto& k : near_last) {
    SCOPED_TRACE(testing::Message() << k.grid << " within " << k.budget);
    const Choice want = every_target(k.grid, k.budget, paths_alone);
    EXPECT_EQ(std::make_pair(want.c, want.d), std::make_pair(k.c, k.d));
    const Fitted got = fit_target(k.grid.test(), k.budget, paths_alone, no_ceiling, unhurried);
    EXPECT_EQ(std::make_pair(got.c, got.d), std::make_pair(k.c, k.d));
  }
}

// No target: a start off the grid, or a budget under the shortest walk.
TEST(Fit, KeepsTheTargetWhereNoneFits) {
  const Costs costs{1e-9, 0, 1e-8};
  Fitted got = fit_target(Grid{5, 6, 1, 3, 5}.test(), 60, costs, no_ceiling, unhurried);
  EXPECT_FALSE(got.reachable);
  EXPECT_FALSE(got.found);
  got = fit_target(Grid{5, 1, 1, 3, 5}.test(), 5e-9, costs, no_ceiling, unhurried);
  EXPECT_TRUE(got.reachable);
  EXPECT_FALSE(got.found);
  EXPECT_DOUBLE_EQ(got.shortest.seconds, 1e-9 + 1e-8);
}

// A walk gen would refuse for memory is no candidate: with room for
// 100,000 rows, and rows all that costs, the walk from row -2^31 stops there.
TEST(Fit, ChoosesNoWalkGenWouldRefuse) {
  const Grid g{1LL << 32, 1, std::numeric_limits<std::int32_t>::min(), 0, 0};
  const Fitted got = fit_target(g.test(), 3600, {0, 0, 1e-6}, 100'000 * bytes_per_row, unhurried);
  ASSERT_TRUE(got.found);
  EXPECT_LE(got.work.rows, 100'000);
  // The walks of 99,501 rows on read as 0.1 s to two figures (0.0995 s, as
  // a double a little under it, as 0.099 s), and the smallest of them wins.
  EXPECT_EQ(got.work.rows, 99'501);
}

// The search starts no new row or corner once it has made its reach's
// forecasts or spent its seconds: with one forecast, or no time, only the
// last row whose first cell fits is searched, with its last cell, where the
// whole search finds a longer walk a few rows up.
TEST(Fit, StopsWhereItsReachEnds) {
  const Costs costs{1e-9, 3e-10, 2e-8};
  const struct {
    Grid grid;
    double budget;
    FitReach reach;
    long long c, d;
  } reaches[] = {
      {{7, 1, -12, 0, 0}, 1e-6, {64, 300, 1, 1e9}, 7, -1},
      {{7, 1, -12, 0, 0}, 1e-6, {64, 300, 20000, 0}, 7, -1},
      {{7, 1, -12, 0, 0}, 1e-6, {64, 300, 20000, 1e9}, 7, -7},
      {{7, 1, -12, 0, 0}, 1e-5, {64, 300, 1, 1e9}, 7, -1},
      {{7, 1, -12, 0, 0}, 1e-5, {64, 300, 20000, 1e9}, 8, -6},
      {{7, 1, -6, 0, 0}, 1e-4, {64, 300, 1, 1e9}, 1, 13},
      {{7, 1, -6, 0, 0}, 1e-4, {64, 300, 20000, 1e9}, 5, 8},
  };
  for (const auto& k : reaches) {
    SCOPED_TRACE(testing::Message() << k.grid << " within " << k.budget << ", " << k.reach.counts
                                    << " counts, " << k.reach.seconds << " s");
    const Fitted got = fit_target(k.grid.test(), k.budget, costs, no_ceiling, k.reach);
    ASSERT_TRUE(got.found);
    EXPECT_EQ(std::make_pair(got.c, got.d), std::make_pair(k.c, k.d));
  }
}

// From a deep start on a grid 39 wide, with only the last row searched in
// full, the staircase climbs a row above each corner: where a corner's
// last cell is its row's end, the column after it is held at that end, and
// the row itself would fit it again. Each choice is what a look at every
// target of the 400 rows below the start picks (paths alone cost, so the
// first cells of rows past the horizon always fit). And it is made within
// the forecasts given: each climb up a column looks first at the row just
// above the corner, where the column most often still fits, so that one
// forecast ends it; a climb that looked further up first would need more.
TEST(Fit, ClimbsTheStaircaseARowAboveEachCorner) {
  const Costs paths_alone{1e-9, 0, 0};
  const struct {
    Grid grid;
    double budget;
    long long c, d;
    std::uint64_t paths;
    long forecasts;
  } deep[] = {
      {{39, 13, -51, 0, 0}, 1, 36, -19, 993'696'769, 58},
      {{39, 13, -51, 0, 0}, 0.5, 33, -40, 464'387'817, 108},
      {{39, 30, -88, 0, 0}, 1e-3, 40, -80, 40'081, 59},
      {{39, 6, -108, 0, 0}, 1e-5, 26, -105, 9'919, 83},
      {{39, 11, -105, 0, 0}, 0.02, 38, -99, 19'665'841, 129},
  };
  for (const auto& k : deep) {
    SCOPED_TRACE(testing::Message() << k.grid << " within " << k.budget);
    const Fitted got =
        fit_target(k.grid.test(), k.budget, paths_alone, no_ceiling, FitReach{1, 300, 20000, 1e9});
    EXPECT_EQ(std::make_pair(got.c, got.d), std::make_pair(k.c, k.d));
    EXPECT_EQ(got.work.paths, k.paths);
    const Fitted thrifty = fit_target(k.grid.test(), k.budget, paths_alone, no_ceiling,
                                      FitReach{1, 300, k.forecasts, 1e9});
    EXPECT_EQ(std::make_pair(thrifty.c, thrifty.d), std::make_pair(k.c, k.d));
  }
}

// Whether the walk found is the longest from its start: where every path
// runs off the grid within a few rows and each target fits, yes; where the
// time bounds the walk, no.
TEST(Fit, SaysWhetherItFoundTheLongestWalk) {
  const Costs costs{0.14e-9, 4.2e-9, 19e-9, 1.4e-9, 0.55e-9};
  Fitted got = fit_target(Grid{4, 2, -3, 0, 0}.test(), 20, costs, no_ceiling, unhurried);
  ASSERT_TRUE(got.found);
  EXPECT_EQ(std::make_pair(got.c, got.d), std::make_pair(4LL, -1LL));
  EXPECT_EQ(got.work.paths, 5u);
  EXPECT_TRUE(got.longest);
  got = fit_target(Grid{4, 2, -3, 0, 0}.test(), 5e-8, costs, no_ceiling, unhurried);
  EXPECT_TRUE(got.found);
  EXPECT_FALSE(got.longest);
  got = fit_target(Grid{13, 6, 2, 0, 0}.test(), 1e-3, costs, no_ceiling, unhurried);
  EXPECT_TRUE(got.found);
  EXPECT_FALSE(got.longest);
  // As many rows as memory holds, beside cells past 10^15 paths, which no
  // time holds.
  const Grid g{1LL << 32, 1, std::numeric_limits<std::int32_t>::min(), 0, 0};
  got = fit_target(g.test(), 1e9, {0, 0, 1e-9}, 100'000 * bytes_per_row, unhurried);
  EXPECT_TRUE(got.found);
  EXPECT_FALSE(got.longest);
}

// Of targets that read alike, the smaller walk: from the right end of a row
// 2^31 - 1 long, one path down tens of millions of rows ties a few thousand
// paths down a hundred.
TEST(Fit, TakesTheSmallerOfWalksThatReadAlike) {
  const Costs costs{0.14e-9, 4.2e-9, 19e-9, 1.4e-9, 0.55e-9};
  const Fitted got =
      fit_target(Grid{2147483647, 2147483647, 1, 0, 0}.test(), 3, costs, no_ceiling, unhurried);
  ASSERT_TRUE(got.found);
  EXPECT_LT(got.work.rows, 1000);
  EXPECT_TRUE(reads_alike(got.time.seconds, 3)) << got.time.seconds;
}

// Walks no look at every target could take: what the search picks fits, is
// reached, is no bound, and is a corner of what fits, as the cell right of
// it and the one below it in its column are over the budget; and no row
// from the start's to the one below it holds a longer forecast within the
// budget at its last cell that fits, which bisection finds in a row.
struct Far {
  Grid grid;
  double budget;
};

void PrintTo(const Far& k, std::ostream* os) { *os << k.grid << " within " << k.budget << " s"; }

class FarTargets : public testing::TestWithParam<Far> {};

TEST_P(FarTargets, AreCornersOfWhatFits) {
  const Grid& g = GetParam().grid;
  const double budget = GetParam().budget;
  const Costs costs{1e-9, 3e-10, 2e-8};
  const Fitted got = fit_target(g.test(), budget, costs, no_ceiling, unhurried);
  ASSERT_TRUE(got.found) << g;
  EXPECT_GT(got.work.paths, 0u);
  EXPECT_LE(got.time.seconds, budget);
  EXPECT_FALSE(got.time.at_least) << g << " -> " << got.c << ", " << got.d;
  const auto within = [&](long long p, long long t) {
    const Forecast f = at(g, p, t, costs);
    return f.seconds >= 0 && !f.at_least && f.seconds <= budget;
  };
  const long long y = y_of(g), span = got.d - y;
  for (const long long u :
       {y, y + 1, y + span / 4, y + span / 2, y + 3 * span / 4, got.d - 1, got.d + 1}) {
    if (u < y || u > std::numeric_limits<std::int32_t>::max()) continue;
    const auto t = static_cast<std::int32_t>(u);
    long long good = leftmost(x_of(g), y_of(g), t), bad = end_of(g, t) + 1;
    if (!within(good, u)) continue;
    while (bad - good > 1) {
      const long long mid = good + (bad - good) / 2;
      (within(mid, u) ? good : bad) = mid;
    }
    EXPECT_LE(at(g, good, u, costs).seconds, got.time.seconds)
        << g << " -> " << got.c << ", " << got.d << ": row " << u << " holds " << good;
  }
  const auto t = static_cast<std::int32_t>(got.d);
  if (got.c < end_of(g, t)) {
    const Forecast right = at(g, got.c + 1, got.d, costs);
    EXPECT_TRUE(right.at_least || right.seconds > budget) << g << " -> " << got.c << ", " << got.d;
  }
  if (got.d < std::numeric_limits<std::int32_t>::max()) {
    const auto below = static_cast<std::int32_t>(got.d + 1);
    const long long j = got.c - leftmost(x_of(g), y_of(g), t);
    const long long p =
        std::min<long long>(leftmost(x_of(g), y_of(g), below) + j, end_of(g, below));
    const Forecast next = at(g, p, below, costs);
    EXPECT_TRUE(next.seconds < 0 || next.at_least || next.seconds > budget)
        << g << " -> " << got.c << ", " << got.d;
  }
}

constexpr long long big = 1LL << 32;
constexpr long long bottom = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(LongRowsAndManyRows, FarTargets,
                         testing::Values(
                             // Rows 2^31 long: a few rows, targets far along them.
                             Far{{big, 1, 1, 1, 1}, 60}, Far{{big, 1000, 1, 0, 0}, 5},
                             // From row -2^31 on a grid 2^32 wide: one path along the leftmost
                             // cells for as many rows as memory holds, a band of few paths.
                             Far{{big, 1, bottom, 0, 0}, 60}, Far{{big, 1, bottom, 0, 0}, 0.5},
                             // A band deep below row 0, and narrow grids of many rows.
                             Far{{500, 1, -500, 254, 0}, 60}, Far{{2, 1, 1, 1, 40}, 10},
                             Far{{3, 2, -7, 1, 1}, 20}, Far{{1000, 400, 1, 500, 7}, 40},
                             // A time past what 10^15 paths take: a count past them, whose
                             // forecast is only a bound, is no candidate.
                             Far{{big, 1, 1, 1, 1}, 1e7},
                             // The grid's last rows: row 2^31 - 1 is a candidate like any other.
                             Far{{3, 1, 2147483645, 0, 0}, 3600}));

// Out of forecasts, the search takes no new row or corner: given one
// forecast, it stops at the corner of the last row whose cheapest target
// fits, as a search of that row alone with no corners does, where a search
// with forecasts to spare goes on to a longer one.
TEST(Fit, TakesNoNewRowOnceItsForecastsAreMade) {
  const Costs costs{1e-9, 3e-10, 2e-8};
  for (const Far& k : {Far{{1000, 400, 1, 500, 7}, 40}, Far{{500, 1, -500, 254, 0}, 60},
                       Far{{big, 1, 1, 1, 1}, 60}}) {
    SCOPED_TRACE(testing::PrintToString(k));
    const auto target = [&](const FitReach& reach) {
      const Fitted got = fit_target(k.grid.test(), k.budget, costs, no_ceiling, reach);
      EXPECT_TRUE(got.found);
      return std::make_pair(got.c, got.d);
    };
    const auto last_row = target({1, 0, 20000, 1e9});
    EXPECT_EQ(target({64, 300, 1, 1e9}), last_row);
    EXPECT_NE(target({64, 300, 20000, 1e9}), last_row);
  }
}

// The bisection the search and the count share: the last value where a
// condition holds, on ranges of one value, where it holds throughout or
// only at lo, and across the whole of 64 bits; each probe inside (lo, hi],
// none twice, one a halving, and the upper middle first, then the upper
// middle of what is left, where the first probes are given.
struct Bisected {
  std::int64_t lo, hi;
  std::int64_t last;                   // the condition holds up to here
  std::vector<std::int64_t> probes{};  // the first, in order, where given
};

std::ostream& operator<<(std::ostream& os, const Bisected& k) {
  return os << "[" << k.lo << ", " << k.hi << "], holding to " << k.last;
}

class LastWithin : public testing::TestWithParam<Bisected> {};

TEST_P(LastWithin, FindsTheLastValueThatHolds) {
  const Bisected& k = GetParam();
  std::vector<std::int64_t> probes;
  const auto holds = [&](std::int64_t v) {
    probes.push_back(v);
    // A bound that never moves would probe for ever.
    if (probes.size() > 200) throw std::runtime_error("no end to the probes");
    return v <= k.last;
  };
  EXPECT_EQ(last_within(k.lo, k.hi, holds), k.last);
  EXPECT_LE(probes.size(), 64u);
  // One probe a halving: at most the bits of hi - lo, rounded up.
  const std::uint64_t span = static_cast<std::uint64_t>(k.hi) - static_cast<std::uint64_t>(k.lo);
  EXPECT_LE(probes.size(), static_cast<std::size_t>(std::bit_width(span)));
  for (std::size_t i = 0; i < probes.size(); ++i) {
    EXPECT_GT(probes[i], k.lo);
    EXPECT_LE(probes[i], k.hi);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(probes[i], probes[j]);
  }
  probes.resize(std::min(probes.size(), k.probes.size()));
  EXPECT_EQ(probes, k.probes);
}

constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
INSTANTIATE_TEST_SUITE_P(
    Edges, LastWithin,
    testing::Values(Bisected{5, 5, 5}, Bisected{min64, min64, min64}, Bisected{max64, max64, max64},
                    Bisected{0, 10, 3, {5, 2, 3, 4}}, Bisected{0, 3, 3, {2, 3}}, Bisected{-3, 7, 7},
                    Bisected{-3, 7, -3, {2, -1, -2}}, Bisected{min64, max64, max64},
                    Bisected{min64, max64, min64}, Bisected{min64, max64, -1},
                    Bisected{min64, max64, 0}, Bisected{min64, max64, max64 - 1},
                    Bisected{min64, max64, min64 + 1},
                    Bisected{min64, max64, 0, {0, max64 / 2 + 1}},
                    Bisected{max64 - 1, max64, max64 - 1, {max64}},
                    Bisected{min64, min64 + 1, min64 + 1, {min64 + 1}}));

// It needs nothing of run time.
static_assert(last_within(0, 100, [](std::int64_t v) { return v * v <= 50; }) == 7);
}  // namespace
