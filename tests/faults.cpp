// Loaded into gen by gen_test (LD_PRELOAD, Linux only) to give it faults
// that no ordinary file system shows on demand. GEN_FAULT names one:
//   close         closing each of gen's ten files closes it, then reports an
//                 input/output error, as on a network share that has gone
//   second_flush  the second flush of each input file drops that line and
//                 reports an input/output error, as a disk failing mid-file
//   memory=P,S    the system has P pages of S bytes; P = -1: it cannot tell
//   fstat         asking the system what an open data file is fails with an
//                 input/output error
//   flock         the file system has no locks (ENOLCK)
//   vanish        the first two opens of .37.out that make no file find the
//                 name gone, as where another process removed it between
//                 gen's look and its open; it is back at once after each
//   swap          the first look (stat) at .36.in and at .37.out finds what
//                 stands there, and the name is then exchanged with
//                 NAME.swap, as another process swaps a link to a FIFO or a
//                 device in between a look and an open
//   path_fstat    asking the system what a descriptor opened with O_PATH on
//                 a data file is fails with an input/output error
//   relink        the look (stat) at .37.in once .36.in holds test 36's
//                 values finds .36.in moved to .36.in.moved and linked as
//                 .37.in, as another process renames a file gen wrote and
//                 links it in under a later name
// and GEN_FAULT_FILES=DIR stands DIR/proc/meminfo, DIR/proc/stat (which
// gen-plan reads for the processes ready to run), DIR/proc/self/cgroup,
// DIR/proc/self/statm,
// DIR/proc/self/mountinfo, DIR/sys/fs/cgroup/... and DIR/elsewhere/... (a
// place a stand-in mountinfo may mount cgroups at) in for the system's
// own, and gen's pid is 4242 (as a stand-in cgroup.procs names it); what
// DIR lacks is missing.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "test_numbers.h"

namespace {

template <typename Function>
Function* real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

bool fault(const char* name) {
  const char* wanted = std::getenv("GEN_FAULT");
  return wanted != nullptr && std::strcmp(wanted, name) == 0;
}

// The test whose file of this kind ("in" or "out", nullptr for either) the
// descriptor or the stream writes, or 0.
int data_file(int fd, const char* kind) {
  char path[4096];
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, path, sizeof path - 1);
  if (size <= 0) return 0;
  path[size] = '\0';
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  for (int t = first_test; t <= last_test; ++t)
    for (const char* each : {"in", "out"})
      if ((kind == nullptr || std::strcmp(kind, each) == 0) &&
          std::strcmp(name, test_file_name(t, each).text) == 0)
        return t;
  return 0;
}
int data_file(FILE* file, const char* kind) { return data_file(fileno(file), kind); }

}  // namespace

extern "C" int fclose(FILE* file) {
  static const auto closer = real<int(FILE*)>("fclose");
  const bool data = fault("close") && data_file(file, nullptr) != 0;
  const int closed = closer(file);
  if (closed != 0 || !data) return closed;
  errno = EIO;
  return EOF;
}

extern "C" int fflush(FILE* file) {
  static const auto flusher = real<int(FILE*)>("fflush");
  static int flushes[last_test + 1];
  const int t = file != nullptr && fault("second_flush") ? data_file(file, "in") : 0;
  if (t == 0 || ++flushes[t] != 2) return flusher(file);
  __fpurge(file);
  errno = EIO;
  return EOF;
}

// No allocation here: the sanitizers' runtimes may ask before they are ready.
extern "C" long sysconf(int name) {
  static const auto asker = real<long(int)>("sysconf");
  const char* memory = std::getenv("GEN_FAULT");
  long pages = 0, size = 0;
  if (memory != nullptr && std::sscanf(memory, "memory=%ld,%ld", &pages, &size) == 2) {
    if (name == _SC_PHYS_PAGES) return pages;
    if (name == _SC_PAGE_SIZE) return size;
  }
  return asker(name);
}

// Whether path is the folder `folder` or lies below it.
bool below(const char* path, const char* folder) {
  const std::size_t size = std::strlen(folder);
  return std::strncmp(path, folder, size) == 0 && (path[size] == '\0' || path[size] == '/');
}

// The files gen reads for its memory ceiling, and gen-plan for its share of
// a core, from a stand-in folder.
extern "C" int open(const char* path, int flags, ...) {
  static const auto opener = real<int(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  const char* root = std::getenv("GEN_FAULT_FILES");
  char stand_in[2 * PATH_MAX];  // the stand-in's folder, then a path as long as the system takes
  if (root != nullptr &&
      (std::strcmp(path, "/proc/meminfo") == 0 || std::strcmp(path, "/proc/stat") == 0 ||
       std::strcmp(path, "/proc/self/cgroup") == 0 || std::strcmp(path, "/proc/self/statm") == 0 ||
       std::strcmp(path, "/proc/self/mountinfo") == 0 || below(path, "/sys/fs/cgroup") ||
       below(path, "/elsewhere"))) {
    std::snprintf(stand_in, sizeof stand_in, "%s%s", root, path);
    path = stand_in;
  }
  static int vanished = 0;
  if (fault("vanish") && std::strcmp(path, ".37.out") == 0 && (flags & O_CREAT) == 0 &&
      vanished < 2) {
    ++vanished;
    rename(".37.out", ".37.out.gone");
    const int fd = opener(path, flags, mode);
    const int why = errno;
    rename(".37.out.gone", ".37.out");
    errno = why;
    return fd;
  }
  return opener(path, flags, mode);
}

// The same function under the large-file name a build may call instead.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

extern "C" pid_t getpid() {
  static const auto asker = real<pid_t()>("getpid");
  return std::getenv("GEN_FAULT_FILES") != nullptr ? 4242 : asker();
}

extern "C" int fstat(int fd, struct stat* info) {
  static const auto asker = real<int(int, struct stat*)>("fstat");
  if (fault("fstat") && data_file(fd, nullptr) != 0) {
    errno = EIO;
    return -1;
  }
  if (fault("path_fstat") && (fcntl(fd, F_GETFL) & O_PATH) != 0 && data_file(fd, nullptr) != 0) {
    errno = EIO;
    return -1;
  }
  return asker(fd, info);
}
extern "C" int fstat64(int fd, struct stat64* info) __attribute__((alias("fstat")));

// The system names both the call and fcntl.h's lock record flock; GCC's
// -Wshadow reads a definition of the call as hiding the record.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
extern "C" int flock(int fd, int operation) {
  static const auto locker = real<int(int, int)>("flock");
  if (fault("flock")) {
    errno = ENOLCK;
    return -1;
  }
  return locker(fd, operation);
}
#pragma GCC diagnostic pop

// The look that another process's swap follows.
extern "C" int stat(const char* path, struct stat* info) {
  static const auto looker = real<int(const char*, struct stat*)>("stat");
  static bool swapped[2] = {false, false};
  static bool relinked = false;
  struct stat written {};
  if (fault("relink") && !relinked && std::strcmp(path, ".37.in") == 0 &&
      looker(".36.in", &written) == 0 && written.st_size > 0) {
    relinked = true;
    rename(".36.in", ".36.in.moved");
    link(".36.in.moved", ".37.in");
  }
  const int looked = looker(path, info);
  const char* names[] = {".36.in", ".37.out"};
  for (int i = 0; i < 2; ++i)
    if (fault("swap") && !swapped[i] && std::strcmp(path, names[i]) == 0) {
      swapped[i] = true;
      char swap[32];
      std::snprintf(swap, sizeof swap, "%s.swap", names[i]);
      renameat2(AT_FDCWD, names[i], AT_FDCWD, swap, RENAME_EXCHANGE);
    }
  return looked;
}
extern "C" int stat64(const char* path, struct stat64* info) __attribute__((alias("stat")));
