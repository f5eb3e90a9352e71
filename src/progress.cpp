// The watcher's figures for a walk under way: gen's CPU time over the
// forecast's for the percent, what is left of it over gen's share of a core
// for the time left, worded as gen-plan words its times. A few strings a
// line; tests/watch_test.cpp checks them on stand-in samples.
#include "progress.h"

#include <algorithm>
#include <cmath>

#include "wording.h"

void CoreShare::add(double wall, double cpu) {
  samples_.push_back({wall, cpu});
  // The oldest sample kept is the last one at least share_span old, so the
  // span never falls below it once reached.
  while (samples_.size() > 2 && wall - samples_[1].wall >= share_span) samples_.pop_front();
}

bool CoreShare::known() const {
  return samples_.size() >= 2 && samples_.back().wall - samples_.front().wall >= 1;
}

double CoreShare::share() const {
  if (!known()) return 1;
  const double wall = samples_.back().wall - samples_.front().wall;
  const double cpu = samples_.back().cpu - samples_.front().cpu;
  // A share over one is the clocks' grain; none at all (gen stopped, or
  // waiting) would make every wait endless: a twentieth stands for it.
  return std::clamp(cpu / wall, 0.05, 1.0);
}

int Progress::percent() const {
  if (!(foreseen > 0)) return 99;
  return std::min(99, static_cast<int>(std::floor(100 * spent / foreseen)));
}

double Progress::left() const { return std::max(foreseen - spent, 0.0) / share; }

std::string took_text(double seconds) {
  const std::string text = time_text(std::max(seconds, 0.0), false);
  return text.starts_with("about ") ? text.substr(6) : text;
}

namespace {

std::string figures(const Progress& p) {
  if (p.past())
    return "longer than foreseen: " + took_text(p.elapsed) + " so far, " +
           time_text(p.foreseen_wall(), false) + " foreseen";
  return std::to_string(p.percent()) + " %, " + took_text(p.elapsed) + " so far, " +
         time_text(p.left(), false) + " left";
}

}  // namespace

std::string progress_line(int test, const Progress& p) {
  return "test " + std::to_string(test) + ": " + figures(p);
}

std::string bar_line(int test, const Progress& p, int width) {
  const int done = p.past() ? width : p.percent() * width / 100;
  return "test " + std::to_string(test) + ": [" + std::string(static_cast<std::size_t>(done), '#') +
         std::string(static_cast<std::size_t>(width - done), '-') + "] " + figures(p);
}

std::string fitted_line(int test, const Progress& p, int columns) {
  const std::size_t room = static_cast<std::size_t>(std::max(columns - 1, 1));
  const std::string full = progress_line(test, p);
  // The bar's brackets and the space after them take 3 more.
  const long bar = std::min(20L, static_cast<long>(room) - static_cast<long>(full.size()) - 3);
  if (bar >= 5) return bar_line(test, p, static_cast<int>(bar));
  if (full.size() <= room) return full;
  const std::string brief =
      p.past() ? "longer than foreseen: " + took_text(p.elapsed) + " so far"
               : std::to_string(p.percent()) + " %, " + time_text(p.left(), false) + " left";
  return ("test " + std::to_string(test) + ": " + brief).substr(0, room);
}
