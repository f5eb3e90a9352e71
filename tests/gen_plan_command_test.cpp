// gen-plan's command line, run as a user runs it: each option it takes and
// each it refuses, what --fit writes and gen then runs, a plan past 10^15
// paths or with its standard output full, and tests it could not time. Its
// lines are checked for their shape where times vary, else to the letter.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "caps.h"
#include "harness.h"
#include "reading.h"
#include "test_numbers.h"

namespace e2e {
namespace {

// A run of gen-plan --fit: the tests it wrote on standard output, one a
// line, and its lines on standard error.
struct FitRun {
  Result result;
  std::vector<std::string> tests, told;
};

// Whether the run ended well and wrote a line for each test, and the run's.
testing::AssertionResult wrote_every_line(const FitRun& f) {
  if (f.result.status == 0 && f.tests.size() == 5 && f.told.size() == 6)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "status " << f.result.status << ", standard output:\n"
                                     << f.result.out << "standard error:\n"
                                     << f.result.err;
}

// gen-plan's tests: each runs gen-plan, in a folder of its own.
class GenPlan : public Gen {
 protected:
  GenPlan() : Gen(GEN_PLAN_PATH) {}

  // gen-plan --fit `times` on input.
  FitRun run_fit(const char* times, const std::string& input) {
    Child child;
    child.more = {"--fit", times};
    FitRun f{run(input, child), {}, {}};
    f.tests = lines_of(f.result.out);
    f.told = lines_of(f.result.err);
    return f;
  }
};

// gen-plan's options: each form it takes, and each it refuses, which is
// named with the usage line on standard error, status 2, with nothing read
// (the input is left whole) and nothing written. What a taken form writes
// is checked line by line for its shape, as times vary; a refusal to the
// letter.
enum class Shape { none, plan, fitted_values, fitted_lines, help, version, exact };

struct Option {
  const char* name;
  std::vector<const char*> args;
  int status;
  Shape out, err;
  std::string exact_err = "";
};

// Named in a failure by its case, not as the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Option& k) { return os << k.name; }

const std::string usage =
    "usage: gen-plan [--fit TIME | --fit TIME,TIME,TIME,TIME,TIME] < input.txt\n"
    "       gen-plan --check [FOLDER]\n"
    "       gen-plan --watch [FOLDER]\n";

// Whether `text` has the shape: six lines of a plan (or of --fit's figures,
// each test as given and as fitted), five tests as gen reads them, or the
// usage and the options.
bool has_shape(const std::string& text, Shape shape) {
  const std::vector<std::string> lines = lines_of(text);
  const bool whole_lines = text.empty() || text.back() == '\n';
  switch (shape) {
    case Shape::none:
      return text.empty();
    case Shape::help:
      return text.starts_with(usage + "Reads tests 36 to 40") &&
             text.find("  -h, --help") != std::string::npos &&
             text.find("  --check") != std::string::npos &&
             text.find("  --watch") != std::string::npos &&
             text.find("Ctrl-C stops the watcher alone") != std::string::npos && whole_lines;
    case Shape::version:
      // As GNU tools give it: the program, its package and a version.
      return lines.size() == 1 && whole_lines && text.starts_with("gen-plan (gen) ") &&
             text.find_first_of("0123456789") == 15;
    case Shape::fitted_values:
      if (lines.size() != 5 || !whole_lines) return false;
      for (const std::string& line : lines) {
        std::istringstream values(line);
        long long v[6] = {};
        for (long long& value : v) values >> value;
        if (!values || !values.eof() || spaced({v[0], v[1], v[2], v[3], v[4], v[5]}) != line)
          return false;
      }
      return true;
    case Shape::plan:
    case Shape::fitted_lines:
      if (lines.size() != 6 || !whole_lines || !lines[5].starts_with("all five tests: "))
        return false;
      for (int t = 0; t < 5; ++t) {
        const std::string& line = lines[static_cast<std::size_t>(t)];
        if (!line.starts_with("test " + std::to_string(first_test + t) + ": ") ||
            line.find(" path") == std::string::npos ||
            (line.find(" -> ") != std::string::npos) != (shape == Shape::fitted_lines))
          return false;
      }
      return true;
    case Shape::exact:
      break;
  }
  return false;
}

Option refused(const char* name, std::vector<const char*> args, const std::string& why) {
  return {name, std::move(args), 2, Shape::none, Shape::exact, "gen-plan: " + why + "\n" + usage};
}

class Options : public GenPlan, public testing::WithParamInterface<Option> {};

TEST_P(Options, AreTakenOrRefusedWhole) {
  const Option& k = GetParam();
  spill(root / "stdin", thirty);
  const int fd = open((root / "stdin").c_str(), O_RDONLY);
  Child child;
  child.more = k.args;
  const Result r = finish(start(fd, child));
  const off_t read_to = lseek(fd, 0, SEEK_CUR);
  close(fd);
  EXPECT_EQ(r.status, k.status);
  EXPECT_TRUE(has_shape(r.out, k.out)) << r.out;
  if (k.err == Shape::exact) {
    EXPECT_EQ(r.err, k.exact_err);
  } else {
    EXPECT_TRUE(has_shape(r.err, k.err)) << r.err;
  }
  if (k.status == 2) {
    EXPECT_EQ(read_to, 0);
  }
  EXPECT_EQ(files(), Files{});
}

const std::string not_a_time = "(a number and a unit, more than 0: 500ms, 90s, 1.5min, 1h)";

INSTANTIATE_TEST_SUITE_P(
    GenPlan, Options,
    testing::Values(
        Option{"None", {}, 0, Shape::plan, Shape::none},
        Option{"Help", {"--help"}, 0, Shape::help, Shape::none},
        Option{"OneTime", {"--fit", "5s"}, 0, Shape::fitted_values, Shape::fitted_lines},
        Option{"OneTimeJoined", {"--fit=500ms"}, 0, Shape::fitted_values, Shape::fitted_lines},
        Option{"FiveTimes",
               {"--fit", "1ms,2s,1.5min,1h,90s"},
               0,
               Shape::fitted_values,
               Shape::fitted_lines},
        refused("NoTime", {"--fit"}, "--fit: no time given"),
        refused("NoUnit", {"--fit", "5"}, "--fit: not a time: \"5\" " + not_a_time),
        refused("Zero", {"--fit", "0s"}, "--fit: not a time: \"0s\" " + not_a_time),
        refused("ZeroWithDecimals", {"--fit", "0.000ms"},
                "--fit: not a time: \"0.000ms\" " + not_a_time),
        refused("Negative", {"--fit", "-5s"}, "--fit: not a time: \"-5s\" " + not_a_time),
        refused("PointWithoutDigits", {"--fit", "1.s"}, "--fit: not a time: \"1.s\" " + not_a_time),
        refused("LeadingPoint", {"--fit", ".5s"}, "--fit: not a time: \".5s\" " + not_a_time),
        refused("Space", {"--fit", "5 s"}, "--fit: not a time: \"5 s\" " + not_a_time),
        refused("CapitalUnit", {"--fit", "5S"}, "--fit: not a time: \"5S\" " + not_a_time),
        refused("UnknownUnit", {"--fit", "2d"}, "--fit: not a time: \"2d\" " + not_a_time),
        refused("EmptyAmongFive", {"--fit", "1s,,2s,3s,4s"},
                "--fit: not a time: \"\" " + not_a_time),
        refused("TwoTimes", {"--fit", "1s,2s"},
                "--fit 1s,2s: 2 times, where it takes one for all five tests or five"),
        refused("SixTimes", {"--fit", "1s,2s,3s,4s,5s,6s"},
                "--fit 1s,2s,3s,4s,5s,6s: 6 times, where it takes one for all five tests or "
                "five"),
        refused("FitTwice", {"--fit", "1s", "--fit", "2s"}, "--fit is given twice"),
        refused("UnknownOption", {"--bogus"}, "unknown option: --bogus"),
        refused("ShortOption", {"-f"}, "unknown option: -f"),
        refused("TimesApart", {"--fit", "1s", "2s", "3s", "4s", "5s"},
                "2s: --fit's times are separated by commas, without spaces (--fit 1s,2s,...)"),
        refused("TimeWithoutFit", {"2s"}, "2s: gen-plan reads standard input (gen-plan < 2s)"),
        refused("InputFile", {"input.txt"},
                "input.txt: gen-plan reads standard input (gen-plan < input.txt)"),
        refused("CheckTwice", {"--check", "--check"}, "--check is given twice"),
        refused("CheckWithFit", {"--check", "--fit", "1s"},
                "--check and --fit do not go together: --check reads the files gen wrote"),
        // A folder after --check or --watch is theirs; one that is not there
        // is named with the system's reason, without the usage line.
        Option{"CheckAMissingFolder",
               {"--check", "run"},
               2,
               Shape::none,
               Shape::exact,
               "gen-plan: run: No such file or directory\n"},
        Option{"WatchAMissingFolder",
               {"--watch", "run"},
               2,
               Shape::none,
               Shape::exact,
               "gen-plan: run: No such file or directory\n"},
        refused("FolderToCheck", {"run", "--check"},
                "run: the folder follows --check (gen-plan --check run)"),
        refused("FolderToWatch", {"run", "--watch"},
                "run: the folder follows --watch (gen-plan --watch run)"),
        refused("TwoFolders", {"--check", "run", "other"}, "other: --check takes one folder"),
        refused("WatchTwice", {"--watch", "--watch"}, "--watch is given twice"),
        // An unset "$DIR": no folder, never the working one in its place.
        refused("EmptyFolderToCheck", {"--check", ""}, "\"\": --check's folder is an empty name"),
        refused("EmptyFolderToWatch", {"--watch", ""}, "\"\": --watch's folder is an empty name"),
        refused("CheckWithWatch", {"--check", "--watch"},
                "--check and --watch do not go together: --watch proves the files when gen ends"),
        refused("WatchWithFit", {"--watch", "--fit", "1s"},
                "--watch and --fit do not go together: --watch follows a run of gen"),
        Option{"ShortHelp", {"-h"}, 0, Shape::help, Shape::none},
        Option{"Version", {"--version"}, 0, Shape::version, Shape::none},
        // Arguments a terminal would show as nothing, or as other
        // characters, quoted as gen quotes a value.
        refused("EmptyArgument", {""}, "\"\": gen-plan reads standard input (gen-plan < \"\")"),
        refused("TimeNotAscii",
                {"--fit",
                 "\xff"
                 "9s"},
                "--fit: not a time: \"\\xFF9s\" " + not_a_time),
        refused("QuoteInTime", {"--fit", "5\"s"}, "--fit: not a time: \"5\\\"s\" " + not_a_time),
        refused("OptionNotAscii", {"--bogus\xc3"}, "unknown option: \"--bogus\\xC3\""),
        refused("ControlInInputFile", {"a\x01"},
                "\"a\\x01\": gen-plan reads standard input (gen-plan < \"a\\x01\")"),
        // A space after a comma is named with the comma form, in one
        // argument or in two.
        refused("SpaceAfterComma", {"--fit", "5s,", "10s"},
                "10s: --fit's times are separated by commas, without spaces (--fit 5s,10s,...)"),
        refused("SpaceAfterCommaJoined", {"--fit=5s,", "10s,20s"},
                "10s,20s: --fit's times are separated by commas, without spaces (--fit "
                "5s,10s,20s,...)"),
        refused("SpaceAfterCommaInOne", {"--fit", "1s, 2s, 3s, 4s, 5s"},
                "\"1s, 2s, 3s, 4s, 5s\": --fit's times are separated by commas, without spaces "
                "(--fit 1s,2s,3s,4s,5s)"),
        refused("CommaBeforeNoTime", {"--fit", "5s,", "x"},
                "--fit 5s,: 2 times, where it takes one for all five tests or five")),
    [](const auto& instance) { return std::string(instance.param.name); });

// What --fit writes on standard output, read by gen, gives the tests its
// lines on standard error name as fitted: each input file holds one line
// of it. The run's line adds up the tests' figures.
TEST_F(GenPlan, RunsTheFittedTests) {
  const FitRun plan = run_fit("20ms,5ms,10ms,1ms,30ms",
                              "13 19 6 2 13 19\n3 0 2 1 0 0\n500 0 1 -500 254 0\n5 5 1 1 3 5\n"
                              "20 0 7 1 20 13\n");
  ASSERT_TRUE(wrote_every_line(plan));
  const std::vector<std::string>& fitted = plan.tests;
  const std::vector<std::string>& told = plan.told;

  // Each figure as written: "under 1 ms" counts as none.
  double sum = 0;
  for (int t = 0; t < 5; ++t) {
    const std::string& line = told[static_cast<std::size_t>(t)];
    const std::size_t arrow = line.find(" -> "), colon = line.find(": ", arrow);
    ASSERT_NE(arrow, std::string::npos) << line;
    EXPECT_EQ(line.substr(arrow + 4, colon - arrow - 4), fitted[static_cast<std::size_t>(t)]);
    sum += seconds_told(line);
  }
  // Figures of two significant figures each: the sum's within 10 %.
  EXPECT_GT(sum, 0.02);
  EXPECT_NEAR(seconds_told(told[5]), sum, sum / 10) << plan.result.err;

  Child gen;
  gen.program = GEN_PATH;
  const Result r = run(plan.result.out, gen);
  EXPECT_EQ(r.status, 0) << r.err;
  const Files made = files();
  for (int t = first_test; t <= last_test; ++t) {
    std::istringstream line(fitted[static_cast<std::size_t>(t - first_test)]);
    // n m a b c d, as the line gives them.
    std::array<long long, 6> v{};
    for (long long& value : v) line >> value;
    EXPECT_EQ(made.at(test_file(t, "in")),
              spaced({v[0], v[1]}) + "\n" + spaced({v[2], v[3], v[4], v[5]}) + "\n");
  }
}

// Each fitted forecast lies within its test's time, in the unit given, and
// not far under it on grids that offer targets that close; a start off the
// grid, or a time under the shortest walk, keeps its test, and its line
// says why.
TEST_F(GenPlan, FitsEachTestWithinItsTime) {
  const FitRun plan = run_fit("5s,1min,0.5min,90s,0.01h",
                              "5 0 6 1 3 5\n13 19 6 2 13 19\n3 0 2 1 0 0\n500 0 1 -500 254 0\n"
                              "20 0 7 1 20 13\n");
  ASSERT_TRUE(wrote_every_line(plan));
  const std::vector<std::string>& fitted = plan.tests;
  const std::vector<std::string>& told = plan.told;
  EXPECT_EQ(fitted[0], "5 0 6 1 3 5");
  EXPECT_EQ(told[0],
            "test 36: 5 0 6 1 3 5: kept, as no cell is reachable from the start: 0 paths, "
            "under 1 ms");
  const double budgets[] = {60, 30, 90, 36};
  for (std::size_t t = 1; t < 5; ++t) {
    const double budget = budgets[t - 1];
    EXPECT_NE(told[t].find(" -> " + fitted[t] + ": "), std::string::npos) << told[t];
    EXPECT_LE(seconds_told(told[t]), budget) << told[t];
    EXPECT_GT(seconds_told(told[t]), budget / 4) << told[t];
  }

  // A time under the shortest walk, one for all five: each test is kept.
  const FitRun kept = run_fit("0.0000001ms",
                              "13 19 6 2 13 19\n3 0 2 1 2 5\n500 0 1 -500 254 0\n"
                              "5 5 1 1 3 5\n20 0 7 1 20 13\n");
  ASSERT_TRUE(wrote_every_line(kept));
  const std::vector<std::string>& given = kept.tests;
  const std::vector<std::string>& why = kept.told;
  for (std::size_t t = 0; t < 5; ++t)
    EXPECT_TRUE(why[t].starts_with("test " + std::to_string(first_test + static_cast<int>(t)) +
                                   ": " + given[t] +
                                   ": kept, as no target fits in 0.0000001ms (the shortest walk, "))
        << why[t];
  EXPECT_EQ(given[1], "3 0 2 1 2 5");
}

// A test past 10^15 paths makes the run's figure a bound; a typo with a
// full standard output gives the status of the output lost.
TEST_F(GenPlan, NamesBoundsAndLostOutput) {
  Result r = run("50 0 1 1 25 40\n" + thirty);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nall five tests: more than "), std::string::npos) << r.out;

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  Child child;
  child.output = "/dev/full";
  r = run("5 5 1 1 3 x\n", child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "gen-plan: test 36: d: not an integer: \"x\"\n"
            "gen-plan: standard output: No space left on device\n");
}

// A walk that cannot be timed for want of memory is named on each test's
// line, and the run's line names the tests its figure leaves out: one
// allocation made to fail, at each call in turn, until one lands in the
// timing.
TEST_F(GenPlan, NamesTestsItCouldNotTime) {
  if (sanitizer_descriptors() > 0) GTEST_SKIP() << "a sanitizer's allocator stands in for malloc";
#ifndef ALLOC_FAULTS_PATH
  GTEST_SKIP() << "no allocation faults on this system";
#endif
  int untimed = 0;
  for (int call = 1; call <= 400 && untimed == 0; ++call) {
    const std::string fault = "alloc-once=" + std::to_string(call);
    Child child;
    child.fault = fault.c_str();
    const Result r = run(thirty, child);
    if (r.out.find("not timed") == std::string::npos) continue;
    ++untimed;
    EXPECT_EQ(r.status, 0) << fault;
    std::istringstream lines(r.out);
    int named = 0;
    for (std::string line; std::getline(lines, line);)
      named += line.ends_with(", not timed: not enough memory to time a walk here");
    EXPECT_EQ(named, 5) << r.out;
    EXPECT_TRUE(r.out.ends_with(
        "\nall five tests: under 1 ms, without tests 36, 37, 38, 39, 40, which could not be "
        "timed\n"))
        << r.out;
  }
  EXPECT_EQ(untimed, 1);

  // With --fit, such tests are kept as given, on standard output too.
  untimed = 0;
  for (int call = 1; call <= 400 && untimed == 0; ++call) {
    const std::string fault = "alloc-once=" + std::to_string(call);
    Child child;
    child.fault = fault.c_str();
    child.more = {"--fit", "1s"};
    const Result r = run(thirty, child);
    if (r.err.find("not timed") == std::string::npos) continue;
    ++untimed;
    EXPECT_EQ(r.status, 0) << fault;
    EXPECT_EQ(r.out, thirty + "\n");
    const std::vector<std::string> told = lines_of(r.err);
    ASSERT_EQ(told.size(), 6u) << r.err;
    for (std::size_t t = 0; t < 5; ++t)
      EXPECT_TRUE(told[t].starts_with("test " + std::to_string(first_test + static_cast<int>(t)) +
                                      ": " + lines_of(thirty)[t] + ": kept: "))
          << told[t];
  }
  EXPECT_EQ(untimed, 1);
}

// With --fit, a value misread leaves standard output empty, so that no
// test file is made from it, and the message is the reader's alone: a typo
// in a test, a comma in a value, a last value that runs on.
TEST_F(GenPlan, FitsNothingWhereAReadFailed) {
  const struct {
    std::string input, err;
  } typos[] = {
      {"12 0 1 1 0 0\n12 0 O 3 0 0\n" + after_first.substr(after_first.find('\n') + 1),
       "gen-plan: test 37: a: not an integer: \"O\"\n"},
      {"600 0 1 1 0 0\n600 0 1 1 0 0\n600 0 1,1 0 0\n600 0 1 1 0 0\n600 0 1 1 0 0\n",
       "gen-plan: test 38: a: not an integer: \"1,1\"\n"},
      {thirty + ".7", "gen-plan: test 40: d: not an integer: \"3.7\"\n"},
  };
  for (const auto& k : typos) {
    const FitRun f = run_fit("1s", k.input);
    EXPECT_EQ(f.result.status, 1) << k.input;
    EXPECT_EQ(f.result.out, "") << k.input;
    EXPECT_EQ(f.result.err, k.err) << k.input;
  }
}

// The help to a full standard output: the failure is named, status 2.
TEST_F(GenPlan, NamesAHelpItCouldNotWrite) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  Child child;
  child.more.assign(1, "--help");
  child.output = "/dev/full";
  const Result r = run("", child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen-plan: standard output: No space left on device\n");
}

// Where every target from the start fits in the time, the line says the
// walk found is the longest there is: here every path runs off the right
// end of the grid within a few rows.
TEST_F(GenPlan, SaysWhereAFitIsTheLongestWalkFromItsStart) {
  const FitRun f = run_fit("20s", "4 0 2 -3 0 0\n" + after_first);
  ASSERT_TRUE(wrote_every_line(f));
  EXPECT_EQ(f.tests[0], "4 0 2 -3 4 -1");
  EXPECT_EQ(f.told[0],
            "test 36: 4 0 2 -3 0 0 -> 4 0 2 -3 4 -1: 5 paths, under 1 ms, the longest walk from "
            "this start");
  // A time that bounds the walk says nothing of the kind.
  const FitRun bounded = run_fit("5ms", "13 19 6 2 13 19\n" + after_first);
  ASSERT_TRUE(wrote_every_line(bounded));
  EXPECT_EQ(bounded.told[0].find("longest"), std::string::npos) << bounded.told[0];
}

}  // namespace
}  // namespace e2e
