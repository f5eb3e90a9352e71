// The staggered grid: a test's values, the rules of the grid and the path
// counter, which reaches every path on its own at a few instructions per
// path; face.h puts f before it for gen's loop. tests/count_test.cpp checks
// it against a one-call-per-cell reference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

// A test's values, in the order the input gives them: row width, a second
// size that only the input file shows, start (a, b) and target (c, d), each
// as position and row. The count starts from the low 32 bits of a and b.
struct TestValues {
  long long n = 0, m = 0, a = 0, b = 0, c = 0, d = 0;

  std::int32_t x() const { return static_cast<std::int32_t>(a); }
  std::int32_t y() const { return static_cast<std::int32_t>(b); }
};

// Row y holds positions 1 .. n - r(y) and is shifted by s(y), where
// r(y) = (y + 1) % 2 and s(y) = y % 2. Both remainders truncate toward zero,
// as C++ does, so below row 0 they are -1 or 0. Two rows with n = 4:
//
//     y = 1    (1) (2) (3) (4)         odd: n cells, s = 1
//     y = 2      (1) (2) (3)           even: n - 1 cells, s = 0
//
// From (x, y) a path goes down-left to (x - s, y + 1), down-right to
// (x - s + 1, y + 1) or right to (x + 1, y). Rows at and below zero keep the
// same two rules: odd rows there have s = -1, so their moves land one and two
// positions right of x, and even rows from -2 down hold n + 1 cells.
//
// Positions and rows are 32-bit and step as a two's-complement int does: one
// past 2147483647 is -2147483648, which lies left of every row.

// v + by, wrapping modulo 2^32.
constexpr std::int32_t step(std::int32_t v, std::int32_t by) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(by));
}

// s(y): how far row y + 1 sits to the left of row y, in positions.
constexpr std::int32_t row_shift(std::int32_t y) { return y % 2; }

// n - r(y), the last position of row y. n is clamped first so that the
// difference cannot overflow; no 32-bit position can tell the two apart.
inline std::int64_t row_length(long long n, std::int32_t y) {
  return std::clamp(n, -(1LL << 32), 1LL << 32) - step(y, 1) % 2;
}

// The last 32-bit position: one step past it wraps to a negative one, off
// every row.
constexpr std::int64_t last_position = 2147483647;

// The last position of row y that a walk can stand on.
inline std::int64_t row_end(long long n, std::int32_t y) {
  return std::min(row_length(n, y), last_position);
}

// How many of the rows lo .. hi are odd (C++20 shifts negatives down).
constexpr std::int64_t odd_rows(std::int64_t lo, std::int64_t hi) {
  return ((hi + 1) >> 1) - (lo >> 1);
}

// The leftmost position that paths from (x, y) reach in row t >= y, if no
// row between leaves them none. It moves on leaving each odd row: one
// position right below row 0 (s = -1), one left from row 1 on (s = 1), held
// at position 1.
constexpr std::int64_t leftmost(std::int64_t x, std::int32_t y, std::int32_t t) {
  if (y < 0) x += odd_rows(y, std::min<std::int64_t>(t, 0) - 1);
  if (t > 0) x = std::max<std::int64_t>(x - odd_rows(std::max(y, 0), t - 1), 1);
  return x;
}

// The rows just above the target that f's walk takes in one loop, like an
// odometer with a wheel for each; the rows above them it walks on a stack.
constexpr std::int64_t odometer_rows = 4;

// The kinds of f's work, each with its own cost: a move into the target row
// ends a path, counted a lane at a time; a move into a row above the
// odometer's last three is a step of the stack (the odometer's first row is
// entered from the stack); a row is laid out for each row of the walk; a
// move into the row above the target is a turn of the odometer's innermost
// wheel; and a move into one of the two rows above that, of an outer wheel.
enum class WorkKind : std::size_t { path, step, row, turn, wheel };
constexpr std::size_t work_kinds = 5;
constexpr WorkKind each_work_kind[work_kinds] = {WorkKind::path, WorkKind::step, WorkKind::row,
                                                 WorkKind::turn, WorkKind::wheel};
constexpr std::size_t kind_index(WorkKind kind) { return static_cast<std::size_t>(kind); }
static_assert(kind_index(WorkKind::wheel) + 1 == work_kinds, "one of each kind, the wheel last");

// The kind of a move into row t of a walk to row `last`, for a row t from
// the start's down to the target's.
constexpr WorkKind kind_of_move(std::int64_t t, std::int64_t last) {
  if (t == last) return WorkKind::path;
  if (t == last - 1) return WorkKind::turn;
  if (t > last - odometer_rows) return WorkKind::wheel;
  return WorkKind::step;
}

// Room for any walk: no ceiling at all.
constexpr std::uint64_t no_ceiling = UINT64_MAX;

// A walk keeps this much for each row from the start to the target, and
// knows before it starts how many rows that is.
constexpr std::uint64_t bytes_per_row = 16;
// A walk smaller than this is never refused on the ceiling alone: a ceiling
// read at the edge of a cgroup must not cost the smallest tests.
constexpr std::uint64_t small_walk = 1 << 20;

// The rows the test's walk lays out, from its start's row to d; 0 where no
// path joins the start and the target, which the count answers at once.
std::int64_t walk_rows(const TestValues& test);

// Whether a walk over `rows` rows is large enough that the memory it may
// take decides whether it may be laid out; a smaller one always may.
bool needs_room(std::int64_t rows);

// Whether a walk over `rows` rows may be laid out in `room` bytes: it is
// small, or fits.
bool fits(std::int64_t rows, std::uint64_t room);

// What walk_paths throws when the walk's rows do not fit in memory.
class NotEnoughMemory : public std::exception {
 public:
  explicit NotEnoughMemory(std::int64_t row_count) : rows(row_count) {}
  const char* what() const noexcept override { return "not enough memory for the walk"; }
  std::int64_t rows;
};

// The number of paths from the test's start to its target, modulo 2^32 as a
// signed value, walked in at most `room` bytes of rows. Throws
// NotEnoughMemory where the walk cannot fit.
std::int32_t walk_paths(const TestValues& test, std::uint64_t room);
