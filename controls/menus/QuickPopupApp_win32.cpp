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

void DropDragPicture();

void LoopEnds(TQuickPopupMenu&) {
  DropDragPicture();  // the menu closed during a drag
  if (gHookUsers == 0 || --gHookUsers > 0) return;
  if (gWndProcHook) UnhookWindowsHookEx(gWndProcHook);
  if (gMouseHook) UnhookWindowsHookEx(gMouseHook);
  gWndProcHook = gMouseHook = nullptr;
}

// The picture of a dragged item: a copy of the item as the screen shows it when the drag
// starts, in a top-most window that the mouse passes through, kept at the grab offset from the
// pointer until the drop.
struct TDragPicture {
  HWND Wnd = nullptr;
  HBITMAP Bmp = nullptr;
  TPoint Offset;
};
TDragPicture gDrag;
const wchar_t kDragClass[] = L"RzQuickMenuDrag";

LRESULT CALLBACK DragProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
  switch (Msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(W, &ps);
      if (gDrag.Bmp) {
        HDC m = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(m, gDrag.Bmp);
        RECT r;
        GetClientRect(W, &r);
        BitBlt(dc, 0, 0, r.right, r.bottom, m, 0, 0, SRCCOPY);
        SelectObject(m, old);
        DeleteDC(m);
      }
      EndPaint(W, &ps);
      return 0;
    }
    default: return DefWindowProcW(W, Msg, Wp, Lp);
  }
}

void DropDragPicture() {
  if (gDrag.Wnd) DestroyWindow(gDrag.Wnd);
  if (gDrag.Bmp) DeleteObject(gDrag.Bmp);
  gDrag = TDragPicture{};
}

void DragPicture(TQuickPopupMenu& Menu, int Phase) {
  TQuickMenuModel& m = Menu.Model();
  if (Phase == 2 || (Phase == 0 && gDrag.Wnd)) DropDragPicture();
  if (Phase == 2) return;
  const TPoint at{m.DragPoint().X - m.DragOffset().X, m.DragPoint().Y - m.DragOffset().Y};
  if (Phase == 1) {
    if (gDrag.Wnd)
      SetWindowPos(gDrag.Wnd, HWND_TOPMOST, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  if (m.DragItemIndex() < 0) return;
  const TRect r = m.ItemScreenRect(m.DragWindow(), m.DragItemIndex());
  if (r.Width() <= 0 || r.Height() <= 0) return;
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DragProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kDragClass;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  gDrag.Bmp = CreateCompatibleBitmap(screen, r.Width(), r.Height());
  HGDIOBJ old = SelectObject(mem, gDrag.Bmp);
  BitBlt(mem, 0, 0, r.Width(), r.Height(), screen, r.Left, r.Top, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  gDrag.Offset = m.DragOffset();
  gDrag.Wnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED,
                              kDragClass, L"", WS_POPUP, at.X, at.Y, r.Width(), r.Height(), nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!gDrag.Wnd) return DropDragPicture();
  // A little see-through where the desktop blends, so the place it will land shows.
  SetLayeredWindowAttributes(gDrag.Wnd, 0, 200, LWA_ALPHA);
  ShowWindow(gDrag.Wnd, SW_SHOWNOACTIVATE);
  UpdateWindow(gDrag.Wnd);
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
  h.DragPicture = &DragPicture;
  h.LoopStarts = &LoopStarts;
  h.LoopEnds = &LoopEnds;
}

}  // namespace rz
