// Which of the ten names are one file: the identities of the files found or
// opened under each name, and where each name's links end, kept in tables of
// the ten, allocating nothing. A few system calls a name (nine lstat calls
// at most a file opened); tests/names_test.cpp, tests/gen_links_test.cpp.
#include "names.h"

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "test_numbers.h"

namespace {

// The files this run has found or opened, by name and identity.
struct Opened {
  dev_t device;
  ino_t inode;
  char name[16];
};
Opened opened[file_count];
int opened_count = 0;

// Where a name's links ended, when the run started, in a name that did not
// exist: that name, in the folder it would be made in. Two of the ten names
// that lead to one such name are one file as soon as either is made.
struct Lead {
  Place place;
  char name[16];  // which of the ten leads there
};
Lead leads[file_count];
int lead_count = 0;

bool same_place(const Place& a, const Place& b) {
  return a.device == b.device && a.inode == b.inode && std::strcmp(a.leaf, b.leaf) == 0;
}

// The Place of `path`; false where it has none or its folder cannot be
// looked at.
bool place_of(const Path& path, Place& place) {
  static Path folder;
  const char* leaf = nullptr;
  if (!split_path(path, folder, leaf) || std::strlen(leaf) >= sizeof place.leaf) return false;
  struct stat info {};
  if (stat(folder.text, &info) != 0) return false;
  place.device = info.st_dev;
  place.inode = info.st_ino;
  std::snprintf(place.leaf, sizeof place.leaf, "%s", leaf);
  return true;
}

}  // namespace

bool joined_link(const Path& at, const char* link, Path& joined) {
  const char* slash = link[0] == '/' ? nullptr : std::strrchr(at.text, '/');
  const int folder = slash == nullptr ? 0 : static_cast<int>(slash - at.text + 1);
  return std::snprintf(joined.text, sizeof joined.text, "%.*s%s", folder, at.text, link) <
         static_cast<int>(sizeof joined.text);
}

bool follow_link(Path& path, int links) {
  static char link[sizeof path.text];
  static Path joined;
  const ssize_t size = readlink(path.text, link, sizeof link - 1);
  if (size < 0) {
    if (errno == EINVAL || errno == ENOENT) errno = EEXIST;
    return false;
  }
  if (links == 40) {
    errno = ELOOP;
    return false;
  }
  link[size] = '\0';
  if (!joined_link(path, link, joined)) {
    errno = ENAMETOOLONG;
    return false;
  }
  path = joined;
  return true;
}

bool split_path(const Path& path, Path& folder, const char*& leaf) {
  const char* slash = std::strrchr(path.text, '/');
  leaf = slash == nullptr ? path.text : slash + 1;
  if (*leaf == '\0' || std::strcmp(leaf, ".") == 0 || std::strcmp(leaf, "..") == 0) return false;
  if (slash == nullptr)
    std::snprintf(folder.text, sizeof folder.text, ".");
  else if (slash == path.text)
    std::snprintf(folder.text, sizeof folder.text, "/");
  else
    std::snprintf(folder.text, sizeof folder.text, "%.*s", static_cast<int>(slash - path.text),
                  path.text);
  return true;
}

const char* ten_name_at(const Place& place, const struct stat& here, const char* name) {
  static FileName ten;
  if (here.st_dev != place.device || here.st_ino != place.inode) return nullptr;
  for (int i = 0; i < file_count; ++i) {
    ten = nth_file_name(i);
    if (std::strcmp(ten.text, place.leaf) == 0 && std::strcmp(ten.text, name) != 0) return ten.text;
  }
  return nullptr;
}

const char* same_as_another(const struct stat& info, const char* name) {
  for (int i = 0; i < opened_count; ++i)
    if (opened[i].device == info.st_dev && opened[i].inode == info.st_ino &&
        std::strcmp(opened[i].name, name) != 0)
      return opened[i].name;
  // A hard link made since, or the file another name holds, which this name
  // is a link to: another's own entry, not where its links lead, so that a
  // link is named on its own turn and its target is left to its own.
  static FileName other;
  for (int i = 0; i < file_count; ++i) {
    other = nth_file_name(i);
    struct stat at {};
    if (std::strcmp(other.text, name) != 0 && lstat(other.text, &at) == 0 &&
        at.st_dev == info.st_dev && at.st_ino == info.st_ino)
      return other.text;
  }
  return nullptr;
}

void remember(const struct stat& info, const char* name) {
  for (int i = 0; i < opened_count; ++i)
    if (std::strcmp(opened[i].name, name) == 0) {
      opened[i].device = info.st_dev;
      opened[i].inode = info.st_ino;
      return;
    }
  if (opened_count == static_cast<int>(std::size(opened))) return;
  Opened& entry = opened[opened_count++];
  entry.device = info.st_dev;
  entry.inode = info.st_ino;
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
}

const char* another_at(const Path& path, const char* name, bool led) {
  Place place{};
  if (!place_of(path, place)) return nullptr;
  for (int i = 0; i < lead_count && led; ++i)
    if (same_place(leads[i].place, place) && std::strcmp(leads[i].name, name) != 0)
      return leads[i].name;
  struct stat here {};
  return stat(".", &here) == 0 ? ten_name_at(place, here, name) : nullptr;
}

const char* led_with_another(const char* name) {
  for (int i = 0; i < lead_count; ++i)
    if (std::strcmp(leads[i].name, name) == 0)
      for (int j = 0; j < lead_count; ++j)
        if (j != i && same_place(leads[j].place, leads[i].place)) return leads[j].name;
  return nullptr;
}

const char* leads_to_another(const char* name, Path& path) {
  std::snprintf(path.text, sizeof path.text, "%s", name);
  for (int links = 0; follow_link(path, links); ++links)
    if (const char* other = another_at(path, name, false)) return other;
  return nullptr;
}

void note(const char* name, Path& path) {
  struct stat info {};
  if (stat(name, &info) == 0) {
    if (S_ISREG(info.st_mode)) remember(info, name);
    return;
  }
  if (errno != ENOENT) return;
  // Nothing there: where its links, if any, end, in the same 40 steps a
  // file made there would be followed in.
  std::snprintf(path.text, sizeof path.text, "%s", name);
  for (int links = 0; follow_link(path, links); ++links) {
  }
  Lead& lead = leads[lead_count];
  if (errno != EEXIST || lead_count == static_cast<int>(std::size(leads)) ||
      !place_of(path, lead.place))
    return;
  std::snprintf(lead.name, sizeof lead.name, "%s", name);
  ++lead_count;
}
#endif
