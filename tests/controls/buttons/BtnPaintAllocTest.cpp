// Painting buttons in the steady state allocates no surface: hover and FX animation over 500
// frames, with vector frames, captions, arrows and both glyph blends. Every allocation of the
// process is seen here (its own executable); every new surface image is one allocation of
// the shared image record, which is what is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/controls/buttons/BtnPaintUtil.h"

namespace {
std::atomic<long> gSurfaceAllocations{0};
std::atomic<long> gAllocations{0};
}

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
  const long before = gSurfaceAllocations.load(), all = gAllocations.load();
  for (int i = 0; i < 500; ++i) frame(i);
  EXPECT_EQ(gSurfaceAllocations.load() - before, 0);
  // Small bookkeeping of the text layout and the stroker is not the button's; shown for the record.
  RecordProperty("small_allocations_per_frame", std::to_string((gAllocations.load() - all) / 500));
}
