// The text of /proc/self/mountinfo and /proc/self/cgroup, and the group
// paths they give, taken apart with no allocation: pure functions over
// string views and fixed buffers, a pass over a line each.
// tests/cgroups_parse_test.cpp tries each on lines of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace mountinfo {

// A path in a buffer of its own, with room for `N` - 1 characters and the
// '\0' after them; kept outside the stack by its owner.
template <std::size_t N>
struct Text {
  char text[N];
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
  // The path one level down, by `name`; false, and the path as it was,
  // where it does not fit.
  bool append(std::string_view name) {
    if (size + name.size() + 2 > sizeof text) return false;
    text[size++] = '/';
    std::memcpy(text + size, name.data(), name.size());
    size += name.size();
    text[size] = '\0';
    return true;
  }
  // Back to the first `to` characters.
  void cut(std::size_t to) {
    size = to;
    text[size] = '\0';
  }
};

// A path as the system gives it: a line of mountinfo holds at most a block.
using Path = Text<8192>;

// How many levels above the cgroup namespace's root a mount's root lies: 2
// for "/../..", as unshare -C leaves the host's mount; 0 where it is the
// root or below it, -1 where it lies beside it ("/../other").
int levels_up(std::string_view root);

// Whether a mount whose root is `root` shows the group: a root above the
// namespace's, or the group itself or a group above it ("/job" holds
// "/job/step", not "/jobs").
bool holds(std::string_view root, std::string_view group);

// Whether a comma-separated list (of controllers, or of mount options)
// names the controller ("cpu" in "cpu,cpuacct", not in "cpuset").
bool names(std::string_view list, std::string_view controller);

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

// A line of /proc/self/cgroup: "ID:CONTROLLERS:PATH" ("0::PATH" for v2's
// unified hierarchy). False where it has not two colons.
struct GroupLine {
  std::string_view controllers, path;
};
bool parse_group_line(std::string_view line, GroupLine& out);

// A line of /proc/self/mountinfo: "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT
// OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS", the root and the
// point still escaped. False where it has no "-" after its optional fields.
struct MountLine {
  std::string_view root, point, type, super_options;
};
bool parse_mount_line(std::string_view line, MountLine& out);

// A path as mountinfo writes it, with space, tab, line end and backslash as
// \040, \011, \012 and \134; false, and nothing known, where it does not fit.
bool unescape(std::string_view text, Path& path);

}  // namespace mountinfo
