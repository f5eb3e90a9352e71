// The counting rules read literally: one call per cell a move reaches, the
// three moves in their order, exact 64-bit comparisons and explicit
// two's-complement steps. Slow on purpose: it is the yardstick for f (in 32
// bits, as f wraps) and for gen-plan's count (in 64 bits).
#pragma once

#include <cstdint>
#include <limits>

#include "paths.h"

// What literal_count tells of each move down that some path takes: the row
// it lands in. Nothing, unless a walk asks.
struct NoMoves {
  void operator()(std::int32_t) const {}
};

// The count carried in Count, an unsigned type, wrapping as it does. Each
// move down whose count is not 0 is told to `moves`, which with a Count wide
// enough for the walk's paths is each move down that a path takes.
template <typename Count, typename Moves = NoMoves>
Count literal_count(const TestValues& t, std::int32_t x, std::int32_t y, Moves&& moves = {}) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
  const auto up = [](std::int32_t v) { return v == top ? bottom : v + 1; };
  const auto down = [](std::int32_t v) { return v == bottom ? top : v - 1; };

  if (x <= 0) return 0;
  // x > n - r, moved around so that it cannot overflow.
  if (static_cast<long long>(x) + up(y) % 2 > t.n) return 0;
  if (y > t.d) return 0;
  if (x == t.c && y == t.d) return 1;
  const std::int32_t s = y % 2;
  const std::int32_t left = s == 1 ? down(x) : s == -1 ? up(x) : x;
  const auto move_down = [&](std::int32_t to) {
    const Count paths = literal_count<Count>(t, to, up(y), moves);
    if (paths != 0) moves(up(y));
    return paths;
  };
  Count sum = move_down(left);
  sum += move_down(up(left));
  sum += literal_count<Count>(t, up(x), y, moves);
  return sum;
}

// The count from the test's start, narrowed to 32 bits as gen narrows it.
template <typename Count, typename Moves = NoMoves>
Count literal_count(const TestValues& t, Moves&& moves = {}) {
  return literal_count<Count>(t, t.x(), t.y(), moves);
}

// f's answer, by the literal rules.
inline std::int32_t reference(const TestValues& t) {
  return static_cast<std::int32_t>(literal_count<std::uint32_t>(t));
}
