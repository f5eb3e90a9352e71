// gen-plan --watch: follows the gen writing in the working folder, a line a
// test with how far its walk is and the time left, and proves the ten files
// when gen ends, as --check does. A few looks a second and a forecast a
// test; tests/watch_test.cpp drives it on stand-in senses and clocks,
// tests/gen_plan_watch_test.cpp beside real runs of gen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gen_process.h"
#include "run_point.h"
#include "timing.h"

// What the watcher reads of the world, each a stand-in in the tests.
class Senses {
 public:
  virtual ~Senses() = default;
  // Seconds of the clock the files' times are on.
  virtual double now() = 0;
  virtual GenSeen gen() = 0;
  virtual FileLook look(const std::string& name) = 0;
  // A file's first bytes; empty where it cannot be read.
  virtual std::string read(const std::string& name) = 0;
  // Waits; false where the watcher was told to stop (Ctrl-C).
  virtual bool pause(double seconds) = 0;
};

// A test's figures before its walk, as plain gen-plan gives them: its paths,
// and gen's CPU time for its walk, or why there is no forecast.
struct TestPlan {
  std::uint64_t paths = 0;
  std::optional<Forecast> cpu;
  std::string why_none;  // "not enough memory to walk 10,000,000,000 rows"
};
using Planner = std::function<TestPlan(const TestValues&)>;

struct Screen {
  std::function<void(const std::string&)> say;
  bool terminal = false;  // the current line redrawn in place
  int columns = 80;
  std::string folder;  // as given; empty: the working folder
};

// Looks between polls: a few a second at most.
constexpr double poll_seconds = 0.25;

// Follows the run; `prove` checks the ten files and gives --check's status.
// `ready` readies the forecasts (times f's costs) once a run is to be
// followed, before the first look at it, so that no test passes unseen
// meanwhile. The status: prove's, at least 1 where a test was cut short;
// 130 where the watcher was stopped.
int watch(
    Senses& senses, const Planner& plan, const std::function<int()>& prove, const Screen& screen,
    const std::function<void()>& ready = [] {});

// The same on the working folder, its files and the gen holding it, with
// forecasts from f's costs timed here; Ctrl-C stops it.
// `folder` is the one given, for the watcher's words: gen-plan is in it.
int watch_folder(const std::function<void(const std::string&)>& say, bool terminal, int columns,
                 const std::string& folder = "");

// The test a gen writing in the working folder is on now: 0 where none
// writes, or it has written all five answers.
int test_being_written();
