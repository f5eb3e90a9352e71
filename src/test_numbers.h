// The tests gen writes and their ten file names: test t, from first_test to
// last_test, has the input file .t.in and the answer file .t.out in the
// working directory. Formed by snprintf, allocating nothing; gen, gen-plan
// --check and the end-to-end tests name the files through it.
#pragma once

#include <cstdio>

constexpr int first_test = 36;
constexpr int last_test = 40;
// Two files a test: the input file, then the answer.
constexpr int file_count = 2 * (last_test - first_test + 1);

// A name of the ten, in a buffer of its own, so that a file is named even
// where memory has run out.
struct FileName {
  char text[32];  // room for any int, as the compiler counts
};

// Test t's file of a kind, "in" or "out": ".36.in".
inline FileName test_file_name(int t, const char* kind) {
  FileName name{};
  std::snprintf(name.text, sizeof name.text, ".%d.%s", t, kind);
  return name;
}

// The i-th of the ten, from 0, in the order gen takes them: .36.in, .36.out,
// .37.in and so on.
inline FileName nth_file_name(int i) {
  return test_file_name(first_test + i / 2, i % 2 == 0 ? "in" : "out");
}
