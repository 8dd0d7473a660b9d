/*
 * Draws a circle and a line into a white 100 x 100 pixel buffer and measures the ink against
 * geometry. The renderer from the factory keeps its colours, clip box and path between calls, so
 * each shape sets its state, starts a new path and then renders. The first failed check ends the
 * run with its description.
 */
#include "tests/dsp/SlotScenario.h"

#include <cmath>
#include <cstdio>
#include <vector>

using namespace rz::agg;

std::string RunSlotScenario(TAggCreateInstanceFn Create) {
  if (!Create) return "no factory";
  TAggRef r(Create());
  if (!r) return "factory returned null";
  const int w = 100, h = 100;
  std::vector<uint32_t> px(w * h, 0xFFFFFFFFu);
  r.Attach(px.data(), w, h, w * 4);
  r.SetClipBox(0, 0, w, h);
  char msg[160];

  // A filled circle of radius 30 in opaque black: its darkness sums to its area.
  const double k = 0.5522847498307936, c = 50, rad = 30;
  r.NewPath();
  r.MoveTo(c + rad, c);
  r.CurveTo(c + rad, c + rad * k, c + rad * k, c + rad, c, c + rad);
  r.CurveTo(c - rad * k, c + rad, c - rad, c + rad * k, c - rad, c);
  r.CurveTo(c - rad, c - rad * k, c - rad * k, c - rad, c, c - rad);
  r.CurveTo(c + rad * k, c - rad, c + rad, c - rad * k, c + rad, c);
  r.ClosePath();
  r.SetFillColor(0xFF000000u);
  r.Render(kRenderFill);
  double dark = 0;
  // Black ink on white lowers the low byte from 255 to 0, so a half covered edge pixel adds about
  // 0.5.
  for (uint32_t p : px) dark += (255 - (p & 255)) / 255.0;
  double area = 3.14159265358979 * rad * rad;
  if (std::fabs(dark - area) > area * 0.005) {
    std::snprintf(msg, sizeof msg, "circle coverage %.2f, area %.2f", dark, area);
    return msg;
  }
  // (22, 22) lies inside the circle's bounding box, but about 39.6 from its centre, so a box test
  // alone would fail here.
  if (!r.HitTest(50, 50, 0) || r.HitTest(22, 22, 0)) return "hit test";

  // A red stroke 3 pixels wide across the white part at x = 90.
  r.SetLineColor(0xFF0000FFu);
  r.SetStroke(3, 3 + kPlainExtent);
  r.NewPath();
  r.MoveTo(85, 10);
  r.LineTo(95, 10);
  r.Render(kRenderStroke);
  double col = 0;
  for (int y = 0; y < h; ++y) col += (255 - (px[y * w + 90] & 255)) / 255.0;
  if (std::fabs(col - 3) > 0.03) {
    std::snprintf(msg, sizeof msg, "stroke width %.3f", col);
    return msg;
  }
  // The line colour holds red in its low byte, the pixel holds it in bits 16 to 23: 0xFF0000FF is
  // stored as 0xFFFF0000.
  if (px[10 * w + 90] != 0xFFFF0000u) return "stroke colour";
  r.Release();
  return "";
}
