// What a process holds, for the tests that load and unload libraries and must leave nothing.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace rz::test {

// Bytes in use on every heap of the process.
inline size_t HeapInUse() {
  HANDLE heaps[64];
  const DWORD n = std::min<DWORD>(GetProcessHeaps(64, heaps), 64);
  size_t used = 0;
  for (DWORD i = 0; i < n; ++i) {
    PROCESS_HEAP_ENTRY e{};
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &e))
      if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += e.cbData;
    HeapUnlock(heaps[i]);
  }
  return used;
}

// The lowest free kernel handle value: handles are handed out lowest first, so leaked ones push
// it up (Wine keeps no handle count).
inline uintptr_t NextHandle() {
  HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(h);
  return reinterpret_cast<uintptr_t>(h);
}

}  // namespace rz::test
