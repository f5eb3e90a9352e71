// Starts a Windows program with one of its standard handles missing, as a
// Windows parent can start it (a Unix shell's closed descriptor means
// something else under Wine). tests/e2e.sh runs gen.exe through it.
// Usage: without_handle.exe 0|1|2 COMMAND-LINE
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: without_handle 0|1|2 COMMAND-LINE\n");
    return 125;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE* handles[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
  const DWORD names[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) *handles[i] = GetStdHandle(names[i]);
  *handles[std::atoi(argv[1]) % 3] = nullptr;
  // The program is looked for beside this one first.
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, argv[2], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "without_handle: cannot start %s (error %lu)\n", argv[2], GetLastError());
    return 125;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
