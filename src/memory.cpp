// The memory ceiling for one walk, from what the system says of its memory
// and of the process's memory cgroups. A handful of small reads into fixed
// buffers, with no allocation: it is asked where memory may be short.
// tests/gen_test.cpp runs gen on stand-in files and in a real cgroup.
#include "memory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();

#ifdef _WIN32

std::uint64_t machine_memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : unknown;
}

std::uint64_t cgroup_room() { return unknown; }

#else

// The start of a small file, as a C string; false where it cannot be read
// (missing, a folder, no permission).
bool read_text(const char* path, char* text, std::size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  ssize_t part = 0;
  while (got + 1 < size && (part = read(fd, text + got, size - 1 - got)) > 0)
    got += static_cast<std::size_t>(part);
  close(fd);
  text[got] = '\0';
  return part >= 0;
}

// A cgroup's memory figure: bytes, or "max" for none. False where the file
// is missing or holds neither.
bool read_bytes(const char* path, std::uint64_t& bytes) {
  char text[64];
  if (!read_text(path, text, sizeof text)) return false;
  if (std::strncmp(text, "max", 3) == 0) {
    bytes = unknown;
    return true;
  }
  char* end = nullptr;
  bytes = std::strtoull(text, &end, 10);
  return end != text && text[0] != '-';
}

// Calls each(line) for each line of text, without its line end.
template <typename Each>
void each_line(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    each(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The figure on the line of a small file that opens with `name` and white
// space: "MemAvailable:   23456789 kB" in /proc/meminfo, "inactive_file
// 123456" in memory.stat. False where the file cannot be read or holds no
// such line.
bool named_figure(const char* path, std::string_view name, std::uint64_t& value) {
  char text[8192];
  bool found = false;
  if (read_text(path, text, sizeof text))
    each_line(text, [&](std::string_view line) {
      if (!line.starts_with(name)) return;
      line.remove_prefix(name.size());
      const std::size_t figure = line.find_first_not_of(" \t");
      if (figure == 0 || figure == line.npos) return;
      const char* last = line.data() + line.size();
      found = std::from_chars(line.data() + figure, last, value).ec == std::errc{} || found;
    });
  return found;
}

std::uint64_t machine_memory() {
  std::uint64_t kb = 0;
  if (named_figure("/proc/meminfo", "MemAvailable:", kb))
    return std::min(kb, unknown / 2048) * 1024;
  // An older kernel, or no /proc: the physical memory, as a whole.
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && size > 0)
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
  return unknown;
}

// Where each hierarchy is mounted, its files for the limit and the use, and
// the line of memory.stat that counts the group's inactive file cache.
struct Hierarchy {
  const char* root;
  const char* limit;
  const char* usage;
  std::string_view inactive;
};
constexpr Hierarchy v2{"/sys/fs/cgroup", "memory.max", "memory.current", "inactive_file"};
constexpr Hierarchy v1{"/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
                       "total_inactive_file"};

// The group's inactive file cache in bytes, from its memory.stat; 0 where
// that cannot be read. The kernel drops this cache before it would end a
// process for want of memory, so it is room, as container tools count it.
std::uint64_t inactive_cache(const char* path, std::string_view name) {
  std::uint64_t bytes = 0;
  return named_figure(path, name, bytes) ? bytes : 0;
}

// The room left by the group at `group` (as /proc/self/cgroup names it) and
// by each group above it, up to the hierarchy's root. In a container the
// process's own group is that root, and the path named may not exist below
// it: such levels are passed over.
std::uint64_t room_in(const Hierarchy& h, std::string_view group) {
  char dir[4096];
  const std::string_view root = h.root;
  // A path the system could not open: its levels that fit are read.
  while (root.size() + group.size() >= sizeof dir) {
    const std::size_t cut = group.rfind('/', sizeof dir - root.size() - 1);
    group = group.substr(0, cut == group.npos ? 0 : cut);
  }
  std::memcpy(dir, root.data(), root.size());
  std::memcpy(dir + root.size(), group.data(), group.size());
  std::string_view level(dir, root.size() + group.size());
  std::uint64_t room = unknown;
  for (;;) {
    while (level.size() > root.size() && level.back() == '/') level.remove_suffix(1);
    char file[sizeof dir + 32];
    const int size = static_cast<int>(level.size());
    std::uint64_t limit = 0, usage = 0;
    std::snprintf(file, sizeof file, "%.*s/%s", size, level.data(), h.limit);
    if (read_bytes(file, limit) && limit != unknown) {
      std::snprintf(file, sizeof file, "%.*s/%s", size, level.data(), h.usage);
      if (!read_bytes(file, usage)) usage = 0;
      std::snprintf(file, sizeof file, "%.*s/memory.stat", size, level.data());
      usage -= std::min(usage, inactive_cache(file, h.inactive));
      room = std::min(room, limit - std::min(usage, limit));
    }
    if (level.size() == root.size()) return room;
    level.remove_suffix(level.size() - std::max(level.rfind('/'), root.size()));
  }
}

// Whether a comma-separated list of controllers names the memory one.
bool names_memory(std::string_view controllers) {
  for (std::size_t at = 0; at <= controllers.size();) {
    const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
    if (controllers.substr(at, comma - at) == "memory") return true;
    at = comma + 1;
  }
  return false;
}

// Lines of /proc/self/cgroup: "0::PATH" for the unified hierarchy (v2), and
// "ID:CONTROLLERS:PATH" for each of v1's, the memory controller among them.
std::uint64_t cgroup_room() {
  char buffer[8192];
  if (!read_text("/proc/self/cgroup", buffer, sizeof buffer)) return unknown;
  std::uint64_t room = unknown;
  each_line(buffer, [&](std::string_view line) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == line.npos ? line.npos : line.find(':', first + 1);
    if (second == line.npos) return;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view group = line.substr(second + 1);
    if (controllers.empty())
      room = std::min(room, room_in(v2, group));
    else if (names_memory(controllers))
      room = std::min(room, room_in(v1, group));
  });
  return room;
}

#endif

}  // namespace

std::uint64_t memory_ceiling() { return std::min(machine_memory(), cgroup_room()); }
