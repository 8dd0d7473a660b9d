#include "CountingAlloc.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "graphics/DIBmp.h"

namespace {
std::atomic<long> gAllocations{0};
std::atomic<long> gSurfaceAllocations{0};
}  // namespace

namespace rz::test {
long AllocationCount() { return gAllocations.load(); }
long SurfaceAllocationCount() { return gSurfaceAllocations.load(); }
}  // namespace rz::test

// The replacements pair malloc with free themselves; GCC cannot see that through inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  ++gAllocations;
  if (n == sizeof(rz::TDIBSharedImage)) ++gSurfaceAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The renderer allocates with nothrow new: it must reach the same malloc as its delete's free.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
