// Where a run of gen is, from its ten files: each file gen writes is at least
// as new as the one it wrote before, so the files an earlier run left are
// told from this run's by their times. A few looks at files; tests/
// watch_test.cpp lays out folders of stand-in files.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A file as looked at, without reading it.
struct FileLook {
  bool exists = false;
  bool empty = true;
  double written = 0;  // its last change, in seconds of the system's clock
};

struct RunPoint {
  enum class Stage { values, counting, done };
  // The test gen is on, or last_test + 1 with stage done: all five answers
  // written this run.
  int test = 0;
  Stage stage = Stage::values;  // values: its input file not yet written
  double count_started = 0;     // counting: when its answer file was made
  // Tests this run passed without an answer: a walk refused for memory.
  std::vector<int> unanswered;
};

using LookAt = std::function<FileLook(const std::string& name)>;

// The point of the run the files show. `input_whole` says whether the
// input file of a test holds both its lines, asked only of the one whose
// answer is awaited.
RunPoint run_point(const LookAt& look, const std::function<bool(int test)>& input_whole);

// Test t's file of a kind, "in" or "out": ".36.in".
std::string run_file(int t, const char* kind);
