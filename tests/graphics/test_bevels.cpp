// Bevel borders and legacy frames.
#include <gtest/gtest.h>

#include "graphics/Bevels.h"

using namespace rz;

namespace {
// Checks bevel borders and numbered legacy frames pixel by pixel on small surfaces, and the
// mapping between the two border style encodings. Most tests fill a surface with a marker value,
// draw, and read pixels back: the marker means untouched, and other expected values come from the
// same TBevelColors that the drawing received. The last test also changes the main display
// metrics, which are shared state, and has to clear them again.
uint32_t Px(uint32_t c) { return ColorToPixel(TColor(c & 0xFFFFFF)); }
// The alpha byte 0x11 keeps untouched pixels apart from opaque ones, black (0xFF000000) included.
constexpr uint32_t kClear = 0x11111111;
TBevelColors Set() { return MakeBevelColors(0x808080, 86); }
}  // namespace

TEST(BorderStyles, TranslateBothWays) {
  struct {
    TQuickBorderStyle s;
    TQuickBorderStyleEx x;
  } rows[] = {{qbs::bsNone, 0}, {bsRaised, bsxOldRaised}, {bsRounded, bsxSingle | bsxOldRounded},
              {bsOpaqueMiterSingle, bsxSingle | bsxOpaque | bsxMiter}, {bsRoomSingle, bsxSingle | bsxRoom},
              {bsOutlineDouble, bsxDoubleOutline | bsxOpaque}, {bsOpaqueDoubleAlt, bsxDoubleAlt | bsxOpaque}};
  // Each pair is tested in both directions, so a row may only hold styles whose flag set maps back
  // to the same style.
  for (auto& r : rows) {
    EXPECT_EQ(BorderStyleToEx(r.s), r.x);
    EXPECT_EQ(BorderStyleFromEx(r.x), r.s);
  }
  for (int s = 0; s <= bsOpaqueDoubleAlt; ++s) {
    // bsUnknown converts to 0, and 0 converts back to bsNone, so it cannot survive the round trip.
    if (s == bsUnknown) continue;
    EXPECT_EQ(BorderStyleFromEx(BorderStyleToEx(TQuickBorderStyle(s))), s);
  }
  // A flag set without a plain counterpart gives bsUnknown instead of a nearest match.
  EXPECT_EQ(BorderStyleFromEx(bsxGradient), bsUnknown);
  EXPECT_EQ(BorderStyleToEx(bsUnknown), 0);
}

TEST(Borders, RaisedSunkenDoubleBlack) {
  TBevelColors b = Set();
  TDIB d(10, 10, 32);
  d.FillRect(d.ClientRect(), kClear);
  DrawBorder(bsRaised, d, d.ClientRect(), b);
  // The corner where the two light edges meet has a shade of its own, neither Light nor Dark.
  EXPECT_EQ(d.GetPixel(0, 0), Px(b.BevelShade(1.75f)));
  EXPECT_EQ(d.GetPixel(5, 0), Px(b.Light));
  EXPECT_EQ(d.GetPixel(0, 5), Px(b.Light));
  EXPECT_EQ(d.GetPixel(5, 9), Px(b.Dark));
  EXPECT_EQ(d.GetPixel(9, 5), Px(b.Dark));
  EXPECT_EQ(d.GetPixel(5, 5), kClear);

  d.FillRect(d.ClientRect(), kClear);
  DrawBorder(bsDouble, d, d.ClientRect(), b);
  EXPECT_EQ(d.GetPixel(5, 0), Px(b.Dark));
  EXPECT_EQ(d.GetPixel(9, 9), Px(b.BevelShade(1.75f)));
  // The second line lies one pixel in: row 1 at the top, column 8 at the right of a 10-pixel
  // surface.
  EXPECT_EQ(d.GetPixel(5, 1), 0xFF000000u);
  EXPECT_EQ(d.GetPixel(8, 5), 0xFF000000u);
  EXPECT_EQ(d.GetPixel(5, 5), kClear);

  d.FillRect(d.ClientRect(), kClear);
  DrawBorder(bsBlack, d, d.ClientRect(), b);
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(d.GetPixel(9, 9), 0xFF000000u);
  EXPECT_EQ(d.GetPixel(1, 1), kClear);

  d.FillRect(d.ClientRect(), kClear);
  DrawBorder(bsFlatSingle, d, d.ClientRect(), b);
  EXPECT_EQ(d.GetPixel(9, 9), Px(b.Light));
  d.FillRect(d.ClientRect(), kClear);
  DrawBorder(bsColorSingle, d, d.ClientRect(), b);
  EXPECT_EQ(d.GetPixel(0, 0), kClear);
}

TEST(LegacyFrames, StylesZeroAndOneDrawNothing) {
  TDIB d(8, 8, 32);
  // 0 and 1 lie below the legacy styles that paint (2 to 13), 14 is the first number above them
  // and 40 is far outside.
  for (int s : {0, 1, 14, 40}) {
    d.FillRect(d.ClientRect(), kClear);
    DrawLegacyFrame(s, d, d.ClientRect(), Set(), false);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(d.GetPixel(x, y), kClear) << s;
  }
}

TEST(LegacyFrames, EveryStyleCoversItsRectangleOnly) {
  for (int s = 2; s <= 13; ++s)
    for (bool down : {false, true}) {
      TDIB d(20, 14, 32);
      d.FillRect(d.ClientRect(), kClear);
      DrawLegacyFrame(s, d, TRect{2, 2, 18, 12}, Set(), down);
      for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) {
          // Right and bottom are exclusive: the rectangle covers columns 2 to 17 and rows 2 to 11,
          // which leaves a two-pixel margin on every side to catch stray drawing.
          bool inside = x >= 2 && x < 18 && y >= 2 && y < 12;
          if (!inside) {
            ASSERT_EQ(d.GetPixel(x, y), kClear) << s << " " << x << "," << y;
          } else {
            ASSERT_NE(d.GetPixel(x, y), kClear) << s << (down ? " down " : " up ") << x << "," << y;
          }
        }
    }
}

TEST(LegacyFrames, RaisedPlainAndGlass2) {
  TBevelColors b = Set();
  TDIB d(6, 6, 32);
  // No clearing is needed between these calls, because each style repaints its whole rectangle.
  DrawLegacyFrame(7, d, d.ClientRect(), b, false);
  EXPECT_EQ(d.GetPixel(0, 2), Px(b.Light));
  EXPECT_EQ(d.GetPixel(5, 2), Px(b.Dark));
  EXPECT_EQ(d.GetPixel(2, 2), Px(b.Base));
  DrawLegacyFrame(7, d, d.ClientRect(), b, true);
  EXPECT_EQ(d.GetPixel(0, 2), Px(b.Dark));
  DrawLegacyFrame(9, d, d.ClientRect(), b, true);
  EXPECT_EQ(d.GetPixel(0, 0), Px(b.Base));
  DrawLegacyFrame(12, d, d.ClientRect(), b, false);
  EXPECT_EQ(d.GetPixel(0, 0), Px(b.BevelShade(2)));
  EXPECT_EQ(d.GetPixel(5, 5), 0xFF000000u);
  EXPECT_EQ(d.GetPixel(4, 4), Px(b.Base));
  EXPECT_EQ(d.GetPixel(2, 2), 0xFF000000u);
}

// FS_FlatBorder takes its line width from the main display metrics, not from the surface: a
// surface without metrics (or with other ones) still draws the main metrics' lines.
TEST(LegacyFrames, FlatBorderWidthFromMainMetrics) {
  TBevelColors b = Set();
  TDispMetrics main, other;
  main.LineWidth = 2;
  other.LineWidth = 3;
  struct Case { const TDispMetrics* surface; } cases[] = {{nullptr}, {&other}, {&main}};
  // The shared pointer now refers to a local object, so it must be reset before this test returns.
  SetMainDisplayMetrics(&main);
  for (const Case& c : cases) {
    TDIB e(10, 10, 32);
    e.SetMetrics(c.surface);
    DrawLegacyFrame(10, e, e.ClientRect(), b, false);
    EXPECT_EQ(e.GetPixel(1, 5), 0xFF000000u);
    // With two-pixel lines, columns 0 and 1 are black and 2 and 3 shaded. Taking the width 3 from
    // the surface would make column 2 black.
    EXPECT_EQ(e.GetPixel(2, 5), Px(b.BevelShade(1.4f)));
    EXPECT_EQ(e.GetPixel(3, 5), Px(b.BevelShade(1.4f)));
    EXPECT_EQ(e.GetPixel(4, 5), Px(b.Base));
    DrawLegacyFrame(10, e, e.ClientRect(), b, true);
    EXPECT_EQ(e.GetPixel(1, 5), 0xFF000000u);
    EXPECT_EQ(e.GetPixel(3, 5), Px(b.Dark));
    EXPECT_EQ(e.GetPixel(4, 5), Px(b.Base));
  }
  // Without main metrics the lines are one pixel wide, even though the surface below carries
  // metrics with a line width of 2.
  SetMainDisplayMetrics(nullptr);
  TDIB f(10, 10, 32);
  f.SetMetrics(&main);
  DrawLegacyFrame(10, f, f.ClientRect(), b, false);
  EXPECT_EQ(f.GetPixel(1, 5), Px(b.BevelShade(1.4f)));  // one-pixel lines at 96 PPI
  EXPECT_EQ(f.GetPixel(2, 5), Px(b.Base));
}
