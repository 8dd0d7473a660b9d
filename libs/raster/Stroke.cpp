// Stroke outlines. An open polyline becomes one polygon (left side, end cap, right side back,
// start cap); a closed one becomes two (its left side and the left side of its reverse). The
// outer side of each turn gets the join; the inner side meets at the intersection of the two
// offset lines, or passes through the vertex when the segments are too short for that. So the
// polygon is the sum of the segments' rectangles and the join wedges, all turning the same way:
// its non-zero fill is exactly the stroke.
#include <algorithm>
#include <cmath>

#include "libs/raster/Raster.h"

namespace rz::raster {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct TSide {
  double H;
  TJoin Join;
  double MiterLimit;
  double Tolerance;
  std::vector<TPointD>* Out;
  // The angle one chord of an arc of radius H may span, and its cosine less a margin far above
  // rounding: a turn whose cosine exceeds CosStep is one chord for certain.
  double Step = 0, CosStep = 2;

  TSide(double H_, TJoin Join_, double MiterLimit_, double Tolerance_, std::vector<TPointD>* Out_)
      : H(H_), Join(Join_), MiterLimit(MiterLimit_), Tolerance(Tolerance_), Out(Out_) {
    double c = 1 - Tolerance / H;
    Step = c <= -1 ? kPi : 2 * std::acos(std::max(-1.0, c));
    if (!(Step > 1e-3)) Step = 1e-3;
    if (Step < kPi / 2) CosStep = std::cos(Step) + 1e-9;
  }

  void Emit(double X, double Y) const { Out->push_back({X, Y}); }

  int ArcSteps(double Sweep) const {
    int n = static_cast<int>(std::ceil(std::fabs(Sweep) / Step));
    return std::clamp(n, 1, 256);
  }

  // Points from V + N0 × H around to V + rot(N0, Sweep) × H, end points excluded.
  void Arc(const TPointD& V, double NX, double NY, double Sweep) const {
    int n = ArcSteps(Sweep);
    for (int k = 1; k < n; ++k) {
      double a = Sweep * k / n, c = std::cos(a), s = std::sin(a);
      Emit(V.X + (NX * c - NY * s) * H, V.Y + (NX * s + NY * c) * H);
    }
  }

  // The turn at V from direction D0 (segment length L0) to D1 (length L1), on the left side.
  void Joint(const TPointD& V, double D0X, double D0Y, double L0, double D1X, double D1Y, double L1) const {
    double n0x = -D0Y, n0y = D0X, n1x = -D1Y, n1y = D1X;
    double c = D0X * D1Y - D0Y * D1X;
    double dt = D0X * D1X + D0Y * D1Y;
    if (std::fabs(c) < 1e-9 && dt > 0) {
      Emit(V.X + n0x * H, V.Y + n0y * H);
      return;
    }
    if (c > 0 && !(std::fabs(c) < 1e-9)) {
      // Inner side.
      if (1 + dt > 1e-9 && H * c / (1 + dt) <= std::min(L0, L1)) {
        double k = H / (1 + dt);
        Emit(V.X + (n0x + n1x) * k, V.Y + (n0y + n1y) * k);
      } else {
        Emit(V.X + n0x * H, V.Y + n0y * H);
        Emit(V.X, V.Y);
        Emit(V.X + n1x * H, V.Y + n1y * H);
      }
      return;
    }
    // Outer side (a reversal counts as outer on both sides).
    switch (Join) {
      case TJoin::Miter:
        if (1 + dt > 1e-12 && 2 / (1 + dt) <= MiterLimit * MiterLimit) {
          double k = H / (1 + dt);
          Emit(V.X + (n0x + n1x) * k, V.Y + (n0y + n1y) * k);
          return;
        }
        [[fallthrough]];
      case TJoin::Bevel:
        Emit(V.X + n0x * H, V.Y + n0y * H);
        Emit(V.X + n1x * H, V.Y + n1y * H);
        return;
      case TJoin::Round: {
        if (c < 0 && dt > CosStep) {
          // A turn within one chord's angle (most vertices of a flattened curve): its arc would
          // be one chord, at most the tolerance inside the circle; the meeting point of the two
          // offset lines is as far outside it and halves the edges the sweep must take.
          double k = H / (1 + dt);
          Emit(V.X + (n0x + n1x) * k, V.Y + (n0y + n1y) * k);
          return;
        }
        double sweep = std::atan2(n0x * n1y - n0y * n1x, n0x * n1x + n0y * n1y);
        if (sweep >= 0) sweep = -kPi;  // reversal: go round the outside
        Emit(V.X + n0x * H, V.Y + n0y * H);
        Arc(V, n0x, n0y, sweep);
        Emit(V.X + n1x * H, V.Y + n1y * H);
        return;
      }
    }
  }

  // Left side of P[0..N-1] (no repeated points, N >= 2).
  void Walk(const TPointD* P, size_t N, bool Closed) const {
    auto dir = [&](size_t i, double& dx, double& dy, double& len) {
      const TPointD& a = P[i];
      const TPointD& b = P[(i + 1) % N];
      dx = b.X - a.X;
      dy = b.Y - a.Y;
      len = std::sqrt(dx * dx + dy * dy);
      dx /= len;
      dy /= len;
    };
    double dx0, dy0, l0, dx1, dy1, l1;
    if (Closed) {
      dir(N - 1, dx0, dy0, l0);
      for (size_t i = 0; i < N; ++i) {
        dir(i, dx1, dy1, l1);
        Joint(P[i], dx0, dy0, l0, dx1, dy1, l1);
        dx0 = dx1, dy0 = dy1, l0 = l1;
      }
      return;
    }
    dir(0, dx0, dy0, l0);
    Emit(P[0].X - dy0 * H, P[0].Y + dx0 * H);
    for (size_t i = 1; i + 1 < N; ++i) {
      dir(i, dx1, dy1, l1);
      Joint(P[i], dx0, dy0, l0, dx1, dy1, l1);
      dx0 = dx1, dy0 = dy1, l0 = l1;
    }
    Emit(P[N - 1].X - dy0 * H, P[N - 1].Y + dx0 * H);
  }

  // From the left offset of end point E (direction D) round to its right offset.
  void Cap(TCap C, const TPointD& E, double DX, double DY) const {
    double nx = -DY, ny = DX;
    if (C == TCap::Square) {
      Emit(E.X + (nx + DX) * H, E.Y + (ny + DY) * H);
      Emit(E.X + (-nx + DX) * H, E.Y + (-ny + DY) * H);
    } else if (C == TCap::Round) {
      Arc(E, nx, ny, -kPi);
    }
  }
};

void Dedupe(const TPolyline& In, std::vector<TPointD>& Out, bool& Closed) {
  Out.clear();
  for (const TPointD& p : In.Points) {
    if (!Out.empty() && std::fabs(p.X - Out.back().X) < 1e-6 && std::fabs(p.Y - Out.back().Y) < 1e-6) continue;
    Out.push_back(p);
  }
  Closed = In.Closed;
  if (Closed && Out.size() > 1 && std::fabs(Out.front().X - Out.back().X) < 1e-6 &&
      std::fabs(Out.front().Y - Out.back().Y) < 1e-6) {
    Out.pop_back();
  }
}

}  // namespace

void StrokePolygons(const std::vector<TPolyline>& Lines, double HalfWidth, TJoin Join, TCap Cap,
                    double MiterLimit, double Tolerance, std::vector<TPolyline>& Out) {
  Out.clear();
  if (!(HalfWidth > 0) || !std::isfinite(HalfWidth)) return;
  if (!(Tolerance > 1e-4)) Tolerance = 1e-4;
  std::vector<TPointD> pts, rev;
  for (const TPolyline& line : Lines) {
    bool closed = false;
    Dedupe(line, pts, closed);
    if (pts.empty()) continue;
    if (pts.size() == 1) {
      if (Cap == TCap::Butt || closed) continue;
      TPolyline dot;
      dot.Closed = true;
      TSide s{HalfWidth, Join, MiterLimit, Tolerance, &dot.Points};
      const TPointD& c = pts[0];
      if (Cap == TCap::Square) {
        dot.Points = {{c.X - HalfWidth, c.Y - HalfWidth}, {c.X + HalfWidth, c.Y - HalfWidth},
                      {c.X + HalfWidth, c.Y + HalfWidth}, {c.X - HalfWidth, c.Y + HalfWidth}};
      } else {
        s.Emit(c.X + HalfWidth, c.Y);
        s.Arc(c, 1, 0, 2 * kPi);
      }
      Out.push_back(std::move(dot));
      continue;
    }
    rev.assign(pts.rbegin(), pts.rend());
    if (closed && pts.size() >= 2) {
      for (const std::vector<TPointD>* side : {&pts, &rev}) {
        TPolyline poly;
        poly.Closed = true;
        TSide s{HalfWidth, Join, MiterLimit, Tolerance, &poly.Points};
        s.Walk(side->data(), side->size(), true);
        Out.push_back(std::move(poly));
      }
      continue;
    }
    TPolyline poly;
    poly.Closed = true;
    TSide s{HalfWidth, Join, MiterLimit, Tolerance, &poly.Points};
    size_t n = pts.size();
    s.Walk(pts.data(), n, false);
    {
      double dx = pts[n - 1].X - pts[n - 2].X, dy = pts[n - 1].Y - pts[n - 2].Y, l = std::sqrt(dx * dx + dy * dy);
      s.Cap(Cap, pts[n - 1], dx / l, dy / l);
    }
    s.Walk(rev.data(), n, false);
    {
      double dx = rev[n - 1].X - rev[n - 2].X, dy = rev[n - 1].Y - rev[n - 2].Y, l = std::sqrt(dx * dx + dy * dy);
      s.Cap(Cap, rev[n - 1], dx / l, dy / l);
    }
    Out.push_back(std::move(poly));
  }
}

}  // namespace rz::raster
