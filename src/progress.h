// How far gen is in a test's walk: its CPU time against the forecast's, the
// time left at the share of a core it has had over the last seconds, and the
// lines that say so. Arithmetic and a few strings; tests/watch_test.cpp
// checks them on stand-in samples to the word.
#pragma once

#include <deque>
#include <string>

// The share of a core gen has had over the last few seconds: its CPU time
// over the wall time between samples.
class CoreShare {
 public:
  void add(double wall, double cpu);
  // 1 (a whole core) until the samples span a second.
  double share() const;
  bool known() const;

 private:
  struct Sample {
    double wall, cpu;
  };
  std::deque<Sample> samples_;
};

// Samples older than this leave the share: a crowd that comes or goes shows
// within it.
constexpr double share_span = 3;

// A test being counted: spent is gen's CPU time on it, foreseen the
// forecast's; elapsed the wall time since its count began.
struct Progress {
  double spent, foreseen, share, elapsed;
  // Hundredths of the way, at most 99: the walk goes on until its answer
  // is written, however long it takes.
  int percent() const;
  bool past() const { return spent >= foreseen; }
  // Seconds of wall time left, at the share of a core gen gets now.
  double left() const;
  // The forecast in wall time at the share of a core gen has had over the
  // walk so far: past it, never more than the time so far.
  double foreseen_wall() const { return spent > 0 ? foreseen * elapsed / spent : foreseen / share; }
};

// "test 38: 45 %, 54 s so far, about 1 min 10 s left", or past the
// forecast, "test 38: longer than foreseen: 1 min 20 s so far, about 1 min
// foreseen".
std::string progress_line(int test, const Progress& p);
// The same with a bar of `width` characters after the test's number, for a
// terminal: "test 38: [#########-----------] 45 %, ...".
std::string bar_line(int test, const Progress& p, int width);
// The line for a terminal `columns` wide, one column kept free so that it
// never wraps: the bar as wide as the figures leave room for, at most 20;
// without it where under 5 would be left; then without the time so far.
// The test, the percent and the time left are the last to go.
std::string fitted_line(int test, const Progress& p, int columns);
// A duration as it was: "1 min 20 s", "300 ms".
std::string took_text(double seconds);
