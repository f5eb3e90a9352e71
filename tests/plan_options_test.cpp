// gen-plan's command line read as values: the times --fit takes, each unit
// to the second and every form it refuses, and the five times it keeps for
// the tests. What a refusal says is run end to end in
// tests/gen_plan_command_test.cpp.
#include "plan_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "messages.h"

namespace {

// An empty seconds marks a text that must be refused, so one table type and one test body serve
// both the times taken and those refused.
struct Time {
  const char* text;
  std::optional<double> seconds;
};

// GoogleTest finds this by the argument's type when it prints a parameter. The quotes keep an
// empty text, or one with a space in it, readable in a failure.
void PrintTo(const Time& k, std::ostream* os) { *os << '"' << k.text << '"'; }

class Times : public testing::TestWithParam<Time> {};

TEST_P(Times, ReadAsTheirUnitSays) {
  const std::optional<double> got = seconds_of(GetParam().text);
  // Both must agree on whether there is a time before either is read: past this line, a value in
  // got means the case holds one too, so both dereferences below are sound.
  ASSERT_EQ(got.has_value(), GetParam().seconds.has_value());
  if (got) {
    // Equal to within a few units in the last place, as a fraction scaled by its unit, such as
    // 1.25 ms to 0.00125 s, need not round to the very double written in the table.
    EXPECT_DOUBLE_EQ(*got, *GetParam().seconds);
  }
}

// The fraction is scaled with the whole, so 1.5min is 1.5 * 60 = 90 s and 0.5h is 1800 s. Leading
// zeros do not make a number octal or refused: 007s is 7 s.
INSTANTIATE_TEST_SUITE_P(Taken, Times,
                         testing::Values(Time{"500ms", 0.5}, Time{"1s", 1}, Time{"90s", 90},
                                         Time{"1.5min", 90}, Time{"1h", 3600}, Time{"0.5h", 1800},
                                         Time{"2min", 120}, Time{"0.001s", 0.001}, Time{"007s", 7},
                                         Time{"1.25ms", 0.00125}));

// A number and a unit, with nothing between, more than 0: nothing else.
INSTANTIATE_TEST_SUITE_P(Refused, Times,
                         testing::Values(Time{"5", {}}, Time{"s", {}}, Time{"", {}},
                                         Time{"1.s", {}}, Time{".5s", {}}, Time{"0s", {}},
                                         Time{"0.0min", {}}, Time{"-1s", {}}, Time{"+1s", {}},
                                         Time{"1 s", {}}, Time{"1e3s", {}}, Time{"1S", {}},
                                         Time{"1sec", {}}, Time{"1m", {}}, Time{"1hs", {}},
                                         Time{"1,5s", {}}));

// Takes the arguments without the program's name and puts that in front, as main's argv has it.
// The vector is a copy, so the insertion leaves a test's table as it was. No null pointer follows
// the last argument, so the count alone tells where the line ends.
std::variant<Options, Refusal> parse(std::vector<const char*> args) {
  name_program("gen-plan");
  args.insert(args.begin(), "gen-plan");
  // The cast only fits argv's type: the words are string literals, which must not be written to.
  return options(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

// For tests that need only the options or the fact of a refusal: a refusal becomes an empty
// optional and its reason is dropped. Tests of the reason call parse.
std::optional<Options> read(std::vector<const char*> args) {
  std::variant<Options, Refusal> parsed = parse(std::move(args));
  if (Options* o = std::get_if<Options>(&parsed)) return std::move(*o);
  return std::nullopt;
}

// One time stands for all five tests; five are kept in order, as given.
TEST(Options, KeepATimeForEachTest) {
  const std::optional<Options> one = read({"--fit", "1h"});
  ASSERT_TRUE(one);
  // The one time is already spread when the options come back: five equal entries, each with its
  // text as typed beside its seconds, so a reader of budgets need not treat a single time apart.
  EXPECT_EQ(one->budgets, std::vector<Options::Budget>(5, {"1h", 3600}));
  const std::optional<Options> five = read({"--fit=1s,2s,3min,4h,500ms"});
  ASSERT_TRUE(five);
  EXPECT_EQ(five->budgets,
            (std::vector<Options::Budget>{
                {"1s", 1}, {"2s", 2}, {"3min", 180}, {"4h", 14400}, {"500ms", 0.5}}));
  const std::optional<Options> plain = read({});
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->budgets.empty());
  EXPECT_FALSE(plain->check);
  EXPECT_FALSE(plain->help);
  // Asking for help neither ends the reading nor clears what came before it: both flags are set.
  const std::optional<Options> check = read({"--check", "--help"});
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->check);
  EXPECT_TRUE(check->help);
  // A refusal is a value: nothing is said while the line is read.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(read({"--fit", "1s,2s"}));
  EXPECT_FALSE(read({"--fit", "1s", "--check"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each form refused, and what its message says after the prefix; the usage
// line goes with every one.
struct RefusalCase {
  // The words after the program's name, which parse adds.
  std::vector<const char*> args;
  const char* why;
};

void PrintTo(const RefusalCase& k, std::ostream* os) { *os << k.why; }

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, SayWhy) {
  const std::variant<Options, Refusal> parsed = parse(GetParam().args);
  const Refusal* refusal = std::get_if<Refusal>(&parsed);
  // get_if gives null where the line was accepted, so the test must stop here rather than read
  // through it.
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->why, GetParam().why);
  EXPECT_STREQ(refusal->usage_line, usage);
}

// Several rows differ only in form: --fit with nothing after it has no time, while --fit= has an
// empty one, which is not a time. Where --fit meets --check or --watch, the message names --fit
// second, even when it was typed first.
INSTANTIATE_TEST_SUITE_P(
    Refused, Refusals,
    testing::Values(
        RefusalCase{{"--fit"}, "--fit: no time given"},
        RefusalCase{{"--fit", "1s,2s"},
                    "--fit 1s,2s: 2 times, where it takes one for all five tests or five"},
        RefusalCase{{"--fit=1s,2s,3s,4s,5s,6s"},
                    "--fit 1s,2s,3s,4s,5s,6s: 6 times, where it takes one for all five tests or "
                    "five"},
        RefusalCase{{"--fit", "1x"},
                    "--fit: not a time: \"1x\" (a number and a unit, more than 0: 500ms, 90s, "
                    "1.5min, 1h)"},
        RefusalCase{{"--fit="},
                    "--fit: not a time: \"\" (a number and a unit, more than 0: 500ms, 90s, "
                    "1.5min, 1h)"},
        RefusalCase{{"--fit", "5s,", "10s"},
                    "10s: --fit's times are separated by commas, without spaces (--fit "
                    "5s,10s,...)"},
        RefusalCase{{"--fit", "5s, 10s, 1s, 2s, 3s"},
                    "\"5s, 10s, 1s, 2s, 3s\": --fit's times are separated by commas, without "
                    "spaces (--fit 5s,10s,1s,2s,3s)"},
        RefusalCase{{"--fit", "1s", "2s"},
                    "2s: --fit's times are separated by commas, without spaces (--fit 1s,2s,...)"},
        RefusalCase{{"--fit", "1s", "--fit", "2s"}, "--fit is given twice"},
        RefusalCase{{"--bogus"}, "unknown option: --bogus"},
        RefusalCase{{"-\x01"}, "unknown option: \"-\\x01\""},
        RefusalCase{{""}, "\"\": gen-plan reads standard input (gen-plan < \"\")"},
        RefusalCase{{"in.txt"}, "in.txt: gen-plan reads standard input (gen-plan < in.txt)"},
        RefusalCase{{"run", "--watch"}, "run: the folder follows --watch (gen-plan --watch run)"},
        RefusalCase{{"a", "--check"}, "a: the folder follows --check (gen-plan --check a)"},
        RefusalCase{{"--check", "a", "b"}, "b: --check takes one folder"},
        RefusalCase{{"--watch", "a", "b"}, "b: --watch takes one folder"},
        RefusalCase{{"--check", ""}, "\"\": --check's folder is an empty name"},
        RefusalCase{{"--watch", ""}, "\"\": --watch's folder is an empty name"},
        RefusalCase{{"--check", "--check"}, "--check is given twice"},
        RefusalCase{{"--check", "--watch"},
                    "--check and --watch do not go together: --watch proves the files when gen "
                    "ends"},
        RefusalCase{{"--check", "--fit", "1s"},
                    "--check and --fit do not go together: --check reads the files gen wrote"},
        RefusalCase{{"--fit", "1s", "--watch"},
                    "--watch and --fit do not go together: --watch follows a run of gen"}));

// --check and --watch take the folder after them, where one follows that is
// no option; the working folder (empty) otherwise.
struct FolderCase {
  std::vector<const char*> args;
  bool check, watch, help;
  // Empty stands for the working folder without ambiguity, since an empty name typed after --check
  // or --watch is refused.
  std::string folder;
};

std::ostream& operator<<(std::ostream& os, const FolderCase& k) {
  for (const char* arg : k.args) os << arg << ' ';
  return os;
}

class Folders : public testing::TestWithParam<FolderCase> {};

TEST_P(Folders, FollowTheirOption) {
  const FolderCase& k = GetParam();
  const std::optional<Options> o = read(k.args);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->check, k.check);
  EXPECT_EQ(o->watch, k.watch);
  EXPECT_EQ(o->help, k.help);
  EXPECT_EQ(o->folder, k.folder);
}

// A word with a space stays one folder, -h after --watch is read as an option, and "." is kept as
// typed rather than turned into the empty name.
INSTANTIATE_TEST_SUITE_P(
    Taken, Folders,
    testing::Values(FolderCase{{"--check"}, true, false, false, ""},
                    FolderCase{{"--check", "run"}, true, false, false, "run"},
                    FolderCase{{"--watch"}, false, true, false, ""},
                    FolderCase{{"--watch", "a b"}, false, true, false, "a b"},
                    FolderCase{{"--watch", "-h"}, false, true, true, ""},
                    FolderCase{{"--check", "run", "--help"}, true, false, true, "run"},
                    FolderCase{{"-h", "--watch", "."}, false, true, true, "."}));

TEST(Options, TellTheVersion) {
  const std::optional<Options> o = read({"--version"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->version);
  EXPECT_FALSE(o->help);
  // Only the start is fixed, so the rest of the text can change without touching this test.
  EXPECT_TRUE(std::string(version).starts_with("gen-plan (gen) "));
}

}  // namespace
