// The messages of gen and gen-plan: the program's name, given once by each
// program's start, the prefix every message opens with, the one way a word
// is quoted, and the failures that decide the exit status, in one rule. A
// few string operations; tests/messages_test.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Names the program messages speak for, once, at its start: "gen" where none
// is named, as in the tests that read in one process.
void name_program(const char* name);
const char* program_name();

// "<program>: <text>", as a line of the product says what the program says.
std::string prefixed(std::string_view text);
// "<program>: <text>\n" on standard error, in one write; the first two
// allocate nothing, for the ends where memory ran out.
void tell(const char* text);
void tell(const char* subject, const char* text);  // "<subject>: <text>"
void tell(const std::string& text);

// At most this many bytes of a word are quoted where a quote is cut.
constexpr std::size_t quote_cut = 40;

// How a word is quoted: within `"`, bytes outside printable ASCII as \xHH,
// `"` and `\` behind a `\`; and, as asked, cut at quote_cut bytes with
// "..." after the quote where there are more; line ends and tabs as \n, \r
// and \t, where what is quoted is a file's lines; or left as given where it
// is not empty and all printable ASCII, as an argument a terminal shows.
struct Quoting {
  bool cut = false;
  bool line_ends = false;
  bool bare_where_plain = false;
};
std::string quoted(std::string_view word, Quoting how = {});

// What failed in a run. A file, a count or the output: the run's product is
// short, status 2; a read: the values are wrong, status 1.
enum class Failure { read, file, count, output };
void fail(Failure what);
bool failed(Failure what);
// Forgets a failure, as a reading begun afresh does.
void forget(Failure what);

// The status of a run stopped before its product, or with a part of it
// missing; of a run whose values could not be read.
constexpr int status_short = 2;
constexpr int status_misread = 1;

// The one rule: status_short where a file, a count or the output failed;
// else status_misread where a read did; else `done`, the status of the work
// itself (0, or --check's and --watch's verdict).
int exit_status(int done = 0);
