/*
 * Turns a rectangle and four corner codes into a vector outline and paints button frames with it.
 * BuildCornerGeometry gives radii, tension and curve kind per corner, ShapeOutline chains them
 * into one closed path, and BuildShapePath loads that path into the surface's renderer, where
 * DrawFrame strokes and fills it and ShapeHitTest queries it. DrawFrame picks colours and widths
 * by style, writes the content rectangle back to its caller, then lays outlines under the face.
 * Gradients need two steps before a render: their geometry and their colour table. Discs, rounded
 * rectangles and rounded frames skip the renderer and blend surface pixels directly.
 */
#include "graphics/BtnFrames.h"

#include <algorithm>
#include <cmath>

#include "graphics/RendererBinding.h"
#include "platform/Geometry.h"

namespace rz {

namespace {

// Tolerance for treating two path coordinates as equal; FrameContentRect also adds it to its
// insets.
constexpr float kEps = 1.0f / 65536;
constexpr double kPlain = 0.70710678118;
// Control point distance of a quarter circle, measured from the corner.
const double kCornerK = 1 - (std::sqrt(2.0) - 1) * 4 / 3;

const TDispMetrics& MetricsOf(const TFrameParams& P) {
  static const TDispMetrics def;
  // Frames without metrics share one default object, so the returned reference stays valid for the
  // whole run.
  return P.Metrics ? *P.Metrics : def;
}

float RoundF(double V) { return float(RoundEven(V)); }

// Corner factors c0..c5 of the kinds 2 to 13.
const float kFactors[14][6] = {
    {}, {}, {1, 0.5f, 0, 0, 1, 0.5f}, {0.5f, 1, 0, 0, 0.5f, 1}, {0, 1, 0, -1, 0, 1}, {1, 0, -1, 0, 1, 0},
    {}, {}, {1, 0.5f, 0, 0, 1, 0.5f}, {0.5f, 1, 0, 0, 0.5f, 1}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 1},
    {1, 1, 0, 0, 1, 1}, {1, 1, 0, 0, 0, 0}};

}  // namespace

double FrameLum(uint32_t C) {
  // The weights add up to 1/256, so white gives 255/256, about 0.996, and black gives 0. Red is
  // the lowest byte.
  return (C & 255) * 0.001167968730442226 + ((C >> 8) & 255) * 0.002292968798428774 +
         ((C >> 16) & 255) * 0.00044531250023283064;
}

// An integer brightness in units of 1/16384: the weights add up to 16384, so white gives 255 *
// 16384.
int64_t FrameY(uint32_t C) { return int64_t(C & 255) * 4899 + int64_t((C >> 8) & 255) * 9617 + int64_t((C >> 16) & 255) * 1868; }

// Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
// Radii come from the frame size or from the display scale, depending on the code. Kind chooses
// the curve in LocalCorner, and Tension scales how far its control points lie from their anchors.
// The returned rectangle can be narrower or lower than Rc.
TCornerGeometry BuildCornerGeometry(const TFrameRect& Rc, const TCornerSet& Corners, const TDispMetrics& Mt) {
  TCornerGeometry g;
  g.Rect = Rc;
  const float L = Rc.Left, T = Rc.Top, R = Rc.Right, B = Rc.Bottom;
  // Half sizes and the caps made from them. A frame of 60 by 20 has a = 30, d = 10 and m = 10, so
  // gg is 6.67, h is 4, l is 5 and o is 10; none of them passes half the width or height it is
  // meant for.
  const float a = (R - L) * 0.5f, d = (B - T) * 0.5f, m = std::min(a, d);
  const float gg = std::min(a, d * 2 / 3), h = std::min(a, d * 0.4f), l = std::min(a, d * 0.5f),
              o = std::min(d, a * 2 / 3);
  const float sc = Mt.Scale;
  for (int i = 0; i < 4; ++i) {
    float rx = 0, ry = 0, t = 1;
    // Kind 1 with tension 1 is the quarter circle; a case below changes only what differs from it.
    uint8_t k = 1;
    switch (Corners[i]) {
      case BC_Rounded_Light: rx = ry = sc / 3; break;
      case BC_Rounded_Medium: rx = ry = sc * 3.5f; break;
      case BC_Rounded_Full:
      case BC_Rounded_Full_MoreRoom: rx = ry = m; break;
      case BC_Rounded_Full_H: rx = ry = d; break;
      case BC_Rounded_Full_V: rx = ry = a; break;
      case BC_Rounded_Rel_Light: rx = ry = m / 16; break;
      // Tension 0 puts both control points on the corner point itself, which gives a fuller corner
      // than a circle.
      case BC_Balloon_Light: rx = ry = m / 3; t = 0; break;
      case BC_Balloon_Medium: rx = ry = m * 2 / 3; t = 0; break;
      case BC_Balloon_Full: rx = a; ry = d; t = 0.5f; break;
      case BC_CRT: rx = a; ry = d; t = 0; break;
      case BC_Pad_Soft: rx = ry = m - Mt.ScaleI(1); k = 12; t = 0.92f; break;
      case BC_Pad_Light: rx = ry = m - Mt.ScaleI(1); k = 13; t = 0.92f; break;
      case BC_Pad_Medium: rx = ry = m - Mt.ScaleI(1); k = 13; t = 0.84f; break;
      case BC_Pad_Full: rx = ry = m - Mt.ScaleI(1); k = 13; t = 0.76f; break;
      case BC_Pad_Cut: rx = ry = m * 0.4f; k = 12; t = 1.0f / 3; break;
      case BC_Bulge_H: rx = float(Mt.ScaleI(4)); ry = m; t = 2.0f / 3; break;
      case BC_Bulge_V: rx = m; ry = float(Mt.ScaleI(4)); t = 2.0f / 3; break;
      case BC_Drop_H: rx = gg; ry = d; break;
      case BC_Drop_V: rx = a; ry = o; break;
      case BC_Bean: rx = a; ry = d; t = 0.15f; break;
      case BC_Bean_H: rx = gg; ry = d; t = 0.15f; break;
      case BC_Bean_V: rx = a; ry = o; t = 0.15f; break;
      case BC_Bean_Alt_H: rx = std::min(m, Mt.ScaleF(11)); ry = std::min(d, Mt.ScaleF(11)); t = 0.15f; break;
      case BC_Cushion_Light_H: rx = h; ry = d; t = 0; break;
      case BC_Cushion_Medium_H: rx = l; ry = d; t = 0.1f; break;
      case BC_Drop_In_H: rx = -gg; ry = d; break;
      // The radius is negative. With d = 10 the product is -3.709, rounded to -4, and 0.15 makes
      // it -3.85.
      case BC_Arrow_In_H: rx = RoundF(d * -0.37091717720031736) + 0.15f; ry = d; k = 4; t = 0.45f; break;
      case BC_Arrow_In_V: rx = a; ry = RoundF(a * -0.37091717720031736) + 0.15f; k = 5; t = 0.45f; break;
      case BC_Arrow_Out_H: rx = RoundF(d * 0.824260393778483); ry = d; k = 2; t = 0.225f; break;
      case BC_Arrow_Out_V: rx = a; ry = RoundF(a * 0.824260393778483); k = 3; t = 0.225f; break;
      case BC_Skew_H: rx = (B - T) * 0.6590990320875273f; ry = B - T; k = 8; t = 0.3f; break;
      case BC_Skew_V: rx = R - L; ry = (R - L) * 0.6590990320875273f; k = 9; t = 0.3f; break;
      case BC_AltSkew_H: rx = (B - T) * 0.7121320427833697f; ry = B - T; k = 10; t = 0.3f; break;
      case BC_AltSkew_V: rx = R - L; ry = (R - L) * 0.7121320427833697f; k = 11; t = 0.3f; break;
      // Kind 0 joins the two ends of the corner with a straight line.
      case BC_SharpSkew_H: rx = (B - T) * 0.5f; ry = B - T; k = 0; break;
      case BC_SharpSkew_V: rx = R - L; ry = (R - L) * 0.5f; k = 0; break;
      // Radii stay 0, so the corner shrinks to a point.
      default: k = 0; break;  // BC_Square and unknown values
    }
    g.RadiusX[i] = rx;
    g.RadiusY[i] = ry;
    g.Tension[i] = t;
    g.Kind[i] = k;
    const bool left = i == 0 || i == 3, top = i == 0 || i == 1;
    // The steps are measured from the original edges and combined with max or min, so two such
    // corners on one side move it once, by the larger amount, not twice.
    if (Corners[i] == BC_Drop_In_H || Corners[i] == BC_Arrow_In_H) {
      // rx < 0: the side steps in and the corner bulges back out to the old edge.
      if (left) g.Rect.Left = std::max(g.Rect.Left, L - rx);
      else g.Rect.Right = std::min(g.Rect.Right, R + rx);
    } else if (Corners[i] == BC_Arrow_In_V) {
      if (top) g.Rect.Top = std::max(g.Rect.Top, T - ry);
      else g.Rect.Bottom = std::min(g.Rect.Bottom, B + ry);
    }
  }
  return g;
}

namespace {

// One piece of a corner. Its start is not stored: it is the end of the piece before, or (0, ry)
// for the first, and ShapeOutline needs this when it walks a corner backwards.
struct TSeg {
  bool Curve;
  double X1, Y1, X2, Y2, X, Y;  // local coordinates, inward from the corner point
};

// The top-left corner in local coordinates (u right, v down from the corner point), from
// (0, ry) to (rx, 0).
void LocalCorner(float rx, float ry, float s, uint8_t kind, std::vector<TSeg>& Out) {
  Out.clear();
  if (kind == 0) {
    // With zero radii this line has no length, and TOutline drops it.
    Out.push_back({false, 0, 0, 0, 0, rx, 0});
  } else if (kind == 1) {
    // For radius 10 and tension 1 the control points are (0, 4.48) and (4.48, 0), the usual cubic
    // approximation of a quarter circle.
    Out.push_back({true, 0, ry * s * kCornerK, rx * s * kCornerK, 0, rx, 0});
  } else {
    // A kind past the table falls back to row 2.
    const float* c = kFactors[kind < 14 ? kind : 2];
    double e = std::min(std::fabs(rx), std::fabs(ry)) * s;
    double p1x = rx - e * c[0], p1y = ry - e * c[1];
    double p2x = -e * c[2], p2y = -e * c[3];
    // The join lies midway between the inner control points of the two curves, so both have the
    // same tangent there and no kink shows. Kind 12 with radii 10 and tension 0.92 has e = 9.2,
    // inner control points (0, 0.8) and (0.8, 0), and the join at (0.4, 0.4).
    double mx = (p2x + p1x) / 2, my = (p2y + p1y) / 2;
    Out.push_back({true, p2x, ry - e * c[5], p2x, p1y, mx, my});
    Out.push_back({true, p1x, p2y, rx - e * c[4], p2y, rx, 0});
  }
}

// Appends path steps and remembers the current point, so that pieces that lead nowhere are left
// out. Zero-length pieces would give a stroke joins without a direction.
struct TOutline {
  std::vector<TShapeOp>& Out;
  double CX = 0, CY = 0;
  static bool Same(double A, double B) { return std::fabs(A - B) <= kEps; }
  void Move(double X, double Y) {
    Out.push_back({TShapeOp::Move, 0, 0, 0, 0, X, Y});
    CX = X, CY = Y;
  }
  void Line(double X, double Y) {
    if (Same(X, CX) && Same(Y, CY)) return;
    Out.push_back({TShapeOp::Line, 0, 0, 0, 0, X, Y});
    CX = X, CY = Y;
  }
  void Curve(double X1, double Y1, double X2, double Y2, double X, double Y) {
    // Judged by the end point alone: a curve that returns to its start is dropped whatever its
    // control points are.
    if (Same(X, CX) && Same(Y, CY)) return;
    Out.push_back({TShapeOp::Curve, X1, Y1, X2, Y2, X, Y});
    CX = X, CY = Y;
  }
};

}  // namespace

// Walks the frame clockwise from the upper end of the left side. Each turn of the loop adds one
// corner and the straight side after it, up to where the next corner begins, and the last side
// returns to the start.
void ShapeOutline(const TCornerGeometry& G, std::vector<TShapeOp>& Out) {
  Out.clear();
  const double L = G.Rect.Left, T = G.Rect.Top, R = G.Rect.Right, B = G.Rect.Bottom;
  TOutline o{Out};
  std::vector<TSeg> segs;
  // Corner i's point and the signs that map local coordinates onto it.
  const double px[4] = {L, R, R, L}, py[4] = {T, T, B, B};
  const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
  const float* rx = G.RadiusX;
  const float* ry = G.RadiusY;
  o.Move(L, T + ry[0]);
  for (int i = 0; i < 4; ++i) {
    // A corner is made once in top-left form; the signs sx and sy mirror it into place.
    LocalCorner(rx[i], ry[i], G.Tension[i], G.Kind[i], segs);
    auto X = [&](double u) { return px[i] + sx[i] * u; };
    auto Y = [&](double v) { return py[i] + sy[i] * v; };
    // Top-right and bottom-left run from their horizontal edge to their vertical edge: the
    // local chain reversed.
    const bool reverse = i == 1 || i == 3;
    if (!reverse) {
      for (const TSeg& s : segs) {
        if (s.Curve) o.Curve(X(s.X1), Y(s.Y1), X(s.X2), Y(s.Y2), X(s.X), Y(s.Y));
        else o.Line(X(s.X), Y(s.Y));
      }
    } else {
      for (size_t j = segs.size(); j-- > 0;) {
        const TSeg& s = segs[j];
        // Walking backwards, piece j ends where piece j - 1 ended, or at the local start (0, ry)
        // when j is 0. The control points swap places for the same reason.
        double ex = j > 0 ? segs[j - 1].X : 0, ey = j > 0 ? segs[j - 1].Y : ry[i];
        double fx = X(ex), fy = Y(ey);
        // When the two left corners use up the whole height, float rounding can miss the start
        // point by a hair. Snapping to it lets the final Line call find nothing left to draw.
        if (i == 3 && j == 0 && std::fabs(fy - (T + ry[0])) <= kEps) fy = T + ry[0];
        if (s.Curve) o.Curve(X(s.X2), Y(s.Y2), X(s.X1), Y(s.Y1), fx, fy);
        else o.Line(fx, fy);
      }
    }
    // The straight side to the next corner.
    switch (i) {
      // A negative radius carries this line past the narrowed edge, back out to the old one.
      case 0: o.Line(R - rx[1], T); break;
      case 1: o.Line(R, B - ry[2]); break;
      case 2: o.Line(L + rx[3], B); break;
      default: o.Line(L, T + ry[0]); break;  // the left side (nothing when the corner ends there)
    }
  }
  Out.push_back({TShapeOp::Close, 0, 0, 0, 0, 0, 0});
}

namespace {

void Replay(agg::TAggRef R, const std::vector<TShapeOp>& Ops) {
  // The renderer holds one path at a time, so the old one is discarded before new steps arrive.
  R.NewPath();
  for (const TShapeOp& op : Ops) {
    switch (op.Kind) {
      case TShapeOp::Move: R.MoveTo(op.X, op.Y); break;
      case TShapeOp::Line: R.LineTo(op.X, op.Y); break;
      case TShapeOp::Curve: R.CurveTo(op.X1, op.Y1, op.X2, op.Y2, op.X, op.Y); break;
      case TShapeOp::Close: R.ClosePath(); break;
    }
  }
}

}  // namespace

// Loads the path and paints nothing; the caller sets stroke and colours and renders. A surface
// without a renderer is left alone.
void BuildShapePath(TDIB& Surface, const TCornerGeometry& G) {
  agg::TAggRef r = SurfaceRenderer(Surface);
  if (!r) return;
  std::vector<TShapeOp> ops;
  ShapeOutline(G, ops);
  Replay(r, ops);
}

void DrawShape(const TFrameParams& P, TDIB& Surface) {
  BuildShapePath(Surface, BuildCornerGeometry(P.Rect, P.Corners, MetricsOf(P)));
}

bool ShapeHitTest(const TFrameParams& P, TDIB& Surface, float X, float Y) {
  agg::TAggRef r = SurfaceRenderer(Surface);
  if (!r) return false;
  // The test replaces whatever path the renderer held, so a caller in the middle of drawing has to
  // build its own path again.
  DrawShape(P, Surface);
  return r.HitTest(X, Y, 0) != 0;
}

// Gives the part of the right side (Vertical) or of the bottom side that lies between its two
// corners. The other two corners are not looked at, and the ends are measured from P.Rect, not
// from the stepped-in rectangle of the geometry.
void FrameInnerSpan(const TFrameParams& P, bool Vertical, float& Lo, float& Hi) {
  TCornerGeometry g = BuildCornerGeometry(P.Rect, P.Corners, MetricsOf(P));
  auto r = [&](int i) {
    uint8_t c = P.Corners[i];
    float v = Vertical ? g.RadiusY[i] : g.RadiusX[i];
    // A range test on corner codes, so it depends on the order of the enum between BC_Bean and
    // BC_Bean_Alt_H. These corners take nothing off the span.
    if (c >= BC_Bean && c <= BC_Bean_Alt_H) return 0.0f;
    if (c == BC_Arrow_Out_H) return v * 0.85f;
    return v;
  };
  if (Vertical) {
    Lo = P.Rect.Top + r(1);
    Hi = P.Rect.Bottom - r(2);
  } else {
    Lo = P.Rect.Left + r(3);
    Hi = P.Rect.Right - r(2);
  }
}

// Shrinks P.Rect in place to the area that the corners leave for content. h holds what a corner
// takes from its side, v what it takes from top or bottom, and an edge moves by the larger value
// of its two corners. A frame of 60 by 20 with four BC_Rounded_Full corners loses 2.5 on each edge
// and leaves 55 by 15.
void FrameContentRect(TFrameParams& P) {
  TFrameRect& rc = P.Rect;
  const float a = (rc.Right - rc.Left) * 0.5f, d = (rc.Bottom - rc.Top) * 0.5f, m = std::min(a, d);
  const float hgt = rc.Bottom - rc.Top, wid = rc.Right - rc.Left;
  float h[4], v[4];
  for (int i = 0; i < 4; ++i) {
    h[i] = v[i] = 0;
    switch (P.Corners[i]) {
      case BC_Rounded_Full: h[i] = v[i] = m * 0.25f; break;
      case BC_Rounded_Full_MoreRoom: h[i] = v[i] = m * 0.1f; break;
      case BC_Rounded_Full_H:
      case BC_Arrow_Out_H: h[i] = d * 0.25f; break;
      case BC_Rounded_Full_V:
      case BC_Arrow_Out_V: v[i] = a / 3; break;
      case BC_Drop_H: h[i] = m * 2 / 3 * 0.25f; break;
      case BC_Drop_V: v[i] = m * 2 / 3 * 0.25f; break;
      case BC_Drop_In_H: h[i] = m * 2 / 3; break;
      // Same factor as the step in BuildCornerGeometry, so content clears the notch: for d = 10
      // this is 4 against a step of 3.85.
      case BC_Arrow_In_H: h[i] = RoundF(d * 0.37091717720031736); break;
      case BC_Arrow_In_V: v[i] = RoundF(a * 0.37091717720031736); break;
      case BC_Skew_H:
      case BC_AltSkew_H:
      case BC_SharpSkew_H: h[i] = hgt * 0.3f; break;
      case BC_Skew_V:
      case BC_AltSkew_V:
      case BC_SharpSkew_V: v[i] = wid * 0.3f; break;
      default: break;
    }
  }
  // The small extra applies to square corners too, so the result is a trace smaller than the
  // input.
  rc.Left += std::max(h[0], h[3]) + kEps;
  rc.Right -= std::max(h[1], h[2]) + kEps;
  rc.Top += std::max(v[0], v[1]) + kEps;
  rc.Bottom -= std::max(v[2], v[3]) + kEps;
}

// --- gradient tables

void GradientRamp(agg::TGradientEntry* Table, int32_t N, const float S[4], const float D[4], float Curve,
                  uint32_t Flags) {
  // Callers pass a null table when the surface has no renderer, and N can be 0 for one half of a
  // split ramp.
  if (!Table || N <= 0) return;
  // Chosen so that r to the power N - 1 equals e to the power 4 * Curve, whatever the table length
  // is.
  const double r = N > 1 ? std::exp(4.0 * Curve / (N - 1)) : 1;
  for (int32_t i = 0; i < N; ++i) {
    double t = N > 1 ? double(i) / (N - 1) : 0;
    if (Curve != 0) {
      if (Flags & 2) {
        double den = 1 - std::pow(r, N - 1);
        // Runs from 0 to 1 along an exponential: Curve 1 has reached only 0.12 halfway, Curve -1
        // already 0.88. When Curve is so small that the divisor vanishes, the linear t stays.
        t = std::fabs(den) > 1e-12 ? (1 - std::pow(r, i)) / den : t;
      } else if (Curve > 0) {
        // Bends the ramp but keeps both ends: with Curve 1/3 the middle moves from 0.5 to 0.375. A
        // negative Curve does the mirrored thing below, so -0.2 lifts the middle to 0.575.
        t = t + Curve * (t * t * t - t);
      } else {
        double u = 1 - t;
        t = 1 - (u + -Curve * (u * u * u - u));
      }
    }
    // A second easing on top of the curve, fast at first and flat at the end: 0.5 becomes 0.5625,
    // while 0 and 1 stay.
    if (Flags & 1) t = (t * (2 - t)) * (t * (2 - t));
    int16_t v[4];
    for (int c = 0; c < 4; ++c) {
      double x = std::round(double(S[c]) + double(D[c]) * t);
      // Only NaN differs from itself; it has to go before the cast, where it would be undefined,
      // and the clamp does not catch it.
      if (!(x == x)) x = 0;
      v[c] = int16_t(std::clamp(x, -32768.0, 32767.0));
    }
    Table[i] = agg::TGradientEntry{v[0], v[1], v[2], v[3]};
  }
}

namespace {

void Channels(uint32_t C, float Out[4]) {
  for (int i = 0; i < 4; ++i) Out[i] = float((C >> (8 * i)) & 255);
}

// Null without a renderer. Passing that on to GradientRamp is fine, but a caller that adds an
// offset has to test it first.
agg::TGradientEntry* TableOf(TDIB& Surface, int32_t Which) {
  agg::TAggRef r = SurfaceRenderer(Surface);
  return r ? r.GradientColors(Which) : nullptr;
}

void Ramp2(agg::TGradientEntry* T, int32_t N, uint32_t A, uint32_t B, float Curve, uint32_t Flags) {
  float a[4], b[4], s[4], d[4];
  Channels(A, a);
  Channels(B, b);
  // Channels are stored times 128, so 255 becomes 32640 and still fits 16 bits.
  for (int i = 0; i < 4; ++i) s[i] = a[i] * 128, d[i] = (b[i] - a[i]) * 128;
  GradientRamp(T, N, s, d, Curve, Flags);
}

void ShadeRamp(agg::TGradientEntry* T, int32_t N, uint32_t C, float From, float To, float Curve, uint32_t Flags) {
  float c[4], s[4], d[4];
  Channels(C, c);
  // From and To are channel steps added to red, green and blue alike; alpha stays constant. Sums
  // past the 16-bit range are clamped in GradientRamp.
  for (int i = 0; i < 3; ++i) s[i] = (c[i] + From) * 128, d[i] = (To - From) * 128;
  s[3] = c[3] * 128, d[3] = 0;
  GradientRamp(T, N, s, d, Curve, Flags);
}

}  // namespace

void SetGradient(TDIB& Surface, uint32_t A, uint32_t B, float Curve, uint32_t Flags, int32_t Which) {
  Ramp2(TableOf(Surface, Which), 256, A, B, Curve, Flags);
}

void SetGradient3(TDIB& Surface, uint32_t A, uint32_t B, uint32_t C, int32_t Split, float CurveA, float CurveB,
                  uint32_t Flags, int32_t Which) {
  agg::TGradientEntry* t = TableOf(Surface, Which);
  if (!t) return;
  // A split of 0 or 256 leaves one of the two ramps empty, and the other then fills the whole
  // table.
  Split = std::clamp(Split, 0, 256);
  Ramp2(t, Split, A, B, CurveA, Flags);
  Ramp2(t + Split, 256 - Split, B, C, CurveB, Flags);
}

void SetShadeGradient(TDIB& Surface, uint32_t C, float From, float To, float Curve, uint32_t Flags, int32_t Which) {
  ShadeRamp(TableOf(Surface, Which), 256, C, From, To, Curve, Flags);
}

void SetShadeGradientSplit(TDIB& Surface, uint32_t C, float From, float To, int32_t Split, float Curve,
                           int32_t Which) {
  agg::TGradientEntry* t = TableOf(Surface, Which);
  if (!t) return;
  // At most 255, so that the entry copied below exists.
  Split = std::clamp(Split, 0, 255);
  ShadeRamp(t + Split, 256 - Split, C, From, To, Curve, 2);
  // Entries before the split repeat the first ramp colour. With Split 179, entries 0 to 178 are
  // flat and the remaining 77 carry the ramp.
  for (int32_t i = 0; i < Split; ++i) t[i] = t[Split];
}

// --- DrawFrame

namespace {

// Caps the alpha at 255 so that it cannot spill out of its byte.
uint32_t WithAlpha(uint32_t C, uint32_t A) { return (C & 0x00FFFFFFu) | (std::min<uint32_t>(A, 255) << 24); }
uint32_t AlphaOf(uint32_t C) { return C >> 24; }
uint32_t ShadeF(uint32_t C, double D) { return Shade(C, RoundEven(D)); }

}  // namespace

// Pm.Rect goes in as the frame and comes back as the content rectangle, even when the surface has
// no renderer. It is not turned into a content rectangle for a style outside the range, a
// rectangle that is not finite, or an outline style without options. The order inside matters:
// style settings feed the contrast colours, these feed the widths and Gap, and the path needs the
// final W and Gap.
void DrawFrame(TFrameParams& Pm, TDIB& Surface) {
  const TDispMetrics& mt = MetricsOf(Pm);
  const uint8_t style = Pm.Style;
  if (style < FS_VectorTransparent || style >= kFrameStyleCount) return;
  {
    // A rectangle that is not a number draws nothing; a huge one is held to a range that the
    // integer roundings below can take.
    TFrameRect& r = Pm.Rect;
    if (!std::isfinite(r.Left) || !std::isfinite(r.Top) || !std::isfinite(r.Right) || !std::isfinite(r.Bottom)) return;
    // The caller sees this clamp too, because r refers to Pm.Rect.
    for (float* v : {&r.Left, &r.Top, &r.Right, &r.Bottom}) *v = std::clamp(*v, -1e7f, 1e7f);
  }
  // Amounts run from 0 to 1; anything wild is held where the integer roundings stay defined.
  auto amount = [](float V) { return std::isfinite(V) ? std::clamp(V, -16.0f, 16.0f) : 0.0f; };
  const float P = amount(Pm.Amount);
  const float LW = mt.LineWidthF;
  const int32_t LWi = mt.LineWidth;
  const uint16_t opt = Pm.Options;
  const bool dbl = (opt & bsxAnyDouble) != 0;
  const TFrameRect R0 = Pm.Rect;

  // 1. Base colour and shade factor.
  uint32_t O = Pm.Color | 0xFF000000u;
  uint32_t CA = 0, CB = 0;
  double FA = 0, FB = 0;
  if (style == FS_Pad && Pm.ExtraColor != 0) {
    if (amount(Pm.Glow) > 0) {
      // Glow replaces the mix: the extra colour alone, raised by up to 96 steps for a glow of 1.
      O = Shade(Pm.ExtraColor, RoundEven(amount(Pm.Glow) * 96.0)) | 0xFF000000u;
    } else {
      O = 0xFF000000u;
      for (int i = 0; i < 3; ++i) {
        // Amount 1 gives Color and 0 gives ExtraColor. Channels of 200 and 100 with amount 0.25
        // give 125. The clamp below is needed because amounts outside 0 to 1 get this far.
        double v = ((Pm.Color >> (8 * i)) & 255) * double(P) + ((Pm.ExtraColor >> (8 * i)) & 255) * (1.0 - P);
        O |= uint32_t(std::clamp(RoundEven(v), 0, 255)) << (8 * i);
      }
    }
  } else if (style == FS_Pad2Color) {
    // The body has a fixed colour here; the two halves bring their own colours and their own shade
    // factors.
    O = 0xFF47423Au;
    CA = Pm.Color | 0xFF000000u;
    CB = Pm.ExtraColor | 0xFF000000u;
    FA = 3.85 * FrameLum(CA);
    FB = 3.85 * FrameLum(CB);
  }
  // Shade steps grow with brightness: F is about 3.8 for white and 0 for black, so on a black face
  // the steps multiplied by F vanish.
  double F = 3.85 * FrameLum(O);

  // 2. Defaults.
  double W = LW, N = 0, Sh = 0, J = 0, M = 0, I = 0;
  // Gap is the room kept between the frame's edge and the path for the outline. K and Lc are
  // shares of 256 that the contrast step below takes off two brightness values.
  int32_t Gap = LWi, K = 60, Lc = 60;
  // FS_VectorTransparent computes its content rectangle and draws no frame.
  bool hasOC = false, hasOC2 = false, drawNothing = style == FS_VectorTransparent;
  uint32_t OC = 0, OC2 = 0, C1 = Pm.OutlineColor;

  if (style == FS_Pad) {
    N = RoundEven(0.8 * LW);
    if (dbl) {
      float wd = R0.Right - R0.Left, ht = R0.Bottom - R0.Top;
      // The line grows with the longer side: 200 pixels at line width 1 add 8, so W is 9.
      W = LW + RoundEven((std::max(wd, ht) - LW) * 0.04);
      OC = Shade(O, -RoundEven(F * (18 * P + 6)));
    } else {
      W = LW + RoundEven(LW - N) * P + 0.15;
      OC = Shade(O, -RoundEven(F * (4 * P + 20)));
    }
    hasOC = true;
    C1 = OC;  // the pad has no contrast colours; a soft double outline takes its own
  } else if (style == FS_TitleBar) {
    // No line and no room, so the fill reaches the frame's own edges.
    W = 0;
    Gap = 0;
  } else {
    M = 14.4 * F;
    J = -18 * F;
    bool outlineColours = true;
    switch (style) {
      case FS_SoberCombo:
      case FS_DistinctArrow:
        I = 16 * P;
        K = Lc = 50;
        J = (I + 43.44) * F;
        M = (I + 19.7) * F;
        break;
      case FS_SoberDarkBottom:
        Lc = (opt & bsxGradient) ? 85 : 35;
        if (P <= 0) {
          W = std::max(W, 1.1);
          J = 18.4 * F;
          I = -5;
          M = -22 * F;
        } else {
          W += 0.2 * LW;
          M = -26 * F;
        }
        break;
      case FS_SoberFlat:
        J = 0;
        if (P > 0) {
          O = Shade(O, -RoundEven(5 * F));
          Lc = 35;
          M = -14 * F;
        }
        break;
      case FS_SoberLight:
        if (P > 0) {
          O = Shade(O, RoundEven(10 * F * P));
          // J and M are set after this line, so they use the larger factor; at amount 1 it is 1.5
          // times as strong.
          F *= 0.5 * P + 1;
        }
        J = 0;
        M = 14.4 * F;
        break;
      case FS_SoberLightFill: {
        uint32_t o2 = 0, f = uint32_t(256 + RoundEven(128.0 * P));
        // Multiplies all four channels by 1 to 1.5 as the amount goes from 0 to 1: 100 becomes 150
        // at amount 1. Alpha starts at 255 and is held there by the cap.
        for (int i = 0; i < 4; ++i) o2 |= std::min<uint32_t>(255, (((O >> (8 * i)) & 255) * f) / 256) << (8 * i);
        O = o2;
        W = 0;
        J = M = 0;
        break;
      }
      case FS_SoberGlass:
        W = LW - 0.60710678118;
        O = Shade(O, RoundEven(20.0 * P));
        J = 0;
        break;
      case FS_SoberPlain:
        O = Shade(O, RoundEven(-5.0 * P * F));
        W = 0;
        J = M = 0;
        break;
      case FS_DigiWheel:
      case FS_SoberSunken:
        J = 0;
        M = -20 * F;
        break;
      case FS_SoberOutline:
      case FS_SoberOutlineColor:
      case FS_SoberOutlineTransparent:
      case FS_SoberOutlineSwitch:
      case FS_SoberOutlineFill:
        if (opt == 0) return;  // nothing at all, not even the content rectangle
        if (style == FS_SoberOutline) {
          // Fades from alpha 255 at amount 0 to 95 at amount 1.
          O = WithAlpha(O, uint32_t(std::clamp(255 - RoundEven(160.0 * P), 0, 255)));
        } else if (style != FS_SoberOutlineColor) {
          // At amount 0 the colour would be fully transparent, so drawing is skipped, but the
          // content rectangle is still computed.
          if (P == 0) drawNothing = true;
          O = WithAlpha(O, uint32_t(std::clamp(RoundEven(255.0 * P), 0, 255)));
        }
        W = (opt & bsxDouble) ? mt.ScaleF(1.6f) - kPlain : LW - 0.40710678118;
        Gap = 0;
        J = M = 0;
        // These styles are nothing but outline, so the contrast colours are left out and the
        // stroke comes from the recipe at the end.
        outlineColours = false;
        break;
      case FS_SoberPlainFadeIn:
        if (P == 0) drawNothing = true;
        O = WithAlpha(O, uint32_t(std::clamp(RoundEven(255.0 * P), 0, 255)));
        W = 0;
        J = M = 0;
        break;
      case FS_Channel:
        K = 70;
        if (P <= 0) {
          J = 11.2 * F;
          I = -5;
          M = -19.4 * F;
        } else {
          W += 0.2 * LW;
          J = -20.4 * F;
          M = -23.6 * F;
        }
        break;
      case FS_PanelTab:
        W = 0;
        J = M = 0;
        if (P == 0) Lc = 43;
        break;
      case FS_ColorBtn:
        J = 0;
        break;
      case FS_Pad2Color:
        W = std::max(W, 1.1);
        Lc = (opt & bsxGradient) ? 85 : 35;
        J = 18.4 * F;
        I = -5;
        M = -22 * F;
        break;
      default:  // FS_VectorTransparent, FS_Sober
        if (P <= 0) {
          J = 18.4 * F;
          I = -5;
          M = -6 * F;
        } else {
          W += 0.1 * LW;
          Lc = 35;
          M = -22 * F;
        }
        break;
    }
    if (outlineColours) {
      if (opt == 0) {
        Gap = 0;
        N = 0;
      } else if (opt & (bsxRoom | bsxBlackFill)) {
        // hasOC stays false in this branch: the gap is kept free but gets no outline stroke.
        N = LW * ((opt & bsxSingle) ? 1 : dbl ? 2 : 0);
        if (opt & bsxBlackFill) {
          TRect r{RoundEven(R0.Left), RoundEven(R0.Top), RoundEven(R0.Right), RoundEven(R0.Bottom)};
          // Painted before the face, so the black shows in the gap around it.
          Surface.FillRect(r, 0xFF000000u, 256);
        }
      } else {
        // Finds an outline that stands out from both the surroundings and the face. c1 is the
        // colour outside, c2 the face shaded by Mv; bsxColor exchanges them, so the line takes the
        // face's hue. V is how far the target brightness lies below y1, in 1/256 of it, and never
        // less than K. With equal colours and K = Lc = 60, V is 60 * y1: a translucent outline
        // becomes black with alpha 60, an opaque one on white is c1 shaded by -59. A black c1
        // gives V = 0 and alpha 0.
        auto contrast = [&](double Mv, uint32_t& Out) {
          uint32_t c1 = Pm.OutlineColor, c2 = ShadeF(O, Mv);
          if (opt & bsxColor) std::swap(c1, c2);
          int64_t y1 = FrameY(c1), y2 = FrameY(c2);
          int64_t V = y1 * 256 - std::min(y2 * (256 - Lc), y1 * (256 - K));
          if (opt & (bsxOpaque | bsxColor)) {
            Out = Shade(c1, -int32_t(V / 4194304)) | 0xFF000000u;
          } else {
            Out = uint32_t(std::min<int64_t>(255, V / std::max<int64_t>(y1, 1))) << 24;
          }
          return c1;
        };
        C1 = contrast(M, OC);
        hasOC = true;
        // A second colour, for the upper end of the line, exists only for outlines drawn in real
        // colours; translucent ones stay even.
        if ((opt & bsxGradient) && (opt & (bsxOpaque | bsxColor))) {
          contrast(J, OC2);
          hasOC2 = true;
        }
        N = LW;
        if (dbl) {
          Gap = 2 * LWi;
          if (opt & bsxDoubleOutline) {
            N = 2 * LW;
          } else if (P == 0 || style == FS_SoberCombo || style == FS_DistinctArrow || style == FS_Pad2Color) {
            if (opt & bsxDoubleAlt) {
              Sh = LW * 0.8;
              N = LW * 1.2;
            } else {
              Sh = LW * 0.25;
              N = LW * 1.75;
            }
          }
        }
      }
    }
  }

  // 6.2: the content rectangle.
  {
    // Works on a copy, so the corner insets are taken from the reduced frame and the original
    // corners are untouched. A frame of 60 by 20 with line width 1, Gap 1 and full round corners
    // shrinks to 56 by 16, loses 2 per edge, and grows back by 1: content runs from 3 to 57 and
    // from 3 to 17.
    TFrameParams c = Pm;
    float in = LW + Gap;
    c.Rect = {R0.Left + in, R0.Top + in, R0.Right - in, R0.Bottom - in};
    FrameContentRect(c);
    Pm.Rect = {c.Rect.Left - LW, c.Rect.Top - LW, c.Rect.Right + LW, c.Rect.Bottom + LW};
  }
  // Placed after the content rectangle, which callers get even from an invisible frame.
  if (drawNothing) return;
  agg::TAggRef R = SurfaceRenderer(Surface);
  if (!R) return;
  const TFrameRect content = Pm.Rect;

  // 6.1: one path for every pass.
  {
    // The inset leaves room for the face's own line and for the outline, which are both strokes of
    // this one path.
    float in = float(W + Gap);
    TFrameRect r{R0.Left + in, R0.Top + in, R0.Right - in, R0.Bottom - in};
    BuildShapePath(Surface, BuildCornerGeometry(r, Pm.Corners, mt));
  }
  auto vertical = [&](int32_t Which) {
    // Extends half a line width past the frame at both ends.
    R.LinearGradient(R0.Left, R0.Top - W / 2, R0.Left, R0.Bottom + W / 2, Which);
  };
  const double hw = (content.Right - content.Left) * 0.5, hh = (content.Bottom - content.Top) * 0.5;
  const double cx = content.Left + hw, cy = content.Top + hh;
  const double h2 = hh - W / 2, w2 = hw - W / 2;
  auto radial = [&](int32_t Which) {
    // The last ratio stretches the circle to the shape of the content; a height of 0 takes 1
    // instead of dividing by it.
    R.RadialGradient(cx, cy, h2 * std::sqrt(2.0), 0, h2 != 0 ? w2 / h2 : 1, Which);
  };

  // 6.3: outlines.
  if (hasOC) {
    if (opt & bsxDoubleOutline) {
      R.SetLineColor(Shade(C1, int32_t(Luma(C1) * 120 / 256)));
      R.SetStroke(N + W, N + Sh + 4.70710678118);
      R.Render(agg::kRenderStroke);
    } else {
      // Only double frames have a shadow, and for them the sharp joins wait until it is drawn, so
      // the shadow keeps the joins set before.
      if ((opt & bsxMiter) && !dbl) R.SetJoinMode(agg::kJoinMiter);
      if (Sh > 0) {
        auto shadow = [](uint32_t C) { return WithAlpha(C, AlphaOf(C) * 3 / 8); };
        // Taken from OC before the next lines weaken it. An alpha of 80 gives a shadow of 30 and a
        // line of 60.
        uint32_t sOC = shadow(OC), sOC2 = shadow(OC2);
        if (AlphaOf(OC) != 255) OC = WithAlpha(OC, AlphaOf(OC) * 3 / 4);
        if (hasOC2 && AlphaOf(OC2) != 255) OC2 = WithAlpha(OC2, AlphaOf(OC2) * 3 / 4);
        if (hasOC2) {
          R.LinearGradient(R0.Left, R0.Top, R0.Left, R0.Bottom, agg::kPaintLine);
          SetGradient(Surface, sOC2, sOC, 0, 0, agg::kPaintLine);
        } else {
          R.SetLineColor(sOC);
        }
        R.SetStroke(N + W, N + Sh + kPlain);
        R.Translate(0, Sh);
        R.Render(agg::kRenderStroke);
        // Moves the path back, because the passes below use it again.
        R.Translate(0, -Sh);
      }
      if ((opt & bsxMiter) && dbl) R.SetJoinMode(agg::kJoinMiter);
      if ((style == FS_SoberCombo || style == FS_DistinctArrow) && P > 0) {
        vertical(agg::kPaintLine);
        // While the amount is above 0, these two styles fade the line from the contrast colour
        // into a dark shade of the face.
        SetGradient(Surface, OC, ShadeF(O, -48 * F), 1, 2, agg::kPaintLine);
      } else if (hasOC2) {
        vertical(agg::kPaintLine);
        SetGradient(Surface, OC2, OC, 0, 0, agg::kPaintLine);
      } else {
        R.SetLineColor(OC);
      }
      R.SetStroke(LW + W, LW + kPlain);
      R.Render(agg::kRenderStroke);
    }
  }

  // 6.4: the fill recipe.
  if (W != 0) {
    // Default stroke for the recipes below; the outline styles replace it with their own.
    R.SetStroke(W, W + kPlain);
    switch (style) {
      case FS_SoberCombo:
      case FS_DistinctArrow:
        vertical(agg::kPaintLine);
        vertical(agg::kPaintFill);
        SetShadeGradient(Surface, O, float(J), float(M), 0, 0, agg::kPaintLine);
        SetShadeGradient(Surface, O, float((I + 9) * F), float((I - 9) * F), 0, 0, agg::kPaintFill);
        R.SetJoinMode(agg::kJoinMiter);
        R.Render(agg::kRenderFillStroke);
        if (style == FS_DistinctArrow) {
          float sf = float(mt.ScaleFloor);
          TFrameRect r{Pm.Rect.Left + sf, Pm.Rect.Top + sf, Pm.Rect.Right - sf, Pm.Rect.Bottom - sf};
          // The renderer takes colours with red lowest, the surface pixel functions the opposite
          // order, hence the swap. A strip 13 scaled pixels wide stays free on the right.
          uint32_t c = SwapRB(Shade(Pm.Color, -16)) | 0xFF000000u;
          RoundedGradientRect(Surface,
                              TRect{RoundEven(r.Left), RoundEven(r.Top), RoundEven(r.Right - mt.ScaleI(13)),
                                    RoundEven(r.Bottom)},
                              mt.ScaleI(2), c, c, 256, true, true, true, true);
        }
        break;
      case FS_SoberFlat:
      case FS_SoberLight:
      case FS_ColorBtn:
        R.SetFillColor(O);
        R.SetLineColor(ShadeF(O, M));
        R.SetJoinMode(agg::kJoinMiter);
        R.Render(agg::kRenderFillStroke);
        break;
      case FS_SoberGlass:
        // About three quarters opaque, so what lies behind shows through the face, while the line
        // keeps the full alpha of O.
        R.SetFillColor(WithAlpha(O, 0xC0));
        R.SetLineColor(ShadeF(O, M * (0.5 * P + 1.0 / 3)));
        R.SetJoinMode(agg::kJoinMiter);
        R.Render(agg::kRenderFillStroke);
        break;
      case FS_Pad:
        radial(agg::kPaintLine);
        radial(agg::kPaintFill);
        SetShadeGradient(Surface, O, float((24 * P + 24) * F), float(-6 * F), 1.0f / 3, 0, agg::kPaintFill);
        if (opt & bsxDouble) {
          SetShadeGradient(Surface, O, float((132 * P + 56) * F), float(-26 * F * (P - 1)), 0, 1, agg::kPaintLine);
        } else {
          SetShadeGradient(Surface, O, float((P * ((opt & bsxSingle) ? 172 : 32) + 32) * F), float((11 * P - 14) * F),
                           0, 1, agg::kPaintLine);
        }
        R.Render(agg::kRenderFillStroke);
        break;
      case FS_DigiWheel: {
        double a2 = amount(Pm.Amount2);
        // Centred on the left edge of the content and twice as wide as the other radial paints, so
        // the light falls from one side.
        R.RadialGradient(content.Left, cy, h2 * std::sqrt(2.0), 0, h2 != 0 ? 2 * w2 / h2 : 1, agg::kPaintFill);
        SetShadeGradient(Surface, O, float(12 * a2 + 18), 0, 0, 0, agg::kPaintFill);
        if (a2 != 0) {
          radial(agg::kPaintLine);
          // The first 179 entries are flat. At Amount2 = 1 the ramp starts from 16 * P + 16; as
          // Amount2 nears 0 it approaches M, which is the plain line colour of the other branch.
          SetShadeGradientSplit(Surface, O, float(M + (16 * P - M + 16) * a2 * a2), float(M), 179, float(-1.5 * a2),
                                agg::kPaintLine);
        } else {
          R.SetLineColor(ShadeF(O, M));
        }
        R.SetJoinMode(agg::kJoinMiter);
        R.Render(agg::kRenderStroke);
        // Filled after the stroke, so the face wins where the two overlap.
        R.Render(agg::kRenderFill);
        break;
      }
      case FS_SoberSunken: {
        double s = -4 * P * F;
        radial(agg::kPaintFill);
        SetShadeGradient(Surface, O, float(s + 6 * F), float(s), 0, 1, agg::kPaintFill);
        R.SetLineColor(ShadeF(O, s + M));
        R.SetJoinMode(agg::kJoinMiter);
        R.Render(agg::kRenderFillStroke);
        break;
      }
      case FS_SoberOutline:
      case FS_SoberOutlineColor:
      case FS_SoberOutlineTransparent:
      case FS_SoberOutlineSwitch:
        R.SetJoinMode(agg::kJoinMiter);
        R.SetStroke(W - P * LW, W + kPlain);
        R.SetLineColor(O);
        R.Render(agg::kRenderStroke);
        break;
      case FS_SoberOutlineFill:
        R.SetJoinMode(agg::kJoinMiter);
        R.SetStroke(-P * LW, -1);
        // Carries the alpha of the face colour, so both strokes fade in together with the amount.
        R.SetLineColor((Pm.OutlineColor & 0x00FFFFFFu) | (O & 0xFF000000u));
        R.Render(agg::kRenderStroke);
        R.SetStroke(W - P * LW, W + kPlain);
        R.SetLineColor(O);
        R.Render(agg::kRenderStroke);
        break;
      case FS_Channel:
        vertical(agg::kPaintFill);
        vertical(agg::kPaintLine);
        if (P <= 0) {
          SetShadeGradient(Surface, O, float(J), float(M), 0, 0, agg::kPaintLine);
          SetShadeGradient(Surface, O, float((I + 5.4) * F), float((I - 5.4) * F), 0, 0, agg::kPaintFill);
          R.SetJoinMode(agg::kJoinMiter);
        } else {
          SetShadeGradient(Surface, O, float(J), float(M), -0.1f, 0, agg::kPaintLine);
          SetShadeGradient(Surface, O, float(-6.4 * F), float(-13.6 * F), 0.2f, 0, agg::kPaintFill);
        }
        R.Render(agg::kRenderFillStroke);
        break;
      case FS_Pad2Color: {
        vertical(agg::kPaintLine);
        vertical(agg::kPaintFill);
        SetShadeGradient(Surface, O, float(J), float(M), -0.2f, 0, agg::kPaintLine);
        SetShadeGradient(Surface, O, float((I + 9) * F), float((I - 9) * F), 0.1f, 0, agg::kPaintFill);
        R.SetJoinMode(agg::kJoinMiter);
        R.Render(agg::kRenderFillStroke);
        const TFrameRect& ct = Pm.Rect;
        // The halves are measured from the frame's top, which is 0 where controls draw; so a
        // frame away from the origin splits at its own middle.
        const float top0 = R0.Top;
        int32_t y = RoundEven(top0 + (ct.Bottom - top0) * 0.5);
        float sf = float(mt.ScaleFloor);
        TRect sep{RoundEven(ct.Left + sf), y, RoundEven(ct.Right - 2 * sf), y + 1};
        Surface.FillRect(sep, SwapRB(Shade(O, -8)) | 0xFF000000u, 256);
        // Below the darker separator line goes a line in the plain body colour.
        sep.Top += 1, sep.Bottom += 1;
        Surface.FillRect(sep, SwapRB(O) | 0xFF000000u, 256);
        // Fill ramps take Pf, line ramps Pl.
        auto half = [&](TFrameRect r, bool upper, uint32_t C, double Fc, double Pf, double Pl) {
          // Paints one coloured half and replaces the body's path, so everything that needs that
          // path has to be done by now. The left corner at the middle is made square and the outer
          // left corner gets double radii. It works on copies, so Pm.Rect stays the content
          // rectangle for the caller.
          R.NewPath();
          TFrameParams hp = Pm;
          hp.Rect = r;
          FrameContentRect(hp);
          TCornerSet cs = Pm.Corners;
          if (upper) cs[3] = BC_Square;
          else cs[0] = BC_Square;
          TCornerGeometry g = BuildCornerGeometry(hp.Rect, cs, mt);
          if (upper) g.RadiusX[0] *= 2, g.RadiusY[0] *= 2;
          else g.RadiusX[3] *= 2, g.RadiusY[3] *= 2;
          BuildShapePath(Surface, g);
          const double hw2 = (hp.Rect.Right - hp.Rect.Left) * 0.5, hh2 = (hp.Rect.Bottom - hp.Rect.Top) * 0.5;
          const double hh3 = hh2 - W / 2, hw3 = hw2 - W / 2;
          for (int32_t which : {agg::kPaintLine, agg::kPaintFill})
            R.RadialGradient(hp.Rect.Left + hw2, hp.Rect.Top + hh2, hh3 * std::sqrt(2.0), 0, hh3 != 0 ? hw3 / hh3 : 1,
                             which);
          SetShadeGradient(Surface, C, float((24 * Pf + 24) * Fc), float(-6 * Fc), 1.0f / 3, 0, agg::kPaintFill);
          if (opt & bsxDouble) {
            SetShadeGradient(Surface, C, float((132 * Pl + 56) * Fc), float(-26 * Fc * (Pl - 1)), 0, 1,
                             agg::kPaintLine);
          } else {
            SetShadeGradient(Surface, C, float((Pl * ((opt & bsxSingle) ? 172 : 32) + 32) * Fc),
                             float((11 * Pl - 14) * Fc), 0, 1, agg::kPaintLine);
          }
          R.Render(agg::kRenderFillStroke);
        };
        // At amount 1 only the upper half shows and at 0 only the lower; in between both are
        // drawn, with line strengths 1 - P and P.
        if (P > 0) {
          float in = float(2 * LW + Gap);
          TFrameRect r{R0.Left, R0.Top, R0.Right, top0 + (R0.Bottom - top0) * 0.5f};
          r = {r.Left + in - LW / 2, r.Top + in, r.Right - in, r.Bottom - in + 1.5f * LW};
          half(r, true, CA, FA, P, 1 - P);
        }
        if (P < 1) {
          float in = float(2 + 2 * LW);
          TFrameRect r{R0.Left, top0 + (R0.Bottom - top0) * 0.5f - LW - 1, R0.Right, R0.Bottom};
          r = {r.Left + in - LW / 2, r.Top + in, r.Right - in, r.Bottom - in + LW / 2};
          half(r, false, CB, FB, P, P);
        }
        break;
      }
      default:  // FS_VectorTransparent, FS_Sober, FS_SoberDarkBottom and the rest
        vertical(agg::kPaintLine);
        vertical(agg::kPaintFill);
        if (P <= 0) {
          SetShadeGradient(Surface, O, float(J), float(M), -0.2f, 0, agg::kPaintLine);
          SetShadeGradient(Surface, O, float((I + 9) * F), float((I - 9) * F), 0.1f, 0, agg::kPaintFill);
          R.SetJoinMode(agg::kJoinMiter);
        } else {
          SetShadeGradient(Surface, O, float(J), float(M), -0.1f, 0, agg::kPaintLine);
          SetShadeGradient(Surface, O, float(-4 * F), float(-16 * F), 0.2f, 0, agg::kPaintFill);
        }
        R.Render(agg::kRenderFillStroke);
        break;
    }
  } else if (style == FS_TitleBar) {
    R.RadialGradient(cx, cy, hh * std::sqrt(2.0), 0, hh != 0 ? hw / hh : 1, agg::kPaintFill);
    // At amount 1 the shade runs from 40 * F in the middle to 0 at the rim, at amount 0 from -24 *
    // F to -24 * F, an even face.
    SetShadeGradient(Surface, O, float((64 * P - 24) * F), float((P - 1) * 24 * F), 0.4f, 0, agg::kPaintFill);
    R.Render(agg::kRenderFill);
  } else {
    R.SetFillColor(O);
    R.Render(agg::kRenderFill);
  }
  // The renderer keeps its join mode between frames, and paths that set none, such as the shadow,
  // count on round joins.
  R.SetJoinMode(agg::kJoinRound);
}

// --- shapes drawn with surface pixels

namespace {

// Limits the clip to R for the life of the object.
struct TClipScope {
  TDIB& S;
  TRect Saved;
  bool Any;
  // Any is false when nothing of R lies inside the old clip. The old clip is saved before the
  // change, since the destructor has to restore exactly that.
  TClipScope(TDIB& Surface, const TRect& R) : S(Surface), Saved(Surface.ClipRect()) { Any = S.IntersectClipRect(R); }
  ~TClipScope() { S.SetClipRect(Saved); }
};

uint32_t ColorAt(uint32_t A, uint32_t B, int64_t Num, int64_t Den) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    double a = (A >> (8 * i)) & 255, b = (B >> (8 * i)) & 255;
    // Mixes alpha like the colour channels; a denominator of 0 gives A. From 0 to 100 at 3 of 11
    // gives 27.
    double v = Den != 0 ? a + (b - a) * double(Num) / double(Den) : a;
    out |= uint32_t(std::clamp(RoundEven(v), 0, 255)) << (8 * i);
  }
  return out;
}

}  // namespace

// Draws a soft-edged disc, or a ring when Inner is above 1. Edge weights come from squared
// distances, so no square root is needed per pixel: (r2 - d2) / (2 * Radius) is close to Radius -
// d near the rim. For radius 5, a pixel at distance 5 gets 0, one at 4 gets 0.9, and the middle is
// capped at 1.
void DrawDisc(TDIB& S, float CX, float CY, float Inner, float Radius, uint32_t Color, float Opacity) {
  // Written as a negated comparison so that NaN is turned away as well.
  if (!(Radius > 0) || !std::isfinite(Radius) || !std::isfinite(CX) || !std::isfinite(CY) || S.Empty()) return;
  if (!(Opacity > 0)) return;
  TRect box{int32_t(std::floor(CX - Radius)), int32_t(std::floor(CY - Radius)), int32_t(std::ceil(CX + Radius)) + 1,
            int32_t(std::ceil(CY + Radius)) + 1};
  if (!S.ClipRectTo(box)) return;
  const double r2 = double(Radius) * Radius, k = 1.0 / (2.0 * Radius);
  const bool ring = Inner > 1;
  const double ri = Inner - 1.0, ri2 = ri * ri, ki = ring ? 1.0 / (2.0 * ri) : 0;
  const double w256 = 256.0 * std::min(Opacity, 1.0f);
  for (int32_t y = box.Top; y < box.Bottom; ++y) {
    double dy = y - CY, dy2 = dy * dy;
    if (dy2 > r2 + 2 * Radius) continue;
    int32_t full = -1;  // start of a run of full weight, written as one span
    // Goes one step past the last column: with weight 0 there, a run that reaches the edge is
    // still written.
    for (int32_t x = box.Left; x <= box.Right; ++x) {
      int32_t w = 0;
      if (x < box.Right) {
        double dx = x - CX, d2 = dx * dx + dy2;
        double c = std::min(1.0, std::max(0.0, (r2 - d2) * k));
        // The inner edge fades the same way, starting one unit inside Inner.
        if (ring && c > 0) c *= std::min(1.0, std::max(0.0, (d2 - ri2) * ki));
        w = c > 0 ? RoundEven(w256 * c) : 0;
      }
      if (w >= 256) {
        if (full < 0) full = x;
        continue;
      }
      if (full >= 0) {
        // Weight 256 blends to the colour itself in either pixel mode, as FillRect does.
        S.FillRect(TRect{full, y, x, y + 1}, Color, 256);
        full = -1;
      }
      if (w > 0) S.BlendPixel(x, y, Color, w);
    }
  }
}

void RoundedGradientRect(TDIB& S, const TRect& Rc, int32_t Radius, uint32_t Top, uint32_t Bottom, int32_t Alpha,
                         bool TL, bool TR, bool BL, bool BR) {
  const int32_t w = Rc.Right - Rc.Left, h = Rc.Bottom - Rc.Top;
  if (w <= 0 || h <= 0) return;
  // Held to half the shorter side, so opposite corners cannot overlap.
  int32_t r = std::min(std::max(Radius, 0), std::min(w, h) / 2);
  S.GradientFill(TRect{Rc.Left + r, Rc.Top, Rc.Right - r, Rc.Bottom}, Top, Bottom, Alpha, 1);
  if (r == 0) return;
  // Colours of the full-height gradient at the rows where the side parts begin and end. With h =
  // 20 and r = 4 they lie at 5/21 and 17/21 of the way, so the sides match the middle column; the
  // corner discs use them too.
  uint32_t ct = ColorAt(Top, Bottom, r + 1, h + 1), cb = ColorAt(Top, Bottom, h - r + 1, h + 1);
  S.GradientFill(TRect{Rc.Left, Rc.Top + r, Rc.Right, Rc.Bottom - r}, ct, cb, Alpha, 1);
  struct {
    bool Round;
    TRect Sq;
    float CX, CY;
    uint32_t C;
  } corners[4] = {
      {TL, {Rc.Left, Rc.Top, Rc.Left + r, Rc.Top + r}, float(Rc.Left + r), float(Rc.Top + r), ct},
      {TR, {Rc.Right - r, Rc.Top, Rc.Right, Rc.Top + r}, float(Rc.Right - r - 1), float(Rc.Top + r), ct},
      {BL, {Rc.Left, Rc.Bottom - r, Rc.Left + r, Rc.Bottom}, float(Rc.Left + r), float(Rc.Bottom - r - 1), cb},
      {BR, {Rc.Right - r, Rc.Bottom - r, Rc.Right, Rc.Bottom}, float(Rc.Right - r - 1), float(Rc.Bottom - r - 1), cb}};
  for (auto& c : corners) {
    TClipScope clip(S, c.Sq);
    if (!clip.Any) continue;
    // The clip leaves a quarter of the disc. With radius r + 1 the outermost pixels, at distance r
    // from the centre, still get nearly full weight: 0.9 for r = 4.
    if (c.Round) DrawDisc(S, c.CX, c.CY, 0, float(r + 1), c.C, Alpha / 256.0f);
    else S.GradientFill(Rc, Top, Bottom, Alpha, 1);
  }
}

void RoundedFrame(TDIB& S, const TRect& Rc, int32_t Radius, int32_t Width, uint32_t Color, int32_t Alpha, bool TL,
                  bool TR, bool BL, bool BR) {
  const int32_t L = Rc.Left, T = Rc.Top, R = Rc.Right, B = Rc.Bottom;
  const int32_t s = std::min(R - L, B - T);
  if (s <= 1) {
    // Too thin to have an inside, so the whole strip is the frame.
    if (s > 0) S.FillRect(Rc, Color, Alpha);
    return;
  }
  Width = std::max(Width, 0);
  const int32_t r = std::min(std::max(Radius, 0), s / 2);
  // The larger of radius and width bounds the side strips, the smaller bounds the strips between
  // the corners. With r = 2 and Width = 5, rows 0 and 1 are filled between the corner squares,
  // rows 2 to 4 across the full width, and the sides start at row 5. As long as the frame leaves
  // an inside, these strips cover no pixel twice, which matters when Alpha is below 256.
  const int32_t mx = std::max(r, Width), mn = std::min(r, Width);
  S.FillRect(TRect{L, T + mx, std::min(R, L + Width), B - mx}, Color, Alpha);
  S.FillRect(TRect{std::max(L, R - Width), T + mx, R, B - mx}, Color, Alpha);
  S.FillRect(TRect{L + r, T, R - r, std::min(B, T + mn)}, Color, Alpha);
  if (r < Width) S.FillRect(TRect{L, T + mn, R, std::min(B, T + Width)}, Color, Alpha);
  S.FillRect(TRect{L + r, std::max(T, B - mn), R - r, B}, Color, Alpha);
  if (r < Width) S.FillRect(TRect{L, std::max(T, B - Width), R, B - mn}, Color, Alpha);
  if (r <= 0) return;
  struct {
    bool Round;
    TRect Sq;
    float CX, CY;
  } corners[4] = {{TL, {L, T, L + r, T + r}, float(L + r), float(T + r)},
                  {TR, {R - r, T, R, T + r}, float(R - r - 1), float(T + r)},
                  {BL, {L, B - r, L + r, B}, float(L + r), float(B - r - 1)},
                  {BR, {R - r, B - r, R, B}, float(R - r - 1), float(B - r - 1)}};
  for (auto& c : corners) {
    TClipScope clip(S, c.Sq);
    if (!clip.Any) continue;
    if (c.Round) {
      // A radius of 6 and a width of 2 give a ring from 5 to 7. When the width reaches the radius,
      // Inner is at most 1 and DrawDisc fills the quarter completely.
      DrawDisc(S, c.CX, c.CY, float(r + 1 - Width), float(r + 1), Color, Alpha / 256.0f);
    } else {
      // The parts of the square within Width of the rectangle's edges.
      S.FillRect(TRect{c.Sq.Left, std::max(c.Sq.Top, T), c.Sq.Right, std::min(c.Sq.Bottom, T + Width)}, Color, Alpha);
      S.FillRect(TRect{c.Sq.Left, std::max(c.Sq.Top, B - Width), c.Sq.Right, std::min(c.Sq.Bottom, B)}, Color, Alpha);
      // Leaves out the rows that the two horizontal fills have covered, so a translucent colour is
      // not blended twice there.
      int32_t y1 = std::max(c.Sq.Top, T + Width), y2 = std::min(c.Sq.Bottom, B - Width);
      S.FillRect(TRect{std::max(c.Sq.Left, L), y1, std::min(c.Sq.Right, L + Width), y2}, Color, Alpha);
      S.FillRect(TRect{std::max(c.Sq.Left, R - Width), y1, std::min(c.Sq.Right, R), y2}, Color, Alpha);
    }
  }
}

}  // namespace rz
