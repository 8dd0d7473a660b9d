// The menu's modal loop on the user-interface thread. Each open level of the model is a
// TQuickPopupMenuWindow; the loop takes the thread's messages and feeds keys and mouse input (in
// screen coordinates, with the capture on the top window) to the model, hands the scroll bars
// their own mouse traffic, then brings the windows in line with the model. A quit message
// closes the menu and is posted again with its exit code, so the host's own loop still ends.
#include <windows.h>

#include <climits>
#include <string>

#include "classlib/Create.h"
#include "controls/framework/CommonQuickControls.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "controls/menus/NewMenu.h"
#include "controls/menus/QuickPopup.h"
#include "controls/menus/QuickPopupWindow.h"

namespace rz {

namespace {

struct TLoop {
  TQuickPopupMenu* Menu = nullptr;
  std::vector<TQuickPopupMenuWindow*> Wins;
  std::vector<const TMenuItem*> Roots;
};
TLoop* gLoop = nullptr;
TMenuWorkAreaQuery gWorkArea = nullptr;

// Windows follow the model: closed levels go, new ones appear, the others take the model's
// state (bounds, scroll bar, opacity) and repaint.
void Sync(TLoop& Lp) {
  const auto& wins = Lp.Menu->Model().Windows();
  size_t keep = 0;
  while (keep < wins.size() && keep < Lp.Wins.size() && Lp.Roots[keep] == wins[keep].Root) ++keep;
  while (Lp.Wins.size() > keep) {
    Lp.Wins.back()->Free();
    Lp.Wins.pop_back();
    Lp.Roots.pop_back();
  }
  for (size_t k = keep; k < wins.size(); ++k) {
    auto* w = Create<TQuickPopupMenuWindow>(nullptr);
    Lp.Wins.push_back(w);
    Lp.Roots.push_back(wins[k].Root);
    w->Attach(Lp.Menu, k);
    w->ShowNoActivate();
    // A new level goes above the others once; restacking every window on every input only
    // stirs the window system.
    if (w->HandleAllocated())
      SetWindowPos(w->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  for (size_t k = 0; k < keep; ++k) Lp.Wins[k]->Refresh();
  // The top window holds the capture, unless a scroll bar took it for a drag.
  HWND cap = GetCapture();
  bool barHolds = false;
  for (TQuickPopupMenuWindow* w : Lp.Wins)
    if (w->ScrollBar && w->ScrollBar->HandleAllocated() && cap == w->ScrollBar->Handle()) barHolds = true;
  if (!Lp.Wins.empty() && !barHolds && Lp.Wins[0]->HandleAllocated() && cap != Lp.Wins[0]->Handle())
    SetCapture(Lp.Wins[0]->Handle());
}

// Whether the model moved on without the windows: the host's navigation keys and timers of
// the thread reach the model inside dispatched messages.
bool ViewsStale(const TLoop& Lp) {
  const auto& wins = Lp.Menu->Model().Windows();
  if (wins.size() != Lp.Wins.size()) return true;
  for (size_t k = 0; k < wins.size(); ++k) {
    const TMenuWindowModel& v = Lp.Wins[k]->View();
    const TMenuWindowModel& w = wins[k];
    if (v.Root != w.Root || v.Selected != w.Selected || v.ScrollX != w.ScrollX || v.OpenChild != w.OpenChild ||
        v.Bounds != w.Bounds)
      return true;
  }
  return false;
}

bool IsMenuWnd(const TLoop& Lp, HWND H) {
  for (TQuickPopupMenuWindow* w : Lp.Wins)
    if (w->HandleAllocated() && (w->Handle() == H || IsChild(w->Handle(), H))) return true;
  return false;
}

// The visible scroll bar under a screen point, or null.
TNumBar* BarAt(const TLoop& Lp, TPoint P) {
  for (TQuickPopupMenuWindow* w : Lp.Wins) {
    TNumBar* b = w->ScrollBar;
    if (!b || !b->Visible() || !b->HandleAllocated()) continue;
    RECT r;
    GetWindowRect(b->Handle(), &r);
    if (P.X >= r.left && P.X < r.right && P.Y >= r.top && P.Y < r.bottom) return b;
  }
  return nullptr;
}

bool IsBarWnd(const TLoop& Lp, HWND H) {
  for (TQuickPopupMenuWindow* w : Lp.Wins)
    if (w->ScrollBar && w->ScrollBar->HandleAllocated() && w->ScrollBar->Handle() == H) return true;
  return false;
}

// A chosen item may stay on the screen alone and fade: its window leaves the loop's list
// before the others go.
void HandOffChosen(TLoop& Lp, const TMenuItem* Item) {
  for (size_t k = Lp.Wins.size(); k-- > 0;) {
    TQuickPopupMenuWindow* w = Lp.Wins[k];
    const TMenuItem* root = w->View().Root;
    int32_t idx = root ? root->IndexOf(Item) : -1;
    if (idx < 0) continue;
    if (w->BeginChosenFade(idx)) {
      Lp.Wins.erase(Lp.Wins.begin() + static_cast<std::ptrdiff_t>(k));
      Lp.Roots.erase(Lp.Roots.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return;
  }
}

TPoint ScreenPoint(const MSG& M) {
  POINT p{static_cast<short>(LOWORD(M.lParam)), static_cast<short>(HIWORD(M.lParam))};
  if (M.hwnd && M.message != WM_MOUSEWHEEL) ClientToScreen(M.hwnd, &p);
  return {p.x, p.y};
}

// A press that closed the menu goes on to the window under the pointer.
void Repost(const MSG& M, TPoint P, TQuickPopupMenu& Menu) {
  POINT sp{P.X, P.Y};
  HWND target = WindowFromPoint(sp);
  if (!target) return;
  const bool onComponent = Menu.PointOnPopupComponent(P);
  if (!ShouldRepostPress(Menu.Options(), onComponent)) return;
  POINT cp = sp;
  ScreenToClient(target, &cp);
  LPARAM lp = MAKELPARAM(cp.x, cp.y);
  PostMessageW(target, WM_MOUSEMOVE, 0, lp);
  PostMessageW(target, M.message, M.wParam, lp);
}

bool IsMouseMessage(UINT M) {
  return (M >= WM_MOUSEFIRST && M <= WM_MOUSELAST) && M != WM_MOUSEWHEEL && M != WM_MOUSEHWHEEL;
}

void RunLoop(TQuickPopupMenu& Menu) {
  TLoop lp;
  lp.Menu = &Menu;
  TLoop* outer = gLoop;
  gLoop = &lp;
  TQuickMenuModel& m = Menu.Model();
  Sync(lp);
  HideCaret(nullptr);
  UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
  MSG msg;
  POINT lastPt{INT_MIN, INT_MIN};
  bool quit = false;
  WPARAM quitCode = 0;
  while (m.Running()) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      quit = true;
      quitCode = msg.wParam;
      m.Close();
      break;
    }
    TMenuOutcome o;
    bool handled = true;
    // The scroll bars are child windows with mouse handling of their own.
    if (IsMouseMessage(msg.message)) {
      if (IsBarWnd(lp, msg.hwnd)) {
        DispatchMessageW(&msg);
        if (m.Running()) Sync(lp);
        continue;
      }
      if (TNumBar* bar = BarAt(lp, ScreenPoint(msg))) {
        TPoint p = ScreenPoint(msg);
        POINT cp{p.X, p.Y};
        ScreenToClient(bar->Handle(), &cp);
        msg.hwnd = bar->Handle();
        msg.lParam = MAKELPARAM(cp.x, cp.y);
        DispatchMessageW(&msg);
        if (m.Running()) Sync(lp);
        continue;
      }
    }
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: o = m.Key(static_cast<uint16_t>(msg.wParam)); break;
      case WM_CHAR: break;  // accelerators come from the key-down
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if (msg.wParam == VK_MENU) m.Close();
        break;
      case WM_MOUSEMOVE: {
        const TPoint p = ScreenPoint(msg);
        const bool still = p.X == msg.pt.x && p.Y == msg.pt.y && msg.pt.x == lastPt.x && msg.pt.y == lastPt.y;
        lastPt = msg.pt;
        // The platform also sends a move when a window appears or moves under a still pointer
        // (the drag's picture does). Input is taken after posted messages, so that move can come
        // after later ones and would pull the picture back: during a drag it counts only if
        // the pointer moved since the last move.
        if (still && m.Dragging()) break;
        o = m.MouseMove(p, (msg.wParam & MK_LBUTTON) != 0);
        break;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_XBUTTONDOWN: {
        TPoint p = ScreenPoint(msg);
        TMenuButton btn = msg.message == WM_LBUTTONDOWN   ? TMenuButton::Left
                          : msg.message == WM_RBUTTONDOWN ? TMenuButton::Right
                          : msg.message == WM_MBUTTONDOWN ? TMenuButton::Middle
                                                          : TMenuButton::X;
        // A press in a window stops its scroll bar's glide.
        size_t wi;
        int32_t item;
        if (m.HitTest(p, wi, item) && wi < lp.Wins.size() && lp.Wins[wi]->ScrollBar)
          lp.Wins[wi]->ScrollBar->StopSmoothing(false);
        o = m.Press(btn, p);
        if (o.ClosedByOutsidePress) {
          ReleaseCapture();
          Repost(msg, p, Menu);
        }
        break;
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK: {
        bool dbl = msg.message == WM_LBUTTONDBLCLK || msg.message == WM_RBUTTONDBLCLK;
        bool left = msg.message == WM_LBUTTONUP || msg.message == WM_LBUTTONDBLCLK;
        o = m.Release(left ? TMenuButton::Left : TMenuButton::Right, ScreenPoint(msg), dbl);
        break;
      }
      case WM_MOUSEWHEEL: o = m.Wheel(GET_WHEEL_DELTA_WPARAM(msg.wParam), ScreenPoint(msg)); break;
      case WM_TIMER:
        if (msg.hwnd == nullptr && msg.wParam == timer) {
          o = m.CheckTimer();
          // Windows without the animation clock move on this timer instead.
          for (size_t k = 0; k < lp.Wins.size() && k < m.Windows().size(); ++k)
            if (!lp.Wins[k]->HasClock() && m.TickWindow(k, 1)) lp.Wins[k]->Refresh();
        } else {
          handled = false;
        }
        break;
      case WM_CLOSE:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        m.Close();
        handled = false;
        break;
      default: handled = false; break;
    }
    if (o.Blink && o.Activated && o.Closed) HandOffChosen(lp, o.Activated);
    if (!handled) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Only input changes the model; syncing after paint messages would invalidate for ever
    // and starve the timers.
    if (m.Running() && (handled || ViewsStale(lp))) {
      Sync(lp);
      Menu.RunPendingCommands();
    }
  }
  KillTimer(nullptr, timer);
  if (GetCapture() && IsMenuWnd(lp, GetCapture())) ReleaseCapture();
  for (TQuickPopupMenuWindow* w : lp.Wins) w->Free();
  lp.Wins.clear();
  ShowCaret(nullptr);
  gLoop = outer;
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

// The monitor's work area under the point, less the margins, the border and a menu bar
// above; the fonts' metrics and measures; the blending of the desktop; the buttons held now.
void Prepare(TQuickPopupMenu& Menu, int X, int Y) {
  TQuickMenuModel& model = Menu.Model();
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  TRect work{0, 0, 1024, 768};
  if (gWorkArea) work = gWorkArea(TPoint{X, Y});
  else if (GetMonitorInfoW(MonitorFromPoint(POINT{X, Y}, MONITOR_DEFAULTTONEAREST), &mi))
    work = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  // Item heights come from the fonts; the padding stays as the look set it.
  TQuickMenuMetrics& mt = model.Shared.M;
  const TQuickMenuMetrics was = mt;
  mt = MenuMetricsWithFonts(was.Scale);
  mt.PadLeft = was.PadLeft, mt.PadTop = was.PadTop, mt.PadRight = was.PadRight, mt.PadBottom = was.PadBottom;
  const TQuickMenuMetrics fixed = mt;
  const auto* bar = dynamic_cast<const TNewMenu*>(Menu.PopupComponent());
  model.Avail = MenuAvailableArea(work, fixed.Border, bar ? bar->Height() : 0);
  TMenuFonts* fonts = &MenuFontsFor(fixed);
  model.SetMeasure(
      [fonts, fixed](const TMenuItem* It, TMenuItemKind Kind) { return MeasureMenuItem(*fonts, fixed, It, Kind); });
  model.FancyAnimations = FancyAnimations;
  model.AnimInterval = AnimInterval > 0 ? AnimInterval : 16;
  model.BlendMode = HighVisibilityOn ? 0 : CurrentMenuBlendingMode();
  if (model.BlendMode == 0) model.Shared.Opacity = 255;
  else if (model.Shared.Opacity == 255) model.Shared.Opacity = 251;
  // The state as of the message being handled, or the device's: a press that opened the menu
  // counts even where the device state is read from a stale cache (Wine keeps it 50 ms).
  auto down = [](int Vk) { return ((GetKeyState(Vk) | GetAsyncKeyState(Vk)) & 0x8000) != 0; };
  Menu.RightDownAtPopup = down(VK_RBUTTON);
  Menu.LeftDownAtPopup = down(VK_LBUTTON);
}

// The shared look follows the popup density and the animation level.
void PopupSizesChanged() {
  if (!PopupMetrics) return;
  TQuickMenuMetrics& m = SharedMenuProp().M;
  const TQuickMenuMetrics was = m;
  m = MenuMetricsWithFonts(PopupMetrics->Scale);
  m.PadLeft = was.PadLeft, m.PadTop = was.PadTop, m.PadRight = was.PadRight, m.PadBottom = was.PadBottom;
}
void PopupPadding(int32_t Side) {
  TQuickMenuMetrics& m = SharedMenuProp().M;
  m.PadLeft = m.PadTop = m.PadRight = m.PadBottom = Side;
}

}  // namespace

void SetMenuWorkAreaQuery(TMenuWorkAreaQuery Query) { gWorkArea = Query; }

const std::vector<TQuickPopupMenuWindow*>& OpenMenuWindows() {
  static const std::vector<TQuickPopupMenuWindow*> none;
  return gLoop ? gLoop->Wins : none;
}

void InstallQuickMenuWindows() {
  SetQuickMenuPresenter(&RunLoop);
  SetQuickMenuPrepare(&Prepare);
  SettingsHooks().PopupSizesChanged = &PopupSizesChanged;
  SettingsHooks().PopupPadding = &PopupPadding;
  PopupSizesChanged();
}

}  // namespace rz
