/*
 * Drives motion in two ways: a shared animation clock that calls subscribed methods, and timers
 * that fire on a timer thread but run their handler on the user-interface thread. The clock
 * wrappers obtain the clock on demand and report tick figures only while a depth counter shows a
 * tick in delivery. A timer firing passes through TimerThreadFire, which posts a message, and
 * DeliverTick later runs OnTimer and lowers FPending. The two threads share atomics and a handle
 * guarded by FLock, so stopping must end the firings before it purges the queue.
 */
#include "controls/framework/QuickTimers.h"

#include <algorithm>
#include <cmath>

#include "classlib/TypInfo.h"
#include "controls/framework/QuickTimersPlatform.h"
#include "graphics/QuickFont.h"

namespace rz {

IQFAnimClock* AnimClock = nullptr;
int32_t AnimInterval = 16;

namespace {

IQFAnimClock* gOverride = nullptr;
bool gAcquired = false;  // AnimClock came from the library and is released by us
int32_t gTickDepth = 0;
int32_t gQuietDepth = 0;  // ticks at or below this depth are run-at-once calls

}  // namespace

namespace detail {
TAnimTickScope::TAnimTickScope() { ++gTickDepth; }
TAnimTickScope::~TAnimTickScope() { --gTickDepth; }
}  // namespace detail

bool EnsureAnimClock() {
  if (gOverride) {
    AnimClock = gOverride;
    return true;
  }
  if (AnimClock) return true;
  const auto& lib = FontLibraryEntries();
  if (!lib.AcquireSharedAnimTimer) return false;
  // Given back before the library that made it unloads.
  AddFontLibraryUnloadHook(&ReleaseAnimClock);
  IQFAnimClock* c = lib.AcquireSharedAnimTimer();
  if (!c) return false;
  AnimClock = c;
  gAcquired = true;
  c->SetInterval(AnimInterval);
  return true;
}

void ReleaseAnimClock() {
  IQFAnimClock* c = AnimClock;
  // Cleared before the release, so the global never points at a clock already given back. An
  // override has gAcquired false and is merely forgotten.
  AnimClock = nullptr;
  if (c && gAcquired) c->Release();
  gAcquired = false;
}

void SetAnimClockOverride(IQFAnimClock* Clock) {
  // Only a library clock is given back here; one override simply replaces another. With a null
  // Clock, AnimClock ends up null and the next EnsureAnimClock asks the library again.
  if (AnimClock && !gOverride) ReleaseAnimClock();
  gOverride = Clock;
  AnimClock = Clock;
  gAcquired = false;
}

bool AnimSubscribe(TQFMethod M, bool RunNow) {
  if (!M.Code || !EnsureAnimClock()) return false;
  const int32_t s = AnimClock->Subscribe(M);
  // Subscribe answers 0 for refused, 1 for added and 2 for already present. A refused method still
  // gets its immediate step, though the result is then false.
  if (RunNow && s != 2) {
    // The first step is taken at once, outside any tick: it sees no elapsed time.
    const int32_t quiet = gQuietDepth;
    // AnimThunk raises the depth by one, so this call sits exactly at the quiet level. Started
    // inside a tick at depth 1, it runs at depth 2 with quiet 2 and reads zeros, while a real tick
    // nested in it reaches depth 3 and reads the clock.
    gQuietDepth = gTickDepth + 1;
    M.Code(M.Data);
    gQuietDepth = quiet;
  }
  return s != 0;
}

bool AnimUnsubscribe(TQFMethod M) { return AnimClock && M.Code ? AnimClock->Unsubscribe(M) : false; }

bool AnimUnsubscribeAllOf(void* Identity) {
  return AnimClock && Identity ? AnimClock->UnsubscribeAll(Identity) : false;
}

int32_t AnimTickCount() { return AnimClock && gTickDepth > gQuietDepth ? AnimClock->TickCount() : 0; }
int32_t AnimElapsed() { return AnimClock && gTickDepth > gQuietDepth ? AnimClock->Elapsed() : 0; }

double AnimDecay(int32_t T) {
  if (T < 1) return 0;
  // With T = 200 and 100 ms elapsed this gives 0.01^0.5 = 0.1. Outside a tick the exponent is 0
  // and the factor 1, so nothing moves.
  return std::pow(0.01, double(AnimElapsed()) / double(T));
}

void SetAnimInterval(int32_t Milliseconds) {
  AnimInterval = Milliseconds;
  if (AnimClock) AnimClock->SetInterval(Milliseconds);
}

int32_t ComputeFrameInterval(int32_t ExtraFrames, const TFrameTiming& Timing) {
  const int32_t n = std::max(1, ExtraFrames + 1);
  int64_t c = 0;
  // A zero numerator or denominator is a failed query, not a division.
  if (Timing.Compositor && Timing.RateNumerator != 0 && Timing.RateDenominator != 0) {
    c = int64_t(std::floor(double(n) * 1000.0 * double(Timing.RateDenominator) / double(Timing.RateNumerator)));
    // Accepts 8 to 20 ms per frame. At 144 Hz and one frame, 6 doubles to 12; at 30 Hz, 33 is too
    // long and becomes 0, which hands the choice to the display mode.
    if (c > 0) {
      while (c < 8 * n) c *= 2;
      if (c > 20 * n) c = 0;
    }
    if (c < 0) c = 0;
  }
  // Frequencies under 50, including an unknown 0, go to the fallback. 144 Hz is halved to 72 and
  // gives -13.
  if (c == 0 && Timing.DisplayHz >= 50) {
    int32_t d = Timing.DisplayHz;
    while (d >= 120) d /= 2;
    c = -int64_t(std::floor(1000.0 / d * n));
  }
  if (c == 0) c = -int64_t(std::floor(16.666666666666668 * n));
  return int32_t(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX));
}

int32_t GetFrameInterval(int32_t ExtraFrames) { return ComputeFrameInterval(ExtraFrames, QueryFrameTiming()); }

// --- timers

RZ_IMPLEMENT_CLASS(TQuickBaseTimer, TComponent) {}

RZ_IMPLEMENT_CLASS(TQuickCustomTimer, TQuickBaseTimer) {
  B.Prop("Interval", &TQuickCustomTimer::Interval, &TQuickCustomTimer::SetInterval).Default(100);
  // The stored default is what the constructor leaves, so a streamed -1 round-trips.
  B.Prop("Resolution", &TQuickCustomTimer::Resolution, &TQuickCustomTimer::SetResolution).Default(-1);
  B.Prop("NoOverflow", &TQuickCustomTimer::NoOverflow, &TQuickCustomTimer::SetNoOverflow).Default(0);
  B.Enum("Mode", &TQuickCustomTimer::Mode, &TQuickCustomTimer::SetMode, {"QT_Normal", "QT_Video"}).Default(QT_Normal);
}

RZ_IMPLEMENT_CLASS(TQuickTimer, TQuickCustomTimer) {
  B.Event("OnTimer", &TQuickTimer::OnTimer);
  B.Prop("Enabled", &TQuickTimer::Enabled, &TQuickTimer::SetEnabled).Default(0);
}

bool TQuickBaseTimer::PlainTick(intptr_t& LParam) {
  LParam = 0;
  FPending.store(1);
  return true;
}

bool TQuickBaseTimer::CoalescingTick(intptr_t& LParam) {
  // Only this thread raises Pending, so a plain check and set is enough; the user-interface
  // thread lowers it after OnTimer returns.
  if (FPending.load() != 0) {
    FDroppedTicks.fetch_add(1);
    return false;
  }
  // Takes the count and resets it in one step. If three ticks fired during the last delivery, this
  // one carries 3, which the handler reads as MissedTicks.
  LParam = FDroppedTicks.exchange(0);
  FPending.store(1);
  return true;
}

void TQuickBaseTimer::DeliverTick(intptr_t LParam) {
  FMissedTicks = int32_t(LParam);
  if (OnTimer) {
    TDestroyGuard guard(this);  // a handler may free its timer
    OnTimer(this);
    if (guard.Destroyed()) return;
  }
  // Lowered only after the handler, so ticks that fire while it runs are coalesced too.
  FPending.store(0);
  FMissedTicks = 0;
}

TQuickCustomTimer::TQuickCustomTimer(TComponent* AOwner) : TQuickBaseTimer(AOwner) {}

TQuickCustomTimer::~TQuickCustomTimer() {
  // The timer thread holds a raw pointer to this object, so firings must end before any member
  // goes away.
  StopTimer();
  SetResolution(-1);
}

int32_t ClampPeriod(int32_t V, int32_t Min, int32_t Max) {
  if (Max < Min) return V;
  return V < Min ? Min : V > Max ? Max : V;
}

void TQuickCustomTimer::SetResolution(int32_t Value) {
  if (Value == FResolution) return;
  FResolution = Value;
  TTimerPeriodApi& api = TimerPeriodApi();
  if (FCurrentPeriod >= 0 && api.End) api.End(FCurrentPeriod);
  FCurrentPeriod = -1;
  if (Value < 0) return;
  int32_t lo = 0, hi = 0, v = Value;
  if (api.GetRange && api.GetRange(lo, hi)) v = ClampPeriod(Value, lo, hi);
  // The release must name the period that was requested, so the clamped one is kept.
  FCurrentPeriod = v;
  if (api.Begin) api.Begin(v);
}

void TQuickCustomTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  if (Value) {
    FPending.store(0);
    FEnabled = StartTimer();
  } else {
    StopTimer();
    FEnabled = false;
  }
}

void TQuickCustomTimer::SetInterval(int32_t Value) {
  if (Value == FInterval) return;
  StopTimer();
  FInterval = Value;
  // StopTimer leaves FEnabled alone, which is how a running timer is known here. A failed restart
  // turns it off.
  if (FEnabled) FEnabled = StartTimer();
}

bool TQuickCustomTimer::StartTimer() {
  // At design time Enabled can be set and stored without any timer being created.
  if (IsDesigning()) return true;
  StopTimer();
  FWindow = timerplatform::EnsureWindow();
  if (!FWindow) return false;
  FDroppedTicks.store(0);
  FVideo = false;
  if (FMode == QT_Video) {
    int64_t f = 0;
    // Only compositor timing yields a positive interval; otherwise the timer runs as a normal one.
    if (timerplatform::CounterFrequency(f) && f > 0 && GetFrameInterval(0) > 0) {
      FQpcPerInterval = int64_t(FInterval) * f / 1000;
      FVideo = true;
    }
  }
  const int32_t period = FInterval < 1 ? 1 : FInterval;
  {
    std::lock_guard<std::mutex> l(FLock);
    FStopping = false;
  }
  void* h = nullptr;
  // Periodic even in video mode, so it keeps firing if a reschedule is skipped. A firing before
  // FHandle is stored finds it null and does not reschedule.
  if (!timerplatform::Create(this, period, period, h)) return false;
  std::lock_guard<std::mutex> l(FLock);
  FHandle = h;
  return true;
}

void TQuickCustomTimer::StopTimer() {
  void* h;
  {
    std::lock_guard<std::mutex> l(FLock);
    h = FHandle;
    FStopping = true;
  }
  if (!h) return;
  // Called without FLock: a running firing takes that lock at its end, and holding it here would
  // deadlock. FStopping already keeps that firing from rescheduling.
  timerplatform::Delete(h);  // waits for a running firing
  {
    std::lock_guard<std::mutex> l(FLock);
    FHandle = nullptr;
  }
  // No firing can post any more, so the purge is final. The purged message will never lower
  // FPending, hence the reset below.
  timerplatform::Purge(FWindow, this);
  FPending.store(0);
  FDroppedTicks.store(0);
}

void TQuickCustomTimer::TimerThreadFire() {
  intptr_t lp = 0;
  const bool post = (FNoOverflow || FVideo) ? CoalescingTick(lp) : PlainTick(lp);
  // Without a message no DeliverTick would lower the flag, and coalescing would drop every later
  // tick.
  if (post && !timerplatform::Post(FWindow, this, lp)) FPending.store(0);
  if (!FVideo) return;
  int64_t d = 0, p = 0, f = 0;
  int32_t due = FInterval;
  if (timerplatform::VBlank(d, p) && p != 0 && timerplatform::CounterFrequency(f) && f > 0)
    due = VideoDueMs(d, p, FQpcPerInterval, f, FInterval);
  std::lock_guard<std::mutex> l(FLock);
  if (FHandle && !FStopping) timerplatform::Reschedule(FHandle, due);
}

int32_t VideoDueMs(int64_t D, int64_t P, int64_t Q, int64_t F, int32_t Interval) {
  if (P == 0 || F == 0) return Interval;
  // The vertical blank nearest to one interval from now (divisions truncate towards zero).
  D = D + P * ((Q + P / 2 - D) / P);
  int64_t due = D * 1000 / F;
  due = due > 1 ? due + 2 : 1;
  due = std::min<int64_t>(due, int64_t(Interval) * 3 / 2);
  return int32_t(std::max<int64_t>(due, 1));
}

namespace {
TQuickTimer* gRepeat = nullptr;
}

TQuickTimer* RepeatTimer() { return gRepeat; }

void StartRepeatTimer(int32_t Interval, TNotifyEvent Method) {
  if (!gRepeat) {
    gRepeat = new TQuickTimer(nullptr);
    gRepeat->SetNoOverflow(true);
  }
  gRepeat->SetInterval(Interval);
  // There is one shared timer, so a new start takes it over from the previous handler, which can
  // then no longer stop it.
  gRepeat->OnTimer = Method;
  gRepeat->SetEnabled(true);
}

bool StopRepeatTimer(const TNotifyEvent& Method) {
  if (!gRepeat || !(gRepeat->OnTimer == Method)) return false;
  gRepeat->SetEnabled(false);
  return true;
}

bool StopRepeatTimerFor(const void* Object) {
  if (!gRepeat || !gRepeat->OnTimer || gRepeat->OnTimer.Object() != Object) return false;
  gRepeat->SetEnabled(false);
  return true;
}

void FinalizeQuickTimers() {
  // Freed before the window, because stopping the timer purges that window's queue.
  FreeAndNil(gRepeat);
  timerplatform::DestroyWindow();
}

// --- the hand-driven clock

int32_t TManualAnimClock::Count() const {
  return int32_t(std::count_if(FSubs.begin(), FSubs.end(), [](const TQFMethod& m) { return m.Code != nullptr; }));
}

bool TManualAnimClock::Subscribed(TQFMethod M) const {
  return M.Code && std::find(FSubs.begin(), FSubs.end(), M) != FSubs.end();
}

int32_t TManualAnimClock::Subscribe(TQFMethod M) noexcept {
  if (!M.Code) return 0;
  if (Subscribed(M)) return 2;
  try {
    FSubs.push_back(M);
  } catch (...) {
    return 0;
  }
  return 1;
}

bool TManualAnimClock::Unsubscribe(TQFMethod M) noexcept {
  if (!M.Code) return false;
  for (auto& s : FSubs)
    if (s == M) {
      // Blanked rather than erased, so the indexes of a running Tick stay valid.
      s = TQFMethod{};
      Compact();
      return true;
    }
  return false;
}

bool TManualAnimClock::UnsubscribeAll(void* Object) noexcept {
  bool any = false;
  for (auto& s : FSubs)
    if (s.Code && s.Data == Object) s = TQFMethod{}, any = true;
  if (any) Compact();
  return any;
}

void TManualAnimClock::Compact() {
  if (FDepth > 0) return;  // the running tick compacts when it ends
  FSubs.erase(std::remove_if(FSubs.begin(), FSubs.end(), [](const TQFMethod& m) { return !m.Code; }), FSubs.end());
}

void TManualAnimClock::Tick(int32_t ElapsedMs) {
  FElapsed = std::max(0, ElapsedMs);
  // Rounds to the nearest interval: at 16 ms, 40 elapsed gives 48 / 16 = 3, and 5 gives 0, raised
  // to 1. SetInterval keeps the divisor at least 1.
  FTickCount = std::max(1, (FElapsed + FInterval / 2) / FInterval);
  ++FDepth;
  const size_t n = FSubs.size();  // later subscribers wait for the next tick
  for (size_t i = 0; i < n && i < FSubs.size(); ++i) {
    // Copied because the method may subscribe others, and growing the vector would invalidate a
    // reference.
    const TQFMethod m = FSubs[i];
    if (m.Code) m.Code(m.Data);
  }
  --FDepth;
  Compact();
}

}  // namespace rz
