// gen-plan under a CPU quota, on stand-in cgroup files (tests/faults.cpp
// loaded into it): its forecasts are of the cores the least quota of its
// group and the groups above allows, in v2's cpu.max and v1's cpu
// controller, or the processes ready to run leave. A dozen runs of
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
// Each forecast is over one made with no group, both measured on this
// machine, so the factor a quota makes is checked from a third of it to 2.5
// times it: a twentieth of a core as 6.7 to 50, one core or none as 0.33 to
// 2.5 (a run with no quota may get less than a core of a busy machine for
// its batches). The processes ready to run are read from a /proc/stat that
// is missing, so that how many run does not count, but in the last case,
// which has 20 for each core and no quota.
TEST_F(GenPlanQuota, ForeseesTheCoresItsQuotaAllows) {
  const double alone = forecast_on({{"proc/self/cgroup", "0::/job\n"}});
  ASSERT_GT(alone, 0);
  const std::string v2 = "sys/fs/cgroup/job/";
  // A group /job of v2 whose cpu.max holds `max`, gen-plan (4242 in a
  // stand-in) in it.
  const auto v2_group = [&](const std::string& max) -> Files {
    return {{"proc/self/cgroup", "0::/job\n"},
            {v2 + "cpu.max", max + "\n"},
            {v2 + "cgroup.procs", "4242\n"}};
  };
  // A group /job of v1, on the line of these controllers, with this quota of
  // 100,000 microseconds, gen-plan in it.
  const auto v1_group = [](const std::string& controllers, const std::string& quota) -> Files {
    const std::string v1 = "sys/fs/cgroup/cpu/job/";
    return {{"proc/self/cgroup", "3:" + controllers + ":/job\n"},
            {v1 + "cpu.cfs_quota_us", quota + "\n"},
            {v1 + "cpu.cfs_period_us", "100000\n"},
            {v1 + "cgroup.procs", "4242\n"}};
  };
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const std::string crowd = std::to_string(20 * CPU_COUNT(&set));
  const struct {
    const char* name;
    Files files;
    double slower;
  } quotas[] = {
      {"a twentieth of a core", v2_group("5000 100000"), 20},
      // A period with a 9 in it is read in decimal too.
      {"a twentieth of a core in 90,000 microseconds", v2_group("4500 90000"), 20},
      {"no quota", v2_group("max 100000"), 1},
      {"two cores", v2_group("200000 100000"), 1},
      {"no period", v2_group("5000 0"), 1},
      // A negative figure is no quota, not one of no time at all.
      {"a negative quota", v2_group("-0 100000"), 1},
      {"a group above",
       {{"proc/self/cgroup", "0::/job/step\n"},
        {v2 + "cpu.max", "5000 100000\n"},
        {v2 + "step/cpu.max", "50000 100000\n"},
        {v2 + "step/cgroup.procs", "4242\n"}},
       20},
      {"v1, a twentieth of a core", v1_group("cpu,cpuacct", "5000"), 20},
      {"v1, the cpu controller alone", v1_group("cpu", "5000"), 20},
      {"v1, no quota", v1_group("cpu,cpuacct", "-1"), 1},
      {"v1, the cpuset controller", v1_group("cpuset", "5000"), 1},
      // The processes ready to run, 20 for each core, and no quota.
      {"a crowded machine",
       {{"proc/self/cgroup", "0::/job\n"},
        {"proc/stat", "cpu 1 2 3\nprocs_running " + crowd + "\n"}},
       20},
  };
  for (const auto& k : quotas) {
    SCOPED_TRACE(k.name);
    const double slower = forecast_on(k.files) / alone;
    EXPECT_GT(slower, k.slower / 3);
    EXPECT_LT(slower, k.slower * 2.5);
  }
}
#endif

}  // namespace
}  // namespace e2e
