// The animation clock's wrappers: identity of subscriptions, the run-at-once step, the tick
// values inside and outside ticks, no clock at all, and the frame interval rules.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/framework/QuickTimers.h"
#include "graphics/QuickFont.h"

namespace rz {
namespace {

// A control-like object with two bases and two tick methods.
class IMover {
 public:
  virtual ~IMover() = default;
  virtual void Move() = 0;
};
class TMover : public TObject, public IMover {
 public:
  int Ticks = 0, Moves = 0, Elapsed = -1, Count = -1;
  double Decay = -1;
  bool StopAfterOne = false;
  void Tick() {
    ++Ticks;
    Elapsed = AnimElapsed(), Count = AnimTickCount(), Decay = AnimDecay(600);
    if (StopAfterOne) AnimUnsubscribe<&TMover::Tick>(this);
  }
  void Move() override { ++Moves; }
};
class TDerivedMover : public TMover {};

class AnimWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAnimClockOverride(&Clock); }
  void TearDown() override { SetAnimClockOverride(nullptr); }
  TManualAnimClock Clock;
};

TEST_F(AnimWrapperTest, RunNowOnlyForANewSubscriptionAndWithoutElapsedTime) {
  TMover m;
  EXPECT_TRUE(AnimSubscribe<&TMover::Tick>(&m, true));
  EXPECT_EQ(m.Ticks, 1);
  EXPECT_EQ(m.Elapsed, 0);
  EXPECT_EQ(m.Count, 0);
  EXPECT_EQ(m.Decay, 1.0);
  EXPECT_TRUE(AnimSubscribe<&TMover::Tick>(&m, true));  // already there: answers true, no call
  EXPECT_EQ(m.Ticks, 1);
  EXPECT_EQ(Clock.Count(), 1);
  Clock.Tick(16);
  EXPECT_EQ(m.Ticks, 2);
  EXPECT_EQ(m.Elapsed, 16);
  EXPECT_EQ(m.Count, 1);
  EXPECT_NEAR(m.Decay, 0.8844, 1e-4);
  Clock.Tick(50);
  EXPECT_EQ(m.Count, 3);
  // Outside a tick the values describe no tick.
  EXPECT_EQ(AnimElapsed(), 0);
  EXPECT_EQ(AnimTickCount(), 0);
}

TEST_F(AnimWrapperTest, RecordsAreTheSameFromEveryBaseAndAllOfOneObjectGoTogether) {
  TDerivedMover a, b;
  // Subscribed through the derived type, removed through the base and through the interface.
  AnimSubscribe<&TMover::Tick>(&a, false);
  AnimSubscribe<&IMover::Move>(&a, false);
  AnimSubscribe<&TMover::Tick>(&b, false);
  EXPECT_EQ(AnimMethod<&TMover::Tick>(&a), AnimMethod<&TMover::Tick>(static_cast<TMover*>(&a)));
  EXPECT_EQ(AnimObjectIdentity(static_cast<IMover*>(&a)), AnimObjectIdentity(static_cast<TObject*>(&a)));
  Clock.Tick(16);
  EXPECT_EQ(a.Ticks, 1);
  EXPECT_EQ(a.Moves, 1);
  EXPECT_TRUE(AnimUnsubscribeAll(static_cast<IMover*>(&a)));
  EXPECT_FALSE(AnimUnsubscribeAll(static_cast<TObject*>(&a)));
  Clock.Tick(16);
  EXPECT_EQ(a.Ticks, 1);
  EXPECT_EQ(b.Ticks, 2);
  EXPECT_TRUE(AnimUnsubscribe<&TMover::Tick>(static_cast<TMover*>(&b)));
  EXPECT_EQ(Clock.Count(), 0);
}

TEST_F(AnimWrapperTest, AMethodMayLeaveDuringItsTick) {
  TMover a, b;
  a.StopAfterOne = true;
  AnimSubscribe<&TMover::Tick>(&a, false);
  AnimSubscribe<&TMover::Tick>(&b, false);
  Clock.Tick(16);
  Clock.Tick(16);
  EXPECT_EQ(a.Ticks, 1);
  EXPECT_EQ(b.Ticks, 2);
  EXPECT_EQ(Clock.Count(), 1);
}

TEST_F(AnimWrapperTest, IntervalReachesTheClock) {
  SetAnimInterval(7);
  EXPECT_EQ(AnimInterval, 7);
  EXPECT_EQ(Clock.Interval(), 7);
  SetAnimInterval(16);
}

TEST(AnimDecayValues, Table) {
  TManualAnimClock clock;
  SetAnimClockOverride(&clock);
  struct {
    int32_t Elapsed, T;
    double Want;
  } rows[] = {{16, 600, 0.8844365}, {0, 600, 1.0}, {16, 0, 0.0}, {16, -5, 0.0}, {100, 100, 0.01}, {50, 100, 0.1}};
  for (auto r : rows) {
    struct TProbe : TObject {
      int32_t T = 0;
      double Got = -1;
      void Tick() { Got = AnimDecay(T); }
    } p;
    p.T = r.T;
    AnimSubscribe<&TProbe::Tick>(&p, false);
    clock.Tick(r.Elapsed);
    AnimUnsubscribeAll(&p);
    EXPECT_NEAR(p.Got, r.Want, 1e-6) << r.Elapsed << " " << r.T;
  }
  SetAnimClockOverride(nullptr);
}

// The library as the process normally has it: natively the linked core; the Windows program
// has no DLL beside it, so there it stays missing (quietly).
void RestoreLibrary() {
#ifdef _WIN32
  SetFontLibraryForTests(nullptr);
#else
  SetFontLibraryForTests(&fontcache::StaticFontCacheEntries());
#endif
}

// Without the font cache library there is no clock: everything answers no and nothing crashes.
TEST(AnimNoClock, WrappersAnswerFalseAndRunNothing) {
  SetFontLibraryMissingHandler([] {});
  SetFontLibraryForTests(nullptr);
  ReleaseAnimClock();
  TMover m;
  EXPECT_FALSE(AnimSubscribe<&TMover::Tick>(&m, true));
  EXPECT_EQ(m.Ticks, 0);  // callers jump to the end instead
  EXPECT_FALSE(AnimUnsubscribe<&TMover::Tick>(&m));
  EXPECT_FALSE(AnimUnsubscribeAll(&m));
  EXPECT_EQ(AnimTickCount(), 0);
  EXPECT_EQ(AnimElapsed(), 0);
  EXPECT_EQ(AnimDecay(600), 1.0);
  SetAnimInterval(20);
  EXPECT_EQ(AnimClock, nullptr);
  SetAnimInterval(16);
  RestoreLibrary();
}

#ifndef _WIN32
// The library's own clock: obtained on first use with the current interval, given back before
// the library is replaced, obtained again afterwards.
TEST(AnimLibraryClock, AcquiredOnFirstUseAndReleasedBeforeUnload) {
  SetFontLibraryForTests(&fontcache::StaticFontCacheEntries());
  ReleaseAnimClock();
  SetAnimInterval(12);
  TMover m;
  EXPECT_TRUE(AnimSubscribe<&TMover::Tick>(&m, true));
  ASSERT_NE(AnimClock, nullptr);
  EXPECT_EQ(AnimClock->Interval(), 12);
  EXPECT_EQ(AnimClock->SubscriberCount(), 1);
  SetFontLibraryForTests(nullptr);  // the library goes: the clock went first
  EXPECT_EQ(AnimClock, nullptr);
  SetFontLibraryForTests(&fontcache::StaticFontCacheEntries());
  EXPECT_TRUE(AnimSubscribe<&TMover::Tick>(&m, false));
  ASSERT_NE(AnimClock, nullptr);
  EXPECT_EQ(AnimClock->SubscriberCount(), 1);  // a fresh clock: the old subscription left with it
  AnimUnsubscribeAll(&m);
  ReleaseAnimClock();
  SetAnimInterval(16);
}

#endif

TEST(FrameInterval, Rules) {
  struct {
    const char* Name;
    TFrameTiming T;
    int32_t Extra, Want;
  } rows[] = {
      {"60 Hz compositor", {true, 60, 1, 0}, 0, 16},
      {"59.94 Hz compositor", {true, 60000, 1001, 0}, 0, 16},
      {"144 Hz compositor doubled", {true, 144, 1, 0}, 0, 12},
      {"30 Hz too slow, display mode 60", {true, 30, 1, 60}, 0, -16},
      {"144 Hz display mode halved", {false, 0, 0, 144}, 0, -13},
      {"240 Hz display mode halved twice", {false, 0, 0, 240}, 0, -16},
      {"no information", {false, 0, 0, 0}, 0, -16},
      {"display below 50 Hz ignored", {false, 0, 0, 30}, 0, -16},
      {"zero numerator is a failed query", {true, 0, 1, 0}, 0, -16},
      {"zero denominator is a failed query", {true, 60, 0, 75}, 0, -13},
      {"two frames at 60 Hz", {true, 60, 1, 0}, 1, 33},
      {"two frames fallback", {false, 0, 0, 0}, 1, -33},
  };
  for (const auto& r : rows) EXPECT_EQ(ComputeFrameInterval(r.Extra, r.T), r.Want) << r.Name;
}

}  // namespace
}  // namespace rz
