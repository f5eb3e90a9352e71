// Loaded into gen by gen_test (LD_PRELOAD, Linux only): fclose of any of
// gen's ten files closes it, then reports an input/output error, as closing
// a file on a network share that has gone away can. gen must name each one.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

bool data_file(const char* path, std::size_t size) {
  const std::string whole(path, size);
  const std::string name = whole.substr(whole.rfind('/') + 1);
  for (int t = 36; t <= 40; ++t)
    for (const char* kind : {"in", "out"}) {
      char wanted[16];
      std::snprintf(wanted, sizeof wanted, ".%d.%s", t, kind);
      if (name == wanted) return true;
    }
  return false;
}

}  // namespace

extern "C" int fclose(FILE* file) {
  static const auto real = reinterpret_cast<int (*)(FILE*)>(dlsym(RTLD_NEXT, "fclose"));
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fileno(file));
  const ssize_t size = readlink(link.c_str(), path, sizeof path);
  const int closed = real(file);
  if (closed != 0 || size <= 0 || !data_file(path, static_cast<std::size_t>(size)))
    return closed;
  errno = EIO;
  return EOF;
}
