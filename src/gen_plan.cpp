// gen-plan: reads the parameters of tests 36 to 40 as gen reads them, and
// writes for each the number of paths gen's count walks and how long it takes
// here, then the run's time; with --fit, moves each test's target to the one
// whose walk takes longest within a time; with --check, proves the files
// gen wrote; with --watch, follows a gen writing them (watch.h). Costs about 0.3 s of CPU time over
// a second or two, most of it timing f's costs, and a few MB; tests/gen_plan_command_test.cpp runs
// it end to end.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "band_count.h"
#include "check.h"
#include "fit.h"
#include "memory.h"
#include "messages.h"
#include "paths.h"
#include "plan_options.h"
#include "reading.h"
#include "start.h"
#include "test_numbers.h"
#include "timing.h"
#include "watch.h"
#include "wording.h"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#define chdir _chdir
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// Each line is pushed out when written, so that a plan of a slow test shows
// the tests before it; the first failure is named, and nothing more written.
void say(const std::string& line) {
  if (failed(Failure::output)) return;
  if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    const int error = errno;
    fail(Failure::output);
    tell("standard output", std::strerror(error));
  }
}

// f's costs here, as the timing's batches have them; none where not even a
// probe walk could be laid out, then or in an earlier batch.
bool timed(std::optional<Timing>& timing, int batches, int most) {
  // The timed walks take up to small_walk of rows, which a memory cgroup too
  // small for them would not refuse but end by its OOM killer: as under
  // ulimit -v, the run is then untimed.
  if (timing && memory_ceiling() < small_walk) timing.reset();
  if (!timing) return false;
  try {
    timing->measure(batches, most);
    return true;
  } catch (const NotEnoughMemory&) {
  } catch (const std::bad_alloc&) {
  }
  timing.reset();
  return false;
}

std::optional<Costs> costs_of(const std::optional<Timing>& timing) {
  if (!timing) return std::nullopt;
  return timing->costs();
}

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

// The test's paths and gen's time for them, as its line ends, and the
// test's part of the run's total.
std::string figures(const TestValues& test, int t, const std::optional<Costs>& costs,
                    RunTotal& total) {
  std::string text = paths_text(count_paths(test)) + ", ";
  const std::int64_t rows = walk_rows(test);
  // As gen asks it, for each walk large enough to be refused on it.
  const std::uint64_t ceiling = needs_room(rows) ? memory_ceiling() : no_ceiling;
  if (rows > 0 && !fits(rows, ceiling)) {
    total.refused(t);
    return text + "not enough memory to walk " + with_commas(static_cast<std::uint64_t>(rows)) +
           " rows (" + bytes_text(static_cast<std::uint64_t>(rows) * bytes_per_row) + " needed, " +
           bytes_text(ceiling) + " available)";
  }
  if (!costs) {
    total.untimed(t);
    return text + "not timed: not enough memory to time a walk here";
  }
  const Forecast time = forecast(count_work(test), *costs);
  total.add(time);
  return text + time_text(time.seconds, time.at_least) +
         memory_text(rows, needs_room(rows) ? memory_free() : no_ceiling);
}

std::string line_of(int t, const TestValues& v) {
  return "test " + std::to_string(t) + ": " + spaced(v);
}

// Each test read, and its line; then the run's line.
void plan() {
  RunTotal total;
  std::optional<Timing> timing{std::in_place};
  timed(timing, 5, 7);
  TestValues test;  // one value for all five, as a failed read keeps the last
  for (int t = first_test; t <= last_test; ++t) {
    read_test(t, test);
    say(line_of(t, test) + ": " + figures(test, t, costs_of(timing), total) + "\n");
  }
  say(total.line() + "\n");
}

// All five tests read, then each fitted, then f's costs measured again, as
// the machine may have been at a fast moment before, and each fitted again
// where the costs moved: the fitted tests on standard output, their lines on
// standard error. Where a read failed, nothing is fitted or written.
void fit_all(const Options& o) {
  std::optional<Timing> timing{std::in_place};
  timed(timing, 5, 7);
  std::vector<TestValues> given;
  TestValues test;  // one value for all five, as a failed read keeps the last
  for (int t = first_test; t <= last_test; ++t) {
    read_test(t, test);
    given.push_back(test);
  }
  if (reading_failed()) return;
  std::vector<Moved> moved;
  std::optional<Costs> costs = costs_of(timing);
  for (std::size_t i = 0; i < given.size(); ++i) moved.push_back(fitted(given[i], i, o, costs));
  // Where two batches after the search disagree with the costs fitted to,
  // the machine has changed, or was at a moment: five batches of now stand.
  std::optional<Timing> after{std::in_place};
  if (costs && timed(after, 2, 2) && !agree(after->costs(), *costs) && timed(after, 3, 5)) {
    costs = after->costs();
    for (std::size_t i = 0; i < given.size(); ++i) moved[i] = fitted(given[i], i, o, costs);
  }
  RunTotal total;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const TestValues& v = moved[i].test;
    say(spaced(v) + "\n");
    const int t = first_test + static_cast<int>(i);
    const std::string line = line_of(t, given[i]) + moved[i].told + ": " +
                             figures(v, t, costs, total) +
                             (moved[i].longest ? ", the longest walk from this start" : "");
    std::fputs((line + "\n").c_str(), stderr);
  }
  std::fputs((total.line() + "\n").c_str(), stderr);
}

// The columns of the terminal standard output is, or 80.
int columns() {
#ifdef TIOCGWINSZ
  winsize size{};
  if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  return 80;
}

// --check or --watch, in the folder given or the working one.
int prove_or_watch(const Options& o) {
  if (!o.folder.empty() && chdir(o.folder.c_str()) != 0) {
    tell(o.folder.c_str(), std::strerror(errno));
    return status_short;
  }
  // Progress goes with the product, on standard output; redrawn in place
  // only where that is a terminal.
  const int status = o.watch ? watch_folder(say, isatty(fileno(stdout)) != 0, columns(), o.folder)
                             : check_folder(say, test_being_written());
  return exit_status(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (!start_program("gen-plan")) return status_short;
  const std::variant<Options, Refusal> read = options(argc, argv);
  if (const Refusal* refusal = std::get_if<Refusal>(&read)) {
    tell(refusal->why);
    std::fputs(refusal->usage_line, stderr);
    return status_short;
  }
  const Options* given = &std::get<Options>(read);
  // Standard output is gen-plan's product, the usage too: where it goes
  // nowhere, nothing is read or timed.
  if (started_without_output()) {
    tell("standard output is closed");
    return status_short;
  }
  if (given->help || given->version) {
    say(given->help ? std::string(usage) + help : version);
    return exit_status();
  }
  try {
    // The files gen wrote, not standard input.
    if (given->check || given->watch) {
      const int status = prove_or_watch(*given);
      // Stopped by Ctrl-C: ended by it, as the shell expects.
      if (status == 130) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
      }
      return status;
    }
    if (given->budgets.empty())
      plan();
    else
      fit_all(*given);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  return exit_status();
}
