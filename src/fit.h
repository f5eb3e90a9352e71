// gen-plan --fit: for a test's start, the target whose forecast is the
// longest within a time, by bisection within rows and along the band's
// columns. A few hundred counts per test, each as count_work costs it, and a
// few KB; tests/fit_test.cpp checks the choice against every target.
#pragma once

#include <cstdint>

#include "band_count.h"
#include "timing.h"

// How far the search looks (see fit.cpp): the rows nearest the last row
// whose cheapest target fits, each searched in full; at most so many
// corners of the band's staircase; and no new row or corner once it has
// made so many forecasts, each a count, or taken so many seconds, which
// bound its time where counts are slow (cells millions along rows 2^31
// long).
struct FitReach {
  std::int64_t rows = 64;
  int corners = 300;
  long counts = 20000;
  double seconds = 1.5;
};

struct Fitted {
  // Whether some cell is reachable from the start at all, and whether one
  // fits within the time; where none fits, the test keeps its target.
  bool reachable = false;
  bool found = false;
  // Whether no reachable target's walk takes longer than the one found: the
  // time bounded nothing.
  bool longest = false;
  long long c = 0, d = 0;  // the target chosen, where found
  Work work;               // its walk
  Forecast time{0, false};
  Forecast shortest{0, false};  // the start as its own target: one path, one row
};

// The target (c, d) reachable from the test's start on its grid whose
// forecast at `costs` is the longest within `budget` seconds and whose walk
// fits in `room` bytes, as gen would lay it out; of equal forecasts, the one
// nearest the test's target: the least distance between rows, then between
// positions, then the earlier row, then the position further left.
Fitted fit_target(const TestValues& test, double budget, const Costs& costs, std::uint64_t room,
                  FitReach reach = {});
