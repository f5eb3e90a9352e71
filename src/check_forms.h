// The forms of the ten files as gen writes them: an input file read value by
// value, its first fault named; an answer file's count, or what it holds
// instead. A pass over a few dozen bytes; tests/check_test.cpp judges pairs
// of files in every form, tests/gen_plan_check_test.cpp runs whole folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "reading.h"

// Bytes quoted as gen's messages quote a word, at most 40 shown.
std::string quote(const std::string& bytes);

// " (a UTF-8 byte order mark: ...)", where a word opens so, or "".
std::string encoding_hint(const std::string& word);

// The six values, in the order an input file holds them.
constexpr const char* value_names[] = {"n", "m", "a", "b", "c", "d"};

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

// An answer file as gen writes it, the count as a signed 32-bit decimal
// with no line end; the same with a line end; or anything else.
enum class Answer { empty, figure, figure_and_line_end, other };

Answer read_answer(const std::string& text, std::int32_t& figure);
