// The start of gen and gen-plan: each readies the process through this one
// piece before it opens anything, so both treat closed streams, dead pipes
// and exhausted memory alike and name them the same way.
#pragma once

// Readies the process as `program`, before it opens anything: a write to a
// pipe whose reader has gone fails like any other instead of ending the
// run; an end by std::terminate goes through on_terminate(), so memory that
// runs out ends it with out_of_memory(); each closed standard stream is
// filled from the null device, so that no file opened later takes its
// number; and the reader is put between std::cin and standard input.
// `program` is the name messages start with (name_program). False, named,
// where a closed stream cannot be filled.
bool start_program(const char* program);

// Ends the run where memory ran out, even for the exception that says so:
// "<program>: memory exhausted", status 2. What was written so far is whole,
// as each line is pushed to the system when written.
[[noreturn]] void out_of_memory();

// The status of a run ended by a fault of the program's own (EX_SOFTWARE in
// the BSD's sysexits.h), apart from every status a run may end with.
constexpr int internal_error = 70;

// What std::terminate calls: out_of_memory() where the run ends for an
// allocation failure (std::bad_alloc or one derived from it in flight, or
// none where the exception itself could not be allocated); else
// "<program>: internal error: <what the exception says>", status
// internal_error, in place of the signal std::abort would end the run by.
[[noreturn]] void on_terminate();

// Whether standard output was closed at the start (and is now the null
// device): gen-plan's product would go nowhere.
bool started_without_output();
