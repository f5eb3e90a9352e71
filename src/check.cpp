// gen-plan --check: each test's line from its two files, its input file in
// gen's form (check_forms.h) and its answer set beside the count modulo 2^32,
// then the run's line and status. A count a test; tests/check_test.cpp
// judges pairs of files, tests/gen_plan_check_test.cpp runs it on folders.
#include "check.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "check_forms.h"
#include "check_writing.h"
#include "modular_count.h"
#include "reading.h"
#include "test_numbers.h"
#include "wording.h"

namespace {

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
