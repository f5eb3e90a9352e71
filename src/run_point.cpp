// Where gen is in its run, from the times of its files: for each test it
// empties the answer an earlier run left, writes the input file, then makes
// the answer file empty and writes the count into it when the walk ends.
// Two looks a test; tests/watch_test.cpp lays out stand-in files.
#include "run_point.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "test_numbers.h"

std::string run_file(int t, const char* kind) {
  char name[32];
  std::snprintf(name, sizeof name, ".%d.%s", t, kind);
  return name;
}

RunPoint run_point(const LookAt& look, const std::function<bool(int test)>& input_whole) {
  RunPoint point;
  // The time of the last file this run wrote: an older file is an earlier
  // run's. Test 36's input file has none before it.
  double after = -std::numeric_limits<double>::infinity();
  for (int t = first_test; t <= last_test; ++t) {
    point.test = t;
    const FileLook in = look(run_file(t, "in")), out = look(run_file(t, "out"));
    if (!in.exists || in.written < after) return point;
    if (out.exists && !out.empty && out.written >= in.written) {
      after = out.written;
      continue;
    }
    const double last = out.exists ? std::max(out.written, in.written) : in.written;
    if (t < last_test) {
      const FileLook next = look(run_file(t + 1, "in"));
      // gen went on to the next test without an answer to this one.
      if (next.exists && next.written >= last && (!out.exists || out.written >= in.written)) {
        point.unanswered.push_back(t);
        after = last;
        continue;
      }
    }
    if (out.exists && out.written >= in.written && input_whole(t)) {
      point.stage = RunPoint::Stage::counting;
      point.count_started = out.written;
    }
    return point;
  }
  point.test = last_test + 1;
  point.stage = RunPoint::Stage::done;
  return point;
}
