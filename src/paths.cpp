// The path counter: a depth-first walk that reaches every counted path on its
// own, one loop turn per move, but never moves into a cell that cannot reach
// the target. Memory is 16 bytes per row from start to target, whatever the
// width. tests/count_test.cpp compares it with the literal recursion.
#include "paths.h"

#include <algorithm>
#include <limits>
#include <vector>

long long n, m, a, b, c, d;

namespace {

constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();

// A row between start and target: the last position from which the target
// can still be reached (every position from 1 up to it can, by walking right
// first), and the row's shift.
struct Row {
  std::int32_t reach;
  std::int32_t shift;
};

// The rows from y down to the target row, or none when nothing in row y can
// reach the target. These are bounds, never counts.
//
// The target row reaches only from 1 to c. Above it, a cell reaches if one of
// its down-moves lands at or left of the next row's bound, so the bound moves
// by the row shift, held back by the row's end and by the last 32-bit
// position. A row with no reaching cell cuts every row above it.
std::vector<Row> reachable(std::int32_t y) {
  // Rows past 2^31 - 1 wrap below zero instead; no row is a target beyond it.
  if (d < y || d > top) return {};
  const auto last = static_cast<std::int32_t>(d);
  if (c < 1 || c > std::min(row_length(last), top)) return {};

  std::vector<Row> rows{{static_cast<std::int32_t>(c), row_shift(last)}};
  for (std::int32_t row = last; row > y;) {
    --row;
    const std::int64_t bound =
        std::min({row_length(row), std::int64_t{rows.back().reach} + row_shift(row), top});
    if (bound < 1) return {};
    rows.push_back({static_cast<std::int32_t>(bound), row_shift(row)});
  }
  std::reverse(rows.begin(), rows.end());
  return rows;
}

// Paths from position p of row[0], `Depth` rows above the target, by nested
// loops over each row's cells and their two down-moves. From the row above
// the target, every down-move that lands in 1 .. c ends one path: the walk
// right to c.
template <int Depth>
std::uint32_t descend(std::int64_t p, const Row* row) {
  const std::int64_t end = row[0].reach, below = row[1].reach;
  const std::int32_t s = row[0].shift;
  std::uint32_t paths = 0;
  for (; p <= end; ++p) {
    if constexpr (Depth == 1) {
      paths += p - s >= 1;
      paths += p - s < below;
    } else {
      if (p - s >= 1) paths += descend<Depth - 1>(p - s, row + 1);
      if (p - s < below) paths += descend<Depth - 1>(p - s + 1, row + 1);
    }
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
  const std::vector<Row> rows = reachable(y);
  if (rows.empty() || x < 1 || x > rows[0].reach) return 0;
  const std::size_t target = rows.size() - 1;
  // In the target row the walk right is the only path.
  if (target == 0) return 1;
  if (target <= nested) return static_cast<std::int32_t>(descend_from(x, rows.data(), target));

  // Above the nested rows the path so far is kept as one move per row: move
  // 2p is the down-left move from position p and 2p + 1 the down-right one,
  // both landing on (move + 1) / 2 less the row shift. A row is walked by
  // trying its moves in order.
  std::vector<std::int64_t> next(target - nested);
  next[0] = 2 * std::int64_t{x};
  std::uint32_t paths = 0;
  std::size_t k = 0;
  for (;;) {
    if (next[k] <= 2 * std::int64_t{rows[k].reach} + 1) {
      const std::int64_t to = ((next[k]++ + 1) >> 1) - rows[k].shift;
      if (to < 1 || to > rows[k + 1].reach) continue;
      if (k + 1 + nested == target)
        paths += descend<nested>(to, &rows[k + 1]);
      else
        next[++k] = 2 * to;
      continue;
    }
    if (k == 0) break;
    --k;
  }
  return static_cast<std::int32_t>(paths);
}
