// What the process's memory cgroups leave it: for its group in each memory
// hierarchy (v2's unified one, v1's memory controller) and every group above
// it, the limit less the use less the inactive file cache. Linux only.
#pragma once

#include <cstdint>

// Bytes; UINT64_MAX where no group limits the process, or none can be read.
// The hierarchies are found where /proc/self/mountinfo says they are
// mounted, the group's folder below the mount's root, whether that root
// lies above the cgroup namespace's root, at it or below it; the group's
// levels are opened one name at a time, so that a path of any length is
// read.
std::uint64_t cgroup_room();
