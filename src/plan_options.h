// gen-plan's command line: what it takes (--fit with one time or five,
// --check or --watch with a folder or none, --help or -h, --version) and how
// it names what it does not. A few string
// operations; tests/plan_options_test.cpp reads times and
// tests/gen_plan_command_test.cpp runs the options table end to end.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The usage line, on standard error with each refusal, and the help after it;
// the version line.
extern const char* const usage;
extern const char* const help;
extern const char* const version;

struct Options {
  bool help = false;
  bool check = false;
  bool watch = false;
  bool version = false;
  std::string folder;  // --check's or --watch's; empty: the working folder
  // --fit's time for each test, as given and in seconds; none unless fitting.
  struct Budget {
    std::string text;
    double seconds;
    bool operator==(const Budget&) const = default;
  };
  std::vector<Budget> budgets;
};

// An argument not taken: what the message after the prefix says, and the
// usage line said after it.
struct Refusal {
  std::string why;
  const char* usage_line = usage;
};

// A time as --fit takes it: digits, a decimal part if any, and a unit, with
// nothing between; more than zero. Seconds, or nothing where it is no such
// time.
std::optional<double> seconds_of(const std::string& text);

// The arguments, or the refusal of the first one not taken.
std::variant<Options, Refusal> options(int argc, char** argv);
