// Open Sans through our library against FreeType (unhinted): metrics and advances within 1/64
// pixel, rendered coverage within a small mean difference.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

#include "FontTestUtil.h"

namespace rz::fontcache::test {
namespace {

class FreeTypeAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    Path = OpenSans();
    // A skip returns with Lib and Face still null, and TearDown runs all the same, hence its null
    // checks.
    RZ_REQUIRE_FONT(Path);
    ASSERT_EQ(FT_Init_FreeType(&Lib), 0);
    ASSERT_EQ(FT_New_Face(Lib, Path.c_str(), 0, &Face), 0);
  }
  void TearDown() override {
    // The face goes first: closing the library also destroys its faces, and Face would then
    // dangle.
    if (Face) FT_Done_Face(Face);
    if (Lib) FT_Done_FreeType(Lib);
  }
  // At 72 dpi a point is one pixel, so H is pixels per em. FreeType takes it in 64ths: 37.5
  // becomes 2400.
  void SetHeight(double H) { ASSERT_EQ(FT_Set_Char_Size(Face, 0, FT_F26Dot6(std::lround(H * 64)), 72, 72), 0); }
  std::string Path;
  FT_Library Lib = nullptr;
  FT_Face Face = nullptr;
};

constexpr double kHeights[] = {9, 11, 13, 16, 24, 37.5};
constexpr double kSixtyFourth = 1.0 / 64;

TEST_F(FreeTypeAgreement, MetricsAtSeveralHeights) {
  // The table belongs to Face and must not be freed here.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
  ASSERT_NE(os2, nullptr);
  for (double h : kHeights) {
    TFont f(Path, float(h));
    const TQFMetrics m = f.Metrics();
    // Pixels per font unit. Expected values come straight from unscaled face fields, so this test
    // needs no SetHeight.
    const double s = h / Face->units_per_EM;
    EXPECT_NEAR(m.LineHeight, Face->height * s, kSixtyFourth) << h;
    // Baseline is a whole pixel, so it is compared exactly with the rounded ascender.
    EXPECT_EQ(m.Baseline, std::lround(Face->ascender * s)) << h;
    EXPECT_NEAR(m.CapHeight, os2->sCapHeight * s, kSixtyFourth) << h;
  }
}

TEST_F(FreeTypeAgreement, AdvancesOfEveryPrintableAsciiCharacter) {
  for (double h : kHeights) {
    SetHeight(h);
    TFont f(Path, float(h));
    for (char16_t c = 0x21; c < 0x7F; ++c) {
      ASSERT_EQ(FT_Load_Char(Face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
      // linearHoriAdvance is the unhinted advance in 16.16 fixed point, hence the division by
      // 65536.
      const double ft = Face->glyph->linearHoriAdvance / 65536.0;
      // No surface is passed, so this only measures, and the huge rectangle keeps its edges far
      // from the text.
      const auto r = f.Run(std::u16string(1, c), 0, 0, 1e7, 1e7, kSubPixel);
      EXPECT_NEAR(r.R(0) - r.L(0), ft, kSixtyFourth) << "height " << h << " char " << char(c);
    }
  }
}

// Mean absolute coverage difference (0..1) of a glyph drawn by us and rendered by FreeType.
double MeanDifference(const TFont& F, FT_Face Face, char16_t C, int Baseline, double& MaxDiff) {
  // The margin leaves room for ink that reaches left of or above the text's origin.
  const int ox = 8, oy = 8;
  TSurface s(96, 96);
  F.Run(std::u16string(1, C), ox, oy, 1e6, 1e6, kSubPixel, &s, 0, 1, 8, 0xFFFFFFFF, 256);
  EXPECT_EQ(FT_Load_Char(Face, C, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
  EXPECT_EQ(FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& b = Face->glyph->bitmap;
  std::vector<int> ft(s.Px.size(), 0);
  // bitmap_top counts upwards from the baseline while rows count downwards, so it is subtracted:
  // Baseline 17 and bitmap_top 12 give by = 8 + 17 - 12 = 13.
  const int bx = ox + Face->glyph->bitmap_left, by = oy + Baseline - Face->glyph->bitmap_top;
  for (unsigned y = 0; y < b.rows; ++y)
    for (unsigned x = 0; x < b.width; ++x) {
      const int X = bx + int(x), Y = by + int(y);
      if (X >= 0 && Y >= 0 && X < s.W && Y < s.H) ft[size_t(Y * s.W + X)] = b.buffer[y * unsigned(b.pitch) + x];
    }
  double sum = 0;
  int n = 0;
  MaxDiff = 0;
  for (int y = 0; y < s.H; ++y)
    for (int x = 0; x < s.W; ++x) {
      const int a = s.Alpha(x, y), c = ft[size_t(y * s.W + x)];
      // Pixels blank in both images are left out; otherwise the empty surroundings would dilute
      // the mean and hide real differences.
      if (a == 0 && c == 0) continue;
      // Alpha 200 against coverage 149 gives 51 / 255 = 0.2.
      const double d = std::abs(a - c) / 255.0;
      sum += d;
      MaxDiff = std::max(MaxDiff, d);
      ++n;
    }
  return n ? sum / n : 0;
}

TEST_F(FreeTypeAgreement, RenderedGlyphsMatchFreeTypeCoverage) {
  double worstMean = 0, worstMax = 0, total = 0;
  int count = 0;
  for (double h : {11.0, 16.0, 24.0}) {
    SetHeight(h);
    TFont f(Path, float(h));
    // FreeType's bitmap is placed by our baseline, so an error there would show up as a coverage
    // difference too.
    const int baseline = f.Metrics().Baseline;
    for (char16_t c : std::u16string(u"AaBbegkmoQRswxyz0123&@%")) {
      double mx = 0;
      const double mean = MeanDifference(f, Face, c, baseline, mx);
      worstMean = std::max(worstMean, mean);
      worstMax = std::max(worstMax, mx);
      total += mean;
      ++count;
      // Only the mean is limited, per glyph; the largest single-pixel difference is just reported
      // below.
      EXPECT_LT(mean, 0.03) << "height " << h << " char " << char(c);
    }
  }
  std::printf("coverage vs FreeType: mean %.4f, worst glyph mean %.4f, worst pixel %.3f (of 1)\n", total / count,
              worstMean, worstMax);
}

}  // namespace
}  // namespace rz::fontcache::test
