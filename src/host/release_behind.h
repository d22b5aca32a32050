#pragma once

#include <cstddef>
#include <string>

namespace korvada::host {

// Letting go of a large file costs the host about what writing it did: its
// pages are freed one by one, by whoever drops the last hold on it (a name
// removed or replaced, a descriptor closed, a mapping undone). What a run
// no longer needs is let go here, on threads of their own where the run
// has CPUs to spare, so that its last steps do not wait for each in turn;
// on one CPU each is let go at once. Failures lose nothing and are not
// reported.

// Holds the file under `path`, if there is one, so that removing or
// replacing the name leaves its pages to CloseBehind: a descriptor, or -1.
int HoldFile(const std::string& path);
// Closes `fd` (nothing for -1).
void CloseBehind(int fd);
// Unmaps `size` bytes mapped at `base` (nothing for null).
void UnmapBehind(const void* base, size_t size);
// Waits until everything handed over is let go.
void WaitForReleases();

}  // namespace korvada::host
