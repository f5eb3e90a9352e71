// gen-plan: reads the parameters of tests 36 to 40 as gen reads them, and
// writes for each the number of paths gen's count walks and how long it takes
// here, then the run's time; with --fit, moves each test's target to the one
// whose walk takes longest within a time (fit_run.h); with --check, proves
// the files gen wrote; with --watch, follows a gen writing them (watch.h).
// Costs about 0.3 s of CPU time over a second or two, most of it timing f's
// costs, and a few MB; tests/gen_plan_command_test.cpp runs it end to end.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <variant>

#include "band_count.h"
#include "check.h"
#include "fit_run.h"
#include "memory.h"
#include "messages.h"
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

// Each test read, and its line; then the run's line.
void plan() {
  RunTotal total;
  const std::optional<Costs> costs = measure_costs();
  TestValues test;  // one value for all five, as a failed read keeps the last
  for (int t = first_test; t <= last_test; ++t) {
    read_test(t, test);
    const Work work = count_work(test);  // counted once, for the paths and the forecast
    say(test_opening(t, test) + ": " +
        test_figures(t, work, memory_verdict(work.rows), costs, total) + "\n");
  }
  say(total.line() + "\n");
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
      fit_tests(*given, say);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  return exit_status();
}
