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
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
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

// Makes the file at name, where nothing stands there, and only a new file:
// what takes the name meanwhile is left alone (EEXIST, as where a link
// found there has gone again: look again). A link to nothing
// stands there as something; the file it points to is made instead, by
// the same rule, as a shell's > makes it. ELOOP after 40 links.
int make_new(const char* name) {
  static char path[4096], link[4096];
  std::snprintf(path, sizeof path, "%s", name);
  for (int links = 0;; ++links) {
    const int fd = open(path, writing | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    const ssize_t size = readlink(path, link, sizeof link - 1);
    if (size < 0) {
      // Not a link: something took the name, or it has gone again.
      if (errno == EINVAL || errno == ENOENT) errno = EEXIST;
      return -1;
    }
    if (links == 40) {
      errno = ELOOP;
      return -1;
    }
    link[size] = '\0';
    // A relative link is followed from the folder it is in.
    const char* slash = link[0] == '/' ? nullptr : std::strrchr(path, '/');
    const int folder = slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
    static char joined[sizeof path];
    if (std::snprintf(joined, sizeof joined, "%.*s%s", folder, path, link) >=
        static_cast<int>(sizeof joined)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(path, joined, sizeof path);
  }
}

// The file at name, opened for writing only where a regular file (or a
// link to one) or nothing stands there. Opening anything else can do
// something of its own (a tape rewinds, a loop device is made), and a
// FIFO, a socket or a terminal would take an answer where no test set
// keeps it: each is refused, named, and left alone. What is opened is the
// file that was looked at, by its descriptor, even where another process
// swaps the name for a link to a device in between; a missing name is made
// as a new file only, and looked at again where something took it. A file
// that is another of this run's names is named and left alone.
int open_at(const char* name, bool create, bool& missing) {
  // Whether the open file fd is a regular file, and which: named where not.
  const auto open_regular = [name](int fd, struct stat& info) {
    return regular(fstat(fd, &info) != 0 ? At::unknown : kind(info.st_mode), name);
  };
  struct stat info {};
  for (int tries = 0; tries < 100; ++tries) {
    int fd = -1;
    if (stat(name, &info) != 0) {
      if (errno != ENOENT) break;
      if (!create) {
        missing = true;
        return -1;
      }
      fd = make_new(name);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) break;
    } else {
      if (!regular(kind(info.st_mode), name)) return -1;
      if (!no_proc) {
        const int path_fd = open(name, O_PATH | O_CLOEXEC);
        if (path_fd < 0 && errno == ENOENT) continue;  // gone since it was looked at
        if (path_fd < 0) break;
        // What the name holds now, which is what is opened.
        if (!open_regular(path_fd, info) || same_as_another(info, name)) {
          close(path_fd);
          return -1;
        }
        fd = reopen(path_fd);
        const int why = errno;
        close(path_fd);
        errno = why;
        no_proc = fd < 0 && errno == ENOENT;
      }
      // Without /proc, by name, as a shell opens it: the descriptor's
      // number is free again, for a standard stream's as before.
      if (no_proc) {
        if (same_as_another(info, name)) return -1;
        fd = open(name, writing | O_TRUNC);
      }
      if (fd < 0) {
        // Gone since it was looked at: nothing to empty.
        missing = !create && errno == ENOENT;
        if (missing) return -1;
        break;
      }
    }
    if (!open_regular(fd, info)) {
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
  if (stat(name, &info) == 0 && S_ISREG(info.st_mode)) remember(info, name);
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

#ifdef _WIN32
// A named mutex stands for the folder, named from its volume and file index,
// which every path to the folder shares. The system drops it with the
// process, however the run ends.
bool hold_folder() {
  const HANDLE dir = CreateFileA(".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return true;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(dir, &info) != 0;
  CloseHandle(dir);
  if (!known) return true;
  char name[64];
  std::snprintf(name, sizeof name, "Local\\gen-folder-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;  // held until gen ends
  CloseHandle(mutex);
  return false;
}
#else
// An exclusive lock on the folder itself: no lock file to leave behind, the
// same folder by any path (a link, a bind mount) is the same lock, and the
// system drops it with the process, however the run ends.
bool hold_folder() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // held until gen ends
  const bool taken = errno == EWOULDBLOCK;
  close(fd);
  return !taken;
}
#endif

bool files_failed() { return file_failed; }
