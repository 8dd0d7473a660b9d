// The scroller's value model with a fake clock: clamping and wrap-around, the central setter,
// smoothing, inertia and its time spans, elasticity, knob geometry, keys, the wheel, drags and
// linked scrollers.
#include "controls/scrollers/ScrollerModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controls/scrollers/FakeScrollerHost.h"

namespace rz {
namespace {

using test::FakeScrollerHost;

// The natural logarithm of 100. A glide that starts at speed v and fades to a hundredth within
// time t covers v x t / ln 100: 1 unit per ms over 600 ms gives about 130.3 units.
constexpr double kLn100 = 4.605170185988092;

// H stands before S because members are built in order of declaration and S takes a reference to
// H; on the way out S goes first, while its host still exists.
struct Bar {
  FakeScrollerHost H;
  TScrollerModel S{H};
  explicit Bar(int32_t Interval = 16) : H(Interval) {}
};

// The notebook's page selector: 1..100, whole pages, wrapping, one page per step.
void MakePageSelector(TScrollerModel& S) {
  S.SetOptions(nbInteger | nbEndless | nbShowNumber | nbSlideKnob | nbPaint_Arrows | nbPaint_Handle);
  S.SetRange(1, 100);
  // The movable range is cut to Min..Max, so the range itself has to be set first.
  S.SetMoveRange(1, 100);
  S.SetLineSize(-1);
  S.SetPageSize(1);
  S.SetArrowsWidth(17);
}

// Each case starts from a fresh bar, places Start, then judges the single write that follows. NaN
// leaves the old value of 1, and fractions survive where nbInteger is off.
TEST(ScrollerModel, ClampAndWrapTable) {
  struct Case {
    TNumBarOptions Options;
    double Start, Write, Want;
  } cases[] = {
      {nbInteger | nbEndless, 1, 0, 100},      // below Min lands on Max
      {nbInteger | nbEndless, 100, 101, 1},    // above Max lands on Min
      {nbInteger | nbEndless, 50, 150, 1},     // any overshoot goes to the other end, not modulo
      {nbInteger | nbEndless, 50, -70, 100},
      {nbInteger, 50, 0, 1},
      {nbInteger, 50, 150, 100},
      {nbInteger, 1, 50.5, 50},                // ties to even
      {nbInteger, 1, 51.5, 52},
      {nbInteger, 1, 49.4999, 49},
      {0, 1, 33.25, 33.25},
      {0, 1, std::nan(""), 1},
      {nbEndless, 1, -1e300, 100},
  };
  for (const Case& c : cases) {
    Bar b;
    b.S.SetOptions(c.Options);
    b.S.SetRange(1, 100);
    b.S.SetPosition(c.Start);
    b.H.Changes = 0;
    b.S.SetPosition(c.Write);
    EXPECT_EQ(b.S.Position(), c.Want) << "options " << c.Options << " write " << c.Write;
    EXPECT_EQ(b.H.Changes, 0) << "Position never notifies";
  }
}

TEST(ScrollerModel, SetPositionExNotifiesOncePerChange) {
  Bar b;
  b.S.SetPositionEx(30, true, 0);
  EXPECT_EQ(b.H.Changes, 1);
  b.S.SetPositionEx(30, true, 0);
  EXPECT_EQ(b.H.Changes, 1) << "no change, no event";
  b.S.SetPositionEx(40, false, 0);
  EXPECT_EQ(b.H.Changes, 1);
  b.S.SetPositionEx(41, true, mfRelease);
  EXPECT_EQ(b.H.Changes, 2);
  EXPECT_EQ(b.H.Releases, 1);
  b.S.SetPositionEx(41, true, mfRelease);
  EXPECT_EQ(b.H.Releases, 2) << "the release flag acts even without a change";
}

TEST(ScrollerModel, KeepInsideFlagHoldsTheWholeRangeInTheMovableRange) {
  Bar b;
  b.S.SetOptions(nbCanSelect);
  b.S.SetRange(0, 100);
  b.S.SetMoveRange(20, 80);
  b.S.SetSelRange(30, 40, false, 0);
  // The start may go to 75, but its end would be 85, beyond MoveMax of 80, so the selection
  // shrinks from 10 to 5. A start of 5 is then lifted to MoveMin, 20.
  b.S.SetPositionEx(75, true, mfKeepInside);
  EXPECT_EQ(b.S.Position(), 75);
  EXPECT_EQ(b.S.SelLength(), 5) << "the end is held at MoveMax";
  b.S.SetPositionEx(5, true, mfKeepInside);
  EXPECT_EQ(b.S.Position(), 20);
}

TEST(ScrollerModel, SmoothingTicksAndOnePerTickNotification) {
  Bar b;
  b.S.SetSmoothingTime(350);
  // 350 ms are 21.875 ticks of the 16 ms clock; the model's figure is half of that.
  EXPECT_DOUBLE_EQ(b.S.SmoothTicks(), 10.9375);

  b.S.SetPositionEx(50, true, mfSmooth);
  EXPECT_EQ(b.S.Position(), 50) << "the position is the target at once";
  EXPECT_EQ(b.H.Changes, 1) << "the first smoothing step runs at once";
  double shown = b.S.DisplayPosition();
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 50);
  int32_t ticks = 0;
  while (b.H.Busy() && ticks < 1000) {
    b.H.Tick(b.S);
    ++ticks;
    EXPECT_GE(b.S.DisplayPosition(), shown) << "two exponential stages never overshoot";
    shown = b.S.DisplayPosition();
  }
  EXPECT_FALSE(b.S.Smoothing());
  EXPECT_EQ(b.S.DisplayPosition(), 50);
  EXPECT_EQ(b.H.Changes, ticks + 1);
  EXPECT_GT(ticks, 10);
  EXPECT_LT(ticks, 200);
}

TEST(ScrollerModel, SmoothingWithoutClockOrFactorLandsAtOnce) {
  for (int variant = 0; variant < 2; ++variant) {
    Bar b;
    // Variant 0 takes the clock away and variant 1 sets the host's factor to 0. In both, the shown
    // value reaches 50 within the call and one change is reported.
    if (variant == 0) b.H.HasClock = false;
    else b.H.Factor = 0;
    b.S.SetSmoothingTime(350);
    b.S.SetPositionEx(50, true, mfSmooth);
    EXPECT_FALSE(b.S.Smoothing());
    EXPECT_EQ(b.S.DisplayPosition(), 50);
    EXPECT_EQ(b.H.Changes, 1);
  }
}

TEST(ScrollerModel, SettingSmoothingTimeMidwayNotifiesTheJump) {
  Bar b;
  b.S.SetSmoothingTime(350);
  b.S.SetPositionEx(50, true, mfSmooth);
  int before = b.H.Changes;
  // Cutting the time to 0 ends the smoothing on the spot: the shown value jumps to 50, the host's
  // subscription goes and the jump counts as one change.
  b.S.SetSmoothingTime(0);
  EXPECT_FALSE(b.S.Smoothing());
  EXPECT_FALSE(b.H.SmoothOn);
  EXPECT_EQ(b.H.Changes, before + 1);
  EXPECT_EQ(b.S.DisplayPosition(), 50);
}

// A steady drag from 1000 of Speed units per ms, one move every 8 ms, then a pause. The moves
// are sampled at the first, fourth, seventh... move (a sample is kept when the last is more
// than 23 ms old).
void SteadyDrag(Bar& b, double Speed, int Moves, uint32_t PauseMs) {
  for (int i = 1; i <= Moves; ++i) {
    b.S.SetPositionEx(1000 + Speed * 8 * i, true, mfTrack);
    // The clock stays put after the last move, so PauseMs is the whole time between that move and
    // the release.
    if (i < Moves) b.H.Now += 8;
  }
  b.H.Now += PauseMs;
}

double GlideDistance(Bar& b) {
  // Taken before Release because a bar without a clock makes the whole glide inside that call.
  double from = b.S.Position();
  b.S.Release();
  EXPECT_GE(b.H.Settle(b.S), 0);
  return b.S.Position() - from;
}

Bar& InertiaBar(Bar& b, int32_t InertiaTime) {
  b.S.SetRange(0, 100000);
  b.S.SetPosition(1000);
  b.S.SetInertiaTime(InertiaTime);
  return b;
}

// The glide's starting speed is worked back from its length. After 25 moves and a 100 ms pause the
// last 12 units count as spread over 745.6 ms in place of 24, so the glide is 745.6 / 24, about 31
// times slower than the drag.
TEST(ScrollerModel, GlideSpeedAfterPauseTable) {
  // 25 moves end on a sample, so the previous sample is 24 ms back; 27 end 16 ms after one,
  // so it is 40 ms back.
  struct Case {
    int Moves;
    uint32_t Pause;
    double MinRatio, MaxRatio;  // drag speed / glide speed
  } cases[] = {
      {25, 0, 0.999, 1.001},   // span 24 ms: the drag's own speed
      {27, 0, 0.999, 1.001},   // span 40 ms: still the drag's own speed
      {25, 100, 31.0, 31.15},  // span 124 ms counts as 745.6 ms
      {27, 100, 25.9, 26.1},   // span 140 ms counts as 1040 ms
      {25, 124, 50.2, 50.3},   // span 148 ms counts as 1206.4 ms
  };
  const double speed = 0.5;
  const int32_t t = 500;
  for (const Case& c : cases) {
    Bar b;
    InertiaBar(b, t);
    SteadyDrag(b, speed, c.Moves, c.Pause);
    double glideSpeed = GlideDistance(b) * kLn100 / t;
    ASSERT_GT(glideSpeed, 0) << c.Moves << "/" << c.Pause;
    double ratio = speed / glideSpeed;
    EXPECT_GE(ratio, c.MinRatio) << c.Moves << "/" << c.Pause;
    EXPECT_LE(ratio, c.MaxRatio) << c.Moves << "/" << c.Pause;
  }
}

TEST(ScrollerModel, QuickReleaseGivesNoGlide) {
  Bar b;
  InertiaBar(b, 500);
  b.S.SetPositionEx(1010, true, mfTrack);
  b.H.Now += 20;
  b.S.SetPositionEx(1030, true, mfTrack);
  // The release comes 23 ms after the first move, and the second, at 20 ms, was too early to be a
  // sample. That span is too short for a speed; the table above shows 24 ms is enough.
  b.H.Now += 3;
  b.S.Release();
  EXPECT_FALSE(b.S.Gliding());
  EXPECT_FALSE(b.H.InertiaOn);
  EXPECT_EQ(b.S.Position(), 1030);
}

TEST(ScrollerModel, NoGlideWithoutAnimationsOrInertiaTime) {
  for (int variant = 0; variant < 2; ++variant) {
    Bar b;
    InertiaBar(b, variant == 0 ? 0 : 500);
    if (variant == 1) b.H.Fancy = 0;
    SteadyDrag(b, 0.5, 24, 0);
    b.S.Release();
    EXPECT_FALSE(b.S.Gliding()) << variant;
  }
}

TEST(ScrollerModel, FlickEndsAtTheSamePlaceWhateverTheClockRate) {
  double ends[2];
  int32_t intervals[2] = {8, 33};
  for (int i = 0; i < 2; ++i) {
    Bar b(intervals[i]);
    InertiaBar(b, 600);
    SteadyDrag(b, 1.5, 12, 0);
    GlideDistance(b);
    ends[i] = b.S.Position();
  }
  // The drag itself ends at 1144, and only the way beyond it is judged: a lower bound proves that
  // a glide took place, and the two ends may differ by 1 percent of it.
  double glide = ends[0] - (1000 + 1.5 * 8 * 12);
  EXPECT_GT(glide, 100);
  EXPECT_NEAR(ends[0], ends[1], 0.01 * glide);
}

TEST(ScrollerModel, IntegerFlickEndsAtTheSamePlaceWhateverTheClockRate) {
  // Whole-number positions must not swallow the small late steps of a glide.
  double ends[2];
  int32_t intervals[2] = {8, 33};
  for (int i = 0; i < 2; ++i) {
    Bar b(intervals[i]);
    // With nbInteger each late step of less than half a unit would round away if the glide were
    // summed from whole positions, most visibly on the 8 ms clock. The length must still be 600 /
    // ln 100, about 130.3, give or take 1.
    b.S.SetOptions(nbInteger);
    InertiaBar(b, 600);
    SteadyDrag(b, 1.0, 12, 0);
    GlideDistance(b);
    ends[i] = b.S.Position();
  }
  double glide = ends[0] - (1000 + 8 * 12);
  EXPECT_NEAR(glide, 600 / kLn100, 1.0);
  EXPECT_NEAR(ends[0], ends[1], 1.0);
}

TEST(ScrollerModel, GlideStopsAtTheEndOfTheRange) {
  Bar b;
  b.S.SetRange(0, 1100);
  b.S.SetPosition(1000);
  b.S.SetInertiaTime(600);
  SteadyDrag(b, 2.0, 6, 0);  // 1000 -> 1096, a glide of about 260 would follow
  b.S.Release();
  EXPECT_GE(b.H.Settle(b.S), 0);
  EXPECT_EQ(b.S.Position(), 1100);
}

TEST(ScrollerModel, AGlideWithoutClockLandsAtItsEnd) {
  Bar b;
  InertiaBar(b, 600);
  // With no clock to drive it, Release covers the full distance in one go, about 130.3 units, and
  // leaves nothing running. No Settle is needed.
  b.H.HasClock = false;
  SteadyDrag(b, 1.0, 12, 0);
  double from = b.S.Position();
  b.S.Release();
  EXPECT_FALSE(b.S.Gliding());
  EXPECT_NEAR(b.S.Position() - from, 600 / kLn100, 1e-6);
}

// Beyond MoveMax the shown value follows room / 8 x atan(4 x excess / room). With a room of 300
// and an excess of 100 that is 37.5 x atan(1.333), about 34.8; doubling the density doubles the
// room to 600 and gives about 44.1. Inside the movable range nothing is bent.
TEST(ScrollerModel, ElasticOffsetTable) {
  struct Case {
    int32_t PPI;
    double Value, Shown;
  } cases[] = {
      {96, 1100, 1000 + 37.5 * std::atan(4.0 / 3)},  // 100 past MoveMax: about 34.8
      {96, 900, 900},
      {96, -100, -37.5 * std::atan(4.0 / 3)},
      {96, 1300, 1000 + 37.5 * std::atan(4.0)},
      {192, 1100, 1000 + 75 * std::atan(4.0 / 6)},   // room 600 at 200 %
  };
  for (const Case& c : cases) {
    Bar b;
    b.H.M.SetPPI(c.PPI, c.PPI);
    b.S.SetOptions(nbElastic | nbAutoElastic);
    b.S.SetRange(0, 1000);
    double room = c.PPI == 96 ? 300 : 600;
    EXPECT_EQ(b.S.Min(), -room);
    EXPECT_EQ(b.S.Max(), 1000 + room);
    EXPECT_EQ(b.S.MoveMin(), 0);
    EXPECT_EQ(b.S.MoveMax(), 1000);
    b.S.SetPosition(c.Value);
    EXPECT_NEAR(b.S.DisplayPosition(), c.Shown, 1e-9) << c.Value;
  }
  Bar b;
  b.S.SetOptions(nbElastic | nbAutoElastic);
  b.S.SetRange(0, 1000);
  b.S.SetPosition(1100);
  EXPECT_NEAR(b.S.DisplayPosition() - 1000, 34.8, 0.05);
  b.S.Release();
  EXPECT_EQ(b.S.Position(), 1000) << "springs back on release";
}

TEST(ScrollerModel, NoElasticRoomWithoutAnimations) {
  Bar b;
  b.H.Fancy = 0;
  b.S.SetOptions(nbElastic | nbAutoElastic);
  b.S.SetRange(0, 1000);
  EXPECT_EQ(b.S.Min(), 0);
  EXPECT_EQ(b.S.Max(), 1000);
}

TEST(ScrollerModel, GlideIntoElasticZoneBrakesAndSpringsBack) {
  Bar b;
  b.S.SetOptions(nbElastic | nbAutoElastic);
  b.S.SetRange(0, 1000);
  b.S.SetPosition(900);
  b.S.SetInertiaTime(2000);
  for (int i = 1; i <= 6; ++i) {
    // Time advances before each move, so the release follows the last move, at 948, with no pause.
    // Unbraked, the glide would aim for about 1382.
    b.H.Now += 8;
    b.S.SetPositionEx(900 + 8 * i, true, mfTrack);  // 1 unit per ms: 434 units unbraked
  }
  b.S.Release();
  double furthest = 0;
  int32_t ticks = 0;
  while (b.H.Busy() && ticks < 10000) {
    b.H.Tick(b.S);
    // The peak has to be gathered along the way, since the bar is back at 1000 by the time the
    // loop ends.
    furthest = std::max(furthest, b.S.Position());
    ++ticks;
  }
  EXPECT_FALSE(b.H.Busy());
  EXPECT_GT(furthest, 1000);
  EXPECT_LT(furthest, 1200) << "braked once past MoveMax";
  EXPECT_EQ(b.S.Position(), 1000);
}

TEST(ScrollerModel, MoveRangeSetters) {
  Bar b;
  b.S.SetRange(0, 100);
  b.S.SetMoveMin(20);
  EXPECT_EQ(b.S.MoveMin(), 20);
  EXPECT_EQ(b.S.MoveMax(), 100);
  // Code that wants both limits has to set MoveMax first or use SetMoveRange; here the 20 set
  // above is lost.
  b.S.SetMoveMax(80);
  EXPECT_EQ(b.S.MoveMin(), 0) << "MoveMax resets MoveMin to Min";
  EXPECT_EQ(b.S.MoveMax(), 80);
  b.S.SetMoveRange(-50, 500);
  EXPECT_EQ(b.S.MoveMin(), 0);
  EXPECT_EQ(b.S.MoveMax(), 100);
  b.S.SetMoveRange(60, 40);
  EXPECT_EQ(b.S.MoveMin(), 60);
  EXPECT_EQ(b.S.MoveMax(), 60) << "a backward movable range collapses";
}

TEST(ScrollerModel, RangeNarrowingClampsAndEnables) {
  Bar b;
  b.S.SetPosition(90);
  b.S.SetRange(0, 50);
  EXPECT_EQ(b.S.Position(), 50);
  EXPECT_TRUE(b.S.Enabled());
  b.S.SetRange(5, 5);
  EXPECT_FALSE(b.S.Enabled());
  EXPECT_EQ(b.S.Position(), 5);
  b.S.SetRange(std::nan(""), INFINITY);
  EXPECT_EQ(b.S.Min(), 0);
  EXPECT_EQ(b.S.Max(), 0);
}

// 50..51 is shorter than the SelMin of 5, so it grows around 50.5 to 48..53. 98..120 ends as
// 95..100: cut at Max, yet kept 5 long.
TEST(ScrollerModel, SelectionRangeTable) {
  struct Case {
    double A, B, Pos, Len;
  } cases[] = {
      {30, 10, 10, 20},     // ends ordered
      {50, 51, 48, 5},      // widened to SelMin around the middle, then whole-number start
      {98, 120, 95, 5},     // held inside the range
      {0, 100, 0, 100},
  };
  for (const Case& c : cases) {
    Bar b;
    b.S.SetOptions(nbCanSelect | nbInteger);
    b.S.SetRangeEx(0, 100, 5);
    b.S.SetSelRange(c.A, c.B, true, 0);
    EXPECT_EQ(b.S.Position(), c.Pos) << c.A << ".." << c.B;
    EXPECT_EQ(b.S.SelLength(), c.Len) << c.A << ".." << c.B;
    EXPECT_LE(b.S.Position() + b.S.SelLength(), b.S.Max());
  }
  Bar b;
  b.S.SetOptions(nbCanSelect);
  b.S.SetSelRange(10, 30, false, 0);
  b.S.SetOptions(0);
  EXPECT_EQ(b.S.SelLength(), 0) << "removing the selection option drops the selection";
  EXPECT_EQ(b.S.SelMin(), 0);
  b.S.SetSelMin(5);
  EXPECT_EQ(b.S.SelMin(), 0) << "no SelMin without a selection";
}

// Geometry of a horizontal bar Length long and 20 thick at the host's density.
struct GeometryCase {
  const char* Name;
  TNumBarOptions Options;
  double Min, Max;
  int32_t Length;
  bool Arrows, Borderless;
  int32_t KnobWidthOverride, DigitWidth;
  int32_t TrackStart, TrackLen, KnobLen;
  bool KnobVisible;
};

// The 202-pixel bar loses a line at each end and has a 200-pixel track. Five positions, 0 to 4,
// give a knob of 200 / 5 = 40; with 101 positions the share would be about 2, so the minimum of 22
// applies. Two arrows of 23 pixels do not fit in 44, so they get no room, and in the 12-pixel bar
// a knob of 11 exceeds the track of 10 and is hidden.
TEST(ScrollerModel, KnobGeometryTable) {
  const GeometryCase cases[] = {
      // one pixel per unit: shorter than the track plus two lines by the movable range
      {"1to1", nb1To1KnobWidth, 0, 50, 202, false, false, -1, 7, 1, 200, 152, true},
      {"proportional", 0, 0, 4, 202, false, false, -1, 7, 1, 200, 40, true},
      {"minimum", 0, 0, 100, 202, false, false, -1, 7, 1, 200, 22, true},
      {"short bar", 0, 0, 100, 20, false, false, -1, 7, 1, 18, 13, true},
      {"reversed", nbReversed, 0, 100, 202, false, false, -1, 7, 1, 200, 2, true},
      {"number", nbShowNumber, 1, 100, 202, false, false, -1, 7, 1, 200, 37, true},
      {"event", 0, 0, 100, 202, false, false, 60, 7, 1, 200, 60, true},
      {"event past track", 0, 0, 100, 202, false, false, 500, 7, 1, 200, 202, true},
      {"snapped", nbSnapKnobWidth, 0, 100, 202, false, false, 33, 7, 1, 200, 31, true},
      {"arrows", 0, 0, 100, 202, true, false, -1, 7, 23, 156, 22, true},
      {"arrows, borderless knob", 0, 0, 100, 202, true, true, -1, 7, 24, 154, 22, true},
      {"arrows too long", 0, 0, 100, 44, true, false, -1, 7, 1, 42, 22, true},
      {"tiny", 0, 0, 100, 12, false, false, -1, 7, 1, 10, 11, false},
  };
  for (const GeometryCase& c : cases) {
    Bar b;
    b.H.KnobWidthOverride = c.KnobWidthOverride;
    b.H.DigitWidth = c.DigitWidth;
    b.S.SetSnapStyle(true);
    b.S.SetOptions(c.Options | (c.Arrows ? 0 : nbHideArrows));
    b.S.SetRange(c.Min, c.Max);
    b.S.LayoutParts(c.Length, 20, c.Arrows, c.Borderless);
    EXPECT_EQ(b.S.TrackStart(), c.TrackStart) << c.Name;
    EXPECT_EQ(b.S.TrackLen(), c.TrackLen) << c.Name;
    EXPECT_EQ(b.S.KnobLen(), c.KnobLen) << c.Name;
    EXPECT_EQ(b.S.KnobVisible(), c.KnobVisible) << c.Name;
    EXPECT_EQ(b.S.KnobExtra(), c.KnobLen - 2) << c.Name;
  }
}

TEST(ScrollerModel, PixelsAndPositions) {
  Bar b;
  b.S.SetRange(0, 100);
  b.S.LayoutParts(202, 20, false, false);  // track 1..201, knob 22: 180 pixels of travel
  struct Case {
    double Pos;
    int32_t Pixel;
  } cases[] = {{0, 1}, {50, 91}, {100, 181}, {25, 46}};
  // Each unit is 1.8 pixels, so 25 lies at 1 + 45 = 46. KnobStart is one less, as the knob begins
  // one line before that pixel.
  for (const Case& c : cases) {
    EXPECT_EQ(b.S.PosToPixel(c.Pos), c.Pixel) << c.Pos;
    b.S.SetPosition(c.Pos);
    EXPECT_EQ(b.S.KnobStart(), c.Pixel - 1) << c.Pos;
  }
  EXPECT_DOUBLE_EQ(b.S.PixelToPos(91), 50);
  b.S.SetPosition(50);  // knob 90..112
  EXPECT_EQ(b.S.KnobSide(89), -1);
  EXPECT_EQ(b.S.KnobSide(90), 0);
  EXPECT_EQ(b.S.KnobSide(111), 0);
  EXPECT_EQ(b.S.KnobSide(112), 1);
  EXPECT_DOUBLE_EQ(b.S.PixelToPos(1), 0);
}

TEST(ScrollerModel, KnobFillingTheTrackDividesByNothing) {
  Bar b;
  // Asking for 1000 makes the knob as long as the track, which leaves no travel to divide by; each
  // pixel tried then answers MoveMin.
  b.H.KnobWidthOverride = 1000;
  b.S.SetRange(10, 100);
  b.S.LayoutParts(202, 20, false, false);
  ASSERT_EQ(b.S.KnobExtra(), b.S.TrackLen());
  for (int32_t x : {-5, 0, 50, 300}) EXPECT_EQ(b.S.PixelToPos(x), 10) << x;
  b.S.SetMoveRange(40, 40);
  EXPECT_EQ(b.S.PosToPixel(70), b.S.TrackStart());
}

// On Release the position is divided by the page, rounded to the nearest whole page and multiplied
// back: 37 / 10 is 3.7, giving 40, and 60 / 25 is 2.4, giving 50. Pages of 0 or less leave it
// alone.
TEST(ScrollerModel, PageSnappingTable) {
  struct Case {
    TNumBarOptions Options;
    double PageSize, Start, Want;
  } cases[] = {
      {nbSnapToPage, 10, 37, 40},
      {nbSnapToPage, 10, 35, 40},  // ties to even: 3.5 pages -> 4
      {nbSnapToPage, 10, 25, 20},
      {nbPages, 25, 60, 50},
      {nbSnapToPage, 0, 37, 37},   // an empty panel's page snaps nothing
      {nbSnapToPage, -5, 37, 37},
      {0, 10, 37, 37},
  };
  for (const Case& c : cases) {
    Bar b;
    b.S.SetOptions(c.Options);
    b.S.SetPageSize(c.PageSize);
    b.S.SetPosition(c.Start);
    b.S.Release();
    EXPECT_EQ(b.S.Position(), c.Want) << c.PageSize << " " << c.Start;
  }
}

TEST(ScrollerModel, PagedBarLayout) {
  Bar b;
  b.S.SetOptions(nbPages);
  b.S.SetRange(0, 4);
  b.S.SetPageSize(1);
  // Five pages, 0 to 4. Each arrow takes 50 of the 200 pixels, and the remaining 100 are shared
  // into knobs of 100 / 5 = 20.
  b.S.LayoutParts(200, 20, true, false);
  EXPECT_EQ(b.S.PageCount(), 5);
  EXPECT_EQ(b.S.ArrowsWidth(), 50);
  EXPECT_EQ(b.S.TrackStart(), 50);
  EXPECT_EQ(b.S.TrackLen(), 100);
  EXPECT_EQ(b.S.KnobLen(), 20);
  // A page of 0 counts as a single page, so the layout has no division by zero.
  b.S.SetPageSize(0);
  b.S.LayoutParts(200, 20, true, false);
  EXPECT_EQ(b.S.PageCount(), 1);
}

TEST(ScrollerModel, PageSelectorKeysTable) {
  struct Case {
    TScrollKey Key;
    double Start, Want;
  } cases[] = {
      {TScrollKey::Insert, 7, 50},  // (1 + 100) / 2 = 50.5, ties to even
      {TScrollKey::PageDown, 7, 8},
      {TScrollKey::PageUp, 7, 6},
      {TScrollKey::End, 7, 100},
      {TScrollKey::Home, 7, 1},
      {TScrollKey::Left, 1, 100},
      {TScrollKey::Right, 100, 1},
      {TScrollKey::Right, 7, 8},
  };
  for (const Case& c : cases) {
    Bar b;
    MakePageSelector(b.S);
    b.S.SetPosition(c.Start);
    b.H.Changes = 0;
    b.S.Key(c.Key);
    EXPECT_EQ(b.S.Position(), c.Want) << static_cast<int>(c.Key) << " from " << c.Start;
    EXPECT_EQ(b.H.Changes, 1);
  }
}

TEST(ScrollerModel, ArrowSteps) {
  Bar b;
  MakePageSelector(b.S);
  b.S.SetPosition(100);
  b.S.ArrowStep(1);
  EXPECT_EQ(b.S.Position(), 1);
  b.S.ArrowStep(-1);
  EXPECT_EQ(b.S.Position(), 100);
  Bar r;
  r.S.SetOptions(nbReversed);
  // LineSize -3 steps by 3 here; the sign changes how the wheel counts, not the direction of the
  // arrows.
  r.S.SetLineSize(-3);
  r.S.SetPosition(50);
  r.S.ArrowStep(1);
  EXPECT_EQ(r.S.Position(), 47) << "reversed bars step against the arrow";
}

// With a negative LineSize deltas gather until a full 120 and then step once. With a positive one
// a notch moves Lines x LineSize, and 40 of 120 is one of three lines. Lines of -1 stands for a
// whole page, here 10, taken per full notch. A LineSize of 8 moves 8, not 24. The horizontal wheel
// runs the other way.
TEST(ScrollerModel, WheelTable) {
  struct Case {
    const char* Name;
    TNumBarOptions Options;
    double LineSize;
    int32_t Lines;
    std::vector<int32_t> Deltas;
    bool Horizontal;
    double Want;
    int32_t Changes;
  } cases[] = {
      {"notch up", 0, -1, 3, {120}, false, 49, 1},
      {"notch down", 0, -1, 3, {-120}, false, 51, 1},
      {"fine messages step once per notch", 0, -1, 3, {40, 40, 40}, false, 49, 1},
      {"many fine messages", 0, -1, 3, std::vector<int32_t>(24, 10), false, 48, 2},
      {"reversal drops the partial notch", 0, -1, 3, {60, -60, 60}, false, 50, 0},
      {"whatever the settings", 0, -1, -1, {120}, false, 49, 1},
      {"no wheel lines", 0, -1, 0, {120}, false, 49, 1},
      {"lines per notch", 0, 1, 3, {120}, false, 47, 1},
      {"fine lines", 0, 1, 3, {40}, false, 49, 1},
      {"one screen at a time", 0, 1, -1, {120}, false, 40, 1},
      {"one screen, fine", 0, 1, -1, {60, 60}, false, 40, 1},
      {"one screen down", 0, 1, -1, {-120}, false, 60, 1},
      {"big line step", 0, 8, 3, {120}, false, 42, 1},
      {"paged bar", nbPages, 1, 3, {120}, false, 49, 1},
      {"horizontal wheel", 0, -1, 3, {120}, true, 51, 1},
      {"wheel off", 0, 1, 0, {120}, false, 50, 0},
  };
  for (const Case& c : cases) {
    Bar b;
    b.S.SetOptions(c.Options);
    b.S.SetLineSize(c.LineSize);
    b.S.SetPosition(50);
    b.H.Changes = 0;
    for (int32_t d : c.Deltas) b.S.Wheel(d, c.Lines, c.Horizontal);
    EXPECT_EQ(b.S.Position(), c.Want) << c.Name;
    EXPECT_EQ(b.H.Changes, c.Changes) << c.Name;
  }
}

TEST(ScrollerModel, WheelNotchUpOnThePageSelectorAtOneGoesToOneHundred) {
  Bar b;
  MakePageSelector(b.S);
  b.S.SetPosition(1);
  b.H.Changes = 0;
  EXPECT_EQ(b.S.Wheel(120, 3, false), 1);
  EXPECT_EQ(b.S.Position(), 100);
  EXPECT_EQ(b.H.Changes, 1);
}

TEST(ScrollerModel, DraggingNeverWraps) {
  Bar b;
  MakePageSelector(b.S);
  b.S.LayoutParts(300, 20, false, false);
  b.S.SetPosition(95);
  b.S.GrabKnob(3, false);
  b.S.BeginDrag(1, b.S.KnobStart() + 3, 0);
  b.S.DragTo(500);
  EXPECT_EQ(b.S.Position(), 100);
  b.S.DragTo(-500);
  EXPECT_EQ(b.S.Position(), 1);
  // The knob starts one pixel before PosToPixel, and the mouse is 3 further in, so this is exactly
  // where the pointer stands when the page is 40.
  b.S.DragTo(b.S.PosToPixel(40) - 1 + 3);
  EXPECT_EQ(b.S.Position(), 40) << "the grab point stays under the mouse";
  b.S.EndDrag();
  EXPECT_EQ(b.H.Releases, 1);
  b.S.SetPosition(0);
  EXPECT_EQ(b.S.Position(), 100) << "wrapping is back after the drag";
}

TEST(ScrollerModel, TrackPressCentresTheKnobUnlessSlideOnly) {
  for (bool slideOnly : {false, true}) {
    Bar b;
    b.S.SetOptions(slideOnly ? nbSlideKnobOnly : 0);
    b.S.SetRange(0, 100);
    b.S.LayoutParts(202, 20, false, false);
    b.S.SetPosition(10);
    // Half the knob, 10 pixels, is added so that x is the centre of a knob standing at 70: 127 +
    // 10 = 137. With nbSlideKnobOnly the press leaves the position at 10.
    int32_t x = b.S.PosToPixel(70) + b.S.KnobExtra() / 2;
    b.S.GrabTrack(x, false);
    b.S.BeginDrag(1, x, -1);
    b.S.DragTo(x);
    EXPECT_EQ(b.S.Position(), slideOnly ? 10 : 70) << slideOnly;
    b.S.EndDrag();
  }
}

TEST(ScrollerModel, ReversedDragMovesAgainstTheMouse) {
  Bar b;
  b.S.SetOptions(nbReversed | nbInteger);
  b.S.SetRange(0, 1000);
  b.S.LayoutParts(202, 20, false, false);
  b.S.SetPosition(500);
  b.S.GrabKnob(0, false);
  b.S.BeginDrag(1, 100, 0);
  // A reversed bar moves one unit per pixel here, where the track's own scale would be about 5: 30
  // pixels on from 100 take 500 to 470, and going back to 120 leaves 20 of them, so 480.
  b.S.DragTo(130);
  EXPECT_EQ(b.S.Position(), 470);
  b.S.DragTo(120);
  EXPECT_EQ(b.S.Position(), 480);
  b.S.EndDrag();
}

TEST(ScrollerModel, RelativeDragMovesTheLinkedScrollerAcross) {
  FakeScrollerHost h1, h2;
  TScrollerModel v(h1), hz(h2);
  v.SetRange(0, 1000);
  hz.SetRange(0, 1000);
  v.SetPosition(500);
  hz.SetPosition(300);
  v.SetLinked(&hz);
  v.SetMoveSpeed(2);
  v.BeginDrag(2, 0, -1);
  // The signs are opposite to the pointer's movement. Along the bar the speed of 2 counts, so 10
  // pixels add 20; the linked bar moves at its own speed, 7 pixels taking 7 from 300.
  v.RelativeDrag(-10, 7, false, true);  // pointer 10 down the bar, 7 left
  EXPECT_EQ(v.Position(), 520);
  EXPECT_EQ(hz.Position(), 293);
  v.EndDrag();
  EXPECT_EQ(h2.Releases, 1) << "the linked scroller's interaction ends too";
  EXPECT_EQ(h1.Releases, 1);
  // A bar linked to itself would pass its own moves back to itself, so the link is left empty.
  v.SetLinked(&v);
  EXPECT_EQ(v.Linked(), nullptr);
}

TEST(ScrollerModel, RelativeDragResizesTheSelection) {
  Bar b;
  b.S.SetOptions(nbCanSelect);
  b.S.SetRangeEx(0, 1000, 10);
  b.S.SetSelRange(400, 500, false, 0);
  b.S.BeginDrag(2, 0, -1);
  b.S.RelativeDrag(0, -1, true, false);  // one pixel across on a horizontal bar doubles
  EXPECT_DOUBLE_EQ(b.S.SelLength(), 200);
  EXPECT_DOUBLE_EQ(b.S.Position() + b.S.SelLength() / 2, 450) << "around the same centre";
  b.S.RelativeDrag(0, 10, true, false);
  EXPECT_DOUBLE_EQ(b.S.SelLength(), 10) << "never below SelMin";
  b.S.EndDrag();
}

TEST(ScrollerModel, RangeEndDragsKeepTheOtherEnd) {
  Bar b;
  b.S.SetOptions(nbCanSelect);
  b.S.SetRangeEx(0, 200, 10);
  b.S.LayoutParts(202, 20, false, false);  // 200 track pixels, 1 unit per pixel
  b.S.SetSelRange(50, 100, false, 0);
  b.S.BeginDrag(5, 0, 2);
  b.S.SelectTo(b.S.PosToPixel(150));
  EXPECT_DOUBLE_EQ(b.S.Position(), 50);
  EXPECT_DOUBLE_EQ(b.S.SelLength(), 100);
  // The end is asked to go to 20, before the start at 50, and is held at 60.
  b.S.SelectTo(b.S.PosToPixel(20));
  EXPECT_DOUBLE_EQ(b.S.SelLength(), 10) << "the end stops SelMin after the start";
  b.S.EndDrag();
  b.S.BeginDrag(4, 0, 1);
  b.S.SelectTo(b.S.PosToPixel(0));
  EXPECT_DOUBLE_EQ(b.S.Position(), 0);
  // The end stays at 60 from the step before, so moving the start to 0 makes the length 60.
  EXPECT_DOUBLE_EQ(b.S.SelLength(), 60);
  b.S.EndDrag();
}

}  // namespace
}  // namespace rz
