// The small files of /proc and of memory cgroups that the memory ceiling is
// read from, read into fixed buffers outside the stack, with no allocation,
// by name or from a folder's descriptor. Linux only; tests/gen_memory_test.cpp
// reads them through stand-ins (tests/faults.cpp).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace system_files {

// A figure that says "no limit" ("max"), or one that could not be read.
constexpr std::uint64_t unknown = UINT64_MAX;

// The file `name` opened for reading, from the folder `dir` holds, or as a
// path where dir is AT_FDCWD (as the process's own files are named); -1
// where it cannot be.
int open_in(int dir, const char* name, int flags = O_RDONLY);

// The start of a small file, as a C string; false where it cannot be read
// (missing, a folder, no permission).
bool read_text(int dir, const char* name, char* text, std::size_t size);

// A cgroup's memory figure: bytes, or "max" (unknown) for none. False where
// the file is missing or holds neither (an empty file among them).
bool read_bytes(int dir, const char* name, std::uint64_t& bytes);

// Where the lines of a file are read, a block at a time: /proc/self/mountinfo
// may hold thousands of lines, and a small stack (ulimit -s) no large buffer.
extern char block[8192];

// Calls each(line) for each line of the file, without its line end; a line
// longer than the block is passed over, whole. `each` must not read another
// file this way, as the block holds the line. False where the file cannot be
// opened or read.
template <typename Each>
bool each_line_of(int dir, const char* name, Each each) {
  const int fd = open_in(dir, name);
  if (fd < 0) return false;
  std::size_t kept = 0;   // the start of a line whose end is still to come
  bool too_long = false;  // the line at hand overran the block, and is passed over
  ssize_t got = 0;
  while ((got = read(fd, block + kept, sizeof block - kept)) > 0) {
    const std::string_view text(block, kept + static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != text.npos; start = end + 1) {
      if (!too_long) each(text.substr(start, end - start));
      too_long = false;
    }
    kept = text.size() - start;
    if (kept == sizeof block) {
      // What the block holds is dropped, not joined to the rest of its line.
      too_long = true;
      kept = 0;
    }
    std::memmove(block, block + start, kept);
  }
  close(fd);
  if (got == 0 && kept > 0 && !too_long) each(std::string_view(block, kept));
  return got == 0;
}

// The figure on the line of a small file that opens with `name` and white
// space: "MemAvailable:   23456789 kB" in /proc/meminfo, "inactive_file
// 123456" in memory.stat. False where the file cannot be read or holds no
// such line.
bool named_figure(int dir, const char* file, std::string_view name, std::uint64_t& value);

}  // namespace system_files
