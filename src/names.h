// Which of the ten names are one file: the files this run found or opened
// under each name, and where each name's symbolic links lead, so that gen
// writes nothing under two of the ten names. POSIX only; a few system calls
// a name. tests/names_test.cpp tests the path arithmetic, and
// tests/gen_links_test.cpp links names to one another before and during runs.
#pragma once

#include <sys/stat.h>

// A path as links are followed by hand, as long as the kernel takes one.
struct Path {
  char text[4096];
};

// `link`, read from the link at `at`, as a path: an absolute one as it is,
// a relative one from the folder the link is in, as the kernel follows it.
// False where the joined path does not fit.
bool joined_link(const Path& at, const char* link, Path& joined);

// Follows the link at `path` one step; `links` were followed before it.
// False with errno where `path` is no link (EEXIST: something that is no
// link stands there, or nothing does), past 40 links (ELOOP, as the kernel
// counts) or where the joined path is too long (ENAMETOOLONG).
bool follow_link(Path& path, int links);

// A name's last step: the folder it is in, by identity, and its last name.
struct Place {
  dev_t device;  // the folder's
  ino_t inode;
  char leaf[256];
};

// The folder (".", "/" or the part before the last slash) and the last name
// of `path`; false where it has none (a path that ends in a slash, "." or
// ".."). `folder` is the same storage for each call.
bool split_path(const Path& path, Path& folder, const char*& leaf);

// Which other of the ten names than `name` `place` is, where `here` is the
// working folder; nullptr where it is none.
const char* ten_name_at(const Place& place, const struct stat& here, const char* name);

// Another of the ten names than `name` that the file `info` is, by a hard
// or a symbolic link: one this run opened or found under it, or the very
// file at another name now; nullptr where none is.
const char* same_as_another(const struct stat& info, const char* name);

// Keeps `info` as the file at `name`.
void remember(const struct stat& info, const char* name);

// Another of the ten names than `name` that `path` (a link's target, as it
// is followed) is in the working folder, or, with `led`, that led where the
// run started to where `path` does, a name that did not exist then; nullptr
// where it is none.
const char* another_at(const Path& path, const char* name, bool led);

// Another of the ten names than `name` that name led with, when the run
// started, to one name that did not exist; nullptr where none did.
const char* led_with_another(const char* name);

// Another of the ten names that the links at `name` pass through or end in,
// in the working folder, followed one at a time in `path`; nullptr where
// none. For a file found at name: where names led at the start is for names
// still to be made.
const char* leads_to_another(const char* name, Path& path);

// Notes the file at name, or where its links end (followed in `path`),
// before anything is written: names that are one file then, or lead to one
// name that does not exist, are known before the first file is written.
void note(const char* name, Path& path);
