// The room the process's memory cgroups leave it, and the cores their CPU
// quotas allow, found where mountinfo says each hierarchy is mounted and read
// a level at a time from the mount down to the group. A few dozen small
// reads, one descriptor open at a time, more where the group must be looked
// for among the folders of a hierarchy; tests/gen_memory_test.cpp tries it
// on stand-in files and, as root, in real groups and namespaces,
// tests/gen_plan_quota_test.cpp the quotas on stand-in files.
// Linux only: Windows has no cgroups, and gen reads none of these files there.
#ifndef _WIN32
#include "cgroups.h"

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "mountinfo.h"
#include "system_files.h"

using namespace system_files;
using mountinfo::each_level;
using mountinfo::Path;

namespace {

// A folder of a hierarchy, from the mount's point down: as deep as 130
// levels of the longest names the system allows, eight times what the kernel
// shows of a group's path.
using Folder = mountinfo::Text<32768>;

struct Hierarchy;
// What a group's own files allow, read from its folder: bytes of memory, or
// millionths of a core; unknown for no limit.
using Level = std::uint64_t (*)(const Hierarchy& h, std::string_view folder);
std::uint64_t level_room(const Hierarchy& h, std::string_view folder);
std::uint64_t level_cpu_max(const Hierarchy& h, std::string_view folder);
std::uint64_t level_cfs_quota(const Hierarchy& h, std::string_view folder);

// A hierarchy and what is read in it: the controller v1 names (none for
// v2's unified one); its files for the limit and the use (memory), or for
// the quota and, in v1, the period (CPU); the lines of memory.stat that
// count a group's inactive file cache and, in v1, the limit the kernel
// holds it to with the groups above it counted; and, once found, the
// process's group in it (as /proc/self/cgroup names it, from the cgroup
// namespace's root), where the hierarchy is mounted and which of its groups
// is the root of that mount (from the same root, "/.." a level above it;
// not known where mountinfo could not be read).
struct Hierarchy {
  std::string_view controller;
  Level level;
  const char* limit;
  const char* usage;
  const char* period;
  std::string_view inactive;
  std::string_view effective_limit;
  const char* fallback;  // where it is mounted on most systems
  Path group{}, mount{}, root{};
  bool seen = false;  // mountinfo names a mount of it, whether or not it shows the group
};
Hierarchy v2{.controller = "",
             .level = level_room,
             .limit = "memory.max",
             .usage = "memory.current",
             .period = nullptr,
             .inactive = "inactive_file",
             .effective_limit = "",
             .fallback = "/sys/fs/cgroup"};
Hierarchy v1{.controller = "memory",
             .level = level_room,
             .limit = "memory.limit_in_bytes",
             .usage = "memory.usage_in_bytes",
             .period = nullptr,
             .inactive = "total_inactive_file",
             .effective_limit = "hierarchical_memory_limit",
             .fallback = "/sys/fs/cgroup/memory"};
Hierarchy v2_cpu{.controller = "",
                 .level = level_cpu_max,
                 .limit = "cpu.max",
                 .usage = nullptr,
                 .period = nullptr,
                 .inactive = "",
                 .effective_limit = "",
                 .fallback = "/sys/fs/cgroup"};
Hierarchy v1_cpu{.controller = "cpu",
                 .level = level_cfs_quota,
                 .limit = "cpu.cfs_quota_us",
                 .usage = nullptr,
                 .period = "cpu.cfs_period_us",
                 .inactive = "",
                 .effective_limit = "",
                 .fallback = "/sys/fs/cgroup/cpu"};

// The longest path opened at once, with its '\0': the system's limit, less
// room for the folder a stand-in puts before it (tests/faults.cpp).
constexpr std::size_t stretch_size = PATH_MAX - 256;

// The folder at `folder` opened with `flags`, or -1: by its whole path where
// that is short enough, with one descriptor; past that a stretch of whole
// names at a time, each stretch's folder closed once the next is open.
int open_folder(std::string_view folder, int flags) {
  static char stretch[stretch_size];
  int dir = AT_FDCWD;
  for (std::size_t at = 0; at < folder.size() || dir == AT_FDCWD;) {
    std::size_t end = folder.size();
    if (end - at >= sizeof stretch) {
      end = folder.rfind('/', at + sizeof stretch - 1);
      if (end == folder.npos || end <= at) end = at;  // a name too long to open
    }
    std::memcpy(stretch, folder.data() + at, end - at);
    stretch[end - at] = '\0';
    const bool last = end == folder.size();
    const int next = end > at ? open_in(dir, stretch, (last ? flags : O_PATH) | O_DIRECTORY) : -1;
    if (dir != AT_FDCWD) close(dir);
    if (next < 0) return -1;
    dir = next;
    at = end + 1;
  }
  return dir;
}

// read(dir, name) for the file `name` of the folder at `folder`: dir is
// AT_FDCWD and name the file's whole path where that is short enough, so
// that a process with a descriptor to spare reads its limits; past that,
// the folder is opened and held while the file is read.
template <typename Read>
bool read_in(std::string_view folder, const char* name, Read read) {
  static char whole[stretch_size];
  const std::size_t size = std::strlen(name);
  if (folder.size() + size + 2 <= sizeof whole) {
    std::memcpy(whole, folder.data(), folder.size());
    whole[folder.size()] = '/';
    std::memcpy(whole + folder.size() + 1, name, size + 1);
    return read(AT_FDCWD, whole);
  }
  const int dir = open_folder(folder, O_PATH);
  if (dir < 0) return false;
  const bool done = read(dir, name);
  close(dir);
  return done;
}

bool bytes_in(std::string_view folder, const char* name, std::uint64_t& bytes) {
  return read_in(folder, name,
                 [&](int dir, const char* file) { return read_bytes(dir, file, bytes); });
}

bool figure_in(std::string_view folder, std::string_view line, std::uint64_t& value) {
  return read_in(folder, "memory.stat",
                 [&](int dir, const char* file) { return named_figure(dir, file, line, value); });
}

bool exists(std::string_view folder) {
  const int dir = open_folder(folder, O_PATH);
  if (dir >= 0) close(dir);
  return dir >= 0;
}

// The room the group at `folder` leaves, by its own limit (in v1, the least
// of it and the one the kernel holds it to with the groups above it, which a
// namespace's own mount of the hierarchy may show where the groups above
// are hidden); unknown where it has none, or its files cannot be read (a
// container's root group, a level passed over).
std::uint64_t level_room(const Hierarchy& h, std::string_view folder) {
  std::uint64_t limit = 0, usage = 0, cache = 0, effective = unknown;
  if (!bytes_in(folder, h.limit, limit)) limit = unknown;
  if (!h.effective_limit.empty() && figure_in(folder, h.effective_limit, effective))
    limit = std::min(limit, effective);
  if (limit == unknown) return unknown;
  if (!bytes_in(folder, h.usage, usage)) usage = 0;
  // The kernel drops inactive file cache before it would end a process for
  // want of memory, so it is room, as container tools count it.
  if (!figure_in(folder, h.inactive, cache)) cache = 0;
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

// The cores the group at `folder` may use in each period, by its own quota,
// in millionths of a core; unknown where it has none, or its files cannot be
// read. v2's cpu.max is "QUOTA PERIOD" in microseconds, or "max PERIOD".
std::uint64_t level_cpu_max(const Hierarchy& h, std::string_view folder) {
  char text[64];
  if (!read_in(folder, h.limit,
               [&](int dir, const char* file) { return read_text(dir, file, text, sizeof text); }))
    return unknown;
  char* end = nullptr;
  const std::uint64_t quota = std::strtoull(text, &end, 10);
  if (end == text || text[0] == '-') return unknown;
  return cores_of(quota, std::strtoull(end, nullptr, 10));
}

// The same in v1, whose quota is -1 for none, and the period a file apart.
std::uint64_t level_cfs_quota(const Hierarchy& h, std::string_view folder) {
  std::uint64_t quota = 0, period = 0;
  if (!bytes_in(folder, h.limit, quota) || !bytes_in(folder, h.period, period)) return unknown;
  return cores_of(quota, period);
}

// Whether the group at `folder`, and `below` under it, is the process's
// own: its cgroup.procs names the process. `folder` is as it was after.
bool holds_us(Folder& folder, std::string_view below) {
  const std::size_t size = folder.size;
  const bool whole = each_level(below, [&](std::string_view name) { return folder.append(name); });
  char pid[24];
  std::snprintf(pid, sizeof pid, "%ld", static_cast<long>(getpid()));
  bool found = false;
  if (whole)
    read_in(folder.view(), "cgroup.procs", [&](int dir, const char* file) {
      return each_line_of(dir, file, [&](std::string_view line) { found = found || line == pid; });
    });
  folder.cut(size);
  return found;
}

// Where a search of the folders stands at each depth: the size of the
// folder's path, and where its listing was left.
struct Marks {
  // As deep as a folder goes with names of 15 characters.
  static constexpr std::size_t depths = 2048;
  std::size_t ends[depths];
  off_t next[depths];
  alignas(dirent64) char listing[4096];
};

// The next folder listed in `folder` from where its listing was left
// (`next`, which moves past it), appended to `folder`; false where none is.
bool next_folder(Folder& folder, off_t& next, char (&listing)[4096]) {
  const int dir = open_folder(folder.view(), O_RDONLY);
  if (dir < 0) return false;
  bool taken = false;
  ssize_t got = 0;
  if (lseek(dir, next, SEEK_SET) == next)
    while (!taken && (got = getdents64(dir, listing, sizeof listing)) > 0)
      for (ssize_t at = 0; at < got && !taken;) {
        const auto& entry = *reinterpret_cast<const dirent64*>(listing + at);
        at += entry.d_reclen;
        const std::string_view name = entry.d_name;
        // Control files are passed over, and cost the search nothing.
        if ((entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) || name == "." || name == ".." ||
            !folder.append(name))
          continue;
        next = entry.d_off;
        taken = true;
      }
  close(dir);
  return taken;
}

// The process's group looked for below `folder`, into `folder`: a folder
// `up` levels down (at any level where up is -1) whose group at `below`
// under it holds the process. A cgroup namespace shows the group from its
// own root and hides the names above it; the kernel cuts a group's path at
// 4,095 characters. Each folder is listed from where it was left and closed
// before the next is opened, one descriptor at a time; every folder of the
// hierarchy within reach may be listed, and none twice. False, and
// `folder` as it was, where none is found.
bool find_group(Folder& folder, Marks& marks, int up, std::string_view below) {
  constexpr int deepest = static_cast<int>(Marks::depths) - 1;
  int depth = 0;
  marks.ends[0] = folder.size;
  marks.next[0] = 0;
  while (depth >= 0) {
    folder.cut(marks.ends[depth]);
    if (!next_folder(folder, marks.next[depth], marks.listing)) {
      --depth;
      continue;
    }
    if ((up < 0 || depth + 1 == up) && holds_us(folder, below)) return true;
    if ((up < 0 || depth + 1 < up) && depth < deepest) {
      marks.ends[++depth] = folder.size;
      marks.next[depth] = 0;
    }
  }
  folder.cut(marks.ends[0]);
  return false;
}

// Where a reading of the groups works: the folder being read, the folder
// the search stands at, and the search's marks, kept outside the stack.
struct Buffers {
  Folder place, trail;
  Marks marks;
};

// The group's folder into `b.trail`, from the mount's point down, and its
// path below that folder into `below`: where the mount's root is the
// group's, or above it, the group's path from there; above a namespace's
// root, the namespace's root looked for; where the root is not known, the
// group where /proc/self/cgroup says if its cgroup.procs names the
// process, else wherever it is. False where it is not found.
bool find_folder(const Hierarchy& h, Buffers& b, std::string_view& below) {
  below = h.group.view();
  b.trail.keep(h.mount.view());
  if (!h.root.known) {
    if (holds_us(b.trail, below)) return true;
    below = "";
    return holds_us(b.trail, below) || find_group(b.trail, b.marks, -1, below);
  }
  const int up = mountinfo::levels_up(h.root.view());
  if (up == 0 && h.root.view() != "/") below.remove_prefix(h.root.size);
  return up == 0 || find_group(b.trail, b.marks, up, below);
}

// The least that the process's group in `h` and each group above it allow,
// from the mount's root down, one level at a time; a level that does not
// exist ends the walk, as none below it does either. `unread` where the
// group is not found.
std::uint64_t room_in(const Hierarchy& h, Buffers& b, bool& unread) {
  std::string_view below;
  if (!find_folder(h, b, below)) {
    unread = true;
    return unknown;
  }
  Folder& place = b.place;
  place.keep(h.mount.view());
  if (!exists(place.view())) return unknown;
  std::uint64_t room = h.level(h, place.view());
  const auto down = [&](std::string_view name) {
    const std::size_t size = place.size;
    if (!place.append(name) || !exists(place.view())) {
      place.cut(size);
      return false;
    }
    room = std::min(room, h.level(h, place.view()));
    return true;
  };
  const std::string_view namespace_root = b.trail.view().substr(h.mount.size);
  if (each_level(namespace_root, down) && !each_level(below, down) && h.group.size >= 4095) {
    // A path the kernel cut short: the levels from the last one opened down
    // to the group that holds the process.
    b.trail.keep(place.view());
    if (find_group(b.trail, b.marks, -1, "")) each_level(b.trail.view().substr(place.size), down);
  }
  return room;
}

// The hierarchies a reading is of: the memory ones, or the CPU ones.
using Hierarchies = std::initializer_list<Hierarchy*>;

// Lines of /proc/self/cgroup: "0::PATH" for the unified hierarchy (v2), and
// "ID:CONTROLLERS:PATH" for each of v1's, the memory and CPU controllers
// among them.
void find_groups(Hierarchies hierarchies) {
  for (Hierarchy* h : hierarchies) h->group.known = false;
  each_line_of(AT_FDCWD, "/proc/self/cgroup", [&](std::string_view text) {
    mountinfo::GroupLine line;
    if (!mountinfo::parse_group_line(text, line)) return;
    for (Hierarchy* h : hierarchies)
      if (h->controller.empty() ? line.controllers.empty()
                                : mountinfo::names(line.controllers, h->controller))
        h->group.keep(line.path);
  });
}

// A line of /proc/self/mountinfo. A hierarchy of v1 is a "cgroup" mount
// whose super options name its controller, v2's the "cgroup2" mount. Of
// several mounts of one hierarchy, the first that shows the process's group
// is taken; one that shows other groups only is not.
void take_mount(std::string_view text, Hierarchies hierarchies, Path& root) {
  mountinfo::MountLine line;
  if (!mountinfo::parse_mount_line(text, line)) return;
  for (Hierarchy* h : hierarchies) {
    const bool its =
        h->controller.empty()
            ? line.type == "cgroup2"
            : line.type == "cgroup" && mountinfo::names(line.super_options, h->controller);
    if (!its || h->mount.known || !h->group.known) continue;
    h->seen = true;
    if (!mountinfo::unescape(line.root, root) || !mountinfo::holds(root.view(), h->group.view()))
      continue;
    if (!mountinfo::unescape(line.point, h->mount)) continue;
    h->root = root;
  }
}

// Where each hierarchy is mounted, from /proc/self/mountinfo, as a mount
// namespace may put it anywhere. Where that file cannot be read, or holds
// no line, at its usual place, if that is there, with its root not known:
// inside a cgroup namespace the mount there may be the host's.
void find_mounts(Hierarchies hierarchies) {
  static Path root;  // a line's, while it is read
  for (Hierarchy* h : hierarchies) {
    h->mount.known = false;
    h->seen = false;
  }
  // A mountinfo with no mount in it (a file bound over it) names not even the
  // root.
  bool any = false;
  if (each_line_of(AT_FDCWD, "/proc/self/mountinfo",
                   [&](std::string_view line) {
                     any = any || !line.empty();
                     take_mount(line, hierarchies, root);
                   }) &&
      any)
    return;
  for (Hierarchy* h : hierarchies) {
    h->seen = h->mount.keep(h->fallback) && exists(h->mount.view());
    h->mount.known = h->seen;
    h->root.known = false;
  }
}

// The least that the groups of these hierarchies allow; `unread` where a
// hierarchy is mounted in which the process's group is not found.
std::uint64_t least_in(Hierarchies those, bool& unread) {
  static Buffers buffers;
  unread = false;
  find_groups(those);
  if (std::none_of(those.begin(), those.end(), [](const Hierarchy* h) { return h->group.known; }))
    return unknown;
  find_mounts(those);
  std::uint64_t least = unknown;
  for (const Hierarchy* h : those) {
    if (!h->group.known || !h->seen) continue;
    if (!h->mount.known)
      unread = true;
    else
      least = std::min(least, room_in(*h, buffers, unread));
  }
  return least;
}

}  // namespace

std::uint64_t cgroup_room(bool& unread) { return least_in({&v2, &v1}, unread); }

double cgroup_cores() {
  bool unread = false;
  const std::uint64_t millionths = least_in({&v2_cpu, &v1_cpu}, unread);
  return millionths == unknown ? HUGE_VAL : static_cast<double>(millionths) / 1e6;
}

#endif
