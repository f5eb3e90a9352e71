// gen's whole runs: the example, the answers it writes at once, runs cut
// short or fed a piece at a time, an earlier run's files, a dead error pipe,
// the folder's lock and a run ended by std::terminate. Each run's files are
// compared with the model's.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <string>

#include "caps.h"
#include "harness.h"
#include "test_numbers.h"

namespace e2e {
namespace {

TEST_F(Gen, WritesTheExampleFiles) {
  const Result r = run(slurp(EXAMPLE_PATH));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), (Files{{".36.in", "5 5\n1 1 3 5\n"},
                            {".36.out", "178"},
                            {".37.in", "4 5\n1 1 1 5\n"},
                            {".37.out", "10"},
                            {".38.in", "5 6\n2 2 1 6\n"},
                            {".38.out", "8"},
                            {".39.in", "6 6\n1 1 6 6\n"},
                            {".39.out", "0"},
                            {".40.in", "1 3\n1 1 1 3\n"},
                            {".40.out", "0"}}));
  // Made as a shell's > makes a file: 0666 less the umask.
  for (const mode_t mask : {022, 0}) {
    clear_work();
    Child child;
    child.umask = mask;
    run(thirty, child);
    for (const auto& entry : fs::directory_iterator(work)) {
      struct stat info {};
      ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask) << entry.path().filename();
    }
  }
}

// Arguments are named as ignored, before anything is touched, and change
// nothing else: the files and the status are those of a run without them.
TEST_F(Gen, NamesIgnoredArguments) {
  Child child;
  child.argument = "input.txt";
  const std::string line =
      "gen: arguments are ignored: gen reads standard input (gen < input.txt)\n";
  Result r = run(thirty, child);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, line);
  EXPECT_EQ(files(), model(example));
  r = run("5 5 1 1 3 5\n", child);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, line + "gen: test 37: n: input ended\n");
  EXPECT_EQ(files(), model(five(first)));
  // Of several, the first is the one a user meant as the input.
  clear_work();
  child.argument = "first.txt";
  child.more.assign(1, "second.txt");
  r = run(thirty, child);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "gen: arguments are ignored: gen reads standard input (gen < first.txt)\n");
  EXPECT_EQ(files(), model(example));
  child.argument = "input.txt";
  child.more = {};
}

// Target rows 2^31 - 1 away, or more: the paths from these starts die out
// (or never start) within a few rows, so the answer is 0 at once.
TEST_F(Gen, AnswersLongSpansAtOnce) {
  const Result r =
      run("7 0 9 -4 6 2147483647\n5 0 1 -2147483648 1 2147483647\n6 0 0 0 1 2147483647\n"
          "4 7 3 -4294967301 2 2147483647\n1 0 1 1 1 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model({{7, 0, 9, -4, 6, 2147483647},
                            {5, 0, 1, -2147483648LL, 1, 2147483647},
                            {6, 0, 0, 0, 1, 2147483647},
                            {4, 7, 3, -4294967301LL, 2, 2147483647},
                            {1, 0, 1, 1, 1, 1}}));
  for (int t = first_test; t < last_test; ++t) EXPECT_EQ(files()[test_file(t, "out")], "0");
}

// Targets billions of rows away that no path can end on: off their row, or
// left of position 1. Each is answered at once, whatever the distance.
TEST_F(Gen, AnswersFarTargetsOffTheirRowAtOnce) {
  const Params tests{{1000, 0, 1, 1, 2000, 2147483647},
                     {1000, 0, 1, 1, 0, 2147483647},
                     {3, 0, 2, 1, 3, 2147483646},
                     {1000, 0, 1, 1, -5, 100000000},
                     {1, 0, 1, 1, 1, 1}};
  const Result r = run(typed(tests));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), echo(tests, {"0", "0", "0", "0", "1"}));
}

// 2^31 paths: the answer file holds their count's signed 32-bit value.
TEST_F(Gen, WritesACountOf2To31AsNegative) {
  Params tests = example;
  tests[0] = {1073741825, 0, 1, 1, 1073741824, 2};
  const Result r = run(typed(tests));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), echo(tests, {"-2147483648", "10", "8", "0", "0"}));
}

TEST_F(Gen, OverwritesItsFilesAndNothingElse) {
  const Files others{
      {"keep.txt", "keep\n"}, {".35.out", "1"}, {".41.in", "9 9\n"}, {".36.in.bak", "old"}};
  for (const auto& [name, text] : others) spill(work / name, text);
  spill(work / ".36.in", std::string(1000, 'x'));
  spill(work / ".40.out", "123456789\n");
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Files expected = model(example);
  expected.insert(others.begin(), others.end());
  EXPECT_EQ(files(), expected);
}

// Over an earlier run's files, an input file that cannot be written leaves
// its test's answer empty, and an answer that cannot be emptied leaves its
// earlier input file beside it: no pair mixes two runs. The suite's root
// runs gen as nobody, to whom a read-only file is read-only.
TEST_F(Gen, KeepsPairsWholeOverReadOnlyFiles) {
  const Files earlier = model(five({3, 9, 1, 1, 2, 3}));
  for (const auto& [name, text] : earlier) {
    spill(work / name, text);
    fs::permissions(work / name, fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::group_write |
                                     fs::perms::others_read | fs::perms::others_write);
  }
  fs::permissions(work, fs::perms::all);
  for (const char* name : {".37.in", ".38.out"})
    fs::permissions(work / name,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Child child;
  child.user = as_nobody();
  const Result r = run(thirty, child);
  if (r.status == 123) GTEST_SKIP() << "cannot run gen as another user here";
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: .37.in: Permission denied\ngen: .38.out: Permission denied\n");
  Files expected = model(example);
  expected[".37.in"] = earlier.at(".37.in");
  expected[".37.out"] = "";
  expected[".38.in"] = earlier.at(".38.in");
  expected[".38.out"] = earlier.at(".38.out");
  EXPECT_EQ(files(), expected);
}

// While gen waits for a test's values, that test's input file exists and is
// empty, and the answer of the test before it is complete.
TEST_F(Gen, InputFileIsEmptyWhileItsValuesAreAwaited) {
  const pid_t pid = start_on_pipe();
  ASSERT_GT(pid, 0);
  const auto made = [&](const char* name) {
    return within_a_minute([&] { return fs::exists(work / name); });
  };

  ASSERT_TRUE(made(".36.in"));
  EXPECT_EQ(files(), (Files{{".36.in", ""}}));
  ASSERT_TRUE(send("5 5 1 1 3 5\n"));
  ASSERT_TRUE(made(".37.in"));
  EXPECT_EQ(files(), (Files{{".36.in", "5 5\n1 1 3 5\n"}, {".36.out", "178"}, {".37.in", ""}}));
  ASSERT_TRUE(send("4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n"));
  end_input();
  const Result r = finish(pid);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));
}

struct CutShort {
  const char* name;
  std::string sent;      // what gen is given before it is stopped
  std::size_t at;        // the test in progress, from 0 for test 36
  std::string progress;  // its input file once gen is where it is stopped
};

void PrintTo(const CutShort& k, std::ostream* os) { *os << k.name; }

class CutShortRuns : public Gen, public testing::WithParamInterface<CutShort> {};

// A run stopped by Ctrl-C over an earlier run's files leaves each pair of
// files whole: this run's tests before the one in progress, that test with
// an empty answer, and the earlier run's after it. No earlier answer stands
// beside this run's input.
TEST_P(CutShortRuns, LeaveNoMixedPair) {
  const CutShort& k = GetParam();
  const Params earlier = five({3, 9, 1, 1, 2, 3});
  for (const auto& [name, text] : model(earlier)) spill(work / name, text);
  const pid_t pid = start_on_pipe();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(send(k.sent));
  const int t = first_test + static_cast<int>(k.at);
  // The file made, not merely no other text in it: slurp reads a missing
  // file as empty, which test 37's awaited values would match before gen has
  // finished test 36.
  const fs::path progress = work / test_file(t, "in");
  ASSERT_TRUE(
      within_a_minute([&] { return fs::exists(progress) && slurp(progress) == k.progress; }));
  kill(pid, SIGINT);
  const Result r = finish(pid);
  end_input();
  EXPECT_EQ(r.status, 128 + SIGINT);
  Files expected = model(earlier);
  const Files now = model(example);
  for (std::size_t i = 0; i < k.at; ++i)
    for (const char* kind : {"in", "out"}) {
      const std::string name = test_file(first_test + static_cast<int>(i), kind);
      expected[name] = now.at(name);
    }
  expected[test_file(t, "in")] = k.progress;
  expected[test_file(t, "out")] = "";
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, CutShortRuns,
                         testing::Values(
                             // While test 37's values are awaited.
                             CutShort{"AwaitingValues", "5 5 1 1 3 5\n", 1, ""},
                             // In test 38's count, which would outlast anyone.
                             CutShort{"MidCount", "5 5 1 1 3 5\n4 5 1 1 1 5\n7 0 6 1 6 40\n", 2,
                                      "7 0\n6 1 6 40\n"}),
                         [](const auto& instance) { return std::string(instance.param.name); });

struct Undelivered {
  const char* name;
  std::string input;
  const char* folder;  // a folder in the way of one file, or none
};

void PrintTo(const Undelivered& k, std::ostream* os) { *os << k.name; }

class DeadErrorPipe : public Gen, public testing::WithParamInterface<Undelivered> {};

// A message that cannot be delivered costs nothing: with standard error a
// pipe whose reader has gone, gen leaves the files and the status it leaves
// with a working one.
TEST_P(DeadErrorPipe, CostsNothing) {
  const Undelivered& k = GetParam();
  const auto prepare = [&] {
    clear_work();
    if (k.folder != nullptr) fs::create_directory(work / k.folder);
  };
  prepare();
  const Result heard = run(k.input);
  const Files left = files();
  EXPECT_NE(heard.err, "");
  prepare();
  Child child;
  child.dead_error_pipe = true;
  const Result lost = run(k.input, child);
  EXPECT_EQ(lost.status, heard.status);
  EXPECT_EQ(files(), left);
}

INSTANTIATE_TEST_SUITE_P(Messages, DeadErrorPipe,
                         testing::Values(Undelivered{"BadInput", "5 5 1 1 3 5 4 x", nullptr},
                                         Undelivered{"FolderInTheWay", thirty, ".37.out"},
                                         Undelivered{"EveryTestFails", "", ".36.in"}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The folder's lock: one run writes in a folder at a time, and where the
// folder cannot be locked, for want of read access or of locks in the file
// system, the run goes on unlocked.

// While one run counts, a second started in the same folder, here by
// another path to it, touches nothing and ends at once; once the first has
// ended, however it ended, the folder is free again.
TEST_F(Gen, OneRunPerFolder) {
  const pid_t first_run = start_on_pipe();
  ASSERT_GT(first_run, 0);
  // Test 36's count would outlast anyone.
  ASSERT_TRUE(send("7 0 6 1 6 40\n"));
  // Test 36's answer file is made after its input file is whole, once the
  // memory ceiling is read: the folder is as the count leaves it only when
  // both are there.
  ASSERT_TRUE(within_a_minute(
      [&] { return slurp(work / ".36.in") == "7 0\n6 1 6 40\n" && fs::exists(work / ".36.out"); }));
  const Files during = files();
  ASSERT_EQ(during.at(".36.in"), "7 0\n6 1 6 40\n");

  const fs::path link = root / "link";
  fs::create_directory_symlink(work, link);
  Child child;
  child.folder = link.c_str();
  const Result second = run(thirty, child);
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.err, "gen: another gen is writing in this folder\n");
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(files(), during);

  // The same by a bind mount, where one can be made.
  const fs::path bound = root / "bound";
  fs::create_directory(bound);
  child.folder = bound.c_str();
  child.bind_work = true;
  const Result bound_run = run(thirty, child);
  if (bound_run.status != 125) {
    EXPECT_EQ(bound_run.status, 2);
    EXPECT_EQ(bound_run.err, "gen: another gen is writing in this folder\n");
    EXPECT_EQ(files(), during);
  }
  child.folder = link.c_str();
  child.bind_work = false;

  kill(first_run, SIGKILL);
  finish(first_run);
  end_input();
  const Result after = run(thirty, child);
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(files(), model(example));
  // The rest ran; the bind mount's part could not.
  if (bound_run.status == 125)
    GTEST_SKIP() << "no bind mount of gen's own here, so a second run by one was not tried: "
                 << bound_run.err;
}

// A folder gen may write but not read cannot be opened to be locked; the run
// goes on.
TEST_F(Gen, RunsUnlockedInAFolderItCannotRead) {
  fs::permissions(work, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                            fs::perms::group_exec | fs::perms::others_write |
                            fs::perms::others_exec);
  Child child;
  child.user = as_nobody();
  const Result r = run(thirty, child);
  if (r.status == 123) GTEST_SKIP() << "cannot run gen as another user here";
  fs::permissions(work, fs::perms::all);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));
}

#ifdef FAULTS_PATH
// On a file system without locks the run goes on unlocked, and the folder
// it could not lock is not kept open: the standard streams and the file
// being made take all four descriptors it may have.
TEST_F(Gen, RunsUnlockedOnAFileSystemWithoutLocks) {
  Child child;
  child.fault = "flock";
  child.descriptors = 4;
  const Result r = run(thirty, child);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));
}
#endif

struct Terminated {
  const char* name;
  const char* program;  // GEN_PATH or GEN_PLAN_PATH
  const char* fault;    // GEN_FAULT, for tests/alloc_faults.cpp
  std::string input, err;
  int status;
  Files left;  // gen's files; gen-plan leaves none
};

void PrintTo(const Terminated& k, std::ostream* os) { *os << k.name; }

class Terminates : public Gen, public testing::WithParamInterface<Terminated> {};

// A run that ends by std::terminate ends with one line and a status, never
// by a signal: memory exhausted (status 2) where an allocation failed, even
// the one for the exception that says so; an internal error of the
// program's own (status 70), with what the exception says, for any other
// exception that no handler takes. The files written so far stay whole.
TEST_P(Terminates, NamesWhyTheRunEnded) {
  if (sanitizer_descriptors() > 0) GTEST_SKIP() << "a sanitizer's allocator stands in for malloc";
#ifndef ALLOC_FAULTS_PATH
  GTEST_SKIP() << "no allocation faults on this system";
#endif
  const Terminated& k = GetParam();
  Child child;
  child.program = k.program;
  child.fault = k.fault;
  const Result r = run(k.input, child);
  EXPECT_EQ(r.status, k.status);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), k.left);
}

// A walk of 100,000 rows takes 1.6 MB, where no allocation before it
// takes more than 100,000 bytes.
const Params walk_after_example{one_path(100000), example[1], example[2], example[3], example[4]};
const Files walk_begun{{".36.in", "100000 0\n1 -100000 50000 -1\n"}, {".36.out", ""}};

INSTANTIATE_TEST_SUITE_P(
    Runs, Terminates,
    testing::Values(
        // From the first call on, not even the exception can be allocated.
        Terminated{"NoMemoryAtAll", GEN_PATH, "alloc=1", thirty, "gen: memory exhausted\n", 2, {}},
        // From the second, std::bad_alloc is thrown from the emergency
        // reserve and reaches std::terminate before gen's own handler.
        Terminated{
            "MemoryExhausted", GEN_PATH, "alloc=2", thirty, "gen: memory exhausted\n", 2, {}},
        Terminated{"PlanNoMemoryAtAll",
                   GEN_PLAN_PATH,
                   "alloc=1",
                   thirty,
                   "gen-plan: memory exhausted\n",
                   2,
                   {}},
        Terminated{"PlanMemoryExhausted",
                   GEN_PLAN_PATH,
                   "alloc=2",
                   thirty,
                   "gen-plan: memory exhausted\n",
                   2,
                   {}},
        Terminated{"InternalError", GEN_PATH, "alloc-throw=100000", typed(walk_after_example),
                   "gen: internal error: a fault planted in malloc\n", 70, walk_begun},
        Terminated{"InternalErrorOfUnknownType", GEN_PATH, "alloc-throw-int=100000",
                   typed(walk_after_example), "gen: internal error: an exception of unknown type\n",
                   70, walk_begun},
        // gen-plan's timing lays out walks of up to 1 MiB of rows.
        Terminated{"PlanInternalError",
                   GEN_PLAN_PATH,
                   "alloc-throw=100000",
                   thirty,
                   "gen-plan: internal error: a fault planted in malloc\n",
                   70,
                   {}}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace e2e
