// gen's face: the current test, its names and its room, and f, which hands
// the test on to the walk as a value with its start put in. Costs one copy of
// a test a count; the tests/gen_*_test.cpp run it in gen.
#include "face.h"

TestValues current;
long long &n = current.n, &m = current.m, &a = current.a, &b = current.b, &c = current.c,
          &d = current.d;
std::uint64_t room = no_ceiling;

std::int32_t f(std::int32_t x, std::int32_t y) {
  TestValues from = current;
  from.a = x;
  from.b = y;
  return walk_paths(from, room);
}
