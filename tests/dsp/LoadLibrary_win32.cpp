// Loads dsp_ippv2_x64.dll the way the plug-in does (through the shared library locator) and
// draws through its slot table.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/QVLibrary.h"
#include "tests/dsp/SlotScenario.h"

TEST(DspLibrary, LoadsThroughLocatorAndDraws) {
  // The name is passed without the _x64 suffix, while the file that has to be found is
  // dsp_ippv2_x64.dll.
  void* lib = rz::LoadSharedLibrary(u"dsp_ippv2.dll", true);
  ASSERT_NE(lib, nullptr) << "dsp_ippv2_x64.dll not found";
  // The step through void* avoids the compiler warning about casting between unrelated function
  // pointer types.
  auto create = reinterpret_cast<rz::agg::TAggCreateInstanceFn>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), "AggCreateInstance")));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(RunSlotScenario(create), "");
}

#include "graphics/BtnFrames.h"
#include "graphics/RendererBinding.h"

TEST(DspLibrary, SurfacesBindTheLibraryOnFirstNeedAndDrawFrames) {
  {
    rz::TDIB first(8, 8, 32);
    EXPECT_NE(first.Renderer(), nullptr) << "a surface's own request finds the library";
  }
  ASSERT_TRUE(rz::EnsureRendererBound());
  ASSERT_NE(rz::BoundRendererFactory(), nullptr);
  rz::TDIB s(60, 30, 32);
  // Clearing to 0 sets alpha to 0 as well, so the checks below see what DrawFrame itself painted:
  // alpha 255 at the centre, and a corner pixel still at 0.
  s.FillRect(s.ClientRect(), 0, 256);
  rz::TFrameParams p;
  p.Rect = {0, 0, 60, 30};
  p.Corners = rz::CornerSet(rz::BC_Rounded_Full);
  p.Style = rz::FS_Sober;
  p.Options = rz::bsxSingle;
  p.Color = 0x00806040;
  rz::DrawFrame(p, s);
  EXPECT_EQ(s.GetPixel(30, 15) >> 24, 255u) << "the fill";
  EXPECT_EQ(s.GetPixel(0, 0), 0u) << "the rounded corner stays clear";
  EXPECT_TRUE(rz::ShapeHitTest(p, s, 30, 15));
}
