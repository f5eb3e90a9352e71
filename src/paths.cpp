// The path counter: one frame per row, one loop turn per cell on the row, so
// a row of 10^8 cells costs no depth. It makes the same calls, in the same
// order, as the plain three-way recursion; tests/count_test.cpp compares it
// with that recursion.
#include "paths.h"

long long n, m, a, b, c, d;

std::int32_t f(std::int32_t x, std::int32_t y) {
  // The move right is always the last of a cell's three, so it is the loop:
  // each turn is the call on the next cell of the row.
  std::uint32_t sum = 0;
  for (;; x = step(x, 1)) {
    if (x <= 0 || x > row_length(y) || y > d) break;
    if (x == c && y == d) {
      ++sum;
      break;
    }
    const std::int32_t left = step(x, -row_shift(y));
    sum += static_cast<std::uint32_t>(f(left, step(y, 1)));
    sum += static_cast<std::uint32_t>(f(step(left, 1), step(y, 1)));
  }
  return static_cast<std::int32_t>(sum);
}
