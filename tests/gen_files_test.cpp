// The files gen writes: names held by anything but a regular file, names
// that are one file by a link, links written through, names swapped while
// gen looks, file-size limits, and closes, writes and looks that fail (by
// tests/faults.cpp) or that must do without /proc. Every pair left is whole.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "caps.h"
#include "harness.h"
#include "test_numbers.h"

namespace e2e {
namespace {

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
    [](const auto& instance) { return std::string(instance.param.name); });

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
        // A link to a name whose file is still to be made is one file with
        // it from the start: both are left alone, and nothing is written
        // through the link.
        Shared{"AnswerLinksToAnEarlierInput",
               ".37.out",
               ".36.in",
               false,
               "gen: .36.in: the same file as .37.out\ngen: .37.out: the same file as .36.in\n",
               {},
               {{".37.out", "-> .36.in"}},
               {".36.in", ".36.out", ".37.in"}},
        // Test 36's answer would otherwise make .37.in, through the link.
        Shared{"AnswerLinksToALaterInput",
               ".36.out",
               ".37.in",
               false,
               "gen: .36.out: the same file as .37.in\ngen: .37.in: the same file as .36.out\n",
               {},
               {{".36.out", "-> .37.in"}},
               {".36.in", ".37.in", ".37.out"}},
        Shared{"TwoInputs",
               ".38.in",
               ".36.in",
               true,
               "gen: .36.in: the same file as .38.in\ngen: .38.in: the same file as .36.in\n",
               {},
               {{".36.in", ""}, {".38.in", ""}},
               {".36.out", ".38.out"}},
        // The first and the last name: every name is known before the first
        // file is written.
        Shared{"FirstAndLastInputs",
               ".40.in",
               ".36.in",
               true,
               "gen: .36.in: the same file as .40.in\ngen: .40.in: the same file as .36.in\n",
               {},
               {{".36.in", ""}, {".40.in", ""}},
               {".36.out", ".40.out"}},
        // An earlier run's .36.in, and .37.out a link to it: both are left
        // alone, as the name was one file before the run.
        Shared{
            "AnswerLinksToAnEarlierRunsInput",
            ".37.out",
            ".36.in",
            false,
            "gen: .36.in: the same file as .37.out\ngen: .37.out: the same file as .36.in\n",
            {{".36.in", "9 9\n9 9 9 9\n"}, {".37.in", "8 8\n8 8 8 8\n"}},
            {{".36.in", "9 9\n9 9 9 9\n"}, {".37.in", "8 8\n8 8 8 8\n"}, {".37.out", "-> .36.in"}},
            {".36.out"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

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

// While another process removes .37.out and makes it anew, over and over,
// gen looks again at a name that went between its look and its open, and
// every run ends as one undisturbed would: status 0 and no line. The same
// without /proc, where names are opened as a shell opens them. Each run
// opens .37.out twice, in a window of microseconds, so that 300 runs meet
// the racer dozens of times.
TEST_F(Gen, LooksAgainAtANameThatWentSinceItLooked) {
  const std::string name = (work / ".37.out").string();
  // Stopped however the test ends, so that no racer outlives it.
  struct Racer {
    pid_t pid = fork();
    ~Racer() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } racer;
  if (racer.pid == 0) {
    for (;;) {
      unlink(name.c_str());
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) close(fd);
    }
  }
  ASSERT_GT(racer.pid, 0);
  for (const bool without_proc : {false, true}) {
    Child child;
    child.empty_proc = without_proc;
    for (int i = 0; i < 300; ++i) {
      const Result r = run(thirty, child);
      if (r.status == 125) break;  // no /proc of gen's own here
      if (without_proc && sanitizer_descriptors() > 0 && r.err.find("gen: ") == std::string::npos)
        break;  // the sanitizer's runtime needs /proc
      ASSERT_EQ(r.status, 0) << (without_proc ? "without /proc, " : "") << "run " << i << ": "
                             << r.err;
      ASSERT_EQ(r.err, "") << (without_proc ? "without /proc, " : "") << "run " << i;
    }
  }
}

// Another process's read lease on an earlier answer does not hold gen up
// until the system breaks it (45 s by default): opening the answer for
// writing does not wait, the answer is named and its test not written, and
// the other tests are. A gen that waits is let go after ten seconds, and
// fails the test.
TEST_F(Gen, NamesAnAnswerUnderAnotherProcesssLease) {
  spill(work / ".36.out", "earlier");
  const int held = open((work / ".36.out").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The lease's holder is told of the break by SIGIO, which would end it.
  const auto told = signal(SIGIO, SIG_IGN);
  if (fcntl(held, F_SETLEASE, F_RDLCK) != 0) {
    const int why = errno;
    close(held);
    signal(SIGIO, told);
    GTEST_SKIP() << "no lease here: " << std::strerror(why);
  }
  spill(root / "stdin", thirty);
  const int input = open((root / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
  const pid_t pid = start(input);
  close(input);
  const bool ended = within_ten_seconds([pid] {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  });
  fcntl(held, F_SETLEASE, F_UNLCK);
  const Result r = finish(pid);
  close(held);
  signal(SIGIO, told);
  EXPECT_TRUE(ended) << "gen waited for the lease to break";
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: .36.out: Resource temporarily unavailable\n");
  Files expected = model(example);
  expected[".36.out"] = "earlier";
  expected.erase(".36.in");
  EXPECT_EQ(files(), expected);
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
    const std::string in = test_file(t, "in");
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
    [](const auto& instance) { return std::string(instance.param.name); });

#ifdef FAULTS_PATH
// These files with no answer files, as where no input file was written in
// full: input files as made by `change`.
template <typename Change>
Files inputs_only(Files files, Change change) {
  for (int t = first_test; t <= last_test; ++t) files.erase(test_file(t, "out"));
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
  for (int t = first_test; t <= last_test; ++t) expected[test_file(t, "out")] = "";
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

  // Over an earlier run's longer files, each is emptied before it is
  // written: no old tail is left.
  clear_work();
  for (const auto& [name, text] : model(example)) spill(work / name, std::string(100, 'x'));
  r = run(thirty, child);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), model(example));

  // Names that are one file are left alone, as with /proc, once gen has
  // found /proc missing (on the earlier answer, the first file it opens).
  clear_work();
  spill(work / ".36.out", "earlier");
  spill(work / ".37.in", "");
  fs::create_hard_link(work / ".37.in", work / ".38.in");
  r = run(thirty, child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: .37.in: the same file as .38.in\ngen: .38.in: the same file as .37.in\n");
  Files shared = with(model(example), {{".37.in", ""}, {".38.in", ""}});
  shared.erase(".37.out");
  shared.erase(".38.out");
  EXPECT_EQ(files(), shared);

  clear_work();
  child.fault = "flock";
  child.closed = 4;
  r = run("5 x 1 1 3 5\n", child);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), model(five({5, 0, 0, 0, 0, 0})));
}

// A name that goes between gen's look and its open, twice, and comes back
// each time (made certain by tests/faults.cpp) is looked at again, with
// /proc and without: the earlier answer is emptied and the new one written,
// as in a run that nothing disturbed.
TEST_F(Gen, LooksAgainAtANameThatWentBetweenLookAndOpen) {
  for (const bool without_proc : {false, true}) {
    clear_work();
    for (const auto& [name, text] : model(five({3, 9, 1, 1, 2, 3}))) spill(work / name, text);
    Child child;
    child.fault = "vanish";
    child.empty_proc = without_proc;
    const Result r = run(thirty, child);
    if (r.status == 125) GTEST_SKIP() << "no /proc of gen's own here: " << r.err;
    if (without_proc && sanitizer_descriptors() > 0 && r.err.find("gen: ") == std::string::npos &&
        (r.status != 0 || r.err != ""))
      GTEST_SKIP() << "the sanitizer's runtime needs /proc: " << r.err;
    EXPECT_EQ(r.status, 0) << (without_proc ? "without /proc" : "");
    EXPECT_EQ(r.err, "") << (without_proc ? "without /proc" : "");
    EXPECT_EQ(files(), model(example)) << (without_proc ? "without /proc" : "");
  }
}

// A file gen wrote is known as the one it opened: moved away and linked in
// under a later name, it is that name's file no more, as another process
// may do between two tests; it is named, and left as gen wrote it.
TEST_F(Gen, KnowsAFileItWroteUnderALaterName) {
  Child child;
  child.fault = "relink";
  const Result r = run(thirty, child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gen: .37.in: the same file as .36.in\n");
  Files want = model(example);
  want[".36.in.moved"] = want[".37.in"] = want.at(".36.in");
  want.erase(".36.in");
  want.erase(".37.out");
  EXPECT_EQ(files(), want);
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

// The same where what the name holds is asked before it is opened (with
// O_PATH, over an earlier run's files): each earlier answer is named and
// left as it was, and so is its input file.
TEST_F(Gen, ReportsAFileItCannotTellBeforeOpeningIt) {
  const Params earlier = five({5, 5, 1, 1, 2, 5});
  ASSERT_EQ(run(typed(earlier)).status, 0);
  Child child;
  child.fault = "path_fstat";
  const Result r = run(thirty, child);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, each_file({"out"}, "Input/output error"));
  EXPECT_EQ(files(), model(earlier));
}

#endif

}  // namespace
}  // namespace e2e
