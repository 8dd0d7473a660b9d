// The menu's windows and modal loop on the user-interface thread. Each open level of the model
// is a borderless, never-activated top-level window; the loop takes the thread's messages and
// feeds keys and mouse input (in screen coordinates, with the capture on the top window) to the
// model, then brings the windows in line with it. A quit message closes the menu and is posted
// again with its exit code, so the host's own loop still ends.
#include <windows.h>

#include <string>

#include "controls/menus/QuickPopup.h"

namespace rz {

namespace {

const wchar_t kClass[] = L"RzQuickMenuWindow";
constexpr UINT_PTR kTimerId = 0x51;

struct TLoop {
  TQuickPopupMenu* Menu = nullptr;
  std::vector<HWND> Wnds;
  std::vector<const TMenuItem*> Roots;
};
TLoop* gLoop = nullptr;

std::wstring Wide(const std::u16string& S) { return std::wstring(S.begin(), S.end()); }

COLORREF Ref(uint32_t C) { return static_cast<COLORREF>(C & 0xFFFFFF); }

void Fill(HDC Dc, const RECT& R, uint32_t C) {
  HBRUSH b = CreateSolidBrush(Ref(C));
  FillRect(Dc, &R, b);
  DeleteObject(b);
}

void PaintWindow(HWND Wnd, HDC Dc) {
  if (!gLoop) return;
  size_t k = 0;
  while (k < gLoop->Wnds.size() && gLoop->Wnds[k] != Wnd) ++k;
  const auto& wins = gLoop->Menu->Model().Windows();
  if (k >= wins.size()) return;
  const TMenuWindowModel& w = wins[k];
  const TQuickMenuColors& c = w.Prop.C;
  RECT all{0, 0, w.Bounds.Width(), w.Bounds.Height()};
  Fill(Dc, all, c.Frame);
  const int32_t b = w.Prop.M.Border;
  RECT in{b, b, all.right - b, all.bottom - b};
  Fill(Dc, in, c.Background);
  // The lines between columns: each gap is filled with the frame colour.
  for (size_t k = 1; k < w.L.Columns.size(); ++k) {
    const TMenuColumn& p = w.L.Columns[k - 1];
    const TMenuColumn& q = w.L.Columns[k];
    RECT g{p.Left + p.Width + w.Prop.M.PadRight - w.ScrollX, b, q.Left - w.Prop.M.PadLeft - w.ScrollX, all.bottom - b};
    if (g.right > g.left) Fill(Dc, g, c.Frame);
  }
  SetBkMode(Dc, TRANSPARENT);
  HFONT font = CreateFontW(-static_cast<int>(w.Prop.M.ItemFontH + 0.5f), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                           0, 0, 0, 0, L"Tahoma");
  HGDIOBJ old = SelectObject(Dc, font);
  for (size_t i = 0; i < w.L.Items.size(); ++i) {
    const TMenuItemInfo& info = w.L.Items[i];
    if (!info.Visible) continue;
    const TMenuItem* it = w.Root->Items(static_cast<int>(i));
    RECT r{info.R.Left - w.ScrollX, info.R.Top, info.R.Right - w.ScrollX, info.R.Bottom};
    if (info.Kind == TMenuItemKind::Line) {
      RECT l{r.left, r.top + w.Prop.M.SepMargin, r.right, r.top + w.Prop.M.SepMargin + w.Prop.M.LineThickness};
      Fill(Dc, l, c.SepBack);
      continue;
    }
    bool sel = static_cast<int32_t>(i) == w.Selected && info.Selectable;
    uint32_t back = info.Kind == TMenuItemKind::Labelled ? c.SepBack : sel ? c.SelBack : c.Background;
    if (back != c.Background) Fill(Dc, r, back);
    uint32_t text = info.Kind == TMenuItemKind::Labelled ? c.SepText
                    : !it->Enabled()                     ? c.Disabled
                    : sel                                ? c.SelText
                                                         : c.Text;
    SetTextColor(Dc, Ref(text));
    RECT tr = r;
    tr.left += w.L.ShowGlyphs ? w.Prop.M.GlyphWidth : w.Prop.M.TextIndent;
    std::u16string cap = info.Kind == TMenuItemKind::Labelled ? SeparatorLabel(it->Caption()) : it->Caption();
    std::wstring wc = Wide(cap);
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | ((info.Flags & qmfNormalCaption) ? DT_NOPREFIX : 0);
    DrawTextW(Dc, wc.c_str(), static_cast<int>(wc.size()), &tr, fmt);
    // Glyphs: a checked item a tick, an enabled radio item a dot (a disabled radio item none).
    bool radio = it->RadioItem();
    if (w.L.ShowGlyphs && ((it->Checked() && !radio) || (radio && it->Enabled()))) {
      RECT gr{r.left, r.top, r.left + w.Prop.M.GlyphWidth, r.bottom};
      const wchar_t* g = radio ? (it->Checked() ? L"\x25CF" : L"\x25CB") : L"\x2713";
      DrawTextW(Dc, g, 1, &gr, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (info.HasChildren) {
      RECT ar{r.right - w.Prop.M.ArrowColumn - 2, r.top, r.right, r.bottom};
      DrawTextW(Dc, L"\x25B8", 1, &ar, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (it->ShortCut()) {
      std::wstring sc = Wide(ShortCutToText(it->ShortCut()));
      RECT sr{tr.left, tr.top, r.right - (w.L.ShowArrows ? w.Prop.M.ArrowColumn : 8), tr.bottom};
      DrawTextW(Dc, sc.c_str(), static_cast<int>(sc.size()), &sr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
  }
  SelectObject(Dc, old);
  DeleteObject(font);
}

LRESULT CALLBACK WndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT: PaintWindow(Wnd, reinterpret_cast<HDC>(W)); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Wnd, &ps);
      PaintWindow(Wnd, dc);
      EndPaint(Wnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(Wnd, Msg, W, L);
  }
}

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kClass;
  wc.style = CS_DBLCLKS;
  RegisterClassW(&wc);
  done = true;
}

// Windows follow the model: closed levels go, new ones appear, moved ones move, all repaint.
void Sync(TLoop& Lp) {
  const auto& wins = Lp.Menu->Model().Windows();
  size_t keep = 0;
  while (keep < wins.size() && keep < Lp.Wnds.size() && Lp.Roots[keep] == wins[keep].Root) ++keep;
  while (Lp.Wnds.size() > keep) {
    DestroyWindow(Lp.Wnds.back());
    Lp.Wnds.pop_back();
    Lp.Roots.pop_back();
  }
  for (size_t k = keep; k < wins.size(); ++k) {
    const TRect& b = wins[k].Bounds;
    HWND h = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, L"", WS_POPUP, b.Left,
                             b.Top, b.Width(), b.Height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    Lp.Wnds.push_back(h);
    Lp.Roots.push_back(wins[k].Root);
    if (h) ShowWindow(h, SW_SHOWNOACTIVATE);
  }
  for (size_t k = 0; k < Lp.Wnds.size(); ++k) {
    const TRect& b = wins[k].Bounds;
    SetWindowPos(Lp.Wnds[k], HWND_TOPMOST, b.Left, b.Top, b.Width(), b.Height(), SWP_NOACTIVATE);
    InvalidateRect(Lp.Wnds[k], nullptr, FALSE);
  }
  if (!Lp.Wnds.empty() && GetCapture() != Lp.Wnds[0]) SetCapture(Lp.Wnds[0]);
}

bool IsMenuWnd(const TLoop& Lp, HWND H) {
  for (HWND w : Lp.Wnds)
    if (w == H) return true;
  return false;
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

void RunLoop(TQuickPopupMenu& Menu) {
  RegisterOnce();
  TLoop lp;
  lp.Menu = &Menu;
  TLoop* outer = gLoop;
  gLoop = &lp;
  TQuickMenuModel& m = Menu.Model();
  Sync(lp);
  HideCaret(nullptr);
  UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
  MSG msg;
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
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: o = m.Key(static_cast<uint16_t>(msg.wParam)); break;
      case WM_CHAR: break;  // accelerators come from the key-down
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if (msg.wParam == VK_MENU) m.Close();
        break;
      case WM_MOUSEMOVE: o = m.MouseMove(ScreenPoint(msg), (msg.wParam & MK_LBUTTON) != 0); break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_XBUTTONDOWN: {
        TPoint p = ScreenPoint(msg);
        TMenuButton btn = msg.message == WM_LBUTTONDOWN   ? TMenuButton::Left
                          : msg.message == WM_RBUTTONDOWN ? TMenuButton::Right
                          : msg.message == WM_MBUTTONDOWN ? TMenuButton::Middle
                                                          : TMenuButton::X;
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
          m.Tick(1);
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
    if (!handled) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Only input changes the model; syncing after paint messages would invalidate for ever
    // and starve the timers.
    if (m.Running() && (handled || m.Windows().size() != lp.Wnds.size())) {
      Sync(lp);
      Menu.RunPendingCommands();
    }
  }
  KillTimer(nullptr, timer);
  if (GetCapture() && IsMenuWnd(lp, GetCapture())) ReleaseCapture();
  for (HWND h : lp.Wnds) DestroyWindow(h);
  ShowCaret(nullptr);
  gLoop = outer;
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

// The monitor's work area under the point, less 1 pixel left, top and right and 12 at the
// bottom; the buttons held now.
void Prepare(TQuickPopupMenu& Menu, int X, int Y) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  TRect a{0, 0, 1024, 768};
  if (GetMonitorInfoW(MonitorFromPoint(POINT{X, Y}, MONITOR_DEFAULTTONEAREST), &mi))
    a = {mi.rcWork.left + 1, mi.rcWork.top + 1, mi.rcWork.right - 1, mi.rcWork.bottom - 12};
  Menu.Model().Avail = a;
  // Items are measured in the font they are painted with.
  const TQuickMenuMetrics mt = SharedMenuProp().M;
  Menu.Model().SetMeasure([mt](const TMenuItem* It, TMenuItemKind Kind) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-static_cast<int>(mt.ItemFontH + 0.5f), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             0, 0, L"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    auto width = [&](const std::u16string& S) {
      std::wstring w = Wide(StripHotkey(S));
      SIZE sz{};
      GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &sz);
      return static_cast<int32_t>(sz.cx);
    };
    TMenuItemBox box;
    box.Width = width(Kind == TMenuItemKind::Labelled ? SeparatorLabel(It->Caption()) : It->Caption());
    if (It->ShortCut()) box.Width += width(ShortCutToText(It->ShortCut())) + mt.ShortcutGap;
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return box;
  });
  Menu.RightDownAtPopup = (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0;
  Menu.LeftDownAtPopup = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

}  // namespace

void InstallQuickMenuWindows() {
  SetQuickMenuPresenter(&RunLoop);
  SetQuickMenuPrepare(&Prepare);
}

}  // namespace rz
