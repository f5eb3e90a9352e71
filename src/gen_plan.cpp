// gen-plan: reads the parameters of tests 36 to 40 as gen reads them, and
// writes for each the number of paths gen's count walks and how long it takes
// here, then the run's time; with --fit, moves each test's target to the one
// whose walk takes longest within a time; with --check, proves the files
// gen wrote. Costs about 0.3 s of CPU time over a second or two, most of it
// timing f's costs, and a few MB; tests/gen_plan_command_test.cpp runs it
// end to end.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "band_count.h"
#include "check.h"
#include "fit.h"
#include "memory.h"
#include "paths.h"
#include "reading.h"
#include "start.h"
#include "test_numbers.h"
#include "timing.h"
#include "wording.h"

namespace {

constexpr int tests = last_test - first_test + 1;

const char* const usage =
    "usage: gen-plan [--fit TIME | --fit TIME,TIME,TIME,TIME,TIME] < input.txt\n"
    "       gen-plan --check\n";
const char* const help =
    "Reads tests 36 to 40 as gen reads them and writes, for each, the number\n"
    "of paths gen will walk and how long that takes here, then the run's time.\n"
    "\n"
    "  --fit TIME  moves each test's target (c, d) to the one whose walk takes\n"
    "              longest within TIME, one time for all five tests or five\n"
    "              separated by commas, in order; writes the five tests on\n"
    "              standard output, ready for gen <, and the figures on\n"
    "              standard error. TIME is a number and a unit, ms, s, min or\n"
    "              h: 500ms, 90s, 1.5min, 1h.\n"
    "  --check     reads the ten files gen wrote in the working folder, .36.in\n"
    "              to .40.out, and says for each test whether they are what gen\n"
    "              writes, its answer counted a second way; status 0 where all\n"
    "              five are right, 1 where one is not or could not be counted.\n"
    "  --help      prints this.\n"
    "\n"
    "Plan, run, prove: gen-plan --fit 1min < draft.txt > tests.txt, then\n"
    "gen < tests.txt in the folder for the files, then gen-plan --check there.\n";

// A time as --fit takes it: digits, a decimal part if any, and a unit, with
// nothing between; more than zero. Seconds, or nothing where it is no such
// time.
std::optional<double> seconds_of(const std::string& text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (!digits()) return std::nullopt;
  if (i < text.size() && text[i] == '.' && (++i, !digits())) return std::nullopt;
  const std::string unit = text.substr(i);
  const double scale = unit == "ms"    ? 1e-3
                       : unit == "s"   ? 1
                       : unit == "min" ? 60
                       : unit == "h"   ? 3600
                                       : 0;
  if (scale == 0) return std::nullopt;
  // Only digits and a point reach strtod, which reads them as written, in
  // the C locale gen-plan runs in.
  const double value = std::strtod(text.substr(0, i).c_str(), nullptr) * scale;
  if (!(value > 0) || value > 1e300) return std::nullopt;
  return value;
}

struct Options {
  bool help = false;
  bool check = false;
  std::vector<std::string> times;  // as given, one a test, where fitting
  std::vector<double> budgets;
};

// An argument as its message names it: as given, or quoted as gen quotes a
// value where it is empty or holds bytes outside printable ASCII, which a
// terminal would show as nothing or as other characters.
std::string shown(const std::string& arg) {
  const bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char ch) {
    return static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) <= 0x7e;
  });
  return plain ? arg : quoted(arg);
}

// Where a list of times holds a space after a comma, the refusal, naming
// the list as meant: "--fit 5s, 10s" (two arguments, the second beginning
// with a time) or "--fit '5s, 10s'" (one).
std::optional<std::string> spaced_list(const std::string& value, int i, int argc, char** argv) {
  const std::string hint = ": --fit's times are separated by commas, without spaces (--fit ";
  if (value.ends_with(',') && i + 1 < argc) {
    const std::string next = argv[i + 1];
    if (seconds_of(next.substr(0, next.find(','))))
      return shown(next) + hint + value + next + ",...)";
  }
  if (value.find(", ") == std::string::npos) return std::nullopt;
  std::string joined;
  for (const char ch : value)
    if (ch != ' ' || joined.empty() || joined.back() != ',') joined += ch;
  const bool five = std::count(joined.begin(), joined.end(), ',') == tests - 1;
  return quoted(value) + hint + joined + (five ? ")" : ",...)");
}

// The arguments, or the first that gen-plan does not take, named.
std::optional<Options> options(int argc, char** argv) {
  Options o;
  const auto refuse = [](const std::string& why) {
    std::fprintf(stderr, "gen-plan: %s\n%s", why.c_str(), usage);
    return std::nullopt;
  };
  const bool checking = std::any_of(
      argv + 1, argv + argc, [](const char* arg) { return std::string_view(arg) == "--check"; });
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      o.help = true;
      continue;
    }
    if (arg == "--check") {
      if (o.check) return refuse("--check is given twice");
      o.check = true;
      continue;
    }
    std::string value;
    if (arg == "--fit") {
      if (i + 1 == argc) return refuse("--fit: no time given");
      value = argv[++i];
    } else if (arg.starts_with("--fit=")) {
      value = arg.substr(6);
    } else if (arg.starts_with("-")) {
      return refuse("unknown option: " + shown(arg));
    } else if (checking) {
      return refuse(shown(arg) + ": --check reads the working folder (cd " + shown(arg) +
                    " && gen-plan --check)");
    } else if (!o.times.empty() && seconds_of(arg)) {
      // --fit 1s 2s 3s 4s 5s: a user's guess at the five times' form.
      return refuse(shown(arg) + ": --fit's times are separated by commas, without spaces (--fit " +
                    o.times[0] + "," + arg + ",...)");
    } else {
      return refuse(shown(arg) + ": gen-plan reads standard input (gen-plan < " + shown(arg) + ")");
    }
    if (!o.times.empty()) return refuse("--fit is given twice");
    if (const std::optional<std::string> why = spaced_list(value, i, argc, argv))
      return refuse(*why);
    std::vector<std::string> given;
    for (std::size_t from = 0;;) {
      const std::size_t comma = value.find(',', from);
      given.push_back(value.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (given.size() != 1 && given.size() != tests)
      return refuse("--fit " + shown(value) + ": " + std::to_string(given.size()) +
                    " times, where it takes one for all five tests or five");
    for (const std::string& time : given) {
      const std::optional<double> seconds = seconds_of(time);
      if (!seconds)
        return refuse("--fit: not a time: " + quoted(time) +
                      " (a number and a unit, more than 0: 500ms, 90s, 1.5min, 1h)");
      o.budgets.push_back(*seconds);
    }
    o.times = given;
    if (given.size() == 1) {
      o.times.assign(tests, given[0]);
      o.budgets.assign(tests, o.budgets[0]);
    }
  }
  if (o.check && !o.times.empty())
    return refuse("--check and --fit do not go together: --check reads the files gen wrote");
  return o;
}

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
  const Fitted fit = fit_target(given, o.budgets[i], *costs, memory_ceiling());
  TestValues test = given;
  if (fit.found) {
    test.c = fit.c;
    test.d = fit.d;
    return {test, " -> " + spaced({test.n, test.m, test.a, test.b, test.c, test.d}), fit.longest};
  }
  if (!fit.reachable) return {test, ": kept, as no cell is reachable from the start"};
  return {test, ": kept, as no target fits in " + o.times[i] + " (the shortest walk, " +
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
  return "test " + std::to_string(t) + ": " + spaced({v.n, v.m, v.a, v.b, v.c, v.d});
}

// Each test read, and its line; then the run's line.
void plan() {
  RunTotal total;
  std::optional<Timing> timing{std::in_place};
  timed(timing, 5, 7);
  for (int t = first_test; t <= last_test; ++t) {
    read_test(t);
    const TestValues test = current_test();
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
  for (int t = first_test; t <= last_test; ++t) {
    read_test(t);
    given.push_back(current_test());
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
    say(spaced({v.n, v.m, v.a, v.b, v.c, v.d}) + "\n");
    const int t = first_test + static_cast<int>(i);
    const std::string line = line_of(t, given[i]) + moved[i].told + ": " +
                             figures(v, t, costs, total) +
                             (moved[i].longest ? ", the longest walk from this start" : "");
    std::fputs((line + "\n").c_str(), stderr);
  }
  std::fputs((total.line() + "\n").c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // gen-plan takes its own arguments: none is named as ignored.
  if (!start_program("gen-plan", 1, argv)) return 2;
  const std::optional<Options> given = options(argc, argv);
  if (!given) return 2;
  // Standard output is gen-plan's product, the usage too: where it goes
  // nowhere, nothing is read or timed.
  if (started_without_output()) {
    std::fputs("gen-plan: standard output is closed\n", stderr);
    return 2;
  }
  if (given->help) {
    say(std::string(usage) + help);
    return output_failed ? 2 : 0;
  }
  try {
    // The files gen wrote, not standard input, and nothing timed.
    if (given->check) {
      const int status = check_folder(say);
      return output_failed ? 2 : status;
    }
    if (given->budgets.empty())
      plan();
    else
      fit_all(*given);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  return output_failed ? 2 : reading_failed() ? 1 : 0;
}
