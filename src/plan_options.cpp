// gen-plan's command line, read whole before anything else, so that an
// option it does not take costs nothing. A few string operations;
// tests/plan_options_test.cpp and tests/gen_plan_command_test.cpp check it.
#include "plan_options.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "messages.h"
#include "test_numbers.h"

namespace {

constexpr int tests = last_test - first_test + 1;

}  // namespace

const char* const usage =
    "usage: gen-plan [--fit TIME | --fit TIME,TIME,TIME,TIME,TIME] < input.txt\n"
    "       gen-plan --check [FOLDER]\n"
    "       gen-plan --watch [FOLDER]\n";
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
    "              While gen still writes there, says which test it counts and\n"
    "              which are to come, status 1.\n"
    "  --watch     follows the gen writing in the folder: each test's paths and\n"
    "              forecast, how far its walk is and the time left, from gen's\n"
    "              CPU time; then proves the ten files as --check does, with\n"
    "              its status. Where no gen writes yet, waits for one; where\n"
    "              none writes and the ten files are there, proves them. It\n"
    "              never locks the folder, so gen runs beside it as ever; at a\n"
    "              terminal the line of the test counted is redrawn in place,\n"
    "              elsewhere a line at each tenth of the way.\n"
    "              Ctrl-C stops the watcher alone: gen counts on.\n"
    "  FOLDER      the folder gen writes in, for --check and --watch; the\n"
    "              working folder where none is given.\n"
    "  -h, --help  prints this.\n"
    "  --version   prints gen-plan's version.\n"
    "\n"
    "Plan, run, prove: gen-plan --fit 1min < draft.txt > tests.txt, then\n"
    "gen < tests.txt in the folder for the files (gen-plan --watch in another\n"
    "terminal shows how far it is), then gen-plan --check there.\n";

#ifndef GEN_VERSION
#define GEN_VERSION "unknown"
#endif
const char* const version = "gen-plan (gen) " GEN_VERSION "\n";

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

// An argument as its message names it: as given, or quoted where it is
// empty or holds bytes outside printable ASCII, which a terminal would show
// as nothing or as other characters.
std::string shown(const std::string& arg) { return quoted(arg, {.bare_where_plain = true}); }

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
    o.budgets.push_back({time, *seconds});
  }
  if (given.size() == 1) o.budgets.assign(tests, o.budgets[0]);
  return std::nullopt;
}

}  // namespace

namespace {

// --check or --watch at argument i, and the folder after it, if any, taken
// into `o`; or why they cannot be.
std::optional<std::string> take_folder(int& i, int argc, char** argv, Options& o) {
  const std::string arg = argv[i];
  bool& given = arg == "--check" ? o.check : o.watch;
  if (given) return arg + " is given twice";
  given = true;
  if (i + 1 == argc || std::string_view(argv[i + 1]).starts_with("-")) return std::nullopt;
  o.folder = argv[++i];
  // An empty argument, as an unset variable gives, names no folder: the
  // working one would be taken in its place.
  if (o.folder.empty()) return shown(o.folder) + ": " + arg + "'s folder is an empty name";
  return std::nullopt;
}

}  // namespace

std::variant<Options, Refusal> options(int argc, char** argv) {
  Options o;
  const auto refuse = [](const std::string& why) { return Refusal{why}; };
  const auto later = [&](int i, const char* option) {
    return std::any_of(argv + i, argv + argc,
                       [&](const char* arg) { return std::string_view(arg) == option; });
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--check" || arg == "--watch") {
      if (const std::optional<std::string> why = take_folder(i, argc, argv, o)) return refuse(*why);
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
    } else if (later(i, "--check") || later(i, "--watch")) {
      const char* option = later(i, "--check") ? "--check" : "--watch";
      return refuse(shown(arg) + ": the folder follows " + option + " (" + program_name() + " " +
                    option + " " + shown(arg) + ")");
    } else if (!o.budgets.empty() && seconds_of(arg)) {
      // --fit 1s 2s 3s 4s 5s: a user's guess at the five times' form.
      return refuse(shown(arg) + ": --fit's times are separated by commas, without spaces (--fit " +
                    o.budgets[0].text + "," + arg + ",...)");
    } else if (o.check || o.watch) {
      return refuse(shown(arg) + ": " + (o.check ? "--check" : "--watch") + " takes one folder");
    } else {
      return refuse(shown(arg) + ": " + program_name() + " reads standard input (" +
                    program_name() + " < " + shown(arg) + ")");
    }
    if (!o.budgets.empty()) return refuse("--fit is given twice");
    if (const std::optional<std::string> why = spaced_list(value, i, argc, argv))
      return refuse(*why);
    if (const std::optional<std::string> why = take_times(value, o)) return refuse(*why);
  }
  if (o.check && o.watch)
    return refuse("--check and --watch do not go together: --watch proves the files when gen ends");
  if ((o.check || o.watch) && !o.budgets.empty())
    return refuse(std::string(o.check ? "--check" : "--watch") + " and --fit do not go together: " +
                  (o.check ? "--check reads the files gen wrote" : "--watch follows a run of gen"));
  return o;
}
