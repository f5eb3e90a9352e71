// Grids for the counters' stress tests, shared by gen-plan's count and the
// count modulo 2^64: random small grids, random walks of thousands of rows
// that the counts take in long stretches, and the plain count row by row
// they are held to there. Test code only; plan_test.cpp and check_test.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "band_count.h"
#include "grid_case.h"
#include "paths.h"

namespace grids {

using Case = GridCase<std::uint64_t>;

constexpr long long top = std::numeric_limits<std::int32_t>::max();
constexpr long long bottom = std::numeric_limits<std::int32_t>::min();
constexpr long long big = 1LL << 32;

// A random grid: rows on both sides of zero, narrow and empty grids, starts
// and targets on and just off the grid, starts beyond 32 bits, the right end
// of 32-bit positions and the last rows before rows wrap.
inline Case random_grid(std::mt19937_64& rng) {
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

// The count row by row from the rules, with none of count_paths's shortcuts:
// every cell of every row from the start to the target that lies on some
// path, each adding what enters it from above to what walks in from its
// left, with `add`: sums that stop at many_paths + 1 as count_paths's do,
// or that wrap modulo 2^64. A row's
// cells that reach the target run from 1 to a bound, since a cell reaches
// it through any cell right of it; those that paths from the start reach
// run from the first one reached in the row on. Rows and positions stay
// far from the ends of 32 bits here, so no step wraps. The moves f takes
// into a row are what enters its cells, the count at its last cell: the
// walk's work as count_work gives it.
template <typename Add>
Work row_by_row(const TestValues& test, Add add) {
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
inline Case periodic_grid(std::mt19937_64& rng) {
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

}  // namespace grids
