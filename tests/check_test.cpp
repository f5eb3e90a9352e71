// gen-plan --check's two halves. The count modulo 2^64 that answers are
// proved against: the literal rules carried in 64 bits on grids small enough
// to walk, gen-plan's exact count below 10^15, a plain count row by row over
// every band cell on walks of thousands and millions of rows, far past 2^64,
// and counts worked out by hand on rows 2^31 long and walks of 2^31 rows.
// And a test's two files judged, each fault one at a time. A few seconds.
#include "check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "band.h"
#include "band_count.h"
#include "closed_forms.h"
#include "grid_case.h"
#include "grids.h"
#include "modular_count.h"
#include "paths.h"
#include "reference.h"

namespace {

using grids::big;
using grids::bottom;
using grids::Case;
using grids::top;

std::uint64_t modular(const Case& k) {
  const ModularCount count = count_modulo(k.test());
  EXPECT_EQ(count.kind, ModularCount::Kind::counted) << k;
  return count.paths;
}

// The plain count row by row over every band cell, its sums wrapping.
std::uint64_t every_cell(const Case& k) {
  return grids::row_by_row(k.test(), [](std::uint64_t p, std::uint64_t q) { return p + q; }).paths;
}

// Counts of random small grids, rows below zero and the ends of 32 bits
// included: the literal rules, in 64 bits; and gen-plan's exact count, which
// the plain count matches too, so that it can stand for both on larger
// walks.
TEST(ModularCount, MatchesTheLiteralRulesOnRandomGrids) {
  std::mt19937_64 rng(1990);
  for (int i = 0; i < 20000; ++i) {
    const Case k = grids::random_grid(rng);
    const std::uint64_t literal = literal_count<std::uint64_t>(k.test());
    ASSERT_EQ(modular(k), literal) << k;
    ASSERT_EQ(count_paths(k.test()), literal) << k;
    if (k.a > 0 && k.a < big && k.b > bottom + 2 && k.d < top - 2 && k.n < top - 2) {
      ASSERT_EQ(every_cell(k), literal) << k;
    }
  }
}

// C(x, k) modulo 2^64 where x runs to 2^33, as a stretch moved across a
// row of 2^31 cells needs it, the twos of the factors far past 32 among
// them (C(2^33, 2) = 2^32 (2^33 - 1)), against exact values.
TEST(Binomials, AreTheExactValuesModulo2To64) {
  const struct {
    std::int64_t x;
    std::size_t k;
    std::uint64_t value;
  } cases[] = {{8589934592, 2, 18446744069414584320u},
               {8589934591, 3, 6148914706984730623u},
               {4294967296, 4, 2305843008139952128u},
               {1000000007, 7, 12571743960270204545u},
               {8589934592, 8, 2305843008139952128u},
               {8589934587, 40, 8398026315403498055u},
               {5, 7, 0},
               {0, 0, 1}};
  for (const auto& k : cases) {
    std::vector<std::uint64_t> c(k.k + 1);
    counting::binomials(k.x, c);
    EXPECT_EQ(c[k.k], k.value) << "C(" << k.x << ", " << k.k << ")";
  }
}

// Each way of counting alone, on random small grids, rows below zero and
// the ends of 32 bits included, against the literal rules in 64 bits and
// f's answer in 32: every row in closed form, never laid out; and every
// row laid out, with matrix powers for stretches of a pair or more.
const CountLimits closed_only{.laid_out_at_once = 0, .widest_laid_out = 0};
const CountLimits laid_out_only{
    .laid_out_at_once = INT64_MAX, .widest_matrix = 64, .fewest_pairs = 1};

TEST(ModularCount, EachWayMatchesTheLiteralRulesOnRandomGrids) {
  std::mt19937_64 rng(2027);
  for (int i = 0; i < 20000; ++i) {
    const Case k = grids::random_grid(rng);
    const std::uint64_t literal = literal_count<std::uint64_t>(k.test());
    for (const CountLimits& way : {closed_only, laid_out_only}) {
      const ModularCount count = count_modulo(k.test(), way);
      ASSERT_EQ(count.kind, ModularCount::Kind::counted) << k;
      ASSERT_EQ(count.paths, literal) << k;
      ASSERT_EQ(static_cast<std::int32_t>(count.paths), reference(k.test())) << k;
    }
  }
}

// The same on walks of thousands of rows, where closed forms carry
// stretches one cell wide beside long ones, and matrix powers take the
// repeats. Closed forms of bands a thousand cells wide down thousands of
// rows run past the count's sums: most of the others are counted.
TEST(ModularCount, EachWayMatchesTheCountOverEveryCellOnLongStretches) {
  std::mt19937_64 rng(77);
  int closed = 0;
  for (int i = 0; i < 600; ++i) {
    const Case k = grids::periodic_grid(rng);
    const std::uint64_t plain = every_cell(k);
    ASSERT_EQ(count_modulo(k.test(), laid_out_only).paths, plain) << k;
    const ModularCount in_closed_form = count_modulo(k.test(), closed_only);
    if (in_closed_form.kind == ModularCount::Kind::too_long) continue;
    ++closed;
    ASSERT_EQ(in_closed_form.paths, plain) << k;
  }
  EXPECT_GT(closed, 400);
}

// Rows 2^31 cells wide a few rows deep, from above and below row 0, with
// targets past what rows laid out hold, and a few hundred rows deep, laid
// out once their closed forms cost more than their cells; and bands 65 to 70 cells wide over
// millions of rows, below row 0 and held at position 1 above it: each
// counted by default as the plain count over every cell counts it.
TEST(ModularCount, CountsWideShallowRowsAndDeepBands) {
  for (const Case& k : {Case{1LL << 40, 1000, 0, 525287, 3, 0}, Case{big, 1, 1, 600000, 4, 0},
                        Case{big, 7, -3, 700001, 1, 0}, Case{big, 3, 2, 3000000, 6, 0},
                        Case{big, 1, 1, 120000, 500, 0}, Case{1LL << 40, 1, -1000000, 500065, 0, 0},
                        Case{1LL << 62, 1000000, 1, 65, 2000009, 0}}) {
    const ModularCount count = count_modulo(k.test());
    ASSERT_EQ(count.kind, ModularCount::Kind::counted) << k;
    EXPECT_EQ(count.paths, every_cell(k)) << k;
  }
}

// Walks of thousands of rows that the count takes in long stretches, and
// their counts past 10^15 and 2^64, against the plain count; below 10^15,
// gen-plan's own count gives the same.
TEST(ModularCount, MatchesTheCountOverEveryCellOnLongStretches) {
  std::mt19937_64 rng(4512);
  const auto past_64_bits = [](std::uint64_t p, std::uint64_t q) {
    return p + q < p ? UINT64_MAX : p + q;
  };
  int past_cap = 0, wrapped = 0;
  for (int i = 0; i < 4000; ++i) {
    const Case k = grids::periodic_grid(rng);
    const std::uint64_t paths = modular(k);
    ASSERT_EQ(paths, every_cell(k)) << k;
    wrapped += grids::row_by_row(k.test(), past_64_bits).paths == UINT64_MAX;
    const std::uint64_t exact = count_paths(k.test());
    if (exact > many_paths) {
      ++past_cap;
      continue;
    }
    ASSERT_EQ(paths, exact) << k;
  }
  EXPECT_GT(past_cap, 1000);
  EXPECT_GT(wrapped, 500);
}

// Walks of millions of rows on narrow bands, across row 0 and along the
// leftmost line below it, where the count takes nearly every row by matrix
// powers and its counts wrap many times.
TEST(ModularCount, MatchesTheCountOverEveryCellOnMillionsOfRows) {
  const long long rows = 1000000;
  const auto near_leftmost = [](long long n, long long b, long long d, long long j) {
    return Case{
        n, 1, b, leftmost(1, static_cast<std::int32_t>(b), static_cast<std::int32_t>(d)) + j, d, 0};
  };
  for (const Case& k :
       {Case{3, 1, 1, 2, rows, 0}, Case{4, 2, 1, 1, rows + 1, 0}, Case{5, 3, 2, 5, rows, 0},
        Case{64, 1, 1, 64, rows, 0}, near_leftmost(rows, -rows, -1, 2),
        near_leftmost(rows, -rows / 2, rows / 3, 5), near_leftmost(rows, -rows / 2, rows / 3, 60)})
    EXPECT_EQ(modular(k), every_cell(k)) << k;
}

class Exact : public testing::TestWithParam<Case> {};

TEST_P(Exact, IsTheCountWorkedOut) { EXPECT_EQ(modular(GetParam()), GetParam().paths); }

// Counts worked out by hand on walks no plain count finishes. Rows 2^31 - 1
// cells long from (1, 1): row 2 holds 2p paths at p < W = 2^31 - 1 and 2W - 1
// at W; row 3, the sum of two of those a cell, 2p^2 at p < W and 2W^2 - 1
// at W; row 4, the same of row 3, 2 (S(p + 1) - 1 + S(p)) with S(p) = p (p +
// 1) (2p + 1) / 6. From row -2^31 to row 0, 2^31 rows, cell j right of the
// leftmost line holds the Delannoy number D(R, j) = sum over k of C(R, k)
// C(j, k) 2^k. And two counts past 2^32 that gen-plan knows exactly.
constexpr std::uint64_t W = (1ULL << 31) - 1, R = 1ULL << 31;
constexpr std::uint64_t squares(std::uint64_t p) { return p * (p + 1) * (2 * p + 1) / 6; }
INSTANTIATE_TEST_SUITE_P(
    ByHand, Exact,
    testing::Values(Case{big, 1, 1, top, 2, 2 * W - 1}, Case{big, 1, 1, top - 1, 2, 2 * (W - 1)},
                    Case{big, 1, 1, top, 3, 2 * W* W - 1},
                    Case{big, 1, 1, top - 1, 3, 2 * (W - 1) * (W - 1)},
                    Case{big, 1, 1, 100000, 4, 2 * (squares(100001) - 1 + squares(100000))},
                    Case{big, 1, bottom, (1 << 30) + 2, 0, 2 * R + 1},
                    Case{big, 1, bottom, (1 << 30) + 3, 0, 2 * R* R + 2 * R + 1},
                    // C(R, 2) = R / 2 (R - 1), C(R, 3) = C(R, 2) (R - 2) / 3.
                    Case{
                        big, 1, bottom, (1 << 30) + 4, 0,
                        1 + 6 * R + 12 * (R / 2 * (R - 1)) + 8 * (R / 2 * (R - 1) * ((R - 2) / 3))},
                    Case{6, 1, 1, 4, 18, 2466819180}, Case{7, 6, 1, 6, 22, 6624201824}));

// Where the count would take more sums than a few tenths of a second hold,
// it says so and stops, naming the band's rows and its widest row: a band
// a thousand cells wide down 10^8 rows.
TEST(ModularCount, StopsWhereTheCountIsTooLarge) {
  const ModularCount deep = count_modulo(TestValues{1000, 0, 1, 1, 500, 100000000});
  EXPECT_EQ(deep.kind, ModularCount::Kind::too_long);
  EXPECT_EQ(deep.rows, 100000000);
  EXPECT_EQ(deep.cells, 1000);
}

// A stretch as wide as the widest matrix is taken by matrix powers, one a
// cell wider is laid out row by row: along the leftmost line from row -10^8
// to row -1, a target 63 cells right of it needs 64 cells a row, which
// 10^8 rows laid out one at a time would take 6.4 * 10^9 sums for.
TEST(ModularCount, TakesAStretchAsWideAsTheWidestMatrixAtOnce) {
  constexpr std::int32_t from = -100'000'000, to = -1;
  const auto right_of_leftmost = [&](long long j) {
    return TestValues{100'000'000, 0, 1, from, leftmost(1, from, to) + j, to};
  };
  CountLimits limits;
  limits.widest_matrix = 64;
  EXPECT_EQ(count_modulo(right_of_leftmost(63), limits).kind, ModularCount::Kind::counted);
  EXPECT_EQ(count_modulo(right_of_leftmost(64), limits).kind, ModularCount::Kind::too_long);
}

// A test's two files as the check finds them, and its line.
FileFound text(const std::string& bytes) { return {FileFound::Kind::text, bytes}; }
const FileFound missing{FileFound::Kind::missing, "No such file or directory"};
const FileFound folder{FileFound::Kind::not_regular, ""};
const FileFound denied{FileFound::Kind::unreadable, "Permission denied"};
const FileFound dangling{FileFound::Kind::dangling, "gone/.36.in"};
const FileFound example_in = text("5 5\n1 1 3 5\n");

struct Pair {
  const char* name;
  FileFound in, out;
  Verdict::Kind kind;
  std::string line;
};

std::ostream& operator<<(std::ostream& os, const Pair& k) { return os << k.name; }

class Judged : public testing::TestWithParam<Pair> {};

TEST_P(Judged, AsTheLineSays) {
  const Verdict v = judge(36, GetParam().in, GetParam().out);
  EXPECT_EQ(v.line, GetParam().line);
  EXPECT_EQ(v.kind, GetParam().kind);
}

constexpr auto right = Verdict::Kind::right, wrong = Verdict::Kind::wrong,
               unchecked = Verdict::Kind::unchecked, unreadable = Verdict::Kind::unreadable;
const std::string cut_short_answer =
    ": gen did not finish this test (a run cut short, or a walk refused for memory)";

// The example's test 36, right, and every fault of an answer file.
INSTANTIATE_TEST_SUITE_P(
    Answers, Judged,
    testing::Values(Pair{"Right", example_in, text("178"), right,
                         "test 36: .36.in 5 5 1 1 3 5, .36.out 178: right"},
                    Pair{"Differs", example_in, text("179"), wrong,
                         "test 36: .36.out holds 179, where the count is 178"},
                    Pair{"AnotherTests", example_in, text("10"), wrong,
                         "test 36: .36.out holds 10, where the count is 178"},
                    Pair{"Empty", example_in, text(""), wrong,
                         "test 36: .36.out is empty, where the count is 178" + cut_short_answer},
                    Pair{"Missing", example_in, missing, wrong,
                         "test 36: .36.out is missing, where the count is 178: a run cut short"},
                    Pair{"LineEnd", example_in, text("178\n"), wrong,
                         "test 36: .36.out holds 178 and a line end, where gen writes 178 alone"},
                    Pair{"CrLf", example_in, text("179\r\n"), wrong,
                         "test 36: .36.out holds 179 and a line end, where gen writes 178 alone"},
                    Pair{"Space", example_in, text("178 "), wrong,
                         "test 36: .36.out holds \"178 \", where gen writes 178"},
                    Pair{"LeadingZero", example_in, text("0178"), wrong,
                         "test 36: .36.out holds \"0178\", where gen writes 178"},
                    Pair{"Plus", example_in, text("+178"), wrong,
                         "test 36: .36.out holds \"+178\", where gen writes 178"},
                    Pair{"Past32Bits", example_in, text("4294967474"), wrong,
                         "test 36: .36.out holds \"4294967474\", where gen writes 178"},
                    Pair{"MinusZero", text("6 6\n1 1 6 6\n"), text("-0"), wrong,
                         "test 36: .36.out holds \"-0\", where gen writes 0"},
                    Pair{"OtherBytes", example_in, text(std::string("1\0\xff\"\\", 5)), wrong,
                         "test 36: .36.out holds \"1\\x00\\xFF\\\"\\\\\", where gen writes 178"},
                    Pair{"Long", example_in, text(std::string(50, '7')), wrong,
                         "test 36: .36.out holds \"" + std::string(40, '7') +
                             "\"..., where gen writes 178"},
                    Pair{"ByteOrderMark", example_in,
                         text("\xEF\xBB\xBF"
                              "178"),
                         wrong,
                         "test 36: .36.out holds \"\\xEF\\xBB\\xBF178\" (a UTF-8 byte order mark: "
                         "save the file without it), where gen writes 178"},
                    Pair{"ADanglingLink", example_in, dangling, wrong,
                         "test 36: .36.out is a link to \"gone/.36.in\" that leads nowhere, where "
                         "the count is 178"},
                    Pair{"AFolder", example_in, folder, unreadable,
                         "test 36: .36.in 5 5 1 1 3 5, .36.out: not a regular file"},
                    Pair{"Unreadable", example_in, denied, unreadable,
                         "test 36: .36.in 5 5 1 1 3 5, .36.out: Permission denied"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Every fault of an input file, each named by the file, and pairs that are
// right in gen.exe's CR LF form, from values only gen's reading makes, and
// far past 2^32 and 10^15.
const std::string too_large = "1000 0\n1 1 500 100000000\n";
const std::string past_a_second =
    "its band, 1,000 cells wide over 100,000,000 rows, is past what a second's count reaches (a "
    "band of any width a few hundred rows deep, or about 230 cells wide over any number of rows)";

Pair input(const char* name, const std::string& bytes, const std::string& why) {
  return {name, text(bytes), text("178"), wrong, "test 36: .36.in" + why};
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Judged,
    testing::Values(
        Pair{"CrLf", text("5 5\r\n1 1 3 5\r\n"), text("178"), right,
             "test 36: .36.in 5 5 1 1 3 5, .36.out 178: right"},
        // a and b count from their low 32 bits, as gen takes them.
        Pair{"Past32BitsOfTheStart", text("5 -5\n4294967297 -4294967295 3 5\n"), text("178"), right,
             "test 36: .36.in 5 -5 4294967297 -4294967295 3 5, .36.out 178: right"},
        // 6,624,201,824 paths: their low 32 bits, as a signed value.
        Pair{"Past32Bits", text("7 0\n6 1 6 22\n"), text("-1965732768"), right,
             "test 36: .36.in 7 0 6 1 6 22, .36.out -1965732768: right"},
        // 1,333,373,333,800,000 paths (see ByHand).
        Pair{"Past10To15", text("4294967296 0\n1 1 100000 4\n"), text("736756800"), right,
             "test 36: .36.in 4294967296 0 1 1 100000 4, .36.out 736756800: right"},
        // The fourth row of rows 2^31 long, at its middle (see ByHand).
        Pair{"Past2To30Cells", text("4294967296 0\n1 1 1073741824 4\n"), text("-2147483648"), right,
             "test 36: .36.in 4294967296 0 1 1 1073741824 4, .36.out -2147483648: right"},
        Pair{"TooLarge", text(too_large), text("5"), unchecked,
             "test 36: .36.in 1000 0 1 1 500 100000000, .36.out 5: not checked: " + past_a_second},
        Pair{"TooLargeAndEmpty", text(too_large), text(""), wrong,
             "test 36: .36.out is empty" + cut_short_answer},
        Pair{"TooLargeWithALineEnd", text(too_large), text("5\n"), wrong,
             "test 36: .36.out holds 5 and a line end, where gen writes none"},
        Pair{"TooLargeAndOtherBytes", text(too_large), text("x"), wrong,
             "test 36: .36.out holds \"x\", not a count as gen writes one"},
        Pair{"Missing", missing, text("178"), wrong, "test 36: .36.in is missing"},
        Pair{"BothMissing", missing, missing, wrong, "test 36: .36.in and .36.out are missing"},
        Pair{"AFolder", folder, text("178"), unreadable, "test 36: .36.in: not a regular file"},
        Pair{"Unreadable", denied, text("178"), unreadable, "test 36: .36.in: Permission denied"},
        input("Empty", "", " is empty: a run cut short while gen waited for its values"),
        input("NoLastLineEnd", "5 5\n1 1 3 5", " is cut short: \"5 5\\n1 1 3 5\""),
        input("HalfACrLf", "5 5\r\n1 1 3 5\r", " is cut short: \"5 5\\r\\n1 1 3 5\\r\""),
        input("OneLine", "5 5\n", " is cut short: \"5 5\\n\""),
        input("MidValue", "5 5\n1 1 3 -", " is cut short: \"5 5\\n1 1 3 -\""),
        input("AfterASpace", "5 5\n1 1 ", " is cut short: \"5 5\\n1 1 \""),
        input("NotAnInteger", "5 x\n1 1 3 5\n", ": m: not an integer: \"x\""),
        input("ADecimal", "5 5\n1 1 3 5.5\n", ": d: not an integer: \"5.5\""),
        input("ATab", "5\t5\n1 1 3 5\n", ": a tab between n and m, where gen writes one space"),
        input("ATabOnLine2", "5 5\n1 1\t3 5\n",
              ": a tab between b and c, where gen writes one space"),
        input("ASpaceAndATab", "5 5\n1 \t1 3 5\n",
              ": \" \\t\" between a and b, where gen writes one space"),
        input("AFormFeed", "5 5\n1 1 3\f5\n",
              ": \"\\x0C\" between c and d, where gen writes one space"),
        input("ATabAtTheLineEnd", "5 5\t\n1 1 3 5\n", ": extra text after m: \"\\t\\n1 1 3 5\\n\""),
        input("ATabAtTheEnd", "5 5\n1\t", ": not in gen's form after a: \"\\t\""),
        input("AByteOrderMark",
              "\xEF\xBB\xBF"
              "5 5\n1 1 3 5\n",
              ": n: not an integer: \"\\xEF\\xBB\\xBF5\" (a UTF-8 byte order mark: save the file "
              "without it)"),
        input("Utf16",
              std::string("\xFF\xFE"
                          "5\0 \0"
                          "5\0",
                          8),
              ": n: not an integer: \"\\xFF\\xFE5\\x00\" (UTF-16 text: save the file as ASCII or "
              "UTF-8)"),
        input("OutOfRange", "5 5\n99999999999999999999 1 3 5\n",
              ": a: out of range: \"99999999999999999999\""),
        input("LeadingZero", "05 5\n1 1 3 5\n", ": n: \"05\", where gen writes 5"),
        input("Plus", "5 5\n1 +1 3 5\n", ": b: \"+1\", where gen writes 1"),
        input("MinusZero", "5 5\n1 1 3 -0\n", ": d: \"-0\", where gen writes 0"),
        input("ThirdValue", "5 5 7\n1 1 3 5\n", ": extra text after m: \" 7\\n1 1 3 5\\n\""),
        input("FifthValue", "5 5\n1 1 3 5 9\n", ": extra text after d: \" 9\\n\""),
        input("AfterTheLastLine", "5 5\n1 1 3 5\n\n", ": extra text after its last line: \"\\n\""),
        input("ShortFirstLine", "5\n5 1 1 3 5\n",
              ": line 1 ends after n, where gen writes n m on it"),
        input("ShortSecondLine", "5 5\n1 1 3\n5\n",
              ": line 2 ends after c, where gen writes a b c d on it"),
        input("TwoSpaces", "5  5\n1 1 3 5\n",
              ": 2 spaces between n and m, where gen writes one space"),
        input("BlankLine", "5 5\n\n1 1 3 5\n", ": not in gen's form after m: \"\\n\\n1 1 3 5\\n\""),
        input("LeadingSpace", " 5 5\n1 1 3 5\n",
              ": not in gen's form at its start: \" 5 5\\n1 1 3 5\\n\""),
        input("CrOnly", "5 5\r1 1 3 5\r",
              ": line 1 ends in CR alone, where gen ends its lines in LF, or CR LF on Windows"),
        input("CrAloneOnLine2", "5 5\n1 1 3 5\r",
              ": line 2 ends in CR alone, where line 1 ends in LF"),
        input("CrAloneBeforeMore", "5 5\r\n1 1 3 5\r5",
              ": line 2 ends in CR alone, where line 1 ends in CR LF"),
        input("HalfACrLfOnLine1", "5 5\r", " is cut short: \"5 5\\r\""),
        Pair{"ADanglingLink", dangling, text("178"), wrong,
             "test 36: .36.in is a link to \"gone/.36.in\" that leads nowhere"},
        input("MixedLineEnds", "5 5\r\n1 1 3 5\n",
              ": line 2 ends in LF, where line 1 ends in CR LF")),
    [](const auto& instance) { return std::string(instance.param.name); });

// The run's line counts the tests that are wrong, and those not checked:
// for want of a count, or of a file that could not be read.
TEST(CheckTotal, CountsWhatIsWrongAndWhatIsNotChecked) {
  const auto of = [](std::initializer_list<Verdict::Kind> kinds) {
    std::vector<Verdict> verdicts;
    for (const Verdict::Kind k : kinds) verdicts.push_back({k, ""});
    return check_total(verdicts);
  };
  EXPECT_EQ(of({right, right, right, right, right}), "all five tests right");
  EXPECT_EQ(of({right, wrong, right, wrong, right}), "2 of five tests wrong");
  EXPECT_EQ(of({wrong, unchecked, right, unreadable, right}),
            "1 of five tests wrong, 2 not checked");
  EXPECT_EQ(of({right, right, unchecked, right, right}), "1 of five tests not checked");
}

}  // namespace
