// How gen reads its input, run on gen and on gen-plan, which read alike: the
// reading table (values, layouts, run-on words, refused words, closed
// streams), short lines, what is left unread, unreadable and endless input,
// a long word under failed allocations, and an argument quoted.
// Each case's files are those the model gives for what the stream read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <utility>

#include "caps.h"
#include "harness.h"
#include "test_numbers.h"

namespace e2e {
namespace {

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
  const Result r = run(k.input, Child{k.closed});
  EXPECT_EQ(r.status, k.status);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), model(k.tests));

  // gen-plan reads the same values and says the same, as gen-plan; it writes
  // its plan, one line a test and one for the run, and no file.
  clear_work();
  Child as_plan{k.closed};
  as_plan.program = GEN_PLAN_PATH;
  const Result plan = run(k.input, as_plan);
  std::string err = k.err;
  for (std::size_t at = 0; (at = err.find("gen:", at)) != std::string::npos; at += 4)
    if (at == 0 || err[at - 1] == '\n') err.replace(at, 3, "gen-plan");
  if (k.closed & 2u) {
    // Unlike gen's, gen-plan's standard output is its product: closed, it
    // is named (where standard error is open), and nothing is read.
    EXPECT_EQ(plan.status, 2);
    EXPECT_EQ(plan.err, k.closed & 4u ? "" : "gen-plan: standard output is closed\n");
    // Its help as well, which is all that run writes.
    Child help = as_plan;
    help.more.assign(1, "--help");
    const Result told = run(k.input, help);
    EXPECT_EQ(told.status, 2);
    EXPECT_EQ(told.err, plan.err);
  } else {
    EXPECT_EQ(plan.status, k.status);
    EXPECT_EQ(plan.err, err);
    EXPECT_EQ(std::count(plan.out.begin(), plan.out.end(), '\n'), last_test - first_test + 2);
    // Each test's line opens with what the parameters hold after its reads,
    // which a failed read leaves as they were.
    std::istringstream lines(plan.out);
    std::string line;
    for (std::size_t i = 0; i < k.tests.size() && std::getline(lines, line); ++i) {
      std::string head =
          "test " + std::to_string(first_test + static_cast<int>(i)) + ": " + typed({k.tests[i]});
      head.back() = ':';
      EXPECT_EQ(line.substr(0, head.size()), head);
    }
  }
  EXPECT_EQ(files(), Files{});
}

// The hint names the one line that holds fewer than six values, by its
// number in the input, where every other line holds six and it is not the
// last; the files are the stream's, as in the reading table.
TEST_F(Gen, NamesTheShortLineOnlyWhereItIsTheOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"5 5 1 1 3 5\n4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6\n1 3 1 1 1 3\n",
       "gen: test 40: d: input ended (line 4 holds 5 values, the others 6)\n"},
      {"5 5 1 1 3 5\n\n4 5 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n",
       "gen: test 40: d: input ended (line 3 holds 5 values, the others 6)\n"},
      // A line of seven is no layout of one test a line, wherever the
      // short line stands.
      {"5 5 1 1 3 5 4\n5 1 1 1 5 5\n", "gen: test 38: m: input ended\n"},
      {"5 5 1 1 3 5 4\n5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n", "gen: test 40: n: input ended\n"}};
  for (const auto& [input, err] : cases) {
    const Result r = run(input);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err, err) << input;
  }
}

// The line naming a value outside the 64-bit range; a word of more than
// forty characters is quoted to the fortieth.
std::string out_of_range(int test, const char* name, const std::string& word) {
  std::string quote = "\"" + word.substr(0, 40) + "\"";
  if (word.size() > 40) quote += "...";
  return "gen: test " + std::to_string(test) + ": " + name + ": out of range: " + quote + "\n";
}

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
                out_of_range(36, "n", "99999999999999999999"), 1},
        Reading{"TooSmall",
                "5 5 1 1 3 5 4 5 -99999999999999999999 1 1 5",
                {first,
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5}},
                out_of_range(37, "a", "-99999999999999999999"),
                1},
        Reading{"TooLargeAtEnd", "1 5 1 1 1 99999999999999999999", five({1, 5, 1, 1, 1, max64}),
                out_of_range(36, "d", "99999999999999999999"), 1},
        // Layout does not matter; a plus sign is accepted; the 31st value on
        // is never read.
        Reading{"FreeLayout",
                "+5\t5\n1\n\n1 3 5   4 5 1 1 1 5 5 6 2 2 1 6\r\n6 6 1 1 6 6 1 3 1 1 1 3 junk 7\n",
                example, "", 0},
        Reading{"NoFinalLineEnd", thirty, example, "", 0},
        // One value left out of a test a line shifts every later one: the
        // short line is named, where it is the only one and not the last.
        Reading{
            "ValueLeftOut",
            "5 5 1 1 3 5\n4 5 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n",
            {first, {4, 5, 1, 1, 5, 5}, {6, 2, 2, 1, 6, 6}, {6, 1, 1, 6, 6, 1}, {3, 1, 1, 1, 3, 1}},
            "gen: test 40: d: input ended (line 2 holds 5 values, the others 6)\n",
            1},
        Reading{
            "OneValueOnALine",
            "5 5 1 1 3 5\r\n4\r\n5 6 2 2 1 6\r\n6 6 1 1 6 6\r\n1 3 1 1 1 3\r\n",
            {first, {4, 5, 6, 2, 2, 1}, {6, 6, 6, 1, 1, 6}, {6, 1, 3, 1, 1, 1}, {3, 1, 3, 1, 1, 1}},
            "gen: test 40: m: input ended (line 2 holds 1 value, the others 6)\n",
            1},
        Reading{
            "TwoShortLines",
            "5 5 1 1 3 5\n4 5 1 1\n5 6 2 2 1 6\n6 6 1 1 6\n1 3 1 1 1 3\n",
            {first, {4, 5, 1, 1, 5, 6}, {2, 2, 1, 6, 6, 6}, {1, 1, 6, 1, 3, 1}, {1, 1, 3, 1, 3, 1}},
            "gen: test 40: b: input ended\n",
            1},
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
    [](const auto& instance) { return std::string(instance.param.name); });

// The example's five sets of values with the text of one value changed.
std::string typed(int index, const std::string& value) {
  std::istringstream words(thirty);
  std::string text, word;
  for (int i = 0; words >> word; ++i)
    text += (i == index ? value : word) + (i % 6 == 5 ? "\n" : " ");
  return text;
}

// Each case gives the files as the stream reads the input. A word that runs
// on past an integer is a typo in that value, quoted whole from the reads
// that take the rest of it; the stream reads on as always.
INSTANTIATE_TEST_SUITE_P(
    RunOn, Reads,
    testing::Values(
        Reading{"Fraction", "5.5 5 1 1 3 5\n", five({5, 0, 0, 0, 0, 0}),
                "gen: test 36: n: not an integer: \"5.5\"\n", 1},
        Reading{"FractionInM", "5 5.5 1 1 3 5\n", five({5, 5, 0, 0, 0, 0}),
                "gen: test 36: m: not an integer: \"5.5\"\n", 1},
        Reading{"HexPrefix", "0x5 5 1 1 3 5\n", five(zero),
                "gen: test 36: n: not an integer: \"0x5\"\n", 1},
        Reading{"Comma", "5,5 5 1 1 3 5\n", five({5, 0, 0, 0, 0, 0}),
                "gen: test 36: n: not an integer: \"5,5\"\n", 1},
        Reading{"LetterInTest38",
                typed(14, "10x"),
                {first, example[1], {5, 6, 10, 0, 1, 5}, {5, 6, 10, 0, 1, 5}, {5, 6, 10, 0, 1, 5}},
                "gen: test 38: a: not an integer: \"10x\"\n",
                1},
        // The stream reads 5 and -3 from "5-3"; the tests read on from there.
        Reading{"SignInside",
                "5-3 1 1 3 5\n" + after_first,
                {{5, -3, 1, 1, 3, 5}, example[1], example[2], example[3], example[4]},
                "gen: test 36: n: not an integer: \"5-3\"\n",
                1},
        // A read inside a run-on word that succeeds reads on: -3 and -1.
        Reading{"TwoSignsInside",
                "5-3-1 1 3 5\n" + after_first,
                {{5, -3, -1, 1, 3, 5}, example[1], example[2], example[3], example[4]},
                "gen: test 36: n: not an integer: \"5-3-1\"\n",
                1},
        Reading{"IntoTheNextTest",
                typed(5, "5-4"),
                {first,
                 {-4, 4, 5, 1, 1, 1},
                 {5, 5, 6, 2, 2, 1},
                 {6, 6, 6, 1, 1, 6},
                 {6, 1, 3, 1, 1, 1}},
                "gen: test 36: d: not an integer: \"5-4\"\n",
                1},
        // The last value's word is taken whole: nothing reads after it.
        Reading{"LastValueFraction", typed(29, "3.7") + " 8 9", example,
                "gen: test 40: d: not an integer: \"3.7\"\n", 1},
        Reading{"LastValueExponent", typed(29, "3e3"), example,
                "gen: test 40: d: not an integer: \"3e3\"\n", 1},
        // Thirty values from one word, quoted to forty characters.
        Reading{
            "EveryValueInOneWord",
            "5" +
                [] {
                  std::string ones;
                  for (int i = 0; i < 29; ++i) ones += "-1";
                  return ones;
                }(),
            {{5, -1, -1, -1, -1, -1},
             {-1, -1, -1, -1, -1, -1},
             {-1, -1, -1, -1, -1, -1},
             {-1, -1, -1, -1, -1, -1},
             {-1, -1, -1, -1, -1, -1}},
            "gen: test 36: n: not an integer: \"5-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-\"...\n",
            1}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A refused value is quoted from where its read began to the next white
// space.
INSTANTIATE_TEST_SUITE_P(
    Refused, Reads,
    testing::Values(
        Reading{"WordEndsAtTab", "5 5 1 one\t3 5\n", five({5, 5, 1, 0, 0, 0}),
                "gen: test 36: b: not an integer: \"one\"\n", 1},
        Reading{"OutOfRangeWithTail", "99999999999999999999x 5 1 1 3 5\n",
                five({max64, 0, 0, 0, 0, 0}), out_of_range(36, "n", "99999999999999999999x"), 1},
        // A UTF-8 byte order mark, as Windows editors write one, and UTF-16
        // text both ways round, are named.
        Reading{"ByteOrderMark", "\xEF\xBB\xBF" + thirty, five(zero),
                "gen: test 36: n: not an integer: \"\\xEF\\xBB\\xBF5\" (a UTF-8 byte order "
                "mark: save the file without it)\n",
                1},
        // Two bytes of one are not a byte order mark.
        Reading{"TwoBytesOfAByteOrderMark", "\xEF\xBB" + thirty, five(zero),
                "gen: test 36: n: not an integer: \"\\xEF\\xBB5\"\n", 1},
        Reading{"Utf16LittleEndian",
                std::string("\xFF\xFE"
                            "5\0 \0"
                            "5\0",
                            8),
                five(zero),
                "gen: test 36: n: not an integer: \"\\xFF\\xFE5\\x00\" (UTF-16 text: save the "
                "file as ASCII or UTF-8)\n",
                1},
        Reading{"Utf16BigEndian",
                std::string("\xFE\xFF\0"
                            "5\0 \0"
                            "5",
                            8),
                five(zero),
                "gen: test 36: n: not an integer: \"\\xFE\\xFF\\x005\\x00\" (UTF-16 text: save "
                "the file as ASCII or UTF-8)\n",
                1},
        // The last bytes on each side of printable ASCII, and the first.
        Reading{"PrintableEdges", "5 5 1 1 \x1F!~\x7F\n", five({5, 5, 1, 1, 0, 0}),
                "gen: test 36: c: not an integer: \"\\x1F!~\\x7F\"\n", 1},
        Reading{"QuoteBackslashAndControl", "5 5 1 1 \"\\\x7F\x01\n", five({5, 5, 1, 1, 0, 0}),
                "gen: test 36: c: not an integer: \"\\\"\\\\\\x7F\\x01\"\n", 1},
        // Forty characters are quoted whole; a longer word is cut there.
        Reading{"FortyCharacters", "5 5 1 1 3 " + std::string(40, 'y'), five({5, 5, 1, 1, 3, 0}),
                "gen: test 36: d: not an integer: \"" + std::string(40, 'y') + "\"\n", 1},
        Reading{"LongWord", "5 5 1 1 3 " + std::string(41, 'y') + " 4 5", five({5, 5, 1, 1, 3, 0}),
                "gen: test 36: d: not an integer: \"" + std::string(40, 'y') + "\"...\n", 1},
        Reading{"LongNumber", std::string(1000, '9') + "\n", five({max64, 0, 0, 0, 0, 0}),
                out_of_range(36, "n", std::string(1000, '9')), 1}),
    [](const auto& instance) { return std::string(instance.param.name); });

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
                         [](const auto& instance) { return std::string(instance.param.name); });

// With no /dev/null to fill a closed stream from, gen stops before it opens
// any file, since a data file would take the closed stream's number.
TEST_F(Gen, StopsWhenAClosedStreamCannotBeFilled) {
  const Result r = run(thirty, Child{1, true});
  if (r.status == 125) GTEST_SKIP() << "no empty /dev of gen's own here: " << r.err;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: /dev/null: No such file or directory\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), Files{});
}

// gen takes nothing from standard input past the thirtieth value, as the
// stream reads it, even where a word ran on earlier; only a last value's own
// word is taken whole. The rest stays for whoever reads the input next.
TEST_F(Gen, LeavesTheRestOfItsInput) {
  const std::pair<std::string, std::string> cases[] = {
      {thirty + " 7 8\n", " 7 8\n"},
      {"5-3 1 1 3 5\n" + after_first + "\n9", "\n9"},
      {typed(29, "3.7") + "9", "\n9"}};
  for (const auto& [input, left] : cases) {
    spill(root / "stdin", input);
    const int fd = open((root / "stdin").c_str(), O_RDONLY);
    finish(start(fd));
    std::string rest(100, '\0');
    rest.resize(static_cast<std::size_t>(std::max<ssize_t>(read(fd, rest.data(), rest.size()), 0)));
    close(fd);
    EXPECT_EQ(rest, left) << input;
  }
}

TEST_F(Gen, ReportsUnreadableInput) {
  const Result r = run_from(work);  // a directory
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gen: test 36: n: standard input: Is a directory\n");
  EXPECT_EQ(files(), model(five(zero)));
}

// A word that never ends is quoted from its first 40 characters, and gen
// stops reading there.
TEST_F(Gen, StopsReadingAnEndlessWord) {
  Feeder feed("5 5 1 1 3 ", 'y', -1);
  const pid_t pid = start(feed.read_end);
  const Result r = finish(pid);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gen: test 36: d: not an integer: \"" + std::string(40, 'y') + "\"...\n");
  EXPECT_EQ(files(), model(five({5, 5, 1, 1, 3, 0})));
}

// 10^8 digits pass through in the 128 MB cap (where it holds): only the quote's first
// characters are kept.
TEST_F(Gen, KeepsLittleOfALongNumber) {
  if (!address_space_limited) GTEST_SKIP() << "no address-space cap here";
  Feeder feed("1 5 1 1 1 ", '9', 100000000);
  const pid_t pid = start(feed.read_end);
  const Result r = finish(pid);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, out_of_range(36, "d", std::string(41, '9')));  // quoted as any longer word
  EXPECT_EQ(files(), model(five({1, 5, 1, 1, 1, max64})));
}

// The reader keeps a word's first characters in room it holds from the
// start, so that a read never allocates: a word longer than what is kept,
// here 49 digits of test 36's d, reads as 5 whichever allocation fails.
// Each run fails one allocation, in turn from the first; a run may lose a
// file or the whole run for it, and say so, but never the value.
TEST_F(Gen, ReadsALongWordWhateverAllocationFails) {
  if (sanitizer_descriptors() > 0) GTEST_SKIP() << "a sanitizer's allocator stands in for malloc";
#ifndef ALLOC_FAULTS_PATH
  GTEST_SKIP() << "no allocation faults on this system";
#endif
  const std::string input = "5 5 1 1 3 " + std::string(48, '0') + "5\n" + after_first;
  int whole = 0;
  for (const char* path : {GEN_PATH, GEN_PLAN_PATH})
    for (int call = 1; call <= 40; ++call) {
      clear_work();
      const std::string fault = "alloc-once=" + std::to_string(call);
      Child child;
      child.program = path;
      child.fault = fault.c_str();
      const Result r = run(input, child);
      SCOPED_TRACE(testing::Message() << path << ", " << fault);
      EXPECT_EQ(r.err.find("not an integer"), std::string::npos) << r.err;
      EXPECT_NE(r.status, 1) << r.err;
      const Files left = files();
      const auto in = left.find(".36.in");
      if (in != left.end() && !in->second.empty()) {
        EXPECT_EQ(in->second, "5 5\n1 1 3 5\n");
        ++whole;
      }
      if (path == std::string(GEN_PLAN_PATH) && r.status == 0) {
        EXPECT_TRUE(r.out.starts_with("test 36: 5 5 1 1 3 5: 178 paths, ")) << r.out;
        ++whole;
      }
    }
  EXPECT_GT(whole, 40);
}

// An argument gen-plan names is quoted as a value is, a tab and a line end
// as bytes: \t and \n are for a file's lines.
TEST_F(Gen, QuotesAnArgumentsTabAsAByte) {
  Child child;
  child.program = GEN_PLAN_PATH;
  child.argument = "a\tb\n";
  const Result r = run(thirty, child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "gen-plan: \"a\\x09b\\x0A\": gen-plan reads standard input (gen-plan < "
            "\"a\\x09b\\x0A\")\nusage: gen-plan [--fit TIME | --fit TIME,TIME,TIME,TIME,TIME] < "
            "input.txt\n       gen-plan --check [FOLDER]\n       gen-plan --watch [FOLDER]\n");
  EXPECT_EQ(files(), Files{});
}

}  // namespace
}  // namespace e2e
