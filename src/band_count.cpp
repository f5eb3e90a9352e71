// gen-plan's count: the band's rows from the start to the target, the first
// handed on a count at a time, then laid out one at a time or, where a
// stretch of rows repeats, taken at once by matrix powers; the moves into
// each row are gathered on the way. tests/plan_test.cpp checks it against a
// literal walk and a plain count row by row.
#include "band_count.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "band.h"
#include "bisection.h"

namespace {

using namespace counting;

static_assert(cap == many_paths + 1);

// Rows the pipeline hands on before the rows are laid out: past them a row's
// counts below cap are a few dozen cells at most on every grid wider than
// that.
constexpr std::int64_t pipelined = 24;

// The pair's matrix with one more cell, the running sum of the moves: each
// pair adds the last cell of its first row (a row of `first`) and of its
// second (a row of `pair`) to it.
Matrix summed(const Matrix& pair, const Matrix& first) {
  const std::size_t from = pair.cols;
  Matrix m(from + 1, from + 1);
  for (std::size_t i = 0; i < from; ++i)
    for (std::size_t j = 0; j < from; ++j) m(i, j) = pair(i, j);
  for (std::size_t j = 0; j < from; ++j)
    m(from, j) = add(pair(from - 1, j), first(first.rows - 1, j));
  m(from, from) = 1;
  return m;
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
  if (!leans_repeat(band, t, end, last)) return Repeat::no;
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
std::int64_t jump(const Band& band, std::int64_t t, std::int64_t last, CountedRow& row,
                  std::uint64_t& moves, std::uint64_t& last_moves) {
  const std::int64_t most = (last - t) / 2;
  const auto known = static_cast<std::int64_t>(row.known.size());
  const bool capped = known < row.width;
  const std::int64_t size = capped ? known + 1 : known;
  const auto repeat = [&](std::int64_t pairs) {
    return repeats(band, t, pairs, size, capped, last);
  };
  if (most < fewest_pairs || repeat(fewest_pairs) == Repeat::no) return 0;
  const std::int64_t taken =  // the most pairs that repeat
      last_within(fewest_pairs, most,
                  [&](std::int64_t pairs) { return repeat(pairs) != Repeat::no; });
  const bool wide = repeat(taken) == Repeat::wide;
  const std::int64_t from = wide ? size : row.width, to = wide ? size : band.width(t + 1);
  const Matrix first = step_matrix(band.lean(t), from, to);
  const Matrix second = step_matrix(band.lean(t + 1), to, from);
  Matrix pair = summed(product<Saturating>(second, first), first);
  Row counts(static_cast<std::size_t>(from) + 1);
  for (std::int64_t j = 0; j < from; ++j) counts[static_cast<std::size_t>(j)] = row.at(j);
  // All pairs but the last at once, then the last row by row, whose last
  // row may be one of the odometer's.
  counts = through_power<Saturating>(std::move(pair), taken - 1, std::move(counts));
  std::uint64_t sum = counts.back();
  counts.pop_back();
  const Row middle = through<Saturating>(first, counts);
  counts = through<Saturating>(second, middle);
  moves = wide ? cap : add(sum, middle.back());
  last_moves = wide ? cap : counts.back();
  row.width = band.width(t + 2 * taken);
  row.known.clear();
  for (std::uint64_t v : counts) {
    if (v == cap) break;
    row.known.push_back(v);
  }
  return taken;
}

// The count, and what f does for it: the moves into each row below the
// start, as count_work gives them. Each is exact or cap, as the count is.
struct Counted {
  std::uint64_t paths = 0, steps = 0, wheels = 0, turns = 0;
};

// The count and, with `work`, the moves, row by row from the start: a row's
// count at its last band cell is what enters the row, one move of f's each,
// as every cell of the band reaches the target and the count at cell j adds
// up what enters cells 0 .. j. The first rows are handed on by the
// pipeline, the rest laid out.
class Tally {
 public:
  Tally(const TestValues& test, bool work)
      : test_(test),
        band_(test),
        y_(test.y()),
        last_(static_cast<std::int32_t>(test.d)),
        work_(work) {}

  Counted count() {
    if (walk_rows(test_) == 0) return counted_;
    counted_.paths = 1;
    if (y_ == last_) return counted_;
    // The odometer turns once for a walk that starts in the row above the
    // target.
    counted_.turns = 1;
    target_ = test_.c - band_.left(last_);
    // Rows are 32-bit, but a row past the target may not be: 64 bits here.
    const std::int64_t laid_out = std::min<std::int64_t>(last_, std::int64_t{y_} + 1 + pipelined);
    Pipeline pipeline(band_, y_, laid_out);
    if (const std::optional<CountedRow> row = handed_on(pipeline, laid_out))
      lay_out(*row, laid_out);
    return counted_;
  }

 private:
  // The moves into row t, above the target's, by the kind of f's work they
  // are. One count enters the row above the target.
  void moves_into(std::int64_t t, std::uint64_t moves) {
    switch (kind_of_move(t, last_)) {
      case WorkKind::turn:
        counted_.turns = moves;
        break;
      case WorkKind::wheel:
        counted_.wheels = add(counted_.wheels, moves);
        break;
      case WorkKind::step:
        counted_.steps = add(counted_.steps, moves);
        break;
      case WorkKind::path:
      case WorkKind::row:
        break;  // the target row's count is the paths; rows are no moves
    }
  }

  // The rows the pipeline hands on, down to `laid_out`: the count where the
  // target row is one of them, or else the last row's counts below cap.
  std::optional<CountedRow> handed_on(Pipeline& pipeline, std::int64_t laid_out) {
    const std::int64_t second = std::int64_t{y_} + 1, third = std::int64_t{y_} + 2;
    if (laid_out == second) {
      counted_.paths = pipeline.second(target_);
      return std::nullopt;
    }
    if (work_) moves_into(second, pipeline.second(pipeline.second_width() - 1));
    if (laid_out == third) {
      counted_.paths = pipeline.third(target_);
      return std::nullopt;
    }
    if (work_) moves_into(third, pipeline.third(pipeline.third_width() - 1));
    if (laid_out == last_) {
      std::uint64_t count = 0;
      for (std::int64_t j = 0; j <= target_ && count < cap; ++j) count = pipeline.next();
      counted_.paths = count;
      handed_moves(pipeline, third);
      return std::nullopt;
    }
    CountedRow row{pipeline.last_width(), {}};
    for (std::uint64_t v;
         static_cast<std::int64_t>(row.known.size()) < row.width && (v = pipeline.next()) < cap;)
      row.known.push_back(v);
    handed_moves(pipeline, third);
    return row;
  }

  // Row third + 1 + i is handed-on row i; the last of them hands out its
  // counts first.
  void handed_moves(Pipeline& pipeline, std::int64_t third) {
    if (!work_) return;
    for (std::size_t i = pipeline.handed_rows(); i-- > 0;)
      if (third + 1 + static_cast<std::int64_t>(i) < last_)
        moves_into(third + 1 + static_cast<std::int64_t>(i), pipeline.last_count(i));
  }

  // The rows below row t, from its counts on, one at a time or a repeating
  // stretch at once.
  void lay_out(CountedRow row, std::int64_t t) {
    while (t < last_) {
      // Once the leftmost cell is at cap, so is every cell below it: the
      // moves into every row left, and the count.
      if (row.known.empty()) {
        // The rows left from t + 1 on hold the kinds below the first one's.
        const WorkKind next = kind_of_move(t + 1, last_);
        if (next == WorkKind::step) counted_.steps = cap;
        if (next == WorkKind::step || next == WorkKind::wheel) counted_.wheels = cap;
        counted_.turns = cap;
        counted_.paths = cap;
        return;
      }
      std::uint64_t moves = 0, last_moves = 0;
      if (const std::int64_t pairs = jump(band_, t, last_, row, moves, last_moves); pairs > 0) {
        moves_into(t + 1, moves);
        t += 2 * pairs;
        moves_into(t, last_moves);
        continue;
      }
      row = below(row, band_.lean(t), band_.width(t + 1));
      ++t;
      if (t < last_) moves_into(t, row.at(row.width - 1));
    }
    counted_.paths = row.at(target_);
  }

  const TestValues& test_;
  const Band band_;
  const std::int32_t y_, last_;
  const bool work_;
  std::int64_t target_ = 0;  // the target's number in its row
  Counted counted_;
};

}  // namespace

std::uint64_t count_paths(const TestValues& test) { return Tally(test, false).count().paths; }

Work count_work(const TestValues& test) {
  const Counted t = Tally(test, true).count();
  return {t.paths, t.steps, walk_rows(test), t.turns, t.wheels};
}
