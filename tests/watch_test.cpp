// gen-plan --watch on stand-ins: a run of gen played on a stand-in clock, at
// a share of a core the test sets, whose files and CPU time the watcher
// reads; each line it writes is checked to the word, as a percent or a time
// left a tenth off is a fault a user would read.
#include "watch.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gen_process.h"
#include "messages.h"
#include "progress.h"
#include "run_point.h"
#include "test_numbers.h"

namespace {

// A run of gen as the clock goes: each test's walk takes its CPU seconds, at
// `share` of a core, from `start` on; a walk with no seconds is refused at
// once. Killed at `killed` (wall seconds), if set. Before the start the
// folder holds `left` (an earlier run's files, all written at time 0).
class Played : public Senses {
 public:
  std::vector<double> walks = {1, 1, 1, 1, 1};  // CPU seconds, tests 36 to 40
  std::vector<bool> refused = std::vector<bool>(5, false);
  double start = 0, share = 1, killed = -1, clock = 0;
  bool earlier_run = false;  // the ten files of a run at time -100 are there
  bool cpu_shown = true;     // false: as on Windows, gen's CPU time unknown
  int stop_after = -1;       // pauses before Ctrl-C; -1 none
  int pauses = 0;

  double now() override { return clock; }
  GenSeen gen() override {
    if (clock < start || clock >= end()) return {GenSeen::Kind::none, false, 0, 0, false};
    return {GenSeen::Kind::running, cpu_shown, cpu_shown ? cpu_at(clock) : 0, 7,
            clock >= stop_from && clock < stop_until};
  }
  FileLook look(const std::string& name) override {
    const auto all = files();
    const auto found = all.find(name);
    if (found == all.end()) return {};
    return {true, found->second.text.empty(), found->second.written};
  }
  std::string read(const std::string& name) override {
    const auto all = files();
    const auto found = all.find(name);
    return found == all.end() ? "" : found->second.text;
  }
  bool pause(double seconds) override {
    EXPECT_GE(seconds, 0.2);  // a few looks a second at most
    clock += seconds;
    return stop_after < 0 || ++pauses <= stop_after;
  }

  // gen stopped by a signal over [stop_from, stop_until): no CPU time then.
  double stop_from = 1e9, stop_until = 1e9;
  double cpu_at(double wall) const {
    const double stopped = std::clamp(wall, stop_from, stop_until) - stop_from;
    return std::max(0.0, (wall - start - stopped) * share);
  }
  double wall_at(double cpu) const {
    const double running = start + cpu / share;
    return running > stop_from ? running + stop_until - stop_from : running;
  }
  double end() const {
    double total = 0;
    for (const double w : walks) total += w;
    const double done = wall_at(total);
    return killed >= 0 && killed < done ? killed : done;
  }

 private:
  struct File {
    std::string text;
    double written;
  };
  std::map<std::string, File> files() const {
    std::map<std::string, File> f;
    if (earlier_run)
      for (int t = first_test; t <= last_test; ++t) {
        f[run_file(t, "in")] = {values(t), -100};
        f[run_file(t, "out")] = {"1", -100};
      }
    if (clock < start) return f;
    const double upto = std::min(clock, end());
    double cpu = 0;
    for (int t = first_test; t <= last_test; ++t) {
      const double begins = wall_at(cpu);
      if (begins > upto) break;
      f[run_file(t, "in")] = {values(t), begins};
      f[run_file(t, "out")] = {"", begins};
      cpu += walks[static_cast<std::size_t>(t - first_test)];
      if (wall_at(cpu) > upto) break;
      if (!refused[static_cast<std::size_t>(t - first_test)])
        f[run_file(t, "out")] = {"42", wall_at(cpu)};
    }
    return f;
  }
  static std::string values(int t) { return std::to_string(t) + " 0\n1 1 1 1\n"; }
};

// The watcher's forecast for test t (its n): `foreseen` seconds of gen's CPU
// time.
struct Watched {
  std::vector<std::string> lines;
  std::string said;
  int status = -1;
  int proofs = 0;
};

Watched watch_played(
    Played& run, const std::vector<double>& foreseen, bool terminal = false,
    const std::function<void()>& ready = [] {}, int columns = 80, const std::string& folder = "") {
  Watched w;
  const Planner plan = [&](const TestValues& v) {
    TestPlan p;
    p.paths = 178;
    // A negative figure: no forecast, as where no walk could be timed.
    const double seconds = foreseen.at(static_cast<std::size_t>(v.n - first_test));
    if (seconds < 0)
      p.why_none = "not timed: not enough memory to time a walk here";
    else
      p.cpu = Forecast{seconds, false};
    return p;
  };
  const Screen screen{[&](const std::string& text) { w.said += text; }, terminal, columns, folder};
  w.status = watch(
      run, plan,
      [&] {
        ++w.proofs;
        return 0;
      },
      screen, ready);
  std::string line;
  for (const char ch : w.said) {
    if (ch != '\n') {
      line += ch;
      continue;
    }
    w.lines.push_back(line);
    line.clear();
  }
  return w;
}

bool has(const Watched& w, const std::string& line) {
  return std::find(w.lines.begin(), w.lines.end(), line) != w.lines.end();
}

testing::AssertionResult has_line(const Watched& w, const std::string& line) {
  if (has(w, line)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no line \"" << line << "\" in:\n" << w.said;
}

// A walk foreseen at its time, on a whole core: a line at each tenth, each
// percent and time left as the CPU time has it.
TEST(Watch, SaysEachTenthOfAWalk) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5});
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.proofs, 1);
  EXPECT_TRUE(has_line(w, "test 38: 38 0 1 1 1 1: 178 paths, about 10 s"));
  EXPECT_TRUE(has_line(w, "test 38: 10 %, 1 s so far, about 9 s left"));
  EXPECT_TRUE(has_line(w, "test 38: 45 %, 4.5 s so far, about 5.5 s left") ||
              has_line(w, "test 38: 40 %, 4 s so far, about 6 s left"));
  EXPECT_TRUE(has_line(w, "test 38: 90 %, 9 s so far, about 1 s left"));
  EXPECT_TRUE(has_line(w, "test 38: answer written in 10 s, about 10 s foreseen"));
  for (int t = first_test; t <= last_test; ++t)
    EXPECT_NE(w.said.find("test " + std::to_string(t) + ": answer written"), std::string::npos);
  // A line a tenth: 9 for test 38.
  int tenths = 0;
  for (const std::string& line : w.lines)
    tenths += line.starts_with("test 38: ") && line.find(" %, ") != std::string::npos;
  EXPECT_EQ(tenths, 9);
}

// On half a core the percent is the same, and the time left twice as long.
TEST(Watch, TimeLeftAtTheShareOfACore) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  run.share = 0.5;
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5});
  EXPECT_TRUE(has_line(w, "test 38: 50 %, 10 s so far, about 10 s left"));
  EXPECT_TRUE(has_line(w, "test 38: 80 %, 16 s so far, about 4 s left"));
  EXPECT_TRUE(has_line(w, "test 38: answer written in 20 s, about 20 s foreseen"));
}

// Past its forecast, a walk is never at 100 %: it is longer than foreseen,
// each further tenth.
TEST(Watch, SaysAWalkPastItsForecast) {
  Played run;
  run.walks = {0.5, 0.5, 13, 0.5, 0.5};
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5});
  EXPECT_TRUE(has_line(w, "test 38: 90 %, 9 s so far, about 1 s left"));
  EXPECT_TRUE(has_line(w, "test 38: longer than foreseen: 10 s so far, about 10 s foreseen"));
  EXPECT_TRUE(has_line(w, "test 38: longer than foreseen: 12 s so far, about 10 s foreseen"));
  EXPECT_EQ(w.said.find("100 %"), std::string::npos) << w.said;
  EXPECT_TRUE(has_line(w, "test 38: answer written in 13 s, about 10 s foreseen"));
  // On half a core, foreseen at that share: 20 s.
  Played crowded = run;
  crowded.clock = 0;
  crowded.share = 0.5;
  const Watched half = watch_played(crowded, {0.5, 0.5, 10, 0.5, 0.5});
  EXPECT_TRUE(has_line(half, "test 38: longer than foreseen: 22 s so far, about 20 s foreseen"))
      << half.said;
}

// Joined in the middle of a walk, at half a core: the CPU time gen had at
// its start is reckoned at the share a second shows, not a whole core.
TEST(Watch, JoinsAWalkUnderWay) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  run.share = 0.5;
  run.clock = 14;
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5});
  EXPECT_TRUE(has_line(w, "test 38: 80 %, 16 s so far, about 4 s left")) << w.said;
  EXPECT_TRUE(has_line(w, "test 38: 90 %, 18 s so far, about 2 s left")) << w.said;
}

// Where gen's CPU time cannot be read, the watcher says so, and a walk's
// progress is its wall time against the forecast's.
TEST(Watch, UsesTheClockWithoutGensCpuTime) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  run.share = 0.5;
  run.cpu_shown = false;
  name_program("gen-plan");  // as gen-plan's start names it
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5});
  EXPECT_TRUE(has_line(w,
                       "gen-plan: gen's CPU time cannot be read here: how far it is comes "
                       "from the time since its test began, against the forecast"));
  EXPECT_TRUE(has_line(w, "test 38: 50 %, 5 s so far, about 5 s left")) << w.said;
  EXPECT_TRUE(has_line(w, "test 38: longer than foreseen: 12 s so far, about 10 s foreseen"));
  EXPECT_EQ(w.status, 0);
}

// gen killed in test 38: named as cut short, and the status is not 0 though
// the proof's is.
TEST(Watch, NamesTheTestCutShort) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  run.killed = 1 + 4.1;
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5});
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.proofs, 1);
  EXPECT_TRUE(has_line(w,
                       "test 38 was cut short: gen ended 40 % of the way through its walk, 4 s in "
                       "(killed, or ended by the system)"))
      << w.said;
  EXPECT_EQ(w.said.find("test 39"), std::string::npos);
}

// A walk gen refused for memory, and went on: that test has no answer, and
// the next is followed.
TEST(Watch, NamesAWalkRefused) {
  Played run;
  run.walks = {0.5, 0, 0.5, 0.5, 0.5};
  run.refused[1] = true;
  const Watched w = watch_played(run, {0.5, 0.5, 0.5, 0.5, 0.5});
  EXPECT_TRUE(has_line(
      w, "test 37: no answer written: gen went on to test 38 (a walk refused for memory)"));
  EXPECT_NE(w.said.find("test 40: answer written"), std::string::npos) << w.said;
}

// No gen yet: the watcher waits, and follows the one that starts, the files
// an earlier run left taken for none of this run's.
TEST(Watch, WaitsForGen) {
  Played run;
  run.start = 5;
  run.earlier_run = true;
  run.walks = {2, 0.5, 0.5, 0.5, 0.5};
  // With the earlier run's ten files there, the watcher proves them at once;
  // so the test's run leaves out one.
  run.earlier_run = false;
  const Watched w = watch_played(run, {2, 0.5, 0.5, 0.5, 0.5});
  ASSERT_FALSE(w.lines.empty());
  EXPECT_EQ(w.lines[0], "waiting for gen to start writing in this folder");
  EXPECT_TRUE(has_line(w, "test 36: 50 %, 1 s so far, about 1 s left")) << w.said;
  EXPECT_EQ(w.status, 0);
}

// A folder given is named as gen quotes a value; "this folder" is the
// working one's.
TEST(Watch, NamesTheFolderItWaitsIn) {
  Played run;
  run.start = 5;
  const Watched w = watch_played(
      run, {1, 1, 1, 1, 1}, false, [] {}, 80, "runs/a b");
  ASSERT_FALSE(w.lines.empty());
  EXPECT_EQ(w.lines[0], "waiting for gen to start writing in the folder \"runs/a b\"");
  EXPECT_EQ(w.status, 0);
}

// A run that starts and ends between two looks: followed from its files.
TEST(Watch, SeesARunBetweenTwoLooks) {
  Played run;
  run.start = 0.3;
  run.walks = {0.01, 0.01, 0.01, 0.01, 0.01};
  const Watched w = watch_played(run, {0.01, 0.01, 0.01, 0.01, 0.01});
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.proofs, 1);
  EXPECT_TRUE(has_line(w, "test 40: answer written in 10 ms, about 10 ms foreseen")) << w.said;
}

// A run that starts and ends while the watcher readies its forecasts, which
// take it seconds: its files are this run's, proved as gen ends.
TEST(Watch, SeesARunWhileItReadies) {
  Played run;
  run.start = 0.2;
  run.walks = {0.01, 0.01, 0.01, 0.01, 0.01};
  run.stop_after = 40;  // Ctrl-C after ten seconds unseen
  const Watched w =
      watch_played(run, {0.01, 0.01, 0.01, 0.01, 0.01}, false, [&] { run.clock += 2; });
  EXPECT_EQ(w.status, 0) << w.said;
  EXPECT_EQ(w.proofs, 1);
  EXPECT_TRUE(has_line(w, "test 40: answer written in 10 ms, about 10 ms foreseen")) << w.said;
}

// Files of an earlier run, and a gen on test 37: its later tests are not
// taken for done.
TEST(Watch, TakesNoEarlierFilesForThisRuns) {
  Played run;
  run.earlier_run = true;
  run.walks = {0.5, 10, 0.5, 0.5, 0.5};
  const Watched w = watch_played(run, {0.5, 10, 0.5, 0.5, 0.5});
  EXPECT_TRUE(has_line(w, "test 37: 50 %, 5 s so far, about 5 s left")) << w.said;
  EXPECT_TRUE(has_line(w, "test 38: 38 0 1 1 1 1: 178 paths, about 500 ms"));
  EXPECT_EQ(w.status, 0);
}

// No gen and the ten files there: proved at once, nothing waited for.
TEST(Watch, ProvesAFinishedRunAtOnce) {
  Played run;
  run.start = 1e9;
  run.earlier_run = true;
  const Watched w = watch_played(run, {1, 1, 1, 1, 1});
  EXPECT_EQ(w.proofs, 1);
  EXPECT_EQ(w.said, "");
  EXPECT_EQ(run.clock, 0);
}

// At a terminal the test's line is redrawn in place, with a bar, and ended
// with its figures.
TEST(Watch, RedrawsTheLineAtATerminal) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5}, true);
  EXPECT_NE(w.said.find("\r\033[Ktest 38: [#########-----------] 45 %, 4.5 s so far, about 5.5 s "
                        "left\r\033[K"),
            std::string::npos)
      << w.said;
  EXPECT_NE(w.said.find("left\r\033[Ktest 38: 38 0 1 1 1 1: 178 paths, answer written in 10 s, "
                        "about 10 s foreseen\n"),
            std::string::npos)
      << w.said;
  // Never a line end inside a test's redrawn line.
  EXPECT_EQ(w.lines.size(), 5u);
}

// At a narrow terminal the redrawn line fits, one column to spare: the bar
// narrowed, then gone, then the time so far; the time left always there.
TEST(Watch, FitsTheLineToTheTerminal) {
  const std::pair<int, std::string> cases[] = {
      {80, "test 38: [#########-----------] 45 %, 4.5 s so far, about 5.5 s left"},
      {60, "test 38: [####-------] 45 %, 4.5 s so far, about 5.5 s left"},
      {50, "test 38: 45 %, 4.5 s so far, about 5.5 s left"},
      {40, "test 38: 45 %, about 5.5 s left"},
  };
  for (const auto& [columns, line] : cases) {
    Played run;
    run.walks = {0.5, 0.5, 10, 0.5, 0.5};
    const Watched w = watch_played(
        run, {0.5, 0.5, 10, 0.5, 0.5}, true, [] {}, columns);
    EXPECT_NE(w.said.find("\r\033[K" + line + "\r"), std::string::npos) << columns << w.said;
    // Each line redrawn in place is narrower than the terminal, and says
    // the time left.
    for (std::size_t at = w.said.find("\r\033[Ktest 38: "); at != std::string::npos;
         at = w.said.find("\r\033[Ktest 38: ", at + 1)) {
      const std::size_t end = w.said.find_first_of("\r\n", at + 1);
      const std::string drawn = w.said.substr(at + 4, end - at - 4);
      if (w.said[end] == '\n' || drawn.find(" %") == std::string::npos) continue;
      EXPECT_LT(drawn.size(), static_cast<std::size_t>(columns)) << drawn;
      EXPECT_TRUE(drawn.ends_with(" left")) << drawn;
    }
  }
}

// gen stopped in test 38 for 20 s: said once, its going on once, and the
// walk's figures go on from where they were, the stop in its time so far.
TEST(Watch, SaysGenIsStopped) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  run.stop_from = 6;
  run.stop_until = 26;
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5});
  const std::string stopped =
      "test 38: gen is stopped (by a signal, or Ctrl-Z): its walk waits until gen is continued";
  int stops = 0, goes = 0;
  for (const std::string& line : w.lines) {
    stops += line == stopped;
    goes += line == "test 38: gen goes on";
  }
  EXPECT_EQ(stops, 1) << w.said;
  EXPECT_EQ(goes, 1) << w.said;
  EXPECT_TRUE(has_line(w, "test 38: 40 %, 4 s so far, about 6 s left")) << w.said;
  EXPECT_TRUE(has_line(w, "test 38: 60 %, 26 s so far, about 4 s left")) << w.said;
  EXPECT_TRUE(has_line(w, "test 38: answer written in 30 s, about 10 s foreseen")) << w.said;
  EXPECT_EQ(w.status, 0);
}

// Joined after such a stop, the share gen gets now is not the one it had:
// the percent is said to be unknown, not reckoned wrong.
TEST(Watch, KnowsNoPercentAfterAStopItDidNotSee) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  run.stop_from = 3;
  run.stop_until = 33;
  run.clock = 36;
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5});
  EXPECT_TRUE(has_line(w,
                       "test 38: 36 s so far; how far is not known: gen was stopped or slowed "
                       "before this watch began"))
      << w.said;
  for (const std::string& line : w.lines)
    EXPECT_FALSE(line.starts_with("test 38: ") && line.find(" %,") != std::string::npos) << line;
  EXPECT_TRUE(has_line(w, "test 38: answer written in 40 s, about 10 s foreseen")) << w.said;
  EXPECT_EQ(w.status, 0);
}

// Ctrl-C: the watcher alone stops, its line ended, nothing proved.
TEST(Watch, StopsOnCtrlC) {
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  run.stop_after = 12;
  const Watched w = watch_played(run, {0.5, 0.5, 10, 0.5, 0.5}, true);
  EXPECT_EQ(w.status, 130);
  EXPECT_EQ(w.proofs, 0);
  EXPECT_TRUE(w.said.ends_with("\n"));
}

// A walk with no forecast: at a terminal its line tells the time so far
// and why there is none, redrawn in place, and ends with its answer's
// time; elsewhere it says why once, and then its answer's time alone.
TEST(Watch, FollowsAWalkWithoutAForecast) {
  const std::string why = "not timed: not enough memory to time a walk here";
  Played run;
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  Watched w = watch_played(run, {0.5, 0.5, -1, 0.5, 0.5});
  EXPECT_TRUE(has_line(w, "test 38: 38 0 1 1 1 1: 178 paths, " + why));
  EXPECT_TRUE(has_line(w, "test 38: answer written in 10 s"));
  EXPECT_EQ(w.said.find("so far, not timed"), std::string::npos) << w.said;
  run = Played{};
  run.walks = {0.5, 0.5, 10, 0.5, 0.5};
  w = watch_played(run, {0.5, 0.5, -1, 0.5, 0.5}, true);
  EXPECT_NE(w.said.find("\r\033[Ktest 38: 4.5 s so far, " + why + "\r\033[Ktest 38: 4.8 s so far"),
            std::string::npos)
      << w.said;
  EXPECT_NE(w.said.find("\r\033[Ktest 38: 38 0 1 1 1 1: 178 paths, answer written in 10 s\n"),
            std::string::npos)
      << w.said;
  EXPECT_EQ(w.lines.size(), 5u);
}

// A walk foreseen to take no time at all (one with no paths) is past its
// forecast from its start, before gen has had any CPU time on it.
TEST(Watch, SaysAWalkForeseenToTakeNoTime) {
  EXPECT_EQ(progress_line(38, Progress{0, 0, 1, 0.5}),
            "test 38: longer than foreseen: 500 ms so far, under 1 ms foreseen");
  EXPECT_EQ(progress_line(38, Progress{0, 0, 0.5, 0}),
            "test 38: longer than foreseen: under 1 ms so far, under 1 ms foreseen");
}

#if defined(__linux__)
// The look at the real system: a process holding the folder's lock as gen
// holds it (flock on the folder), found by /proc/locks, with the CPU time
// and start of its /proc/PID/stat, read here the same way, as decimal
// clock ticks; the holder has had a fifth of a second of CPU and sleeps.
TEST(GenLooks, FindTheHolderAndItsCpuTime) {
  const std::string folder = testing::TempDir() + "gen-look-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || flock(dir, LOCK_EX | LOCK_NB) != 0) _exit(1);
    timespec cpu{};
    while (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0 && cpu.tv_nsec < 200'000'000 &&
           cpu.tv_sec == 0) {
    }
    if (write(ready[1], "r", 1) != 1) _exit(1);
    for (;;) pause();
  }
  ASSERT_GT(holder, 0);
  char byte = 0;
  const bool held = read(ready[0], &byte, 1) == 1;
  const std::string stat = [&] {
    std::ifstream in("/proc/" + std::to_string(holder) + "/stat");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> field(1, "pid");
  field.push_back("name");
  for (std::string f; fields >> f;) field.push_back(f);
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  const GenSeen seen = GenLook().look();
  std::filesystem::current_path(here);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  std::filesystem::remove(folder);
  ASSERT_TRUE(held);
  ASSERT_GE(field.size(), 22u);
  EXPECT_EQ(seen.kind, GenSeen::Kind::running);
  EXPECT_TRUE(seen.cpu_known);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  EXPECT_EQ(seen.cpu, static_cast<double>(std::stoull(field[13]) + std::stoull(field[14])) / ticks);
  EXPECT_GE(seen.cpu, 0.15);
  EXPECT_EQ(seen.started, std::stoll(field[21]));
}
#endif

}  // namespace
