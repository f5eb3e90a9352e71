// gen's memory: the stack it runs on, walks that do not fit the address
// space or a memory cgroup (real ones where the suite may make them), memory
// that runs out at any allocation, and the ceiling gen reads for each walk
// from stand-in /proc and cgroup files (by tests/faults.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "caps.h"
#include "harness.h"
#include "memory.h"
#include "test_numbers.h"

namespace e2e {
namespace {

// gen keeps no large buffer on its stack: two pages over the smallest stack
// limit (ulimit -s) that the example runs in, which is the loader's need, a
// walk of 65,536 rows and more, whose memory ceiling is read, is counted too.
TEST_F(Gen, RunsOnTheStackTheLoaderNeeds) {
  Child child;
  Result r{};
  for (child.stack = 4096; child.stack <= (64 << 10); child.stack += 4096) {
    clear_work();
    r = run(thirty, child);
    if (r.status == 0) break;
  }
  ASSERT_EQ(r.status, 0) << "the example does not run in 64 KiB of stack";
  EXPECT_EQ(files(), model(example));
  // Where the stack starts varies from run to run by up to a page and some
  // (address-space layout randomisation), and so does its room.
  child.stack += 8192;
  for (const long long rows : {65536LL, 1000000LL}) {
    clear_work();
    Params tests = example;
    tests[0] = one_path(rows);
    r = run(typed(tests), child);
    EXPECT_EQ(r.status, 0) << child.stack << " bytes of stack, " << rows << " rows: " << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), example_with(tests, {"1"}));
  }
}

// A walk whose rows do not fit is named and costs only its own answer: the
// answer file stays empty, the other tests are written, and the status is 2.
// 2^31 - 1 rows outgrow any machine's memory or the cap; 10^8 rows fit in
// memory but not in the cap, so allocating them fails. Without a cap that
// walk would run for ever, so these run only where the cap holds.
TEST_F(Gen, NamesAWalkThatDoesNotFit) {
  if (!address_space_limited) GTEST_SKIP() << "no address-space cap here";
  for (const long long rows : {2147483647LL, 100000000LL}) {
    Params tests = example;
    tests[0] = {1000, 0, 1, 1, 1, rows};
    const Result r = run(typed(tests));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, refused(rows));
    EXPECT_EQ(files(), refusing(tests, refused(rows)));
  }
  // gen-plan, under the same cap, says so of the walk that fits in the
  // machine's memory but not in the cap, and --fit chooses no such walk.
  clear_work();
  Child plan;
  plan.program = GEN_PLAN_PATH;
  Params tests = example;
  tests[0] = {1000, 0, 1, 1, 1, 100000000};
  Result r = run(typed(tests), plan);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      r.out.starts_with("test 36: 1000 0 1 1 1 100000000: more than 10^15 paths, not enough "
                        "memory to walk 100,000,000 rows (1.6 GB needed, "))
      << r.out;
  tests[0] = {100000000, 0, 1, -100000000, 0, 0};
  Child fitting = plan;
  fitting.argument = "--fit";
  fitting.more.assign(1, "1h");
  r = run(typed(tests), fitting);
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream fitted(r.out);
  long long v[6] = {};
  for (long long& value : v) fitted >> value;
  // About 16 bytes a row, in a cap of 128 MB.
  EXPECT_LT(v[5] - v[3] + 1, 8000000) << r.out;
}

// In every address space from 1 MB to 16 MB that gen starts in, memory
// that runs out ends the run with a message and status 2, never an abort.
// Where gen does not start, the loader fails with status 127; a sanitizer's
// runtime may also fail, or die of a signal, before gen's own code runs,
// leaving no file and no line of gen's.
TEST_F(Gen, NeverAbortsWhenMemoryRunsOut) {
  if (!address_space_limited) GTEST_SKIP() << "no address-space cap here";
  int started = 0;
  for (rlim_t kb = 1024; kb <= 16384; kb += 8) {
    clear_work();
    Child child;
    child.address_space = kb << 10;
    const Result r = run(thirty, child);
    if (r.status == 127) continue;  // gen's own statuses are 0, 1 and 2
    if (sanitizer_descriptors() > 0 && files().empty() && !r.err.starts_with("gen: ")) continue;
    ++started;
    if (r.status == 0) {
      EXPECT_EQ(r.err, "") << kb << " KB";
      EXPECT_EQ(files(), model(example)) << kb << " KB";
      continue;
    }
    ASSERT_EQ(r.status, 2) << kb << " KB: " << r.err;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.starts_with("gen: ")) << kb << " KB: " << line;
    EXPECT_TRUE(r.err.ends_with("\n")) << kb << " KB: " << r.err;
  }
  // Clang 19's UBSan runtime, for one, needs more than 16 MB to start.
  if (started == 0 && sanitizer_descriptors() > 0)
    GTEST_SKIP() << "the sanitizer's runtime does not start in 16 MB of address space";
  EXPECT_GT(started, 0);
}

// A memory cgroup of gen's own, made where the suite runs as root and the
// system lets it, and removed after.
class MemoryGroup {
 public:
  MemoryGroup(const std::string& name, const std::string& limit) {
    std::ifstream groups("/proc/self/cgroup");
    std::string base, limit_file;
    for (std::string line; std::getline(groups, line);) {
      const auto first = line.find(':'), second = line.find(':', first + 1);
      if (second == std::string::npos) continue;
      // Built a piece at a time: GCC 12 warns (-Wrestrict), wrongly, on
      // "," + line.substr(...) + ",", depending on what it inlines around it.
      std::string controllers = ",";
      controllers += line.substr(first + 1, second - first - 1);
      controllers += ',';
      if (controllers.find(",memory,") != std::string::npos) {
        base = "/sys/fs/cgroup/memory" + line.substr(second + 1);
        limit_file = "memory.limit_in_bytes";
      } else if (controllers == ",," && base.empty()) {
        base = "/sys/fs/cgroup" + line.substr(second + 1);
        limit_file = "memory.max";
      }
    }
    if (geteuid() != 0) {
      why = "needs root";
      return;
    }
    if (base.empty()) {
      why = "/proc/self/cgroup names no memory cgroup";
      return;
    }
    dir = fs::path(base) / name;
    if (mkdir(dir.c_str(), 0755) != 0) {
      why = "cannot make " + dir.string() + ": " + std::strerror(errno);
      return;
    }
    made = true;
    std::ofstream(dir / limit_file) << limit;
    if (slurp(dir / limit_file).empty())
      why = "cannot set " + (dir / limit_file).string();
    else
      procs = (dir / "cgroup.procs").string();
  }
  ~MemoryGroup() {
    if (made) rmdir(dir.c_str());
  }
  std::string procs;  // empty where no group could be made, for `why`
  std::string why;

 private:
  fs::path dir;
  bool made = false;
};

// In a memory cgroup of 256 MB, as a container or a CI job may run it, a
// walk of 20,000,001 rows (320 MB) is refused and the other tests go on;
// walked, it would end by the kernel's OOM killer and cost every test.
TEST_F(Gen, HeedsItsMemoryCgroup) {
  const MemoryGroup group(root.filename().string(), "268435456");
  if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
  Child child;
  child.cgroup = group.procs.c_str();
  child.address_space = 0;
  Params tests = example;
  tests[0] = {2, 0, 1, 1, 1, 20000001};
  const Result r = run(typed(tests), child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, refused(20000001));
  EXPECT_EQ(files(), refusing(tests, refused(20000001)));

  // With one descriptor to spare beside the folder's lock (ulimit -n 5), the
  // ceiling is read with it, a file at a time.
  clear_work();
  child.descriptors = 5;
  const Result lean = run(typed(tests), child);
  EXPECT_EQ(lean.status, 2);
  EXPECT_EQ(lean.err, refused(20000001));
  EXPECT_EQ(files(), refusing(tests, refused(20000001)));

  // With no descriptor to spare beside the folder's lock, the ceiling cannot
  // be read, and no file can be made either: nothing is counted for no one,
  // and the run is not ended by the system for want of memory.
  if (sanitizer_descriptors() > 0)
    GTEST_SKIP() << "a sanitizer's pipe would leave a descriptor free beside the folder's lock, "
                    "so the run without one to spare is not tried";
  clear_work();
  child.descriptors = 4;
  const Result starved = run(typed(tests), child);
  EXPECT_EQ(starved.status, 2);
  EXPECT_EQ(starved.err, each_file({"in"}, "Too many open files"));
  EXPECT_EQ(files(), Files{});
}

// In memory cgroups of 256 MiB and 1 GiB, walks whose rows come near the
// limit are counted or refused by name, never ended by the kernel's OOM
// killer, which would cost tests 37 to 40 as well: the walk's page tables
// and gen's own pages are charged beside its rows. A walk 8 MiB under the
// limit is counted. AddressSanitizer's shadow memory would be charged too.
TEST_F(Gen, IsNeverKilledNearItsMemoryLimit) {
#ifdef GEN_TEST_SHADOW_MEMORY
  GTEST_SKIP() << "AddressSanitizer's shadow memory is charged to the group beside the walk";
#endif
  for (const long long limit : {256LL << 20, 1LL << 30}) {
    const MemoryGroup group(root.filename().string(), std::to_string(limit));
    if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
    Child child;
    child.cgroup = group.procs.c_str();
    child.address_space = 0;
    for (long long under = 0; under <= (8 << 20);
         under += under < (4 << 20) ? 512 << 10 : 4 << 20) {
      clear_work();
      Params tests = example;
      const long long rows = (limit - under) / 16;
      tests[0] = one_path(rows);
      const Result r = run(typed(tests), child);
      const std::string where = std::to_string(limit >> 20) + " MiB, " +
                                std::to_string(under >> 10) + " KiB under the limit";
      ASSERT_TRUE(r.status == 0 || r.status == 2) << where << ": status " << r.status;
      EXPECT_EQ(r.err, r.status == 0 ? "" : refused(rows)) << where;
      EXPECT_EQ(files(), r.status == 0 ? example_with(tests, {"1"}) : refusing(tests, r.err))
          << where;
      if (under == (8 << 20)) {
        EXPECT_EQ(r.status, 0) << where;
      }
    }
  }
}

// Page cache that fills the group is room: the kernel reclaims it before it
// would end a process. After 800 MB written to disk from inside a group of
// 256 MB, a walk of 5,000,001 rows (80 MB, one path) goes ahead.
TEST_F(Gen, CountsPageCacheAsRoom) {
  const MemoryGroup group(root.filename().string(), "268435456");
  if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
  const pid_t writer = fork();
  if (writer == 0) {
    const int procs = open(group.procs.c_str(), O_WRONLY | O_CLOEXEC);
    if (procs < 0 || dprintf(procs, "%d\n", getpid()) < 0) _exit(124);
    close(procs);
    const int fd = open((root / "cache").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string chunk(1 << 20, 'c');
    for (int i = 0; i < 800; ++i)
      if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) _exit(125);
    _exit(fsync(fd) == 0 ? 0 : 126);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed: " << status;
  Child child;
  child.cgroup = group.procs.c_str();
  child.address_space = 0;
  Params tests = example;
  tests[0] = one_path(5000001);
  const Result r = run(typed(tests), child);
  fs::remove(root / "cache");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), example_with(tests, {"1"}));
}

// What gen-plan says of test 36 in a run where it does not fit: the line
// that names its walk.
std::string plan_line(const Result& r) { return lines_of(r.out).empty() ? "" : lines_of(r.out)[0]; }

// Groups made below a group of the suite's own, by their paths from it, with
// a limit where given; removed after, the deepest first.
class Subgroups {
 public:
  Subgroups(const fs::path& top, const std::vector<std::pair<std::string, std::string>>& groups) {
    const char* limit_file =
        fs::exists(top / "memory.limit_in_bytes") ? "memory.limit_in_bytes" : "memory.max";
    for (const auto& [path, limit] : groups) {
      if (mkdir((top / path).c_str(), 0755) != 0) {
        why = path + ": " + std::strerror(errno);
        return;
      }
      made.push_back(top / path);
      if (!limit.empty()) std::ofstream(top / path / limit_file) << limit;
    }
    ok = true;
  }
  ~Subgroups() {
    for (std::size_t i = made.size(); i-- > 0;) rmdir(made[i].c_str());
  }
  bool ok = false;
  std::string why;

 private:
  std::vector<fs::path> made;
};

// gen's tests in memory cgroups found in other ways than by their path.
class GenInGroups : public Gen {
 protected:
  // A walk of 10,000,000 rows (160 MB) in a group of 128 MiB, refused by
  // gen and by gen-plan alike, where the group is found as `child` starts
  // them.
  void expect_refused_in(const Child& child) {
    Params tests = example;
    tests[0] = one_path(10000000);
    const Result r = run(typed(tests), child);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, refused(10000000));
    EXPECT_EQ(files(), refusing(tests, refused(10000000)));
    clear_work();
    Child plan = child;
    plan.program = GEN_PLAN_PATH;
    const Result p = run(typed(tests), plan);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(
        plan_line(p).starts_with("test 36: 10000000 0 1 -10000000 5000000 -1: 1 path, not "
                                 "enough memory to walk 10,000,000 rows (160 MB needed, "))
        << p.out;
  }

  // The same, gen and gen-plan started in a cgroup namespace of their own
  // in the group whose cgroup.procs is `procs`; the test skipped where no
  // namespace can be had.
  void expect_refused_in_a_namespace(const std::string& procs) {
    Child child;
    child.cgroup = procs.c_str();
    child.cgroup_namespace = true;
    child.address_space = 0;
    clear_work();
    const Result probe = run(thirty, child);
    if (probe.status == 125) GTEST_SKIP() << "no cgroup namespace here: " << probe.err;
    clear_work();
    expect_refused_in(child);
  }

  // The same, with gen and gen-plan started by `script` (run by sh, with the
  // program's path as $1) in a group "ns" below one of 128 MiB of the
  // suite's own; skipped where the script ends with status 125 (no namespace
  // or mount of its own here).
  void expect_refused_through(const char* script) {
    const MemoryGroup group(root.filename().string(), std::to_string(128 << 20));
    if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
    const fs::path top = fs::path(group.procs).parent_path();
    const Subgroups ns(top, {{"ns", ""}});
    ASSERT_TRUE(ns.ok) << ns.why;
    const std::string procs = (top / "ns/cgroup.procs").string();
    Params tests = example;
    tests[0] = one_path(10000000);
    for (const char* tool : {GEN_PATH, GEN_PLAN_PATH}) {
      SCOPED_TRACE(tool);
      clear_work();
      Child child;
      child.cgroup = procs.c_str();
      child.address_space = 0;
      child.program = "/bin/sh";
      child.argument = "-c";
      child.more = {script, "sh", tool};
      const Result r = run(typed(tests), child);
      if (r.status == 125) GTEST_SKIP() << "no namespace of gen's own here: " << r.err;
      if (tool == std::string(GEN_PATH)) {
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, refused(10000000));
        EXPECT_EQ(files(), refusing(tests, refused(10000000)));
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(plan_line(r).starts_with(
            "test 36: 10000000 0 1 -10000000 5000000 -1: 1 path, not enough memory to walk "
            "10,000,000 rows (160 MB needed, "))
            << r.out;
      }
    }
  }
};

// Started in a cgroup namespace of its own (unshare -C) in a group of 128
// MiB, gen sees its group as "/" and the host's mount of the hierarchy with
// its root three or more levels above: the group is found below the mount
// all the same, and its limit heeded.
TEST_F(GenInGroups, HeedsItsMemoryCgroupInACgroupNamespace) {
  const MemoryGroup group(root.filename().string(), std::to_string(128 << 20));
  if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
  expect_refused_in_a_namespace(group.procs);
}

// Started in a cgroup namespace rooted 13 levels below a group of 128 MiB,
// "hunt/ns", below the suite's own: the mount's root lies 17 or more levels
// above the namespace's, and the group is found all the same.
TEST_F(GenInGroups, HeedsItsMemoryCgroupInANamespaceFarBelowTheMount) {
  const MemoryGroup group(root.filename().string(), "max");
  if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
  const fs::path top = fs::path(group.procs).parent_path();
  std::vector<std::pair<std::string, std::string>> levels = {
      {"hunt", ""}, {"hunt/ns", std::to_string(128 << 20)}};
  for (int i = 0; i < 13; ++i) {
    // Built a piece at a time, as GCC 12 warns (-Wrestrict) wrongly otherwise.
    std::string path = levels.back().first;
    path += "/l";
    path += std::to_string(i);
    levels.push_back({path, ""});
  }
  const Subgroups made(top, levels);
  if (!made.ok) GTEST_SKIP() << "cannot make the groups: " << made.why;
  expect_refused_in_a_namespace((top / levels.back().first / "cgroup.procs").string());
}

// Started in a cgroup namespace of its own in a group of 128 MiB below one of
// 3,200 sibling groups, the first listed or the last, with their control
// files (34 a group in v1) around it: each is found, and its limit heeded.
// The limit is not above the siblings, which the kernel charges their own
// records to.
TEST_F(GenInGroups, HeedsItsMemoryCgroupInANamespaceAmongThousands) {
  const MemoryGroup group(root.filename().string(), "max");
  if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
  const fs::path top = fs::path(group.procs).parent_path();
  std::vector<std::pair<std::string, std::string>> siblings;
  for (int i = 0; i < 3200; ++i) {
    std::string name = "s";
    name += std::to_string(i);
    siblings.push_back({name, ""});
  }
  const Subgroups made(top, siblings);
  if (!made.ok) GTEST_SKIP() << "cannot make the groups: " << made.why;
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(top))
    if (entry.is_directory()) listed.push_back(entry.path().filename().string());
  ASSERT_EQ(listed.size(), siblings.size());
  for (const std::string& name : {listed.front(), listed.back()}) {
    SCOPED_TRACE(name);
    const Subgroups ns(top, {{name + "/ns", std::to_string(128 << 20)}});
    ASSERT_TRUE(ns.ok) << ns.why;
    expect_refused_in_a_namespace((top / name / "ns/cgroup.procs").string());
    if (IsSkipped()) return;
  }
}

// In a cgroup namespace with its own mount of v1's memory hierarchy
// (unshare -C -m, then mount -t cgroup -o memory), whose root is gen's group
// with no limit of its own: the limit above, hidden, is read from
// memory.stat's hierarchical_memory_limit.
TEST_F(GenInGroups, HeedsTheLimitAboveItsNamespacesOwnMount) {
  if (!fs::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes"))
    GTEST_SKIP() << "no v1 memory hierarchy at /sys/fs/cgroup/memory";
  expect_refused_through(
      "unshare -C -m true || exit 125; unshare -C -m sh -c 'umount -l /sys/fs/cgroup/memory && "
      "mount -t cgroup -o memory none "
      "/sys/fs/cgroup/memory || exit 125; exec \"$0\"' \"$1\"");
}

// In a cgroup namespace whose mountinfo cannot be read (unshare -C -m, then
// an empty file bound over it): the group is found below the hierarchy's
// usual place, the host's mount, and the limit above it heeded.
TEST_F(GenInGroups, HeedsItsLimitWithoutMountinfoInANamespace) {
  expect_refused_through(
      "unshare -C -m true || exit 125; unshare -C -m sh -c 'mount --bind /dev/null "
      "/proc/$$/mountinfo || exit 125; exec "
      "\"$0\"' \"$1\"");
}

// A group whose path runs past 4,096 characters (18 levels of 250-character
// names), with 128 MiB on the deepest: its limit is read level by level,
// a stretch of names at a time, and heeded. So is a limit on level 20 of a
// group 34 levels down, 18 past where the kernel cuts the group's path.
TEST_F(GenInGroups, HeedsAMemoryCgroupPastAnyPathLength) {
  const MemoryGroup group(root.filename().string(), "max");
  if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
  const fs::path top = fs::path(group.procs).parent_path();
  const char* limit_file =
      fs::exists(top / "memory.limit_in_bytes") ? "memory.limit_in_bytes" : "memory.max";
  for (const auto& [depth, limited] : {std::pair{18, 18}, std::pair{34, 20}}) {
    SCOPED_TRACE(std::to_string(depth) + " levels, the limit on level " + std::to_string(limited));
    std::vector<std::string> names;
    for (int i = 0; i < depth; ++i) names.push_back(std::string(250, static_cast<char>('A' + i)));
    int dir = open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::vector<int> levels;  // each level's folder, to remove them after
    for (const std::string& name : names) {
      if (dir < 0 || mkdirat(dir, name.c_str(), 0755) != 0) break;
      levels.push_back(dir);
      dir = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    const bool made = dir >= 0 && levels.size() == names.size();
    const int at = !made ? -1 : limited < depth ? levels[limited] : dir;
    const int limit = made ? openat(at, limit_file, O_WRONLY | O_CLOEXEC) : -1;
    const bool limited_there = limit >= 0 && dprintf(limit, "%d\n", 128 << 20) > 0;
    if (limit >= 0) close(limit);
    Child child;
    child.cgroup_fd = made ? openat(dir, "cgroup.procs", O_WRONLY | O_CLOEXEC) : -1;
    child.address_space = 0;
    if (limited_there && child.cgroup_fd >= 0) expect_refused_in(child);
    clear_work();
    if (child.cgroup_fd >= 0) close(child.cgroup_fd);
    if (dir >= 0) close(dir);
    for (std::size_t i = levels.size(); i-- > 0;) {
      unlinkat(levels[i], names[i].c_str(), AT_REMOVEDIR);
      close(levels[i]);
    }
    if (!limited_there || child.cgroup_fd < 0)
      GTEST_SKIP() << "no group " << depth
                   << " levels down with a limit here: " << std::strerror(errno);
  }
}

// gen-plan in a memory cgroup too small for the walks it times (1 MiB up to
// 3 MiB, in steps of 256 KiB) is not ended by the OOM killer: it writes
// every line, each test untimed where the walks could not be had, as under
// ulimit -v. The smallest such group is 1 MiB; gen itself runs in less.
TEST_F(Gen, PlansInAGroupTooSmallToTimeIn) {
#ifdef GEN_TEST_SHADOW_MEMORY
  GTEST_SKIP() << "AddressSanitizer's shadow memory is charged to the group";
#endif
  for (long long kb = 1024; kb <= 3072; kb += 256) {
    const MemoryGroup group(root.filename().string(), std::to_string(kb << 10));
    if (group.procs.empty()) GTEST_SKIP() << "no memory cgroup of the suite's own: " << group.why;
    Child plan;
    plan.program = GEN_PLAN_PATH;
    plan.cgroup = group.procs.c_str();
    plan.address_space = 0;
    const Result r = run(thirty, plan);
    const std::string where = std::to_string(kb) + " KiB";
    ASSERT_EQ(r.status, 0) << where << ": " << r.err;
    EXPECT_EQ(r.err, "") << where;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 6u) << where << ": " << r.out;
    const bool untimed = lines[0].ends_with("not timed: not enough memory to time a walk here");
    if (kb == 1024) {
      EXPECT_TRUE(untimed) << where << ": " << lines[0];
    }
    EXPECT_EQ(lines[5], untimed ? "all five tests: under 1 ms, without tests 36, 37, 38, 39, 40, "
                                  "which could not be timed"
                                : "all five tests: under 1 ms")
        << where;
  }
}

#ifdef FAULTS_PATH
// Memory that runs out at any allocation ends the run with its line and
// status 2, or costs only the file being opened, and leaves every file
// whole: an input file empty or holding both its lines, an answer empty or
// complete, and a complete answer only beside its complete input file.
// Sanitizers bring allocators of their own, which this fault would bypass.
TEST_F(Gen, LeavesWholeFilesWhenMemoryRunsOut) {
  if (sanitizer_descriptors() > 0) GTEST_SKIP() << "a sanitizer's allocator stands in for malloc";
  // Test 36's second line is too long to be kept without an allocation of
  // its own; b counts by its low 32 bits, as 1.
  Params tests = example;
  tests[0] = {5, 5, 1, 4294967297, 3, 5};
  const Files whole = model(tests);
  int exhausted = 0, finished = 0;
  for (int from = 1; from <= 60; ++from) {
    clear_work();
    const std::string fault = "alloc=" + std::to_string(from);
    Child child;
    child.fault = fault.c_str();
    const Result r = run(typed(tests), child);
    ASSERT_TRUE(r.status == 0 || r.status == 2) << fault << ": status " << r.status << r.err;
    if (r.status == 2) {
      EXPECT_NE(r.err, "") << fault << ": status 2 and no line";
    }
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.starts_with("gen: ")) << fault << ": " << line;
    if (r.err.ends_with("gen: memory exhausted\n")) ++exhausted;
    if (r.status == 0) {
      ++finished;
      EXPECT_EQ(r.err, "") << fault;
      EXPECT_EQ(files(), whole) << fault << ": status 0";
    }
    const Files left = files();
    for (const auto& [name, text] : left) {
      EXPECT_TRUE(text.empty() || text == whole.at(name)) << fault << ": " << name << ": " << text;
      if (name.ends_with(".out") && !text.empty()) {
        EXPECT_EQ(left.at(pair_of(name)), whole.at(pair_of(name))) << fault << ": " << name;
      }
    }
  }
  EXPECT_GT(exhausted, 0);
  EXPECT_GT(finished, 0);
}

// /proc/meminfo, with this much memory available.
std::string meminfo(long long kb) {
  return "MemTotal:       99999999 kB\nMemFree:        99999999 kB\nMemAvailable:   " +
         std::to_string(kb) + " kB\nBuffers:            1000 kB\n";
}

// What gen says, once, where a memory hierarchy is mounted and its group in
// it cannot be found.
const std::string unread_limit =
    "gen: its memory cgroup cannot be found, so its limit is not heeded: a walk past that limit "
    "is ended by the system (let gen read /proc/self/mountinfo and its group's folder)\n";

struct Ceiling {
  const char* name;
  Files stand_in;                // the files gen reads for its memory, as lay_out takes them
  const char* memory = nullptr;  // GEN_FAULT=memory=PAGES,PAGE_SIZE for sysconf, or none
  long long rows = 0;            // test 36 walks one path over this many rows
  bool refused = false;
  bool unread = false;  // gen says once that it cannot find its group
};

void PrintTo(const Ceiling& k, std::ostream* os) { *os << k.name; }

class MemoryCeilings : public Gen, public testing::WithParamInterface<Ceiling> {};

// A walk of 131,072 rows (2 MiB) fits in 2 MiB, its page tables (1/512 of
// it) and what gen keeps for itself (own_memory). It may take as much as
// the least of the memory available and what each memory cgroup above gen
// leaves (its limit, less what it uses, less its inactive file cache, which
// the system reclaims first). Files that cannot be read are passed over;
// where nothing is known, every walk is tried; one under 1 MiB always is.
TEST_P(MemoryCeilings, RefuseOnlyTheWalksBeyondThem) {
  const Ceiling& k = GetParam();
  Params tests = example;
  tests[0] = one_path(k.rows);
  const fs::path stand_in = root / "stand-in";
  fs::create_directory(stand_in);
  lay_out(stand_in, k.stand_in);
  Child child;
  child.fault = k.memory;
  child.stand_in = stand_in.c_str();
  // The standard streams, the folder's lock and one file: the ceiling is
  // read with the one descriptor to spare.
  child.descriptors = 5;
  const Result r = run(typed(tests), child);
  EXPECT_EQ(r.status, k.refused ? 2 : 0);
  EXPECT_EQ(r.err, (k.unread ? unread_limit : "") + (k.refused ? refused(k.rows) : ""));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), example_with(tests, {k.refused ? "" : "1"}));
}

// 2 MiB of rows, 131,072 of them, with their page tables (4 KiB) and what
// gen keeps for itself beside them.
constexpr long long fit = 131072;
constexpr std::uint64_t fit_bytes = (2 << 20) + 4096 + own_memory;
const std::string fit_figure = std::to_string(fit_bytes);
// Bytes in a figure: what fits and some.
std::string more(long long extra) { return std::to_string(fit_bytes + extra); }
// The same in kB, as /proc/meminfo counts.
constexpr long long fit_kb = fit_bytes / 1024;
static_assert(fit_bytes % 1024 == 0);

// A memory cgroup with room for `fit` rows: /proc/self/cgroup holds `lines`, and
// the group's folder `dir` its limit and use, in the hierarchy's names, and
// the process (4242 in a stand-in) among those in it.
Files group(const std::string& lines, const std::string& dir, bool v1 = false) {
  return {{"proc/meminfo", meminfo(99999999)},
          {"proc/self/cgroup", lines},
          {dir + (v1 ? "/memory.limit_in_bytes" : "/memory.max"), more(82) + "\n"},
          {dir + (v1 ? "/memory.usage_in_bytes" : "/memory.current"), "82\n"},
          {dir + "/cgroup.procs", "17\n4242\n"}};
}

// One of the unified hierarchy (v2).
const Files v2_group = group("0::/job\n", "sys/fs/cgroup/job");
const Files v1_group = group("4:memory:/job\n", "sys/fs/cgroup/memory/job", true);

// A line of /proc/self/mountinfo for a mount of `root` at `point`.
std::string mount(const std::string& root, const std::string& point, const std::string& options,
                  const std::string& type, const std::string& super) {
  return "36 25 0:33 " + root + " " + point + " " + options + " - " + type + " " + type + " " +
         super + "\n";
}

// These files, with those under `from` moved to `to`.
Files moved(const Files& files, const std::string& from, const std::string& to) {
  Files out;
  for (const auto& [name, text] : files)
    out[name.starts_with(from) ? to + name.substr(from.size()) : name] = text;
  return out;
}

// A cgroup namespace rooted `up` levels below the mount's root ("/.." that
// many times in mountinfo), gen's group "/step" in it, and room for `fit`
// rows by the limit of the namespace's root, whose neighbour names another
// process and has no room.
Files namespace_below(int up) {
  std::string root, point = "elsewhere/v2";
  for (int i = 0; i < up; ++i) {
    root += "/..";
    point += "/l" + std::to_string(i);
  }
  return {{"proc/meminfo", meminfo(99999999)},
          {"proc/self/cgroup", "0::/step\n"},
          {"proc/self/mountinfo", mount(root, "/elsewhere/v2", "rw", "cgroup2", "rw")},
          {point + "x/step/cgroup.procs", "4241\n"},
          {point + "x/memory.max", "0\n"},
          {point + "/memory.max", more(82) + "\n"},
          {point + "/memory.current", "82\n"},
          {point + "/step/cgroup.procs", "17\n4242\n"}};
}

// v1's own mount in a cgroup namespace (unshare -C -m, then mount -t cgroup):
// its root is the namespace's, whose own limit reads as none, while
// memory.stat gives the limit of a group above, which the kernel holds it to.
const Files own_v1_mount = {
    {"proc/meminfo", meminfo(99999999)},
    {"proc/self/cgroup", "4:memory:/\n"},
    {"proc/self/mountinfo", mount("/", "/sys/fs/cgroup/memory", "rw", "cgroup", "rw,memory")},
    {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
    {"sys/fs/cgroup/memory/memory.usage_in_bytes", "82\n"},
    {"sys/fs/cgroup/memory/memory.stat",
     "cache 0\nhierarchical_memory_limit " + more(82) +
         "\nhierarchical_memsw_limit 9223372036854771712\ntotal_inactive_file 0\n"},
    {"sys/fs/cgroup/memory/cgroup.procs", "4242\n"}};

// mountinfo that cannot be read in a cgroup namespace (unshare -m -C, a bind
// mount over it): gen's group is "/", and the hierarchy's usual place holds
// the host's mount, whose root is not gen's group; gen's is found below it
// wherever it lies, and the limits from the root down to it heeded.
const Files namespace_unread_mountinfo = {{"proc/meminfo", meminfo(99999999)},
                                          {"proc/self/cgroup", "0::/\n"},
                                          {"proc/self/mountinfo", "<directory>"},
                                          {"sys/fs/cgroup/cgroup.procs", "1\n"},
                                          {"sys/fs/cgroup/a/memory.max", more(82) + "\n"},
                                          {"sys/fs/cgroup/a/memory.current", "82\n"},
                                          {"sys/fs/cgroup/a/b/ns/cgroup.procs", "4242\n"}};

// A group path of more than 4096 characters, below /job.
const std::string deep = [] {
  std::string path = "/job";
  for (int i = 0; i < 20; ++i) path += "/" + std::string(250, 'a' + i);
  return path;
}();

INSTANTIATE_TEST_SUITE_P(
    Memory, MemoryCeilings,
    testing::Values(
        // MemAvailable counts kB of 1024 bytes.
        Ceiling{"Available", {{"proc/meminfo", meminfo(fit_kb)}}, nullptr, fit + 1, true},
        Ceiling{"AvailableHolds", {{"proc/meminfo", meminfo(fit_kb)}}, nullptr, fit},
        Ceiling{"AvailableWithoutFinalLineEnd",
                {{"proc/meminfo",
                  "MemTotal: 99999999 kB\nMemAvailable: " + std::to_string(fit_kb) + " kB"}},
                nullptr,
                fit + 1,
                true},
        // With nothing available, a walk under 1 MiB still goes ahead.
        Ceiling{"NothingAvailableSmallWalk", {{"proc/meminfo", meminfo(0)}}, nullptr, 65535},
        Ceiling{"NothingAvailable1MiB", {{"proc/meminfo", meminfo(0)}}, nullptr, 65536, true},
        Ceiling{"GroupFitsExactly", v2_group, nullptr, fit},
        Ceiling{"GroupOneRowOver", v2_group, nullptr, fit + 1, true},
        // A byte short of room, with no memory.stat to give cache back.
        Ceiling{"GroupOneByteShort", with(v2_group, {{"sys/fs/cgroup/job/memory.current", "83\n"}}),
                nullptr, fit, true},
        Ceiling{"GroupWithoutFinalLineEnd", with(v2_group, {{"proc/self/cgroup", "0::/job"}}),
                nullptr, fit + 1, true},
        Ceiling{"GroupWithoutLimit", with(v2_group, {{"sys/fs/cgroup/job/memory.max", "max\n"}}),
                nullptr, fit + 1},
        Ceiling{"GroupWithEmptyUsage", with(v2_group, {{"sys/fs/cgroup/job/memory.current", ""}}),
                nullptr, fit + 5},
        Ceiling{"GroupWithEmptyUsageOver",
                with(v2_group, {{"sys/fs/cgroup/job/memory.current", ""}}), nullptr, fit + 6, true},
        // The least room of the groups above wins, at whatever depth.
        Ceiling{"NestedGroup",
                with(v2_group, {{"proc/self/cgroup", "0::/job/step\n"},
                                {"sys/fs/cgroup/job/step/memory.max", "max\n"},
                                {"sys/fs/cgroup/job/step/memory.current", "82\n"}}),
                nullptr, fit + 1, true},
        // A group 3,000 characters down, its files opened by their whole paths
        // with the one descriptor there is.
        Ceiling{"LongGroupPath",
                group("0::" + deep.substr(0, 4 + 12 * 251) + "\n",
                      "sys/fs/cgroup" + deep.substr(0, 4 + 12 * 251)),
                nullptr, fit + 1, true},
        // A path too long to open: the levels above it still count.
        Ceiling{"DeepGroup", with(v2_group, {{"proc/self/cgroup", "0::" + deep + "\n"}}), nullptr,
                fit + 1, true},
        // A group that already uses more than its limit leaves nothing, but
        // a walk under 1 MiB, as the example's are, still goes ahead.
        Ceiling{"GroupOverItsLimit",
                with(v2_group, {{"sys/fs/cgroup/job/memory.current", more(100) + "\n"}}), nullptr,
                65536, true},
        // Inactive file cache is room: all but 82 bytes of the use.
        Ceiling{"CacheIsRoom",
                with(v2_group, {{"sys/fs/cgroup/job/memory.current", more(82) + "\n"},
                                {"sys/fs/cgroup/job/memory.stat",
                                 "anon 80\nfile 9999999\nactive_file 5\ninactive_file " +
                                     fit_figure + "\nactive_anon 1\n"}}),
                nullptr, fit},
        // More cache than use (as the two are read one after the other)
        // leaves the whole limit, not more.
        Ceiling{"CacheAboveUsage",
                with(v2_group,
                     {{"sys/fs/cgroup/job/memory.stat", "inactive_file " + fit_figure + "\n"}}),
                nullptr, fit + 5},
        Ceiling{"CacheAboveUsageOver",
                with(v2_group,
                     {{"sys/fs/cgroup/job/memory.stat", "inactive_file " + fit_figure + "\n"}}),
                nullptr, fit + 6, true},
        // A usage that is no figure counts as none.
        Ceiling{"NegativeUsage", with(v2_group, {{"sys/fs/cgroup/job/memory.current", "-5\n"}}),
                nullptr, fit + 5},
        Ceiling{"CacheIsRoomOneRowOver",
                with(v2_group, {{"sys/fs/cgroup/job/memory.current", more(82) + "\n"},
                                {"sys/fs/cgroup/job/memory.stat",
                                 "inactive_anon 0\ninactive_file " + fit_figure + "\n"}}),
                nullptr, fit + 1, true},
        Ceiling{"CacheIsRoomV1",
                with(v1_group,
                     {{"sys/fs/cgroup/memory/job/memory.usage_in_bytes", more(82) + "\n"},
                      {"sys/fs/cgroup/memory/job/memory.stat",
                       "cache 1\ninactive_file 1\ntotal_inactive_file " + fit_figure + "\n"}}),
                nullptr, fit},
        // v1, among other controllers; the usage files and the limit in bytes.
        Ceiling{
            "GroupV1",
            with(v1_group, {{"proc/self/cgroup", "5:cpu,cpuacct:/\n4:blkio,memory:/job\n0::/\n"}}),
            nullptr, fit + 1, true},
        // Another controller's group is not the memory one's.
        Ceiling{"OtherControllerV1",
                with(v1_group, {{"proc/self/cgroup", "5:cpu:/job\n4:memory:/\n"},
                                {"sys/fs/cgroup/memory/cgroup.procs", "4242\n"}}),
                nullptr, fit + 1},
        // A hybrid system names both; each counts. v1's "no limit" is a
        // figure near 2^63.
        Ceiling{"HybridV2Limits",
                with(v2_group,
                     {{"proc/self/cgroup", "0::/job\n4:memory:/\n"},
                      {"sys/fs/cgroup/memory/cgroup.procs", "4242\n"},
                      {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}}),
                nullptr, fit + 1, true},
        Ceiling{"HybridNeitherLimits",
                with(v2_group,
                     {{"proc/self/cgroup", "0::/job\n4:memory:/\n"},
                      {"sys/fs/cgroup/job/memory.max", "max\n"},
                      {"sys/fs/cgroup/memory/cgroup.procs", "4242\n"},
                      {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}}),
                nullptr, fit + 1},
        // In a container the process's group is the hierarchy's root, under
        // whatever name /proc/self/cgroup gives it.
        Ceiling{"Container", group("0::/\n", "sys/fs/cgroup"), nullptr, fit + 1, true},
        Ceiling{"ContainerV1", group("4:memory:/docker/0123abcd\n", "sys/fs/cgroup/memory", true),
                nullptr, fit + 1, true},
        // An empty limit is no figure, not a limit of 0.
        Ceiling{"EmptyLimit", with(v2_group, {{"sys/fs/cgroup/job/memory.max", ""}}), nullptr,
                fit + 1},
        // The hierarchies are where /proc/self/mountinfo says they are
        // mounted, not at /sys/fs/cgroup, which here shows no limit.
        Ceiling{"MountedElsewhere",
                with(moved(v1_group, "sys/fs/cgroup/memory/job", "elsewhere/memory/job"),
                     {{"proc/self/mountinfo", mount("/", "/elsewhere/memory", "rw,nosuid shared:9",
                                                    "cgroup", "rw,cpu,memory")},
                      {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "max\n"}}),
                nullptr, fit + 1, true},
        // A mount of another file system is no hierarchy, whatever its
        // options name.
        Ceiling{
            "NotACgroupMount",
            with(v1_group, {{"proc/self/mountinfo",
                             mount("/", "/elsewhere/memory", "rw", "tmpfs", "rw,memory") +
                                 mount("/", "/sys/fs/cgroup/memory", "rw", "cgroup", "rw,memory")},
                            {"elsewhere/memory/job/memory.limit_in_bytes", "max\n"}}),
            nullptr, fit + 1, true},
        Ceiling{"MountedElsewhereFits",
                with(moved(v1_group, "sys/fs/cgroup/memory/job", "elsewhere/memory/job"),
                     {{"proc/self/mountinfo",
                       mount("/", "/elsewhere/memory", "rw", "cgroup", "rw,memory")}}),
                nullptr, fit},
        // A mount point with a space, as mountinfo writes it (\040), for v2.
        Ceiling{"MountedElsewhereV2",
                with(moved(v2_group, "sys/fs/cgroup/job", "elsewhere/cg two/job"),
                     {{"proc/self/mountinfo",
                       mount("/", "/elsewhere/cg\\040two", "rw", "cgroup2", "rw,nsdelegate")}}),
                nullptr, fit + 1, true},
        // A mount of a group below the hierarchy's root, as a container
        // sees it: the group's path is taken from that root. The first
        // mount whose root holds the group is the one.
        Ceiling{"MountRootBelow",
                with(moved(v1_group, "sys/fs/cgroup/memory/job", "elsewhere/b/step"),
                     {{"proc/self/cgroup", "4:memory:/job/step\n"},
                      {"proc/self/mountinfo",
                       mount("/other", "/elsewhere/a", "rw", "cgroup", "rw,memory") +
                           mount("/job", "/elsewhere/b", "rw", "cgroup", "rw,memory")},
                      {"elsewhere/a/step/memory.limit_in_bytes", "max\n"}}),
                nullptr, fit + 1, true},
        // Other controllers' mounts, and file systems of other types, are
        // passed over.
        Ceiling{"OtherMounts",
                with(moved(v1_group, "sys/fs/cgroup/memory/job", "elsewhere/memory/job"),
                     {{"proc/self/mountinfo",
                       mount("/", "/sys/fs/cgroup", "rw", "tmpfs", "rw,mode=755") +
                           mount("/", "/sys/fs/cgroup/cpu", "rw", "cgroup", "rw,cpu") +
                           mount("/", "/elsewhere/memory", "rw", "cgroup", "rw,memory")},
                      {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "max\n"}}),
                nullptr, fit + 1, true},
        // A mountinfo line longer than gen's block (9,000 characters) is
        // passed over whole, and the lines after it are read.
        Ceiling{"AfterALongMountinfoLine",
                with(moved(v2_group, "sys/fs/cgroup/job", "elsewhere/v2/job"),
                     {{"proc/self/mountinfo",
                       mount("/", "/" + std::string(9000, 'x'), "rw", "tmpfs", "rw") +
                           mount("/", "/elsewhere/v2", "rw", "cgroup2", "rw")}}),
                nullptr, fit + 1, true},
        // A mount whose root is a group beside the process's ("/job" beside
        // "/jobs") shows other groups: its limits are not gen's, and gen
        // says it cannot find its group.
        Ceiling{
            "MountBesideTheGroup",
            with(moved(v2_group, "sys/fs/cgroup/job", "elsewhere/v2"),
                 {{"proc/self/cgroup", "0::/jobs\n"},
                  {"proc/self/mountinfo", mount("/job", "/elsewhere/v2", "rw", "cgroup2", "rw")},
                  {"elsewhere/v2/s/memory.max", more(82) + "\n"}}),
            nullptr, fit + 1, false, true},
        // Nor does a mount of another group show gen's, even where its
        // folder holds one of the same name: no mount shows gen's group,
        // no limit of that hierarchy is gen's, and gen says it cannot find
        // its group.
        Ceiling{"GroupWithNoMount",
                with(moved(v1_group, "sys/fs/cgroup/memory/job", "elsewhere/m"),
                     {{"proc/self/mountinfo",
                       mount("/other", "/elsewhere/m", "rw", "cgroup", "rw,memory")},
                      {"elsewhere/m/job/memory.limit_in_bytes", more(82) + "\n"}}),
                nullptr, fit + 1, false, true},
        // In a cgroup namespace of its own (unshare -C), gen's group is "/"
        // and the mount's root two levels above it: the group is found as
        // the folder two levels down whose cgroup.procs names gen (4242 in
        // a stand-in), not its neighbour's, and its limit heeded.
        Ceiling{"NamespaceBelowTheMount",
                {{"proc/meminfo", meminfo(99999999)},
                 {"proc/self/cgroup", "0::/step\n"},
                 {"proc/self/mountinfo", mount("/../..", "/elsewhere/v2", "rw", "cgroup2", "rw")},
                 {"elsewhere/v2/a/b/memory.max", "max\n"},
                 {"elsewhere/v2/a/b/step/cgroup.procs", "17\n4241\n"},
                 {"elsewhere/v2/c/d/memory.max", more(82) + "\n"},
                 {"elsewhere/v2/c/d/memory.current", "82\n"},
                 {"elsewhere/v2/c/d/step/cgroup.procs", "17\n4242\n"}},
                nullptr,
                fit + 1,
                true},
        Ceiling{"NamespaceBelowTheMountFits",
                {{"proc/meminfo", meminfo(99999999)},
                 {"proc/self/cgroup", "0::/step\n"},
                 {"proc/self/mountinfo", mount("/../..", "/elsewhere/v2", "rw", "cgroup2", "rw")},
                 {"elsewhere/v2/c/d/memory.max", more(82) + "\n"},
                 {"elsewhere/v2/c/d/memory.current", "82\n"},
                 {"elsewhere/v2/c/d/step/cgroup.procs", "4242\n"}},
                nullptr,
                fit},
        // However far below the mount's root the namespace's lies.
        Ceiling{"NamespaceFarBelowTheMount", namespace_below(20), nullptr, fit + 1, true},
        Ceiling{"NamespaceFarBelowTheMountFits", namespace_below(20), nullptr, fit},
        // v1: the limit the kernel holds the group to, from memory.stat.
        Ceiling{"EffectiveLimitV1", own_v1_mount, nullptr, fit + 1, true},
        Ceiling{"EffectiveLimitV1Fits", own_v1_mount, nullptr, fit},
        Ceiling{"NamespaceWithUnreadableMountinfo", namespace_unread_mountinfo, nullptr, fit + 1,
                true},
        Ceiling{"NamespaceWithUnreadableMountinfoFits", namespace_unread_mountinfo, nullptr, fit},
        // An empty file bound over mountinfo is as unreadable, or one of
        // empty lines.
        Ceiling{"NamespaceWithEmptyMountinfo",
                with(namespace_unread_mountinfo, {{"proc/self/mountinfo", ""}}), nullptr, fit + 1,
                true},
        Ceiling{"NamespaceWithBlankMountinfo",
                with(namespace_unread_mountinfo, {{"proc/self/mountinfo", "\n\n"}}), nullptr,
                fit + 1, true},
        // Nor any folder whose cgroup.procs names gen: it says it cannot find
        // its group, and the walk goes ahead.
        Ceiling{"NamespaceWithUnreadableMountinfoNotFound",
                with(namespace_unread_mountinfo, {{"sys/fs/cgroup/a/b/ns/cgroup.procs", "17\n"}}),
                nullptr, fit + 1, false, true},
        // A namespace's mount whose root has no group below it: gen's group is
        // nowhere, and gen says so.
        Ceiling{"NamespaceAboveNoGroups",
                {{"proc/meminfo", meminfo(99999999)},
                 {"proc/self/cgroup", "0::/\n"},
                 {"proc/self/mountinfo", mount("/..", "/elsewhere/v2", "rw", "cgroup2", "rw")},
                 {"elsewhere/v2/memory.max", more(82) + "\n"},
                 {"elsewhere/v2/cgroup.procs", "1\n"}},
                nullptr,
                fit + 1,
                false,
                true},
        // No memory hierarchy mounted: no group to heed.
        Ceiling{"NoHierarchyMounted",
                with(v2_group,
                     {{"proc/self/mountinfo", mount("/", "/sys/fs/cgroup", "rw", "tmpfs", "rw")}}),
                nullptr, fit + 1},
        // Where mountinfo cannot be read, the usual places, where the group's
        // cgroup.procs there names gen.
        Ceiling{"UnreadableMountinfo", with(v2_group, {{"proc/self/mountinfo", "<directory>"}}),
                nullptr, fit + 1, true},
        Ceiling{"UnreadableLimit",
                with(v2_group, {{"sys/fs/cgroup/job/memory.max", "<directory>"}}), nullptr,
                fit + 1},
        // Without MemAvailable, the physical memory: 769 pages of 4 kB, fit_kb.
        Ceiling{"PhysicalMemory", {{"proc/meminfo", "<directory>"}}, "memory=769,4096", fit},
        Ceiling{"PhysicalMemoryOneRowOver", {}, "memory=769,4096", fit + 1, true},
        Ceiling{"NothingKnown", {}, "memory=-1,4096", fit + 1},
        Ceiling{"NoPages", {}, "memory=0,4096", fit + 1}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A stand-in group `levels` levels of 250-character names below /job, past
// what the system opens as one path, with room for `fit` rows by the limit
// of level `limited` alone, and gen's pid in the deepest level's
// cgroup.procs; a neighbour of the deepest level names another process.
void lay_out_deep_group(const fs::path& stand_in, int levels, int limited) {
  lay_out(stand_in, {{"proc/meminfo", meminfo(99999999)},
                     {"proc/self", "<directory>"},
                     {"sys/fs/cgroup/job", "<directory>"}});
  int dir = open((stand_in / "sys/fs/cgroup/job").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const auto put = [&](int in, const char* name, const std::string& text) {
    const int fd = openat(in, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name << ": " << std::strerror(errno);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  };
  for (int i = 0; i < levels; ++i) {
    const std::string name(250, static_cast<char>('A' + i));
    if (i == levels - 1) {
      ASSERT_EQ(mkdirat(dir, "neighbour", 0755), 0);
      const int next = openat(dir, "neighbour", O_PATH | O_DIRECTORY | O_CLOEXEC);
      put(next, "cgroup.procs", "17\n");
      close(next);
    }
    ASSERT_EQ(mkdirat(dir, name.c_str(), 0755), 0) << std::strerror(errno);
    const int next = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(dir);
    dir = next;
    if (i + 1 == limited) {
      put(dir, "memory.max", more(82) + "\n");
      put(dir, "memory.current", "82\n");
    }
  }
  put(dir, "cgroup.procs", "4242\n");
  close(dir);
}

// The path of that group, `levels` levels below /job.
std::string deep_path(int levels) {
  std::string path = "/job";
  for (int i = 0; i < levels; ++i) path += "/" + std::string(250, static_cast<char>('A' + i));
  return path;
}

// A group 20 levels of 250-character names below /job, with its limit on the
// deepest level only: read a level at a time, it is heeded, whether
// /proc/self/cgroup names the group in full or, as the kernel does past 4,095
// characters, cut short (the group is then the folder below the last level
// that opens whose cgroup.procs names gen). So is one 34 levels down with
// its limit on level 20, 18 levels past the cut.
TEST_F(Gen, ReadsTheLimitOfAGroupPastAnyPathLength) {
  const struct {
    int levels, limited;
    bool cut;
  } groups[] = {{20, 20, false}, {20, 20, true}, {34, 20, true}};
  for (const auto& g : groups) {
    const fs::path stand_in = root / "stand-in";
    fs::remove_all(stand_in);
    lay_out_deep_group(stand_in, g.levels, g.limited);
    const std::string path = deep_path(g.levels);
    spill(stand_in / "proc/self/cgroup", "0::" + (g.cut ? path.substr(0, 4095) : path) + "\n");
    Child child;
    child.stand_in = stand_in.c_str();
    for (const long long rows : {fit, fit + 1}) {
      clear_work();
      Params tests = example;
      tests[0] = one_path(rows);
      const Result r = run(typed(tests), child);
      const bool over = rows > fit;
      const std::string where = std::to_string(g.levels) + " levels" +
                                (g.cut ? ", cut short, " : ", ") + std::to_string(rows) + " rows";
      EXPECT_EQ(r.status, over ? 2 : 0) << where;
      EXPECT_EQ(r.err, over ? refused(rows) : "") << where;
      EXPECT_EQ(files(), example_with(tests, {over ? "" : "1"})) << where;
    }
  }
}

// Under ulimit -v the walk may take what the limit leaves beside the
// process's whole size, and under ulimit -d what it leaves beside its data
// and stack: the first and sixth figures of /proc/self/statm, in pages.
// Here a stand-in says 409,600,000 bytes of each, the resident size and the
// libraries' far less, and each limit leaves room for `fit` rows beside it.
TEST_F(Gen, CountsItsOwnSizeAgainstItsLimits) {
  if (!address_space_limited) GTEST_SKIP() << "no address-space or data cap here";
  const fs::path stand_in = root / "stand-in";
  lay_out(stand_in, {{"proc/meminfo", meminfo(99999999)},
                     {"proc/self/statm", "100000 200 100 10 0 100000 0\n"}});
  const rlim_t own = 100000 * 4096, limit = own + fit_bytes;
  for (const bool data : {false, true}) {
    Child child;
    child.stand_in = stand_in.c_str();
    child.address_space = data ? 0 : limit;
    child.data = data ? limit : RLIM_INFINITY;
    for (const long long rows : {fit, fit + 1}) {
      clear_work();
      Params tests = example;
      tests[0] = one_path(rows);
      const Result r = run(typed(tests), child);
      const bool over = rows > fit;
      const std::string where =
          std::string(data ? "ulimit -d, " : "ulimit -v, ") + std::to_string(rows) + " rows";
      EXPECT_EQ(r.status, over ? 2 : 0) << where;
      EXPECT_EQ(r.err, over ? refused(rows) : "") << where;
      EXPECT_EQ(files(), example_with(tests, {over ? "" : "1"})) << where;
    }
  }
}

// A limit lowered while gen runs counts from the next test on: the ceiling
// is read for each walk, not once a run.
TEST_F(Gen, ReadsTheCeilingForEachWalk) {
  const fs::path stand_in = root / "stand-in";
  lay_out(stand_in, with(v2_group, {{"sys/fs/cgroup/job/memory.max", "max\n"}}));
  Child child;
  child.stand_in = stand_in.c_str();
  Params tests = example;
  tests[0] = tests[1] = one_path(fit + 1);
  const Result r = run_changing_after_test_36(
      tests, child, [&] { spill(stand_in / "sys/fs/cgroup/job/memory.max", more(82) + "\n"); });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: test 37: not enough memory to walk 131073 rows\n");
  EXPECT_EQ(files(), example_with(tests, {"1", ""}));
}

// So are the groups: one that /proc/self/cgroup no longer names by the next
// walk is not heeded there.
TEST_F(Gen, ReadsItsGroupsForEachWalk) {
  const fs::path stand_in = root / "stand-in";
  lay_out(stand_in, v2_group);
  Child child;
  child.stand_in = stand_in.c_str();
  Params tests = example;
  tests[0] = tests[1] = one_path(fit + 1);
  const Result r =
      run_changing_after_test_36(tests, child, [&] { spill(stand_in / "proc/self/cgroup", ""); });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, refused(fit + 1));
  EXPECT_EQ(files(), example_with(tests, {"", "1"}));
}

// And the mounts: where mountinfo is gone by the next walk, the usual place's
// root is not taken for the one an earlier reading found, and a group there
// that does not hold gen is not heeded.
TEST_F(Gen, ReadsItsMountsForEachWalk) {
  const fs::path stand_in = root / "stand-in";
  lay_out(stand_in, {{"proc/meminfo", meminfo(99999999)},
                     {"proc/self/cgroup", "0::/job\n"},
                     {"proc/self/mountinfo", mount("/", "/elsewhere/v2", "rw", "cgroup2", "rw")},
                     {"elsewhere/v2/job/memory.max", "max\n"},
                     {"elsewhere/v2/job/cgroup.procs", "4242\n"},
                     {"sys/fs/cgroup/job/memory.max", more(82) + "\n"},
                     {"sys/fs/cgroup/job/cgroup.procs", "17\n"}});
  Child child;
  child.stand_in = stand_in.c_str();
  Params tests = example;
  tests[0] = tests[1] = one_path(fit + 1);
  const Result r = run_changing_after_test_36(tests, child,
                                              [&] { spill(stand_in / "proc/self/mountinfo", ""); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, unread_limit);
  EXPECT_EQ(files(), example_with(tests, {"1", "1"}));
}

// Where a memory hierarchy is mounted but gen's group is nowhere in it, gen
// says so once, before the first walk large enough for a limit to decide,
// and walks; smaller walks say nothing.
TEST_F(Gen, SaysOnceThatItCannotFindItsGroup) {
  const fs::path stand_in = root / "stand-in";
  lay_out(stand_in, with(namespace_unread_mountinfo, {{"sys/fs/cgroup/a/b/ns/cgroup.procs", ""}}));
  Child child;
  child.stand_in = stand_in.c_str();
  const Result small = run(thirty, child);
  EXPECT_EQ(small.status, 0);
  EXPECT_EQ(small.err, "");
  clear_work();
  Params tests = example;
  tests[0] = tests[2] = one_path(fit + 1);
  const Result r = run(typed(tests), child);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, unread_limit);
  EXPECT_EQ(files(), example_with(tests, {"1", "10", "1"}));
}

// A FIFO in place of /proc/meminfo or a group's files (a /proc of someone's
// making) reads as empty: gen never waits on one for a writer.
TEST_F(Gen, NeverWaitsOnAFifoForItsCeiling) {
  const fs::path stand_in = root / "stand-in";
  lay_out(stand_in,
          {{"proc/self/cgroup", "0::/job\n"}, {"sys/fs/cgroup/job/cgroup.procs", "4242\n"}});
  ASSERT_EQ(mkfifo((stand_in / "proc/meminfo").c_str(), 0644), 0) << std::strerror(errno);
  ASSERT_EQ(mkfifo((stand_in / "sys/fs/cgroup/job/memory.max").c_str(), 0644), 0);
  Child child;
  child.stand_in = stand_in.c_str();
  child.fault = "memory=769,4096";  // the physical memory, with no MemAvailable: fit_kb
  Params tests = example;
  tests[0] = one_path(fit + 1);
  const Result r = run(typed(tests), child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, refused(fit + 1));
  EXPECT_EQ(files(), example_with(tests, {""}));
}
#endif

}  // namespace
}  // namespace e2e
