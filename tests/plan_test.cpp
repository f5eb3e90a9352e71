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
#include "grids.h"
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
using grids::periodic_grid;
using grids::random_grid;
using grids::row_by_row;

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

// The kind of f's work a move is, by its row counted up from the target's:
// the odometer's rows, then the stack's, at every target row.
TEST(WorkKinds, FollowTheRowsOfTheWalk) {
  const std::pair<std::int64_t, WorkKind> above[] = {{0, WorkKind::path},  {1, WorkKind::turn},
                                                     {2, WorkKind::wheel}, {3, WorkKind::wheel},
                                                     {4, WorkKind::step},  {big, WorkKind::step}};
  for (const long long last : {bottom, -1LL, 0LL, 1LL, 17LL, top})
    for (const auto& [rows, kind] : above)
      EXPECT_EQ(kind_of_move(last - rows, last), kind) << last << ", " << rows << " above";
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

// A stretch taken at once with a row narrower than the band loses the paths
// through that row's last cells, and one whose rows lean apart moves them;
// here the stretches run up to row 0 and the target's last rows, along
// bands held at position 1 and bands that widen from row 1 on, where a
// stretch may only be taken as far as its widths and leans show it repeats.
TEST(Stress, MatchesTheCountRowByRowOnLongStretches) {
  std::mt19937_64 rng(20260508);
  for (int i = 0; i < 4000; ++i) {
    const Case k = periodic_grid(rng);
    const Work want = row_by_row(
        k.test(), [](std::uint64_t p, std::uint64_t q) { return std::min(p + q, past); });
    ASSERT_EQ(planned(k), want.paths) << k;
    SCOPED_TRACE(testing::Message() << k);
    expect_work(count_work(k.test()), want);
    if (HasFailure()) return;
  }
}

// Once a row's leftmost cell is at cap, so is every count below it, but
// the moves into the rows above stay as counted: here the leftmost cell
// reaches cap a row or a few above the target, past the rows handed on
// before rows are laid out, each kind of row's moves exact or cap.
TEST(Work, StaysExactAboveTheRowWhoseLeftmostCellIsAtCap) {
  for (const Case& grid :
       {Case{4, 2, 1, 1, 0, 0}, Case{6, 1, 1, 1, 0, 0}, Case{2, 2, 1, 2, 0, 0}}) {
    for (long long rows = 26; rows <= 60; ++rows) {
      Case k = grid;
      k.d = k.b + rows;
      const Work want = row_by_row(
          k.test(), [](std::uint64_t p, std::uint64_t q) { return std::min(p + q, past); });
      SCOPED_TRACE(testing::Message() << k);
      expect_work(count_work(k.test()), want);
      if (HasFailure()) return;
    }
  }
}

// Walks no walk of f or the literal rules finishes: the count comes at once,
// and where it is known it is that; past 10^15 it says so.
class Huge : public testing::TestWithParam<Case> {};

TEST_P(Huge, AreCountedAtOnce) { EXPECT_EQ(planned(GetParam()), GetParam().paths); }

INSTANTIATE_TEST_SUITE_P(
    FarTargetsAndLongRows, Huge,
    testing::Values(
        // From row -2^31 the leftmost moves right by one every two rows, to
        // 2^30 + 1 in row 0: one path follows it, and a cell right of it
        // after T = 2^31 rows has 2T + 1, as every cell j has the Delannoy
        // number D(T, j); the next has 2T^2 + 2T + 1, past 10^15.
        Case{big, 1, bottom, (1 << 30) + 1, 0, 1}, Case{big, 1, bottom, (1 << 30) + 2, 0, big + 1},
        Case{big, 1, bottom, (1 << 30) + 3, 0, past},
        // 2^32 rows: on to row 2^31 - 1, where the leftmost is back at 2.
        Case{big, 1, bottom, 2, top, 1}, Case{big, 1, bottom, 3, top, 2 * big - 1},
        Case{big, 1, bottom, 4, top, past},
        // Rows 2^31 long: the walk right, the row below it (2^32 - 3 paths,
        // f's longest walk), and the row below that, past 10^15.
        Case{big, 1, 1, top, 1, 1}, Case{big, 1, 1, top, 2, big - 3}, Case{big, 1, 1, top, 3, past},
        Case{big, 1, 1, 1 << 30, 1 << 20, past},
        // Rows laid out one at a time past those handed on, 2^31 long: each
        // row is taken only as far as its counts stay under cap.
        Case{big, 1, 1, top, 40, past},
        // Far targets on narrow and wide grids, and starts off the grid.
        Case{1000, 1, 1, 1000, top, past}, Case{3, 2, 1, 2, top - 1, past},
        Case{2, 1, 1, 1, top, past}, Case{1000, 1, 1, 2000, top, 0}, Case{5, 1, bottom, 1, top, 0},
        Case{7, 9, -4, 6, top, 0},
        // Counts past 2^32 that f's slow test and the speed table know.
        Case{6, 1, 1, 4, 18, 2466819180}, Case{7, 6, 1, 6, 22, 6624201824},
        // A grid 2 wide, whose rows are taken a stretch at once by matrix
        // powers: 137,260,754,729,766 paths after 60 rows, past 10^15 after
        // 78.
        Case{2, 2, 55, 2, 115, 137260754729766}, Case{2, 2, 55, 2, 133, past}));

}  // namespace
