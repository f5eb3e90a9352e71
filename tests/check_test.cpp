// The count modulo 2^64 that gen-plan --check proves answers against: the
// literal rules carried in 64 bits on grids small enough to walk, gen-plan's
// exact count below 10^15, a plain count row by row over every band cell on
// walks of thousands and millions of rows, far past 2^64, and counts worked
// out by hand on rows 2^31 long and walks of 2^31 rows. A few seconds.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "band_count.h"
#include "grid_case.h"
#include "grids.h"
#include "modular_count.h"
#include "paths.h"
#include "reference.h"

namespace {

using grids::big;
using grids::bottom;
using grids::Case;
using grids::top;

std::uint64_t modular(const Case& k) {
  const ModularCount count = count_modulo(k.test());
  EXPECT_EQ(count.kind, ModularCount::Kind::counted) << k;
  return count.paths;
}

// The plain count row by row over every band cell, its sums wrapping.
std::uint64_t every_cell(const Case& k) {
  return grids::row_by_row(k.test(), [](std::uint64_t p, std::uint64_t q) { return p + q; }).paths;
}

// Counts of random small grids, rows below zero and the ends of 32 bits
// included: the literal rules, in 64 bits; and gen-plan's exact count, which
// the plain count matches too, so that it can stand for both on larger
// walks.
TEST(ModularCount, MatchesTheLiteralRulesOnRandomGrids) {
  std::mt19937_64 rng(1990);
  for (int i = 0; i < 20000; ++i) {
    const Case k = grids::random_grid(rng);
    const std::uint64_t literal = literal_count<std::uint64_t>(k.test());
    ASSERT_EQ(modular(k), literal) << k;
    ASSERT_EQ(count_paths(k.test()), literal) << k;
    if (k.a > 0 && k.a < big && k.b > bottom + 2 && k.d < top - 2 && k.n < top - 2) {
      ASSERT_EQ(every_cell(k), literal) << k;
    }
  }
}

// Walks of thousands of rows that the count takes in long stretches, and
// their counts past 10^15 and 2^64, against the plain count; below 10^15,
// gen-plan's own count gives the same.
TEST(ModularCount, MatchesTheCountOverEveryCellOnLongStretches) {
  std::mt19937_64 rng(4512);
  const auto past_64_bits = [](std::uint64_t p, std::uint64_t q) {
    return p + q < p ? UINT64_MAX : p + q;
  };
  int past_cap = 0, wrapped = 0;
  for (int i = 0; i < 4000; ++i) {
    const Case k = grids::periodic_grid(rng);
    const std::uint64_t paths = modular(k);
    ASSERT_EQ(paths, every_cell(k)) << k;
    wrapped += grids::row_by_row(k.test(), past_64_bits).paths == UINT64_MAX;
    const std::uint64_t exact = count_paths(k.test());
    if (exact > many_paths) {
      ++past_cap;
      continue;
    }
    ASSERT_EQ(paths, exact) << k;
  }
  EXPECT_GT(past_cap, 1000);
  EXPECT_GT(wrapped, 500);
}

// Walks of millions of rows on narrow bands, across row 0 and along the
// leftmost line below it, where the count takes nearly every row by matrix
// powers and its counts wrap many times.
TEST(ModularCount, MatchesTheCountOverEveryCellOnMillionsOfRows) {
  const long long rows = 1000000;
  const auto near_leftmost = [](long long n, long long b, long long d, long long j) {
    return Case{
        n, 1, b, leftmost(1, static_cast<std::int32_t>(b), static_cast<std::int32_t>(d)) + j, d, 0};
  };
  for (const Case& k :
       {Case{3, 1, 1, 2, rows, 0}, Case{4, 2, 1, 1, rows + 1, 0}, Case{5, 3, 2, 5, rows, 0},
        Case{64, 1, 1, 64, rows, 0}, near_leftmost(rows, -rows, -1, 2),
        near_leftmost(rows, -rows / 2, rows / 3, 5), near_leftmost(rows, -rows / 2, rows / 3, 60)})
    EXPECT_EQ(modular(k), every_cell(k)) << k;
}

class Exact : public testing::TestWithParam<Case> {};

TEST_P(Exact, IsTheCountWorkedOut) { EXPECT_EQ(modular(GetParam()), GetParam().paths); }

// Counts worked out by hand on walks no plain count finishes. Rows 2^31 - 1
// cells long from (1, 1): row 2 holds 2p paths at p < W = 2^31 - 1 and 2W - 1
// at W; row 3, the sum of two of those a cell, 2p^2 at p < W and 2W^2 - 1
// at W; row 4, the same of row 3, 2 (S(p + 1) - 1 + S(p)) with S(p) = p (p +
// 1) (2p + 1) / 6. From row -2^31 to row 0, 2^31 rows, cell j right of the
// leftmost line holds the Delannoy number D(R, j) = sum over k of C(R, k)
// C(j, k) 2^k. And two counts past 2^32 that gen-plan knows exactly.
constexpr std::uint64_t W = (1ULL << 31) - 1, R = 1ULL << 31;
constexpr std::uint64_t squares(std::uint64_t p) { return p * (p + 1) * (2 * p + 1) / 6; }
INSTANTIATE_TEST_SUITE_P(
    ByHand, Exact,
    testing::Values(Case{big, 1, 1, top, 2, 2 * W - 1}, Case{big, 1, 1, top - 1, 2, 2 * (W - 1)},
                    Case{big, 1, 1, top, 3, 2 * W* W - 1},
                    Case{big, 1, 1, top - 1, 3, 2 * (W - 1) * (W - 1)},
                    Case{big, 1, 1, 100000, 4, 2 * (squares(100001) - 1 + squares(100000))},
                    Case{big, 1, bottom, (1 << 30) + 2, 0, 2 * R + 1},
                    Case{big, 1, bottom, (1 << 30) + 3, 0, 2 * R* R + 2 * R + 1},
                    // C(R, 2) = R / 2 (R - 1), C(R, 3) = C(R, 2) (R - 2) / 3.
                    Case{
                        big, 1, bottom, (1 << 30) + 4, 0,
                        1 + 6 * R + 12 * (R / 2 * (R - 1)) + 8 * (R / 2 * (R - 1) * ((R - 2) / 3))},
                    Case{6, 1, 1, 4, 18, 2466819180}, Case{7, 6, 1, 6, 22, 6624201824}));

// Where the count would lay out a row too wide for its memory, or take
// more sums than a few tenths of a second hold, it says so and stops: the
// fourth row from rows 2^31 long with the target in its middle, and a band
// a thousand cells wide down 10^8 rows.
TEST(ModularCount, StopsWhereTheCountIsTooLarge) {
  const ModularCount wide = count_modulo(TestValues{big, 0, 1, 1, 1 << 30, 4});
  EXPECT_EQ(wide.kind, ModularCount::Kind::wide_row);
  // Row 3 to its target's number, 2^30 - 1, and one for row 3's lean.
  EXPECT_EQ(wide.cells, (1 << 30) + 1);
  EXPECT_EQ(count_modulo(TestValues{1000, 0, 1, 1, 500, 100000000}).kind,
            ModularCount::Kind::many_sums);
  // One cell a row fewer, and the rows fit: a row of 2^19 cells, no more.
  EXPECT_EQ(count_modulo(TestValues{big, 0, 1, 1, widest_counted_row - 1, 4}).kind,
            ModularCount::Kind::counted);
  EXPECT_EQ(count_modulo(TestValues{big, 0, 1, 1, widest_counted_row, 4}).kind,
            ModularCount::Kind::wide_row);
}

}  // namespace
