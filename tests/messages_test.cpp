// The messages' one quoting rule under each of its options, the cut at its
// byte, every class of byte, and the status rule over every set of failures,
// with the prefix a program's name gives. Runs in a millisecond.
#include "messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct QuoteCase {
  std::string word;
  Quoting how;
  std::string text;
};

void PrintTo(const QuoteCase& k, std::ostream* os) { *os << k.text; }

class Quotes : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quotes, AsTheRuleSays) {
  EXPECT_EQ(quoted(GetParam().word, GetParam().how), GetParam().text);
}

const std::string forty(40, '7');
constexpr Quoting cut{.cut = true};
constexpr Quoting lines{.cut = true, .line_ends = true};
constexpr Quoting bare{.bare_where_plain = true};

INSTANTIATE_TEST_SUITE_P(EveryByteClass, Quotes,
                         testing::Values(QuoteCase{"", {}, "\"\""}, QuoteCase{" ~", {}, "\" ~\""},
                                         QuoteCase{std::string("\x1F\x7F\x80\xFF\0", 5),
                                                   {},
                                                   "\"\\x1F\\x7F\\x80\\xFF\\x00\""},
                                         QuoteCase{"\"\\", {}, "\"\\\"\\\\\""},
                                         QuoteCase{"a\nb\r\t", {}, "\"a\\x0Ab\\x0D\\x09\""},
                                         QuoteCase{"a\nb\r\t", lines, "\"a\\nb\\r\\t\""},
                                         QuoteCase{"\v\f", lines, "\"\\x0B\\x0C\""}));

// The cut counts bytes as given, before any is escaped, and "..." follows
// the quote only where bytes were left out.
INSTANTIATE_TEST_SUITE_P(TheCut, Quotes,
                         testing::Values(QuoteCase{forty, cut, '"' + forty + '"'},
                                         QuoteCase{forty + "8", cut, '"' + forty + "\"..."},
                                         QuoteCase{forty + "8", {}, '"' + forty + "8\""},
                                         QuoteCase{std::string(39, '7') + "\n9", lines,
                                                   '"' + std::string(39, '7') + "\\n\"..."},
                                         QuoteCase{std::string(41, '\x01'), cut, '"' + [] {
                                                     std::string hex;
                                                     for (int i = 0; i < 40; ++i) hex += "\\x01";
                                                     return hex;
                                                   }() + "\"..."}));

// An argument stays as given where a terminal shows it as it is.
INSTANTIATE_TEST_SUITE_P(
    Bare, Quotes,
    testing::Values(QuoteCase{"--fit", bare, "--fit"}, QuoteCase{" ~a\"\\", bare, " ~a\"\\"},
                    QuoteCase{forty + "8", bare, forty + "8"}, QuoteCase{"", bare, "\"\""},
                    QuoteCase{"a\tb", bare, "\"a\\x09b\""}, QuoteCase{"a\x7F", bare, "\"a\\x7F\""},
                    QuoteCase{"\xC3\xA9", bare, "\"\\xC3\\xA9\""}));

TEST(Prefix, NamesTheProgram) {
  name_program("gen-plan");
  EXPECT_EQ(prefixed("standard output is closed"), "gen-plan: standard output is closed");
  testing::internal::CaptureStderr();
  tell("standard output", "Broken pipe");
  tell(std::string("test 36: n: input ended"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gen-plan: standard output: Broken pipe\ngen-plan: test 36: n: input ended\n");
  name_program("gen");
  EXPECT_EQ(prefixed("x"), "gen: x");
}

// Every set of failures: a product short (file, count, output) outranks a
// misread, which outranks the work's own status.
TEST(Status, OneRuleForEverySet) {
  const Failure all[] = {Failure::read, Failure::file, Failure::count, Failure::output};
  for (int set = 0; set < 16; ++set) {
    for (int i = 0; i < 4; ++i) (set >> i & 1 ? fail : forget)(all[i]);
    const bool misread = set & 1, short_product = set & 14;
    const int expected = short_product ? 2 : misread ? 1 : 0;
    EXPECT_EQ(exit_status(), expected) << set;
    EXPECT_EQ(exit_status(1), short_product || misread ? expected : 1) << set;
    EXPECT_EQ(exit_status(130), short_product ? 2 : misread ? 1 : 130) << set;
  }
  for (const Failure f : all) forget(f);
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(status_short, 2);
  EXPECT_EQ(status_misread, 1);
}

}  // namespace
