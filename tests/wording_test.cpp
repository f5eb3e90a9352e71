// How gen-plan writes its figures: counts, times and sizes, the memory a
// large walk names, and the run's last line. Microseconds.
#include "wording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "band_count.h"
#include "paths.h"
#include "timing.h"

namespace {

constexpr std::uint64_t past = many_paths + 1;  // "more than 10^15"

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
  EXPECT_EQ(memory_text(100'000'000, 0),
            ", 1.6 GB of rows, 1.6 GB more than is free now (the system frees it first, which "
            "takes gen longer)");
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

}  // namespace
