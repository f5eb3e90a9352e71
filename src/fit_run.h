// gen-plan --fit: each of the five tests read moves its target to the one
// whose walk takes longest within its time, and is written for gen, with
// its figures beside. What fit.h costs a test, five times or ten, and one
// or two measurements of f's costs; tests/gen_plan_command_test.cpp runs it.
#pragma once

#include <functional>
#include <string>

#include "paths.h"
#include "plan_options.h"

// "test 36: 5 5 1 1 3 5", as each line of gen-plan opens.
std::string test_opening(int t, const TestValues& v);

// All five tests read, then each fitted, then f's costs measured again, as
// the machine may have been at a fast moment before, and each fitted again
// where the costs moved: the fitted tests by `say` (standard output), their
// lines on standard error. Where a read failed, nothing is fitted or
// written.
void fit_tests(const Options& o, const std::function<void(const std::string&)>& say);
