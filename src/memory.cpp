// The memory ceiling for one walk, from what the system says of its memory
// and of the process's memory cgroups, less what the walk costs beside its
// rows. A handful of small reads into fixed buffers outside the stack, with
// no allocation: it is asked where memory or stack may be short.
// tests/gen_memory_test.cpp runs gen on stand-in files and in real cgroups.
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
#include <sys/resource.h>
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

std::uint64_t free_now() { return machine_memory(); }
std::uint64_t cgroup_room() { return unknown; }
std::uint64_t address_room() { return unknown; }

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
// is missing or holds neither (an empty file among them).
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

// Where the lines of a file are read, a block at a time: /proc/self/mountinfo
// may hold thousands of lines, and a small stack (ulimit -s) no large buffer.
char block[8192];

// Calls each(line) for each line of the file at path, without its line end;
// a line longer than the block is passed over. `each` must not read another
// file this way, as the block holds the line. False where the file cannot be
// opened or read.
template <typename Each>
bool each_line_of(const char* path, Each each) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t kept = 0;   // the start of a line whose end is still to come
  bool too_long = false;  // the line at hand overran the block, and is passed over
  ssize_t got = 0;
  while ((got = read(fd, block + kept, sizeof block - kept)) > 0) {
    const std::string_view text(block, kept + static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != text.npos; start = end + 1) {
      if (!too_long) each(text.substr(start, end - start));
      too_long = false;
    }
    kept = text.size() - start;
    if (kept == sizeof block) {
      too_long = true;
      kept = 0;
    }
    std::memmove(block, block + start, kept);
  }
  close(fd);
  if (got == 0 && kept > 0 && !too_long) each(std::string_view(block, kept));
  return got == 0;
}

// The figure on the line of a small file that opens with `name` and white
// space: "MemAvailable:   23456789 kB" in /proc/meminfo, "inactive_file
// 123456" in memory.stat. False where the file cannot be read or holds no
// such line.
bool named_figure(const char* path, std::string_view name, std::uint64_t& value) {
  bool found = false;
  each_line_of(path, [&](std::string_view line) {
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

std::uint64_t free_now() {
  std::uint64_t kb = 0;
  return named_figure("/proc/meminfo", "MemFree:", kb) ? std::min(kb, unknown / 2048) * 1024
                                                       : unknown;
}

// A path of a few thousand characters, kept outside the stack; a group's
// may run past what the system opens, and is then read from a level above.
struct Path {
  char text[sizeof block];
  std::size_t size = 0;
  bool known = false;
  std::string_view view() const { return {text, size}; }
  // False, and nothing kept, where `from` does not fit.
  bool keep(std::string_view from) {
    known = from.size() < sizeof text;
    size = known ? from.size() : 0;
    std::memcpy(text, from.data(), size);
    return known;
  }
};

// A memory hierarchy: its files for the limit and the use, the line of
// memory.stat that counts a group's inactive file cache, and, once found,
// the process's group in it (as /proc/self/cgroup names it), where the
// hierarchy is mounted and which of its groups is the root of that mount.
struct Hierarchy {
  const char* limit;
  const char* usage;
  std::string_view inactive;
  const char* fallback;  // where it is mounted on most systems
  Path group, mount, root;
  bool mount_fits;  // the mount's root is the group or above it
};
Hierarchy v2{"memory.max", "memory.current", "inactive_file", "/sys/fs/cgroup", {}, {}, {}, false};
Hierarchy v1{"memory.limit_in_bytes",
             "memory.usage_in_bytes",
             "total_inactive_file",
             "/sys/fs/cgroup/memory",
             {},
             {},
             {},
             false};

// The group's inactive file cache in bytes, from its memory.stat; 0 where
// that cannot be read. The kernel drops this cache before it would end a
// process for want of memory, so it is room, as container tools count it.
std::uint64_t inactive_cache(const char* path, std::string_view name) {
  std::uint64_t bytes = 0;
  return named_figure(path, name, bytes) ? bytes : 0;
}

// Whether path is `above` or lies below it.
bool within(std::string_view path, std::string_view above) {
  if (above == "/") return true;
  return path.starts_with(above) && (path.size() == above.size() || path[above.size()] == '/');
}

// Where the group's files are: the mount point, and below it the group's
// path from the mount's root. In a container the process's group may be the
// mount's root under the host's name for it, or not lie below the root at
// all; the levels that do not exist are then passed over.
char dir[4096];
char file[sizeof dir + 32];

// The room left by the process's group in `h` and by each group above it,
// up to the mount's root.
std::uint64_t room_in(const Hierarchy& h) {
  const std::string_view root = h.mount.view();
  std::string_view group = h.group.view();
  if (h.mount_fits && h.root.view() != "/") group.remove_prefix(h.root.size);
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

// Whether a comma-separated list (of controllers, or of mount options)
// names the memory controller.
bool names_memory(std::string_view list) {
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    if (list.substr(at, comma - at) == "memory") return true;
    at = comma + 1;
  }
  return false;
}

// Lines of /proc/self/cgroup: "0::PATH" for the unified hierarchy (v2), and
// "ID:CONTROLLERS:PATH" for each of v1's, the memory controller among them.
void find_groups() {
  v2.group.known = v1.group.known = false;
  each_line_of("/proc/self/cgroup", [](std::string_view line) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == line.npos ? line.npos : line.find(':', first + 1);
    if (second == line.npos) return;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view group = line.substr(second + 1);
    if (controllers.empty())
      v2.group.keep(group);
    else if (names_memory(controllers))
      v1.group.keep(group);
  });
}

// A path as /proc/self/mountinfo writes it, with space, tab, line end and
// backslash as \040, \011, \012 and \134; false where it does not fit.
bool unescape(std::string_view text, Path& path) {
  path.known = false;
  path.size = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\\' && i + 3 < text.size()) {
      const std::string_view code = text.substr(i + 1, 3);
      if (code.find_first_not_of("01234567") == code.npos) {
        ch = static_cast<char>((code[0] - '0') * 64 + (code[1] - '0') * 8 + (code[2] - '0'));
        i += 3;
      }
    }
    if (path.size + 1 >= sizeof path.text) return false;
    path.text[path.size++] = ch;
  }
  path.known = true;
  return true;
}

// The next space-separated field of a mountinfo line, taken off its front.
std::string_view field(std::string_view& line) {
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view first = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return first;
}

// A line of /proc/self/mountinfo: "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT
// OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS". The memory hierarchy
// of v1 is a "cgroup" mount whose super options name memory, v2's the
// "cgroup2" mount. Of several mounts of one hierarchy, the first whose
// root holds the process's group is taken, else the first.
Path found_root, found_point;  // a line's, while it is read
void take_mount(std::string_view line) {
  std::string_view rest = line;
  for (int i = 0; i < 3; ++i) field(rest);
  const std::string_view root = field(rest), point = field(rest);
  field(rest);  // the mount's own options
  for (std::string_view tag = field(rest); tag != "-"; tag = field(rest))
    if (tag.empty()) return;
  const std::string_view type = field(rest);
  field(rest);  // the source
  Hierarchy* h = type == "cgroup2" ? &v2 : type == "cgroup" && names_memory(rest) ? &v1 : nullptr;
  if (h == nullptr || (h->mount.known && h->mount_fits)) return;
  if (!unescape(root, found_root)) return;
  const bool fits = h->group.known && within(h->group.view(), found_root.view());
  if (h->mount.known && !fits) return;
  if (!unescape(point, found_point)) return;
  h->mount = found_point;
  h->root = found_root;
  h->mount_fits = fits;
}

// Where each hierarchy is mounted, from /proc/self/mountinfo, as a mount
// namespace may put it anywhere; at its usual place where that file cannot
// be read. A hierarchy with no mount has no group to heed.
void find_mounts() {
  for (Hierarchy* h : {&v2, &v1}) h->mount.known = h->mount_fits = false;
  if (each_line_of("/proc/self/mountinfo", take_mount)) return;
  for (Hierarchy* h : {&v2, &v1}) {
    h->mount.keep(h->fallback);
    h->root.keep("/");
    h->mount_fits = true;
  }
}

std::uint64_t cgroup_room() {
  find_groups();
  if (!v2.group.known && !v1.group.known) return unknown;
  find_mounts();
  std::uint64_t room = unknown;
  for (const Hierarchy* h : {&v2, &v1})
    if (h->group.known && h->mount.known) room = std::min(room, room_in(*h));
  return room;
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
  // statm: the whole size, then resident, shared, text, library, data and
  // stack, and dirty pages. Where it cannot be read, the limit alone.
  std::uint64_t size = 0, data_size = 0;
  char text[256];
  unsigned long long field[6] = {};
  if (read_text("/proc/self/statm", text, sizeof text) &&
      std::sscanf(text, "%llu %llu %llu %llu %llu %llu", &field[0], &field[1], &field[2], &field[3],
                  &field[4], &field[5]) == 6) {
    const long page = sysconf(_SC_PAGE_SIZE);
    const auto bytes = [&](unsigned long long pages) {
      return std::min<std::uint64_t>(pages, unknown / 65536) *
             static_cast<std::uint64_t>(page > 0 ? page : 4096);
    };
    size = bytes(field[0]);
    data_size = bytes(field[5]);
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

std::uint64_t memory_ceiling() {
  return walk_room(std::min({machine_memory(), cgroup_room(), address_room()}));
}

std::uint64_t memory_free() { return free_now(); }
