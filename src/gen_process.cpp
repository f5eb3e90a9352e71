// The gen holding the working folder, found without locking anything: Linux
// lists each flock holder in /proc/locks with its pid and the folder's device
// and inode, and /proc/PID/stat gives that pid's CPU time; Windows shows only
// that the folder's mutex exists. Two small reads a look once gen is found;
// tests/gen_plan_watch_test.cpp starts gen beside it.
#include "gen_process.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <string>

#include "folder.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__linux__)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#endif

#if defined(__linux__)
namespace {

// A process's state, CPU time and start from /proc/PID/stat: the fields
// after the name, whose parentheses may hold anything, end at its last ')'.
struct Stat {
  char state = 0;
  double cpu = 0;
  long long started = 0;
};

bool read_stat(long long pid, Stat& s) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%lld/stat", pid);
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return false;
  char text[1024];
  const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[got] = '\0';
  const char* at = std::strrchr(text, ')');
  if (at == nullptr || at[1] != ' ') return false;
  s.state = at[2];
  // From the state, field 3, on: utime and stime are fields 14 and 15, the
  // start field 22, all in clock ticks.
  const char* p = at + 2;
  unsigned long long field[20] = {};
  for (int i = 0; i < 20 && *p != '\0'; ++i) {
    while (*p == ' ') ++p;
    field[i] = i == 0 ? 0 : std::strtoull(p, nullptr, 10);
    while (*p != ' ' && *p != '\0') ++p;
  }
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  if (!(tick > 0)) return false;
  s.cpu = static_cast<double>(field[11] + field[12]) / tick;
  s.started = static_cast<long long>(field[19]);
  return true;
}

// The pid in /proc/locks holding a lock on the working folder: 0 where a
// holder's pid is not shown here (another pid namespace), -1 where none
// holds it, -2 where the list cannot be read.
long long folder_holder() {
  struct stat folder;
  if (stat(".", &folder) != 0) return -2;
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return -2;
  char want[64];
  std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(folder.st_dev), minor(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  char line[512];
  long long holder = -1;
  while (holder < 0 && std::fgets(line, sizeof line, locks) != nullptr) {
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10952927 0 EOF"; a waiter's line
    // has "->" after the number, and is no holder.
    char kind[16], mode[16], access[16], where[64];
    long long pid = 0;
    if (std::strstr(line, "->") != nullptr) continue;
    if (std::sscanf(line, "%*[^:]: %15s %15s %15s %lld %63s", kind, mode, access, &pid, where) != 5)
      continue;
    if (std::strcmp(kind, "FLOCK") == 0 && std::strcmp(where, want) == 0) holder = pid;
  }
  std::fclose(locks);
  return holder;
}

}  // namespace

GenSeen GenLook::look() {
  Stat s;
  // The holder found before, while it runs: its pid, not reused by another
  // process, as the start shows.
  if (pid_ > 0 && read_stat(pid_, s) && s.started == started_ && s.state != 'Z' && s.state != 'X')
    return {GenSeen::Kind::running, true, s.cpu, s.started, s.state == 'T' || s.state == 't'};
  pid_ = 0;
  const long long holder = folder_holder();
  if (holder == -2) return {GenSeen::Kind::unknown, false, 0, 0, false};
  if (holder == -1) return {GenSeen::Kind::none, false, 0, 0, false};
  if (holder > 0 && read_stat(holder, s) && s.state != 'Z' && s.state != 'X') {
    pid_ = holder;
    started_ = s.started;
    return {GenSeen::Kind::running, true, s.cpu, s.started, s.state == 'T' || s.state == 't'};
  }
  return {GenSeen::Kind::running, false, 0, 0, false};
}

#elif defined(_WIN32)

// The folder's mutex, named as gen names it, opened and closed at once: gen
// refuses to run only while a gen holds it, whichever other handles there
// are.
GenSeen GenLook::look() {
  const std::string name = folder_mutex_name();
  if (name.empty()) return {};
  const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  if (mutex == nullptr) return {GenSeen::Kind::none, false, 0, 0, false};
  CloseHandle(mutex);
  return {GenSeen::Kind::running, false, 0, 0, false};
}

#else

// No list of locks to read: the watcher follows the files alone.
GenSeen GenLook::look() { return {}; }

#endif
