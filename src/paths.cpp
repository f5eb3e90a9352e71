// The path counter: a depth-first walk that reaches every counted path on its
// own, one loop turn per move, and only through cells that lie on some path
// from the start to the target. Memory is 16 bytes per row such a path
// enters. tests/count_test.cpp compares it with the literal recursion.
#include "paths.h"

#include <algorithm>
#include <limits>
#include <vector>

long long n, m, a, b, c, d;

namespace {

constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();

// The last position of row y that a 32-bit position can hold: one step past
// 2^31 - 1 wraps to a negative position, which lies off every row.
std::int64_t row_end(std::int32_t y) { return std::min(row_length(y), top); }

// The moves out of a row are numbered so that those from one cell on form
// one run: move 2e leaves cell e down-left and move 2e + 1 leaves it
// down-right, and both land on (move + 1) / 2 - s. A move lands at position 1
// or right of it from move 2s + 1 on.
std::int64_t landing(std::int64_t move, std::int32_t s) { return ((move + 1) >> 1) - s; }
std::int64_t first_move(std::int64_t p, std::int32_t s) {
  return std::max<std::int64_t>(2 * p, 2 * s + 1);
}

// A row between start and target: its shift, and its last move that lands on
// a cell from which the target can still be reached. Those cells run from 1
// to a bound in every row (each reaches by walking right first), so `last`
// is 2 bound' + 2s, or 2 bound + 1 where the row ends first.
struct Row {
  std::int32_t shift;
  std::uint32_t last;
};

// The rows from the start (x, y) down to the row above the target, or none
// when no path joins the two; the target row comes last, and only its shift
// matters. These are bounds, never counts.
//
// From the start down, a row holds everything from its leftmost reachable
// position to its end: the leftmost moves by the row shift (down-left), held
// at position 1. This stops as soon as a row is left empty, so rows no path
// enters are never looked at.
//
// From the target up, the target row reaches only from 1 to c. Above it a
// cell reaches if its down-left move lands at or left of the next row's
// bound, so that bound moves by the row shift, held back by the row's end.
// A row where the two bounds cross has no cell on any path.
std::vector<Row> live_rows(std::int32_t x, std::int32_t y) {
  // Rows past 2^31 - 1 wrap below zero instead: no row is a target beyond it.
  if (y > d || d > top || x < 1 || x > row_end(y)) return {};
  const auto last = static_cast<std::int32_t>(d);

  std::vector<Row> rows;  // `last` holds the leftmost position until the way up
  std::int64_t leftmost = x;
  for (std::int32_t row = y;; ++row) {
    rows.push_back({row_shift(row), static_cast<std::uint32_t>(leftmost)});
    if (row == last) break;
    leftmost = std::max<std::int64_t>(leftmost - row_shift(row), 1);
    if (leftmost > row_end(row + 1)) return {};
  }

  if (c < rows.back().last || c > row_end(last)) return {};
  std::int64_t bound = c;
  std::int32_t row = last;
  for (auto it = rows.rbegin() + 1; it != rows.rend(); ++it) {
    const std::int64_t below = bound;
    bound = std::min(below + it->shift, row_end(--row));
    if (bound < it->last) return {};
    it->last = static_cast<std::uint32_t>(std::min(2 * bound + 1, 2 * (below + it->shift)));
  }
  return rows;
}

// The paths from position p of row[0], `Depth` rows above the target. A walk
// from p takes every move from 2p to the row's last. Above the row next to
// the target each move lands on a live cell (once it is past 2s) and goes on
// from there; from the row next to the target each move that lands at 1 or
// right of it ends one path, the walk right to c.
template <int Depth>
std::uint32_t descend(std::int64_t p, const Row* row) {
  const std::int32_t s = row[0].shift;
  std::uint32_t paths = 0;
  if constexpr (Depth == 1) {
    const std::uint64_t from = std::max(2 * s + 1, 0), last = row[0].last;
    for (auto move = static_cast<std::uint64_t>(2 * p); move <= last; ++move) paths += move >= from;
  } else if constexpr (Depth == 2) {
    // Most paths end here, so the walks through the row above the target
    // run one after another in a single loop: when one walk has taken its
    // last move, the next move down from this row starts the next walk.
    const std::uint64_t from = std::max(2 * row[1].shift + 1, 0), last = row[1].last;
    const std::int64_t stop = row[0].last;
    std::int64_t down = first_move(p, s);
    if (down > stop) return 0;
    auto move = static_cast<std::uint64_t>(2 * landing(down, s));
    for (;;) {
      paths += move >= from;
      if (++move > last) {
        if (++down > stop) break;
        move = static_cast<std::uint64_t>(2 * landing(down, s));
      }
    }
  } else {
    for (std::int64_t down = first_move(p, s); down <= row[0].last; ++down)
      paths += descend<Depth - 1>(landing(down, s), row + 1);
  }
  return paths;
}

// The last rows are walked by descend; rows above them keep a move each.
constexpr int nested = 4;

// descend for a number of rows above the target known only at run time,
// from 1 up to `nested`.
template <int Depth = nested>
std::uint32_t descend_from(std::int64_t p, const Row* row, std::size_t depth) {
  if constexpr (Depth > 1)
    if (depth < Depth) return descend_from<Depth - 1>(p, row, depth);
  return descend<Depth>(p, row);
}

}  // namespace

// The target row is taken as the last. With d = 2^31 - 1 the literal rules
// would step on past it into row -2^31; on grids narrow enough for that walk
// to end it only meets dead ends, and on wider ones it has no end.
std::int32_t f(std::int32_t x, std::int32_t y) {
  const std::vector<Row> rows = live_rows(x, y);
  if (rows.empty()) return 0;
  const std::size_t target = rows.size() - 1;
  // In the target row the walk right is the only path.
  if (target == 0) return 1;
  if (target <= nested) return static_cast<std::int32_t>(descend_from(x, rows.data(), target));

  // Above the nested rows the path so far is kept as one move per row, the
  // next move to take; a row is walked by taking its moves in order.
  std::vector<std::int64_t> next(target - nested);
  next[0] = first_move(x, rows[0].shift);
  std::uint32_t paths = 0;
  std::size_t k = 0;
  for (;;) {
    if (next[k] <= rows[k].last) {
      const std::int64_t to = landing(next[k]++, rows[k].shift);
      if (k + 1 + nested == target) {
        paths += descend<nested>(to, &rows[k + 1]);
      } else {
        ++k;
        next[k] = first_move(to, rows[k].shift);
      }
      continue;
    }
    if (k == 0) break;
    --k;
  }
  return static_cast<std::int32_t>(paths);
}
