// Timers and the animation clock.
//
// TQuickTimer runs on the platform's timer-queue thread, which only posts tick messages to one
// hidden window of the user-interface thread; OnTimer always runs there. With NoOverflow at
// most one tick message per timer is queued whatever the load: ticks that fire meanwhile are
// counted and reach the handler as MissedTicks. QT_Video aligns ticks with the display's
// vertical blank when the compositor reports its timing. A stopped timer has no tick left in
// the queue. Timers need Windows; elsewhere StartTimer fails and Enabled stays false.
//
// The animation clock is one shared object made by the font cache library; controls subscribe
// a parameterless tick method while they move and unsubscribe at rest. Without the library
// there is no clock: AnimSubscribe answers false and callers jump to the end of their motion.
// The clock is given back just before the library unloads, so no tick runs in unloaded code.
//
// Subscriptions are (object, method) records made by AnimMethod, which stores the object as its
// TObject* (the same address from every base of the object), so AnimUnsubscribeAll(this) from
// any base removes every method of the object.
//
// AnimTickCount, AnimElapsed and AnimDecay describe the tick being delivered; outside a tick
// (and in the run-at-once call of AnimSubscribe) they answer 0, 0 and 1.
//
// User-interface thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/Events.h"
#include "classlib/Messages.h"
#include "libs/fontcache/QuickFontCache.h"

namespace rz {

using fontcache::IQFAnimClock;
using fontcache::TQFMethod;

// The clock (null until the first AnimSubscribe, and without the font cache library).
extern IQFAnimClock* AnimClock;
// The clock's interval in milliseconds (read by scrollers and popup windows).
extern int32_t AnimInterval;

namespace detail {
// Counts the ticks being delivered through AnimMethod records (nested when a tick pumps).
struct TAnimTickScope {
  TAnimTickScope();
  ~TAnimTickScope();
};
}  // namespace detail

// The address the clock knows an object by: its TObject* for TObject classes, else the object.
template <class C>
void* AnimObjectIdentity(C* Obj) {
  using T = std::remove_cv_t<C>;
  T* o = const_cast<T*>(Obj);
  if constexpr (std::is_base_of_v<TObject, T>) {
    return o ? static_cast<TObject*>(o) : nullptr;
  } else if constexpr (std::is_polymorphic_v<T>) {
    if (!o) return nullptr;
    if (TObject* t = dynamic_cast<TObject*>(o)) return t;
    return dynamic_cast<void*>(o);
  } else {
    return o;
  }
}

namespace detail {
template <class P>
struct TMethodClass;
template <class R, class M>
struct TMethodClass<R (M::*)()> {
  using Type = M;
};
template <class R, class M>
struct TMethodClass<R (M::*)() noexcept> {
  using Type = M;
};

// One thunk per method, whatever pointer type the object was subscribed through, so a record
// made from a derived pointer equals one made from a base pointer.
template <auto Method>
void AnimThunk(void* Data) {
  using M = typename TMethodClass<decltype(Method)>::Type;
  // The clock may live in another binary: nothing thrown may leave this call.
  try {
    TAnimTickScope tick;
    M* self;
    if constexpr (std::is_base_of_v<TObject, M>)
      self = static_cast<M*>(static_cast<TObject*>(Data));
    else if constexpr (std::is_polymorphic_v<M>)
      self = dynamic_cast<M*>(static_cast<TObject*>(Data));  // an interface of a TObject
    else
      self = static_cast<M*>(Data);
    if (self) (self->*Method)();
  } catch (...) {
  }
}
}  // namespace detail

// The clock's record for Obj->*Method. Obj must be a TObject class or a plain (non-polymorphic)
// one, so that the record's object converts back exactly.
template <auto Method, class C>
TQFMethod AnimMethod(C* Obj) {
  using M = typename detail::TMethodClass<decltype(Method)>::Type;
  static_assert(std::is_base_of_v<M, C>, "the method must belong to the object's class");
  static_assert(std::is_base_of_v<TObject, C> || !std::is_polymorphic_v<C>,
                "clock subscribers are TObject classes or plain classes");
  static_assert(!std::is_base_of_v<TObject, C> || std::is_base_of_v<TObject, M> || std::is_polymorphic_v<M>,
                "a method of a plain base of a TObject cannot be found back from the object");
  TQFMethod m;
  if (!Obj) return m;
  m.Data = AnimObjectIdentity(Obj);
  m.Code = &detail::AnimThunk<Method>;
  return m;
}

// Obtains the clock when there is none yet; false without the font cache library.
bool EnsureAnimClock();
// Subscribes M; with RunNow calls it once at once unless it was subscribed already. False when
// there is no clock or it refused.
bool AnimSubscribe(TQFMethod M, bool RunNow);
bool AnimUnsubscribe(TQFMethod M);
// Every method of the object with this identity (see AnimObjectIdentity).
bool AnimUnsubscribeAllOf(void* Identity);

template <auto Method, class C>
bool AnimSubscribe(C* Obj, bool RunNow) {
  return AnimSubscribe(AnimMethod<Method>(Obj), RunNow);
}
template <auto Method, class C>
bool AnimUnsubscribe(C* Obj) {
  return AnimUnsubscribe(AnimMethod<Method>(Obj));
}
template <class C>
bool AnimUnsubscribeAll(C* Obj) {
  return AnimUnsubscribeAllOf(AnimObjectIdentity(Obj));
}

// The tick being delivered: interval steps it stands for, and its milliseconds.
int32_t AnimTickCount();
int32_t AnimElapsed();
// 0.01^(AnimElapsed / T): the factor by which a remaining distance shrinks in this tick when it
// is to fall to 1 % in T milliseconds; 0 when T < 1.
double AnimDecay(int32_t T);
// Stores the interval and hands it to the clock when it exists.
void SetAnimInterval(int32_t Milliseconds);
// Gives the clock back (AnimClock := none). Runs before the font cache library unloads.
void ReleaseAnimClock();

// What the frame interval is computed from.
struct TFrameTiming {
  bool Compositor = false;       // composition on and its timing read
  uint32_t RateNumerator = 0;    // compositor refresh rate as a fraction
  uint32_t RateDenominator = 0;
  int32_t DisplayHz = 0;         // the current display mode's frequency, 0 unknown
};
// Milliseconds for ExtraFrames + 1 frames: positive from the compositor, negative (its
// magnitude the interval) from the display mode or the 60 Hz fallback.
int32_t ComputeFrameInterval(int32_t ExtraFrames, const TFrameTiming& Timing);
// The same from the platform's figures.
int32_t GetFrameInterval(int32_t ExtraFrames);
// The platform's figures (Windows: the compositor and the display mode; elsewhere none).
TFrameTiming QueryFrameTiming();

// --- timers

enum TQuickTimerMode : uint8_t { QT_Normal, QT_Video };

// The tick message of the timer window (classlib/Messages.h).
inline constexpr uint32_t kQuickTimerTickMessage = RZM_TIMER_TICK;
inline constexpr char16_t kTimerWindowClass[] = u"TTimerWindow";

class TQuickBaseTimer : public TComponent {
  RZ_DECLARE_CLASS(TQuickBaseTimer)
 public:
  explicit TQuickBaseTimer(TComponent* AOwner) : TComponent(AOwner) {}

  TNotifyEvent OnTimer;
  int32_t Interval() const { return FInterval; }
  // Valid during OnTimer: the ticks that fired while this delivery was on its way.
  int32_t MissedTicks() const { return FMissedTicks; }
  int32_t DroppedTicks() const { return FDroppedTicks.load(); }
  bool Pending() const { return FPending.load() != 0; }
  // The timer window its ticks go to (null before the first start).
  void* Window() const { return FWindow; }

  // Timer thread: one firing. Plain: always post with 0. Coalescing: post only when nothing is
  // on its way (carrying the ticks dropped since), else count a dropped tick. Answers whether
  // to post, and the lParam.
  bool PlainTick(intptr_t& LParam);
  bool CoalescingTick(intptr_t& LParam);
  // User-interface thread: a tick message arrived.
  void DeliverTick(intptr_t LParam);

 protected:
  int32_t FInterval = 100;
  // Written by both threads.
  std::atomic<int32_t> FDroppedTicks{0};
  std::atomic<int32_t> FPending{0};
  void* FWindow = nullptr;
  int32_t FMissedTicks = 0;
};

// The platform's timer-period requests (timeGetDevCaps, timeBeginPeriod, timeEndPeriod), as a
// table so that tests can watch them. GetRange answers false when the range is unknown.
struct TTimerPeriodApi {
  bool (*GetRange)(int32_t& Min, int32_t& Max) = nullptr;
  void (*Begin)(int32_t Period) = nullptr;
  void (*End)(int32_t Period) = nullptr;
};
TTimerPeriodApi& TimerPeriodApi();

class TQuickCustomTimer : public TQuickBaseTimer {
  RZ_DECLARE_CLASS(TQuickCustomTimer)
 public:
  explicit TQuickCustomTimer(TComponent* AOwner);
  ~TQuickCustomTimer() override;

  virtual bool StartTimer();
  virtual void StopTimer();

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  void SetInterval(int32_t Value);
  // Milliseconds of timer resolution to request, -1 none.
  int32_t Resolution() const { return FResolution; }
  void SetResolution(int32_t Value);
  // The period actually requested from the platform (the clamped resolution), -1 none.
  int32_t CurrentPeriod() const { return FCurrentPeriod; }
  bool NoOverflow() const { return FNoOverflow; }
  void SetNoOverflow(bool Value) { FNoOverflow = Value; }
  TQuickTimerMode Mode() const { return FMode; }
  void SetMode(TQuickTimerMode Value) { FMode = Value; }
  bool Running() const { return FHandle != nullptr; }

  // Timer thread: one firing of the timer-queue timer (posts, and reschedules in QT_Video).
  void TimerThreadFire();
  void* Handle() const { return FHandle; }

 protected:
  void* FHandle = nullptr;
  TQuickTimerMode FMode = QT_Normal;
  int32_t FResolution = -1;
  int32_t FCurrentPeriod = -1;
  int64_t FQpcPerInterval = 0;
  bool FEnabled = false;
  bool FNoOverflow = false;
  bool FVideo = false;  // the running routine aligns with the vertical blank
  std::mutex FLock;     // the handle against a reschedule from the timer thread
  bool FStopping = false;
};

class TQuickTimer : public TQuickCustomTimer {
  RZ_DECLARE_CLASS(TQuickTimer)
 public:
  explicit TQuickTimer(TComponent* AOwner) : TQuickCustomTimer(AOwner) {}
};

// The video routine's next due time: D counter units to the next vertical blank, P the refresh
// period, Q the interval in counter units, F the counter frequency. Lands about 2 ms after the
// blank nearest to one interval from now, never later than 1.5 intervals.
int32_t VideoDueMs(int64_t D, int64_t P, int64_t Q, int64_t F, int32_t Interval);
// A resolution clamped into the platform's range.
int32_t ClampPeriod(int32_t V, int32_t Min, int32_t Max);

// The shared auto-repeat timer (NoOverflow), made on first use.
void StartRepeatTimer(int32_t Interval, TNotifyEvent Method);
// Stops it when its OnTimer is Method (same object and method).
bool StopRepeatTimer(const TNotifyEvent& Method);
// Stops it when its OnTimer belongs to Object.
bool StopRepeatTimerFor(const void* Object);
template <class C>
bool StopRepeatTimerFor(C* Object) {
  return StopRepeatTimerFor(detail::ObjectIdentity(Object));
}
TQuickTimer* RepeatTimer();

// The unit's end: frees the repeat timer, destroys the timer window and unregisters its class.
void FinalizeQuickTimers();

// --- test seam: a clock driven by hand

// Replaces the library's clock for the wrappers (nullptr: back to the library's on next use).
// The clock is not released by the wrappers and must outlive its use.
void SetAnimClockOverride(IQFAnimClock* Clock);

// A clock that ticks when told: Tick(Elapsed) calls every method subscribed before it, in
// order, with TickCount the number of intervals Elapsed stands for (at least 1). Same rules as
// the library's clock: a method may unsubscribe itself or others during its call, and methods
// subscribed during a tick wait for the next one.
class TManualAnimClock final : public IQFAnimClock {
 public:
  void Tick(int32_t ElapsedMs);
  int32_t Count() const;
  bool Subscribed(TQFMethod M) const;

  int32_t AddRef() noexcept override { return ++FRefs; }
  int32_t TickCount() noexcept override { return FTickCount; }
  int32_t Elapsed() noexcept override { return FElapsed; }
  int32_t Interval() noexcept override { return FInterval; }
  void SetInterval(int32_t Ms) noexcept override { FInterval = Ms < 1 ? 1 : Ms; }
  void Release() noexcept override { --FRefs; }
  int32_t SubscriberCount() noexcept override { return Count(); }
  int32_t Reserved7() noexcept override { return 0; }
  int32_t Subscribe(TQFMethod M) noexcept override;
  bool Unsubscribe(TQFMethod M) noexcept override;
  bool UnsubscribeAll(void* Object) noexcept override;

  int32_t FRefs = 1;  // AddRef and Release only count; the test owns the object

 private:
  void Compact();
  std::vector<TQFMethod> FSubs;
  int32_t FTickCount = 1, FElapsed = 0, FInterval = 16, FDepth = 0;
};

}  // namespace rz
