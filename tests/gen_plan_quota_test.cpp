// gen-plan under a CPU quota, on stand-in cgroup files (tests/faults.cpp
// loaded into it): its forecasts are of the cores the least quota of its
// group and the groups above allows, in v2's cpu.max and v1's cpu
// controller, or the processes ready to run leave. Eleven runs of
// gen-plan, about 15 s.
#include <sched.h>

#include <string>

#include "harness.h"

namespace e2e {
namespace {

class GenPlanQuota : public Gen {
 protected:
  GenPlanQuota() : Gen(GEN_PLAN_PATH) {}

  // gen-plan's forecast of a walk of a few seconds, on these stand-in files.
  double forecast_on(const Files& files) {
    const fs::path stand_in = root / "stand-in";
    fs::remove_all(stand_in);
    lay_out(stand_in, files);
    Child child;
    child.stand_in = stand_in.c_str();
    const Result r = run("13 0 6 2 9 19\n" + after_first, child);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return seconds_told(lines_of(r.out).at(0));
  }
};

#ifdef FAULTS_PATH
// Each forecast is over one made under a quota of a thousandth of a core
// (1 ms in each period of 1 s, the least the kernel allows, in v2's
// cpu.max), which caps gen-plan's share of a core below any a crowded
// machine gives: two suites at once with twice as many busy processes as
// cores give it a third of one, one core shared with 30 of them a thirtieth.
// Where its batches get a real share s of at least a hundredth, a forecast
// capped at a thousandth is the same walk's CPU time over 1/1000, one not
// capped is it over s. Between two runs the CPU time of a walk differs by at
// most `spread` either way (caches and the other hyperthread of a core
// shared with the crowd), so that a capped forecast comes to 1/spread to
// spread times the thousandth's, and one not capped to at most
// spread / 1000 / s, a quarter, and at least 1 / spread / 1000 (a whole core
// for its batches). The processes ready to run are read from a /proc/stat
// that is missing, so that how many run does not count, but where it is
// there, with 1,000 for each core.
TEST_F(GenPlanQuota, ForeseesTheCoresItsQuotaAllows) {
  const std::string v2 = "sys/fs/cgroup/job/";
  // A group /job of v2 whose cpu.max holds `max`, gen-plan (4242 in a
  // stand-in) in it.
  const auto v2_group = [&](const std::string& max) -> Files {
    return {{"proc/self/cgroup", "0::/job\n"},
            {v2 + "cpu.max", max + "\n"},
            {v2 + "cgroup.procs", "4242\n"}};
  };
  const double thousandth = forecast_on(v2_group("1000 1000000"));
  ASSERT_GT(thousandth, 0);
  // A group /job of v1, on the line of these controllers, with this quota of
  // 1,000,000 microseconds, gen-plan in it.
  const auto v1_group = [](const std::string& controllers, const std::string& quota) -> Files {
    const std::string v1 = "sys/fs/cgroup/cpu/job/";
    return {{"proc/self/cgroup", "3:" + controllers + ":/job\n"},
            {v1 + "cpu.cfs_quota_us", quota + "\n"},
            {v1 + "cpu.cfs_period_us", "1000000\n"},
            {v1 + "cgroup.procs", "4242\n"}};
  };
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const std::string crowd = std::to_string(1000 * CPU_COUNT(&set));
  const struct {
    const char* name;
    Files files;
    bool capped;  // at a thousandth of a core
  } quotas[] = {
      {"no quota", v2_group("max 1000000"), false},
      {"two cores", v2_group("2000000 1000000"), false},
      {"no period", v2_group("1000 0"), false},
      // A period with a 9 in it is read in decimal too.
      {"a thousandth of a core in 90,000 microseconds", v2_group("90 90000"), true},
      // A negative figure is no quota, not one of no time at all.
      {"a negative quota", v2_group("-0 1000000"), false},
      {"a group above",
       {{"proc/self/cgroup", "0::/job/step\n"},
        {v2 + "cpu.max", "1000 1000000\n"},
        {v2 + "step/cpu.max", "500000 1000000\n"},
        {v2 + "step/cgroup.procs", "4242\n"}},
       true},
      {"v1, a thousandth of a core", v1_group("cpu,cpuacct", "1000"), true},
      {"v1, the cpu controller alone", v1_group("cpu", "1000"), true},
      {"v1, no quota", v1_group("cpu,cpuacct", "-1"), false},
      {"v1, the cpuset controller", v1_group("cpuset", "1000"), false},
      // The processes ready to run, 1,000 for each core, and no quota.
      {"a crowded machine",
       {{"proc/self/cgroup", "0::/job\n"},
        {"proc/stat", "cpu 1 2 3\nprocs_running " + crowd + "\n"}},
       true},
  };
  constexpr double spread = 2.5, least_share = 0.01, cap = 0.001;
  for (const auto& k : quotas) {
    SCOPED_TRACE(k.name);
    const double slower = forecast_on(k.files) / thousandth;
    if (k.capped) {
      EXPECT_GT(slower, 1 / spread);
      EXPECT_LT(slower, spread);
    } else {
      EXPECT_GT(slower, cap / spread);
      EXPECT_LT(slower, spread * cap / least_share);
    }
  }
}
#endif

}  // namespace
}  // namespace e2e
