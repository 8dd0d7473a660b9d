// The renderer object driven through its slot table, as the surface and the frames drive it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "libs/dsp/AggRenderer.h"
#include "tests/dsp/SlotScenario.h"

using namespace rz::agg;

namespace {

// Owns the pixels and lends them to the renderer as a raw pointer, so Px must not be resized while
// attached. The destructor body releases the renderer before the members, and with them the
// buffer, are destroyed. W and H stand before Px because its size is computed from them.
struct TFixture {
  int W = 64, H = 48;
  std::vector<uint32_t> Px;
  TAggRef R;
  explicit TFixture(TAggCreateInstanceFn Create = &CreateRenderer, uint32_t Fill = 0)
      : Px(size_t(W) * H, Fill), R(Create()) {
    R.Attach(Px.data(), W, H, int64_t(W) * 4);
  }
  ~TFixture() { R.Release(); }
  // No bounds check: x and y must lie inside W x H.
  uint32_t At(int x, int y) const { return Px[size_t(y) * W + x]; }
  // Coverage from 0 to 1 for opaque paint on a cleared buffer, so summing a column across a line
  // measures the line's width.
  double Alpha(int x, int y) const { return (At(x, y) >> 24) / 255.0; }
  // Starts a new path, so whatever path was current is lost. The path remains after Render, and
  // several tests paint it again without rebuilding it.
  void Rect(double x1, double y1, double x2, double y2) {
    R.NewPath();
    R.MoveTo(x1, y1);
    R.LineTo(x2, y1);
    R.LineTo(x2, y2);
    R.LineTo(x1, y2);
    R.ClosePath();
  }
};

}  // namespace

TEST(AggRenderer, FillUsesRedLowestColoursAndTranslation) {
  TFixture f;
  f.R.SetFillColor(0xFF0000FFu);  // red in the renderer's order
  f.R.Translate(10, 5);
  f.Rect(0, 0, 4, 4);
  f.R.Render(kRenderFill);
  EXPECT_EQ(f.At(10, 5), 0xFFFF0000u) << "red in the buffer's order";
  EXPECT_EQ(f.At(13, 8), 0xFFFF0000u);
  EXPECT_EQ(f.At(14, 8), 0u);
  EXPECT_EQ(f.At(0, 0), 0u);
  // The path keeps its untranslated coordinates and the translation is applied when rendering,
  // which is why the same square can be painted at three places without calling Rect again.
  f.R.ResetTransform();
  f.R.SetFillColor(0xFF00FF00u);
  f.R.Render(kRenderFill);
  EXPECT_EQ(f.At(0, 0), 0xFF00FF00u) << "the same path, now without translation";
  f.R.Translate(30, 0);
  f.R.SetFillColor(0xFFFFFFFFu);
  f.R.Render(kRenderFill);
  EXPECT_EQ(f.At(31, 1), 0xFFFFFFFFu) << "and moved again";
  EXPECT_EQ(f.At(1, 1), 0xFF00FF00u);
}

TEST(AggRenderer, ClipBoxIsInBufferPixels) {
  TFixture f;
  f.R.Translate(20, 0);
  // The square covers x from 20 to 30 after translation, and the box leaves columns 22 and 23, its
  // right edge being exclusive. Had the box been moved by the translation too, it would start at
  // 42 and miss the square.
  f.R.SetClipBox(22, 0, 24, 48);
  f.R.SetFillColor(0xFFFFFFFFu);
  f.Rect(0, 0, 10, 10);
  f.R.Render(kRenderFill);
  EXPECT_EQ(f.At(21, 5), 0u);
  EXPECT_EQ(f.At(22, 5), 0xFFFFFFFFu);
  EXPECT_EQ(f.At(23, 5), 0xFFFFFFFFu);
  EXPECT_EQ(f.At(24, 5), 0u);
}

TEST(AggRenderer, StrokeWidthsAndFillStrokeOrder) {
  TFixture f;
  f.R.SetFillColor(0xFF0000FFu);
  f.R.SetLineColor(0xFFFF0000u);
  // An outline of width 2 is centred on the edge at y = 10, so it covers rows 9 and 10 and leaves
  // row 8 empty.
  f.R.SetStroke(2, 2 + kPlainExtent);
  f.Rect(10, 10, 30, 30);
  f.R.Render(kRenderFillStroke);
  EXPECT_EQ(f.At(20, 20), 0xFFFF0000u) << "fill inside (red)";
  EXPECT_EQ(f.At(20, 10), 0xFF0000FFu) << "outline on top (blue)";
  EXPECT_EQ(f.At(20, 9), 0xFF0000FFu);
  EXPECT_EQ(f.At(20, 8), 0u);
  f.R.SetLineWidth(4);  // slot 42: plain stroke of that width
  f.R.SetLineColor(0xFF00FF00u);
  f.R.NewPath();
  // A width of 4 around y = 5.5 spans 3.5 to 7.5: rows 4 to 6 are full and rows 3 and 7 half
  // covered, which adds up to 4. Column 50 is far from the line's ends and from the earlier
  // square.
  f.R.MoveTo(40, 5.5);
  f.R.LineTo(60, 5.5);
  f.R.Render(kRenderStroke);
  double col = 0;
  for (int y = 0; y < 20; ++y) col += f.Alpha(50, y);
  EXPECT_NEAR(col, 4.0, 0.02);
}

TEST(AggRenderer, GradientTablesMapEndColours) {
  TFixture f;
  TGradientEntry* t = f.R.GradientColors(kPaintFill);
  ASSERT_NE(t, nullptr);
  // Channels are stored as the 8-bit value times 128, so 255 becomes 32640 and still fits int16_t.
  // Red rises with the index while blue falls, which makes the position in the table readable from
  // the red of a pixel.
  for (int i = 0; i < 256; ++i) t[i] = TGradientEntry{int16_t(i * 128), 0, int16_t((255 - i) * 128), int16_t(255 * 128)};
  f.R.LinearGradient(0, 8, 0, 40, kPaintFill);
  f.Rect(0, 0, 64, 48);
  f.R.Render(kRenderFill);
  EXPECT_EQ(f.At(3, 2), 0xFF0000FFu) << "entry 0 (blue) above the first point";
  EXPECT_EQ(f.At(3, 45), 0xFFFF0000u) << "entry 255 (red) below the second point";
  uint32_t mid = f.At(3, 24);
  // Pixels are sampled at their centres: row 24 is at 24.5, giving 255 * 16.5 / 32, about 131.
  EXPECT_NEAR(double((mid >> 16) & 255), 255.0 * (24.5 - 8) / 32, 1.0);

  // Radial: vertical radius 10, horizontal 10 × 2.
  f.R.RadialGradient(32, 24, 10, 0, 2, kPaintFill);
  f.R.Render(kRenderFill);
  // The centre of pixel 51 is 19.5 from x = 32, or 0.975 of the horizontal radius of 20, so red is
  // near 249. The centre pixel is off by half a pixel both ways, about 0.056 of the radius, so red
  // is near 14 and not 0.
  EXPECT_GE((f.At(51, 24) >> 16) & 255, 240u) << "near entry 255 at x + 19";
  EXPECT_EQ(f.At(32, 40), 0xFFFF0000u) << "outside the ellipse vertically: entry 255";
  EXPECT_LE((f.At(32, 24) >> 16) & 255, 16u) << "centre pixel (half a pixel off): near entry 0";
  EXPECT_NE(f.R.GradientColors(7), nullptr) << "an unknown paint gets a harmless table";
}

TEST(AggRenderer, TranslucentFillsCompositeOverInEitherBlendMode) {
  for (int32_t mode : {kBlendNormal, kBlendTranslucent}) {
    TFixture f(&CreateRenderer, 0xFF000000u);
    f.R.SetBlendMode(mode);
    f.R.SetFillColor(0x80FFFFFFu);
    f.Rect(0, 0, 8, 8);
    f.R.Render(kRenderFill);
    // White at alpha 128 over opaque black gives 255 * 128 / 255 = 128 in each channel, and the
    // alpha stays full.
    EXPECT_EQ(f.At(2, 2), 0xFF808080u) << mode;
  }
}

TEST(AggRenderer, HitTestFollowsCurrentPathAndFillRectangleKeepsIt) {
  TFixture f;
  f.R.NewPath();
  f.R.MoveTo(10, 10);
  // The curve peaks at y = 2.5 for x = 20, but at x = 11 it is still near y = 6.5, so the point
  // (11, 3) probed below lies outside although it is lower than the peak. The quadratic reaches y
  // = 35 at x = 20, which puts (20, 33) inside.
  f.R.CurveTo(10, 0, 30, 0, 30, 10);
  f.R.LineTo(30, 30);
  f.R.QuadTo(20, 40, 10, 30);
  f.R.ClosePath();
  EXPECT_NE(f.R.HitTest(20, 20, 0), 0);
  EXPECT_NE(f.R.HitTest(20, 33, 0), 0) << "inside the quadratic bulge";
  EXPECT_EQ(f.R.HitTest(11, 3, 0), 0) << "outside the cubic top";
  f.R.SetFillColor(0xFFFFFFFFu);
  f.R.FillRectangle(50, 40, 54, 44);
  EXPECT_EQ(f.At(52, 42), 0xFFFFFFFFu);
  EXPECT_NE(f.R.HitTest(20, 20, 0), 0) << "FillRectangle leaves the path alone";
  f.R.NewPath();
  EXPECT_EQ(f.R.HitTest(20, 20, 0), 0);
}

TEST(AggRenderer, UnlistedSlotsAndBadInputAreHarmless) {
  TFixture f;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (slot == slRelease) continue;
    bool listed = false;
    // These slots are left out because the loop calls a slot with the instance alone, which does
    // not suit functions that take more arguments. A slot that gains an implementation has to be
    // added here; slRelease is skipped because the fixture still needs the instance.
    for (int s : {1, 15, 26, 29, 31, 42, 46, 52, 58, 63, 82, 83, 85, 93, 97, 102, 103, 120, 121, 123, 124, 126, 127, 129})
      listed |= s == slot;
    if (listed) continue;
    auto fn = reinterpret_cast<int64_t (*)(TAggInstance*)>(f.R.Instance()->Slots[slot]);
    EXPECT_EQ(fn(f.R.Instance()), 0) << slot;
  }
  f.R.BeginGradients();
  f.R.SetStroke(NAN, 1);
  f.R.Translate(INFINITY, 0);
  f.R.SetClipBox(NAN, 0, 1, 1);
  f.R.SetDensityFactor(-1);
  f.R.SetJoinMode(77);
  f.R.Render(3);
  f.R.SetLineColor(0xFFFFFFFFu);
  f.Rect(1e300, -1e300, 2, 2);
  f.R.Render(kRenderFillStroke);
  f.R.Attach(nullptr, 0, 0, 0);
  f.Rect(0, 0, 10, 10);
  f.R.Render(kRenderFill);  // no buffer: nothing
  // A row of 64 pixels needs 256 bytes, so a stride of 4 cannot hold one.
  f.R.Attach(f.Px.data(), f.W, f.H, 4);  // a stride too small is refused
  f.R.Render(kRenderFill);
  // A reference with no instance behind it: its calls must return without effect, and HitTest
  // answers 0.
  TAggRef none;
  none.Render(kRenderFill);
  EXPECT_EQ(none.HitTest(0, 0, 0), 0);
}

TEST(AggRenderer, ScenarioThroughTheTable) { EXPECT_EQ(RunSlotScenario(&CreateRenderer), ""); }

TEST(AggRenderer, RandomCallSequencesStaySafe) {
  // Seeded sequences of slot calls with ordinary and extreme arguments; the sanitiser builds
  // watch the memory, the test watches that the buffer outside the clip is never touched.
  std::mt19937 rng(1234);
  // Zeros of both signs, values far beyond any pixel range, non-finite values, and 63.9 and 64 on
  // either side of the buffer's right edge. One draw in five comes from here.
  const double extremes[] = {0, -0.0, 1e-300, -1e300, 1e300, 1e9, -1e9, NAN, INFINITY, -INFINITY, 0.5, 63.9, 64, -3};
  auto num = [&]() {
    if (rng() % 5 == 0) return extremes[rng() % (sizeof extremes / sizeof extremes[0])];
    return std::uniform_real_distribution<double>(-20, 90)(rng);
  };
  for (int round = 0; round < 40; ++round) {
    TFixture f;
    // Set once for the round: none of the calls below changes the clip or the buffer, so the
    // border must stay at its initial 0 whatever is drawn.
    f.R.SetClipBox(8, 8, 56, 40);
    for (int i = 0; i < 300; ++i) {
      switch (rng() % 18) {
        case 0: f.R.NewPath(); break;
        case 1: f.R.MoveTo(num(), num()); break;
        case 2: case 3: f.R.LineTo(num(), num()); break;
        case 4: f.R.QuadTo(num(), num(), num(), num()); break;
        case 5: f.R.CurveTo(num(), num(), num(), num(), num(), num()); break;
        case 6: f.R.ClosePath(); break;
        // Goes past the modes used in the other tests, so unknown values are passed too.
        case 7: f.R.Render(int32_t(rng() % 7)); break;
        case 8: f.R.SetStroke(num() / 4, num() / 4); break;
        case 9: f.R.SetJoinMode(int32_t(rng() % 4)); break;
        case 10: f.R.Translate(num() / 8, num() / 8); break;
        case 11: f.R.LinearGradient(num(), num(), num(), num(), int32_t(rng() % 3)); break;
        case 12: f.R.RadialGradient(num(), num(), num(), 0, num() / 16, int32_t(rng() % 3)); break;
        case 13: {
          TGradientEntry* t = f.R.GradientColors(int32_t(rng() % 3));
          // Raw 16-bit values, including negative ones and ones above the 32640 of a full channel,
          // so the blending meets colours that no valid table would hold.
          for (int k = 0; k < 256; ++k) t[k] = TGradientEntry{int16_t(rng()), int16_t(rng()), int16_t(rng()), int16_t(rng())};
          break;
        }
        case 14: f.R.SetFillColor(uint32_t(rng())); break;
        case 15: f.R.SetLineColor(uint32_t(rng())); break;
        case 16: f.R.FillRectangle(num(), num(), num(), num()); break;
        default: (void)f.R.HitTest(num(), num(), 0); break;
      }
    }
    for (int y = 0; y < f.H; ++y)
      for (int x = 0; x < f.W; ++x)
        if (x < 8 || x >= 56 || y < 8 || y >= 40) {
          ASSERT_EQ(f.At(x, y), 0u) << round << ": " << x << "," << y;
        }
  }
}
