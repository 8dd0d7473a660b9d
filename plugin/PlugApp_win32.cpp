// The application object as the framework joins it to the host, until the class library's
// TApplication takes this role: the main window query, the host's application window, the idle
// event (a thread message hook that notices when the queue runs empty) and the mouse control
// (the editor window that saw the pointer last).
#include <windows.h>

#include "plugin/PlugApp_win32.h"

namespace rz {

namespace {

class TWin32PlugApplication : public IPlugApplication {
 public:
  void JoinHost(TPlugPtr AppWindow) override {
    FAppWindow = reinterpret_cast<HWND>(AppWindow);
    if (!FHook) FHook = SetWindowsHookExW(WH_GETMESSAGE, &IdleHook, nullptr, GetCurrentThreadId());
  }
  void Leave() override {
    if (FHook) UnhookWindowsHookEx(FHook);
    FHook = nullptr;
    FAppWindow = nullptr;
  }
  bool HasMouseControl() override { return MouseWindow() != nullptr; }
  bool MouseControlIn(const TNativeTarvelPlug& Plug) override {
    HWND m = MouseWindow(), editor = reinterpret_cast<HWND>(Plug.EditorWindow());
    return m && editor && (m == editor || IsChild(editor, m));
  }

  static HWND MouseWindow() {
    POINT p;
    if (!GetCursorPos(&p)) return nullptr;
    HWND w = WindowFromPoint(p);
    DWORD pid = 0;
    if (!w) return nullptr;
    GetWindowThreadProcessId(w, &pid);
    return pid == GetCurrentProcessId() ? w : nullptr;
  }

 private:
  static LRESULT CALLBACK IdleHook(int Code, WPARAM W, LPARAM L) {
    try {
      // A message just left the queue: when no input or posted message waits (paint and
      // timers are generated on demand and do not count), the thread goes idle.
      if (Code == HC_ACTION && W == PM_REMOVE &&
          HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) == 0)
        PlugHelper().HandleIdle();
    } catch (...) {
    }
    return CallNextHookEx(nullptr, Code, W, L);
  }
  HWND FAppWindow = nullptr;
  HHOOK FHook = nullptr;
};

}  // namespace

IPlugApplication& Win32PlugApplication() {
  static TWin32PlugApplication app;
  return app;
}

}  // namespace rz
