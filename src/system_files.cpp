// The small files the memory ceiling is read from: whole, a line at a time,
// or a figure of them, into fixed buffers. A system call or three a file;
// tests/gen_memory_test.cpp reads them through stand-ins.
// Linux only: Windows has no cgroups, and gen reads none of these files there.
#ifndef _WIN32
#include "system_files.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace system_files {

char block[8192];

int open_in(int dir, const char* name, int flags) {
  // By name through open, as a stand-in for the system's files is put in
  // there (tests/faults.cpp); from a folder, relative to it. Without
  // blocking, so that a FIFO in place of one (a /proc of someone's making)
  // reads as empty rather than holding gen for ever.
  flags |= O_CLOEXEC | O_NONBLOCK;
  return dir == AT_FDCWD ? open(name, flags) : openat(dir, name, flags);
}

bool read_text(int dir, const char* name, char* text, std::size_t size) {
  const int fd = open_in(dir, name);
  if (fd < 0) return false;
  std::size_t got = 0;
  ssize_t part = 0;
  while (got + 1 < size && (part = read(fd, text + got, size - 1 - got)) > 0)
    got += static_cast<std::size_t>(part);
  close(fd);
  text[got] = '\0';
  return part >= 0;
}

bool read_bytes(int dir, const char* name, std::uint64_t& bytes) {
  char text[64];
  if (!read_text(dir, name, text, sizeof text)) return false;
  if (std::strncmp(text, "max", 3) == 0) {
    bytes = unknown;
    return true;
  }
  char* end = nullptr;
  bytes = std::strtoull(text, &end, 10);
  return end != text && text[0] != '-';
}

bool named_figure(int dir, const char* file, std::string_view name, std::uint64_t& value) {
  bool found = false;
  each_line_of(dir, file, [&](std::string_view line) {
    if (!line.starts_with(name)) return;
    line.remove_prefix(name.size());
    const std::size_t figure = line.find_first_not_of(" \t");
    if (figure == 0 || figure == line.npos) return;
    const char* last = line.data() + line.size();
    found = std::from_chars(line.data() + figure, last, value).ec == std::errc{} || found;
  });
  return found;
}

}  // namespace system_files

#endif
