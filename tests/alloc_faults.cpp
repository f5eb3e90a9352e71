// Loaded into gen by gen_test (LD_PRELOAD, Linux only, builds without a
// sanitizer, whose allocators this would bypass): with GEN_FAULT=alloc=N,
// malloc fails from its Nth call on, counted from the start of the process,
// as memory running out at that point; with alloc-once=N, the Nth call
// alone fails, as one large request would. A library of its own, as a malloc
// that is there at all would stand in for a sanitizer's.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// glibc's own allocator, under the name it exports for this: dlsym may
// allocate, so it cannot find the next malloc.
extern "C" void* __libc_malloc(std::size_t size);

extern "C" void* malloc(std::size_t size) {
  static long calls = 0;
  static bool once = false;
  static const long failing = [] {
    const char* wanted = std::getenv("GEN_FAULT");
    long from = 0;
    if (wanted != nullptr && std::sscanf(wanted, "alloc-once=%ld", &from) == 1) {
      once = true;
      return from;
    }
    return wanted != nullptr && std::sscanf(wanted, "alloc=%ld", &from) == 1 ? from : 0L;
  }();
  if (failing > 0 && (once ? ++calls == failing : ++calls >= failing)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
