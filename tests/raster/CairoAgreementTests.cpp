// The same fills and strokes rendered by cairo and by our rasteriser must agree: coverage is
// compared pixel by pixel over the pixels either of them touches.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "libs/raster/Raster.h"

using namespace rz::raster;

namespace {

// Draws each scene twice, through cairo and through the rasteriser, and compares the two alpha
// planes pixel by pixel. A scene's Draw function talks only to a TBuilder, and each renderer binds
// the builder's callbacks to its own path before calling Draw, so both receive the same
// coordinates. Both renderers draw opaque black on a transparent image, which makes the alpha byte
// the coverage. They return kW × kH bytes without row padding, so index i is pixel (i % kW, i /
// kW) on either side.
constexpr int kW = 200, kH = 200;
constexpr double kPi = 3.14159265358979323846;

// One drawing both sides understand.
struct TBuilder {
  // Calling an empty std::function throws, so a renderer must set Move, Line, Close and Cubic
  // before it runs a scene.
  std::function<void(double, double)> Move, Line;
  std::function<void()> Close;
  std::function<void(double, double, double, double, double, double)> Cubic;
  // Raises the quadratic to a cubic: each cubic control point lies two thirds of the way from an
  // end point to (cx, cy). The builder keeps no current point, so (x0, y0) must repeat where the
  // path already stands. The blob scene passes 170, 60 with control 210, 160, which puts the first
  // cubic control point at about 196.7, 126.7.
  void Quad(double x0, double y0, double cx, double cy, double x, double y) const {
    Cubic(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), x, y);
  }
  // Four quarter arcs from the rightmost point. The sign s mirrors the y steps, so ccw runs the
  // same outline in the opposite direction and its winding has the opposite sign.
  void Ellipse(double cx, double cy, double rx, double ry, bool ccw = false) const {
    const double k = 0.5522847498307936;
    double s = ccw ? -1 : 1;
    Move(cx + rx, cy);
    Cubic(cx + rx, cy + s * ry * k, cx + rx * k, cy + s * ry, cx, cy + s * ry);
    Cubic(cx - rx * k, cy + s * ry, cx - rx, cy + s * ry * k, cx - rx, cy);
    Cubic(cx - rx, cy - s * ry * k, cx - rx * k, cy - s * ry, cx, cy - s * ry);
    Cubic(cx + rx * k, cy - s * ry, cx + rx, cy - s * ry * k, cx + rx, cy);
    Close();
  }
  // Close draws the left side, from (l, b - rad) back up to the start at (l, t + rad). The radius
  // must not exceed half of either side, or the straight pieces run backwards.
  void RoundRect(double l, double t, double r, double b, double rad) const {
    const double k = 0.5522847498307936 * rad;
    Move(l, t + rad);
    Cubic(l, t + rad - k, l + rad - k, t, l + rad, t);
    Line(r - rad, t);
    Cubic(r - rad + k, t, r, t + rad - k, r, t + rad);
    Line(r, b - rad);
    Cubic(r, b - rad + k, r - rad + k, b, r - rad, b);
    Line(l + rad, b);
    Cubic(l + rad - k, b, l, b - rad + k, l, b - rad);
    Close();
  }
};

struct TScene {
  const char* Name;
  bool Stroke;
  double Width;
  TJoin Join;
  TCap Cap;
  std::function<void(const TBuilder&)> Draw;
};

const std::vector<TScene>& Scenes() {
  static const std::vector<TScene> s = {
      {"circle fill", false, 0, TJoin::Round, TCap::Butt, [](const TBuilder& b) { b.Ellipse(100.3, 99.6, 71.7, 71.7); }},
      {"small ellipses fill", false, 0, TJoin::Round, TCap::Butt,
       [](const TBuilder& b) {
         for (int i = 0; i < 12; ++i) b.Ellipse(20 + i * 14.3, 40 + i * 9.7, 2 + i * 0.9, 1.5 + i * 1.3);
       }},
      {"rounded rectangle fill", false, 0, TJoin::Round, TCap::Butt,
       [](const TBuilder& b) { b.RoundRect(20.5, 30.25, 180.75, 170, 23.3); }},
      {"ring with hole", false, 0, TJoin::Round, TCap::Butt,
       [](const TBuilder& b) {
         b.Ellipse(100, 100, 80, 60);
         // The reversed inner ellipse takes the winding from 1 back to 0, which is what opens the
         // hole. Drawn in the same direction it would give 2 and stay filled.
         b.Ellipse(100, 100, 50, 30, true);
       }},
      {"self-overlapping star (non-zero)", false, 0, TJoin::Round, TCap::Butt,
       [](const TBuilder& b) {
         for (int i = 0; i < 5; ++i) {
           // Each step turns by 144 degrees, so the edges cross and the central pentagon has
           // winding 2. The non-zero rule fills it, while an even-odd rule would leave it empty.
           double a = -kPi / 2 + i * 4 * kPi / 5;
           double x = 100 + 90 * std::cos(a), y = 105 + 90 * std::sin(a);
           if (i == 0) {
             b.Move(x, y);
           } else {
             b.Line(x, y);
           }
         }
         b.Close();
       }},
      {"curved blob fill", false, 0, TJoin::Round, TCap::Butt,
       [](const TBuilder& b) {
         b.Move(30, 150);
         b.Cubic(10, 20, 120, -10, 170, 60);
         b.Quad(170, 60, 210, 160, 120, 180);
         b.Cubic(90, 190, 60, 120, 30, 150);
         b.Close();
       }},
      {"thick cubic stroke, round joins and caps", true, 9, TJoin::Round, TCap::Round,
       [](const TBuilder& b) {
         b.Move(20, 170);
         b.Cubic(40, 10, 160, 10, 180, 170);
       }},
      {"hairline circle stroke", true, 1, TJoin::Round, TCap::Butt,
       [](const TBuilder& b) { b.Ellipse(100.5, 100.5, 80, 80); }},
      {"rounded rectangle stroke, mitred", true, 2, TJoin::Miter, TCap::Butt,
       [](const TBuilder& b) { b.RoundRect(20, 30, 180, 170, 12); }},
      {"zigzag stroke, bevel joins", true, 5, TJoin::Bevel, TCap::Butt,
       [](const TBuilder& b) {
         b.Move(15, 40);
         for (int i = 1; i < 8; ++i) b.Line(15 + i * 24, i % 2 ? 160 : 40);
       }},
      {"zigzag stroke, mitre joins, square caps", true, 3.5, TJoin::Miter, TCap::Square,
       [](const TBuilder& b) {
         b.Move(20, 60);
         // Each leg runs 32 across and 80 along, so a mitre is 1 / sin(atan(32 / 80)), about 2.7
         // line widths long. That is under the limit of 4 given to both renderers, so the corners
         // stay pointed.
         for (int i = 1; i < 6; ++i) b.Line(20 + i * 32, i % 2 ? 140 : 60);
       }},
  };
  return s;
}

std::vector<uint8_t> RenderCairo(const TScene& S) {
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(surf);
  // Finer than cairo's default of 0.1, so that its own curve flattening adds little to the
  // measured difference.
  cairo_set_tolerance(cr, 0.01);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  TBuilder b;
  b.Move = [&](double x, double y) { cairo_move_to(cr, x, y); };
  b.Line = [&](double x, double y) { cairo_line_to(cr, x, y); };
  b.Close = [&] { cairo_close_path(cr); };
  b.Cubic = [&](double a, double c, double d, double e, double f, double g) { cairo_curve_to(cr, a, c, d, e, f, g); };
  S.Draw(b);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  if (S.Stroke) {
    cairo_set_line_width(cr, S.Width);
    cairo_set_line_join(cr, S.Join == TJoin::Miter ? CAIRO_LINE_JOIN_MITER
                            : S.Join == TJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                     : CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, S.Cap == TCap::Butt ? CAIRO_LINE_CAP_BUTT
                           : S.Cap == TCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_ROUND);
    cairo_set_miter_limit(cr, 4);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  // cairo requires a flush before the pixels are read directly. The stride is in bytes and may
  // exceed kW * 4, so the loop below finds the row in bytes before it reads 32-bit pixels.
  cairo_surface_flush(surf);
  std::vector<uint8_t> a(kW * kH);
  const uint8_t* d = cairo_image_surface_get_data(surf);
  int stride = cairo_image_surface_get_stride(surf);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) a[y * kW + x] = reinterpret_cast<const uint32_t*>(d + y * stride)[x] >> 24;
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
  return a;
}

std::vector<uint8_t> RenderOurs(const TScene& S) {
  TPath p;
  TBuilder b;
  b.Move = [&](double x, double y) { p.MoveTo(x, y); };
  b.Line = [&](double x, double y) { p.LineTo(x, y); };
  b.Close = [&] { p.Close(); };
  b.Cubic = [&](double a, double c, double d, double e, double f, double g) { p.CubicTo(a, c, d, e, f, g); };
  S.Draw(b);
  std::vector<uint32_t> px(kW * kH, 0);
  TImage img{reinterpret_cast<uint8_t*>(px.data()), kW, kH, kW * 4};
  TPaint paint;
  paint.Color = 0xFF000000u;
  if (S.Stroke) {
    TStrokeStyle st{S.Width, S.Width + kPlainExtent, S.Join, S.Cap, 4};
    StrokePath(img, TBox{0, 0, kW, kH}, p, TTransform{}, st, paint);
  } else {
    FillPath(img, TBox{0, 0, kW, kH}, p, TTransform{}, paint);
  }
  std::vector<uint8_t> a(kW * kH);
  for (int i = 0; i < kW * kH; ++i) a[i] = px[i] >> 24;
  return a;
}

}  // namespace

TEST(CairoAgreement, FillsAndStrokesMatchCairo) {
  for (const TScene& s : Scenes()) {
    std::vector<uint8_t> c = RenderCairo(s), o = RenderOurs(s);
    double sum = 0;
    int touched = 0, worst = 0, wi = 0;
    for (int i = 0; i < kW * kH; ++i) {
      // Pixels empty on both sides don't count, or the background would hide errors. A total
      // difference of 3000 over 1000 touched pixels is a mean of 3 and fails; over the whole 40000
      // it would be 0.075.
      if (!c[i] && !o[i]) continue;
      int d = std::abs(int(c[i]) - int(o[i]));
      sum += d;
      ++touched;
      if (d > worst) worst = d, wi = i;
    }
    // Two blank images would agree perfectly, so a scene must touch a fair number of pixels. This
    // also keeps the division below from dividing by zero.
    ASSERT_GT(touched, 100) << s.Name;
    double mean = sum / touched;
    std::printf("%-42s mean %.3f/255  max %d/255  over %d pixels\n", s.Name, mean, worst, touched);
    if (getenv("RZ_CAIRO_DEBUG")) std::printf("  worst at %d,%d: cairo %d ours %d\n", wi % kW, wi / kW, c[wi], o[wi]);
    EXPECT_LE(mean, 2.0) << s.Name;
    EXPECT_LE(worst, 24) << s.Name;
  }
}
