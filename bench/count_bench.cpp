// Time of the path counter beside the literal one-call-per-cell recursion
// of tests/reference.h, on the grids of the speed table in bench/README.md.
// Run through bench/run.sh; a measurement, not a test.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "paths.h"
#include "reference.h"

namespace {

// A grid and its true number of paths. The counter answers modulo 2^32, so
// the run checks the answer against the low 32 bits and reports the true
// number: 6,624,201,824 paths, not the 2,329,234,528 the answer's bits hold.
struct Grid {
  long long n, a, b, c, d;
  std::uint64_t paths;
};

using Counter = std::int32_t (*)(const TestValues&);

// The count as gen walks it, with no ceiling on its rows.
std::int32_t walked(const TestValues& test) { return walk_paths(test, no_ceiling); }

void count(benchmark::State& state, Grid grid, Counter counter) {
  const TestValues test{grid.n, 0, grid.a, grid.b, grid.c, grid.d};
  std::int32_t answer = 0;
  for (auto _ : state) {
    answer = counter(test);
    benchmark::DoNotOptimize(answer);
  }
  if (static_cast<std::uint32_t>(answer) != static_cast<std::uint32_t>(grid.paths))
    state.SkipWithError("the answer is not the number of paths modulo 2^32");
  // The grid as bench/run.sh prints it: n a b c d, then the true paths.
  state.SetLabel(std::to_string(grid.n) + " " + std::to_string(grid.a) + " " +
                 std::to_string(grid.b) + " " + std::to_string(grid.c) + " " +
                 std::to_string(grid.d) + " " + std::to_string(grid.paths));
  state.counters["paths"] = static_cast<double>(grid.paths);
  state.counters["paths/s"] = benchmark::Counter(static_cast<double>(grid.paths),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

constexpr Grid wide{20, 1, 1, 10, 8, 1725372};
constexpr Grid middle{10, 1, 1, 5, 10, 755466};
constexpr Grid narrow{3, 1, 1, 2, 16, 1736030};
constexpr Grid narrow_deep{3, 1, 1, 2, 20, 66573420};
constexpr Grid sparse{1000, 1, 1, 1, 3, 2};
constexpr Grid wide_deep{20, 1, 1, 10, 12, 587088068};
constexpr Grid two_long_rows{10000000, 1, 1, 9999999, 2, 19999998};
constexpr Grid four_wide_deep{4, 1, 1, 2, 20, 603630884};
constexpr Grid seven_wide{7, 1, 1, 6, 14, 186246302};
constexpr Grid seven_wide_deep{7, 6, 1, 6, 22, 6624201824};
// Target rows 2^31 - 1 away, which no path from these starts gets near.
constexpr Grid dead_start{7, 9, -4, 6, 2147483647, 0};
constexpr Grid dying_paths{5, 1, -2147483648LL, 1, 2147483647, 0};
constexpr Grid position_zero{6, 0, 0, 1, 2147483647, 0};
constexpr Grid wide_row_number{4, 3, -4294967301LL, 2, 2147483647, 0};

#define SIDE_BY_SIDE(grid)                                                            \
  BENCHMARK_CAPTURE(count, fast_##grid, grid, walked)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(count, literal_##grid, grid, reference)                           \
      ->Unit(benchmark::kMillisecond)                                                 \
      ->Iterations(1)

// In the order of the table in bench/README.md. The literal recursion
// would take half an hour on wide_deep and hours on seven_wide_deep, and on
// two long rows it would need a stack frame per cell.
#define FAST_ONLY(grid) \
  BENCHMARK_CAPTURE(count, fast_##grid, grid, walked)->Unit(benchmark::kMillisecond)

SIDE_BY_SIDE(wide);
SIDE_BY_SIDE(middle);
SIDE_BY_SIDE(narrow);
SIDE_BY_SIDE(narrow_deep);
SIDE_BY_SIDE(four_wide_deep);
SIDE_BY_SIDE(seven_wide);
FAST_ONLY(seven_wide_deep)->Iterations(1);
SIDE_BY_SIDE(sparse);
FAST_ONLY(wide_deep);
FAST_ONLY(two_long_rows);
SIDE_BY_SIDE(dead_start);
SIDE_BY_SIDE(dying_paths);
SIDE_BY_SIDE(position_zero);
SIDE_BY_SIDE(wide_row_number);

}  // namespace

BENCHMARK_MAIN();
