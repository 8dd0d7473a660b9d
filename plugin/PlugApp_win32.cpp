// The platform application object joined to the host for the framework base: the main-form
// handle query answers the host's main window, the hint event goes to the framework's hint
// handler, the idle event to its idle handler, and the host's application window becomes the
// application's. Inside a plug-in the host runs the message loop, so idle is noticed by a
// thread message hook: when a message leaves the queue and no input, posted or sent message
// waits (paint and timers are generated on demand and do not count), the application idles.
#include <windows.h>

#include <map>
#include <memory>

#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "controls/framework/QuickTimers.h"
#include "controls/menus/QuickPopupModel.h"
#include "plugin/PlugApp_win32.h"

namespace rz {

namespace {

// One shown editor's tick on the clock: slot 22 of its instance.
class TEditorTicker : public TObject {
 public:
  explicit TEditorTicker(TNativeTarvelPlug& Plug) : FPlug(Plug) {}
  void Tick() {
    TTarvelPlugObject* o = FPlug.Object();
    if (o->Table && o->Table->EditorTick) o->Table->EditorTick(o);
  }

 private:
  TNativeTarvelPlug& FPlug;
};

class TClassLibPlugApplication : public TObject, public IPlugApplication {
 public:
  ~TClassLibPlugApplication() override {
    AnimUnsubscribeAll(this);
    for (auto& t : FTickers) AnimUnsubscribeAll(t.second.get());
  }
  // Without a clock nothing tracks: hints then come only from the controls' own mouse moves.
  void TrackHints(bool On) override {
    if (On) AnimSubscribe<&TClassLibPlugApplication::HintTick>(this, false);
    else AnimUnsubscribe<&TClassLibPlugApplication::HintTick>(this);
  }
  void TickEditor(TNativeTarvelPlug& Plug, bool On) override {
    if (On) {
      auto& t = FTickers[&Plug];
      if (!t) t = std::make_unique<TEditorTicker>(Plug);
      AnimSubscribe<&TEditorTicker::Tick>(t.get(), false);
    } else if (auto it = FTickers.find(&Plug); it != FTickers.end()) {
      AnimUnsubscribe<&TEditorTicker::Tick>(it->second.get());
    }
  }
  bool PopupMenuOpen() override { return ActiveQuickMenu() && ActiveQuickMenu()->Running(); }
  void PopupMenuKey(uint16_t Key) override {
    if (TQuickMenuModel* m = ActiveQuickMenu()) m->Key(Key);
  }
  void EndEditorServices(TNativeTarvelPlug& Plug) override {
    auto it = FTickers.find(&Plug);
    if (it == FTickers.end()) return;
    AnimUnsubscribeAll(it->second.get());
    FTickers.erase(it);
  }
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
  // The control under the pointer (disabled ones too) becomes the application's mouse control
  // and gives the hint; the application raises its hint event when the text changes. Nothing
  // moves while some control or window holds the mouse capture.
  void HintTick() {
    if (GetCaptureControl() || GetCapture()) return;
    POINT p;
    if (!GetCursorPos(&p)) return;
    TControl* c = FindDragTarget(TPoint{p.x, p.y}, true);
    TApplication* app = Application();
    // The controls hear of the change as from the mouse's own moves: one that lost the pointer
    // here without its leave (the tick came before the move) kept its hover look for good.
    if (TControl* old = app->MouseControl(); old != c) {
      app->SetMouseControl(c);
      if (old) {
        TDestroyGuard g(c);
        old->Perform(CM_MOUSELEAVE, 0, 0);
        if (c && !g.Alive()) return;
      }
      if (c && app->MouseControl() == c) c->Perform(CM_MOUSEENTER, 0, 0);
    }
    c = app->MouseControl();
    app->SetHint(c ? c->Hint() : std::u16string());
  }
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
  std::map<const TNativeTarvelPlug*, std::unique_ptr<TEditorTicker>> FTickers;
};

}  // namespace

IPlugApplication& Win32PlugApplication() {
  static TClassLibPlugApplication app;
  return app;
}

}  // namespace rz
