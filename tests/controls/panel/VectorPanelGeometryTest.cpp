// The vector panel's window-free rules: scroll bar places, ranges and visibility, viewport,
// scrolling into view, wheel routing, pan cursor, glow margin and the focus animation.
#include "controls/panel/VectorPanelGeometry.h"

#include <gtest/gtest.h>

#include "classlib/Controls.h"

namespace rz {
namespace {

TPanelBarsInput Panel(int32_t HMax, int32_t VMax) {
  TPanelBarsInput in;
  in.Width = 300;
  in.Height = 200;
  in.HasH = HMax >= 0;
  in.HasV = VMax >= 0;
  in.HMax = HMax;
  in.VMax = VMax;
  return in;
}

// Setting HMax or VMax: a negative value frees the bar, 0 or more updates or makes it.
TEST(VectorPanel, MaxValuesFreeUpdateOrMakeTheBar) {
  EXPECT_EQ(PanelBarAction(-1, true), TPanelBarAction::Free);
  EXPECT_EQ(PanelBarAction(-1, false), TPanelBarAction::None);
  EXPECT_EQ(PanelBarAction(0, true), TPanelBarAction::Update);
  EXPECT_EQ(PanelBarAction(500, false), TPanelBarAction::Create);
}

TEST(VectorPanel, BarsPlacesRangesAndVisibility) {
  struct Case {
    const char* Name;
    int32_t HMax, VMax, W, H;
    bool HVisible, VVisible;
    int32_t HLimit, VLimit;
  } cases[] = {
      {"content taller than the view", -1, 1000, 300, 200, false, true, 0, 800},
      {"content below the view's height: made but hidden", -1, 150, 300, 200, false, false, 0, 0},
      {"both axes: the vertical bar stops at the horizontal one", 900, 1000, 300, 200, true, true, 900 - 283, 1000 - 183},
      {"a bar only 1.5 times its thickness long stays hidden", -1, 1000, 300, 25, false, false, 0, 975},
      {"a bar just longer shows", -1, 1000, 300, 26, false, true, 0, 974},
  };
  for (const auto& c : cases) {
    TPanelBarsInput in = Panel(c.HMax, c.VMax);
    in.Width = c.W;
    in.Height = c.H;
    const TPanelBars b = LayoutPanelBars(in);
    EXPECT_EQ(b.H.Visible, c.HVisible) << c.Name;
    EXPECT_EQ(b.V.Visible, c.VVisible) << c.Name;
    if (in.HasH) {
      EXPECT_EQ(b.H.Limit, c.HLimit) << c.Name;
    }
    EXPECT_EQ(b.V.Limit, c.VLimit) << c.Name;
  }
  const TPanelBars b = LayoutPanelBars(Panel(900, 1000));
  EXPECT_EQ(b.V.Bounds, (TRect{283, 0, 300, 183}));
  EXPECT_EQ(b.H.Bounds, (TRect{0, 183, 283, 200}));  // leaves room for the vertical bar
}

TEST(VectorPanel, CaptionFrameAndReversedBars) {
  TPanelBarsInput in = Panel(-1, 1000);
  in.CaptionBottom = 20;
  in.CoverFrame = true;
  in.LineWidth = 2;
  TPanelBars b = LayoutPanelBars(in);
  EXPECT_EQ(b.V.Bounds, (TRect{302 - 17, 20, 302, 202}));  // over the frame line, below the caption
  in = Panel(900, 1000);
  in.Reversed = true;
  b = LayoutPanelBars(in);
  EXPECT_EQ(b.H.Bounds.Top, 0);
  EXPECT_EQ(b.V.Bounds.Left, 0);
  EXPECT_EQ(b.V.Bounds.Top, b.H.Bounds.Bottom);
  EXPECT_EQ(b.H.Bounds.Left, b.V.Bounds.Right);
}

TEST(VectorPanel, ViewportIncludesFloatingBarsOnly) {
  TPanelBarsInput in = Panel(900, 1000);
  in.CaptionBottom = 10;
  const TPanelBars b = LayoutPanelBars(in);
  EXPECT_EQ(PanelViewportRect(in, b, true), (TRect{0, 10, 300, 200}));   // ssSimpleTransparent
  EXPECT_EQ(PanelViewportRect(in, b, false), (TRect{0, 10, 283, 183}));  // ssSimpleOpaque
  const TPanelBarsInput none = Panel(-1, -1);
  EXPECT_EQ(PanelViewportRect(none, LayoutPanelBars(none), false), (TRect{0, 0, 300, 200}));
}

TEST(VectorPanel, ScrollingARectangleIntoView) {
  struct Case { const char* Name; int32_t Near, Far, Pos, Expect; } cases[] = {
      {"in view stays", 50, 80, 0, 0},
      {"above the view", 10, 30, 40, 10},
      {"below the view", 250, 270, 0, 70},
      {"taller than the view: its top edge", 100, 500, 0, 100},
      {"taller, from below", 100, 500, 400, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(PanelScrollTarget(c.Near, c.Far, 0, 200, c.Pos), c.Expect) << c.Name;
  EXPECT_EQ(PanelScrollTarget(250, 270, 20, 200, 0), 70);  // below a caption: the far edge at the view's
}

TEST(VectorPanel, WheelAndPanCursor) {
  EXPECT_EQ(PanelWheelTarget(-1, -1, false, 0, false, 0, false, false), 0);  // no bars: not handled
  EXPECT_EQ(PanelWheelTarget(-1, 800, false, 0, true, 800, false, false), 1);
  EXPECT_EQ(PanelWheelTarget(500, 800, true, 500, true, 800, true, false), 2);  // horizontal wheel
  EXPECT_EQ(PanelWheelTarget(500, 800, true, 500, true, 800, false, true), 2);  // with Alt
  EXPECT_EQ(PanelWheelTarget(-1, 100, false, 0, true, 0, false, false), 3);     // nothing to move
  EXPECT_EQ(PanelPanCursor(false, true), crSizeNS);
  EXPECT_EQ(PanelPanCursor(true, false), crSizeWE);
  EXPECT_EQ(PanelPanCursor(true, true), crSizeAll);
}

TEST(VectorPanel, GlowMarginAndFocusAnimation) {
  EXPECT_EQ(PanelGlowMargin(0, false, 2, 2), 0);   // bsNone
  EXPECT_EQ(PanelGlowMargin(5, false, 2, 2), 2);   // bsSingle: one line
  EXPECT_EQ(PanelGlowMargin(13, false, 2, 2), 4);  // bsDouble: two
  EXPECT_EQ(PanelGlowMargin(5, true, 2, 4), 6);    // the glow needs ThinLineWidth + ScaleI(2)
  double f = 0;
  bool done = false;
  int ticks = 0;
  while (!done && ticks < 1000) f = PanelFocusStep(f, true, 16, done), ++ticks;
  EXPECT_EQ(f, 1.0);
  EXPECT_GT(ticks, 10);  // about 300 ms of 16 ms ticks
  EXPECT_LT(ticks, 40);
  f = PanelFocusStep(1, false, 300, done);
  EXPECT_NEAR(f, 0.01, 1e-12);
  EXPECT_FALSE(done);
  EXPECT_EQ(PanelFocusStep(0.004, false, 16, done), 0.0);  // below 1/256 after the step
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace rz
