// gen_test's fixture and helpers (harness.h): how gen is started and waited
// for, and the files it should leave, built on the reference counter. The
// only file of gen_test's that sets the grid's test, in model().
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "caps.h"
#include "reference.h"
#include "test_numbers.h"

namespace e2e {

Params five(const std::array<long long, 6>& p) { return {p, p, p, p, p}; }

std::string typed(const Params& tests) {
  std::string text;
  // A space follows each value but a test's last, which ends the line, so the text up to the first
  // '\n' is test 36 alone; run_changing_after_test_36 cuts it there.
  for (const auto& p : tests)
    for (std::size_t i = 0; i < p.size(); ++i)
      text += std::to_string(p[i]) + (i + 1 < p.size() ? " " : "\n");
  return text;
}

std::string test_file(int test, const char* kind) {
  // Built a piece at a time: GCC 12 at -O2 warns (-Wrestrict), wrongly, on
  // "." + std::to_string(test) + ..., depending on what it inlines around it.
  std::string name = ".";
  name += std::to_string(test);
  name += '.';
  name += kind;
  return name;
}

std::string pair_of(const std::string& name) {
  // Names begin with a dot of their own, so the cut is at the last one: ".36.in" leaves ".36".
  const std::string stem = name.substr(0, name.rfind('.'));
  return name.ends_with(".in") ? stem + ".out" : stem + ".in";
}

// Needs an answer for each test, as answers[i] is not checked. The example's first test, 5 5 1 1 3
// 5, gives an input file of two lines, "5 5" and "1 1 3 5"; the answer goes in as it stands, with
// no line end added.
Files echo(const Params& tests, const std::vector<std::string>& answers) {
  Files files;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const auto& p = tests[i];
    const int t = first_test + static_cast<int>(i);
    files[test_file(t, "in")] = std::to_string(p[0]) + " " + std::to_string(p[1]) + "\n" +
                                std::to_string(p[2]) + " " + std::to_string(p[3]) + " " +
                                std::to_string(p[4]) + " " + std::to_string(p[5]) + "\n";
    files[test_file(t, "out")] = answers[i];
  }
  return files;
}

Files model(const Params& tests) {
  std::vector<std::string> answers;
  for (const auto& p : tests) {
    answers.push_back(std::to_string(reference(TestValues{p[0], p[1], p[2], p[3], p[4], p[5]})));
  }
  return echo(tests, answers);
}

Files example_with(Params tests, const std::vector<std::string>& answers) {
  Files files = model(example);
  // One pair is replaced for each answer, counted from the first test: two answers replace those
  // of tests 36 and 37, and the other three keep what model() gave the example.
  tests.resize(answers.size());
  for (const auto& [name, text] : echo(tests, answers)) files[name] = text;
  return files;
}

Files with(Files files, const Files& changes) {
  for (const auto& [name, text] : changes) files[name] = text;
  return files;
}

std::string refused(long long rows) {
  return "gen: test 36: not enough memory to walk " + std::to_string(rows) + " rows\n";
}

Files refusing(const Params& tests, const std::string& err) {
  Params counted = tests;
  std::vector<int> named;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    const int t = first_test + static_cast<int>(i);
    // The text looked for is the one refused() builds, with the colon after the number, so a test
    // that err names for some other reason is still counted.
    if (err.find("test " + std::to_string(t) + ": not enough memory") == std::string::npos)
      continue;
    named.push_back(t);
    // Parameters the reference can count take the refused test's place, only so that model() ends;
    // both files they give are overwritten below.
    counted[i] = first;
  }
  Files files = model(counted);
  // Empty answers do here, since only the input files are taken from this set: a refused test
  // still leaves its own values in its input file.
  const Files own = echo(tests, std::vector<std::string>(tests.size()));
  for (const int t : named) {
    files[test_file(t, "in")] = own.at(test_file(t, "in"));
    files[test_file(t, "out")] = "";
  }
  return files;
}

std::string each_file(std::initializer_list<const char*> kinds, const std::string& why) {
  std::string err;
  // Both files of a test come before the next test's: with "in" and "out", .36.in, .36.out, then
  // .37.in.
  for (int t = first_test; t <= last_test; ++t)
    for (const char* kind : kinds) err += "gen: " + test_file(t, kind) + ": " + why + "\n";
  return err;
}

std::array<long long, 6> one_path(long long rows) {
  // For 5 rows this is 5 0 1 -5 3 -1: the target column is 1 + 4 / 2 = 3. The division drops the
  // half, so 6 rows have column 3 as well.
  return {rows, 0, 1, -rows, 1 + (rows - 1) / 2, -1};
}

std::string slurp(const fs::path& path) {
  // A file that cannot be opened reads as empty text, so a caller cannot tell a missing file from
  // an empty one here.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void spill(const fs::path& path, const std::string& text) {
  // The unnamed stream is closed at the end of this statement, so the text is written out before a
  // caller opens the file again.
  std::ofstream(path, std::ios::binary) << text;
}

void lay_out(const fs::path& root, const Files& files) {
  for (const auto& [name, text] : files) {
    // Parents are made for each name, so the order of the map's entries does not matter.
    fs::create_directories((root / name).parent_path());
    if (text == "<directory>")
      fs::create_directories(root / name);
    else
      spill(root / name, text);
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

double seconds_told(const std::string& line) {
  // The last "about " counts, as the time stands at the end of the line.
  const std::size_t at = line.rfind("about ");
  if (at == std::string::npos) return 0;
  // Whole figures have commas from 1,000 on: "about 1,200 days".
  std::string text = line.substr(at + 6);
  // This also takes out a comma behind a unit: "1 min 30 s, 160 MB" becomes "1 min 30 s 160 MB",
  // which adds 60 and 30, then stops at MB.
  std::erase(text, ',');
  std::istringstream figure(text);
  const std::map<std::string, double> units{{"ms", 1e-3},
                                            {"s", 1},
                                            {"min", 60},
                                            {"h", 3600},
                                            {"day", 86400},
                                            {"days", 86400},
                                            {"year", 365.25 * 86400},
                                            {"years", 365.25 * 86400}};
  double sum = 0, v = 0;
  // Words after the figure (", 160 MB of rows") end it.
  for (std::string unit; figure >> v >> unit;) {
    const auto known = units.find(unit);
    if (known == units.end()) break;
    sum += v * known->second;
  }
  return sum;
}

bool within_ten_seconds(const std::function<bool()>& ready) {
  for (int i = 0; i < 10000 && !ready(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Asked once more even where the loop ended because it held, so `ready` must bear repeating and
  // stay true once it is.
  return ready();
}

// At least a minute on the wall clock: a crowded machine stretches each
// look, never the span.
bool within_a_minute(const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready()) {
    // One last look after the deadline, so that something which came during the final sleep still
    // counts.
    if (std::chrono::steady_clock::now() >= end) return ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Feeder::Feeder(const std::string& head, char fill, long long count) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid = fork();
  if (pid == 0) {
    // With a read end of its own still open, the child would never get SIGPIPE when gen stops
    // reading, and would block on a full pipe instead.
    close(fds[0]);
    signal(SIGPIPE, SIG_DFL);
    const std::string chunk(1 << 16, fill);
    bool ok = write(fds[1], head.data(), head.size()) == static_cast<ssize_t>(head.size());
    // A count of 100,000 goes out as 65,536 and then 34,464 bytes. A negative one is never
    // lowered, so only a failed write or a signal ends the loop.
    for (long long left = count; ok && left != 0;) {
      const auto size = static_cast<std::size_t>(
          left < 0 ? chunk.size() : std::min<long long>(left, chunk.size()));
      ok = write(fds[1], chunk.data(), size) == static_cast<ssize_t>(size);
      if (left > 0) left -= static_cast<long long>(size);
    }
    // _exit skips the exit handlers and stream buffers copied from the test program by fork, which
    // must run and be flushed there alone.
    _exit(0);
  }
  // The child must hold the only write end, or the reader would not see the input end when the
  // child does.
  close(fds[1]);
  read_end = fds[0];
}

Feeder::~Feeder() {
  close(read_end);
  // Without this check a failed fork or pipe would lead to kill(-1, SIGKILL), which signals every
  // process the user may signal.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

Gen::Gen() : Gen(GEN_PATH) {}
Gen::Gen(const char* path) : program(path) {}

void Gen::SetUp() {
  std::string dir = (fs::temp_directory_path() / "gen-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in dir, so root is set only after it.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  root = dir;
  work = root / "work";
  fs::create_directory(work);
}

void Gen::TearDown() {
  end_input();
  fs::remove_all(root);
}

pid_t Gen::start(int fd, const Child& child) {
  const char* const exec_path = child.program != nullptr ? child.program : program;
  const rlim_t descriptors =
      (child.descriptors != 0 ? child.descriptors : 6) + sanitizer_descriptors();
  const rlimit files{descriptors, descriptors}, size{child.file_size, child.file_size};
  const std::string out = (root / "stdout").string(), err = (root / "stderr").string();
  int heard[2] = {-1, -1};
  // Only a limit on file size needs this pipe; otherwise both ends stay -1, which sends standard
  // error to a file here and makes finish() read that file.
  if (child.file_size != RLIM_INFINITY && pipe(heard) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    int dead[2] = {-1, -1};
    if (child.dead_error_pipe) {
      if (pipe(dead) != 0) _exit(126);
      // The pipe was made after the fork, so this was its only reader: whatever gen writes to
      // standard error meets a broken pipe.
      close(dead[0]);
    }
    // A given output is opened without O_CREAT, so it must exist, and it is opened before /dev may
    // be covered by an empty one below.
    const int o = child.output != nullptr
                      ? open(child.output, O_WRONLY | O_CLOEXEC)
                      : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int e = child.dead_error_pipe ? dead[1] : heard[1];
    if (e < 0) e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // dup2 leaves close-on-exec off on its copies, so 0, 1 and 2 outlive execv though the files
    // were opened with O_CLOEXEC.
    if (o < 0 || e < 0 || dup2(fd, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(child.folder != nullptr ? child.folder : work.c_str()) != 0)
      _exit(126);
    umask(child.umask);
    // Groups and group id go first, as setuid gives up the right to change them. The user's number
    // serves as the group's too.
    if (child.user != 0 && child.user != geteuid() &&
        (setgroups(0, nullptr) != 0 || setgid(child.user) != 0 || setuid(child.user) != 0))
      _exit(123);
    // Must come before the sweep below, which closes this descriptor as well.
    if (child.cgroup_fd >= 0 && dprintf(child.cgroup_fd, "%d\n", getpid()) < 0) _exit(124);
    // Among these is the write end of the input pipe from start_on_pipe: were it left open here,
    // gen would not see its input end after end_input().
    for (int other = 3; other < 1024; ++other) close(other);
    // Bit n stands for descriptor n: a value of 5 closes 0 and 2.
    for (int std_fd = 0; std_fd <= 2; ++std_fd)
      if (child.closed & (1u << std_fd)) close(std_fd);
    if (child.empty_dev || child.empty_proc || child.bind_work) {
      const char* failed = nullptr;
      // The first step that fails ends the chain with errno still its own. Mounts are made private
      // before any is added, or the new ones could spread to the suite's namespace. After the
      // bind, the folder is entered again because the current directory still lies beneath the
      // mount.
      if (unshare(CLONE_NEWNS) != 0)
        failed = "unshare";
      else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        failed = errno == EINVAL ? "making / private (/ is no mount point, as in a chroot)"
                                 : "making / private";
      else if (child.empty_dev && mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)
        failed = "mounting /dev";
      else if (child.empty_proc && mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0)
        failed = "mounting /proc";
      else if (child.bind_work && mount(work.c_str(), child.folder, nullptr, MS_BIND, nullptr) != 0)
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
    // Comes after the group is joined, since a new cgroup namespace is rooted at the group the
    // process is in at that moment.
    if (child.cgroup_namespace && unshare(CLONE_NEWCGROUP) != 0) {
      dprintf(2, "unshare: %s", strerror(errno));
      _exit(125);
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
    // An ignored signal stays ignored across execv, so the suite's own setting must not reach gen.
    signal(SIGPIPE, SIG_DFL);
    if (child.address_space != 0) limit_address_space(child.address_space);
    // The limits come after the set-up above, which opens files itself. Soft and hard limits are
    // equal, so gen cannot raise them without privilege.
    setrlimit(RLIMIT_NOFILE, &files);
    setrlimit(RLIMIT_FSIZE, &size);
    const rlimit data{child.data, child.data};
    if (child.data != RLIM_INFINITY) setrlimit(RLIMIT_DATA, &data);
    const rlimit stack{child.stack, child.stack};
    if (child.stack != RLIM_INFINITY) setrlimit(RLIMIT_STACK, &stack);
    std::vector<char*> args{const_cast<char*>(exec_path)};
    if (child.argument != nullptr) args.push_back(const_cast<char*>(child.argument));
    for (const char* arg : child.more) args.push_back(const_cast<char*>(arg));
    args.push_back(nullptr);
    execv(exec_path, args.data());
    // Reached only when execv fails. The statuses tell set-up failures apart: 123 for the user,
    // 124 for the cgroup, 125 for a namespace or mount, 126 for the streams or folder, 127 for the
    // program.
    _exit(127);
  }
  // While the suite held this end, the read loop in finish() would not come to the pipe's end.
  if (heard[1] >= 0) close(heard[1]);
  error_pipe = heard[0];
  return pid;
}

Result Gen::finish(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 120000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // If the loop already reaped gen, this call returns -1, not 0, and leaves status alone; 0 means
  // gen is still running.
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
  // A death by signal is told as a shell tells it: SIGKILL, number 9, gives 137.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(root / "stdout"),
          err};
}

Result Gen::run_from(const fs::path& input, const Child& child) {
  const int fd = open(input.c_str(), O_RDONLY);
  const pid_t pid = start(fd, child);
  close(fd);
  return finish(pid);
}

Result Gen::run(const std::string& input, const Child& child) {
  // Kept in root beside work, as stdout and stderr are, so that files() does not list it.
  spill(root / "stdin", input);
  return run_from(root / "stdin", child);
}

pid_t Gen::start_on_pipe(const Child& child) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = start(fds[0], child);
  // Leaves gen the only reader, so a write after it has gone fails instead of filling a pipe that
  // nobody empties.
  close(fds[0]);
  input_pipe = fds[1];
  return pid;
}

testing::AssertionResult Gen::send(const std::string& text) const {
  const ssize_t wrote = write(input_pipe, text.data(), text.size());
  if (wrote == static_cast<ssize_t>(text.size())) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "wrote " << wrote << " of " << text.size()
                                     << " bytes to gen's input: " << std::strerror(errno);
}

void Gen::end_input() {
  if (input_pipe >= 0) close(input_pipe);
  // The mark makes a second call harmless, as when TearDown follows a test that closed the pipe
  // itself.
  input_pipe = -1;
}

Result Gen::run_changing_after_test_36(const Params& tests, const Child& child,
                                       const std::function<void()>& between) {
  const pid_t pid = start_on_pipe(child);
  if (pid <= 0) {
    ADD_FAILURE() << "no pipe for gen's standard input";
    return {-1, "", ""};
  }
  const std::string text = typed(tests), first_line = text.substr(0, text.find('\n') + 1);
  if (send(first_line)) {
    // Test 37's input file is made once test 36 is done.
    within_ten_seconds([&] { return fs::exists(work / ".37.in"); });
    between();
    EXPECT_TRUE(send(text.substr(first_line.size())));
  } else {
    ADD_FAILURE() << "test 36's values could not be sent";
  }
  // Must come before finish(): a gen still reading would otherwise wait for more until it is
  // killed.
  end_input();
  return finish(pid);
}

void Gen::clear_work() const {
  for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
}

Files Gen::files() const {
  Files seen;
  for (const auto& entry : fs::directory_iterator(work)) {
    const std::string name = entry.path().filename().string();
    // Links are asked about first, as is_directory and the others follow them. FIFOs are sorted
    // out before slurp, which would block on opening one with no writer.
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

uid_t Gen::as_nobody() {
  // mkdtemp leaves the folder to its owner alone. Execute permission lets others pass through to
  // names they know, without listing it.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::copy_file(program, root / "gen");
  copied = (root / "gen").string();
  // This points into copied's own buffer, so copied must not change while program is in use.
  program = copied.c_str();
  return geteuid() == 0 ? 65534 : geteuid();
}

}  // namespace e2e
