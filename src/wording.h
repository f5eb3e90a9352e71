// How gen-plan writes its figures, and its last line: the tests' forecasts
// added up, and which tests the figure leaves out and why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "band_count.h"
#include "memory.h"
#include "timing.h"

// "178 paths", "1 path", "more than 10^15 paths"; "under 1 ms", "about 50
// s", "about 1 min 20 s", "more than 11 days"; "34 GB".
std::string paths_text(std::uint64_t paths);
std::string time_text(double seconds, bool at_least);
// Whether two times read the same to two significant figures, as the lines
// give them.
bool reads_alike(double seconds, double other);
std::string bytes_text(std::uint64_t bytes);
// What a walk over `rows` rows names of its memory, where its rows take 100
// MB or more: ", 4 GB of rows", and where that is more than `free_bytes`
// (the memory free now, without the cache the system would give back), how
// much more.
std::string memory_text(std::int64_t rows, std::uint64_t free_bytes);
// 1234567 as "1,234,567".
std::string with_commas(std::uint64_t v);

class RunTotal {
 public:
  // A test's forecast, added to the run's.
  void add(const Forecast& time);
  // A test left out: gen will refuse its walk for memory, or it could not
  // be timed here.
  void refused(int test) { refused_.push_back(test); }
  void untimed(int test) { untimed_.push_back(test); }

  // "all five tests: about 30 s, without test 39, which gen will refuse";
  // past 10^15 paths in any test, "more than N days".
  std::string line() const;

 private:
  double seconds_ = 0;
  bool at_least_ = false;
  std::vector<int> refused_, untimed_;
};

// A test's figures as its line ends them, from its walk's work as the count
// gives it, gen's memory verdict on the walk and f's costs here (none where
// they could not be timed): "178 paths, about 2 ms", or why the walk has no
// time; the test's part goes into `total`. The memory free now is read
// (`free_now`) only for a walk timed that is large enough to be refused.
std::string test_figures(int test, const Work& work, const MemoryVerdict& memory,
                         const std::optional<Costs>& costs, RunTotal& total,
                         std::uint64_t (*free_now)() = memory_free);
