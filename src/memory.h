// How much memory one walk may take: the least of what the machine has
// available now and what the process's memory cgroups leave it, less what
// the walk costs beside its rows. A few small file reads, which gen makes
// before each test; tests/gen_memory_test.cpp tries it on stand-in files and, as
// root, in memory cgroups of its own.
#pragma once

#include <cstdint>

#include "paths.h"

// What a walk costs beside its rows, whose pages it touches after the
// ceiling is read: the answer file's buffer, the kernel's records of that
// file, and the pages the kernel takes for gen beyond what a group's use
// showed. Measured in v1 groups of 256 MiB and 1 GiB at about 0.34 MB;
// docs/internals.md says how.
constexpr std::uint64_t own_memory = 1 << 20;

// The bytes of rows a walk may keep where free_bytes are free: the kernel
// also charges the walk its page tables, an 8-byte entry for each 4 KiB
// page, 1/512 of the rows. So rows of W bytes fit where W + W / 512 +
// own_memory do. All of it where nothing is known (the largest value).
std::uint64_t walk_room(std::uint64_t free_bytes);

// Bytes of rows, by walk_room. Linux: MemAvailable in /proc/meminfo (the
// physical memory where that cannot be read), and for the memory cgroup in
// /proc/self/cgroup and each group above it, found where
// /proc/self/mountinfo says its hierarchy is mounted (at /sys/fs/cgroup
// where that file cannot be read), its limit less what it uses, less the
// inactive file cache the system would reclaim first, and what the limits
// of ulimit -v and ulimit -d leave the process. Windows: the available
// physical memory. The largest value where nothing is known.
std::uint64_t memory_ceiling();

// gen's verdict on a walk over `rows` rows: whether it lays the walk out,
// the bytes its rows need, and the bytes of rows the memory leaves it
// (no_ceiling where the walk is too small to be refused, and the ceiling is
// not asked). The one rule gen's loop, gen-plan and its lines follow.
struct MemoryVerdict {
  bool fits = true;
  std::uint64_t needed = 0;
  std::uint64_t available = no_ceiling;
};
// The verdict with the ceiling as `ceiling` gives it, asked only where
// needs_room(rows): memory_ceiling() here, a stand-in in the tests.
MemoryVerdict memory_verdict(std::int64_t rows, std::uint64_t (*ceiling)() = memory_ceiling);

// What a walk whose rows take `row_bytes` takes in all: its rows, their page
// tables and own_memory, the bytes walk_room leaves rows of.
std::uint64_t walk_memory(std::uint64_t row_bytes);

// The machine's memory free now, in bytes, without the page cache it would
// have to give back first: MemFree in /proc/meminfo (Windows: the available
// physical memory). The largest value where that cannot be read.
std::uint64_t memory_free();

// Whether the last memory_ceiling() found a memory cgroup hierarchy mounted
// in which it could not find the process's group (a cgroup namespace whose
// mounts it cannot see, a mount of other groups only), so that a limit it
// may have was not heeded.
bool memory_limit_unread();

// The whole size and the data size, in pages, from the text of
// /proc/self/statm ("SIZE RESIDENT SHARED TEXT LIBRARY DATA ..."); false
// where it does not open with six figures.
bool statm_pages(const char* text, std::uint64_t& size, std::uint64_t& data);
