// The messages' name, prefix, quoting and failures (messages.h). A few
// string operations a message; tests/messages_test.cpp quotes every byte
// class under each option and runs the status rule over every failure.
#include "messages.h"

#include <cstdio>

namespace {

const char* program = "gen";                                // the name messages start with
bool failures[static_cast<int>(Failure::output) + 1] = {};  // output: the last kind

bool& flag(Failure what) { return failures[static_cast<int>(what)]; }

}  // namespace

// Keeps the pointer and copies nothing, so the string given must outlive every later message.
void name_program(const char* name) { program = name; }
const char* program_name() { return program; }

std::string prefixed(std::string_view text) {
  return std::string(program) + ": " + std::string(text);
}

void tell(const char* text) { std::fprintf(stderr, "%s: %s\n", program, text); }
void tell(const char* subject, const char* text) {
  std::fprintf(stderr, "%s: %s: %s\n", program, subject, text);
}
void tell(const std::string& text) { tell(text.c_str()); }

std::string quoted(std::string_view word, Quoting how) {
  const auto printable = [](char byte) {
    return static_cast<unsigned char>(byte) >= 0x20 && static_cast<unsigned char>(byte) <= 0x7e;
  };
  // An empty word never counts as plain, so it shows as "" even under bare_where_plain.
  bool plain = !word.empty();
  for (const char byte : word) plain = plain && printable(byte);
  if (how.bare_where_plain && plain) return std::string(word);
  // The cut counts the word's own bytes before escaping: 41 bytes lose the last one, while 40
  // unprintable ones still grow to 160 characters.
  const std::string_view shown = how.cut ? word.substr(0, quote_cut) : word;
  std::string text = "\"";
  for (const char byte : shown) {
    const auto ch = static_cast<unsigned char>(byte);
    // Without line_ends a newline falls through to the hex branch and shows as \x0A.
    if (how.line_ends && (ch == '\n' || ch == '\r' || ch == '\t')) {
      text += ch == '\n' ? "\\n" : ch == '\r' ? "\\r" : "\\t";
    } else if (ch == '"' || ch == '\\') {
      text += '\\';
      text += byte;
    } else if (!printable(byte)) {
      // Room for the backslash, the x, two digits and the closing null; ch is unsigned, so byte
      // 0xE9 gives \xE9 and never a sign-extended value.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      text += hex;
    } else {
      text += byte;
    }
  }
  text += '"';
  if (shown.size() < word.size()) text += "...";
  return text;
}

void fail(Failure what) { flag(what) = true; }
bool failed(Failure what) { return flag(what); }
void forget(Failure what) { flag(what) = false; }

int exit_status(int done) {
  // Tested before the read failure, so a run with both ends with 2; `done` passes through only
  // where nothing failed.
  if (failed(Failure::file) || failed(Failure::count) || failed(Failure::output))
    return status_short;
  return failed(Failure::read) ? status_misread : done;
}
