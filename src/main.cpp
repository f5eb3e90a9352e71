// gen: reads the parameters of tests 36 to 40 from standard input and writes
// each test's input file (.36.in ...) and answer file (.36.out ...) in the
// working directory. Costs what the five counts cost; tests/gen_test.cpp runs
// it end to end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <string>

#include "paths.h"

static char in[100], out[100];

namespace {

bool read_failed = false;  // exit status 1
bool file_failed = false;  // exit status 2, which wins

// Reads one parameter exactly as `std::cin >> v` does: after a failure the
// stream stays failed and no later read changes its value. The first failure
// is named on standard error.
void read(long long& v, int test, const char* name) {
  std::cin >> std::ws;
  const bool ended = std::cin.eof();
  std::cin >> v;
  if (!std::cin.fail() || read_failed) return;
  read_failed = true;
  // A failed conversion leaves 0 for a non-number and the nearest limit for
  // a value out of range.
  const char* why = !ended               ? (v == 0 ? "not an integer" : "out of range")
                    : std::ferror(stdin) ? std::strerror(errno)
                                         : "input ended";
  std::fprintf(stderr, "gen: test %d: %s: %s\n", test, name, why);
}

void report(const char* name) {
  std::fprintf(stderr, "gen: %s: %s\n", name, std::strerror(errno));
  file_failed = true;
}

std::FILE* create(const char* name) {
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) report(name);
  return file;
}

// Writes text and pushes it to the system. The first failure is reported
// and drops the rest of that file; the other files go on.
void put(std::FILE*& file, const char* name, const std::string& text) {
  if (file == nullptr) return;
  if (std::fputs(text.c_str(), file) < 0 || std::fflush(file) != 0) {
    report(name);
    std::fclose(file);
    file = nullptr;
  }
}

void close(std::FILE*& file, const char* name) {
  if (file != nullptr && std::fclose(file) != 0) report(name);
  file = nullptr;
}

std::string line(std::initializer_list<long long> values) {
  std::string text;
  for (long long v : values) {
    if (!text.empty()) text += ' ';
    text += std::to_string(v);
  }
  text += '\n';
  return text;
}

}  // namespace

int main() {
  for (int t = 36; t <= 40; ++t) {
    // The input file exists, empty, while its values are awaited.
    std::snprintf(in, sizeof in, ".%d.in", t);
    std::FILE* file = create(in);
    read(n, t, "n");
    read(m, t, "m");
    read(a, t, "a");
    read(b, t, "b");
    read(c, t, "c");
    read(d, t, "d");
    put(file, in, line({n, m}));
    put(file, in, line({a, b, c, d}));
    close(file, in);

    std::snprintf(out, sizeof out, ".%d.out", t);
    file = create(out);
    // The start is counted from the low 32 bits of a and b.
    put(file, out, std::to_string(f(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b))));
    close(file, out);
  }
  return file_failed ? 2 : read_failed ? 1 : 0;
}
