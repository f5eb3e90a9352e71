// gen-plan --check on a run gen is still writing: the lines of the tests it
// has not answered yet, and the run's line so far. A read of one input file
// at most; tests/gen_plan_watch_test.cpp checks a folder gen writes in.
#pragma once

#include <string>
#include <vector>

#include "check.h"

// Test t's line where gen, writing test `writing`, has not answered it.
Verdict to_come(int t, int writing, const FileFound& in);

// The run's line while gen writes, "..., 4 to come".
std::string writing_total(const std::vector<Verdict>& verdicts);
