// The framework's view of the shared display metrics and the animation clock. They belong to
// QuickDispMetrics and QuickTimers; this seam keeps the quick bases building against those
// names while either unit is missing (no clock: motions jump to their end).
#pragma once

#include "platform/DispMetrics.h"

#if __has_include("controls/framework/QuickDispMetrics.h")
#include "controls/framework/QuickDispMetrics.h"
#define RZ_HAVE_QUICK_METRICS 1
#endif
#if __has_include("controls/framework/QuickTimers.h")
#include "controls/framework/QuickTimers.h"
#define RZ_HAVE_QUICK_TIMERS 1
#endif

namespace rz {

inline TDispMetrics* QuickDefaultMetrics() {
#ifdef RZ_HAVE_QUICK_METRICS
  if (DefaultMetrics) return DefaultMetrics;
#endif
  static TDispMetrics fallback;
  return &fallback;
}

inline TDispMetrics* QuickMainMetrics() {
#ifdef RZ_HAVE_QUICK_METRICS
  if (MainMetrics) return MainMetrics;
#endif
  return QuickDefaultMetrics();
}

template <auto Method, class C>
bool QuickAnimSubscribe([[maybe_unused]] C* Obj, [[maybe_unused]] bool RunNow) {
#ifdef RZ_HAVE_QUICK_TIMERS
  return AnimSubscribe<Method>(Obj, RunNow);
#else
  return false;
#endif
}

template <auto Method, class C>
void QuickAnimUnsubscribe([[maybe_unused]] C* Obj) {
#ifdef RZ_HAVE_QUICK_TIMERS
  AnimUnsubscribe<Method>(Obj);
#endif
}

template <class C>
void QuickAnimUnsubscribeAll([[maybe_unused]] C* Obj) {
#ifdef RZ_HAVE_QUICK_TIMERS
  AnimUnsubscribeAll(Obj);
#endif
}

inline int32_t QuickAnimInterval() {
#ifdef RZ_HAVE_QUICK_TIMERS
  return AnimInterval;
#else
  return 16;
#endif
}

}  // namespace rz
