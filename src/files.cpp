// The ten files: each opened only where a regular file or nothing stands at
// its name, written a line at a time and pushed to the system, closed, and
// every failure named once with the system's reason. A few system calls a
// file; tests/gen_test.cpp puts folders, FIFOs, devices and faults in the way.
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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
int open_writable(const char* name, bool create) {
  return _open(name, _O_WRONLY | _O_TRUNC | _O_TEXT | (create ? _O_CREAT : 0),
               _S_IREAD | _S_IWRITE);
}
void close_fd(int fd) { _close(fd); }
std::FILE* stream(int fd) { return _fdopen(fd, "w"); }
#else
At kind(mode_t mode) { return S_ISREG(mode) ? At::regular_file : At::other; }
At what_is_at(const char* name) {
  struct stat info;
  if (stat(name, &info) != 0) return errno == ENOENT ? At::nothing : At::unknown;
  return kind(info.st_mode);
}
At what_is_open(int fd) {
  struct stat info;
  return fstat(fd, &info) != 0 ? At::unknown : kind(info.st_mode);
}
// Without waiting for a reader, nor making a terminal gen's controlling one,
// should a FIFO or a terminal take the name after it was looked at.
int open_writable(const char* name, bool create) {
  return open(name, O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0),
              0666);
}
void close_fd(int fd) { close(fd); }
// The writes that follow may wait, as on any file.
std::FILE* stream(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1 ? fdopen(fd, "w") : nullptr;
}
#endif

// Whether `at` is a regular file; anything else is named.
bool regular(At at, const char* name) {
  if (at == At::unknown) report(name);
  if (at == At::other) report(name, "not a regular file");
  return at == At::regular_file;
}

// The file at name as a stream for text, opened only where a regular file
// (or a link to one) or nothing stands there, and checked again once open.
// Opening a device can do something of its own (a tape rewinds, a loop
// device is made), and a FIFO, a socket or a terminal would take an answer
// where no test set keeps it: each is refused, named, and left alone.
// Without `create`, a missing name is no failure: `missing` says so.
std::FILE* open_file(const char* name, bool create, bool& missing) {
  missing = false;
  const At at = what_is_at(name);
  if (at == At::nothing && !create) {
    missing = true;
    return nullptr;
  }
  if (at != At::nothing && !regular(at, name)) return nullptr;
  const int fd = open_writable(name, create);
  if (fd < 0) {
    // Gone since it was looked at: nothing to empty.
    missing = !create && errno == ENOENT;
    if (!missing) report(name);
    return nullptr;
  }
  std::FILE* file = nullptr;
  if (regular(what_is_open(fd), name) && (file = stream(fd)) == nullptr) report(name);
  if (file == nullptr) close_fd(fd);
  return file;
}

}  // namespace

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
