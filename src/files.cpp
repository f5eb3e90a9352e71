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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "names.h"
#endif

#include "messages.h"

namespace {

void report(const char* name, const char* why) {
  tell(name, why);
  fail(Failure::file);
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

// Names the name of the ten that `name` is one file with, if any.
bool one_with(const char* other, const char* name) {
  if (other != nullptr) report(name, (std::string("the same file as ") + other).c_str());
  return other != nullptr;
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
Path followed;

// Makes the file at name, where nothing stands there, and only a new file:
// what takes the name meanwhile is left alone (EEXIST, as where a link
// found there has gone again: look again). A link to nothing stands there
// as something; the file it points to is made instead, by the same rule,
// as a shell's > makes it, unless that is another of the ten names. ELOOP
// after 40 links.
int make_new(const char* name, Path& path, bool& refused) {
  std::snprintf(path.text, sizeof path.text, "%s", name);
  for (int links = 0;; ++links) {
    if (links > 0 && one_with(another_at(path, name, true), name)) {
      refused = true;
      return -1;
    }
    const int fd = open(path.text, writing | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    if (!follow_link(path, links)) return -1;
  }
}

// The regular file at name, which `info` says is one, opened for writing
// as that very file (by its descriptor, through /proc) and emptied; by name
// where /proc is not mounted. -1 with errno where it cannot be, `refused`
// where it is named (no regular file now, another of the ten).
int open_found(const char* name, struct stat& info, bool& refused) {
  // Whether the open file fd is a regular file, and which: named where not.
  const auto open_regular = [name](int fd, struct stat& held) {
    return regular(fstat(fd, &held) != 0 ? At::unknown : kind(held.st_mode), name);
  };
  int fd = -1;
  if (!no_proc) {
    const int path_fd = open(name, O_PATH | O_CLOEXEC);
    if (path_fd < 0) return -1;
    // What the name holds now, which is what is opened: a regular file, not
    // another of the ten's, and not reached through another of the ten.
    if (!open_regular(path_fd, info) || one_with(same_as_another(info, name), name) ||
        one_with(leads_to_another(name, followed), name)) {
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
  // free again, for a standard stream's as before. Judged once open, as
  // the name may go meanwhile, and emptied only then.
  if (no_proc) {
    fd = open(name, writing);
    if (fd < 0) return -1;
    if (!open_regular(fd, info) || one_with(same_as_another(info, name), name) ||
        one_with(leads_to_another(name, followed), name)) {
      close(fd);
      refused = true;
      return -1;
    }
    if (ftruncate(fd, 0) != 0) {
      const int why = errno;
      close(fd);
      errno = why;
      return -1;
    }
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
  if (one_with(led_with_another(name), name)) return -1;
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
      fd = make_new(name, followed, refused);
      // Something took the name meanwhile, or a link found there went again.
      if (fd < 0 && !refused && errno == EEXIST) continue;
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
void note(const char* name) { note(name, followed); }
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
