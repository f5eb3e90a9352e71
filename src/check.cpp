// gen-plan --check: each of the ten files looked at before it is opened and
// read only as far as a fault would show, each input file read in gen's
// form, and each answer set beside its test's count modulo 2^32. Two small
// reads and a count a test; tests/check_test.cpp judges pairs of files,
// tests/gen_plan_check_test.cpp runs it on folders.
#include "check.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>

#include "messages.h"
#include "modular_count.h"
#include "paths.h"
#include "reading.h"
#include "test_numbers.h"
#include "wording.h"

#ifdef _WIN32
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Bytes as gen's messages quote a word, cut, but line ends and tabs named,
// as a file's lines are what is shown.
std::string quote(const std::string& bytes) {
  return quoted(bytes, {.cut = true, .line_ends = true});
}

// Test t's file of a kind, "in" or "out": ".36.in", as gen names it.
std::string file_name(int t, const char* kind) { return test_file_name(t, kind).text; }

// A word of a file as an integer of type T: as gen writes one (plain
// decimal, no leading zeros or plus sign, no "-0"), an integer written
// another way, one out of T's range, or none.
enum class Word { gen_form, other_form, out_of_range, not_integer };

template <typename T>
Word read_word(const std::string& word, T& value) {
  const bool plus = word.starts_with('+') && !word.starts_with("+-");
  const char* from = word.data() + (plus ? 1 : 0);
  const char* end = word.data() + word.size();
  const auto [at, error] = std::from_chars(from, end, value);
  if (error == std::errc::result_out_of_range && at == end) return Word::out_of_range;
  if (error != std::errc{} || at != end) return Word::not_integer;
  return !plus && std::to_string(value) == word ? Word::gen_form : Word::other_form;
}

constexpr const char* value_names[] = {"n", "m", "a", "b", "c", "d"};

// What may stand between words on a line, as gen's reading skips it: space,
// tab, vertical tab and form feed; and with the line ends, white space.
bool blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f'; }
bool white(char ch) { return blank(ch) || ch == '\n' || ch == '\r'; }

// A run of blanks in words: "a tab", "2 spaces", or the bytes quoted.
std::string blanks_named(const std::string& run) {
  if (run == "\t") return "a tab";
  if (run.find_first_not_of(' ') == std::string::npos)
    return std::to_string(run.size()) + " spaces";
  return quote(run);
}

// What gen's reader adds to a word that opens as a byte order mark or as
// UTF-16 text, for the same cure.
std::string encoding_hint(const std::string& word) {
  if (word.starts_with("\xEF\xBB\xBF"))
    return " (a UTF-8 byte order mark: save the file without it)";
  if (word.starts_with("\xFF\xFE") || word.starts_with("\xFE\xFF"))
    return " (UTF-16 text: save the file as ASCII or UTF-8)";
  return "";
}

// An input file read in gen's form, `n m`, a line end, `a b c d`, a line
// end, both line ends LF or both CR LF (gen.exe's text mode): the values,
// or its first fault, named by the file.
class InputForm {
 public:
  InputForm(const std::string& name, const std::string& text) : name_(name), text_(text) {}

  std::optional<std::string> read(TestValues& test);

 private:
  std::string cut_short() const {
    return text_.empty() ? name_ + " is empty: a run cut short while gen waited for its values"
                         : name_ + " is cut short: " + quote(text_);
  }
  std::string after(int k, const std::string& what) const {
    return name_ + ": " + what + " after " + value_names[k] + ": " + quote(text_.substr(at_));
  }
  std::optional<std::string> value(int k, long long& v);
  std::optional<std::string> separator(int k);
  std::optional<std::string> line_end(int k);

  const std::string name_, text_;
  std::size_t at_ = 0;
  std::string first_end_;  // line 1's end, once read
};

std::optional<std::string> InputForm::read(TestValues& test) {
  long long* const values[] = {&test.n, &test.m, &test.a, &test.b, &test.c, &test.d};
  for (int k = 0; k < 6; ++k) {
    if (const auto fault = value(k, *values[k])) return fault;
    if (k == 1 || k == 5) {
      if (const auto fault = line_end(k)) return fault;
      continue;
    }
    if (const auto fault = separator(k)) return fault;
  }
  if (at_ < text_.size())
    return name_ + ": extra text after its last line: " + quote(text_.substr(at_));
  return std::nullopt;
}

// Value k: its word runs to the next white space or the file's end.
std::optional<std::string> InputForm::value(int k, long long& v) {
  const std::size_t from = at_;
  while (at_ < text_.size() && !white(text_[at_])) ++at_;
  const std::string word = text_.substr(from, at_ - from);
  const Word read = read_word(word, v);
  // A word the file's end cuts off may be the start of one gen wrote.
  if (at_ == text_.size() && (read == Word::gen_form || word.empty() || word == "-"))
    return cut_short();
  if (word.empty()) {
    at_ = from > 0 ? from - 1 : from;
    return k == 0 ? name_ + ": not in gen's form at its start: " + quote(text_)
                  : after(k - 1, "not in gen's form");
  }
  const std::string named = name_ + ": " + value_names[k] + ": ";
  switch (read) {
    case Word::gen_form:
      return std::nullopt;
    case Word::other_form:
      return named + quote(word) + ", where gen writes " + std::to_string(v);
    case Word::out_of_range:
      return named + "out of range: " + quote(word);
    case Word::not_integer:
      break;
  }
  return named + "not an integer: " + quote(word) + encoding_hint(word);
}

// One space after value k, between it and the next on its line. Other
// blanks before a value are named as what they are; blanks before the
// line's end or the file's, or none, are another fault.
std::optional<std::string> InputForm::separator(int k) {
  if (at_ == text_.size()) return cut_short();
  if (text_[at_] == '\n' || text_[at_] == '\r')
    return name_ + ": line " + (k < 2 ? "1" : "2") + " ends after " + value_names[k] +
           ", where gen writes " + (k < 2 ? "n m" : "a b c d") + " on it";
  const std::size_t from = at_;
  while (at_ < text_.size() && blank(text_[at_])) ++at_;
  const std::string run = text_.substr(from, at_ - from);
  if (run == " ") return std::nullopt;
  if (run.empty() || at_ == text_.size() || white(text_[at_])) {
    at_ = from;
    return after(k, "not in gen's form");
  }
  return name_ + ": " + blanks_named(run) + " between " + value_names[k] + " and " +
         value_names[k + 1] + ", where gen writes one space";
}

// The line end after value k, m or d.
std::optional<std::string> InputForm::line_end(int k) {
  const std::string rest = text_.substr(at_, 2);
  const std::string end = rest == "\r\n" ? "\r\n" : rest.starts_with('\n') ? "\n" : "";
  const auto named = [](const std::string& e) { return e == "\n" ? "LF" : "CR LF"; };
  if (end.empty()) {
    if (rest.empty()) return cut_short();
    if (rest.starts_with('\r')) {
      // A CR that ends the file is a CR LF cut short where gen.exe's CR LF
      // could stand: on line 1, or on line 2 after a line 1 in CR LF.
      if (rest == "\r" && (k == 1 || first_end_ == "\r\n")) return cut_short();
      return name_ + ": line " + (k == 1 ? "1" : "2") + " ends in CR alone, where " +
             (k == 1 ? std::string("gen ends its lines in LF, or CR LF on Windows")
                     : "line 1 ends in " + std::string(named(first_end_)));
    }
    return after(k, blank(rest[0]) ? "extra text" : "not in gen's form");
  }
  if (k == 1) {
    first_end_ = end;
  } else if (end != first_end_) {
    return name_ + ": line 2 ends in " + named(end) + ", where line 1 ends in " + named(first_end_);
  }
  at_ += end.size();
  return std::nullopt;
}

// An answer file as gen writes it, the count as a signed 32-bit decimal
// with no line end; the same with a line end; or anything else.
enum class Answer { empty, figure, figure_and_line_end, other };

Answer read_answer(const std::string& text, std::int32_t& figure) {
  if (text.empty()) return Answer::empty;
  if (read_word(text, figure) == Word::gen_form) return Answer::figure;
  for (const char* end : {"\r\n", "\n"})
    if (text.ends_with(end) &&
        read_word(text.substr(0, text.size() - std::strlen(end)), figure) == Word::gen_form)
      return Answer::figure_and_line_end;
  return Answer::other;
}

// Why a test has no count, in what the user can change: the band's depth
// and width, against what a second's count reaches; or the memory.
std::string why_not_counted(const ModularCount& count) {
  if (count.kind == ModularCount::Kind::no_memory) return "not enough memory";
  // The widest band is given to the ten cells below it, as the count's
  // reach is a rough one.
  return "its band, " + with_commas(static_cast<std::uint64_t>(count.cells)) + " cells wide over " +
         with_commas(static_cast<std::uint64_t>(count.rows)) +
         " rows, is past what a second's count reaches (a band of any width a few hundred rows "
         "deep, or about " +
         std::to_string(widest_band_at_any_depth() / 10 * 10) +
         " cells wide over any number of rows)";
}

// The line of a test whose input file reads as `test`: its answer against
// the count.
Verdict judge_answer(const std::string& head, int t, const TestValues& test, const FileFound& out,
                     bool goes_on) {
  const std::string in_name = file_name(t, "in"), out_name = file_name(t, "out");
  const std::string values = in_name + " " + spaced(test) + ", ";
  if (out.kind == FileFound::Kind::not_regular || out.kind == FileFound::Kind::unreadable)
    return {Verdict::Kind::unreadable,
            head + values + out_name + ": " +
                (out.kind == FileFound::Kind::not_regular ? "not a regular file" : out.text)};
  const ModularCount count = count_modulo(test);
  const bool known = count.kind == ModularCount::Kind::counted;
  // f's answer: the count's low 32 bits, as a signed value.
  const std::string right = std::to_string(static_cast<std::int32_t>(count.paths));
  const std::string where = known ? ", where the count is " + right : "";
  const auto wrong = [&](const std::string& what) {
    return Verdict{Verdict::Kind::wrong, head + out_name + what};
  };
  if (out.kind == FileFound::Kind::missing)
    return wrong(" is missing" + where + ": a run cut short");
  if (out.kind == FileFound::Kind::dangling)
    return wrong(" is a link to " + quote(out.text) + " that leads nowhere" + where);
  std::int32_t figure = 0;
  switch (read_answer(out.text, figure)) {
    case Answer::empty:
      if (goes_on)
        return wrong(" is empty" + where +
                     ": gen went on to later tests without this answer (a "
                     "walk refused for memory)");
      return wrong(" is empty" + where +
                   ": gen did not finish this test (a run cut short, or a walk refused for "
                   "memory)");
    case Answer::other:
      return wrong(" holds " + quote(out.text) + encoding_hint(out.text) +
                   (known ? ", where gen writes " + right : ", not a count as gen writes one"));
    case Answer::figure_and_line_end:
      return wrong(" holds " + std::to_string(figure) + " and a line end" +
                   (known ? ", where gen writes " + right + " alone" : ", where gen writes none"));
    case Answer::figure:
      break;
  }
  const std::string shown = head + values + out_name + " " + std::to_string(figure) + ": ";
  if (!known) return {Verdict::Kind::unchecked, shown + "not checked: " + why_not_counted(count)};
  if (std::to_string(figure) != right)
    return wrong(" holds " + std::to_string(figure) + ", where the count is " + right);
  return {Verdict::Kind::right, shown + "right"};
}

}  // namespace

namespace {

Verdict judge_pair(const std::string& head, int t, const FileFound& in, const FileFound& out,
                   bool goes_on) {
  const std::string in_name = file_name(t, "in");
  switch (in.kind) {
    case FileFound::Kind::not_regular:
      return {Verdict::Kind::unreadable, head + in_name + ": not a regular file"};
    case FileFound::Kind::unreadable:
      return {Verdict::Kind::unreadable, head + in_name + ": " + in.text};
    case FileFound::Kind::missing:
      return {Verdict::Kind::wrong, head + in_name +
                                        (out.kind == FileFound::Kind::missing
                                             ? " and " + file_name(t, "out") + " are missing"
                                             : " is missing")};
    case FileFound::Kind::dangling:
      return {Verdict::Kind::wrong,
              head + in_name + " is a link to " + quote(in.text) + " that leads nowhere"};
    case FileFound::Kind::text:
      break;
  }
  TestValues test;
  if (const auto fault = InputForm(in_name, in.text).read(test))
    return {Verdict::Kind::wrong, head + *fault};
  return judge_answer(head, t, test, out, goes_on);
}

}  // namespace

// Memory that runs out while a test is judged is that test's want alone:
// its line says so, in a few bytes, and the other tests are judged.
Verdict judge(int t, const FileFound& in, const FileFound& out, bool goes_on) {
  const std::string head = "test " + std::to_string(t) + ": ";
  try {
    return judge_pair(head, t, in, out, goes_on);
  } catch (const std::bad_alloc&) {
    return {Verdict::Kind::unchecked, head + "not checked: not enough memory"};
  }
}

namespace {

// A test gen, still writing, has not answered: the one it is on, or one to
// come.
Verdict to_come(int t, int writing, const FileFound& in) {
  const std::string head = "test " + std::to_string(t) + ": ";
  if (t > writing) return {Verdict::Kind::to_come, head + "not yet started"};
  const std::string in_name = file_name(t, "in");
  TestValues test;
  if (in.kind != FileFound::Kind::text || InputForm(in_name, in.text).read(test))
    return {Verdict::Kind::to_come, head + in_name + ": being written now, gen reads its values"};
  return {Verdict::Kind::to_come,
          head + in_name + " " + spaced(test) + ", " + file_name(t, "out") + ": being counted now"};
}

// While gen writes: "gen is still writing: 1 of five tests right so far, 4
// to come".
std::string writing_total(const std::vector<Verdict>& verdicts) {
  int counts[5] = {};
  for (const Verdict& v : verdicts) ++counts[static_cast<int>(v.kind)];
  const int unchecked = counts[static_cast<int>(Verdict::Kind::unchecked)] +
                        counts[static_cast<int>(Verdict::Kind::unreadable)];
  std::string text =
      "gen is still writing: " + std::to_string(counts[static_cast<int>(Verdict::Kind::right)]) +
      " of five tests right so far";
  if (const int wrong = counts[static_cast<int>(Verdict::Kind::wrong)]) {
    text += ", " + std::to_string(wrong) + " wrong";
  }
  if (unchecked > 0) text += ", " + std::to_string(unchecked) + " not checked";
  return text + ", " + std::to_string(counts[static_cast<int>(Verdict::Kind::to_come)]) +
         " to come";
}

}  // namespace

std::string check_total(const std::vector<Verdict>& verdicts) {
  int wrong = 0, unchecked = 0;
  for (const Verdict& v : verdicts) {
    wrong += v.kind == Verdict::Kind::wrong;
    unchecked += v.kind == Verdict::Kind::unchecked || v.kind == Verdict::Kind::unreadable;
  }
  if (wrong == 0 && unchecked == 0) return "all five tests right";
  if (wrong == 0) return std::to_string(unchecked) + " of five tests not checked";
  return std::to_string(wrong) + " of five tests wrong" +
         (unchecked > 0 ? ", " + std::to_string(unchecked) + " not checked" : "");
}

#ifdef _WIN32

// Windows has no devices, FIFOs or sockets at a name in a folder to keep
// out; a folder there is not a regular file.
FileFound find_file(const char* name) {
  struct _stat info;
  if (_stat(name, &info) != 0)
    return {errno == ENOENT ? FileFound::Kind::missing : FileFound::Kind::unreadable,
            std::strerror(errno)};
  if ((info.st_mode & _S_IFMT) != _S_IFREG) return {FileFound::Kind::not_regular, ""};
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return {FileFound::Kind::unreadable, std::strerror(errno)};
  std::string text(kept_bytes, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return {FileFound::Kind::unreadable, std::strerror(error)};
  return {FileFound::Kind::text, text};
}

#else

// Whether the descriptor fd holds the regular file `looked` found.
bool is_looked_at(int fd, const struct stat& looked) {
  struct stat opened;
  return fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == looked.st_dev &&
         opened.st_ino == looked.st_ino;
}

// The regular file `looked` found at name, opened for reading only once it
// is known to be that file: first with O_PATH, which opens nothing (no FIFO
// wakes a writer, no device acts), then, where it is, through /proc by that
// descriptor, so that a name swapped meanwhile opens nothing else. Without
// /proc, by name, without waiting (O_NONBLOCK) or taking a terminal, and
// judged once open. -1 with errno, or with `swapped` where something else
// stands at the name now.
int open_looked_at(const char* name, const struct stat& looked, bool& swapped) {
  constexpr int reading = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const int path_fd = open(name, O_PATH | O_CLOEXEC);
  if (path_fd < 0) return -1;
  swapped = !is_looked_at(path_fd, looked);
  int fd = -1;
  if (!swapped) {
    char by_descriptor[32];
    std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", path_fd);
    fd = open(by_descriptor, reading);
    if (fd < 0 && errno == ENOENT) fd = open(name, reading);
  }
  const int why = errno;
  close(path_fd);
  errno = why;
  if (fd >= 0 && !is_looked_at(fd, looked)) {
    close(fd);
    swapped = true;
    fd = -1;
  }
  return fd;
}

// Nothing to read at `name`, for `error`: no name at all, or a link that
// leads nowhere, named by where it leads, as gen's writing would follow it.
FileFound absent(const char* name, int error) {
  struct stat link;
  if (error == ENOENT && lstat(name, &link) == 0 && S_ISLNK(link.st_mode)) {
    std::string to(kept_bytes, '\0');
    const ssize_t got = readlink(name, to.data(), to.size());
    to.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return {FileFound::Kind::dangling, to};
  }
  return {error == ENOENT ? FileFound::Kind::missing : FileFound::Kind::unreadable,
          std::strerror(error)};
}

// Looked at first, and opened only where a regular file stands, as the very
// file looked at; a name swapped in between is not a regular file.
FileFound find_file(const char* name) {
  struct stat looked;
  if (stat(name, &looked) != 0) return absent(name, errno);
  if (!S_ISREG(looked.st_mode)) return {FileFound::Kind::not_regular, ""};
  bool swapped = false;
  const int fd = open_looked_at(name, looked, swapped);
  if (swapped) return {FileFound::Kind::not_regular, ""};
  if (fd < 0) return {FileFound::Kind::unreadable, std::strerror(errno)};
  std::string text(kept_bytes, '\0');
  std::size_t got = 0;
  ssize_t part = 0;
  while (got < text.size() && (part = ::read(fd, text.data() + got, text.size() - got)) != 0) {
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) break;
    got += static_cast<std::size_t>(part);
  }
  const int error = errno;
  close(fd);
  if (part < 0) return {FileFound::Kind::unreadable, std::strerror(error)};
  text.resize(got);
  return {FileFound::Kind::text, text};
}

#endif

int check_folder(const std::function<void(const std::string&)>& say, int writing) {
  std::vector<Verdict> verdicts;
  for (int t = first_test; t <= last_test; ++t) {
    const FileFound in_found = find_file(file_name(t, "in").c_str());
    const FileFound out_found = find_file(file_name(t, "out").c_str());
    verdicts.push_back(writing != 0 && t >= writing ? to_come(t, writing, in_found)
                                                    : judge(t, in_found, out_found, writing != 0));
    say(verdicts.back().line + "\n");
  }
  say((writing != 0 ? writing_total(verdicts) : check_total(verdicts)) + "\n");
  int status = 0;
  for (const Verdict& v : verdicts)
    status = std::max(status, v.kind == Verdict::Kind::unreadable ? 2
                              : v.kind == Verdict::Kind::right    ? 0
                                                                  : 1);
  return status;
}
