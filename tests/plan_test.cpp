// gen-plan's count: exact against the literal recursion carried in 64 bits
// on worked counts, grid edges and random small grids, equal to f in its low
// 32 bits on larger ones, equal to a plain count row by row on walks of
// thousands of rows that it takes in long stretches, and quick and never
// above the true count on walks of 2^32 rows, rows 2^31 long and counts past
// 10^15; and how its figures are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "band_count.h"
#include "grid_case.h"
#include "paths.h"
#include "reference.h"
#include "timing.h"
#include "wording.h"

namespace {

constexpr long long top = std::numeric_limits<std::int32_t>::max();
constexpr long long bottom = std::numeric_limits<std::int32_t>::min();
constexpr long long big = 1LL << 32;
constexpr long long max64 = std::numeric_limits<long long>::max();
constexpr std::uint64_t past = many_paths + 1;  // "more than 10^15"

using Case = GridCase<std::uint64_t>;

// The case's count three ways: gen-plan's, the literal rules' in 64 bits,
// and gen's walk, in its 32 bits.
std::uint64_t planned(const Case& k) { return count_paths(k.test()); }
std::uint64_t literal(const Case& k) { return literal_count<std::uint64_t>(k.test()); }
std::uint32_t walked(const Case& k) {
  return static_cast<std::uint32_t>(walk_paths(k.test(), no_ceiling));
}

// Costs as f's here might be, in seconds: a path, a stack step, a row, an
// odometer turn, a wheel's move.
constexpr Costs typical{0.14e-9, 4.2e-9, 19e-9, 1.4e-9, 0.55e-9};

// Each figure of a walk's work, so that a failure names the one that differs.
void expect_work(const Work& got, const Work& want) {
  EXPECT_EQ(got.paths, want.paths);
  EXPECT_EQ(got.steps, want.steps);
  EXPECT_EQ(got.wheels, want.wheels);
  EXPECT_EQ(got.turns, want.turns);
  EXPECT_EQ(got.rows, want.rows);
}

class Exact : public testing::TestWithParam<Case> {};

TEST_P(Exact, MatchesTheLiteralRecursion) {
  EXPECT_EQ(planned(GetParam()), GetParam().paths);
  EXPECT_EQ(literal(GetParam()), GetParam().paths);
}

// The counter's worked counts and grid edges, and counts past 2^32, which
// only 64 bits hold.
INSTANTIATE_TEST_SUITE_P(
    CountersTables, Exact,
    testing::Values(Case{4, 1, 1, 1, 5, 10}, Case{5, 1, 1, 3, 5, 178}, Case{5, 2, 2, 1, 6, 8},
                    Case{2, 1, 3, 1, 5, 2}, Case{6, 1, 1, 6, 6, 0}, Case{3, 2, 2, 2, 2, 1},
                    Case{3, 3, 2, 3, 2, 0}, Case{3, 0, 1, 0, 1, 0}, Case{5, 1, 3, 1, 2, 0},
                    Case{5, 5, 1, 1, 1, 0}, Case{5, 1, 1, 5, 1, 1}, Case{1, 1, 1, 1, 3, 0},
                    Case{0, 1, -2, 1, -2, 1}, Case{-5, 1, -2, 1, -2, 0}, Case{4, 1, 0, 3, 1, 5},
                    Case{3, 1, -2, 2, -1, 3}, Case{3, 4, -2, 4, -2, 1}, Case{4, 3, -1, 3, 0, 0},
                    Case{4, 2, -1, 3, 0, 1}, Case{2, 1, -1, 1, 2, 0}, Case{5, 1, 1, 3, 4, 86},
                    Case{4, 1, 1, 2, 8, 2340}, Case{4, 1, -9, 5, -4, 11},
                    Case{3, 1, bottom, 4, bottom + 4, 9}, Case{3, 1, top - 2, 2, top, 8},
                    Case{5, big + 1, 1, 3, 5, 178}, Case{5, 2 - big, 2, 1, 6, 8},
                    Case{big, top, 1, top, 2, 2}, Case{max64, 1, -2, 1, -2, 1},
                    Case{1, 1, 1, 1, big + 1, 0}, Case{3, 1, -20, 2, big - 19, 0}));

// A random grid: rows on both sides of zero, narrow and empty grids, starts
// and targets on and just off the grid, starts beyond 32 bits, the right end
// of 32-bit positions and the last rows before rows wrap.
Case random_grid(std::mt19937_64& rng) {
  const auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  Case k{};
  k.n = pick(-2, 12);
  k.b = pick(-14, 9);
  k.d = k.b + pick(-1, k.n <= 4 ? 12 : 7);
  k.a = pick(-1, k.n + 2);
  k.c = pick(-1, k.n + 2);
  switch (pick(0, 7)) {
    case 0:
      k.a += pick(-2, 2) * big;
      k.b += pick(-2, 2) * big;
      break;
    case 1:
      k.n = top + pick(-2, 2);
      k.a = top - pick(0, 4);
      k.c = top - pick(-1, 4);
      k.d = k.b + pick(-1, 3);
      break;
    case 2:
      k.n = pick(2, 4);
      k.b = top - pick(0, 5);
      k.d = top;
      k.c = k.n + pick(-1, 1);
      break;
    case 3:  // paths that die out below zero, whatever the target row
      k.n = pick(-1, 4);
      k.b = bottom + pick(0, 20);
      k.d = pick(0, 1) ? k.b + pick(0, 12) : top;
      break;
  }
  return k;
}

TEST(Stress, MatchesTheLiteralRecursionOnRandomGrids) {
  std::mt19937_64 rng(20270127);
  for (int i = 0; i < 20000; ++i) {
    const Case k = random_grid(rng);
    ASSERT_EQ(planned(k), literal(k)) << k;
  }
}

// The literal recursion of tests/reference.h, in 64 bits, counting each
// move down that some path takes by the rows from the start to the row it
// lands in: the moves f takes, as f only steps on cells that lie on some
// path.
struct Literal {
  std::int32_t start;
  std::vector<std::uint64_t> moves;  // moves[i]: into row start + i

  std::uint64_t walk(const TestValues& t) {
    return literal_count<std::uint64_t>(t, [this](std::int32_t row) {
      const auto i = static_cast<std::size_t>(std::int64_t{row} - start);
      if (moves.size() <= i) moves.resize(i + 1);
      ++moves[i];
    });
  }
};

Work literal_work(const TestValues& t) {
  Literal literal{t.y(), {}};
  Work work;
  work.paths = literal.walk(t);
  if (work.paths == 0) return work;
  work.rows = t.d - t.y() + 1;
  const auto rows = static_cast<std::size_t>(work.rows);
  literal.moves.resize(rows);
  for (std::size_t i = 1; i + 2 < rows; ++i)
    (i + 4 < rows ? work.steps : work.wheels) += literal.moves[i];
  // The odometer turns once for a walk that starts in the row above the
  // target.
  if (rows >= 2) work.turns = rows == 2 ? 1 : literal.moves[rows - 2];
  return work;
}

// What f does, counted per cell: the moves into each row, as a walk of the
// literal rules takes them, on random small grids with rows on both sides
// of zero, and figures that never fall as the target moves right in its
// row, which the fit of targets to a time relies on.
TEST(Stress, WorkIsWhatTheLiteralWalkDoes) {
  std::mt19937_64 rng(3105);
  for (int i = 0; i < 20000; ++i) {
    const Case k = random_grid(rng);
    SCOPED_TRACE(testing::Message() << k);
    expect_work(count_work(k.test()), literal_work(k.test()));
    if (HasFailure()) return;
  }
}

TEST(Stress, WorkNeverFallsAsTheTargetMovesRight) {
  std::mt19937_64 rng(3106);
  const auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  for (int i = 0; i < 150; ++i) {
    Case k{pick(0, 1) ? pick(2, 40) : pick(100, 5000), 0, pick(-300, 300), 0, 0, 0};
    k.d = k.b + (pick(0, 1) ? pick(0, 12) : pick(13, 600));
    k.a = pick(1, std::min(k.n, 50LL));
    Work before;
    const long long end = row_length(k.n, static_cast<std::int32_t>(k.d));
    for (k.c = 1; k.c <= std::min(end, 400LL); ++k.c) {
      const Work now = count_work(k.test());
      SCOPED_TRACE(testing::Message() << k);
      ASSERT_GE(now.paths, before.paths);
      ASSERT_GE(now.steps, before.steps);
      ASSERT_GE(now.wheels, before.wheels);
      ASSERT_GE(now.turns, before.turns);
      ASSERT_GE(now.rows, before.rows);
      ASSERT_GE(forecast(now, typical).seconds, forecast(before, typical).seconds);
      before = now;
    }
  }
}

// Larger walks, and random ones up to a few million paths: f's answer is the
// count's low 32 bits.
class LowBits : public testing::TestWithParam<Case> {};

TEST_P(LowBits, AreFsAnswer) {
  EXPECT_EQ(planned(GetParam()), GetParam().paths);
  EXPECT_EQ(static_cast<std::uint32_t>(planned(GetParam())), walked(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(LargerWalks, LowBits,
                         testing::Values(Case{20, 1, 1, 10, 8, 1725372},
                                         Case{10, 1, 1, 5, 10, 755466},
                                         Case{3, 1, 1, 2, 20, 66573420},
                                         Case{7, 1, 1, 6, 14, 186246302},
                                         Case{10000000, 1, 1, 9999999, 2, 19999998},
                                         Case{100000000, 1, 1, 100000000, 1, 1}));

TEST(Stress, LowBitsAreFsAnswerOnLargerRandomGrids) {
  std::mt19937_64 rng(271);
  const auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  for (int i = 0; i < 300; ++i) {
    Case k{pick(2, 60), 0, pick(-40, 30), 0, 0, 0};
    k.d = k.b + pick(0, 12);
    k.a = pick(1, k.n + 1);
    k.c = pick(1, k.n + 1);
    const std::uint64_t paths = planned(k);
    if (paths > 20000000) continue;
    ASSERT_EQ(static_cast<std::uint32_t>(paths), walked(k)) << k;
  }
}

// Long spans, past the rows that are handed on before rows are laid out and
// through stretches taken at once, with targets a few cells right of the
// leftmost line, where counts stay small for hundreds of rows: cell j after
// T rows has the Delannoy number D(T, j) paths, about (2T)^j / j!.
TEST(Stress, LowBitsAreFsAnswerOnLongSpans) {
  std::mt19937_64 rng(1227);
  const auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    Case k{pick(0, 1) ? pick(40, 3000) : pick(100000, 1LL << 40), 0, pick(-1000, 1000), 0, 0, 0};
    const long long j = pick(0, 4);
    k.d = k.b + (j < 3 ? pick(30, 400) : pick(30, 70));
    k.a = pick(1, std::min(k.n, 4000LL));
    k.c = leftmost(k.a, static_cast<std::int32_t>(k.b), static_cast<std::int32_t>(k.d)) + j;
    const std::uint64_t paths = planned(k);
    if (paths > 1000000) continue;
    ++compared;
    ASSERT_EQ(static_cast<std::uint32_t>(paths), walked(k)) << k;
  }
  EXPECT_GT(compared, 150);
}

// The count row by row from the rules, with none of count_paths's shortcuts:
// every cell of every row from the start to the target that lies on some
// path, each adding what enters it from above to what walks in from its
// left, with sums stopping at many_paths + 1 as count_paths's do. A row's
// cells that reach the target run from 1 to a bound, since a cell reaches
// it through any cell right of it; those that paths from the start reach
// run from the first one reached in the row on. Rows and positions stay
// far from the ends of 32 bits here, so no step wraps. The moves f takes
// into a row are what enters its cells, the count at its last cell: the
// walk's work as count_work gives it.
Work row_by_row(const TestValues& test) {
  const auto add = [](std::uint64_t p, std::uint64_t q) { return std::min(p + q, past); };
  const std::int32_t x = test.x(), y = test.y();
  const long long n = test.n, c = test.c;
  Work work;
  if (x < 1 || x > row_length(n, y) || y > test.d) return work;
  const auto last = static_cast<std::int32_t>(test.d);
  const auto rows = static_cast<std::size_t>(last - y + 1);
  // From the target up: cell p of row t moves down onto p - s and p - s + 1,
  // so it reaches the row below's cells 1 .. B by walking right to a cell
  // from s to B + s that lies in the row.
  std::vector<std::int64_t> bound(rows);
  bound[rows - 1] = c >= 1 && c <= row_length(n, last) ? c : 0;
  for (std::size_t i = rows - 1; i-- > 0;) {
    const auto t = static_cast<std::int32_t>(y + static_cast<std::int32_t>(i));
    const std::int64_t s = row_shift(t);
    const std::int64_t reach = std::min(bound[i + 1] + s, row_length(n, t));
    bound[i] = bound[i + 1] >= 1 && reach >= std::max<std::int64_t>(s, 1) ? reach : 0;
  }
  // Counts of row t's cells first .. bound, first at least 1.
  std::int64_t first = x;
  std::vector<std::uint64_t> counts;
  for (std::int64_t p = x; p <= bound[0]; ++p) counts.push_back(1);
  for (std::size_t i = 1; i < rows && !counts.empty(); ++i) {
    const std::int64_t s =
        row_shift(static_cast<std::int32_t>(y + static_cast<std::int32_t>(i) - 1));
    const auto above = [&](std::int64_t q) {
      return q >= first && q < first + static_cast<std::int64_t>(counts.size())
                 ? counts[static_cast<std::size_t>(q - first)]
                 : 0;
    };
    // The leftmost cell entered is first's down-left one.
    const std::int64_t next_first = std::max<std::int64_t>(first - s, 1);
    std::vector<std::uint64_t> next;
    std::uint64_t sum = 0;
    for (std::int64_t p = next_first; p <= bound[i]; ++p) {
      sum = add(sum, add(above(p + s), above(p + s - 1)));
      next.push_back(sum);
    }
    first = next_first;
    counts = std::move(next);
    const std::uint64_t moves = counts.empty() ? 0 : counts.back();
    if (i + 1 == rows - 1)
      work.turns = moves;
    else if (i + 3 >= rows - 1 && i + 1 < rows - 1)
      work.wheels = add(work.wheels, moves);
    else if (i + 1 < rows - 1)
      work.steps = add(work.steps, moves);
  }
  const std::int64_t at = c - first;
  work.paths = at >= 0 && at < static_cast<std::int64_t>(counts.size())
                   ? counts[static_cast<std::size_t>(at)]
                   : 0;
  if (work.paths == 0) return Work{};
  work.rows = static_cast<std::int64_t>(rows);
  // The odometer turns once where the walk starts in the row above the
  // target.
  if (rows == 2) work.turns = 1;
  return work;
}

// A random walk of up to a few thousand rows, laid out so that count_paths
// takes long stretches at once and the edges of those stretches decide:
// starts below row 0 and targets above it or just short of it, bands one or
// a few cells wide along the leftmost line (rows thousands of cells long,
// which paths from below row 0 need to reach it), narrow grids, targets and
// starts at the ends of rows, and bands that narrow to a few cells at the
// right end of the rows around row 0, with counts on both sides of 10^15.
Case periodic_grid(std::mt19937_64& rng) {
  const auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  const auto row_of = [](long long t) { return static_cast<std::int32_t>(t); };
  Case k{};
  const long long shape = pick(0, 4);
  k.b = pick(0, 2) != 0 ? pick(-2000, 0) : pick(-2000, 2000);
  // The target: well above row 0, a few rows either side of it, or a span
  // on, long or just long enough for a stretch past the rows handed on
  // before any is laid out (counts that stay below 10^15 on a band held at
  // position 1 run out within about a hundred rows).
  switch (pick(0, 3)) {
    case 0:
      k.d = pick(std::max(k.b, 1LL), std::max(k.b, 1LL) + 1500);
      break;
    case 1:
      k.d = std::max(k.b, pick(-8, 8));
      break;
    case 2:
      k.d = k.b + pick(40, 160);
      break;
    default:
      k.d = k.b + pick(0, 3000);
  }
  const long long span = k.d - k.b;
  switch (shape) {
    case 0:  // along the leftmost line: long rows, a few cells of band
    case 1:
      k.n = pick(1, 3) == 1 ? pick(1, 64) : pick(span / 2, span / 2 + 600);
      k.a = pick(0, 1) != 0 ? pick(1, 8) : pick(1, k.n + 1);
      k.c = leftmost(k.a, row_of(k.b), row_of(k.d)) + pick(-1, shape == 0 ? 3 : 12);
      break;
    case 2:  // narrow grids
      k.n = pick(0, 1) != 0 ? pick(1, 8) : pick(9, 64);
      k.a = pick(1, k.n + 1);
      k.c = pick(0, 1) != 0 ? pick(1, 4) : pick(1, k.n + 1);
      break;
    case 3: {  // the ends of rows, where the right edge of the band is the row's
      k.n = pick(0, 1) != 0 ? pick(1, 12) : pick(13, 300);
      k.a = row_length(k.n, row_of(k.b)) - pick(0, 3);
      k.c = row_length(k.n, row_of(k.d)) - pick(0, 3);
      break;
    }
    default: {  // the band meets the rows' right end around row 0
      k.n = pick(span / 2, span / 2 + 300);
      const long long zero = std::clamp(0LL, k.b, k.d);
      k.a = std::max(1LL, k.n - pick(0, 70) - (leftmost(1, row_of(k.b), row_of(zero)) - 1));
      k.c = pick(0, 1) != 0 ? row_length(k.n, row_of(k.d)) - pick(0, 2)
                            : leftmost(k.a, row_of(k.b), row_of(k.d)) + pick(0, 40);
    }
  }
  return k;
}

// A stretch taken at once with a row narrower than the band loses the paths
// through that row's last cells, and one whose rows lean apart moves them;
// here the stretches run up to row 0 and the target's last rows, along
// bands held at position 1 and bands that widen from row 1 on, where a
// stretch may only be taken as far as its widths and leans show it repeats.
TEST(Stress, MatchesTheCountRowByRowOnLongStretches) {
  std::mt19937_64 rng(20260508);
  for (int i = 0; i < 4000; ++i) {
    const Case k = periodic_grid(rng);
    const Work want = row_by_row(k.test());
    ASSERT_EQ(planned(k), want.paths) << k;
    SCOPED_TRACE(testing::Message() << k);
    expect_work(count_work(k.test()), want);
    if (HasFailure()) return;
  }
}

// Walks no walk of f or the literal rules finishes: the count comes at once,
// and where it is known it is that; past 10^15 it says so.
class Huge : public testing::TestWithParam<Case> {};

TEST_P(Huge, AreCountedAtOnce) { EXPECT_EQ(planned(GetParam()), GetParam().paths); }

INSTANTIATE_TEST_SUITE_P(FarTargetsAndLongRows, Huge,
                         testing::Values(
                             // From row -2^31 the leftmost moves right by one every two rows, to
                             // 2^30 + 1 in row 0: one path follows it, and a cell right of it
                             // after T = 2^31 rows has 2T + 1, as every cell j has the Delannoy
                             // number D(T, j); the next has 2T^2 + 2T + 1, past 10^15.
                             Case{big, 1, bottom, (1 << 30) + 1, 0, 1},
                             Case{big, 1, bottom, (1 << 30) + 2, 0, big + 1},
                             Case{big, 1, bottom, (1 << 30) + 3, 0, past},
                             // 2^32 rows: on to row 2^31 - 1, where the leftmost is back at 2.
                             Case{big, 1, bottom, 2, top, 1},
                             Case{big, 1, bottom, 3, top, 2 * big - 1},
                             Case{big, 1, bottom, 4, top, past},
                             // Rows 2^31 long: the walk right, the row below it (2^32 - 3 paths,
                             // f's longest walk), and the row below that, past 10^15.
                             Case{big, 1, 1, top, 1, 1}, Case{big, 1, 1, top, 2, big - 3},
                             Case{big, 1, 1, top, 3, past}, Case{big, 1, 1, 1 << 30, 1 << 20, past},
                             // Far targets on narrow and wide grids, and starts off the grid.
                             Case{1000, 1, 1, 1000, top, past}, Case{3, 2, 1, 2, top - 1, past},
                             Case{2, 1, 1, 1, top, past}, Case{1000, 1, 1, 2000, top, 0},
                             Case{5, 1, bottom, 1, top, 0}, Case{7, 9, -4, 6, top, 0},
                             // Counts past 2^32 that f's slow test and the speed table know.
                             Case{6, 1, 1, 4, 18, 2466819180}, Case{7, 6, 1, 6, 22, 6624201824}));

// The forecast is each figure times its cost, the figures of a walk past
// 10^15 taken at 10^15 and the time then a bound; costs a caller leaves out
// are none.
struct Foreseen {
  Work work;
  Costs costs;
  double seconds;
  bool at_least;
};

std::ostream& operator<<(std::ostream& os, const Foreseen& k) {
  return os << "paths " << k.work.paths << ", steps " << k.work.steps << ", rows " << k.work.rows
            << ", turns " << k.work.turns << ", wheels " << k.work.wheels;
}

class Forecasts : public testing::TestWithParam<Foreseen> {};

TEST_P(Forecasts, AreTheWorkAtItsCosts) {
  const Forecast got = forecast(GetParam().work, GetParam().costs);
  EXPECT_DOUBLE_EQ(got.seconds, GetParam().seconds);
  EXPECT_EQ(got.at_least, GetParam().at_least);
}

constexpr Costs apart{1, 10, 100, 1000, 10000};  // one digit for each figure
constexpr double e15 = 1e15;
INSTANTIATE_TEST_SUITE_P(
    EachFigure, Forecasts,
    testing::Values(Foreseen{{3, 4, 5, 6, 7}, apart, 76543, false},
                    Foreseen{{3, 4, 5, 6, 7}, {1, 10, 100}, 543, false},
                    Foreseen{{}, apart, 0, false},
                    Foreseen{{many_paths, many_paths, 1LL << 32, many_paths, many_paths},
                             {1, 0, 0, 0, 0},
                             e15,
                             false},
                    Foreseen{{past, 4, 5, 6, 7}, apart, e15 + 76540, true},
                    Foreseen{{3, past, 5, 6, 7}, apart, 10 * e15 + 76503, true},
                    Foreseen{{3, 4, 5, past, 7}, apart, 1000 * e15 + 70543, true},
                    Foreseen{{3, 4, 5, 6, past}, apart, 10000 * e15 + 6543, true},
                    // The 2^32 rows of a walk from row -2^31 to row 2^31 - 1.
                    Foreseen{{1, 0, 1LL << 32, 0, 0}, {0, 0, 2e-8}, 2e-8 * 4294967296.0, false}));

// A clock that runs only while a walk is timed, and a walker that moves it
// on by what the walk costs at `truth`, each figure from count_work;
// `slower` stretches the times of the first rounds, as other work on the
// machine would, and `share` is the part of a core each round gets, which
// stretches the wall clock's times over the CPU clock's. It keeps each walk
// it timed.
struct StandIn {
  static inline Costs truth;
  static inline std::vector<double> slower, share;
  static inline double now, wall_now;
  static inline int calls;
  static inline std::vector<Case> timed;

  static void reset(const Costs& costs, std::vector<double> stretch,
                    std::vector<double> shares = {}) {
    truth = costs;
    slower = std::move(stretch);
    share = std::move(shares);
    now = wall_now = 0;
    calls = 0;
    timed.clear();
  }
  static double clock() {
    ++calls;
    return now;
  }
  static double wall() { return wall_now; }
  static std::int32_t walk(const TestValues& t) {
    // The clock is read once before each walk, and each walk is timed.
    EXPECT_EQ(calls, 2 * static_cast<int>(timed.size()) + 1);
    const Work work = count_work(t);
    // The round this walk is in: each begins with the first walk again.
    const Case walked{t.n, t.a, t.b, t.c, t.d, work.paths};
    std::size_t round = 0;
    for (std::size_t i = 1; i < timed.size(); ++i) round += same(timed[i], timed[0]);
    if (!timed.empty() && same(walked, timed[0])) ++round;
    const double took = forecast(work, truth).seconds * (round < slower.size() ? slower[round] : 1);
    now += took;
    wall_now += took / (round < share.size() ? share[round] : 1);
    timed.push_back(walked);
    return static_cast<std::int32_t>(work.paths);
  }
  static Costs measure() { return measure_costs(clock, walk, wall); }
  // The walks measure_costs times, as its first round shows them: each
  // round times each walk once.
  static std::size_t distinct() {
    std::size_t k = 1;
    while (k < timed.size() && !same(timed[k], timed[0])) ++k;
    return k;
  }
  static bool same(const Case& u, const Case& v) {
    return u.n == v.n && u.a == v.a && u.b == v.b && u.c == v.c && u.d == v.d;
  }
  static std::size_t rounds() { return timed.size() / distinct(); }
};

Costs times(double by, const Costs& k) {
  return {by * k.per_path, by * k.per_step, by * k.per_row, by * k.per_turn, by * k.per_wheel};
}

void expect_costs(const Costs& got, const Costs& want) {
  const auto near = [](double g, double w) { EXPECT_NEAR(g, w, 1e-6 * w + 1e-18); };
  near(got.per_path, want.per_path);
  near(got.per_step, want.per_step);
  near(got.per_row, want.per_row);
  near(got.per_turn, want.per_turn);
  near(got.per_wheel, want.per_wheel);
}

// measure_costs finds the costs back from the times of its walks alone; it
// times each walk of its own several times, all walks in turn, each walk
// small (under the 1 MiB of rows any walk may take, at most 10^8 paths).
TEST(MeasureCosts, FindsTheCostsTheWalksTake) {
  for (const Costs& truth : {typical, Costs{0.5e-9, 1e-9, 50e-9, 3e-9, 2e-9},
                             Costs{1e-9, 0, 0, 0, 0}, Costs{0.1e-9, 5e-9, 10e-9, 0, 0}}) {
    StandIn::reset(truth, {});
    expect_costs(StandIn::measure(), truth);
  }
  const std::vector<Case>& timed = StandIn::timed;
  const std::size_t walks = StandIn::distinct();
  EXPECT_GE(walks, 5u);  // one at least for each cost
  EXPECT_EQ(timed.size() % walks, 0u);
  EXPECT_GE(timed.size() / walks, 3u);
  for (std::size_t i = 0; i < timed.size(); ++i) {
    const Case& k = timed[i];
    SCOPED_TRACE(testing::Message() << k);
    EXPECT_EQ(k.n, timed[i % walks].n);
    EXPECT_EQ(k.c, timed[i % walks].c);
    const std::int64_t rows = walk_rows(k.test());
    EXPECT_GT(rows, 0);
    EXPECT_FALSE(needs_room(rows));
    EXPECT_LE(k.paths, 100000000u);
  }
}

// Times that only a cost below none would fit (walks that took less than
// their wheels' moves alone would) give no cost below none: that cost is
// none, and the others fit the times without it.
TEST(MeasureCosts, AreNeverBelowNone) {
  StandIn::reset(Costs{0.14e-9, 4.2e-9, 19e-9, 1.4e-9, -0.3e-9}, {});
  const Costs got = StandIn::measure();
  EXPECT_EQ(got.per_wheel, 0);
  for (const double cost : {got.per_path, got.per_step, got.per_row, got.per_turn})
    EXPECT_GT(cost, 0);
}

// Each walk's least time stands: a spell of other work that stretches the
// first rounds, most of them, leaves the costs as they are, where the
// middle time of each walk would not.
TEST(MeasureCosts, TakesEachWalksLeastTime) {
  StandIn::reset(typical, {1.5, 3, 2});
  expect_costs(StandIn::measure(), typical);
  StandIn::reset(typical, {1.2, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2});
  const Costs stretched{1.2 * typical.per_path, 1.2 * typical.per_step, 1.2 * typical.per_row,
                        1.2 * typical.per_turn, 1.2 * typical.per_wheel};
  expect_costs(StandIn::measure(), stretched);
  // A clock too coarse for the walks, that reads the same before and after
  // each, says nothing of them: no cost, rather than a division by none.
  StandIn::reset(typical, std::vector<double>(100, 0));
  expect_costs(StandIn::measure(), Costs{});
}

// Each walk is timed in batches of rounds: where the batches agree, three
// stand; a fast moment (a core at its boost clock) in one or two of them
// makes them disagree, and more are measured, of which the middle one
// stands, as a run of gen sees the machine as it mostly is. At most five
// batches are measured, however much they disagree.
struct Moment {
  const char* name;
  std::vector<double> slower;  // each round's stretch
  double costs;                // the costs found, over the true ones
  std::size_t rounds;          // rounds measured
};

std::vector<double> rounds_of(std::initializer_list<std::pair<double, int>> runs) {
  std::vector<double> v;
  for (const auto& [by, count] : runs) v.insert(v.end(), static_cast<std::size_t>(count), by);
  return v;
}

TEST(MeasureCosts, AreNotFooledByAFastMoment) {
  const Moment moments[] = {
      {"steady", {}, 1, 9},
      {"steadily slower", rounds_of({{1.1, 30}}), 1.1, 9},
      {"a fast first batch", rounds_of({{0.6, 3}}), 1, 15},
      {"a fast middle batch", rounds_of({{1, 3}, {0.6, 3}}), 1, 15},
      {"two fast batches of three", rounds_of({{0.6, 6}}), 1, 15},
      {"one fast round a batch", rounds_of({{0.6, 1}, {1, 2}, {0.6, 1}, {1, 2}, {0.6, 1}}), 0.6, 9},
      {"batches that never agree", rounds_of({{1, 3}, {2, 3}, {1, 3}, {2, 3}, {1, 3}, {2, 30}}), 1,
       15},
  };
  for (const Moment& k : moments) {
    SCOPED_TRACE(k.name);
    StandIn::reset(typical, k.slower);
    expect_costs(StandIn::measure(), times(k.costs, typical));
    EXPECT_EQ(StandIn::rounds(), k.rounds);
  }
}

// The costs are of wall time: a batch's CPU times over the share of a core
// it got, the middle batch's share, so that a moment without a core (one
// batch's) counts as little as a fast one; a wall clock that reads less
// than the CPU clock is its grain, and a whole core at most.
TEST(MeasureCosts, AreOfTheWallTimeAtTheShareOfACoreGenGets) {
  const struct {
    const char* name;
    std::vector<double> share;
    double costs;
  } shares[] = {
      {"half a core", rounds_of({{0.5, 30}}), 2},
      {"a third of one", rounds_of({{1.0 / 3, 30}}), 3},
      {"a moment without one", rounds_of({{0.1, 3}}), 1},
      {"a coarse wall clock", rounds_of({{4, 30}}), 1},
  };
  for (const auto& k : shares) {
    SCOPED_TRACE(k.name);
    StandIn::reset(typical, {}, k.share);
    expect_costs(StandIn::measure(), times(k.costs, typical));
  }
}

// What --fit does after its search: more batches, while they disagree with
// those before, up to a limit; the middle of all of them stands, so a
// machine that slowed during the search and stayed slow is seen slow.
TEST(MeasureCosts, MeasureAgainAfterASearch) {
  StandIn::reset(typical, rounds_of({{1, 9}, {1.5, 100}}));
  Timing timing(StandIn::clock, StandIn::walk, StandIn::wall);
  timing.measure(3, 5);
  EXPECT_EQ(timing.batches(), 3);
  expect_costs(timing.costs(), typical);
  timing.measure(2, 9);
  EXPECT_EQ(timing.batches(), 9);
  expect_costs(timing.costs(), times(1.5, typical));
  // Where it did not slow, two more batches agree, and the costs stand.
  StandIn::reset(typical, {});
  Timing quiet(StandIn::clock, StandIn::walk, StandIn::wall);
  quiet.measure(3, 5);
  quiet.measure(2, 9);
  EXPECT_EQ(quiet.batches(), 5);
  expect_costs(quiet.costs(), typical);
}

// A walk whose rows cannot be had, as under a tight ulimit -v, leaves no
// costs at all: fitted without one kind of walk they would be no forecast.
// The walk fails at the first, a middle and the last walk of a round.
TEST(MeasureCosts, AreNoneWhereAWalkCannotBeMade) {
  for (const int failing : {1, 5, 7}) {
    SCOPED_TRACE(failing);
    static int walks;
    static int fail_at;
    walks = 0;
    fail_at = failing;
    EXPECT_THROW(measure_costs(StandIn::clock,
                               [](const TestValues& t) {
                                 if (++walks == fail_at) throw NotEnoughMemory(1);
                                 return walk_probe(t);
                               }),
                 NotEnoughMemory);
    EXPECT_EQ(walks, failing);
  }
}

// How counts, times and sizes are written.
TEST(Figures, AreWrittenAsTheLinesShowThem) {
  EXPECT_EQ(paths_text(0), "0 paths");
  EXPECT_EQ(paths_text(1), "1 path");
  EXPECT_EQ(paths_text(178), "178 paths");
  EXPECT_EQ(paths_text(126498542850), "126,498,542,850 paths");
  EXPECT_EQ(paths_text(many_paths), "1,000,000,000,000,000 paths");
  EXPECT_EQ(paths_text(past), "more than 10^15 paths");

  EXPECT_EQ(time_text(0.0004, false), "under 1 ms");
  EXPECT_EQ(time_text(0.001, false), "about 1 ms");
  EXPECT_EQ(time_text(0.00149, false), "about 1.5 ms");
  EXPECT_EQ(time_text(0.0123, false), "about 12 ms");
  EXPECT_EQ(time_text(0.9996, false), "about 1 s");
  EXPECT_EQ(time_text(1.54, false), "about 1.5 s");
  EXPECT_EQ(time_text(50.2, false), "about 50 s");
  EXPECT_EQ(time_text(59.7, false), "about 1 min");
  EXPECT_EQ(time_text(80.4, false), "about 1 min 20 s");
  EXPECT_EQ(time_text(600, false), "about 10 min");
  EXPECT_EQ(time_text(3560, false), "about 1 h");
  EXPECT_EQ(time_text(3599, false), "about 1 h");
  EXPECT_EQ(time_text(5400, false), "about 1 h 30 min");
  EXPECT_EQ(time_text(9.9 * 3600, false), "about 9 h 50 min");
  EXPECT_EQ(time_text(21 * 3600.0, false), "about 21 h");
  EXPECT_EQ(time_text(23.5 * 3600, false), "about 24 h");
  EXPECT_EQ(time_text(3 * 86400.0, false), "about 3 days");
  EXPECT_EQ(time_text(86400, false), "about 1 day");
  EXPECT_EQ(time_text(2.5 * 365.25 * 86400, false), "about 2.5 years");
  // A bound is rounded down: 11.57 days.
  EXPECT_EQ(time_text(1e6, true), "more than 11 days");
  EXPECT_EQ(time_text(5e4, true), "more than 0.57 days");

  EXPECT_EQ(bytes_text(34359738352), "34 GB");
  EXPECT_EQ(bytes_text(1 << 20), "1 MB");
  EXPECT_EQ(bytes_text(990), "990 bytes");
  EXPECT_EQ(bytes_text(0), "0 bytes");
  EXPECT_EQ(bytes_text(999'999), "1 MB");

  // A year from 365 days on, as the calendar has it.
  EXPECT_EQ(time_text(330 * 86400.0, false), "about 330 days");
  EXPECT_EQ(time_text(364 * 86400.0, false), "about 360 days");
  EXPECT_EQ(time_text(366 * 86400.0, false), "about 1 year");

  // Ties within the rounding: the same two figures.
  EXPECT_TRUE(reads_alike(4.86, 4.94));
  EXPECT_FALSE(reads_alike(4.94, 4.96));
  EXPECT_TRUE(reads_alike(0.000123, 0.0001234));
  EXPECT_FALSE(reads_alike(0.00012, 0.00013));
}

// A walk of 100 MB of rows or more names them; one that needs more than is
// free now, how much more, page tables and gen's own MiB included.
TEST(Figures, NameTheMemoryOfLargeWalks) {
  constexpr std::uint64_t lots = 1ULL << 40;
  EXPECT_EQ(memory_text(6'249'999, lots), "");
  EXPECT_EQ(memory_text(6'250'000, lots), ", 100 MB of rows");
  EXPECT_EQ(memory_text(250'000'000, lots), ", 4 GB of rows");
  EXPECT_EQ(memory_text(250'000'000, no_ceiling), ", 4 GB of rows");
  // 4 GB, 7.8 MB of page tables and 1 MiB against 2 GB free; 1.6 GB, 3.1 MB
  // and 1 MiB against 1.6 GB.
  EXPECT_EQ(memory_text(250'000'000, 2'000'000'000),
            ", 4 GB of rows, 2 GB more than is free now (the system frees it first, which takes "
            "gen longer)");
  EXPECT_EQ(memory_text(100'000'000, 1'600'000'000),
            ", 1.6 GB of rows, 4.2 MB more than is free now (the system frees it first, which "
            "takes gen longer)");
  EXPECT_EQ(memory_text(100'000'000, 1'606'000'000), ", 1.6 GB of rows");
  EXPECT_EQ(memory_text(100'000'000, 0),
            ", 1.6 GB of rows, 1.6 GB more than is free now (the system frees it first, which "
            "takes gen longer)");
}

}  // namespace
