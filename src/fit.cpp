// gen-plan --fit's search: the reachable target whose forecast is the
// longest within a time. Each row's cells are searched by galloping and
// bisection, and rows along the band's columns, so that a walk of 10^9 rows
// costs a few dozen counts; tests/fit_test.cpp checks the choice against
// every target of random small grids.
//
// Why bisection finds what a scan would: count_paths from (x, y) to a cell
// is the paths into that cell, whatever the target's row. In a row they
// never fall from left to right (a cell adds what walks in from its left),
// and numbered from the leftmost cell that paths reach in each row, they
// never fall from a row to the next at the same number (the cell is entered
// from the cell of that number above, or the one right of it). So, as
// forecasts grow with the work of a walk, the cells within the time form a
// staircase: in each row a run from the leftmost cell, and in each column a
// run of rows from the start. Its corners are where the longest forecast
// lies. The search walks them: from the last row whose leftmost cell fits,
// the row's last cell that fits, then up the next column to the last row
// where that one fits, and so on to the start row. Where a row holds fewer
// cells than the column (a row's end, below row 0 where the band narrows)
// the column is held at the row's end, which the rule does not cover; so
// the rows nearest the last one are searched in full as well, which on a
// grid of a few dozen rows is every row.
#include "fit.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <vector>

#include "band_count.h"
#include "bisection.h"
#include "paths.h"
#include "wording.h"

namespace {

constexpr std::int64_t last_row = std::numeric_limits<std::int32_t>::max();

// The last v in [lo, hi] where `holds` does, given that it holds at lo and
// holds on a run of values from lo: galloping out from lo, then halving. The
// probes stay within twice the answer's distance from lo.
template <typename Holds>
std::int64_t last_from(std::int64_t lo, std::int64_t hi, Holds holds) {
  std::int64_t good = lo, bad = hi + 1;
  for (std::int64_t step = 1; good < hi;) {
    const std::int64_t probe = hi - good <= step ? hi : good + step;
    if (!holds(probe)) {
      bad = probe;
      break;
    }
    good = probe;
    step *= 2;
  }
  // The last between good, where it holds, and bad, where it does not.
  return last_within(good, bad - 1, holds);
}

// The same, galloping in from hi, where the answer is likely near it.
template <typename Holds>
std::int64_t last_near(std::int64_t lo, std::int64_t hi, Holds holds) {
  std::int64_t good = lo, bad = hi + 1;
  for (std::int64_t step = 0; bad - 1 > good;) {
    const std::int64_t probe = bad - 1 - good <= step ? good : bad - 1 - step;
    if (probe == good) break;
    if (holds(probe)) {
      good = probe;
      break;
    }
    bad = probe;
    step = step == 0 ? 1 : 2 * step;
  }
  // The last between good, where it holds, and bad, where it does not.
  return last_within(good, bad - 1, holds);
}

std::uint64_t apart(long long u, long long v) {
  return u > v ? static_cast<std::uint64_t>(u) - static_cast<std::uint64_t>(v)
               : static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(u);
}

class Search {
 public:
  Search(const TestValues& test, double budget, const Costs& costs)
      : test_(test), x_(test.x()), y_(test.y()), budget_(budget), costs_(costs), c0_(test.c) {}

  // The test with its target at (p, t).
  TestValues to(std::int64_t p, std::int64_t t) const {
    TestValues moved = test_;
    moved.c = p;
    moved.d = t;
    return moved;
  }

  Forecast at(std::int64_t p, std::int64_t t) {
    ++counts_;
    return forecast(count_work(to(p, t)), costs_);
  }
  bool within(const Forecast& f) {
    const bool in = !f.at_least && f.seconds <= budget_;
    over_ = over_ || !in;
    return in;
  }
  bool fits_at(std::int64_t p, std::int64_t t) { return within(at(p, t)); }

  // Whether any cell of row t is reachable: its last one is, if any is.
  bool reachable(std::int64_t t) const { return walk_rows(to(end(t), t)) > 0; }
  std::int64_t end(std::int64_t t) const { return row_end(test_.n, static_cast<std::int32_t>(t)); }
  // The first reachable cell of a reachable row t.
  std::int64_t first(std::int64_t t) const {
    return leftmost(x_, y_, static_cast<std::int32_t>(t));
  }
  // Cell j of row t counted from its first, held at the row's end.
  std::int64_t column(std::int64_t j, std::int64_t t) const {
    return std::min(first(t) + j, end(t));
  }

  // Row t's last cell within the time, from cell p on (p - 1 where p is
  // over it); the cells of its forecast are weighed as candidates.
  std::int64_t row(std::int64_t t, std::int64_t p) {
    // A row is searched once: the staircase comes back to rows searched in
    // full, and its last cell does not depend on where the search began.
    if (const auto known = rows_.find(t); known != rows_.end())
      return known->second.last >= p ? known->second.last : p - 1;
    if (!fits_at(p, t)) return p - 1;
    const std::int64_t last = last_from(p, end(t), [&](std::int64_t q) { return fits_at(q, t); });
    const double seconds = at(last, t).seconds;
    rows_[t] = {last, seconds};
    if (seconds < best_ && found_) return last;
    // The cells of the row with this forecast run from the first whose
    // forecast reaches it, which may lie left of p; mostly it is last alone.
    const std::int64_t start = first(t);
    std::int64_t from = last;
    if (last > start && at(last - 1, t).seconds >= seconds)
      from = at(start, t).seconds >= seconds ? start : last_from(start, last, [&](std::int64_t q) {
                                                         return at(q, t).seconds < seconds;
                                                       }) + 1;
    weigh(seconds, std::clamp<long long>(c0_, from, last), t);
    return last;
  }

  void weigh(double seconds, std::int64_t p, std::int64_t t) {
    // Of equal forecasts, the earlier row (the smaller walk), then the
    // position nearest the given target's, then the one further left.
    const auto nearer = [&] {
      if (t != d_) return t < d_;
      const std::uint64_t cells = apart(p, c0_), best_cells = apart(c_, c0_);
      return cells != best_cells ? cells < best_cells : p < c_;
    };
    if (!found_ || seconds > best_ || (seconds == best_ && nearer())) {
      found_ = true;
      best_ = seconds;
      c_ = p;
      d_ = t;
    }
  }

  // The rows from `from` to `to` whose last cell within the time is the
  // j-th from their first, as the staircase passes them.
  struct Segment {
    std::int64_t j, from, to;
  };
  std::vector<Segment> segments_;

  // Of the targets whose forecasts read as the longest's, to two figures,
  // the one in the earliest row: the smaller walk, whose memory may have to
  // be freed first. A row holds one where its last cell within the time
  // does; along a segment of the staircase that cell's forecast never falls
  // from a row to the next, so the first such row is found by bisection.
  void prefer_fewer_rows() {
    if (!found_) return;
    const double best = best_;
    const auto short_of = [&](double seconds) { return !reads_alike(seconds, best); };
    std::int64_t earliest = d_;
    for (const auto& [t, searched] : rows_) {
      if (t >= earliest) break;
      if (!short_of(searched.seconds)) earliest = t;
    }
    for (const Segment& g : segments_) {
      const std::int64_t to = std::min(g.to, earliest - 1);
      const auto cell_short = [&](std::int64_t u) {
        return short_of(at(column(g.j, u), u).seconds);
      };
      if (g.from > to || cell_short(to)) continue;
      earliest = cell_short(g.from) ? last_from(g.from, to, cell_short) + 1 : g.from;
    }
    if (earliest == d_) return;
    rows_.erase(earliest);
    found_ = false;
    row(earliest, first(earliest));
  }

  long counts_ = 0;  // forecasts made so far

 private:
  // Each row searched: its last cell within the time, and that cell's
  // forecast.
  struct Searched {
    std::int64_t last;
    double seconds;
  };
  std::map<std::int64_t, Searched> rows_;

 public:
  bool found_ = false;
  bool over_ = false;  // some cell's forecast is over the time
  double best_ = 0;
  std::int64_t c_ = 0, d_ = 0;

 private:
  const TestValues test_;
  std::int32_t x_;
  std::int64_t y_;
  double budget_;
  const Costs& costs_;
  long long c0_;
};

}  // namespace

Fitted fit_target(const TestValues& test, double budget, const Costs& costs, std::uint64_t room,
                  FitReach reach) {
  const std::int32_t x = test.x(), y = test.y();
  Fitted out;
  Search s(test, budget, costs);
  if (!s.reachable(y) || x < s.first(y)) return out;
  out.reachable = true;
  out.shortest = s.at(x, y);
  if (!s.within(out.shortest)) return out;

  // Rows with a reachable cell run from the start's on, until paths die out;
  // of those, the walk must fit in memory as gen lays it out.
  const std::int64_t reached =
      last_from(y, last_row, [&](std::int64_t t) { return s.reachable(t); });
  const std::int64_t kept =
      last_from(y, reached, [&](std::int64_t t) { return fits(t - y + 1, room); });
  // The leftmost cell's paths never fall from a row to the next, nor does
  // its walk's length: the rows whose cheapest target fits run from the start.
  const std::int64_t last =
      last_from(y, kept, [&](std::int64_t t) { return s.fits_at(s.first(t), t); });

  // The rows nearest the last, in full.
  const auto began = std::chrono::steady_clock::now();
  const auto more = [&] {
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - began;
    return s.counts_ < reach.counts && spent.count() < reach.seconds;
  };
  for (std::int64_t t = last; t >= y && t > last - reach.rows && more(); --t)
    if (s.fits_at(s.first(t), t)) s.row(t, s.first(t));

  // The staircase, from the last row up: each step is a segment of rows
  // whose last cell within the time is in one column.
  std::int64_t t = last;
  std::int64_t j = s.row(t, s.first(t)) - s.first(t);
  bool whole = t == y;  // every row from the start's was passed
  for (int corner = 0; corner < reach.corners && t > y && more(); ++corner) {
    const std::int64_t below = t;
    ++j;
    const auto fits_column = [&](std::int64_t u) { return s.fits_at(s.column(j, u), u); };
    if (!fits_column(y)) {
      s.segments_.push_back({j - 1, y, below});
      whole = true;
      break;
    }
    t = last_near(y, t - 1, fits_column);
    s.segments_.push_back({j - 1, t + 1, below});
    j = s.row(t, s.column(j, t)) - s.first(t);
    whole = t == y;
  }
  s.prefer_fewer_rows();

  out.found = s.found_;
  out.longest = s.found_ && !s.over_ && whole && kept == reached;
  out.c = s.c_;
  out.d = s.d_;
  out.work = count_work(s.to(out.c, out.d));
  out.time = forecast(out.work, costs);
  return out;
}
