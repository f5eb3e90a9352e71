// gen-plan's last line, from the tests' forecasts and the tests left out.
// A few string operations; tests/fit_test.cpp checks it to the word.
#include "report.h"

namespace {

// "test 36" or "tests 36, 39".
std::string tests(const std::vector<int>& list) {
  std::string text = list.size() == 1 ? "test " : "tests ";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(list[i]);
  }
  return text;
}

}  // namespace

void RunTotal::add(const Forecast& time) {
  seconds_ += time.seconds;
  at_least_ = at_least_ || time.at_least;
}

std::string RunTotal::line() const {
  std::string text = "all five tests: " + time_text(seconds_, at_least_);
  std::string left_out;
  if (!refused_.empty()) left_out = tests(refused_) + ", which gen will refuse";
  if (!untimed_.empty())
    left_out += (left_out.empty() ? "" : ", and ") + tests(untimed_) + ", which could not be timed";
  if (!left_out.empty()) text += ", without " + left_out;
  return text;
}
