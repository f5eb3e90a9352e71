// gen-plan --fit: for a test's start, the target whose forecast is the
// longest within a time, by bisection within rows and along the band's
// columns. A few hundred counts per test, each as count_work costs it, and a
// few KB; tests/fit_test.cpp checks the choice against every target.
#pragma once

#include <cstdint>

#include "plan.h"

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
  long long c = 0, d = 0;  // the target chosen, where found
  Work work;               // its walk
  Forecast time{0, false};
  Forecast shortest{0, false};  // the start as its own target: one path, one row
};

// The target (c, d) reachable from (x, y) on the current grid (n) whose
// forecast at `costs` is the longest within `budget` seconds and whose walk
// fits in room, as gen would lay it out; of equal forecasts, the one nearest
// the current target: the least distance between rows, then between
// positions, then the earlier row, then the position further left. Leaves c
// and d as they were.
Fitted fit(std::int32_t x, std::int32_t y, double budget, const Costs& costs, FitReach reach = {});
