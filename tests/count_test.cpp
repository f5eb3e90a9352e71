// The path counter f: worked counts and grid edges in one table, a stress run
// against the literal reference on random small grids, and two slow counts
// past 2^31 paths (label "slow"). Runs under a 1 GB address-space cap where
// the build allows one, once on the counter as built and once on its plain
// lane counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "caps.h"
#include "grid_case.h"
#include "paths.h"
#include "reference.h"

namespace {

// Long spans must cost only the rows a path enters.
const bool limited = (limit_address_space(1ULL << 30), true);

constexpr long long top = std::numeric_limits<std::int32_t>::max();
constexpr long long bottom = std::numeric_limits<std::int32_t>::min();
constexpr long long big = 1LL << 32;
constexpr long long min64 = std::numeric_limits<long long>::min();
constexpr long long max64 = std::numeric_limits<long long>::max();

using Case = GridCase<std::int32_t>;

// The count from the case's start, as gen walks it, with no ceiling on its
// rows but the address-space cap.
std::int32_t walked(const Case& k) { return walk_paths(k.test(), no_ceiling); }

class Counts : public testing::TestWithParam<Case> {};

TEST_P(Counts, MatchWorkedValueAndReference) {
  EXPECT_EQ(walked(GetParam()), GetParam().paths);
  EXPECT_EQ(reference(GetParam().test()), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(WorkedCounts, Counts,
                         testing::Values(Case{4, 1, 1, 1, 5, 10}, Case{5, 1, 1, 3, 5, 178},
                                         Case{5, 2, 2, 1, 6, 8}, Case{2, 1, 3, 1, 5, 2},
                                         // Row 6 holds only 5 positions.
                                         Case{6, 1, 1, 6, 6, 0}));

INSTANTIATE_TEST_SUITE_P(
    StartAndTarget, Counts,
    testing::Values(Case{3, 2, 2, 2, 2, 1},
                    // Start and target are one cell, but beyond the end of row 2.
                    Case{3, 3, 2, 3, 2, 0}, Case{3, 0, 1, 0, 1, 0},
                    // Start below the target row; target left of the start.
                    Case{5, 1, 3, 1, 2, 0}, Case{5, 5, 1, 1, 1, 0},
                    // One row: the walk right is the only path.
                    Case{5, 1, 1, 5, 1, 1}));

INSTANTIATE_TEST_SUITE_P(NarrowGrids, Counts,
                         testing::Values(Case{1, 1, 1, 1, 3, 0}, Case{1, 1, 1, 1, 1, 1},
                                         Case{0, 1, 1, 1, 1, 0}, Case{0, 1, -2, 1, -2, 1},
                                         Case{-5, 1, -2, 1, -2, 0}));

INSTANTIATE_TEST_SUITE_P(
    RowsAtAndBelowZero, Counts,
    testing::Values(Case{4, 1, 0, 3, 1, 5}, Case{3, 1, -2, 2, -1, 3},
                    // Row -2 holds n + 1 positions.
                    Case{3, 4, -2, 4, -2, 1}, Case{3, 5, -2, 5, -2, 0},
                    // Row -1 leans right: its last two cells reach nothing in row 0.
                    Case{4, 3, -1, 3, 0, 0}, Case{4, 2, -1, 3, 0, 1},
                    // Row 0 holds one cell, and every move out of row -1 lands
                    // right of it: no path goes on to row 2.
                    Case{2, 1, -1, 1, 2, 0}));

INSTANTIATE_TEST_SUITE_P(
    ExtremeValues, Counts,
    testing::Values(
        // With n = -2^63 every row is empty, and n - r(y) must not wrap: row 1
        // has r = 0, row 2 has r = 1 (n - 1) and row -2 has r = -1 (n + 1).
        Case{min64, 1, 1, 1, 1, 0}, Case{min64, 1, 2, 1, 2, 0}, Case{max64, 5, 1, 7, 1, 1},
        Case{max64, 1, 2, 1, 2, 1}, Case{max64, 1, -2, 1, -2, 1},
        // The last 32-bit positions: one more step wraps to a negative position.
        Case{big, top, 1, top, 2, 2}, Case{big, top - 1, 1, top, 1, 1},
        Case{big, top, 1, top + 1, 1, 0}, Case{top, top, 1, top, 1, 1},
        Case{top - 1, top, 1, top, 1, 0},
        // Positions past 2^30 on more rows than the odometer nests: moves 2p + 1
        // need more than 32 signed bits.
        Case{top, top, 1, top - 3, 6, 1},
        // a and b count by their low 32 bits.
        Case{5, big + 1, 1, 3, 5, 178}, Case{5, 1, big + 1, 3, 5, 178},
        Case{5, 2 - big, 2, 1, 6, 8},
        // Rows past 2^31 - 1 wrap to -2^31; on a grid this narrow they die out.
        Case{1, 1, top, 1, top, 1}, Case{1, 1, top, 2, top, 0}, Case{1, 1, 1, 1, big, 0},
        Case{2, 1, 1, 1, -big, 0},
        // Target rows past 2^31 - 1 whose low 32 bits name a row the start
        // reaches: rows 1 and -19. No 32-bit row is ever that target.
        Case{1, 1, 1, 1, big + 1, 0}, Case{3, 1, -20, 2, big - 19, 0}));

// Spans of the shapes the walk treats apart: exactly the four rows that one
// loop walks, more rows than that, which branch on the stack of moves above
// them, and a start off its row with the target row 2^31 - 3 rows away.
INSTANTIATE_TEST_SUITE_P(Spans, Counts,
                         testing::Values(Case{5, 1, 1, 3, 4, 86}, Case{4, 1, 1, 2, 8, 2340},
                                         Case{3, 3, 2, 3, top, 0}));

// Rows far apart, up to the whole 32-bit range: the answer comes from the
// few rows a path can enter, however far away the target row is. Below zero
// every move goes right, so paths leave the grid after about 2n rows.
INSTANTIATE_TEST_SUITE_P(
    LongSpans, Counts,
    testing::Values(
        // Dead starts: past the end of row -4 (n + 1 cells), at position 0,
        // and b = -4294967301, which narrows to row -5.
        Case{7, 9, -4, 6, top, 0}, Case{6, 0, 0, 1, top, 0}, Case{4, 3, -4294967301, 2, top, 0},
        // Live starts whose paths all die out below zero, or on a grid this
        // narrow, long before the target row.
        Case{7, 8, -4, 6, top, 0}, Case{5, 1, bottom, 1, top, 0}, Case{3, 1, bottom, 1, 0, 0},
        Case{1, 1, -1, 1, top, 0}, Case{1, 1, 1, 1, top, 0}, Case{4, 1, -9, 3, 2, 0},
        // Targets in the rows the paths do reach.
        Case{7, 8, -4, 8, -4, 1}, Case{4, 1, -9, 4, -3, 1}, Case{4, 1, -9, 5, -4, 11},
        Case{3, 1, bottom, 2, bottom, 1}, Case{3, 1, bottom, 4, bottom, 1},
        Case{3, 1, bottom, 5, bottom, 0}, Case{3, 1, bottom, 4, bottom + 4, 9},
        Case{3, 1, top - 2, 2, top, 8},
        // At and just past the row ends below zero; the last case passes
        // through one cell of row -2, the leftmost and the bound at once.
        Case{3, 3, -1, 3, -1, 1}, Case{3, 4, -1, 4, -1, 0}, Case{3, 3, -3, 3, -3, 1},
        Case{3, 4, -3, 4, -3, 0}, Case{3, 2, -3, 3, -1, 1}));

// Target rows billions of rows away that no path can end on, answered at
// once: the target lies off its row, or left of the leftmost position that
// paths reach in its row. The literal rules would take longer than anyone
// can wait on most of these, so f alone is checked. Beside each first case
// stands the nearest target that paths do reach, in Walls below.
class AtOnce : public testing::TestWithParam<Case> {};

TEST_P(AtOnce, AnswersZero) { EXPECT_EQ(walked(GetParam()), 0); }

INSTANTIATE_TEST_SUITE_P(FarTargets, AtOnce,
                         testing::Values(
                             // Past the end of an odd row, of an even row, and left of position 1.
                             Case{1000, 1, 1, 1001, top, 0}, Case{1000, 1, 1, 2000, top, 0},
                             Case{3, 2, 1, 3, top - 1, 0}, Case{1000, 1, 1, 0, top, 0},
                             Case{1000, 1, 1, -5, 100000000, 0},
                             // From row -2^31 the leftmost moves right by one every two rows up to
                             // row 0, to 2^30 + 1, and then left by one every two rows, to 2 in
                             // row 2^31 - 1.
                             Case{big, 1, bottom, 1 << 30, 0, 0}, Case{big, 1, bottom, 1, top, 0}));

struct Wall {
  long long n, a, b, c, d;
  std::int64_t rows;  // the rows from b to d that the walk would keep
};

std::ostream& operator<<(std::ostream& os, const Wall& k) {
  return os << Case{k.n, k.a, k.b, k.c, k.d, 0};
}

class Walls : public testing::TestWithParam<Wall> {};

// A walk whose rows cannot fit says so, with their number, before it takes a
// move: when they outgrow the machine's memory, or when allocating them fails
// under the 1 GB cap. Without a cap the second kind would be allocated and
// walked for ever, so these run only where the cap holds.
TEST_P(Walls, ThrowNotEnoughMemory) {
  if (!address_space_limited) GTEST_SKIP() << "no address-space cap here";
  const Wall& k = GetParam();
  try {
    walked(Case{k.n, k.a, k.b, k.c, k.d, 0});
    ADD_FAILURE() << "the walk returned";
  } catch (const NotEnoughMemory& e) {
    EXPECT_EQ(e.rows, k.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(LiveFarTargets, Walls,
                         testing::Values(Wall{1000, 1, 1, 1000, top, top},
                                         Wall{1000, 1, 1, 1, 200000000, 200000000},
                                         // Rows from b, not from a.
                                         Wall{1000, 2, 1, 1, 600000000, 600000000},
                                         Wall{3, 2, 1, 2, top - 1, top - 1},
                                         Wall{big, 1, bottom, (1 << 30) + 1, 0, (1LL << 31) + 1},
                                         Wall{big, 1, bottom, 2, top, big}));

// v moved by a few, held inside the 64-bit range.
long long nudge(long long v, long long by) {
  return by > 0 ? (v > max64 - by ? max64 : v + by) : (v < min64 - by ? min64 : v + by);
}

// True when the start is rejected before any move: off its row, or below
// the target row.
bool dead_start(const Case& k) {
  const auto x = static_cast<std::int32_t>(k.a), y = static_cast<std::int32_t>(k.b);
  const long long r = step(y, 1) % 2;
  return x <= 0 || (k.n < max64 && x + r > k.n) || y > k.d;
}

// f and the reference on many random small grids: rows on both sides of
// zero, narrow and empty grids, starts and targets on and just off the grid,
// and target rows anywhere in the 32-bit range where the literal walk still
// ends soon: dead starts, and starts whose paths all die out below zero.
TEST(Stress, MatchesReferenceOnRandomGrids) {
  std::mt19937_64 rng(20261220);
  const auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  for (int i = 0; i < 20000; ++i) {
    Case k{};
    // Deep spans on narrow grids, short ones on wide grids, to keep the
    // reference quick.
    k.n = pick(-2, 10);
    k.b = pick(-12, 9);
    k.d = k.b + pick(-1, k.n <= 4 ? 10 : 6);
    k.a = pick(-1, k.n + 2);
    k.c = pick(-1, k.n + 2);
    switch (pick(0, 11)) {
      case 0:  // beyond 32 bits: only the low bits of a and b count
        k.a += pick(-2, 2) * big;
        k.b += pick(-2, 2) * big;
        break;
      case 1:  // the right end of 32-bit positions
        k.n = top + pick(-2, 2);
        k.a = top - pick(0, 4);
        k.c = top - pick(-1, 4);
        k.d = k.b + pick(-1, 3);
        break;
      case 2:  // rows next to the 32-bit wrap, on grids narrow enough to end
        k.n = pick(-1, 1);
        k.b = top - pick(0, 3);
        k.d = top - pick(0, 3);
        break;
      case 3:  // the last rows before the wrap, targets at the row ends
        k.n = pick(2, 4);
        k.b = top - pick(0, 3);
        k.d = top;
        k.c = k.n + pick(-1, 1);
        break;
      case 4:  // every path dies below zero, whatever the target row
        k.n = pick(-1, 4);
        k.b = pick(0, 1) ? bottom + pick(0, 20) : pick(bottom, -2 * k.n - 6);
        switch (pick(0, 3)) {
          case 0:
            k.d = k.b + pick(0, 12);
            break;
          case 1:
            k.d = pick(k.b, top);
            break;
          case 2:
            k.d = top;
            break;
          default:
            k.d = pick(top + 1, max64);
            break;
        }
        k.a = pick(-1, k.n + 3);
        k.c = pick(-1, k.n + 3);
        break;
      case 5: {  // dead starts anywhere, on any width
        const long long widths[] = {min64, -1, 0, 1, 5, top - 1, top, big, max64};
        k.n = pick(0, 1) ? widths[pick(0, 8)] : pick(-3, 1000);
        k.b = pick(bottom, top);
        k.d = pick(0, 3) ? pick(bottom, top) : k.b + pick(-2, 2);
        k.c = pick(0, 1) ? pick(-1, 5) : nudge(k.n, pick(-1, 1));
        switch (pick(0, 2)) {
          case 0:
            k.a = pick(bottom, 0);
            break;
          case 1:
            k.a = nudge(k.n, pick(-1, 3));
            break;
          default:
            k.a = pick(1, top);
            break;
        }
        if (!dead_start(k)) k.a = 0;
        break;
      }
    }
    ASSERT_EQ(walked(k), reference(k.test())) << k;
  }
}

// 2,466,819,180 paths: the count wraps to a negative 32-bit value.
TEST(Slow, CountWrapsPast2To31) { EXPECT_EQ(walked(Case{6, 1, 1, 4, 18, 0}), -1828148116); }

// One walk of 2^32 - 3 counted moves, too deep for the reference: row 1
// runs to 2^31 - 1, and every move of its cells lands in row 2 but the first
// move of cell 1, at position 0. The count wraps to -3.
TEST(Slow, WalkLongerThan2To31Moves) { EXPECT_EQ(walked(Case{big, 1, 1, top, 2, 0}), -3); }

}  // namespace
