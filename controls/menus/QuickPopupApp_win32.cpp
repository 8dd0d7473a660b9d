// What a toolkit menu asks of the platform: the application object's hints and help, and the
// two thread hooks of the menu's loop. The loop holds the mouse capture, so it sees neither a
// deactivation of the application (a sent message) nor presses that other code's message
// loops take from the queue: the hooks close the menu then, and wake the loop with a null
// message so that it notices at once.
#include <windows.h>

#include "classlib/Forms.h"
#include "controls/menus/QuickPopup.h"

namespace rz {

namespace {

HHOOK gWndProcHook = nullptr, gMouseHook = nullptr;
int gHookUsers = 0;

void CloseActiveMenu() {
  TQuickMenuModel* m = ActiveQuickMenu();
  if (!m || !m->Running()) return;
  m->Close();
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

LRESULT CALLBACK WndProcHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION) {
    const auto* c = reinterpret_cast<const CWPSTRUCT*>(L);
    if (c->message == WM_ACTIVATEAPP && c->wParam == FALSE) CloseActiveMenu();
  }
  return CallNextHookEx(gWndProcHook, Code, W, L);
}

LRESULT CALLBACK MouseHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION) {
    switch (W) {
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_NCMBUTTONDOWN:
      case WM_NCXBUTTONDOWN: CloseActiveMenu(); break;
      default: break;
    }
  }
  return CallNextHookEx(gMouseHook, Code, W, L);
}

void LoopStarts(TQuickPopupMenu&) {
  // A menu opened from inside another's loop shares the hooks.
  if (gHookUsers++ > 0) return;
  const DWORD me = GetCurrentThreadId();
  gWndProcHook = SetWindowsHookExW(WH_CALLWNDPROC, &WndProcHook, nullptr, me);
  gMouseHook = SetWindowsHookExW(WH_MOUSE, &MouseHook, nullptr, me);
}

void LoopEnds(TQuickPopupMenu&) {
  if (gHookUsers == 0 || --gHookUsers > 0) return;
  if (gWndProcHook) UnhookWindowsHookEx(gWndProcHook);
  if (gMouseHook) UnhookWindowsHookEx(gMouseHook);
  gWndProcHook = gMouseHook = nullptr;
}

}  // namespace

bool QuickMenuHooksInstalled() { return gWndProcHook != nullptr && gMouseHook != nullptr; }

void InstallQuickMenuAppHooks() {
  TQuickMenuAppHooks& h = QuickMenuAppHooks();
  h.ShowMenuHints = [] { return Application()->ShowHint(); };
  h.ItemHint = [](const std::u16string& Hint, TComponent* Control) {
    TApplication* app = Application();
    if (auto* c = dynamic_cast<TControl*>(Control)) app->SetMouseControl(c);
    app->SetHint(Hint);
  };
  h.Help = [](int32_t Context) { Application()->HelpContext(Context); };
  h.PointOnComponent = [](TComponent* C, TPoint P) {
    auto* c = dynamic_cast<TControl*>(C);
    if (!c || !c->Visible()) return false;
    const TPoint tl = c->ClientToScreen(TPoint{0, 0});
    return P.X >= tl.X && P.Y >= tl.Y && P.X < tl.X + c->Width() && P.Y < tl.Y + c->Height();
  };
  h.LoopStarts = &LoopStarts;
  h.LoopEnds = &LoopEnds;
}

}  // namespace rz
