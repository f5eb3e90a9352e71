// gen-plan --check against a name swapped between its look and its open: a
// regular file looked at, then a link to a FIFO, a device or another
// regular file in its place.
// Once through the fault library's swap, which lands in that instant every
// time, and over and over against a racing process (GEN_CHECK_RACE_RUNS
// runs, 300 unless told, of GEN_CHECK_RACE_PROGRAM where set, this build's
// gen-plan otherwise; bench/check_race.sh runs 5,000). The kernel's
// inotify tells of any open of the FIFO or the device, and an open with
// O_PATH, which opens nothing, is no open to it.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

class CheckRace : public Gen {
 protected:
  CheckRace() : Gen(GEN_PLAN_PATH) {}

  void SetUp() override {
    Gen::SetUp();
    lay_out(work, model(example));
    // A device where this suite may make one (as root), a second FIFO
    // otherwise.
    fifo = root / "fifo";
    device = root / "device";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      ASSERT_EQ(mkfifo(device.c_str(), 0644), 0);
    }
    fs::create_symlink(fifo, work / ".36.in.swap");
    fs::create_symlink(device, work / ".37.out.swap");
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(watch, device.c_str(), IN_OPEN), 0);
  }
  void TearDown() override {
    if (watch >= 0) close(watch);
    Gen::TearDown();
  }

  // The opens of the FIFO and the device since the last call.
  int opens() const {
    int count = 0;
    alignas(inotify_event) char events[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        count += (event->mask & IN_OPEN) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    return count;
  }

  // gen-plan --check in the work folder, standard input left closed.
  Result check(Child child = {}) {
    child.closed = 1;
    child.argument = "--check";
    return run("", child);
  }

  fs::path fifo, device;
  int watch = -1;
};

// What --check says where .36.in and .37.out are swapped between its look
// and its open: each is not the regular file it looked at.
const std::string swapped_lines =
    "test 36: .36.in: not a regular file\n"
    "test 37: .37.in 4 5 1 1 1 5, .37.out: not a regular file\n"
    "test 38: .38.in 5 6 2 2 1 6, .38.out 8: right\n"
    "test 39: .39.in 6 6 1 1 6 6, .39.out 0: right\n"
    "test 40: .40.in 1 3 1 1 1 3, .40.out 0: right\n"
    "2 of five tests not checked\n";

// Swapped in that very instant, both names are named as not regular files
// and neither the FIFO nor the device is opened.
TEST_F(CheckRace, OpensNothingSwappedInAfterItsLook) {
  Child child;
  child.fault = "swap";
  const Result r = check(child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, swapped_lines);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(fs::read_symlink(work / ".36.in"), fifo) << "the swap did not happen";
  EXPECT_EQ(opens(), 0) << "gen-plan opened the FIFO or the device";
}

// Nor is another regular file read in place of the one looked at: a link
// to a copy of the right answer swapped in is named as not that file.
TEST_F(CheckRace, ReadsNoOtherFileSwappedInAfterItsLook) {
  spill(root / "copy", "10");
  fs::remove(work / ".37.out.swap");
  fs::create_symlink(root / "copy", work / ".37.out.swap");
  Child child;
  child.fault = "swap";
  const Result r = check(child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, swapped_lines);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(fs::read_symlink(work / ".37.out"), root / "copy") << "the swap did not happen";
}

// Against a process swapping both names back and forth without pause, each
// run finds each name a regular file (right) or not one, and no run opens
// the FIFO or the device.
TEST_F(CheckRace, OpensNothingARacerSwapsIn) {
  const char* asked = std::getenv("GEN_CHECK_RACE_RUNS");
  const int runs = asked != nullptr ? std::atoi(asked) : 300;
  struct Racer {
    pid_t pid = fork();
    ~Racer() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } racer;
  if (racer.pid == 0) {
    const std::string in = (work / ".36.in").string(), out = (work / ".37.out").string();
    for (;;)
      for (const std::string& name : {in, out})
        renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, (name + ".swap").c_str(), RENAME_EXCHANGE);
  }
  ASSERT_GT(racer.pid, 0);
  Child child;
  const char* other = std::getenv("GEN_CHECK_RACE_PROGRAM");
  if (other != nullptr && *other != '\0') child.program = other;
  int refused = 0, opened = 0;
  for (int i = 0; i < runs; ++i) {
    const Result r = check(child);
    ASSERT_TRUE(r.status == 0 || r.status == 2) << r.status << ": " << r.err;
    EXPECT_EQ(r.err, "");
    refused += r.status == 2;
    opened += opens();
  }
  std::printf("%d runs, %d with a name swapped, %d opens of the FIFO or the device\n", runs,
              refused, opened);
  EXPECT_EQ(opened, 0) << "gen-plan opened the FIFO or the device";
  EXPECT_GT(refused, 0) << "the names were never swapped while gen-plan looked";
}

}  // namespace
}  // namespace e2e
