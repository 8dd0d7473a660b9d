// The frame model of the toolkit's forms: hit testing, tracking limits, sizing steps, snapping,
// keeping on screen, border and scale changes, client-area drags and frame colours.
#include <gtest/gtest.h>

#include <climits>

#include "controls/forms/WPControlModel.h"

namespace rz {
namespace {

// Builds a geometry whose border is already in force: SelectNCBorder copies WindowBorder into
// NCBorder, so it has to run after the assignment. SetMinMax also overwrites CaptionSize with the
// new minimum, so a test that wants another caption size sets it after this call.
TWPFrameGeometry Framed(TRect Border, TRect MinMax = {0, 0, 8192, 8192}) {
  TWPFrameGeometry g;
  g.WindowBorder = Border;
  g.SelectNCBorder();
  g.SetMinMax(MinMax, 8192);
  return g;
}

// A point in window coordinates, measured from the window's top left corner, and the zone expected
// there.
struct HitCase {
  int32_t X, Y, Want;
};

TEST(WPFrameHitTest, EveryZoneOfA300x200FormWithBorder4) {
  TWPFrameGeometry g = Framed({4, 4, 4, 4});
  // A corner zone runs 13 pixels along each edge, but only within the 4 pixel border. Along the
  // top, x = 12 is still the corner and x = 13 is the edge. From the other side the corner starts
  // at 300 - 13 = 287 across and at 200 - 13 = 187 down. The pairs 3/4 and 295/296 across, and
  // 195/196 down, pin where the border meets the client area.
  const HitCase cases[] = {
      {2, 2, htTopLeft},       {12, 2, htTopLeft},       {13, 2, htTop},          {100, 2, htTop},
      {286, 2, htTop},         {287, 2, htTopRight},     {290, 2, htTopRight},    {2, 12, htTopLeft},
      {2, 13, htLeft},         {2, 100, htLeft},         {3, 100, htLeft},        {4, 100, htClient},
      {100, 100, htClient},    {295, 100, htClient},     {296, 100, htRight},     {297, 12, htTopRight},
      {297, 186, htRight},     {297, 187, htBottomRight}, {2, 187, htBottomLeft}, {100, 195, htClient},
      {100, 196, htBottom},    {100, 199, htBottom},     {5, 198, htBottomLeft},  {295, 198, htBottomRight},
  };
  for (const HitCase& c : cases)
    EXPECT_EQ(g.HitTest(c.X, c.Y, 300, 200), c.Want) << "at (" << c.X << ", " << c.Y << ")";
}

TEST(WPFrameHitTest, FixedAxesAndInactiveBorder) {
  // MinMax Top = Bottom: the top and bottom edges are client area and no corner exists.
  TWPFrameGeometry fh = Framed({4, 4, 4, 4}, {100, 150, 8192, 150});
  // The points (2, 2), (2, 198) and (297, 2) would be corners on a freely sizable form. With the
  // height fixed they fall back to the plain left or right edge, so the width can still be dragged
  // from there.
  const HitCase fixedHeight[] = {{100, 2, htClient}, {2, 2, htLeft}, {2, 198, htLeft}, {297, 2, htRight},
                                 {100, 198, htClient}, {150, 100, htClient}};
  for (const HitCase& c : fixedHeight) EXPECT_EQ(fh.HitTest(c.X, c.Y, 300, 200), c.Want) << c.X << "," << c.Y;
  // MinMax Left = Right: only the top and bottom edges remain.
  TWPFrameGeometry fw = Framed({4, 4, 4, 4}, {300, 100, 300, 8192});
  // The mirror case: corner points become the top or bottom edge, and the left and right borders
  // answer as client area.
  const HitCase fixedWidth[] = {{2, 100, htClient}, {2, 2, htTop}, {297, 198, htBottom}, {297, 100, htClient}};
  for (const HitCase& c : fixedWidth) EXPECT_EQ(fw.HitTest(c.X, c.Y, 300, 200), c.Want) << c.X << "," << c.Y;
  // With both axes fixed nothing is left to size, so even a point on the border is client area.
  TWPFrameGeometry both = Framed({4, 4, 4, 4}, {300, 200, 300, 200});
  EXPECT_EQ(both.HitTest(2, 2, 300, 200), htClient);
  TWPFrameGeometry off = Framed({4, 4, 4, 4});
  off.BorderActive = false;
  // Changing BorderActive alone is not what the hit test looks at: this call turns the flag into
  // an empty NCBorder, which the last check of this test confirms.
  off.SelectNCBorder();
  EXPECT_EQ(off.HitTest(2, 2, 300, 200), htClient);
  EXPECT_EQ(off.NCBorder, TRect{});
}

// Only sizing zones have an edge. Anything else gives 0, and that includes the caption, although
// it is part of the frame.
TEST(WPFrameHitTest, ZonesMapToSizingEdges) {
  EXPECT_EQ(EdgeOfHitZone(htLeft), seLeft);
  EXPECT_EQ(EdgeOfHitZone(htBottomRight), seBottomRight);
  EXPECT_EQ(EdgeOfHitZone(htClient), 0);
  EXPECT_EQ(EdgeOfHitZone(htCaption), 0);
}

TEST(WPFrameLimits, MinMaxWriteCapsTheMaximumAndMovesCaptionSize) {
  TWPFrameGeometry g;
  g.CaptionSize = {5, 5};
  // Only the width maximum lies above the cap: 20000 becomes 12288, while 9000 stays. The earlier
  // caption size of 5 x 5 is replaced by the new minimum.
  g.SetMinMax({200, 100, 20000, 9000}, 12288);
  EXPECT_EQ(g.MinMax, (TRect{200, 100, 12288, 9000}));
  EXPECT_EQ(g.CaptionSize, (TPoint{200, 100}));
}

TEST(WPFrameLimits, TrackingSizesAddTheBorder) {
  TWPFrameGeometry g = Framed({4, 20, 4, 4}, {200, 100, 600, 400});
  // The caption height of 20 is below the minimum height of 100 and takes its place in the
  // smallest tracking size, so that the form can be shrunk to its caption: 20 + 20 + 4 = 44, not
  // 124. The width gives 200 + 4 + 4 = 208, and the maximum 600 + 8 = 608 by 400 + 24 = 424.
  g.CaptionSize = {200, 20};
  EXPECT_EQ(g.MinTrackSize(), (TPoint{208, 44}));
  EXPECT_EQ(g.MaxTrackSize(), (TPoint{608, 424}));
  int w = 50, h = 5000;
  // Both arguments are read and written: 50 rises to the smallest width and 5000 falls to the
  // largest height.
  g.ConstrainWindowSize(w, h);
  EXPECT_EQ(w, 208);
  EXPECT_EQ(h, 424);
  // Both axes fixed: the proposal stands.
  TWPFrameGeometry fixed = Framed({}, {300, 200, 300, 200});
  w = 10, h = 10;
  fixed.ConstrainWindowSize(w, h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
}

TEST(WPFrameLimits, Captionized) {
  TWPFrameGeometry g = Framed({}, {200, 100, 8192, 8192});
  g.CaptionSize = {200, 20};
  // A height counts as captionized when it is at or below the caption height, so 12 passes as well
  // as 20 and 21 is the first that does not.
  EXPECT_TRUE(g.Captionized(20));
  EXPECT_TRUE(g.Captionized(12));
  EXPECT_FALSE(g.Captionized(21));
  g.CaptionSize = {200, 100};  // not below the minimum: there is no captionized state
  EXPECT_FALSE(g.Captionized(100));
  g.CaptionSize = {150, 20};
  // These two calls depend on each other. Going into the captionized state returns the caption
  // size and remembers the 320 x 240 passed in; coming out returns that remembered size and not
  // the 150 x 20 passed then.
  EXPECT_EQ(g.CaptionizedClientSize(true, {320, 240}), (TPoint{150, 20}));
  EXPECT_EQ(g.CaptionizedClientSize(false, {150, 20}), (TPoint{320, 240}));
}

// One proposal for a dragged edge: the step per axis, the edge, the rectangle before and the
// rectangle expected after.
struct StepCase {
  TPoint Snap;
  int32_t Edge;
  TRect In, Want;
};

TEST(WPFrameSizing, StepsFromTheMinimum) {
  // The size above the minimum is rounded to the nearest step by adding half a step and cutting
  // down to a multiple. A width of 255 over a minimum of 200 gives 8 + 55 = 63, cut to 48, so 248.
  // The edge opposite the dragged one stays put: a left drag with the right edge at 265 ends at
  // 265 - 248 = 17. In the last row the next step after 292 would be 356, above the maximum of
  // 300.
  const StepCase cases[] = {
      // SizingSnap (1, 16), MinMax.Top 100, no border: 130 -> 132 (8 + 30 = 38 -> 32), 107 -> 100.
      {{1, 16}, seBottom, {0, 0, 250, 130}, {0, 0, 250, 132}},
      {{1, 16}, seBottom, {0, 0, 250, 107}, {0, 0, 250, 100}},
      {{1, 16}, seTop, {0, 70, 250, 200}, {0, 68, 250, 200}},
      // A pure top or bottom drag leaves an off-step width alone.
      {{16, 16}, seBottom, {0, 0, 255, 130}, {0, 0, 255, 132}},
      {{16, 16}, seTop, {0, 0, 255, 130}, {0, -2, 255, 130}},
      // A pure left or right drag leaves an off-step height alone.
      {{16, 16}, seRight, {0, 0, 255, 131}, {0, 0, 248, 131}},
      {{16, 16}, seLeft, {10, 0, 265, 131}, {17, 0, 265, 131}},
      {{16, 16}, seBottomRight, {0, 0, 255, 131}, {0, 0, 248, 132}},
      {{16, 16}, seTopLeft, {10, 10, 265, 141}, {17, 9, 265, 141}},
      // Steps of 0 or 1 only keep the minimum (no division by 0).
      {{0, 0}, seBottomRight, {0, 0, 251, 133}, {0, 0, 251, 133}},
      {{0, 0}, seBottomRight, {0, 0, 150, 50}, {0, 0, 200, 100}},
      {{-5, 1}, seBottomLeft, {0, 0, 150, 50}, {-50, 0, 150, 100}},
      // A step that would pass the maximum stays below it.
      {{1, 64}, seBottom, {0, 0, 250, 330}, {0, 0, 250, 292}},
  };
  for (const StepCase& c : cases) {
    // A fresh geometry for each row keeps one row's step from reaching the next. The height
    // maximum of 300 is there for the last row.
    TWPFrameGeometry g = Framed({}, {200, 100, 8192, 300});
    g.SizingSnap = c.Snap;
    TRect r = c.In;
    g.ApplySizingSteps(c.Edge, r);
    EXPECT_EQ(r, c.Want) << "snap (" << c.Snap.X << ", " << c.Snap.Y << ") edge " << c.Edge;
  }
}

TEST(WPFrameSizing, StepsCountFromTheBorderedMinimum) {
  TWPFrameGeometry g = Framed({4, 4, 4, 4}, {0, 100, 8192, 8192});
  g.SizingSnap = {1, 16};
  // The border tells the two possible bases apart: counted from the bare minimum of 100, a height
  // of 138 would come out as 132 and not 140.
  TRect r{0, 0, 300, 138};  // 108 + 30 rounds down to 108 + 32
  g.ApplySizingSteps(seBottom, r);
  EXPECT_EQ(r.Height(), 140);
}

TEST(WPFrameSizing, SnapBoundsClampsThenSteps) {
  TWPFrameGeometry g = Framed({}, {200, 100, 400, 300});
  g.SizingSnap = {1, 16};
  // Snapping is off in a default TSnapTargets, so only the limits and the steps act on the
  // rectangle.
  TSnapTargets none;
  TRect r{10, 10, 900, 15};  // too wide and too low: clamped, then the height steps
  // The width of 890 is cut to 400 and the height of 5 raised to 100. The top left corner is the
  // fixed one here, which gives 10 + 400 = 410 and 10 + 100 = 110.
  SnapBounds(g, seBottomRight, r, none);
  EXPECT_EQ(r, (TRect{10, 10, 410, 110}));
  r = {10, 10, 900, 15};
  // The same proposal from the opposite corner keeps right and bottom, so the left edge becomes
  // 900 - 400 = 500 and the top 15 - 100 = -85.
  SnapBounds(g, seTopLeft, r, none);
  EXPECT_EQ(r, (TRect{500, -85, 900, 15}));
  // A move keeps the size as it is.
  r = {10, 10, 900, 15};
  SnapBounds(g, seMove, r, none);
  EXPECT_EQ(r, (TRect{10, 10, 900, 15}));
}

// As StepCase, but the geometry and the targets are shared by the rows, so a row carries only its
// edge and rectangles, and a name for the failure message.
struct SnapCase {
  const char* Name;
  int32_t Edge;
  TRect In, Want;
};

TEST(WPFrameSnap, MovesAndDraggedEdgesSnapToNeighboursAndTheWorkArea) {
  TWPFrameGeometry g = Framed({}, {50, 50, 8192, 8192});
  TSnapTargets t;
  t.Enabled = true;
  // The second neighbour ends at 396 and the first at 400, so a bottom edge that lands on one of
  // them shows which neighbour it followed.
  t.Others = {{0, 100, 300, 400}, {700, 100, 900, 396}};
  t.Area = {0, 0, 1280, 1000};
  t.HasArea = true;
  // A move shifts the whole rectangle and a sizing drag shifts only its own edges. Aligning
  // follows from snapping: in the corner row the right edge goes from 697 to 700, and only then
  // does the bottom go from 399 to that neighbour's 396. The first neighbour's bottom at 400 is
  // nearer but not beside the form. In the last row the bottom at 397 stays, though 400 is within
  // 3 pixels, because contact through an undragged edge does not count.
  const SnapCase cases[] = {
      {"move beside a neighbour, tops aligned", seMove, {305, 103, 505, 303}, {300, 100, 500, 300}},
      {"move into the work area's corner", seMove, {1085, 6, 1275, 206}, {1090, 0, 1280, 200}},
      {"move out of reach", seMove, {400, 500, 600, 700}, {400, 500, 600, 700}},
      {"right edge to a neighbour's left", seRight, {400, 100, 695, 300}, {400, 100, 700, 300}},
      {"corner: right edge, then the bottoms align", seBottomRight, {400, 100, 697, 399}, {400, 100, 700, 396}},
      {"bottom edge to the work area", seBottom, {400, 500, 600, 995}, {400, 500, 600, 1000}},
      {"left edge to the work area", seLeft, {6, 500, 600, 700}, {0, 500, 600, 700}},
      {"top edge under a neighbour", seTop, {0, 404, 300, 600}, {0, 400, 300, 600}},
      // The undragged left edge touches the neighbour's right: nothing may pull it, and the
      // bottom edge (out of reach of anything) stays where the pointer put it.
      {"undragged edge touching a neighbour", seBottom, {300, 100, 500, 305}, {300, 100, 500, 305}},
      {"undragged edge touching, dragged corner", seBottomRight, {300, 200, 498, 397}, {300, 200, 498, 397}},
  };
  for (const SnapCase& c : cases) {
    TRect r = c.In;
    SnapBounds(g, c.Edge, r, t);
    EXPECT_EQ(r, c.Want) << c.Name;
  }
}

TEST(WPFrameSnap, OffWhenDisabledOrWhenStepsRuleTheAxis) {
  TWPFrameGeometry g = Framed({}, {50, 50, 8192, 8192});
  TSnapTargets t;
  t.Others = {{700, 100, 900, 400}};
  TRect r{400, 100, 695, 300};
  // Enabled is still false at this point, so the neighbour's left edge 5 pixels away does not
  // attract the right edge.
  SnapBounds(g, seRight, r, t);
  EXPECT_EQ(r.Right, 695);
  t.Enabled = true;
  // A step above 1 on the horizontal axis takes that axis away from snapping; otherwise the edge
  // would leave the grid of allowed sizes to reach 700.
  g.SizingSnap = {16, 1};
  r = {400, 100, 695, 300};
  SnapBounds(g, seRight, r, t);
  EXPECT_EQ(r.Right, 690);  // 8 + 295 - 50 = 253 -> 240, + 50: the steps, not the neighbour
}

// The extents are chosen so that plain 32 bit arithmetic fails: from INT32_MIN to INT32_MAX is
// 4294967295 wide. The second rectangle is inverted, with right and bottom below left and top.
TEST(WPFrameSnap, HostileRectanglesNeitherOverflowNorEscapeTheLimits) {
  TWPFrameGeometry g = Framed({4, 4, 4, 4}, {10, 10, 8192, 8192});
  g.SizingSnap = {7, 9};
  TSnapTargets t;
  t.Enabled = true;
  t.Others = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-kFarCoord, 0, 0, kFarCoord}};
  t.Area = {INT32_MIN + 1, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX - 1};
  t.HasArea = true;
  const TRect rects[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                         {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                         {-kFarCoord, -kFarCoord, kFarCoord, kFarCoord},
                         {0, 0, 0, 0}};
  for (int edge = seMove; edge <= seBottomRight; ++edge) {
    for (const TRect& in : rects) {
      TRect r = in;
      SnapBounds(g, edge, r, t);
      // A move does not change the size, so the limits hold only for the sizing edges. With the
      // border of 4 on each side they are 10 + 8 = 18 and 8192 + 8 = 8200.
      if (edge != seMove) {
        EXPECT_GE(r.Width(), 18) << edge;
        EXPECT_LE(r.Width(), 8200) << edge;
        EXPECT_GE(r.Height(), 18) << edge;
        EXPECT_LE(r.Height(), 8200) << edge;
      }
    }
  }
  TRect r{0, 0, 100, 100};
  SnapBounds(g, 9, r, t);  // not an edge: left alone
  EXPECT_EQ(r, (TRect{0, 0, 100, 100}));
}

TEST(WPFrameKeepOnScreen, DesktopAndParent) {
  const TRect desk{0, 0, 1280, 1000};
  struct Case {
    int32_t X, Y, WantX, WantY;
  };
  // At least 32 pixels of the width stay visible, hence 0 - 300 + 32 = -268 on the left and 1280 -
  // 32 = 1248 on the right. Vertically the top edge may lie 16 pixels above the area and no lower
  // than 16 pixels over its bottom, 1000 - 16 = 984.
  const Case top[] = {{-5000, 100, -268, 100}, {5000, 100, 1248, 100}, {100, 5000, 100, 984},
                      {100, -500, 100, -16}, {100, 100, 100, 100}};
  for (const Case& c : top) {
    int32_t x = c.X, y = c.Y;
    KeepOnScreenDesktop(x, y, 300, desk);
    EXPECT_EQ(x, c.WantX);
    EXPECT_EQ(y, c.WantY);
  }
  // A child obeys the same margins inside its parent's 800 x 600 area: 800 - 32 = 768 and 600 - 16
  // = 584.
  const Case child[] = {{-1000, 10, -268, 10}, {5000, 10, 768, 10}, {10, -100, 10, -16}, {10, 1000, 10, 584}};
  for (const Case& c : child) {
    int32_t x = c.X, y = c.Y;
    KeepOnScreenChild(x, y, 300, 800, 600);
    EXPECT_EQ(x, c.WantX);
    EXPECT_EQ(y, c.WantY);
  }
  // The left limit, INT32_MIN less the width plus 32, does not fit 32 bits, so the clamp has to be
  // worked out in a wider type.
  int32_t x = INT32_MIN, y = INT32_MAX;
  KeepOnScreenDesktop(x, y, INT32_MAX, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  EXPECT_EQ(y, INT32_MAX - 16);
}

TEST(WPFrameBorder, ChangesKeepTheClientRectangleInPlace) {
  TWPFrameGeometry g = Framed({});
  // Each side moves outward by the growth of its own border: left 100 - 8 = 92 and top 100 - 30 =
  // 70, while right and bottom gained nothing.
  TRect w = g.SetWindowBorder({8, 30, 0, 0}, {100, 100, 400, 300});  // one-sided growth
  EXPECT_EQ(w, (TRect{92, 70, 400, 300}));
  EXPECT_EQ(g.NCBorder, (TRect{8, 30, 0, 0}));
  // The returned window is fed back in, because the change is measured against the border now in
  // force. Left goes from 92 to 92 + 8 - 4 = 96, and right from 400 to 404.
  w = g.SetWindowBorder({4, 4, 4, 4}, w);
  EXPECT_EQ(w, (TRect{96, 96, 404, 304}));
  // An inactive border (maximized) leaves the window where it is.
  g.BorderActive = false;
  g.SelectNCBorder();
  w = g.SetWindowBorder({10, 10, 10, 10}, {0, 0, 1280, 1000});
  EXPECT_EQ(w, (TRect{0, 0, 1280, 1000}));
  // The new border is still stored, ready for the next time the border becomes active.
  EXPECT_EQ(g.WindowBorder, (TRect{10, 10, 10, 10}));
}

TEST(WPFrameScale, MinMaxFirstThenTheScaledCaptionSize) {
  TWPFrameGeometry g = Framed({4, 4, 4, 4}, {200, 100, 8192, 8192});
  g.CaptionSize = {150, 20};
  g.SnapBuffer = 8;
  // The caption size has to be scaled after MinMax, since writing MinMax resets it to the minimum;
  // in the other order it would end as 400 x 200. The window grows only by the added border, from
  // 100 to 96 and from 408 to 412, and the client area is not scaled here.
  TRect w = g.ScaleBy(2, 1, 16384, {100, 100, 408, 308});
  EXPECT_EQ(g.MinMax, (TRect{400, 200, 16384, 16384}));
  EXPECT_EQ(g.CaptionSize, (TPoint{300, 40}));
  EXPECT_EQ(g.SnapBuffer, 16);
  EXPECT_EQ(g.NCBorder, (TRect{8, 8, 8, 8}));
  EXPECT_EQ(w, (TRect{96, 96, 412, 312}));
  // Integer division truncates; the cap follows the new metrics.
  g.ScaleBy(2, 3, 8192, w);
  // 40 * 2 / 3 is cut to 26, 400 * 2 / 3 to 266 and 200 * 2 / 3 to 133. The maximum would be 10922
  // and is held at the cap of 8192.
  EXPECT_EQ(g.CaptionSize, (TPoint{200, 26}));
  EXPECT_EQ(g.MinMax, (TRect{266, 133, 8192, 8192}));
  g.ScaleBy(1, 0, 8192, w);  // no division by zero
  EXPECT_EQ(g.CaptionSize, (TPoint{200, 26}));
}

TEST(VectorFrameZone, ClientAreaZones) {
  const TPoint inner{300, 200};
  // Zones are numbered 1 left, 2 right, 3 top, 4 top left, 5 top right, 6 bottom, 7 bottom left
  // and 8 bottom right, with 0 for the interior and for points outside. The bottom right corner
  // also carries the flag 0x100, which a plain comparison with 8 would miss.
  const HitCase cases[] = {{5, 5, 4},   {150, 5, 3},   {295, 5, 5},   {5, 100, 1},         {295, 100, 2},
                           {5, 195, 7}, {150, 195, 6}, {150, 100, 0}, {295, 195, 8 | 0x100}, {-1, 100, 0}};
  for (const HitCase& c : cases)
    EXPECT_EQ(FrameZoneAt(c.X, c.Y, inner, true, true, false, false, 12, wpMovable), c.Want) << c.X << "," << c.Y;
  // Where the interior may not move the form, the answer is -2 and not 0, so that a press there
  // starts no move.
  EXPECT_EQ(FrameZoneAt(150, 100, inner, true, true, false, false, 12, wpNoMoveFromClient), -2);
  EXPECT_EQ(FrameZoneAt(5, 100, inner, true, true, true, false, 12, 0), 0);
  // With the horizontal edges ruled out, the corner keeps its vertical part and its flag: 8
  // becomes 6.
  EXPECT_EQ(FrameZoneAt(295, 195, inner, true, true, true, false, 12, 0), 6 | 0x100);
  EXPECT_EQ(FrameZoneAt(5, 5, inner, false, true, false, false, 12, 0), 0);
  EXPECT_EQ(FrameZoneAt(5, 5, inner, true, false, false, false, 12, wpNoMoveFromClient), -2);
  // A small form's grips shrink to a quarter of its size.
  EXPECT_EQ(FrameZoneAt(10, 10, {40, 40}, true, true, false, false, 12, 0), 0);
  // A quarter of 40 is 10, less than the usual 12, so 9 is the last pixel of the grip and 10
  // already belongs to the interior.
  EXPECT_EQ(FrameZoneAt(9, 9, {40, 40}, true, true, false, false, 12, 0), 4);
}

TEST(VectorFormDrag, SizingFollowsThePointerFromWhereItWasGrabbed) {
  TWPFrameGeometry g = Framed({1, 1, 1, 1}, {100, 50, 8192, 8192});
  TSnapTargets none;
  TFormDrag d;
  TRect b{100, 100, 400, 300};
  ASSERT_EQ(BeginDrag(d, 8, {398, 298}, b, true, true, true, false, false), dsSizing);
  // The offset is the pointer less the grabbed corner, 398 - 400. Every later step subtracts it
  // again, so the corner does not jump to the pointer: 450 + 2 = 452.
  EXPECT_EQ(d.GrabOffset, (TPoint{-2, -2}));
  EXPECT_TRUE(d.BorderHot);
  ASSERT_TRUE(DragTo(d, {450, 350}, false, 2, g, none, b));
  EXPECT_EQ(b, (TRect{100, 100, 452, 352}));
  // The height follows the width of 352, giving a bottom of 100 + 352 = 452; the pointer alone
  // would have given 502.
  ASSERT_TRUE(DragTo(d, {450, 500}, true, 2, g, none, b));  // Shift: square
  EXPECT_EQ(b, (TRect{100, 100, 452, 452}));
  // The smallest window is 100 + 2 by 50 + 2 with the border, so the corner stops at 202, 152
  // while the top left stays in place.
  ASSERT_TRUE(DragTo(d, {0, 0}, false, 2, g, none, b));  // the minimum holds
  EXPECT_EQ(b, (TRect{100, 100, 202, 152}));

  TFormDrag l;
  b = {100, 100, 400, 300};
  // The grab is 3 and 4 pixels inside the top left corner, so a pointer at 53, 54 puts that corner
  // at 50, 50.
  ASSERT_EQ(BeginDrag(l, 4, {103, 104}, b, true, true, true, false, false), dsSizing);
  ASSERT_TRUE(DragTo(l, {53, 54}, false, 2, g, none, b));
  EXPECT_EQ(b, (TRect{50, 50, 400, 300}));
  // The left edge goes to 0 - 3 = -3 and the width to 403, so the top becomes 300 - 403 = -103,
  // whatever the pointer's own height.
  ASSERT_TRUE(DragTo(l, {0, 300}, true, 2, g, none, b));
  EXPECT_EQ(b, (TRect{-3, -103, 400, 300}));  // the top follows the width
}

TEST(VectorFormDrag, MoveWaitsForTheThreshold) {
  TWPFrameGeometry g = Framed({});
  TSnapTargets none;
  TFormDrag d;
  TRect b{100, 100, 400, 300};
  ASSERT_EQ(BeginDrag(d, 0, {200, 150}, b, true, true, true, false, false), dsMovePending);
  // One pixel on each axis is below the threshold of 2, so the press may still turn out to be a
  // click and the mode stays pending.
  EXPECT_FALSE(DragTo(d, {201, 149}, false, 2, g, none, b));
  EXPECT_EQ(d.DragMode, 0);
  EXPECT_FALSE(DragTo(d, {202, 150}, false, 2, g, none, b));  // starts; moves from the next one
  EXPECT_EQ(d.DragMode, -1);
  EXPECT_EQ(b, (TRect{100, 100, 400, 300}));
  // The motion counts from the press at 200, 150 and not from where the threshold was passed, so
  // the form moves by the full 30 and 20 pixels.
  ASSERT_TRUE(DragTo(d, {230, 170}, false, 2, g, none, b));
  EXPECT_EQ(b, (TRect{130, 120, 430, 320}));
  // A touch press moves at once; a form that cannot move starts nothing.
  TFormDrag t;
  EXPECT_EQ(BeginDrag(t, 0, {200, 150}, b, true, true, true, true, false), dsMoving);
  TFormDrag n;
  EXPECT_EQ(BeginDrag(n, 0, {200, 150}, b, true, true, false, false, false), dsNone);
  // -2 is the mode of a drag that does nothing, and DragTo then returns false for any distance.
  EXPECT_EQ(n.DragMode, -2);
  EXPECT_FALSE(DragTo(n, {300, 300}, false, 2, g, none, b));
}

TEST(VectorFormDrag, GripLeavesTheCaptionizedStateAndBadModesStartNothing) {
  TFormDrag d;
  TRect b{0, 0, 200, 20};
  // A press on the grip of a captionized form only asks for the state to be left. No drag begins
  // with it, and the same press sizes once the form is no longer captionized.
  EXPECT_EQ(BeginDrag(d, 8 | 0x100, {199, 19}, b, true, true, true, false, true), dsLeaveCaptionized);
  EXPECT_EQ(d.DragMode, -2);
  EXPECT_EQ(BeginDrag(d, 8 | 0x100, {199, 19}, b, true, true, true, false, false), dsSizing);
  EXPECT_EQ(BeginDrag(d, -2, {0, 0}, b, true, true, true, false, true), dsNone);
  EXPECT_EQ(BeginDrag(d, 8, {0, 0}, b, false, true, true, false, false), dsNone);
  EXPECT_EQ(BeginDrag(d, 8, {0, 0}, b, true, false, true, false, false), dsNone);
  EXPECT_EQ(BeginDrag(d, 9, {0, 0}, b, true, true, true, false, false), dsNone);
  // The drag was sizing after the second press, so this shows that a refused start also clears the
  // earlier mode.
  EXPECT_EQ(d.DragMode, -2);
}

TEST(VectorFormTouch, TwoFingerTapsAndPans) {
  const TRect free{0, 0, 8192, 8192}, capped{0, 0, 1000, 8192};
  // Below the second argument the tap toggles maximizing, and from it upwards the tap closes, so
  // 125 itself closes. A maximum width of 1000 rules out only the first action.
  EXPECT_EQ(TwoFingerTapAction(60, 125, free), taToggleMaximized);
  EXPECT_EQ(TwoFingerTapAction(60, 125, capped), taNone);  // cannot be maximized
  EXPECT_EQ(TwoFingerTapAction(125, 125, free), taClose);
  EXPECT_EQ(TwoFingerTapAction(400, 125, capped), taClose);
  // The outer 96 pixels on either side size the form and the middle moves it: 95 is the last on
  // the left and 600 - 96 = 504 the first on the right. On a form 150 wide the strip shrinks to
  // 150 / 3 = 50.
  EXPECT_EQ(PanDragMode(10, 600, 96), seTopLeft);
  EXPECT_EQ(PanDragMode(95, 600, 96), seTopLeft);
  EXPECT_EQ(PanDragMode(96, 600, 96), seMove);
  EXPECT_EQ(PanDragMode(504, 600, 96), seTopRight);
  EXPECT_EQ(PanDragMode(40, 150, 96), seTopLeft);   // a third of a narrow form
  EXPECT_EQ(PanDragMode(50, 150, 96), seMove);
}

TEST(VectorFormColors, FrameColourKeepsItsLayoutWhenMixed) {
  const TColor c = 0x00C08040;  // blue-ish: a swapped mix would turn it orange
  // The two results differ in layout: the first has gone through ColorToPixel and the second keeps
  // the order of a TColor, with the alpha byte set.
  uint32_t first, second;
  DeriveFrameColors(c, first, second);
  float h, l, s;
  ColorToHSL(static_cast<uint32_t>(c), h, l, s);
  const uint32_t lit = HSLToColor(h, 0.7f, std::max(s, 0.9f));
  EXPECT_EQ(first, ColorToPixel(static_cast<TColor>(lit)));
  EXPECT_EQ(second, HSLToColor(h, 0.8f, std::max(s, 0.8f)) | 0xFF000000u);
  // FrameRestColor leaves the top byte as it finds it, so the alpha is added here to match what
  // FrameMixColor returns.
  const uint32_t rest = FrameRestColor(static_cast<uint32_t>(c)) | 0xFF000000u;
  // At rest the frame is the rest colour; fully lit it is the first colour, as a TColor.
  EXPECT_EQ(FrameMixColor(first, rest, 0.0f), rest);
  EXPECT_EQ(FrameMixColor(first, rest, 1.0f), lit | 0xFF000000u);
  uint32_t half = FrameMixColor(first, rest, 0.5f);
  // Each colour byte of the half mix has to lie between the same byte of its two ends. That leaves
  // room for rounding but catches exchanged red and blue; the alpha byte is left out.
  for (int i = 0; i < 3; ++i) {
    int a = (lit >> (8 * i)) & 0xFF, b = (rest >> (8 * i)) & 0xFF;
    int v = (half >> (8 * i)) & 0xFF;
    EXPECT_GE(v, std::min(a, b)) << i;
    EXPECT_LE(v, std::max(a, b)) << i;
  }
}

TEST(VectorFormColors, RestShadeTruncatesTowardsZero) {
  // Each channel loses three tenths of its value: 128 * 0.3 = 38.4, cut to 38, leaves 90, which is
  // 0x5A.
  EXPECT_EQ(FrameRestColor(0x808080), 0x5A5A5Au);   // t = -38
  EXPECT_EQ(FrameRestColor(0x010101), 0x010101u);   // t = -0.3 truncates to 0, not -1
  EXPECT_EQ(FrameRestColor(0xFF000000u), 0xFF000000u);
  EXPECT_EQ(FrameRestColor(0xFFFFFF), 0xB4B4B4u);   // t = -76
}

TEST(VectorFormColors, FocusShadeAndOpacity) {
  EXPECT_EQ(FocusBackColor(0x808080, 1.0f, 4), 0x808080u);
  // The last argument is the full shift per channel, applied as the amount falls to 0, so an
  // amount of 0.5 adds 2 of the 4.
  EXPECT_EQ(FocusBackColor(0x808080, 0.0f, 4), 0x848484u);
  EXPECT_EQ(FocusBackColor(0x808080, 0.5f, 4), 0x828282u);
  EXPECT_EQ(FrameOpacity(false, 0.0f), 256);
  // The opacity runs in a line from 242 to 250 as the amount goes from 0 to 1; without the flag
  // the amount is ignored.
  EXPECT_EQ(FrameOpacity(true, 1.0f), 250);
  EXPECT_EQ(FrameOpacity(true, 0.0f), 242);
  EXPECT_EQ(FrameOpacity(true, 0.5f), 246);
}

TEST(VectorFormAnimation, StepsSnapAtTheEnds) {
  // The third argument is the share of the distance that remains, so 0.25 on the way from 1 to 0
  // leaves 0.25 and 1.0 leaves the value as it was.
  EXPECT_FLOAT_EQ(ApproachAmount(0.0f, 1.0f, 0.5), 0.5f);
  EXPECT_FLOAT_EQ(ApproachAmount(1.0f, 0.0f, 0.25), 0.25f);
  // Only 0.0002 would remain, and the result is set to the end exactly. An exact comparison is
  // right here: without the snap the value would go on creeping towards the end.
  EXPECT_EQ(ApproachAmount(0.9996f, 1.0f, 0.5), 1.0f);
  EXPECT_EQ(ApproachAmount(0.0004f, 0.0f, 0.5), 0.0f);
  EXPECT_FLOAT_EQ(ApproachAmount(0.3f, 1.0f, 1.0), 0.3f);  // no time passed
}

}  // namespace
}  // namespace rz
