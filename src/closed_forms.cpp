// Rows of counts as stretches of polynomials modulo 2^64, and the row below
// one: a stretch of degree D costs about D^2 sums to carry down a row.
// tests/check_test.cpp checks the rows against the literal rules, alone and
// handed on to rows laid out.
#include "closed_forms.h"

#include <algorithm>
#include <bit>

namespace counting {

namespace {

// The inverse of an odd number modulo 2^64: Newton's steps double the bits
// that are right, from the 3 that a itself gets right.
std::uint64_t inverse(std::uint64_t a) {
  std::uint64_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}

}  // namespace

void binomials(std::int64_t x, std::vector<std::uint64_t>& out) {
  if (out.empty()) return;
  out[0] = 1;
  std::uint64_t odd = 1;
  int twos = 0;
  for (std::size_t k = 1; k < out.size(); ++k) {
    const std::int64_t factor = x - static_cast<std::int64_t>(k) + 1;
    if (factor <= 0) {
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(k), out.end(), 0);
      return;
    }
    const auto f = static_cast<std::uint64_t>(factor);
    const auto d = static_cast<std::uint64_t>(k);
    const int f_twos = std::countr_zero(f), d_twos = std::countr_zero(d);
    odd *= (f >> f_twos) * inverse(d >> d_twos);
    twos += f_twos - d_twos;  // never below 0: C(x, k) is a whole number
    out[k] = twos >= 64 ? 0 : odd << twos;
  }
}

ClosedRow::ClosedRow(std::int64_t width) : width_(std::max<std::int64_t>(width, 0)) {
  if (width_ > 0) add_stretch(0, {1});
}

void ClosedRow::add_stretch(std::int64_t start, const std::vector<std::uint64_t>& coef) {
  starts_.push_back(start);
  coefs_.insert(coefs_.end(), coef.begin(), coef.end());
  first_.push_back(coefs_.size());
}

std::uint64_t ClosedRow::at(std::int64_t j) const {
  if (j < 0 || j >= width_) return 0;
  const auto i = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), j) -
                                          starts_.begin() - 1);
  std::vector<std::uint64_t> c(size(i));
  binomials(j - starts_[i], c);
  std::uint64_t sum = 0;
  for (std::size_t k = 0; k < c.size(); ++k) sum += coefs_[first_[i] + k] * c[k];
  return sum;
}

// Each stretch cell by cell from its differences: the k-th difference at
// x + 1 is the k-th and the (k + 1)-th at x.
std::vector<std::uint64_t> ClosedRow::laid_out() const {
  std::vector<std::uint64_t> cells;
  cells.reserve(static_cast<std::size_t>(width_));
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    std::vector<std::uint64_t> d(coefs_.begin() + static_cast<std::ptrdiff_t>(first_[i]),
                                 coefs_.begin() + static_cast<std::ptrdiff_t>(first_[i + 1]));
    const std::int64_t end = i + 1 < starts_.size() ? starts_[i + 1] : width_;
    for (std::int64_t x = starts_[i]; x < end; ++x) {
      cells.push_back(d[0]);
      for (std::size_t k = 0; k + 1 < d.size(); ++k) d[k] += d[k + 1];
    }
  }
  return cells;
}

namespace {

// A row's running sums F(j), the counts of cells 0 .. j, for j >= -1: on
// stretch i, from j = start_i - 1 to the stretch's last cell,
// F(start_i - 1 + y) = T_i + sum over k of coef_k C(y, k + 1), T_i the
// counts before it; from the row's last cell on, the row's total. Piece i of
// F starts at base[i].
struct RunningSums {
  std::vector<std::int64_t> base;
  std::vector<std::size_t> first{0};
  std::vector<std::uint64_t> coefs;

  std::size_t size(std::size_t i) const { return first[i + 1] - first[i]; }

  // Piece p's polynomial moved to start `delta` cells on, its first `keep`
  // coefficients added to `to`: C(delta + x, k) is the sum over i of
  // C(delta, k - i) C(x, i).
  void moved(std::size_t p, std::int64_t delta, std::vector<std::uint64_t>& to,
             std::uint64_t& sums) const {
    std::vector<std::uint64_t> c(size(p));
    binomials(delta, c);
    for (std::size_t i = 0; i < to.size() && i < c.size(); ++i)
      for (std::size_t k = i; k < c.size(); ++k) to[i] += coefs[first[p] + k] * c[k - i];
    sums += c.size() * (std::min(to.size(), c.size()) + 1);
  }
};

}  // namespace

ClosedRow ClosedRow::below(int lean, std::int64_t width, std::uint64_t& sums) const {
  ClosedRow next;
  next.width_ = std::max<std::int64_t>(width, 0);
  if (next.width_ == 0 || width_ == 0) return ClosedRow(0);
  const std::size_t m = starts_.size();
  RunningSums f;
  std::vector<std::int64_t> ends;  // where each stretch ends: the next's start, or the row's end
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < m; ++i) {
    ends.push_back(i + 1 < m ? starts_[i + 1] : width_);
    f.base.push_back(starts_[i] - 1);
    f.coefs.push_back(total);
    f.coefs.insert(f.coefs.end(), coefs_.begin() + static_cast<std::ptrdiff_t>(first_[i]),
                   coefs_.begin() + static_cast<std::ptrdiff_t>(first_[i + 1]));
    f.first.push_back(f.coefs.size());
    std::vector<std::uint64_t> c(size(i) + 1);
    binomials(ends.back() - starts_[i], c);
    for (std::size_t k = 0; k < size(i); ++k) total += coefs_[first_[i] + k] * c[k + 1];
    sums += c.size();
  }
  f.base.push_back(width_ - 1);
  f.coefs.push_back(total);
  f.first.push_back(f.coefs.size());
  // Cell u is F(u + lean) - F(lean - 1) + F(u + lean - 1) - F(lean - 2): what
  // enters cells 0 .. u. F(lean - 1) + F(lean - 2) is cell 0's count where
  // the row leans, 0 where it does not.
  const std::uint64_t before = lean == 1 ? at(0) : 0;
  // F's pieces meet at their ends, where both hold: piece i + 1 starts at
  // stretch i's last cell. So u's two sums lie in one piece while
  // u + lean stays below a stretch's end, and from u = end - lean on both
  // lie in the next: one new stretch starts there, and a stretch one cell
  // wide stays one cell wide.
  std::vector<std::int64_t> cuts{0};
  for (const std::int64_t end : ends)
    if (end - lean > cuts.back() && end - lean < next.width_) cuts.push_back(end - lean);
  cuts.push_back(next.width_);
  std::size_t p1 = 0, p2 = 0;
  std::vector<std::uint64_t> coef;
  for (std::size_t s = 0; s + 1 < cuts.size(); ++s) {
    const std::int64_t u = cuts[s], a1 = u + lean, a2 = u + lean - 1;
    while (p1 + 1 < f.base.size() && f.base[p1 + 1] <= a1) ++p1;
    while (p2 + 1 < f.base.size() && f.base[p2 + 1] <= a2) ++p2;
    const std::size_t keep = static_cast<std::size_t>(std::min<std::int64_t>(
        cuts[s + 1] - u, static_cast<std::int64_t>(std::max(f.size(p1), f.size(p2)))));
    coef.assign(keep, 0);
    f.moved(p1, a1 - f.base[p1], coef, sums);
    f.moved(p2, a2 - f.base[p2], coef, sums);
    coef[0] -= before;
    next.add_stretch(u, coef);
  }
  return next;
}

}  // namespace counting
