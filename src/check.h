// gen-plan --check: whether the ten files in the working folder are what gen
// writes, each input file in gen's form and each answer its test's count,
// counted a second way (modular_count.h). A few small reads and the counts;
// tests/check_test.cpp judges pairs of files, tests/gen_plan_check_test.cpp
// runs it on folders.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "check_files.h"

struct Verdict {
  enum class Kind {
    right,
    wrong,       // a file that is not what gen writes, or an answer that is not the count
    unchecked,   // the count could not be had
    unreadable,  // a file could not be read: status 2
    to_come,     // gen, still writing, has not answered it yet
  };
  Kind kind;
  std::string line;  // "test 36: ...", without a line end
};

// Test t's pair, judged from its two files; goes_on where gen still writes
// later tests, so that an answer it left empty is no run cut short.
Verdict judge(int test, const FileFound& in, const FileFound& out, bool goes_on = false);

// The run's line: "all five tests right", "2 of five tests wrong, 1 not
// checked".
std::string check_total(const std::vector<Verdict>& verdicts);

// Checks the ten files: a line a test, then the run's line, each through
// `say` with its line end. The exit status: 0 all right, 1 a test wrong or
// not checked, or gen still writing, 2 a file that could not be read.
// `writing`: the test a gen writing in the folder is on now, or 0 for none;
// that test and those after it are to come.
int check_folder(const std::function<void(const std::string&)>& say, int writing = 0);
