// The lines of /proc/self/mountinfo and /proc/self/cgroup taken apart, and
// the mount roots and group paths they give compared: a pass over a line or
// a path each, no allocation. tests/cgroups_parse_test.cpp tries each on
// lines of its own, tests/gen_memory_test.cpp through gen on stand-in files.
#include "mountinfo.h"

#include <algorithm>

namespace mountinfo {

int levels_up(std::string_view root) {
  int levels = 0;
  while (root.starts_with("/..") && (root.size() == 3 || root[3] == '/')) {
    root.remove_prefix(3);
    ++levels;
  }
  return levels == 0 ? 0 : root.empty() ? levels : -1;
}

bool holds(std::string_view root, std::string_view group) {
  const int up = levels_up(root);
  if (up != 0) return up > 0;
  if (root == "/") return true;
  return group.starts_with(root) && (group.size() == root.size() || group[root.size()] == '/');
}

bool names(std::string_view list, std::string_view controller) {
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    if (list.substr(at, comma - at) == controller) return true;
    at = comma + 1;
  }
  return false;
}

bool parse_group_line(std::string_view line, GroupLine& out) {
  const std::size_t first = line.find(':');
  const std::size_t second = first == line.npos ? line.npos : line.find(':', first + 1);
  if (second == line.npos) return false;
  out.controllers = line.substr(first + 1, second - first - 1);
  out.path = line.substr(second + 1);
  return true;
}

namespace {

// The next space-separated field of a line, taken off its front.
std::string_view field(std::string_view& line) {
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view first = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return first;
}

}  // namespace

bool parse_mount_line(std::string_view line, MountLine& out) {
  for (int i = 0; i < 3; ++i) field(line);
  out.root = field(line);
  out.point = field(line);
  field(line);  // the mount's own options
  for (std::string_view tag = field(line); tag != "-"; tag = field(line))
    if (tag.empty()) return false;
  out.type = field(line);
  field(line);  // the source
  out.super_options = line;
  return true;
}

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

}  // namespace mountinfo
