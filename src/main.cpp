// gen: reads the parameters of tests 36 to 40 from standard input and writes
// each test's input file (.36.in ...) and answer file (.36.out ...) in the
// working directory. Costs what the five counts cost; tests/gen_test.cpp runs
// it end to end, tests/e2e.sh runs the installed gen and gen.exe under Wine.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iostream>
#include <new>
#include <optional>
#include <streambuf>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "paths.h"
#include "test_numbers.h"

static char in[100], out[100];

namespace {

bool read_failed = false;  // exit status 1
bool file_failed = false;  // exit status 2, which wins
bool input_closed = false;

#ifdef _WIN32
// The Windows runtime keeps descriptors 0 to 2 for the standard handles even
// when the process was started without one, so no file can take their
// numbers. A missing input handle shows as -2 (or -1, none at all), and
// reading it fails with "Bad file descriptor".
bool open_standard_streams() {
  input_closed = _get_osfhandle(0) < 0;
  return true;
}
#else
// A file opened while descriptor 0, 1 or 2 is closed would take its number:
// messages would land at the top of .36.in, or gen would read its own input
// file. So each closed one is filled from the null device first; a closed
// standard input then reads as empty, and messages to a closed standard
// error are dropped. False, named, when the null device cannot be opened.
bool open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 0) input_closed = true;
    // Descriptors below fd are open, so the lowest free one is fd itself.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) {
      std::fprintf(stderr, "gen: /dev/null: %s\n", std::strerror(errno));
      return false;
    }
  }
  return true;
}
#endif

// Standard input, passed through one character at a time as it is read, so
// that reading stays exactly what `std::cin >> v` does. It keeps the first
// characters of the word at hand, which one read or several take, to quote
// it when it is no integer.
class Tape : public std::streambuf {
 public:
  static constexpr std::size_t kept = 40;

  // Room for the word from the start: a read never allocates.
  explicit Tape(std::streambuf* source) : source_(source) { word_.reserve(kept + 1); }

  // A word begins with the next read.
  void start() { word_.clear(); }

  // The word runs past what is kept.
  bool went_on() const { return word_.size() > kept; }

  // Whether the word goes on past what the reads took: the character after
  // it is neither white space nor the end of input. The read that stopped
  // there has fetched that character, so this reads nothing. After the end
  // of input it asks nothing, as at a terminal asking again would wait for
  // more.
  bool runs_on() const { return !ended_ && !ends_word(source_->sgetc()); }

  // Takes the rest of the word, up to the next white space, the end of
  // input or what is kept; only once no read will see it.
  void finish_word() {
    for (int_type ch = sgetc(); !ends_word(ch) && !went_on(); ch = snextc()) {
    }
  }

  // The word, quoted: bytes outside printable ASCII as \xHH, `"` and `\`
  // behind a `\`, and "..." after the quote where the word runs past
  // `kept`. A word that opens as a byte order mark or as UTF-16 text says so.
  std::string quote() const {
    std::string text = "\"";
    for (std::size_t i = 0; i < word_.size() && i < kept; ++i) {
      const auto ch = static_cast<unsigned char>(word_[i]);
      if (ch == '"' || ch == '\\') {
        text += '\\';
        text += static_cast<char>(ch);
      } else if (ch < 0x20 || ch > 0x7e) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", ch);
        text += hex;
      } else {
        text += static_cast<char>(ch);
      }
    }
    text += '"';
    if (went_on()) text += "...";
    if (word_.starts_with("\xEF\xBB\xBF"))
      text += " (a UTF-8 byte order mark: save the file without it)";
    else if (word_.starts_with("\xFF\xFE") || word_.starts_with("\xFE\xFF"))
      text += " (UTF-16 text: save the file as ASCII or UTF-8)";
    return text;
  }

 protected:
  int_type underflow() override { return seen(source_->sgetc()); }
  int_type uflow() override {
    const int_type ch = seen(source_->sbumpc());
    if (!traits_type::eq_int_type(ch, traits_type::eof()) && !went_on())
      word_ += traits_type::to_char_type(ch);
    return ch;
  }

 private:
  static bool ends_word(int_type ch) {
    return traits_type::eq_int_type(ch, traits_type::eof()) || std::isspace(ch);
  }
  int_type seen(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) ended_ = true;
    return ch;
  }

  std::streambuf* source_;
  std::string word_;  // at most kept + 1 characters: one more says it went on
  bool ended_ = false;
};

// A value whose word runs on past its integer, as "5.5", "0x5" or "10x" do:
// the stream reads 5, 0 or 10 and leaves the rest to the next read. That is
// a typo in this value, named once its word has ended.
struct RunOn {
  int test;
  const char* name;
};
std::optional<RunOn> run_on;

void refuse_run_on(Tape& tape) {
  read_failed = true;
  std::fprintf(stderr, "gen: test %d: %s: not an integer: %s\n", run_on->test, run_on->name,
               tape.quote().c_str());
}

// Reads one parameter exactly as `std::cin >> v` does: after a failure the
// stream stays failed and no later read changes its value. The first failure
// is named on standard error: a value that is no integer, or ends the input,
// or one whose word runs on.
void read_value(Tape& tape, long long& v, int test, const char* name) {
  std::cin >> std::ws;
  const bool ended = std::cin.eof();
  if (!run_on) tape.start();
  std::cin >> v;
  if (read_failed) return;
  if (run_on) {
    // This read took on where the word ran on. A failed one leaves the rest
    // to the quote, as no later read will take it.
    if (std::cin.fail())
      tape.finish_word();
    else if (tape.runs_on())
      return;
    refuse_run_on(tape);
    return;
  }
  if (!std::cin.fail()) {
    if (tape.runs_on()) run_on = RunOn{test, name};
    return;
  }
  read_failed = true;
  if (ended && input_closed) {
    std::fprintf(stderr, "gen: standard input is closed\n");
    return;
  }
  std::string why;
  if (!ended) {
    // A failed conversion leaves 0 for a non-number and the nearest limit
    // for a value out of range.
    tape.finish_word();
    why = (v == 0 ? "not an integer: " : "out of range: ") + tape.quote();
  } else if (std::ferror(stdin)) {
    // std::cin reads through C's stdin while it is synchronised with C's
    // streams, as it is by default, so stdin's error flag tells a failing
    // read from the end of input. Turning that off (sync_with_stdio(false))
    // would hide it.
    why = std::string("standard input: ") + std::strerror(errno);
  } else {
    why = "input ended";
  }
  std::fprintf(stderr, "gen: test %d: %s: %s\n", test, name, why.c_str());
}

// After the last read, a word that ran on can take the rest of its word:
// nothing reads after it.
void finish_reading(Tape& tape) {
  if (!run_on || read_failed) return;
  tape.finish_word();
  refuse_run_on(tape);
}

void report(const char* name, const char* why) {
  std::fprintf(stderr, "gen: %s: %s\n", name, why);
  file_failed = true;
}
void report(const char* name) { report(name, std::strerror(errno)); }

#ifdef _WIN32
int open_writable(const char* name, bool create) {
  return _open(name, _O_WRONLY | _O_TRUNC | _O_TEXT | (create ? _O_CREAT : 0),
               _S_IREAD | _S_IWRITE);
}
bool regular(int fd, bool& is) {
  struct _stat info;
  if (_fstat(fd, &info) != 0) return false;
  is = (info.st_mode & _S_IFMT) == _S_IFREG;
  return true;
}
void close_fd(int fd) { _close(fd); }
std::FILE* stream(int fd) { return _fdopen(fd, "w"); }
#else
// Without waiting for a reader where a FIFO stands at the name, and without
// making a terminal there gen's controlling one.
int open_writable(const char* name, bool create) {
  return open(name, O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0),
              0666);
}
bool regular(int fd, bool& is) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  is = S_ISREG(info.st_mode);
  return true;
}
void close_fd(int fd) { close(fd); }
// The writes that follow may wait, as on any file.
std::FILE* stream(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1 ? fdopen(fd, "w") : nullptr;
}
#endif

// The file just opened at fd as a stream for text, where it is a regular
// file (a link to one is written through). A FIFO, a terminal or a device
// would take an answer where no test set keeps it: it is refused, named,
// and nothing is written there.
std::FILE* regular_file(int fd, const char* name) {
  bool is = false;
  std::FILE* file = nullptr;
  if (!regular(fd, is))
    report(name);
  else if (!is)
    report(name, "not a regular file");
  else if ((file = stream(fd)) == nullptr)
    report(name);
  if (file == nullptr) close_fd(fd);
  return file;
}

// The file, created or emptied, for writing.
std::FILE* create(const char* name) {
  const int fd = open_writable(name, true);
  if (fd >= 0) return regular_file(fd, name);
  report(name);
  return nullptr;
}

// Writes text and pushes it to the system. The first failure is reported
// and drops the rest of that file; the other files go on.
void put(std::FILE*& file, const char* name, const std::string& text) {
  if (file == nullptr) return;
  if (std::fputs(text.c_str(), file) < 0 || std::fflush(file) != 0) {
    report(name);
    std::fclose(file);
    file = nullptr;
  }
}

bool close_file(std::FILE*& file, const char* name) {
  const bool closed = file == nullptr || std::fclose(file) == 0;
  if (!closed) report(name);
  file = nullptr;
  return closed;
}

// Empties the answer an earlier run left at name, if any, so that a run cut
// short never leaves it beside this run's input file. False, named, where
// something stands there that cannot be emptied.
bool empty_earlier(const char* name) {
  const int fd = open_writable(name, false);
  if (fd < 0 && errno == ENOENT) return true;
  if (fd < 0) {
    report(name);
    return false;
  }
  std::FILE* file = regular_file(fd, name);
  return file != nullptr && close_file(file, name);
}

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
  if (!open_standard_streams()) return 2;
  try {
    Tape tape(std::cin.rdbuf());
    std::cin.rdbuf(&tape);
    for (int t = first_test; t <= last_test; ++t) {
      std::snprintf(in, sizeof in, ".%d.in", t);
      std::snprintf(out, sizeof out, ".%d.out", t);
      // Whatever ends the run, each pair of files is this run's, an earlier
      // run's whole, or the test at hand with an empty answer or none.
      const bool answer_free = empty_earlier(out);
      // The input file exists, empty, while its values are awaited.
      std::FILE* file = create(in);
      read_value(tape, n, t, "n");
      read_value(tape, m, t, "m");
      read_value(tape, a, t, "a");
      read_value(tape, b, t, "b");
      read_value(tape, c, t, "c");
      read_value(tape, d, t, "d");
      if (t == last_test) finish_reading(tape);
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
        file_failed = true;
      }
      close_file(file, out);
    }
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  return file_failed ? 2 : read_failed ? 1 : 0;
}
