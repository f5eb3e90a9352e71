// The caps a test puts on a process, as far as the build allows them: an
// address-space cap, so that a counter that reserves memory for rows no path
// enters fails at once instead of filling the machine, and how many file
// descriptors a sanitized program needs beside its own.
#pragma once

// AddressSanitizer reserves terabytes of shadow memory up front, so no
// address-space cap fits it; Windows has no such limit. There the cap does
// nothing, and address_space_limited says so. UBSan alone reserves none.
#if defined(__SANITIZE_ADDRESS__)
#define GEN_TEST_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEN_TEST_SHADOW_MEMORY 1
#endif
#endif

#if __has_include(<sys/resource.h>) && !defined(GEN_TEST_SHADOW_MEMORY)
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

// Every sanitizer's runtime (AddressSanitizer, UBSan, alone or together,
// GCC's or Clang's) defines this, and no other build has it. GCC gives UBSan
// no macro to tell it by, so the program asks at run time. The runtimes test
// whether memory can be read by writing it to a pipe of their own, as UBSan
// does for each object whose type it checks: two descriptors beside the
// program's own.
#if defined(__GNUC__) && !defined(_WIN32)
extern "C" void __sanitizer_set_report_path(const char*) __attribute__((weak));
inline int sanitizer_descriptors() { return &__sanitizer_set_report_path != nullptr ? 2 : 0; }
#else
inline int sanitizer_descriptors() { return 0; }
#endif
