// A row of path counts in closed form: a few stretches, each a polynomial
// in the cell's number modulo 2^64, so that a row 2^31 cells wide a few
// rows below the start costs what its few stretches do, not its cells.
// tests/check_test.cpp holds it to the literal rules on random grids.
#pragma once

#include <cstdint>
#include <vector>

namespace counting {

// C(x, k) modulo 2^64 for k = 0 .. out.size() - 1, x >= 0: the odd parts of
// the factors multiplied, their twos counted apart, as only odd numbers have
// inverses modulo 2^64.
void binomials(std::int64_t x, std::vector<std::uint64_t>& out);

// The counts of a row's first width() cells, numbered from 0. Stretch i runs
// from its start to the next one's, and its count at start + x is the sum
// over k of coef_k C(x, k): in that form a row's running sums, which the
// row below is made of, are a stretch's polynomial one degree up, with
// whole-number coefficients. A stretch of L cells keeps at most L of them,
// as C(x, k) is 0 for x < k: a stretch one cell wide is a cell laid out.
class ClosedRow {
 public:
  // `width` cells of 1 each: the start row, walked right.
  explicit ClosedRow(std::int64_t width);

  std::int64_t width() const { return width_; }
  std::size_t stretches() const { return starts_.size(); }
  std::uint64_t at(std::int64_t j) const;
  // Cells 0 .. width() - 1, laid out.
  std::vector<std::uint64_t> laid_out() const;

  // The row below, `width` cells of it: cell j adds cells j + lean and
  // j + lean - 1 of this row to cell j - 1's count. `sums` grows by what
  // it took.
  ClosedRow below(int lean, std::int64_t width, std::uint64_t& sums) const;

 private:
  ClosedRow() = default;
  void add_stretch(std::int64_t start, const std::vector<std::uint64_t>& coef);
  std::size_t size(std::size_t i) const { return first_[i + 1] - first_[i]; }

  std::int64_t width_ = 0;
  std::vector<std::int64_t> starts_;
  std::vector<std::size_t> first_{0};  // stretch i's coefficients: first_[i] ..
  std::vector<std::uint64_t> coefs_;
};

}  // namespace counting
