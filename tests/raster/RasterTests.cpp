// Rasteriser core: coverage, edges, strokes, paints, clipping, hit testing, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "libs/raster/Blend.h"
#include "libs/raster/Raster.h"

using namespace rz::raster;

namespace {

// Checks the rasteriser in two ways: against coverages and areas that can be worked out by hand,
// and against slower reference routines whose output must be matched exactly. TBuf owns the pixels
// that a TImage only points into, and its helpers read single pixels or the total alpha back.
// ExpectSameMask and ExpectSameFill give one set of polylines to both routines and compare whole
// buffers, so a stray write counts as much as a wrong coverage. Random shapes start from fixed
// seeds, and the failure messages carry the index of the case.
struct TBuf {
  int W, H;
  std::vector<uint32_t> Px;
  TBuf(int w, int h, uint32_t fill = 0) : W(w), H(h), Px(size_t(w) * h, fill) {}
  // The image is a view into Px with rows W * 4 bytes apart, so the TBuf must outlive it and Px
  // must not be resized meanwhile.
  TImage Img() { return TImage{reinterpret_cast<uint8_t*>(Px.data()), W, H, ptrdiff_t(W) * 4}; }
  TBox All() const { return TBox{0, 0, W, H}; }
  uint32_t At(int x, int y) const { return Px[size_t(y) * W + x]; }
  // Sums alpha as an area in pixels: an opaque pixel adds 1, one with alpha 0x80 about 0.5.
  double AlphaSum() const {
    double s = 0;
    for (uint32_t p : Px) s += (p >> 24) / 255.0;
    return s;
  }
};

// Color takes straight, not premultiplied, ARGB: SolidBlendIsPremultipliedOver draws 0x80FFFFFF on
// an empty image and reads back 0x80808080.
TPaint Solid(uint32_t c) {
  TPaint p;
  p.Color = c;
  return p;
}

double MaskSum(const std::vector<uint8_t>& m) {
  double s = 0;
  for (uint8_t v : m) s += v / 255.0;
  return s;
}

}  // namespace

TEST(RasterCoverage, CircleAreaWithinHalfPercent) {
  const double kPi = 3.14159265358979323846;
  struct {
    double cx, cy, r;
  } cases[] = {{50, 50, 40}, {32.3, 47.7, 9.25}, {60.5, 40.25, 3.5}, {100, 100, 90}};
  for (auto c : cases) {
    TPath p;
    p.AddEllipse(c.cx, c.cy, c.r, c.r);
    std::vector<uint8_t> mask(200 * 200);
    RasterizeMask(p, TTransform{}, mask.data(), 200, 200, 200);
    double area = kPi * c.r * c.r;
    // The tolerance scales with the area. For r = 3.5 the area is about 38.5 and the sum may be
    // off by 0.19 of a pixel; for r = 90 it may be off by about 127.
    EXPECT_NEAR(MaskSum(mask), area, area * 0.005) << "r=" << c.r;
  }
}

TEST(RasterCoverage, AxisAlignedRectangleEdgesAreExact) {
  // Fractional edges cover exactly their fraction; integer edges are hard.
  TPath p;
  p.AddRect(2.25, 3.0, 7.75, 6.5);
  std::vector<uint8_t> m(10 * 10);
  RasterizeMask(p, TTransform{}, m.data(), 10, 10, 10);
  auto at = [&](int x, int y) { return int(m[y * 10 + x]); };
  EXPECT_EQ(at(1, 4), 0);
  // Column 2 is covered from 2.25 to 3, and 0.75 × 255 = 191.25 gives 191. Row 6 is covered down
  // to 6.5, and 127.5 rounds up to 128.
  EXPECT_EQ(at(2, 4), 191);  // 0.75
  EXPECT_EQ(at(3, 4), 255);
  EXPECT_EQ(at(7, 4), 191);
  EXPECT_EQ(at(8, 4), 0);
  EXPECT_EQ(at(4, 2), 0);
  EXPECT_EQ(at(4, 3), 255);
  EXPECT_EQ(at(4, 6), 128);  // 0.5
  EXPECT_EQ(at(4, 7), 0);
  EXPECT_EQ(at(2, 6), 96);  // 0.75 x 0.5 = 0.375
}

TEST(RasterCoverage, NonZeroRuleOverlapsAndHoles) {
  // Two overlapping squares in the same direction stay opaque; a reversed inner square is a hole.
  TPath p;
  p.AddRect(0, 0, 10, 10);
  p.AddRect(5, 5, 15, 15);
  p.MoveTo(20, 0);
  p.LineTo(30, 0);
  p.LineTo(30, 10);
  p.LineTo(20, 10);
  p.Close();
  // This square goes down its left side first while the outer one goes along its top first, so
  // their windings cancel inside it.
  p.MoveTo(23, 3);
  p.LineTo(23, 7);
  p.LineTo(27, 7);
  p.LineTo(27, 3);
  p.Close();
  std::vector<uint8_t> m(32 * 16);
  RasterizeMask(p, TTransform{}, m.data(), 32, 16, 32);
  // Pixel (7, 7) lies in both overlapping squares with winding 2 and must still read as full
  // coverage. Pixel (12, 12) is in the second square alone, (25, 5) in the hole, and (25, 1) in
  // the band around it.
  EXPECT_EQ(m[7 * 32 + 7], 255);
  EXPECT_EQ(m[12 * 32 + 12], 255);
  EXPECT_EQ(m[5 * 32 + 25], 0);
  EXPECT_EQ(m[1 * 32 + 25], 255);
}

TEST(RasterCoverage, FlippedGlyphTransformAndStride) {
  // A font outline (y up) mapped with a negative scale into a mask with padding per row.
  TPath p;
  p.MoveTo(0, 0);
  p.QuadTo(5, 10, 10, 0);
  p.Close();
  // Maps a font point (x, y) to (x + 1, 11 - y). The base line lands on device y 11, and the
  // curve, which reaches half its control point's height, peaks at font y 5, device y 6.
  TTransform t{1, -1, 1, 11};
  // Rows are 16 bytes apart but only 12 wide. The 0xEE filler shows whether the four padding bytes
  // survive, and also that empty pixels inside the width are written as 0.
  std::vector<uint8_t> m(16 * 12, 0xEE);
  RasterizeMask(p, t, m.data(), 12, 12, 16);
  EXPECT_EQ(m[10 * 16 + 6], 255);  // near the base line, inside
  EXPECT_EQ(m[2 * 16 + 6], 0);     // above the curve's peak (y = 5 in device space is the top)
  EXPECT_EQ(m[0 * 16 + 13], 0xEE) << "bytes past the width are not touched";
  double area = 10.0 * 10.0 * 2.0 / 3.0 / 2.0;  // parabola segment: 2/3 of width × height/2
  double sum = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) sum += m[y * 16 + x] / 255.0;
  EXPECT_NEAR(sum, area, area * 0.01);
}

namespace {

// A glyph-like contour: a closed ring of quadratic pieces around (CX, CY), radii wobbling.
void AddBlob(TPath& P, double CX, double CY, double RX, double RY, int Pieces, double Wobble, bool Reverse,
             unsigned Seed) {
  const double kPi = 3.14159265358979323846;
  auto pt = [&](double k, double r) {
    // Piece number k becomes an angle. Reverse negates it, so the ring runs the other way round
    // and cuts a hole when it lies inside a forward ring.
    double a = (Reverse ? -1 : 1) * 2 * kPi * k / Pieces;
    return TPointD{CX + RX * r * std::cos(a), CY + RY * r * std::sin(a)};
  };
  // Seed is a by-value parameter, so drawing numbers here leaves the caller's own sequence where
  // it was.
  auto rnd = [&] { Seed = Seed * 1103515245u + 12345u; return double((Seed >> 8) & 0xFFFF) / 65535.0; };
  TPointD s = pt(0, 1);
  P.MoveTo(s.X, s.Y);
  for (int k = 0; k < Pieces; ++k) {
    // The control point sits at the middle angle of the piece with its radius scaled by 1 - Wobble
    // to 1 + Wobble. The last piece ends on s itself, because the cosine and sine of a full turn
    // need not round to the starting values and would leave a tiny closing edge.
    TPointD c = pt(k + 0.5, 1 + Wobble * (2 * rnd() - 1)), e = k + 1 == Pieces ? s : pt(k + 1, 1);
    P.QuadTo(c.X, c.Y, e.X, e.Y);
  }
  P.Close();
}

// The mask through FillMask and through the general sweep, rows padded (padding must stay).
void ExpectSameMask(const TPath& P, const TTransform& T, int W, int H, const char* What) {
  std::vector<TPolyline> f;
  Flatten(P, T, 0.1, f);
  const int stride = W + 3;
  // Both buffers start as the same 0xEE bytes and are compared in full, so the three padding bytes
  // at the end of each row are checked along with the mask.
  std::vector<uint8_t> fast(size_t(stride) * H, 0xEE), ref(fast);
  TRasterizer r;
  r.FillMask(fast.data(), W, H, stride, f);
  r.FillMaskReference(ref.data(), W, H, stride, f);
  // A failing ASSERT returns from this helper only, so the calling loop goes on with its remaining
  // cases.
  ASSERT_EQ(fast, ref) << What;
}

}  // namespace

TEST(RasterMask, GlyphLikeOutlinesGiveTheReferencePixels) {
  struct TCase {
    const char* What;
    int W, H;
    TTransform T;
    void (*Make)(TPath&);
  } cases[] = {
      {"ring with a hole", 12, 13, {}, [](TPath& p) {
         AddBlob(p, 6.3, 6.6, 5.7, 6.1, 8, 0.05, false, 1);
         AddBlob(p, 6.3, 6.6, 3.1, 3.9, 8, 0.05, true, 2);
       }},
      {"overlapping contours (winding 2)", 20, 14, {}, [](TPath& p) {
         AddBlob(p, 7.2, 7.1, 6.5, 6.4, 10, 0.1, false, 3);
         AddBlob(p, 12.6, 6.8, 6.1, 5.2, 7, 0.1, false, 4);
       }},
      {"self-intersecting star", 17, 17, {}, [](TPath& p) {
         const double kPi = 3.14159265358979323846;
         for (int k = 0; k < 5; ++k) {
           double a = kPi / 2 + k * 4 * kPi / 5;
           double x = 8.5 + 8 * std::cos(a), y = 8.4 - 8 * std::sin(a);
           k ? p.LineTo(x, y) : p.MoveTo(x, y);
         }
         p.Close();
       }},
      {"thin slanted stems", 9, 14, {}, [](TPath& p) {
         // The slanted stem is 0.3 pixel wide and the upright one 0.25, so no pixel is fully
         // covered and each row has a rising and a falling edge close together.
         p.MoveTo(1.1, 13.6), p.LineTo(1.4, 13.6), p.LineTo(6.3, 0.4), p.LineTo(6.0, 0.4), p.Close();
         p.MoveTo(7.05, 13.9), p.LineTo(7.3, 13.9), p.LineTo(7.3, 0.2), p.LineTo(7.05, 0.2), p.Close();
       }},
      {"points on every side of the mask", 10, 11, {}, [](TPath& p) {
         // The rectangle's sides coincide with the mask's. The quadratics have control points
         // outside it, at y -2 and 13, but the curves themselves only reach 1.75 and 9.25.
         p.MoveTo(0, 0), p.LineTo(10, 0), p.LineTo(10, 11), p.LineTo(0, 11), p.Close();
         p.MoveTo(0, 5.5), p.QuadTo(5, -2, 10, 5.5), p.QuadTo(5, 13, 0, 5.5), p.Close();
       }},
      {"edges along the right side only", 6, 6, {}, [](TPath& p) {
         // This triangle's points all have x = 6, the mask's right side: it has no area and its
         // edges lie just past the last column. The second triangle touches that side with one
         // point.
         p.MoveTo(6, 1), p.LineTo(6, 5), p.LineTo(6, 2.5), p.Close();
         p.MoveTo(2, 1), p.LineTo(6, 1.5), p.LineTo(2, 5), p.Close();
       }},
      {"tiny glyph", 2, 2, {}, [](TPath& p) { p.MoveTo(0.2, 1.9), p.LineTo(1.1, 0.1), p.LineTo(1.8, 1.7), p.Close(); }},
      {"font units flipped, sub-pixel phase", 11, 12, {0.011, -0.011, 0.25 + 0.4, 11.3}, [](TPath& p) {
         // At 0.011 pixel per unit, 1000 font units make 11 pixels: font y 0 lands at 11.3 and y
         // 1000 at 0.3, so no horizontal edge falls on a row boundary.
         AddBlob(p, 480, 520, 430, 470, 12, 0.08, false, 5);
         AddBlob(p, 500, 500, 200, 260, 6, 0.1, true, 6);
         p.MoveTo(100, 0), p.LineTo(160, 0), p.LineTo(160, 1000), p.LineTo(100, 1000), p.Close();
       }},
      {"partly outside the mask", 10, 10, {}, [](TPath& p) { AddBlob(p, 3, 4, 6, 5, 9, 0.1, false, 7); }},
      {"taller than one band", 30, 2400, {}, [](TPath& p) {
         AddBlob(p, 15, 1200, 14.5, 1199, 40, 0.01, false, 8);
         AddBlob(p, 15, 1200, 5, 300, 9, 0.2, false, 9);
       }},
  };
  for (const TCase& c : cases) {
    TPath p;
    c.Make(p);
    ExpectSameMask(p, c.T, c.W, c.H, c.What);
  }
}

TEST(RasterMask, ManyRandomGlyphLikeOutlinesGiveTheReferencePixels) {
  // Contours of both directions, some overlapping, at sizes from a few pixels to a large glyph.
  unsigned seed = 99;
  auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return double(seed >> 8) / double(1u << 24); };
  for (int i = 0; i < 400; ++i) {
    // Every eighth outline may be large, up to 121 × 141 pixels; the others stay within 25 × 29.
    // The added 2 keeps the mask from being empty.
    const int w = 2 + int(rnd() * (i % 8 == 0 ? 120 : 24)), h = 2 + int(rnd() * (i % 8 == 0 ? 140 : 28));
    TPath p;
    const int contours = 1 + int(rnd() * 3);
    for (int k = 0; k < contours; ++k) {
      double rx = 0.2 + rnd() * w * 0.5, ry = 0.2 + rnd() * h * 0.5;
      // The centre is chosen so that a blob of radii rx and ry fits the mask when they are at most
      // half its size. The 0.9 passed below, times a wobble of up to 1.1, keeps control points
      // within 0.99 of those radii.
      double cx = rx + rnd() * (w - 2 * rx), cy = ry + rnd() * (h - 2 * ry);
      AddBlob(p, cx, cy, rx * 0.9, ry * 0.9, 3 + int(rnd() * 12), 0.1, rnd() < 0.4, seed);
    }
    ExpectSameMask(p, TTransform{}, w, h, ("random outline " + std::to_string(i)).c_str());
  }
}

// A curve takes k chords while its second difference d stays within 4 k² × tolerance (chord error
// d / 4 per chord count squared): around those bounds, with and without a transform.
TEST(RasterFlatten, CurvesAroundTheChordCountBounds) {
  // With tolerance 0.1 one chord is enough up to d = 0.4 and two up to d = 1.6. A bulge of 0.2
  // gives d = 0.4 and two points, 0.3 gives 0.6 and three points, 0.81 gives 1.62 and four. At
  // scale 0.01 a bulge of 20.0001 falls just over the first bound.
  struct {
    double Bulge, Scale;  // control point's offset from the chord's middle; d = 2 × Bulge × Scale
    size_t Points;
  } cases[] = {
      {0.1, 1, 2}, {0.19999999, 1, 2}, {0.2, 1, 2}, {0.20000001, 1, 3}, {0.3, 1, 3},
      {0.81, 1, 4}, {19.99999, 0.01, 2}, {20.0001, 0.01, 3}, {0.0, 1, 2},
  };
  auto points = [](double Bulge, double Scale) {
    TPath p;
    p.MoveTo(0, 0);
    p.QuadTo(5, Bulge, 10, 0);
    std::vector<TPolyline> f;
    Flatten(p, TTransform{Scale, Scale, 0.5, 0.25}, 0.1, f);
    // Anything but a single polyline yields 0, which matches no expected count.
    return f.size() == 1 ? f[0].Points.size() : 0;
  };
  for (const auto& c : cases) EXPECT_EQ(points(c.Bulge, c.Scale), c.Points) << "bulge " << c.Bulge << " at scale " << c.Scale;
  // Around the bound of every count up to 20 (k chords while d <= 4 k² × tolerance).
  for (int k = 1; k <= 20; ++k)
    for (double f : {1 - 1e-6, 1 - 1e-12, 1.0, 1 + 1e-12, 1 + 1e-6}) {
      // Puts d at 0.4 k² × f, on the bound or a hair to either side. For k = 3 and f = 1, d is 3.6
      // and three chords are due; with f = 1 + 1e-6 it takes four. Rounding can tip the closest
      // cases, so the expected count comes from the formula and not from k.
      const double bulge = 0.2 * k * k * f, d = 2 * bulge;
      const size_t chords = size_t(std::max(1.0, std::ceil(std::sqrt(0.25 * d / 0.1))));
      EXPECT_EQ(points(bulge, 1), chords + 1) << k << " chords, bulge " << bulge;
    }
}

// The crossing search compares few chains pair by pair; the sorted sweep is its reference. Both
// must mark the same rows, ties of chains starting on one row (integer points) included.
TEST(RasterCrossings, PairwiseChainsMarkTheSweepsRows) {
  unsigned seed = 41;
  auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return double(seed >> 8) / double(1u << 24); };
  TRasterizer r;
  std::vector<uint8_t> pairwise, sweep;
  int marked = 0;
  auto expectSame = [&](const std::vector<TPolyline>& F, int W, int H, const std::string& What) {
    // The flag selects the method: false leaves the pairwise comparison in use, true forces the
    // sorted sweep.
    r.CrossingRows(W, H, F, false, pairwise);
    r.CrossingRows(W, H, F, true, sweep);
    ASSERT_EQ(pairwise, sweep) << What;
    // Counts marked rows over the whole test. The final check that the count is above zero keeps
    // two searches that find nothing from passing as equal.
    for (uint8_t v : sweep) marked += v;
  };
  for (int i = 0; i < 300; ++i) {
    const int W = 8 + int(rnd() * 60), H = 8 + int(rnd() * 50);
    std::vector<TPolyline> f(1 + int(rnd() * 3));
    const bool grid = i % 3 == 0;  // integer points: chains tie on their first row, bounds touch
    for (TPolyline& l : f) {
      l.Closed = true;
      // Every fifth round may have up to 42 points per polygon, the others up to 11, so the search
      // sees both few and many chains.
      const int n = 3 + int(rnd() * (i % 5 == 0 ? 40 : 9));
      for (int k = 0; k < n; ++k) {
        double x = 0.5 + rnd() * (W - 1), y = 0.5 + rnd() * (H - 1);
        if (grid) x = std::floor(x), y = std::floor(y);
        l.Points.push_back({x, y});
      }
    }
    expectSame(f, W, H, "random polygons " + std::to_string(i));
  }
  // Glyph-like rings: nested, overlapping and apart.
  for (int i = 0; i < 100; ++i) {
    TPath p;
    for (int k = 0, n = 1 + int(rnd() * 3); k < n; ++k)
      AddBlob(p, 4 + rnd() * 20, 4 + rnd() * 20, 1 + rnd() * 10, 1 + rnd() * 10, 3 + int(rnd() * 10), 0.2, rnd() < 0.5, seed);
    std::vector<TPolyline> f;
    Flatten(p, TTransform{}, 0.1, f);
    expectSame(f, 40, 40, "rings " + std::to_string(i));
  }
  // Two edges crossing from one top row, and a vertex resting on another figure's edge.
  expectSame({TPolyline{{{1, 1}, {9, 9}, {9, 1}, {1, 9}}, true}}, 10, 10, "bow tie");
  // The triangle's point (8, 4) lies on the square's right side, which runs from (8, 1) to (8, 8):
  // the figures touch without crossing.
  expectSame({TPolyline{{{1, 1}, {8, 1}, {8, 8}, {1, 8}}, true}, TPolyline{{{8, 4}, {12, 2}, {12, 6}}, true}}, 14, 10,
             "vertex on an edge");
  EXPECT_GT(marked, 0);
}

// Fill and the reference (every edge through the general clipping) on one background.
void ExpectSameFill(const std::vector<TPolyline>& F, int W, int H, const TBox& Clip, uint32_t Color, const std::string& What) {
  TBuf fast(W, H), ref(W, H);
  // The background differs from pixel to pixel, so a write at the wrong place or a slightly
  // different blend is unlikely to go unseen. The alpha byte is forced to 0xFF whatever the
  // multiplication leaves there.
  for (size_t i = 0; i < fast.Px.size(); ++i) fast.Px[i] = ref.Px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  TRasterizer r;
  r.Fill(fast.Img(), Clip, F, Solid(Color));
  r.FillReference(ref.Img(), Clip, F, Solid(Color));
  ASSERT_EQ(fast.Px, ref.Px) << What;
}

TEST(RasterFill, FiguresInsideTheRegionGiveTheReferencePixels) {
  const int W = 64, H = 48;
  auto rect = [](double l, double t, double r, double b) {
    TPolyline f;
    f.Closed = true;
    f.Points = {{l, t}, {r, t}, {r, b}, {l, b}};
    return std::vector<TPolyline>{f};
  };
  // Edges on the region's sides (its left side at the image's, its right at the clip's), whole
  // and half pixels, a figure lying partly outside beside one inside.
  struct {
    const char* What;
    std::vector<TPolyline> F;
    TBox Clip;
  } cases[] = {
      {"at the image's left side", rect(0, 3, 9.5, 20), {0, 0, W, H}},
      {"at the image's right side", rect(50.25, 0, W, H), {0, 0, W, H}},
      {"on the clip's right side", rect(10, 10, 30, 30), {0, 0, 30, H}},
      {"whole pixels", rect(4, 5, 20, 17), {0, 0, W, H}},
      {"one outside beside one inside", [&] {
         // One figure sticks out by 10 pixels on the left while the other lies wholly inside, so a
         // single Fill call has to deal with both kinds.
         auto f = rect(-10, 5, 20, 12);
         f.push_back(rect(30, 20, 40.5, 33)[0]);
         return f;
       }(), {0, 0, W, H}},
  };
  for (auto& c : cases) ExpectSameFill(c.F, W, H, c.Clip, 0xC0408020u, c.What);
  // Random outlines of both directions, with and without a clip cutting them, and their strokes.
  unsigned seed = 7;
  auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return double(seed >> 8) / double(1u << 24); };
  std::vector<TPolyline> f, st;
  for (int i = 0; i < 200; ++i) {
    TPath p;
    for (int k = 0, n = 1 + int(rnd() * 3); k < n; ++k) {
      double rx = 1 + rnd() * 30, ry = 1 + rnd() * 24;
      AddBlob(p, rnd() * W, rnd() * H, rx, ry, 3 + int(rnd() * 10), 0.3, rnd() < 0.4, seed);
    }
    Flatten(p, TTransform{}, 0.02, f);
    // Two rounds in three use the whole image. The cut clip cannot come out empty: its left side
    // is at most 19 and its right side at least 45.
    TBox clip = i % 3 ? TBox{0, 0, W, H} : TBox{int(rnd() * 20), int(rnd() * 20), W - int(rnd() * 20), H};
    uint32_t color = (i % 2 ? 0xFF000000u : 0x80000000u) | (seed & 0xFFFFFFu);
    ExpectSameFill(f, W, H, clip, color, "random outline " + std::to_string(i));
    StrokePolygons(f, 0.5 + rnd() * 3, TJoin(i % 3), TCap::Butt, 4, 0.02, st);
    ExpectSameFill(st, W, H, clip, color, "stroke of random outline " + std::to_string(i));
  }
}

TEST(RasterStroke, RoundJoinsOfSmallTurnsAreTheirMiters) {
  // A turn within one chord's angle takes the offset lines' meeting point: the round join of a
  // finely flattened curve is its mitre, point for point; a square's corners still go round.
  TPath circle, square;
  circle.AddEllipse(40, 40, 30, 20);
  square.AddRect(10, 10, 50, 40);
  std::vector<TPolyline> f, round, miter;
  for (double half : {0.75, 2.0, 6.0}) {
    Flatten(circle, TTransform{}, 0.02, f);
    StrokePolygons(f, half, TJoin::Round, TCap::Butt, 4, 0.02, round);
    StrokePolygons(f, half, TJoin::Miter, TCap::Butt, 4, 0.02, miter);
    ASSERT_EQ(round.size(), miter.size());
    for (size_t i = 0; i < round.size(); ++i) {
      ASSERT_EQ(round[i].Points.size(), miter[i].Points.size()) << half;
      for (size_t k = 0; k < round[i].Points.size(); ++k) {
        ASSERT_EQ(round[i].Points[k].X, miter[i].Points[k].X);
        ASSERT_EQ(round[i].Points[k].Y, miter[i].Points[k].Y);
      }
    }
    // The sharp corners are the counter-check. Here the vector named miter holds the bevelled
    // outlines, and a real round join must add points to them. A closed outline gives two
    // polygons, one for each side of the stroke.
    Flatten(square, TTransform{}, 0.02, f);
    StrokePolygons(f, half, TJoin::Round, TCap::Butt, 4, 0.02, round);
    StrokePolygons(f, half, TJoin::Bevel, TCap::Butt, 4, 0.02, miter);
    ASSERT_EQ(round.size(), 2u);
    ASSERT_EQ(miter.size(), 2u);
    EXPECT_GT(round[0].Points.size() + round[1].Points.size(), miter[0].Points.size() + miter[1].Points.size()) << half;
  }
}

TEST(RasterStroke, WidthMeasuredAcrossLine) {
  for (double w : {1.0, 2.5, 6.0}) {
    TBuf b(60, 40);
    TPath p;
    p.MoveTo(10, 20.5);
    p.LineTo(50, 20.3);
    StrokePath(b.Img(), b.All(), p, TTransform{}, TStrokeStyle{w, w + kPlainExtent}, Solid(0xFF000000));
    double col = 0;
    // Adding up a column measures the stroke vertically. The line falls only 0.2 over 40 pixels,
    // so this differs from the width across it by about one part in 80000, far below the
    // tolerance.
    for (int y = 0; y < 40; ++y) col += (b.At(30, y) >> 24) / 255.0;
    EXPECT_NEAR(col, w, 0.02) << w;
  }
}

TEST(RasterStroke, ClosedRectangleWithMiterAndRoundJoins) {
  struct {
    TJoin join;
    // Pixel (4, 4) is the square outside the corner at (5, 5). A mitre fills it, a bevel cuts it
    // along the diagonal to 0.5, and a round join leaves a quarter disc of radius 1, pi / 4 =
    // 0.785.
    double cornerCoverage;  // the outer corner pixel
  } rows[] = {{TJoin::Miter, 1.0}, {TJoin::Bevel, 0.5}, {TJoin::Round, 0.785}};
  for (auto r : rows) {
    TBuf b(20, 20);
    TPath p;
    p.AddRect(5, 5, 15, 15);
    TStrokeStyle s{2, 2 + kPlainExtent, r.join};
    StrokePath(b.Img(), b.All(), p, TTransform{}, s, Solid(0xFF000000));
    // A stroke of width 2 on the line y = 5 covers 4 to 6: rows 4 and 5 are full and row 6 is
    // empty.
    EXPECT_EQ(b.At(10, 4) >> 24, 255u);
    EXPECT_EQ(b.At(10, 5) >> 24, 255u);
    EXPECT_EQ(b.At(10, 6) >> 24, 0u);
    EXPECT_EQ(b.At(10, 10), 0u);
    EXPECT_NEAR((b.At(4, 4) >> 24) / 255.0, r.cornerCoverage, 0.03) << int(r.join);
  }
}

TEST(RasterStroke, SoftExtentWidensAndKeepsCore) {
  TBuf hard(40, 40), soft(40, 40);
  TPath p;
  p.MoveTo(5, 20);
  p.LineTo(35, 20);
  StrokePath(hard.Img(), hard.All(), p, TTransform{}, TStrokeStyle{2, 2 + kPlainExtent}, Solid(0xFF000000));
  // An extent 4 wider than the core leaves 2 pixels on each side. A linear ramp over them averages
  // half coverage and adds 1 pixel per side, hence the column sum of 4 below.
  StrokePath(soft.Img(), soft.All(), p, TTransform{}, TStrokeStyle{2, 6 + kPlainExtent}, Solid(0xFF000000));
  EXPECT_EQ(soft.At(20, 19) >> 24, 255u);
  EXPECT_EQ(hard.At(20, 17) >> 24, 0u);
  uint32_t a17 = soft.At(20, 17) >> 24, a16 = soft.At(20, 16) >> 24;
  EXPECT_GT(a17, 0u);
  EXPECT_GT(a17, a16);
  EXPECT_EQ(soft.At(20, 14) >> 24, 0u);
  // Width 2 plus 2 px of linear ramp on each side: integral 2 + 2.
  double col = 0;
  for (int y = 0; y < 40; ++y) col += (soft.At(20, y) >> 24) / 255.0;
  EXPECT_NEAR(col, 4.0, 0.1);
}

TEST(RasterStroke, NegativeExtentFillsInsetInterior) {
  TBuf b(30, 30);
  TPath p;
  p.AddRect(5, 5, 25, 25);
  // With a negative extent the stroke's inner region is filled instead of its band. Half the width
  // of 4 moves each side in by 2, from 5 to 7 and from 25 to 23, which leaves 16 × 16 pixels.
  StrokePath(b.Img(), b.All(), p, TTransform{}, TStrokeStyle{4, -1}, Solid(0xFF000000));
  EXPECT_EQ(b.At(6, 15) >> 24, 0u);
  EXPECT_EQ(b.At(7, 15) >> 24, 255u);
  EXPECT_EQ(b.At(15, 15) >> 24, 255u);
  EXPECT_EQ(b.At(15, 4) >> 24, 0u);
  EXPECT_NEAR(b.AlphaSum(), 16.0 * 16.0, 0.5);
}

TEST(RasterStroke, OpenChevronWithRoundCaps) {
  TBuf b(30, 30);
  TPath p;
  p.MoveTo(5, 10);
  p.LineTo(15, 20);
  p.LineTo(25, 10);
  TStrokeStyle s{3, 3 + kPlainExtent, TJoin::Round, TCap::Round};
  StrokePath(b.Img(), b.All(), p, TTransform{}, s, Solid(0xFF0000FF));
  EXPECT_EQ(b.At(15, 19), 0xFF0000FFu);
  // Pixel (4, 9) lies wholly behind the end point (5, 10) as seen along the line, so a butt end
  // would leave it empty. Its centre is about 0.7 from that point, within the cap's radius of 1.5.
  EXPECT_GT(b.At(4, 9) >> 24, 100u) << "round cap reaches beyond the end point";
  EXPECT_EQ(b.At(15, 12), 0u);
}

TEST(RasterPaint, SolidBlendIsPremultipliedOver) {
  TBuf b(4, 4, 0xFF0000FFu);  // opaque blue
  TPath p;
  p.AddRect(0, 0, 4, 4);
  // Alpha 0x80 is 128 / 255: red contributes 128 and the opaque blue below keeps the remaining
  // 127.
  FillPath(b.Img(), b.All(), p, TTransform{}, Solid(0x80FF0000u));  // half red
  uint32_t px = b.At(1, 1);
  EXPECT_EQ(px >> 24, 255u);
  EXPECT_NEAR(double((px >> 16) & 255), 128, 1);
  EXPECT_NEAR(double(px & 255), 127, 1);
  TBuf t(4, 4, 0);
  FillPath(t.Img(), t.All(), p, TTransform{}, Solid(0x80FFFFFFu));
  EXPECT_EQ(t.At(2, 2), 0x80808080u);
}

TEST(RasterPaint, LinearAndRadialGradientEnds) {
  TPaint g;
  g.Kind = TPaintKind::Linear;
  // Each entry carries its own index in red and the complement in blue, so a drawn pixel shows
  // which entry was picked.
  for (int i = 0; i < 256; ++i) g.Table[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i);
  g.X1 = 0, g.Y1 = 10, g.X2 = 0, g.Y2 = 90;
  TBuf b(20, 100);
  TPath p;
  p.AddRect(0, 0, 20, 100);
  FillPath(b.Img(), b.All(), p, TTransform{}, g);
  EXPECT_EQ(b.At(5, 0), g.Table[0]);
  EXPECT_EQ(b.At(5, 9), g.Table[0]);
  EXPECT_EQ(b.At(5, 99), g.Table[255]);
  // Rows are sampled at their centres: (50.5 - 10) / 80 × 255 is 129.09, which rounds to entry
  // 129. Rows before y 10 and after y 90 take the end entries.
  EXPECT_EQ(b.At(5, 50), g.Table[int((50.5 - 10) / 80 * 255 + 0.5)]);

  TPaint r = g;
  r.Kind = TPaintKind::Radial;
  r.CX = 50, r.CY = 50, r.RX = 40, r.RY = 20;
  TBuf c(100, 100);
  TPath q;
  q.AddRect(0, 0, 100, 100);
  FillPath(c.Img(), c.All(), q, TTransform{}, r);
  EXPECT_EQ(c.At(50, 50), r.Table[int(std::hypot(0.5 / 40, 0.5 / 20) * 255 + 0.5)]);
  EXPECT_EQ(c.At(95, 50), r.Table[255]);
  EXPECT_EQ(c.At(50, 75), r.Table[255]);
  // The formula leaves out the vertical half pixel. With it the distance grows from 0.5125 to
  // about 0.5131, and both round to entry 131.
  EXPECT_EQ(c.At(70, 50), r.Table[int(20.5 / 40 * 255 + 0.5)]);
}

TEST(RasterClip, ClipBoxBoundsDrawingAndKeepsCoverage) {
  TBuf a(40, 40), b(40, 40);
  TPath p;
  p.AddEllipse(20, 20, 15, 15);
  FillPath(a.Img(), a.All(), p, TTransform{}, Solid(0xFF00FF00u));
  FillPath(b.Img(), TBox{10, 12, 27, 31}, p, TTransform{}, Solid(0xFF00FF00u));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // The clip's right and bottom sides are exclusive. Inside it the pixels must equal the
      // unclipped drawing, antialiased edges included.
      bool in = x >= 10 && x < 27 && y >= 12 && y < 31;
      ASSERT_EQ(b.At(x, y), in ? a.At(x, y) : 0u) << x << "," << y;
    }
}

TEST(RasterClip, ShapesFarOutsideAndCoveringEverything) {
  TBuf b(16, 16);
  TPath p;
  p.AddRect(-1e9, -1e9, 1e9, 1e9);
  FillPath(b.Img(), b.All(), p, TTransform{}, Solid(0xFFFFFFFFu));
  for (uint32_t v : b.Px) ASSERT_EQ(v, 0xFFFFFFFFu);
  TBuf c(16, 16);
  TPath q;
  q.AddEllipse(5000, 5000, 30, 30);
  // This ellipse spans x from -590 to -10 on the image's own rows. Its edges still count towards
  // the winding at the left side, so they must cancel there, or whole rows would fill.
  q.AddEllipse(-300, 8, 290, 4);
  FillPath(c.Img(), c.All(), q, TTransform{}, Solid(0xFFFFFFFFu));
  for (uint32_t v : c.Px) ASSERT_EQ(v, 0u);
}

TEST(RasterInput, BadValuesDrawNothingAndDoNotCrash) {
  TBuf b(16, 16);
  TPath p;
  double nan = std::nan(""), inf = INFINITY;
  p.MoveTo(nan, 1);
  p.LineTo(inf, 3);
  p.CubicTo(1, 2, nan, 4, 5, 6);
  p.QuadTo(1e300, -1e300, 1e300, 1e300);
  p.LineTo(2, 2);
  FillPath(b.Img(), b.All(), p, TTransform{}, Solid(0xFFFFFFFFu));
  StrokePath(b.Img(), b.All(), p, TTransform{}, TStrokeStyle{nan, 1}, Solid(0xFFFFFFFFu));
  StrokePath(b.Img(), b.All(), p, TTransform{}, TStrokeStyle{1e9, 1e12}, Solid(0xFFFFFFFFu));
  // Degenerate targets: an image with no pixels, then a clip whose right and bottom lie before its
  // left and top, then a path without points.
  FillPath(TImage{}, b.All(), p, TTransform{}, Solid(0xFFFFFFFFu));
  FillPath(b.Img(), TBox{5, 5, 2, 2}, p, TTransform{}, Solid(0xFFFFFFFFu));
  TPath empty;
  StrokePath(b.Img(), b.All(), empty, TTransform{}, TStrokeStyle{}, Solid(0xFFFFFFFFu));
  // Reaching this line is the whole check; no pixel is looked at.
  SUCCEED();
}

TEST(RasterHitTest, InsideAndOutsideRoundedCorner) {
  // A 40 x 40 square with a corner of radius 10: the corner's diagonal point at the arc.
  TPath p;
  const double k = 0.5522847498307936;
  p.MoveTo(0, 10);
  p.CubicTo(0, 10 - 10 * k, 10 - 10 * k, 0, 10, 0);
  p.LineTo(40, 0);
  p.LineTo(40, 40);
  p.LineTo(0, 40);
  p.Close();
  // d is about 2.93. Testing 0.3 to either side leaves room for flattening error, while (0.5, 0.5)
  // is inside the bounding square but outside the arc.
  double d = 10 - 10 / std::sqrt(2.0);  // the arc crosses the diagonal here
  EXPECT_FALSE(PathContains(p, d - 0.3, d - 0.3));
  EXPECT_TRUE(PathContains(p, d + 0.3, d + 0.3));
  EXPECT_FALSE(PathContains(p, 0.5, 0.5));
  EXPECT_TRUE(PathContains(p, 20, 20));
  EXPECT_FALSE(PathContains(p, 41, 20));
}

TEST(RasterBlend, VectorRunsMatchTheScalarReferenceExhaustively) {
  // Every destination byte against every source alpha, in all four lanes.
  std::vector<uint32_t> ref(256 + 3), vec(256 + 3);
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t pattern : {0u, 1u, 2u}) {
      // The colour bytes must not exceed alpha, as in any premultiplied colour; a / 2, a × 7 / 11
      // and a / 3 all keep to that.
      uint32_t c0 = pattern == 0 ? a : pattern == 1 ? a / 2 : (a * 7) / 11;
      uint32_t s = a << 24 | c0 << 16 | (a / 3) << 8 | (pattern == 2 ? 0 : a);
      for (uint32_t d = 0; d < 256 + 3; ++d) {
        // Multiplying by the odd number 37 modulo 256 visits every byte once, so the lanes holding
        // w also see all 256 values, in another order. The three extra pixels leave a tail that is
        // no multiple of four.
        uint32_t v = d & 255, w = (d * 37) & 255;
        ref[d] = vec[d] = v << 24 | w << 16 | v << 8 | w;
      }
      blend::OverRunScalar(ref.data(), ref.size(), s);
      blend::OverRun(vec.data(), vec.size(), s);
      ASSERT_EQ(ref, vec) << "alpha " << a << " pattern " << pattern;
    }
  }
  // Coverages differing from pixel to pixel: every coverage in each lane against every
  // destination byte, for premultiplied sources of alphas from none to opaque.
  std::vector<uint8_t> cov(256 + 3);
  std::vector<uint32_t> cref(cov.size()), cvec(cov.size());
  for (uint32_t a : {0u, 1u, 2u, 17u, 64u, 127u, 128u, 200u, 254u, 255u}) {
    const uint32_t s = a << 24 | (a * 5 / 7) << 16 | (a / 3) << 8 | a;
    for (uint32_t dv = 0; dv < 256; ++dv) {
      for (uint32_t lane = 0; lane < 4; ++lane) {
        for (size_t i = 0; i < cov.size(); ++i) {
          // Shifting the coverages by one pixel per round puts each value at every position within
          // a group of four.
          cov[i] = uint8_t(i + lane);
          const uint32_t w = uint32_t(dv * 37 + i) & 255;
          cref[i] = cvec[i] = dv << 24 | w << 16 | (255 - dv) << 8 | dv;
        }
        blend::CoverRunScalar(cref.data(), cov.data(), cov.size(), s);
        blend::CoverRun(cvec.data(), cov.data(), cov.size(), s);
        ASSERT_EQ(cref, cvec) << "alpha " << a << " destination " << dv << " lane " << lane;
      }
    }
  }
  const uint8_t bytes[] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 7, 255};
  EXPECT_EQ(blend::RunOf(bytes, sizeof bytes, 255), 9u);
  const float cells[] = {0, 0, 0, 0, 0, 0, 0.5f, 0};
  EXPECT_EQ(blend::ZeroCells(cells, 8), 6u);
  for (size_t at : {0u, 5u, 15u, 16u, 17u, 37u, 47u}) {
    std::vector<float> row(48, 0.0f);
    // A tiny value is still not zero: the scan has to stop at it, so a comparison with some
    // tolerance would fail here.
    row[at] = 1e-30f;
    EXPECT_EQ(blend::ZeroCells(row.data(), row.size()), at);
  }
  std::vector<float> none(48, 0.0f);
  EXPECT_EQ(blend::ZeroCells(none.data(), none.size()), 48u);
}

TEST(RasterBlend, WideRunScanAndFillMatchPlainLoops) {
  // Runs ending at every position around the 4-, 8- and 16-byte steps, against plain loops.
  for (size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u}) {
    for (size_t end = 0; end <= n; ++end) {
      for (uint8_t v : {uint8_t(0), uint8_t(255), uint8_t(7)}) {
        std::vector<uint8_t> bytes(n, v);
        // The stopping byte differs from the run in its lowest bit only, 254 after a run of 255
        // for example. When end equals n nothing stops the run and the full length is expected,
        // also for n = 0.
        if (end < n) bytes[end] = uint8_t(v ^ 1);
        ASSERT_EQ(blend::RunOf(bytes.data(), n, v), end) << "n " << n << " value " << int(v);
      }
    }
    // Four guard pixels on each side show any write outside the run.
    std::vector<uint32_t> d(n + 8, 0x12345678u), want = d;
    for (size_t i = 0; i < n; ++i) want[4 + i] = 0xFFA0B0C0u;
    blend::FillRun(d.data() + 4, n, 0xFFA0B0C0u);
    ASSERT_EQ(d, want) << "n " << n;
  }
}

TEST(RasterFill, LongVerticalSidesGiveThePixelsOfRowLongPieces) {
  // Sides drawn whole against the same sides cut at every row boundary (each piece then
  // takes the general per-row step): the same pixels, at fractional, integer and clipped x.
  struct TCase { double L, R, T, B; } cases[] = {
      {2.25, 7.6, 1.5, 9.25}, {3, 9, 2, 11}, {-1.5, 4.75, 0.25, 12}, {0.5, 15.5, 3.75, 4.5}, {5.1, 5.9, 0, 13}};
  const int W = 14, H = 13;
  for (const TCase& c : cases) {
    std::vector<TPolyline> whole(1), cut(1);
    whole[0].Closed = cut[0].Closed = true;
    whole[0].Points = {{c.L, c.T}, {c.R, c.T}, {c.R, c.B}, {c.L, c.B}};
    // Adds the side's start and a point at each row boundary, but not its end, which the next
    // corner supplies. From 1.5 to 9.25 it gives 1.5, 2, 3 and so on to 9; going up it gives 9.25,
    // 9, 8 and so on to 2.
    auto side = [&](double X, double Y0, double Y1) {
      const double s = Y1 > Y0 ? 1 : -1;
      for (double y = Y0; (Y1 - y) * s > 0;) {
        cut[0].Points.push_back({X, y});
        // Adding 1 to the floor, or taking 1 from the ceiling, moves on even when y is already
        // whole, so the loop ends.
        double n = s > 0 ? std::floor(y) + 1 : std::ceil(y) - 1;
        y = (Y1 - n) * s > 0 ? n : Y1;
      }
    };
    cut[0].Points.push_back({c.L, c.T});
    side(c.R, c.T, c.B);
    cut[0].Points.push_back({c.R, c.B});
    side(c.L, c.B, c.T);
    std::vector<uint8_t> a(size_t(W) * H), b(a.size());
    TRasterizer r;
    r.FillMaskReference(a.data(), W, H, W, whole);
    r.FillMaskReference(b.data(), W, H, W, cut);
    ASSERT_EQ(a, b) << "case " << c.L << " " << c.R << " " << c.T << " " << c.B;
  }
}

TEST(RasterFill, OpaqueRowsOfEveryWidthCoverExactlyTheirPixels) {
  // Whole-pixel rectangles of widths around the 4-, 8- and 16-pixel steps: the colour exactly
  // inside, the background untouched around it.
  const int W = 48, H = 3;
  for (int x0 : {0, 1, 3}) {
    for (int w = 1; w + x0 <= W; ++w) {
      std::vector<uint32_t> px(size_t(W) * H, 0xFF102030u);
      TImage img{reinterpret_cast<uint8_t*>(px.data()), W, H, W * 4};
      std::vector<TPolyline> f(1);
      f[0].Closed = true;
      // The rectangle fills row 1 only; rows 0 and 2 stay as background to catch writes above or
      // below it.
      f[0].Points = {{double(x0), 1}, {double(x0 + w), 1}, {double(x0 + w), 2}, {double(x0), 2}};
      TPaint p;
      p.Color = 0xFF405060u;
      TRasterizer r;
      r.Fill(img, TBox{0, 0, W, H}, f, p);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          bool in = y == 1 && x >= x0 && x < x0 + w;
          ASSERT_EQ(px[size_t(y) * W + x], in ? 0xFF405060u : 0xFF102030u) << "x0 " << x0 << " w " << w << " at " << x;
        }
    }
  }
}

TEST(RasterPaint, VerticalGradientRowsEqualSolidRows) {
  // The one-colour-per-row path of vertical gradients against the per-pixel path: each row
  // drawn with a horizontal gradient whose table holds only that row's colour.
  TPaint g;
  g.Kind = TPaintKind::Linear;
  // Table entries must already be premultiplied, unlike a solid Color. Alpha runs from 128 to 255,
  // so the blending with the background is tested too.
  for (int i = 0; i < 256; ++i) g.Table[i] = Premultiply(uint32_t(128 + i / 2) << 24 | uint32_t(i) << 16 | 0x3070u);
  g.X1 = 7, g.Y1 = 4, g.X2 = 7, g.Y2 = 36;
  TPath p;
  p.AddEllipse(30, 20, 26, 17);
  TBuf a(64, 40, 0xFF204060u), b(64, 40, 0xFF204060u);
  FillPath(a.Img(), a.All(), p, TTransform{}, g);
  for (int y = 0; y < 40; ++y) {
    double t = ((y + 0.5) - 4) / 32 * 255;
    // Picks the entry at the row's centre, with the ends held. Row 19 gives 15.5 / 32 × 255 =
    // 123.5, which rounds to entry 124.
    uint32_t c = g.Table[t <= 0 ? 0 : t >= 255 ? 255 : int(t + 0.5)];
    TPaint row;
    row.Kind = TPaintKind::Linear;
    for (uint32_t& e : row.Table) e = c;
    row.X1 = 0, row.Y1 = 0, row.X2 = 1, row.Y2 = 0;
    // The clip is one row tall, so each call paints its own row of the full ellipse, and the edge
    // coverage stays the same as in the single drawing.
    FillPath(b.Img(), TBox{0, y, 64, y + 1}, p, TTransform{}, row);
  }
  EXPECT_EQ(a.Px, b.Px);
}
