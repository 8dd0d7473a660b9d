// The shared animation clock of QuickFontCache_x64.dll under Windows (Wine): ticks arrive on the
// subscribing thread through its message queue, a blocked thread gets one late tick that stands
// for the missed intervals, and methods may unsubscribe themselves or others during a tick.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "libs/fontcache/QuickFontCache.h"

namespace rz::fontcache {
namespace {

class ClockDll : public ::testing::Test {
 protected:
  void SetUp() override {
    Module = LoadLibraryW(L"QuickFontCache_x64.dll");
    ASSERT_NE(Module, nullptr);
    auto acquire = reinterpret_cast<TAcquireSharedAnimTimer>(
        reinterpret_cast<void*>(GetProcAddress(Module, "AcquireSharedAnimTimer")));
    ASSERT_NE(acquire, nullptr);
    for (const char* n : {"FontCache_AcquireFont", "FontCache_CleanUp", "FontCache_GetStats", "AcquireSharedThreadBank"})
      EXPECT_NE(GetProcAddress(Module, n), nullptr) << n;
    Clock = acquire();
    ASSERT_NE(Clock, nullptr);
  }
  void TearDown() override {
    if (Clock) Clock->Release();
    if (Module) FreeLibrary(Module);
  }
  // Runs this thread's messages until Done or the time is up.
  template <class F>
  void Pump(DWORD Ms, F Done) {
    const ULONGLONG end = GetTickCount64() + Ms;
    while (!Done() && GetTickCount64() < end) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - GetTickCount64()), QS_ALLINPUT);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
  }
  HMODULE Module = nullptr;
  IQFAnimClock* Clock = nullptr;
};

struct TRecorder {
  IQFAnimClock* Clock = nullptr;
  DWORD Thread = 0;
  struct TTick { int Count, Elapsed; bool OnThread; };
  std::vector<TTick> Ticks;
  int BlockOnTick = -1;
  DWORD BlockMs = 0;
  static void Tick(void* Self) {
    auto* r = static_cast<TRecorder*>(Self);
    r->Ticks.push_back({r->Clock->TickCount(), r->Clock->Elapsed(), GetCurrentThreadId() == r->Thread});
    if (int(r->Ticks.size()) == r->BlockOnTick) Sleep(r->BlockMs);
  }
  TQFMethod Method() { return TQFMethod{&TRecorder::Tick, this}; }
};

TEST_F(ClockDll, BlockedThreadGetsOneLateTickForTheMissedIntervals) {
  Clock->SetInterval(10);
  TRecorder r;
  r.Clock = Clock;
  r.Thread = GetCurrentThreadId();
  r.BlockOnTick = 3;
  r.BlockMs = 120;
  ASSERT_EQ(Clock->Subscribe(r.Method()), 1);
  Pump(20000, [&] { return r.Ticks.size() >= 8; });
  Clock->Unsubscribe(r.Method());
  ASSERT_GE(r.Ticks.size(), 8u);
  // Only lower bounds on time: a loaded machine delays ticks but never hurries them.
  for (size_t i = 1; i < r.Ticks.size(); ++i) {
    const TRecorder::TTick& t = r.Ticks[i];
    EXPECT_TRUE(t.OnThread);
    // Each tick counts the intervals since the one before, rounded.
    EXPECT_EQ(t.Count, std::max(1, (t.Elapsed + 5) / 10)) << "tick " << i << ", " << t.Elapsed << " ms";
  }
  // The tick after the block stands for the whole delay.
  EXPECT_GE(r.Ticks[3].Elapsed, 110);
  EXPECT_GE(r.Ticks[3].Count, 11);
  // And it came alone: the missed intervals were not queued up to arrive in a burst after it
  // (the next four ticks span at least three intervals, give or take the timer's precision).
  EXPECT_GE(r.Ticks[7].Elapsed + r.Ticks[6].Elapsed + r.Ticks[5].Elapsed + r.Ticks[4].Elapsed, 25);
}

struct TSelfRemover {
  IQFAnimClock* Clock = nullptr;
  std::vector<TQFMethod> Remove;
  int Calls = 0;
  static void Tick(void* Self) {
    auto* s = static_cast<TSelfRemover*>(Self);
    ++s->Calls;
    for (auto m : s->Remove) s->Clock->Unsubscribe(m);
  }
};
struct TCounter {
  int Calls = 0;
  static void Tick(void* Self) { ++static_cast<TCounter*>(Self)->Calls; }
};

TEST_F(ClockDll, UnsubscribingItselfAndOthersDuringATick) {
  Clock->SetInterval(10);
  TSelfRemover a;
  TCounter b, keep;
  a.Clock = Clock;
  const TQFMethod ma{&TSelfRemover::Tick, &a}, mb{&TCounter::Tick, &b}, mk{&TCounter::Tick, &keep};
  a.Remove = {ma, mb};
  ASSERT_EQ(Clock->Subscribe(ma), 1);
  ASSERT_EQ(Clock->Subscribe(mb), 1);
  ASSERT_EQ(Clock->Subscribe(mk), 1);
  EXPECT_EQ(Clock->Subscribe(mk), 2);
  Pump(20000, [&] { return keep.Calls >= 5; });
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(b.Calls, 0);
  EXPECT_GE(keep.Calls, 5);
  EXPECT_EQ(Clock->SubscriberCount(), 1);
  EXPECT_TRUE(Clock->UnsubscribeAll(&keep));
  EXPECT_FALSE(Clock->UnsubscribeAll(&keep));
  // With nobody subscribed the clock is quiet.
  const int before = keep.Calls;
  Pump(60, [] { return false; });
  EXPECT_EQ(keep.Calls, before);
}

}  // namespace
}  // namespace rz::fontcache
