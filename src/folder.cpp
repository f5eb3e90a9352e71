// The working folder held for the whole run, so that two runs of gen never
// write one folder's files at once: a lock on the folder itself, or a named
// mutex on Windows. One system call or two; tests/gen_runs_test.cpp starts
// a second run by another path, and runs where no lock can be had.
#include "folder.h"

#ifdef _WIN32
#include <cstdio>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifdef _WIN32
std::string folder_mutex_name() {
  const HANDLE dir = CreateFileA(".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(dir, &info) != 0;
  CloseHandle(dir);
  if (!known) return {};
  char name[64];
  std::snprintf(name, sizeof name, "Local\\gen-folder-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return name;
}

// A named mutex stands for the folder; the system drops it with the
// process, however the run ends.
bool hold_folder() {
  const std::string name = folder_mutex_name();
  if (name.empty()) return true;
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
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
