// Counts every allocation of a test program: linking CountingAlloc.cpp into one (one per
// program) replaces the global operator new and delete with counting ones over malloc.
#pragma once

namespace rz::test {

// Allocations since the program started.
long AllocationCount();
// Of those, the allocations of a surface's shared image record: one per new surface image.
long SurfaceAllocationCount();

}  // namespace rz::test
