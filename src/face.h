// gen's face: the current test under the names the grid's rules give its
// values, the memory its walk may take, and f, the count from a cell. Only
// gen's loop and face.cpp see them; everything else takes a test as a value.
// Costs one copy of a test a count; the tests/gen_*_test.cpp run it in gen.
#pragma once

#include <cstdint>

#include "paths.h"

// gen's current test. Its loop has the reader fill this one value test after
// test, so that a read that fails leaves the values before it.
extern TestValues current;

// Its values, bound to their names: n, m, then the start (a, b) and the
// target (c, d). f reads n, c and d; nothing but gen's loop writes them.
extern long long &n, &m, &a, &b, &c, &d;

// The memory the current test's walk may take, in bytes: gen's loop sets it
// from memory_ceiling() before each count; until then it is no_ceiling.
extern std::uint64_t room;

// The number of paths from (x, y) to the current test's target, modulo 2^32
// as a signed value, walked in `room` bytes. Throws NotEnoughMemory where the
// walk cannot fit.
std::int32_t f(std::int32_t x, std::int32_t y);
