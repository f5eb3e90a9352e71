// The watcher's figures on their own: the share of a core from CPU and wall
// samples, the percent from CPU time against the forecast, and where a run
// is from its files' times, each checked to the figure on stand-in samples.
// Arithmetic alone; the watcher's lines are in tests/watch_test.cpp.
#include "progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "run_point.h"
#include "test_numbers.h"

namespace {

// The share of a core: CPU time over wall time across the last seconds, a
// whole core until they span one.
TEST(CoreShare, FollowsTheLastSeconds) {
  CoreShare s;
  s.add(0, 0);
  s.add(0.5, 0.1);
  EXPECT_EQ(s.share(), 1);
  for (int i = 2; i <= 40; ++i) s.add(0.25 * i, 0.25 * i * 0.5);
  EXPECT_NEAR(s.share(), 0.5, 1e-9);
  // A crowd comes: 2.5 s in, the last 3 s hold half a second of the old
  // share; past the span, the share is the new one.
  double cpu = 5;
  for (int i = 41; i <= 50; ++i) s.add(0.25 * i, cpu += 0.25 * 0.25);
  EXPECT_NEAR(s.share(), (2.5 * 0.25 + 0.5 * 0.5) / 3, 1e-9);
  for (int i = 51; i <= 60; ++i) s.add(0.25 * i, cpu += 0.25 * 0.25);
  EXPECT_NEAR(s.share(), 0.25, 1e-9);
}

struct PercentCase {
  double spent, foreseen;
  int percent;
};

std::ostream& operator<<(std::ostream& os, const PercentCase& k) {
  return os << k.spent << " s of " << k.foreseen << " s";
}

class Percents : public testing::TestWithParam<PercentCase> {};

TEST_P(Percents, AreTheCpuTimesShare) {
  const PercentCase& k = GetParam();
  EXPECT_EQ((Progress{k.spent, k.foreseen, 1, 0}.percent()), k.percent);
}

INSTANTIATE_TEST_SUITE_P(Watch, Percents,
                         testing::Values(PercentCase{0, 10, 0}, PercentCase{0.99, 10, 9},
                                         PercentCase{1, 10, 10}, PercentCase{4.5, 10, 45},
                                         PercentCase{9.99, 10, 99}, PercentCase{10, 10, 99},
                                         PercentCase{30, 10, 99}));

// Where gen is, from its files' times: name, written, empty. The ten files
// of an earlier run at time -100 lie under this run's, which begins at 0.
struct PointCase {
  const char* name;
  std::map<std::string, FileLook> files;
  int test;
  RunPoint::Stage stage;
  std::vector<int> unanswered;
};

std::ostream& operator<<(std::ostream& os, const PointCase& k) { return os << k.name; }

std::map<std::string, FileLook> earlier_and(std::map<std::string, FileLook> now) {
  for (int t = first_test; t <= last_test; ++t)
    for (const char* kind : {"in", "out"})
      now.emplace(run_file(t, kind), FileLook{true, false, -100});
  return now;
}

class Points : public testing::TestWithParam<PointCase> {};

TEST_P(Points, ComeFromTheFilesTimes) {
  const PointCase& k = GetParam();
  const RunPoint p = run_point(
      [&](const std::string& name) {
        const auto found = k.files.find(name);
        return found == k.files.end() ? FileLook{} : found->second;
      },
      [](int) { return true; });
  EXPECT_EQ(p.test, k.test);
  EXPECT_EQ(p.stage, k.stage);
  EXPECT_EQ(p.unanswered, k.unanswered);
}

using Stage = RunPoint::Stage;

INSTANTIATE_TEST_SUITE_P(
    Watch, Points,
    testing::Values(PointCase{"NoFiles", {}, 36, Stage::values, {}},
                    // Test 36's files have no earlier file to be newer than: an earlier
                    // run's read as done, which the watcher only asks of a gen running.
                    PointCase{"EarlierRunOnly", earlier_and({}), 41, Stage::done, {}},
                    PointCase{
                        "CountingFirst",
                        earlier_and({{".36.in", {true, false, 0}}, {".36.out", {true, true, 0.1}}}),
                        36,
                        Stage::counting,
                        {}},
                    // Test 36 answered; 37's earlier answer emptied, its input file not
                    // yet written: its values are awaited, whatever the earlier run left.
                    PointCase{"BetweenTests",
                              earlier_and({{".36.in", {true, false, 0}},
                                           {".36.out", {true, false, 5}},
                                           {".37.out", {true, true, 5}}}),
                              37,
                              Stage::values,
                              {}},
                    PointCase{"AWalkRefused",
                              earlier_and({{".36.in", {true, false, 0}},
                                           {".36.out", {true, false, 5}},
                                           {".37.in", {true, false, 5}},
                                           {".37.out", {true, true, 5}},
                                           {".38.in", {true, false, 5.1}},
                                           {".38.out", {true, true, 5.1}}}),
                              38,
                              Stage::counting,
                              {37}},
                    PointCase{"AllAnswered",
                              {{".36.in", {true, false, 0}},
                               {".36.out", {true, false, 1}},
                               {".37.in", {true, false, 1}},
                               {".37.out", {true, false, 2}},
                               {".38.in", {true, false, 2}},
                               {".38.out", {true, false, 3}},
                               {".39.in", {true, false, 3}},
                               {".39.out", {true, false, 4}},
                               {".40.in", {true, false, 4}},
                               {".40.out", {true, false, 4}}},
                              41,
                              Stage::done,
                              {}}),
    [](const testing::TestParamInfo<PointCase>& k) { return k.param.name; });

}  // namespace
