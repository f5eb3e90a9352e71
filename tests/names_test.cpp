// The ten names as formed, and the path arithmetic of following links by
// hand: a link's target joined onto the folder it is in, up to the kernel's
// 4,095 characters; a path split into its folder and last name; a place
// taken as one of the ten only in the working folder itself. Pure; no file
// is touched.
#include "names.h"

#include <gtest/gtest.h>

#include <string>

#include "test_numbers.h"

namespace {

TEST(Names, AreFormedInGensOrder) {
  std::string all;
  for (int i = 0; i < file_count; ++i) all += std::string(nth_file_name(i).text) + " ";
  EXPECT_EQ(all, ".36.in .36.out .37.in .37.out .38.in .38.out .39.in .39.out .40.in .40.out ");
  EXPECT_STREQ(test_file_name(40, "out").text, ".40.out");
}

Path path_of(const std::string& text) {
  Path path{};
  text.copy(path.text, sizeof path.text - 1);
  return path;
}

struct Join {
  const char* at;
  std::string link, joined;  // "" where the join does not fit
};

// A relative link from the folder its link is in, an absolute one as it
// is, and a joined path of 4,095 characters whole, where 4,096 are not.
TEST(Names, JoinALinkOntoItsFolder) {
  const std::string most(4093, 'y');
  for (const Join& k : {Join{"a/b", "c", "a/c"}, Join{"b", "c", "c"}, Join{"/b", "c", "/c"},
                        Join{"a/b/l", "../c", "a/b/../c"}, Join{"a/b", "/x/y", "/x/y"},
                        Join{"d/l", most, "d/" + most}, Join{"d/l", most + "y", ""},
                        Join{"l", most + "yy", most + "yy"}, Join{"l", most + "yyy", ""}}) {
    Path joined{};
    const bool whole = joined_link(path_of(k.at), k.link.c_str(), joined);
    EXPECT_EQ(whole, !k.joined.empty()) << k.at << " -> " << k.link.size() << " characters";
    if (whole) {
      EXPECT_EQ(joined.text, k.joined) << k.at;
    }
  }
}

struct Split {
  const char* path;
  const char* folder;  // nullptr: no last name
  const char* leaf;
};

TEST(Names, SplitIntoFolderAndLastName) {
  for (const Split& k :
       {Split{"a/b", "a", "b"}, Split{"b", ".", "b"}, Split{"/b", "/", "b"},
        Split{"x/y/.36.in", "x/y", ".36.in"}, Split{"a/", nullptr, ""}, Split{"a/.", nullptr, ""},
        Split{"..", nullptr, ""}, Split{"a/..", nullptr, ""}}) {
    const Path path = path_of(k.path);  // which leaf points into
    Path folder{};
    const char* leaf = nullptr;
    const bool has = split_path(path, folder, leaf);
    EXPECT_EQ(has, k.folder != nullptr) << k.path;
    if (has && k.folder != nullptr) {
      EXPECT_STREQ(folder.text, k.folder) << k.path;
      EXPECT_STREQ(leaf, k.leaf) << k.path;
    }
  }
}

struct AtPlace {
  dev_t device;
  ino_t inode;
  const char* leaf;
  const char* name;
  const char* other;  // nullptr: none
};

// Another of the ten only in the working folder, by device and inode both:
// a folder of the same device, or of the same inode on another device, is
// another folder.
TEST(Names, AreTheTenOnlyInTheWorkingFolder) {
  struct stat here {};
  here.st_dev = 7;
  here.st_ino = 11;
  for (const AtPlace& k :
       {AtPlace{7, 11, ".37.in", ".36.in", ".37.in"},
        AtPlace{7, 11, ".40.out", ".38.in", ".40.out"}, AtPlace{7, 11, ".36.in", ".36.in", nullptr},
        AtPlace{7, 11, ".41.in", ".36.in", nullptr}, AtPlace{7, 11, "37.in", ".36.in", nullptr},
        AtPlace{7, 12, ".37.in", ".36.in", nullptr}, AtPlace{8, 11, ".37.in", ".36.in", nullptr}}) {
    Place place{};
    place.device = k.device;
    place.inode = k.inode;
    std::snprintf(place.leaf, sizeof place.leaf, "%s", k.leaf);
    const char* other = ten_name_at(place, here, k.name);
    EXPECT_STREQ(other, k.other) << k.device << ":" << k.inode << "/" << k.leaf << " for "
                                 << k.name;
  }
}

}  // namespace
