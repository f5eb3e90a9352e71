// gen-plan --fit's run: the tests read, f's costs measured by the timing's
// schedule, each test fitted by fit.h and written with its line. A few
// hundred counts a test, and a few KB; tests/gen_plan_command_test.cpp runs
// it end to end.
#include "fit_run.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "band_count.h"
#include "fit.h"
#include "memory.h"
#include "reading.h"
#include "test_numbers.h"
#include "timing.h"
#include "wording.h"

namespace {

// A test moved to the target whose walk takes longest within its time, and
// what its line says of that after the given values, or the test kept.
struct Moved {
  TestValues test;
  std::string told;
  bool longest = false;  // no reachable target takes longer
};

Moved fitted(const TestValues& given, std::size_t i, const Options& o,
             const std::optional<Costs>& costs) {
  if (!costs) return {given, ": kept"};
  // Walks that would not fit in memory are no candidates.
  const Fitted fit = fit_target(given, o.budgets[i].seconds, *costs, memory_ceiling());
  TestValues test = given;
  if (fit.found) {
    test.c = fit.c;
    test.d = fit.d;
    return {test, " -> " + spaced(test), fit.longest};
  }
  if (!fit.reachable) return {test, ": kept, as no cell is reachable from the start"};
  return {test, ": kept, as no target fits in " + o.budgets[i].text + " (the shortest walk, " +
                    time_text(fit.shortest.seconds, fit.shortest.at_least) + ")"};
}

}  // namespace

std::string test_opening(int t, const TestValues& v) {
  return "test " + std::to_string(t) + ": " + spaced(v);
}

void fit_tests(const Options& o, const std::function<void(const std::string&)>& say) {
  std::optional<Costs> costs = measure_costs();
  std::vector<TestValues> given;
  TestValues test;  // one value for all five, as a failed read keeps the last
  for (int t = first_test; t <= last_test; ++t) {
    read_test(t, test);
    given.push_back(test);
  }
  if (reading_failed()) return;
  std::vector<Moved> moved;
  for (std::size_t i = 0; i < given.size(); ++i) moved.push_back(fitted(given[i], i, o, costs));
  // The search took a while: where the costs have moved since, the tests
  // are fitted again to those of now.
  if (costs) {
    const std::optional<Costs> now = measure_costs(costs);
    if (*now != *costs) {
      costs = now;
      for (std::size_t i = 0; i < given.size(); ++i) moved[i] = fitted(given[i], i, o, costs);
    }
  }
  RunTotal total;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const TestValues& v = moved[i].test;
    say(spaced(v) + "\n");
    const int t = first_test + static_cast<int>(i);
    const Work work = count_work(v);
    const std::string line = test_opening(t, given[i]) + moved[i].told + ": " +
                             test_figures(t, work, memory_verdict(work.rows), costs, total) +
                             (moved[i].longest ? ", the longest walk from this start" : "");
    std::fputs((line + "\n").c_str(), stderr);
  }
  std::fputs((total.line() + "\n").c_str(), stderr);
}
