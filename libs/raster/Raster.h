// Portable anti-aliased scanline rasteriser: paths of lines and Bézier curves, non-zero filling
// with exact area coverage, stroking, solid and gradient paints, source-over blending into
// 32-bit premultiplied buffers.
//
// Stages: a path is flattened (adaptive per curve, error below the tolerance) into polylines in
// device space, strokes become outline polygons, polygons become clipped edges, edges deposit
// signed area into a band of cells, and a prefix sum along each row yields the coverage that
// the paint composites row by row. Nothing virtual runs per pixel.
//
// Plain values and functions; no global state, no threads of its own. A TRasterizer keeps
// scratch memory between calls so that steady painting allocates nothing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rz::raster {

struct TPointD {
  double X = 0, Y = 0;
};

// A sequence of figures; a figure starts with MoveTo. Curves without a current point start at
// their first control point. Non-finite coordinates are dropped.
class TPath {
 public:
  enum TVerb : uint8_t { vMove, vLine, vQuad, vCubic, vClose };

  void Clear();
  void MoveTo(double X, double Y);
  void LineTo(double X, double Y);
  void QuadTo(double CX, double CY, double X, double Y);
  void CubicTo(double C1X, double C1Y, double C2X, double C2Y, double X, double Y);
  void Close();
  void AddRect(double X1, double Y1, double X2, double Y2);
  void AddEllipse(double CX, double CY, double RX, double RY);

  bool Empty() const { return FVerbs.empty(); }
  // Bounds of every point, control points included; false for an empty path.
  bool Bounds(double& X1, double& Y1, double& X2, double& Y2) const;
  bool HasCurrent() const { return FHasCurrent; }
  TPointD Current() const { return FCurrent; }

  const std::vector<TVerb>& Verbs() const { return FVerbs; }
  const std::vector<TPointD>& Points() const { return FPoints; }

  // Coordinates beyond this are clamped: they stay far outside any buffer, and the curve
  // estimates stay finite.
  static constexpr double kCoordLimit = 1e7;
  static double Limit(double V) { return V < -kCoordLimit ? -kCoordLimit : V > kCoordLimit ? kCoordLimit : V; }

 private:
  static bool Finite(double V) { return std::isfinite(V); }
  void EnsureStart(double X, double Y);
  std::vector<TVerb> FVerbs;
  std::vector<TPointD> FPoints;
  TPointD FCurrent, FStart;
  bool FHasCurrent = false;
};

// The figure builders are inline: font outlines call them for every point.
inline void TPath::EnsureStart(double X, double Y) {
  if (!FHasCurrent) {
    MoveTo(X, Y);
  } else if (!FVerbs.empty() && FVerbs.back() == vClose) {
    // Drawing on after a close starts a new figure at the closed figure's start.
    MoveTo(FStart.X, FStart.Y);
  }
}

inline void TPath::MoveTo(double X, double Y) {
  if (!Finite(X) || !Finite(Y)) return;
  X = Limit(X);
  Y = Limit(Y);
  if (!FVerbs.empty() && FVerbs.back() == vMove) {
    FPoints.back() = {X, Y};  // a lone MoveTo is replaced by the next one
  } else {
    FVerbs.push_back(vMove);
    FPoints.push_back({X, Y});
  }
  FCurrent = FStart = {X, Y};
  FHasCurrent = true;
}

inline void TPath::LineTo(double X, double Y) {
  if (!Finite(X) || !Finite(Y)) return;
  EnsureStart(X, Y);
  FVerbs.push_back(vLine);
  FPoints.push_back({Limit(X), Limit(Y)});
  FCurrent = FPoints.back();
}

inline void TPath::QuadTo(double CX, double CY, double X, double Y) {
  if (!Finite(CX) || !Finite(CY) || !Finite(X) || !Finite(Y)) return;
  EnsureStart(CX, CY);
  FVerbs.push_back(vQuad);
  FPoints.push_back({Limit(CX), Limit(CY)});
  FPoints.push_back({Limit(X), Limit(Y)});
  FCurrent = FPoints.back();
}

inline void TPath::Close() {
  if (!FHasCurrent || FVerbs.empty() || FVerbs.back() == vClose) return;
  FVerbs.push_back(vClose);
  FCurrent = FStart;
}

// Device = path × Scale + Translate (a negative ScaleY flips font outlines).
struct TTransform {
  double ScaleX = 1, ScaleY = 1, TX = 0, TY = 0;
};

// Flattened figures in device space.
struct TPolyline {
  std::vector<TPointD> Points;
  bool Closed = false;
};
// Curves become chords whose distance from the curve stays below Tolerance (device pixels);
// a curve gets at most 1024 chords, so a huge one is coarser rather than unbounded.
void Flatten(const TPath& Path, const TTransform& T, double Tolerance, std::vector<TPolyline>& Out);

// Flatten step by step, for callers whose figures come point by point (glyph outlines) and need
// no TPath: the same steps give Flatten's polylines. Every figure starts with MoveTo; points are
// finite and untransformed. Out's figures are reused; Finish drops those not refilled.
class TFlattener {
 public:
  TFlattener(const TTransform& T, double Tolerance, std::vector<TPolyline>& Out);
  void MoveTo(double X, double Y);
  void LineTo(double X, double Y) {
    FLast = Apply(X, Y);
    if (FCur) FCur->Points.push_back(FLast);
  }
  void QuadTo(double CX, double CY, double X, double Y);
  void CubicTo(double C1X, double C1Y, double C2X, double C2Y, double X, double Y);
  void Close() {
    if (!FCur) return;
    FCur->Closed = true;
    FLast = FCur->Points.front();
  }
  // KeepSpare leaves the figures past the last one empty instead of dropping them, so their
  // buffers stay for the next use (the rasteriser skips empty figures).
  void Finish(bool KeepSpare = false) {
    if (!KeepSpare) {
      FOut.resize(FUsed);
      return;
    }
    for (size_t i = FUsed; i < FOut.size(); ++i) FOut[i].Points.clear(), FOut[i].Closed = false;
  }

  static constexpr int kFewChords = 16;  // chord counts QuadTo finds without a square root

 private:
  TPointD Apply(double X, double Y) const { return {X * FT.ScaleX + FT.TX, Y * FT.ScaleY + FT.TY}; }
  TTransform FT;
  double FTolerance, FQuadBound[kFewChords + 1];
  std::vector<TPolyline>& FOut;
  size_t FUsed = 0;
  TPolyline* FCur = nullptr;
  TPointD FLast{};
};

enum class TJoin : uint8_t { Miter, Bevel, Round };
enum class TCap : uint8_t { Butt, Square, Round };

// Width and Extent in device pixels. A plain line has Extent = Width + 1/sqrt(2) and is the
// exact-area outline of the given width. A larger Extent adds a soft edge: each side gains
// (Extent - Width - 1/sqrt(2)) / 2 over which coverage falls linearly to zero (a core of
// negative width makes a fainter line). A negative Extent fills the inside of the path shrunk
// by |Width| / 2 instead of stroking.
struct TStrokeStyle {
  double Width = 1;
  double Extent = 1.70710678118;
  TJoin Join = TJoin::Round;
  TCap Cap = TCap::Butt;
  double MiterLimit = 4;
};
constexpr double kPlainExtent = 0.70710678118;

// The outline polygons of the stroke of half-width HalfWidth (an open figure gives one, a closed
// figure two); their non-zero fill is the stroke.
void StrokePolygons(const std::vector<TPolyline>& Lines, double HalfWidth, TJoin Join, TCap Cap,
                    double MiterLimit, double Tolerance, std::vector<TPolyline>& Out);

// A 32-bit premultiplied BGRA buffer (pixel value 0xAARRGGBB). Stride may be negative.
struct TImage {
  uint8_t* Pixels = nullptr;
  int32_t Width = 0, Height = 0;
  ptrdiff_t Stride = 0;
  bool Valid() const { return Pixels && Width > 0 && Height > 0; }
};

// Integer box in device pixels, right and bottom exclusive.
struct TBox {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool Empty() const { return X2 <= X1 || Y2 <= Y1; }
};

enum class TPaintKind : uint8_t { Solid, Linear, Radial };

// Colours are 0xAARRGGBB with straight (not premultiplied) alpha. Gradients map a table of 256
// colours: linear from (X1, Y1) (entry 0) to (X2, Y2) (entry 255), radial from the centre
// (entry 0) to the ellipse of radii RX, RY (entry 255); outside that range the end entries repeat.
// Table entries are premultiplied. Gradient geometry is in device space.
struct TPaint {
  TPaintKind Kind = TPaintKind::Solid;
  uint32_t Color = 0xFF000000u;
  uint32_t Table[256] = {};
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // linear
  double CX = 0, CY = 0, RX = 1, RY = 1;  // radial
};

// Premultiplies a straight 0xAARRGGBB colour (rounded to nearest).
uint32_t Premultiply(uint32_t Straight);

// Reusable rasterising state. Fill and Stroke clip to Clip ∩ the image.
class TRasterizer {
 public:
  TRasterizer();
  ~TRasterizer();
  TRasterizer(const TRasterizer&) = delete;
  TRasterizer& operator=(const TRasterizer&) = delete;

  void Fill(const TImage& Img, const TBox& Clip, const std::vector<TPolyline>& Figures, const TPaint& Paint);
  void Stroke(const TImage& Img, const TBox& Clip, const std::vector<TPolyline>& Figures,
              const TStrokeStyle& Style, const TPaint& Paint, double Tolerance);
  // Fill with every edge through the general clipping: the reference that figures lying inside
  // the region, whose edges skip it, are checked against (same pixels).
  void FillReference(const TImage& Img, const TBox& Clip, const std::vector<TPolyline>& Figures,
                     const TPaint& Paint);
  // 8-bit coverage (0..255) of the filled figures into Mask (Width × Height, rows Stride apart);
  // the mask is overwritten, pixels outside the figures become 0.
  // Simple is the caller's word that no two edges cross or touch, apart from consecutive edges
  // at their shared point, with room to spare over float rounding (glyph outlines whose contours
  // are checked once): the crossing search, which would find nothing, is skipped.
  void FillMask(uint8_t* Mask, int32_t Width, int32_t Height, ptrdiff_t Stride,
                const std::vector<TPolyline>& Figures, bool Simple = false);
  // FillMask through the general banded sweep only: the reference the mask's own path for
  // figures inside it is checked against (same pixels).
  void FillMaskReference(uint8_t* Mask, int32_t Width, int32_t Height, ptrdiff_t Stride,
                         const std::vector<TPolyline>& Figures);

  // The rows (1) of a Width × Height region that the crossing search marks for redoing, for the
  // figures' edges; Sweep takes its sorted sweep whatever the number of edge chains, the
  // reference its pairwise pass for few chains is checked against (same rows).
  void CrossingRows(int32_t Width, int32_t Height, const std::vector<TPolyline>& Figures, bool Sweep,
                    std::vector<uint8_t>& Rows);

  struct TImpl;

 private:
  TImpl* FImpl;
};

// Non-zero winding of the filled figures at (X, Y); figures are implicitly closed.
int WindingAt(const std::vector<TPolyline>& Figures, double X, double Y);

// --- conveniences over a TPath

// Coverage mask of a path (glyph outlines): device = path × scale + translation of T.
void RasterizeMask(const TPath& Path, const TTransform& T, uint8_t* Mask, int32_t Width, int32_t Height,
                   ptrdiff_t Stride, double Tolerance = 0.01);
void FillPath(const TImage& Img, const TBox& Clip, const TPath& Path, const TTransform& T, const TPaint& Paint,
              double Tolerance = 0.01);
void StrokePath(const TImage& Img, const TBox& Clip, const TPath& Path, const TTransform& T,
                const TStrokeStyle& Style, const TPaint& Paint, double Tolerance = 0.01);
bool PathContains(const TPath& Path, double X, double Y, double Tolerance = 0.01);

}  // namespace rz::raster
