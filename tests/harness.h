// What gen_test's files share: the fixture that starts gen or gen-plan in a
// fresh folder (fork and exec, as a shell starts it) and waits for it, and
// the helpers that type their input and build the files gen should leave,
// on the reference counter, to be compared byte for byte.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

constexpr long long max64 = std::numeric_limits<long long>::max();
constexpr long long min64 = std::numeric_limits<long long>::min();

// n m a b c d for each of tests 36 to 40.
using Params = std::vector<std::array<long long, 6>>;
using Files = std::map<std::string, std::string>;

constexpr std::array<long long, 6> zero{0, 0, 0, 0, 0, 0};
constexpr std::array<long long, 6> first{5, 5, 1, 1, 3, 5};
inline const Params example{
    first, {4, 5, 1, 1, 1, 5}, {5, 6, 2, 2, 1, 6}, {6, 6, 1, 1, 6, 6}, {1, 3, 1, 1, 1, 3}};

// The same parameters for all five tests, as after a failure in test 36.
Params five(const std::array<long long, 6>& p);

// The example, as typed, with no line end after the last value.
inline const std::string thirty = "5 5 1 1 3 5\n4 5 1 1 1 5\n5 6 2 2 1 6\n6 6 1 1 6 6\n1 3 1 1 1 3";
// Its tests 37 to 40, to follow a first test of a case's own.
inline const std::string after_first = thirty.substr(thirty.find('\n') + 1);

// These parameters as typed, one test a line.
std::string typed(const Params& tests);

// The name of test `test`'s file of this kind ("in", "out"): ".36.in".
std::string test_file(int test, const char* kind);

// The other file of a pair: .36.out for .36.in, and the other way round.
std::string pair_of(const std::string& name);

// The ten files for these parameters and answers.
Files echo(const Params& tests, const std::vector<std::string>& answers);

// The ten files gen should leave for these parameters: each answer counted
// by the reference counter.
Files model(const Params& tests);

// The example's files with its first tests' pairs replaced by these values
// and answers, one test for each answer: walks the reference could not
// count in time, whose answers are known.
Files example_with(Params tests, const std::vector<std::string>& answers);

// These files, with some made new or changed.
Files with(Files files, const Files& changes);

// What gen says of a walk of test 36 that does not fit.
std::string refused(long long rows);

// The same, where the walks that err names as not fitting are refused:
// their answer files stay empty. Those walks are not counted here either,
// as they may have no end.
Files refusing(const Params& tests, const std::string& err);

// A line for each file of these kinds ("in", "out"), in the order gen
// writes them.
std::string each_file(std::initializer_list<const char*> kinds, const std::string& why);

// A walk with exactly one path over `rows` rows, ending in row -1: below row
// 0 the leftmost position paths reach moves right by one every two rows, and
// a target on it leaves one cell a row. The walk keeps 16 bytes a row.
std::array<long long, 6> one_path(long long rows);

std::string slurp(const fs::path& path);
void spill(const fs::path& path, const std::string& text);

// A folder laid out from relative paths; "<directory>" makes a folder there.
void lay_out(const fs::path& root, const Files& files);

// A text's lines, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The time at the end of a line of gen-plan's, in seconds: "about 1 min 30
// s" as 90, "about 1,200 days" in days, and 0 where it gives none ("under 1
// ms", "not timed").
double seconds_told(const std::string& line);

// Waits until `ready` holds, looking each millisecond for at most ten
// seconds, as gen gets to where a test looks at it; says whether it came.
bool within_ten_seconds(const std::function<bool()>& ready);
// The same for at most a minute, for a wait on gen's progress that a
// crowded machine (two suites at once, twice as many busy processes as
// cores) may hold up for seconds.
bool within_a_minute(const std::function<bool()>& ready);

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
  bool empty_proc = false;       // the same for /proc: no /proc/self/fd to open files by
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
  // The same, opened, where its path is too long to open by name; -1: none.
  int cgroup_fd = -1;
  // gen starts in a cgroup namespace of its own, rooted at its group (as
  // unshare -C starts it); where that cannot be made, the child ends as for
  // empty_dev.
  bool cgroup_namespace = false;
  rlim_t address_space = 128 << 20;  // where the build allows a cap; 0: none
  rlim_t data = RLIM_INFINITY;       // the largest data segment gen may have (ulimit -d)
  // How many descriptors gen may have open (a sanitizer's pipe comes on
  // top); 0: the standard streams, the folder's lock and one file.
  rlim_t descriptors = 0;
  const char* folder = nullptr;  // where gen runs, when not the work folder
  // The work folder bound onto `folder`, in a mount namespace of gen's own;
  // where that cannot be made, the child ends as for empty_dev.
  bool bind_work = false;
  const char* argument = nullptr;  // one command-line argument, or none
  // Arguments after it. One is set with more.assign(1, arg): GCC 14 warns
  // (-Warray-bounds), wrongly, on a vector assigned a list of one.
  std::vector<const char*> more = {};
  const char* output = nullptr;  // a file standard output is opened on, for writing
  rlim_t stack = RLIM_INFINITY;  // the largest stack gen may have (ulimit -s)
  uid_t user = 0;                // the user gen runs as, where not the suite's own
  mode_t umask = 022;
  // What runs, where not the fixture's program: GEN_PLAN_PATH, which reads
  // as gen does, for a test of gen's that checks gen-plan too, or GEN_PATH.
  const char* program = nullptr;
};

// A child that writes `head`, then `fill` `count` times (for ever when count
// is negative) into a pipe, and dies with it when gen stops reading.
struct Feeder {
  Feeder(const std::string& head, char fill, long long count);
  ~Feeder();
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;
  pid_t pid = -1;
  int read_end = -1;
};

// gen's tests: each runs in a folder of its own, made for it and removed
// after.
class Gen : public testing::Test {
 protected:
  Gen();
  // For a fixture whose tests run another program: gen-plan's.
  explicit Gen(const char* program);

  void SetUp() override;
  void TearDown() override;

  // Starts gen in the work directory with standard input from fd, as a shell
  // starts it (SIGPIPE as the system sets it, umask 022), in 128 MB of
  // address space (unless told otherwise) where the build allows a cap, and
  // with room for the folder's lock and one open file besides the standard
  // streams (and a sanitizer's pipe): gen never holds two of its files at
  // once, and reads its memory ceiling with none of them open.
  pid_t start(int fd, const Child& child = {});

  // Waits for gen, for at most two minutes: a gen that reads on for ever is
  // killed and fails the test.
  Result finish(pid_t pid);

  Result run_from(const fs::path& input, const Child& child = {});
  Result run(const std::string& input, const Child& child = {});

  // Starts gen with standard input a pipe that the test writes to with
  // send(), a piece at a time, to look at the folder in between; -1 where no
  // pipe could be made. end_input() closes the pipe, as a typist's Ctrl-D.
  pid_t start_on_pipe(const Child& child = {});
  testing::AssertionResult send(const std::string& text) const;
  void end_input();
  // gen on `tests` as `child` starts it, with `between` run once test 36 is
  // done and before test 37's values are sent, as a limit or a file that
  // changes during a run.
  Result run_changing_after_test_36(const Params& tests, const Child& child,
                                    const std::function<void()>& between);

  // Empties the work directory, for a case that runs gen more than once.
  void clear_work() const;

  // What the work directory holds: file contents, links, directories and FIFOs.
  Files files() const;

  // Readies a run of gen as nobody (as root; as a user, as that user): the
  // test's folder open to all, and gen copied into it, as the build folder
  // may lie where nobody cannot reach it. Returns the user to run as.
  uid_t as_nobody();

  fs::path root, work;
  int error_pipe = -1;  // gen's standard error, where it is a pipe
  int input_pipe = -1;  // the end of gen's standard input that start_on_pipe writes to
  const char* program;  // GEN_PATH, or GEN_PLAN_PATH in gen-plan's fixture
  std::string copied;
};

}  // namespace e2e
