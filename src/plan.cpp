// gen-plan's figures: the paths f walks and the moves it takes into each
// row, counted per cell over the band of cells that lie on some path,
// saturating past 10^15, with matrix powers over long stretches of rows that
// repeat; what each kind of work costs f here, timed on small walks of f's
// own; and the time from the two. A count takes microseconds to a few
// milliseconds and a few hundred KB, the costs about 0.2 s;
// tests/plan_test.cpp checks the figures against a literal walk and the
// costs on a stand-in clock.
#include "plan.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "paths.h"

namespace {

// A count past many_paths: sums and products of counts stop here, which
// keeps every count up to many_paths exact and every larger one at cap.
constexpr std::uint64_t cap = many_paths + 1;

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, cap); }
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > cap / b ? cap : std::min(a * b, cap);
}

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

// The cells of each row from the start (x, y) to the target row that lie on
// some path: from the leftmost that paths from the start reach to the last
// that reaches the target, as f bounds them. Each in constant time, for any
// row, so that a walk of 2^32 rows costs only the rows that differ.
class Band {
 public:
  Band(std::int32_t x, std::int32_t y) : x_(x), y_(y), last_(static_cast<std::int32_t>(d)) {}

  std::int64_t left(std::int64_t t) const { return leftmost(x_, y_, static_cast<std::int32_t>(t)); }

  // f's bound, bound(t) = min(row_end(t), bound(t + 1) + s(t)) up from
  // bound(d) = c, unrolled: the least over rows z from t to d of z's end (c
  // for z = d) plus the shifts of rows t .. z - 1. Row ends take one value
  // for each kind of row (odd or even, below or above row 0), and the shifts
  // only fall with z up to row 0 and only grow from there, so of each kind
  // only the last row up to row 0 and the first after t can be the least.
  std::int64_t right(std::int64_t t) const {
    std::int64_t bound =
        std::min<std::int64_t>(row_end(static_cast<std::int32_t>(t)), c + shifts(t, last_));
    const auto consider = [&](std::int64_t z) {
      if (z > t && z < last_)
        bound = std::min(bound, row_end(static_cast<std::int32_t>(z)) + shifts(t, z));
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

  std::int64_t width(std::int64_t t) const { return right(t) - left(t) + 1; }

  // Numbered from each row's leftmost cell, cell j of row t + 1 is entered
  // from cells j + lean and j + lean - 1 of row t: lean is 1 where the
  // leftmost is held at position 1 on leaving an odd row from row 1 on, and
  // 0 everywhere else, where it moves with the shift.
  int lean(std::int64_t t) const {
    return row_shift(static_cast<std::int32_t>(t)) == 1 && left(t) == 1 ? 1 : 0;
  }

 private:
  std::int64_t x_;
  std::int32_t y_, last_;
};

// One row's counts, numbered from its leftmost band cell: those below cap,
// then cap for the rest of its width. Counts never fall from left to right
// (each adds what enters a cell to what walks in from its left), and never
// fall from a row to the next at the same number, so once a cell is at cap
// so is every cell right of it and below it in the band.
struct Row {
  std::int64_t width;
  std::vector<std::uint64_t> known;

  std::uint64_t at(std::int64_t j) const {
    if (j < 0 || j >= width) return 0;
    return j < static_cast<std::int64_t>(known.size()) ? known[static_cast<std::size_t>(j)] : cap;
  }
};

// The row below `row`, `width` cells wide: each cell adds what enters it to
// the count of the cell on its left.
Row below(const Row& row, int lean, std::int64_t width) {
  Row next{width, {}};
  std::uint64_t sum = 0;
  for (std::int64_t j = 0; j < width; ++j) {
    sum = add(sum, add(row.at(j + lean), row.at(j + lean - 1)));
    if (sum == cap) break;
    next.known.push_back(sum);
  }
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
  std::uint64_t third(std::int64_t j) const {
    if (j < 0 || j >= third_width_) return 0;
    const std::uint64_t sum = second_upto(j + second_lean_) - second_upto(second_lean_ - 1) +
                              second_upto(j + second_lean_ - 1) - second_upto(second_lean_ - 2);
    return std::min(sum, cap);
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

// Rows the pipeline hands on before the rows are laid out: past them a row's
// counts below cap are a few dozen cells at most on every grid wider than
// that.
constexpr std::int64_t pipelined = 24;

// Past the pipeline, rows are laid out one at a time, but a stretch of rows
// that repeats with period 2 is taken at once: two rows' step as a matrix,
// raised to the number of pairs. Matrices are at most this many cells a side
// (and one more for the moves they add up).
constexpr std::int64_t widest_matrix = 64;
constexpr std::int64_t fewest_pairs = 8;

using Matrix = std::vector<std::vector<std::uint64_t>>;

// One row's step as a matrix, from `from` cells to `to` cells: cell j sums
// the cells m of the row above that enter cells 0 .. j.
Matrix step_matrix(int lean, std::int64_t from, std::int64_t to) {
  Matrix m(static_cast<std::size_t>(to),
           std::vector<std::uint64_t>(static_cast<std::size_t>(from)));
  for (std::int64_t j = 0; j < to; ++j)
    for (std::int64_t k = 0; k < from; ++k)
      m[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] =
          (k >= lean && k <= j + lean) + (k >= lean - 1 && k <= j + lean - 1);
  return m;
}

Matrix product(const Matrix& p, const Matrix& q) {
  Matrix r(p.size(), std::vector<std::uint64_t>(q.front().size()));
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t k = 0; k < q.size(); ++k)
      if (p[i][k] != 0)
        for (std::size_t j = 0; j < q[k].size(); ++j)
          r[i][j] = add(r[i][j], times(p[i][k], q[k][j]));
  return r;
}

// The counts v taken through m. Not named apply: on a std::vector, an
// unqualified call would find std::apply as well.
std::vector<std::uint64_t> through(const Matrix& m, const std::vector<std::uint64_t>& v) {
  std::vector<std::uint64_t> r(m.size());
  for (std::size_t i = 0; i < m.size(); ++i)
    for (std::size_t k = 0; k < v.size(); ++k) r[i] = add(r[i], times(m[i][k], v[k]));
  return r;
}

// How a stretch of rows t .. t + 2 pairs repeats, if it does.
enum class Repeat {
  no,
  // Every row at least `size` cells wide, and the row's count at size - 1 at
  // cap: the first `size` counts follow from the first `size` above, and the
  // last stays at cap.
  wide,
  // Each parity's rows all of one width, at most widest_matrix: whole rows.
  whole,
};

// Whether rows t .. t + 2 pairs repeat with period 2: one lean for each
// parity, and widths as Repeat says. Each check looks at two or three rows
// of a parity, which is enough where widths are concave in the row: away
// from row 0 and from the target, a band edge is a line, or the least of a
// few lines of one slope, by parity (see Band), and the leftmost cell's
// hold at position 1 only adds a floor to the left edge.
Repeat repeats(const Band& band, std::int64_t t, std::int64_t pairs, std::int64_t size, bool capped,
               std::int64_t last) {
  const std::int64_t end = t + 2 * pairs;
  const bool away = end <= std::min<std::int64_t>(last, 0) - 4 || (t >= 1 && end <= last - 3);
  if (!away || band.lean(t) != band.lean(end - 2) || band.lean(t + 1) != band.lean(end - 1))
    return Repeat::no;
  if (capped && size <= widest_matrix && band.width(t) >= size && band.width(end) >= size &&
      band.width(t + 1) >= size && band.width(end - 1) >= size)
    return Repeat::wide;
  const std::int64_t w0 = band.width(t), w1 = band.width(t + 1);
  const bool even_rows = band.width(t + 2 * (pairs / 2)) == w0 && band.width(end) == w0;
  const bool odd_rows =
      pairs == 1 || (band.width(t + 1 + 2 * ((pairs - 1) / 2)) == w1 && band.width(end - 1) == w1);
  if (even_rows && odd_rows && w0 <= widest_matrix && w1 <= widest_matrix) return Repeat::whole;
  return Repeat::no;
}

// Takes rows t .. t + 2 pairs at once where they repeat; returns the pairs
// taken, none where they do not. `moves` is then the moves into rows t + 1
// .. t + 2 pairs - 1, each the count at its row's last cell, and
// `last_moves` those into the last row. The pair's matrix carries one more
// cell, their running sum: each pair adds the last cell of its first row (a
// row of the first step) and of its second (a row of the pair's step). A
// stretch taken wide has every row's last cell at cap.
std::int64_t jump(const Band& band, std::int64_t t, std::int64_t last, Row& row,
                  std::uint64_t& moves, std::uint64_t& last_moves) {
  const std::int64_t most = (last - t) / 2;
  const auto known = static_cast<std::int64_t>(row.known.size());
  const bool capped = known < row.width;
  const std::int64_t size = capped ? known + 1 : known;
  const auto repeat = [&](std::int64_t pairs) {
    return repeats(band, t, pairs, size, capped, last);
  };
  if (most < fewest_pairs || repeat(fewest_pairs) == Repeat::no) return 0;
  std::int64_t lo = fewest_pairs, hi = most;  // repeat(lo) holds; find the most pairs that do
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (repeat(mid) != Repeat::no)
      lo = mid;
    else
      hi = mid - 1;
  }
  const bool wide = repeat(lo) == Repeat::wide;
  const std::int64_t from = wide ? size : row.width, to = wide ? size : band.width(t + 1);
  const Matrix first = step_matrix(band.lean(t), from, to);
  const Matrix second = step_matrix(band.lean(t + 1), to, from);
  Matrix pair = product(second, first);
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(from) + 1);
  for (std::size_t j = 0; j + 1 < sums.size(); ++j) sums[j] = add(pair.back()[j], first.back()[j]);
  sums.back() = 1;
  for (auto& r : pair) r.push_back(0);
  pair.push_back(sums);
  std::vector<std::uint64_t> counts(static_cast<std::size_t>(from) + 1);
  for (std::int64_t j = 0; j < from; ++j) counts[static_cast<std::size_t>(j)] = row.at(j);
  // All pairs but the last at once, then the last row by row, whose last
  // row may be one of the odometer's.
  for (std::int64_t left = lo - 1; left > 0; left >>= 1) {
    if ((left & 1) != 0) counts = through(pair, counts);
    if (left > 1) pair = product(pair, pair);
  }
  std::uint64_t sum = counts.back();
  counts.pop_back();
  const std::vector<std::uint64_t> middle = through(first, counts);
  counts = through(second, middle);
  moves = wide ? cap : add(sum, middle.back());
  last_moves = wide ? cap : counts.back();
  row.width = band.width(t + 2 * lo);
  row.known.clear();
  for (std::uint64_t v : counts) {
    if (v == cap) break;
    row.known.push_back(v);
  }
  return lo;
}

// The count, and what f does for it: the moves into each row below the
// start, as count_work gives them. Each is exact or cap, as the count is.
struct Tally {
  std::uint64_t paths = 0, steps = 0, wheels = 0, turns = 0;
};

// The count and, with `work`, the moves: a row's count at its last band cell
// is what enters the row, one move of f's each, as every cell of the band
// reaches the target and the count at cell j adds up what enters cells
// 0 .. j.
Tally tally(std::int32_t x, std::int32_t y, bool work) {
  Tally tally;
  if (walk_rows(x, y) == 0) return tally;
  const auto last = static_cast<std::int32_t>(d);
  tally.paths = 1;
  if (y == last) return tally;
  // The odometer turns once for a walk that starts in the row above the
  // target.
  tally.turns = 1;
  const auto moves_into = [&](std::int64_t t, std::uint64_t moves) {
    if (t == last - 1)
      tally.turns = moves;
    else if (t >= last - 3)
      tally.wheels = add(tally.wheels, moves);
    else
      tally.steps = add(tally.steps, moves);
  };
  const Band band(x, y);
  const std::int64_t target = c - band.left(last);  // the target's number in its row
  // Rows are 32-bit, but a row past the target may not be: 64 bits here.
  const std::int64_t laid_out = std::min<std::int64_t>(last, std::int64_t{y} + 1 + pipelined);
  Pipeline pipeline(band, y, laid_out);
  const std::int64_t second = std::int64_t{y} + 1, third = std::int64_t{y} + 2;
  if (laid_out == second) {
    tally.paths = pipeline.second(target);
    return tally;
  }
  if (work) moves_into(second, pipeline.second(pipeline.second_width() - 1));
  if (laid_out == third) {
    tally.paths = pipeline.third(target);
    return tally;
  }
  if (work) moves_into(third, pipeline.third(pipeline.third_width() - 1));
  // Row third + 1 + i is handed-on row i; the last of them hands out its
  // counts first.
  const auto handed_moves = [&] {
    if (!work) return;
    for (std::size_t i = pipeline.handed_rows(); i-- > 0;)
      if (third + 1 + static_cast<std::int64_t>(i) < last)
        moves_into(third + 1 + static_cast<std::int64_t>(i), pipeline.last_count(i));
  };
  if (laid_out == last) {
    std::uint64_t count = 0;
    for (std::int64_t j = 0; j <= target && count < cap; ++j) count = pipeline.next();
    tally.paths = count;
    handed_moves();
    return tally;
  }
  Row row{pipeline.last_width(), {}};
  for (std::uint64_t v;
       static_cast<std::int64_t>(row.known.size()) < row.width && (v = pipeline.next()) < cap;)
    row.known.push_back(v);
  handed_moves();

  for (std::int64_t t = laid_out; t < last;) {
    // Once the leftmost cell is at cap, so is every cell below it: the
    // moves into every row left, and the count.
    if (row.known.empty()) {
      if (t + 1 <= last - 4) tally.steps = cap;
      if (t + 1 <= last - 2) tally.wheels = cap;
      tally.turns = cap;
      tally.paths = cap;
      return tally;
    }
    std::uint64_t moves = 0, last_moves = 0;
    if (const std::int64_t pairs = jump(band, t, last, row, moves, last_moves); pairs > 0) {
      moves_into(t + 1, moves);
      t += 2 * pairs;
      moves_into(t, last_moves);
      continue;
    }
    row = below(row, band.lean(t), band.width(t + 1));
    ++t;
    if (t < last) moves_into(t, row.at(row.width - 1));
  }
  tally.paths = row.at(target);
  return tally;
}

}  // namespace

std::uint64_t count_paths(std::int32_t x, std::int32_t y) { return tally(x, y, false).paths; }

Work count_work(std::int32_t x, std::int32_t y) {
  const Tally t = tally(x, y, true);
  return {t.paths, t.steps, walk_rows(x, y), t.turns, t.wheels};
}

double thread_seconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
  // CPU time leaves out what other processes take of this core; on a busy
  // machine the figures spread half as much as wall time's.
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
#endif
  // Windows counts thread time in ticks of 15.6 ms, too coarse for walks of
  // a few milliseconds: wall time there.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

// The walks timed: n, a, b, c, d. Each is a few milliseconds here, each kind
// of work makes most of the time of one (paths: two rows 4 x 10^7 long;
// rows: one path down 65,000 rows, under the 1 MiB any walk may take; stack
// steps: a band 3 cells wide from row -150; the odometer: targets at the left
// of narrow grids, where it turns once for a path or two, and at the right
// end of wider ones).
struct Probe {
  long long n, a, b, c, d;
};
constexpr Probe probes[] = {
    {40000000, 1, 1, 15000000, 2}, {65000, 1, -65000, 32500, -1}, {300, 1, -150, 78, 0},
    {3, 1, 1, 1, 18},              {2, 1, 1, 1, 26},              {5, 1, 1, 3, 13},
    {20, 1, 1, 20, 7},
};
// Each walk is timed this often, all walks in turn, so that a spell of other
// work on the machine costs one run of each rather than all runs of one.
constexpr int rounds = 5;

constexpr int kinds = 5;
using Figures = std::array<double, kinds>;

Figures figures(const Work& w) {
  const auto capped = [](std::uint64_t v) { return static_cast<double>(std::min(v, many_paths)); };
  return {capped(w.paths), capped(w.steps), static_cast<double>(w.rows), capped(w.turns),
          capped(w.wheels)};
}

Costs costs_of(const Figures& k) { return {k[0], k[1], k[2], k[3], k[4]}; }

// The costs k >= 0 that make sum over walks of ((x . k - t) / t)^2 least,
// x a walk's figures and t its time: the normal equations, solved by
// elimination; a cost that comes out below 0 is taken as none, and the
// rest solved again.
Figures fit(const std::vector<Figures>& x, const std::vector<double>& t) {
  std::array<bool, kinds> used;
  used.fill(true);
  for (;;) {
    std::array<std::array<double, kinds + 1>, kinds> m{};
    for (std::size_t p = 0; p < x.size(); ++p)
      for (int i = 0; i < kinds; ++i) {
        if (!used[i]) continue;
        const double xi = x[p][i] / t[p];
        for (int j = 0; j < kinds; ++j)
          if (used[j]) m[i][j] += xi * x[p][j] / t[p];
        m[i][kinds] += xi;
      }
    for (int i = 0; i < kinds; ++i)
      if (!used[i]) m[i][i] = 1;
    for (int i = 0; i < kinds; ++i) {
      int pivot = i;
      for (int r = i + 1; r < kinds; ++r)
        if (std::abs(m[r][i]) > std::abs(m[pivot][i])) pivot = r;
      std::swap(m[i], m[pivot]);
      if (m[i][i] == 0) continue;
      for (int r = 0; r < kinds; ++r) {
        if (r == i || m[r][i] == 0) continue;
        const double by = m[r][i] / m[i][i];
        for (int j = i; j <= kinds; ++j) m[r][j] -= by * m[i][j];
      }
    }
    Figures k{};
    bool negative = false;
    for (int i = 0; i < kinds; ++i) {
      k[i] = used[i] && m[i][i] != 0 ? m[i][kinds] / m[i][i] : 0;
      if (k[i] < 0) used[i] = false, negative = true;
    }
    if (!negative) return k;
  }
}

// Each answer is kept, so that no run can be left out.
volatile std::uint32_t answers = 0;

}  // namespace

Costs measure_costs(Clock clock) {
  // The test's values are given back however this ends.
  struct Saved {
    long long values[5] = {n, a, b, c, d};
    ~Saved() {
      n = values[0];
      a = values[1];
      b = values[2];
      c = values[3];
      d = values[4];
    }
  } saved;
  std::vector<std::vector<double>> times(std::size(probes));
  for (int round = 0; round < rounds; ++round)
    for (std::size_t p = 0; p < std::size(probes); ++p) {
      n = probes[p].n;
      a = probes[p].a;
      b = probes[p].b;
      c = probes[p].c;
      d = probes[p].d;
      // Where not even a probe's rows can be had, NotEnoughMemory goes to the
      // caller: costs fitted without one kind of walk would be no forecast.
      const double start = clock();
      const std::int32_t answer =
          f(static_cast<std::int32_t>(probes[p].a), static_cast<std::int32_t>(probes[p].b));
      times[p].push_back(clock() - start);
      answers = answers + static_cast<std::uint32_t>(answer);
    }
  std::vector<Figures> x;
  std::vector<double> t;
  for (std::size_t p = 0; p < std::size(probes); ++p) {
    // A clock too coarse for a walk says nothing of it.
    const double least = *std::min_element(times[p].begin(), times[p].end());
    if (least <= 0) continue;
    n = probes[p].n;
    c = probes[p].c;
    d = probes[p].d;
    x.push_back(figures(
        count_work(static_cast<std::int32_t>(probes[p].a), static_cast<std::int32_t>(probes[p].b))));
    t.push_back(least);
  }
  return costs_of(fit(x, t));
}

Forecast forecast(const Work& work, const Costs& costs) {
  const Figures x = figures(work);
  const Figures k = {costs.per_path, costs.per_step, costs.per_row, costs.per_turn,
                     costs.per_wheel};
  double seconds = 0;
  for (int i = 0; i < kinds; ++i) seconds += k[i] * x[i];
  const bool past = std::max({work.paths, work.steps, work.turns, work.wheels}) > many_paths;
  return {seconds, past};
}

namespace {

// v to two significant figures, rounded, or down where the figure is a
// bound.
double two_figures(double v, bool down) {
  if (v <= 0) return 0;
  const double scale = std::pow(10.0, std::floor(std::log10(v)) - 1);
  const double units = v / scale;
  return (down ? std::floor(units * (1 + 1e-12)) : std::round(units)) * scale;
}

// A figure as written: whole numbers with commas, smaller ones with the
// decimals two figures need.
std::string figure(double v) {
  if (v >= 10) return with_commas(static_cast<std::uint64_t>(std::llround(v)));
  const int decimals = v >= 1 ? 1 : std::max(1, 1 - static_cast<int>(std::floor(std::log10(v))));
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string of(double v, const char* one, const char* many) {
  return figure(v) + " " + (figure(v) == "1" ? one : many);
}

std::string whole_and_part(long long whole, long long per, const char* big, const char* small) {
  std::string s = std::to_string(whole / per);
  s += ' ';
  s += big;
  if (whole % per != 0) {
    s += ' ';
    s += std::to_string(whole % per);
    s += ' ';
    s += small;
  }
  return s;
}

constexpr double day = 86400, year = 365.25 * day;

}  // namespace

std::string with_commas(std::uint64_t v) {
  std::string digits = std::to_string(v), text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string paths_text(std::uint64_t paths) {
  if (paths > many_paths) return "more than 10^15 paths";
  return with_commas(paths) + (paths == 1 ? " path" : " paths");
}

std::string time_text(double seconds, bool at_least) {
  if (at_least) return "more than " + of(two_figures(seconds / day, true), "day", "days");
  if (seconds < 1e-3) return "under 1 ms";
  // Each unit holds what rounds below the next one.
  const double ms = two_figures(seconds * 1e3, false);
  if (ms < 1000) return "about " + figure(ms) + " ms";
  const double s = two_figures(seconds, false);
  if (s < 60) return "about " + figure(s) + " s";
  if (s < 3600) return "about " + whole_and_part(std::llround(s), 60, "min", "s");
  // Just under an hour rounds to 3600 s but to 59 minutes: an hour, then.
  const double min = std::max(two_figures(seconds / 60, false), 60.0);
  // From 10 h on, two figures are whole hours: minutes would step by 100.
  const double h = two_figures(seconds / 3600, false);
  if (seconds < day && h >= 10 && h <= 24) return "about " + figure(h) + " h";
  if (seconds < day && min < 24 * 60)
    return "about " + whole_and_part(std::llround(min), 60, "h", "min");
  const double days = two_figures(seconds / day, false);
  if (days < 365) return "about " + of(days, "day", "days");
  return "about " + of(two_figures(seconds / year, false), "year", "years");
}

std::string bytes_text(std::uint64_t bytes) {
  const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  double v = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (two_figures(v, false) >= 1000 && unit + 1 < std::size(units)) {
    v /= 1000;
    ++unit;
  }
  return figure(two_figures(v, false)) + " " + units[unit];
}
