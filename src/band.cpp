// The band's edges in constant time for any row, and a row's counts from
// the row above. tests/plan_test.cpp checks them through the counts.
#include "band.h"

namespace counting {

namespace {

// The shifts of rows t .. z - 1, t <= z: how far row z's cells sit left of
// row t's, which is where the last cell that reaches a given cell moves.
std::int64_t odd_rows_in(std::int64_t lo, std::int64_t hi) {
  return lo > hi ? 0 : odd_rows(lo, hi);
}
std::int64_t shifts(std::int64_t t, std::int64_t z) {
  return odd_rows_in(std::max<std::int64_t>(t, 1), z - 1) -
         odd_rows_in(t, std::min<std::int64_t>(z - 1, -1));
}

std::int64_t odd_at_or_below(std::int64_t v) { return (v & 1) != 0 ? v : v - 1; }
std::int64_t even_at_or_below(std::int64_t v) { return (v & 1) != 0 ? v - 1 : v; }
std::int64_t odd_at_or_above(std::int64_t v) { return (v & 1) != 0 ? v : v + 1; }
std::int64_t even_at_or_above(std::int64_t v) { return (v & 1) != 0 ? v + 1 : v; }

}  // namespace

std::int64_t Band::right(std::int64_t t) const {
  std::int64_t bound =
      std::min<std::int64_t>(row_end(n_, static_cast<std::int32_t>(t)), c_ + shifts(t, last_));
  const auto consider = [&](std::int64_t z) {
    if (z > t && z < last_)
      bound = std::min(bound, row_end(n_, static_cast<std::int32_t>(z)) + shifts(t, z));
  };
  const std::int64_t below = std::min<std::int64_t>(last_ - 1, 0);
  consider(odd_at_or_below(std::min<std::int64_t>(below, -1)));
  consider(even_at_or_below(std::min<std::int64_t>(below, -2)));
  consider(0);
  const std::int64_t above = std::max<std::int64_t>(t + 1, 1);
  consider(odd_at_or_above(above));
  consider(even_at_or_above(std::max<std::int64_t>(above, 2)));
  return bound;
}

// The row below `row`, `width` cells wide: each cell adds what enters it to
// the count of the cell on its left, up to the first at cap.
CountedRow below(const CountedRow& row, int lean, std::int64_t width) {
  CountedRow next{width, {}};
  row_below<Saturating>([&](std::int64_t j) { return row.at(j); }, lean, width,
                        [&](std::uint64_t sum) {
                          if (sum == cap) return false;
                          next.known.push_back(sum);
                          return true;
                        });
  return next;
}

// The sum of min(w, v) over w = 0 .. z, v >= 0: below 2^62 for every z and v
// up to 2^31 + 1, as z (z + 1) / 2 bounds it.
std::uint64_t sum_of_least(std::int64_t z, std::int64_t v) {
  if (z <= 0) return 0;
  const auto w = static_cast<std::uint64_t>(z);
  const auto u = static_cast<std::uint64_t>(v);
  if (w <= u) return w * (w + 1) / 2;
  return u * (u + 1) / 2 + (w - u) * u;
}

bool leans_repeat(const Band& band, std::int64_t t, std::int64_t end, std::int64_t last) {
  const bool away = end <= std::min<std::int64_t>(last, 0) - 4 || (t >= 1 && end <= last - 3);
  return away && band.lean(t) == band.lean(end - 2) && band.lean(t + 1) == band.lean(end - 1);
}

}  // namespace counting
