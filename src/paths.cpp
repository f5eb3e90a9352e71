// The path counter: a depth-first walk that reaches every counted path on its
// own, with a compare of its own, and only through cells that lie on some
// path from the start to the target. Memory is about 16 bytes per row such a
// path enters. tests/count_test.cpp compares it with the literal recursion.
#include "paths.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t top = last_position;

// The moves out of a row are numbered so that those from one cell on form
// one run: move 2e leaves cell e down-left and move 2e + 1 leaves it
// down-right, and both land on (move + 1) / 2 - s in the next row. A move
// lands at position 1 or right of it from move 2s + 1 on, which matters only
// where s = 1.
std::uint64_t lowest_move(std::int32_t s) { return s > 0 ? 3 : 1; }
std::uint64_t first_move(std::uint64_t p, std::int32_t s) {
  return std::max(2 * p, lowest_move(s));
}
// The moves of the next row from the cell `move` lands on start at twice
// the landing (the rounding written as a mask, which compilers do not always
// see for themselves); the first that lands on a cell in the row after that
// depends on that row's shift t.
std::uint64_t moves_below(std::uint64_t move, std::int32_t s) {
  return ((move + 1) & ~std::uint64_t{1}) - 2 * static_cast<std::uint64_t>(s);
}
std::uint64_t first_move_below(std::uint64_t move, std::int32_t s, std::int32_t t) {
  return std::max(moves_below(move, s), lowest_move(t));
}

// A row between start and target: its shift, and its last move that lands on
// a cell from which the target can still be reached. In every row those
// cells run from 1 to a bound, as each reaches the target by walking right
// first. The last move is 2 (bound below + s), or 2 bound + 1 (the last cell's
// down-right move) where the row ends first.
struct LiveRow {
  std::int32_t shift;
  std::uint32_t last;
};

// Whether paths from (x, y) enter every row down to `last`: whether the
// leftmost stays inside each row. Row ends take two values by parity on each
// side of row 0, and the leftmost only grows below row 0 (by one every two
// rows) and only shrinks from row 0 on, so one row on each side decides: the
// last at or below row 0, and the first past the start and past row 0.
bool enters_all(long long n, std::int64_t x, std::int32_t y, std::int32_t last) {
  const auto inside = [&](std::int64_t t) {
    if (t <= y || t > last) return true;
    const auto row = static_cast<std::int32_t>(t);
    return leftmost(x, y, row) <= row_end(n, row);
  };
  return inside(std::min(last, 0)) && inside(std::int64_t{std::max(y, 0)} + 1);
}

// A LiveRow, and one move of the stack above the odometer.
static_assert(bytes_per_row == sizeof(LiveRow) + sizeof(std::uint64_t));

// Rows from the start's to d, both included.
std::int64_t rows_to_target(const TestValues& t) {
  return std::int64_t{static_cast<std::int32_t>(t.d)} - t.y() + 1;
}

// Whether some path joins the start and the target, in constant time.
bool joined(const TestValues& t) {
  const std::int32_t x = t.x(), y = t.y();
  // Rows past 2^31 - 1 wrap below zero instead: no row is a target beyond it.
  if (y > t.d || t.d > top || x < 1 || x > row_end(t.n, y)) return false;
  const auto last = static_cast<std::int32_t>(t.d);
  return t.c <= row_end(t.n, last) && enters_all(t.n, x, y, last) && t.c >= leftmost(x, y, last);
}

// The rows from the start (x, y) to the target, or none when no path joins
// the two; in the target row only the shift matters. These are bounds, never
// counts. Whether any path joins start and target is known in constant time,
// so rows are only laid out for a walk that some path takes, and only when
// they fit.
//
// From the target up: the target row reaches from 1 to c. Above it a cell
// reaches if its down-left move lands at or left of the next row's bound, so
// the bound moves by the row shift, held back by the row's end. With c at or
// right of the target row's leftmost position, no bound falls left of its
// row's leftmost: both move by the row shift.
std::vector<LiveRow> live_rows(const TestValues& t, std::uint64_t room) {
  const std::int64_t count = walk_rows(t);
  if (count == 0) return {};
  if (!fits(count, room)) throw NotEnoughMemory(count);
  std::vector<LiveRow> rows(static_cast<std::size_t>(count));
  std::int64_t bound = t.c;
  auto row = static_cast<std::int32_t>(t.d);
  rows.back().shift = row_shift(row);
  for (auto it = rows.rbegin() + 1; it != rows.rend(); ++it) {
    const std::int64_t below = bound;
    it->shift = row_shift(--row);
    bound = std::min(below + it->shift, row_end(t.n, row));
    it->last = static_cast<std::uint32_t>(std::min(2 * bound + 1, 2 * (below + it->shift)));
  }
  return rows;
}

// Path counts side by side, one lane each, that wrap modulo 2^32 as the
// answer does. GCC and Clang keep four in one vector register, where one
// compare and one add take four moves at once; other compilers use a plain
// array, and so does the build with GEN_PLAIN_LANES, which tests it.
constexpr std::uint64_t lanes = 4;
#if defined(__GNUC__) && !defined(GEN_PLAIN_LANES)
typedef std::uint32_t Lanes __attribute__((vector_size(sizeof(std::uint32_t) * lanes)));
typedef std::int32_t LaneIndex __attribute__((vector_size(sizeof(std::int32_t) * lanes)));
// 0, 1, 2, ... lanes - 1 (a member, not a function's result, which would
// make GCC warn about passing vectors wider than the target's registers).
template <typename>
struct Numbered;
template <std::size_t... lane>
struct Numbered<std::index_sequence<lane...>> {
  static constexpr LaneIndex index = {static_cast<std::int32_t>(lane)...};
};
constexpr LaneIndex lane_index = Numbered<std::make_index_sequence<lanes>>::index;
// Counts a path in lane i for each i < left: lane i stands for the i-th of
// the moves at hand, of which the walk has `left`. A true vector compare is
// -1 in its lane.
void count(Lanes& paths, std::int32_t left) { paths -= reinterpret_cast<Lanes>(lane_index < left); }
#else
struct Lanes {
  std::uint32_t lane[lanes];
  std::uint32_t operator[](std::uint64_t i) const { return lane[i]; }
};
void count(Lanes& paths, std::int32_t left) {
  for (std::int32_t i = 0; i < std::int32_t{lanes}; ++i) paths.lane[i] += i < left;
}
#endif

// The last rows above the target, walked by one loop: Odometer below names
// row[0] to row[3].
constexpr auto nested = static_cast<std::size_t>(odometer_rows);
static_assert(nested == 4, "Odometer walks exactly four rows, row[0] to row[3]");
// Its moves are the kinds of work named beside odometer_rows: row[0] is
// entered by a step of the stack, row[1] and row[2] by its outer wheels,
// row[3] by its innermost, and the target row by the lanes' count.
static_assert(kind_of_move(-4, 0) == WorkKind::step && kind_of_move(-3, 0) == WorkKind::wheel &&
                  kind_of_move(-2, 0) == WorkKind::wheel && kind_of_move(-1, 0) == WorkKind::turn &&
                  kind_of_move(0, 0) == WorkKind::path,
              "the kinds of f's work follow the rows Odometer walks");

// The paths through the `nested` rows above the target. Most of the work is
// here, so these rows are walked by a single loop, like an odometer with one
// move per row, and what the loop needs of them is worked out once.
class Odometer {
 public:
  explicit Odometer(const LiveRow* row)
      : s0(row[0].shift),
        s1(row[1].shift),
        s2(row[2].shift),
        last0(row[0].last),
        last1(row[1].last),
        last2(row[2].last),
        end(std::uint64_t{row[3].last} + 1),
        landing(end - lowest_move(row[3].shift)) {}

  // Counts the paths from the moves of row[0] from `first` on. A move of
  // row[2] lands on a cell of row[3]; the walk from there through row[3]
  // ends one path with each move that lands at 1 or right of it (the walk
  // right to c). When row[2] has taken its last move, the next move of
  // row[1] starts its next walk, and so on up. Above the last row, every
  // move the odometer takes lands on a live cell.
  void walk(std::uint64_t first) {
    std::uint64_t move0 = first;
    std::uint64_t move1 = first_move_below(move0, s0, s1);
    std::uint64_t move2 = first_move_below(move1, s1, s2);
    Lanes counted = paths_;
    for (;;) {
      // The walk's moves that end a path, counted from its last move back,
      // a lane's worth at a time; on long rows there can be more than 2^31.
      std::uint64_t left = std::min(end - moves_below(move2, s2), landing);
      for (;; left -= lanes) {
        count(counted, static_cast<std::int32_t>(std::min(left, lanes)));
        if (left <= lanes) break;
      }
      if (++move2 > last2) {
        if (++move1 > last1) {
          if (++move0 > last0) break;
          move1 = first_move_below(move0, s0, s1);
        }
        move2 = first_move_below(move1, s1, s2);
      }
    }
    paths_ = counted;
  }

  std::uint32_t paths() const {
    std::uint32_t sum = 0;
    for (std::uint64_t i = 0; i < lanes; ++i) sum += paths_[i];
    return sum;
  }

 private:
  std::int32_t s0, s1, s2;
  std::uint64_t last0, last1, last2;
  // One past row[3]'s last move, and how many of its moves land at 1 or
  // right of it.
  std::uint64_t end, landing;
  Lanes paths_{};
};

std::int32_t walk(const TestValues& t, std::uint64_t room) {
  std::vector<LiveRow> rows = live_rows(t, room);
  if (rows.empty()) return 0;
  // In the target row the walk right is the only path.
  if (rows.size() == 1) return 1;
  // Nearer the target than `nested` rows, rows with one move each go on
  // top: move 2x of a row with shift 0 lands on x again.
  const auto start = static_cast<std::uint64_t>(t.x());
  if (rows.size() <= nested)
    rows.insert(rows.begin(), nested + 1 - rows.size(),
                LiveRow{0, static_cast<std::uint32_t>(2 * start)});
  const std::size_t target = rows.size() - 1;
  const std::uint64_t first = first_move(start, rows[0].shift);
  Odometer odometer(&rows[target - nested]);
  if (target == nested) {
    odometer.walk(first);
    return static_cast<std::int32_t>(odometer.paths());
  }

  // Above the nested rows the path so far is kept as one move per row, the
  // next move to take; a row is walked by taking its moves in order.
  std::vector<std::uint64_t> next(target - nested);
  next[0] = first;
  std::size_t k = 0;
  for (;;) {
    if (next[k] <= rows[k].last) {
      const std::uint64_t below = first_move_below(next[k]++, rows[k].shift, rows[k + 1].shift);
      if (k + 1 + nested == target) {
        odometer.walk(below);
      } else {
        next[++k] = below;
      }
      continue;
    }
    if (k == 0) break;
    --k;
  }
  return static_cast<std::int32_t>(odometer.paths());
}

}  // namespace

std::int64_t walk_rows(const TestValues& test) { return joined(test) ? rows_to_target(test) : 0; }

bool needs_room(std::int64_t rows) {
  return static_cast<std::uint64_t>(rows) >= small_walk / bytes_per_row;
}

bool fits(std::int64_t rows, std::uint64_t room) {
  return !needs_room(rows) || static_cast<std::uint64_t>(rows) <= room / bytes_per_row;
}

// The target row is taken as the last. With d = 2^31 - 1 the literal rules
// would step on past it into row -2^31; on grids narrow enough for that walk
// to end it only meets dead ends, and on wider ones it has no end.
std::int32_t walk_paths(const TestValues& test, std::uint64_t room) {
  try {
    return walk(test, room);
  } catch (const std::bad_alloc&) {
    // Only a walk that some path takes allocates.
    throw NotEnoughMemory(rows_to_target(test));
  }
}
