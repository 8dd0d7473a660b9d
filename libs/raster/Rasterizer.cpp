// Coverage accumulation and compositing.
//
// Each edge adds, to the cells of every row it crosses, the signed area it leaves to its right
// within that row; a prefix sum along the row then gives each pixel's exact covered area
// (winding-weighted). The non-zero rule takes min(1, |sum|), which holds where a pixel sees one
// sign of winding up to 1; rows where the sum exceeds 1 or two edges cross are redone by
// sub-rows. Rows are processed in bands of bounded size so memory stays small whatever the clip.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "libs/raster/Blend.h"
#include "libs/raster/Raster.h"

namespace rz::raster {

namespace {

struct TEdge {
  float X0, Y0, X1, Y1;  // region coordinates
};

// Cells per band (floats): small enough to stay in cache.
constexpr int kBandCells = 1 << 16;

using blend::Mul255;
using blend::Over;
using blend::ScalePixel;

}  // namespace

uint32_t Premultiply(uint32_t C) {
  uint32_t a = C >> 24;
  if (a == 255) return C;
  return (a << 24) | (Mul255((C >> 16) & 255, a) << 16) | (Mul255((C >> 8) & 255, a) << 8) | Mul255(C & 255, a);
}

struct TRasterizer::TImpl {
  // Region: the box being rendered, in device pixels.
  int32_t RX = 0, RY = 0, RW = 0, RH = 0;
  std::vector<TEdge> Edges[2];
  std::vector<float> Acc;
  std::vector<float> CovF;
  std::vector<int32_t> RowMin, RowMax;
  std::vector<uint8_t> Cov, CovBand, Over, Cross;
  std::vector<int32_t> RowMaxSaved, Lo, Hi;
  std::vector<uint32_t> Colors;
  std::vector<TPolyline> Strokes;

  void SetRegion(const TBox& B) {
    RX = B.X1;
    RY = B.Y1;
    RW = B.X2 - B.X1;
    RH = B.Y2 - B.Y1;
  }

  // Clips one edge to the region: rows outside vanish, parts left of it run down its left
  // side (they still add winding), parts right of it vanish (they add nothing to its pixels).
  void AddEdge(std::vector<TEdge>& Out, double X0, double Y0, double X1, double Y1) const {
    X0 -= RX, X1 -= RX, Y0 -= RY, Y1 -= RY;
    if (Y0 == Y1 || !std::isfinite(X0 + X1 + Y0 + Y1)) return;
    const double h = RH, w = RW;
    if ((Y0 <= 0 && Y1 <= 0) || (Y0 >= h && Y1 >= h)) return;
    if (X0 >= w && X1 >= w) return;
    auto xAt = [&](double y) { return X0 + (X1 - X0) * (y - Y0) / (Y1 - Y0); };
    // Vertical clip.
    double ya = Y0, yb = Y1, xa = X0, xb = X1;
    if (ya > yb) std::swap(ya, yb), std::swap(xa, xb);
    if (ya < 0) xa = xAt(0), ya = 0;
    if (yb > h) xb = xAt(h), yb = h;
    bool down = Y1 > Y0;
    auto push = [&](double x0, double y0, double x1, double y1) {
      if (y0 == y1) return;
      if (down) {
        Out.push_back({float(x0), float(y0), float(x1), float(y1)});
      } else {
        Out.push_back({float(x1), float(y1), float(x0), float(y0)});
      }
    };
    auto yAtX = [&](double x) { return ya + (yb - ya) * (x - xa) / (xb - xa); };
    // Horizontal clip: split where the edge crosses the left and right sides.
    double pts[4][2];
    int n = 0;
    pts[n][0] = xa, pts[n][1] = ya, ++n;
    double cuts[2];
    int nc = 0;
    if ((xa < 0) != (xb < 0) && xa != xb) cuts[nc++] = yAtX(0);
    if ((xa > w) != (xb > w) && xa != xb) cuts[nc++] = yAtX(w);
    if (nc == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
    for (int i = 0; i < nc; ++i) {
      double y = std::clamp(cuts[i], ya, yb);
      pts[n][0] = xa + (xb - xa) * (y - ya) / (yb - ya), pts[n][1] = y, ++n;
    }
    pts[n][0] = xb, pts[n][1] = yb, ++n;
    for (int i = 0; i + 1 < n; ++i) {
      double x0 = pts[i][0], y0 = pts[i][1], x1 = pts[i + 1][0], y1 = pts[i + 1][1];
      double mx = (x0 + x1) * 0.5;
      if (mx >= w) continue;
      if (mx <= 0) {
        push(0, y0, 0, y1);
      } else {
        push(std::clamp(x0, 0.0, w), y0, std::clamp(x1, 0.0, w), y1);
      }
    }
  }

  // Edges of the figures; a figure lying inside the region takes AddEdge's result without its
  // clipping (the same edges), unless Reference asks for AddEdge throughout.
  void AddFigures(std::vector<TEdge>& Out, const std::vector<TPolyline>& Figures, bool Reference = false) const {
    const double w = RW, h = RH;
    for (const TPolyline& f : Figures) {
      size_t n = f.Points.size();
      if (n < 2) continue;
      const TPointD* p = f.Points.data();
      bool inside = !Reference;
      for (size_t i = 0; inside && i < n; ++i) {
        const double x = p[i].X - RX, y = p[i].Y - RY;
        inside = x >= 0 && x <= w && y >= 0 && y <= h;
      }
      if (inside) {
        for (size_t i = 0; i < n; ++i) {
          const TPointD& a = p[i];
          const TPointD& b = p[i + 1 < n ? i + 1 : 0];
          const double x0 = a.X - RX, y0 = a.Y - RY, x1 = b.X - RX, y1 = b.Y - RY;
          if (y0 == y1) continue;
          const double mx = (x0 + x1) * 0.5;
          if (mx >= w) continue;
          Out.push_back(mx <= 0 ? TEdge{0, float(y0), 0, float(y1)} : TEdge{float(x0), float(y0), float(x1), float(y1)});
        }
        continue;
      }
      for (size_t i = 0; i < n; ++i) {
        const TPointD& a = f.Points[i];
        const TPointD& b = f.Points[i + 1 < n ? i + 1 : 0];
        AddEdge(Out, a.X, a.Y, b.X, b.Y);
      }
    }
  }

  static int32_t CeilNonNeg(float V) {
    int32_t i = int32_t(V);
    return i + (float(i) < V);
  }

  // Deposits the part of E that lies in rows [Top, Top + Rows) into the band's cells.
  void Accumulate(const TEdge& E, int32_t Top, int32_t Rows, int32_t Stride) {
    Accumulate(E, Top, Rows, Stride, Acc.data(), RowMin.data(), RowMax.data());
  }
  void Accumulate(const TEdge& E, int32_t Top, int32_t Rows, int32_t Stride, float* Cells, int32_t* RMin,
                  int32_t* RMax) {
    float dir = 1;
    float x0 = E.X0, y0 = E.Y0, x1 = E.X1, y1 = E.Y1;
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1), dir = -1;
    float ys = std::max(y0, float(Top)), ye = std::min(y1, float(Top + Rows));
    if (!(ys < ye)) return;
    float dxdy = (x1 - x0) / (y1 - y0);
    float x = std::clamp(x0 + (ys - y0) * dxdy, 0.0f, float(RW));
    // Every coordinate here is non-negative: floor and ceil by integer conversion.
    int32_t yi0 = int32_t(ys), yi1 = CeilNonNeg(ye);
    const float maxX = float(RW);
    // A vertical edge leaves the same two areas in every whole row after its first: those
    // computed once, as the general step would (x no longer moves).
    const bool vertical = dxdy == 0.0f;
    int32_t vxi = 0;
    float vA = 0, vB = 0;
    for (int32_t y = yi0; y < yi1; ++y) {
      float dy = std::min(float(y + 1), ye) - std::max(float(y), ys);
      if (vertical && y > yi0 && dy == 1.0f) {
        int32_t r = y - Top;
        float* row = Cells + size_t(r) * Stride;
        row[vxi] += vA;
        row[vxi + 1] += vB;
        RMin[r] = std::min(RMin[r], vxi);
        RMax[r] = std::max(RMax[r], vxi + 1);
        continue;
      }
      float xnext = x + dxdy * dy;
      xnext = std::clamp(xnext, 0.0f, maxX);
      float d = dy * dir;
      float xa = x < xnext ? x : xnext, xb = x < xnext ? xnext : x;
      int32_t xai = int32_t(xa);
      float xaf = float(xai);
      int32_t xbi = CeilNonNeg(xb);
      float xbc = float(xbi);
      int32_t r = y - Top;
      float* row = Cells + size_t(r) * Stride;
      if (xbi <= xai + 1) {
        float xmf = 0.5f * (x + xnext) - xaf;
        row[xai] += d - d * xmf;
        row[xai + 1] += d * xmf;
        RMin[r] = std::min(RMin[r], xai);
        RMax[r] = std::max(RMax[r], xai + 1);
      } else {
        float s = 1.0f / (xb - xa);
        float x0f = xa - xaf;
        float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
        float x1f = xb - xbc + 1;
        float am = 0.5f * s * x1f * x1f;
        row[xai] += d * a0;
        if (xbi == xai + 2) {
          row[xai + 1] += d * (1 - a0 - am);
        } else {
          float a1 = s * (1.5f - x0f);
          row[xai + 1] += d * (a1 - a0);
          float ds = d * s;
          for (int32_t xi = xai + 2; xi < xbi - 1; ++xi) row[xi] += ds;
          float a2 = a1 + float(xbi - xai - 3) * s;
          row[xbi - 1] += d * (1 - a2 - am);
        }
        row[xbi] += d * am;
        RMin[r] = std::min(RMin[r], xai);
        RMax[r] = std::max(RMax[r], xbi);
      }
      x = xnext;
      if (vertical && y == yi0) {
        const float xaf1 = float(int32_t(x));
        const float xmf = 0.5f * (x + x) - xaf1;
        vxi = int32_t(xaf1);
        vA = dir - dir * xmf;
        vB = dir * xmf;
      }
    }
  }

  // --- Rows where two edges cross.
  //
  // Near a crossing the regions on either side of an edge can have windings of opposite signs
  // (a figure turned inside out) or one above 1, and where both edges pass through one pixel
  // the signed areas cancel or add up: the row's sums show nothing wrong. Such rows are marked
  // and redone like rows whose winding exceeds 1: the rows within the crossing's reach, where the
  // two edges are less than a pixel apart, and one more on each side.
  // Edges run in monotone chains (each edge starts where the one before it ended, in the same
  // vertical and horizontal directions): a chain cannot cross itself, and its bounds are tight,
  // so only chains whose bounds overlap are compared, edge against edge where their rows do.
  struct TChain {
    uint32_t First, Last;  // edges [First, Last], in the order they were added
    float YLo, YHi, XLo, XHi;
    bool Up;
    int8_t Dx;  // the chain runs monotone in x too (0: vertical so far)
  };
  std::vector<TChain> Chains;
  std::vector<uint32_t> ChainOrder, ChainActive;

  static constexpr uint64_t CrossingBudget(uint64_t Edges) { return 64 * Edges + 65536; }

  // Up to this many chains are compared pair by pair, without the sort and the list of active
  // chains (a glyph has some ten to thirty): the same pairs as the sweep, in the same roles.
  static constexpr size_t kPairwiseChains = 64;

  // Marks Rows[y] (region rows, RH of them) for every crossing of Edges; false when none.
  // Sweep takes the sorted sweep whatever the count (the reference the pairwise pass is held to).
  bool MarkCrossings(const std::vector<TEdge>& E, uint8_t* Rows, bool Sweep = false) {
    Chains.clear();
    TChain* c = nullptr;
    for (uint32_t i = 0, n = uint32_t(E.size()); i < n; ++i) {
      const TEdge& e = E[i];
      // Parts left of the region run down its left side; they meet each other there and add
      // only winding.
      if (e.X0 == 0.0f && e.X1 == 0.0f) continue;
      const bool up = e.Y1 < e.Y0;
      const int8_t dx = e.X1 > e.X0 ? 1 : e.X1 < e.X0 ? -1 : 0;
      const float yLo = up ? e.Y1 : e.Y0, yHi = up ? e.Y0 : e.Y1;
      const float xLo = std::min(e.X0, e.X1), xHi = std::max(e.X0, e.X1);
      if (c && c->Last + 1 == i && c->Up == up && (dx == 0 || c->Dx == 0 || dx == c->Dx) && E[i - 1].X1 == e.X0 &&
          E[i - 1].Y1 == e.Y0) {
        c->Last = i;
        if (dx) c->Dx = dx;
        c->YLo = std::min(c->YLo, yLo), c->YHi = std::max(c->YHi, yHi);
        c->XLo = std::min(c->XLo, xLo), c->XHi = std::max(c->XHi, xHi);
        continue;
      }
      Chains.push_back({i, i, yLo, yHi, xLo, xHi, up, dx});
      c = &Chains.back();
    }
    const size_t nc = Chains.size();
    if (nc < 2) return false;
    bool any = false;
    size_t work = 0;
    if (nc <= kPairwiseChains && !Sweep) {
      // The sweep's budget cannot run out here: its work stays below nc² + nc × edges.
      const TChain* ch = Chains.data();
      for (size_t i = 0; i + 1 < nc; ++i) {
        const TChain& a = ch[i];
        for (size_t j = i + 1; j < nc; ++j) {
          const TChain& b = ch[j];
          // Rows overlapping, and bounds that do more than touch (see below).
          if (!(b.YLo < a.YHi && a.YLo < b.YHi && b.XLo < a.XHi && a.XLo < b.XHi)) continue;
          // The sweep's roles: the chain that starts higher, or was added first, leads.
          any |= b.YLo < a.YLo ? CrossChains(E, b, a, Rows, work) : CrossChains(E, a, b, Rows, work);
        }
      }
      return any;
    }
    ChainOrder.resize(nc);
    for (uint32_t i = 0; i < ChainOrder.size(); ++i) ChainOrder[i] = i;
    // Ties in order of addition, so the roles do not depend on the sort.
    std::sort(ChainOrder.begin(), ChainOrder.end(), [&](uint32_t a, uint32_t b) {
      return Chains[a].YLo < Chains[b].YLo || (Chains[a].YLo == Chains[b].YLo && a < b);
    });
    ChainActive.clear();
    // Tangles of many short chains (a scribble, a hostile outline) would cost the square of
    // their size: past a budget linear in the edges every row is redone instead, as their
    // overlaps mostly ask anyway.
    const size_t budget = CrossingBudget(E.size());
    for (uint32_t ci : ChainOrder) {
      const TChain& c = Chains[ci];
      size_t k = 0;
      for (uint32_t ai : ChainActive) {
        const TChain& a = Chains[ai];
        if (a.YHi <= c.YLo) continue;  // ended above this chain, and above every later one
        ChainActive[k++] = ai;
        ++work;
        // Bounds that only touch meet at a shared end (a crossing exactly on the line between
        // them covers no area).
        if (a.XHi <= c.XLo || a.XLo >= c.XHi) continue;
        any |= CrossChains(E, a, c, Rows, work);
      }
      if (work > budget) {
        std::memset(Rows, 1, size_t(RH));
        return true;
      }
      ChainActive.resize(k);
      ChainActive.push_back(ci);
    }
    return any;
  }

  // The edges of two chains whose rows overlap, walked downwards together.
  bool CrossChains(const std::vector<TEdge>& E, const TChain& A, const TChain& B, uint8_t* Rows, size_t& Work) const {
    const uint32_t na = A.Last - A.First + 1, nb = B.Last - B.First + 1;
    // A rising chain is walked from its last edge; its edges' tops are their ends.
    const TEdge* pa = E.data() + (A.Up ? A.Last : A.First);
    const TEdge* pb = E.data() + (B.Up ? B.Last : B.First);
    const ptrdiff_t sa = A.Up ? -1 : 1, sb = B.Up ? -1 : 1;
    bool any = false;
    for (uint32_t i = 0, j = 0; i < na && j < nb;) {
      const TEdge& p = pa[sa * ptrdiff_t(i)];
      const TEdge& q = pb[sb * ptrdiff_t(j)];
      const float pLo = A.Up ? p.Y1 : p.Y0, pHi = A.Up ? p.Y0 : p.Y1;
      const float qLo = B.Up ? q.Y1 : q.Y0, qHi = B.Up ? q.Y0 : q.Y1;
      if (pLo < qHi && qLo < pHi && std::max(p.X0, p.X1) >= std::min(q.X0, q.X1) &&
          std::max(q.X0, q.X1) >= std::min(p.X0, p.X1))
        any |= MarkCrossing(p, q, Rows);
      if (pHi < qHi) ++i;
      else ++j;
    }
    Work += na + nb;
    return any;
  }

  // A crossing of two edges, or one's end on the other's inside; ends meeting ends (the joins
  // of a figure) and edges along one line do not count.
  bool MarkCrossing(const TEdge& P, const TEdge& Q, uint8_t* Rows) const {
    auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
      return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    const double d1 = orient(Q.X0, Q.Y0, Q.X1, Q.Y1, P.X0, P.Y0), d2 = orient(Q.X0, Q.Y0, Q.X1, Q.Y1, P.X1, P.Y1);
    const double d3 = orient(P.X0, P.Y0, P.X1, P.Y1, Q.X0, Q.Y0), d4 = orient(P.X0, P.Y0, P.X1, P.Y1, Q.X1, Q.Y1);
    const bool pStraddles = (d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0);
    const bool qStraddles = (d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0);
    if (!((pStraddles && d3 * d4 <= 0) || (qStraddles && d1 * d2 <= 0))) return false;
    // Where: along P when Q's line cuts it, else P's end on Q.
    const double t = pStraddles ? d1 / (d1 - d2) : d1 == 0 ? 0.0 : 1.0;
    const double y = P.Y0 + (double(P.Y1) - P.Y0) * t;
    // Rows where the two are within a pixel of each other (x apart by g per row).
    const double g = std::fabs((double(P.X1) - P.X0) / (double(P.Y1) - P.Y0) - (double(Q.X1) - Q.X0) / (double(Q.Y1) - Q.Y0));
    const double reach = g > 1e-6 ? 1.0 / g : 1e9;
    const double lo = std::max({y - reach, double(std::min(P.Y0, P.Y1)), double(std::min(Q.Y0, Q.Y1))});
    const double hi = std::min({y + reach, double(std::max(P.Y0, P.Y1)), double(std::max(Q.Y0, Q.Y1))});
    const int32_t r0 = std::max<int32_t>(0, int32_t(std::floor(lo)) - 1);
    const int32_t r1 = std::min<int32_t>(RH - 1, int32_t(std::floor(hi)) + 1);
    for (int32_t r = r0; r <= r1; ++r) Rows[r] = 1;
    return r0 <= r1;
  }

  // Where the winding exceeds 1 somewhere in a row, summed areas would count overlapping parts
  // twice in partly covered pixels. Such rows are redone by sub-rows: each samples its edges at
  // its middle and applies the non-zero rule to exact horizontal spans.
  static constexpr int kSubRows = 16;
  struct TCrossing {
    float X;
    int Dir;
  };
  std::vector<float> RowOut;
  std::vector<TEdge> RowEdges, BandEdges;
  std::vector<TCrossing> Crossings;

  void AddSpan(float XA, float XB, float W) {
    XA = std::max(XA, 0.0f);
    XB = std::min(XB, float(RW));
    if (!(XB > XA)) return;
    int32_t p0 = int32_t(XA), p1 = std::min(int32_t(std::ceil(XB)) - 1, RW - 1);
    if (p0 >= p1) {
      RowOut[p0] += W * (XB - XA);
      return;
    }
    RowOut[p0] += W * (float(p0 + 1) - XA);
    for (int32_t p = p0 + 1; p < p1; ++p) RowOut[p] += W;
    RowOut[p1] += W * (XB - float(p1));
  }

  // Non-zero coverage of row Y (region coordinates) of Edges into RowOut, whose cells up to
  // column B (the row's last touched cell) or to the region's end are set; returns the end.
  int32_t RefineRow(const std::vector<TEdge>& Edges, int32_t Y, int32_t B) {
    RowOut.assign(size_t(RW + 2), 0.0f);
    RowEdges.clear();
    const float y0 = float(Y), y1 = float(Y + 1);
    for (const TEdge& e : Edges) {
      if (std::max(e.Y0, e.Y1) <= y0 || std::min(e.Y0, e.Y1) >= y1) continue;
      RowEdges.push_back(e);
    }
    int32_t last = std::min(B, RW - 1) + 1;
    const float w = 1.0f / kSubRows;
    for (int k = 0; k < kSubRows; ++k) {
      const float yk = y0 + (k + 0.5f) * w;
      Crossings.clear();
      for (const TEdge& e : RowEdges) {
        float lo = std::min(e.Y0, e.Y1), hi = std::max(e.Y0, e.Y1);
        if (yk < lo || yk >= hi) continue;
        float x = e.X0 + (e.X1 - e.X0) * (yk - e.Y0) / (e.Y1 - e.Y0);
        Crossings.push_back({x, e.Y1 > e.Y0 ? 1 : -1});
      }
      std::sort(Crossings.begin(), Crossings.end(), [](const TCrossing& P, const TCrossing& Q) { return P.X < Q.X; });
      int wind = 0;
      float start = 0;
      for (const TCrossing& c : Crossings) {
        int before = wind;
        wind += c.Dir;
        if (before == 0 && wind != 0) start = c.X;
        else if (before != 0 && wind == 0) AddSpan(start, c.X, w);
      }
      if (wind != 0) {
        AddSpan(start, float(RW), w);
        last = RW;
      }
    }
    return last;
  }

  // --- Masks of figures lying inside the mask (glyph outlines).
  //
  // The same arithmetic as AddFigures, Accumulate and Sweep in the same order, so the pixels
  // are the same; what goes is what only the general case needs: clipping, bands, the coverage
  // band and its copy, and floor and ceil (all values here are non-negative).
  static constexpr int32_t kInsideMaxWidth = 1 << 20;

  // The edges of Figures when every point lies inside the region (AddFigures' edges), with the
  // edges' vertical extent; false otherwise (Out then holds some of them).
  bool AddInsideFigures(std::vector<TEdge>& Out, const std::vector<TPolyline>& Figures, float& YMin,
                        float& YMax) const {
    const double w = RW, h = RH;
    float ymin = float(RH), ymax = 0;
    for (const TPolyline& f : Figures) {
      const size_t n = f.Points.size();
      if (n < 2) continue;
      const TPointD* p = f.Points.data();
      for (size_t i = 0; i < n; ++i) {
        const TPointD& a = p[i];
        if (!(a.X >= 0 && a.X <= w && a.Y >= 0 && a.Y <= h)) return false;
        const TPointD& b = p[i + 1 < n ? i + 1 : 0];
        if (a.Y == b.Y) continue;
        const double mx = (a.X + b.X) * 0.5;
        if (mx >= w) continue;
        TEdge e = mx <= 0 ? TEdge{0, float(a.Y), 0, float(b.Y)} : TEdge{float(a.X), float(a.Y), float(b.X), float(b.Y)};
        ymin = std::min(ymin, std::min(e.Y0, e.Y1));
        ymax = std::max(ymax, std::max(e.Y0, e.Y1));
        Out.push_back(e);
      }
    }
    YMin = ymin;
    YMax = ymax;
    return true;
  }

  // Accumulate for an edge inside the region whose rows all lie in [Top, Top + Rows): the cells'
  // areas, or (Spans) only the span of cells each row's part touches, which rows being redone need.
  template <bool Spans>
  void AccumulateInside(const TEdge& E, int32_t Top, int32_t Rows, int32_t Stride, float* Cells, int32_t* RMin,
                        int32_t* RMax) const {
    float dir = 1;
    float x0 = E.X0, y0 = E.Y0, x1 = E.X1, y1 = E.Y1;
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1), dir = -1;
    const float ys = std::max(y0, float(Top)), ye = std::min(y1, float(Top + Rows));
    if (!(ys < ye)) return;
    const float dxdy = (x1 - x0) / (y1 - y0);
    const float maxX = float(RW);
    float x = std::clamp(x0 + (ys - y0) * dxdy, 0.0f, maxX);
    const int32_t yi0 = int32_t(ys), yi1 = CeilNonNeg(ye);
    float* row = Cells + size_t(yi0 - Top) * Stride;
    for (int32_t y = yi0; y < yi1; ++y, row += Stride) {
      const float dy = std::min(float(y + 1), ye) - std::max(float(y), ys);
      const float xnext = std::clamp(x + dxdy * dy, 0.0f, maxX);
      const float d = dy * dir;
      const float xa = x < xnext ? x : xnext, xb = x < xnext ? xnext : x;
      const int32_t xai = int32_t(xa);
      const float xaf = float(xai);
      const int32_t xbi = CeilNonNeg(xb);
      if constexpr (Spans) {
        const int32_t r = y - Top;
        RMin[r] = std::min(RMin[r], xai);
        RMax[r] = std::max(RMax[r], std::max(xbi, xai + 1));
      } else if (xbi <= xai + 1) {
        const float xmf = 0.5f * (x + xnext) - xaf;
        row[xai] += d - d * xmf;
        row[xai + 1] += d * xmf;
      } else {
        const float xbc = float(xbi);
        const float s = 1.0f / (xb - xa);
        const float x0f = xa - xaf;
        const float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
        const float x1f = xb - xbc + 1;
        const float am = 0.5f * s * x1f * x1f;
        row[xai] += d * a0;
        if (xbi == xai + 2) {
          row[xai + 1] += d * (1 - a0 - am);
        } else {
          const float a1 = s * (1.5f - x0f);
          row[xai + 1] += d * (a1 - a0);
          const float ds = d * s;
          for (int32_t xi = xai + 2; xi < xbi - 1; ++xi) row[xi] += ds;
          const float a2 = a1 + float(xbi - xai - 3) * s;
          row[xbi - 1] += d * (1 - a2 - am);
        }
        row[xbi] += d * am;
      }
      x = xnext;
    }
  }

  // Row R's running sum from column X on, starting from S and Peak: coverage into M, cells
  // left zero; whether the winding went over 1.
  static bool SumRowFrom(float* Row, int32_t X, int32_t Width, uint8_t* M, float S, float Peak) {
    for (; X < Width; ++X) {
      S += Row[X];
      Row[X] = 0;
      const float as = std::fabs(S);
      Peak = std::max(Peak, as);
      M[X] = uint8_t(std::min(as, 1.0f) * 255.0f + 0.5f);
    }
    Row[Width] = Row[Width + 1] = 0;
    return Peak > 1.001f;
  }

  // The running sums of Rows rows of cells into the mask rows, OverRows[r] set where the winding
  // went over 1; whether any did. With SSE2 four rows go at once, one row per lane: each lane
  // adds its row's cells in the scalar order, so the sums and bytes are the scalar ones.
  bool SumRows(float* Cells, int32_t Stride, int32_t Rows, uint8_t* Mask, ptrdiff_t MaskStride, uint8_t* OverRows) const {
    bool any = false;
    int32_t r = 0;
#if defined(__SSE2__)
    const int32_t w4 = RW & ~3;
    const __m128 one = _mm_set1_ps(1.0f), k255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    for (; r + 4 <= Rows; r += 4) {
      float* c0 = Cells + size_t(r) * Stride;
      float* c1 = c0 + Stride;
      float* c2 = c1 + Stride;
      float* c3 = c2 + Stride;
      uint8_t* m0 = Mask + r * MaskStride;
      uint8_t* m1 = m0 + MaskStride;
      uint8_t* m2 = m1 + MaskStride;
      uint8_t* m3 = m2 + MaskStride;
      __m128 sum = zero, peak = zero;
      for (int32_t x = 0; x < w4; x += 4) {
        __m128 a = _mm_loadu_ps(c0 + x), b = _mm_loadu_ps(c1 + x), c = _mm_loadu_ps(c2 + x), d = _mm_loadu_ps(c3 + x);
        _mm_storeu_ps(c0 + x, zero), _mm_storeu_ps(c1 + x, zero), _mm_storeu_ps(c2 + x, zero), _mm_storeu_ps(c3 + x, zero);
        _MM_TRANSPOSE4_PS(a, b, c, d);  // a: column x of the four rows, b: column x + 1, ...
        __m128 col[4] = {a, b, c, d};
        for (__m128& v : col) {
          sum = _mm_add_ps(sum, v);
          const __m128 as = _mm_and_ps(sum, absMask);
          peak = _mm_max_ps(as, peak);
          v = _mm_castsi128_ps(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(as, one), k255), half)));
        }
        _MM_TRANSPOSE4_PS(col[0], col[1], col[2], col[3]);  // back to one row per vector
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_castps_si128(col[0]), _mm_castps_si128(col[1])),
                                               _mm_packs_epi32(_mm_castps_si128(col[2]), _mm_castps_si128(col[3])));
        const int32_t q0 = _mm_cvtsi128_si32(bytes), q1 = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));
        const int32_t q2 = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)), q3 = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 12));
        std::memcpy(m0 + x, &q0, 4), std::memcpy(m1 + x, &q1, 4), std::memcpy(m2 + x, &q2, 4), std::memcpy(m3 + x, &q3, 4);
      }
      alignas(16) float sums[4], peaks[4];
      _mm_store_ps(sums, sum);
      _mm_store_ps(peaks, peak);
      float* rowsOf[4] = {c0, c1, c2, c3};
      uint8_t* masks[4] = {m0, m1, m2, m3};
      for (int k = 0; k < 4; ++k) {
        OverRows[r + k] = SumRowFrom(rowsOf[k], w4, RW, masks[k], sums[k], peaks[k]);
        any |= OverRows[r + k] != 0;
      }
    }
#endif
    for (; r < Rows; ++r) {
      OverRows[r] = SumRowFrom(Cells + size_t(r) * Stride, 0, RW, Mask + r * MaskStride, 0, 0);
      any |= OverRows[r] != 0;
    }
    return any;
  }

  // The mask (already zero) of the figures when they lie inside it and fit one band; false
  // when the general sweep must run (then Edges[0] holds the figures' edges if EdgesReady).
  bool MaskInside(uint8_t* Mask, ptrdiff_t MaskStride, const std::vector<TPolyline>& Figures, bool& EdgesReady,
                  bool Simple) {
    EdgesReady = false;
    if (RW > kInsideMaxWidth) return false;
    std::vector<TEdge>& edges = Edges[0];
    edges.clear();
    float ymin, ymax;
    if (!AddInsideFigures(edges, Figures, ymin, ymax)) return false;
    EdgesReady = true;
    if (edges.empty()) return true;
    const int32_t stride = RW + 2;
    const int32_t y0 = std::max(0, int32_t(std::floor(ymin))), y1 = std::min(RH, int32_t(std::ceil(ymax)));
    const int32_t rows = y1 - y0;
    if (rows <= 0) return true;
    if (rows > std::max<int32_t>(1, kBandCells / stride)) return false;
    if (Acc.size() < size_t(rows) * stride) Acc.resize(size_t(rows) * stride, 0.0f);
    if (Over.size() < size_t(rows)) Over.resize(rows), RowMaxSaved.resize(rows);
    float* cells = Acc.data();
    for (const TEdge& e : edges) AccumulateInside<false>(e, y0, rows, stride, cells, nullptr, nullptr);
    // Every row from its start: cells no edge touched add zeros, so rows without edges stay
    // zero and cells past a row's last edge keep its sum, as the general sweep's run fill does.
    const bool anyOver = SumRows(cells, stride, rows, Mask + y0 * MaskStride, MaskStride, Over.data());
    Cross.assign(size_t(RH), 0);
    // Edges that do not cross mark nothing: skip the search when the caller vouches for them,
    // unless its budget could run out (then it marks every row): it cannot while
    // chains² / 2 + chains × edges stays within it, chains being at most the edges.
    const uint64_t ne = edges.size();
    const bool search = !Simple || 3 * ne * ne > 2 * CrossingBudget(ne);
    const bool anyCross = search && MarkCrossings(edges, Cross.data());
    if (!anyOver && !anyCross) return true;
    const uint8_t* cross = Cross.data() + y0;
    if (RowMin.size() < size_t(rows)) RowMin.resize(rows), RowMax.resize(rows);
    int32_t* rmin = RowMin.data();
    int32_t* rmax = RowMax.data();
    std::fill(rmin, rmin + rows, RW + 1);
    std::fill(rmax, rmax + rows, -1);
    for (const TEdge& e : edges) AccumulateInside<true>(e, y0, rows, stride, cells, rmin, rmax);
    for (int32_t r = 0; r < rows; ++r) {
      if (rmin[r] > rmax[r] || rmin[r] >= RW) continue;  // nothing drawn
      if (!(Over[r] || (r > 0 && Over[r - 1]) || (r + 1 < rows && Over[r + 1]) || cross[r])) continue;
      const int32_t a = rmin[r];
      const int32_t hi = RefineRow(edges, y0 + r, rmax[r]);
      uint8_t* m = Mask + (y0 + r) * MaskStride;
      std::memset(m, 0, size_t(RW));
      for (int32_t x = a; x < hi; ++x) m[x] = uint8_t(std::min(RowOut[x], 1.0f) * 255.0f + 0.5f);
    }
    return true;
  }

  struct TSet {
    const std::vector<TEdge>* Edges;
    float Weight;  // negative subtracts
  };

  // Runs the bands; Sink(y, x1, x2, cov) receives coverage for device columns [x1, x2) of row y.
  template <class TSink>
  void Sweep(const TSet* Sets, int NSets, TSink& Sink) {
    if (RW <= 0 || RH <= 0) return;
    float ymin = float(RH), ymax = 0;
    bool any = false;
    for (int k = 0; k < NSets; ++k) {
      for (const TEdge& e : *Sets[k].Edges) {
        ymin = std::min(ymin, std::min(e.Y0, e.Y1));
        ymax = std::max(ymax, std::max(e.Y0, e.Y1));
        any = true;
      }
    }
    if (!any) return;
    const int32_t stride = RW + 2;
    int32_t band = std::max<int32_t>(1, kBandCells / stride);
    int32_t y0 = std::max(0, int32_t(std::floor(ymin))), y1 = std::min(RH, int32_t(std::ceil(ymax)));
    band = std::min(band, std::max(1, y1 - y0));
    // Cells are left zero after every use, so only growth needs clearing.
    if (Acc.size() < size_t(band) * stride) Acc.resize(size_t(band) * stride, 0.0f);
    if (RowMin.size() < size_t(band)) RowMin.resize(band), RowMax.resize(band);
    if (Cov.size() < size_t(stride)) Cov.resize(stride);
    const bool multi = NSets > 1 || Sets[0].Weight != 1.0f;
    if (multi && CovF.size() < size_t(band) * stride) CovF.resize(size_t(band) * stride, 0.0f);
    if (Lo.size() < size_t(band)) Lo.resize(band), Hi.resize(band);
    int32_t* lo = Lo.data();
    int32_t* hi = Hi.data();
    if (!multi) {
      if (CovBand.size() < size_t(band) * stride) CovBand.resize(size_t(band) * stride);
      if (Over.size() < size_t(band)) Over.resize(band), RowMaxSaved.resize(band);
    }
    // Rows near crossings, per set.
    Cross.assign(size_t(NSets) * size_t(RH), 0);
    for (int k = 0; k < NSets; ++k) MarkCrossings(*Sets[k].Edges, Cross.data() + size_t(k) * RH);
    bool overAbove = false;
    for (int32_t top = y0; top < y1; top += band) {
      int32_t rows = std::min(band, y1 - top);
      std::fill(lo, lo + rows, RW);
      std::fill(hi, hi + rows, -1);
      if (!multi) std::fill(Over.begin(), Over.begin() + rows, 0);
      // Composites row r of a single set once the rows beside it are summed. Rows next to an
      // overlap may hold its tips in partly covered pixels: those are redone too.
      auto emit = [&](int32_t r) {
        if (hi[r] <= lo[r]) return;
        uint8_t* cov = CovBand.data() + size_t(r) * stride;
        bool redo = Over[r] || (r > 0 ? Over[r - 1] : overAbove) || (r + 1 < rows && Over[r + 1]) || Cross[top + r];
        if (redo) {
          int32_t a = lo[r];
          hi[r] = RefineRow(BandEdges, top + r, RowMaxSaved[r]);
          for (int32_t x = a; x < hi[r]; ++x) cov[x] = uint8_t(std::min(RowOut[x], 1.0f) * 255.0f + 0.5f);
        }
        Sink(RY + top + r, RX + lo[r], RX + hi[r], cov + lo[r]);
      };
      for (int k = 0; k < NSets; ++k) {
        std::fill(RowMin.begin(), RowMin.begin() + rows, RW + 1);
        std::fill(RowMax.begin(), RowMax.begin() + rows, -1);
        // The band's own edges, kept for rows that need redoing.
        BandEdges.clear();
        for (const TEdge& e : *Sets[k].Edges) {
          if (std::max(e.Y0, e.Y1) <= float(top) || std::min(e.Y0, e.Y1) >= float(top + rows)) continue;
          Accumulate(e, top, rows, stride);
          BandEdges.push_back(e);
        }
        // A row's sums, coverage and span.
        auto sum = [&](int32_t r) {
            if (RowMin[r] > RowMax[r]) return;
            float* row = Acc.data() + size_t(r) * stride;
            int32_t a = RowMin[r], b = RowMax[r];
            if (!multi) RowMaxSaved[r] = b;
            if (a >= RW) {
              for (int32_t x = a; x <= b; ++x) row[x] = 0;
              return;
            }
            if (!multi) {
              uint8_t* cov = CovBand.data() + size_t(r) * stride;
              float s = 0, peak = 0;
              int32_t end = std::min(b, RW - 1);
              for (int32_t x = a; x <= end;) {
                if (row[x] == 0.0f) {
                  // Between edges the coverage holds.
                  int32_t j = x + 1 + int32_t(blend::ZeroCells(row + x + 1, size_t(end - x)));
                  std::memset(cov + x, x > a ? cov[x - 1] : 0, size_t(j - x));
                  x = j;
                  continue;
                }
                s += row[x];
                row[x] = 0;
                float as = std::fabs(s);
                peak = std::max(peak, as);
                cov[x] = uint8_t(std::min(as, 1.0f) * 255.0f + 0.5f);
                ++x;
              }
              for (int32_t x = end + 1; x <= b; ++x) row[x] = 0;
              int32_t last = end + 1;
              if (last < RW && cov[end] != 0) {
                // The figure runs on past the region's right side.
                std::memset(cov + last, cov[end], size_t(RW - last));
                last = RW;
              }
              lo[r] = a;
              hi[r] = last;
              Over[r] = peak > 1.001f;
            } else {
              float* cf = CovF.data() + size_t(r) * stride;
              float wgt = Sets[k].Weight;
              RowOut.resize(size_t(stride));
              float s = 0, peak = 0;
              int32_t end = std::min(b, RW - 1);
              for (int32_t x = a; x <= end; ++x) {
                s += row[x];
                row[x] = 0;
                float as = std::fabs(s);
                peak = std::max(peak, as);
                RowOut[x] = std::min(as, 1.0f);
              }
              for (int32_t x = end + 1; x <= b; ++x) row[x] = 0;
              int32_t last = end + 1;
              if (last < RW && std::fabs(s) > 1e-4f) {
                std::fill(RowOut.begin() + last, RowOut.begin() + RW, std::min(std::fabs(s), 1.0f));
                last = RW;
              }
              if (peak > 1.001f || Cross[size_t(k) * RH + size_t(top + r)]) last = RefineRow(BandEdges, top + r, b);
              for (int32_t x = a; x < last; ++x) cf[x] += wgt * RowOut[x];
              lo[r] = std::min(lo[r], a);
              hi[r] = std::max(hi[r], last);
            }
        };
        for (int32_t r = 0; r < rows; ++r) {
          sum(r);
          if (!multi) {
            // Rows are far apart in memory: ask for this row's pixels now and composite the one
            // two rows up, so that their fetches overlap the sums of the rows between.
            if (hi[r] > lo[r]) {
              const uint8_t* cov = CovBand.data() + size_t(r) * stride;
              Sink.Prefetch(RY + top + r, RX + lo[r], RX + hi[r] - 1, cov[(lo[r] + hi[r]) / 2] != 0);
            }
            if (r >= 2) emit(r - 2);
          }
        }
      }
      if (!multi) {
        for (int32_t r = std::max(0, rows - 2); r < rows; ++r) emit(r);
        overAbove = Over[rows - 1];
      } else {
        for (int32_t r = 0; r < rows; ++r) {
          if (hi[r] <= lo[r]) continue;
          float* cf = CovF.data() + size_t(r) * stride;
          for (int32_t x = lo[r]; x < hi[r]; ++x) {
            float c = std::clamp(cf[x], 0.0f, 1.0f);
            cf[x] = 0;
            Cov[x] = uint8_t(c * 255.0f + 0.5f);
          }
          if (r + 2 < rows && hi[r + 2] > lo[r + 2]) Sink.Prefetch(RY + top + r + 2, RX + lo[r + 2], RX + hi[r + 2] - 1, false);
          Sink(RY + top + r, RX + lo[r], RX + hi[r], Cov.data() + lo[r]);
        }
      }
    }
  }
};

namespace {

// One row of coverage composited with one colour: runs of one coverage (inside, and along
// horizontal edges) go four pixels a step.
void SolidRow(uint32_t* d, const uint8_t* Cov, size_t n, uint32_t Color) {
  const bool opaque = (Color >> 24) == 255;
  for (size_t i = 0; i < n;) {
    uint32_t c = Cov[i];
    if (c == 0) {
      i += blend::RunOf(Cov + i, n - i, 0);
      continue;
    }
    if (c != 255 && (i + 1 == n || Cov[i + 1] != c)) {
      // Partly covered pixels of differing coverage (an edge crossing): no run to look for,
      // four at a time (pixels of no or full coverage among them come out the same).
      if (i + 4 <= n) {
        blend::CoverRun(d + i, Cov + i, 4, Color);
        i += 4;
        continue;
      }
      d[i] = Over(ScalePixel(Color, c), d[i]);
      ++i;
      continue;
    }
    if (c == 255 && opaque) {
      size_t k = 0;
#if defined(__SSE2__)
      // Scan and store in one pass while sixteen pixels at a time are fully covered.
      const __m128i full = _mm_set1_epi8(char(-1)), s = _mm_set1_epi32(int32_t(Color));
      while (i + k + 16 <= n &&
             _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Cov + i + k)), full)) ==
                 0xFFFF) {
        __m128i* q = reinterpret_cast<__m128i*>(d + i + k);
        _mm_storeu_si128(q, s), _mm_storeu_si128(q + 1, s), _mm_storeu_si128(q + 2, s), _mm_storeu_si128(q + 3, s);
        k += 16;
      }
#endif
      size_t t = blend::RunOf(Cov + i + k, n - i - k, 255);
      blend::FillRun(d + i + k, t, Color);
      i += k + t;
      continue;
    }
    size_t k = blend::RunOf(Cov + i, n - i, uint8_t(c));
    if (k >= 4) blend::OverRun(d + i, k, c == 255 ? Color : ScalePixel(Color, c));
    else for (size_t j = 0; j < k; ++j) d[i + j] = Over(ScalePixel(Color, c), d[i + j]);
    i += k;
  }
}

// Asks for the pixels [X1, X2] of row Y: every line of them (Whole), or the two ends.
void PrefetchRow(const TImage& Img, int32_t Y, int32_t X1, int32_t X2, bool Whole) {
  const uint8_t* row = Img.Pixels + Y * Img.Stride;
  const uint8_t* p = row + size_t(X1) * 4;
  const uint8_t* e = row + size_t(X2) * 4;
  if (Whole)
    for (; p < e; p += 64) __builtin_prefetch(p, 1);
  else
    __builtin_prefetch(p, 1);
  __builtin_prefetch(e, 1);
}

struct TSolidSink {
  const TImage& Img;
  uint32_t Color;  // premultiplied
  void Prefetch(int32_t Y, int32_t X1, int32_t X2, bool Whole) const { PrefetchRow(Img, Y, X1, X2, Whole); }
  void operator()(int32_t Y, int32_t X1, int32_t X2, const uint8_t* Cov) const {
    uint32_t* d = reinterpret_cast<uint32_t*>(Img.Pixels + Y * Img.Stride) + X1;
    SolidRow(d, Cov, size_t(X2 - X1), Color);
  }
};

// Gradient sinks look up 256 premultiplied colours by position.
struct TLinearSink {
  const TImage& Img;
  const TPaint& Paint;
  double KX, KY, K0;  // t = KX x + KY y + K0 at pixel centres
  void Prefetch(int32_t Y, int32_t X1, int32_t X2, bool Whole) const { PrefetchRow(Img, Y, X1, X2, Whole); }
  void operator()(int32_t Y, int32_t X1, int32_t X2, const uint8_t* Cov) const {
    uint32_t* d = reinterpret_cast<uint32_t*>(Img.Pixels + Y * Img.Stride) + X1;
    double t = (KX * (X1 + 0.5) + KY * (Y + 0.5) + K0) * 255.0;
    double dt = KX * 255.0;
    if (KX == 0) {
      // A vertical gradient has one colour per row.
      SolidRow(d, Cov, size_t(X2 - X1), Paint.Table[t <= 0 ? 0 : t >= 255 ? 255 : int(t + 0.5)]);
      return;
    }
    for (int32_t i = 0, n = X2 - X1; i < n; ++i, t += dt) {
      uint32_t c = Cov[i];
      if (c == 0) continue;
      int idx = t <= 0 ? 0 : t >= 255 ? 255 : int(t + 0.5);
      uint32_t s = Paint.Table[idx];
      d[i] = Over(c == 255 ? s : ScalePixel(s, c), d[i]);
    }
  }
};

struct TRadialSink {
  const TImage& Img;
  const TPaint& Paint;
  void Prefetch(int32_t Y, int32_t X1, int32_t X2, bool Whole) const { PrefetchRow(Img, Y, X1, X2, Whole); }
  void operator()(int32_t Y, int32_t X1, int32_t X2, const uint8_t* Cov) const {
    uint32_t* d = reinterpret_cast<uint32_t*>(Img.Pixels + Y * Img.Stride) + X1;
    double ix = 1.0 / Paint.RX, iy = 1.0 / Paint.RY;
    double v = (Y + 0.5 - Paint.CY) * iy;
    double v2 = v * v;
    for (int32_t i = 0, n = X2 - X1; i < n; ++i) {
      uint32_t c = Cov[i];
      if (c == 0) continue;
      double u = (X1 + i + 0.5 - Paint.CX) * ix;
      double t = std::sqrt(u * u + v2) * 255.0;
      int idx = t >= 255 ? 255 : int(t + 0.5);
      uint32_t s = Paint.Table[idx];
      d[i] = Over(c == 255 ? s : ScalePixel(s, c), d[i]);
    }
  }
};

struct TMaskSink {
  uint8_t* Mask;
  ptrdiff_t Stride;
  void Prefetch(int32_t, int32_t, int32_t, bool) const {}
  void operator()(int32_t Y, int32_t X1, int32_t X2, const uint8_t* Cov) const {
    std::memcpy(Mask + Y * Stride + X1, Cov, size_t(X2 - X1));
  }
};

// The pixels to render: the figures' bounds within the clip and the image.
bool Region(const TImage& Img, const TBox& Clip, const std::vector<TPolyline>& Figures, double Pad, TBox& Out) {
  if (!Img.Valid()) return false;
  Out.X1 = std::max(0, Clip.X1);
  Out.Y1 = std::max(0, Clip.Y1);
  Out.X2 = std::min(Img.Width, Clip.X2);
  Out.Y2 = std::min(Img.Height, Clip.Y2);
  if (Out.Empty()) return false;
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  for (const TPolyline& f : Figures)
    for (const TPointD& p : f.Points) {
      x1 = std::min(x1, p.X), x2 = std::max(x2, p.X);
      y1 = std::min(y1, p.Y), y2 = std::max(y2, p.Y);
    }
  if (!(x1 <= x2)) return false;
  Pad += 1;
  auto lo = [](double v) { return int32_t(std::clamp(std::floor(v), -2e9, 2e9)); };
  auto hi = [](double v) { return int32_t(std::clamp(std::ceil(v), -2e9, 2e9)); };
  Out.X2 = std::min(Out.X2, hi(x2 + Pad));
  Out.Y1 = std::max(Out.Y1, lo(y1 - Pad));
  Out.Y2 = std::min(Out.Y2, hi(y2 + Pad));
  Out.X1 = std::max(Out.X1, lo(x1 - Pad));
  return !Out.Empty();
}

template <class TRun>
void WithPaint(const TImage& Img, const TPaint& Paint, TRun&& Run) {
  switch (Paint.Kind) {
    case TPaintKind::Solid: {
      TSolidSink s{Img, Premultiply(Paint.Color)};
      if ((Paint.Color >> 24) == 0) return;
      Run(s);
      return;
    }
    case TPaintKind::Linear: {
      double dx = Paint.X2 - Paint.X1, dy = Paint.Y2 - Paint.Y1, l2 = dx * dx + dy * dy;
      if (!(l2 > 1e-12) || !std::isfinite(l2)) {
        // A gradient without length shows its last colour.
        TSolidSink s{Img, Paint.Table[255]};
        Run(s);
        return;
      }
      TLinearSink s{Img, Paint, dx / l2, dy / l2, -(Paint.X1 * dx + Paint.Y1 * dy) / l2};
      Run(s);
      return;
    }
    case TPaintKind::Radial: {
      if (!(std::fabs(Paint.RX) > 1e-9 && std::fabs(Paint.RY) > 1e-9) || !std::isfinite(Paint.RX + Paint.RY)) {
        TSolidSink s{Img, Paint.Table[255]};
        Run(s);
        return;
      }
      TRadialSink s{Img, Paint};
      Run(s);
      return;
    }
  }
}

}  // namespace

TRasterizer::TRasterizer() : FImpl(new TImpl) {}
TRasterizer::~TRasterizer() { delete FImpl; }

void TRasterizer::Fill(const TImage& Img, const TBox& Clip, const std::vector<TPolyline>& Figures,
                       const TPaint& Paint) {
  TBox r;
  if (!Region(Img, Clip, Figures, 0, r)) return;
  TImpl& m = *FImpl;
  m.SetRegion(r);
  m.Edges[0].clear();
  m.AddFigures(m.Edges[0], Figures);
  TImpl::TSet set{&m.Edges[0], 1.0f};
  WithPaint(Img, Paint, [&](auto& sink) { m.Sweep(&set, 1, sink); });
}

void TRasterizer::Stroke(const TImage& Img, const TBox& Clip, const std::vector<TPolyline>& Figures,
                         const TStrokeStyle& St, const TPaint& Paint, double Tolerance) {
  if (!std::isfinite(St.Width) || !std::isfinite(St.Extent)) return;
  TBox r;
  double reach = St.Extent < 0 ? 0 : std::max(std::fabs(St.Width), St.Extent) * std::max(1.0, St.MiterLimit);
  if (!Region(Img, Clip, Figures, std::min(reach, 1e7), r)) return;
  TImpl& m = *FImpl;
  m.SetRegion(r);
  m.Edges[0].clear();
  m.Edges[1].clear();
  if (St.Extent < 0) {
    // The inside of the path shrunk by half the width: fill minus the band along the outline.
    m.AddFigures(m.Edges[0], Figures);
    StrokePolygons(Figures, std::fabs(St.Width) * 0.5, St.Join, St.Cap, St.MiterLimit, Tolerance, m.Strokes);
    m.AddFigures(m.Edges[1], m.Strokes);
    TImpl::TSet sets[2] = {{&m.Edges[0], 1.0f}, {&m.Edges[1], -1.0f}};
    int n = m.Edges[1].empty() ? 1 : 2;
    WithPaint(Img, Paint, [&](auto& sink) { m.Sweep(sets, n, sink); });
    return;
  }
  double inner = St.Width * 0.5;
  double soft = (St.Extent - St.Width - kPlainExtent) * 0.5;
  if (!(soft > 0.01)) {
    if (!(inner > 0)) return;
    StrokePolygons(Figures, inner, St.Join, St.Cap, St.MiterLimit, Tolerance, m.Strokes);
    m.AddFigures(m.Edges[0], m.Strokes);
    TImpl::TSet set{&m.Edges[0], 1.0f};
    WithPaint(Img, Paint, [&](auto& sink) { m.Sweep(&set, 1, sink); });
    return;
  }
  // Soft edge: the mean of strokes whose half-widths spread evenly over [inner, inner + soft]
  // falls off linearly across that range.
  soft = std::min(soft, 64.0);
  int rings = std::clamp(int(std::ceil(soft / 0.35)), 2, 16);
  std::vector<std::vector<TEdge>> ringEdges;
  ringEdges.reserve(rings);
  for (int k = 0; k < rings; ++k) {
    double h = inner + soft * (k + 0.5) / rings;
    if (!(h > 0)) continue;
    StrokePolygons(Figures, h, St.Join, St.Cap, St.MiterLimit, Tolerance, m.Strokes);
    ringEdges.emplace_back();
    m.AddFigures(ringEdges.back(), m.Strokes);
  }
  if (ringEdges.empty()) return;
  std::vector<TImpl::TSet> sets;
  for (auto& e : ringEdges) sets.push_back({&e, 1.0f / rings});
  WithPaint(Img, Paint, [&](auto& sink) { m.Sweep(sets.data(), int(sets.size()), sink); });
}

void TRasterizer::FillMask(uint8_t* Mask, int32_t Width, int32_t Height, ptrdiff_t Stride,
                           const std::vector<TPolyline>& Figures, bool Simple) {
  if (!Mask || Width <= 0 || Height <= 0) return;
  if (Stride == Width) std::memset(Mask, 0, size_t(Width) * size_t(Height));
  else for (int32_t y = 0; y < Height; ++y) std::memset(Mask + y * Stride, 0, size_t(Width));
  TImpl& m = *FImpl;
  m.SetRegion(TBox{0, 0, Width, Height});
  bool edgesReady;
  if (m.MaskInside(Mask, Stride, Figures, edgesReady, Simple)) return;
  if (!edgesReady) {
    m.Edges[0].clear();
    m.AddFigures(m.Edges[0], Figures);
  }
  TImpl::TSet set{&m.Edges[0], 1.0f};
  TMaskSink sink{Mask, Stride};
  m.Sweep(&set, 1, sink);
}

void TRasterizer::FillReference(const TImage& Img, const TBox& Clip, const std::vector<TPolyline>& Figures,
                                const TPaint& Paint) {
  TBox r;
  if (!Region(Img, Clip, Figures, 0, r)) return;
  TImpl& m = *FImpl;
  m.SetRegion(r);
  m.Edges[0].clear();
  m.AddFigures(m.Edges[0], Figures, true);
  TImpl::TSet set{&m.Edges[0], 1.0f};
  WithPaint(Img, Paint, [&](auto& sink) { m.Sweep(&set, 1, sink); });
}

void TRasterizer::FillMaskReference(uint8_t* Mask, int32_t Width, int32_t Height, ptrdiff_t Stride,
                                    const std::vector<TPolyline>& Figures) {
  if (!Mask || Width <= 0 || Height <= 0) return;
  for (int32_t y = 0; y < Height; ++y) std::memset(Mask + y * Stride, 0, size_t(Width));
  TImpl& m = *FImpl;
  m.SetRegion(TBox{0, 0, Width, Height});
  m.Edges[0].clear();
  m.AddFigures(m.Edges[0], Figures, true);
  TImpl::TSet set{&m.Edges[0], 1.0f};
  TMaskSink sink{Mask, Stride};
  m.Sweep(&set, 1, sink);
}

void TRasterizer::CrossingRows(int32_t Width, int32_t Height, const std::vector<TPolyline>& Figures, bool Sweep,
                               std::vector<uint8_t>& Rows) {
  Rows.assign(size_t(std::max(0, Height)), 0);
  if (Width <= 0 || Height <= 0) return;
  TImpl& m = *FImpl;
  m.SetRegion(TBox{0, 0, Width, Height});
  m.Edges[0].clear();
  m.AddFigures(m.Edges[0], Figures);
  m.MarkCrossings(m.Edges[0], Rows.data(), Sweep);
}

void RasterizeMask(const TPath& Path, const TTransform& T, uint8_t* Mask, int32_t Width, int32_t Height,
                   ptrdiff_t Stride, double Tolerance) {
  std::vector<TPolyline> f;
  Flatten(Path, T, Tolerance, f);
  TRasterizer r;
  r.FillMask(Mask, Width, Height, Stride, f);
}

void FillPath(const TImage& Img, const TBox& Clip, const TPath& Path, const TTransform& T, const TPaint& Paint,
              double Tolerance) {
  std::vector<TPolyline> f;
  Flatten(Path, T, Tolerance, f);
  TRasterizer r;
  r.Fill(Img, Clip, f, Paint);
}

void StrokePath(const TImage& Img, const TBox& Clip, const TPath& Path, const TTransform& T,
                const TStrokeStyle& Style, const TPaint& Paint, double Tolerance) {
  std::vector<TPolyline> f;
  Flatten(Path, T, Tolerance, f);
  TStrokeStyle s = Style;
  double k = std::sqrt(std::fabs(T.ScaleX * T.ScaleY));
  s.Width *= k;
  s.Extent = Style.Extent < 0 ? Style.Extent : (Style.Extent - kPlainExtent) * k + kPlainExtent;
  TRasterizer r;
  r.Stroke(Img, Clip, f, s, Paint, Tolerance);
}

}  // namespace rz::raster
