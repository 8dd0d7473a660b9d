// The animation clock's wrappers: identity of subscriptions, the run-at-once step, the tick
// values inside and outside ticks, no clock at all, and the frame interval rules.
#include <gtest/gtest.h>

#include <cmath>

#include "classlib/Streaming.h"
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

// --- the timer component's portable rules

class TTickSink : public TObject {
 public:
  int Calls = 0, LastMissed = -1;
  void Timer(TObject* Sender) {
    ++Calls;
    LastMissed = static_cast<TQuickBaseTimer*>(Sender)->MissedTicks();
  }
};

TEST(TimerCoalescing, AtMostOneOnItsWayAndTheRestCounted) {
  TQuickTimer t(nullptr);
  TTickSink sink;
  t.OnTimer = TNotifyEvent(&sink, &TTickSink::Timer);
  intptr_t lp = -1;
  ASSERT_TRUE(t.CoalescingTick(lp));
  EXPECT_EQ(lp, 0);
  EXPECT_TRUE(t.Pending());
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(t.CoalescingTick(lp));  // the handler is blocked
  EXPECT_EQ(t.DroppedTicks(), 9);
  t.DeliverTick(0);
  EXPECT_FALSE(t.Pending());
  ASSERT_TRUE(t.CoalescingTick(lp));
  EXPECT_EQ(lp, 9);  // the next message carries what was dropped
  EXPECT_EQ(t.DroppedTicks(), 0);
  t.DeliverTick(lp);
  EXPECT_EQ(sink.LastMissed, 9);
  EXPECT_EQ(t.MissedTicks(), 0);  // only valid during the handler
  EXPECT_EQ(sink.Calls, 2);
}

TEST(TimerCoalescing, AHandlerMayFreeItsTimer) {
  struct TKiller : TObject {
    TQuickTimer* T = nullptr;
    void Timer(TObject*) { FreeAndNil(T); }
  } k;
  k.T = new TQuickTimer(nullptr);
  k.T->OnTimer = TNotifyEvent(&k, &TKiller::Timer);
  TQuickTimer* t = k.T;
  intptr_t lp;
  t->CoalescingTick(lp);
  t->DeliverTick(lp);
  EXPECT_EQ(k.T, nullptr);
}

// Period requests as the platform sees them: range 2..100.
std::vector<std::pair<char, int32_t>> gPeriodCalls;
TEST(TimerResolution, ClampedPeriodRequestedAndTheSameReleased) {
  TTimerPeriodApi saved = TimerPeriodApi();
  TimerPeriodApi() = TTimerPeriodApi{
      [](int32_t& Min, int32_t& Max) {
        Min = 2, Max = 100;
        return true;
      },
      [](int32_t P) { gPeriodCalls.push_back({'B', P}); }, [](int32_t P) { gPeriodCalls.push_back({'E', P}); }};
  gPeriodCalls.clear();
  {
    TQuickTimer t(nullptr);
    EXPECT_EQ(t.Resolution(), -1);
    EXPECT_EQ(t.CurrentPeriod(), -1);
    t.SetResolution(1);
    EXPECT_EQ(t.CurrentPeriod(), 2);
    t.SetResolution(1);  // unchanged: nothing
    t.SetResolution(500);
    t.SetResolution(-1);
    EXPECT_EQ(t.CurrentPeriod(), -1);
    t.SetResolution(4);  // released by the destructor
  }
  const std::vector<std::pair<char, int32_t>> want = {{'B', 2}, {'E', 2}, {'B', 100}, {'E', 100}, {'B', 4}, {'E', 4}};
  EXPECT_EQ(gPeriodCalls, want);
  TimerPeriodApi() = saved;
}

TEST(TimerResolution, StreamedValuesRoundTrip) {
  for (int32_t r : {-1, 4, 1}) {
    TQuickTimer a(nullptr);
    a.SetName(u"T");
    a.SetResolution(r);
    a.SetInterval(16);
    const std::string text = WriteComponentResText(&a);
    TQuickTimer b(nullptr);
    ReadComponentResText(text, "timer", &b);
    EXPECT_EQ(b.Resolution(), r) << text;
    EXPECT_EQ(b.Interval(), 16) << text;
  }
}

TEST(TimerStates, IntervalAndEnabledWithoutAPlatformTimer) {
  TQuickTimer t(nullptr);
  t.SetInterval(30);
  EXPECT_EQ(t.Interval(), 30);
  EXPECT_FALSE(t.Running());
#ifndef _WIN32
  t.SetEnabled(true);  // no timer queue here: the start fails and Enabled stays false
  EXPECT_FALSE(t.Enabled());
#endif
}

TEST(TimerVideo, DueTimesAfterTheNearestBlank) {
  // A 10 MHz counter, a 60 Hz display (166667 units), interval 16 ms (160000 units).
  struct {
    int64_t D, P, Q, F;
    int32_t Interval, Want;
  } rows[] = {
      {50000, 166667, 160000, 10000000, 16, 23},    // next blank in 5 ms; the one nearest to 16 ms is at 21.7
      {160000, 166667, 160000, 10000000, 16, 18},   // the blank 16 ms away: 16 + 2
      {0, 166667, 160000, 10000000, 16, 18},        // on a blank now: the next one at 16.7 ms
      {5000, 166667, 20000, 10000000, 2, 1},        // a short interval: 0.5 ms rounds to 0, then 1
      {50000, 0, 160000, 10000000, 16, 16},         // no period: the interval
      {100000, 400000, 160000, 10000000, 16, 12},   // a 25 Hz blank 10 ms away: 10 + 2
      {500000, 400000, 160000, 10000000, 16, 24},   // capped at 1.5 intervals
  };
  for (auto r : rows) EXPECT_EQ(VideoDueMs(r.D, r.P, r.Q, r.F, r.Interval), r.Want) << r.D << " " << r.P;
}

}  // namespace
}  // namespace rz
