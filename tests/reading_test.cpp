// The reader in one process: inputs given to std::cin as a buffer, the
// values each test holds after its reads, the message and the failure flag;
// the quoting of a word at each of its byte classes and at the 40-byte cut;
// values written back spaced. Microseconds.
#include "reading.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "messages.h"
#include "paths.h"
#include "test_numbers.h"

namespace {

// What the reader made of an input: each test's values after its reads,
// spaced, what it said, and whether it failed.
struct Read {
  std::vector<std::string> tests;
  std::string err;
  bool failed;
};

Read read_all(const std::string& input, const char* program = "gen", bool closed = false) {
  std::stringbuf source(input, std::ios_base::in);
  std::streambuf* const standard = std::cin.rdbuf(&source);
  std::cin.clear();
  testing::internal::CaptureStderr();
  name_program(program);
  start_reading(closed);
  Read read;
  TestValues test;  // zero, as at gen's start, and kept from test to test
  for (int t = first_test; t <= last_test; ++t) {
    read_test(t, test);
    read.tests.push_back(spaced(test));
  }
  read.err = testing::internal::GetCapturedStderr();
  read.failed = reading_failed();
  std::cin.rdbuf(standard);
  std::cin.clear();
  return read;
}

const std::string thirty = "5 5 1 1 3 5\n4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n";
const std::vector<std::string> example = {"5 5 1 1 3 5", "4 5 1 1 1 5", "5 6 2 2 1 6",
                                          "6 6 1 1 6 6", "1 3 1 1 1 3"};

std::vector<std::string> five(const std::string& test) { return {test, test, test, test, test}; }

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> tests;
  std::string err;  // empty where the reading succeeds
};

void PrintTo(const Case& k, std::ostream* os) { *os << k.name; }

class Reads : public testing::TestWithParam<Case> {};

TEST_P(Reads, HoldTheValuesAndSayTheFirstFailure) {
  const Case& k = GetParam();
  const Read read = read_all(k.input);
  EXPECT_EQ(read.tests, k.tests);
  EXPECT_EQ(read.err, k.err);
  EXPECT_EQ(read.failed, !k.err.empty());
}

// A word of `size` bytes, none of them a digit.
std::string word(std::size_t size) { return std::string(size, 'w'); }

INSTANTIATE_TEST_SUITE_P(
    Input, Reads,
    testing::Values(Case{"Example", thirty, example, ""},
                    Case{"AnyWhiteSpaceAndPlusSigns",
                         "+5\t5\r\n1\n\n\v1 3\f5 4 5 1 1 1 5 5 6 2 2 1 6 6 6 1 1 6 6 1 3 1 1 1 +3",
                         example, ""},
                    // The 64-bit limits themselves are values; one past either is not.
                    Case{"SixtyFourBitLimits",
                         "9223372036854775807 -9223372036854775808 0 -0 1 -1\n" + thirty.substr(12),
                         {"9223372036854775807 -9223372036854775808 0 0 1 -1", "4 5 1 1 1 5",
                          "5 6 2 2 1 6", "6 6 1 1 6 6", "1 3 1 1 1 3"},
                         ""},
                    Case{"OnePastTheLargest", "5 9223372036854775808 1 1 3 5",
                         five("5 9223372036854775807 0 0 0 0"),
                         "gen: test 36: m: out of range: \"9223372036854775808\"\n"},
                    Case{"OnePastTheSmallest",
                         thirty.substr(0, 12) + "4 5 -9223372036854775809",
                         {example[0], "4 5 -9223372036854775808 1 3 5",
                          "4 5 -9223372036854775808 1 3 5", "4 5 -9223372036854775808 1 3 5",
                          "4 5 -9223372036854775808 1 3 5"},
                         "gen: test 37: a: out of range: \"-9223372036854775809\"\n"},
                    // A non-number reads as 0; later tests keep what the values hold.
                    Case{"NotAnInteger",
                         "5 5 1 1 3 5\n4 x 1 1 1 5\n",
                         {example[0], "4 0 1 1 3 5", "4 0 1 1 3 5", "4 0 1 1 3 5", "4 0 1 1 3 5"},
                         "gen: test 37: m: not an integer: \"x\"\n"},
                    Case{"Empty", "", five("0 0 0 0 0 0"), "gen: test 36: n: input ended\n"},
                    Case{"EndsMidTest",
                         "5 5 1 1 3 5\n4 5 1",
                         {example[0], "4 5 1 1 3 5", "4 5 1 1 3 5", "4 5 1 1 3 5", "4 5 1 1 3 5"},
                         "gen: test 37: b: input ended\n"},
                    Case{"ShortLineNamed",
                         "5 5 1 1 3 5\n4 5 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n",
                         {example[0], "4 5 1 1 5 5", "6 2 2 1 6 6", "6 1 1 6 6 1", "3 1 1 1 3 1"},
                         "gen: test 40: d: input ended (line 2 holds 5 values, the others 6)\n"},
                    // A word that runs on past its integer is named; the reads go on
                    // inside it as the stream's do.
                    Case{"RunOn",
                         "5-3 1 1 3 5\n" + thirty.substr(12),
                         {"5 -3 1 1 3 5", example[1], example[2], example[3], example[4]},
                         "gen: test 36: n: not an integer: \"5-3\"\n"},
                    Case{"Fraction", "5 5.5 1 1 3 5\n", five("5 5 0 0 0 0"),
                         "gen: test 36: m: not an integer: \"5.5\"\n"},
                    Case{"LastWordTakenWhole", thirty.substr(0, thirty.size() - 2) + "3e3 7",
                         example, "gen: test 40: d: not an integer: \"3e3\"\n"}),
    [](const auto& each) { return std::string(each.param.name); });

// A refused word is quoted to its 40th byte, and "..." says it went on.
INSTANTIATE_TEST_SUITE_P(
    Quote, Reads,
    testing::Values(
        Case{"FortyBytes", word(40), five("0 0 0 0 0 0"),
             "gen: test 36: n: not an integer: \"" + word(40) + "\"\n"},
        Case{"FortyOneBytes", word(41), five("0 0 0 0 0 0"),
             "gen: test 36: n: not an integer: \"" + word(40) + "\"...\n"},
        Case{"EndsAtWhiteSpace", "5 5 1 one\t3 5\n", five("5 5 1 0 0 0"),
             "gen: test 36: b: not an integer: \"one\"\n"},
        Case{"Escaped", "5 5 a\"b\\c\x01\x7F\xFF", five("5 5 0 0 0 0"),
             "gen: test 36: a: not an integer: \"a\\\"b\\\\c\\x01\\x7F\\xFF\"\n"},
        Case{"ByteOrderMark", "\xEF\xBB\xBF" + thirty, five("0 0 0 0 0 0"),
             "gen: test 36: n: not an integer: \"\\xEF\\xBB\\xBF5\" (a UTF-8 byte order mark: "
             "save the file without it)\n"},
        Case{"Utf16",
             std::string("\xFF\xFE"
                         "5\0",
                         4),
             five("0 0 0 0 0 0"),
             "gen: test 36: n: not an integer: \"\\xFF\\xFE5\\x00\" (UTF-16 text: save the file "
             "as ASCII or UTF-8)\n"}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(Reading, NamesTheProgramItWasStartedFor) {
  EXPECT_EQ(read_all("5 5 x", "gen-plan").err, "gen-plan: test 36: a: not an integer: \"x\"\n");
}

TEST(Reading, NamesAClosedInputThatEndsAtOnce) {
  const Read read = read_all("", "gen", true);
  EXPECT_EQ(read.err, "gen: standard input is closed\n");
  EXPECT_TRUE(read.failed);
  EXPECT_EQ(read.tests, five("0 0 0 0 0 0"));
}

// Each start begins afresh: an earlier failure, run-on word or short line
// does not carry over to the next input.
TEST(Reading, StartsAfresh) {
  EXPECT_TRUE(read_all("5 5 x").failed);
  EXPECT_FALSE(read_all(thirty).failed);
  EXPECT_EQ(read_all("5.5").err, "gen: test 36: n: not an integer: \"5.5\"\n");
  EXPECT_EQ(read_all(thirty).err, "");
  read_all("5 5 1 1 3 5\n4 5 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n");
  EXPECT_EQ(read_all("5 5 1 1 3 5\n4 5 1 1 1 5\n").err, "gen: test 38: n: input ended\n");
}

struct QuoteCase {
  std::string word;
  bool named_line_ends;
  std::string text;
};

TEST(Quoted, EscapesEachByteClass) {
  const QuoteCase cases[] = {
      {"", false, "\"\""},
      {" ~", false, "\" ~\""},  // the ends of printable ASCII stay
      {std::string("\x1F\x7F\x80\0", 4), false, "\"\\x1F\\x7F\\x80\\x00\""},
      {"\"\\", false, "\"\\\"\\\\\""},
      {"a\nb\r\t", false, "\"a\\x0Ab\\x0D\\x09\""},
      {"a\nb\r\t", true, "\"a\\nb\\r\\t\""},
      {"\v\f", true, "\"\\x0B\\x0C\""},  // only line ends and tabs are named
  };
  for (const QuoteCase& k : cases)
    EXPECT_EQ(quoted(k.word, {.line_ends = k.named_line_ends}), k.text) << k.text;
}

TEST(Spaced, WritesValuesInDecimalOneSpaceBetween) {
  EXPECT_EQ(spaced({}), "");
  EXPECT_EQ(spaced({-1}), "-1");
  EXPECT_EQ(spaced(TestValues{3, -1, 1, -2, 2, -9223372036854775807 - 1}),
            "3 -1 1 -2 2 -9223372036854775808");
}

}  // namespace
