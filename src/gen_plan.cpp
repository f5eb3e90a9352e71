// gen-plan: reads the parameters of tests 36 to 40 as gen reads them, and
// writes for each the number of paths gen's count walks and how long it takes
// here, then the run's time. Costs a few seconds, most of them timing f;
// tests/plan_test.cpp checks the counts, tests/e2e.sh runs it end to end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "memory.h"
#include "paths.h"
#include "plan.h"
#include "reading.h"
#include "test_numbers.h"

namespace {

bool output_failed = false;

// Each line is pushed out when written, so that a plan of a slow test shows
// the tests before it; the first failure is named, and nothing more written.
void say(const std::string& line) {
  if (output_failed) return;
  if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    const int error = errno;
    output_failed = true;
    std::fprintf(stderr, "gen-plan: standard output: %s\n", std::strerror(error));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that has gone is named like any other failure to write.
  if (!start_program("gen-plan", argc, argv)) return 2;
  try {
    double total = 0;
    bool at_least = false;
    std::string refused;
    const Costs costs = measure_costs();
    for (int t = first_test; t <= last_test; ++t) {
      read_test(t);
      std::string line = "test " + std::to_string(t) + ": " + spaced({n, m, a, b, c, d});
      // The start is counted from the low 32 bits of a and b, as gen counts it.
      const auto x = static_cast<std::int32_t>(a), y = static_cast<std::int32_t>(b);
      const std::uint64_t paths = count_paths(x, y);
      line += ": " + paths_text(paths) + ", ";
      const std::int64_t rows = walk_rows(x, y);
      // As gen asks it, for each walk large enough to be refused on it.
      if (needs_room(rows)) room = memory_ceiling();
      if (rows > 0 && !fits(rows)) {
        line += "not enough memory to walk " + with_commas(static_cast<std::uint64_t>(rows)) +
                " rows (" + bytes_text(static_cast<std::uint64_t>(rows) * bytes_per_row) +
                " needed, " + bytes_text(room) + " available)";
        refused += refused.empty() ? "test " : ", ";
        refused += std::to_string(t);
      } else {
        const Forecast time = forecast(count_work(x, y), costs);
        line += time_text(time.seconds, time.at_least);
        total += time.seconds;
        at_least = at_least || time.at_least;
      }
      say(line + "\n");
    }
    std::string run = "all five tests: " + time_text(total, at_least);
    if (!refused.empty()) run += ", without " + refused + ", which gen will refuse";
    say(run + "\n");
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  return output_failed ? 2 : reading_failed() ? 1 : 0;
}
