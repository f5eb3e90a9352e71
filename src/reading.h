// The start of gen and gen-plan, and reading the thirty values from standard
// input exactly as `std::cin >> v` reads them, naming the first value that
// fails. Both programs start and read through this one piece, so both see
// the same values and say the same. Costs nothing beyond the stream;
// tests/gen_test.cpp runs the reading table on both.
#pragma once

#include <initializer_list>
#include <string>

// Readies the process as `program`, before it opens anything: a write to a
// pipe whose reader has gone fails like any other instead of ending the
// run; memory that runs out ends it with out_of_memory(); each closed
// standard stream is filled from the null device, so that no file opened
// later takes its number; arguments are named as ignored, as `gen
// input.txt` would otherwise wait in silence for values from the terminal;
// (gen-plan takes options of its own and passes none here); and the reader
// is put between std::cin and standard input. Messages start
// with `program`. False, named, where a closed stream cannot be filled.
bool start_program(const char* program, int argc, char** argv);

// Ends the run where memory ran out, even for the exception that says so:
// "<program>: memory exhausted", status 2. What was written so far is whole,
// as each line is pushed to the system when written.
[[noreturn]] void out_of_memory();

// Reads test t's six values into n, m, a, b, c and d, in that order. After
// a failure the stream stays failed and no later read changes a value. The
// first failure is named on standard error: a value that is no integer, out
// of range or missing, or whose word runs on past it (after the last test's
// values such a word is taken whole).
void read_test(int t);

// Values as gen writes them in an input file: in decimal, one space between.
std::string spaced(std::initializer_list<long long> values);

// Whether a read failed or a word ran on: exit status 1.
bool reading_failed();

// Whether standard output was closed at the start (and is now the null
// device): gen-plan's product would go nowhere.
bool started_without_output();
