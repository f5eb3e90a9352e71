// The counts' arithmetic at its edges: saturation exactly at the cap, wrap
// at 2^64, the matrix power against the plain rows it stands for, and the
// step matrix against the row step. Milliseconds.
#include "arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "band_count.h"

namespace {

using counting::Matrix;
using counting::Row;
using counting::Saturating;
using counting::Wrapping;

constexpr std::uint64_t cap = Saturating::cap;
constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();

TEST(Saturating, CapIsTheFirstCountPastManyPaths) { EXPECT_EQ(cap, many_paths + 1); }

struct Case {
  std::uint64_t a, b, want;
};

TEST(Saturating, AddIsExactUpToManyPathsAndCapPastIt) {
  const Case cases[] = {
      {0, 0, 0},
      {many_paths - 1, 1, many_paths},
      {many_paths, 0, many_paths},
      {many_paths, 1, cap},
      {1, many_paths, cap},
      {many_paths, many_paths, cap},
      {cap, 0, cap},
      {cap, cap, cap},
  };
  for (const Case& k : cases) EXPECT_EQ(Saturating::add(k.a, k.b), k.want) << k.a << " + " << k.b;
}

TEST(Saturating, TimesIsExactUpToManyPathsAndCapPastIt) {
  const Case cases[] = {
      {0, cap, 0},
      {cap, 0, 0},
      {1, many_paths, many_paths},
      {many_paths, 1, many_paths},
      {cap, 1, cap},
      {10'000'000, 100'000'000, many_paths},
      {cap / 2, 2, many_paths},      // cap is odd: 5 x 10^14 twice is 10^15
      {cap / 2 + 1, 2, cap},         // one past
      {cap / 3, 3, many_paths - 1},  // a at cap / b exactly is still exact
      {cap / 3 + 1, 3, cap},
      {3, cap / 3 + 1, cap},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, cap},  // 2^64 would wrap to 0
      {cap, cap, cap},
  };
  for (const Case& k : cases) EXPECT_EQ(Saturating::times(k.a, k.b), k.want) << k.a << " x " << k.b;
}

TEST(Saturating, MultiplyAddCapsTheSumAndTheProduct) {
  EXPECT_EQ(Saturating::multiply_add(many_paths - 6, 2, 3), many_paths);
  EXPECT_EQ(Saturating::multiply_add(many_paths - 5, 2, 3), cap);
  EXPECT_EQ(Saturating::multiply_add(cap, 0, 7), cap);
  EXPECT_EQ(Saturating::multiply_add(0, cap, cap), cap);
}

TEST(Wrapping, SumsAndProductsWrapAt2To64) {
  EXPECT_EQ(Wrapping::add(top, 1), 0u);
  EXPECT_EQ(Wrapping::add(top, top), top - 1);
  EXPECT_EQ(Wrapping::multiply_add(1, std::uint64_t{1} << 32, std::uint64_t{1} << 32), 1u);
  EXPECT_EQ(Wrapping::multiply_add(top, top, top), 0u);  // 2^64 - 1 + (2^64 - 1)^2 = 2^128 - 2^64
  EXPECT_EQ(Wrapping::multiply_add(cap, 1, many_paths), 2 * many_paths + 1);  // no cap here
}

// Fibonacci numbers as counts: (F(k + 1), F(k)) through {{1, 1}, {1, 0}}.
Matrix fibonacci() {
  Matrix m(2, 2);
  m(0, 0) = m(0, 1) = m(1, 0) = 1;
  return m;
}

template <class Rule>
Row power_of_fibonacci(std::int64_t k) {
  return counting::through_power<Rule>(fibonacci(), k, Row{1, 0});
}

TEST(MatrixPower, SaturatesExactlyWhereTheCountPassesManyPaths) {
  EXPECT_EQ(power_of_fibonacci<Saturating>(0), (Row{1, 0}));
  EXPECT_EQ(power_of_fibonacci<Saturating>(72), (Row{806'515'533'049'393, 498'454'011'879'264}));
  EXPECT_EQ(power_of_fibonacci<Saturating>(73), (Row{cap, 806'515'533'049'393}));
  EXPECT_EQ(power_of_fibonacci<Saturating>(std::int64_t{1} << 40), (Row{cap, cap}));
}

TEST(MatrixPower, WrapsModulo2To64) {
  EXPECT_EQ(power_of_fibonacci<Wrapping>(100)[1], 3'736'710'778'780'434'371u);
  EXPECT_EQ(power_of_fibonacci<Wrapping>(1'000'000)[1], 14'197'223'477'820'724'411u);
}

// Every power against the rows taken one at a time, for each bit pattern of
// a few sizes and both rules.
template <class Rule>
void power_is_repeated_steps(const Matrix& m, const Row& v) {
  Row plain = v;
  for (std::int64_t k = 0; k <= 40; ++k) {
    EXPECT_EQ(counting::through_power<Rule>(m, k, v), plain) << k;
    plain = counting::through<Rule>(m, plain);
  }
}

TEST(MatrixPower, IsTheRowsTakenOneAtATime) {
  const Matrix m = counting::step_matrix(1, 5, 5);
  const Row v{3, 1, 4, 1, 5};
  power_is_repeated_steps<Saturating>(m, v);
  power_is_repeated_steps<Wrapping>(m, v);
  const Matrix big = counting::product<Wrapping>(m, counting::step_matrix(0, 5, 5));
  power_is_repeated_steps<Wrapping>(big, Row{top, top / 3, 7, 0, 1});
}

// A row's step as a matrix is the row step: each cell adds cells j + lean
// and j + lean - 1 above to its left neighbour's count, 0 outside the row.
TEST(StepMatrix, IsTheRowStep) {
  const Row above{2, 7, 1, 8, 2, 8};
  for (const int lean : {0, 1})
    for (const std::int64_t to : {4, 6, 7}) {
      Row stepped;
      const auto at = [&](std::int64_t k) {
        return k >= 0 && k < 6 ? above[static_cast<std::size_t>(k)] : 0;
      };
      counting::row_below<Wrapping>(at, lean, to, [&](std::uint64_t sum) {
        stepped.push_back(sum);
        return true;
      });
      EXPECT_EQ(counting::through<Wrapping>(counting::step_matrix(lean, 6, to), above), stepped)
          << "lean " << lean << ", " << to << " cells";
    }
}

TEST(RowBelow, StopsWhereKeepSaysAndCapsItsSums) {
  Row kept;
  const auto at = [](std::int64_t k) { return k == 0 ? many_paths : std::uint64_t{0}; };
  counting::row_below<Saturating>(at, 0, 5, [&](std::uint64_t sum) {
    kept.push_back(sum);
    return kept.size() < 3;
  });
  EXPECT_EQ(kept, (Row{many_paths, cap, cap}));
}

}  // namespace
