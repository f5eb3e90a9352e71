// The gen writing in the working folder, found beside it without taking the
// folder's lock: on Linux the lock's holder in /proc/locks, its CPU time and
// state (stopped or not) in /proc/PID/stat, on Windows the folder's mutex by
// name. A few small reads a look; tests/watch_test.cpp, gen_plan_watch_test.
#pragma once

// What a look finds of the gen holding the working folder.
struct GenSeen {
  enum class Kind { none, running, unknown };
  Kind kind = Kind::unknown;  // unknown: this system cannot show the holder
  bool cpu_known = false;     // its CPU time read
  double cpu = 0;             // seconds of CPU time gen has had, all its tests
  long long started = 0;      // gen's start, in the system's ticks: a second gen differs
  bool stopped = false;       // by a signal (state T): its walk waits
};

// Looks for the gen holding the working folder now, and its CPU time. Never
// locks anything: a gen started while the watcher looks runs as ever.
class GenLook {
 public:
  GenSeen look();

 private:
  long long pid_ = 0;  // the holder last found
  long long started_ = 0;
};
