// Reads an input file in gen's form, a word at a time, and an answer file as
// gen writes its count; each fault named by the file, its bytes quoted. One
// pass over at most kept_bytes; tests/check_test.cpp judges pairs of files
// in every form, tests/gen_plan_check_test.cpp runs whole folders.
#include "check_forms.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "messages.h"
#include "wording.h"

// Bytes as gen's messages quote a word, cut, but line ends and tabs named,
// as a file's lines are what is shown.
std::string quote(const std::string& bytes) {
  return quoted(bytes, {.cut = true, .line_ends = true});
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

namespace {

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

}  // namespace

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

Answer read_answer(const std::string& text, std::int32_t& figure) {
  if (text.empty()) return Answer::empty;
  if (read_word(text, figure) == Word::gen_form) return Answer::figure;
  for (const char* end : {"\r\n", "\n"})
    if (text.ends_with(end) &&
        read_word(text.substr(0, text.size() - std::strlen(end)), figure) == Word::gen_form)
      return Answer::figure_and_line_end;
  return Answer::other;
}
