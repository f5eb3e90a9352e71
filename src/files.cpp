// The ten files: each opened only where a regular file or nothing stands at
// its name, as the very file that was looked at, and never as another of
// the ten; written a line at a time and pushed to the system, closed, and
// every failure named once with the system's reason. A few system calls a
// file; tests/gen_files_test.cpp puts folders, FIFOs, devices, links, a process
// swapping names and faults in the way.
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "test_numbers.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool file_failed = false;

void report(const char* name, const char* why) {
  std::fprintf(stderr, "gen: %s: %s\n", name, why);
  file_failed = true;
}
void report(const char* name) { report(name, std::strerror(errno)); }

// What stands at a name (following links) or at an open file; `unknown`
// leaves errno saying why.
enum class At { unknown, nothing, regular_file, other };

// Whether `at` is a regular file; anything else is named.
bool regular(At at, const char* name) {
  if (at == At::unknown) report(name);
  if (at == At::other) report(name, "not a regular file");
  return at == At::regular_file;
}

#ifdef _WIN32
At kind(int mode) { return (mode & _S_IFMT) == _S_IFREG ? At::regular_file : At::other; }
At what_is_at(const char* name) {
  struct _stat info;
  if (_stat(name, &info) != 0) return errno == ENOENT ? At::nothing : At::unknown;
  return kind(info.st_mode);
}
At what_is_open(int fd) {
  struct _stat info;
  return _fstat(fd, &info) != 0 ? At::unknown : kind(info.st_mode);
}
std::FILE* stream(int fd) { return _fdopen(fd, "w"); }

// The file at name, opened only where a regular file or nothing stands
// there, and checked again once open. Windows has no devices, FIFOs or
// sockets at a name in a folder for this to keep out.
int open_at(const char* name, bool create, bool& missing) {
  const At at = what_is_at(name);
  if (at == At::nothing && !create) {
    missing = true;
    return -1;
  }
  if (at != At::nothing && !regular(at, name)) return -1;
  const int fd =
      _open(name, _O_WRONLY | _O_TRUNC | _O_TEXT | (create ? _O_CREAT : 0), _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    // Gone since it was looked at: nothing to empty.
    missing = !create && errno == ENOENT;
    if (!missing) report(name);
    return -1;
  }
  if (regular(what_is_open(fd), name)) return fd;
  _close(fd);
  return -1;
}
void close_fd(int fd) { _close(fd); }
void note(const char*) {}
#else
At kind(mode_t mode) { return S_ISREG(mode) ? At::regular_file : At::other; }

// The files this run has opened, by name and identity, so that no name
// that is one of them by another path (a hard link, a symbolic one) is
// written as well: one file cannot hold two of the ten.
struct Opened {
  dev_t device;
  ino_t inode;
  char name[16];
};
Opened opened[2 * (last_test - first_test + 1)];
int opened_count = 0;

// Whether the file `info` is was opened under another of this run's names;
// that is named.
bool same_as_another(const struct stat& info, const char* name) {
  for (int i = 0; i < opened_count; ++i)
    if (opened[i].device == info.st_dev && opened[i].inode == info.st_ino &&
        std::strcmp(opened[i].name, name) != 0) {
      report(name, (std::string("the same file as ") + opened[i].name).c_str());
      return true;
    }
  return false;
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

// Without waiting for a reader, nor making a terminal gen's controlling one.
// Nor waiting for another process's lease on the file to break: that is
// named ("Resource temporarily unavailable") and costs only its test.
constexpr int writing = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Where /proc is not mounted (a chroot, some containers), a file cannot be
// reopened by its descriptor, and names are opened as a shell opens them.
bool no_proc = false;

// The regular file whose descriptor `path_fd` holds (opened with O_PATH,
// which opens nothing), emptied and opened for writing: the file that was
// looked at, whatever took its name since. -1 with errno where it cannot
// be; ENOENT where /proc is not mounted.
int reopen(int path_fd) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", path_fd);
  return open(path, writing | O_TRUNC);
}

// A path as links are followed by hand, kept outside the stack.
char path[4096];

// Follows the link at `path` one step, a relative one from the folder the
// link is in, as the kernel does; `links` were followed before it. False
// with errno where `path` is no link (EEXIST: something that is no link
// stands there, or nothing does), past 40 links (ELOOP, as the kernel
// counts) or where the joined path is too long.
bool follow_link(int links) {
  static char link[sizeof path], joined[sizeof path];
  const ssize_t size = readlink(path, link, sizeof link - 1);
  if (size < 0) {
    if (errno == EINVAL || errno == ENOENT) errno = EEXIST;
    return false;
  }
  if (links == 40) {
    errno = ELOOP;
    return false;
  }
  link[size] = '\0';
  const char* slash = link[0] == '/' ? nullptr : std::strrchr(path, '/');
  const int folder = slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
  if (std::snprintf(joined, sizeof joined, "%.*s%s", folder, path, link) >=
      static_cast<int>(sizeof joined)) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(path, joined, sizeof path);
  return true;
}

// Where a name's links end in a name that does not exist: that name, in
// the folder it would be made in. Two of the ten names that lead to one
// such name are one file as soon as either is made, so both are known
// before the first file is written.
struct Lead {
  dev_t device;  // the folder's
  ino_t inode;
  char leaf[256];
  char name[16];  // which of the ten leads there
};
Lead leads[2 * (last_test - first_test + 1)];
int lead_count = 0;

// The folder and last name of `path`, as a Lead; false where it has none
// (a path that ends in a slash, "." or "..", or a folder that cannot be
// looked at).
bool lead_of(Lead& lead) {
  static char folder[sizeof path];
  const char* slash = std::strrchr(path, '/');
  const char* leaf = slash == nullptr ? path : slash + 1;
  if (*leaf == '\0' || std::strcmp(leaf, ".") == 0 || std::strcmp(leaf, "..") == 0 ||
      std::strlen(leaf) >= sizeof lead.leaf)
    return false;
  if (slash == nullptr)
    std::snprintf(folder, sizeof folder, ".");
  else if (slash == path)
    std::snprintf(folder, sizeof folder, "/");
  else
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path), path);
  struct stat info {};
  if (stat(folder, &info) != 0) return false;
  lead.device = info.st_dev;
  lead.inode = info.st_ino;
  std::snprintf(lead.leaf, sizeof lead.leaf, "%s", leaf);
  return true;
}

// Whether `lead` is where another of the ten names than `name` leads, or,
// where `current` (as a link made during the run is followed), is that name
// itself in the working folder; that name is then named.
bool leads_to_another(const Lead& lead, const char* name, bool current) {
  const char* other = nullptr;
  for (int i = 0; i < lead_count && other == nullptr; ++i)
    if (leads[i].device == lead.device && leads[i].inode == lead.inode &&
        std::strcmp(leads[i].leaf, lead.leaf) == 0 && std::strcmp(leads[i].name, name) != 0)
      other = leads[i].name;
  struct stat here {};
  static char ten[16];
  if (other == nullptr && current && stat(".", &here) == 0 && here.st_dev == lead.device &&
      here.st_ino == lead.inode)
    for (int i = 0; i < 2 * (last_test - first_test + 1) && other == nullptr; ++i) {
      std::snprintf(ten, sizeof ten, ".%d.%s", first_test + i / 2, i % 2 == 0 ? "in" : "out");
      if (std::strcmp(ten, lead.leaf) == 0 && std::strcmp(ten, name) != 0) other = ten;
    }
  if (other == nullptr) return false;
  report(name, (std::string("the same file as ") + other).c_str());
  return true;
}

// Whether name led, when the run started, where another of the ten names
// led: both are named and left alone, as names that were one file then.
bool led_with_another(const char* name) {
  for (int i = 0; i < lead_count; ++i)
    if (std::strcmp(leads[i].name, name) == 0) return leads_to_another(leads[i], name, false);
  return false;
}

// Makes the file at name, where nothing stands there, and only a new file:
// what takes the name meanwhile is left alone (EEXIST, as where a link
// found there has gone again: look again). A link to nothing stands there
// as something; the file it points to is made instead, by the same rule,
// as a shell's > makes it, unless that is another of the ten names. ELOOP
// after 40 links.
int make_new(const char* name, bool& refused) {
  std::snprintf(path, sizeof path, "%s", name);
  for (int links = 0;; ++links) {
    Lead lead{};
    if (links > 0 && lead_of(lead) && leads_to_another(lead, name, true)) {
      refused = true;
      return -1;
    }
    const int fd = open(path, writing | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    if (!follow_link(links)) return -1;
  }
}

// The regular file at name, which `info` says is one, opened for writing
// as that very file (by its descriptor, through /proc) and emptied; by name
// where /proc is not mounted. -1 with errno where it cannot be, `refused`
// where it is named (no regular file now, another of the ten).
int open_found(const char* name, struct stat& info, bool& refused) {
  // Whether the open file fd is a regular file, and which: named where not.
  const auto open_regular = [name](int fd, struct stat& info) {
    return regular(fstat(fd, &info) != 0 ? At::unknown : kind(info.st_mode), name);
  };
  int fd = -1;
  if (!no_proc) {
    const int path_fd = open(name, O_PATH | O_CLOEXEC);
    if (path_fd < 0) return -1;
    // What the name holds now, which is what is opened.
    if (!open_regular(path_fd, info) || same_as_another(info, name)) {
      close(path_fd);
      refused = true;
      return -1;
    }
    fd = reopen(path_fd);
    const int why = errno;
    close(path_fd);
    errno = why;
    no_proc = fd < 0 && errno == ENOENT;
  }
  // Without /proc, by name, as a shell opens it: the descriptor's number is
  // free again, for a standard stream's as before.
  if (no_proc) {
    if (same_as_another(info, name)) {
      refused = true;
      return -1;
    }
    fd = open(name, writing | O_TRUNC);
  }
  return fd;
}

// The file at name, opened for writing only where a regular file (or a
// link to one) or nothing stands there. Opening anything else can do
// something of its own (a tape rewinds, a loop device is made), and a
// FIFO, a socket or a terminal would take an answer where no test set
// keeps it: each is refused, named, and left alone. What is opened is the
// file that was looked at, by its descriptor, even where another process
// swaps the name for a link to a device in between; a missing name is made
// as a new file only, and a name that something took, or that has gone,
// since it was looked at is looked at again. A file that is another of
// this run's names is named and left alone.
int open_at(const char* name, bool create, bool& missing) {
  if (led_with_another(name)) return -1;
  struct stat info {};
  for (int tries = 0; tries < 100; ++tries) {
    bool refused = false;
    int fd = -1;
    if (stat(name, &info) != 0) {
      if (errno != ENOENT) break;
      if (!create) {
        missing = true;
        return -1;
      }
      fd = make_new(name, refused);
      if (fd < 0 && errno == EEXIST) continue;
    } else {
      if (!regular(kind(info.st_mode), name)) return -1;
      fd = open_found(name, info, refused);
      if (fd < 0 && !refused && errno == ENOENT) continue;  // gone since it was looked at
    }
    if (refused) return -1;
    if (fd < 0) break;
    if (!regular(fstat(fd, &info) != 0 ? At::unknown : kind(info.st_mode), name)) {
      close(fd);
      return -1;
    }
    remember(info, name);
    return fd;
  }
  report(name);
  return -1;
}
void close_fd(int fd) { close(fd); }
void note(const char* name) {
  struct stat info {};
  if (stat(name, &info) == 0) {
    if (S_ISREG(info.st_mode)) remember(info, name);
    return;
  }
  if (errno != ENOENT) return;
  // Nothing there: where its links, if any, end, in the same 40 steps a
  // file made there would be followed in.
  std::snprintf(path, sizeof path, "%s", name);
  for (int links = 0; follow_link(links); ++links) {
  }
  Lead& lead = leads[lead_count];
  if (errno != EEXIST || lead_count == static_cast<int>(std::size(leads)) || !lead_of(lead)) return;
  std::snprintf(lead.name, sizeof lead.name, "%s", name);
  ++lead_count;
}
// The writes that follow may wait, as on any file.
std::FILE* stream(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1 ? fdopen(fd, "w") : nullptr;
}
#endif

// The file at name as a stream for text, by open_at. Without `create`, a
// missing name is no failure: `missing` says so.
std::FILE* open_file(const char* name, bool create, bool& missing) {
  missing = false;
  const int fd = open_at(name, create, missing);
  if (fd < 0) return nullptr;
  std::FILE* file = stream(fd);
  if (file == nullptr) {
    report(name);
    close_fd(fd);
  }
  return file;
}

}  // namespace

void note_name(const char* name) { note(name); }

std::FILE* create(const char* name) {
  bool missing = false;
  return open_file(name, true, missing);
}

bool put(std::FILE*& file, const char* name, const std::string& text) {
  if (file == nullptr) return false;
  if (std::fputs(text.c_str(), file) < 0 || std::fflush(file) != 0) {
    report(name);
    std::fclose(file);
    file = nullptr;
    return false;
  }
  return true;
}

bool close_file(std::FILE*& file, const char* name) {
  const bool closed = file == nullptr || std::fclose(file) == 0;
  if (!closed) report(name);
  file = nullptr;
  return closed;
}

bool empty_earlier(const char* name) {
  bool missing = false;
  std::FILE* file = open_file(name, false, missing);
  return missing || (file != nullptr && close_file(file, name));
}

bool files_failed() { return file_failed; }
