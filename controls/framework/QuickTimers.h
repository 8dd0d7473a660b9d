// Timers and the animation clock.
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

#include <cstdint>
#include <type_traits>
#include <vector>

#include "classlib/Classes.h"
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
