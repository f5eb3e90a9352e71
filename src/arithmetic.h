// The arithmetic of path counts, under one of two rules: saturating past
// 10^15 (gen-plan's count) or wrapping modulo 2^64 (--check's), and the row
// step and matrix powers both counts take, written once over the rule. A sum
// costs a few instructions, a product of n-by-n matrices n^3 multiply-adds.
// tests/arithmetic_test.cpp holds each rule to its edges.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace counting {

// Counts that stop at cap, a count past 10^15: sums and products of counts
// up to cap stay exact up to it and stay at cap past it, so a count is
// never more than the true one. Every operand is at most cap.
struct Saturating {
  static constexpr std::uint64_t cap = 1'000'000'000'000'000 + 1;

  static std::uint64_t add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, cap); }
  static std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > cap / b ? cap : std::min(a * b, cap);
  }
  static std::uint64_t multiply_add(std::uint64_t sum, std::uint64_t a, std::uint64_t b) {
    return add(sum, times(a, b));
  }
};

// Counts modulo 2^64, as unsigned arithmetic wraps them.
struct Wrapping {
  static std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a + b; }
  static std::uint64_t multiply_add(std::uint64_t sum, std::uint64_t a, std::uint64_t b) {
    return sum + a * b;
  }
};

using Row = std::vector<std::uint64_t>;

// A matrix, row after row.
struct Matrix {
  std::size_t rows, cols;
  std::vector<std::uint64_t> at;
  Matrix(std::size_t height, std::size_t width) : rows(height), cols(width), at(height * width) {}
  std::uint64_t& operator()(std::size_t i, std::size_t j) { return at[i * cols + j]; }
  std::uint64_t operator()(std::size_t i, std::size_t j) const { return at[i * cols + j]; }
};

// One row's step as a matrix, from `from` cells to `to` cells: cell j sums
// the cells of the row above that enter cells 0 .. j, those up to j + lean
// and j + lean - 1. Its entries are 0, 1 or 2, whatever the counts' sums.
inline Matrix step_matrix(int lean, std::int64_t from, std::int64_t to) {
  Matrix m(static_cast<std::size_t>(to), static_cast<std::size_t>(from));
  for (std::int64_t j = 0; j < to; ++j)
    for (std::int64_t k = 0; k < from; ++k)
      m.at[static_cast<std::size_t>(j * from + k)] =
          (k >= lean && k <= j + lean) + (k >= lean - 1 && k <= j + lean - 1);
  return m;
}

// Whole rows of q at a time, each scaled by an entry of p, which the
// compiler turns into wide multiply-adds for the wrapping rule.
template <class Rule>
Matrix product(const Matrix& p, const Matrix& q) {
  Matrix r(p.rows, q.cols);
  for (std::size_t i = 0; i < p.rows; ++i)
    for (std::size_t k = 0; k < p.cols; ++k) {
      const std::uint64_t a = p(i, k);
      if (a == 0) continue;
      std::uint64_t* out = &r.at[i * r.cols];
      const std::uint64_t* in = &q.at[k * q.cols];
      for (std::size_t j = 0; j < q.cols; ++j) out[j] = Rule::multiply_add(out[j], a, in[j]);
    }
  return r;
}

// The counts v, m.cols of them, taken through m. Not named apply: on a
// std::vector, an unqualified call would find std::apply as well.
template <class Rule>
Row through(const Matrix& m, const Row& v) {
  Row r(m.rows);
  for (std::size_t i = 0; i < m.rows; ++i)
    for (std::size_t k = 0; k < m.cols; ++k) r[i] = Rule::multiply_add(r[i], m(i, k), v[k]);
  return r;
}

// The counts v taken through m `times` times, by squaring: about log2(times)
// products.
template <class Rule>
Row through_power(Matrix m, std::int64_t times, Row v) {
  for (; times > 0; times >>= 1) {
    if ((times & 1) != 0) v = through<Rule>(m, v);
    if (times > 1) m = product<Rule>(m, m);
  }
  return v;
}

// The row below a row, left to right, `width` cells of it: cell j adds what
// enters it, cells j + lean and j + lean - 1 of the row above (`above`, 0
// outside it), to the count on its left. `keep` takes each count in turn and
// says whether to go on.
template <class Rule, class Above, class Keep>
void row_below(const Above& above, int lean, std::int64_t width, Keep&& keep) {
  std::uint64_t sum = 0;
  for (std::int64_t j = 0; j < width; ++j) {
    sum = Rule::add(sum, Rule::add(above(j + lean), above(j + lean - 1)));
    if (!keep(sum)) return;
  }
}

}  // namespace counting
