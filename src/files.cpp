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

#ifdef _WIN32
int open_writable(const char* name, bool create) {
  return _open(name, _O_WRONLY | _O_TRUNC | _O_TEXT | (create ? _O_CREAT : 0),
               _S_IREAD | _S_IWRITE);
}
bool regular(int fd, bool& is) {
  struct _stat info;
  if (_fstat(fd, &info) != 0) return false;
  is = (info.st_mode & _S_IFMT) == _S_IFREG;
  return true;
}
void close_fd(int fd) { _close(fd); }
std::FILE* stream(int fd) { return _fdopen(fd, "w"); }
#else
// Without waiting for a reader where a FIFO stands at the name, and without
// making a terminal there gen's controlling one.
int open_writable(const char* name, bool create) {
  return open(name, O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0),
              0666);
}
bool regular(int fd, bool& is) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  is = S_ISREG(info.st_mode);
  return true;
}
void close_fd(int fd) { close(fd); }
// The writes that follow may wait, as on any file.
std::FILE* stream(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1 ? fdopen(fd, "w") : nullptr;
}
#endif

// The file just opened at fd as a stream for text, where it is a regular
// file (a link to one is written through). A FIFO, a terminal or a device
// would take an answer where no test set keeps it: it is refused, named,
// and nothing is written there.
std::FILE* regular_file(int fd, const char* name) {
  bool is = false;
  std::FILE* file = nullptr;
  if (!regular(fd, is))
    report(name);
  else if (!is)
    report(name, "not a regular file");
  else if ((file = stream(fd)) == nullptr)
    report(name);
  if (file == nullptr) close_fd(fd);
  return file;
}

}  // namespace

// The file, created or emptied, for writing.
std::FILE* create(const char* name) {
  const int fd = open_writable(name, true);
  if (fd >= 0) return regular_file(fd, name);
  report(name);
  return nullptr;
}

// Writes text and pushes it to the system. The first failure is reported
// and drops the rest of that file; the other files go on.
void put(std::FILE*& file, const char* name, const std::string& text) {
  if (file == nullptr) return;
  if (std::fputs(text.c_str(), file) < 0 || std::fflush(file) != 0) {
    report(name);
    std::fclose(file);
    file = nullptr;
  }
}

bool close_file(std::FILE*& file, const char* name) {
  const bool closed = file == nullptr || std::fclose(file) == 0;
  if (!closed) report(name);
  file = nullptr;
  return closed;
}

// Empties the answer an earlier run left at name, if any, so that a run cut
// short never leaves it beside this run's input file. False, named, where
// something stands there that cannot be emptied.
bool empty_earlier(const char* name) {
  const int fd = open_writable(name, false);
  if (fd < 0 && errno == ENOENT) return true;
  if (fd < 0) {
    report(name);
    return false;
  }
  std::FILE* file = regular_file(fd, name);
  return file != nullptr && close_file(file, name);
}

bool files_failed() { return file_failed; }
