// gen-plan's command line, read whole before anything else, so that an
// option it does not take costs nothing. A few string operations;
// tests/plan_options_test.cpp and tests/gen_plan_command_test.cpp check it.
#include "plan_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "reading.h"
#include "test_numbers.h"

namespace {

constexpr int tests = last_test - first_test + 1;

}  // namespace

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

namespace {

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

// --fit's value, one time for all five tests or five separated by commas,
// taken into `o`; or why it cannot be.
std::optional<std::string> take_times(const std::string& value, Options& o) {
  std::vector<std::string> given;
  for (std::size_t from = 0;;) {
    const std::size_t comma = value.find(',', from);
    given.push_back(value.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (given.size() != 1 && given.size() != tests)
    return "--fit " + shown(value) + ": " + std::to_string(given.size()) +
           " times, where it takes one for all five tests or five";
  for (const std::string& time : given) {
    const std::optional<double> seconds = seconds_of(time);
    if (!seconds)
      return "--fit: not a time: " + quoted(time) +
             " (a number and a unit, more than 0: 500ms, 90s, 1.5min, 1h)";
    o.budgets.push_back(*seconds);
  }
  o.times = given;
  if (given.size() == 1) {
    o.times.assign(tests, given[0]);
    o.budgets.assign(tests, o.budgets[0]);
  }
  return std::nullopt;
}

}  // namespace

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
    if (const std::optional<std::string> why = take_times(value, o)) return refuse(*why);
  }
  if (o.check && !o.times.empty())
    return refuse("--check and --fit do not go together: --check reads the files gen wrote");
  return o;
}
