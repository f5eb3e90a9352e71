// gen-plan --watch: a poll a quarter of a second, each a look at the gen
// holding the folder (two small reads) and at its files' times, and a
// forecast a test, from f's costs timed once; the ten files proved as
// --check proves them when gen ends. tests/watch_test.cpp drives it on
// stand-in senses; tests/gen_plan_watch_test.cpp runs it beside gen.
#include "watch.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "messages.h"
#include "progress.h"
#include "reading.h"
#include "test_numbers.h"
#include "wording.h"

namespace {

// An input file as gen writes it, both lines whole: its six values.
bool read_values(const std::string& text, TestValues& v) {
  if (std::count(text.begin(), text.end(), '\n') != 2 || !text.ends_with('\n')) return false;
  std::istringstream in(text);
  return static_cast<bool>(in >> v.n >> v.m >> v.a >> v.b >> v.c >> v.d);
}

// One run followed, a test at a time.
class Follower {
 public:
  Follower(Senses& senses, const Planner& plan, const Screen& screen)
      : senses_(senses), plan_(plan), screen_(screen) {}
  void step(const GenSeen& gen);
  // gen has ended: the tests it finished closed, and the one it cut short
  // named; whether there was one.
  bool ended();
  // The line being redrawn ended, for what is said after it.
  void close_line();

 private:
  RunPoint where() const;
  void advance(const RunPoint& point);
  void begin(int t, bool counted);
  void finish(int t, bool answered);
  void follow(const RunPoint& point, double now, double cpu);
  void join(const RunPoint& point, double now, double cpu);
  bool stop_or_go(const GenSeen& gen, int t);
  void show(const std::string& line, bool whole);
  Progress progress(double now, double cpu) const;

  Senses& senses_;
  const Planner& plan_;
  const Screen& screen_;
  CoreShare share_;
  int test_ = first_test;  // the test followed now
  bool begun_ = false;     // its start line said
  bool waits_said_ = false;
  double waits_since_ = -1;
  std::string values_;
  TestPlan figures_;
  double count_started_ = 0, cpu_at_start_ = 0, foreseen_wall_ = 0, now_ = 0, cpu_ = 0;
  bool counting_ = false;
  bool start_unknown_ = false;  // gen's CPU time at the walk's start
  bool stopped_ = false;        // gen seen stopped by a signal
  bool cpu_known_ = false;      // gen's CPU time read, not the clock's
  int tenth_ = 0;
  bool open_ = false;  // a terminal line is being redrawn
};

RunPoint Follower::where() const {
  return run_point([&](const std::string& name) { return senses_.look(name); },
                   [&](int t) {
                     TestValues v;
                     return read_values(senses_.read(run_file(t, "in")), v);
                   });
}

void Follower::show(const std::string& line, bool whole) {
  if (screen_.terminal) {
    const std::size_t room = static_cast<std::size_t>(std::max(screen_.columns - 1, 20));
    screen_.say("\r\033[K" + (whole ? line + "\n" : line.substr(0, room)));
    open_ = !whole;
  } else if (whole) {
    screen_.say(line + "\n");
  }
}

void Follower::close_line() {
  if (open_) screen_.say("\n");
  open_ = false;
}

// Test t's line as plain gen-plan gives it, where its input file is whole.
void Follower::begin(int t, bool counted) {
  begun_ = true;
  TestValues v;
  const bool whole = read_values(senses_.read(run_file(t, "in")), v);
  values_ = whole ? spaced(v) : "(its input file is not whole)";
  figures_ = whole ? plan_(v) : TestPlan{0, std::nullopt, "not foreseen"};
  std::string line = "test " + std::to_string(t) + ": " + values_ + ": ";
  if (whole) line += paths_text(figures_.paths) + ", ";
  foreseen_wall_ = figures_.cpu ? figures_.cpu->seconds / share_.share() : 0;
  line += figures_.cpu ? time_text(foreseen_wall_, figures_.cpu->at_least) : figures_.why_none;
  // At a terminal the line is the bar's until the answer is written.
  if (!screen_.terminal || !counted) show(line, !screen_.terminal);
}

void Follower::finish(int t, bool answered) {
  if (!begun_) begin(t, false);
  std::string line = "test " + std::to_string(t) + ": ";
  if (screen_.terminal) line += values_ + ": " + paths_text(figures_.paths) + ", ";
  if (!answered) {
    line += "no answer written: gen went on to test " + std::to_string(t + 1) +
            " (a walk refused for memory)";
  } else {
    const FileLook out = senses_.look(run_file(t, "out"));
    // A walk that began and ended between two looks began as its input
    // file was written.
    if (!counting_) count_started_ = senses_.look(run_file(t, "in")).written;
    line += "answer written in " + took_text(out.written - count_started_);
    if (figures_.cpu)
      line += ", " + time_text(foreseen_wall_, figures_.cpu->at_least) + " foreseen";
  }
  show(line, true);
  ++test_;
  begun_ = counting_ = waits_said_ = start_unknown_ = false;
  waits_since_ = -1;
  tenth_ = 0;
}

void Follower::advance(const RunPoint& point) {
  while (test_ < point.test)
    finish(test_, std::find(point.unanswered.begin(), point.unanswered.end(), test_) ==
                      point.unanswered.end());
}

Progress Follower::progress(double now, double cpu) const {
  const double foreseen = figures_.cpu ? figures_.cpu->seconds : 0;
  return {cpu - cpu_at_start_, foreseen, share_.share(), now - count_started_};
}

void Follower::follow(const RunPoint& point, double now, double cpu) {
  const std::string head = "test " + std::to_string(test_) + ": ";
  if (point.stage == RunPoint::Stage::values) {
    // Piped values take gen no time: only a wait of a second is told.
    if (waits_since_ < 0) waits_since_ = now;
    if (!waits_said_ && now - waits_since_ >= 1) show(head + "gen waits for its values", true);
    waits_said_ = waits_said_ || now - waits_since_ >= 1;
    return;
  }
  if (!counting_) {
    // Joined late in a walk, the CPU time gen had at its start is reckoned
    // at its share of a core, once a second shows it.
    if (now - point.count_started > 1 && !share_.known()) return;
    join(point, now, cpu);
  }
  if (start_unknown_) {
    const std::string line = head + took_text(now - count_started_) +
                             " so far; how far is not known: gen was stopped or slowed before "
                             "this watch began";
    if (screen_.terminal || tenth_ == 0) show(line, !screen_.terminal);
    tenth_ = 1;
    return;
  }
  if (!figures_.cpu || figures_.cpu->at_least) {
    if (screen_.terminal)
      show(head + took_text(now - count_started_) + " so far, " +
               (figures_.cpu ? time_text(foreseen_wall_, true) + " foreseen" : figures_.why_none),
           false);
    return;
  }
  const Progress p = progress(now, cpu);
  if (screen_.terminal) return show(fitted_line(test_, p, screen_.columns), false);
  const int tenth = static_cast<int>(std::floor(10 * p.spent / p.foreseen));
  if (tenth > tenth_) show(progress_line(test_, p), true);
  tenth_ = std::max(tenth_, tenth);
}

// The walk followed from here: the CPU time gen had at its start, reckoned
// where the watcher joins late. gen is one thread, so that time lies between
// none and the wall time gen ran before the walk; a reckoning outside them
// (the share now is not the share gen had, as after a stop) is no figure.
void Follower::join(const RunPoint& point, double now, double cpu) {
  counting_ = true;
  count_started_ = point.count_started;
  if (!begun_) begin(test_, true);
  const double reckoned = cpu - std::max(now - count_started_, 0.0) * share_.share();
  const FileLook first = senses_.look(run_file(first_test, "in"));
  const double before = first.exists ? count_started_ - first.written : 0;
  // The grain of the clocks and what gen spends before its first file.
  constexpr double grain = 0.25;
  start_unknown_ = cpu_known_ && (reckoned < -grain || reckoned > before + grain);
  cpu_at_start_ = std::clamp(reckoned, 0.0, cpu);
}

// A stop or a going on of gen, said once each; whether gen is stopped. Its
// share of a core is measured afresh once it goes on.
bool Follower::stop_or_go(const GenSeen& gen, int t) {
  if (gen.stopped == stopped_) return stopped_;
  stopped_ = gen.stopped;
  close_line();
  const std::string head = "test " + std::to_string(t) + ": ";
  screen_.say(head + (stopped_ ? "gen is stopped (by a signal, or Ctrl-Z): its walk waits until "
                                 "gen is continued\n"
                               : "gen goes on\n"));
  if (!stopped_) share_ = CoreShare{};
  return stopped_;
}

void Follower::step(const GenSeen& gen) {
  now_ = senses_.now();
  // Without gen's CPU time, the clock: a whole core assumed.
  cpu_ = gen.cpu_known ? gen.cpu : now_;
  cpu_known_ = gen.cpu_known;
  const RunPoint point = where();
  advance(point);
  if (point.stage == RunPoint::Stage::done || stop_or_go(gen, point.test)) return;
  share_.add(now_, cpu_);
  follow(point, now_, cpu_);
}

bool Follower::ended() {
  const RunPoint point = where();
  advance(point);
  if (point.stage == RunPoint::Stage::done) return false;
  close_line();
  std::string how = "gen ended before the test began";
  if (point.stage == RunPoint::Stage::values) how = "gen ended while it read its values";
  if (counting_ && figures_.cpu && !figures_.cpu->at_least) {
    const Progress p = progress(now_, cpu_);
    how = "gen ended " + std::to_string(p.percent()) + " % of the way through its walk, " +
          took_text(p.elapsed) + " in (killed, or ended by the system)";
  } else if (counting_) {
    how = "gen ended " + took_text(now_ - count_started_) +
          " into its walk (killed, or ended by the system)";
  }
  screen_.say("test " + std::to_string(point.test) + " was cut short: " + how + "\n");
  return true;
}

bool all_ten(Senses& senses) {
  for (int t = first_test; t <= last_test; ++t)
    if (!senses.look(run_file(t, "in")).exists || !senses.look(run_file(t, "out")).exists)
      return false;
  return true;
}

}  // namespace

int watch(Senses& senses, const Planner& plan, const std::function<int()>& prove,
          const Screen& screen, const std::function<void()>& ready) {
  // Taken before the first look at gen: a run that starts after it, even
  // while the forecasts are readied, writes its first input file later.
  const double since = senses.now();
  GenSeen gen = senses.gen();
  if (gen.kind == GenSeen::Kind::none && all_ten(senses)) return prove();
  ready();
  if (gen.kind == GenSeen::Kind::none) {
    const std::string where =
        screen.folder.empty() ? "this folder" : "the folder " + quoted(screen.folder);
    screen.say("waiting for gen to start writing in " + where + "\n");
    // A run short enough to start and end between two looks is known by
    // the input file it wrote first.
    const auto written = [&] {
      const FileLook first = senses.look(run_file(first_test, "in"));
      return first.exists && first.written >= since - 0.01;
    };
    while ((gen = senses.gen()).kind == GenSeen::Kind::none && !written())
      if (!senses.pause(poll_seconds)) return 130;
  }
  if (gen.kind == GenSeen::Kind::unknown)
    screen.say(
        prefixed("this system does not show which gen holds the folder: the files are "
                 "followed until all five answers are written\n"));
  else if (gen.kind == GenSeen::Kind::running && !gen.cpu_known)
    screen.say(
        prefixed("gen's CPU time cannot be read here: how far it is comes from the "
                 "time since its test began, against the forecast\n"));
  Follower follower(senses, plan, screen);
  const auto going = [&] {
    gen = senses.gen();
    // Where the holder cannot be seen, until all five answers are there.
    return gen.kind == GenSeen::Kind::running ||
           (gen.kind == GenSeen::Kind::unknown &&
            run_point(
                [&](const std::string& name) { return senses.look(name); },
                [](int) {
                  return true;
                }).stage != RunPoint::Stage::done);
  };
  while (going()) {
    follower.step(gen);
    if (!senses.pause(poll_seconds)) {
      follower.close_line();
      return 130;
    }
  }
  const bool cut_short = follower.ended();
  follower.close_line();
  const int status = prove();
  return cut_short ? std::max(status, 1) : status;
}
