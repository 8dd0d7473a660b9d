// Paths and their flattening into polylines.
#include <algorithm>
#include <cmath>

#include "libs/raster/Raster.h"

namespace rz::raster {

namespace {

// A huge curve would otherwise ask for unbounded chords; past this the error bound is relaxed.
constexpr int kMaxChords = 1024;

}  // namespace

void TPath::Clear() {
  FVerbs.clear();
  FPoints.clear();
  FHasCurrent = false;
}

void TPath::CubicTo(double C1X, double C1Y, double C2X, double C2Y, double X, double Y) {
  if (!Finite(C1X) || !Finite(C1Y) || !Finite(C2X) || !Finite(C2Y) || !Finite(X) || !Finite(Y)) return;
  EnsureStart(C1X, C1Y);
  FVerbs.push_back(vCubic);
  FPoints.push_back({Limit(C1X), Limit(C1Y)});
  FPoints.push_back({Limit(C2X), Limit(C2Y)});
  FPoints.push_back({Limit(X), Limit(Y)});
  FCurrent = FPoints.back();
}

void TPath::AddRect(double X1, double Y1, double X2, double Y2) {
  MoveTo(X1, Y1);
  LineTo(X2, Y1);
  LineTo(X2, Y2);
  LineTo(X1, Y2);
  Close();
}

void TPath::AddEllipse(double CX, double CY, double RX, double RY) {
  const double k = 0.5522847498307936;  // 4/3 (sqrt(2) - 1): cubic quarter circle
  MoveTo(CX + RX, CY);
  CubicTo(CX + RX, CY + RY * k, CX + RX * k, CY + RY, CX, CY + RY);
  CubicTo(CX - RX * k, CY + RY, CX - RX, CY + RY * k, CX - RX, CY);
  CubicTo(CX - RX, CY - RY * k, CX - RX * k, CY - RY, CX, CY - RY);
  CubicTo(CX + RX * k, CY - RY, CX + RX, CY - RY * k, CX + RX, CY);
  Close();
}

bool TPath::Bounds(double& X1, double& Y1, double& X2, double& Y2) const {
  if (FPoints.empty()) return false;
  X1 = X2 = FPoints[0].X;
  Y1 = Y2 = FPoints[0].Y;
  for (const TPointD& p : FPoints) {
    X1 = std::min(X1, p.X);
    X2 = std::max(X2, p.X);
    Y1 = std::min(Y1, p.Y);
    Y2 = std::max(Y2, p.Y);
  }
  return true;
}

namespace {

double Len(double X, double Y) { return std::sqrt(X * X + Y * Y); }

int ChordCount(double D, double Factor, double Tolerance) {
  // Uniform subdivision into n chords errs by at most Factor × D / n².
  const double v = Factor * D / Tolerance;
  if (v <= 1) return 1;  // small curves (glyphs): the square root would say 1 too
  double n = std::ceil(std::sqrt(v));
  if (!(n >= 1)) return 1;
  return n > kMaxChords ? kMaxChords : static_cast<int>(n);
}

}  // namespace

TFlattener::TFlattener(const TTransform& T, double Tolerance, std::vector<TPolyline>& Out)
    : FT(T), FTolerance(Tolerance > 1e-4 ? Tolerance : 1e-4), FOut(Out) {
  // k chords or fewer while ceil(sqrt(0.25 × d / tolerance)) <= k, that is d <= 4 k² tolerance:
  // the bound on d² for each k (QuadTo keeps a margin far above rounding on both sides).
  for (int k = 1; k <= kFewChords; ++k) {
    const double d = 4.0 * k * k * FTolerance;
    FQuadBound[k] = d * d;
  }
}

void TFlattener::MoveTo(double X, double Y) {
  // Figures are reused so that their point buffers are kept between calls.
  if (FUsed == FOut.size()) FOut.emplace_back();
  FCur = &FOut[FUsed++];
  FCur->Points.clear();
  FCur->Closed = false;
  FLast = Apply(X, Y);
  FCur->Points.push_back(FLast);
}

namespace {

// double(i) / n for the chord counts curves at text sizes take: the same quotients (made by the
// compiler, correctly rounded as the division is), without a division's wait per point.
struct TChordSteps {
  double T[TFlattener::kFewChords + 1][TFlattener::kFewChords] = {};
  constexpr TChordSteps() {
    for (int n = 1; n <= TFlattener::kFewChords; ++n)
      for (int i = 0; i < n; ++i) T[n][i] = double(i) / n;
  }
};
constexpr TChordSteps kChordSteps;

}  // namespace

void TFlattener::QuadTo(double CX, double CY, double X, double Y) {
  const TPointD p0 = FLast, p1 = Apply(CX, CY), p2 = Apply(X, Y);
  const double ddx = p0.X - 2 * p1.X + p2.X, ddy = p0.Y - 2 * p1.Y + p2.Y;
  // Glyph curves take a few chords: the first count whose bound the squared second difference
  // clearly stays below is ChordCount's, without its square roots and division; near a bound,
  // and past the last, ChordCount decides.
  const double dd = ddx * ddx + ddy * ddy;
  int n = 0;
  for (int k = 1; k <= kFewChords; ++k) {
    if (dd < FQuadBound[k] * (1 - 1e-9)) {
      n = k;
      break;
    }
    if (!(dd > FQuadBound[k] * (1 + 1e-9))) break;  // too near the bound to tell
  }
  if (n == 0) n = ChordCount(Len(ddx, ddy), 0.25, FTolerance);
  const double* steps = n <= kFewChords ? kChordSteps.T[n] : nullptr;
  for (int i = 1; i < n; ++i) {
    double t = steps ? steps[i] : double(i) / n, u = 1 - t;
    FCur->Points.push_back({u * u * p0.X + 2 * u * t * p1.X + t * t * p2.X, u * u * p0.Y + 2 * u * t * p1.Y + t * t * p2.Y});
  }
  FCur->Points.push_back(p2);
  FLast = p2;
}

void TFlattener::CubicTo(double C1X, double C1Y, double C2X, double C2Y, double X, double Y) {
  const TPointD p0 = FLast, p1 = Apply(C1X, C1Y), p2 = Apply(C2X, C2Y), p3 = Apply(X, Y);
  const double d = std::max(Len(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                            Len(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
  const int n = ChordCount(d, 0.75, FTolerance);
  for (int i = 1; i < n; ++i) {
    double t = double(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    FCur->Points.push_back({a * p0.X + b * p1.X + c * p2.X + e * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + e * p3.Y});
  }
  FCur->Points.push_back(p3);
  FLast = p3;
}

void Flatten(const TPath& Path, const TTransform& T, double Tolerance, std::vector<TPolyline>& Out) {
  TFlattener f(T, Tolerance, Out);
  const auto& pts = Path.Points();
  size_t pi = 0;
  for (TPath::TVerb v : Path.Verbs()) {
    switch (v) {
      case TPath::vMove: f.MoveTo(pts[pi].X, pts[pi].Y), pi += 1; break;
      case TPath::vLine: f.LineTo(pts[pi].X, pts[pi].Y), pi += 1; break;
      case TPath::vQuad: f.QuadTo(pts[pi].X, pts[pi].Y, pts[pi + 1].X, pts[pi + 1].Y), pi += 2; break;
      case TPath::vCubic:
        f.CubicTo(pts[pi].X, pts[pi].Y, pts[pi + 1].X, pts[pi + 1].Y, pts[pi + 2].X, pts[pi + 2].Y), pi += 3;
        break;
      case TPath::vClose: f.Close(); break;
    }
  }
  f.Finish();
}

int WindingAt(const std::vector<TPolyline>& Figures, double X, double Y) {
  int w = 0;
  for (const TPolyline& f : Figures) {
    size_t n = f.Points.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      const TPointD& a = f.Points[i];
      const TPointD& b = f.Points[(i + 1) % n];
      if (a.Y <= Y) {
        if (b.Y > Y && (b.X - a.X) * (Y - a.Y) - (X - a.X) * (b.Y - a.Y) > 0) ++w;
      } else if (b.Y <= Y && (b.X - a.X) * (Y - a.Y) - (X - a.X) * (b.Y - a.Y) < 0) {
        --w;
      }
    }
  }
  return w;
}

bool PathContains(const TPath& Path, double X, double Y, double Tolerance) {
  std::vector<TPolyline> f;
  Flatten(Path, TTransform{}, Tolerance, f);
  return WindingAt(f, X, Y) != 0;
}

}  // namespace rz::raster
