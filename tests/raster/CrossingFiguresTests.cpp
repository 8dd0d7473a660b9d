// Figures whose edges cross themselves: non-zero filling gives each pixel the area where the
// winding is not zero, however the +1 and -1 windings share it. The frames' own corner
// geometry makes such outlines; random self-crossing polygons check the rule in general
// against cairo and against a finely sampled winding reference.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/BtnFrames.h"
#include "libs/raster/Raster.h"

using namespace rz;
using namespace rz::raster;

namespace {

constexpr int kW = 96, kH = 64;

struct TFigure {
  TPath Path;            // ours
  std::vector<TShapeOp> Ops;  // the same, for cairo
};

TFigure FrameOutline(TBtnCornerStyle Style, TFrameRect R) {
  TFigure f;
  ShapeOutline(BuildCornerGeometry(R, CornerSet(Style), TDispMetrics()), f.Ops);
  for (const TShapeOp& o : f.Ops) {
    switch (o.Kind) {
      case TShapeOp::Move: f.Path.MoveTo(o.X, o.Y); break;
      case TShapeOp::Line: f.Path.LineTo(o.X, o.Y); break;
      case TShapeOp::Curve: f.Path.CubicTo(o.X1, o.Y1, o.X2, o.Y2, o.X, o.Y); break;
      case TShapeOp::Close: f.Path.Close(); break;
    }
  }
  return f;
}

TFigure Polygon(const std::vector<TPointD>& Pts) {
  TFigure f;
  for (size_t i = 0; i < Pts.size(); ++i) {
    f.Ops.push_back({i ? TShapeOp::Line : TShapeOp::Move, 0, 0, 0, 0, Pts[i].X, Pts[i].Y});
    i ? f.Path.LineTo(Pts[i].X, Pts[i].Y) : f.Path.MoveTo(Pts[i].X, Pts[i].Y);
  }
  f.Ops.push_back({TShapeOp::Close});
  f.Path.Close();
  return f;
}

std::vector<uint8_t> Cairo(const TFigure& F) {
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_A8, kW, kH);
  cairo_t* cr = cairo_create(surf);
  cairo_set_tolerance(cr, 0.01);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (const TShapeOp& o : F.Ops) {
    switch (o.Kind) {
      case TShapeOp::Move: cairo_move_to(cr, o.X, o.Y); break;
      case TShapeOp::Line: cairo_line_to(cr, o.X, o.Y); break;
      case TShapeOp::Curve: cairo_curve_to(cr, o.X1, o.Y1, o.X2, o.Y2, o.X, o.Y); break;
      case TShapeOp::Close: cairo_close_path(cr); break;
    }
  }
  cairo_fill(cr);
  cairo_surface_flush(surf);
  std::vector<uint8_t> a(kW * kH);
  const uint8_t* d = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) a[y * kW + x] = d[y * stride + x];
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
  return a;
}

// Fill (the general sweep) and the mask (the glyph path) must both give the coverage.
std::vector<uint8_t> OursFill(const TFigure& F) {
  std::vector<uint32_t> px(kW * kH, 0);
  TImage img{reinterpret_cast<uint8_t*>(px.data()), kW, kH, kW * 4};
  TPaint paint;
  paint.Color = 0xFF000000u;
  FillPath(img, TBox{0, 0, kW, kH}, F.Path, TTransform{}, paint, 0.01);
  std::vector<uint8_t> a(kW * kH);
  for (int i = 0; i < kW * kH; ++i) a[i] = uint8_t(px[i] >> 24);
  return a;
}

std::vector<uint8_t> OursMask(const TFigure& F) {
  std::vector<uint8_t> m(kW * kH);
  RasterizeMask(F.Path, TTransform{}, m.data(), kW, kH, kW, 0.01);
  return m;
}

// The mask through the general sweep: the glyph path must give the same bytes.
std::vector<uint8_t> OursMaskReference(const TFigure& F) {
  std::vector<TPolyline> lines;
  Flatten(F.Path, TTransform{}, 0.01, lines);
  std::vector<uint8_t> m(kW * kH);
  TRasterizer r;
  r.FillMaskReference(m.data(), kW, kH, kW, lines);
  return m;
}

// Non-zero coverage on 64 sample lines per pixel row, each with its exact non-zero spans.
std::vector<uint8_t> Sampled(const TFigure& F) {
  std::vector<TPolyline> lines;
  Flatten(F.Path, TTransform{}, 0.01, lines);
  constexpr int n = 64;
  std::vector<double> acc(kW * kH, 0.0);
  std::vector<std::pair<double, int>> xs;
  for (int sy = 0; sy < kH * n; ++sy) {
    const double y = (sy + 0.5) / n;
    xs.clear();
    for (const TPolyline& l : lines)
      for (size_t i = 0; i < l.Points.size(); ++i) {
        const TPointD a = l.Points[i], b = l.Points[(i + 1) % l.Points.size()];
        if ((a.Y <= y) == (b.Y <= y)) continue;
        xs.push_back({a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), b.Y > a.Y ? 1 : -1});
      }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    double from = 0;
    for (const auto& [x, dir] : xs) {
      const int before = wind;
      wind += dir;
      if (before == 0) from = x;
      if (wind != 0 || before == 0) continue;
      for (int px = std::max(0, int(std::floor(from))); px < std::min(kW, int(std::ceil(x))); ++px)
        acc[(sy / n) * kW + px] += (std::min(x, px + 1.0) - std::max(from, double(px))) / n;
    }
  }
  std::vector<uint8_t> a(kW * kH);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(std::lround(std::min(1.0, acc[i]) * 255));
  return a;
}

struct TDiff {
  double Mean = 0;
  int Worst = 0, At = -1;
};

TDiff Compare(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  TDiff d;
  double sum = 0;
  int touched = 0;
  for (size_t i = 0; i < A.size(); ++i) {
    if (!A[i] && !B[i]) continue;
    const int e = std::abs(int(A[i]) - int(B[i]));
    sum += e;
    ++touched;
    if (e > d.Worst) d.Worst = e, d.At = int(i);
  }
  d.Mean = touched ? sum / touched : 0;
  return d;
}

}  // namespace

// The frame outlines that cross themselves: ends rounded wider than the control, and skew
// corners on both sides meeting in the middle.
TEST(CrossingFigures, FrameOutlinesGiveCairosCoverage) {
  struct TCase {
    const char* What;
    TBtnCornerStyle Style;
    TFrameRect Rect;
    int X, Y, Cairo;  // a pixel the crossing lies in, and cairo's coverage there
  } cases[] = {
      {"rounded full ends on a tall rectangle", BC_Rounded_Full_H, {4, 4, 28, 34}, 15, 4, 203},
      {"sharp skew on both sides", BC_SharpSkew_H, {4, 3, 84, 41}, 13, 21, 128},
  };
  for (const TCase& c : cases) {
    const TFigure f = FrameOutline(c.Style, c.Rect);
    const std::vector<uint8_t> cairo = Cairo(f);
    EXPECT_NEAR(cairo[c.Y * kW + c.X], c.Cairo, 2) << c.What << ": the reference itself";
    for (const auto& ours : {OursFill(f), OursMask(f)}) {
      EXPECT_NEAR(ours[c.Y * kW + c.X], c.Cairo, 8) << c.What;
      const TDiff d = Compare(cairo, ours);
      EXPECT_LE(d.Worst, 24) << c.What << " at " << d.At % kW << "," << d.At / kW;
      EXPECT_LE(d.Mean, 2.0) << c.What;
    }
  }
}

// Random polygons with many self-crossings, some of them thinner than a pixel.
TEST(CrossingFigures, RandomSelfCrossingPolygons) {
  unsigned seed = 7;
  auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return double(seed >> 8) / double(1u << 24); };
  for (int i = 0; i < 40; ++i) {
    std::vector<TPointD> pts;
    const int n = 3 + int(rnd() * 12);
    const double sx = i % 4 == 0 ? 6 : kW - 4, sy = i % 4 == 0 ? 5 : kH - 4;
    for (int k = 0; k < n; ++k) pts.push_back({2 + rnd() * sx, 2 + rnd() * sy});
    const TFigure f = Polygon(pts);
    const std::vector<uint8_t> cairo = Cairo(f), ref = Sampled(f), fill = OursFill(f), mask = OursMask(f);
    const std::string what = "polygon " + std::to_string(i);
    const TDiff c = Compare(cairo, fill), r = Compare(ref, fill), m = Compare(OursMaskReference(f), mask);
    EXPECT_LE(Compare(fill, mask).Worst, 1) << what << ": the mask against the fill";
    if (getenv("RZ_CROSSING_DEBUG")) std::printf("%s: cairo %.2f/%d ref %.2f/%d (cairo vs ref %.2f)\n", what.c_str(), c.Mean, c.Worst, r.Mean, r.Worst, Compare(cairo, ref).Mean);
    // cairo's own coverage strays from the sampled winding by up to 4/255 on average here.
    EXPECT_LE(c.Worst, 32) << what << " against cairo at " << c.At % kW << "," << c.At / kW;
    EXPECT_LE(c.Mean, 6.0) << what << " against cairo";
    // Rows near crossings are sampled in 16 sub-rows: a thin sliver can be off by an eighth.
    EXPECT_LE(r.Worst, 32) << what << " against the sampled winding at " << r.At % kW << "," << r.At / kW;
    EXPECT_LE(r.Mean, 1.0) << what << " against the sampled winding";
    EXPECT_EQ(m.Worst, 0) << what << ": the glyph path differs from the sweep at " << m.At % kW << "," << m.At / kW;
  }
}

// A tangle of thousands of edges (a scribble, or a hostile glyph outline) is not searched pair
// by pair: every row is redone, with the same coverage rule.
TEST(CrossingFigures, TangleOfManyEdges) {
  unsigned seed = 3;
  auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return double(seed >> 8) / double(1u << 24); };
  std::vector<TPointD> pts;
  for (int k = 0; k < 3000; ++k) pts.push_back({1 + rnd() * (kW - 2), 1 + rnd() * (kH - 2)});
  const TFigure f = Polygon(pts);
  const std::vector<uint8_t> fill = OursFill(f), mask = OursMask(f), ref = Sampled(f);
  EXPECT_EQ(Compare(OursMaskReference(f), mask).Worst, 0);
  EXPECT_LE(Compare(fill, mask).Worst, 1);
  const TDiff r = Compare(ref, fill);
  EXPECT_LE(r.Worst, 32) << "at " << r.At % kW << "," << r.At / kW;
  EXPECT_LE(r.Mean, 1.0);
}
