// gen-plan's command line read as values: the times --fit takes, each unit
// to the second and every form it refuses, and the five times it keeps for
// the tests. What a refusal says is run end to end in
// tests/gen_plan_command_test.cpp.
#include "plan_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Time {
  const char* text;
  std::optional<double> seconds;
};

void PrintTo(const Time& k, std::ostream* os) { *os << '"' << k.text << '"'; }

class Times : public testing::TestWithParam<Time> {};

TEST_P(Times, ReadAsTheirUnitSays) {
  const std::optional<double> got = seconds_of(GetParam().text);
  ASSERT_EQ(got.has_value(), GetParam().seconds.has_value());
  if (got) {
    EXPECT_DOUBLE_EQ(*got, *GetParam().seconds);
  }
}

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

std::optional<Options> read(std::vector<const char*> args) {
  args.insert(args.begin(), "gen-plan");
  return options(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

// One time stands for all five tests; five are kept in order, as given.
TEST(Options, KeepATimeForEachTest) {
  const std::optional<Options> one = read({"--fit", "1h"});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->budgets, std::vector<double>(5, 3600));
  EXPECT_EQ(one->times, std::vector<std::string>(5, "1h"));
  const std::optional<Options> five = read({"--fit=1s,2s,3min,4h,500ms"});
  ASSERT_TRUE(five);
  EXPECT_EQ(five->budgets, (std::vector<double>{1, 2, 180, 14400, 0.5}));
  EXPECT_EQ(five->times, (std::vector<std::string>{"1s", "2s", "3min", "4h", "500ms"}));
  const std::optional<Options> plain = read({});
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->budgets.empty());
  EXPECT_FALSE(plain->check);
  EXPECT_FALSE(plain->help);
  const std::optional<Options> check = read({"--check", "--help"});
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->check);
  EXPECT_TRUE(check->help);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(read({"--fit", "1s,2s"}));
  EXPECT_FALSE(read({"--fit", "1s", "--check"}));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("usage: gen-plan"), std::string::npos);
}

// --check and --watch take the folder after them, where one follows that is
// no option; the working folder (empty) otherwise.
struct FolderCase {
  std::vector<const char*> args;
  bool check, watch, help;
  std::string folder;
};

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
  EXPECT_TRUE(std::string(version).starts_with("gen-plan (gen) "));
}

}  // namespace
