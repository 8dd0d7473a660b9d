// The clock's Windows driver: a timer-queue timer whose thread only posts a message to a
// message-only window of the thread that started the clock. At most one message is on its
// way, so a blocked user-interface thread receives a single late tick afterwards.
#include <windows.h>

#include <atomic>

#include "libs/fontcache/AnimClock.h"

namespace rz::fontcache {

namespace {

constexpr UINT kTickMessage = WM_APP + 0x3F1;
const wchar_t kClassName[] = L"RzQuickFontCacheClock";

HINSTANCE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &m);
  return m;
}

class TWinDriver final : public TClockDriver {
 public:
  explicit TWinDriver(TAnimClockCore& Core) : FCore(Core) { QueryPerformanceFrequency(&FFreq); }
  ~TWinDriver() override {
    Stop();
    // The class goes too: a DLL's classes outlive its unload, and a reload at another address
    // would find the class with the old window procedure.
    if (FWnd && DestroyWindow(FWnd)) UnregisterClassW(kClassName, ThisModule());
  }

  void Start(int32_t IntervalMs) override {
    Stop();
    if (!FWnd && !MakeWindow()) return;
    FPending = false;
    const DWORD ms = DWORD(IntervalMs < 1 ? 1 : IntervalMs);
    if (!CreateTimerQueueTimer(&FTimer, nullptr, &TimerProc, this, ms, ms, WT_EXECUTEDEFAULT)) FTimer = nullptr;
  }

  void Stop() override {
    if (FTimer) {
      DeleteTimerQueueTimer(nullptr, FTimer, INVALID_HANDLE_VALUE);  // waits for a running callback
      FTimer = nullptr;
    }
    if (FWnd) {
      // A filtered peek still hands out a pending quit message: post it again, or the
      // thread's loop would never end.
      MSG m;
      bool quit = false;
      WPARAM quitCode = 0;
      while (PeekMessageW(&m, FWnd, kTickMessage, kTickMessage, PM_REMOVE)) {
        if (m.message == WM_QUIT) quit = true, quitCode = m.wParam;
      }
      if (quit) PostQuitMessage(static_cast<int>(quitCode));
    }
    FPending = false;
  }

  int64_t NowMs() override {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return FFreq.QuadPart ? int64_t(c.QuadPart * 1000 / FFreq.QuadPart) : int64_t(GetTickCount64());
  }

 private:
  static VOID CALLBACK TimerProc(PVOID Param, BOOLEAN) {
    auto* d = static_cast<TWinDriver*>(Param);
    if (!d->FPending.exchange(true)) PostMessageW(d->FWnd, kTickMessage, 0, 0);
  }

  static LRESULT CALLBACK WndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == kTickMessage) {
      auto* d = reinterpret_cast<TWinDriver*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
      if (d) {
        d->FCore.Tick(d->NowMs());
        d->FPending = false;
      }
      return 0;
    }
    return DefWindowProcW(Wnd, Msg, W, L);
  }

  bool MakeWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &WndProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);  // fails harmlessly when already registered
    FWnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!FWnd) return false;
    SetWindowLongPtrW(FWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
  }

  TAnimClockCore& FCore;
  HWND FWnd = nullptr;
  HANDLE FTimer = nullptr;
  std::atomic<bool> FPending{false};
  LARGE_INTEGER FFreq{};
};

}  // namespace

std::unique_ptr<TClockDriver> MakeClockDriver(TAnimClockCore& Core) { return std::make_unique<TWinDriver>(Core); }

}  // namespace rz::fontcache
