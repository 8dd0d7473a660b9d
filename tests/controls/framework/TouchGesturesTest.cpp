// Gesture records decoded from the platform's fields, and the configuration a touch manager's
// settings ask of the platform.
#include "controls/framework/TouchGestures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rz {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Each row feeds one packed argument value to DecodeGesture and lists every field expected back,
// so a field that a gesture does not use must come out as zero rather than hold stray bits.
TEST(TouchGestures, DecodesEachGesturesArguments) {
  struct Case {
    const char* Name;
    uint32_t Id, Flags;
    uint64_t Arguments;
    // Comes from the low 32 bits alone: (7 << 32) | 180 gives 180. Press and tap and begin expect
    // 0 even though their low bits are set.
    uint32_t Distance;
    // Press and tap packs its offset in the low word, x below y, both signed 16-bit: in
    // 0x0014FFE2, FFE2 is -30 and 0014 is 20.
    TPoint Vector;
  } cases[] = {
      {"zoom: the finger distance", gidZoom, gfBegin, 240, 240, {0, 0}},
      {"zoom: high bits are not distance", gidZoom, 0, (uint64_t{7} << 32) | 180, 180, {0, 0}},
      {"pan: two fingers' distance", gidPan, 0, 55, 55, {0, 0}},
      // The inertia vector: x in the low 16 bits of the high word, y above, both signed.
      {"pan with inertia", gidPan, gfInertia, (uint64_t{0xFFF6000C} << 32) | 9, 9, {12, -10}},
      {"pan without inertia ignores the high word", gidPan, 0, uint64_t{0xFFF6000C} << 32, 0, {0, 0}},
      {"two-finger tap", gidTwoFingerTap, 0, 130, 130, {0, 0}},
      {"press and tap: the second finger's offset", gidPressAndTap, 0, 0x0014FFE2, 0, {-30, 20}},
      {"begin carries nothing", gidBegin, 0, 1234, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    // The negative x checks that a screen position left of the origin keeps its sign.
    const TGestureInfo g = DecodeGesture(c.Id, c.Flags, -5, 700, c.Arguments, 3);
    EXPECT_EQ(g.Id, c.Id) << c.Name;
    EXPECT_EQ(g.Flags, c.Flags) << c.Name;
    EXPECT_EQ(g.Location, (TPoint{-5, 700})) << c.Name;
    EXPECT_EQ(g.Distance, c.Distance) << c.Name;
    EXPECT_EQ(g.Vector, c.Vector) << c.Name;
    EXPECT_EQ(g.Sequence, 3u) << c.Name;
  }
}

// The low 16 bits map linearly from 0..65535 to -2π..2π, that is value / 65535 * 4π - 2π.
TEST(TouchGestures, RotationAngleSpansTheSixteenBits) {
  EXPECT_NEAR(DecodeGesture(gidRotate, 0, 0, 0, 0).Angle, -2 * kPi, 1e-12);
  EXPECT_NEAR(DecodeGesture(gidRotate, 0, 0, 0, 65535).Angle, 2 * kPi, 1e-12);
  // Bit 16 must be ignored. 32767 lies half a step below the middle of the range (32767.5), so the
  // angle is just under zero, and no value gives exactly zero.
  EXPECT_NEAR(DecodeGesture(gidRotate, 0, 0, 0, 0x10000 | 32767).Angle, -2 * kPi / 65535, 1e-12);
}

TEST(TouchGestures, BeginAndEndFlags) {
  EXPECT_TRUE(DecodeGesture(gidPan, gfBegin, 0, 0, 0).Begins());
  EXPECT_FALSE(DecodeGesture(gidPan, gfBegin, 0, 0, 0).Ends());
  // The inertia bit is set as well, so the end flag has to be tested as a bit, not by comparing
  // the whole value.
  EXPECT_TRUE(DecodeGesture(gidPan, gfEnd | gfInertia, 0, 0, 0).Ends());
}

// GC bits: 1 the whole gesture; pan 2 single finger vertically, 4 horizontally, 8 gutter,
// 0x10 inertia.
TEST(TouchGestures, ConfigurationFollowsTheTouchManager) {
  struct Case {
    const char* Name;
    TInteractiveGestures Gestures;
    TInteractiveGestureOptions Options;
    // Each entry is Id, Want, Block. When pan is enabled, Want and Block share no bit and together
    // make 0x1F, as in 3 and 0x1C; when it is not, only bit 1 is blocked.
    TGestureConfig Zoom, Pan, Rotate, Tap, PressAndTap;
  } cases[] = {
      {"none: all blocked", 0, 0, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}},
      {"the memo: zoom and two-finger pan", igZoom | igPan, 0, {3, 1, 0}, {4, 1, 0x1E}, {5, 0, 1}, {6, 0, 1},
       {7, 0, 1}},
      {"view-only memo: one finger pans vertically", igZoom | igPan, igoPanSingleFingerVertical, {3, 1, 0},
       {4, 3, 0x1C}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}},
      {"pan options without pan stay blocked", igZoom, igoPanInertia | igoPanGutter, {3, 1, 0}, {4, 0, 1},
       {5, 0, 1}, {6, 0, 1}, {7, 0, 1}},
      {"every pan option", igPan,
       igoPanSingleFingerVertical | igoPanSingleFingerHorizontal | igoPanGutter | igoPanInertia, {3, 0, 1},
       {4, 0x1F, 0}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}},
      {"the rest", igRotate | igTwoFingerTap | igPressAndTap, 0, {3, 0, 1}, {4, 0, 1}, {5, 1, 0}, {6, 1, 0},
       {7, 1, 0}},
  };
  for (const Case& c : cases) {
    const auto got = GestureConfigFor(c.Gestures, c.Options);
    // Compared by index, so this order must match the order in which GestureConfigFor returns its
    // entries, Ids 3 to 7.
    const TGestureConfig want[] = {c.Zoom, c.Pan, c.Rotate, c.Tap, c.PressAndTap};
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Id, want[i].Id) << c.Name << " " << i;
      EXPECT_EQ(got[i].Want, want[i].Want) << c.Name << " " << i;
      EXPECT_EQ(got[i].Block, want[i].Block) << c.Name << " " << i;
    }
  }
}

TEST(TouchGestures, OnlyAManagerWithoutGesturesPassesThrough) {
  EXPECT_TRUE(GesturesPassThrough(0, igoParentPassthrough));
  EXPECT_FALSE(GesturesPassThrough(0, 0));
  // An enabled gesture outweighs the passthrough option.
  EXPECT_FALSE(GesturesPassThrough(igPan, igoParentPassthrough));
}

}  // namespace
}  // namespace rz
