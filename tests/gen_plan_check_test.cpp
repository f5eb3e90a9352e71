// gen-plan --check run as a user runs it, beside gen-plan's other options
// (gen_plan_command_test.cpp): on the folder gen leaves, on gen.exe's CR LF
// files, on each fault a folder can hold, one at a time, and on counts past
// 2^32 and 10^15. Every file is compared byte for byte before and after
// (the check writes none), and standard input is left unread.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "harness.h"
#include "reference.h"
#include "test_numbers.h"

namespace e2e {
namespace {

// The example's five lines, each right, and the run's.
const std::vector<std::string> example_right{
    "test 36: .36.in 5 5 1 1 3 5, .36.out 178: right",
    "test 37: .37.in 4 5 1 1 1 5, .37.out 10: right",
    "test 38: .38.in 5 6 2 2 1 6, .38.out 8: right",
    "test 39: .39.in 6 6 1 1 6 6, .39.out 0: right",
    "test 40: .40.in 1 3 1 1 1 3, .40.out 0: right",
};

// The example's lines with test t's replaced, and the run's line.
std::string lines_with(int t, const std::string& line, const std::string& total) {
  std::string text;
  for (int i = first_test; i <= last_test; ++i)
    text += (i == t ? line : example_right[static_cast<std::size_t>(i - first_test)]) + "\n";
  return text + total + "\n";
}

class Check : public Gen {
 protected:
  Check() : Gen(GEN_PLAN_PATH) {}

  // gen-plan --check in the work folder, standard input a file it must
  // leave unread; the folder must be as it was.
  Result check(Child child = {}) {
    const Files before = files();
    spill(root / "stdin", thirty);
    const int fd = open((root / "stdin").c_str(), O_RDONLY);
    child.more.insert(child.more.begin(), "--check");
    const Result r = finish(start(fd, child));
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << "standard input was read";
    close(fd);
    EXPECT_EQ(files(), before);
    return r;
  }
};

// What gen leaves is right, status 0, and nothing on standard error.
TEST_F(Check, ProvesTheFilesGenWrote) {
  Child gen;
  gen.program = GEN_PATH;
  ASSERT_EQ(run(thirty, gen).status, 0);
  const Result r = check();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines_with(0, "", "all five tests right"));
  EXPECT_EQ(r.err, "");
}

// gen.exe's input files end their lines with CR LF; the values are the same.
TEST_F(Check, TakesCrLfInputFiles) {
  Files crlf = model(example);
  for (auto& [name, text] : crlf) {
    if (!name.ends_with(".in")) continue;
    std::string with_cr;
    for (const char ch : text) with_cr += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    text = with_cr;
  }
  lay_out(work, crlf);
  const Result r = check();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines_with(0, "", "all five tests right"));
  EXPECT_EQ(r.err, "");
}

// Answers far past 32 bits and past 10^15, right; one whose count would
// take rows too wide, not checked (status 1).
TEST_F(Check, CountsPast32BitsAnd10To15) {
  lay_out(work, example_with({{7, 0, 6, 1, 6, 22},
                              {4294967296, 0, 1, 1, 100000, 4},
                              {4294967296, 0, 1, 1, 1073741824, 4}},
                             {"-1965732768", "736756800", "5"}));
  const Result r = check();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "test 36: .36.in 7 0 6 1 6 22, .36.out -1965732768: right\n"
            "test 37: .37.in 4294967296 0 1 1 100000 4, .37.out 736756800: right\n"
            "test 38: .38.in 4294967296 0 1 1 1073741824 4, .38.out 5: not checked: counting it "
            "modulo 2^64 takes rows of 1,073,741,825 cells (at most 524,288 are kept)\n" +
                example_right[3] + "\n" + example_right[4] + "\n" +
                "1 of five tests not checked\n");
  EXPECT_EQ(r.err, "");
}

// One fault in the example's files: what stands at a name ("<none>" for
// nothing, "<directory>", "<fifo>", "<unreadable>" for a file its reader
// may not read), the line the check gives its test, the run's line and
// the status.
struct Fault {
  const char* name;
  std::string file, content;
  int test;
  std::string line, total;
  int status;
};

std::ostream& operator<<(std::ostream& os, const Fault& k) { return os << k.name; }

class Faults : public Check, public testing::WithParamInterface<Fault> {};

TEST_P(Faults, AreNamedByTheirFile) {
  const Fault& k = GetParam();
  Files files = model(example);
  files.erase(k.file);
  lay_out(work, files);
  Child child;
  const fs::path at = work / k.file;
  int opened = -1;  // an inotify watch for opens of a FIFO at the name
  if (k.content == "<directory>") {
    fs::create_directory(at);
  } else if (k.content == "<fifo>") {
    // Never opened, as an inotify watch sees: opening a FIFO could wait, or
    // wake a writer waiting on it.
    ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
    opened = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(opened, at.c_str(), IN_OPEN), 0);
  } else if (k.content == "<unreadable>") {
    spill(at, model(example).at(k.file));
    fs::permissions(at, fs::perms::none);
    // Root reads any file: the check runs as nobody then.
    if (geteuid() == 0) {
      child.user = as_nobody();
      fs::permissions(work, fs::perms::all);
    }
  } else if (k.content != "<none>") {
    spill(at, k.content);
  }
  const Result r = check(child);
  if (r.status == 123) GTEST_SKIP() << "cannot run gen-plan as another user here";
  EXPECT_EQ(r.out, lines_with(k.test, k.line, k.total));
  EXPECT_EQ(r.status, k.status);
  EXPECT_EQ(r.err, "");
  if (opened >= 0) {
    char event[sizeof(inotify_event) + NAME_MAX + 1];
    EXPECT_LT(read(opened, event, sizeof event), 0) << "gen-plan opened it";
    close(opened);
  }
}

const std::string one_wrong = "1 of five tests wrong";

INSTANTIATE_TEST_SUITE_P(
    Check, Faults,
    testing::Values(
        Fault{"AnswerDiffers", ".38.out", "9", 38, "test 38: .38.out holds 9, where the count is 8",
              one_wrong, 1},
        Fault{"AnswerOfAnotherTest", ".36.out", "10", 36,
              "test 36: .36.out holds 10, where the count is 178", one_wrong, 1},
        Fault{"AnswerEmpty", ".39.out", "", 39,
              "test 39: .39.out is empty, where the count is 0: gen did not finish this test (a "
              "run cut short, or a walk refused for memory)",
              one_wrong, 1},
        Fault{"AnswerMissing", ".40.out", "<none>", 40,
              "test 40: .40.out is missing, where the count is 0: a run cut short", one_wrong, 1},
        Fault{"AnswerWithALineEnd", ".37.out", "10\n", 37,
              "test 37: .37.out holds 10 and a line end, where gen writes 10 alone", one_wrong, 1},
        Fault{"AnswerOtherBytes", ".37.out", "1O", 37,
              "test 37: .37.out holds \"1O\", where gen writes 10", one_wrong, 1},
        Fault{"InputMissing", ".36.in", "<none>", 36, "test 36: .36.in is missing", one_wrong, 1},
        Fault{"InputEmpty", ".40.in", "", 40,
              "test 40: .40.in is empty: a run cut short while gen waited for its values",
              one_wrong, 1},
        Fault{"InputCutShort", ".36.in", "5 5\n1 1 3", 36,
              "test 36: .36.in is cut short: \"5 5\\n1 1 3\"", one_wrong, 1},
        Fault{"InputValueDoesNotRead", ".37.in", "4 5\n1 l 1 5\n", 37,
              "test 37: .37.in: b: not an integer: \"l\"", one_wrong, 1},
        Fault{"InputExtraText", ".38.in", "5 6\n2 2 1 6\n5 6\n", 38,
              "test 38: .38.in: extra text after its last line: \"5 6\\n\"", one_wrong, 1},
        Fault{"InputEdited", ".38.in", "5 6\n2 2 2 6\n", 38,
              "test 38: .38.out holds 8, where the count is " +
                  std::to_string(reference(TestValues{5, 6, 2, 2, 2, 6})),
              one_wrong, 1},
        Fault{"AFolder", ".36.in", "<directory>", 36, "test 36: .36.in: not a regular file",
              "1 of five tests not checked", 2},
        Fault{"AFifo", ".38.out", "<fifo>", 38,
              "test 38: .38.in 5 6 2 2 1 6, .38.out: not a regular file",
              "1 of five tests not checked", 2},
        Fault{"Unreadable", ".39.out", "<unreadable>", 39,
              "test 39: .39.in 6 6 1 1 6 6, .39.out: Permission denied",
              "1 of five tests not checked", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A full standard output is named, status 2, as for a plan.
TEST_F(Check, NamesAFullStandardOutput) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  lay_out(work, model(example));
  Child child;
  child.output = "/dev/full";
  const Result r = check(child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen-plan: standard output: No space left on device\n");
}

}  // namespace
}  // namespace e2e
