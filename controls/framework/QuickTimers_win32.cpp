// The timers' platform on Windows: timer-queue timers, the hidden message-only timer window,
// timer-period requests, the performance counter, the compositor's timing (dwmapi, looked up
// at run time) and the current display mode.
#include <windows.h>
#include <dwmapi.h>
#include <mmsystem.h>

#include <vector>

#include "controls/framework/QuickTimers.h"
#include "controls/framework/QuickTimersPlatform.h"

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

namespace {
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
}  // namespace

TFrameTiming QueryFrameTiming() {
  TFrameTiming f;
  uint64_t vb = 0, period = 0;
  f.Compositor = ReadCompositorTiming(vb, period, f.RateNumerator, f.RateDenominator);
  DEVMODEW dm{};
  dm.dmSize = sizeof(dm);
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &dm)) f.DisplayHz = int32_t(dm.dmDisplayFrequency);
  return f;
}

// --- timer-period requests

namespace {
// The multimedia library is bound when a period is first asked for, not imported: few timers
// ask, and under Wine each load and unload of it leaves a dozen kernel handles behind, which a
// host that loads and unloads the plug-in would collect. Once loaded it stays.
HMODULE Winmm() {
  static HMODULE lib = LoadLibraryW(L"winmm.dll");
  return lib;
}
template <class F>
F WinmmEntry(const char* Name) {
  return Winmm() ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Winmm(), Name))) : nullptr;
}
bool WinPeriodRange(int32_t& Min, int32_t& Max) {
  auto caps = WinmmEntry<MMRESULT(WINAPI*)(LPTIMECAPS, UINT)>("timeGetDevCaps");
  TIMECAPS tc{};
  if (!caps || caps(&tc, sizeof(tc)) != MMSYSERR_NOERROR) return false;
  Min = int32_t(tc.wPeriodMin), Max = int32_t(tc.wPeriodMax);
  return true;
}
void WinPeriodBegin(int32_t P) {
  if (auto begin = WinmmEntry<MMRESULT(WINAPI*)(UINT)>("timeBeginPeriod")) begin(UINT(P));
}
void WinPeriodEnd(int32_t P) {
  if (auto end = WinmmEntry<MMRESULT(WINAPI*)(UINT)>("timeEndPeriod")) end(UINT(P));
}
}  // namespace

TTimerPeriodApi& TimerPeriodApi() {
  static TTimerPeriodApi api{&WinPeriodRange, &WinPeriodBegin, &WinPeriodEnd};
  return api;
}

// --- the timer window and the timer queue

namespace timerplatform {

namespace {

HWND gWindow = nullptr;
ATOM gClass = 0;

HINSTANCE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &m);
  return m;
}

const wchar_t* ClassName() { return reinterpret_cast<const wchar_t*>(kTimerWindowClass); }

LRESULT CALLBACK TimerWindowProc(HWND W, UINT Msg, WPARAM WP, LPARAM LP) {
  if (Msg == kQuickTimerTickMessage) {
    if (auto* t = reinterpret_cast<TQuickBaseTimer*>(WP)) {
      try {
        t->DeliverTick(LP);
      } catch (...) {
        // nothing thrown by a handler may unwind through the platform's dispatch
      }
    }
    return 0;
  }
  return DefWindowProcW(W, Msg, WP, LP);
}

void CALLBACK Fire(PVOID Param, BOOLEAN) {
  try {
    static_cast<TQuickCustomTimer*>(Param)->TimerThreadFire();
  } catch (...) {
  }
}

}  // namespace

void* EnsureWindow() {
  if (gWindow) return gWindow;
  HINSTANCE inst = ThisModule();
  if (!gClass) {
    WNDCLASSEXW old{};
    old.cbSize = sizeof(old);
    // A class of that name from another copy of this code (another module) would route our
    // ticks into its procedure: take it away first.
    if (GetClassInfoExW(inst, ClassName(), &old) && old.lpfnWndProc != &TimerWindowProc)
      UnregisterClassW(ClassName(), inst);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &TimerWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = ClassName();
    gClass = RegisterClassExW(&wc);
    if (!gClass) return nullptr;
  }
  gWindow = CreateWindowExW(0, ClassName(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, inst, nullptr);
  return gWindow;
}

void DestroyWindow() {
  if (gWindow) ::DestroyWindow(gWindow);
  gWindow = nullptr;
  if (gClass) UnregisterClassW(ClassName(), ThisModule());
  gClass = 0;
}

bool Create(TQuickCustomTimer* T, int32_t Due, int32_t Period, void*& Handle) {
  HANDLE h = nullptr;
  if (!CreateTimerQueueTimer(&h, nullptr, &Fire, T, DWORD(Due), DWORD(Period), WT_EXECUTEINTIMERTHREAD)) return false;
  Handle = h;
  return true;
}

void Delete(void* Handle) {
  // INVALID_HANDLE_VALUE: return only when a running firing has finished.
  while (!DeleteTimerQueueTimer(nullptr, static_cast<HANDLE>(Handle), INVALID_HANDLE_VALUE)) {
    if (GetLastError() != ERROR_IO_PENDING) break;
  }
}

void Reschedule(void* Handle, int32_t Due) {
  ChangeTimerQueueTimer(nullptr, static_cast<HANDLE>(Handle), ULONG(Due), ULONG(Due));
}

bool Post(void* Window, TQuickBaseTimer* T, intptr_t LParam) {
  return Window && PostMessageW(static_cast<HWND>(Window), kQuickTimerTickMessage, reinterpret_cast<WPARAM>(T), LParam);
}

void Purge(void* Window, TQuickBaseTimer* T) {
  if (!Window) return;
  HWND w = static_cast<HWND>(Window);
  std::vector<MSG> keep;
  bool quit = false;
  int quitCode = 0;
  MSG m;
  while (PeekMessageW(&m, w, kQuickTimerTickMessage, kQuickTimerTickMessage, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      quit = true, quitCode = int(m.wParam);
      continue;
    }
    if (m.message == kQuickTimerTickMessage && m.wParam == reinterpret_cast<WPARAM>(T)) continue;
    keep.push_back(m);
  }
  for (const MSG& k : keep) PostMessageW(k.hwnd, k.message, k.wParam, k.lParam);
  if (quit) PostQuitMessage(quitCode);
}

bool CounterFrequency(int64_t& F) {
  LARGE_INTEGER f;
  if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) return false;
  F = f.QuadPart;
  return true;
}

bool VBlank(int64_t& UntilNext, int64_t& Period) {
  uint64_t vb = 0, p = 0;
  uint32_t n = 0, d = 0;
  LARGE_INTEGER now;
  if (!ReadCompositorTiming(vb, p, n, d) || !QueryPerformanceCounter(&now) || p == 0) return false;
  int64_t until = int64_t(vb) - now.QuadPart;
  // The reported blank may lie in the past: step to the next one ahead.
  if (until < 0) until += (-until / int64_t(p) + 1) * int64_t(p);
  UntilNext = until, Period = int64_t(p);
  return true;
}

}  // namespace timerplatform

}  // namespace rz
