// The ten files found: each looked at first and opened only where a regular
// file stands, as the very file looked at, so that no FIFO, device or name
// swapped meanwhile is opened. A stat, an open and one read of kept_bytes a
// file; tests/gen_plan_check_test.cpp and its race test run it on folders.
#include "check_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "test_numbers.h"

#ifdef _WIN32
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Test t's file of a kind, "in" or "out": ".36.in", as gen names it.
std::string file_name(int t, const char* kind) { return test_file_name(t, kind).text; }

#ifdef _WIN32

// Windows has no devices, FIFOs or sockets at a name in a folder to keep
// out; a folder there is not a regular file.
FileFound find_file(const char* name) {
  struct _stat info;
  if (_stat(name, &info) != 0)
    return {errno == ENOENT ? FileFound::Kind::missing : FileFound::Kind::unreadable,
            std::strerror(errno)};
  if ((info.st_mode & _S_IFMT) != _S_IFREG) return {FileFound::Kind::not_regular, ""};
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return {FileFound::Kind::unreadable, std::strerror(errno)};
  std::string text(kept_bytes, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return {FileFound::Kind::unreadable, std::strerror(error)};
  return {FileFound::Kind::text, text};
}

#else

namespace {

// Whether the descriptor fd holds the regular file `looked` found.
bool is_looked_at(int fd, const struct stat& looked) {
  struct stat opened;
  return fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == looked.st_dev &&
         opened.st_ino == looked.st_ino;
}

// The regular file `looked` found at name, opened for reading only once it
// is known to be that file: first with O_PATH, which opens nothing (no FIFO
// wakes a writer, no device acts), then, where it is, through /proc by that
// descriptor, so that a name swapped meanwhile opens nothing else. Without
// /proc, by name, without waiting (O_NONBLOCK) or taking a terminal, and
// judged once open. -1 with errno, or with `swapped` where something else
// stands at the name now.
int open_looked_at(const char* name, const struct stat& looked, bool& swapped) {
  constexpr int reading = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const int path_fd = open(name, O_PATH | O_CLOEXEC);
  if (path_fd < 0) return -1;
  swapped = !is_looked_at(path_fd, looked);
  int fd = -1;
  if (!swapped) {
    char by_descriptor[32];
    std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", path_fd);
    fd = open(by_descriptor, reading);
    if (fd < 0 && errno == ENOENT) fd = open(name, reading);
  }
  const int why = errno;
  close(path_fd);
  errno = why;
  if (fd >= 0 && !is_looked_at(fd, looked)) {
    close(fd);
    swapped = true;
    fd = -1;
  }
  return fd;
}

// Nothing to read at `name`, for `error`: no name at all, or a link that
// leads nowhere, named by where it leads, as gen's writing would follow it.
FileFound absent(const char* name, int error) {
  struct stat link;
  if (error == ENOENT && lstat(name, &link) == 0 && S_ISLNK(link.st_mode)) {
    std::string to(kept_bytes, '\0');
    const ssize_t got = readlink(name, to.data(), to.size());
    to.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return {FileFound::Kind::dangling, to};
  }
  return {error == ENOENT ? FileFound::Kind::missing : FileFound::Kind::unreadable,
          std::strerror(error)};
}

}  // namespace

// Looked at first, and opened only where a regular file stands, as the very
// file looked at; a name swapped in between is not a regular file.
FileFound find_file(const char* name) {
  struct stat looked;
  if (stat(name, &looked) != 0) return absent(name, errno);
  if (!S_ISREG(looked.st_mode)) return {FileFound::Kind::not_regular, ""};
  bool swapped = false;
  const int fd = open_looked_at(name, looked, swapped);
  if (swapped) return {FileFound::Kind::not_regular, ""};
  if (fd < 0) return {FileFound::Kind::unreadable, std::strerror(errno)};
  std::string text(kept_bytes, '\0');
  std::size_t got = 0;
  ssize_t part = 0;
  while (got < text.size() && (part = ::read(fd, text.data() + got, text.size() - got)) != 0) {
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) break;
    got += static_cast<std::size_t>(part);
  }
  const int error = errno;
  close(fd);
  if (part < 0) return {FileFound::Kind::unreadable, std::strerror(error)};
  text.resize(got);
  return {FileFound::Kind::text, text};
}

#endif
