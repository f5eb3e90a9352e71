// gen: reads the parameters of tests 36 to 40 from standard input and writes
// each test's input file (.36.in ...) and answer file (.36.out ...) in the
// working directory. Costs what the five counts cost; tests/gen_test.cpp runs
// it end to end, tests/e2e.sh runs the installed gen and gen.exe under Wine.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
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

  explicit Tape(std::streambuf* source) : source_(source) {}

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

void report(const char* name) {
  std::fprintf(stderr, "gen: %s: %s\n", name, std::strerror(errno));
  file_failed = true;
}

std::FILE* create(const char* name) {
  std::FILE* file = std::fopen(name, "w");
  if (file == nullptr) report(name);
  return file;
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

void close_file(std::FILE*& file, const char* name) {
  if (file != nullptr && std::fclose(file) != 0) report(name);
  file = nullptr;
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
  if (!open_standard_streams()) return 2;
  Tape tape(std::cin.rdbuf());
  std::cin.rdbuf(&tape);
  for (int t = first_test; t <= last_test; ++t) {
    // The input file exists, empty, while its values are awaited.
    std::snprintf(in, sizeof in, ".%d.in", t);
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

    std::snprintf(out, sizeof out, ".%d.out", t);
    file = create(out);
    try {
      // The start is counted from the low 32 bits of a and b.
      put(file, out, std::to_string(f(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b))));
    } catch (const NotEnoughMemory& e) {
      // The answer file stays empty; the other tests go on.
      std::fprintf(stderr, "gen: test %d: not enough memory to walk %lld rows\n", t,
                   static_cast<long long>(e.rows));
      file_failed = true;
    }
    close_file(file, out);
  }
  return file_failed ? 2 : read_failed ? 1 : 0;
}
