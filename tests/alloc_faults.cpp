// Loaded into gen by gen_test (LD_PRELOAD, Linux only, builds without a
// sanitizer, whose allocators this would bypass): with GEN_FAULT=alloc=N,
// malloc fails from its Nth call on, counted from the start of the process,
// as memory running out at that point; with alloc-once=N, the Nth call
// alone fails, as one large request would; with alloc-throw=SIZE
// (alloc-throw-int=SIZE), the first request of more than SIZE bytes throws
// a std::logic_error (an int), as a fault of the program's own that no
// handler takes would. A library of its own, as a malloc that is there at
// all would stand in for a sanitizer's.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// glibc's own allocator, under the name it exports for this: dlsym may
// allocate, so it cannot find the next malloc.
extern "C" void* __libc_malloc(std::size_t size);

namespace {

// Out of line, as a fault deep in the program would throw: the exception
// unwinds out of malloc and operator new to the program's handlers, and one
// that no handler takes ends the run by std::terminate, with it in flight.
[[noreturn]] __attribute__((noinline)) void planted_fault(bool as_int) {
  if (as_int) throw 7;
  throw std::logic_error("a fault planted in malloc");
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
  static long calls = 0;
  static bool once = false, thrown = false, as_int = false;
  static std::size_t over = 0;
  static const long failing = [] {
    const char* wanted = std::getenv("GEN_FAULT");
    long from = 0;
    if (wanted == nullptr) return 0L;
    if (std::sscanf(wanted, "alloc-throw=%zu", &over) == 1) return 0L;
    if (std::sscanf(wanted, "alloc-throw-int=%zu", &over) == 1) {
      as_int = true;
      return 0L;
    }
    if (std::sscanf(wanted, "alloc-once=%ld", &from) == 1) {
      once = true;
      return from;
    }
    return std::sscanf(wanted, "alloc=%ld", &from) == 1 ? from : 0L;
  }();
  // Once: the exception itself is allocated by malloc.
  if (over > 0 && size > over && !thrown) {
    thrown = true;
    planted_fault(as_int);
  }
  if (failing > 0 && (once ? ++calls == failing : ++calls >= failing)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
