/*
 * Pins down the arithmetic of the basic number, rectangle, colour and string helpers, mostly with
 * tables of inputs and exact results. The cases concentrate on edges where a plausible rewrite
 * would differ: rounding direction, ties, saturation, products wider than the operands, and empty
 * rectangles. Rectangle functions change their argument in place, and some tests feed one result
 * into the next step, so the order of the statements matters there. Colours keep red in byte 0 and
 * alpha in byte 3.
 */
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace rz {
namespace {

// The upper bound is applied last, which is why reversed bounds give Hi for a value on either
// side. InRange includes both ends, so a range of a single value still contains it.
TEST(Numbers, ClampAndRange) {
  struct Case { int32_t v, lo, hi, want; } cases[] = {
      {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10},
      {5, 10, 3, 3},   // Lo > Hi gives Hi
      {0, 10, 3, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(Clamp(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << " " << c.hi;
  EXPECT_EQ(Clamp64(5, 10, 3), 3);
  EXPECT_EQ(ClampF(5, 10, 3), 3);
  EXPECT_EQ(ClampD(-2.5, -1, 1), -1);
  EXPECT_TRUE(InRange(10, 10, 10));
  EXPECT_FALSE(InRange(11, 0, 10));
  EXPECT_TRUE(InRange(INT64_MIN, INT64_MIN, 0));
}

// -7 / 2 is -3.5 and gives -3, where a floor would give -4. The product is formed in more than 64
// bits before dividing, so INT64_MAX × 4 / 8 is exact. A zero divisor yields 0 instead of a trap.
TEST(Numbers, MulDiv64TruncatesTowardZeroWithWideProduct) {
  struct Case { int64_t a, b, c, want; } cases[] = {
      {-7, 1, 2, -3},  {7, 1, 2, 3},  {7, -1, -2, 3}, {-7, -1, 2, 3},
      {1, 2, 0, 0},    // zero divisor
      {INT64_MAX, 4, 8, INT64_MAX / 2},  // product needs more than 64 bits
      {INT64_MIN, 3, 3, INT64_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv64(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

// Ties go to the even neighbour, so 0.5 gives 0 and 1.5 gives 2. Out-of-range values stop at the
// limits and NaN gives 0, where a plain cast would be undefined.
TEST(Numbers, RoundEvenTiesAndSaturation) {
  struct Case { double v; int32_t want; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
      {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundEven(c.v), c.want) << c.v;
  // 2^52 + 1 has no fraction bits left in a double, so a method that adds 0.5 first could land on
  // a neighbour.
  EXPECT_EQ(RoundEven64(4503599627370497.0), 4503599627370497LL);
  EXPECT_EQ(RoundEven64(1e30), INT64_MAX);
}

TEST(Numbers, Min3Max3AndZeroBytes) {
  EXPECT_EQ(Min3F(3, -1, 2), -1);
  EXPECT_EQ(Max3F(3, -1, 7), 7);
  unsigned char b[6] = {1, 2, 3, 4, 5, 6};
  // Starts at an odd address and stops one short of the end, so the untouched bytes on both sides
  // reveal an overrun.
  ZeroBytes(b + 1, 4);
  EXPECT_EQ(b[0], 1);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(b[i], 0);
  EXPECT_EQ(b[5], 6);
  // A null pointer is accepted when the count is zero.
  ZeroBytes(nullptr, 0);
}

// Rectangles are half open: Left and Top belong to them, Right and Bottom do not. Neighbours that
// share an edge therefore do not overlap, and a point on the right or bottom edge is outside. Zero
// or negative extent in either axis means empty.
TEST(Rects, OverlapsContainsEmpty) {
  EXPECT_FALSE(RectOverlaps(Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));  // touching
  EXPECT_TRUE(RectOverlaps(Rect(0, 0, 10, 10), Rect(9, 9, 20, 20)));
  EXPECT_FALSE(RectOverlaps(Rect(0, 0, 10, 10), Rect(0, 10, 10, 20)));
  EXPECT_FALSE(RectContains(Rect(0, 0, 10, 10), Point(10, 5)));
  EXPECT_FALSE(RectContains(Rect(0, 0, 10, 10), Point(5, 10)));
  EXPECT_TRUE(RectContains(Rect(0, 0, 10, 10), Point(0, 0)));
  EXPECT_TRUE(RectIsEmpty(Rect(5, 0, 5, 10)));
  EXPECT_TRUE(RectIsEmpty(Rect(0, 7, 10, 3)));
  EXPECT_FALSE(RectIsEmpty(Rect(0, 0, 1, 1)));
}

// The corner becomes the larger Left and Top. If either axis is empty, both extents collapse onto
// that corner: clipping to (2, 20, 8, 30) would leave a width of 6 and a bottom of 10, but gives
// (2, 20, 2, 20), so no inverted rectangle comes out.
TEST(Rects, IntersectKeepsEmptyResultAtNewCorner) {
  struct Case { TRect r, clip, want; } cases[] = {
      {Rect(0, 0, 10, 10), Rect(20, 20, 30, 30), Rect(20, 20, 20, 20)},
      {Rect(0, 0, 10, 10), Rect(5, 5, 30, 30), Rect(5, 5, 10, 10)},
      {Rect(0, 0, 10, 10), Rect(2, 20, 8, 30), Rect(2, 20, 2, 20)},  // empty in one axis only
      {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), Rect(10, 0, 10, 0)},  // touching
  };
  for (const auto& c : cases) {
    TRect r = c.r;
    RectIntersect(r, c.clip);
    EXPECT_EQ(r, c.want);
  }
}

TEST(Rects, OffsetInflateTransposeMulDiv) {
  TRect r = Rect(1, 2, 3, 4);
  RectOffset(r, 10, -20);
  EXPECT_EQ(r, Rect(11, -18, 13, -16));
  r = Rect(1, 2, 3, 4);
  // Positive amounts move the edges outward, negative ones inward: Top 2 and Bottom 4 meet at 3,
  // leaving an empty rectangle that is not corrected.
  RectInflate(r, 1, -1);
  EXPECT_EQ(r, Rect(0, 3, 4, 3));
  // With a single amount both axes grow by it.
  RectInflate(r, 2);
  EXPECT_EQ(r, Rect(-2, 1, 6, 5));
  // Exchanges Left with Top and Right with Bottom, so width and height change places.
  RectTranspose(r);
  EXPECT_EQ(r, Rect(1, -2, 5, 6));
  RectSet(r, 5, 6, 7, 8);
  EXPECT_EQ(r, Rect(5, 6, 7, 8));
  RectClear(r);
  EXPECT_EQ(r, TRect{});
  TPoint p;
  PointSet(p, -3, 4);
  EXPECT_EQ(p, Point(-3, 4));
  PointClear(p);
  EXPECT_EQ(p, TPoint{});

  // Each edge is scaled separately and truncated toward zero: -3 × 3 / 2 = -4.5 gives -4, and 7 ×
  // 3 / 2 = 10.5 gives 10. Widths can thus differ by a pixel from a scaled width.
  struct Case { TRect r; int32_t m, d; TRect want; } cases[] = {
      {Rect(-3, 0, 5, 7), 3, 2, Rect(-4, 0, 7, 10)},
      {Rect(100, 200, 300, 400), 96, 144, Rect(66, 133, 200, 266)},
      {Rect(2000000000, 0, 2000000000, 1), 3, 3, Rect(2000000000, 0, 2000000000, 1)},  // wide product
      {Rect(1, 2, 3, 4), 5, 0, Rect(1, 2, 3, 4)},  // zero divisor leaves it alone
  };
  for (const auto& c : cases) {
    TRect q = c.r;
    RectMulDiv(q, c.m, c.d);
    EXPECT_EQ(q, c.want);
  }
}

TEST(Rects, SnapSideBySideAlignsEdges) {
  // Left 5 pixels right of the neighbour's Right, Top 3 below its Top.
  const TRect other = Rect(0, 0, 100, 100);
  const TRect current = Rect(105, 3, 205, 53);
  TRect target = current;
  // On entry dx and dy are the largest distances that still snap; on return they hold the
  // distances found. Passing them on to the next neighbour lets only a closer one win.
  int32_t dx = 8, dy = 8;
  RectSnap(target, current, other, dx, dy);
  EXPECT_EQ(target, Rect(100, 0, 200, 50));
  EXPECT_EQ(dx, 5);
  EXPECT_EQ(dy, 3);
}

// An axis without a snap keeps its position and its limit. Being near in one axis is not enough: 3
// pixels to the side but 100 below does nothing. When a side has snapped, edges may also align in
// the other axis, such as bottoms 97 and 100 with dy = 3. In the last row the 5 pixel gap loses to
// the earlier 4, and then the tops, only 3 apart, are not aligned either.
TEST(Rects, SnapCases) {
  struct Case {
    const char* what;
    TRect current, other;
    int32_t dx, dy;
    TRect want;
    int32_t wantDx, wantDy;
  } cases[] = {
      {"too far away", Rect(120, 0, 220, 50), Rect(0, 0, 100, 100), 8, 8, Rect(120, 0, 220, 50), 8, 8},
      {"beside but far below", Rect(103, 200, 203, 250), Rect(0, 0, 100, 100), 8, 8,
       Rect(103, 200, 203, 250), 8, 8},
      {"right edge to left edge", Rect(-106, 10, -4, 90), Rect(0, 0, 100, 100), 8, 8,
       Rect(-102, 10, 0, 90), 4, 8},
      {"stacked below, left aligned", Rect(6, 102, 56, 152), Rect(0, 0, 100, 100), 8, 8,
       Rect(0, 100, 50, 150), 6, 2},
      {"stacked above, right aligned", Rect(47, -53, 98, -1), Rect(0, 0, 100, 100), 8, 8,
       Rect(49, -52, 100, 0), 2, 1},
      {"bottom edges aligned beside", Rect(102, 40, 202, 97), Rect(0, 0, 100, 100), 8, 8,
       Rect(100, 43, 200, 100), 2, 3},
      {"a closer snap already found", Rect(105, 3, 205, 53), Rect(0, 0, 100, 100), 4, 8,
       Rect(105, 3, 205, 53), 4, 8},
  };
  for (const auto& c : cases) {
    // Distances are measured from the current rectangle, while the target takes the moved
    // position, so both start out equal here.
    TRect t = c.current;
    int32_t dx = c.dx, dy = c.dy;
    RectSnap(t, c.current, c.other, dx, dy);
    EXPECT_EQ(t, c.want) << c.what << ": " << t.Left << "," << t.Top << "," << t.Right << "," << t.Bottom;
    EXPECT_EQ(dx, c.wantDx) << c.what;
    EXPECT_EQ(dy, c.wantDy) << c.what;
  }
}

// A work area edge is treated as a neighbour, a strip whose Right is that edge. Its far sides are
// ±(2^30 - 1), so the strip's own height still fits in 32 bits, and its top and bottom are too
// distant to align with, which leaves dy at 8.
TEST(Rects, SnapToWorkAreaStripsWithFarCoordinates) {
  // The strip left of a work area starting at x = 0.
  const TRect strip = Rect(-1073741823, -1073741823, 0, 1073741823);
  const TRect current = Rect(4, 300, 404, 600);
  TRect t = current;
  int32_t dx = 8, dy = 8;
  RectSnap(t, current, strip, dx, dy);
  EXPECT_EQ(t, Rect(0, 300, 400, 600));
  EXPECT_EQ(dx, 4);
  EXPECT_EQ(dy, 8);
}

// Adds d to each of the three colour bytes separately, without carry into the next: FF + 1 stays
// FF while 00 and 80 beside it become 01 and 81. Darkening 10, 20, 30 (hex) by 20 gives 0, 0, 10.
TEST(Colours, ShadeClampsChannelsKeepsAlpha) {
  struct Case { uint32_t c; int32_t d; uint32_t want; } cases[] = {
      {0x80102030, -0x20, 0x80000010},
      {0x7F102030, 300, 0x7FFFFFFF},
      {0x00FF0080, 1, 0x00FF0181},
      {0x12345678, 0, 0x12345678},
      {0xFF000000, -32768, 0xFF000000},
  };
  for (const auto& c : cases) EXPECT_EQ(Shade(c.c, c.d), c.want) << std::hex << c.c << " " << c.d;
}

// The factor is in 256ths, so 256 leaves the colour alone and 512 doubles it: 10 becomes 20, while
// 80 and 90 would pass 255 and stop at FF. ScaleColorAlpha treats the alpha byte like the others.
TEST(Colours, ScaleColor) {
  EXPECT_EQ(ScaleColor(0xAB123456, 256), 0xAB123456u);
  EXPECT_EQ(ScaleColor(0x40108090, 512), 0x4020FFFFu);  // saturates, alpha kept
  EXPECT_EQ(ScaleColor(0xFF808080, 128), 0xFF404040u);
  EXPECT_EQ(ScaleColor(0xFFFFFFFF, 65535), 0xFFFFFFFFu);
  EXPECT_EQ(ScaleColorAlpha(0x80808080, 128), 0x40404040u);
  EXPECT_EQ(ScaleColorAlpha(0x80FF0001, 512), 0xFFFF0002u);
}

TEST(Colours, MixColor) {
  // The two alpha bytes differ to show which one survives: the result takes the second colour's,
  // even at weight 256 where the rest comes wholly from the first.
  const uint32_t white = 0x11FFFFFF, black = 0x22000000;
  // 0 + floor(255 × 128 / 256) = floor(127.5) = 127, so half and half is 7F and not 80.
  EXPECT_EQ(MixColor(white, black, 128), 0x227F7F7Fu);
  EXPECT_EQ(MixColor(0x33ABCDEF, 0x44123456, 0), 0x44123456u);
  EXPECT_EQ(MixColor(0x33ABCDEF, 0x44123456, 256), 0x44ABCDEFu);
  // A below B: floor division rounds toward minus infinity (10 + floor(-10 × 1 / 256) = 9).
  EXPECT_EQ(MixColor(0x00000000, 0x000A0A0A, 1), 0x00090909u);
  EXPECT_EQ(MixColor(black, white, 128), 0x117F7F7Fu);  // 255 + floor(-127.5) = 127
}

TEST(Colours, LumaAndContrast) {
  // The sum is truncated once at the end and not per channel: the three primaries give 76 + 149 +
  // 29 = 254, yet white gives 255.
  EXPECT_EQ(Luma(0xFFFFFF), 255u);
  EXPECT_EQ(Luma(0x0000FF), 76u);  // byte 0 is read as red
  EXPECT_EQ(Luma(0x00FF00), 149u);
  EXPECT_EQ(Luma(0xFF0000), 29u);
  EXPECT_EQ(Luma(0), 0u);

  // V = Y1 × 256 − min(Y1 × (256 − S1), Y2 × (256 − S2)), shade by −(V shr 22), alpha 255.
  // White against itself at S = 0: V = 0, colour unchanged.
  EXPECT_EQ(ContrastColor(0x00FFFFFF, 0x00FFFFFF, 0, 0), 0xFFFFFFFFu);
  // Against black: V = Y1 × 256 = 1069547520, shr 22 = 255.
  EXPECT_EQ(ContrastColor(0x00FFFFFF, 0x00000000, 0, 0), 0xFF000000u);
  // S1 = 128: min(Y1 × 128, Y2 × 256) with Y2 = Y1 gives Y1 × 128, V shr 22 = 127.
  EXPECT_EQ(ContrastColor(0x00FFFFFF, 0x00FFFFFF, 128, 0), 0xFF808080u);
  // S2 above 256 makes the minimum negative: V wraps as an unsigned number.
  const int64_t y = 255 * 16384;
  const uint32_t v = static_cast<uint32_t>(y * 256 - y * (256 - 300));
  EXPECT_EQ(ContrastColor(0x00FFFFFF, 0x00FFFFFF, 0, 300), Shade(0xFFFFFFFF, -static_cast<int32_t>(v >> 22)));
}

TEST(Colours, ShadePairAndBevelColors) {
  uint32_t dark, light;
  // Mid grey: x = 128 × 65536 / 2^24 = 0.5; round(0.5 × 96) = 48, round(0.5 × 60) = 30.
  ShadePair(0x7F808080, 96, 60, dark, light);
  // 128 - 48 = 80 (50 hex) and 128 + 30 = 158 (9E hex), with the alpha 7F carried over to both.
  EXPECT_EQ(dark, 0x7F505050u);
  EXPECT_EQ(light, 0x7F9E9E9Eu);
  // Ties go to even: x = 0.5, K = 5 gives 2.5 → 2; K = 7 gives 3.5 → 4.
  ShadePair(0x808080, 5, 7, dark, light);
  EXPECT_EQ(dark, 0x7E7E7Eu);
  EXPECT_EQ(light, 0x848484u);

  // Depth is the brightness 0.5 times 86, so Dark is 128 - 43 = 85 and Light is 128 + 43 = 171.
  // BevelShade moves Base by its argument times Depth, rounded to even on ties.
  TBevelColors b = MakeBevelColors(0x808080, 86);
  EXPECT_FLOAT_EQ(b.Depth, 43.0f);
  EXPECT_EQ(b.Base, 0x808080u);
  EXPECT_EQ(b.Dark, 0x555555u);
  EXPECT_EQ(b.Light, 0xABABABu);
  EXPECT_EQ(b.BevelShade(0.5f), 0x969696u);   // 21.5 → 22
  EXPECT_EQ(b.BevelShade(-1.5f), 0x404040u);  // −64.5 → −64
  EXPECT_EQ(b.BevelShade(1.75f), 0xCBCBCBu);  // 75.25 → 75
}

TEST(Colours, HSL) {
  // Arguments come in the order hue, lightness, saturation, with hue as a fraction of a full turn.
  // In the light row Q = 0.75 + 0.5 - 0.375 = 0.875 and the low value is 2 × 0.75 - 0.875 = 0.625,
  // giving 223 (DF) for red and 159 (9F) for the other two.
  struct Case { float h, l, s; uint32_t want; } cases[] = {
      {0, 0.5f, 1, 0x0000FF},             // red in byte 0
      {1.0f / 3, 0.5f, 1, 0x00FF00},
      {2.0f / 3, 0.5f, 1, 0xFF0000},
      {0.25f, 0.25f, 0, 0x404040},         // grey whatever the hue (63.75 → 64)
      {0.9f, 0.5f, 0, 0x808080},           // 127.5 → 128 (even)
      {0, 1, 1, 0xFFFFFF},
      {0, 0, 1, 0x000000},
      {1.0f / 6, 0.5f, 1, 0x00FFFF},       // yellow
      {0, 0.75f, 0.5f, 0x9F9FDF},          // light: Q = L + S − L S
  };
  for (const auto& c : cases)
    EXPECT_EQ(HSLToColor(c.h, c.l, c.s), c.want) << c.h << " " << c.l << " " << c.s;

  float h, l, s;
  // For a grey all channels are equal and the hue is undefined; it is returned as 0, and so is the
  // saturation.
  ColorToHSL(0x00808080, h, l, s);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  EXPECT_NEAR(l, 128 / 255.0, 1e-6);
  ColorToHSL(0x000000FF, h, l, s);
  EXPECT_FLOAT_EQ(h, 0);
  EXPECT_FLOAT_EQ(l, 0.5f);
  EXPECT_FLOAT_EQ(s, 1);
  ColorToHSL(0x00FF0000, h, l, s);  // blue
  EXPECT_NEAR(h, 2.0 / 3, 1e-6);
  ColorToHSL(0x00FF00FF, h, l, s);  // magenta: R is the maximum, H = dB − dG wraps to 5/6
  EXPECT_NEAR(h, 5.0 / 6, 1e-6);

  // Round trip of every colour on a coarse grid.
  for (uint32_t r = 0; r < 256; r += 15)
    for (uint32_t g = 0; g < 256; g += 15)
      for (uint32_t b = 0; b < 256; b += 15) {
        uint32_t c = r | (g << 8) | (b << 16);
        ColorToHSL(c, h, l, s);
        // Steps of 15 reach both 0 and 255, 18 values per channel. The float round trip must be
        // exact for each, and the assertion stops at the first colour that is not.
        ASSERT_EQ(HSLToColor(h, l, s), c) << std::hex << c;
      }
}

// Each byte gets a 16-bit lane of its own, leaving room for results above 255. At 512, FF becomes
// 01FE where ScaleColor would saturate. The plain product keeps all its bits: 80 × 256 is 8000
// (hex).
TEST(Colours, LaneProducts) {
  // Lane i is byte i; no clamping, no shift for the plain product.
  EXPECT_EQ(ScaleColorLanes(0x80FF0102, 512), 0x0100'01FE'0002'0004ull);
  EXPECT_EQ(ScaleColorLanes(0xFFFFFFFF, 256), 0x00FF'00FF'00FF'00FFull);
  EXPECT_EQ(MulColorLanes(0x80FF0102, 256), 0x8000'FF00'0100'0200ull);
  EXPECT_EQ(MulColorLanes(0x01020304, 3), 0x0003'0006'0009'000Cull);
}

// Both exchange bytes 0 and 2. ColorToPixel also forces alpha to 255, whereas SwapRB keeps the 80
// it was given.
TEST(Colours, PixelConversions) {
  EXPECT_EQ(ColorToPixel(0x00123456), 0xFF563412u);
  EXPECT_EQ(SwapRB(0x80123456), 0x80563412u);
}

// The last argument is the highest index to search, not a count, so 0 still looks at one entry and
// -1 at none. Comparison is case-sensitive, and -1 means not found.
TEST(Strings, IndexOfString) {
  const std::u16string exts[] = {u".BMP", u".PNG", u".TGA"};
  EXPECT_EQ(IndexOfString(u".TGA", exts, 2), 2);
  EXPECT_EQ(IndexOfString(u".tga", exts, 2), -1);
  EXPECT_EQ(IndexOfString(u".BMP", exts, 0), 0);
  EXPECT_EQ(IndexOfString(u".TGA", exts, 1), -1);  // outside Values[0..High]
  EXPECT_EQ(IndexOfString(u".BMP", exts, -1), -1);
  EXPECT_EQ(IndexOfString(u".PNG", std::vector<std::u16string>(exts, exts + 3)), 1);
  EXPECT_EQ(IndexOfString(u"", std::vector<std::u16string>{}), -1);
}

// An empty path stays empty, since a lone backslash would turn "no folder" into the root. A path
// that already ends in one is not given a second.
TEST(Strings, AddTrailingBackslash) {
  struct Case { std::u16string in, want; } cases[] = {
      {u"C:\\dlls", u"C:\\dlls\\"}, {u"C:\\dlls\\", u"C:\\dlls\\"}, {u"", u""}, {u"\\", u"\\"},
  };
  // Taken by value because the function edits the string in place.
  for (auto c : cases) {
    AddTrailingBackslash(c.in);
    EXPECT_EQ(c.in, c.want);
  }
  std::string s = "a";
  AddTrailingBackslash(s);
  EXPECT_EQ(s, "a\\");
  std::string e;
  AddTrailingBackslash(e);
  EXPECT_EQ(e, "");
}

}  // namespace
}  // namespace rz
