// The band gen-plan counts over: the cells of each row that lie on some path
// from the start to the target, with counts that saturate past 10^15, one
// row's counts, and the first rows below the start, which are handed on a
// count at a time. Each row costs constant time to bound; src/band_count.cpp
// counts through them, and tests/plan_test.cpp checks the counts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "arithmetic.h"
#include "paths.h"

namespace counting {

// gen-plan's count saturates: band_count.h's many_paths is the last count
// it keeps exact, and cap stands for every larger one.
constexpr std::uint64_t cap = Saturating::cap;
inline std::uint64_t add(std::uint64_t a, std::uint64_t b) { return Saturating::add(a, b); }

// The cells of each row from the test's start to its target row that lie
// on some path: from the leftmost that paths from the start reach to the
// last that reaches the target, as f bounds them. Each in constant time, for
// any row, so that a walk of 2^32 rows costs only the rows that differ.
class Band {
 public:
  explicit Band(const TestValues& test)
      : n_(test.n),
        c_(test.c),
        x_(test.x()),
        y_(test.y()),
        last_(static_cast<std::int32_t>(test.d)) {}

  std::int64_t left(std::int64_t t) const { return leftmost(x_, y_, static_cast<std::int32_t>(t)); }

  // f's bound, bound(t) = min(row_end(t), bound(t + 1) + s(t)) up from
  // bound(d) = c, unrolled: the least over rows z from t to d of z's end (c
  // for z = d) plus the shifts of rows t .. z - 1. Row ends take one value
  // for each kind of row (odd or even, below or above row 0), and the shifts
  // only fall with z up to row 0 and only grow from there, so of each kind
  // only the last row up to row 0 and the first after t can be the least.
  std::int64_t right(std::int64_t t) const;

  std::int64_t width(std::int64_t t) const { return right(t) - left(t) + 1; }

  // Numbered from each row's leftmost cell, cell j of row t + 1 is entered
  // from cells j + lean and j + lean - 1 of row t: lean is 1 where the
  // leftmost is held at position 1 on leaving an odd row from row 1 on, and
  // 0 everywhere else, where it moves with the shift.
  int lean(std::int64_t t) const {
    return row_shift(static_cast<std::int32_t>(t)) == 1 && left(t) == 1 ? 1 : 0;
  }

 private:
  long long n_, c_;
  std::int64_t x_;
  std::int32_t y_, last_;
};

// One row's counts, numbered from its leftmost band cell: those below cap,
// then cap for the rest of its width. Counts never fall from left to right
// (each adds what enters a cell to what walks in from its left), and never
// fall from a row to the next at the same number, so once a cell is at cap
// so is every cell right of it and below it in the band.
struct CountedRow {
  std::int64_t width;
  std::vector<std::uint64_t> known;

  std::uint64_t at(std::int64_t j) const {
    if (j < 0 || j >= width) return 0;
    return j < static_cast<std::int64_t>(known.size()) ? known[static_cast<std::size_t>(j)] : cap;
  }
};

// The row below `row`, `width` cells wide: each cell adds what enters it to
// the count of the cell on its left.
CountedRow below(const CountedRow& row, int lean, std::int64_t width);

// The sum of min(w, v) over w = 0 .. z, v >= 0: below 2^62 for every z and v
// up to 2^31 + 1, as z (z + 1) / 2 bounds it.
std::uint64_t sum_of_least(std::int64_t z, std::int64_t v);

// The first rows of a walk can be 2^31 cells long and far from cap, so they
// are never laid out. The start row holds 1s, and the two rows below it have
// closed forms; each later row hands out its counts left to right, working
// each out from the row above only as far as asked. Each such row looks at
// most one cell further right in the row above, so its first k counts cost
// about k cells in each handed-on row above it, and a row's counts past the
// third grow as j^3 or faster, so no row hands out more than about 2 x 10^5
// counts below cap.
class Pipeline {
 public:
  Pipeline(const Band& band, std::int32_t y, std::int64_t last) {
    start_width_ = band.width(y);
    start_lean_ = band.lean(y);
    second_width_ = band.width(std::int64_t{y} + 1);
    second_lean_ = band.lean(std::int64_t{y} + 1);
    if (last >= std::int64_t{y} + 2) third_width_ = band.width(std::int64_t{y} + 2);
    for (std::int64_t t = std::int64_t{y} + 3; t <= last; ++t)
      stages_.push_back(Stage{band.lean(t - 1), band.width(t)});
  }

  // Count j of the row after the start row: the start row's 1s that enter
  // cells 0 .. j, once from above-left and once from above-right.
  std::uint64_t second(std::int64_t j) const {
    if (j < 0 || j >= second_width_) return 0;
    return ones_into(j, start_lean_) + ones_into(j, start_lean_ - 1);
  }

  // Count j of the row after that: the second row's counts that enter cells
  // 0 .. j, from above-left and above-right, in closed form, as the second
  // row's counts are piecewise linear in j.
  std::uint64_t third(std::int64_t j) const { return std::min(third_exact(j), cap); }
  // The same without the cap: below 2^63, as each sum of the second row's
  // counts is below 2^62.
  std::uint64_t third_exact(std::int64_t j) const {
    if (j < 0 || j >= third_width_) return 0;
    return second_upto(j + second_lean_) - second_upto(second_lean_ - 1) +
           second_upto(j + second_lean_ - 1) - second_upto(second_lean_ - 2);
  }

  std::int64_t second_width() const { return second_width_; }
  std::int64_t third_width() const { return third_width_; }

  // The next count of the last row, left to right; 0 past its width.
  std::uint64_t next() { return pull(stages_.size() - 1); }

  std::int64_t last_width() const { return stages_.back().width; }
  std::size_t handed_rows() const { return stages_.size(); }

  // The count at the last cell of handed-on row i (the row 3 + i below the
  // start), cap where it is past it: row i's counts are handed out to its
  // end, which no later row may ask for any more.
  std::uint64_t last_count(std::size_t i) {
    Stage& s = stages_[i];
    while (s.handed < s.width && s.sum < cap) pull(i);
    return s.width == 0 ? 0 : s.sum;
  }

 private:
  struct Stage {
    int lean;
    std::int64_t width;
    std::int64_t handed = 0, taken = 0;  // counts handed out, and taken from above
    std::uint64_t older = 0, newer = 0, sum = 0;
  };

  // The start row's 1s, cells l .. j + l of it, that enter cells 0 .. j of
  // the row below, l being -1, 0 or 1: min(j + 1 + l - max(l, 0), the cells
  // left from max(l, 0)).
  std::int64_t ones_left(int l) const {
    return std::max<std::int64_t>(0, start_width_ - std::max(l, 0));
  }
  std::uint64_t ones_into(std::int64_t j, int l) const {
    const std::int64_t reach = j + 1 + l - std::max(l, 0);
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::min(reach, ones_left(l))));
  }
  // The second row's counts 0 .. k, summed: each of its two terms is
  // min(i + u, v) for i = 0 .. k.
  std::uint64_t second_upto(std::int64_t k) const {
    k = std::min(k, second_width_ - 1);
    if (k < 0) return 0;
    std::uint64_t sum = 0;
    for (const int l : {start_lean_, start_lean_ - 1})
      sum += sum_of_least(k + 1 + l - std::max(l, 0), ones_left(l));
    return sum;
  }

  std::uint64_t pull(std::size_t i) {
    Stage& s = stages_[i];
    if (s.handed >= s.width) return 0;
    ++s.handed;
    if (s.sum == cap) return cap;
    // Cell j enters from cells j + lean - 1 and j + lean above.
    while (s.taken < s.handed + s.lean) {
      s.older = s.newer;
      s.newer = i == 0 ? third(s.taken) : pull(i - 1);
      ++s.taken;
    }
    s.sum = add(s.sum, add(s.older, s.newer));
    return s.sum;
  }

  std::int64_t start_width_, second_width_, third_width_ = 0;
  int start_lean_, second_lean_;
  std::vector<Stage> stages_;
};

// Past the first rows, a stretch of rows that repeats with period 2 is
// taken at once: two rows' step as a matrix, raised to the number of pairs.
// Matrices are at most this many cells a side, for at least this many pairs.
constexpr std::int64_t widest_matrix = 64;
constexpr std::int64_t fewest_pairs = 8;

// Whether rows t .. end, end - t even, may repeat with period 2 as a stretch:
// they lie away from row 0 and from the target row `last`, where a band
// edge is a line or the least of a few lines of one slope, by parity, and
// their leans are one for each parity. Whether their widths repeat too is
// for each count to say, as each keeps rows of its own widths.
bool leans_repeat(const Band& band, std::int64_t t, std::int64_t end, std::int64_t last);

}  // namespace counting
