// The memory ceiling for one walk, from what the system says of its memory
// and of the process's memory cgroups, less what the walk costs beside its
// rows. A handful of small reads into fixed buffers outside the stack, with
// no allocation: it is asked where memory or stack may be short.
// tests/gen_memory_test.cpp runs gen on stand-in files and in real cgroups.
#include "memory.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "cgroups.h"
#include "system_files.h"
#endif

namespace {

constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();

#ifdef _WIN32

std::uint64_t machine_memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : unknown;
}

std::uint64_t free_now() { return machine_memory(); }
std::uint64_t cgroup_room(bool&) { return unknown; }
std::uint64_t address_room() { return unknown; }

#else

using system_files::named_figure;
using system_files::read_text;

std::uint64_t machine_memory() {
  std::uint64_t kb = 0;
  if (named_figure(AT_FDCWD, "/proc/meminfo", "MemAvailable:", kb))
    return std::min(kb, unknown / 2048) * 1024;
  // An older kernel, or no /proc: the physical memory, as a whole.
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && size > 0)
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
  return unknown;
}

std::uint64_t free_now() {
  std::uint64_t kb = 0;
  return named_figure(AT_FDCWD, "/proc/meminfo", "MemFree:", kb)
             ? std::min(kb, unknown / 2048) * 1024
             : unknown;
}

// What the limits on the process's own address space (ulimit -v) and data
// (ulimit -d) leave it, from its sizes in /proc/self/statm: the walk's rows
// are one more mapping, which either limit can refuse however much memory
// the machine has. Unknown where neither is set.
std::uint64_t address_room() {
  rlimit as{}, data{};
  const bool limited_as = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
  const bool limited_data = getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
  if (!limited_as && !limited_data) return unknown;
  // Where /proc/self/statm cannot be read, the limit alone.
  std::uint64_t size = 0, data_size = 0;
  char text[256];
  if (read_text(AT_FDCWD, "/proc/self/statm", text, sizeof text) &&
      statm_pages(text, size, data_size)) {
    const long page = sysconf(_SC_PAGE_SIZE);
    const auto bytes = [&](std::uint64_t pages) {
      return std::min<std::uint64_t>(pages, unknown / 65536) *
             static_cast<std::uint64_t>(page > 0 ? page : 4096);
    };
    size = bytes(size);
    data_size = bytes(data_size);
  }
  const auto left = [](rlim_t limit, std::uint64_t used) {
    const auto cap = static_cast<std::uint64_t>(limit);
    return cap > used ? cap - used : 0;
  };
  std::uint64_t room = unknown;
  if (limited_as) room = std::min(room, left(as.rlim_cur, size));
  if (limited_data) room = std::min(room, left(data.rlim_cur, data_size));
  return room;
}

#endif

}  // namespace

std::uint64_t walk_room(std::uint64_t free_bytes) {
  if (free_bytes == unknown) return unknown;
  if (free_bytes <= own_memory) return 0;
  // left * 512 / 513, without the product overflowing.
  const std::uint64_t left = free_bytes - own_memory;
  return left / 513 * 512 + left % 513 * 512 / 513;
}

std::uint64_t walk_memory(std::uint64_t row_bytes) {
  return row_bytes + row_bytes / 512 + own_memory;
}

bool statm_pages(const char* text, std::uint64_t& size, std::uint64_t& data) {
  unsigned long long field[6] = {};
  if (std::sscanf(text, "%llu %llu %llu %llu %llu %llu", &field[0], &field[1], &field[2], &field[3],
                  &field[4], &field[5]) != 6)
    return false;
  size = field[0];
  data = field[5];
  return true;
}

namespace {
bool limit_unread = false;  // by the last reading of the ceiling
}  // namespace

std::uint64_t memory_ceiling() {
  const std::uint64_t group = cgroup_room(limit_unread);
  return walk_room(std::min({machine_memory(), group, address_room()}));
}

bool memory_limit_unread() { return limit_unread; }

std::uint64_t memory_free() { return free_now(); }

MemoryVerdict memory_verdict(std::int64_t rows, std::uint64_t (*ceiling)()) {
  MemoryVerdict verdict;
  if (rows > 0) verdict.needed = static_cast<std::uint64_t>(rows) * bytes_per_row;
  // Read for each walk large enough to be refused on it, as a limit may
  // change between tests; a smaller walk is never refused.
  if (needs_room(rows)) verdict.available = ceiling();
  verdict.fits = rows <= 0 || fits(rows, verdict.available);
  return verdict;
}
