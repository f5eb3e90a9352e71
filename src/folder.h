// The working folder gen writes its ten files in, held for the whole run.
#pragma once

#ifdef _WIN32
#include <string>
#endif

// Holds the working folder for the rest of the run, so that two runs never
// write one folder's files at once; false where another gen holds it. Where
// the folder cannot be held otherwise (a file system without locks), true.
bool hold_folder();

#ifdef _WIN32
// The name of the mutex that stands for the working folder, formed from its
// volume and file index, which every path to the folder shares: gen holds
// it, gen-plan looks it up. Empty where the folder cannot be read.
std::string folder_mutex_name();
#endif
