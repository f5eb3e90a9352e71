// How gen-plan writes its figures: counts with commas, times and sizes to
// two figures in the unit that reads best, and the run's last line. A few
// string operations; tests/wording_test.cpp checks them to the word.
#include "wording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "memory.h"
#include "paths.h"

namespace {

// v to two significant figures, rounded, or down where the figure is a
// bound.
double two_figures(double v, bool down) {
  if (v <= 0) return 0;
  const double scale = std::pow(10.0, std::floor(std::log10(v)) - 1);
  const double units = v / scale;
  return (down ? std::floor(units * (1 + 1e-12)) : std::round(units)) * scale;
}

// A figure as written: whole numbers with commas, smaller ones with the
// decimals two figures need.
std::string decimal_text(double v) {
  // No logarithm of none: "0 bytes available" where no memory is left.
  if (v == 0) return "0";
  if (v >= 10) return with_commas(static_cast<std::uint64_t>(std::llround(v)));
  const int decimals = v >= 1 ? 1 : std::max(1, 1 - static_cast<int>(std::floor(std::log10(v))));
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string of(double v, const char* one, const char* many) {
  return decimal_text(v) + " " + (decimal_text(v) == "1" ? one : many);
}

std::string whole_and_part(long long whole, long long per, const char* big, const char* small) {
  std::string s = std::to_string(whole / per);
  s += ' ';
  s += big;
  if (whole % per != 0) {
    s += ' ';
    s += std::to_string(whole % per);
    s += ' ';
    s += small;
  }
  return s;
}

constexpr double day = 86400, year = 365.25 * day;

}  // namespace

std::string with_commas(std::uint64_t v) {
  std::string digits = std::to_string(v), text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string paths_text(std::uint64_t paths) {
  if (paths > many_paths) return "more than 10^15 paths";
  return with_commas(paths) + (paths == 1 ? " path" : " paths");
}

std::string time_text(double seconds, bool at_least) {
  if (at_least) return "more than " + of(two_figures(seconds / day, true), "day", "days");
  if (seconds < 1e-3) return "under 1 ms";
  // Each unit holds what rounds below the next one.
  const double ms = two_figures(seconds * 1e3, false);
  if (ms < 1000) return "about " + decimal_text(ms) + " ms";
  const double s = two_figures(seconds, false);
  if (s < 60) return "about " + decimal_text(s) + " s";
  if (s < 3600) return "about " + whole_and_part(std::llround(s), 60, "min", "s");
  // Just under an hour rounds to 3600 s but to 59 minutes: an hour, then.
  const double min = std::max(two_figures(seconds / 60, false), 60.0);
  // From 10 h on, two figures are whole hours: minutes would step by 100.
  const double h = two_figures(seconds / 3600, false);
  if (seconds < day && h >= 10 && h <= 24) return "about " + decimal_text(h) + " h";
  if (seconds < day && min < 24 * 60)
    return "about " + whole_and_part(std::llround(min), 60, "h", "min");
  const double days = two_figures(seconds / day, false);
  if (days < 365) return "about " + of(days, "day", "days");
  return "about " + of(two_figures(seconds / year, false), "year", "years");
}

bool reads_alike(double seconds, double other) {
  return two_figures(seconds, false) == two_figures(other, false);
}

std::string bytes_text(std::uint64_t bytes) {
  const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  double v = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (two_figures(v, false) >= 1000 && unit + 1 < std::size(units)) {
    v /= 1000;
    ++unit;
  }
  if (bytes == 1) return "1 byte";
  return decimal_text(two_figures(v, false)) + " " + units[unit];
}

std::string memory_text(std::int64_t rows, std::uint64_t free_bytes) {
  const std::uint64_t bytes = rows > 0 ? static_cast<std::uint64_t>(rows) * bytes_per_row : 0;
  if (bytes < 100'000'000) return "";
  std::string text = ", " + bytes_text(bytes) + " of rows";
  // Past what is free, the kernel gives back cache page by page as the walk
  // touches its rows, which took gen two to three times as long here.
  if (bytes > walk_room(free_bytes)) {
    const std::uint64_t needed = walk_memory(bytes);
    text += ", " + bytes_text(needed - std::min(needed, free_bytes)) +
            " more than is free now (the system frees it first, which takes gen longer)";
  }
  return text;
}

namespace {

// "test 36" or "tests 36, 39".
std::string tests(const std::vector<int>& list) {
  std::string text = list.size() == 1 ? "test " : "tests ";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(list[i]);
  }
  return text;
}

}  // namespace

void RunTotal::add(const Forecast& time) {
  seconds_ += time.seconds;
  at_least_ = at_least_ || time.at_least;
}

std::string RunTotal::line() const {
  std::string text = "all five tests: " + time_text(seconds_, at_least_);
  std::string left_out;
  if (!refused_.empty()) left_out = tests(refused_) + ", which gen will refuse";
  if (!untimed_.empty())
    left_out += (left_out.empty() ? "" : ", and ") + tests(untimed_) + ", which could not be timed";
  if (!left_out.empty()) text += ", without " + left_out;
  return text;
}

std::string test_figures(int test, const Work& work, const MemoryVerdict& memory,
                         const std::optional<Costs>& costs, RunTotal& total,
                         std::uint64_t (*free_now)()) {
  std::string text = paths_text(work.paths) + ", ";
  if (!memory.fits) {
    total.refused(test);
    return text + "not enough memory to walk " +
           with_commas(static_cast<std::uint64_t>(work.rows)) + " rows (" +
           bytes_text(memory.needed) + " needed, " + bytes_text(memory.available) + " available)";
  }
  if (!costs) {
    total.untimed(test);
    return text + "not timed: not enough memory to time a walk here";
  }
  const Forecast time = forecast(work, *costs);
  total.add(time);
  return text + time_text(time.seconds, time.at_least) +
         memory_text(work.rows, needs_room(work.rows) ? free_now() : no_ceiling);
}
