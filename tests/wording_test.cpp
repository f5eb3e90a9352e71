// How gen-plan writes its figures: counts with commas, times in the unit
// that reads best at each of its boundaries, sizes in bytes to EB, the
// memory a large walk names, a test's figures from its count, verdict and
// costs, and the run's last line. Microseconds.
#include "wording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "band_count.h"
#include "paths.h"
#include "timing.h"

namespace {

constexpr std::uint64_t past = many_paths + 1;  // "more than 10^15"
constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();

// How counts, times and sizes are written.
TEST(Figures, AreWrittenAsTheLinesShowThem) {
  EXPECT_EQ(paths_text(0), "0 paths");
  EXPECT_EQ(paths_text(1), "1 path");
  EXPECT_EQ(paths_text(178), "178 paths");
  EXPECT_EQ(paths_text(126498542850), "126,498,542,850 paths");
  EXPECT_EQ(paths_text(many_paths), "1,000,000,000,000,000 paths");
  EXPECT_EQ(paths_text(past), "more than 10^15 paths");

  EXPECT_EQ(time_text(0.0004, false), "under 1 ms");
  EXPECT_EQ(time_text(0.001, false), "about 1 ms");
  EXPECT_EQ(time_text(0.00149, false), "about 1.5 ms");
  EXPECT_EQ(time_text(0.0123, false), "about 12 ms");
  EXPECT_EQ(time_text(0.9996, false), "about 1 s");
  EXPECT_EQ(time_text(1.54, false), "about 1.5 s");
  EXPECT_EQ(time_text(50.2, false), "about 50 s");
  EXPECT_EQ(time_text(59.7, false), "about 1 min");
  EXPECT_EQ(time_text(80.4, false), "about 1 min 20 s");
  EXPECT_EQ(time_text(600, false), "about 10 min");
  EXPECT_EQ(time_text(3560, false), "about 1 h");
  EXPECT_EQ(time_text(3599, false), "about 1 h");
  EXPECT_EQ(time_text(5400, false), "about 1 h 30 min");
  EXPECT_EQ(time_text(9.9 * 3600, false), "about 9 h 50 min");
  EXPECT_EQ(time_text(21 * 3600.0, false), "about 21 h");
  EXPECT_EQ(time_text(23.5 * 3600, false), "about 24 h");
  EXPECT_EQ(time_text(3 * 86400.0, false), "about 3 days");
  EXPECT_EQ(time_text(86400, false), "about 1 day");
  EXPECT_EQ(time_text(2.5 * 365.25 * 86400, false), "about 2.5 years");
  // A bound is rounded down: 11.57 days.
  EXPECT_EQ(time_text(1e6, true), "more than 11 days");
  EXPECT_EQ(time_text(5e4, true), "more than 0.57 days");

  EXPECT_EQ(bytes_text(34359738352), "34 GB");
  EXPECT_EQ(bytes_text(1 << 20), "1 MB");
  EXPECT_EQ(bytes_text(990), "990 bytes");
  EXPECT_EQ(bytes_text(0), "0 bytes");
  // A day less a second is still read in hours, and a bound of it in days.
  EXPECT_EQ(time_text(86399, false), "about 24 h");
  EXPECT_EQ(time_text(86399, true), "more than 0.99 days");
  EXPECT_EQ(bytes_text(999'999), "1 MB");

  // A year from 365 days on, as the calendar has it.
  EXPECT_EQ(time_text(330 * 86400.0, false), "about 330 days");
  EXPECT_EQ(time_text(364 * 86400.0, false), "about 360 days");
  EXPECT_EQ(time_text(366 * 86400.0, false), "about 1 year");

  // Ties within the rounding: the same two figures.
  EXPECT_TRUE(reads_alike(4.86, 4.94));
  EXPECT_FALSE(reads_alike(4.94, 4.96));
  EXPECT_TRUE(reads_alike(0.000123, 0.0001234));
  EXPECT_FALSE(reads_alike(0.00012, 0.00013));
}

// A walk of 100 MB of rows or more names them; one that needs more than is
// free now, how much more, page tables and gen's own MiB included.
TEST(Figures, NameTheMemoryOfLargeWalks) {
  constexpr std::uint64_t lots = 1ULL << 40;
  EXPECT_EQ(memory_text(6'249'999, lots), "");
  EXPECT_EQ(memory_text(6'250'000, lots), ", 100 MB of rows");
  EXPECT_EQ(memory_text(250'000'000, lots), ", 4 GB of rows");
  EXPECT_EQ(memory_text(250'000'000, no_ceiling), ", 4 GB of rows");
  // 4 GB, 7.8 MB of page tables and 1 MiB against 2 GB free; 1.6 GB, 3.1 MB
  // and 1 MiB against 1.6 GB.
  EXPECT_EQ(memory_text(250'000'000, 2'000'000'000),
            ", 4 GB of rows, 2 GB more than is free now (the system frees it first, which takes "
            "gen longer)");
  EXPECT_EQ(memory_text(100'000'000, 1'600'000'000),
            ", 1.6 GB of rows, 4.2 MB more than is free now (the system frees it first, which "
            "takes gen longer)");
  EXPECT_EQ(memory_text(100'000'000, 1'606'000'000), ", 1.6 GB of rows");
  // Free memory that leaves room for the rows exactly, their page tables
  // and 1 MiB of gen's own beside them, and 576 bytes less (580 to two
  // figures).
  EXPECT_EQ(memory_text(100'000'000, 1'604'173'576), ", 1.6 GB of rows");
  EXPECT_EQ(memory_text(100'000'000, 1'604'173'000),
            ", 1.6 GB of rows, 580 bytes more than is free now (the system frees it first, "
            "which takes gen longer)");
  EXPECT_EQ(memory_text(100'000'000, 0),
            ", 1.6 GB of rows, 1.6 GB more than is free now (the system frees it first, which "
            "takes gen longer)");
}

struct TimeCase {
  double seconds;
  bool at_least;
  const char* text;
};

// Either side of each unit's boundary, where a figure rounds up into the
// next unit or stays below it.
TEST(Figures, TimesChangeUnitWhereTheyRoundToTheNext) {
  const TimeCase cases[] = {
      {0, false, "under 1 ms"},
      {0.000999, false, "under 1 ms"},
      {0.994, false, "about 990 ms"},
      {0.996, false, "about 1 s"},
      {9.94, false, "about 9.9 s"},
      {9.96, false, "about 10 s"},
      {59.4, false, "about 59 s"},
      {59.6, false, "about 1 min"},
      {65, false, "about 1 min 5 s"},
      {3540, false, "about 58 min 20 s"},
      {3 * 3600.0, false, "about 3 h"},
      {9.4 * 3600, false, "about 9 h 20 min"},
      {9.94 * 3600, false, "about 10 h"},
      {10 * 3600.0, false, "about 10 h"},
      {10.4 * 3600, false, "about 10 h"},  // not 10 h 20 min: two figures
      {1.5 * 86400, false, "about 1.5 days"},
      {1e10, false, "about 320 years"},
      {86400, true, "more than 1 day"},
      {2 * 86400.0, true, "more than 2 days"},
      {1.99 * 86400, true, "more than 1.9 days"},
  };
  for (const TimeCase& k : cases)
    EXPECT_EQ(time_text(k.seconds, k.at_least), k.text)
        << k.seconds << (k.at_least ? " at least" : "");
}

TEST(Figures, CountsPast10To15AreABound) {
  EXPECT_EQ(paths_text(many_paths - 1), "999,999,999,999,999 paths");
  EXPECT_EQ(paths_text(past + 1), "more than 10^15 paths");
  EXPECT_EQ(paths_text(top), "more than 10^15 paths");
  EXPECT_EQ(paths_text(2), "2 paths");
}

TEST(Figures, SizesTakeTheUnitTheyRoundInto) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, "1 byte"},
      {994, "990 bytes"},
      {999, "1 kB"},
      {1000, "1 kB"},
      {1500, "1.5 kB"},
      {12'345, "12 kB"},
      {994'000, "990 kB"},
      {1'000'000'000'000, "1 TB"},
      {1'000'000'000'000'000, "1 PB"},
      {1'000'000'000'000'000'000, "1 EB"},
      {top, "18 EB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(bytes_text(bytes), text) << bytes;
}

TEST(Figures, CommasGroupThreeDigitsFromTheRight) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {100'000, "100,000"},
      {1'234'567, "1,234,567"},
      {top, "18,446,744,073,709,551,615"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(with_commas(v), text) << v;
}

TEST(RunTotal, AddsUpTheTestsAndNamesThoseLeftOut) {
  RunTotal total;
  EXPECT_EQ(total.line(), "all five tests: under 1 ms");
  total.add({5.9, false});
  total.add({0.0004, false});
  total.add({20, false});
  EXPECT_EQ(total.line(), "all five tests: about 26 s");
  total.refused(39);
  EXPECT_EQ(total.line(), "all five tests: about 26 s, without test 39, which gen will refuse");
  total.untimed(37);
  total.untimed(40);
  EXPECT_EQ(total.line(),
            "all five tests: about 26 s, without test 39, which gen will refuse, and tests 37, "
            "40, which could not be timed");
  // A test past 10^15 paths makes the run's figure a bound.
  total.add({1e6, true});
  EXPECT_EQ(total.line().substr(0, 32), "all five tests: more than 11 day");

  RunTotal untimed;
  untimed.untimed(36);
  EXPECT_EQ(untimed.line(),
            "all five tests: under 1 ms, without test 36, which could not be timed");
}

TEST(RunTotal, NamesEachListInTheOrderGiven) {
  RunTotal total;
  total.add({50, false});
  total.add({30, false});
  EXPECT_EQ(total.line(), "all five tests: about 1 min 20 s");
  total.refused(40);
  total.refused(38);
  EXPECT_EQ(total.line(),
            "all five tests: about 1 min 20 s, without tests 40, 38, which gen will refuse");
  // A bound stays a bound whatever is added after it.
  RunTotal bound;
  bound.add({2 * 86400.0, true});
  bound.add({1, false});
  bound.untimed(36);
  EXPECT_EQ(bound.line(),
            "all five tests: more than 2 days, without test 36, which could not be timed");
}

// A test's figures, from its work, gen's memory verdict and the costs, on
// a stand-in of the memory free now: the paths always, then the verdict's
// refusal, no costs, or the forecast and what a large walk names of its
// memory; each its part of the run's line, the free memory read only for a
// large walk timed.
int free_reads;
std::uint64_t free_bytes;
std::uint64_t stand_in_free() {
  ++free_reads;
  return free_bytes;
}

TEST(TestFigures, EndATestsLineFromItsCountVerdictAndCosts) {
  const Costs costs{1e-3, 0, 0, 0, 0};  // a millisecond a path
  const Work small{178, 0, 5, 0, 0}, large{2, 0, 250'000'000, 0, 0};
  const MemoryVerdict roomy{}, refused{false, 4'000'000'000, 1'500'000'000};
  const struct {
    Work work;
    MemoryVerdict memory;
    bool timed;
    std::uint64_t free;
    std::string figures, total;
    int reads;
  } cases[] = {
      {small, roomy, true, 0, "178 paths, about 180 ms", "all five tests: about 180 ms", 0},
      {small, roomy, false, 0, "178 paths, not timed: not enough memory to time a walk here",
       "all five tests: under 1 ms, without test 37, which could not be timed", 0},
      {large, refused, true, 0,
       "2 paths, not enough memory to walk 250,000,000 rows (4 GB needed, 1.5 GB available)",
       "all five tests: under 1 ms, without test 37, which gen will refuse", 0},
      {large,
       {true, 4'000'000'000, 8'000'000'000},
       true,
       no_ceiling,
       "2 paths, about 2 ms, 4 GB of rows",
       "all five tests: about 2 ms",
       1},
      {large,
       {true, 4'000'000'000, 8'000'000'000},
       true,
       3'000'000'000,
       "2 paths, about 2 ms, 4 GB of rows, 1 GB more than is free now (the system frees it "
       "first, which takes gen longer)",
       "all five tests: about 2 ms",
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.figures);
    RunTotal total;
    free_reads = 0;
    free_bytes = k.free;
    const std::optional<Costs> given = k.timed ? std::optional<Costs>(costs) : std::nullopt;
    EXPECT_EQ(test_figures(37, k.work, k.memory, given, total, stand_in_free), k.figures);
    EXPECT_EQ(total.line(), k.total);
    EXPECT_EQ(free_reads, k.reads);
  }
}

}  // namespace
