// gen: reads the parameters of tests 36 to 40 from standard input and writes
// each test's input file (.36.in ...) and answer file (.36.out ...) in the
// working directory. Costs what the five counts cost; tests/gen_test.cpp runs
// it end to end, tests/e2e.sh runs the installed gen and gen.exe under Wine.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <new>
#include <string>

#include "files.h"
#include "memory.h"
#include "paths.h"
#include "reading.h"
#include "test_numbers.h"

static char in[100], out[100];

namespace {

bool count_failed = false;  // exit status 2, as for a file

// What the C++ runtime does where it cannot even allocate the exception
// that says memory ran out, and what gen does with one it can: gen throws
// nothing else that reaches here. The files so far are complete, as each
// line is pushed to the system when written.
[[noreturn]] void out_of_memory() {
  std::fputs("gen: memory exhausted\n", stderr);
  std::_Exit(2);
}

std::string line(std::initializer_list<long long> values) {
  std::string text;
  for (long long v : values) {
    if (!text.empty()) text += ' ';
    text += std::to_string(v);
  }
  text += '\n';
  return text;
}

}  // namespace

int main() {
#ifdef SIGPIPE
  // A message to a pipe whose reader has gone is lost like one to a closed
  // stream; it must not end the run and cost the files still to come.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  // Likewise a write past the file-size limit (ulimit -f): it fails with
  // "File too large" and costs only the file it was for.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::set_terminate(out_of_memory);
  if (!open_standard_streams("gen")) return 2;
  try {
    start_reading("gen");
    for (int t = first_test; t <= last_test; ++t) {
      std::snprintf(in, sizeof in, ".%d.in", t);
      std::snprintf(out, sizeof out, ".%d.out", t);
      // Asked for each test, as a limit may change between them, and while
      // none of gen's files is open: a process short of descriptors would
      // otherwise find no room to read it in and take it as no limit.
      room = memory_ceiling();
      // Whatever ends the run, each pair of files is this run's, an earlier
      // run's whole, or the test at hand with an empty answer or none.
      const bool answer_free = empty_earlier(out);
      // The input file exists, empty, while its values are awaited.
      std::FILE* file = create(in);
      read_test(t);
      put(file, in, line({n, m}));
      put(file, in, line({a, b, c, d}));
      close_file(file, in);

      // A name that could not be emptied is named once, not again here.
      file = answer_free ? create(out) : nullptr;
      try {
        // The start is counted from the low 32 bits of a and b.
        put(file, out,
            std::to_string(f(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b))));
      } catch (const NotEnoughMemory& e) {
        // The answer file stays empty; the other tests go on.
        std::fprintf(stderr, "gen: test %d: not enough memory to walk %lld rows\n", t,
                     static_cast<long long>(e.rows));
        count_failed = true;
      }
      close_file(file, out);
    }
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  return files_failed() || count_failed ? 2 : reading_failed() ? 1 : 0;
}
