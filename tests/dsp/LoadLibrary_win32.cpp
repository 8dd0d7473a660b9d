// Loads dsp_ippv2_x64.dll the way the plug-in does (through the shared library locator) and
// draws through its slot table.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/QVLibrary.h"
#include "tests/dsp/SlotScenario.h"

TEST(DspLibrary, LoadsThroughLocatorAndDraws) {
  void* lib = rz::LoadSharedLibrary(u"dsp_ippv2.dll", true);
  ASSERT_NE(lib, nullptr) << "dsp_ippv2_x64.dll not found";
  auto create = reinterpret_cast<rz::agg::TAggCreateInstanceFn>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), "AggCreateInstance")));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(RunSlotScenario(create), "");
}
