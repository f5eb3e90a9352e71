// How much memory one walk may take: the least of what the machine has
// available now and what the process's memory cgroups leave it. A few small
// file reads, which gen makes before each test; tests/gen_test.cpp tries it
// on stand-in files and, as root, in a memory cgroup of its own.
#pragma once

#include <cstdint>

// Bytes. Linux: MemAvailable in /proc/meminfo (the physical memory where
// that cannot be read), and for the memory cgroup in /proc/self/cgroup and
// each group above it that /sys/fs/cgroup shows, its limit less what it
// uses, less the inactive file cache the system would reclaim first. Windows: the available
// physical memory. The largest value where nothing is known.
std::uint64_t memory_ceiling();
