// gen-plan's last line: the tests' forecasts added up, and which tests the
// figure leaves out and why. Costs nothing worth counting;
// tests/fit_test.cpp checks the line to the word.
#pragma once

#include <string>
#include <vector>

#include "plan.h"

class RunTotal {
 public:
  // A test's forecast, added to the run's.
  void add(const Forecast& time);
  // A test left out: gen will refuse its walk for memory, or it could not
  // be timed here.
  void refused(int test) { refused_.push_back(test); }
  void untimed(int test) { untimed_.push_back(test); }

  // "all five tests: about 30 s, without test 39, which gen will refuse";
  // past 10^15 paths in any test, "more than N days".
  std::string line() const;

 private:
  double seconds_ = 0;
  bool at_least_ = false;
  std::vector<int> refused_, untimed_;
};
