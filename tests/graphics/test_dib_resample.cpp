// Resample: every filter keeps flat pictures flat and copies at factor 1; the reductions and
// enlargements give the values their filters stand for; border and edge flags; bad arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/DIBInternal.h"
#include "graphics/DIBmp.h"

using namespace rz;

namespace {
const uint32_t kFilters[] = {rsNearest, rsBilinear, rsBicubic, rsSuper, rsLanczos};

void Pattern(TDIB& d) {
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) {
      uint8_t* p = d.PixelAddr(x, y);
      for (int k = 0; k < d.BytesPerPixel(); ++k) p[k] = uint8_t((x * 31 + y * 17 + k * 50) & 0xFF);
      if (d.BitCount() == 32) p[3] = 255;
    }
}
}  // namespace

TEST(Resample, FactorOneCopiesWithEveryFilterAndDepth) {
  for (int bits : {8, 24, 32})
    for (uint32_t f : kFilters) {
      TDIB s(9, 7, bits), d(9, 7, bits);
      Pattern(s);
      s.Resample(d, s.ClientRect(), d.ClientRect(), 1, 1, 0, 0, f);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(d.GetPixel(x, y), s.GetPixel(x, y)) << bits << " f" << f << " " << x << "," << y;
    }
}

TEST(Resample, FlatStaysFlat) {
  for (uint32_t f : kFilters)
    for (double k : {0.3, 0.5, 1.7, 3.0}) {
      TDIB s(10, 10, 32);
      s.FillRect(s.ClientRect(), 0xC0604020);
      int n = int(std::lround(10 * k));
      TDIB d(n, n, 32);
      s.Resample(d, s.ClientRect(), d.ClientRect(), k, k, 0, 0, f);
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) ASSERT_EQ(d.GetPixel(x, y), 0xC0604020u) << f << " " << k;
    }
}

TEST(Resample, NearestAndSuperSamplingValues) {
  TDIB s(2, 2, 32);
  *s.Pixel32(0, 0) = 0xFF000000, *s.Pixel32(1, 0) = 0xFF0000FF;
  *s.Pixel32(0, 1) = 0xFF00FF00, *s.Pixel32(1, 1) = 0xFFFF0000;
  TDIB d(4, 4, 32);
  s.Resample(d, s.ClientRect(), d.ClientRect(), 2, 2, 0, 0, rsNearest);
  EXPECT_EQ(d.GetPixel(1, 1), 0xFF000000u);
  EXPECT_EQ(d.GetPixel(2, 1), 0xFF0000FFu);
  EXPECT_EQ(d.GetPixel(3, 3), 0xFFFF0000u);
  // 4 x 4 -> 2 x 2 by area: each result is its 2 x 2 block's mean.
  TDIB big(4, 4, 32), small(2, 2, 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) *big.Pixel32(x, y) = 0xFF000000u | uint32_t(x * 40 + y * 10);
  big.Resample(small, big.ClientRect(), small.ClientRect(), 0.5, 0.5, 0, 0, rsSuper);
  EXPECT_EQ(small.GetPixel(0, 0) & 0xFF, (0u + 40 + 10 + 50 + 2) / 4);
  EXPECT_EQ(small.GetPixel(1, 1) & 0xFF, (100u + 140 + 110 + 150 + 2) / 4);
}

TEST(Resample, BilinearEnlargementInterpolates) {
  TDIB s(2, 1, 32), d(4, 1, 32);
  *s.Pixel32(0, 0) = 0xFF000000, *s.Pixel32(1, 0) = 0xFF0000FF;
  s.Resample(d, s.ClientRect(), d.ClientRect(), 2, 1, 0, 0, rsBilinear);
  // Centres at -0.25, 0.25, 0.75, 1.25 of the source: edges hold, the middle blends.
  EXPECT_EQ(d.GetPixel(0, 0) & 0xFF, 0u);
  EXPECT_NEAR(int(d.GetPixel(1, 0) & 0xFF), 64, 1);
  EXPECT_NEAR(int(d.GetPixel(2, 0) & 0xFF), 191, 1);
  EXPECT_EQ(d.GetPixel(3, 0) & 0xFF, 255u);
}

TEST(Resample, PremultipliedResultsKeepColourBelowAlpha) {
  TDIB s(8, 1, 32), d(24, 1, 32);
  for (int x = 0; x < 8; ++x) *s.Pixel32(x, 0) = (x & 1) ? 0xFFFFFFFF : 0x00000000;
  for (uint32_t f : {rsBicubic, rsLanczos}) {
    s.Resample(d, s.ClientRect(), d.ClientRect(), 3, 1, 0, 0, f);
    for (int x = 0; x < 24; ++x) {
      uint32_t p = d.GetPixel(x, 0);
      for (int k = 0; k < 3; ++k) EXPECT_LE((p >> (8 * k)) & 0xFF, p >> 24);
    }
  }
}

TEST(Resample, BorderFlagsAndSubPixelEdges) {
  // A white square in a black picture, resampled from its own rectangle only.
  TDIB s(6, 6, 32);
  s.FillRect(s.ClientRect(), 0xFF000000);
  s.FillRect(TRect{2, 2, 4, 4}, 0xFFFFFFFF);
  TDIB a(4, 4, 32), b(4, 4, 32), c(4, 4, 32);
  TRect src{2, 2, 4, 4};
  s.Resample(a, src, a.ClientRect(), 2, 2, 0, 0, rsBilinear);                        // neighbours bleed in
  s.Resample(b, src, b.ClientRect(), 2, 2, 0, 0, rsBilinear | rsSubPixelEdges);      // the rectangle is the edge
  s.Resample(c, src, c.ClientRect(), 2, 2, 0, 0, rsBilinear | rsZeroBorder);         // a clear margin
  EXPECT_LT(a.GetPixel(0, 0) & 0xFF, 255u);
  EXPECT_EQ(b.GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_LT(c.GetPixel(0, 0) >> 24, 255u);
  TDIB r(4, 4, 32);
  s.Resample(r, src, r.ClientRect(), 2, 2, 0, 0, rsBilinear | rsReplicateBorder);
  EXPECT_EQ(r.GetPixel(0, 0), 0xFFFFFFFFu);
}

TEST(Resample, ShiftsAndClipping) {
  TDIB s(4, 1, 32);
  for (int x = 0; x < 4; ++x) *s.Pixel32(x, 0) = uint32_t(x + 1);
  TDIB d(8, 1, 32);
  d.FillRect(d.ClientRect(), 0xEE);
  d.SetClipRect(TRect{0, 0, 6, 1});
  s.Resample(d, s.ClientRect(), TRect{2, 0, 6, 1}, 1, 1, 0, 0, rsNearest);
  EXPECT_EQ(d.GetPixel(1, 0), 0xEEu);
  EXPECT_EQ(d.GetPixel(2, 0), 1u);
  EXPECT_EQ(d.GetPixel(5, 0), 4u);
  EXPECT_EQ(d.GetPixel(6, 0), 0xEEu);
  TDIB e(8, 1, 32);
  s.Resample(e, s.ClientRect(), e.ClientRect(), 1, 1, 2, 0, rsNearest);  // shifted right by 2
  EXPECT_EQ(e.GetPixel(2, 0), 1u);
}

TEST(Resample, BadArgumentsDrawNothing) {
  TDIB s(4, 4, 32), d(4, 4, 32);
  s.FillRect(s.ClientRect(), 0xFFFFFFFF);
  d.FillRect(d.ClientRect(), 0x12);
  s.Resample(d, s.ClientRect(), d.ClientRect(), 0, 1, 0, 0, rsBilinear);
  s.Resample(d, s.ClientRect(), d.ClientRect(), -1, 1, 0, 0, rsBilinear);
  s.Resample(d, s.ClientRect(), d.ClientRect(), NAN, 1, 0, 0, rsBilinear);
  s.Resample(d, s.ClientRect(), d.ClientRect(), 1e-9, 1e-9, 0, 0, rsLanczos);  // work buffer too large
  TDIB e24(4, 4, 24);
  s.Resample(e24, s.ClientRect(), e24.ClientRect(), 1, 1, 0, 0, rsBilinear);  // depths differ
  EXPECT_EQ(d.GetPixel(0, 0), 0x12u);
}

TEST(Resample, FastBilinearAgreesWithTheGenericFilter) {
  // 32-bit pictures take the two-tap kernel; 24-bit ones the general separable filter.
  TDIB s32(23, 17, 32), s24(23, 17, 24);
  Pattern(s32);
  s32.DrawTo(s24, 0, 0, s32.ClientRect());
  for (double k : {0.37, 0.8, 1.0, 1.6, 2.75}) {
    int w = int(std::lround(23 * k)), h = int(std::lround(17 * k));
    TDIB d32(w, h, 32), d24(w, h, 24);
    s32.Resample(d32, s32.ClientRect(), d32.ClientRect(), k, k, 0.25, -0.5, rsBilinear);
    s24.Resample(d24, s24.ClientRect(), d24.ClientRect(), k, k, 0.25, -0.5, rsBilinear);
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(int(d32.PixelAddr(x, y)[c]) - int(d24.PixelAddr(x, y)[c])));
    EXPECT_LE(worst, 2) << k;
  }
}

namespace rz {
namespace {

// A control's picture: anti-aliased translucent and opaque rectangles, premultiplied, on clear.
void UiPicture(TDIB& d) {
  d.FillRect(d.ClientRect(), 0);
  for (int i = 0; i < 12; ++i) {
    float x = float((i * 37) % std::max(1, d.Width())) - 3.3f, y = float((i * 23) % std::max(1, d.Height())) - 2.6f;
    d.FillRectF(TRectF{x, y, x + 9.7f + i, y + 5.25f + i % 4}, i % 3 ? 0xFF336699u : 0xFFF0E0D0u, i % 2 ? 256 : 150, i % 4);
  }
}

// The AVX2 two-tap kernels give exactly the pixels of the SSE2 one: random, patterned and
// drawn pictures, enlarged and reduced (each axis on its own), shifted, into a part of the
// target, from a part of the source; rows at weights 0 and 128 and rows that repeat; every
// width of the last group of eight; reductions below one half and sources narrower than four
// pixels, which read two source pixels per destination pixel; a one-column source.
TEST(Resample, Avx2BilinearMatchesSse2Exactly) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  struct Row {
    int SW, SH, DW, DH;
    double K, Shift, KY = 0, ShiftY = 0;
    uint32_t Flags = 0;
  };
  std::vector<Row> rows = {{512, 64, 700, 88, 700.0 / 512, 0},   {37, 23, 19, 11, 0.5, 0.25}, {9, 9, 40, 40, 4.4, -0.5},
                           {64, 3, 63, 5, 0.99, 0.75},          {5, 5, 1, 1, 0.2, 0},        {33, 17, 57, 29, 1.73, 1.5},
                           {300, 40, 150, 20, 0.5, 0},
                           {50, 30, 49, 29, 1, 0, 1, 0},                   // weight 0 on both axes: source rows as they are
                           {50, 30, 49, 29, 1, 0.003, 1, 0.003},           // weight 128: the next rows as they are
                           {6, 4, 9, 500, 1.4, 0.2, 150, 0.1},             // tall: many rows share a blend
                           {90, 12, 31, 20, 1.0 / 3, 0.4, 1.6, 0},         // a pair needs five source pixels
                           {4, 9, 13, 20, 3.1, 0.3, 2.2, 0.4},             // three columns in the source rectangle
                           {4, 9, 13, 20, 3.1, 0.3, 2.2, 0.4, rsSubPixelEdges},
                           {2, 9, 5, 20, 2.5, 0.3, 2.2, 0.4, rsSubPixelEdges},
                           {1300, 8, 512, 3, 512.0 / 1300, 0.2, 0.39, 0.1},  // far reduction
                           {40, 40, 37, 90, 0.9, -0.7, 2.3, 0.6, rsSubPixelEdges},
                           {40, 40, 90, 37, 2.3, 0.6, 0.9, -0.7, rsReplicateBorder}};
  for (int w = 1; w <= 17; ++w) rows.push_back({11, 7, w, 5, 1.37, 0.1, 0.8, 0.3});
  for (const Row& r : rows)
    for (int kind = 0; kind < 3; ++kind) {
      TDIB s(r.SW, r.SH, 32);
      if (kind == 0) {
        for (int y = 0; y < r.SH; ++y)
          for (int x = 0; x < r.SW; ++x) *s.Pixel32(x, y) = next();
      } else if (kind == 1) {
        Pattern(s);
      } else {
        UiPicture(s);
      }
      const double ky = r.KY > 0 ? r.KY : r.K, sy = r.KY > 0 ? r.ShiftY : -r.Shift;
      TDIB a(r.DW + 3, r.DH, 32), b(r.DW + 3, r.DH, 32);
      a.FillRect(a.ClientRect(), 0xFF102030);
      b.FillRect(b.ClientRect(), 0xFF102030);
      const TRect src{1, 0, r.SW, r.SH}, dst{2, 0, r.DW + 2, r.DH};
      bool old = dib::AllowAvx2(true);
      s.Resample(a, src, dst, r.K, ky, r.Shift, sy, rsBilinear | r.Flags);
      dib::AllowAvx2(false);
      s.Resample(b, src, dst, r.K, ky, r.Shift, sy, rsBilinear | r.Flags);
      dib::AllowAvx2(old);
      for (int y = 0; y < r.DH; ++y)
        for (int x = 0; x < r.DW + 3; ++x)
          ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y))
              << r.SW << "x" << r.SH << " to " << r.DW << "x" << r.DH << " kind " << kind << " at " << x << "," << y;
    }
}

// The bilinear tap builder gives the general filter's taps exactly: enlargements, reductions,
// shifts, taps folded onto either edge, a one-pixel range, a range the taps miss entirely,
// weights that round from a half.
TEST(Resample, BilinearTapsMatchTheGeneralBuilder) {
  struct Row {
    int D0, Count;
    double Factor, Shift;
    int Lo, Hi;
  } rows[] = {{0, 700, 700.0 / 512, 0, 0, 512},  {0, 257, 0.5, 0.25, 0, 512},   {3, 90, 3.7, -1.25, 2, 30},
              {-5, 40, 1, 0.003, 0, 20},         {0, 33, 1, 0, 0, 33},          {0, 20, 0.31, 0.4, 5, 6},
              {10, 50, 2.5, 1e6, 0, 64},         {0, 50, 1.9, -1e6, 0, 64},     {0, 64, 0.999, 0.5, 0, 64},
              {7, 200, 150, 0.1, 1, 4},          {0, 100, 1e-3, 0, 0, 1 << 20}, {-100, 300, 1.01, 37.5, -40, 90},
              {0, 20, 1, 1.0 / 32768, 0, 20},    {0, 20, 1, 3.0 / 32768, 0, 20}};  // weights at 0.5 and 1.5: ties to even
  for (const Row& r : rows) {
    std::vector<int32_t> fast = dib::BilinearTaps(true, r.D0, r.Count, r.Factor, r.Shift, r.Lo, r.Hi);
    ASSERT_FALSE(fast.empty());
    EXPECT_EQ(fast, dib::BilinearTaps(false, r.D0, r.Count, r.Factor, r.Shift, r.Lo, r.Hi)) << r.Factor << " " << r.Shift;
  }
  uint32_t seed = 99;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int i = 0; i < 200; ++i) {
    double factor = 0.05 + (next() % 10000) / 1000.0, shift = (int(next() % 20001) - 10000) / 997.0;
    int lo = int(next() % 50) - 10, hi = lo + 1 + int(next() % 80), d0 = int(next() % 40) - 20;
    EXPECT_EQ(dib::BilinearTaps(true, d0, 60, factor, shift, lo, hi), dib::BilinearTaps(false, d0, 60, factor, shift, lo, hi))
        << factor << " " << shift << " " << lo << " " << hi;
  }
  EXPECT_TRUE(dib::BilinearTaps(true, 0, 1 << 30, 1, 0, 0, 4).empty());  // refused before building
}

}  // namespace
}  // namespace rz
