// gen-plan --watch on the working folder: the system's clock, the files'
// times, the gen holding the folder as gen_process.h finds it, and a
// forecast a test in gen's CPU time from f's costs, timed once. A stat a
// file a look; tests/gen_plan_watch_test.cpp runs it beside gen.
#include <chrono>
#include <cmath>
#include <csignal>
#include <memory>

#include "band_count.h"
#include "check.h"
#include "memory.h"
#include "paths.h"
#include "timing.h"
#include "watch.h"
#include "wording.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#endif

namespace {

volatile std::sig_atomic_t stopped = 0;

extern "C" void on_interrupt(int) { stopped = 1; }

double system_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class FolderSenses : public Senses {
 public:
  double now() override { return system_seconds(); }
  GenSeen gen() override { return look_.look(); }
  FileLook look(const std::string& name) override;
  std::string read(const std::string& name) override {
    const FileFound found = find_file(name.c_str());
    return found.kind == FileFound::Kind::text ? found.text : "";
  }
  bool pause(double seconds) override;

 private:
  GenLook look_;
};

#ifdef _WIN32
FileLook FolderSenses::look(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) return {};
  // FILETIME counts 100 ns from 1601, 11,644,473,600 s before 1970.
  const auto ticks = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                     data.ftLastWriteTime.dwLowDateTime;
  const bool empty = data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
  return {true, empty, static_cast<double>(ticks) * 1e-7 - 11644473600.0};
}

bool FolderSenses::pause(double seconds) {
  Sleep(static_cast<DWORD>(seconds * 1000));
  return stopped == 0;
}
#else
FileLook FolderSenses::look(const std::string& name) {
  struct stat info;
  if (stat(name.c_str(), &info) != 0) return {};
#ifdef __APPLE__
  const timespec at = info.st_mtimespec;
#else
  const timespec at = info.st_mtim;
#endif
  return {true, info.st_size == 0,
          static_cast<double>(at.tv_sec) + 1e-9 * static_cast<double>(at.tv_nsec)};
}

// A signal ends the sleep at once: Ctrl-C is answered within a moment.
bool FolderSenses::pause(double seconds) {
  timespec span{static_cast<time_t>(seconds),
                static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
  if (stopped == 0) nanosleep(&span, nullptr);
  return stopped == 0;
}
#endif

// gen's CPU time for a walk: f's costs timed on this thread's CPU clock
// alone, as the share of a core gen gets is the watcher's to measure as it
// goes. Timed at the first test followed.
class CpuPlanner {
 public:
  TestPlan operator()(const TestValues& v);
  void time_costs();

 private:
  bool timed_ = false;
  std::optional<Costs> costs_;
};

double whole_core() { return 1; }

TestPlan CpuPlanner::operator()(const TestValues& v) {
  TestPlan plan;
  const Work work = count_work(v);  // counted once, for the paths and the forecast
  plan.paths = work.paths;
  if (!memory_verdict(work.rows).fits) {
    plan.why_none = "not enough memory to walk " +
                    with_commas(static_cast<std::uint64_t>(work.rows)) + " rows, which gen refuses";
    return plan;
  }
  time_costs();
  if (!costs_) {
    plan.why_none = "not timed: not enough memory to time a walk here";
    return plan;
  }
  plan.cpu = forecast(work, *costs_);
  return plan;
}

void CpuPlanner::time_costs() {
  if (timed_) return;
  timed_ = true;
  costs_ = measure_costs(std::nullopt, Machine{thread_seconds, thread_seconds, whole_core, 0.25});
}

}  // namespace

int watch_folder(const std::function<void(const std::string&)>& say, bool terminal, int columns,
                 const std::string& folder) {
  // Ctrl-C stops the watcher, which gen, a process of its own, never hears
  // of from here.
  std::signal(SIGINT, on_interrupt);
  FolderSenses senses;
  auto planner = std::make_shared<CpuPlanner>();
  const Planner plan = [planner](const TestValues& v) { return (*planner)(v); };
  return watch(
      senses, plan, [&] { return check_folder(say); }, Screen{say, terminal, columns, folder},
      [planner] { planner->time_costs(); });
}

int test_being_written() {
  FolderSenses senses;
  if (senses.gen().kind != GenSeen::Kind::running) return 0;
  const RunPoint point = run_point([&](const std::string& name) { return senses.look(name); },
                                   [](int) { return true; });
  return point.stage == RunPoint::Stage::done ? 0 : point.test;
}
