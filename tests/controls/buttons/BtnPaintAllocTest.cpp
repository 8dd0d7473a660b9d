// Painting buttons in the steady state allocates no surface: hover and FX animation over 500
// frames, with vector frames, captions, arrows and both glyph blends. Every allocation of the
// process is seen here (its own executable); every new surface image is one allocation of
// the shared image record, which is what is counted.
#include <gtest/gtest.h>


#include "CountingAlloc.h"
#include "tests/controls/buttons/BtnPaintUtil.h"

using namespace rz;
using namespace rz::test;

TEST(BtnPaintAlloc, SteadyStateAnimationAllocatesNothing) {
  const bool fonts = SetUpPainting();
  TQuickFont font;
  font.SetName("P_Normal");
  const std::u16string caption = u"Menu";
  auto alpha = MakeStrip(16, 16, {0xFFFF0000u, 0xFF0000FFu}, 2, dmAlphaBlend);
  auto opaque = MakeStrip(16, 16, {0xFF202020u, 0xFFE0E0E0u});
  TDIB target(120, 32, 32);
  auto frame = [&](int i) {
    TBtnLook L;
    L.Style = uint8_t(i % 2 ? FS_Sober : FS_GolFlat);
    L.Corners = CornerSet(BC_Rounded_Medium);
    L.Options = tbDownArrow | tbHighlight | tbOnOver | tbHasDownGlyph;
    L.Frames = GlyphFrameOffsets(L.Options);
    L.FXType = i % 3 ? FX_Blend : FX_HRasterBlend;
    L.Glyph = L.FXType == FX_Blend ? alpha.get() : opaque.get();
    L.GlyphWidth = L.GlyphHeight = 16;
    L.TextAlign = ttaBitmapRight;
    L.FXLevel = (i * 97) % 12289;
    L.Over = (i / 50) % 2;
    L.ArrowPulse = float(i % 10) / 10;
    L.Color = 0x00B07850;
    L.BevelColors = MakeBevelColors(uint32_t(L.Color), 86);
    if (fonts) {
      L.Font = &font;
      L.Caption = &caption;
    }
    target.FillRect(target.ClientRect(), 0xFF303030u, 256);
    PaintButton(target, L, target.ClientRect());
  };
  for (int i = 0; i < 30; ++i) frame(i);  // renderer, pool and glyph cache reach their working set
  const long before = SurfaceAllocationCount(), all = AllocationCount();
  for (int i = 0; i < 500; ++i) frame(i);
  EXPECT_EQ(SurfaceAllocationCount() - before, 0);
  // Small bookkeeping of the text layout and the stroker is not the button's; shown for the record.
  RecordProperty("small_allocations_per_frame", std::to_string((AllocationCount() - all) / 500));
}
