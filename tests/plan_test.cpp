// gen-plan's count: exact against the literal recursion carried in 64 bits
// on worked counts, grid edges and random small grids, equal to f in its low
// 32 bits on larger ones, equal to a plain count row by row on walks of
// thousands of rows that it takes in long stretches, and quick and never
// above the true count on walks of 2^32 rows, rows 2^31 long and counts past
// 10^15.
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

}  // namespace
