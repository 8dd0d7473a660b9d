// Copies, compositing, fills and effects against plain reference versions of their formulas;
// exhaustive over the 8-bit domains where that is small enough.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/DIBInternal.h"
#include "graphics/DIBmp.h"

using namespace rz;

namespace {

// Byte k counts from the low end, so in 0xAARRGGBB k = 0 is blue and k = 3 is alpha; the cast
// drops the higher bytes.
uint8_t Ch(uint32_t v, int k) { return uint8_t(v >> (8 * k)); }
// Inverse of Ch. The clamp comes before the shift because a channel above 255 or below 0 would
// otherwise spill into its neighbours.
uint32_t Pack4(const int c[4]) {
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) r |= uint32_t(std::clamp(c[k], 0, 255)) << (8 * k);
  return r;
}
// Rounds toward minus infinity, where plain integer division rounds toward zero: -1 gives -((1 +
// 255) / 256) = -1 and -257 gives -2. RefMix needs this when the source channel is darker than the
// destination.
int FloorDiv256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

// --- reference formulas

uint32_t RefFillTranslucent32(uint32_t D, uint32_t C, int a) {
  int r[4];
  // Both products are summed before the one division, so no fraction is lost twice. With C 200, D
  // 100 and a 64 it gives (12800 + 19200) / 256 = 125.
  for (int k = 0; k < 4; ++k) r[k] = (Ch(C, k) * a + Ch(D, k) * (256 - a)) / 256;
  return Pack4(r);
}
uint32_t RefFillAdd(uint32_t D, uint32_t C, int a, int n) {
  int r[4];
  // The scaled colour is truncated first, then added and capped at 255. Channels from n upwards
  // keep the destination byte.
  for (int k = 0; k < 4; ++k) r[k] = k < n ? std::min(255, Ch(D, k) + std::min(255, Ch(C, k) * a / 256)) : Ch(D, k);
  return Pack4(r);
}
uint32_t RefFillTranslucent24(uint32_t D, uint32_t C, int a) {
  int r[4] = {0, 0, 0, 0};
  // Here each product is truncated by itself, so results can be one lower than in the 32-bit
  // formula: C = D = 1 with a = 128 gives 0 + 0 = 0, while RefFillTranslucent32 gives 256 / 256 =
  // 1.
  for (int k = 0; k < 3; ++k) r[k] = std::min(255, Ch(C, k) * a / 256 + Ch(D, k) * (256 - a) / 256);
  return Pack4(r);
}
// Source-over for premultiplied pixels. Alpha first scales the four source channels, alpha
// included, and the scaled source alpha s[3] then decides how much of the destination remains. The
// cap is needed because a source colour may be larger than its own alpha.
uint32_t RefOver(uint32_t D, uint32_t S, int Alpha) {
  int s[4], r[4];
  for (int k = 0; k < 4; ++k) s[k] = Alpha >= 256 ? Ch(S, k) : Ch(S, k) * Alpha / 256;
  for (int k = 0; k < 4; ++k) r[k] = std::min(255, s[k] + (Ch(D, k) + 1) * (255 - s[3]) / 256);
  return Pack4(r);
}
// Moves D toward S by w / 256, treating alpha like the other channels; w = 256 yields S exactly.
// The step is floored: D 255, S 0, w 1 gives 255 - 1 = 254, where truncation would leave 255.
uint32_t RefMix(uint32_t D, uint32_t S, int w) {
  int r[4];
  for (int k = 0; k < 4; ++k) r[k] = Ch(D, k) + FloorDiv256((Ch(S, k) - Ch(D, k)) * w);
  return Pack4(r);
}

// One row only, so pixel i of the vector is column i and the copy needs no knowledge of row order
// or row length.
std::unique_ptr<TDIB> Row32(const std::vector<uint32_t>& px) {
  auto d = std::make_unique<TDIB>(int32_t(px.size()), 1, 32);
  std::memcpy(d->Buffer(), px.data(), px.size() * 4);
  return d;
}

}  // namespace

// Runs a test body under both settings of the AVX2 switch, so that the same exact expectations
// hold for either one. The switch outlives a single test, so the previous value is kept in old and
// put back afterwards.
class DIBKernelsLevels : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { old = dib::AllowAvx2(GetParam()); }
  void TearDown() override { dib::AllowAvx2(old); }
  bool old = true;
};
INSTANTIATE_TEST_SUITE_P(Kernels, DIBKernelsLevels, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Avx2Allowed" : "Sse2Only"; });

TEST_P(DIBKernelsLevels, FillRectTranslucentIsExactOverEveryValueAndAlpha) {
  // Row of all 256 destination values in every channel; every colour value and weight.
  TDIB d(256, 1, 32);
  std::vector<uint32_t> base(256);
  // For odd i the XOR inverts bytes 0 and 2, so the channels of such a pixel differ: i = 1 gives
  // 0x01FE01FE.
  for (int i = 0; i < 256; ++i) base[size_t(i)] = uint32_t(i) * 0x01010101u ^ 0x00FF00FFu * (i & 1);
  // Mismatches are counted and checked once at the end, because the loops compare 255 * 256 * 256
  // pixels, over 16 million.
  int bad = 0;
  for (int a = 1; a < 256; ++a)
    for (int c = 0; c < 256; ++c) {
      // The channels follow different sequences, so a kernel that mixes up bytes is noticed: c = 0
      // gives 0x005AFF00. Each of them still runs through all 256 values, as c ^ 0x5A is only a
      // reordering.
      uint32_t C = uint32_t(c) | uint32_t(255 - c) << 8 | uint32_t(c ^ 0x5A) << 16 | uint32_t(c) << 24;
      // The fill works in place, so the row has to be restored for each colour and weight; 1024 is
      // 256 pixels of 4 bytes.
      std::memcpy(d.Buffer(), base.data(), 1024);
      d.FillRect(d.ClientRect(), C, a);
      const uint32_t* p = reinterpret_cast<const uint32_t*>(d.Buffer());
      for (int i = 0; i < 256; ++i) bad += p[i] != RefFillTranslucent32(base[size_t(i)], C, a);
    }
  EXPECT_EQ(bad, 0);
}

TEST(DIBKernels, FillRectAddAndTwentyFourBitsAreExact) {
  TDIB d32(256, 1, 32), d24(256, 1, 24);
  // Only the 32-bit picture is switched to adding; the 24-bit one keeps its initial mode and is
  // compared with the mixing formula.
  d32.SetPixelMode(pmAdd);
  int bad = 0;
  for (int a : {1, 7, 100, 128, 255, 256, 300})
    for (int c = 0; c < 256; ++c) {
      uint32_t C = uint32_t(c) * 0x01010101u ^ 0x00330077u;
      for (int i = 0; i < 256; ++i) *d32.Pixel32(i, 0) = uint32_t(i) * 0x01010101u;
      d32.FillRect(d32.ClientRect(), C, a);
      // A weight above 256 must act as 256, so the result for 300 is compared with the formula at
      // 256.
      for (int i = 0; i < 256; ++i)
        bad += d32.GetPixel(i, 0) != RefFillAdd(uint32_t(i) * 0x01010101u, C, std::min(a, 256), 4);
      // Weights from 256 up are opaque in the mixing mode; FillRectOpaqueAndAlphaLimits covers
      // them for 24 bits.
      if (a >= 256) continue;
      for (int i = 0; i < 256; ++i) std::memset(d24.PixelAddr(i, 0), i, 3);
      d24.FillRect(d24.ClientRect(), C, a);
      // A 24-bit pixel reads back with a zero top byte, which is why the reference leaves r[3] at
      // 0 and ignores the top byte of C.
      for (int i = 0; i < 256; ++i) bad += d24.GetPixel(i, 0) != RefFillTranslucent24(uint32_t(i) * 0x010101u, C, a);
    }
  EXPECT_EQ(bad, 0);
}

TEST_P(DIBKernelsLevels, FillRectOpaqueLongRowsAtAnyAlignment) {
  TDIB d(203, 3, 32);
  for (int left = 0; left < 9; ++left) {
    d.FillRect(d.ClientRect(), 0x01010101);
    // Each step of left moves the start by 4 bytes, and left / 2 also moves the end, so start and
    // length vary together: left 0 fills 203 pixels, left 8 fills columns 8 to 198, which is 191.
    d.FillRect(TRect{left, 0, 203 - left / 2, 3}, 0xAABBCCDD);
    d.FillRect(TRect{0, 2, 203, 3}, 0x11223344);  // whole rows: one run
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 203; ++x) {
        // Row 2 is tested first because the last fill covers it completely, including the part the
        // second fill wrote.
        uint32_t e = y == 2 ? 0x11223344u : (x >= left && x < 203 - left / 2) ? 0xAABBCCDDu : 0x01010101u;
        ASSERT_EQ(d.GetPixel(x, y), e) << left << " " << x << "," << y;
      }
  }
}

// Runs long enough for the string store, at both 8-byte alignments and odd and even lengths,
// row by row inside a wider surface and as one run over whole rows; the pixels around stay.
TEST_P(DIBKernelsLevels, FillRectOpaqueLongRunsKeepTheirBounds) {
  // Rectangles exclude Right and Bottom. The 1100-wide cases include runs of 1024 and 1025 pixels
  // from even and odd columns. In the 40 and 41 wide cases a single row is short, but the
  // rectangle spans the full width, so its rows join: 27 rows of 40 make a run of 1080.
  struct {
    int32_t W, H;
    TRect R;
  } cases[] = {
      {1100, 3, {0, 1, 1024, 2}},   {1100, 3, {1, 1, 1025, 2}},  {1100, 3, {1, 1, 1026, 2}},
      {1100, 3, {2, 0, 1099, 3}},   {1100, 3, {3, 1, 1100, 2}},  {2100, 2, {5, 0, 2098, 2}},
      {40, 30, {0, 2, 40, 29}},      {41, 30, {0, 0, 41, 30}},    {1024, 2, {0, 0, 1024, 2}},
  };
  for (const auto& c : cases) {
    TDIB d(c.W, c.H, 32);
    d.FillRect(d.ClientRect(), 0x01020304);
    d.FillRect(c.R, 0xAABBCCDD);
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x) {
        const bool in = x >= c.R.Left && x < c.R.Right && y >= c.R.Top && y < c.R.Bottom;
        ASSERT_EQ(d.GetPixel(x, y), in ? 0xAABBCCDDu : 0x01020304u) << c.W << "x" << c.H << " at " << x << "," << y;
      }
  }
}

TEST_P(DIBKernelsLevels, FillRectOpaqueAndAlphaLimits) {
  for (int bits : {24, 32}) {
    TDIB d(5, 3, bits);
    d.FillRect(d.ClientRect(), 0x11223344);
    // Weights of 256 and above must store the colour itself, while 0 and below must leave the
    // pixels alone. The untouched columns 0 and 4 adjoin the filled ones, so a fill wider than its
    // one pixel would show there.
    d.FillRect(TRect{1, 0, 2, 3}, 0xAABBCCDD, 256);  // one-pixel column
    d.FillRect(TRect{3, 0, 4, 3}, 0xAABBCCDD, 300);
    d.FillRect(TRect{4, 0, 5, 3}, 0xAABBCCDD, 0);
    d.FillRect(TRect{0, 0, 1, 3}, 0xAABBCCDD, -5);
    // The top byte is masked off for 24 bits, since that depth cannot store it.
    uint32_t m = bits == 24 ? 0xFFFFFF : 0xFFFFFFFF;
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(d.GetPixel(1, y), 0xAABBCCDDu & m);
      EXPECT_EQ(d.GetPixel(3, y), 0xAABBCCDDu & m);
      EXPECT_EQ(d.GetPixel(4, y), 0x11223344u & m);
      EXPECT_EQ(d.GetPixel(0, y), 0x11223344u & m);
    }
  }
}

TEST_P(DIBKernelsLevels, DrawAlphaBlendOpaqueAlphaIsExactOverEveryPair) {
  // Every (source value, source alpha) pair against every destination value.
  std::vector<uint32_t> src(256), dst(256);
  int bad = 0;
  for (int sa = 0; sa < 256; ++sa)
    for (int dv = 0; dv < 256; ++dv) {
      // The colour runs up to 255 whatever the alpha is, so sources that are not validly
      // premultiplied are included. With alpha 0, colour 255 and destination 255 the sum is 510
      // and must saturate.
      for (int s = 0; s < 256; ++s) src[size_t(s)] = uint32_t(sa) << 24 | uint32_t(s) * 0x010101u;
      for (int i = 0; i < 256; ++i) dst[size_t(i)] = uint32_t(dv) * 0x01010101u;
      auto S = Row32(src);
      auto D = Row32(dst);
      // The object is the source and the first argument the destination. The constant alpha 256
      // means no extra scaling, so only the pixel's own alpha counts.
      S->DrawAlphaBlend(*D, 0, 0, S->ClientRect(), 256);
      for (int i = 0; i < 256; ++i) bad += D->GetPixel(i, 0) != RefOver(dst[size_t(i)], src[size_t(i)], 256);
    }
  EXPECT_EQ(bad, 0);
}

TEST(DIBKernels, DrawAlphaBlendConstantAlphaIsExact) {
  std::vector<uint32_t> src(256), dst(256);
  int bad = 0;
  // Stops short of 256, which the exhaustive test above covers; 0 and negative values are handled
  // in the edge cases below.
  for (int alpha = 1; alpha < 256; ++alpha)
    for (int sa : {0, 1, 64, 128, 200, 254, 255})
      for (int dv : {0, 77, 255}) {
        for (int s = 0; s < 256; ++s) src[size_t(s)] = uint32_t(sa) << 24 | uint32_t(s) << 16 | uint32_t(255 - s) << 8 | uint32_t(s);
        // XOR with i changes the low byte only, so blue varies along the row while the other three
        // channels stay at dv.
        for (int i = 0; i < 256; ++i) dst[size_t(i)] = uint32_t(dv) * 0x01010101u ^ uint32_t(i);
        auto S = Row32(src);
        auto D = Row32(dst);
        S->DrawAlphaBlend(*D, 0, 0, S->ClientRect(), alpha);
        for (int i = 0; i < 256; ++i) bad += D->GetPixel(i, 0) != RefOver(dst[size_t(i)], src[size_t(i)], alpha);
      }
  EXPECT_EQ(bad, 0);
}

TEST(DIBKernels, DrawAlphaBlendEdgeCases) {
  // A clear source pixel leaves every destination byte, 0 and 255 included.
  std::vector<uint32_t> dst = {0x00000000, 0xFFFFFFFF, 0x00FF00FF, 0x7F80FE01, 0x12345678};
  // With source alpha 0 the formula keeps (D + 1) * 255 / 256. The added 1 is what makes this
  // return D: for 254 it is 65025 / 256 = 254, whereas 254 * 255 / 256 would give 253.
  auto S = Row32(std::vector<uint32_t>(dst.size(), 0));
  auto D = Row32(dst);
  S->DrawAlphaBlend(*D, 0, 0, S->ClientRect(), 256);
  for (size_t i = 0; i < dst.size(); ++i) EXPECT_EQ(D->GetPixel(int(i), 0), dst[i]);
  // Negative alpha ignores alpha: a plain mix.
  std::vector<uint32_t> s2 = {0x00FF0080, 0xFF000000, 0x80808080};
  std::vector<uint32_t> d2 = {0xFF00FF00, 0x00FFFFFF, 0x10101010};
  for (int w : {1, 64, 128, 256}) {
    auto A = Row32(s2);
    auto B = Row32(d2);
    // The magnitude of the negative value is the weight. The first source pixel has alpha 0 and
    // still pulls the destination toward its colour, and at 256 it replaces it, alpha byte
    // included.
    A->DrawAlphaBlend(*B, 0, 0, A->ClientRect(), -w);
    for (size_t i = 0; i < s2.size(); ++i) EXPECT_EQ(B->GetPixel(int(i), 0), RefMix(d2[i], s2[i], w)) << w;
  }
  // Alpha 0 does nothing; depths other than 32 do nothing.
  auto A = Row32(s2);
  auto B = Row32(d2);
  A->DrawAlphaBlend(*B, 0, 0, A->ClientRect(), 0);
  EXPECT_EQ(B->GetPixel(0, 0), d2[0]);
}

TEST(DIBKernels, DrawToClipsAndConvertsDepths) {
  TDIB src(4, 2, 24);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) {
      uint8_t* p = src.PixelAddr(x, y);
      // Bytes lie in memory as blue, green, red, so the source pixel (3, 1) reads as 0x800103 and
      // each pixel carries its own coordinates.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0x80;
    }
  TDIB d32(6, 4, 32);
  d32.FillRect(d32.ClientRect(), 0x11111111);
  // Source columns 0 and 1 would land left of the clip and are cut, so column 2 must still land on
  // x = 2. A cut that moved only the destination would put column 0 there.
  d32.SetClipRect(TRect{2, 0, 6, 4});
  // X left of the clip: the source rectangle shifts by the same amount.
  src.DrawTo(d32, 0, 1, src.ClientRect());
  EXPECT_EQ(d32.GetPixel(1, 1), 0x11111111u);
  EXPECT_EQ(d32.GetPixel(2, 1), 0xFF800002u);
  EXPECT_EQ(d32.GetPixel(3, 2), 0xFF800103u);
  EXPECT_EQ(d32.GetPixel(4, 1), 0x11111111u);
  // 32 -> 24 drops alpha.
  TDIB s32(2, 1, 32), d24(2, 1, 24);
  *s32.Pixel32(0, 0) = 0x7F010203;
  *s32.Pixel32(1, 0) = 0x00FFFFFF;
  s32.DrawTo(d24, 0, 0, s32.ClientRect());
  EXPECT_EQ(d24.GetPixel(0, 0), 0x010203u);
  EXPECT_EQ(d24.GetPixel(1, 0), 0xFFFFFFu);
  // Indexed into true colour goes through the colour table.
  TDIB s8(2, 1, 8);
  TColorTable t{};
  // The first member ends up in the low byte, giving 0x030201. The fourth member is 0, yet the
  // drawn pixel has alpha 255, so the table does not supply the alpha.
  t[3] = TRGBQuad{1, 2, 3, 0};
  s8.SetColorTable(t);
  s8.Buffer()[0] = 3, s8.Buffer()[1] = 0;
  TDIB d(2, 1, 32);
  s8.DrawTo(d, 0, 0, s8.ClientRect());
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF030201u);
  EXPECT_EQ(d.GetPixel(1, 0), 0xFF000000u);
  // Entirely outside the clip: nothing.
  TDIB e(2, 2, 32);
  e.FillRect(e.ClientRect(), 5);
  // Both positions miss the 2 x 2 picture: one starts past its right and bottom edges, the other
  // ends at x = -3. The clipped size must then count as empty, not as a negative length.
  s32.DrawTo(e, 5, 5, s32.ClientRect());
  s32.DrawTo(e, -5, 0, s32.ClientRect());
  EXPECT_EQ(e.GetPixel(0, 0), 5u);
}

TEST(DIBKernels, DrawAlphaConstantIsRoundedMix) {
  std::vector<uint32_t> src(256), dst(256);
  for (int i = 0; i < 256; ++i) src[size_t(i)] = uint32_t(i) * 0x01010101u, dst[size_t(i)] = uint32_t(255 - i) * 0x01010101u ^ 0x0F;
  for (int a : {1, 100, 128, 254, 255, 1000}) {
    auto S = Row32(src);
    auto D = Row32(dst);
    S->DrawAlpha(*D, 0, 0, S->ClientRect(), a);
    // DrawAlpha weighs on a scale of 255, not 256, so 255 is already a full copy and 1000 must
    // behave the same.
    int al = std::min(a, 255);
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 4; ++k) {
        // The expected value is rounded to nearest. For i = 9, a = 100, k = 1 it is (9 * 100 + 246
        // * 155) / 255 = 153.06, so 153. An exact half cannot occur, because 255 is odd.
        double exact = (Ch(src[size_t(i)], k) * al + Ch(dst[size_t(i)], k) * (255 - al)) / 255.0;
        EXPECT_EQ(Ch(D->GetPixel(i, 0), k), int(std::floor(exact + 0.5))) << a << " " << i;
      }
  }
  auto S = Row32(src);
  auto D = Row32(dst);
  S->DrawAlpha(*D, 0, 0, S->ClientRect(), 0);
  EXPECT_EQ(D->GetPixel(9, 0), dst[9]);
}

TEST(DIBKernels, CopyWithBorder) {
  TDIB s(2, 2, 32);
  *s.Pixel32(0, 0) = 1, *s.Pixel32(1, 0) = 2, *s.Pixel32(0, 1) = 3, *s.Pixel32(1, 1) = 4;
  for (bool rep : {true, false}) {
    TDIB d(6, 6, 32);
    d.FillRect(d.ClientRect(), 0xEE);
    // The TRect holds border widths here (left 2, top 1, right 1, bottom 2), not a position.
    // Around the 2 x 2 block at (2, 2) they reach columns 0 to 4 and rows 1 to 5; row 0 and column
    // 5 must keep 0xEE.
    s.CopyWithBorder(d, 2, 2, s.ClientRect(), TRect{2, 1, 1, 2}, rep);
    uint32_t expect[6][6];
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) expect[y][x] = 0xEE;
    for (int y = 1; y < 6; ++y)
      for (int x = 0; x < 5; ++x) {
        // Clamping finds the nearest source pixel: x = 0 gives column 0 and x = 4 gives column 1,
        // so corners repeat the corner pixel.
        int sx = std::clamp(x - 2, 0, 1), sy = std::clamp(y - 2, 0, 1);
        bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
        // Without repetition the border is written as 0, not skipped, so 0xEE must disappear there
        // too.
        expect[y][x] = (inside || rep) ? *s.Pixel32(sx, sy) : 0;
      }
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(d.GetPixel(x, y), expect[y][x]) << rep << " " << x << "," << y;
  }
}

TEST(DIBKernels, DrawCompositeOperators) {
  // Premultiplied surfaces use types 0..5 as stored; constant alphas 255: the classic operators.
  uint32_t S = 0x80800000, B = 0xFF0000FF;  // half red over opaque blue
  struct {
    int type;
    uint32_t expect;
  } rows[] = {
      {0, 0xFF80007F},   // Over
      {1, 0x80800000},   // In: S * Ba
      {2, 0x00000000},   // Out: S * (1 - Ba)
      {3, 0xFF80007F},   // ATop
      {4, 0x7F00007F},  // Xor
      {5, 0xFF8000FF},  // Plus saturates
  };
  for (auto& r : rows) {
    auto s = Row32({S});
    auto b = Row32({B});
    // The target starts with an unrelated value: operators read only source and backdrop, and what
    // was in the target must not show through.
    auto d = Row32({0x12345678});
    s->DrawComposite(*b, 0, 0, *d, 0, 0, s->ClientRect(), r.type, 255, 255);
    EXPECT_EQ(d->GetPixel(0, 0), r.expect) << r.type;
  }
  // A surface that is not premultiplied has its alpha applied to the colours first (types + 6).
  auto s = Row32({0x80FF0000});
  auto b = Row32({0x00000000});
  auto d = Row32({0});
  // Red 255 at alpha 128 becomes 255 * 128 / 255 = 128 before the operator runs; over an empty
  // backdrop that is the final pixel.
  s->SetPremultiplied(false);
  s->DrawComposite(*b, 0, 0, *d, 0, 0, s->ClientRect(), 0, 255, 255);
  EXPECT_EQ(d->GetPixel(0, 0), 0x80800000u);
}

TEST(DIBKernels, FrameBevelAndFramed) {
  TDIB d(6, 5, 32);
  d.FillRect(d.ClientRect(), 0);
  // The first colour draws the top and left sides, the second the right and bottom. The two
  // corners where they meet, top right and bottom left, take the second colour.
  d.Bevel(d.ClientRect(), 1, 2);
  const char* expect[] = {"111112", "100002", "100002", "100002", "222222"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.GetPixel(x, y), uint32_t(expect[y][x] - '0')) << x << "," << y;
  d.FillRect(d.ClientRect(), 0);
  // A frame 2 pixels wide leaves (6 - 4) x (5 - 4) pixels inside, which are columns 2 and 3 of row
  // 2.
  d.FillFramed(d.ClientRect(), 7, 9, 256, 2);
  const char* framed[] = {"777777", "777777", "779977", "777777", "777777"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.GetPixel(x, y), uint32_t(framed[y][x] - '0')) << x << "," << y;
}

TEST(DIBKernels, FillRectFEdges) {
  TDIB d(6, 6, 32);
  // Whole-pixel coordinates give a plain fill (edges of coverage 255, curve 0 is linear).
  d.FillRect(d.ClientRect(), 0);
  d.FillRectF(TRectF{1, 1, 4, 3}, 0xFFFFFFFF, 256, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      bool in = x >= 1 && x < 4 && y >= 1 && y < 3;
      uint32_t v = d.GetPixel(x, y);
      // The lower bound leaves room for rounding, as edge coverage of 255 out of 256 falls
      // slightly short of the full colour.
      if (in)
        EXPECT_GE(v & 0xFF, 253u) << x << "," << y;
      else
        EXPECT_EQ(v, 0u) << x << "," << y;
    }
  // A half-pixel left edge: the left column gets about half the colour.
  d.FillRect(d.ClientRect(), 0);
  d.FillRectF(TRectF{1.5f, 0, 4, 6}, 0xFFFFFFFF, 256, 0);
  EXPECT_NEAR(int(d.GetPixel(1, 2) & 0xFF), 128, 2);
  EXPECT_EQ(d.GetPixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(d.GetPixel(0, 2), 0u);
  // Both edges in one column.
  d.FillRect(d.ClientRect(), 0);
  // The left edge covers 0.75 of column 2 and the right edge 0.75 as well, but the shared part
  // counts once: 0.75 + 0.75 - 1 = 0.5. Drawing the edges separately would give too much.
  d.FillRectF(TRectF{2.25f, 0, 2.75f, 6}, 0xFFFFFFFF, 256, 0);
  EXPECT_NEAR(int(d.GetPixel(2, 3) & 0xFF), 128, 3);
  EXPECT_EQ(d.GetPixel(3, 3), 0u);
  // Curves: the square root curve lifts a half coverage.
  EXPECT_EQ(CoverageCurve(0)[128], 128);
  // sqrt(64 / 256) = 0.5, which is 128 of 256. Index 256 is valid too, so a curve has 257 entries.
  EXPECT_EQ(CoverageCurve(3)[64], 128);
  EXPECT_EQ(CoverageCurve(2)[256], 256);
}

TEST(DIBKernels, GradientFillRowsAndDither) {
  TDIB d(8, 2, 32);
  d.GradientFill(d.ClientRect(), 0xFF000000, 0xFFC8C8C8, 256, 0);
  for (int x = 0; x < 8; ++x) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(Ch(d.GetPixel(x, 0), k), 1);
      EXPECT_NEAR(Ch(d.GetPixel(x, 1), k), 200, 1);
    }
  }
  EXPECT_EQ(d.DitherX(), 0);
  // The 4 x 4 ordered dither averages to the exact value.
  for (uint32_t c : {100u, 101u, 77u}) {
    TDIB g(4, 8, 32);
    g.FillRect(g.ClientRect(), 0);
    // Equal end colours leave the dither as the only variation. Half of 101 is 50.5, which no byte
    // can hold, so neighbouring pixels must differ for the mean of 16 to come out right.
    g.GradientFill(TRect{0, 0, 4, 8}, c * 0x01010101u, c * 0x01010101u, 128, 0);
    double sum = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) sum += Ch(g.GetPixel(x, y), 1);
    EXPECT_NEAR(sum / 16, c / 2.0, 0.1) << c;
  }
  // pmNormal with Alpha < 256 scales the destination first.
  TDIB h(4, 1, 32);
  h.FillRect(h.ClientRect(), 0xFFFFFFFF);
  // Black at weight 128 adds nothing, so what remains is the scaled destination: 255 * 128 / 256 =
  // 127.5.
  h.GradientFill(h.ClientRect(), 0, 0, 128, 0);
  EXPECT_NEAR(Ch(h.GetPixel(0, 0), 0), 127, 1);
}

TEST(DIBKernels, PatternFill) {
  TDIB d(6, 2, 32);
  // With the last argument false the two first colours form a checkerboard and the third does not
  // appear; with true the row repeats 1, 3, 2, 3 with a period of four.
  d.PatternFill(d.ClientRect(), 1, 2, 3, false);
  EXPECT_EQ(d.GetPixel(0, 0), 1u);
  EXPECT_EQ(d.GetPixel(1, 0), 2u);
  EXPECT_EQ(d.GetPixel(0, 1), 2u);
  d.PatternFill(d.ClientRect(), 1, 2, 3, true);
  const uint32_t row0[6] = {1, 3, 2, 3, 1, 3};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(d.GetPixel(x, 0), row0[x]);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(d.GetPixel(x, 1), d.GetPixel(x - 1, 0));  // shifted right
  // Dither origin (1, 0) starts every row one phase later.
  TDIB e(6, 2, 32);
  e.SetDitherOrigin(1, 0);
  e.PatternFill(e.ClientRect(), 1, 2, 3, true);
  for (int y = 0; y < 2; ++y)
    for (int x = 1; x < 6; ++x) EXPECT_EQ(e.GetPixel(x, y), d.GetPixel(x - 1, y));
  // pmAdd adds with saturation.
  TDIB a(2, 1, 32);
  a.FillRect(a.ClientRect(), 0xFFFFFF00);
  a.SetPixelMode(pmAdd);
  a.PatternFill(a.ClientRect(), 0x01010101, 0x02020202, 0, false);
  // The three full channels stay at 255 and no carry reaches a neighbour; only the low byte has
  // room to grow.
  EXPECT_EQ(a.GetPixel(0, 0), 0xFFFFFF01u);
}

TEST(DIBKernels, ScaleRect) {
  TDIB d(1, 1, 32);
  struct {
    float f;
    uint32_t in, out;
  } rows32[] = {{0.5f, 0xFF804020, 0x7F402010}, {2.0f, 0x80402010, 0xFF804020}, {1.0f, 0x12345678, 0x12345678},
                {0.0f, 0xFFFFFFFF, 0}};
  for (auto& r : rows32) {
    *d.Pixel32(0, 0) = r.in;
    d.ScaleRect(d.ClientRect(), r.f);
    EXPECT_EQ(d.GetPixel(0, 0), r.out) << r.f;
  }
  TDIB e(1, 1, 24);
  struct {
    float f;
    uint32_t in, out;
  } rows24[] = {{0.5f, 0x804021, 0x402011}, {3.0f, 0x402010, 0xC06030}, {1.5f, 0xFF0101, 0xFF0202}};
  for (auto& r : rows24) {
    std::memcpy(e.Buffer(), &r.in, 3);
    e.ScaleRect(e.ClientRect(), r.f);
    EXPECT_EQ(e.GetPixel(0, 0), r.out) << r.f;
  }
}

TEST(DIBKernels, PremultiplyDemultiplyOpaque) {
  TDIB d(4, 1, 32);
  *d.Pixel32(0, 0) = 0x80C80000;  // A 128, R 200
  *d.Pixel32(1, 0) = 0x00FFFFFF;
  *d.Pixel32(2, 0) = 0xFF123456;
  *d.Pixel32(3, 0) = 0x80FF8040;
  // Red 200 exceeds its alpha 128, so 200 * 255 / 128 = 398 is capped at 255. A pixel with alpha 0
  // has nothing to divide by and stays as it is.
  d.Demultiply(d.ClientRect());
  EXPECT_EQ(d.GetPixel(0, 0), 0x80FF0000u);
  EXPECT_EQ(d.GetPixel(1, 0), 0x00FFFFFFu);
  EXPECT_EQ(d.GetPixel(2, 0), 0xFF123456u);
  // The cap loses information, so the round trip gives 255 * 128 / 255 = 128, not the original
  // 200.
  d.Premultiply(d.ClientRect());
  EXPECT_EQ(d.GetPixel(0, 0), 0x80800000u);
  EXPECT_EQ(d.GetPixel(2, 0), 0xFF123456u);
  d.SetClipRect(TRect{0, 0, 1, 1});
  d.SetOpaque(d.ClientRect());
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF800000u);
  EXPECT_EQ(d.GetPixel(1, 0) >> 24, 0u);
  // Not clipped, but never outside the picture.
  d.Premultiply(TRect{-100, -100, 100, 100});
}

TEST(DIBKernels, BoxBlurMeansAndBounds) {
  TDIB d(6, 5, 32);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) *d.Pixel32(x, y) = uint32_t(x * 10 + y * 3) * 0x01010101u;
  // Keeps the unblurred pixels, since the blur overwrites d and the expected sums need the
  // original neighbours.
  TDIB ref(d, true);
  d.BoxBlur(TRect{0, 0, 6, 5}, 3, 3, 1, 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      uint32_t expect = ref.GetPixel(x, y);
      // A 3 x 3 box centred on an outermost pixel would leave the rectangle, so those pixels keep
      // their value.
      if (x >= 1 && x <= 4 && y >= 1 && y <= 3) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) sum += Ch(ref.GetPixel(x + i, y + j), 0);
        // Adding 4 before dividing by 9 rounds the mean to the nearest integer.
        expect = uint32_t((sum + 4) / 9) * 0x01010101u;
      }
      EXPECT_EQ(d.GetPixel(x, y), expect) << x << "," << y;
    }
  // The box would reach past the picture: nothing happens.
  TDIB e(d, true);
  e.BoxBlur(TRect{0, 0, 6, 5}, 5, 3, 2, 1);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(e.GetPixel(x, 2), d.GetPixel(x, 2));
}

TEST(DIBKernels, FillRectFNeverWritesOutsideTheClip) {
  TDIB d(8, 8, 32);
  d.FillRect(d.ClientRect(), 0x01010101);
  d.SetClipRect(TRect{2, 2, 6, 6});
  // The half-covered columns and rows are 1 and 6, just outside the clip. Everything inside is
  // fully covered and must be the exact colour.
  d.FillRectF(TRectF{1.5f, 1.5f, 6.5f, 6.5f}, 0xFFFFFFFF, 256, 1);  // every edge and corner outside
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool in = x >= 2 && x < 6 && y >= 2 && y < 6;
      if (!in) {
        ASSERT_EQ(d.GetPixel(x, y), 0x01010101u) << x << "," << y;
      } else {
        ASSERT_EQ(d.GetPixel(x, y), 0xFFFFFFFFu) << x << "," << y;
      }
    }
}

TEST(DIBKernels, GradientFillStartAndEase) {
  // Colour A 0, colour B 240 in every channel; the dither adds at most one.
  struct {
    // Bit 0 keeps the end colours off the end rows: t becomes (row + 1) / (rows + 1) instead of
    // row / (rows - 1), so 3 rows sit at 0.25, 0.5 and 0.75. Bit 1 squares t.
    uint32_t flags;
    int rows, row;
    // With both bits set, row 2 of 3 has 0.75 squared = 0.5625, so the channel is near 240 *
    // 0.5625 = 135.
    double t;
  } cases[] = {{0, 5, 2, 0.5}, {2, 5, 2, 0.25}, {1, 3, 0, 0.25}, {1, 3, 2, 0.75}, {3, 3, 2, 0.5625}};
  for (auto& c : cases) {
    TDIB d(4, c.rows, 32);
    d.GradientFill(d.ClientRect(), 0xFF000000, 0xF0F0F0F0, 256, c.flags);
    EXPECT_NEAR(Ch(d.GetPixel(0, c.row), 1), 240 * c.t, 1.01) << c.flags << " row " << c.row;
  }
}

TEST(DIBKernels, DrawAlphaAcrossDepths) {
  TDIB s(1, 1, 32), d(1, 1, 24);
  *s.Pixel32(0, 0) = 0x80800000;  // half red, premultiplied
  std::memset(d.Buffer(), 0, 3);
  d.Buffer()[0] = 0xFF;  // blue
  // Into 24 bits the source's own alpha takes part, unlike the plain mix between 32-bit pictures:
  // red 128 is added and blue keeps 255 * (255 - 128) / 255 = 127.
  s.DrawAlpha(d, 0, 0, s.ClientRect(), 255);
  EXPECT_NEAR(int(d.PixelAddr(0, 0)[2]), 128, 1);
  EXPECT_NEAR(int(d.PixelAddr(0, 0)[0]), 127, 1);
  TDIB s24(1, 1, 24), d32(1, 1, 32);
  s24.Buffer()[0] = 0, s24.Buffer()[1] = 0, s24.Buffer()[2] = 200;
  *d32.Pixel32(0, 0) = 0;
  // A 24-bit source counts as opaque, so over an empty pixel red becomes 200 * 128 / 255, about
  // 100, and alpha 128.
  s24.DrawAlpha(d32, 0, 0, s24.ClientRect(), 128);
  EXPECT_NEAR(int(d32.PixelAddr(0, 0)[2]), 100, 1);
  EXPECT_NEAR(int(d32.PixelAddr(0, 0)[3]), 128, 1);
}

TEST(DIBKernels, DrawToWithinOnePictureScrolls) {
  // The two directions need opposite row orders. Moving down by one, row 2 lands on row 3 before
  // row 3 is read unless the copy starts at the bottom; moving up, it has to start at the top.
  for (int dy : {-1, 1}) {
    TDIB d(5, 6, 32);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 5; ++x) *d.Pixel32(x, y) = uint32_t(y * 10 + x);
    TDIB view;
    view.Assign(&d);  // the same pixels
    d.DrawTo(view, 1, 2 + dy, TRect{0, 2, 4, 5});  // three rows onto overlapping rows
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(d.GetPixel(x + 1, 2 + dy + y), uint32_t((2 + y) * 10 + x)) << dy;
    // Whole rows go as one block.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 5; ++x) *d.Pixel32(x, y) = uint32_t(y * 10 + x);
    // The picture was refilled first because the earlier scroll changed it. At full width the rows
    // are contiguous, so the overlap lies within a single block.
    d.DrawTo(view, 0, 2 + dy, TRect{0, 2, 5, 5});
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(d.GetPixel(x, 2 + dy + y), uint32_t((2 + y) * 10 + x)) << dy;
  }
}
