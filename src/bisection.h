// Bisection over 64-bit integers: the last value of a range at which a
// condition holds, where it holds on a run from the range's start. A probe
// a halving, at most 64; tests/fit_test.cpp checks it at the edges.
#pragma once

#include <cstdint>

// The last v in [lo, hi] at which `holds` does, given lo <= hi, that it
// holds at lo (which is never probed) and that it holds on a run of values
// from lo. Each probe is the upper middle of what is left, lo + ceil((hi -
// lo) / 2), after which lo moves up to it or hi down to one below it; the
// probes lie in (lo, hi], none twice. Any lo <= hi of 64 bits, the whole
// range included.
template <typename Holds>
constexpr std::int64_t last_within(std::int64_t lo, std::int64_t hi, Holds&& holds) {
  while (lo < hi) {
    // hi - lo may not fit in 64 signed bits; unsigned, it wraps back.
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    const auto mid =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + span / 2 + span % 2);
    if (holds(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}
