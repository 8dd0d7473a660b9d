// Loading and unloading dsp_ippv2_x64.dll again and again leaves nothing behind on the heaps
// (its linked-in C++ runtime frees its exception pool when it goes).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "ProcessProbes_win32.h"
#include "platform/QVLibrary.h"

namespace {

using rz::test::HeapInUse;

TEST(DspLibraryUnload, HeapsStayFlatOverLoadCycles) {
  auto cycle = [] {
    void* lib = rz::LoadSharedLibrary(u"dsp_ippv2.dll", true);
    ASSERT_NE(lib, nullptr) << "dsp_ippv2_x64.dll not found";
    ASSERT_NE(GetProcAddress(static_cast<HMODULE>(lib), "AggCreateInstance"), nullptr);
    FreeLibrary(static_cast<HMODULE>(lib));
    EXPECT_EQ(GetModuleHandleW(L"dsp_ippv2_x64.dll"), nullptr) << "the library stays loaded";
  };
  for (int i = 0; i < 3; ++i) cycle();  // the locator's and the loader's first-use allocations
  ASSERT_FALSE(HasFatalFailure());
  const size_t before = HeapInUse();
  constexpr int kCycles = 12;
  for (int i = 0; i < kCycles && !HasFatalFailure(); ++i) cycle();
  const size_t after = HeapInUse();
  // The runtime's pool alone was 73 KB a cycle.
  EXPECT_LT(after, before + 32 * 1024) << "before " << before << ", after " << after << " over " << kCycles << " cycles";
}

}  // namespace
