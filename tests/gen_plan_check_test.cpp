// gen-plan --check run as a user runs it, beside gen-plan's other options
// (gen_plan_command_test.cpp): on the folder gen leaves, on gen.exe's CR LF
// files, on each fault a folder can hold, one at a time, and on counts past
// 2^32 and 10^15. Every file is compared byte for byte before and after
// (the check writes none), and standard input is left unread.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "caps.h"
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

// What a set of files holds at a name: "<dangling>" a link into a folder
// that is not there, "<directory>" a folder, or the bytes.
void place(const fs::path& at, const std::string& content) {
  if (content == "<dangling>")
    fs::create_symlink(fs::path("gone") / at.filename(), at);
  else if (content == "<directory>")
    fs::create_directory(at);
  else
    spill(at, content);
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

// Answers far past 32 bits and past 10^15, right, one of them row 4's
// middle cell of rows 2^31 long, counted in closed form.
TEST_F(Check, CountsPast32BitsAnd10To15) {
  lay_out(work, example_with({{7, 0, 6, 1, 6, 22},
                              {4294967296, 0, 1, 1, 100000, 4},
                              {4294967296, 0, 1, 1, 1073741824, 4}},
                             {"-1965732768", "736756800", "-2147483648"}));
  const Result r = check();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "test 36: .36.in 7 0 6 1 6 22, .36.out -1965732768: right\n"
            "test 37: .37.in 4294967296 0 1 1 100000 4, .37.out 736756800: right\n"
            "test 38: .38.in 4294967296 0 1 1 1073741824 4, .38.out -2147483648: right\n" +
                example_right[3] + "\n" + example_right[4] + "\n" + "all five tests right\n");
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
    place(at, k.content);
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
        Fault{"InputATab", ".38.in", "5 6\n2\t2 1 6\n", 38,
              "test 38: .38.in: a tab between a and b, where gen writes one space", one_wrong, 1},
        Fault{"InputByteOrderMark", ".36.in",
              "\xEF\xBB\xBF"
              "5 5\n1 1 3 5\n",
              36,
              "test 36: .36.in: n: not an integer: \"\\xEF\\xBB\\xBF5\" (a UTF-8 byte order mark: "
              "save the file without it)",
              one_wrong, 1},
        // Read to its first 4096 bytes: a fault in the last of them is
        // seen, one past them is not, and what is read of a value too long
        // for 64 bits is out of range.
        Fault{"InputFaultInItsLastByteRead", ".36.in", "5 5\n1 1 3 " + std::string(4085, '5') + "x",
              36, "test 36: .36.in: d: not an integer: \"" + std::string(40, '5') + "\"...",
              one_wrong, 1},
        Fault{"InputFaultPastTheBytesRead", ".36.in", "5 5\n1 1 3 " + std::string(4086, '5') + "x",
              36, "test 36: .36.in: d: out of range: \"" + std::string(40, '5') + "\"...",
              one_wrong, 1},
        Fault{"InputCrAlone", ".36.in", "5 5\n1 1 3 5\r", 36,
              "test 36: .36.in: line 2 ends in CR alone, where line 1 ends in LF", one_wrong, 1},
        Fault{"InputADanglingLink", ".37.in", "<dangling>", 37,
              "test 37: .37.in is a link to \"gone/.37.in\" that leads nowhere", one_wrong, 1},
        Fault{"AnswerADanglingLink", ".40.out", "<dangling>", 40,
              "test 40: .40.out is a link to \"gone/.40.out\" that leads nowhere, where the count "
              "is 0",
              one_wrong, 1},
        Fault{"AFolder", ".36.in", "<directory>", 36, "test 36: .36.in: not a regular file",
              "1 of five tests not checked", 2},
        Fault{"AFifo", ".38.out", "<fifo>", 38,
              "test 38: .38.in 5 6 2 2 1 6, .38.out: not a regular file",
              "1 of five tests not checked", 2},
        Fault{"Unreadable", ".39.out", "<unreadable>", 39,
              "test 39: .39.in 6 6 1 1 6 6, .39.out: Permission denied",
              "1 of five tests not checked", 2}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Sets of five tests' files, each proved as a folder: the files (a name
// left out is missing), every line the check gives, and its status. The
// counts past what gen finishes are the plain count's over every band cell
// (check_test.cpp) or worked out by hand.
struct Set {
  const char* name;
  Files files;
  std::string out;
  int status;
};

std::ostream& operator<<(std::ostream& os, const Set& k) { return os << k.name; }

// Test t's line where its files hold `p` and `answer` and they are right.
// Appended, not concatenated: GCC 12 warns (-Wrestrict), wrongly, on
// "." + std::to_string(t) + ...
std::string right(int t, const std::array<long long, 6>& p, const std::string& answer) {
  const std::string number = std::to_string(t);
  std::string line = "test ";
  line += number;
  line += ": .";
  line += number;
  line += ".in";
  for (const long long v : p) {
    line += ' ';
    line += std::to_string(v);
  }
  line += ", .";
  line += number;
  line += ".out ";
  line += answer;
  line += ": right";
  return line;
}

// Five tests' files and their lines, all right.
Set all_right(const char* name, const Params& tests, const std::vector<std::string>& answers) {
  std::string out;
  for (std::size_t i = 0; i < tests.size(); ++i)
    out += right(first_test + static_cast<int>(i), tests[i], answers[i]) + "\n";
  return {name, echo(tests, answers), out + "all five tests right\n", 0};
}

class Sets : public Check, public testing::WithParamInterface<Set> {};

TEST_P(Sets, GetTheirVerdicts) {
  for (const auto& [name, content] : GetParam().files) place(work / name, content);
  const Result r = check();
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.err, "");
}

const Params at_2_to_31{{2147483648, 0, 2147483647, 1, 2147483647, 1},
                        {2147483648, 0, 2147483648, 1, 2147483648, 1},
                        {4294967296, 0, 1, 1, 2147483647, 3},
                        {2147483648, 0, 1, 1, 2147483647, 2},
                        {2147483648, 0, 2147483647, 1, 2147483647, 1}};
const Params low_32_bits{{5, -5, 4294967297, -4294967295, 3, 5},
                         {4, 5, 4294967297, 4294967297, 1, 5},
                         {5, 5, 1, 1, 4294967299, 5},
                         {5, 5, -4294967295, 1, 3, 5},
                         {4, 5, 4294967297, 4294967297, 1, 5}};
const Params wrapping{{7, 0, 6, 1, 6, 22},
                      {6, 0, 1, 1, 4, 18},
                      {6, 0, 1, 1, 4, 18},
                      {4294967296, 0, 1, 1, 2147483647, 3},
                      {7, 0, 6, 1, 6, 22}};
const Params past_a_second{{1000, 0, 1, 1, 500, 100000000},
                           {4294967296, 0, 1, -2147483648, 240, 2147483647}};
const std::string reach =
    " rows, is past what a second's count reaches (a band of any width a few hundred rows deep, "
    "or about 230 cells wide over any number of rows)";

INSTANTIATE_TEST_SUITE_P(
    Check, Sets,
    testing::Values(
        // Positions at the end of 32 bits: one past 2147483647 is off every
        // row; row 3's last cell of rows 2^31 long holds 2 W^2 - 1 paths.
        Set{"PositionsAt2To31", echo(at_2_to_31, {"1", "0", "1", "-3", "0"}),
            right(36, at_2_to_31[0], "1") + "\n" + right(37, at_2_to_31[1], "0") + "\n" +
                right(38, at_2_to_31[2], "1") + "\n" + right(39, at_2_to_31[3], "-3") + "\n" +
                "test 40: .40.out holds 0, where the count is 1\n1 of five tests wrong\n",
            1},
        // a and b count from their low 32 bits; c is compared in 64.
        Set{"Low32Bits", echo(low_32_bits, {"178", "10", "0", "178", "-10"}),
            right(36, low_32_bits[0], "178") + "\n" + right(37, low_32_bits[1], "10") + "\n" +
                right(38, low_32_bits[2], "0") + "\n" + right(39, low_32_bits[3], "178") + "\n" +
                "test 40: .40.out holds -10, where the count is 10\n1 of five tests wrong\n",
            1},
        all_right("DeepBands",
                  {{1099511627776, 0, 1, -1000000, 500065, 0},
                   {4611686018427387904, 0, 1000000, 1, 65, 2000009},
                   {100000000, 0, 1, -100000000, 50000041, -1},
                   {3, 0, 1, 1, 2, 100000000},
                   {4294967296, 0, 1, -2147483648, 200, 2147483647}},
                  {"157024257", "380834622", "274289151", "750714206", "1"}),
        all_right("CheapCounts",
                  {{1099511627776, 0, 1000, 0, 525287, 3},
                   {4294967296, 0, 1, 1, 1073741824, 4},
                   {4294967296, 0, 1, 1, 100000, 4},
                   {4294967296, 0, 1, 1, 400000, 600},
                   {4294967296, 0, 7, -3, 700001, 1}},
                  {"-1430257663", "-2147483648", "736756800", "2080317184", "-2037981759"}),
        Set{"AnswerAndInputForms",
            with(model(example), {{".36.in", "5 5\r\n1 1 3 5\r\n"},
                                  {".37.out", "10\n"},
                                  {".38.in", "5 6\n2\t2 1 6\n"},
                                  {".39.in",
                                   "\xEF\xBB\xBF"
                                   "6 6\n1 1 6 6\n"},
                                  {".40.in", "1 3\n1 1 1 3\r"}}),
            example_right[0] + "\n" +
                "test 37: .37.out holds 10 and a line end, where gen writes 10 alone\n"
                "test 38: .38.in: a tab between a and b, where gen writes one space\n"
                "test 39: .39.in: n: not an integer: \"\\xEF\\xBB\\xBF6\" (a UTF-8 byte order "
                "mark: save the file without it)\n"
                "test 40: .40.in: line 2 ends in CR alone, where line 1 ends in LF\n"
                "4 of five tests wrong\n",
            1},
        Set{"FileKinds",
            [] {
              Files files = with(
                  model(example),
                  {{".36.in", "<dangling>"}, {".37.out", "<dangling>"}, {".38.in", "<directory>"}});
              files.erase(".39.out");
              return files;
            }(),
            "test 36: .36.in is a link to \"gone/.36.in\" that leads nowhere\n"
            "test 37: .37.out is a link to \"gone/.37.out\" that leads nowhere, where the count "
            "is 10\n"
            "test 38: .38.in: not a regular file\n"
            "test 39: .39.out is missing, where the count is 0: a run cut short\n" +
                example_right[4] + "\n3 of five tests wrong, 1 not checked\n",
            2},
        // 2,466,819,180 and 6,624,201,824 paths, past 2^31 and 2^32.
        Set{"The32BitWrap",
            echo(wrapping, {"-1965732768", "2466819180", "-1828148116", "1", "6624201824"}),
            right(36, wrapping[0], "-1965732768") + "\n" +
                "test 37: .37.out holds \"2466819180\", where gen writes -1828148116\n" +
                right(38, wrapping[2], "-1828148116") + "\n" + right(39, wrapping[3], "1") +
                "\ntest 40: .40.out holds \"6624201824\", where gen writes -1965732768\n"
                "2 of five tests wrong\n",
            1},
        all_right("RowsBelowZero",
                  {{4, 0, 1, 0, 3, 1},
                   {3, 0, 1, -2, 2, -1},
                   {3, 0, 4, -2, 4, -2},
                   {6, 0, 1, -6, 5, -1},
                   {9, 0, 2, -9, 8, 2}},
                  {"5", "3", "1", "61", "84"}),
        Set{"ARunCutShort",
            [] {
              Files files = with(model(example), {{".38.out", ""}, {".39.in", ""}});
              for (const char* name : {".39.out", ".40.in", ".40.out"}) files.erase(name);
              return files;
            }(),
            example_right[0] + "\n" + example_right[1] + "\n" +
                "test 38: .38.out is empty, where the count is 8: gen did not finish this test (a "
                "run cut short, or a walk refused for memory)\n"
                "test 39: .39.in is empty: a run cut short while gen waited for its values\n"
                "test 40: .40.in and .40.out are missing\n3 of five tests wrong\n",
            1},
        Set{"PastASecond", example_with(past_a_second, {"5", "1"}),
            "test 36: .36.in 1000 0 1 1 500 100000000, .36.out 5: not checked: its band, 1,000 "
            "cells wide over 100,000,000" +
                reach +
                "\ntest 37: .37.in 4294967296 0 1 -2147483648 240 2147483647, .37.out 1: not "
                "checked: its band, 239 cells wide over 4,294,967,296" +
                reach + "\n" + example_right[2] + "\n" + example_right[3] + "\n" +
                example_right[4] + "\n2 of five tests not checked\n",
            1}),
    [](const auto& instance) { return std::string(instance.param.name); });

// With too little memory for one test's count, that test is not checked for
// it, and the others and the run's line follow; with memory, it is right.
// The caps are set above the least in which --check proves the example
// (about 8,000 KB here, more under some sanitizers' runtimes), as the
// count of the heavy test needs about 6 MB beyond that.
TEST_F(Check, NamesATestWithoutMemoryForItsCount) {
  if (!address_space_limited) GTEST_SKIP() << "no cap on the address space in this build";
  lay_out(work, model(example));
  rlim_t least = 4000;
  for (;; least += 250) {
    ASSERT_LT(least, 65536u) << "--check never proved the example under a cap";
    Child child;
    child.address_space = least << 10;
    if (check(child).status == 0) break;
  }
  const Params heavy{{4294967296, 0, 1, 1, 400000, 600}};
  clear_work();
  lay_out(work, example_with(heavy, {"2080317184"}));
  for (const rlim_t kb : {least + 250, least + 2500}) {
    Child child;
    child.address_space = kb << 10;
    const Result r = check(child);
    EXPECT_EQ(r.out, lines_with(36,
                                "test 36: .36.in 4294967296 0 1 1 400000 600, .36.out 2080317184: "
                                "not checked: not enough memory",
                                "1 of five tests not checked"))
        << kb << " KB";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
  }
  const Result r = check();
  EXPECT_EQ(r.out, lines_with(36, right(36, heavy[0], "2080317184"), "all five tests right"));
  EXPECT_EQ(r.status, 0);
}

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
