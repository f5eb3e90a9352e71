// gen-plan and memory, on stand-in figures of the system's (tests/faults.cpp
// loaded into it): the memory a large walk takes named on its line, and how
// much more than is free now; --fit's choice within the memory ceiling,
// which gen then walks; the timing left out a kB short of its walks. A few
// runs of gen-plan and one of gen, a few seconds.
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

class GenPlanMemory : public Gen {
 protected:
  GenPlanMemory() : Gen(GEN_PLAN_PATH) {}
};

#ifdef FAULTS_PATH
// /proc/meminfo with so many kB free, without the cache, and available.
std::string meminfo(long long free_kb, long long available_kb) {
  return "MemTotal:       99999999 kB\nMemFree:        " + std::to_string(free_kb) +
         " kB\nMemAvailable:   " + std::to_string(available_kb) + " kB\n";
}

// A walk of 100 MB of rows or more names them on its line, and where they
// need more than is free now, how much more: one path over 10^7 rows, 160
// MB, with memory free and with 100 MB free of 10 GB available.
TEST_F(GenPlanMemory, NamesTheMemoryOfLargeWalks) {
  const fs::path stand_in = root / "stand-in";
  const std::string test = typed({one_path(10'000'000)}) + after_first;
  const struct {
    long long free_kb;
    std::string ends;
  } cases[] = {
      {9'999'999, "paths, about"},
      {100'000,
       ", 160 MB of rows, 59 MB more than is free now (the system frees it first, which "
       "takes gen longer)"},
  };
  for (const auto& k : cases) {
    lay_out(stand_in, {{"proc/meminfo", meminfo(k.free_kb, 9'999'999)}});
    Child child;
    child.stand_in = stand_in.c_str();
    child.address_space = 0;
    const Result r = run(test, child);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string line = lines_of(r.out).at(0);
    EXPECT_TRUE(line.starts_with("test 36: 10000000 0 1 -10000000 5000000 -1: 1 path, about "))
        << line;
    if (k.free_kb > 1'000'000) {
      EXPECT_TRUE(line.ends_with(", 160 MB of rows")) << line;
    } else {
      EXPECT_TRUE(line.ends_with(k.ends)) << line;
    }
  }
}

// Where memory allows 9.4 million rows, of the hundreds of millions the
// first test's time would allow one path down, --fit's choice is a walk gen
// makes: its line names no refusal, and gen walks it. (The search finds a
// walk of a few rows as long, as paths cost something on any machine; the
// ceiling it is handed decides only where a walk's time is all its rows.)
TEST_F(GenPlanMemory, FitsNoWalkGenWouldRefuse) {
  const fs::path stand_in = root / "stand-in";
  lay_out(stand_in, {{"proc/meminfo", meminfo(9'999'999, 150'000)}});
  Child child;
  child.stand_in = stand_in.c_str();
  child.address_space = 0;
  child.more = {"--fit", "200ms,1s,1s,1s,1s"};
  const Result plan = run("2000000000 0 1 -2147483647 1 -1\n" + after_first, child);
  ASSERT_EQ(plan.status, 0) << plan.err;
  const std::vector<std::string> told = lines_of(plan.err);
  ASSERT_EQ(told.size(), 6u) << plan.err;
  EXPECT_EQ(told[0].find("not enough memory"), std::string::npos) << told[0];
  clear_work();
  Child gen = child;
  gen.program = GEN_PATH;
  gen.more = {};
  const Result r = run(plan.out, gen);
  EXPECT_EQ(r.status, 0) << r.err << " on " << plan.out;
  EXPECT_EQ(r.err, "");
}

// The timed walks take up to 1 MiB of rows: gen-plan times them where its
// ceiling holds that much, 1 MiB for itself and 1 MiB of rows at 512 bytes
// of every 513 (2050 kB free), and leaves every test untimed a kB short.
TEST_F(GenPlanMemory, TimesWhereMemoryHoldsTheTimedWalks) {
  const fs::path stand_in = root / "stand-in";
  for (const long long free_kb : {2049, 2050}) {
    lay_out(stand_in, {{"proc/meminfo", meminfo(free_kb, free_kb)}});
    Child child;
    child.stand_in = stand_in.c_str();
    child.address_space = 0;
    const Result r = run(thirty, child);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const bool timed = free_kb == 2050;
    // Each test's line says so where it is not timed, and the run's line.
    std::size_t untimed = 0;
    for (const std::string& line : lines_of(r.out))
      untimed += line.ends_with(", not timed: not enough memory to time a walk here");
    EXPECT_EQ(untimed, timed ? 0u : 5u) << free_kb << " kB: " << r.out;
    EXPECT_EQ(r.out.ends_with(", without tests 36, 37, 38, 39, 40, which could not be timed\n"),
              !timed)
        << free_kb << " kB: " << r.out;
  }
}
#endif

}  // namespace
}  // namespace e2e
