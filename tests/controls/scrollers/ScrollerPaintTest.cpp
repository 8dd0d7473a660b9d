// Pixels of scroller painting: what each style fills, where the knob and the number go, which
// way the arrows point, and the styling rules of the arrow and knob buttons.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/controls/scrollers/ScrollerPaintUtil.h"

using namespace rz;
using namespace rz::test;

namespace {

// The three channels differ from one another and from the track colours used here, so a pixel
// equal to this value reads as not painted.
constexpr uint32_t kSheet = 0xFF102030u;

// Compares the sum of the three colour channels with 384, so the mean must lie below 0x80; alpha
// is ignored. White sums to 765 and is light. Pure green sums to 255 and counts as dark, which the
// page selector test relies on.
bool Dark(uint32_t P) {
  return ((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF) < 3 * 0x80;
}

// Right and Bottom are exclusive, and an empty or inverted rectangle gives 0. The rectangle must
// lie inside S, since nothing clips it here.
int DarkPixels(const TDIB& S, const TRect& R) {
  int n = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) n += Dark(S.GetPixel(x, y));
  return n;
}

}  // namespace

TEST(ScrollerPaint, TrackFillByStyleTable) {
  SetUpScrollerPainting();
  struct Case {
    TQuickScrollerStyle Style;
    bool FillsTrack, FillsUnderArrows;
  } cases[] = {
      {ssSimpleOpaque, true, true},
      {ssSimple, true, false},
      {ssSimpleTransparent, false, false},
  };
  TDispMetrics m;
  for (const Case& c : cases) {
    ScrollBar bar(m, false, 200, 17);
    bar.Look.Style = c.Style;
    bar.Look.BtnStyle = FS_VectorTransparent;
    bar.Look.Color = 0x00C0B0A0;
    // Moves the knob from the helper's 30 to the low end, clear of the sample at x = 150. The
    // arrows are as long as the bar is thick, 17 pixels, so x = 3 falls under the first one.
    bar.Model.SetPosition(0);
    bar.Layout();
    TDIB s(200, 17, 32);
    s.FillRect(s.ClientRect(), kSheet, 256);
    PaintScrollerTrack(s, bar.Look, bar.Model, 200, 17);
    const uint32_t track = s.GetPixel(150, 8), under = s.GetPixel(3, 1);
    if (c.FillsTrack) {
      // Base at 224/256 over the sheet, or opaque.
      EXPECT_NE(track, kSheet) << int(c.Style);
      // TColor keeps red in its low byte, so 0xC0B0A0 has red 0xA0, while a pixel keeps red in
      // bits 16 to 23. For ssSimple the expected red is 160 * 224 / 256 + 16 * 32 / 256 = 140 + 2
      // = 142; the opaque style keeps 160. The tolerance of 2 absorbs rounding in the blend.
      EXPECT_NEAR(double((track >> 16) & 0xFF), c.Style == ssSimple ? 0xA0 * 224 / 256 + 0x10 * 32 / 256 : 0xA0, 2);
    } else {
      EXPECT_EQ(track, kSheet) << int(c.Style);
    }
    EXPECT_EQ(under != kSheet, c.FillsUnderArrows) << int(c.Style);
  }
}

TEST(ScrollerPaint, DefaultStyleFillsAroundTheKnobAndDarkensWhenUnfocused) {
  SetUpScrollerPainting();
  TDispMetrics m;
  ScrollBar bar(m, false, 200, 17);
  bar.Look.Color = 0xC0C0C0;
  bar.Model.SetPosition(50);
  bar.Layout();
  // The sample points are taken relative to the laid-out knob, so they stay on the track if the
  // knob's size changes. This needs Layout() to have run after SetPosition.
  const TRect knob = ScrollerKnobRect(bar.Model, false, 200, 17);
  // Indexed by the focus state: 0 holds the unfocused fill and 1 the focused one, each read from a
  // freshly filled surface.
  uint32_t fill[2];
  for (int focused = 0; focused < 2; ++focused) {
    bar.Look.Focused = focused != 0;
    TDIB s(200, 17, 32);
    s.FillRect(s.ClientRect(), kSheet, 256);
    PaintScrollerTrack(s, bar.Look, bar.Model, 200, 17);
    fill[focused] = s.GetPixel(knob.Left - 10, 8);
    EXPECT_EQ(s.GetPixel(knob.Right + 10, 8), fill[focused]) << "both sides of the knob";
    EXPECT_EQ(s.GetPixel(knob.Left - 10, 0), 0xFF000000u) << "black frame";
  }
  const TBevelColors bc = bar.Look.Colors();
  EXPECT_EQ(fill[0], ColorToPixel(TColor(bc.Dark)));
  EXPECT_EQ(fill[1], ColorToPixel(TColor(bc.BevelShade(-0.5f))));
}

TEST(ScrollerPaint, ArrowsPointOutward) {
  SetUpScrollerPainting();
  TDispMetrics m;
  for (bool vertical : {false, true}) {
    ScrollBar bar(m, vertical, vertical ? 17 : 200, vertical ? 200 : 17);
    bar.Look.Style = ssSimpleTransparent;
    bar.Look.BtnStyle = FS_VectorTransparent;
    bar.Look.Color = 0x00C0C0C0;
    bar.Layout();
    for (bool second : {false, true}) {
      const int32_t tag = ArrowTag(second, vertical);
      const int w = 17, h = 17;
      TDIB s(w, h, 32);
      // White shows through wherever the arrow leaves no ink, so with both styles transparent the
      // dark pixels are those of the chevron.
      s.FillRect(s.ClientRect(), 0xFFFFFFFFu, 256);
      PaintScrollerArrow(s, bar.Look, tag, TRect{0, 0, w, h});
      // The tip is a point, the open end spreads: at the first and last lines of ink along
      // the axis, the ink's spread across the axis tells which way the chevron points.
      int first = -1, last = -1;
      // Answers the distance between the outermost dark pixels on one line across the axis, or -1
      // when the line has no ink. Ink from 6 to 10 gives 4 and a single pixel gives 0, so a test
      // for ink must be >= 0 and not > 0.
      auto spread = [&](int Along) {
        int lo = 1 << 20, hi = -1;
        for (int c = 0; c < (vertical ? w : h); ++c) {
          const uint32_t p = vertical ? s.GetPixel(c, Along) : s.GetPixel(Along, c);
          if (Dark(p)) lo = std::min(lo, c), hi = std::max(hi, c);
        }
        return hi < 0 ? -1 : hi - lo;
      };
      for (int a = 0; a < (vertical ? h : w); ++a) {
        if (spread(a) >= 0) {
          if (first < 0) first = a;
          last = a;
        }
      }
      // Must come before the comparisons: without ink both indices are still -1, and spread(-1)
      // would read outside the surface.
      ASSERT_GE(first, 0) << tag;
      if (second) EXPECT_LT(spread(last), spread(first)) << "points to the far end, tag " << tag;
      else EXPECT_LT(spread(first), spread(last)) << "points to the near end, tag " << tag;
    }
  }
}

TEST(ScrollerPaint, PageSelectorShowsItsNumberOnTheKnobOnly) {
  // The number needs a real font, so this test skips without one; the other painting tests ignore
  // the result because they draw no caption.
  if (!SetUpScrollerPainting()) GTEST_SKIP() << "fonts not staged";
  // At 96 the selector is 274 x 19; at 192 ScaleDesign gives 548 x 38.
  for (int ppi : {96, 192}) {
    TDispMetrics m;
    m.SetPPI(ppi, ppi);
    PageSelector sel(m);
    EXPECT_EQ(sel.Model.KnobLen(), MetricsFloor(29.0 * m.Scale));
    sel.Model.SetPosition(57);
    TDIB s(sel.Width, sel.Height, 32);
    // Green counts as dark, so a pixel of the gap that the track failed to cover would be counted
    // below just like stray ink from the number.
    s.FillRect(s.ClientRect(), 0xFF00FF00u, 256);
    PaintScrollerWhole(s, sel.Look, sel.Model, sel.Width, sel.Height, sel.Caption());
    const TRect knob = ScrollerKnobRect(sel.Model, false, sel.Width, sel.Height);
    EXPECT_GT(DarkPixels(s, knob), 0) << ppi;
    // Between the knob and the second arrow the track is the form's colour and nothing else.
    const TRect gap{knob.Right + 2, 0, sel.Width - sel.Model.ArrowsWidth() - 2, sel.Height};
    // The form colour's channels are 213, 209 and 204, a sum of 626, well above the limit of 384,
    // so a correctly filled gap counts nothing.
    EXPECT_EQ(DarkPixels(s, gap), 0) << ppi;
    EXPECT_EQ(s.GetPixel(gap.Left + 3, sel.Height / 2), ColorToPixel(kFormColor)) << ppi;
  }
}

TEST(ScrollerPaint, PartLooksFollowTheRestylingRules) {
  struct Case {
    TQuickScrollerStyle Style;
    uint8_t BtnStyle;
    TQuickBorderStyle Border;
    bool ShowPressed, ColourFx;
  } cases[] = {
      {ssDefault, FS_GolFlat2, bsBlack, true, false},
      {ssSimple, FS_VectorTransparent, qbs::bsNone, true, true},
      {ssSimple, FS_Transparent, qbs::bsNone, true, true},
      {ssSober, FS_SoberGlass, bsRoomSingle, true, true},
      {ssSober, FS_Sober, bsMiterSingle, true, true},        // transparent scroller
      {ssSoberOpaque, FS_Sober, bsRoomSingle, true, true},   // opaque scroller
      {ssSober, FS_SoberLight, bsMiterSingle, false, true},
      {ssSober, FS_SoberLightFill, bsMiterSingle, false, true},
  };
  for (const Case& c : cases) {
    TScrollerLook L;
    L.Style = c.Style;
    L.BtnStyle = c.BtnStyle;
    L.Color = 0x00A0B0C0;
    // Tag 1 is an arrow part, so the table describes arrow buttons; the knob's tag is used only
    // for the corner check at the end.
    TBtnLook b = ScrollerPartLook(L, 1, {}, nullptr);
    EXPECT_EQ(b.BorderStyleEx, BorderStyleToEx(c.Border)) << int(c.Style) << "/" << int(c.BtnStyle);
    EXPECT_EQ(b.Has(tbShowPressed), c.ShowPressed) << int(c.Style) << "/" << int(c.BtnStyle);
    // Both conditions have to hold for a colour effect: the right effect type and the hover
    // trigger.
    EXPECT_EQ(b.FXType == FX_Color && b.FXWhen == FX_OnOver, c.ColourFx);
    EXPECT_NE(b.Style, uint8_t(FS_Transparent)) << "kept as vector-transparent";
    // ssDefault passes the scroller's colour through unchanged, while the other styles in the
    // table take the 1.35 bevel shade of it.
    EXPECT_EQ(b.Color, c.Style == ssDefault ? L.Color : TColor(L.Colors().BevelShade(1.35f)));
  }
  TScrollerLook L;
  L.Style = ssArrowEnds;
  TBtnLook first = ScrollerPartLook(L, 0, {}, nullptr), down = ScrollerPartLook(L, 3, {}, nullptr);
  // An arrow end shapes the two corners on its outer side and leaves the inner ones square: 0 and
  // 3 for the first horizontal arrow, while the down arrow has 2 shaped and 0 square. The vertical
  // part also takes the _V form of the corner.
  EXPECT_EQ(first.Corners[0], uint8_t(BC_Arrow_Out_H));
  EXPECT_EQ(first.Corners[3], uint8_t(BC_Arrow_Out_H));
  EXPECT_EQ(first.Corners[1], uint8_t(BC_Square));
  EXPECT_EQ(down.Corners[2], uint8_t(BC_Arrow_Out_V));
  EXPECT_EQ(down.Corners[0], uint8_t(BC_Square));
  L.Style = ssRoundedEnds;
  EXPECT_EQ(ScrollerPartLook(L, 1, {}, nullptr).Corners[1], uint8_t(BC_Rounded_Full_H));
  EXPECT_EQ(ScrollerPartLook(L, kKnobTag, {}, nullptr).Corners[0], uint8_t(BC_Square)) << "the knob keeps its corners";
}
