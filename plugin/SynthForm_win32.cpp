#include "plugin/SynthForm_win32.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "plugin/TestPlug.h"

namespace rz {

namespace {

const wchar_t* const kClassName = L"TSynthEditorForm";

HINSTANCE ModuleInstance() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleInstance), &m);
  return m;
}

bool RegisterFormClass(WNDPROC Proc) {
  static bool done = false;
  if (done) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Proc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  done = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return done;
}

COLORREF Ref(int32_t C) { return static_cast<COLORREF>(C & 0xFFFFFF); }

const std::wstring W(const std::u16string& S) { return std::wstring(S.begin(), S.end()); }

}  // namespace

TSynthEditorForm::TSynthEditorForm(TTestPlug* Plug) : FPlug(Plug) {
  HDC screen = GetDC(nullptr);
  int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  FMetrics.SetPPI(ppi > 0 ? ppi : 96, ppi > 0 ? ppi : 96);
  if (!RegisterFormClass(&WndProc)) return;
  int w = FMetrics.ScaleI(297), h = FMetrics.ScaleI(211);
  CreateWindowExW(0, kClassName, L"SynthForm", WS_POPUP | WS_CLIPSIBLINGS, 0, 0, w, h, nullptr, nullptr,
                  ModuleInstance(), this);
}

TSynthEditorForm::~TSynthEditorForm() {
  if (FWnd) {
    SetWindowLongPtrW(FWnd, GWLP_USERDATA, 0);
    DestroyWindow(FWnd);
    FWnd = nullptr;
  }
}

void TSynthEditorForm::SetHostWindow(TPlugPtr Window) {
  if (!FWnd) return;
  HWND host = reinterpret_cast<HWND>(Window);
  if (!host) ShowWindow(FWnd, SW_HIDE);
  // A child while parented, a hidden popup otherwise: the window never outlives its host.
  LONG_PTR style = GetWindowLongPtrW(FWnd, GWL_STYLE);
  style &= ~(WS_POPUP | WS_CHILD);
  style |= host ? WS_CHILD : WS_POPUP;
  SetWindowLongPtrW(FWnd, GWL_STYLE, style);
  SetParent(FWnd, host);
  if (host) {
    SetWindowPos(FWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    ShowWindow(FWnd, SW_SHOW);
  }
}

RECT TSynthEditorForm::MemoRect() const {
  RECT r{};
  if (FWnd) GetClientRect(FWnd, &r);
  r.bottom = std::max<LONG>(r.top, r.bottom - FMetrics.ScaleI(19));
  return r;
}

RECT TSynthEditorForm::SelectorRect() const {
  RECT r{};
  if (FWnd) GetClientRect(FWnd, &r);
  r.top = std::max<LONG>(0, r.bottom - FMetrics.ScaleI(19));
  r.right = std::max<LONG>(r.left, r.right - FMetrics.ScaleI(23));
  return r;
}

RECT TSynthEditorForm::ButtonRect() const {
  RECT s = SelectorRect(), c{};
  if (FWnd) GetClientRect(FWnd, &c);
  return RECT{s.right, s.top, c.right, s.bottom};
}

void TSynthEditorForm::SetMemoText(const std::u16string& Text) {
  FText = Text;
  if (FWnd) InvalidateRect(FWnd, nullptr, FALSE);
}

void TSynthEditorForm::SetSelectorPosition(int32_t Position) {
  FPosition = Position;
  if (FWnd) InvalidateRect(FWnd, nullptr, FALSE);
}

void TSynthEditorForm::SetEditingDown(bool Down) {
  FDown = Down;
  EnableBtnClick();
}

void TSynthEditorForm::EnableBtnClick() {
  FReadOnly = !FDown;
  if (FWnd) {
    if (FDown && IsWindowVisible(FWnd)) SetFocus(FWnd);
    InvalidateRect(FWnd, nullptr, FALSE);
  }
}

void TSynthEditorForm::SelBarChange(int32_t Position) {
  FPosition = Position;
  if (!FPlug) return;
  FPlug->HostParamChanged(0, Position);
  FPlug->HandleParam(0, Position, 0x15);
  if (FWnd) InvalidateRect(FWnd, nullptr, FALSE);
}

void TSynthEditorForm::Hover(POINT P) {
  RECT s = SelectorRect(), b = ButtonRect();
  std::u16string hint = PtInRect(&s, P) ? FSelectorHint : PtInRect(&b, P) ? FButtonHint : u"";
  PlugHelper().HandleHint(hint);
}

void TSynthEditorForm::PaintTo(HDC DC, int Width, int Height) {
  RECT all{0, 0, Width, Height};
  HBRUSH back = CreateSolidBrush(Ref(FColor));
  FillRect(DC, &all, back);
  DeleteObject(back);
  SetBkMode(DC, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(DC, GetStockObject(DEFAULT_GUI_FONT));
  RECT memo = MemoRect();
  InflateRect(&memo, -FMetrics.ScaleI(6), -FMetrics.ScaleI(4));
  SetTextColor(DC, Ref(FReadOnly ? 0x6E6A66 : 0x282C2D));
  std::wstring text = W(FText);
  DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &memo, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  RECT sel = SelectorRect();
  HBRUSH strip = CreateSolidBrush(Ref(0xC5C1BC));
  FillRect(DC, &sel, strip);
  DeleteObject(strip);
  SetTextColor(DC, Ref(0x282C2D));
  std::wstring num = L"\x2039   " + std::to_wstring(FPosition) + L"   \x203A";
  DrawTextW(DC, num.c_str(), -1, &sel, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  RECT btn = ButtonRect();
  HBRUSH b = CreateSolidBrush(Ref(FDown ? 0x282C2D : 0xA5A19C));
  InflateRect(&btn, -FMetrics.ScaleI(3), -FMetrics.ScaleI(3));
  FillRect(DC, &btn, b);
  DeleteObject(b);
  SelectObject(DC, oldFont);
}

bool TSynthEditorForm::RenderPreview(TPlugPreview& Record) {
  if (!FWnd || !Record.Pixels) return false;
  RECT c{};
  GetClientRect(FWnd, &c);
  int w = std::min<int>(c.right, Record.MaxWidth), h = std::min<int>(c.bottom, Record.MaxHeight);
  if (w <= 0 || h <= 0) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = c.right;
  bi.bmiHeader.biHeight = -c.bottom;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    if (bmp) DeleteObject(bmp);
    DeleteDC(dc);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, bmp);
  PaintTo(dc, c.right, c.bottom);
  GdiFlush();
  const uint8_t* src = static_cast<const uint8_t*>(bits);
  // Packed rows, bottom-up: the picture's top row is the buffer's last.
  for (int y = 0; y < h; ++y) {
    uint8_t* dst = Record.Pixels + static_cast<size_t>(h - 1 - y) * 3 * static_cast<size_t>(w);
    const uint8_t* row = src + static_cast<size_t>(y) * 4 * static_cast<size_t>(c.right);
    for (int x = 0; x < w; ++x) {
      dst[3 * x] = row[4 * x];
      dst[3 * x + 1] = row[4 * x + 1];
      dst[3 * x + 2] = row[4 * x + 2];
    }
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  Record.Width = w;
  Record.Height = h;
  return true;
}

LRESULT CALLBACK TSynthEditorForm::WndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(L);
    auto* form = static_cast<TSynthEditorForm*>(cs->lpCreateParams);
    form->FWnd = Wnd;
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* self = reinterpret_cast<TSynthEditorForm*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(Wnd, Msg, W, L);
  try {
    return self->WindowMessage(Msg, W, L);
  } catch (...) {
    // A window procedure is called by the system: nothing may escape it.
    return DefWindowProcW(Wnd, Msg, W, L);
  }
}

LRESULT TSynthEditorForm::WindowMessage(UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(FWnd, &ps);
      RECT c;
      GetClientRect(FWnd, &c);
      // Paint off screen, then put it on the window in one go.
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP bmp = CreateCompatibleBitmap(dc, std::max<LONG>(1, c.right), std::max<LONG>(1, c.bottom));
      HGDIOBJ old = SelectObject(mem, bmp);
      PaintTo(mem, c.right, c.bottom);
      BitBlt(dc, 0, 0, c.right, c.bottom, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
      EndPaint(FWnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT c;
      GetClientRect(FWnd, &c);
      PaintTo(reinterpret_cast<HDC>(W), c.right, c.bottom);
      return 0;
    }
    case WM_SIZE:
      InvalidateRect(FWnd, nullptr, FALSE);
      return 0;
    case WM_MOUSEACTIVATE:
      SetFocus(FWnd);
      return MA_ACTIVATE;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{static_cast<short>(LOWORD(L)), static_cast<short>(HIWORD(L))};
      RECT s = SelectorRect(), b = ButtonRect();
      SetFocus(FWnd);
      if (PtInRect(&s, p)) {
        // Endless selector: the left part goes back, the right part forward.
        int32_t step = p.x < (s.left + s.right) / 2 ? -1 : 1;
        SelBarChange((FPosition - 1 + step + 100) % 100 + 1);
      } else if (PtInRect(&b, p)) {
        FDown = !FDown;
        EnableBtnClick();
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      Hover(POINT{static_cast<short>(LOWORD(L)), static_cast<short>(HIWORD(L))});
      return 0;
    case WM_MOUSEWHEEL: {
      int delta = GET_WHEEL_DELTA_WPARAM(W);
      POINT p{static_cast<short>(LOWORD(L)), static_cast<short>(HIWORD(L))};
      ScreenToClient(FWnd, &p);
      RECT s = SelectorRect();
      if (!PtInRect(&s, p)) return 0;
      // Whole notches turn pages; the remainder waits for the next turn.
      FWheelRest += delta;
      int steps = FWheelRest / WHEEL_DELTA;
      FWheelRest -= steps * WHEEL_DELTA;
      if (steps) SelBarChange(((FPosition - 1 + steps) % 100 + 100) % 100 + 1);
      return 0;
    }
    case WM_CHAR: {
      if (FReadOnly) return 0;
      char16_t c = static_cast<char16_t>(W);
      if (c == 8) {
        if (!FText.empty()) {
          bool pair = FText.size() >= 2 && (FText.back() & 0xFC00) == 0xDC00 && (FText[FText.size() - 2] & 0xFC00) == 0xD800;
          FText.resize(FText.size() - (pair ? 2 : 1));
        }
      } else if (c == '\r' || c == '\t' || c >= 32) {
        FText.push_back(c);
      }
      InvalidateRect(FWnd, nullptr, FALSE);
      return 0;
    }
    default:
      return DefWindowProcW(FWnd, Msg, W, L);
  }
}

}  // namespace rz
