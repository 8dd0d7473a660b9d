// Where there is no Windows: no compositor and no display mode, so frame intervals fall back
// to 60 Hz; no timer queue, so timers do not start; no period requests.
#ifndef _WIN32
#include "controls/framework/QuickTimers.h"
#include "controls/framework/QuickTimersPlatform.h"

namespace rz {

TFrameTiming QueryFrameTiming() { return TFrameTiming{}; }

TTimerPeriodApi& TimerPeriodApi() {
  static TTimerPeriodApi api;
  return api;
}

namespace timerplatform {
void* EnsureWindow() { return nullptr; }
void DestroyWindow() {}
bool Create(TQuickCustomTimer*, int32_t, int32_t, void*&) { return false; }
void Delete(void*) {}
void Reschedule(void*, int32_t) {}
bool Post(void*, TQuickBaseTimer*, intptr_t) { return false; }
void Purge(void*, TQuickBaseTimer*) {}
bool CounterFrequency(int64_t&) { return false; }
bool VBlank(int64_t&, int64_t&) { return false; }
}  // namespace timerplatform

}  // namespace rz
#endif
