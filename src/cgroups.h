// What the process's cgroups leave it: for its group in each memory
// hierarchy (v2's unified one, v1's memory controller) and every group above
// it, the limit less the use less the inactive file cache; and in each CPU
// hierarchy (v2's, v1's cpu controller), the cores its quota allows. Linux
// only.
#pragma once

#include <cstdint>

// Bytes; UINT64_MAX where no group limits the process, or none can be read,
// and then `unread` says which: true where a hierarchy is mounted whose
// group of the process cannot be found. The hierarchies are found where
// /proc/self/mountinfo says they are mounted (at their usual places, where
// it cannot be read), the group's folder below the mount's root, whether
// that root lies above the cgroup namespace's root, at it or below it, or
// is not known; each file is opened by its whole path, one descriptor at a
// time, or from a folder opened a stretch at a time where the path is too
// long for that.
std::uint64_t cgroup_room(bool& unread);

// The cores the least CPU quota of the process's group and the groups above
// it allows in each period ("50000 100000" in cpu.max: half a core), found
// as the memory groups are; HUGE_VAL where none limits it, or none can be
// read.
double cgroup_cores();
