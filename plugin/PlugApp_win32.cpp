// The platform application object joined to the host for the framework base: the main-form
// handle query answers the host's main window, the hint event goes to the framework's hint
// handler, the idle event to its idle handler, and the host's application window becomes the
// application's. Inside a plug-in the host runs the message loop, so idle is noticed by a
// thread message hook: when a message leaves the queue and no input, posted or sent message
// waits (paint and timers are generated on demand and do not count), the application idles.
#include <windows.h>

#include "classlib/Forms.h"
#include "plugin/PlugApp_win32.h"

namespace rz {

namespace {

class TClassLibPlugApplication : public TObject, public IPlugApplication {
 public:
  void JoinHost(TPlugPtr AppWindow) override {
    TApplication* app = Application();
    app->SetMainFormOnTaskBar(true);
    app->OnGetMainFormHandle = TGetHandleEvent(this, &TClassLibPlugApplication::GetMainFormHandle);
    app->OnHint = TNotifyEvent(this, &TClassLibPlugApplication::AppHint);
    app->OnIdle = TIdleEvent(this, &TClassLibPlugApplication::AppIdle);
    app->SetHandle(reinterpret_cast<HWND>(AppWindow));
    app->SetHintUpdateOnIdle(false);
    if (!FHook) FHook = SetWindowsHookExW(WH_GETMESSAGE, &IdleHook, nullptr, GetCurrentThreadId());
  }
  void Leave() override {
    if (FHook) UnhookWindowsHookEx(FHook);
    FHook = nullptr;
    TApplication* app = Application();
    app->OnIdle = nullptr;
    app->OnHint = nullptr;
    app->OnGetMainFormHandle = nullptr;
    app->SetHandle(nullptr);
  }
  bool HasMouseControl() override { return Application()->MouseControl() != nullptr; }
  bool MouseControlIn(const TNativeTarvelPlug& Plug) override {
    TControl* c = Application()->MouseControl();
    if (!c) return false;
    auto* form = dynamic_cast<TComponent*>(Plug.EditorForm());
    if (form && (c == form || c->Owner() == form)) return true;
    // A windowless control lives in its parent's window.
    TWinControl* w = dynamic_cast<TWinControl*>(c);
    if (!w) w = c->Parent();
    HWND editor = reinterpret_cast<HWND>(Plug.EditorWindow());
    HWND h = w && w->HandleAllocated() ? w->HandleValue() : nullptr;
    return h && editor && (h == editor || IsChild(editor, h));
  }

 private:
  void GetMainFormHandle(HWND& Handle) { Handle = reinterpret_cast<HWND>(PlugHelper().MainWnd); }
  void AppHint(TObject*) { PlugHelper().HandleHint(Application()->Hint()); }
  void AppIdle(TObject*, bool& Done) {
    PlugHelper().HandleIdle();
    Done = true;
  }
  static LRESULT CALLBACK IdleHook(int Code, WPARAM W, LPARAM L) {
    try {
      if (Code == HC_ACTION && W == PM_REMOVE &&
          HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) == 0)
        Application()->Idle();
    } catch (...) {
    }
    return CallNextHookEx(nullptr, Code, W, L);
  }
  HHOOK FHook = nullptr;
};

}  // namespace

IPlugApplication& Win32PlugApplication() {
  static TClassLibPlugApplication app;
  return app;
}

}  // namespace rz
