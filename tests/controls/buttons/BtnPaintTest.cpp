// Pixel checks of the button painting: glyph frames and their blends, caption placement and
// disabled looks, drop-down arrows, hit testing and the popup anchor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/controls/buttons/BtnPaintUtil.h"

using namespace rz;
using namespace rz::test;

namespace {

// The same grey as the ParentBackColor that TextLook sets, 0x00404040. Its three colour channels
// are equal, so the value reads the same as a pixel and as a TColor.
constexpr uint32_t kBack = 0xFF404040u;

// Every canvas starts out filled with kBack, so two paintings can be compared pixel by pixel and
// Changed can tell painted pixels from untouched ones.
struct Canvas : TDIB {
  Canvas(int W, int H) : TDIB(W, H, 32) { FillRect(ClientRect(), kBack, 256); }
};

bool SamePixels(const TDIB& A, const TDIB& B) {
  // Sizes are compared first, so the loops below never read outside the smaller surface.
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) return false;
  return true;
}

// Index 0 is blue, 1 green, 2 red and 3 alpha: for 0xFFFF0000, Channel(P, 2) is 255 and Channel(P,
// 0) is 0.
int Channel(uint32_t P, int I) { return int((P >> (8 * I)) & 255); }

// Bounds of the pixels that differ from the background colour.
TRect Changed(const TDIB& S, uint32_t Back = kBack) {
  // Starts inside out, so the first differing pixel sets all four sides. With no difference it
  // stays {W, H, 0, 0}, an inverted rectangle, so callers check for emptiness before they trust
  // the sides.
  TRect r{S.Width(), S.Height(), 0, 0};
  for (int y = 0; y < S.Height(); ++y)
    for (int x = 0; x < S.Width(); ++x)
      if (S.GetPixel(x, y) != Back) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        // Right and Bottom are exclusive, hence the + 1: a single pixel at (3, 4) gives {3, 4, 4,
        // 5}.
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

// Largest distance of any channel from the background colour inside R.
int MaxContrast(const TDIB& S, const TRect& R, uint32_t Back) {
  int m = 0;
  // Alpha is left out; only blue, green and red count towards the contrast.
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      for (int i = 0; i < 3; ++i) m = std::max(m, std::abs(Channel(S.GetPixel(x, y), i) - Channel(Back, i)));
  return m;
}

struct Fixture : ::testing::Test {
  void SetUp() override { Fonts = SetUpPainting(); }
  bool Fonts = false;
  TQuickFont Font;
  std::u16string Caption = u"Page";
  // The returned look points at the fixture's Font and Caption instead of holding its own.
  // Changing Caption later therefore changes what an existing look paints, and also what its
  // copies paint; several tests rely on this.
  TBtnLook TextLook(uint8_t Style) {
    Font.SetName("P_Normal");
    Font.SetColor(clWhite);
    TBtnLook L;
    L.Style = Style;
    L.Color = 0x00A07040;
    L.BevelColors = MakeBevelColors(uint32_t(L.Color), 86);
    L.ParentBackColor = 0x00404040;
    L.FontColor = clWhite;
    L.Font = &Font;
    L.Caption = &Caption;
    return L;
  }
};

}  // namespace

TEST_F(Fixture, BitmapStyleShowsOnlyItsGlyphFrame) {
  auto strip = MakeStrip(16, 16, {0xFFFF0000u, 0xFF0000FFu});
  // Without fonts the test still runs, on a plain look with no caption; the glyph checks hold
  // either way.
  TBtnLook L = Fonts ? TextLook(FS_Bitmap) : TBtnLook{};
  L.Style = FS_Bitmap;
  L.Glyph = strip.get();
  L.GlyphWidth = L.GlyphHeight = 16;
  // The arrow option, the spacing and the caption are set only to show that this style ignores
  // them.
  L.Options |= tbDownArrow;
  L.Spacing = 5;
  Canvas a(40, 30);
  PaintButton(a, L, TRect{0, 0, 40, 30});
  // The frame at the top-left corner, nothing else.
  EXPECT_EQ(Changed(a), (TRect{0, 0, 16, 16}));
  EXPECT_EQ(a.GetPixel(8, 8), 0xFFFF0000u);
  L.Caption = nullptr;
  Canvas b(40, 30);
  PaintButton(b, L, TRect{0, 0, 40, 30});
  EXPECT_TRUE(SamePixels(a, b));
}

TEST_F(Fixture, StateFramesWithoutBlend) {
  // The blue channel of each frame holds its index plus one, so the pixel read back names the
  // frame that was drawn.
  auto strip = MakeStrip(8, 8, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u});
  struct Case {
    TTransBtnOptions Frames;
    bool Enabled, Down, Over;
    uint32_t Expect;
  };
  const TTransBtnOptions all = tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph;
  // With all frames present, disabled wins over down: {disabled, down} gives 4, not 3. With only
  // the on-over frame present, that frame also serves the pressed state (3), while a disabled
  // button falls back to its base frame (2).
  const Case cases[] = {
      {all, true, false, false, 2},  {all, true, true, false, 3},   {all, false, true, false, 4},
      {all, true, false, true, 5},   {tbHasOnOverGlyph, true, true, false, 3},
      {tbHasOnOverGlyph, false, false, false, 2},
  };
  for (const Case& c : cases) {
    TBtnLook L;
    L.Style = FS_Transparent;
    L.Glyph = strip.get();
    L.GlyphWidth = L.GlyphHeight = 8;
    // The base frame is the second one, so the offsets count from there: up is index 1 (value 2),
    // down is index 2 (value 3). A result of 1 would mean that QVIndex was ignored.
    L.QVIndex = 1;
    L.Frames = GlyphFrameOffsets(c.Frames);
    L.Enabled = c.Enabled, L.Down = c.Down, L.Over = c.Over;
    L.FXType = FX_Color;
    Canvas s(20, 20);
    PaintButton(s, L, TRect{0, 0, 20, 20});
    EXPECT_EQ(s.GetPixel(10, 10) & 0xFF, c.Expect) << c.Frames << c.Enabled << c.Down << c.Over;
  }
}

TEST_F(Fixture, CrossFadeOfAnAlphaStripComposites) {
  // Up frame opaque red, down frame opaque blue; half way (amount 128) red over blue at 127/255.
  auto strip = MakeStrip(10, 10, {0xFFFF0000u, 0xFF0000FFu}, 0, dmAlphaBlend);
  TBtnLook L;
  L.Style = FS_Transparent;
  L.Glyph = strip.get();
  L.GlyphWidth = L.GlyphHeight = 10;
  L.Frames = GlyphFrameOffsets(tbHasDownGlyph);
  L.FXType = FX_Blend;
  struct Case {
    int32_t Level;
    int Red, Blue;
  };
  // The level runs from 0 to 12288. At 6144 the amount is 6144 * 256 / 12288 = 128, which leaves
  // 127 of the red and lets 128 of the blue through.
  const Case cases[] = {{0, 255, 0}, {6144, 127, 128}, {12288, 0, 255}};
  for (const Case& c : cases) {
    L.FXLevel = c.Level;
    Canvas s(10, 10);
    PaintButton(s, L, TRect{0, 0, 10, 10});
    uint32_t p = s.GetPixel(5, 5);
    EXPECT_NEAR(Channel(p, 2), c.Red, 2) << c.Level;
    EXPECT_NEAR(Channel(p, 0), c.Blue, 2) << c.Level;
    // Both frames and the canvas are opaque, so the mix has to stay opaque at every level.
    EXPECT_EQ(Channel(p, 3), 255) << c.Level;
  }
  // A disabled frame is shown whole.
  auto three = MakeStrip(10, 10, {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u}, 0, dmAlphaBlend);
  L.Glyph = three.get();
  L.Frames = GlyphFrameOffsets(tbHasDownGlyph | tbHasDisabledGlyph);
  L.Enabled = false;
  // Level 0 would show the red up frame if the fade applied; the green third frame proves that the
  // disabled state bypasses it.
  L.FXLevel = 0;
  Canvas s(10, 10);
  PaintButton(s, L, TRect{0, 0, 10, 10});
  EXPECT_EQ(s.GetPixel(5, 5), 0xFF00FF00u);
}

TEST_F(Fixture, RasterSweepRows) {
  // Black up frame, white down frame, 20 rows.
  auto strip = MakeStrip(4, 20, {0xFF000000u, 0xFFFFFFFFu});
  TBtnLook L;
  L.Style = FS_Transparent;
  L.Glyph = strip.get();
  L.GlyphWidth = 4;
  L.GlyphHeight = 20;
  L.Frames = GlyphFrameOffsets(tbHasDownGlyph);
  L.FXType = FX_HRasterBlend;
  // The glyph is as tall as the canvas, so row y of the canvas is row y of the glyph.
  L.Spacing = 0;
  L.FXLevel = 0;
  Canvas s0(4, 20);
  PaintButton(s0, L, TRect{0, 0, 4, 20});
  for (int y = 0; y < 20; ++y) EXPECT_EQ(s0.GetPixel(1, y), 0xFF000000u) << y;
  L.FXLevel = 12288;
  Canvas s(4, 20);
  PaintButton(s, L, TRect{0, 0, 4, 20});
  // Blend amount of a row at full level: a sine pushed through 3^sin - 1 and scaled to 0..255. Row
  // 4 reaches the peak (0.5 pi, 3 - 1 = 2, 2 * 127.5 = 255). Row 12 arrives at pi, and the clamp
  // holds all later rows there, so their amount is 0.
  auto expected = [](int Row) {
    double v = std::clamp((Row * (5.0 / 80) + 0.25) * 3.14159265358979, 0.0, 3.14159265358979);
    return std::nearbyint((std::exp(std::sin(v) * std::log(3.0)) - 1) * 127.5);
  };
  // Fixed numbers pin the formula itself. Row 0 is at 0.25 pi: 3^0.7071 is about 2.175, and 1.175
  // * 127.5 rounds to 150.
  EXPECT_EQ(expected(0), 150);
  EXPECT_EQ(expected(5), 247);
  EXPECT_NEAR(Channel(s.GetPixel(1, 0), 1), 150, 1);
  EXPECT_NEAR(Channel(s.GetPixel(1, 5), 1), 247, 1);
  for (int y = 0; y < 12; ++y) EXPECT_NEAR(Channel(s.GetPixel(1, y), 1), expected(y), 1) << y;
  // Past the end of the sine the rows must be exactly the up frame, with no rounding tolerance.
  for (int y = 12; y < 20; ++y) EXPECT_EQ(s.GetPixel(1, y), 0xFF000000u) << y;
}

TEST_F(Fixture, CaptionPlacementTopLeft) {
  if (!Fonts) GTEST_SKIP() << "fonts not staged";
  auto strip = MakeStrip(16, 16, {0xFF00FF00u});
  TBtnLook L = TextLook(FS_VectorTransparent);
  L.Options |= tbNoAutoMargins;
  L.Glyph = strip.get();
  L.GlyphWidth = L.GlyphHeight = 16;
  L.TextAlign = ttaTopLeft;
  // Assigned after TextLook, yet it takes effect because L.Caption points at this member.
  Caption = u"MMMMMMMMMMMMMMMMMMMMMMMMMMMM";  // runs into the ellipsis
  Canvas s(60, 40);
  PaintButton(s, L, TRect{0, 0, 60, 40});
  // The glyph sits at the bottom: 40 - 16 - 2.
  EXPECT_EQ(s.GetPixel(30, 22), 0xFF00FF00u);
  // Row 22 is the first glyph row, so the row above it must still be background.
  EXPECT_EQ(s.GetPixel(30, 21), kBack);
  // The caption stays in (2, 2, 58, 20).
  Canvas t(60, 40);
  // With the glyph removed, the caption is all that differs from the background and Changed
  // measures it alone.
  L.Glyph = nullptr;
  PaintButton(t, L, TRect{0, 0, 60, 40});
  TRect c = Changed(t);
  EXPECT_FALSE(RectIsEmpty(c));
  EXPECT_GE(c.Left, 2);
  EXPECT_GE(c.Top, 2);
  EXPECT_LE(c.Right, 58);
  EXPECT_LE(c.Bottom, 20);
}

TEST_F(Fixture, DisabledCaptionLooks) {
  if (!Fonts) GTEST_SKIP() << "fonts not staged";
  // Legacy FS_GolFlat: engraved, the light copy below-right of the dark caption.
  {
    TBtnLook L = TextLook(FS_GolFlat);
    L.Enabled = false;
    Canvas s(80, 30);
    PaintButton(s, L, TRect{0, 0, 80, 30});
    uint32_t dark = 0, light = 0;
    // Derives the two engraving colours from the bevel base, so the test follows the button colour
    // instead of fixing pixel values.
    ShadePair(L.BevelColors.Base, 96, 60, dark, light);
    // Both colours show up nearly pure somewhere in the caption.
    auto near = [&](uint32_t C) {
      // A TColor keeps red in its low byte while a pixel keeps it in the third, so the colour is
      // converted before the channels are compared.
      const uint32_t p = ColorToPixel(TColor(C));
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
          uint32_t q = s.GetPixel(x, y);
          // Smoothed glyph edges mix with what lies beneath, so each channel may be off by 6;
          // alpha is not compared.
          if (std::abs(Channel(q, 0) - Channel(p, 0)) <= 6 && std::abs(Channel(q, 1) - Channel(p, 1)) <= 6 &&
              std::abs(Channel(q, 2) - Channel(p, 2)) <= 6)
            return true;
        }
      return false;
    };
    EXPECT_TRUE(near(dark));
    EXPECT_TRUE(near(light));
    // The highlight never applies with the disabled look.
    L.Options |= tbHighlight;
    // Both pictures are pressed and disabled and differ only in tbHighlight, so any difference
    // would come from that option.
    L.Down = true;
    Canvas h(80, 30);
    PaintButton(h, L, TRect{0, 0, 80, 30});
    L.Options &= ~tbHighlight;
    Canvas n(80, 30);
    PaintButton(n, L, TRect{0, 0, 80, 30});
    EXPECT_TRUE(SamePixels(h, n));
  }
  // Vector FS_VectorTransparent: drawn once at alpha 100.
  {
    TBtnLook L = TextLook(FS_VectorTransparent);
    Canvas on(80, 30);
    PaintButton(on, L, TRect{0, 0, 80, 30});
    L.Enabled = false;
    Canvas off(80, 30);
    PaintButton(off, L, TRect{0, 0, 80, 30});
    // White on the grey gives a contrast of up to 255 - 64 = 191. At alpha 100 about 191 * 100 /
    // 255 = 75 remains, which is visible (above 20) and well below the 60 percent limit of 114.
    const int a = MaxContrast(on, on.ClientRect(), kBack), b = MaxContrast(off, off.ClientRect(), kBack);
    EXPECT_GT(a, 150);
    EXPECT_GT(b, 20);
    EXPECT_LT(b, a * 6 / 10);
    EXPECT_EQ(Changed(on), Changed(off));  // no second copy
  }
}

TEST_F(Fixture, DropDownArrow) {
  if (!Fonts) GTEST_SKIP() << "fonts not staged";
  TBtnLook L = TextLook(FS_Sober);
  L.Options |= tbDownArrow;
  L.FXType = FX_Color;
  // A disabled button: no arrow and no room.
  {
    L.Enabled = false;
    Canvas a(100, 24);
    PaintButton(a, L, TRect{0, 0, 100, 24});
    // N is L without the arrow. The copy shares the caption pointer, so both looks always paint
    // the same text.
    TBtnLook N = L;
    N.Options &= ~tbDownArrow;
    Canvas b(100, 24);
    PaintButton(b, N, TRect{0, 0, 100, 24});
    EXPECT_TRUE(SamePixels(a, b));
    L.Enabled = true;
  }
  // ttaLeft at rest: no room is taken, so the caption lies where it lies without the arrow, and
  // the arrow shows only when the caption ends before it.
  L.TextAlign = ttaLeft;
  L.Style = FS_VectorTransparent;
  Canvas a(100, 24);
  PaintButton(a, L, TRect{0, 0, 100, 24});
  TBtnLook N = L;
  N.Options &= ~tbDownArrow;
  Canvas b(100, 24);
  PaintButton(b, N, TRect{0, 0, 100, 24});
  const TRect textOnly = Changed(b);
  const TRect withArrow = Changed(a);
  EXPECT_EQ(withArrow.Left, textOnly.Left);
  EXPECT_GT(withArrow.Right, textOnly.Right + 4);  // the arrow right of the short caption
  // Reaches both L and N through their shared pointer. The text now leaves no room before the
  // arrow, so the two pictures must be equal.
  Caption = u"A long caption that fills the button";
  Canvas c(100, 24);
  PaintButton(c, L, TRect{0, 0, 100, 24});
  Canvas d(100, 24);
  PaintButton(d, N, TRect{0, 0, 100, 24});
  EXPECT_TRUE(SamePixels(c, d));
  // At full level the arrow is drawn whatever the caption.
  L.FXLevel = 12288;
  Canvas e(100, 24);
  PaintButton(e, L, TRect{0, 0, 100, 24});
  N.FXLevel = 12288;
  Canvas f(100, 24);
  PaintButton(f, N, TRect{0, 0, 100, 24});
  EXPECT_FALSE(SamePixels(e, f));
}

TEST_F(Fixture, ArrowBounceMovesIt) {
  if (!Fonts) GTEST_SKIP() << "fonts not staged";
  TBtnLook L = TextLook(FS_VectorTransparent);
  // An empty caption leaves the arrow as the only thing painted, so Changed returns the arrow's
  // own bounds.
  Caption.clear();
  L.Options |= tbDownArrow;
  L.PopupAlign = Popup_Bottom;
  Canvas a(30, 30);
  PaintButton(a, L, TRect{0, 0, 30, 30});
  L.ArrowPulse = 0.5f;  // the bounce's peak: half of ScaleF(3.3) down
  Canvas b(30, 30);
  PaintButton(b, L, TRect{0, 0, 30, 30});
  const TRect ra = Changed(a), rb = Changed(b);
  EXPECT_EQ(ra.Left, rb.Left);
  // Half of 3.3 is 1.65 pixels, so the smoothed edge moves by one or two whole pixels.
  EXPECT_GE(rb.Top - ra.Top, 1);
  EXPECT_LE(rb.Top - ra.Top, 2);
  EXPECT_GE(rb.Bottom - ra.Bottom, 1);
  L.ArrowPulse = 1;  // the start and the end of the pulse rest in place
  Canvas c(30, 30);
  PaintButton(c, L, TRect{0, 0, 30, 30});
  EXPECT_TRUE(SamePixels(a, c));
}

TEST_F(Fixture, PressOffsetAndBorder) {
  TBtnLook L;
  L.Style = FS_GolFlat;
  EXPECT_EQ(BtnPressOffset(L), (TPoint{0, 0}));
  L.Down = true;
  EXPECT_EQ(BtnPressOffset(L), (TPoint{0, 0}));
  // Being down is not enough: the content moves only when this option is set as well.
  L.Options |= tbShowPressed;
  EXPECT_EQ(BtnPressOffset(L), (TPoint{1, 1}));
  L.Style = FS_Sober;
  TDispMetrics m;
  m.SetPPI(192, 192);
  L.Metrics = &m;
  // This style moves straight down by half the line width, rounded up: a width of 2 gives 1, a
  // width of 3 gives 2.
  EXPECT_EQ(BtnPressOffset(L), (TPoint{0, (m.LineWidth + 1) / 2}));
  L.Style = FS_ColorBtn;
  EXPECT_EQ(BtnPressOffset(L).X, 1);
}

TEST_F(Fixture, PreciseHitTestFollowsTheShape) {
  TBtnLook L;
  L.Style = FS_Sober;
  L.Corners = CornerSet(BC_Rounded_Full);
  EXPECT_TRUE(BtnShapeHitTest(L, 60, 24, 30, 12));
  EXPECT_FALSE(BtnShapeHitTest(L, 60, 24, 1, 1));
  // (58, 22) mirrors (1, 1) in a 60 x 24 button, so opposite corners are both cut away.
  EXPECT_FALSE(BtnShapeHitTest(L, 60, 24, 58, 22));
  L.Corners = CornerSet(BC_Square);
  EXPECT_TRUE(BtnShapeHitTest(L, 60, 24, 1, 1));
}

TEST_F(Fixture, PopupAnchor) {
  TBtnLook L;
  L.Style = FS_GolFlat;
  // Starting at -1 shows that the call really writes both results, since 0 is a valid low end.
  int32_t lo = -1, ext = -1;
  BtnPopupAnchor(L, 100, 20, Popup_Bottom, lo, ext);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(ext, 100);
  EXPECT_EQ(PopupPoint(Popup_Bottom, 100, 20, BtnBorderWidth(L), lo, 0), (TPoint{0, 20}));
  L.Options |= tbBorder;  // a double border: 2
  BtnPopupAnchor(L, 100, 20, Popup_Bottom, lo, ext);
  // One pixel is taken off at each end: 100 - 2 * 1 = 98.
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(ext, 98);
  // A round vector frame starts the menu clear of its corners.
  L.Style = FS_Sober;
  // The border is removed so that the inset measured next can come only from the rounded corners.
  L.Options &= ~tbBorder;
  L.Corners = CornerSet(BC_Rounded_Medium);
  BtnPopupAnchor(L, 100, 20, Popup_Bottom, lo, ext);
  EXPECT_GT(lo, 0);
  EXPECT_LT(lo + ext, 100);
  // The gap left of the menu edge equals the gap right of it; a low end of 3 would need an extent
  // of 94.
  EXPECT_EQ(lo, 100 - (lo + ext));  // symmetric
}
