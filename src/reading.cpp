// Reading the thirty values from standard input a character at a time as the
// stream takes them, exactly as `std::cin >> v` reads, naming the first that
// fails. A few instructions a character; tests/reading_test.cpp reads inputs
// in one process, tests/gen_reading_test.cpp the table on gen and gen-plan.
#include "reading.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <streambuf>
#include <string>

#include "messages.h"
#include "test_numbers.h"

namespace {

bool input_was_closed = false;

// Standard input, passed through one character at a time as it is read, so
// that reading stays exactly what `std::cin >> v` does. It keeps the first
// characters of the word at hand, which one read or several take, to quote
// it when it is no integer.
class Tape : public std::streambuf {
 public:
  static constexpr std::size_t kept = quote_cut;

  // Room for the word from the start: a read never allocates.
  explicit Tape(std::streambuf* source) : source_(source) { word_.reserve(kept + 1); }

  // A word begins with the next read.
  void start() { word_.clear(); }

  // The line the next character is on, from 1.
  int line() const { return line_; }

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
    // word_ holds one byte past the cut where the word went on.
    std::string text = quoted(word_, {.cut = true});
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
    if (traits_type::eq_int_type(ch, '\n')) ++line_;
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
  int line_ = 1;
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
  fail(Failure::read);
  tell("test " + std::to_string(run_on->test) + ": " + run_on->name +
       ": not an integer: " + tape.quote());
}

// How many values each line that holds any holds, in the order read: at
// most one line for each of the thirty values.
struct Line {
  int number, values;
};
Line lines[6 * (last_test - first_test + 1)];
int lines_used = 0;

void count_value(int line) {
  if (lines_used > 0 && lines[lines_used - 1].number == line)
    ++lines[lines_used - 1].values;
  else if (lines_used < static_cast<int>(std::size(lines)))
    lines[lines_used++] = Line{line, 1};
}

// Where the values come one test to a line, a value left out shifts every
// later one, and the input ends tests later than the gap: the line that
// holds fewer, before the last, is named.
std::string short_line() {
  constexpr int per_test = 6;
  int short_at = -1;
  for (int i = 0; i < lines_used; ++i) {
    if (lines[i].values == per_test) continue;
    if (short_at >= 0 || lines[i].values > per_test) return "";
    short_at = i;
  }
  if (short_at < 0 || short_at == lines_used - 1) return "";
  const Line& line = lines[short_at];
  return " (line " + std::to_string(line.number) + " holds " + std::to_string(line.values) +
         (line.values == 1 ? " value" : " values") + ", the others 6)";
}

// Reads one parameter exactly as `std::cin >> v` does: after a failure the
// stream stays failed and no later read changes its value. The first failure
// is named on standard error: a value that is no integer, or ends the input,
// or one whose word runs on.
void read_one(Tape& tape, long long& v, int test, const char* name) {
  std::cin >> std::ws;
  const bool ended = std::cin.eof();
  const int line = tape.line();
  if (!run_on) tape.start();
  std::cin >> v;
  if (reading_failed()) return;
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
  if (!std::cin.fail()) count_value(line);
  if (!std::cin.fail()) {
    if (tape.runs_on()) run_on = RunOn{test, name};
    return;
  }
  fail(Failure::read);
  if (ended && input_was_closed) {
    tell("standard input is closed");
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
    why = "input ended" + short_line();
  }
  tell("test " + std::to_string(test) + ": " + name + ": " + why);
}

// After the last read, a word that ran on can take the rest of its word:
// nothing reads after it.
void finish_last(Tape& tape) {
  if (!run_on || reading_failed()) return;
  tape.finish_word();
  refuse_run_on(tape);
}

std::optional<Tape> tape;

}  // namespace

void start_reading(bool input_closed) {
  input_was_closed = input_closed;
  forget(Failure::read);
  run_on.reset();
  lines_used = 0;
  tape.emplace(std::cin.rdbuf());
  std::cin.rdbuf(&*tape);
}

std::string spaced(std::initializer_list<long long> values) {
  std::string text;
  for (long long v : values) {
    if (!text.empty()) text += ' ';
    text += std::to_string(v);
  }
  return text;
}

std::string spaced(const TestValues& test) {
  return spaced({test.n, test.m, test.a, test.b, test.c, test.d});
}

void read_test(int t, TestValues& test) {
  read_one(*tape, test.n, t, "n");
  read_one(*tape, test.m, t, "m");
  read_one(*tape, test.a, t, "a");
  read_one(*tape, test.b, t, "b");
  read_one(*tape, test.c, t, "c");
  read_one(*tape, test.d, t, "d");
  if (t == last_test) finish_last(*tape);
}

bool reading_failed() { return failed(Failure::read); }
