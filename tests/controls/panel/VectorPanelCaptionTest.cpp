// The vector panel's caption, collapse, colour and sizer rules, natively.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/panel/VectorPanelCaption.h"

namespace rz {
namespace {

// Checks the arithmetic behind a panel's caption strip, collapse, colours and size grip by calling
// plain functions, with no window, messages or running clock. Inputs go in as numbers or a filled
// struct, and results are compared with values worked out by hand. One collapse amount, 0 for
// expanded and 1 for collapsed, drives the rectangle, the full stops, the path, the arrow and the
// layout. State passes between calls only where a test hands it on: the amount fed back into
// PanelCollapseStep, and Previous beside Amount for PanelCollapseLayout.
TEST(VectorPanelCaption, CaptionRectangle) {
  struct Case {
    const char* Name;
    TPanelCaptionInput In;
    TRect Want;
  };
  // The panel stays 100 wide in each row, and a text width of 0 also means no text, so HasText
  // cannot contradict TextWidth.
  auto in = [](int32_t CaptionHeight, int32_t ItemHeight, int32_t TextWidth, bool Collapsible, bool Full,
               double Amount, int32_t Thin = 1, int32_t TextLeft = 3) {
    TPanelCaptionInput i;
    i.Width = 100;
    i.CaptionHeight = CaptionHeight;
    i.FontItemHeight = ItemHeight;
    i.TextWidth = TextWidth;
    i.HasText = TextWidth > 0;
    i.TextLeft = TextLeft;
    i.ThinLineWidth = Thin;
    i.Collapsible = Collapsible;
    i.FullCaption = Full;
    i.CollapseAmount = Amount;
    return i;
  };
  // The slanted end adds 0.65 of the strip's height, borders included: 0.65 × 22 = 14.3, 0.65 × 20
  // = 13. The origin lies one thin line outside the panel, so Right is the width less that line.
  // In the last row the height is 40 + 2 × 2 = 44 and the width 80 + 6 + round(28.6) = 115, which
  // gives 113 and 42.
  const Case cases[] = {
      {"nothing to show", in(0, 18, 0, false, false, 0), TRect{}},
      // h = 20 + 2; w = 0 + 3 + round(14.3).
      {"a height alone", in(20, 18, 0, false, false, 0), TRect{-1, -1, 16, 21}},
      // h = 18 + 2 from the font; w = 40 + 3 + round(13).
      {"text, height from the font", in(0, 18, 40, false, false, 0), TRect{-1, -1, 55, 19}},
      {"an arrow alone", in(0, 18, 0, true, false, 0), TRect{-1, -1, 15, 19}},
      {"full width", in(20, 18, 40, false, true, 0), TRect{-1, -1, 101, 21}},
      // 56 wide of 102: widened by round(0.7 × 46) = 32.
      {"half collapsed", in(0, 18, 40, true, false, 0.5), TRect{-1, -1, 87, 19}},
      {"collapsed", in(0, 18, 40, true, false, 1), TRect{-1, -1, 101, 19}},
      {"past 1/1.4 it is full already", in(0, 18, 40, true, false, 0.8), TRect{-1, -1, 101, 19}},
      {"text wider than the panel is not cut", in(0, 18, 150, true, false, 1), TRect{-1, -1, 165, 19}},
      // 200 %: two-pixel lines, everything given in device pixels.
      {"thin lines of 2", in(40, 36, 80, false, false, 0, 2, 6), TRect{-2, -2, 113, 42}},
  };
  for (const Case& c : cases) EXPECT_EQ(PanelCaptionRect(c.In), c.Want) << c.Name;
}

// The number of stops is the amount times three, rounded: 0.1 gives 0.3 and no stop, 0.17 gives
// 0.51 and one. An empty caption stays empty even when fully collapsed, so no lone dots appear.
TEST(VectorPanelCaption, FullStopsFollowTheCollapse) {
  struct Case {
    std::u16string Text;
    double Amount;
    std::u16string Want;
  } cases[] = {
      {u"Notes", 0, u"Notes"},       {u"Notes", 0.1, u"Notes"},   {u"Notes", 0.17, u"Notes."},
      {u"Notes", 0.5, u"Notes.."},  // round(1.5) is 2
      {u"Notes", 1, u"Notes..."},    {u"", 1, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(PanelCaptionText(c.Text, c.Amount), c.Want) << c.Amount;
}

TEST(VectorPanelCaption, PathShapes) {
  const TRect cap{-1, -1, 61, 21};  // inset by 1: (0, 0) .. (60, 20)
  using K = TPanelPathCmd;
  // Full width: a rectangle whose first corner lies 5 lines out (hidden by the stroke's clip).
  auto full = PanelCaptionPath(cap, 1, false, true, 0);
  // The size is asserted, not just expected, because the lines below index into the vector.
  ASSERT_EQ(full.size(), 5u);
  EXPECT_EQ(full[0].Kind, K::Move);
  EXPECT_DOUBLE_EQ(full[0].P[0], -5);
  EXPECT_DOUBLE_EQ(full[0].P[1], -5);
  EXPECT_DOUBLE_EQ(full[2].P[0], 60);
  EXPECT_DOUBLE_EQ(full[2].P[1], 20);
  EXPECT_EQ(full[4].Kind, K::Close);
  // A solid path has no stroke to hide, so its first corner sits on the inset edge at 0 instead of
  // 5 line widths outside.
  EXPECT_DOUBLE_EQ(PanelCaptionPath(cap, 1, true, true, 0)[0].P[0], 0);  // solid: flush
  // The cut at the right end: H = 20, l = 10, m = 0.25.
  auto cut = PanelCaptionPath(cap, 1, false, false, 0);
  ASSERT_EQ(cut.size(), 6u);
  // The straight edge stops (1 - m) × l = 7.5 before the right end, at three quarters of the
  // height; the curve takes over from there.
  EXPECT_DOUBLE_EQ(cut[2].P[0], 60 - 7.5);
  EXPECT_DOUBLE_EQ(cut[2].P[1], 15);
  // P[4] and P[5] hold the curve's end point, here (45, 20) on the bottom edge, so the kind must
  // be right before they are read.
  ASSERT_EQ(cut[3].Kind, K::Curve);
  EXPECT_DOUBLE_EQ(cut[3].P[0], 50);
  EXPECT_DOUBLE_EQ(cut[3].P[4], 45);
  EXPECT_DOUBLE_EQ(cut[3].P[5], 20);
  EXPECT_DOUBLE_EQ(cut[4].P[0], 0);
  // Collapsing straightens it: at 1/1.4 and beyond the cut reaches the corner.
  auto straight = PanelCaptionPath(cap, 1, false, false, 0.75);
  // 0.75 × 1.4 = 1.05 is capped at 1, so the edge runs down to (60, 20) and the curve ends in that
  // same corner.
  EXPECT_DOUBLE_EQ(straight[2].P[0], 60);
  EXPECT_DOUBLE_EQ(straight[2].P[1], 20);
  EXPECT_DOUBLE_EQ(straight[3].P[4], 60);
}

TEST(VectorPanelCaption, CollapseArrow) {
  // The arrow hangs on the panel's right edge, not the strip's: x is 100 - 10 = 90 although this
  // strip ends at 40.
  const TRect cap{-1, -1, 40, 21};  // d = 10
  TPanelArrow open = PanelCollapseArrow(100, cap, 1, 0, 0xFF112233u);
  EXPECT_FLOAT_EQ(open.X, 90);
  EXPECT_FLOAT_EQ(open.Y, 10);
  EXPECT_FLOAT_EQ(open.Size, 9);
  EXPECT_NEAR(open.LineWidth, 4.0 / 3.0, 1e-6);
  EXPECT_NEAR(open.Angle, 0.5 * 3.14159265, 1e-6);  // tip up
  EXPECT_EQ(open.Color, 0x50112233u);                 // opacity 80
  // Two inputs change here. The line width doubles with the thin line of 2, and its factor grows
  // from 4/3 to 5/3 with the collapse.
  TPanelArrow shut = PanelCollapseArrow(100, cap, 2, 1, 0xFF112233u);
  EXPECT_NEAR(shut.LineWidth, 2 * 5.0 / 3.0, 1e-6);
  EXPECT_NEAR(shut.Angle, 1.5 * 3.14159265, 1e-6);  // tip down
  EXPECT_EQ(shut.Color, 0xFF112233u);
}

// d = 0.01^(elapsed / T): collapsing T = 300 ms, ending within 1/4096 of 1; expanding T = 200.
TEST(VectorPanelCaption, CollapseAnimationSteps) {
  bool done = false;
  double a = 0;
  const double want[] = {0.9, 0.99, 0.999};
  for (double w : want) {
    // Each step scales the distance left to the target. 150 ms of 300 gives 0.01^0.5 = 0.1, so the
    // distance goes 0.1, 0.01, 0.001, and the last is still above 1/4096 (about 0.00024).
    a = PanelCollapseStep(a, true, 150, done);
    EXPECT_NEAR(a, w, 1e-12);
    EXPECT_FALSE(done);
  }
  a = PanelCollapseStep(a, true, 150, done);  // 0.9999 is within 1/4096
  EXPECT_TRUE(done);
  // Compared exactly, since the last step must land on 1 itself and not on 0.9999.
  EXPECT_EQ(a, 1);
  a = PanelCollapseStep(1, false, 200, done);
  EXPECT_NEAR(a, 0.01, 1e-12);
  a = PanelCollapseStep(a, false, 100, done);
  EXPECT_NEAR(a, 0.001, 1e-12);
  EXPECT_FALSE(done);
  // The distance falls to 0.0001, below 1/4096, so the amount snaps to exactly 0.
  a = PanelCollapseStep(a, false, 100, done);
  EXPECT_TRUE(done);
  EXPECT_EQ(a, 0);
  // A tick of no time does not move it.
  EXPECT_EQ(PanelCollapseStep(0.5, true, 0, done), 0.5);
}

TEST(VectorPanelCaption, CollapseLayout) {
  TPanelCollapseInput in;
  in.ExpandedHeight = 100;
  in.ThinLineWidth = 1;
  // Equal values mean the caption keeps its height during the step. The bottom is 21 for a height
  // of 20 because it includes the thin line.
  in.CaptionBottomBefore = in.CaptionBottomAfter = 21;  // a caption 20 high
  in.Amount = 1;
  TPanelCollapse r = PanelCollapseLayout(in);
  EXPECT_EQ(r.Height, 20);  // the caption's height
  EXPECT_EQ(r.ChildrenDY, 20);
  // The padding takes up the lost height and the children's shift: 20 - 100 - 20 = -100. With the
  // children held still at half-way, further down, it is 60 - 100 - 0 = -40.
  EXPECT_EQ(r.PaddingBottom, -100);
  in.Amount = 0.5;
  r = PanelCollapseLayout(in);
  EXPECT_EQ(r.Height, 60);
  EXPECT_EQ(r.ChildrenDY, 10);
  in.NoMoveChildren = true;
  r = PanelCollapseLayout(in);
  EXPECT_EQ(r.ChildrenDY, 0);
  EXPECT_EQ(r.PaddingBottom, -40);
  // Over a run there and back the children's moves add up to nothing, and at the end of the
  // collapse to the caption's height.
  in.NoMoveChildren = false;
  // The uneven steps expose rounding drift. Rounding each move by itself would give 7 + 8 + 5 + 1
  // = 21 at the full collapse and leave the children 1 pixel off after the return; differences of
  // rounded positions give 20 and 0.
  const double run[] = {0, 0.33, 0.71, 0.97, 1, 0.58, 0.13, 0};
  int32_t moved = 0;
  for (size_t i = 1; i < std::size(run); ++i) {
    in.Previous = run[i - 1];
    in.Amount = run[i];
    moved += PanelCollapseLayout(in).ChildrenDY;
    if (run[i] == 1) {
      EXPECT_EQ(moved, 20);
    }
  }
  EXPECT_EQ(moved, 0);
  in.Previous = 0;
  in.Amount = 0;
  EXPECT_EQ(PanelCollapseLayout(in).Height, 100);
  // A panel without a caption folds to nothing, not to a negative height.
  in.CaptionBottomBefore = in.CaptionBottomAfter = 0;
  // Without a caption the plain formula gives 100 - (100 + 1 - 0) = -1, so the height has to be
  // clamped at 0.
  in.Amount = 1;
  EXPECT_EQ(PanelCollapseLayout(in).Height, 0);
}

// Translucent results are premultiplied: at a parent alpha of 128, white becomes 255 × 128 / 256 =
// 127, or 0x7F, in all four channels. The shaded caption keeps full opacity; only a caption in the
// parent's colour takes the parent's alpha. The shade is worked out from the faded background, as
// the half-faded row shows: 0xC7 - 0x12 = 0xB5.
TEST(VectorPanelCaption, DerivedColours) {
  struct Case {
    const char* Name;
    uint32_t Color, Grad;
    double Fade;
    int32_t ParentAlpha, Alpha;
    TQuickScrollBoxOptions Options;
    uint32_t Back, GradBack, Caption;
  } cases[] = {
      // Luma 255 × -23 / 256 truncated: -22.
      {"plain", 0xFFFFFFFF, 0xFF808080, 0, 256, 256, 0, 0xFFFFFFFF, 0xFF808080, 0xFFE9E9E9},
      {"caption in the parent's colour", 0xFFFFFFFF, 0xFFFFFFFF, 0, 256, 256, sbCaptionParentCol, 0xFFFFFFFF,
       0xFFFFFFFF, 0xFF204060},
      // round(0.25 × 256) = 64 of the parent (0x204060) mixed in.
      {"half faded", 0xFFFFFFFF, 0xFF000000, 0.5, 256, 256, 0, 0xFFC7CFD7, 0xFF081018, 0xFFB5BDC5},
      {"parent alpha at 256 changes nothing", 0xFFFFFFFF, 0xFFFFFFFF, 0, 256, 256, sbParentAlpha, 0xFFFFFFFF,
       0xFFFFFFFF, 0xFFE9E9E9},
      {"parent alpha 128", 0xFFFFFFFF, 0xFF808080, 0, 128, 256, sbParentAlpha, 0x7F7F7F7F, 0x7F404040, 0xFFE9E9E9},
      // O = 128 + round(128 × 128 / 256) = 192.
      {"alt mixes the own alpha in", 0xFFFFFFFF, 0xFFFFFFFF, 0, 128, 128, sbParentAlphaAlt, 0xBFBFBFBF, 0xBFBFBFBF,
       0xFFE9E9E9},
      {"both: the parent's alone", 0xFFFFFFFF, 0xFFFFFFFF, 0, 128, 128, sbParentAlpha | sbParentAlphaAlt, 0x7F7F7F7F,
       0x7F7F7F7F, 0xFFE9E9E9},
      {"parent-coloured caption takes the parent's alpha", 0xFFFFFFFF, 0xFFFFFFFF, 0, 128, 256,
       sbParentAlpha | sbCaptionParentCol, 0x7F7F7F7F, 0x7F7F7F7F, 0x7F102030},
  };
  for (const Case& c : cases) {
    TPanelColorsInput in;
    in.Parent = 0xFF204060;
    in.ParentAlpha = c.ParentAlpha;
    in.Color = c.Color;
    in.GradColor = c.Grad;
    in.Fade = c.Fade;
    in.Alpha = c.Alpha;
    in.Options = c.Options;
    const TPanelColors r = PanelColors(in);
    EXPECT_EQ(r.Back, c.Back) << c.Name;
    EXPECT_EQ(r.GradBack, c.GradBack) << c.Name;
    EXPECT_EQ(r.Caption, c.Caption) << c.Name;
  }
}

// Rows sit on both sides of each boundary. The grip reaches 16 pixels in from the corner, so on a
// width of 100 it starts at x = 84 and a press at 83 misses.
TEST(VectorPanelCaption, WhatAPressIsOver) {
  struct Case {
    const char* Name;
    TQuickScrollBoxOptions Options;
    bool Collapsed;
    int32_t X, Y;
    TPanelHit Want;
  } cases[] = {
      {"the arrow's square", sbCollapsible, false, 95, 5, TPanelHit::Toggle},
      {"left of the square", sbCollapsible, false, 79, 5, TPanelHit::None},
      {"the caption's last line", sbCollapsible, false, 95, 20, TPanelHit::None},
      {"no arrow", 0, false, 95, 5, TPanelHit::None},
      {"collapsed: anywhere on the caption", sbCollapsible, true, 10, 5, TPanelHit::Toggle},
      {"collapsed, arrow only", sbCollapsible | sbCollapseArrowOnly, true, 10, 5, TPanelHit::None},
      {"collapsed, arrow only, on the arrow", sbCollapsible | sbCollapseArrowOnly, true, 95, 5, TPanelHit::Toggle},
      {"expanded: the text does not toggle", sbCollapsible, false, 10, 5, TPanelHit::None},
      {"the grip", sbFormSizer, false, 90, 70, TPanelHit::Sizer},
      {"the grip's corner", sbFormSizer, false, 99, 79, TPanelHit::Sizer},
      {"beside the grip", sbFormSizer, false, 83, 70, TPanelHit::None},
      {"no sizer", 0, false, 90, 70, TPanelHit::None},
  };
  for (const Case& c : cases) {
    TPanelHitInput in;
    in.Width = 100;
    in.Height = 80;
    // The strip ends at x = 40, so the presses at x = 95 show that the arrow's square counts even
    // beyond the strip.
    in.Caption = TRect{-1, -1, 40, 21};
    in.Options = c.Options;
    in.Collapsed = c.Collapsed;
    EXPECT_EQ(PanelHitTest(in, c.X, c.Y), c.Want) << c.Name;
  }
}

TEST(VectorPanelCaption, SizerGrip) {
  for (int32_t unit : {1, 2}) {
    const auto dots = PanelSizerDots(100, 80, unit);
    ASSERT_EQ(dots.size(), 6u);
    for (const TRect& d : dots) {
      EXPECT_EQ(d.Width(), 2 * unit);
      EXPECT_GE(d.Left, 100 - 16 * unit);
      EXPECT_GE(d.Top, 80 - 16 * unit);
      EXPECT_LE(d.Right, 100);
      EXPECT_LE(d.Bottom, 80);
      // Below the diagonal: the grip is a triangle in the corner.
      EXPECT_GE((d.Right - (100 - 12 * unit)) + (d.Bottom - (80 - 12 * unit)), 12 * unit);
    }
  }
  // The dots must stand out on any background, so they turn darker on a light one and lighter on a
  // dark one. Only the lowest channel is compared, which is enough for greys.
  EXPECT_LT(PanelSizerColor(0xFFF0F0F0) & 0xFF, 0xF0u);
  EXPECT_GT(PanelSizerColor(0xFF202020) & 0xFF, 0x20u);
}

}  // namespace
}  // namespace rz
