// Corner geometry, shape outlines, content rectangles, frames, gradient tables, the pixel-drawn
// shapes, chevrons and glows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/BtnFrames.h"
#include "graphics/Chevrons.h"
#include "graphics/RendererBinding.h"
#include "libs/dsp/AggRenderer.h"
#include "tests/frames/FrameTestUtil.h"

using namespace rz;

namespace {

const float kTipDown = float(3 * 3.14159265358979323846 / 2);  // the chevron's tip along +y

TDispMetrics Metrics(int PPI) {
  TDispMetrics m;
  m.SetPPI(PPI, PPI);
  return m;
}

// Adding the comparison's bool counts the matches. Move and Close have kinds of their own, so a
// rectangle whose outline starts with Move and ends with Close still counts exactly 4 Lines: its
// last side is drawn explicitly, not left to Close.
int Count(const std::vector<TShapeOp>& Ops, TShapeOp::TKind K) {
  int n = 0;
  for (const TShapeOp& o : Ops) n += o.Kind == K;
  return n;
}

}  // namespace

// The renderer factory is a global binding, and one test below sets it to null. Binding it anew in
// SetUp keeps the tests independent of their order; bound only once, the tests after that one
// would draw nothing.
class Frames : public ::testing::Test {
 protected:
  void SetUp() override { BindRendererFactory(&agg::CreateRenderer); }
};

TEST_F(Frames, SquareCornersGiveFourLinesAndNoCurves) {
  TCornerGeometry g = BuildCornerGeometry({10, 10, 50, 30}, CornerSet(BC_Square), Metrics(96));
  std::vector<TShapeOp> ops;
  ShapeOutline(g, ops);
  EXPECT_EQ(Count(ops, TShapeOp::Line), 4);
  EXPECT_EQ(Count(ops, TShapeOp::Curve), 0);
  EXPECT_EQ(ops.front().Kind, TShapeOp::Move);
  EXPECT_EQ(ops.back().Kind, TShapeOp::Close);
}

// Full rounding takes half the shorter side: 20 / 2 = 10 for a 40 x 20 rectangle. That leaves 40 -
// 10 - 10 = 20 of each horizontal side and 20 - 10 - 10 = 0 of each vertical one, hence two Lines
// beside the four Curves.
TEST_F(Frames, FullRoundingOfAWideRectangleIsAPill) {
  TCornerGeometry g = BuildCornerGeometry({0, 0, 40, 20}, CornerSet(BC_Rounded_Full), Metrics(96));
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(g.RadiusX[i], 10);
    EXPECT_FLOAT_EQ(g.RadiusY[i], 10);
  }
  std::vector<TShapeOp> ops;
  ShapeOutline(g, ops);
  EXPECT_EQ(Count(ops, TShapeOp::Curve), 4);
  EXPECT_EQ(Count(ops, TShapeOp::Line), 2) << "the two vertical sides vanish";
  // Filled, its area is a 20 x 20 square plus a circle of radius 10.
  TDIB s(60, 40, 32);
  // Clearing to alpha 0 first makes AlphaSum count the shape's coverage and nothing else.
  s.FillRect(s.ClientRect(), 0, 256);
  TFrameParams p;
  p.Rect = {10, 10, 50, 30};
  p.Corners = CornerSet(BC_Rounded_Full);
  // DrawShape puts the outline into the surface's renderer without painting it. SurfaceRenderer
  // then hands out that same renderer, and the pixels appear only at Render, so the fill colour
  // can still be set in between.
  DrawShape(p, s);
  agg::TAggRef r = SurfaceRenderer(s);
  r.SetFillColor(0xFF000000u);
  r.Render(agg::kRenderFill);
  double area = 400 + 3.14159265358979 * 100;
  // The area is 400 + 314.16 = 714.16 pixels, so half a percent allows about 3.6 pixels of error
  // from the partly covered edge. Black serves as well as any colour here, since AlphaSum reads
  // alpha alone.
  EXPECT_NEAR(AlphaSum(s), area, area * 0.005);
  EXPECT_EQ(s.GetPixel(30, 20) >> 24, 255u);
  EXPECT_EQ(s.GetPixel(10, 10) >> 24, 0u) << "the corner is cut";
}

TEST_F(Frames, CornerStyleTable) {
  // Expected radii, tension and kind by style, resolution and rectangle. Radii need not fit the
  // rectangle: BC_Rounded_Full_V takes half the width, 20, in both directions although the height
  // is only 20. BC_Bean_Alt_H gives 11 on a height of 100 but drops to 8, half the height, on a
  // height of 16. The unknown style 99 behaves as a plain corner: radius 0, tension 1, kind 0.
  struct {
    uint8_t style;
    int ppi;
    TFrameRect rect;
    float rx, ry, tension;
    int kind;
  } rows[] = {
      {BC_Rounded_Light, 96, {0, 0, 40, 20}, 1.0f / 3, 1.0f / 3, 1, 1},
      {BC_Rounded_Medium, 192, {0, 0, 40, 20}, 7, 7, 1, 1},
      {BC_Rounded_Full_H, 96, {0, 0, 40, 20}, 10, 10, 1, 1},
      {BC_Rounded_Full_V, 96, {0, 0, 40, 20}, 20, 20, 1, 1},
      {BC_Balloon_Full, 96, {0, 0, 40, 20}, 20, 10, 0.5f, 1},
      {BC_Pad_Soft, 192, {0, 0, 40, 20}, 8, 8, 0.92f, 12},
      {BC_Pad_Full, 96, {0, 0, 40, 20}, 9, 9, 0.76f, 13},
      {BC_Bulge_H, 192, {0, 0, 40, 20}, 8, 10, 2.0f / 3, 1},
      {BC_Drop_V, 96, {0, 0, 30, 60}, 15, 10, 1, 1},
      {BC_Bean_Alt_H, 96, {0, 0, 40, 100}, 11, 11, 0.15f, 1},
      {BC_Bean_Alt_H, 96, {0, 0, 40, 16}, 8, 8, 0.15f, 1},
      {BC_Arrow_Out_H, 96, {0, 0, 40, 20}, 8, 10, 0.225f, 2},
      {BC_Skew_H, 96, {0, 0, 40, 20}, 20 * 0.6590990320875273f, 20, 0.3f, 8},
      {BC_SharpSkew_V, 96, {0, 0, 40, 20}, 40, 20, 1, 0},
      {99, 96, {0, 0, 40, 20}, 0, 0, 1, 0},
  };
  for (auto& r : rows) {
    // CornerSet gives all four corners the same style, so looking at corner 2 alone is enough for
    // each row.
    TCornerGeometry g = BuildCornerGeometry(r.rect, CornerSet(r.style), Metrics(r.ppi));
    EXPECT_FLOAT_EQ(g.RadiusX[2], r.rx) << int(r.style);
    EXPECT_FLOAT_EQ(g.RadiusY[2], r.ry) << int(r.style);
    EXPECT_FLOAT_EQ(g.Tension[2], r.tension) << int(r.style);
    EXPECT_EQ(g.Kind[2], r.kind) << int(r.style);
  }
}

// An inward corner has a negative radius, and the side it belongs to moves in by the radius's
// size, while the opposite side stays. Corner 0 with an _H style moves the left side, corner 1 the
// right, and corner 2 with a _V style the bottom.
TEST_F(Frames, InwardCornersMoveTheirSide) {
  // rx = round(10 x -0.3709) + 0.15 = -3.85: the left side steps in by 3.85.
  TCornerSet cs{BC_Arrow_In_H, BC_Square, BC_Square, BC_Square};
  TCornerGeometry g = BuildCornerGeometry({0, 0, 40, 20}, cs, Metrics(96));
  EXPECT_FLOAT_EQ(g.RadiusX[0], -3.85f);
  EXPECT_FLOAT_EQ(g.Rect.Left, 3.85f);
  EXPECT_FLOAT_EQ(g.Rect.Right, 40);
  TCornerSet dv{BC_Square, BC_Square, BC_Arrow_In_V, BC_Square};
  TCornerGeometry v = BuildCornerGeometry({0, 0, 20, 40}, dv, Metrics(96));
  EXPECT_FLOAT_EQ(v.Rect.Bottom, 40 - 3.85f);
  TCornerSet di{BC_Square, BC_Drop_In_H, BC_Square, BC_Square};
  TCornerGeometry d = BuildCornerGeometry({0, 0, 40, 30}, di, Metrics(96));
  EXPECT_FLOAT_EQ(d.Rect.Right, 30);  // g = min(20, 15 x 2/3) = 10
}

TEST_F(Frames, ContentRectangleAndInnerSpans) {
  // The extra inset that the content rectangle gets on every side, also on a side whose corners
  // take nothing from it.
  const float e = 1.0f / 65536;
  TFrameParams p;
  p.Rect = {0, 0, 40, 20};
  p.Corners = CornerSet(BC_Rounded_Full);
  // The result replaces p.Rect, so a second call on the same parameters would shrink it again; the
  // next case therefore starts from parameters of its own. Here each side gives up a quarter of
  // the radius, 10 / 4 = 2.5.
  FrameContentRect(p);
  EXPECT_FLOAT_EQ(p.Rect.Left, 2.5f + e);
  EXPECT_FLOAT_EQ(p.Rect.Right, 40 - 2.5f - e);
  EXPECT_FLOAT_EQ(p.Rect.Top, 2.5f + e);
  EXPECT_FLOAT_EQ(p.Rect.Bottom, 20 - 2.5f - e);

  TFrameParams q;
  q.Rect = {0, 0, 40, 20};
  q.Corners = {BC_Skew_H, BC_Square, BC_Rounded_Full_V, BC_Square};
  FrameContentRect(q);
  // The skewed corner 0 takes 6 from the left. Corner 2 has radius 20 and takes a third of it,
  // 6.67, from the bottom but nothing from the right, which moves by e alone.
  EXPECT_FLOAT_EQ(q.Rect.Left, 6 + e);
  EXPECT_FLOAT_EQ(q.Rect.Right, 40 - e);
  EXPECT_FLOAT_EQ(q.Rect.Bottom, 20 - 20.0f / 3 - e);

  float lo, hi;
  TFrameParams s;
  s.Rect = {0, 0, 40, 20};
  s.Corners = {BC_Square, BC_Bean, BC_Arrow_Out_H, BC_Rounded_Full};
  // With true the span runs along y, with false along x. BC_Arrow_Out_H has radii 8 and 10 here
  // and counts 0.85 of them: hi is 20 - 8.5 = 11.5 along y and 40 - 6.8 = 33.2 along x. The fully
  // rounded corner 3 counts its whole radius of 10 at the left.
  FrameInnerSpan(s, true, lo, hi);
  EXPECT_FLOAT_EQ(lo, 0) << "a bean corner counts 0";
  EXPECT_FLOAT_EQ(hi, 20 - 10 * 0.85f);
  FrameInnerSpan(s, false, lo, hi);
  EXPECT_FLOAT_EQ(lo, 10);
  EXPECT_FLOAT_EQ(hi, 40 - 8 * 0.85f);
}

TEST_F(Frames, HitTestInsideAndOutsideARoundedCorner) {
  TDIB s(60, 60, 32);
  TFrameParams p;
  p.Rect = {0, 0, 40, 40};
  p.Corners = CornerSet(BC_Rounded_Full);  // a circle of radius 20
  // Distance from the rectangle's corner to the circle along the diagonal, per axis: 20 - 14.14 =
  // 5.86. The probes at 5.36 and 6.36 lie about 20.7 and 19.3 from the centre (20, 20), just
  // either side of the radius.
  const double d = 20 - 20 / std::sqrt(2.0);
  EXPECT_FALSE(ShapeHitTest(p, s, float(d - 0.5), float(d - 0.5)));
  EXPECT_TRUE(ShapeHitTest(p, s, float(d + 0.5), float(d + 0.5)));
  EXPECT_FALSE(ShapeHitTest(p, s, 1, 1));
  EXPECT_TRUE(ShapeHitTest(p, s, 20, 1));
  // The point is on the 60-pixel surface but 21 from the centre, so the shape decides the answer
  // and not the surface's bounds.
  EXPECT_FALSE(ShapeHitTest(p, s, 41, 20));
}

TEST_F(Frames, OutlineTransparentFollowsItsAmount) {
  TFrameParams p;
  p.Rect = {0, 0, 40, 24};
  p.Corners = CornerSet(BC_Square);
  p.Style = FS_SoberOutlineTransparent;
  p.Color = 0x00FF8040;  // red lowest
  // Both the doubled outline and a non-zero Amount are needed for this style to paint: either one
  // missing leaves the surface empty.
  for (auto [opts, amount] : {std::pair<int, float>{0, 0.5f}, {bsxDouble, 0.0f}}) {
    TDIB s(40, 24, 32);
    s.FillRect(s.ClientRect(), 0, 256);
    p.Options = uint16_t(opts);
    p.Amount = amount;
    // DrawFrame writes the content rectangle back into its argument; drawing from a copy keeps
    // p.Rect at the full 40 x 24 for the later draws.
    TFrameParams q = p;
    DrawFrame(q, s);
    EXPECT_EQ(AlphaSum(s), 0) << opts << " " << amount;
  }
  TDIB s(40, 24, 32);
  s.FillRect(s.ClientRect(), 0, 256);
  p.Options = bsxDouble;
  p.Amount = 0.5f;
  DrawFrame(p, s);
  // A thin line in Color at alpha 128: every painted pixel is Color scaled by its alpha, and
  // none is stronger than 128.
  int painted = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      uint32_t px = s.GetPixel(x, y), a = px >> 24;
      if (a == 0) continue;
      ++painted;
      ASSERT_LE(a, 128u);
      // Color holds red in its lowest byte (0x40) and blue in its third (0xFF), while a pixel has
      // red at bit 16 and blue lowest. Pixels are premultiplied, so at alpha 128 red is about 64 x
      // 128 / 255 = 32 and blue 128; 1.5 allows for rounding.
      ASSERT_NEAR(double((px >> 16) & 255), 0x40 * a / 255.0, 1.5) << x << "," << y;
      ASSERT_NEAR(double(px & 255), 0xFF * a / 255.0, 1.5) << x << "," << y;
      ASSERT_TRUE(x <= 3 || x >= 36 || y <= 3 || y >= 20) << "only along the outline " << x << "," << y;
    }
  // The rectangle's border is 2 x (40 + 24) - 4 = 124 pixels long, so more than 100 painted pixels
  // mean that the line runs practically all the way round.
  EXPECT_GT(painted, 100);
}

TEST_F(Frames, ContrastOutlineAgainstBlackIsOpaque) {
  // Base colour black makes the second outline colour black: the contrast line is opaque black.
  TDIB s(60, 30, 32);
  s.FillRect(s.ClientRect(), 0xFFFFFFFFu, 256);
  TFrameParams p;
  p.Rect = {0, 0, 60, 30};
  p.Corners = CornerSet(BC_Square);
  p.Style = FS_Sober;
  p.Options = bsxSingle;
  p.Color = 0;
  p.OutlineColor = 0x00FFFFFF;
  DrawFrame(p, s);
  // The outline (width LW + W = 2) is centred on the path inset by W + Gap = 2.
  EXPECT_EQ(s.GetPixel(30, 1), 0xFF000000u);
  EXPECT_EQ(s.GetPixel(30, 2), 0xFF000000u);
  EXPECT_EQ(s.GetPixel(30, 0), 0xFFFFFFFFu) << "outside the frame";
}

TEST_F(Frames, DrawFrameLeavesTheContentRectangle) {
  TDIB s(100, 40, 32);
  const float e = 1.0f / 65536;
  // The frame's rectangle inset by the gap between outline and fill (plus 1/65536).
  struct {
    uint8_t style;
    uint16_t opts;
    int ppi;
    int gapLines;  // gap in line widths; -1: the rectangle stays as it was
  } rows[] = {
      {FS_Sober, bsxSingle, 96, 1},      {FS_Sober, bsxDouble, 96, 2}, {FS_Sober, 0, 96, 0},
      {FS_Sober, bsxSingle, 288, 1},     {FS_Pad, bsxDouble, 192, 1},  {FS_SoberOutline, 0, 96, -1},
      {FS_SoberOutline, bsxSingle, 96, 0}, {FS_TitleBar, bsxSingle, 96, 0},
  };
  for (auto& r : rows) {
    TDispMetrics m = Metrics(r.ppi);
    // Made afresh for every row, as DrawFrame overwrites Rect. Metrics is held by pointer, so m
    // has to outlive the call.
    TFrameParams p;
    p.Rect = {0, 0, 100, 30};
    p.Corners = CornerSet(BC_Square);
    p.Style = r.style;
    p.Options = r.opts;
    p.Metrics = &m;
    DrawFrame(p, s);
    // A gap of 0 lines still moves the sides by e, whereas -1 stands for a rectangle left
    // untouched, without even e. For example, two lines at a LineWidth of 1 give 2 + e.
    float g = r.gapLines < 0 ? 0 : float(r.gapLines * m.LineWidth) + e;
    EXPECT_FLOAT_EQ(p.Rect.Left, g) << int(r.style) << "/" << r.opts << "/" << r.ppi;
    EXPECT_FLOAT_EQ(p.Rect.Top, g) << int(r.style) << "/" << r.opts;
    EXPECT_FLOAT_EQ(p.Rect.Right, 100 - g) << int(r.style) << "/" << r.opts;
    EXPECT_FLOAT_EQ(p.Rect.Bottom, 30 - g) << int(r.style) << "/" << r.opts;
  }
}

TEST_F(Frames, EveryStyleDrawsInsideItsRectangleAndSurvivesOddInput) {
  // Runs two values past the last style, so unknown style numbers must be harmless too.
  for (int style = 0; style < kFrameStyleCount + 2; ++style) {
    for (uint16_t opts : {uint16_t(0), bsxSingle, uint16_t(bsxDouble | bsxOpaque | bsxGradient | bsxMiter),
                          uint16_t(bsxDoubleOutline | bsxOpaque), uint16_t(bsxDoubleAlt | bsxColor), bsxBlackFill}) {
      for (float amount : {0.0f, 0.5f, 1.0f}) {
        TDIB s(80, 50, 32);
        s.FillRect(s.ClientRect(), 0, 256);
        TFrameParams p;
        p.Rect = {10, 10, 70, 40};
        // Four different corners in one frame send each style through rounded, cut, arrow and bean
        // geometry at once.
        p.Corners = {BC_Rounded_Full, BC_Pad_Cut, BC_Arrow_Out_H, BC_Bean};
        p.Style = uint8_t(style);
        p.Options = opts;
        p.Amount = amount;
        p.Amount2 = amount;
        p.Color = 0x00A08060;
        p.ExtraColor = 0x002040C0;
        p.OutlineColor = 0x00101010;
        DrawFrame(p, s);
        // Soft outer lines may reach a few pixels out; nothing lands far away.
        for (int y = 0; y < 50; ++y)
          for (int x = 0; x < 80; ++x)
            if (x < 5 || x >= 75 || y < 5 || y >= 45) {
              ASSERT_EQ(s.GetPixel(x, y), 0u) << style << " " << opts << " " << amount << " at " << x << "," << y;
            }
      }
    }
  }
  TDIB s(20, 20, 32);
  // From here on there is nothing to compare: the cases pass by returning. NaN, infinite and huge
  // coordinates matter because converting such a float to an integer type it does not fit is
  // undefined in C++.
  TFrameParams bad;
  bad.Rect = {15, 15, 5, 5};  // inverted
  bad.Corners = CornerSet(BC_Rounded_Full);
  bad.Style = FS_Sober;
  bad.Options = bsxSingle;
  DrawFrame(bad, s);
  for (uint8_t style : {FS_Pad2Color, FS_DistinctArrow, FS_Sober}) {
    bad.Style = style;
    bad.Options = bsxBlackFill | bsxSingle;
    bad.Corners = CornerSet(BC_Arrow_In_H);
    // Set again before every draw, since the previous DrawFrame may have changed it.
    bad.Rect = {NAN, 0, 1e30f, 5};
    DrawFrame(bad, s);
    bad.Rect = {-1e30f, -1e30f, 1e30f, 1e30f};
    DrawFrame(bad, s);
  }
  TFrameParams wild;
  wild.Rect = {0, 0, 20, 20};
  wild.Options = bsxSingle;
  for (uint8_t style : {FS_Pad, FS_SoberOutline, FS_SoberPlainFadeIn, FS_DigiWheel, FS_TitleBar}) {
    wild.Style = style;
    wild.Amount = NAN;
    wild.Amount2 = 1e30f;
    wild.Glow = INFINITY;
    wild.ExtraColor = 0x123456;
    DrawFrame(wild, s);
  }
  DrawChevron(s, NAN, 3, 1e30f, 1, 0, 0, 0xFFFFFFFFu, 0);
  DrawChevron(s, 3, 3, INFINITY, 1, 0, 0, 0xFFFFFFFFu, 2);
}

TEST_F(Frames, WithoutALibraryNothingIsDrawnButTheContentRectStands) {
  // Stays in force until the next SetUp binds the factory again.
  BindRendererFactory(nullptr);
  TDIB s(40, 20, 32);
  s.FillRect(s.ClientRect(), 0, 256);
  TFrameParams p;
  p.Rect = {0, 0, 40, 20};
  p.Corners = CornerSet(BC_Rounded_Full);
  p.Style = FS_Sober;
  p.Options = bsxSingle;
  DrawFrame(p, s);
  EXPECT_EQ(AlphaSum(s), 0);
  // The content rectangle is plain arithmetic on the corners and gaps, so callers can place their
  // content even when nothing can be painted.
  EXPECT_GT(p.Rect.Left, 1);
  // (20, 10) is the middle of the shape; the hit test needs a renderer and answers false without
  // one.
  EXPECT_FALSE(ShapeHitTest(p, s, 20, 10));
  DrawChevron(s, 10, 10, 8, 1, 0.5f, 0, 0xFFFFFFFFu, 0);
  SetGradient(s, 0, 0xFFFFFFFFu, 0, 0, 1);
  EXPECT_EQ(AlphaSum(s), 0);
}

TEST_F(Frames, GradientRampsEndsCurvesAndSplits) {
  agg::TGradientEntry t[256];
  // s holds the start values and d the change up to the last entry, in the order R, G, B, A.
  // Channels are 8-bit values times 128, so 255 becomes 32640, which still fits a signed 16-bit
  // entry. Red rises from 0 to 255, blue falls from 255 to 0, and alpha stays.
  float s[4] = {0, 100 * 128, 255 * 128, 255 * 128}, d[4] = {255 * 128, -100 * 128, -255 * 128, 0};
  struct {
    float curve;
    uint32_t flags;
  } rows[] = {{0, 0}, {0.5f, 0}, {-0.5f, 0}, {1, 2}, {-1.5f, 2}, {0, 1}, {0.3f, 3}};
  for (auto r : rows) {
    GradientRamp(t, 256, s, d, r.curve, r.flags);
    EXPECT_EQ(t[0].R, 0) << r.curve << "/" << r.flags;
    EXPECT_EQ(t[255].R, 255 * 128) << r.curve << "/" << r.flags;
    EXPECT_EQ(t[255].B, 0);
    EXPECT_EQ(t[128].A, 255 * 128);
    // Whatever the curve, the ramp may bend but must not turn back; red is the channel to check
    // because its change is positive.
    for (int i = 1; i < 256; ++i) ASSERT_GE(t[i].R, t[i - 1].R) << "monotone " << r.curve << "/" << r.flags;
  }
  GradientRamp(t, 256, s, d, 0, 0);
  // Without a curve entry i is the start plus i / 255 of the change: 51 / 255 x 255 = 51.
  EXPECT_EQ(t[51].R, 51 * 128);
  GradientRamp(t, 256, s, d, 0.5f, 0);
  EXPECT_LT(t[64].R, 64 * 128) << "a positive curve starts slow";
  float big[4] = {40000, -40000, 0, 0}, none[4] = {};
  GradientRamp(t, 256, big, none, 0, 0);
  // Values out of range stop at the 16-bit limits. Wrapped instead, 40000 would become -25536 and
  // turn a bright entry dark.
  EXPECT_EQ(t[9].R, 32767);
  EXPECT_EQ(t[9].G, -32768);

  TDIB surf(8, 8, 32);
  agg::TAggRef r = SurfaceRenderer(surf);
  // Fetched once and read after each call below: the setters rewrite the renderer's table in
  // place.
  agg::TGradientEntry* fill = r.GradientColors(agg::kPaintFill);
  SetShadeGradient(surf, 0x80102030u, -16, 32, 0, 0, agg::kPaintFill);
  // The colour has red lowest: 0x30 red, 0x20 green, 0x10 blue. The first shade is added to the
  // colour channels at the start and the second at the end, giving (48 - 16) x 128 = 4096 for red
  // and (16 + 32) x 128 = 6144 for blue.
  EXPECT_EQ(fill[0].R, (0x30 - 16) * 128);
  EXPECT_EQ(fill[255].B, (0x10 + 32) * 128);
  EXPECT_EQ(fill[200].A, 0x80 * 128) << "alpha stays";
  SetGradient3(surf, 0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 100, 0, 0, 0, agg::kPaintFill);
  // The split at 100 makes two ramps: black to red over entries 0 to 99, then red to white from
  // 100 to 255. The middle colour therefore stands twice, at 99 and at 100.
  EXPECT_EQ(fill[99].R, 255 * 128);
  EXPECT_EQ(fill[100].R, 255 * 128);
  EXPECT_EQ(fill[100].G, 0);
  EXPECT_EQ(fill[255].G, 255 * 128);
  SetShadeGradientSplit(surf, 0xFF808080u, 10, -10, 179, -0.5f, agg::kPaintLine);
  agg::TGradientEntry* line = r.GradientColors(agg::kPaintLine);
  // Entries below the split hold the first shade unchanged, 128 + 10 = 138; the ramp down to 118
  // runs from 179 to 255 only.
  EXPECT_EQ(line[0].R, line[179].R);
  EXPECT_EQ(line[178].G, line[179].G);
  EXPECT_EQ(line[179].R, (128 + 10) * 128);
  EXPECT_EQ(line[255].R, (128 - 10) * 128);
}

TEST_F(Frames, DiscCoverageAndRing) {
  TDIB s(80, 80, 32);
  s.FillRect(s.ClientRect(), 0, 256);
  DrawDisc(s, 40, 40, 0, 20, 0xFFFFFFFFu, 1);
  // The one-pixel soft edge ramps over [R - 1, R]: the disc weighs as one of radius R - 1/2.
  double area = 3.14159265358979 * 19.5 * 19.5;
  EXPECT_NEAR(AlphaSum(s), area, area * 0.01);
  EXPECT_EQ(s.GetPixel(40, 40), 0xFFFFFFFFu);
  EXPECT_EQ(s.GetPixel(40, 61), 0u);
  TDIB t(80, 80, 32);
  t.FillRect(t.ClientRect(), 0, 256);
  DrawDisc(t, 40, 40, 11, 20, 0xFFFFFFFFu, 0.5f);
  EXPECT_EQ(t.GetPixel(40, 40), 0u) << "the hole";
  EXPECT_EQ(t.GetPixel(40, 25) >> 24, 127u) << "the ring at half opacity (weight 128 of 256)";
  // The inner edge is soft over one pixel as well, so a hole of radius 11 weighs as one of 10.5.
  // The whole is halved for the opacity of 0.5.
  double ring = 3.14159265358979 * (19.5 * 19.5 - 10.5 * 10.5) * 0.5;
  EXPECT_NEAR(AlphaSum(t), ring, ring * 0.03);
  t.SetClipRect(TRect{0, 0, 40, 80});
  TDIB u(80, 80, 32);
  u.FillRect(u.ClientRect(), 0, 256);
  u.SetClipRect(TRect{0, 0, 40, 80});
  DrawDisc(u, 40, 40, 0, 20, 0xFFFFFFFFu, 1);
  EXPECT_EQ(u.GetPixel(45, 40), 0u) << "clipped";
  TDIB v(20, 20, 32);
  v.FillRect(v.ClientRect(), 0xFF606060u, 256);
  v.SetPixelMode(pmAdd);
  DrawDisc(v, 10, 10, 0, 8, 0x00303030u, 1);
  // 0x60 + 0x30 = 0x90 in each colour channel. The source's alpha is 0, so the sum leaves the
  // background's alpha at 255.
  EXPECT_EQ(v.GetPixel(10, 10), 0xFF909090u) << "full weight adds in pmAdd";
  EXPECT_EQ(v.GetPixel(0, 0), 0xFF606060u);
  // Neither a NaN centre nor a negative radius may do more than return.
  DrawDisc(u, NAN, 40, 0, 20, 0xFFFFFFFFu, 1);
  DrawDisc(u, 40, 40, 0, -3, 0xFFFFFFFFu, 1);
}

TEST_F(Frames, RoundedFrameBandsAndSmallRectangles) {
  TDIB s(40, 30, 32);
  s.FillRect(s.ClientRect(), 0, 256);
  // The four flags round the two top corners and leave the bottom ones square. Right and bottom
  // are exclusive, so the last row is 24, and a band of 2 from the top covers rows 5 and 6.
  RoundedFrame(s, TRect{5, 5, 35, 25}, 6, 2, 0xFFFFFFFFu, 256, true, true, false, false);
  EXPECT_EQ(s.GetPixel(20, 5), 0xFFFFFFFFu);
  EXPECT_EQ(s.GetPixel(20, 6), 0xFFFFFFFFu);
  EXPECT_EQ(s.GetPixel(20, 7), 0u);
  EXPECT_EQ(s.GetPixel(5, 15), 0xFFFFFFFFu);
  EXPECT_EQ(s.GetPixel(7, 15), 0u);
  EXPECT_EQ(s.GetPixel(5, 5), 0u) << "round top-left corner cuts the corner pixel";
  EXPECT_EQ(s.GetPixel(5, 24), 0xFFFFFFFFu) << "square bottom-left corner";
  EXPECT_EQ(s.GetPixel(8, 21), 0u) << "inside the square corner, beyond the band";
  TDIB t(10, 10, 32);
  t.FillRect(t.ClientRect(), 0, 256);
  RoundedFrame(t, TRect{2, 2, 3, 8}, 4, 1, 0xFFFFFFFFu, 256, true, true, true, true);
  EXPECT_EQ(t.GetPixel(2, 5), 0xFFFFFFFFu) << "one pixel wide: filled";
  // Left equals right: an empty rectangle has no pixels, and the call only has to return.
  RoundedFrame(t, TRect{5, 5, 5, 8}, 4, 1, 0xFFFFFFFFu, 256, true, true, true, true);
  // A band as wide as half the rectangle fills it.
  TDIB u(20, 20, 32);
  u.FillRect(u.ClientRect(), 0, 256);
  RoundedFrame(u, TRect{0, 0, 20, 20}, 3, 10, 0xFFFFFFFFu, 256, true, true, true, true);
  EXPECT_EQ(u.GetPixel(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(u.GetPixel(3, 10), 0xFFFFFFFFu);
}

TEST_F(Frames, RoundedGradientRectColoursAndCorners) {
  TDIB s(40, 40, 32);
  s.FillRect(s.ClientRect(), 0, 256);
  RoundedGradientRect(s, TRect{0, 0, 40, 40}, 8, 0xFF000000u, 0xFFFFFFFFu, 256, true, false, true, true);
  // From black to white over 40 rows the colour changes by about 6.5 a row, so the limits here and
  // below allow about two rows of deviation.
  EXPECT_LE(s.GetPixel(20, 0) & 255, 12u) << "top row dark";
  EXPECT_GE(s.GetPixel(20, 39) & 255, 240u) << "bottom row light";
  EXPECT_EQ(s.GetPixel(0, 0), 0u) << "round corner";
  EXPECT_EQ(s.GetPixel(39, 0) >> 24, 255u) << "square corner keeps its pixel";
  EXPECT_EQ(s.GetPixel(20, 20) >> 24, 255u);
  // x = 3 lies in the columns taken up by the 8-pixel corners, x = 20 in the middle part. On the
  // same row both must show the same shade, or a seam would be visible between them.
  uint32_t mid = s.GetPixel(3, 20) & 255, ctr = s.GetPixel(20, 20) & 255;
  EXPECT_NEAR(double(mid), double(ctr), 3) << "sides and middle share the row colour";
}

TEST_F(Frames, ChevronPointsAndDrawing) {
  // Point 0 is the tip, 1 and 3 are the ends of the arms. For size 8 the ends are 14.5 - 6.5 = 8
  // apart and the tip is 23 - 19 = 4 below them, half the size; the whole head sits half a pixel
  // right of the given x.
  TChevronPoints p = ChevronPoints(10, 20, 8, 1, 0.5f, kTipDown, 0);
  EXPECT_NEAR(p.X[1], 10 + 4.5, 1e-5);
  EXPECT_NEAR(p.Y[1], 20 - 1, 1e-5);
  EXPECT_NEAR(p.X[3], 10 - 3.5, 1e-5);
  EXPECT_NEAR(p.Y[3], 20 - 1, 1e-5);
  EXPECT_NEAR(p.X[0], 10.5, 1e-5);
  EXPECT_NEAR(p.Y[0], 23, 1e-5);
  TChevronPoints h = ChevronPoints(0, 0, 8, 2, 0, kTipDown, 2);
  EXPECT_NEAR(h.Y[0] - h.Y[1], 4, 1e-5) << "exact half size";

  TDIB s(40, 40, 32);
  s.FillRect(s.ClientRect(), 0, 256);
  DrawChevron(s, 20, 20, 16, 1, 0, kTipDown, 0xFFFF0000u, 0);
  EXPECT_EQ(s.GetPixel(20, 22), 0xFFFF0000u) << "inside the filled head";
  EXPECT_EQ(s.GetPixel(20, 10), 0u);
  double filled = AlphaSum(s);
  EXPECT_GT(filled, 20);
  TDIB t(40, 40, 32);
  t.FillRect(t.ClientRect(), 0, 256);
  DrawChevron(t, 20, 20, 16, 1, 2, kTipDown, 0xFF00FF00u, 1);
  EXPECT_GT(AlphaSum(t), 10);
  EXPECT_LT(AlphaSum(t), filled * 2);
  TDIB u(40, 40, 32);
  u.FillRect(u.ClientRect(), 0, 256);
  agg::TAggRef r = SurfaceRenderer(u);
  r.SetFillColor(0xFF0000FFu);  // kept with flag 4
  DrawChevron(u, 20, 20, 16, 1, 0, kTipDown, 0xFF00FF00u, 4);
  // The green argument is ignored and the renderer's own fill colour is used. That one has red
  // lowest, so 0xFF0000FF comes out as the pixel 0xFFFF0000; the colour passed to DrawChevron
  // above is already in pixel order.
  EXPECT_EQ(u.GetPixel(20, 22), 0xFFFF0000u);
}

TEST_F(Frames, GlowFallsFromCentreToEllipse) {
  for (float falloff : {0.0f, 4.0f}) {
    TDIB s(60, 40, 32);
    s.FillRect(s.ClientRect(), 0, 256);
    // The radius is 20 across and 20 x 0.5 = 10 down, so row 31, 11 below the centre, and column
    // 51, 21 to its right, are both outside.
    DrawGlow(s, 30, 20, 20, 0.5f, 0xFFFFFFFFu, 0.5f, falloff);
    EXPECT_EQ(s.GetPixel(30, 20) >> 24, 127u) << falloff << ": weight 128 of 256 blends 255 to 127";
    EXPECT_EQ(s.GetPixel(30, 31), 0u) << "beyond the vertical radius";
    EXPECT_EQ(s.GetPixel(51, 20), 0u);
    uint32_t prev = 255;
    for (int x = 30; x < 50; ++x) {
      uint32_t a = s.GetPixel(x, 20) >> 24;
      ASSERT_LE(a, prev) << falloff << " x=" << x;
      prev = a;
    }
    if (falloff > 0) {
      // x = 40 is half way out, where a straight fall from 127 would have left about 64.
      EXPECT_GT(s.GetPixel(40, 20) >> 24, 64u) << "the log curve stays high longer";
    }
  }
}

TEST_F(Frames, SurfaceOriginAndClipReachTheRenderer) {
  TDIB s(40, 30, 32);
  s.FillRect(s.ClientRect(), 0, 256);
  agg::TAggRef r = SurfaceRenderer(s);
  ASSERT_TRUE(r);
  s.MoveOrigin(10, 5, 1);
  s.IntersectClipRect(TRect{0, 0, 8, 8}, 1);  // buffer pixels 10..17, 5..12
  TFrameParams p;
  // Reaches past the clip on all four sides, so the clip alone shapes the result: 8 x 8 = 64 full
  // pixels, the sum checked below.
  p.Rect = {-4, -4, 20, 20};
  p.Corners = CornerSet(BC_Square);
  DrawShape(p, s);
  r.SetFillColor(0xFFFFFFFFu);
  r.Render(agg::kRenderFill);
  s.MoveOrigin(-10, -5, 1);
  s.ResetClipRect();
  EXPECT_EQ(s.GetPixel(10, 5), 0xFFFFFFFFu);
  EXPECT_EQ(s.GetPixel(17, 12), 0xFFFFFFFFu);
  EXPECT_EQ(s.GetPixel(9, 5), 0u);
  EXPECT_EQ(s.GetPixel(18, 12), 0u);
  EXPECT_EQ(s.GetPixel(10, 13), 0u);
  EXPECT_NEAR(AlphaSum(s), 64, 0.01);
  // A new image re-attaches the renderer to the new pixels (the old ones are gone).
  s.SetSize(60, 50, 32);
  s.FillRect(s.ClientRect(), 0, 256);
  // The renderer must be asked for again after SetSize. Its fill colour is not set a second time,
  // yet the pixel below is expected white: the colour survives the re-attachment.
  r = SurfaceRenderer(s);
  p.Rect = {50, 40, 60, 50};
  DrawShape(p, s);
  r.Render(agg::kRenderFill);
  EXPECT_EQ(s.GetPixel(55, 45), 0xFFFFFFFFu);
  // A 24-bit surface has no renderer.
  TDIB t(10, 10, 24);
  EXPECT_FALSE(SurfaceRenderer(t));
}

TEST_F(Frames, FillRecipesMapTheirGradients) {
  // Vertical recipe: lighter at the top than at the bottom; radial (FS_Pad): lighter in the
  // middle than near the sides.
  TDIB s(120, 40, 32);
  s.FillRect(s.ClientRect(), 0xFF000000u, 256);
  TFrameParams p;
  p.Rect = {0, 0, 120, 40};
  p.Corners = CornerSet(BC_Square);
  p.Style = FS_Sober;
  p.Options = bsxSingle;
  p.Color = 0x00808080;
  DrawFrame(p, s);
  // Rows 5 and 34 are mirror images in a height of 40 (39 - 5 = 34), so the outline and its gap
  // affect both alike and the difference comes from the fill.
  uint32_t top = s.GetPixel(60, 5) & 255, bottom = s.GetPixel(60, 34) & 255;
  EXPECT_GT(top, bottom + 10);
  TDIB t(120, 40, 32);
  t.FillRect(t.ClientRect(), 0xFF000000u, 256);
  // The first DrawFrame has shrunk p.Rect to the content, so the full rectangle is put back for
  // the second style.
  p.Rect = {0, 0, 120, 40};
  p.Style = FS_Pad;
  p.Options = 0;
  DrawFrame(p, t);
  uint32_t mid = t.GetPixel(60, 20) & 255, side = t.GetPixel(8, 20) & 255;
  EXPECT_GT(mid, side + 5);
}
