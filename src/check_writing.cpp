// The lines of a check while gen still writes: the test it is on, named by
// its values once their file is whole, those after it not yet started. One
// read of an input file; tests/gen_plan_watch_test.cpp checks a folder gen
// writes in.
#include "check_writing.h"

#include "check_forms.h"
#include "reading.h"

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
