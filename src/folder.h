// The working folder gen writes its ten files in, held for the whole run.
#pragma once

// Holds the working folder for the rest of the run, so that two runs never
// write one folder's files at once; false where another gen holds it. Where
// the folder cannot be held otherwise (a file system without locks), true.
bool hold_folder();
