// The ten files of a run, as gen-plan --check and --watch find them: each
// one's name, and what stands at it, looked at before it is opened and read
// only as far as a fault would show. A stat and one small read a file;
// tests/gen_plan_check_test.cpp and its race test run it on folders.
#pragma once

#include <cstddef>
#include <string>

// One of the ten files, as the check finds it.
struct FileFound {
  enum class Kind { text, missing, dangling, not_regular, unreadable };
  Kind kind = Kind::text;
  // Its first bytes, up to kept_bytes, where read; where a link leads that
  // leads nowhere; the system's reason where it could not be read.
  std::string text;
};

// gen writes a few dozen bytes a file: the first this many show any fault.
constexpr std::size_t kept_bytes = 4096;

// What stands at `name` in the working folder, following links as gen
// does: a regular file's first bytes, or why there are none. Nothing else
// at a name is opened: a FIFO or a device is named as not a regular file.
FileFound find_file(const char* name);

// Test t's file of a kind, "in" or "out": ".36.in", as gen names it.
std::string file_name(int t, const char* kind);
