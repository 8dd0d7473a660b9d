// Timers and the shared clock on the real platform (Wine): the hidden timer window, coalescing
// under a blocked handler, purging on stop, the clock under load, and the font cache DLL loaded
// and unloaded with the clock and a timer in use.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/framework/QuickTimers.h"
#include "graphics/QuickFont.h"

namespace rz {
namespace {

// Runs this thread's messages until Done or Ms have passed.
template <class F>
void Pump(DWORD Ms, F Done) {
  const ULONGLONG end = GetTickCount64() + Ms;
  while (!Done() && GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - GetTickCount64()), QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
}

class TSink : public TObject {
 public:
  std::vector<int> Missed;
  std::vector<ULONGLONG> At;  // when each delivery began
  DWORD BlockMs = 0;
  bool QueuedDuringBlock = false;
  void Timer(TObject* Sender) {
    auto* t = static_cast<TQuickBaseTimer*>(Sender);
    Missed.push_back(t->MissedTicks());
    At.push_back(GetTickCount64());
    if (Missed.size() == 1 && BlockMs) {
      Sleep(BlockMs);
      MSG m;
      QueuedDuringBlock = PeekMessageW(&m, static_cast<HWND>(t->Window()), kQuickTimerTickMessage,
                                       kQuickTimerTickMessage, PM_NOREMOVE) != FALSE;
    }
  }
};

TEST(QuickTimerWin, BlockedNoOverflowHandlerGetsOneLateMessageWithTheMissedTicks) {
  TQuickTimer t(nullptr);
  TSink s;
  s.BlockMs = 100;
  t.SetNoOverflow(true);
  t.SetInterval(10);
  t.OnTimer = TNotifyEvent(&s, &TSink::Timer);
  t.SetEnabled(true);
  ASSERT_TRUE(t.Enabled());
  Pump(30000, [&] { return s.Missed.size() >= 3; });
  t.SetEnabled(false);
  ASSERT_GE(s.Missed.size(), 3u);
  EXPECT_FALSE(s.QueuedDuringBlock);  // nothing piled up behind the blocked handler
  EXPECT_EQ(s.Missed[0], 0);
  // About nine ticks fired during the 100 ms; a loaded machine's timer thread may fire fewer,
  // and a loaded machine may keep the thread blocked longer than asked: no more ticks can be
  // missed than intervals passed between the deliveries (and the timer's slack of one or two).
  EXPECT_GE(s.Missed[1], 3);
  EXPECT_LE(s.Missed[1], int((s.At[1] - s.At[0]) / 10) + 2);
  // The late delivery did not leave a count behind: the next one misses only what passed after it.
  EXPECT_LE(s.Missed[2], int((s.At[2] - s.At[1]) / 10) + 2);
}

TEST(QuickTimerWin, DisablingRemovesItsQueuedTicksOnly) {
  TQuickTimer a(nullptr), b(nullptr);
  TSink sa, sb;
  a.OnTimer = TNotifyEvent(&sa, &TSink::Timer);
  b.OnTimer = TNotifyEvent(&sb, &TSink::Timer);
  a.SetInterval(100000);  // running, but never due during the test
  b.SetInterval(100000);
  a.SetEnabled(true);
  b.SetEnabled(true);
  ASSERT_TRUE(a.Enabled() && b.Enabled());
  HWND w = static_cast<HWND>(a.Window());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(a.Window(), b.Window());  // one window for all timers
  PostMessageW(w, kQuickTimerTickMessage, reinterpret_cast<WPARAM>(&b), 0);
  PostMessageW(w, kQuickTimerTickMessage, reinterpret_cast<WPARAM>(&a), 0);
  PostQuitMessage(7);
  PostMessageW(w, kQuickTimerTickMessage, reinterpret_cast<WPARAM>(&a), 0);
  a.SetEnabled(false);
  int quit = -1;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) quit = int(m.wParam);
    else DispatchMessageW(&m);
  }
  EXPECT_EQ(sa.Missed.size(), 0u);
  EXPECT_EQ(sb.Missed.size(), 1u);
  EXPECT_EQ(quit, 7);  // a quit taken out on the way is put back
  b.SetEnabled(false);
}

TEST(QuickTimerWin, IntervalChangeRestartsARunningTimerAndOnlyStoresOtherwise) {
  TQuickTimer t(nullptr);
  TSink s;
  t.OnTimer = TNotifyEvent(&s, &TSink::Timer);
  t.SetInterval(5000);
  t.SetEnabled(true);
  void* first = t.Handle();
  ASSERT_NE(first, nullptr);
  t.SetInterval(15);
  EXPECT_TRUE(t.Enabled());
  Pump(14000, [&] { return s.Missed.size() >= 3; });  // three ticks at the old period take 15 s
  EXPECT_GE(s.Missed.size(), 3u);
  t.SetEnabled(false);
  t.SetInterval(30);
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(t.Interval(), 30);
}

TEST(QuickTimerWin, VideoModeWithoutCompositorTicksLikeNormal) {
  TQuickTimer t(nullptr);
  TSink s;
  t.OnTimer = TNotifyEvent(&s, &TSink::Timer);
  t.SetMode(QT_Video);
  t.SetInterval(15);
  t.SetEnabled(true);
  Pump(30000, [&] { return s.Missed.size() >= 3; });
  EXPECT_GE(s.Missed.size(), 3u);
}

// --- the shared clock from the DLL

class TAnimated : public TObject {
 public:
  int64_t Steps = 0, Elapsed = 0;
  int Ticks = 0;
  ULONGLONG First = 0, Last = 0;  // the real times of the first and the latest tick
  void Tick() {
    Steps += AnimTickCount();
    Elapsed += AnimElapsed();
    Last = GetTickCount64();
    if (!Ticks++) First = Last;
  }
};

class ClockDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFontLibraryMissingHandler([] {});
    FinalizeQuickFonts();
    ASSERT_TRUE(FontLibraryLoaded()) << "QuickFontCache_x64.dll beside the test";
  }
  void TearDown() override {
    ReleaseAnimClock();
    FinalizeQuickFonts();
  }
};

TEST_F(ClockDllTest, TwoHundredSubscribersUnderBusyBurstsLoseNoTicks) {
  constexpr int kSubscribers = 200;
  constexpr DWORD kRunMs = RZ_SOAK ? 5000 : 1200;
  SetAnimInterval(16);
  std::vector<std::unique_ptr<TAnimated>> subs;
  for (int i = 0; i < kSubscribers; ++i) {
    subs.push_back(std::make_unique<TAnimated>());
    ASSERT_TRUE(AnimSubscribe<&TAnimated::Tick>(subs.back().get(), false));
  }
  ASSERT_EQ(AnimClock->SubscriberCount(), kSubscribers);
  const ULONGLONG start = GetTickCount64();
  int maxBacklog = 0;
  while (GetTickCount64() - start < kRunMs) {
    // A busy burst: the user-interface thread does not look at its queue for 80 ms.
    const ULONGLONG busy = GetTickCount64() + 80;
    while (GetTickCount64() < busy) {
    }
    // What piled up meanwhile is at most a tick or two, never one message per interval.
    int backlog = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m), ++backlog;
    maxBacklog = std::max(maxBacklog, backlog);
    Pump(40, [] { return false; });
  }
  const TAnimated& first = *subs.front();
  for (auto& s : subs) {
    EXPECT_EQ(s->Ticks, first.Ticks);
    EXPECT_EQ(s->Steps, first.Steps);
  }
  EXPECT_LE(maxBacklog, 3);
  ASSERT_GT(first.Ticks, 10);
  // Every interval that passed is counted in some tick's step count (the late ticks after a
  // burst stand for several), so steps follow the elapsed time, not the number of deliveries.
  const double intervals = double(first.Elapsed) / 16.0;
  EXPECT_GT(first.Steps, first.Ticks);
  RecordProperty("ticks", first.Ticks);
  RecordProperty("steps", std::to_string(first.Steps));
  RecordProperty("elapsed_ms", std::to_string(first.Elapsed));
  // Deliveries alone would be about half the intervals here.
  EXPECT_NEAR(double(first.Steps), intervals, intervals * 0.2 + 3);
  // The elapsed times add up to the real time between the first and the latest tick: none of it
  // was lost. (The run's end is no measure: on a loaded machine the last tick may come well
  // before it.)
  EXPECT_GE(first.Elapsed, int64_t(first.Last - first.First) - 20);
  for (auto& s : subs) EXPECT_TRUE(AnimUnsubscribeAll(s.get()));
  EXPECT_EQ(AnimClock->SubscriberCount(), 0);
}

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof(pmc);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc));
  return pmc.PagefileUsage;  // the commit charge (Wine reports no private usage)
}

TEST_F(ClockDllTest, LibraryLoadedAndUnloadedWithTheClockAndATimerInUse) {
  TQuickTimer timer(nullptr);
  TSink timerSink;
  timer.SetNoOverflow(true);
  timer.SetInterval(5);
  timer.OnTimer = TNotifyEvent(&timerSink, &TSink::Timer);
  timer.SetEnabled(true);
  ASSERT_TRUE(timer.Enabled());
  TAnimated a;
  size_t after10 = 0;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(FontLibraryLoaded()) << i;
    SetAnimInterval(5);
    ASSERT_TRUE(AnimSubscribe<&TAnimated::Tick>(&a, true)) << i;
    const int before = a.Ticks;
    Pump(30000, [&] { return a.Ticks >= before + 2; });  // ticks run in the library's code
    ASSERT_GE(a.Ticks, before + 2) << i;
    // Unloading with the subscription still there: the clock goes first, then the library.
    FinalizeQuickFonts();
    ASSERT_EQ(AnimClock, nullptr);
    ASSERT_EQ(GetModuleHandleW(L"QuickFontCache_x64.dll"), nullptr) << i;  // really unloaded
    Pump(20, [] { return false; });  // a tick message left behind would crash here
    if (i == 9) after10 = PrivateBytes();
  }
  EXPECT_GT(after10, 0u);
  RecordProperty("commit_growth_after_10", std::to_string(int64_t(PrivateBytes()) - int64_t(after10)));
  EXPECT_LT(PrivateBytes(), after10 + 4 * 1024 * 1024);
  EXPECT_GT(timerSink.Missed.size(), 10u);
  SetAnimInterval(16);
}

}  // namespace
}  // namespace rz
