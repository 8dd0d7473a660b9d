// The timers' platform on Windows: the compositor's timing (dwmapi, looked up at run time) and
// the current display mode.
#include <windows.h>
#include <dwmapi.h>

#include "controls/framework/QuickTimers.h"

namespace rz {

namespace {

using TDwmIsCompositionEnabled = HRESULT(WINAPI*)(BOOL*);
using TDwmGetCompositionTimingInfo = HRESULT(WINAPI*)(HWND, DWM_TIMING_INFO*);

struct TDwm {
  TDwmIsCompositionEnabled IsEnabled = nullptr;
  TDwmGetCompositionTimingInfo Timing = nullptr;
  TDwm() {
    if (HMODULE m = LoadLibraryW(L"dwmapi.dll")) {  // kept for the process's life
      IsEnabled = reinterpret_cast<TDwmIsCompositionEnabled>(
          reinterpret_cast<void*>(GetProcAddress(m, "DwmIsCompositionEnabled")));
      Timing = reinterpret_cast<TDwmGetCompositionTimingInfo>(
          reinterpret_cast<void*>(GetProcAddress(m, "DwmGetCompositionTimingInfo")));
    }
  }
};
const TDwm& Dwm() {
  static TDwm d;
  return d;
}

}  // namespace

bool ReadCompositorTiming(uint64_t& VBlank, uint64_t& Period, uint32_t& Num, uint32_t& Den) {
  const TDwm& d = Dwm();
  BOOL on = FALSE;
  if (!d.IsEnabled || !d.Timing || d.IsEnabled(&on) != S_OK || !on) return false;
  DWM_TIMING_INFO t{};
  t.cbSize = sizeof(t);
  if (d.Timing(nullptr, &t) != S_OK) return false;
  VBlank = t.qpcVBlank, Period = t.qpcRefreshPeriod;
  Num = t.rateRefresh.uiNumerator, Den = t.rateRefresh.uiDenominator;
  return true;
}

TFrameTiming QueryFrameTiming() {
  TFrameTiming f;
  uint64_t vb = 0, period = 0;
  f.Compositor = ReadCompositorTiming(vb, period, f.RateNumerator, f.RateDenominator);
  DEVMODEW dm{};
  dm.dmSize = sizeof(dm);
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &dm)) f.DisplayHz = int32_t(dm.dmDisplayFrequency);
  return f;
}

}  // namespace rz
