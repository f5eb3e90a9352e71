// Reading the thirty values from standard input exactly as `std::cin >> v`
// reads them, naming the first value that fails. Both programs read through
// this one piece, so both see the same values and say the same. Costs
// nothing beyond the stream; tests/gen_reading_test.cpp runs the reading table
// on both.
#pragma once

#include <initializer_list>
#include <string>

#include "paths.h"

// Puts the reader between std::cin and the stream buffer std::cin reads
// from (standard input), before anything is read; where standard input was
// closed at the start, input that ends at once is named so. Its messages
// start with the program's name (messages.h). start_program does this, once. Each
// call begins a reading afresh, no failure and no line counted, around the
// buffer std::cin has then (not the reader of an earlier call), which lets
// tests/reading_test.cpp read one input after another in one process.
void start_reading(bool input_closed);

// Reads test t's six values into `test`, n, m, a, b, c and d, in that order.
// After a failure the stream stays failed and no later read changes a value,
// so a caller that reads each test into the same value keeps the ones before.
// The first failure is named on standard error: a value that is no integer,
// out of range or missing, or whose word runs on past it (after the last
// test's values such a word is taken whole).
void read_test(int t, TestValues& test);

// Values as gen writes them in an input file: in decimal, one space between.
std::string spaced(std::initializer_list<long long> values);
// A test's six values so, on one line: "5 5 1 1 3 5".
std::string spaced(const TestValues& test);

// Whether a read failed or a word ran on (Failure::read).
bool reading_failed();
