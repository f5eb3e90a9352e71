// The ten files gen writes: opening only the regular file that was looked
// at, refusing what is no regular file or is another of the ten, emptying
// an earlier answer, writing a line at a time, closing. Each failure is
// named on standard error with the system's reason, once.
#pragma once

#include <cstdio>
#include <string>

// The file, created or emptied, for writing; nullptr, named, where it cannot
// be opened, where something other than a regular file stands at the name
// (that is not opened at all), or where the name is, by a link or a hard
// link, a file this run opened, or another of the ten names, or its links
// pass through one ("the same file as .36.in"), however late the link came.
std::FILE* create(const char* name);

// Writes text and pushes it to the system; false where it did not get there.
// The first failure is named and closes the file (file becomes nullptr);
// nothing is written to a nullptr.
bool put(std::FILE*& file, const char* name, const std::string& text);

// Closes the file, if open; false, named, where closing fails.
bool close_file(std::FILE*& file, const char* name);

// Empties the answer an earlier run left at name, if any. False, named,
// where something stands there that cannot be emptied.
bool empty_earlier(const char* name);

// Notes the file at name, where one is, before anything is written: a name
// that is already, by a hard link or links, the same file as another of
// the ten is then named and left alone when its turn comes, and so is that
// other name, so that nothing this run writes lands under two names. Not on
// Windows.
void note_name(const char* name);
