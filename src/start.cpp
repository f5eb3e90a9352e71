// The start of gen and gen-plan: what each program readies before it opens
// anything, and how it ends where memory runs out or a fault of its own ends
// it. A few system calls; tests/gen_reading_test.cpp and
// tests/gen_memory_test.cpp start both programs with streams closed, pipes
// dead, memory short and an allocation that throws.
#include "start.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "messages.h"
#include "reading.h"

namespace {

bool input_closed = false;
bool output_closed = false;

#ifdef _WIN32
// The Windows runtime keeps descriptors 0 to 2 for the standard handles even
// when the process was started without one, so no file can take their
// numbers. A missing input handle shows as -2 (or -1, none at all), and
// reading it fails with "Bad file descriptor".
bool fill_standard_streams() {
  input_closed = _get_osfhandle(0) < 0;
  output_closed = _get_osfhandle(1) < 0;
  return true;
}
#else
// A file opened while descriptor 0, 1 or 2 is closed would take its number:
// messages would land at the top of .36.in, or gen would read its own input
// file. So each closed one is filled from the null device first; a closed
// standard input then reads as empty, and messages to a closed standard
// error are dropped. False, named, when the null device cannot be opened.
bool fill_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 0) input_closed = true;
    if (fd == 1) output_closed = true;
    // Descriptors below fd are open, so the lowest free one is fd itself.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) {
      tell("/dev/null", std::strerror(errno));
      return false;
    }
  }
  return true;
}
#endif

}  // namespace

bool start_program(const char* name) {
  name_program(name);
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::set_terminate(on_terminate);
  if (!fill_standard_streams()) return false;
  start_reading(input_closed);
  return true;
}

void out_of_memory() {
  tell("memory exhausted");
  std::_Exit(2);
}

void on_terminate() {
  // Rethrowing allocates a little, from an emergency reserve where malloc
  // fails: a second call comes from a rethrow that found neither.
  static bool rethrowing = false;
  if (rethrowing) out_of_memory();
  const char* what = "no exception in flight";
  if (const std::exception_ptr thrown = std::current_exception()) {
    rethrowing = true;
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      what = "an exception of unknown type";
    }
  } else {
    // The runtime ends the run with nothing in flight where it could not
    // allocate the exception itself, std::bad_alloc among them: then a
    // block of that size cannot be had either. Held in a volatile, since a
    // compiler may drop a block freed unused and take it as had (Clang 19).
    void* volatile probe = std::malloc(1024);
    if (probe == nullptr) out_of_memory();
    std::free(probe);
  }
  tell("internal error", what);
  std::_Exit(internal_error);
}

bool started_without_output() { return output_closed; }
