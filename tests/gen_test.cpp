// gen end to end, run as a user runs it: in a fresh temporary directory, with
// standard input from a file or a pipe. Every file it leaves is compared byte
// for byte with a model built on the reference counter, and its exit status,
// standard output and standard error are checked.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "caps.h"
#include "memory.h"
#include "paths.h"
#include "reading.h"
#include "reference.h"
#include "test_numbers.h"

namespace fs = std::filesystem;

namespace {

constexpr long long max64 = std::numeric_limits<long long>::max();
constexpr long long min64 = std::numeric_limits<long long>::min();

// n m a b c d for each of tests 36 to 40.
using Params = std::vector<std::array<long long, 6>>;
using Files = std::map<std::string, std::string>;

constexpr std::array<long long, 6> zero{0, 0, 0, 0, 0, 0};
constexpr std::array<long long, 6> first{5, 5, 1, 1, 3, 5};
const Params example{
    first, {4, 5, 1, 1, 1, 5}, {5, 6, 2, 2, 1, 6}, {6, 6, 1, 1, 6, 6}, {1, 3, 1, 1, 1, 3}};

// The same parameters for all five tests, as after a failure in test 36.
Params five(const std::array<long long, 6>& p) { return {p, p, p, p, p}; }

// The example, as typed, with no line end after the last value.
const std::string thirty = "5 5 1 1 3 5\n4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3";
// Its tests 37 to 40, to follow a first test of a case's own.
const std::string after_first = thirty.substr(thirty.find('\n') + 1);

// These parameters as typed, one test a line.
std::string typed(const Params& tests) {
  std::string text;
  for (const auto& p : tests)
    for (std::size_t i = 0; i < p.size(); ++i)
      text += std::to_string(p[i]) + (i + 1 < p.size() ? " " : "\n");
  return text;
}

// The ten files for these parameters and answers.
Files echo(const Params& tests, const std::vector<std::string>& answers) {
  Files files;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const auto& p = tests[i];
    // Appended, as GCC 12 warns falsely (-Wrestrict) on "." + ... inlined.
    std::string t = ".";
    t += std::to_string(first_test + static_cast<int>(i));
    files[t + ".in"] = std::to_string(p[0]) + " " + std::to_string(p[1]) + "\n" +
                       std::to_string(p[2]) + " " + std::to_string(p[3]) + " " +
                       std::to_string(p[4]) + " " + std::to_string(p[5]) + "\n";
    files[t + ".out"] = answers[i];
  }
  return files;
}

// The ten files gen should leave for these parameters.
Files model(const Params& tests) {
  std::vector<std::string> answers;
  for (const auto& p : tests) {
    answers.push_back(std::to_string(reference(TestValues{p[0], p[1], p[2], p[3], p[4], p[5]})));
  }
  return echo(tests, answers);
}

// The example's files with its first tests' pairs replaced by these values
// and answers, one test for each answer: walks the reference could not
// count in time, whose answers are known.
Files example_with(Params tests, const std::vector<std::string>& answers) {
  Files files = model(example);
  tests.resize(answers.size());
  for (const auto& [name, text] : echo(tests, answers)) files[name] = text;
  return files;
}

// These files, with some made new or changed.
Files with(Files files, const Files& changes) {
  for (const auto& [name, text] : changes) files[name] = text;
  return files;
}

// What gen says of a walk of test 36 that does not fit.
std::string refused(long long rows) {
  return "gen: test 36: not enough memory to walk " + std::to_string(rows) + " rows\n";
}

// The same, where the walks that err names as not fitting are refused:
// their answer files stay empty. Those walks are not counted here either,
// as they may have no end.
Files refusing(const Params& tests, const std::string& err) {
  Params counted = tests;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const std::string t = std::to_string(first_test + static_cast<int>(i));
    if (err.find("test " + t + ": not enough memory") == std::string::npos) continue;
    names.push_back("." + t);
    counted[i] = first;
  }
  Files files = model(counted);
  const Files own = echo(tests, std::vector<std::string>(tests.size()));
  for (const std::string& t : names) {
    files[t + ".in"] = own.at(t + ".in");
    files[t + ".out"] = "";
  }
  return files;
}

// A line for each file of these kinds ("in", "out"), in the order gen
// writes them.
std::string each_file(std::initializer_list<const char*> kinds, const std::string& why) {
  std::string err;
  for (int t = first_test; t <= last_test; ++t)
    for (const char* kind : kinds)
      err += "gen: ." + std::to_string(t) + "." + kind + ": " + why + "\n";
  return err;
}

// A walk with exactly one path over `rows` rows, ending in row -1: below row
// 0 the leftmost position paths reach moves right by one every two rows, and
// a target on it leaves one cell a row. The walk keeps 16 bytes a row.
std::array<long long, 6> one_path(long long rows) {
  return {rows, 0, 1, -rows, 1 + (rows - 1) / 2, -1};
}

std::string slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void spill(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Result {
  int status;
  std::string out, err;
};

// How gen is started, beyond its standard input.
struct Child {
  unsigned closed = 0;  // standard streams closed: 1 input, 2 output, 4 error
  // An empty /dev, in a mount namespace of gen's own; where that cannot be
  // made, the child ends with status 125 and the reason on standard error.
  bool empty_dev = false;
  bool empty_proc = false;  // the same for /proc: no /proc/self/fd to open files by
  bool dead_error_pipe = false;  // standard error a pipe whose reader has gone
  // GEN_FAULT, for tests/faults.cpp loaded into gen (tests/alloc_faults.cpp
  // for alloc=N)
  const char* fault = nullptr;
  // The largest file gen may write (ulimit -f). Its standard error is then a
  // pipe, which no such limit applies to.
  rlim_t file_size = RLIM_INFINITY;
  // GEN_FAULT_FILES: a folder that stands in for the files gen reads for its
  // memory ceiling.
  const char* stand_in = nullptr;
  // The cgroup.procs file of a memory cgroup gen starts in, or none.
  const char* cgroup = nullptr;
  rlim_t address_space = 128 << 20;  // where the build allows a cap; 0: none
  // How many descriptors gen may have open (a sanitizer's pipe comes on
  // top); 0: the standard streams, the folder's lock and one file.
  rlim_t descriptors = 0;
  const char* folder = nullptr;  // where gen runs, when not the work folder
  // The work folder bound onto `folder`, in a mount namespace of gen's own;
  // where that cannot be made, the child ends as for empty_dev.
  bool bind_work = false;
  const char* argument = nullptr;  // one command-line argument, or none
  std::vector<const char*> more = {};  // arguments after it
  const char* output = nullptr;    // a file standard output is opened on, for writing
  rlim_t stack = RLIM_INFINITY;    // the largest stack gen may have (ulimit -s)
  uid_t user = 0;                  // the user gen runs as, where not the suite's own
  mode_t umask = 022;
};

// A child that writes `head`, then `fill` `count` times (for ever when count
// is negative) into a pipe, and dies with it when gen stops reading.
struct Feeder {
  Feeder(const std::string& head, char fill, long long count) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      signal(SIGPIPE, SIG_DFL);
      const std::string chunk(1 << 16, fill);
      bool ok = write(fds[1], head.data(), head.size()) == static_cast<ssize_t>(head.size());
      for (long long left = count; ok && left != 0;) {
        const auto size = static_cast<std::size_t>(
            left < 0 ? chunk.size() : std::min<long long>(left, chunk.size()));
        ok = write(fds[1], chunk.data(), size) == static_cast<ssize_t>(size);
        if (left > 0) left -= static_cast<long long>(size);
      }
      _exit(0);
    }
    close(fds[1]);
    read_end = fds[0];
  }
  ~Feeder() {
    close(read_end);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
  int read_end = -1;
};

// A text's lines, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A run of gen-plan --fit: the tests it wrote on standard output, one a
// line, and its lines on standard error.
struct FitRun {
  Result result;
  std::vector<std::string> tests, told;
};

// Whether the run ended well and wrote a line for each test, and the run's.
testing::AssertionResult wrote_every_line(const FitRun& f) {
  if (f.result.status == 0 && f.tests.size() == 5 && f.told.size() == 6)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "status " << f.result.status << ", standard output:\n"
                                     << f.result.out << "standard error:\n" << f.result.err;
}

class Gen : public testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "gen-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    root = dir;
    work = root / "work";
    fs::create_directory(work);
  }
  void TearDown() override { fs::remove_all(root); }

  // Starts gen in the work directory with standard input from fd, as a shell
  // starts it (SIGPIPE as the system sets it, umask 022), in 128 MB of
  // address space (unless told otherwise) where the build allows a cap, and
  // with room for the folder's lock and one open file besides the standard
  // streams (and a sanitizer's pipe): gen never holds two of its files at
  // once, and reads its memory ceiling with none of them open.
  pid_t start(int fd, const Child& child = {}) {
    const rlim_t descriptors =
        (child.descriptors != 0 ? child.descriptors : 6) + sanitizer_descriptors();
    const rlimit files{descriptors, descriptors}, size{child.file_size, child.file_size};
    const std::string out = (root / "stdout").string(), err = (root / "stderr").string();
    int heard[2] = {-1, -1};
    if (child.file_size != RLIM_INFINITY && pipe(heard) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      int dead[2] = {-1, -1};
      if (child.dead_error_pipe) {
        if (pipe(dead) != 0) _exit(126);
        close(dead[0]);
      }
      const int o = child.output != nullptr
                        ? open(child.output, O_WRONLY | O_CLOEXEC)
                        : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      int e = child.dead_error_pipe ? dead[1] : heard[1];
      if (e < 0) e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (o < 0 || e < 0 || dup2(fd, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
          chdir(child.folder != nullptr ? child.folder : work.c_str()) != 0)
        _exit(126);
      umask(child.umask);
      if (child.user != 0 && child.user != geteuid() &&
          (setgroups(0, nullptr) != 0 || setgid(child.user) != 0 || setuid(child.user) != 0))
        _exit(123);
      for (int other = 3; other < 1024; ++other) close(other);
      for (int std_fd = 0; std_fd <= 2; ++std_fd)
        if (child.closed & (1u << std_fd)) close(std_fd);
      if (child.empty_dev || child.empty_proc || child.bind_work) {
        const char* failed = nullptr;
        if (unshare(CLONE_NEWNS) != 0)
          failed = "unshare";
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
          failed = errno == EINVAL ? "making / private (/ is no mount point, as in a chroot)"
                                   : "making / private";
        else if (child.empty_dev && mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)
          failed = "mounting /dev";
        else if (child.empty_proc && mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0)
          failed = "mounting /proc";
        else if (child.bind_work &&
                 mount(work.c_str(), child.folder, nullptr, MS_BIND, nullptr) != 0)
          failed = "binding the work folder";
        else if (child.bind_work && chdir(child.folder) != 0)
          failed = "entering the bound folder";
        if (failed != nullptr) {
          dprintf(2, "%s: %s", failed, strerror(errno));
          _exit(125);
        }
      }
      if (child.cgroup != nullptr) {
        const int procs = open(child.cgroup, O_WRONLY | O_CLOEXEC);
        if (procs < 0 || dprintf(procs, "%d\n", getpid()) < 0) _exit(124);
        close(procs);
      }
#ifdef FAULTS_PATH
      if (child.fault != nullptr) setenv("GEN_FAULT", child.fault, 1);
      if (child.stand_in != nullptr) setenv("GEN_FAULT_FILES", child.stand_in, 1);
      if (child.fault != nullptr && std::strncmp(child.fault, "alloc", 5) == 0) {
        setenv("LD_PRELOAD", ALLOC_FAULTS_PATH, 1);
      } else if (child.fault != nullptr || child.stand_in != nullptr) {
        setenv("LD_PRELOAD", FAULTS_PATH, 1);
        // A sanitized gen otherwise refuses to start behind a preloaded library.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
      }
#endif
      signal(SIGPIPE, SIG_DFL);
      if (child.address_space != 0) limit_address_space(child.address_space);
      setrlimit(RLIMIT_NOFILE, &files);
      setrlimit(RLIMIT_FSIZE, &size);
      const rlimit stack{child.stack, child.stack};
      if (child.stack != RLIM_INFINITY) setrlimit(RLIMIT_STACK, &stack);
      std::vector<char*> args{const_cast<char*>(program)};
      if (child.argument != nullptr) args.push_back(const_cast<char*>(child.argument));
      for (const char* arg : child.more) args.push_back(const_cast<char*>(arg));
      args.push_back(nullptr);
      execv(program, args.data());
      _exit(127);
    }
    if (heard[1] >= 0) close(heard[1]);
    error_pipe = heard[0];
    return pid;
  }

  // Waits for gen, for at most two minutes: a gen that reads on for ever is
  // killed and fails the test.
  Result finish(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 120000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "gen did not end within two minutes";
    }
    std::string err;
    if (error_pipe >= 0) {
      // A few lines, which the pipe holds until gen has ended.
      char buffer[4096];
      for (ssize_t got; (got = read(error_pipe, buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(got));
      close(error_pipe);
      error_pipe = -1;
    } else {
      err = slurp(root / "stderr");
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            slurp(root / "stdout"), err};
  }

  Result run_from(const fs::path& input, const Child& child = {}) {
    const int fd = open(input.c_str(), O_RDONLY);
    const pid_t pid = start(fd, child);
    close(fd);
    return finish(pid);
  }

  Result run(const std::string& input, const Child& child = {}) {
    spill(root / "stdin", input);
    return run_from(root / "stdin", child);
  }

  // gen-plan --fit `times` on input.
  FitRun run_fit(const char* times, const std::string& input) {
    program = GEN_PLAN_PATH;
    Child child;
    child.more = {"--fit", times};
    FitRun f{run(input, child), {}, {}};
    f.tests = lines_of(f.result.out);
    f.told = lines_of(f.result.err);
    return f;
  }

  // Empties the work directory, for a case that runs gen more than once.
  void clear_work() const {
    for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
  }

  // What the work directory holds: file contents, links, directories and FIFOs.
  Files files() const {
    Files seen;
    for (const auto& entry : fs::directory_iterator(work)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_symlink())
        seen[name] = "-> " + fs::read_symlink(entry.path()).string();
      else if (entry.is_directory())
        seen[name] = "<directory>";
      else if (entry.is_fifo())
        seen[name] = "<fifo>";
      else if (entry.is_socket())
        seen[name] = "<socket>";
      else
        seen[name] = slurp(entry.path());
    }
    return seen;
  }

  fs::path root, work;
  int error_pipe = -1;             // gen's standard error, where it is a pipe
  const char* program = GEN_PATH;  // or GEN_PLAN_PATH, which reads as gen does

  // Readies a run of gen as nobody (as root; as a user, as that user): the
  // test's folder open to all, and gen copied into it, as the build folder
  // may lie where nobody cannot reach it. Returns the user to run as.
  uid_t as_nobody() {
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::copy_file(program, root / "gen");
    copied = (root / "gen").string();
    program = copied.c_str();
    return geteuid() == 0 ? 65534 : geteuid();
  }
  std::string copied;
};

TEST_F(Gen, WritesTheExampleFiles) {
  const Result r = run(slurp(EXAMPLE_PATH));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), (Files{{".36.in", "5 5\n1 1 3 5\n"},
                            {".36.out", "178"},
                            {".37.in", "4 5\n1 1 1 5\n"},
                            {".37.out", "10"},
                            {".38.in", "5 6\n2 2 1 6\n"},
                            {".38.out", "8"},
                            {".39.in", "6 6\n1 1 6 6\n"},
                            {".39.out", "0"},
                            {".40.in", "1 3\n1 1 1 3\n"},
                            {".40.out", "0"}}));
  // Made as a shell's > makes a file: 0666 less the umask.
  for (const mode_t mask : {022, 0}) {
    clear_work();
    Child child;
    child.umask = mask;
    run(thirty, child);
    for (const auto& entry : fs::directory_iterator(work)) {
      struct stat info {};
      ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask) << entry.path().filename();
    }
  }
}

// Arguments are named as ignored, before anything is touched, and change
// nothing else: the files and the status are those of a run without them.
TEST_F(Gen, NamesIgnoredArguments) {
  Child child;
  child.argument = "input.txt";
  const std::string line =
      "gen: arguments are ignored: gen reads standard input (gen < input.txt)\n";
  Result r = run(thirty, child);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, line);
  EXPECT_EQ(files(), model(example));
  r = run("5 5 1 1 3 5\n", child);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, line + "gen: test 37: n: input ended\n");
  EXPECT_EQ(files(), model(five(first)));
  // Of several, the first is the one a user meant as the input.
  clear_work();
  child.argument = "first.txt";
  child.more = {"second.txt"};
  r = run(thirty, child);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "gen: arguments are ignored: gen reads standard input (gen < first.txt)\n");
  EXPECT_EQ(files(), model(example));
  child.argument = "input.txt";
  child.more = {};
}

// gen-plan's options: each form it takes, and each it refuses, which is
// named with the usage line on standard error, status 2, with nothing read
// (the input is left whole) and nothing written. What a taken form writes
// is checked line by line for its shape, as times vary; a refusal to the
// letter.
enum class Shape { none, plan, fitted_values, fitted_lines, help, exact };

struct Option {
  const char* name;
  std::vector<const char*> args;
  int status;
  Shape out, err;
  std::string exact_err = "";
};

const std::string usage =
    "usage: gen-plan [--fit TIME | --fit TIME,TIME,TIME,TIME,TIME] < input.txt\n";

// Whether `text` has the shape: six lines of a plan (or of --fit's figures,
// each test as given and as fitted), five tests as gen reads them, or the
// usage and the options.
bool has_shape(const std::string& text, Shape shape) {
  const std::vector<std::string> lines = lines_of(text);
  const bool whole_lines = text.empty() || text.back() == '\n';
  switch (shape) {
    case Shape::none:
      return text.empty();
    case Shape::help:
      return text.starts_with(usage + "Reads tests 36 to 40") &&
             text.find("  --help") != std::string::npos && whole_lines;
    case Shape::fitted_values:
      if (lines.size() != 5 || !whole_lines) return false;
      for (const std::string& line : lines) {
        std::istringstream values(line);
        long long v[6] = {};
        for (long long& value : v) values >> value;
        if (!values || !values.eof() ||
            spaced({v[0], v[1], v[2], v[3], v[4], v[5]}) != line)
          return false;
      }
      return true;
    case Shape::plan:
    case Shape::fitted_lines:
      if (lines.size() != 6 || !whole_lines || !lines[5].starts_with("all five tests: "))
        return false;
      for (int t = 0; t < 5; ++t) {
        const std::string& line = lines[static_cast<std::size_t>(t)];
        if (!line.starts_with("test " + std::to_string(first_test + t) + ": ") ||
            line.find(" path") == std::string::npos ||
            (line.find(" -> ") != std::string::npos) != (shape == Shape::fitted_lines))
          return false;
      }
      return true;
    case Shape::exact:
      break;
  }
  return false;
}

Option refused(const char* name, std::vector<const char*> args, const std::string& why) {
  return {name, std::move(args), 2, Shape::none, Shape::exact, "gen-plan: " + why + "\n" + usage};
}

class Options : public Gen, public testing::WithParamInterface<Option> {};

TEST_P(Options, AreTakenOrRefusedWhole) {
  const Option& k = GetParam();
  program = GEN_PLAN_PATH;
  spill(root / "stdin", thirty);
  const int fd = open((root / "stdin").c_str(), O_RDONLY);
  Child child;
  child.more = k.args;
  const Result r = finish(start(fd, child));
  const off_t read_to = lseek(fd, 0, SEEK_CUR);
  close(fd);
  EXPECT_EQ(r.status, k.status);
  EXPECT_TRUE(has_shape(r.out, k.out)) << r.out;
  if (k.err == Shape::exact) {
    EXPECT_EQ(r.err, k.exact_err);
  } else {
    EXPECT_TRUE(has_shape(r.err, k.err)) << r.err;
  }
  if (k.status == 2) {
    EXPECT_EQ(read_to, 0);
  }
  EXPECT_EQ(files(), Files{});
}

const std::string not_a_time =
    "(a number and a unit, more than 0: 500ms, 90s, 1.5min, 1h)";

INSTANTIATE_TEST_SUITE_P(
    GenPlan, Options,
    testing::Values(
        Option{"None", {}, 0, Shape::plan, Shape::none},
        Option{"Help", {"--help"}, 0, Shape::help, Shape::none},
        Option{"OneTime", {"--fit", "5s"}, 0, Shape::fitted_values, Shape::fitted_lines},
        Option{"OneTimeJoined", {"--fit=500ms"}, 0, Shape::fitted_values, Shape::fitted_lines},
        Option{"FiveTimes",
               {"--fit", "1ms,2s,1.5min,1h,90s"},
               0,
               Shape::fitted_values,
               Shape::fitted_lines},
        refused("NoTime", {"--fit"}, "--fit: no time given"),
        refused("NoUnit", {"--fit", "5"}, "--fit: not a time: \"5\" " + not_a_time),
        refused("Zero", {"--fit", "0s"}, "--fit: not a time: \"0s\" " + not_a_time),
        refused("ZeroWithDecimals", {"--fit", "0.000ms"},
                "--fit: not a time: \"0.000ms\" " + not_a_time),
        refused("Negative", {"--fit", "-5s"}, "--fit: not a time: \"-5s\" " + not_a_time),
        refused("PointWithoutDigits", {"--fit", "1.s"}, "--fit: not a time: \"1.s\" " + not_a_time),
        refused("LeadingPoint", {"--fit", ".5s"}, "--fit: not a time: \".5s\" " + not_a_time),
        refused("Space", {"--fit", "5 s"}, "--fit: not a time: \"5 s\" " + not_a_time),
        refused("CapitalUnit", {"--fit", "5S"}, "--fit: not a time: \"5S\" " + not_a_time),
        refused("UnknownUnit", {"--fit", "2d"}, "--fit: not a time: \"2d\" " + not_a_time),
        refused("EmptyAmongFive", {"--fit", "1s,,2s,3s,4s"},
                "--fit: not a time: \"\" " + not_a_time),
        refused("TwoTimes", {"--fit", "1s,2s"},
                "--fit 1s,2s: 2 times, where it takes one for all five tests or five"),
        refused("SixTimes", {"--fit", "1s,2s,3s,4s,5s,6s"},
                "--fit 1s,2s,3s,4s,5s,6s: 6 times, where it takes one for all five tests or "
                "five"),
        refused("FitTwice", {"--fit", "1s", "--fit", "2s"}, "--fit is given twice"),
        refused("UnknownOption", {"--bogus"}, "unknown option: --bogus"),
        refused("ShortOption", {"-f"}, "unknown option: -f"),
        refused("TimesApart", {"--fit", "1s", "2s", "3s", "4s", "5s"},
                "2s: --fit's times are separated by commas, without spaces (--fit 1s,2s,...)"),
        refused("TimeWithoutFit", {"2s"}, "2s: gen-plan reads standard input (gen-plan < 2s)"),
        refused("InputFile", {"input.txt"},
                "input.txt: gen-plan reads standard input (gen-plan < input.txt)")),
    [](const auto& info) { return std::string(info.param.name); });

// The time at the end of a line of gen-plan's, in seconds: "about 1 min 30
// s" as 90, and 0 where it gives none ("under 1 ms", "not timed").
double seconds_told(const std::string& line) {
  const std::size_t at = line.rfind("about ");
  if (at == std::string::npos) return 0;
  std::istringstream figure(line.substr(at + 6));
  double sum = 0, v = 0;
  for (std::string unit; figure >> v >> unit;)
    sum += v * (unit == "ms" ? 1e-3 : unit == "s" ? 1 : unit == "min" ? 60 : 3600);
  return sum;
}

// What --fit writes on standard output, read by gen, gives the tests its
// lines on standard error name as fitted: each input file holds one line
// of it. The run's line adds up the tests' figures.
TEST_F(Gen, RunsTheFittedTests) {
  const FitRun plan = run_fit("20ms,5ms,10ms,1ms,30ms",
                              "13 19 6 2 13 19\n3 0 2 1 0 0\n500 0 1 -500 254 0\n5 5 1 1 3 5\n"
                              "20 0 7 1 20 13\n");
  ASSERT_TRUE(wrote_every_line(plan));
  const std::vector<std::string>& fitted = plan.tests;
  const std::vector<std::string>& told = plan.told;

  // Each figure as written: "under 1 ms" counts as none.
  double sum = 0;
  for (int t = 0; t < 5; ++t) {
    const std::string& line = told[static_cast<std::size_t>(t)];
    const std::size_t arrow = line.find(" -> "), colon = line.find(": ", arrow);
    ASSERT_NE(arrow, std::string::npos) << line;
    EXPECT_EQ(line.substr(arrow + 4, colon - arrow - 4), fitted[static_cast<std::size_t>(t)]);
    sum += seconds_told(line);
  }
  // Figures of two significant figures each: the sum's within 10 %.
  EXPECT_GT(sum, 0.02);
  EXPECT_NEAR(seconds_told(told[5]), sum, sum / 10) << plan.result.err;

  program = GEN_PATH;
  const Result r = run(plan.result.out);
  EXPECT_EQ(r.status, 0) << r.err;
  const Files made = files();
  for (int t = first_test; t <= last_test; ++t) {
    std::istringstream line(fitted[static_cast<std::size_t>(t - first_test)]);
    TestValues test;
    line >> test.n >> test.m >> test.a >> test.b >> test.c >> test.d;
    const std::string name = "." + std::to_string(t) + ".in";
    EXPECT_EQ(made.at(name), spaced({test.n, test.m}) + "\n" +
                                 spaced({test.a, test.b, test.c, test.d}) + "\n");
  }
}

// Each fitted forecast lies within its test's time, in the unit given, and
// not far under it on grids that offer targets that close; a start off the
// grid, or a time under the shortest walk, keeps its test, and its line
// says why.
TEST_F(Gen, FitsEachTestWithinItsTime) {
  const FitRun plan = run_fit("5s,1min,0.5min,90s,0.01h",
                              "5 0 6 1 3 5\n13 19 6 2 13 19\n3 0 2 1 0 0\n500 0 1 -500 254 0\n"
                              "20 0 7 1 20 13\n");
  ASSERT_TRUE(wrote_every_line(plan));
  const std::vector<std::string>& fitted = plan.tests;
  const std::vector<std::string>& told = plan.told;
  EXPECT_EQ(fitted[0], "5 0 6 1 3 5");
  EXPECT_EQ(told[0],
            "test 36: 5 0 6 1 3 5: kept, as no cell is reachable from the start: 0 paths, "
            "under 1 ms");
  const double budgets[] = {60, 30, 90, 36};
  for (std::size_t t = 1; t < 5; ++t) {
    const double budget = budgets[t - 1];
    EXPECT_NE(told[t].find(" -> " + fitted[t] + ": "), std::string::npos) << told[t];
    EXPECT_LE(seconds_told(told[t]), budget) << told[t];
    EXPECT_GT(seconds_told(told[t]), budget / 4) << told[t];
  }

  // A time under the shortest walk, one for all five: each test is kept.
  const FitRun kept = run_fit("0.0000001ms",
                              "13 19 6 2 13 19\n3 0 2 1 2 5\n500 0 1 -500 254 0\n"
                              "5 5 1 1 3 5\n20 0 7 1 20 13\n");
  ASSERT_TRUE(wrote_every_line(kept));
  const std::vector<std::string>& given = kept.tests;
  const std::vector<std::string>& why = kept.told;
  for (std::size_t t = 0; t < 5; ++t)
    EXPECT_TRUE(why[t].starts_with("test " + std::to_string(first_test + static_cast<int>(t)) +
                                   ": " + given[t] +
                                   ": kept, as no target fits in 0.0000001ms (the shortest walk, "))
        << why[t];
  EXPECT_EQ(given[1], "3 0 2 1 2 5");
}

// A test past 10^15 paths makes the run's figure a bound; a typo with a
// full standard output gives the status of the output lost.
TEST_F(Gen, PlanNamesBoundsAndLostOutput) {
  program = GEN_PLAN_PATH;
  Result r = run("50 0 1 1 25 40\n" + thirty);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nall five tests: more than "), std::string::npos) << r.out;

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  Child child;
  child.output = "/dev/full";
  r = run("5 5 1 1 3 x\n", child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "gen-plan: test 36: d: not an integer: \"x\"\n"
            "gen-plan: standard output: No space left on device\n");
}

// A walk that cannot be timed for want of memory is named on each test's
// line, and the run's line names the tests its figure leaves out: one
// allocation made to fail, at each call in turn, until one lands in the
// timing.
TEST_F(Gen, PlanNamesTestsItCouldNotTime) {
  if (sanitizer_descriptors() > 0) GTEST_SKIP() << "a sanitizer's allocator stands in for malloc";
#ifndef ALLOC_FAULTS_PATH
  GTEST_SKIP() << "no allocation faults on this system";
#endif
  program = GEN_PLAN_PATH;
  int untimed = 0;
  for (int call = 1; call <= 400 && untimed == 0; ++call) {
    const std::string fault = "alloc-once=" + std::to_string(call);
    Child child;
    child.fault = fault.c_str();
    const Result r = run(thirty, child);
    if (r.out.find("not timed") == std::string::npos) continue;
    ++untimed;
    EXPECT_EQ(r.status, 0) << fault;
    std::istringstream lines(r.out);
    int named = 0;
    for (std::string line; std::getline(lines, line);)
      named += line.ends_with(", not timed: not enough memory to time a walk here");
    EXPECT_EQ(named, 5) << r.out;
    EXPECT_TRUE(r.out.ends_with(
        "\nall five tests: under 1 ms, without tests 36, 37, 38, 39, 40, which could not be "
        "timed\n"))
        << r.out;
  }
  EXPECT_EQ(untimed, 1);

  // With --fit, such tests are kept as given, on standard output too.
  untimed = 0;
  for (int call = 1; call <= 400 && untimed == 0; ++call) {
    const std::string fault = "alloc-once=" + std::to_string(call);
    Child child;
    child.fault = fault.c_str();
    child.more = {"--fit", "1s"};
    const Result r = run(thirty, child);
    if (r.err.find("not timed") == std::string::npos) continue;
    ++untimed;
    EXPECT_EQ(r.status, 0) << fault;
    EXPECT_EQ(r.out, thirty + "\n");
    const std::vector<std::string> told = lines_of(r.err);
    ASSERT_EQ(told.size(), 6u) << r.err;
    for (std::size_t t = 0; t < 5; ++t)
      EXPECT_TRUE(told[t].starts_with("test " + std::to_string(first_test + static_cast<int>(t)) +
                                      ": " + lines_of(thirty)[t] + ": kept: "))
          << told[t];
  }
  EXPECT_EQ(untimed, 1);
}

// While one run counts, a second started in the same folder, here by
// another path to it, touches nothing and ends at once; once the first has
// ended, however it ended, the folder is free again.
TEST_F(Gen, OneRunPerFolder) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t first_run = start(pipe_fds[0]);
  close(pipe_fds[0]);
  // Test 36's count would outlast anyone.
  const std::string endless = "7 0 6 1 6 40\n";
  ASSERT_EQ(write(pipe_fds[1], endless.data(), endless.size()),
            static_cast<ssize_t>(endless.size()));
  for (int i = 0; i < 10000 && slurp(work / ".36.in") != "7 0\n6 1 6 40\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const Files during = files();
  ASSERT_EQ(during.at(".36.in"), "7 0\n6 1 6 40\n");

  const fs::path link = root / "link";
  fs::create_directory_symlink(work, link);
  Child child;
  child.folder = link.c_str();
  const Result second = run(thirty, child);
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.err, "gen: another gen is writing in this folder\n");
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(files(), during);

  // The same by a bind mount, where one can be made.
  const fs::path bound = root / "bound";
  fs::create_directory(bound);
  child.folder = bound.c_str();
  child.bind_work = true;
  const Result bound_run = run(thirty, child);
  if (bound_run.status != 125) {
    EXPECT_EQ(bound_run.status, 2);
    EXPECT_EQ(bound_run.err, "gen: another gen is writing in this folder\n");
    EXPECT_EQ(files(), during);
  }
  child.folder = link.c_str();
  child.bind_work = false;

  kill(first_run, SIGKILL);
  finish(first_run);
  close(pipe_fds[1]);
  const Result after = run(thirty, child);
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(files(), model(example));
}

// Over an earlier run's files, an input file that cannot be written leaves
// its test's answer empty, and an answer that cannot be emptied leaves its
// earlier input file beside it: no pair mixes two runs. The suite's root
// runs gen as nobody, to whom a read-only file is read-only.
TEST_F(Gen, KeepsPairsWholeOverReadOnlyFiles) {
  const Files earlier = model(five({3, 9, 1, 1, 2, 3}));
  for (const auto& [name, text] : earlier) {
    spill(work / name, text);
    fs::permissions(work / name, fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::group_write |
                                     fs::perms::others_read | fs::perms::others_write);
  }
  fs::permissions(work, fs::perms::all);
  for (const char* name : {".37.in", ".38.out"})
    fs::permissions(work / name,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Child child;
  child.user = as_nobody();
  const Result r = run(thirty, child);
  if (r.status == 123) GTEST_SKIP() << "cannot run gen as another user here";
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: .37.in: Permission denied\ngen: .38.out: Permission denied\n");
  Files expected = model(example);
  expected[".37.in"] = earlier.at(".37.in");
  expected[".37.out"] = "";
  expected[".38.in"] = earlier.at(".38.in");
  expected[".38.out"] = earlier.at(".38.out");
  EXPECT_EQ(files(), expected);
}

// Target rows 2^31 - 1 away, or more: the paths from these starts die out
// (or never start) within a few rows, so the answer is 0 at once.
TEST_F(Gen, AnswersLongSpansAtOnce) {
  const Result r =
      run("7 0 9 -4 6 2147483647\n5 0 1 -2147483648 1 2147483647\n6 0 0 0 1 2147483647\n"
          "4 7 3 -4294967301 2 2147483647\n1 0 1 1 1 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model({{7, 0, 9, -4, 6, 2147483647},
                            {5, 0, 1, -2147483648LL, 1, 2147483647},
                            {6, 0, 0, 0, 1, 2147483647},
                            {4, 7, 3, -4294967301LL, 2, 2147483647},
                            {1, 0, 1, 1, 1, 1}}));
  for (int t = first_test; t < last_test; ++t)
    EXPECT_EQ(files()["." + std::to_string(t) + ".out"], "0");
}

// Targets billions of rows away that no path can end on: off their row, or
// left of position 1. Each is answered at once, whatever the distance.
TEST_F(Gen, AnswersFarTargetsOffTheirRowAtOnce) {
  const Params tests{{1000, 0, 1, 1, 2000, 2147483647},
                     {1000, 0, 1, 1, 0, 2147483647},
                     {3, 0, 2, 1, 3, 2147483646},
                     {1000, 0, 1, 1, -5, 100000000},
                     {1, 0, 1, 1, 1, 1}};
  const Result r = run(typed(tests));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), echo(tests, {"0", "0", "0", "0", "1"}));
}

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
  for (const long long d : {2147483647LL, 100000000LL}) {
    Params tests = example;
    tests[0] = {1000, 0, 1, 1, 1, d};
    const Result r = run(typed(tests));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, refused(d));
    EXPECT_EQ(files(), refusing(tests, refused(d)));
  }
  // gen-plan, under the same cap, says so of the walk that fits in the
  // machine's memory but not in the cap, and --fit chooses no such walk.
  clear_work();
  program = GEN_PLAN_PATH;
  Params tests = example;
  tests[0] = {1000, 0, 1, 1, 1, 100000000};
  Result r = run(typed(tests));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("test 36: 1000 0 1 1 1 100000000: more than 10^15 paths, not enough "
                                "memory to walk 100,000,000 rows (1.6 GB needed, "))
      << r.out;
  tests[0] = {100000000, 0, 1, -100000000, 0, 0};
  Child child;
  child.argument = "--fit";
  child.more = {"1h"};
  r = run(typed(tests), child);
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream fitted(r.out);
  long long v[6] = {};
  for (long long& value : v) fitted >> value;
  // About 16 bytes a row, in a cap of 128 MB.
  EXPECT_LT(v[5] - v[3] + 1, 8000000) << r.out;
}

// 2^31 paths: the answer file holds their count's signed 32-bit value.
TEST_F(Gen, WritesACountOf2To31AsNegative) {
  Params tests = example;
  tests[0] = {1073741825, 0, 1, 1, 1073741824, 2};
  const Result r = run(typed(tests));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), echo(tests, {"-2147483648", "10", "8", "0", "0"}));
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
      const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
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

  // With no descriptor to spare beside the folder's lock, the ceiling cannot
  // be read, and no file can be made either: nothing is counted for no one,
  // and the run is not ended by the system for want of memory.
  if (sanitizer_descriptors() > 0) return;  // a sanitizer's pipe would leave one free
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
    for (long long under = 0; under <= (8 << 20); under += under < (4 << 20) ? 512 << 10 : 4 << 20) {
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

struct Reading {
  const char* name;
  std::string input;
  Params tests;  // what the parameters hold after each test's reads
  std::string err;
  int status;
  unsigned closed = 0;  // standard streams closed at the start, as Gen::start takes them
};

void PrintTo(const Reading& k, std::ostream* os) { *os << k.name; }

class Reads : public Gen, public testing::WithParamInterface<Reading> {};

TEST_P(Reads, FollowTheStreamRules) {
  const Reading& k = GetParam();
  const Result r = run(k.input, Child{k.closed});
  EXPECT_EQ(r.status, k.status);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), model(k.tests));

  // gen-plan reads the same values and says the same, as gen-plan; it writes
  // its plan, one line a test and one for the run, and no file.
  clear_work();
  program = GEN_PLAN_PATH;
  const Result plan = run(k.input, Child{k.closed});
  std::string err = k.err;
  for (std::size_t at = 0; (at = err.find("gen:", at)) != std::string::npos; at += 4)
    if (at == 0 || err[at - 1] == '\n') err.replace(at, 3, "gen-plan");
  if (k.closed & 2u) {
    // Unlike gen's, gen-plan's standard output is its product: closed, it
    // is named (where standard error is open), and nothing is read.
    EXPECT_EQ(plan.status, 2);
    EXPECT_EQ(plan.err, k.closed & 4u ? "" : "gen-plan: standard output is closed\n");
    // Its help as well, which is all that run writes.
    Child help{k.closed};
    help.more = {"--help"};
    const Result told = run(k.input, help);
    EXPECT_EQ(told.status, 2);
    EXPECT_EQ(told.err, plan.err);
  } else {
    EXPECT_EQ(plan.status, k.status);
    EXPECT_EQ(plan.err, err);
    EXPECT_EQ(std::count(plan.out.begin(), plan.out.end(), '\n'), last_test - first_test + 2);
  }
  EXPECT_EQ(files(), Files{});
}

// The hint names the one line that holds fewer than six values, by its
// number in the input, where every other line holds six and it is not the
// last; the files are the stream's, as in the reading table.
TEST_F(Gen, NamesTheShortLineOnlyWhereItIsTheOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"5 5 1 1 3 5\n4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6\n1 3 1 1 1 3\n",
       "gen: test 40: d: input ended (line 4 holds 5 values, the others 6)\n"},
      {"5 5 1 1 3 5\n\n4 5 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n",
       "gen: test 40: d: input ended (line 3 holds 5 values, the others 6)\n"},
      // A line of seven is no layout of one test a line, wherever the
      // short line stands.
      {"5 5 1 1 3 5 4\n5 1 1 1 5 5\n", "gen: test 38: m: input ended\n"},
      {"5 5 1 1 3 5 4\n5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n", "gen: test 40: n: input ended\n"}};
  for (const auto& [input, err] : cases) {
    const Result r = run(input);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err, err) << input;
  }
}

// The line naming a value outside the 64-bit range; a word of more than
// forty characters is quoted to the fortieth.
std::string out_of_range(int test, const char* name, const std::string& word) {
  std::string quote = "\"" + word.substr(0, 40) + "\"";
  if (word.size() > 40) quote += "...";
  return "gen: test " + std::to_string(test) + ": " + name + ": out of range: " + quote + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Input, Reads,
    testing::Values(
        Reading{"Empty", "", five(zero), "gen: test 36: n: input ended\n", 1},
        // Later tests keep what the parameters hold.
        Reading{"OneTest", "5 5 1 1 3 5\n", five(first), "gen: test 37: n: input ended\n", 1},
        Reading{
            "EndsMidTest",
            "5 5 1 1 3 5\n4 5 1",
            {first, {4, 5, 1, 1, 3, 5}, {4, 5, 1, 1, 3, 5}, {4, 5, 1, 1, 3, 5}, {4, 5, 1, 1, 3, 5}},
            "gen: test 37: b: input ended\n",
            1},
        // A non-number reads as 0, and nothing after it is read.
        Reading{
            "NotAnInteger",
            "5 5 1 1 3 5\n4 x 1 1 1 5\n",
            {first, {4, 0, 1, 1, 3, 5}, {4, 0, 1, 1, 3, 5}, {4, 0, 1, 1, 3, 5}, {4, 0, 1, 1, 3, 5}},
            "gen: test 37: m: not an integer: \"x\"\n",
            1},
        Reading{"TargetNotAnInteger", "5 5 1 1 x 5\n", five({5, 5, 1, 1, 0, 0}),
                "gen: test 36: c: not an integer: \"x\"\n", 1},
        Reading{"LoneSignAtEnd", "5 5 1 1 3 -", five({5, 5, 1, 1, 3, 0}),
                "gen: test 36: d: not an integer: \"-\"\n", 1},
        // Out of range reads as the nearest 64-bit limit.
        Reading{"TooLarge", "99999999999999999999 5 1 1 3 5\n", five({max64, 0, 0, 0, 0, 0}),
                out_of_range(36, "n", "99999999999999999999"), 1},
        Reading{"TooSmall",
                "5 5 1 1 3 5 4 5 -99999999999999999999 1 1 5",
                {first,
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5},
                 {4, 5, min64, 1, 3, 5}},
                out_of_range(37, "a", "-99999999999999999999"),
                1},
        Reading{"TooLargeAtEnd", "1 5 1 1 1 99999999999999999999", five({1, 5, 1, 1, 1, max64}),
                out_of_range(36, "d", "99999999999999999999"), 1},
        // Layout does not matter; a plus sign is accepted; the 31st value on
        // is never read.
        Reading{"FreeLayout",
                "+5\t5\n1\n\n1 3 5   4 5 1 1 1 5 5 6 2 2 1 6\r\n6 6 1 1 6 6 1 3 1 1 1 3 junk 7\n",
                example, "", 0},
        Reading{"NoFinalLineEnd", thirty, example, "", 0},
        // One value left out of a test a line shifts every later one: the
        // short line is named, where it is the only one and not the last.
        Reading{
            "ValueLeftOut",
            "5 5 1 1 3 5\n4 5 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n",
            {first, {4, 5, 1, 1, 5, 5}, {6, 2, 2, 1, 6, 6}, {6, 1, 1, 6, 6, 1}, {3, 1, 1, 1, 3, 1}},
            "gen: test 40: d: input ended (line 2 holds 5 values, the others 6)\n",
            1},
        Reading{
            "OneValueOnALine",
            "5 5 1 1 3 5\r\n4\r\n5 6 2 2 1 6\r\n6 6 1 1 6 6\r\n1 3 1 1 1 3\r\n",
            {first, {4, 5, 6, 2, 2, 1}, {6, 6, 6, 1, 1, 6}, {6, 1, 3, 1, 1, 1}, {3, 1, 3, 1, 1, 1}},
            "gen: test 40: m: input ended (line 2 holds 1 value, the others 6)\n",
            1},
        Reading{
            "TwoShortLines",
            "5 5 1 1 3 5\n4 5 1 1\n5 6 2 2 1 6\n6 6 1 1 6\n1 3 1 1 1 3\n",
            {first, {4, 5, 1, 1, 5, 6}, {2, 2, 1, 6, 6, 6}, {1, 1, 6, 1, 3, 1}, {1, 1, 3, 1, 3, 1}},
            "gen: test 40: b: input ended\n",
            1},
        // Negative values are echoed; m never changes the count; a and b
        // beyond 32 bits are shown whole and counted by their low 32 bits.
        Reading{"WideAndNegativeValues",
                "3 -1 1 -2 2 -1  4 9223372036854775807 1 1 1 5  5 9 4294967297 1 3 5\n"
                "5 0 2 -4294967294 1 6  -3 -7 -1 -2 5 -1\n",
                {{{3, -1, 1, -2, 2, -1}},
                 {{4, max64, 1, 1, 1, 5}},
                 {{5, 9, 4294967297, 1, 3, 5}},
                 {{5, 0, 2, -4294967294, 1, 6}},
                 {{-3, -7, -1, -2, 5, -1}}},
                "",
                0}),
    [](const auto& info) { return std::string(info.param.name); });

// The example's five sets of values with the text of one value changed.
std::string typed(int index, const std::string& value) {
  std::istringstream words(thirty);
  std::string text, word;
  for (int i = 0; words >> word; ++i)
    text += (i == index ? value : word) + (i % 6 == 5 ? "\n" : " ");
  return text;
}

// Each case gives the files as the stream reads the input. A word that runs
// on past an integer is a typo in that value, quoted whole from the reads
// that take the rest of it; the stream reads on as always.
INSTANTIATE_TEST_SUITE_P(
    RunOn, Reads,
    testing::Values(
        Reading{"Fraction", "5.5 5 1 1 3 5\n", five({5, 0, 0, 0, 0, 0}),
                "gen: test 36: n: not an integer: \"5.5\"\n", 1},
        Reading{"FractionInM", "5 5.5 1 1 3 5\n", five({5, 5, 0, 0, 0, 0}),
                "gen: test 36: m: not an integer: \"5.5\"\n", 1},
        Reading{"HexPrefix", "0x5 5 1 1 3 5\n", five(zero),
                "gen: test 36: n: not an integer: \"0x5\"\n", 1},
        Reading{"Comma", "5,5 5 1 1 3 5\n", five({5, 0, 0, 0, 0, 0}),
                "gen: test 36: n: not an integer: \"5,5\"\n", 1},
        Reading{"LetterInTest38",
                typed(14, "10x"),
                {first, example[1], {5, 6, 10, 0, 1, 5}, {5, 6, 10, 0, 1, 5}, {5, 6, 10, 0, 1, 5}},
                "gen: test 38: a: not an integer: \"10x\"\n",
                1},
        // The stream reads 5 and -3 from "5-3"; the tests read on from there.
        Reading{"SignInside",
                "5-3 1 1 3 5\n" + after_first,
                {{5, -3, 1, 1, 3, 5}, example[1], example[2], example[3], example[4]},
                "gen: test 36: n: not an integer: \"5-3\"\n",
                1},
        // A read inside a run-on word that succeeds reads on: -3 and -1.
        Reading{"TwoSignsInside",
                "5-3-1 1 3 5\n" + after_first,
                {{5, -3, -1, 1, 3, 5}, example[1], example[2], example[3], example[4]},
                "gen: test 36: n: not an integer: \"5-3-1\"\n",
                1},
        Reading{"IntoTheNextTest",
                typed(5, "5-4"),
                {first,
                 {-4, 4, 5, 1, 1, 1},
                 {5, 5, 6, 2, 2, 1},
                 {6, 6, 6, 1, 1, 6},
                 {6, 1, 3, 1, 1, 1}},
                "gen: test 36: d: not an integer: \"5-4\"\n",
                1},
        // The last value's word is taken whole: nothing reads after it.
        Reading{"LastValueFraction", typed(29, "3.7") + " 8 9", example,
                "gen: test 40: d: not an integer: \"3.7\"\n", 1},
        Reading{"LastValueExponent", typed(29, "3e3"), example,
                "gen: test 40: d: not an integer: \"3e3\"\n", 1},
        // Thirty values from one word, quoted to forty characters.
        Reading{
            "EveryValueInOneWord",
            "5" +
                [] {
                  std::string ones;
                  for (int i = 0; i < 29; ++i) ones += "-1";
                  return ones;
                }(),
            {{5, -1, -1, -1, -1, -1},
             {-1, -1, -1, -1, -1, -1},
             {-1, -1, -1, -1, -1, -1},
             {-1, -1, -1, -1, -1, -1},
             {-1, -1, -1, -1, -1, -1}},
            "gen: test 36: n: not an integer: \"5-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-\"...\n",
            1}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused value is quoted from where its read began to the next white
// space.
INSTANTIATE_TEST_SUITE_P(
    Refused, Reads,
    testing::Values(
        Reading{"WordEndsAtTab", "5 5 1 one\t3 5\n", five({5, 5, 1, 0, 0, 0}),
                "gen: test 36: b: not an integer: \"one\"\n", 1},
        Reading{"OutOfRangeWithTail", "99999999999999999999x 5 1 1 3 5\n",
                five({max64, 0, 0, 0, 0, 0}), out_of_range(36, "n", "99999999999999999999x"), 1},
        // A UTF-8 byte order mark, as Windows editors write one, and UTF-16
        // text both ways round, are named.
        Reading{"ByteOrderMark", "\xEF\xBB\xBF" + thirty, five(zero),
                "gen: test 36: n: not an integer: \"\\xEF\\xBB\\xBF5\" (a UTF-8 byte order "
                "mark: save the file without it)\n",
                1},
        // Two bytes of one are not a byte order mark.
        Reading{"TwoBytesOfAByteOrderMark", "\xEF\xBB" + thirty, five(zero),
                "gen: test 36: n: not an integer: \"\\xEF\\xBB5\"\n", 1},
        Reading{"Utf16LittleEndian",
                std::string("\xFF\xFE"
                            "5\0 \0"
                            "5\0",
                            8),
                five(zero),
                "gen: test 36: n: not an integer: \"\\xFF\\xFE5\\x00\" (UTF-16 text: save the "
                "file as ASCII or UTF-8)\n",
                1},
        Reading{"Utf16BigEndian",
                std::string("\xFE\xFF\0"
                            "5\0 \0"
                            "5",
                            8),
                five(zero),
                "gen: test 36: n: not an integer: \"\\xFE\\xFF\\x005\\x00\" (UTF-16 text: save "
                "the file as ASCII or UTF-8)\n",
                1},
        // The last bytes on each side of printable ASCII, and the first.
        Reading{"PrintableEdges", "5 5 1 1 \x1F!~\x7F\n", five({5, 5, 1, 1, 0, 0}),
                "gen: test 36: c: not an integer: \"\\x1F!~\\x7F\"\n", 1},
        Reading{"QuoteBackslashAndControl", "5 5 1 1 \"\\\x7F\x01\n", five({5, 5, 1, 1, 0, 0}),
                "gen: test 36: c: not an integer: \"\\\"\\\\\\x7F\\x01\"\n", 1},
        // Forty characters are quoted whole; a longer word is cut there.
        Reading{"FortyCharacters", "5 5 1 1 3 " + std::string(40, 'y'), five({5, 5, 1, 1, 3, 0}),
                "gen: test 36: d: not an integer: \"" + std::string(40, 'y') + "\"\n", 1},
        Reading{"LongWord", "5 5 1 1 3 " + std::string(41, 'y') + " 4 5", five({5, 5, 1, 1, 3, 0}),
                "gen: test 36: d: not an integer: \"" + std::string(40, 'y') + "\"...\n", 1},
        Reading{"LongNumber", std::string(1000, '9') + "\n", five({max64, 0, 0, 0, 0, 0}),
                out_of_range(36, "n", std::string(1000, '9')), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// No data file takes the number of a closed standard stream: a closed input
// reads as empty and is named, and messages to a closed error stream are
// dropped, with the exit status still telling. The last field is which
// streams are closed: 1 input, 2 output, 4 error.
INSTANTIATE_TEST_SUITE_P(ClosedStreams, Reads,
                         testing::Values(Reading{"Input", thirty, five(zero),
                                                 "gen: standard input is closed\n", 1, 1},
                                         Reading{"Output", thirty, example, "", 0, 2},
                                         Reading{"ErrorWithBadInput", "5 x 1 1 3 5\n",
                                                 five({5, 0, 0, 0, 0, 0}), "", 1, 4},
                                         Reading{"ErrorWithGoodInput", thirty, example, "", 0, 4},
                                         Reading{"InputAndError", thirty, five(zero), "", 1, 5},
                                         Reading{"All", thirty, five(zero), "", 1, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no /dev/null to fill a closed stream from, gen stops before it opens
// any file, since a data file would take the closed stream's number.
TEST_F(Gen, StopsWhenAClosedStreamCannotBeFilled) {
  const Result r = run(thirty, Child{1, true});
  if (r.status == 125) GTEST_SKIP() << "no empty /dev of gen's own here: " << r.err;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: /dev/null: No such file or directory\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), Files{});
}

// gen takes nothing from standard input past the thirtieth value, as the
// stream reads it, even where a word ran on earlier; only a last value's own
// word is taken whole. The rest stays for whoever reads the input next.
TEST_F(Gen, LeavesTheRestOfItsInput) {
  const std::pair<std::string, std::string> cases[] = {
      {thirty + " 7 8\n", " 7 8\n"},
      {"5-3 1 1 3 5\n" + after_first + "\n9", "\n9"},
      {typed(29, "3.7") + "9", "\n9"}};
  for (const auto& [input, left] : cases) {
    spill(root / "stdin", input);
    const int fd = open((root / "stdin").c_str(), O_RDONLY);
    finish(start(fd));
    std::string rest(100, '\0');
    rest.resize(static_cast<std::size_t>(std::max<ssize_t>(read(fd, rest.data(), rest.size()), 0)));
    close(fd);
    EXPECT_EQ(rest, left) << input;
  }
}

TEST_F(Gen, ReportsUnreadableInput) {
  const Result r = run_from(work);  // a directory
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gen: test 36: n: standard input: Is a directory\n");
  EXPECT_EQ(files(), model(five(zero)));
}

// A word that never ends is quoted from its first 40 characters, and gen
// stops reading there.
TEST_F(Gen, StopsReadingAnEndlessWord) {
  Feeder feed("5 5 1 1 3 ", 'y', -1);
  const pid_t pid = start(feed.read_end);
  const Result r = finish(pid);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gen: test 36: d: not an integer: \"" + std::string(40, 'y') + "\"...\n");
  EXPECT_EQ(files(), model(five({5, 5, 1, 1, 3, 0})));
}

// 10^8 digits pass through in the 128 MB cap (where it holds): only the quote's first
// characters are kept.
TEST_F(Gen, KeepsLittleOfALongNumber) {
  if (!address_space_limited) GTEST_SKIP() << "no address-space cap here";
  Feeder feed("1 5 1 1 1 ", '9', 100000000);
  const pid_t pid = start(feed.read_end);
  const Result r = finish(pid);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, out_of_range(36, "d", std::string(41, '9')));  // quoted as any longer word
  EXPECT_EQ(files(), model(five({1, 5, 1, 1, 1, max64})));
}

// What stands in the way of one file.
enum class Obstacle { directory, link, fifo, fifo_with_reader, socket, terminal };

struct Blocked {
  const char* name;
  const char* file;
  Obstacle obstacle;
  std::string err;
  const char* target = nullptr;  // where a link points
};

void PrintTo(const Blocked& k, std::ostream* os) { *os << k.name; }

class Writes : public Gen, public testing::WithParamInterface<Blocked> {};

// The other file of a pair: .36.out for .36.in, and the other way round.
std::string pair_of(const std::string& name) {
  const std::string stem = name.substr(0, name.rfind('.'));
  return name.ends_with(".in") ? stem + ".out" : stem + ".in";
}

// A file that cannot be written is named with the system's reason, and a
// name held by anything but a regular file (a FIFO, a socket, a terminal, a
// device, or a link to one) is refused without opening it. The other file
// of that pair is not written, so that no answer stands beside another
// run's input; every other file is written as usual, and the exit status
// is 2.
TEST_P(Writes, ReportTheFileAndGoOn) {
  const Blocked& k = GetParam();
  Files expected = model(example);
  expected.erase(pair_of(k.file));
  const fs::path path = work / k.file;
  int opened = -1;  // an inotify watch for opens of a FIFO at the name
  int reader = -1;  // the reading end of a FIFO or a terminal at the name
  switch (k.obstacle) {
    case Obstacle::directory:
      fs::create_directory(path);
      expected[k.file] = "<directory>";
      break;
    case Obstacle::link:
      fs::create_symlink(k.target, path);
      expected[k.file] = std::string("-> ") + k.target;
      break;
    case Obstacle::fifo:
    case Obstacle::fifo_with_reader:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      if (k.obstacle == Obstacle::fifo_with_reader)
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      opened = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(inotify_add_watch(opened, path.c_str(), IN_OPEN), 0);
      expected[k.file] = "<fifo>";
      break;
    case Obstacle::socket: {
      const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
          << std::strerror(errno);
      close(server);
      expected[k.file] = "<socket>";
      break;
    }
    case Obstacle::terminal: {
      reader = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (reader < 0 || grantpt(reader) != 0 || unlockpt(reader) != 0 || ptsname(reader) == nullptr)
        GTEST_SKIP() << "no pseudo-terminal here: " << std::strerror(errno);
      const std::string terminal = ptsname(reader);
      fs::create_symlink(terminal, path);
      expected[k.file] = "-> " + terminal;
      break;
    }
  }
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), expected);
  if (reader >= 0) {
    char got[64];
    const int flags = fcntl(reader, F_GETFL);
    fcntl(reader, F_SETFL, flags | O_NONBLOCK);
    EXPECT_LE(read(reader, got, sizeof got), 0) << "gen wrote to it";
    close(reader);
  }
  if (opened >= 0) {
    char event[sizeof(inotify_event) + NAME_MAX + 1];
    EXPECT_LT(read(opened, event, sizeof event), 0) << "gen opened it";
    close(opened);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Writes,
    testing::Values(Blocked{"InputFileIsDirectory", ".36.in", Obstacle::directory,
                            "gen: .36.in: not a regular file\n"},
                    Blocked{"AnswerFileIsDirectory", ".39.out", Obstacle::directory,
                            "gen: .39.out: not a regular file\n"},
                    // With no reader, opening a FIFO for writing would wait for one.
                    Blocked{"InputFileIsFifo", ".36.in", Obstacle::fifo,
                            "gen: .36.in: not a regular file\n"},
                    Blocked{"InputFileIsSocket", ".38.in", Obstacle::socket,
                            "gen: .38.in: not a regular file\n"},
                    Blocked{"AnswerFileIsFifoWithReader", ".37.out", Obstacle::fifo_with_reader,
                            "gen: .37.out: not a regular file\n"},
                    Blocked{"InputFileIsDevice", ".37.in", Obstacle::link,
                            "gen: .37.in: not a regular file\n", "/dev/full"},
                    Blocked{"AnswerFileIsNullDevice", ".38.out", Obstacle::link,
                            "gen: .38.out: not a regular file\n", "/dev/null"},
                    Blocked{"LastAnswerIsDevice", ".40.out", Obstacle::link,
                            "gen: .40.out: not a regular file\n", "/dev/full"},
                    Blocked{"AnswerFileIsTerminal", ".36.out", Obstacle::terminal,
                            "gen: .36.out: not a regular file\n"},
                    // What stands there cannot be told: named with the reason.
                    Blocked{"AnswerFileLinksToItself", ".36.out", Obstacle::link,
                            "gen: .36.out: Too many levels of symbolic links\n", ".36.out"},
                    // A link into a folder that is missing cannot be followed
                    // to make its file.
                    Blocked{"InputFileLinksIntoNothing", ".37.in", Obstacle::link,
                            "gen: .37.in: No such file or directory\n", "missing/file"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Shared {
  const char* name;
  const char* link;    // the name made a link before the run
  const char* target;  // the name it is a link to
  bool hard;           // a hard link, else a symbolic one
  std::string err;
  Files before;                   // an earlier run's files, there first
  Files changes;                  // the files that differ from the example's
  std::vector<std::string> gone;  // and those it leaves out
};

void PrintTo(const Shared& k, std::ostream* os) { *os << k.name; }

class SharedFiles : public Gen, public testing::WithParamInterface<Shared> {};

// One file cannot be two of the ten: a name that is, by a link, a file this
// run has already opened under another name is named and not written, nor
// is the other file of its pair, and the exit status is 2. Names that are
// one file before the run are both left alone, so that nothing this run
// writes stands under the other name. Every pair left is whole: no answer
// stands beside another test's input.
TEST_P(SharedFiles, AreNamedAndLeftAlone) {
  const Shared& k = GetParam();
  for (const auto& [name, text] : k.before) spill(work / name, text);
  if (k.hard) {
    spill(work / k.target, "");
    fs::create_hard_link(work / k.target, work / k.link);
  } else {
    fs::create_symlink(k.target, work / k.link);
  }
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.out, "");
  Files expected = with(model(example), k.changes);
  for (const std::string& name : k.gone) expected.erase(name);
  EXPECT_EQ(files(), expected);
}

const Files the_example = model(example);

INSTANTIATE_TEST_SUITE_P(
    Files, SharedFiles,
    testing::Values(
        // .37.out is .36.in from the start: neither is written, nor the
        // other file of either pair.
        Shared{"AnswerIsAnEarlierInput",
               ".37.out",
               ".36.in",
               true,
               "gen: .36.in: the same file as .37.out\ngen: .37.out: the same file as .36.in\n",
               {},
               {{".36.in", ""}, {".37.out", ""}},
               {".36.out", ".37.in"}},
        // Test 36's answer would land in .37.out, beside an earlier run's
        // .37.in: both answers are left as the earlier run left them.
        Shared{"TwoAnswersBesideAnEarlierInput",
               ".36.out",
               ".37.out",
               true,
               "gen: .36.out: the same file as .37.out\ngen: .37.out: the same file as .36.out\n",
               {{".37.in", "9 9\n9 9 9 9\n"}},
               {{".36.out", ""}, {".37.in", "9 9\n9 9 9 9\n"}, {".37.out", ""}},
               {".36.in"}},
        Shared{"AnswerLinksToAnEarlierInput",
               ".37.out",
               ".36.in",
               false,
               "gen: .37.out: the same file as .36.in\n",
               {},
               {{".37.out", "-> .36.in"}},
               {".37.in"}},
        // .36.out makes .37.in, through the link, and writes 178 there.
        Shared{"AnswerLinksToALaterInput",
               ".36.out",
               ".37.in",
               false,
               "gen: .37.in: the same file as .36.out\n",
               {},
               {{".36.out", "-> .37.in"}, {".37.in", the_example.at(".36.out")}},
               {".37.out"}},
        Shared{"TwoInputs",
               ".38.in",
               ".36.in",
               true,
               "gen: .36.in: the same file as .38.in\ngen: .38.in: the same file as .36.in\n",
               {},
               {{".36.in", ""}, {".38.in", ""}},
               {".36.out", ".38.out"}},
        // An earlier run's .36.in, and .37.out a link to it: both are left
        // alone, as the name was one file before the run.
        Shared{"AnswerLinksToAnEarlierRunsInput",
               ".37.out",
               ".36.in",
               false,
               "gen: .36.in: the same file as .37.out\ngen: .37.out: the same file as .36.in\n",
               {{".36.in", "9 9\n9 9 9 9\n"}, {".37.in", "8 8\n8 8 8 8\n"}},
               {{".36.in", "9 9\n9 9 9 9\n"}, {".37.in", "8 8\n8 8 8 8\n"}, {".37.out", "-> .36.in"}},
               {".36.out"}}),
    [](const auto& info) { return std::string(info.param.name); });

// While another process swaps names for a link to a FIFO, over and over,
// and puts such a link at a name gen is to make and takes it away, gen opens
// the regular file it found at the name, or makes a new one, or refuses the
// name, and never opens the FIFO: a reader stands ready, so a look-then-open by name
// would open it, and the kernel would tell (inotify) once it was closed.
TEST_F(Gen, OpensOnlyWhatItLookedAt) {
  const fs::path fifo = root / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_CLOSE_WRITE | IN_MODIFY), 0);
  const char* names[] = {".36.in", ".37.out"};
  for (const char* name : names) {
    spill(work / name, "earlier\n");
    fs::create_symlink(fifo, work / (std::string(name) + ".swap"));
  }
  const pid_t swapper = fork();
  if (swapper == 0) {
    const std::string in = (work / ".36.in").string(), out = (work / ".37.out").string();
    const std::string missing = (work / ".38.in").string();
    for (;;) {
      for (const std::string& name : {in, out})
        renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, (name + ".swap").c_str(), RENAME_EXCHANGE);
      // And a name gen makes: a link to the FIFO comes and goes.
      symlink(fifo.c_str(), missing.c_str());
      unlink(missing.c_str());
    }
  }
  ASSERT_GT(swapper, 0);
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    const Result r = run(thirty);
    ASSERT_TRUE(r.status == 0 || r.status == 2) << r.status << ": " << r.err;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
      ++refused;
      EXPECT_TRUE(line == "gen: .36.in: not a regular file" ||
                  line == "gen: .37.out: not a regular file" ||
                  line == "gen: .38.in: not a regular file")
          << line;
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  char event[sizeof(inotify_event) + NAME_MAX + 1];
  EXPECT_LT(read(watch, event, sizeof event), 0) << "gen opened the FIFO";
  EXPECT_GT(refused, 0) << "the names were never swapped while gen looked";
  close(watch);
  close(reader);
}

// An answer file that cannot be made costs its count: test 36's walk of
// 2^31 - 1 rows is neither tried nor named.
TEST_F(Gen, CountsNothingForAnAnswerItCannotMake) {
  fs::create_symlink("missing/file", work / ".36.out");
  Params tests = example;
  tests[0] = {1000, 0, 1, 1, 1000, 2147483647};
  const Result r = run(typed(tests), Child{});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: .36.out: No such file or directory\n");
  Files expected = refusing(tests, refused(2147483647));
  expected[".36.out"] = "-> missing/file";
  EXPECT_EQ(files(), expected);
}

// A folder gen may write but not read cannot be locked; the run goes on.
TEST_F(Gen, RunsInAFolderItCannotLock) {
  fs::permissions(work, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                            fs::perms::group_exec | fs::perms::others_write |
                            fs::perms::others_exec);
  Child child;
  child.user = as_nobody();
  const Result r = run(thirty, child);
  if (r.status == 123) GTEST_SKIP() << "cannot run gen as another user here";
  fs::permissions(work, fs::perms::all);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));
}

// A link to a regular file is written through, as a shell's > writes it,
// and stays a link; one whose file is missing has it created.
TEST_F(Gen, WritesThroughLinksToFiles) {
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directory(elsewhere);
  spill(elsewhere / "old", std::string(100, 'x'));
  fs::create_symlink(elsewhere / "old", work / ".36.in");
  fs::create_symlink(elsewhere / "new", work / ".37.out");
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Files expected = model(example);
  EXPECT_EQ(slurp(elsewhere / "old"), expected[".36.in"]);
  EXPECT_EQ(slurp(elsewhere / "new"), expected[".37.out"]);
  expected[".36.in"] = "-> " + (elsewhere / "old").string();
  expected[".37.out"] = "-> " + (elsewhere / "new").string();
  EXPECT_EQ(files(), expected);
}

TEST_F(Gen, FileFailureOutranksReadFailure) {
  fs::create_directory(work / ".36.in");
  const Result r = run("5 5 1 1 3 5\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: .36.in: not a regular file\ngen: test 37: n: input ended\n");
  Files expected = model(five(first));
  expected[".36.in"] = "<directory>";
  expected.erase(".36.out");
  EXPECT_EQ(files(), expected);
}

struct Limited {
  const char* name;
  rlim_t bytes;  // the largest file gen may write
  Params tests;
  std::string err;
};

void PrintTo(const Limited& k, std::ostream* os) { *os << k.name; }

class FileSizeLimits : public Gen, public testing::WithParamInterface<Limited> {};

// A write past the file-size limit fails like any other: it is named with
// the system's reason, and the file keeps what fitted. An input file cut
// short costs its test's answer, which is then neither counted nor
// written; the other files are written as without the limit.
TEST_P(FileSizeLimits, CostOnlyTheTestsTheyCut) {
  const Limited& k = GetParam();
  Child child;
  child.file_size = k.bytes;
  const Result r = run(typed(k.tests), child);
  Files expected = model(k.tests);
  for (int t = first_test; t <= last_test; ++t) {
    // Built a piece at a time: GCC 12 at -O2 warns (-Wrestrict) on this
    // concatenation, wrongly, depending on what it inlines around it.
    std::string in = ".";
    in += std::to_string(t);
    in += ".in";
    if (expected[in].size() > k.bytes) expected.erase(pair_of(in));
  }
  for (auto& [name, text] : expected) text.resize(std::min<std::size_t>(text.size(), k.bytes));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileSizeLimits,
    testing::Values(Limited{"NoRoom", 0, example, each_file({"in"}, "File too large")},
                    // Each input file's first line runs past 3 bytes; 178 just fits.
                    Limited{"ThreeBytes", 3, example, each_file({"in"}, "File too large")},
                    // Test 37's second line runs from byte 24 to 31.
                    Limited{"SecondLine",
                            30,
                            {first, {5, min64, 1, 1, 3, 5}, example[2], example[3], example[4]},
                            "gen: .37.in: File too large\n"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef FAULTS_PATH
// These files with no answer files, as where no input file was written in
// full: input files as made by `change`.
template <typename Change>
Files inputs_only(Files files, Change change) {
  for (int t = first_test; t <= last_test; ++t) {
    // Appended, as GCC 12 warns falsely (-Wrestrict) on "." + ... inlined.
    std::string name = ".";
    name += std::to_string(t);
    name += ".out";
    files.erase(name);
  }
  for (auto& [name, text] : files) change(text);
  return files;
}

// A close that fails, as on a network share that has gone away, is named:
// the data was written, but the system did not confirm it. An input file
// not confirmed costs its answer; an earlier answer whose emptying is not
// confirmed keeps its earlier input file beside it, and nothing is counted.
TEST_F(Gen, ReportsAFailingClose) {
  Child child;
  child.fault = "close";
  const Result fresh = run(thirty, child);
  EXPECT_EQ(fresh.status, 2);
  EXPECT_EQ(fresh.err, each_file({"in"}, "Input/output error"));
  EXPECT_EQ(files(), inputs_only(model(example), [](std::string&) {}));

  clear_work();
  const Files earlier = model(five({3, 9, 1, 1, 2, 3}));
  for (const auto& [name, text] : earlier) spill(work / name, text);
  const Result over = run(thirty, child);
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(over.err, each_file({"out"}, "Input/output error"));
  Files expected = earlier;
  for (int t = first_test; t <= last_test; ++t) expected["." + std::to_string(t) + ".out"] = "";
  EXPECT_EQ(files(), expected);
}

// Each line of an input file is pushed to the system as it is written, so a
// write that fails at the second line is named, and the first line stays.
TEST_F(Gen, ReportsAWriteFailingAtTheSecondLine) {
  Child child;
  child.fault = "second_flush";
  const Result r = run(thirty, child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, each_file({"in"}, "Input/output error"));
  EXPECT_EQ(files(), inputs_only(model(example),
                                 [](std::string& text) { text.resize(text.find('\n') + 1); }));
}

// On a file system without locks the run goes on unlocked, and the folder
// it could not lock is not kept open: the standard streams and the file
// being made take all four descriptors it may have.
TEST_F(Gen, RunsWhereFoldersCannotBeLocked) {
  Child child;
  child.fault = "flock";
  child.descriptors = 4;
  const Result r = run(thirty, child);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));
}

// Where /proc is not mounted, no file can be reopened by its descriptor, and
// names are opened as a shell opens them; the files are the same. With
// standard error closed, a folder that cannot be locked and a typo in the
// input, the message still goes nowhere: standard error was filled from the
// null device before any file was opened, so no input file took its number.
TEST_F(Gen, OpensByNameWithoutProc) {
  Child child;
  child.empty_proc = true;
  Result r = run(thirty, child);
  if (r.status == 125) GTEST_SKIP() << "no /proc of gen's own here: " << r.err;
  // LeakSanitizer, for one, reads /proc as the run ends, and UBSan's
  // runtime warns that it cannot find its program there.
  if (sanitizer_descriptors() > 0 && (r.status != 0 || r.err != ""))
    GTEST_SKIP() << "the sanitizer's runtime needs /proc: " << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));

  clear_work();
  child.fault = "flock";
  child.closed = 4;
  r = run("5 x 1 1 3 5\n", child);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), model(five({5, 0, 0, 0, 0, 0})));
}

// Where the system cannot say what an open file is, that file is named and
// nothing is written to it; each input file so refused costs its answer.
TEST_F(Gen, ReportsAFileItCannotTell) {
  Child child;
  child.fault = "fstat";
  const Result r = run(thirty, child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, each_file({"in"}, "Input/output error"));
  EXPECT_EQ(files(), inputs_only(model(example), [](std::string& text) { text.clear(); }));
}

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

// A folder laid out from relative paths; "<directory>" makes a folder there.
void lay_out(const fs::path& root, const Files& files) {
  for (const auto& [name, text] : files) {
    fs::create_directories((root / name).parent_path());
    if (text == "<directory>")
      fs::create_directories(root / name);
    else
      spill(root / name, text);
  }
}

struct Ceiling {
  const char* name;
  Files stand_in;                // the files gen reads for its memory, as lay_out takes them
  const char* memory = nullptr;  // GEN_FAULT=memory=PAGES,PAGE_SIZE for sysconf, or none
  long long rows = 0;            // test 36 walks one path over this many rows
  bool refused = false;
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
  const Result r = run(typed(tests), child);
  EXPECT_EQ(r.status, k.refused ? 2 : 0);
  EXPECT_EQ(r.err, k.refused ? refused(k.rows) : "");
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
// the group's folder `dir` its limit and use, in the hierarchy's names.
Files group(const std::string& lines, const std::string& dir, bool v1 = false) {
  return {{"proc/meminfo", meminfo(99999999)},
          {"proc/self/cgroup", lines},
          {dir + (v1 ? "/memory.limit_in_bytes" : "/memory.max"), more(82) + "\n"},
          {dir + (v1 ? "/memory.usage_in_bytes" : "/memory.current"), "82\n"}};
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
                {{"proc/meminfo", "MemTotal: 99999999 kB\nMemAvailable: " + std::to_string(fit_kb) + " kB"}},
                nullptr,
                fit + 1,
                true},
        // With nothing available, a walk under 1 MiB still goes ahead.
        Ceiling{"NothingAvailableSmallWalk", {{"proc/meminfo", meminfo(0)}}, nullptr, 65535},
        Ceiling{"NothingAvailable1MiB", {{"proc/meminfo", meminfo(0)}}, nullptr, 65536, true},
        Ceiling{"GroupFitsExactly", v2_group, nullptr, fit},
        Ceiling{"GroupOneRowOver", v2_group, nullptr, fit + 1, true},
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
                                 "anon 80\nfile 9999999\nactive_file 5\ninactive_file " + fit_figure +
                                     "\nactive_anon 1\n"}}),
                nullptr, fit},
        // More cache than use (as the two are read one after the other)
        // leaves the whole limit, not more.
        Ceiling{
            "CacheAboveUsage",
            with(v2_group, {{"sys/fs/cgroup/job/memory.stat", "inactive_file " + fit_figure + "\n"}}),
            nullptr, fit + 5},
        Ceiling{
            "CacheAboveUsageOver",
            with(v2_group, {{"sys/fs/cgroup/job/memory.stat", "inactive_file " + fit_figure + "\n"}}),
            nullptr, fit + 6, true},
        // A usage that is no figure counts as none.
        Ceiling{"NegativeUsage", with(v2_group, {{"sys/fs/cgroup/job/memory.current", "-5\n"}}),
                nullptr, fit + 5},
        Ceiling{"CacheIsRoomOneRowOver",
                with(v2_group, {{"sys/fs/cgroup/job/memory.current", more(82) + "\n"},
                                {"sys/fs/cgroup/job/memory.stat",
                                 "inactive_anon 0\ninactive_file " + fit_figure + "\n"}}),
                nullptr, fit + 1, true},
        Ceiling{
            "CacheIsRoomV1",
            with(v1_group, {{"sys/fs/cgroup/memory/job/memory.usage_in_bytes", more(82) + "\n"},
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
                with(v1_group, {{"proc/self/cgroup", "5:cpu:/job\n4:memory:/\n"}}), nullptr,
                fit + 1},
        // A hybrid system names both; each counts. v1's "no limit" is a
        // figure near 2^63.
        Ceiling{"HybridV2Limits",
                with(v2_group,
                     {{"proc/self/cgroup", "0::/job\n4:memory:/\n"},
                      {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}}),
                nullptr, fit + 1, true},
        Ceiling{"HybridNeitherLimits",
                with(v2_group,
                     {{"proc/self/cgroup", "0::/job\n4:memory:/\n"},
                      {"sys/fs/cgroup/job/memory.max", "max\n"},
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
                     {{"proc/self/mountinfo",
                       mount("/", "/elsewhere/memory", "rw,nosuid shared:9", "cgroup",
                             "rw,cpu,memory")},
                      {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "max\n"}}),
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
        // No memory hierarchy mounted: no group to heed.
        Ceiling{"NoHierarchyMounted",
                with(v2_group, {{"proc/self/mountinfo",
                                 mount("/", "/sys/fs/cgroup", "rw", "tmpfs", "rw")}}),
                nullptr, fit + 1},
        // Where mountinfo cannot be read, the usual places.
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
    [](const auto& info) { return std::string(info.param.name); });

// A limit lowered while gen runs counts from the next test on: the ceiling
// is read for each walk, not once a run.
TEST_F(Gen, ReadsTheCeilingForEachWalk) {
  const fs::path stand_in = root / "stand-in";
  lay_out(stand_in, with(v2_group, {{"sys/fs/cgroup/job/memory.max", "max\n"}}));
  Child child;
  child.stand_in = stand_in.c_str();
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = start(pipe_fds[0], child);
  close(pipe_fds[0]);
  Params tests = example;
  tests[0] = tests[1] = one_path(fit + 1);
  const std::string text = typed(tests), first_line = text.substr(0, text.find('\n') + 1);
  ASSERT_EQ(write(pipe_fds[1], first_line.data(), first_line.size()),
            static_cast<ssize_t>(first_line.size()));
  // Test 37's input file is made once test 36 is done.
  for (int i = 0; i < 10000 && !fs::exists(work / ".37.in"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  spill(stand_in / "sys/fs/cgroup/job/memory.max", more(82) + "\n");
  const std::string rest = text.substr(first_line.size());
  ASSERT_EQ(write(pipe_fds[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(pipe_fds[1]);
  const Result r = finish(pid);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: test 37: not enough memory to walk 131073 rows\n");
  EXPECT_EQ(files(), example_with(tests, {"1", ""}));
}
#endif

struct Undelivered {
  const char* name;
  std::string input;
  const char* folder;  // a folder in the way of one file, or none
};

void PrintTo(const Undelivered& k, std::ostream* os) { *os << k.name; }

class DeadErrorPipe : public Gen, public testing::WithParamInterface<Undelivered> {};

// A message that cannot be delivered costs nothing: with standard error a
// pipe whose reader has gone, gen leaves the files and the status it leaves
// with a working one.
TEST_P(DeadErrorPipe, CostsNothing) {
  const Undelivered& k = GetParam();
  const auto prepare = [&] {
    clear_work();
    if (k.folder != nullptr) fs::create_directory(work / k.folder);
  };
  prepare();
  const Result heard = run(k.input);
  const Files left = files();
  EXPECT_NE(heard.err, "");
  prepare();
  Child child;
  child.dead_error_pipe = true;
  const Result lost = run(k.input, child);
  EXPECT_EQ(lost.status, heard.status);
  EXPECT_EQ(files(), left);
}

INSTANTIATE_TEST_SUITE_P(Messages, DeadErrorPipe,
                         testing::Values(Undelivered{"BadInput", "5 5 1 1 3 5 4 x", nullptr},
                                         Undelivered{"FolderInTheWay", thirty, ".37.out"},
                                         Undelivered{"EveryTestFails", "", ".36.in"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gen, OverwritesItsFilesAndNothingElse) {
  const Files others{
      {"keep.txt", "keep\n"}, {".35.out", "1"}, {".41.in", "9 9\n"}, {".36.in.bak", "old"}};
  for (const auto& [name, text] : others) spill(work / name, text);
  spill(work / ".36.in", std::string(1000, 'x'));
  spill(work / ".40.out", "123456789\n");
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Files expected = model(example);
  expected.insert(others.begin(), others.end());
  EXPECT_EQ(files(), expected);
}

struct CutShort {
  const char* name;
  std::string sent;      // what gen is given before it is stopped
  std::size_t at;        // the test in progress, from 0 for test 36
  std::string progress;  // its input file once gen is where it is stopped
};

void PrintTo(const CutShort& k, std::ostream* os) { *os << k.name; }

class CutShortRuns : public Gen, public testing::WithParamInterface<CutShort> {};

// A run stopped by Ctrl-C over an earlier run's files leaves each pair of
// files whole: this run's tests before the one in progress, that test with
// an empty answer, and the earlier run's after it. No earlier answer stands
// beside this run's input.
TEST_P(CutShortRuns, LeaveNoMixedPair) {
  const CutShort& k = GetParam();
  const Params earlier = five({3, 9, 1, 1, 2, 3});
  for (const auto& [name, text] : model(earlier)) spill(work / name, text);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = start(pipe_fds[0]);
  close(pipe_fds[0]);
  ASSERT_EQ(write(pipe_fds[1], k.sent.data(), k.sent.size()), static_cast<ssize_t>(k.sent.size()));
  const std::string t = "." + std::to_string(first_test + static_cast<int>(k.at));
  for (int i = 0; i < 10000 && slurp(work / (t + ".in")) != k.progress; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(pid, SIGINT);
  const Result r = finish(pid);
  close(pipe_fds[1]);
  EXPECT_EQ(r.status, 128 + SIGINT);
  Files expected = model(earlier);
  const Files now = model(example);
  for (std::size_t i = 0; i < k.at; ++i)
    for (const char* kind : {".in", ".out"}) {
      // Appended, not formed as "." + ...: GCC 12 warns falsely (-Wrestrict)
      // on that where it is inlined here.
      std::string name = ".";
      name += std::to_string(first_test + static_cast<int>(i));
      name += kind;
      expected[name] = now.at(name);
    }
  expected[t + ".in"] = k.progress;
  expected[t + ".out"] = "";
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, CutShortRuns,
                         testing::Values(
                             // While test 37's values are awaited.
                             CutShort{"AwaitingValues", "5 5 1 1 3 5\n", 1, ""},
                             // In test 38's count, which would outlast anyone.
                             CutShort{"MidCount", "5 5 1 1 3 5\n4 5 1 1 1 5\n7 0 6 1 6 40\n", 2,
                                      "7 0\n6 1 6 40\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// While gen waits for a test's values, that test's input file exists and is
// empty, and the answer of the test before it is complete.
TEST_F(Gen, InputFileIsEmptyWhileItsValuesAreAwaited) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = start(pipe_fds[0]);
  close(pipe_fds[0]);
  const auto await = [&](const char* name) {
    for (int i = 0; i < 10000 && !fs::exists(work / name); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return fs::exists(work / name);
  };
  const auto send = [&](const std::string& text) {
    ASSERT_EQ(write(pipe_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };

  ASSERT_TRUE(await(".36.in"));
  EXPECT_EQ(files(), (Files{{".36.in", ""}}));
  send("5 5 1 1 3 5\n");
  ASSERT_TRUE(await(".37.in"));
  EXPECT_EQ(files(), (Files{{".36.in", "5 5\n1 1 3 5\n"}, {".36.out", "178"}, {".37.in", ""}}));
  send("4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3\n");
  close(pipe_fds[1]);
  const Result r = finish(pid);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));
}

}  // namespace
