// Reading the thirty values from standard input, exactly as `std::cin >> v`
// reads them, and naming the first value that fails. gen and gen-plan read
// through this one reader, so both see the same values and say the same.
// Costs nothing beyond the stream; tests/gen_test.cpp runs the reading table.
#pragma once

// Fills each closed standard stream from the null device, so that no file
// opened later takes its number; false, named as `program`, where the null
// device cannot be opened. Call before anything else is opened.
bool open_standard_streams(const char* program);

// Says that arguments are ignored, where there are any: `gen input.txt`
// would otherwise wait in silence for values from the terminal.
void name_ignored_arguments(int argc, char** argv);

// Puts the reader between std::cin and standard input; its messages start
// with `program`. Call once, before the first read_test.
void start_reading(const char* program);

// Reads test t's six values into n, m, a, b, c and d, in that order. After
// a failure the stream stays failed and no later read changes a value. The
// first failure is named on standard error: a value that is no integer, out
// of range or missing, or whose word runs on past it (after the last test's
// values such a word is taken whole).
void read_test(int t);

// Whether a read failed or a word ran on: exit status 1.
bool reading_failed();
