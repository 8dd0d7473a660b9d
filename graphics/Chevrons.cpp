/*
 * Computes the six outline points of an arrow head, draws it as a curved stroke or fill, and
 * blends a soft ellipse pixel by pixel. ChevronPoints builds the shape around the origin, then
 * rotates and moves it; DrawChevron feeds those points to the surface's renderer. DrawGlow works
 * without the renderer: it clips a bounding box and weights the pixels inside the ellipse by their
 * scaled distance from the centre.
 */
#include "graphics/Chevrons.h"

#include <algorithm>
#include <cmath>

#include "graphics/RendererBinding.h"
#include "platform/Geometry.h"

namespace rz {

TChevronPoints ChevronPoints(float X, float Y, float Size, float Aspect, float Bend, float Angle, uint32_t Flags) {
  double v, g;
  if (Flags & 2) {
    v = Size / 2.0;
    g = -v / 2;
  } else {
    int32_t vi = std::isfinite(Size) ? RoundEven(std::clamp(Size + 1.0, -1e9, 1e9)) / 2 : 0;  // div: halved towards zero
    v = vi;
    // Size 9 gives vi 5 and a depth from -2.5 to 2.5; Size 8 gives vi 4 and -1.5 to 2.5, because
    // (vi - 1) / 2 drops its fraction too.
    g = -0.5 - (vi - 1) / 2;
  }
  const double w = v * Aspect;
  const double u[6] = {0, -w, -0.12 * w, w, 0.12 * w, 0};
  const double t[6] = {g + v, g, g + v, g, g + v, g + v * Bend};
  const double phi = double(Angle) - 3 * 3.14159265358979323846 / 2;
  const double c = std::cos(phi), s = std::sin(phi);
  TChevronPoints p;
  for (int i = 0; i < 6; ++i) {
    p.X[i] = X + 0.5 - c * u[i] + s * t[i];
    p.Y[i] = Y + 0.5 + s * u[i] + c * t[i];
  }
  return p;
}

void DrawChevron(TDIB& Surface, float X, float Y, float Size, float Aspect, float Bend, float Angle, uint32_t Color,
                 uint32_t Flags) {
  for (float v : {X, Y, Size, Aspect, Bend, Angle})
    if (!std::isfinite(v) || std::fabs(v) > 1e7f) return;
  agg::TAggRef r = SurfaceRenderer(Surface);
  if (!r) return;
  TChevronPoints p = ChevronPoints(X, Y, Size, Aspect, Bend, Angle, Flags);
  const uint32_t c = SwapRB(Color);  // the renderer takes red lowest
  r.NewPath();
  r.MoveTo(p.X[3], p.Y[3]);
  r.CurveTo(p.X[4], p.Y[4], p.X[4], p.Y[4], p.X[0], p.Y[0]);
  r.CurveTo(p.X[2], p.Y[2], p.X[2], p.Y[2], p.X[1], p.Y[1]);
  if (Flags & 1) {
    r.SetLineWidth(Bend);
    if (!(Flags & 4)) r.SetLineColor(c);
    r.Render(agg::kRenderStroke);
    return;
  }
  // p5 is the notch in the back edge; with Bend 0 it lies on the line from p1 to p3, so a straight
  // line does.
  if (Bend != 0) r.QuadTo(p.X[5], p.Y[5], p.X[3], p.Y[3]);
  else r.LineTo(p.X[3], p.Y[3]);
  r.ClosePath();
  r.SetJoinMode(agg::kJoinBevel);
  if (!(Flags & 4)) r.SetFillColor(c);
  r.Render(agg::kRenderFill);
  r.SetJoinMode(agg::kJoinRound);
}

void DrawGlow(TDIB& S, float CX, float CY, float Radius, float Aspect, uint32_t Color, float Opacity, float Falloff) {
  const double rx = Radius, ry = double(Radius) * Aspect;
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry) || !(Opacity > 0) || S.Empty()) return;
  if (!std::isfinite(CX) || !std::isfinite(CY)) return;
  TRect box{int32_t(std::floor(CX - rx)), int32_t(std::floor(CY - ry)), int32_t(std::ceil(CX + rx)) + 1,
            int32_t(std::ceil(CY + ry)) + 1};
  if (!S.ClipRectTo(box)) return;
  const double peak = 256.0 * std::min(Opacity, 1.0f);
  const bool curved = Falloff > 0 && std::isfinite(Falloff);
  const double lnF = curved ? std::log(double(Falloff) + 1) : 1;
  const double ix = 1 / rx, iy = 1 / ry;
  for (int32_t y = box.Top; y < box.Bottom; ++y) {
    double v = (y - CY) * iy, v2 = v * v;
    if (v2 >= 1) continue;
    for (int32_t x = box.Left; x < box.Right; ++x) {
      double u = (x - CX) * ix, d2 = u * u + v2;
      if (d2 >= 1) continue;
      double f = 1 - std::sqrt(d2);
      // With Falloff 3, halfway out f goes from 0.5 to ln 2.5 / ln 4, about 0.66, so the weight at
      // full opacity is 169 instead of 128.
      if (curved) f = std::log(1 + Falloff * f) / lnF;
      int32_t w = RoundEven(peak * f);
      if (w > 0) S.BlendPixel(x, y, Color, w);
    }
  }
}

}  // namespace rz
