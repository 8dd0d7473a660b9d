// Filling and stroking rounded frames and curved shapes at 1920 x 1080: our rasteriser against
// cairo (image surface, source-over) and, where it is installed, Anti-Grain Geometry (packed
// scanlines, premultiplied source-over, curves flattened to our tolerance) in the same run. Each
// benchmark times all of them on the same seeded scene; "x_cairo" and "x_agg" are our time over
// theirs (below 1: we are faster), "speedup" is cairo's time over ours. The rounded-frame fills
// also time the pixels alone ("pixels_x_cairo": their stores or blends over cairo's time).
#include <benchmark/benchmark.h>
#include <cairo.h>

#if RZ_BENCH_AGG
#include <agg_basics.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#endif

#include <ctime>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/BtnFrames.h"
#include "graphics/RendererBinding.h"
#include "libs/raster/Blend.h"
#include "libs/raster/Raster.h"

using namespace rz::raster;

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kK = 0.5522847498307936;

struct TShape {
  enum { RoundRect, Ellipse, Blob } Kind;
  double X, Y, W, H, R;
  uint32_t Color;  // 0xAARRGGBB straight
};

std::vector<TShape> Scene(bool Curved, int N, bool Translucent) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> ux(0, kW - 40), uy(0, kH - 40), us(24, 320), ur(3, 18);
  std::vector<TShape> v;
  for (int i = 0; i < N; ++i) {
    TShape s;
    s.Kind = Curved ? (i % 2 ? TShape::Ellipse : TShape::Blob) : TShape::RoundRect;
    s.X = ux(rng), s.Y = uy(rng), s.W = us(rng), s.H = us(rng) * 0.4 + 12, s.R = ur(rng);
    if (Curved) s.H = us(rng);
    uint32_t a = Translucent ? 0x80u : 0xFFu;
    s.Color = a << 24 | (rng() & 0xFFFFFFu);
    v.push_back(s);
  }
  return v;
}

template <class B>
void Build(const TShape& s, B& b) {
  double l = s.X, t = s.Y, r = s.X + s.W, bo = s.Y + s.H;
  switch (s.Kind) {
    case TShape::RoundRect: {
      double rad = std::min(s.R, std::min(s.W, s.H) / 2), k = kK * rad;
      b.Move(l, t + rad);
      b.Cubic(l, t + rad - k, l + rad - k, t, l + rad, t);
      b.Line(r - rad, t);
      b.Cubic(r - rad + k, t, r, t + rad - k, r, t + rad);
      b.Line(r, bo - rad);
      b.Cubic(r, bo - rad + k, r - rad + k, bo, r - rad, bo);
      b.Line(l + rad, bo);
      b.Cubic(l + rad - k, bo, l, bo - rad + k, l, bo - rad);
      b.Close();
      break;
    }
    case TShape::Ellipse: {
      double cx = l + s.W / 2, cy = t + s.H / 2, rx = s.W / 2, ry = s.H / 2;
      b.Move(cx + rx, cy);
      b.Cubic(cx + rx, cy + ry * kK, cx + rx * kK, cy + ry, cx, cy + ry);
      b.Cubic(cx - rx * kK, cy + ry, cx - rx, cy + ry * kK, cx - rx, cy);
      b.Cubic(cx - rx, cy - ry * kK, cx - rx * kK, cy - ry, cx, cy - ry);
      b.Cubic(cx + rx * kK, cy - ry, cx + rx, cy - ry * kK, cx + rx, cy);
      b.Close();
      break;
    }
    case TShape::Blob:
      b.Move(l, bo);
      b.Cubic(l - s.W * 0.2, t, l + s.W * 0.6, t - s.H * 0.2, r, t + s.H * 0.3);
      b.Cubic(r + s.W * 0.2, t + s.H * 0.8, l + s.W * 0.5, bo + s.H * 0.2, l, bo);
      b.Close();
      break;
  }
}

struct TOurBuilder {
  TPath& P;
  void Move(double x, double y) { P.MoveTo(x, y); }
  void Line(double x, double y) { P.LineTo(x, y); }
  void Cubic(double a, double b, double c, double d, double e, double f) { P.CubicTo(a, b, c, d, e, f); }
  void Close() { P.Close(); }
};
struct TCairoBuilder {
  cairo_t* C;
  void Move(double x, double y) { cairo_move_to(C, x, y); }
  void Line(double x, double y) { cairo_line_to(C, x, y); }
  void Cubic(double a, double b, double c, double d, double e, double f) { cairo_curve_to(C, a, b, c, d, e, f); }
  void Close() { cairo_close_path(C); }
};

#if RZ_BENCH_AGG
struct TAggBuilder {
  agg::path_storage& P;
  void Move(double x, double y) { P.move_to(x, y); }
  void Line(double x, double y) { P.line_to(x, y); }
  void Cubic(double a, double b, double c, double d, double e, double f) { P.curve4(a, b, c, d, e, f); }
  void Close() { P.close_polygon(); }
};

// AGG drawing the same shapes into its own 0xAARRGGBB premultiplied buffer. Its curves stop
// dividing at a distance of 0.5 / scale from the curve, its round joins at a sagitta of
// 0.125 / scale: matched, both scales make that distance our tolerance; "x_agg_default" is
// against its default scales (1: coarser than ours, so fewer edges).
struct TAggPeer {
  std::vector<uint32_t> Px;
  agg::rendering_buffer Buf;
  agg::pixfmt_bgra32_pre Fmt;
  agg::renderer_base<agg::pixfmt_bgra32_pre> Base;
  agg::rasterizer_scanline_aa<> Ras;
  agg::scanline_p8 Sl;
  agg::path_storage Path;
  explicit TAggPeer(int W, int H)
      : Px(size_t(W) * H, 0), Buf(reinterpret_cast<agg::int8u*>(Px.data()), W, H, W * 4), Fmt(Buf), Base(Fmt) {}
  void Draw(const std::vector<TShape>& Shapes, bool Stroke, double Width, double CurveScale, double JoinScale) {
    for (const TShape& s : Shapes) {
      Path.remove_all();
      TAggBuilder b{Path};
      Build(s, b);
      agg::conv_curve<agg::path_storage> curve(Path);
      curve.approximation_scale(CurveScale);
      Ras.reset();
      if (Stroke) {
        agg::conv_stroke<agg::conv_curve<agg::path_storage>> st(curve);
        st.width(Width);
        st.line_join(agg::round_join);
        st.approximation_scale(JoinScale);
        Ras.add_path(st);
      } else {
        Ras.add_path(curve);
      }
      uint32_t c = s.Color;
      agg::rgba8 col(agg::int8u(c >> 16), agg::int8u(c >> 8), agg::int8u(c), agg::int8u(c >> 24));
      agg::render_scanlines_aa_solid(Ras, Sl, Base, col.premultiply());
    }
  }
};
#endif

// The thread's processor time: on a shared machine the wall clock also counts the time the
// thread waited for its core, which moved the ratios by more than the differences measured.
struct TClock {
  using time_point = double;
  static double now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
};
double Seconds(double a) { return TClock::now() - a; }

void Run(benchmark::State& state, bool Curved, bool Stroke, double Width, bool Translucent) {
  auto shapes = Scene(Curved, 200, Translucent);
  std::vector<TPath> paths(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    TOurBuilder b{paths[i]};
    Build(shapes[i], b);
  }
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(surf);
  std::vector<uint32_t> px(size_t(kW) * kH, 0);
  TImage img{reinterpret_cast<uint8_t*>(px.data()), kW, kH, kW * 4};
  TBox clip{0, 0, kW, kH};
  TRasterizer rast;
  std::vector<TPolyline> figs;
  const double tol = 0.02;  // the renderer object's setting
  TStrokeStyle st{Width, Width + kPlainExtent, TJoin::Round, TCap::Butt, 4};
#if RZ_BENCH_AGG
  TAggPeer peer(kW, kH);
  double aggs = 0, aggDefault = 0;
#endif
  // What the pixels alone cost: each rounded frame's bounding rows stored (opaque) or blended
  // (translucent) into a surface of its own, which the other engines' work evicts as it does
  // ours. No rasteriser's fill of these frames can take less.
  const bool withFloor = !Stroke && !Curved;
  std::vector<uint32_t> floorPx(withFloor ? size_t(kW) * kH : 0, 0);
  double floor = 0;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    if (withFloor) {
      auto tf = TClock::now();
      for (const TShape& s : shapes) {
        const uint32_t c = Premultiply(s.Color);
        const int x0 = std::max(0, int(s.X)), x1 = std::min(kW, int(std::ceil(s.X + s.W)));
        const int y1 = std::min(kH, int(std::ceil(s.Y + s.H)));
        for (int y = std::max(0, int(s.Y)); y < y1; ++y) {
          uint32_t* d = floorPx.data() + size_t(y) * kW + x0;
          if ((c >> 24) == 255) rz::raster::blend::FillRun(d, size_t(x1 - x0), c);
          else rz::raster::blend::OverRun(d, size_t(x1 - x0), c);
        }
      }
      benchmark::DoNotOptimize(floorPx.data());
      floor += Seconds(tf);
    }
    auto t0 = TClock::now();
    for (size_t i = 0; i < shapes.size(); ++i) {
      TPaint p;
      p.Color = shapes[i].Color;
      Flatten(paths[i], TTransform{}, tol, figs);
      if (Stroke) rast.Stroke(img, clip, figs, st, p, tol);
      else rast.Fill(img, clip, figs, p);
    }
    double a = Seconds(t0);
    auto t1 = TClock::now();
    for (const TShape& s : shapes) {
      TCairoBuilder b{cr};
      Build(s, b);
      uint32_t c = s.Color;
      cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                            (c >> 24) / 255.0);
      if (Stroke) {
        cairo_set_line_width(cr, Width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
    }
    cairo_surface_flush(surf);
    double b = Seconds(t1);
#if RZ_BENCH_AGG
    auto t2 = TClock::now();
    peer.Draw(shapes, Stroke, Width, 0.5 / tol, 0.125 / tol);
    aggs += Seconds(t2);
    auto t3 = TClock::now();
    peer.Draw(shapes, Stroke, Width, 1, 1);
    aggDefault += Seconds(t3);
#endif
    ours += a;
    theirs += b;
    state.SetIterationTime(a);
  }
  double n = double(state.iterations());
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["cairo_ms"] = theirs / n * 1e3;
  state.counters["speedup"] = ours > 0 ? theirs / ours : 0;
  state.counters["x_cairo"] = theirs > 0 ? ours / theirs : 0;
  if (withFloor) {
    state.counters["pixels_ms"] = floor / n * 1e3;
    state.counters["pixels_x_cairo"] = theirs > 0 ? floor / theirs : 0;
  }
#if RZ_BENCH_AGG
  state.counters["agg_ms"] = aggs / n * 1e3;
  state.counters["x_agg"] = aggs > 0 ? ours / aggs : 0;
  state.counters["x_agg_default"] = aggDefault > 0 ? ours / aggDefault : 0;
  benchmark::DoNotOptimize(peer.Px.data());
#endif
  benchmark::DoNotOptimize(px.data());
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
}

// Whole frames through the surface's renderer (FS_Sober with a single contrast outline: an
// outline stroke, then a gradient fill with a gradient stroke) against cairo doing the same
// three passes with its own gradients.
void BM_DrawFramesThroughRenderer(benchmark::State& state) {
  rz::BindRendererFactory(&rz::agg::CreateRenderer);
  auto shapes = Scene(false, 200, false);
  rz::TDIB dib(kW, kH, 32);
  dib.FillRect(dib.ClientRect(), 0xFF303030u, 256);
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(surf);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = TClock::now();
    for (const TShape& s : shapes) {
      rz::TFrameParams p;
      p.Rect = {float(s.X), float(s.Y), float(s.X + s.W), float(s.Y + s.H)};
      p.Corners = rz::CornerSet(rz::BC_Rounded_Medium);
      p.Style = rz::FS_Sober;
      p.Options = rz::bsxSingle;
      p.Color = s.Color & 0xFFFFFF;
      rz::DrawFrame(p, dib);
    }
    double a = Seconds(t0);
    auto t1 = TClock::now();
    for (const TShape& s : shapes) {
      TShape in = s;
      in.X += 2, in.Y += 2, in.W -= 4, in.H -= 4, in.R = 3.5;
      TCairoBuilder b{cr};
      Build(in, b);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
      cairo_set_line_width(cr, 2);
      cairo_stroke_preserve(cr);
      cairo_pattern_t* g = cairo_pattern_create_linear(0, s.Y, 0, s.Y + s.H);
      cairo_pattern_add_color_stop_rgba(g, 0, 0.6, 0.5, 0.4, 1);
      cairo_pattern_add_color_stop_rgba(g, 1, 0.4, 0.3, 0.2, 1);
      cairo_set_source(cr, g);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      cairo_pattern_destroy(g);
    }
    cairo_surface_flush(surf);
    double b = Seconds(t1);
    ours += a;
    theirs += b;
    state.SetIterationTime(a);
  }
  double n = double(state.iterations());
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["cairo_ms"] = theirs / n * 1e3;
  state.counters["speedup"] = ours > 0 ? theirs / ours : 0;
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
}

void BM_FillRoundedFrames(benchmark::State& s) { Run(s, false, false, 0, false); }
void BM_FillRoundedFramesTranslucent(benchmark::State& s) { Run(s, false, false, 0, true); }
void BM_FillCurvedShapes(benchmark::State& s) { Run(s, true, false, 0, false); }
void BM_StrokeRoundedFrames1_5(benchmark::State& s) { Run(s, false, true, 1.5, false); }
void BM_StrokeRoundedFrames4(benchmark::State& s) { Run(s, false, true, 4, true); }
void BM_StrokeCurvedShapes2(benchmark::State& s) { Run(s, true, true, 2, false); }

}  // namespace

BENCHMARK(BM_FillRoundedFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRoundedFramesTranslucent)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillCurvedShapes)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeRoundedFrames1_5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeRoundedFrames4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeCurvedShapes2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFramesThroughRenderer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
