// gen-plan --watch beside real runs of gen, as a user runs the two: started
// before gen it waits, asleep between looks, and follows; its lines name
// each test with a percent and a time left; it ends soon after gen with
// --check's proof, or names the test a killed gen cut short; it never locks
// the folder. And --check while gen still writes. Figures that vary with
// the machine are matched by pattern, and waits leave a slow machine time.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "test_numbers.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

class Watch : public Gen {
 protected:
  Watch() : Gen(GEN_PLAN_PATH) {}

  // gen-plan with these arguments in `folder` (the work folder by default),
  // standard input the null device, its output in files of its own.
  pid_t start_plan(std::vector<const char*> args, const fs::path& folder = {},
                   const char* preload = nullptr) {
    const std::string out = (root / "watch.out").string(), err = (root / "watch.err").string();
    const std::string dir = (folder.empty() ? work : folder).string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
          chdir(dir.c_str()) != 0)
        _exit(126);
      if (preload != nullptr) {
        setenv("LD_PRELOAD", preload, 1);
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        setenv("LOCK_SPY", (root / "locks").c_str(), 1);
      }
      args.insert(args.begin(), GEN_PLAN_PATH);
      args.push_back(nullptr);
      execv(GEN_PLAN_PATH, const_cast<char* const*>(args.data()));
      _exit(127);
    }
    return pid;
  }

  // Waits for gen-plan at most `seconds`, and kills it past them.
  Result end_plan(pid_t pid, double seconds) {
    int status = 0;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "gen-plan did not end within " << seconds << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            slurp(root / "watch.out"), slurp(root / "watch.err")};
  }

  // gen started on `tests`, as typed.
  pid_t start_gen(const std::string& tests) {
    spill(root / "tests.txt", tests);
    const int fd = open((root / "tests.txt").c_str(), O_RDONLY);
    Child gen;
    gen.program = GEN_PATH;
    const pid_t pid = start(fd, gen);
    close(fd);
    return pid;
  }

  // The example's tests sized by gen-plan --fit to about `time` each here.
  std::string fitted(const char* time) {
    Child fit;
    fit.more = {"--fit", time};
    const Result r = run(slurp(EXAMPLE_PATH), fit);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  bool exists(const char* name) const { return fs::exists(work / name); }
  // Test t's walk under way: its input file whole and its answer file empty.
  bool counting(int t) const {
    const fs::path in = work / test_file(t, "in"), out = work / test_file(t, "out");
    return fs::exists(out) && fs::file_size(out) == 0 && lines_of(slurp(in)).size() == 2;
  }
};

// Whether `text` is a time as gen-plan words one: "under 1 ms", or numbers
// and units, "1 min 20 s", "2.5 s", after "about " where `about`.
bool time_words(const std::string& text, bool about) {
  if (text == "under 1 ms") return true;
  if (about && !text.starts_with("about ")) return false;
  std::vector<std::string> words;
  std::string word;
  for (const char ch : text.substr(about ? 6 : 0) + " ") {
    if (ch != ' ') {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (words.empty() || words.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < words.size(); i += 2) {
    if (words[i].find_first_not_of("0123456789.,") != std::string::npos) return false;
    const std::string& unit = words[i + 1];
    if (unit != "ms" && unit != "s" && unit != "min" && unit != "h" && unit != "days" &&
        unit != "day")
      return false;
  }
  return true;
}

// Whether `line` reads as `pattern`, in which {T} stands for a time as
// gen-plan words one ("about 1 min 20 s"), {D} for a duration ("1 min 20
// s"), {N} for digits and {*} for anything.
bool matches(const std::string& line, const std::string& pattern) {
  const std::size_t open = pattern.find('{');
  if (open == std::string::npos) return line == pattern;
  if (line.compare(0, open, pattern, 0, open) != 0) return false;
  const char kind = pattern[open + 1];
  const std::string rest = pattern.substr(open + 3);
  for (std::size_t end = open; end <= line.size(); ++end) {
    const std::string part = line.substr(open, end - open);
    const bool fits =
        kind == '*'   ? true
        : kind == 'N' ? !part.empty() && part.find_first_not_of("0123456789") == std::string::npos
                      : time_words(part, kind == 'T');
    if (fits && matches(line.substr(end), rest)) return true;
  }
  return false;
}

int count_matching(const std::vector<std::string>& lines, const std::string& pattern) {
  int n = 0;
  for (const std::string& line : lines) n += matches(line, pattern);
  return n;
}

// Started before gen: waits, follows each test with a percent and a time
// left, and ends within seconds of gen with --check's lines and status.
TEST_F(Watch, FollowsARunAndProvesIt) {
  // Long enough for a few looks a test on a crowded machine.
  const std::string tests = fitted("2s");
  const pid_t watcher = start_plan({"--watch"});
  ASSERT_TRUE(within_ten_seconds([&] { return slurp(root / "watch.out").starts_with("waiting"); }))
      << slurp(root / "watch.err");
  const Result gen = finish(start_gen(tests));
  const auto gen_ended = Clock::now();
  const Result r = end_plan(watcher, 60);
  const double after = std::chrono::duration<double>(Clock::now() - gen_ended).count();
  ASSERT_EQ(gen.status, 0) << gen.err;
  EXPECT_LT(after, 3) << "the watcher ended " << after << " s after gen";
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_GE(lines.size(), 12u) << r.out;
  EXPECT_EQ(lines[0], "waiting for gen to start writing in this folder");
  for (int t = first_test; t <= last_test; ++t) {
    const std::string head = "test " + std::to_string(t) + ": ";
    EXPECT_EQ(count_matching(lines, head + "{*}: {*} path{*}, {T}"), 1) << r.out;
    EXPECT_EQ(count_matching(lines, head + "answer written in {D}, {T} foreseen"), 1) << r.out;
  }
  // A line at each tenth the watcher sees, each with its figures.
  int progress = 0;
  for (const std::string& line : lines) {
    if (!matches(line, "test 3{N}: {N} %{*}") && !matches(line, "test 3{N}: longer than{*}"))
      continue;
    ++progress;
    EXPECT_TRUE(matches(line, "test 3{N}: {N} %, {D} so far, {T} left") ||
                matches(line, "test 3{N}: longer than foreseen: {D} so far, {T} foreseen"))
        << line;
  }
  EXPECT_GE(progress, 1) << r.out;
  EXPECT_EQ(r.out.find("100 %"), std::string::npos);
  // The proof is --check's, to the letter.
  const Result check = end_plan(start_plan({"--check"}), 60);
  EXPECT_EQ(check.status, 0);
  EXPECT_TRUE(r.out.ends_with(check.out)) << r.out << check.out;
  EXPECT_TRUE(r.out.ends_with("all five tests right\n"));
}

// gen killed in test 38: the watcher ends within seconds, not with status 0,
// naming test 38 as cut short.
TEST_F(Watch, NamesTheTestAKilledGenCutShort) {
  const pid_t gen = start_gen("5 5 1 1 3 5\n4 5 1 1 1 5\n6 6 1 1 4 40\n6 6 1 1 6 6\n1 3 1 1 1 3\n");
  const pid_t watcher = start_plan({"--watch"});
  ASSERT_TRUE(within_ten_seconds([&] { return counting(38); }));
  // The watcher's forecast is made at the first test it follows.
  ASSERT_TRUE(within_ten_seconds([&] {
    return slurp(root / "watch.out").find("test 38: 6 6") != std::string::npos;
  })) << slurp(root / "watch.out");
  kill(gen, SIGKILL);
  finish(gen);
  const auto gen_ended = Clock::now();
  const Result r = end_plan(watcher, 60);
  const double after = std::chrono::duration<double>(Clock::now() - gen_ended).count();
  EXPECT_LT(after, 3);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(count_matching(lines_of(r.out), "test 38 was cut short: gen ended {*}"), 1) << r.out;
  EXPECT_EQ(r.out.find("test 39 was cut short"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("3 of five tests wrong\n")) << r.out;
}

// gen stopped (SIGSTOP) in test 38, then continued: the watcher says each
// once, as /proc shows gen's state.
TEST_F(Watch, SaysGenIsStopped) {
  const pid_t gen = start_gen("5 5 1 1 3 5\n4 5 1 1 1 5\n6 6 1 1 4 40\n6 6 1 1 6 6\n1 3 1 1 1 3\n");
  const pid_t watcher = start_plan({"--watch"});
  ASSERT_TRUE(within_ten_seconds([&] { return counting(38); }));
  const auto said = [&](const char* words) {
    return within_ten_seconds(
        [&] { return slurp(root / "watch.out").find(words) != std::string::npos; });
  };
  ASSERT_TRUE(said("test 38: 6 6")) << slurp(root / "watch.out");
  kill(gen, SIGSTOP);
  EXPECT_TRUE(said("test 38: gen is stopped (by a signal, or Ctrl-Z)"))
      << slurp(root / "watch.out");
  kill(gen, SIGCONT);
  EXPECT_TRUE(said("test 38: gen goes on")) << slurp(root / "watch.out");
  kill(gen, SIGKILL);
  finish(gen);
  const Result r = end_plan(watcher, 60);
  EXPECT_EQ(count_matching(lines_of(r.out), "test 38: gen is stopped{*}"), 1) << r.out;
  EXPECT_EQ(count_matching(lines_of(r.out), "test 38: gen goes on"), 1) << r.out;
}

// No gen, the ten files there: proved at once, as --check proves them.
TEST_F(Watch, ProvesAFinishedRunAtOnce) {
  ASSERT_EQ(finish(start_gen(thirty)).status, 0);
  const auto started = Clock::now();
  const Result r = end_plan(start_plan({"--watch"}), 60);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - started).count(), 3);
  EXPECT_EQ(r.status, 0);
  const Result check = end_plan(start_plan({"--check"}), 60);
  EXPECT_EQ(r.out, check.out);
  EXPECT_TRUE(r.out.ends_with("all five tests right\n"));
}

// The CPU time a process has taken so far, from /proc/PID/stat (its user
// and system times, after the command name in parentheses).
double cpu_seconds(pid_t pid) {
  const std::string stat = slurp(fs::path("/proc") / std::to_string(pid) / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// While it waits for gen the watcher sleeps between its looks: over 2 s it
// takes a few milliseconds of CPU, where looking without pause would take
// a core, or half of one on a crowded machine. Ctrl-C then ends it.
TEST_F(Watch, SleepsBetweenItsLooks) {
  const pid_t watcher = start_plan({"--watch"});
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (slurp(root / "watch.out").find("waiting for gen") == std::string::npos &&
         Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const double before = cpu_seconds(watcher);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double taken = cpu_seconds(watcher) - before;
  kill(watcher, SIGINT);
  const Result r = end_plan(watcher, 60);
  EXPECT_EQ(r.out, "waiting for gen to start writing in this folder\n");
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  EXPECT_LT(taken, 0.4) << "s of CPU in 2 s of waiting";
}

// The watcher never locks the folder: a gen started just after it, 30
// times, never refuses; Ctrl-C then ends the watcher alone.
TEST_F(Watch, NeverKeepsGenOut) {
  for (int i = 0; i < 30; ++i) {
    clear_work();
    const pid_t watcher = start_plan({"--watch"});
    std::this_thread::sleep_for(std::chrono::milliseconds(i * 3));
    const Result gen = finish(start_gen(thirty));
    ASSERT_EQ(gen.status, 0) << "run " << i << ": " << gen.err;
    kill(watcher, SIGINT);
    const Result r = end_plan(watcher, 60);
    // Stopped, or done already: the run proved.
    EXPECT_TRUE(r.status == 128 + SIGINT || r.status == 0) << r.status << r.out << r.err;
  }
}

// A run over in a moment, started 0.2 s after the watcher (while it times
// f's costs) or just before it: the watcher never misses it, and proves it.
TEST_F(Watch, NeverMissesAShortRun) {
  for (int i = 0; i < 12; ++i) {
    clear_work();
    const bool gen_first = i % 2 == 1;
    pid_t gen = 0, watcher = 0;
    if (gen_first) gen = start_gen(thirty);
    watcher = start_plan({"--watch"});
    if (!gen_first) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      gen = start_gen(thirty);
    }
    ASSERT_EQ(finish(gen).status, 0) << "run " << i;
    const Result r = end_plan(watcher, 20);
    EXPECT_EQ(r.status, 0) << "run " << i << (gen_first ? ", gen first: " : ": ") << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with("all five tests right\n")) << "run " << i << ": " << r.out;
  }
}

#ifdef LOCK_SPY_PATH
// Not even for a moment: the watcher, following a run and waiting for one,
// makes no call that locks a file.
TEST_F(Watch, LocksNothing) {
  const pid_t watcher = start_plan({"--watch"}, {}, LOCK_SPY_PATH);
  ASSERT_TRUE(within_ten_seconds([&] { return slurp(root / "watch.out").starts_with("waiting"); }));
  const std::string tests = fitted("300ms");
  ASSERT_EQ(finish(start_gen(tests)).status, 0);
  const Result r = end_plan(watcher, 60);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(fs::exists(root / "locks")) << slurp(root / "locks");
}
#endif

// --watch and --check take the folder as their argument.
TEST_F(Watch, TakesTheFolderGiven) {
  ASSERT_EQ(finish(start_gen(thirty)).status, 0);
  const Result here = end_plan(start_plan({"--check"}), 60);
  const Result check = end_plan(start_plan({"--check", "work"}, root), 60);
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, here.out);
  const Result watch = end_plan(start_plan({"--watch", work.c_str()}, root), 60);
  EXPECT_EQ(watch.status, 0);
  EXPECT_EQ(watch.out, here.out);
}

// Waiting in a folder given, the watcher names it.
TEST_F(Watch, NamesTheFolderGiven) {
  const pid_t watcher = start_plan({"--watch", "work"}, root);
  ASSERT_TRUE(within_ten_seconds([&] { return slurp(root / "watch.out").starts_with("waiting"); }))
      << slurp(root / "watch.err");
  kill(watcher, SIGINT);
  const Result r = end_plan(watcher, 60);
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  EXPECT_EQ(r.out, "waiting for gen to start writing in the folder \"work\"\n");
}

// --check while gen counts test 37: the test before it checked, 37 being
// counted, the later ones not yet started, status 1; never "cut short".
TEST_F(Watch, ChecksARunGoingOn) {
  const pid_t gen = start_gen("5 5 1 1 3 5\n6 6 1 1 4 40\n6 6 1 1 6 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n");
  ASSERT_TRUE(within_ten_seconds([&] { return counting(37); }));
  const Result r = end_plan(start_plan({"--check"}), 60);
  kill(gen, SIGKILL);
  finish(gen);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "test 36: .36.in 5 5 1 1 3 5, .36.out 178: right\n"
            "test 37: .37.in 6 6 1 1 4 40, .37.out: being counted now\n"
            "test 38: not yet started\n"
            "test 39: not yet started\n"
            "test 40: not yet started\n"
            "gen is still writing: 1 of five tests right so far, 4 to come\n");
}

// The same while gen waits for a test's values, on a pipe.
TEST_F(Watch, ChecksARunWaitingForValues) {
  Child child;
  child.program = GEN_PATH;
  const pid_t gen = start_on_pipe(child);
  ASSERT_TRUE(send("5 5 1 1 3 5\n4 5 1 1 1 5\n4 5"));
  ASSERT_TRUE(within_ten_seconds([&] { return exists(".38.in"); }));
  const Result r = end_plan(start_plan({"--check"}), 60);
  end_input();
  finish(gen);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "test 36: .36.in 5 5 1 1 3 5, .36.out 178: right\n"
            "test 37: .37.in 4 5 1 1 1 5, .37.out 10: right\n"
            "test 38: .38.in: being written now, gen reads its values\n"
            "test 39: not yet started\n"
            "test 40: not yet started\n"
            "gen is still writing: 2 of five tests right so far, 3 to come\n");
}

}  // namespace
}  // namespace e2e
