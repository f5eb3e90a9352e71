// Symbolic links at gen's names: a link to another of the ten names, made
// before the run whether its file exists or not, over every ordered pair of
// names with and without an earlier run's files; links and hard links made
// while gen runs; chains of links up to the kernel's 40; relative links
// followed from their own folder.
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "caps.h"
#include "harness.h"
#include "test_numbers.h"

namespace e2e {
namespace {

// The ten names, in the order gen takes them.
std::vector<std::string> ten_names() {
  std::vector<std::string> names;
  for (int t = first_test; t <= last_test; ++t)
    for (const char* kind : {"in", "out"}) names.push_back(test_file(t, kind));
  return names;
}

// A run whose walks are two rows 1,000 wide, and whose answers all differ:
// test 36 of this run answers 20, of the other 40, and so on.
Params two_rows(long long m, long long first_target) {
  Params tests;
  for (long long i = 0; i < 5; ++i) tests.push_back({1000, m, 1, 1, first_target + i, 2});
  return tests;
}

// What a reader of the test set sees through each of the ten names (links
// followed); a name that leads to no file is missing.
Files seen_through(const fs::path& work) {
  Files seen;
  for (const std::string& name : ten_names())
    if (fs::exists(work / name)) seen[name] = slurp(work / name);
  return seen;
}

// Each pair is one run's whole: an answer that is not empty stands beside
// the input file of its own test of the same run, and an input file holds
// its own test's values from one of the runs, or nothing.
testing::AssertionResult pairs_whole(const Files& seen, const std::vector<Files>& runs) {
  const auto held = [&](const std::string& name) {
    return seen.contains(name) ? seen.at(name) : std::string("<missing>");
  };
  for (int t = first_test; t <= last_test; ++t) {
    const std::string in = test_file(t, "in"), out = test_file(t, "out");
    bool own_input = held(in) == "" || held(in) == "<missing>";
    bool own_answer = held(out) == "" || held(out) == "<missing>";
    for (const Files& run : runs) {
      own_input = own_input || held(in) == run.at(in);
      own_answer = own_answer || (held(out) == run.at(out) && held(in) == run.at(in));
    }
    if (!own_input || !own_answer)
      return testing::AssertionFailure() << "test " << t << ": " << in << " holds \"" << held(in)
                                         << "\", " << out << " holds \"" << held(out) << "\"";
  }
  return testing::AssertionSuccess();
}

// A name made a link to another of the ten before the run, to a name whose
// file does not exist (as where a user removed both and linked one to the
// other), is one file with it: both are named and left alone, so that
// nothing is written through the link, and the other file of each pair is
// not written either. Over all 90 ordered pairs, in a fresh folder and over
// an earlier run's files, every pair stays one run's whole.
TEST_F(Gen, LinksBetweenNamesCostOnlyTheirPairs) {
  const Params earlier = two_rows(1, 11), tests = two_rows(2, 21);
  const Files earlier_files = model(earlier), these = model(tests);
  const std::vector<std::string> names = ten_names();
  for (const bool over_earlier : {false, true})
    for (const std::string& link : names)
      for (const std::string& target : names) {
        if (link == target) continue;
        const std::string where =
            link + " -> " + target + (over_earlier ? ", over an earlier run" : "");
        clear_work();
        if (over_earlier) {
          ASSERT_EQ(run(typed(earlier)).status, 0) << where;
          fs::remove(work / link);
          fs::remove(work / target);
        }
        fs::create_symlink(target, work / link);
        const Result r = run(typed(tests));
        std::string err;
        for (int t = first_test; t <= last_test; ++t)
          for (const char* kind : {"out", "in"}) {
            const std::string name = test_file(t, kind);
            if (name != link && name != target) continue;
            err += "gen: " + name + ": the same file as " + (name == link ? target : link) + "\n";
            break;
          }
        EXPECT_EQ(r.status, 2) << where;
        EXPECT_EQ(r.err, err) << where;
        EXPECT_EQ(fs::read_symlink(work / link), target) << where;
        EXPECT_FALSE(fs::exists(work / target)) << where << ": written through the link";
        const Files seen = seen_through(work);
        EXPECT_TRUE(over_earlier ? pairs_whole(seen, {earlier_files, these})
                                 : pairs_whole(seen, {these}))
            << where;
        // The tests neither name touches are this run's.
        for (const auto& [name, text] : these)
          if (name != link && name != target && pair_of(name) != link && pair_of(name) != target) {
            EXPECT_EQ(seen.contains(name) ? seen.at(name) : "<missing>", text) << where;
          }
      }
}

// The case as a user meets it: a first run, then .36.out and .37.out
// removed and .36.out linked to .37.out. The second run writes neither,
// leaves the first run's .36.in and .37.in alone with no answer beside
// them, and writes tests 38 to 40.
TEST_F(Gen, LeavesALinkToAnAnswerItRemovedAlone) {
  const Params earlier = two_rows(1, 11), tests = two_rows(2, 21);
  ASSERT_EQ(run(typed(earlier)).status, 0);
  fs::remove(work / ".36.out");
  fs::remove(work / ".37.out");
  fs::create_symlink(".37.out", work / ".36.out");
  const Result r = run(typed(tests));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "gen: .36.out: the same file as .37.out\ngen: .37.out: the same file as .36.out\n");
  Files expected = model(tests);
  const Files first_run = model(earlier);
  expected[".36.in"] = first_run.at(".36.in");
  expected[".37.in"] = first_run.at(".37.in");
  expected[".36.out"] = "-> .37.out";
  expected.erase(".37.out");
  EXPECT_EQ(files(), expected);
}

// All ten names links to files still to be made, each its own, in a
// folder of the work folder: as many leads as the table holds, and each
// file made through its link, as a shell's > makes it.
TEST_F(Gen, WritesThroughTenLinksToFilesStillToBeMade) {
  fs::create_directory(work / "d");
  Files expected{{"d", "<directory>"}};
  for (const std::string& name : ten_names()) {
    fs::create_symlink("d/" + name, work / name);
    expected[name] = "-> d/" + name;
  }
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), expected);
  for (const auto& [name, text] : model(example)) EXPECT_EQ(slurp(work / "d" / name), text) << name;
}

// Two links to one file still to be made, in a folder of the work folder,
// under a last name as long as a name may be (255 bytes): one file from
// the start, both named and left alone, nothing made through either.
TEST_F(Gen, KnowsLinksToOneNameOfTheLongestLength) {
  fs::create_directory(work / "d");
  const std::string to = "d/" + std::string(255, 'x');
  fs::create_symlink(to, work / ".36.out");
  fs::create_symlink(to, work / ".37.out");
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "gen: .36.out: the same file as .37.out\ngen: .37.out: the same file as .36.out\n");
  Files expected = model(example);
  for (const char* name : {".36.in", ".37.in"}) expected.erase(name);
  expected[".36.out"] = expected[".37.out"] = "-> " + to;
  expected["d"] = "<directory>";
  EXPECT_EQ(files(), expected);
  EXPECT_TRUE(fs::is_empty(work / "d"));
}

struct Meanwhile {
  const char* name;
  // The test before whose values the links are made (gen then waits on its
  // values, its input file made), or 0: before the run.
  int before;
  std::function<void(const fs::path&)> make;
  std::string err;
  Files changes;  // to the example's files; "<none>": no file at the name
};

void PrintTo(const Meanwhile& k, std::ostream* os) { *os << k.name; }

class LinksMeanwhile : public Gen, public testing::WithParamInterface<Meanwhile> {};

// A name that leads to another of the ten, by a link or a hard link made
// before the run or while it runs, to a file or to a name not yet made, is
// named once, as the same file as the name it leads to, and nothing is
// written through it; its test's answer is not made. The name it leads to
// is its own test's file and is written where it is no link of its own.
// A link to a name like gen's in another folder is followed and written.
TEST_P(LinksMeanwhile, WriteNothingThroughALinkToAnotherName) {
  const Meanwhile& k = GetParam();
  // And where /proc is not mounted, and files are opened by name.
  for (const bool without_proc : {false, true}) {
    const std::string where = without_proc ? "without /proc" : "";
    // Where gen cannot have a /proc of its own (in a chroot, whose / is no
    // mount point), it ends at once with status 125, before any file is
    // made, which the waits below would take for a gen that never wrote.
    if (without_proc) {
      Child probe;
      probe.empty_proc = true;
      if (run("", probe).status == 125) break;
    }
    clear_work();
    // An earlier answer, emptied first: the names that follow are opened as
    // gen opens files it finds, which, without /proc, is by name.
    if (!k.changes.contains(".36.out")) spill(work / ".36.out", "9");
    if (k.before == 0) k.make(work);
    Child child;
    child.empty_proc = without_proc;
    const pid_t pid = start_on_pipe(child);
    ASSERT_GT(pid, 0);
    for (int t = first_test; t <= last_test; ++t) {
      if (t == k.before) {
        ASSERT_TRUE(within_ten_seconds([&] { return fs::exists(work / test_file(t, "in")); }))
            << where;
        k.make(work);
      }
      const std::array<long long, 6>& p = example[static_cast<std::size_t>(t - first_test)];
      ASSERT_TRUE(send(typed({p})));
    }
    end_input();
    const Result r = finish(pid);
    if (r.status == 125) break;  // no /proc of gen's own here
    // The sanitizers' runtimes speak for want of /proc.
    if (without_proc && sanitizer_descriptors() > 0 && r.err != k.err) break;
    EXPECT_EQ(r.err, k.err) << where;
    EXPECT_EQ(r.status, k.err.empty() ? 0 : 2) << where;
    Files expected = with(model(example), k.changes);
    std::erase_if(expected, [](const auto& file) { return file.second == "<none>"; });
    EXPECT_EQ(files(), expected) << where;
  }
}

void link_to(const fs::path& work, const char* target, const char* name) {
  fs::create_symlink(target, work / name);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LinksMeanwhile,
    testing::Values(
        // A file made at another name, and a link to it, while gen waits
        // on test 36's values.
        Meanwhile{"ToAFileMeanwhile",
                  36,
                  [](const fs::path& work) {
                    spill(work / ".40.out", "");
                    link_to(work, ".40.out", ".38.in");
                  },
                  "gen: .38.in: the same file as .40.out\n",
                  {{".38.in", "-> .40.out"}, {".38.out", "<none>"}}},
        // The same to a name gen has not made yet: named once, then .40.out
        // is made as its own.
        Meanwhile{"ToANameMeanwhile",
                  36,
                  [](const fs::path& work) { link_to(work, ".40.out", ".38.in"); },
                  "gen: .38.in: the same file as .40.out\n",
                  {{".38.in", "-> .40.out"}, {".38.out", "<none>"}}},
        // To an answer this run wrote already.
        Meanwhile{"ToAnAnswerWritten",
                  37,
                  [](const fs::path& work) { link_to(work, ".36.out", ".38.in"); },
                  "gen: .38.in: the same file as .36.out\n",
                  {{".38.in", "-> .36.out"}, {".38.out", "<none>"}}},
        // Through a link to the working folder.
        Meanwhile{"ThroughTheFolder",
                  36,
                  [](const fs::path& work) {
                    fs::create_directory_symlink(".", work / "here");
                    link_to(work, "here/.40.in", ".38.in");
                  },
                  "gen: .38.in: the same file as .40.in\n",
                  {{".38.in", "-> here/.40.in"}, {".38.out", "<none>"}, {"here", "-> ."}}},
        // Through another name that is a link of its own to a file.
        Meanwhile{"ThroughAnotherNameToAFile",
                  36,
                  [](const fs::path& work) {
                    fs::create_directory(work / "sub");
                    spill(work / "sub/f", "");
                    link_to(work, "sub/f", ".40.out");
                    link_to(work, ".40.out", ".38.in");
                  },
                  "gen: .38.in: the same file as .40.out\n",
                  {{".38.in", "-> .40.out"},
                   {".38.out", "<none>"},
                   {".40.out", "-> sub/f"},
                   {"sub", "<directory>"}}},
        // A hard link: one file under two names, both named.
        Meanwhile{"HardLinkMeanwhile",
                  36,
                  [](const fs::path& work) {
                    spill(work / ".40.out", "");
                    fs::create_hard_link(work / ".40.out", work / ".38.in");
                  },
                  "gen: .38.in: the same file as .40.out\n"
                  "gen: .40.out: the same file as .38.in\n",
                  {{".38.in", ""}, {".38.out", "<none>"}, {".40.in", "<none>"}, {".40.out", ""}}},
        // A chain through another name to a folder, before the run: named
        // once, and the folder is not a file to make.
        Meanwhile{"ChainToAFolder",
                  0,
                  [](const fs::path& work) {
                    link_to(work, ".39.out", ".36.in");
                    link_to(work, "x/", ".39.out");
                  },
                  "gen: .36.in: the same file as .39.out\n"
                  "gen: .39.out: Is a directory\n",
                  {{".36.in", "-> .39.out"}, {".36.out", "<none>"}, {".39.out", "-> x/"}}},
        // Names like gen's in another folder are files of their own, before
        // the run and while it runs.
        Meanwhile{"ToAnotherFolderBefore",
                  0,
                  [](const fs::path& work) {
                    fs::create_directory(work / "sub");
                    link_to(work, "sub/.37.in", ".36.in");
                  },
                  "",
                  {{".36.in", "-> sub/.37.in"}, {"sub", "<directory>"}}},
        Meanwhile{"ToAnotherFolderMeanwhile",
                  36,
                  [](const fs::path& work) {
                    fs::create_directory(work / "sub");
                    link_to(work, "sub/.40.out", ".38.in");
                  },
                  "",
                  {{".38.in", "-> sub/.40.out"}, {"sub", "<directory>"}}}),
    [](const auto& instance) { return std::string(instance.param.name); });

struct Chain {
  const char* name;
  int links;  // the links from .36.in to a missing file, .36.in's own among them
  std::string err;
};

void PrintTo(const Chain& k, std::ostream* os) { *os << k.name; }

class LinkChains : public Gen, public testing::WithParamInterface<Chain> {};

// A chain of links to a missing file is followed as the kernel follows one,
// up to 40 links, and the file at its end is made; one more is named.
TEST_P(LinkChains, AreFollowedAsFarAsTheKernelFollowsThem) {
  const Chain& k = GetParam();
  fs::create_directory(work / "chain");
  // .36.in -> chain/1 -> chain/2 ... -> chain/end, which is missing.
  for (int i = 0; i < k.links; ++i) {
    const std::string from = i == 0 ? ".36.in" : "chain/" + std::to_string(i);
    const std::string to = i + 1 == k.links ? "end" : std::to_string(i + 1);
    fs::create_symlink(i == 0 ? "chain/" + to : to, work / from);
  }
  const Result r = run(thirty);
  Files expected = model(example);
  EXPECT_EQ(r.err, k.err);
  EXPECT_EQ(r.status, k.err.empty() ? 0 : 2);
  if (k.err.empty()) {
    EXPECT_EQ(slurp(work / "chain/end"), expected.at(".36.in"));
  } else {
    EXPECT_FALSE(fs::exists(work / "chain/end"));
    expected.erase(".36.out");
  }
  expected[".36.in"] = "-> chain/1";
  expected["chain"] = "<directory>";
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, LinkChains,
                         testing::Values(Chain{"FiveLinks", 5, ""}, Chain{"FortyLinks", 40, ""},
                                         Chain{"FortyOneLinks", 41,
                                               "gen: .36.in: Too many levels of symbolic links\n"}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A relative link is followed from the folder it is in, not from the
// working folder: .36.in -> sub/x, and sub/x -> y, make sub/y.
TEST_F(Gen, FollowsARelativeLinkFromItsOwnFolder) {
  fs::create_directory(work / "sub");
  fs::create_symlink("sub/x", work / ".36.in");
  fs::create_symlink("y", work / "sub/x");
  const Result r = run(thirty);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Files expected = model(example);
  EXPECT_EQ(slurp(work / "sub/y"), expected.at(".36.in"));
  EXPECT_FALSE(fs::exists(work / "y"));
  expected[".36.in"] = "-> sub/x";
  expected["sub"] = "<directory>";
  EXPECT_EQ(files(), expected);
}

}  // namespace
}  // namespace e2e
