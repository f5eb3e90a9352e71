// A cap on the address space of a test process, so that a counter that
// reserves memory for rows no path enters fails at once instead of filling
// the machine. Sanitizer builds reserve terabytes of shadow memory up front,
// and Windows has no such limit: there it does nothing, and
// address_space_limited says so.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define GEN_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEN_TEST_SANITIZED 1
#endif
#endif

#if __has_include(<sys/resource.h>) && !defined(GEN_TEST_SANITIZED)
#include <sys/resource.h>

constexpr bool address_space_limited = true;
inline void limit_address_space(unsigned long long bytes) {
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}
#else
constexpr bool address_space_limited = false;
inline void limit_address_space(unsigned long long) {}
#endif
