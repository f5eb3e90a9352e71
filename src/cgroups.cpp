// The room the process's memory cgroups leave it, and the cores their CPU
// quotas allow, found where mountinfo says each hierarchy is mounted and read
// a level at a time from the mount down to the group. A few dozen small
// reads, more where the group must be looked for among the folders above a
// cgroup namespace; tests/gen_memory_test.cpp tries it on stand-in files and,
// as root, in real groups and namespaces, tests/gen_plan_quota_test.cpp the
// quotas on stand-in files.
// Linux only: Windows has no cgroups, and gen reads none of these files there.
#ifndef _WIN32
#include "cgroups.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "system_files.h"

using namespace system_files;

namespace {

// A path of a few thousand characters, kept outside the stack.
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
    text[size] = '\0';
    return known;
  }
};

struct Hierarchy;
// What a group's own files allow, read from the folder `dir` holds: bytes of
// memory, or millionths of a core; unknown for no limit.
using Level = std::uint64_t (*)(const Hierarchy& h, int dir);
std::uint64_t level_room(const Hierarchy& h, int dir);
std::uint64_t level_cpu_max(const Hierarchy& h, int dir);
std::uint64_t level_cfs_quota(const Hierarchy& h, int dir);

// A hierarchy and what is read in it: the controller v1 names (none for
// v2's unified one), its files for the limit and the use (memory), or for
// the quota and, in v1, the period (CPU), the line of memory.stat that
// counts a group's inactive file cache, and, once found, the process's group
// in it (as /proc/self/cgroup names it, from the cgroup namespace's root),
// where the hierarchy is mounted and which of its groups is the root of that
// mount (from the same root, "/.." a level above it).
struct Hierarchy {
  std::string_view controller;
  Level level;
  const char* limit;
  const char* usage;
  std::string_view inactive;
  const char* fallback;  // where it is mounted on most systems
  Path group{}, mount{}, root{};
};
Hierarchy v2{.controller = "",
             .level = level_room,
             .limit = "memory.max",
             .usage = "memory.current",
             .inactive = "inactive_file",
             .fallback = "/sys/fs/cgroup"};
Hierarchy v1{.controller = "memory",
             .level = level_room,
             .limit = "memory.limit_in_bytes",
             .usage = "memory.usage_in_bytes",
             .inactive = "total_inactive_file",
             .fallback = "/sys/fs/cgroup/memory"};
Hierarchy v2_cpu{.controller = "",
                 .level = level_cpu_max,
                 .limit = "cpu.max",
                 .usage = nullptr,
                 .inactive = "",
                 .fallback = "/sys/fs/cgroup"};
Hierarchy v1_cpu{.controller = "cpu",
                 .level = level_cfs_quota,
                 .limit = "cpu.cfs_quota_us",
                 .usage = "cpu.cfs_period_us",
                 .inactive = "",
                 .fallback = "/sys/fs/cgroup/cpu"};

// How many levels above the namespace's root a mount's root lies: 2 for
// "/../..", as unshare -C leaves the host's mount; 0 where it is the root or
// below it, -1 where it lies beside it ("/../other").
int levels_up(std::string_view root) {
  int levels = 0;
  while (root.starts_with("/..") && (root.size() == 3 || root[3] == '/')) {
    root.remove_prefix(3);
    ++levels;
  }
  return levels == 0 ? 0 : root.empty() ? levels : -1;
}

// Whether a mount whose root is `root` shows the group: a root above the
// namespace's, or the group itself or a group above it ("/job" holds
// "/job/step", not "/jobs").
bool holds(std::string_view root, std::string_view group) {
  const int up = levels_up(root);
  if (up != 0) return up > 0;
  if (root == "/") return true;
  return group.starts_with(root) && (group.size() == root.size() || group[root.size()] == '/');
}

// Calls each(name) for each name of a path's levels ("a", "b" for "/a/b/"),
// while it returns true; false where one returned false.
template <typename Each>
bool each_level(std::string_view path, Each each) {
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at && !each(path.substr(at, slash - at))) return false;
    at = slash + 1;
  }
  return true;
}

// The folder below `dir` by one name, in place of dir (which is closed);
// -1 where it cannot be opened. One name at a time, so that no path the
// system would find too long is ever formed.
int descend(int dir, std::string_view name) {
  char level[256];
  if (name.size() >= sizeof level) {
    close(dir);
    return -1;
  }
  std::memcpy(level, name.data(), name.size());
  level[name.size()] = '\0';
  const int below = open_in(dir, level, O_PATH | O_DIRECTORY);
  close(dir);
  return below;
}

// The folder at `path` below the hierarchy's mount, or -1.
int open_below(const Hierarchy& h, std::string_view path, int flags = O_PATH) {
  int dir = open_in(AT_FDCWD, h.mount.text, O_PATH | O_DIRECTORY);
  each_level(path,
             [&](std::string_view name) { return dir >= 0 && (dir = descend(dir, name)) >= 0; });
  if (dir < 0 || flags == O_PATH) return dir;
  const int opened = open_in(dir, ".", flags | O_DIRECTORY);
  close(dir);
  return opened;
}

// The room the group whose folder `dir` holds leaves, by its own limit;
// unknown where it has none, or its files cannot be read (a container's
// root group, a level passed over).
std::uint64_t level_room(const Hierarchy& h, int dir) {
  std::uint64_t limit = 0, usage = 0, cache = 0;
  if (!read_bytes(dir, h.limit, limit) || limit == unknown) return unknown;
  if (!read_bytes(dir, h.usage, usage)) usage = 0;
  // The kernel drops inactive file cache before it would end a process for
  // want of memory, so it is room, as container tools count it.
  if (!named_figure(dir, "memory.stat", h.inactive, cache)) cache = 0;
  usage -= std::min(usage, cache);
  return limit - std::min(usage, limit);
}

// A quota of `quota` microseconds in each `period`, in millionths of a core;
// unknown for none (a period of 0 allows no reading).
std::uint64_t cores_of(std::uint64_t quota, std::uint64_t period) {
  constexpr std::uint64_t millionths = 1'000'000;
  if (quota == unknown || period == 0 || quota > unknown / millionths) return unknown;
  return quota * millionths / period;
}

// The cores the group whose folder `dir` holds may use in each period, by
// its own quota, in millionths of a core; unknown where it has none, or its
// files cannot be read. v2's cpu.max is "QUOTA PERIOD" in microseconds, or
// "max PERIOD".
std::uint64_t level_cpu_max(const Hierarchy& h, int dir) {
  char text[64];
  if (!read_text(dir, h.limit, text, sizeof text)) return unknown;
  char* end = nullptr;
  const std::uint64_t quota = std::strtoull(text, &end, 10);
  if (end == text || text[0] == '-') return unknown;
  return cores_of(quota, std::strtoull(end, nullptr, 10));
}

// The same in v1, whose quota is -1 for none, and the period a file apart.
std::uint64_t level_cfs_quota(const Hierarchy& h, int dir) {
  std::uint64_t quota = 0, period = 0;
  if (!read_bytes(dir, h.limit, quota) || !read_bytes(dir, h.usage, period)) return unknown;
  return cores_of(quota, period);
}

// Folders below the mount, as names from it ("/a/b"): the levels that were
// opened, and the folder that is looked for below them.
Path reached, trail;

// Whether the group at `trail`, and `below` under it, is the process's
// own: its cgroup.procs names the process.
bool holds_us(const Hierarchy& h, std::string_view below) {
  int dir = open_below(h, trail.view());
  if (dir < 0 ||
      !each_level(below, [&](std::string_view name) { return (dir = descend(dir, name)) >= 0; }))
    return false;
  char pid[24];
  std::snprintf(pid, sizeof pid, "%ld", static_cast<long>(getpid()));
  bool found = false;
  each_line_of(dir, "cgroup.procs", [&](std::string_view line) { found = found || line == pid; });
  close(dir);
  return found;
}

// The process's group looked for below `reached`, into `trail`: a folder
// `up` levels down (any level to `up` where `any_level`) whose group at
// `below` under it holds the process. A cgroup namespace shows the group
// from its own root and hides the names above it; the kernel cuts a group's
// path at 4,095 characters. Each folder is listed from where it was left
// and closed before the next is opened, so that a descriptor or two at a
// time are open; false where none is found among the first 100,000 names.
bool find_group(const Hierarchy& h, int up, bool any_level, std::string_view below) {
  static std::size_t ends[16];
  static off_t next[16];
  alignas(dirent64) static char listing[4096];
  if (up > static_cast<int>(std::size(ends))) return false;
  trail.keep(reached.view());
  int depth = 0, budget = 100000;
  ends[0] = trail.size;
  next[0] = 0;
  while (depth >= 0) {
    trail.size = ends[depth];
    const int dir = open_below(h, trail.view(), O_RDONLY);
    bool taken = false;  // a folder to go down into, or to try
    ssize_t got = 0;
    if (dir >= 0 && lseek(dir, next[depth], SEEK_SET) == next[depth])
      while (!taken && budget >= 0 && (got = getdents64(dir, listing, sizeof listing)) > 0)
        for (ssize_t at = 0; at < got && !taken && --budget >= 0;) {
          const auto& entry = *reinterpret_cast<const dirent64*>(listing + at);
          at += entry.d_reclen;
          const std::string_view name = entry.d_name;
          if ((entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) || name == "." ||
              name == ".." || ends[depth] + name.size() + 2 >= sizeof trail.text)
            continue;
          next[depth] = entry.d_off;
          trail.text[trail.size++] = '/';
          std::memcpy(trail.text + trail.size, name.data(), name.size());
          trail.size += name.size();
          taken = true;
        }
    if (dir >= 0) close(dir);
    if (budget < 0) return false;
    if (!taken) {
      --depth;
      continue;
    }
    if ((any_level || depth + 1 == up) && holds_us(h, below)) return true;
    if (depth + 1 < up) {
      ends[++depth] = trail.size;
      next[depth] = 0;
    }
  }
  return false;
}

// The least that the process's group in `h` and each group above it allow,
// from the mount's root down, one level at a time; a level that does not
// exist ends the walk, as none below it does either.
std::uint64_t room_in(const Hierarchy& h) {
  std::string_view below = h.group.view();
  const int up = levels_up(h.root.view());
  if (up == 0 && h.root.view() != "/") below.remove_prefix(h.root.size);
  reached.keep("");
  // Above a namespace whose root is not found, only the mount's root is read.
  const bool found = up == 0 || find_group(h, up, false, below);
  int dir = open_in(AT_FDCWD, h.mount.text, O_PATH | O_DIRECTORY);
  if (dir < 0) return unknown;
  std::uint64_t room = h.level(h, dir);
  const auto down = [&](std::string_view name) {
    if ((dir = descend(dir, name)) < 0) return false;
    room = std::min(room, h.level(h, dir));
    // The names opened so far, where they fit.
    if (reached.size + name.size() + 1 < sizeof reached.text) {
      reached.text[reached.size++] = '/';
      std::memcpy(reached.text + reached.size, name.data(), name.size());
      reached.size += name.size();
    }
    return true;
  };
  const std::string_view namespace_root = found && up > 0 ? trail.view() : "";
  if (found && each_level(namespace_root, down) && !each_level(below, down) &&
      h.group.size >= 4095 && find_group(h, 16, true, "")) {
    // A path the kernel cut short: the levels from the last one opened down
    // to the group that holds the process.
    dir = open_below(h, reached.view());
    if (dir >= 0) each_level(trail.view().substr(reached.size), down);
  }
  if (dir >= 0) close(dir);
  return room;
}

// Whether a comma-separated list (of controllers, or of mount options)
// names the controller ("cpu" in "cpu,cpuacct", not in "cpuset").
bool names(std::string_view list, std::string_view controller) {
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    if (list.substr(at, comma - at) == controller) return true;
    at = comma + 1;
  }
  return false;
}

// The hierarchies a reading is of: the memory ones, or the CPU ones.
using Hierarchies = std::initializer_list<Hierarchy*>;

// Lines of /proc/self/cgroup: "0::PATH" for the unified hierarchy (v2), and
// "ID:CONTROLLERS:PATH" for each of v1's, the memory and CPU controllers
// among them.
void find_groups(Hierarchies hierarchies) {
  for (Hierarchy* h : hierarchies) h->group.known = false;
  each_line_of(AT_FDCWD, "/proc/self/cgroup", [&](std::string_view line) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == line.npos ? line.npos : line.find(':', first + 1);
    if (second == line.npos) return;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    for (Hierarchy* h : hierarchies)
      if (h->controller.empty() ? controllers.empty() : names(controllers, h->controller))
        h->group.keep(line.substr(second + 1));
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
  path.text[path.size] = '\0';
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
// OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS". A hierarchy of v1 is
// a "cgroup" mount whose super options name its controller, v2's the
// "cgroup2" mount. Of several mounts of one hierarchy, the first that shows
// the process's group is taken; one that shows other groups only is not.
Path found_root;  // a line's, while it is read
void take_mount(std::string_view line, Hierarchies hierarchies) {
  std::string_view rest = line;
  for (int i = 0; i < 3; ++i) field(rest);
  const std::string_view root = field(rest), point = field(rest);
  field(rest);  // the mount's own options
  for (std::string_view tag = field(rest); tag != "-"; tag = field(rest))
    if (tag.empty()) return;
  const std::string_view type = field(rest);
  field(rest);  // the source
  for (Hierarchy* h : hierarchies) {
    const bool its =
        h->controller.empty() ? type == "cgroup2" : type == "cgroup" && names(rest, h->controller);
    if (!its || h->mount.known || !h->group.known) continue;
    if (!unescape(root, found_root) || !holds(found_root.view(), h->group.view())) continue;
    if (!unescape(point, h->mount)) continue;
    h->root = found_root;
  }
}

// Where each hierarchy is mounted, from /proc/self/mountinfo, as a mount
// namespace may put it anywhere; at its usual place where that file cannot
// be read. A hierarchy with no mount that shows the group has no group to
// heed.
void find_mounts(Hierarchies hierarchies) {
  for (Hierarchy* h : hierarchies) h->mount.known = false;
  if (each_line_of(AT_FDCWD, "/proc/self/mountinfo",
                   [&](std::string_view line) { take_mount(line, hierarchies); }))
    return;
  for (Hierarchy* h : hierarchies) {
    h->mount.keep(h->fallback);
    h->root.keep("/");
  }
}

// The least that the groups of these hierarchies allow.
std::uint64_t least_in(Hierarchies those) {
  find_groups(those);
  if (std::none_of(those.begin(), those.end(), [](const Hierarchy* h) { return h->group.known; }))
    return unknown;
  find_mounts(those);
  std::uint64_t least = unknown;
  for (const Hierarchy* h : those)
    if (h->group.known && h->mount.known) least = std::min(least, room_in(*h));
  return least;
}

}  // namespace

std::uint64_t cgroup_room() { return least_in({&v2, &v1}); }

double cgroup_cores() {
  const std::uint64_t millionths = least_in({&v2_cpu, &v1_cpu});
  return millionths == unknown ? HUGE_VAL : static_cast<double>(millionths) / 1e6;
}

#endif
