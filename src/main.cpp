// gen: reads the parameters of tests 36 to 40 from standard input and writes
// each test's input file (.36.in ...) and answer file (.36.out ...) in the
// working directory. Costs what the five counts cost; the tests/gen_*_test.cpp
// run it end to end, tests/e2e.sh runs the installed gen and gen.exe under
// Wine.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "face.h"
#include "files.h"
#include "folder.h"
#include "memory.h"
#include "messages.h"
#include "paths.h"
#include "reading.h"
#include "start.h"
#include "test_numbers.h"

// Test t: its input file, then its answer. Each pair of files stays one
// run's whole, whatever fails or ends the run: an input file is written only
// once its test's earlier answer is gone, and an answer only beside its own
// input file, in full. A walk that does not fit in memory is a count failed.
static void run_test(int t) {
  const FileName in_name = test_file_name(t, "in"), out_name = test_file_name(t, "out");
  const char *in = in_name.text, *out = out_name.text;
  const bool answer_free = empty_earlier(out);
  // The input file exists, empty, while its values are awaited.
  std::FILE* file = answer_free ? create(in) : nullptr;
  read_test(t, current);
  // Both lines are made before the first is written, so that memory running
  // out leaves no input file half written.
  const std::string first = spaced({n, m}) + '\n', second = spaced({a, b, c, d}) + '\n';
  const bool written = put(file, in, first) && put(file, in, second);
  if (!close_file(file, in) || !written) return;

  // The start is counted from the low 32 bits of a and b.
  const auto x = static_cast<std::int32_t>(a), y = static_cast<std::int32_t>(b);
  // The memory ceiling is read for each walk large enough to be refused on
  // it, as a limit may change between tests, and while none of gen's files
  // is open: a process short of descriptors would otherwise find none to
  // read it with, and take that as no limit.
  room = memory_verdict(walk_rows(current)).available;
  {
    static bool told = false;  // once a run, after the reading that found it
    if (memory_limit_unread() && !told) {
      told = true;
      tell(
          "its memory cgroup cannot be found, so its limit is not heeded: a walk "
          "past that limit is ended by the system (let gen read /proc/self/mountinfo and "
          "its group's folder)");
    }
  }
  file = create(out);
  if (file == nullptr) return;
  try {
    put(file, out, std::to_string(f(x, y)));
  } catch (const NotEnoughMemory& e) {
    // The answer file stays empty; the other tests go on.
    tell("test " + std::to_string(t) + ": not enough memory to walk " + std::to_string(e.rows) +
         " rows");
    fail(Failure::count);
  }
  close_file(file, out);
}

int main(int argc, char** argv) {
  // A message to a pipe whose reader has gone is lost like one to a closed
  // stream; it must not end the run and cost the files still to come.
  if (!start_program("gen")) return status_short;
  // `gen input.txt` would otherwise wait in silence for values from the
  // terminal.
  if (argc > 1) {
    const std::string name = program_name();
    tell("arguments are ignored: " + name + " reads standard input (" + name + " < " + argv[1] +
         ")");
  }
#ifdef SIGXFSZ
  // Likewise a write past the file-size limit (ulimit -f): it fails with
  // "File too large" and costs only the file it was for.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  if (!hold_folder()) {
    tell("another gen is writing in this folder");
    return status_short;
  }
  try {
    // Names that are one file already are known before the first is written.
    for (int i = 0; i < file_count; ++i) note_name(nth_file_name(i).text);
    for (int t = first_test; t <= last_test; ++t) run_test(t);
  } catch (const std::bad_alloc&) {
    // gen throws nothing else that reaches here.
    out_of_memory();
  }
  return exit_status();
}
