// A case on the grid for the counters' tables: width n, start (a, b) and
// target (c, d), and the count expected of it; and how a test is named when
// a case fails.
#pragma once

#include <ostream>

#include "paths.h"

template <typename Paths>
struct GridCase {
  long long n, a, b, c, d;
  Paths paths;

  TestValues test() const { return {n, 0, a, b, c, d}; }
};

// A test as its line in an input file reads: "5 0 1 1 3 5".
inline std::ostream& operator<<(std::ostream& os, const TestValues& t) {
  return os << t.n << ' ' << t.m << ' ' << t.a << ' ' << t.b << ' ' << t.c << ' ' << t.d;
}

template <typename Paths>
std::ostream& operator<<(std::ostream& os, const GridCase<Paths>& k) {
  return os << k.test();
}
