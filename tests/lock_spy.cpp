// Loaded into gen-plan --watch by gen_test (LD_PRELOAD, Linux only): each
// call that would lock a file is noted in the file LOCK_SPY names, then made,
// so that a test sees a watcher that locks, even for a moment.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void note(const char* call) {
  const char* path = std::getenv("LOCK_SPY");
  if (path == nullptr) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", call);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int flock(int fd, int operation) {
  note("flock");
  using Flock = int (*)(int, int);
  const auto real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  return real(fd, operation);
}

extern "C" int lockf(int fd, int command, off_t length) {
  note("lockf");
  using Lockf = int (*)(int, int, off_t);
  const auto real = reinterpret_cast<Lockf>(dlsym(RTLD_NEXT, "lockf"));
  return real(fd, command, length);
}
