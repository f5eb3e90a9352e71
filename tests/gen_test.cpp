// gen end to end, run as a user runs it: in a fresh temporary directory, with
// standard input from a file or a pipe. Every file it leaves is compared byte
// for byte with a model built on the reference counter, and its exit status,
// standard output and standard error are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "address_limit.h"
#include "paths.h"
#include "reference.h"

namespace fs = std::filesystem;

namespace {

constexpr long long max64 = std::numeric_limits<long long>::max();
constexpr long long min64 = std::numeric_limits<long long>::min();

// n m a b c d for each of tests 36 to 40.
using Params = std::vector<std::array<long long, 6>>;
using Files = std::map<std::string, std::string>;

constexpr std::array<long long, 6> zero{0, 0, 0, 0, 0, 0};
constexpr std::array<long long, 6> first{5, 5, 1, 1, 3, 5};
const Params example{
    first, {4, 5, 1, 1, 1, 5}, {5, 6, 2, 2, 1, 6}, {6, 6, 1, 1, 6, 6}, {1, 3, 1, 1, 1, 3}};

// The ten files gen should leave for these parameters.
Files model(const Params& tests) {
  Files files;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const auto& p = tests[i];
    const std::string t = "." + std::to_string(36 + i);
    files[t + ".in"] = std::to_string(p[0]) + " " + std::to_string(p[1]) + "\n" +
                       std::to_string(p[2]) + " " + std::to_string(p[3]) + " " +
                       std::to_string(p[4]) + " " + std::to_string(p[5]) + "\n";
    n = p[0];
    c = p[4];
    d = p[5];
    files[t + ".out"] =
        std::to_string(reference(static_cast<std::int32_t>(p[2]), static_cast<std::int32_t>(p[3])));
  }
  return files;
}

std::string slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void spill(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Result {
  int status;
  std::string out, err;
};

class Gen : public testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "gen-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    root = dir;
    work = root / "work";
    fs::create_directory(work);
  }
  void TearDown() override { fs::remove_all(root); }

  // Starts gen in the work directory with standard input from fd, in a few
  // hundred MB of address space, and with the standard descriptors in
  // `closed` (bit 0 for input, 1 for output, 2 for error) closed. With
  // `empty_dev`, gen sees an empty /dev, in a mount namespace of its own;
  // where that is not allowed, the child ends with status 125.
  pid_t start(int fd, unsigned closed = 0, bool empty_dev = false) {
    const std::string out = (root / "stdout").string(), err = (root / "stderr").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (o < 0 || e < 0 || dup2(fd, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
          chdir(work.c_str()) != 0)
        _exit(126);
      if (fd > 2) close(fd);
      for (int std_fd = 0; std_fd <= 2; ++std_fd)
        if (closed & (1u << std_fd)) close(std_fd);
      if (empty_dev && (unshare(CLONE_NEWNS) != 0 ||
                        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0))
        _exit(125);
      limit_address_space(256ULL << 20);
      execl(GEN_PATH, "gen", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  Result finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            slurp(root / "stdout"), slurp(root / "stderr")};
  }

  Result run_from(const fs::path& input, unsigned closed = 0, bool empty_dev = false) {
    const int fd = open(input.c_str(), O_RDONLY);
    const pid_t pid = start(fd, closed, empty_dev);
    close(fd);
    return finish(pid);
  }

  Result run(const std::string& input, unsigned closed = 0, bool empty_dev = false) {
    spill(root / "stdin", input);
    return run_from(root / "stdin", closed, empty_dev);
  }

  // What the work directory holds: file contents, links and directories.
  Files files() const {
    Files seen;
    for (const auto& entry : fs::directory_iterator(work)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_symlink())
        seen[name] = "-> " + fs::read_symlink(entry.path()).string();
      else if (entry.is_directory())
        seen[name] = "<directory>";
      else
        seen[name] = slurp(entry.path());
    }
    return seen;
  }

  fs::path root, work;
};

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
  for (int t = 36; t <= 39; ++t) EXPECT_EQ(files()["." + std::to_string(t) + ".out"], "0");
}

struct Reading {
  const char* name;
  std::string input;
  Params tests;  // what the parameters hold after each test's reads
  std::string err;
  int status;
  unsigned closed = 0;  // standard streams closed at the start, as Gen::start takes them
};

void PrintTo(const Reading& k, std::ostream* os) { *os << k.name; }

class Reads : public Gen, public testing::WithParamInterface<Reading> {};

TEST_P(Reads, FollowTheStreamRules) {
  const Reading& k = GetParam();
  const Result r = run(k.input, k.closed);
  EXPECT_EQ(r.status, k.status);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), model(k.tests));
}

// The same parameters for all five tests, as after a failure in test 36.
Params five(const std::array<long long, 6>& p) { return {p, p, p, p, p}; }

const std::string thirty = "5 5 1 1 3 5\n4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3";

INSTANTIATE_TEST_SUITE_P(
    Input, Reads,
    testing::Values(
        Reading{"Empty", "", five(zero), "gen: test 36: n: input ended\n", 1},
        // Later tests keep what the parameters hold.
        Reading{"OneTest", "5 5 1 1 3 5\n", five(first), "gen: test 37: n: input ended\n", 1},
        Reading{
            "EndsMidTest",
            "5 5 1 1 3 5\n4 5 1",
            {first, {4, 5, 1, 1, 3, 5}, {4, 5, 1, 1, 3, 5}, {4, 5, 1, 1, 3, 5}, {4, 5, 1, 1, 3, 5}},
            "gen: test 37: b: input ended\n",
            1},
        // A non-number reads as 0, and nothing after it is read.
        Reading{
            "NotAnInteger",
            "5 5 1 1 3 5\n4 x 1 1 1 5\n",
            {first, {4, 0, 1, 1, 3, 5}, {4, 0, 1, 1, 3, 5}, {4, 0, 1, 1, 3, 5}, {4, 0, 1, 1, 3, 5}},
            "gen: test 37: m: not an integer: \"x\"\n",
            1},
        Reading{"TargetNotAnInteger", "5 5 1 1 x 5\n", five({5, 5, 1, 1, 0, 0}),
                "gen: test 36: c: not an integer: \"x\"\n", 1},
        Reading{"LoneSignAtEnd", "5 5 1 1 3 -", five({5, 5, 1, 1, 3, 0}),
                "gen: test 36: d: not an integer: \"-\"\n", 1},
        // Out of range reads as the nearest 64-bit limit.
        Reading{"TooLarge", "99999999999999999999 5 1 1 3 5\n", five({max64, 0, 0, 0, 0, 0}),
                "gen: test 36: n: out of range: \"99999999999999999999\"\n", 1},
        Reading{"TooSmall",
                "5 5 1 1 3 5 4 5 -99999999999999999999 1 1 5",
                {first,
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5}},
                "gen: test 37: a: out of range: \"-99999999999999999999\"\n",
                1},
        Reading{"TooLargeAtEnd", "1 5 1 1 1 99999999999999999999", five({1, 5, 1, 1, 1, max64}),
                "gen: test 36: d: out of range: \"99999999999999999999\"\n", 1},
        // Layout does not matter; a plus sign is accepted; the 31st value on
        // is never read.
        Reading{"FreeLayout",
                "+5\t5\n1\n\n1 3 5   4 5 1 1 1 5 5 6 2 2 1 6\r\n6 6 1 1 6 6 1 3 1 1 1 3 junk 7\n",
                example, "", 0},
        Reading{"NoFinalLineEnd", thirty, example, "", 0},
        // Negative values are echoed; m never changes the count; a and b
        // beyond 32 bits are shown whole and counted by their low 32 bits.
        Reading{"WideAndNegativeValues",
                "3 -1 1 -2 2 -1  4 9223372036854775807 1 1 1 5  5 9 4294967297 1 3 5\n"
                "5 0 2 -4294967294 1 6  -3 -7 -1 -2 5 -1\n",
                {{{3, -1, 1, -2, 2, -1}},
                 {{4, max64, 1, 1, 1, 5}},
                 {{5, 9, 4294967297, 1, 3, 5}},
                 {{5, 0, 2, -4294967294, 1, 6}},
                 {{-3, -7, -1, -2, 5, -1}}},
                "",
                0}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused value is quoted from where its read began to the next white
// space, so that the typo shows, even where the stream took the start of the
// word as the value before.
INSTANTIATE_TEST_SUITE_P(
    Refused, Reads,
    testing::Values(
        Reading{"Fraction", "5 5.5 1 1 3 5\n", five({5, 5, 0, 0, 0, 0}),
                "gen: test 36: a: not an integer: \".5\"\n", 1},
        Reading{"HexPrefix", "0x5 5 1 1 3 5\n", five(zero),
                "gen: test 36: m: not an integer: \"x5\"\n", 1},
        Reading{"WordEndsAtTab", "5 5 1 one\t3 5\n", five({5, 5, 1, 0, 0, 0}),
                "gen: test 36: b: not an integer: \"one\"\n", 1},
        Reading{"OutOfRangeWithTail", "99999999999999999999x 5 1 1 3 5\n",
                five({max64, 0, 0, 0, 0, 0}),
                "gen: test 36: n: out of range: \"99999999999999999999x\"\n", 1},
        // A UTF-8 byte order mark, as Windows editors write one.
        Reading{"ByteOrderMark", "\xEF\xBB\xBF" + thirty, five(zero),
                "gen: test 36: n: not an integer: \"\\xEF\\xBB\\xBF5\"\n", 1},
        Reading{"QuoteBackslashAndControl", "5 5 1 1 \"\\\x7F\x01\n", five({5, 5, 1, 1, 0, 0}),
                "gen: test 36: c: not an integer: \"\\\"\\\\\\x7F\\x01\"\n", 1},
        // Forty characters are quoted whole; a longer word is cut there.
        Reading{"FortyCharacters", "5 5 1 1 3 " + std::string(40, 'y'), five({5, 5, 1, 1, 3, 0}),
                "gen: test 36: d: not an integer: \"" + std::string(40, 'y') + "\"\n", 1},
        Reading{"LongWord", "5 5 1 1 3 " + std::string(41, 'y') + " 4 5", five({5, 5, 1, 1, 3, 0}),
                "gen: test 36: d: not an integer: \"" + std::string(40, 'y') + "\"...\n", 1},
        Reading{"LongNumber", std::string(1000, '9') + "\n", five({max64, 0, 0, 0, 0, 0}),
                "gen: test 36: n: out of range: \"" + std::string(40, '9') + "\"...\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// No data file takes the number of a closed standard stream: a closed input
// reads as empty and is named, and messages to a closed error stream are
// dropped, with the exit status still telling. The last field is which
// streams are closed: 1 input, 2 output, 4 error.
INSTANTIATE_TEST_SUITE_P(ClosedStreams, Reads,
                         testing::Values(Reading{"Input", thirty, five(zero),
                                                 "gen: standard input is closed\n", 1, 1},
                                         Reading{"Output", thirty, example, "", 0, 2},
                                         Reading{"ErrorWithBadInput", "5 x 1 1 3 5\n",
                                                 five({5, 0, 0, 0, 0, 0}), "", 1, 4},
                                         Reading{"ErrorWithGoodInput", thirty, example, "", 0, 4},
                                         Reading{"InputAndError", thirty, five(zero), "", 1, 5},
                                         Reading{"All", thirty, five(zero), "", 1, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no /dev/null to fill a closed stream from, gen stops before it opens
// any file, since a data file would take the closed stream's number.
TEST_F(Gen, StopsWhenAClosedStreamCannotBeFilled) {
  const Result r = run(thirty, 1, true);
  if (r.status == 125) GTEST_SKIP() << "no mount namespace here (needs root)";
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: /dev/null: No such file or directory\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), Files{});
}

TEST_F(Gen, ReportsUnreadableInput) {
  const Result r = run_from(work);  // a directory
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gen: test 36: n: Is a directory\n");
  EXPECT_EQ(files(), model(five(zero)));
}

struct Blocked {
  const char* name;
  const char* file;  // made a directory, or a link to a full device
  bool directory;
  std::string err;
};

void PrintTo(const Blocked& k, std::ostream* os) { *os << k.name; }

class Writes : public Gen, public testing::WithParamInterface<Blocked> {};

// A file that cannot be written is named with the system's reason; every
// other file is written as usual, and the exit status is 2.
TEST_P(Writes, ReportTheFileAndGoOn) {
  const Blocked& k = GetParam();
  Files expected = model(example);
  if (k.directory) {
    fs::create_directory(work / k.file);
    expected[k.file] = "<directory>";
  } else {
    fs::create_symlink("/dev/full", work / k.file);
    expected[k.file] = "-> /dev/full";
  }
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Writes,
                         testing::Values(Blocked{"InputFileIsDirectory", ".36.in", true,
                                                 "gen: .36.in: Is a directory\n"},
                                         Blocked{"AnswerFileIsDirectory", ".39.out", true,
                                                 "gen: .39.out: Is a directory\n"},
                                         Blocked{"InputFileOnFullDisk", ".37.in", false,
                                                 "gen: .37.in: No space left on device\n"},
                                         Blocked{"AnswerFileOnFullDisk", ".38.out", false,
                                                 "gen: .38.out: No space left on device\n"},
                                         Blocked{"LastAnswerOnFullDisk", ".40.out", false,
                                                 "gen: .40.out: No space left on device\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gen, FileFailureOutranksReadFailure) {
  fs::create_directory(work / ".36.in");
  const Result r = run("5 5 1 1 3 5\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: .36.in: Is a directory\ngen: test 37: n: input ended\n");
  Files expected = model(five(first));
  expected[".36.in"] = "<directory>";
  EXPECT_EQ(files(), expected);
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

// While gen waits for a test's values, that test's input file exists and is
// empty, and the answer of the test before it is complete.
TEST_F(Gen, InputFileIsEmptyWhileItsValuesAreAwaited) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = start(pipe_fds[0]);
  close(pipe_fds[0]);
  const auto await = [&](const char* name) {
    for (int i = 0; i < 10000 && !fs::exists(work / name); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return fs::exists(work / name);
  };
  const auto send = [&](const std::string& text) {
    ASSERT_EQ(write(pipe_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };

  ASSERT_TRUE(await(".36.in"));
  EXPECT_EQ(files(), (Files{{".36.in", ""}}));
  send("5 5 1 1 3 5\n");
  ASSERT_TRUE(await(".37.in"));
  EXPECT_EQ(files(), (Files{{".36.in", "5 5\n1 1 3 5\n"}, {".36.out", "178"}, {".37.in", ""}}));
  send("4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n");
  close(pipe_fds[1]);
  const Result r = finish(pid);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));
}

}  // namespace
