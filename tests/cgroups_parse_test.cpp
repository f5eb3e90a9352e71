// The parsers the memory ceiling is read with, on lines of their own:
// mountinfo's lines and escapes, the mount roots and group paths they give,
// /proc/self/cgroup's lines, statm's figures, the small files' figures, the
// room a walk may take of what is free and gen's verdict on a walk's memory
// at its edges, on a stand-in ceiling. Pure functions, a few
// microseconds in all; gen itself reads them end to end in gen_memory_test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "memory.h"
#include "mountinfo.h"
#include "system_files.h"

namespace {

using namespace mountinfo;

TEST(MountRoots, CountTheLevelsAboveTheNamespace) {
  const struct {
    const char* root;
    int up;
  } roots[] = {{"/", 0},
               {"/job", 0},
               {"/..", 1},
               {"/../..", 2},
               {"/../../", -1},
               {"/../other", -1},
               {"/..x", 0},
               {"/...", 0},
               {"", 0},
               {"/../../../..", 4},
               {"/../../../x/..", -1}};
  for (const auto& r : roots) EXPECT_EQ(levels_up(r.root), r.up) << r.root;
}

TEST(MountRoots, HoldTheGroupsBelowThem) {
  const struct {
    const char* root;
    const char* group;
    bool held;
  } cases[] = {{"/", "/job", true},           {"/job", "/job", true},
               {"/job", "/job/step", true},   {"/job", "/jobs", false},
               {"/job/step", "/job", false},  {"/../..", "/step", true},
               {"/../other", "/step", false}, {"/other", "/job", false}};
  for (const auto& k : cases) EXPECT_EQ(holds(k.root, k.group), k.held) << k.root << " " << k.group;
}

TEST(Controllers, AreNamedWholeInALine) {
  EXPECT_TRUE(names("cpu,cpuacct", "cpu"));
  EXPECT_TRUE(names("cpuacct,cpu", "cpu"));
  EXPECT_TRUE(names("rw,memory", "memory"));
  EXPECT_FALSE(names("cpuset", "cpu"));
  EXPECT_FALSE(names("cpuacct", "cpu"));
  EXPECT_FALSE(names("", "cpu"));
  EXPECT_TRUE(names("", ""));
}

TEST(GroupPaths, AreTakenALevelAtATime) {
  const struct {
    const char* path;
    std::vector<std::string> levels;
  } paths[] = {{"/a/b/", {"a", "b"}}, {"/", {}}, {"", {}}, {"a//b", {"a", "b"}}, {"/x", {"x"}}};
  for (const auto& p : paths) {
    std::vector<std::string> seen;
    EXPECT_TRUE(each_level(p.path, [&](std::string_view name) {
      seen.emplace_back(name);
      return true;
    }));
    EXPECT_EQ(seen, p.levels) << p.path;
  }
  int calls = 0;
  EXPECT_FALSE(each_level("/a/b/c", [&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

TEST(GroupLines, GiveControllersAndPath) {
  GroupLine line;
  ASSERT_TRUE(parse_group_line("0::/user.slice/a", line));
  EXPECT_EQ(line.controllers, "");
  EXPECT_EQ(line.path, "/user.slice/a");
  ASSERT_TRUE(parse_group_line("4:cpu,cpuacct:/job:x", line));
  EXPECT_EQ(line.controllers, "cpu,cpuacct");
  EXPECT_EQ(line.path, "/job:x");
  EXPECT_FALSE(parse_group_line("4:memory", line));
  EXPECT_FALSE(parse_group_line("", line));
}

TEST(MountLines, GiveRootPointTypeAndOptions) {
  MountLine line;
  ASSERT_TRUE(parse_mount_line(
      "36 25 0:33 /../.. /sys/fs/cgroup/memory rw,nosuid shared:9 master:2 - cgroup cgroup "
      "rw,memory",
      line));
  EXPECT_EQ(line.root, "/../..");
  EXPECT_EQ(line.point, "/sys/fs/cgroup/memory");
  EXPECT_EQ(line.type, "cgroup");
  EXPECT_EQ(line.super_options, "rw,memory");
  ASSERT_TRUE(parse_mount_line("1 2 0:1 / /x rw - cgroup2 none rw,nsdelegate", line));
  EXPECT_EQ(line.type, "cgroup2");
  EXPECT_EQ(line.super_options, "rw,nsdelegate");
  EXPECT_FALSE(parse_mount_line("1 2 0:1 / /x rw shared:1", line));
  EXPECT_FALSE(parse_mount_line("", line));
}

TEST(MountPaths, AreUnescaped) {
  static Path path;
  ASSERT_TRUE(unescape("/a\\040b\\011c\\134d\\012", path));
  EXPECT_EQ(path.view(), "/a b\tc\\d\n");
  ASSERT_TRUE(unescape("/x\\04", path));  // too short for an escape: as written
  EXPECT_EQ(path.view(), "/x\\04");
  ASSERT_TRUE(unescape("/x\\09a", path));  // not octal
  EXPECT_EQ(path.view(), "/x\\09a");
  EXPECT_FALSE(unescape(std::string(sizeof path.text, 'x'), path));
  EXPECT_FALSE(path.known);
  ASSERT_TRUE(unescape(std::string(sizeof path.text - 1, 'x'), path));
}

TEST(Statm, GivesTheWholeAndTheDataSizes) {
  std::uint64_t size = 0, data = 0;
  ASSERT_TRUE(statm_pages("100000 200 100 10 0 7000 0\n", size, data));
  EXPECT_EQ(size, 100000u);
  EXPECT_EQ(data, 7000u);
  EXPECT_FALSE(statm_pages("1 2 3 4 5", size, data));
  EXPECT_FALSE(statm_pages("", size, data));
}

// Rows of W bytes fit where W + W / 512 + own_memory are free.
TEST(WalkRoom, LeavesThePageTablesAndGensOwn) {
  const struct {
    std::uint64_t free, room;
  } cases[] = {{0, 0},
               {own_memory, 0},
               {own_memory + 1, 0},
               {own_memory + 2, 1},
               {own_memory + 513, 512},
               {own_memory + 1025, 1023},
               {own_memory + 1026, 1024},
               {own_memory + 513 * 4096 + 512, 512 * 4096 + 511},
               {UINT64_MAX - 1, (UINT64_MAX - 1 - own_memory) / 513 * 512 +
                                    (UINT64_MAX - 1 - own_memory) % 513 * 512 / 513},
               {UINT64_MAX, UINT64_MAX}};
  for (const auto& k : cases) EXPECT_EQ(walk_room(k.free), k.room) << k.free;
}

// gen's verdict on a walk, at its edges: a walk under small_walk is never
// refused and asks no ceiling; a larger one fits where its rows take the
// ceiling exactly, and not a byte past it; a walk of no rows needs nothing.
std::uint64_t ceiling_now;
int ceilings_read;
std::uint64_t stand_in_ceiling() {
  ++ceilings_read;
  return ceiling_now;
}

TEST(MemoryVerdict, FitsUpToTheCeilingForWalksLargeEnoughToAsk) {
  constexpr std::int64_t small = small_walk / bytes_per_row;  // the first walk that asks
  const struct {
    std::int64_t rows;
    std::uint64_t ceiling;
    bool asked, fits;
  } cases[] = {{0, 0, false, true},
               {1, 0, false, true},
               {small - 1, 0, false, true},
               {small, 0, true, false},
               {small, small_walk, true, true},
               {small, small_walk - 1, true, false},
               {small + 1, small_walk + bytes_per_row, true, true},
               {small + 1, small_walk + bytes_per_row - 1, true, false},
               {1LL << 32, (1ULL << 32) * bytes_per_row, true, true},
               {1LL << 32, (1ULL << 32) * bytes_per_row - 1, true, false},
               {1LL << 32, no_ceiling, true, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rows << " rows, ceiling " << k.ceiling);
    ceiling_now = k.ceiling;
    ceilings_read = 0;
    const MemoryVerdict got = memory_verdict(k.rows, stand_in_ceiling);
    EXPECT_EQ(ceilings_read, k.asked ? 1 : 0);
    EXPECT_EQ(got.fits, k.fits);
    EXPECT_EQ(got.needed, static_cast<std::uint64_t>(k.rows) * bytes_per_row);
    EXPECT_EQ(got.available, k.asked ? k.ceiling : no_ceiling);
  }
}

// All a walk takes is what walk_room leaves rows of: its rows, one 512th for
// their page tables, and own_memory.
TEST(MemoryVerdict, AWalksMemoryIsWhatWalkRoomLeavesRowsOf) {
  EXPECT_EQ(walk_memory(0), own_memory);
  EXPECT_EQ(walk_memory(511), 511 + own_memory);
  EXPECT_EQ(walk_memory(512), 513 + own_memory);
  EXPECT_EQ(walk_memory(512 * 4096), 513 * 4096 + own_memory);
  for (const std::uint64_t rows : {512ULL, 512ULL * 4096, 1ULL << 30})
    EXPECT_EQ(walk_room(walk_memory(rows)), rows) << rows;
}

// A figure of a group's files from a file of the suite's own.
class SmallFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("gen-small-files-" + std::to_string(getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string file(const std::string& text) {
    const auto path = dir / "figure";
    std::ofstream(path) << text;
    name = path.string();
    return name;
  }
  std::filesystem::path dir;
  std::string name;
};

TEST_F(SmallFiles, ReadBytesOrNoLimit) {
  const struct {
    const char* text;
    bool read;
    std::uint64_t bytes;
  } cases[] = {{"max\n", true, system_files::unknown},
               {"max", true, system_files::unknown},
               {"268435456\n", true, 268435456},
               {"0\n", true, 0},
               {"-5\n", false, 0},
               {"", false, 0},
               {"ma\n", false, 0}};
  for (const auto& k : cases) {
    std::uint64_t bytes = 12345;
    EXPECT_EQ(system_files::read_bytes(AT_FDCWD, file(k.text).c_str(), bytes), k.read) << k.text;
    if (k.read) {
      EXPECT_EQ(bytes, k.bytes) << k.text;
    }
  }
}

TEST_F(SmallFiles, NamedFiguresOpenTheirLine) {
  file("total_cache 5\nhierarchical_memory_limit\t268435456\ninactive_file 7\n");
  std::uint64_t value = 0;
  ASSERT_TRUE(
      system_files::named_figure(AT_FDCWD, name.c_str(), "hierarchical_memory_limit", value));
  EXPECT_EQ(value, 268435456u);
  ASSERT_TRUE(system_files::named_figure(AT_FDCWD, name.c_str(), "inactive_file", value));
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(system_files::named_figure(AT_FDCWD, name.c_str(), "total", value));
  EXPECT_FALSE(system_files::named_figure(AT_FDCWD, name.c_str(), "cache", value));
}

// A file's lines, each without its line end: the last one even where no
// line end closes it, none where the file ends at one, and a line longer
// than the block read into (8 KiB) passed over whole, to its last bytes.
TEST_F(SmallFiles, LinesArePassedWholeOrNotAtAll) {
  const std::string over(9000, 'x');
  const struct {
    std::string text, lines;  // the lines met, each closed by '|'
  } cases[] = {{"a\nb\n", "a|b|"},   {"a\nb", "a|b|"},           {"", ""},
               {"\n", "|"},          {"a\n" + over, "a|"},       {"a\n" + over + "\nb\n", "a|b|"},
               {over + "\nb", "b|"}, {"a\n" + over + "yz", "a|"}};
  for (const auto& k : cases) {
    std::string lines;
    EXPECT_TRUE(system_files::each_line_of(
        AT_FDCWD, file(k.text).c_str(),
        [&](std::string_view line) { lines += std::string(line) + "|"; }));
    EXPECT_EQ(lines, k.lines) << k.text.size() << " bytes";
  }
}

}  // namespace
