// The count modulo 2^64: the band's rows from the start to the target, wide
// rows in closed form (closed_forms.h), the rest laid out one at a time or,
// where a stretch repeats with period 2, taken at once by matrix powers,
// each row only as far as the target needs it. tests/check_test.cpp checks
// it against the literal rules and a plain count over every band cell.
#include "modular_count.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "arithmetic.h"
#include "band.h"
#include "closed_forms.h"

namespace {

using counting::Band;
using counting::ClosedRow;
using counting::Matrix;
using counting::Row;

// Sums and products of counts wrap modulo 2^64.
using Rule = counting::Wrapping;

// What a row laid out costs beyond its cells, in sums: its band edges and
// the look for a stretch that repeats.
constexpr std::uint64_t row_cost = 64;

// A product's sums run four to a laid-out row's one, each a load and a
// multiply-add along whole rows of the matrices.
constexpr std::uint64_t matrix_sums_a_sum = 4;

// The row below `row`, `size` cells of it: each cell adds what enters it,
// cells j + lean and j + lean - 1 above, to the count on its left.
Row below(const Row& row, int lean, std::int64_t size) {
  const auto at = [&](std::int64_t k) {
    return k >= 0 && k < static_cast<std::int64_t>(row.size()) ? row[static_cast<std::size_t>(k)]
                                                               : 0;
  };
  Row next(static_cast<std::size_t>(size));
  std::uint64_t* cell = next.data();
  counting::row_below<Rule>(at, lean, size, [&](std::uint64_t sum) {
    *cell++ = sum;
    return true;
  });
  return next;
}

// The count row by row from the start. Cell j of a row needs the row
// above only up to j + lean, so each row is kept only up to the target's
// number plus the leans of the rows below it, or its band's end: gen-plan's
// own count keeps rows short by stopping at its cap instead, which a count
// modulo 2^64 cannot do.
class Counter {
 public:
  Counter(const TestValues& test, const CountLimits& limits)
      : test_(test),
        limits_(limits),
        band_(test),
        y_(test.y()),
        last_(static_cast<std::int32_t>(test.d)) {}

  ModularCount count();

 private:
  // The rows from which the leftmost cell is held at position 1, where rows
  // lean: the first at or after max(y, 1) whose leftmost is 1 (the leftmost
  // only moves left there), or one past the target row.
  std::int64_t first_held() const {
    std::int64_t lo = std::max<std::int64_t>(y_, 1), hi = last_;
    if (lo > hi || band_.left(hi) != 1) return std::int64_t{last_} + 1;
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (band_.left(mid) == 1)
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  }

  // The cells of row t the count needs: up to the target's number plus the
  // leans of rows t .. d - 1 (odd rows from the first held one), within the
  // band.
  std::int64_t need(std::int64_t t) {
    const std::int64_t from = std::max(t, held_);
    const std::int64_t leans = from <= last_ - 1 ? odd_rows(from, last_ - 1) : 0;
    const std::int64_t cells = std::min(band_.width(t), target_ + leans + 1);
    widest_ = std::max(widest_, cells);
    return cells;
  }

  bool afford(std::uint64_t sums);
  bool lay_out_room(std::int64_t cells);
  bool repeats(std::int64_t t, std::int64_t pairs);
  std::int64_t jump(Row& row, std::int64_t t);
  ModularCount closed(std::int64_t t);
  ModularCount laid_out(Row row, std::int64_t t);

  const TestValues& test_;
  const CountLimits limits_;
  const Band band_;
  const std::int32_t y_, last_;
  std::int64_t target_ = 0, held_ = 0, widest_ = 0;
  std::uint64_t spent_ = 0;
  ModularCount result_;
};

ModularCount Counter::count() {
  if (walk_rows(test_) == 0) return result_;
  result_.paths = 1;
  if (y_ == last_) return result_;
  target_ = test_.c - band_.left(last_);
  held_ = first_held();
  result_.rows = std::int64_t{last_} - y_ + 1;
  return closed(y_);
}

// Charges `sums` to the count; false, the count stopped, where that is
// past most_sums.
bool Counter::afford(std::uint64_t sums) {
  spent_ += sums;
  if (spent_ <= limits_.most_sums) return true;
  result_ = {ModularCount::Kind::too_long, 0, result_.rows, widest_};
  return false;
}

bool Counter::lay_out_room(std::int64_t cells) {
  if (cells <= limits_.widest_laid_out) return afford(static_cast<std::uint64_t>(cells) + row_cost);
  return afford(limits_.most_sums + 1);
}

// From row t on in closed form, until the target row or until a row is
// narrow enough to lay out: where it is no wider than a stretch's
// coefficients cost to carry down a row.
ModularCount Counter::closed(std::int64_t t) {
  ClosedRow row(need(t));
  std::uint64_t carried = 0;  // what the last row cost
  while (t < last_) {
    const std::int64_t cells = need(t);
    if (cells <= limits_.widest_laid_out &&
        (cells <= limits_.laid_out_at_once || carried >= static_cast<std::uint64_t>(cells))) {
      if (!afford(static_cast<std::uint64_t>(cells) + carried)) return result_;
      return laid_out(row.laid_out(), t);
    }
    carried = 0;
    row = row.below(band_.lean(t), need(t + 1), carried);
    if (!afford(carried)) return result_;
    ++t;
  }
  result_.paths = row.at(target_);
  return result_;
}

// From row t on, row by row or a stretch at once.
ModularCount Counter::laid_out(Row row, std::int64_t t) {
  while (t < last_) {
    const std::int64_t pairs = jump(row, t);
    if (pairs < 0) return result_;
    if (pairs > 0) {
      t += 2 * pairs;
      continue;
    }
    const std::int64_t cells = need(t + 1);
    if (!lay_out_room(cells)) return result_;
    row = below(row, band_.lean(t), cells);
    ++t;
  }
  result_.paths =
      target_ < static_cast<std::int64_t>(row.size()) ? row[static_cast<std::size_t>(target_)] : 0;
  return result_;
}

// Whether rows t .. t + 2 pairs repeat with period 2: one lean for each
// parity, and the cells needed of each parity's rows the same, few enough
// for a matrix. Away from row 0 and from the target, a band edge is a line
// or the least of a few lines of one slope, by parity (see Band), and the
// target's number plus the leans below is constant or falls by one a pair,
// so what a row needs is concave in the row, by parity: equal at a
// stretch's first, middle and last row, it is equal all through.
bool Counter::repeats(std::int64_t t, std::int64_t pairs) {
  const std::int64_t end = t + 2 * pairs;
  if (!counting::leans_repeat(band_, t, end, last_)) return false;
  const std::int64_t even = need(t), odd = need(t + 1);
  return even <= limits_.widest_matrix && odd <= limits_.widest_matrix &&
         need(t + 2 * (pairs / 2)) == even && need(end) == even &&
         need(t + 1 + 2 * ((pairs - 1) / 2)) == odd && need(end - 1) == odd;
}

// Takes rows t .. t + 2 pairs at once where they repeat: `row` becomes the
// last of them. Returns the pairs taken, 0 where they do not repeat, and -1
// where the count stopped.
std::int64_t Counter::jump(Row& row, std::int64_t t) {
  const std::int64_t most = (last_ - t) / 2;
  if (most < limits_.fewest_pairs || !repeats(t, limits_.fewest_pairs)) return 0;
  std::int64_t lo = limits_.fewest_pairs, hi = most;  // repeats(lo); the most pairs that do
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (repeats(t, mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  const auto from = static_cast<std::int64_t>(row.size());
  const std::int64_t to = need(t + 1);
  // A product of the pair's matrices for each bit of the pairs, and one
  // to make it.
  std::uint64_t bits = 0;
  for (std::int64_t p = lo; p > 0; p >>= 1) ++bits;
  // Where laying the rows out costs no more, they are laid out.
  const auto powers = (bits + 1) * static_cast<std::uint64_t>(from * from * std::max(from, to));
  if (powers >= static_cast<std::uint64_t>(2 * lo) * (static_cast<std::uint64_t>(from) + row_cost))
    return 0;
  if (!afford(powers / matrix_sums_a_sum)) return -1;
  Matrix pair = counting::product<Rule>(counting::step_matrix(band_.lean(t + 1), to, from),
                                        counting::step_matrix(band_.lean(t), from, to));
  // Moved in, so that the power squares this matrix in place: no third one
  // is held beside the two a product needs.
  row = counting::through_power<Rule>(std::move(pair), lo, std::move(row));
  return lo;
}

}  // namespace

// A row or a matrix that cannot be had is this test's want alone: what it
// took is freed on the way out, and the other tests are counted.
ModularCount count_modulo(const TestValues& test, const CountLimits& limits) {
  try {
    return Counter(test, limits).count();
  } catch (const std::bad_alloc&) {
    return {ModularCount::Kind::no_memory, 0, 0, 0};
  }
}

std::int64_t widest_band_at_any_depth(const CountLimits& limits) {
  std::int64_t w = 1;
  while (w < limits.widest_matrix &&
         2 * 32 * static_cast<std::uint64_t>((w + 1) * (w + 1) * (w + 1)) / matrix_sums_a_sum <=
             limits.most_sums)
    ++w;
  return w;
}
