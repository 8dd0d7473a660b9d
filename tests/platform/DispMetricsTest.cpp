/*
 * Checks how a display density turns into scale factors, line widths and the drag threshold.
 * SetPPI takes a density that is snapped and limited for drawing, and a true density that is kept
 * as given and drives DragThreshold. PPIFlags and DragThreshold are globals shared by all metrics
 * objects, so the flags must be set before SetPPI, and the latest SetPPI call decides the
 * threshold. Exact float comparisons are intended, as the snapped scales are multiples of a
 * quarter.
 */
#include "platform/DispMetrics.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

// PPIFlags and DragThreshold are process-wide; each test leaves them as it found them.
class DispMetricsTest : public ::testing::Test {
 protected:
  void SetUp() override { savedFlags_ = PPIFlags; savedDrag_ = DragThreshold; }
  void TearDown() override { PPIFlags = savedFlags_; DragThreshold = savedDrag_; }
  int32_t savedFlags_ = 0, savedDrag_ = 0;
};

TEST_F(DispMetricsTest, NewObjectIsAt96) {
  TDispMetrics m;
  EXPECT_EQ(m.PPI, 96);
  EXPECT_EQ(m.Scale, 1.0f);
  EXPECT_EQ(m.InvScale, 1.0f);
  EXPECT_EQ(m.TruePPI, 96);
  EXPECT_EQ(m.LineWidth, 1);
  EXPECT_EQ(m.ThinLineWidth, 1);
  EXPECT_EQ(m.LineScale, 1.0f);
  EXPECT_EQ(m.HalfLineScale, 1.0f);
  EXPECT_EQ(m.ScaleFloor, 1);
}

// Up to 192 the steps are 24 wide, above that 48, and the result stays within 96 to 384. Ties go
// to the even step: 108 is 4.5 quarters and becomes 4 (96), 132 is 5.5 and becomes 6 (144);
// likewise 216 is 4.5 halves and gives 192, 264 is 5.5 and gives 288. Zero or negative input ends
// at 96, so InvScale never divides by zero.
TEST_F(DispMetricsTest, DensitySnapsToQuarterAndHalfSteps) {
  struct Case { int32_t in, ppi; float scale; int32_t scaleFloor; } cases[] = {
      {96, 96, 1, 1},     {108, 96, 1, 1},      {109, 120, 1.25f, 1}, {120, 120, 1.25f, 1},
      {132, 144, 1.5f, 1}, {144, 144, 1.5f, 1}, {168, 168, 1.75f, 1}, {180, 192, 2, 2},
      {216, 192, 2, 2},    {240, 240, 2.5f, 2}, {264, 288, 3, 3},     {336, 336, 3.5f, 3},
      {384, 384, 4, 4},    {500, 384, 4, 4},    {50, 96, 1, 1},       {-5, 96, 1, 1},
  };
  for (const auto& c : cases) {
    TDispMetrics m;
    m.SetPPI(c.in, 96);
    EXPECT_EQ(m.PPI, c.ppi) << c.in;
    EXPECT_EQ(m.Scale, c.scale) << c.in;
    EXPECT_EQ(m.InvScale, 1.0f / c.scale) << c.in;
    EXPECT_EQ(m.ScaleFloor, c.scaleFloor) << c.in;
  }
}

// With bit 0 set the line scale is the full scale, without it half of that, and never below 1. The
// widths are floors: at 240 with the flag, 2.5 gives lines of 2, and the half scale 1.25 gives
// thin lines of 1.
TEST_F(DispMetricsTest, LineWidthsFollowPPIFlags) {
  struct Case {
    int32_t flags, ppi;
    float lineScale;
    int32_t line, thin;
    float half;
  } cases[] = {
      {0, 96, 1, 1, 1, 1},       {1, 96, 1, 1, 1, 1},  // 96 always draws single lines
      {0, 144, 1, 1, 1, 1},      {1, 144, 1.5f, 1, 1, 1},
      {0, 192, 1, 1, 1, 1},      {1, 192, 2, 2, 1, 1},
      {0, 240, 1.25f, 1, 1, 1},  {1, 240, 2.5f, 2, 1, 1.25f},
      {0, 288, 1.5f, 1, 1, 1},   {1, 288, 3, 3, 1, 1.5f},
      {0, 384, 2, 2, 1, 1},      {1, 384, 4, 4, 2, 2},
      {2, 384, 2, 2, 1, 1},      // only bit 0 counts
  };
  for (const auto& c : cases) {
    PPIFlags = c.flags;
    TDispMetrics m;
    m.SetPPI(c.ppi, 96);
    EXPECT_EQ(m.LineScale, c.lineScale) << c.flags << "/" << c.ppi;
    EXPECT_EQ(m.LineWidth, c.line) << c.flags << "/" << c.ppi;
    EXPECT_EQ(m.ThinLineWidth, c.thin) << c.flags << "/" << c.ppi;
    EXPECT_EQ(m.LineWidthF, static_cast<float>(c.line));
    EXPECT_EQ(m.ThinLineWidthF, static_cast<float>(c.thin));
    EXPECT_EQ(m.HalfLineScale, c.half) << c.flags << "/" << c.ppi;
  }
}

TEST_F(DispMetricsTest, TrueDensityIsKeptUnclampedAndSetsDragThreshold) {
  TDispMetrics m;
  m.SetPPI(144, 500);
  EXPECT_EQ(m.TruePPI, 500);
  EXPECT_FLOAT_EQ(m.TrueScale, 500.0f / 96);
  // The threshold is the true density divided by 48, here 500 / 48.
  EXPECT_EQ(DragThreshold, 10);  // floor(10.42)
  m.SetPPI(384, 144);
  // Only the second argument counts: 144 / 48 = 3, though the drawing density is 384.
  EXPECT_EQ(DragThreshold, 3);
  // 5 × 1.5 = 7.5, rounded down.
  EXPECT_EQ(m.TrueScaleI(5), 7);
  TDispMetrics other;
  other.SetPPI(96, 96);  // the object set last decides
  EXPECT_EQ(DragThreshold, 2);
}

// Constructing or destroying an object must not touch the global; otherwise any later one would
// reset the 6 set for a 288 display to the 2 that belongs to 96.
TEST_F(DispMetricsTest, NewObjectLeavesDragThresholdAlone) {
  TDispMetrics shared;
  shared.SetPPI(192, 288);
  ASSERT_EQ(DragThreshold, 6);
  TDispMetrics late;  // a form's own, or one made lazily after start-up
  EXPECT_EQ(late.PPI, 96);
  EXPECT_EQ(DragThreshold, 6);
  auto* heap = new TDispMetrics;
  delete heap;
  EXPECT_EQ(DragThreshold, 6);
}

TEST_F(DispMetricsTest, MainDisplayMetricsIs96UntilRegistered) {
  EXPECT_EQ(MainDisplayMetrics().PPI, 96);
  EXPECT_EQ(MainDisplayMetrics().LineWidth, 1);
  TDispMetrics main;
  PPIFlags = 1;
  main.SetPPI(192, 192);
  SetMainDisplayMetrics(&main);
  EXPECT_EQ(&MainDisplayMetrics(), &main);
  EXPECT_EQ(MainDisplayMetrics().LineWidth, 2);
  // The registry holds a plain pointer to a local, so it must be withdrawn before main goes out of
  // scope. Null brings back the built-in 96 metrics.
  SetMainDisplayMetrics(nullptr);
  EXPECT_EQ(MainDisplayMetrics().PPI, 96);
}

// Rounds toward minus infinity, not toward zero: -1 × 1.5 = -1.5 gives -2. Two thirds as a float
// is slightly too large, so its product with 1.5 still reaches 1.
TEST_F(DispMetricsTest, ScaleIFloors) {
  TDispMetrics m;
  m.SetPPI(144, 96);
  struct Case { float x; int32_t want; } cases[] = {
      {0, 0}, {1, 1}, {2, 3}, {3, 4}, {10, 15}, {-1, -2}, {-2, -3}, {0.6f, 0}, {2.0f / 3, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(m.ScaleI(c.x), c.want) << c.x;
  EXPECT_EQ(m.ScaleF(3), 4.5f);
  // 0.8f is slightly above 0.8, so 1.25 × 0.8f is just above 1.
  m.SetPPI(120, 96);
  EXPECT_EQ(m.ScaleI(0.8f), 1);
  EXPECT_EQ(m.ScaleI(0.7f), 0);
}

// The tolerance absorbs float error just below an integer but must stay narrow: 2.9999999 is 1e-7
// short and stays 2, and 0.99999996 is 4e-8 short and stays 0. It works on the negative side too,
// where -1e-8 counts as 0 and -1e-7 gives -1.
TEST(MetricsFloor, NearIntegers) {
  struct Case { double v; int32_t want; } cases[] = {
      {3.0, 3},         {2.5, 2},        {2.0000001, 2},   {-0.5, -1},      {-1.0, -1},
      {2.99999999, 3},  // within 3e-8 below an integer: taken as that integer
      {4.99999998, 5},  {2.9999999, 2},  {4.99999995, 4},  {0.99999996, 0}, {-0.00000001, 0},
      {-0.0000001, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MetricsFloor(c.v), c.want) << c.v;
}

}  // namespace
}  // namespace rz
