#include "plugin/SynthForm_win32.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "plugin/TestPlug.h"

namespace rz {

namespace {

COLORREF Ref(int32_t C) { return static_cast<COLORREF>(C & 0xFFFFFF); }

std::wstring W(const std::u16string& S) { return std::wstring(S.begin(), S.end()); }

}  // namespace

RZ_IMPLEMENT_CLASS(TSynthEditorForm, TPluginSupportForm) {
  B.Method("FormCreate", &TSynthEditorForm::FormCreate);
  B.Method("SynthPanelResize", &TSynthEditorForm::SynthPanelResize);
}

TSynthEditorForm::TSynthEditorForm(TComponent* AOwner) : TPluginSupportForm(AOwner) {
  SetBorderIcons(0);
  SetColor(0xD5D1CC);
  SetClientSize(297, 211);
  HDC screen = GetDC(nullptr);
  int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  FMetrics.SetPPI(ppi > 0 ? ppi : 96, ppi > 0 ? ppi : 96);
}

TSynthEditorForm::~TSynthEditorForm() = default;

void TSynthEditorForm::FormCreate(TObject*) {
  // The form's sizes are at 96 PPI; the metrics say what the screen has.
  if (FMetrics.PPI != 96) ScaleForPPI(FMetrics.PPI);
}

void TSynthEditorForm::SynthPanelResize(TObject*) { Invalidate(); }

TPlugPtr TSynthEditorForm::FormHandle() const {
  // The window is made on first need, as the platform's forms do.
  auto* self = const_cast<TSynthEditorForm*>(this);
  try {
    return reinterpret_cast<TPlugPtr>(self->Handle());
  } catch (...) {
    return 0;
  }
}

void TSynthEditorForm::SetHostWindow(TPlugPtr Window) {
  TPluginSupportForm::SetHostWindow(reinterpret_cast<HWND>(Window));
}

RECT TSynthEditorForm::MemoRect() const {
  TRect c = ClientRect();
  return RECT{c.Left, c.Top, c.Right, std::max<LONG>(c.Top, c.Bottom - FMetrics.ScaleI(19))};
}

RECT TSynthEditorForm::SelectorRect() const {
  TRect c = ClientRect();
  return RECT{c.Left, std::max<LONG>(c.Top, c.Bottom - FMetrics.ScaleI(19)),
              std::max<LONG>(c.Left, c.Right - FMetrics.ScaleI(23)), c.Bottom};
}

RECT TSynthEditorForm::ButtonRect() const {
  RECT s = SelectorRect();
  return RECT{s.right, s.top, ClientRect().Right, s.bottom};
}

void TSynthEditorForm::SetMemoText(const std::u16string& Text) {
  FText = Text;
  Invalidate();
}

void TSynthEditorForm::SetSelectorPosition(int32_t Position) {
  FPosition = Position;
  Invalidate();
}

void TSynthEditorForm::SetEditingDown(bool Down) {
  FDown = Down;
  EnableBtnClick();
}

void TSynthEditorForm::EnableBtnClick() {
  FReadOnly = !FDown;
  if (FDown && Showing()) SetFocus();
  Invalidate();
}

void TSynthEditorForm::SelBarChange(int32_t Position) {
  FPosition = Position;
  if (!FPlug) return;
  FPlug->HostParamChanged(0, Position);
  FPlug->HandleParam(0, Position, 0x15);
  Invalidate();
}

void TSynthEditorForm::Hover(POINT P) {
  RECT s = SelectorRect(), b = ButtonRect();
  std::u16string hint = PtInRect(&s, P) ? FSelectorHint : PtInRect(&b, P) ? FButtonHint : u"";
  // The application's hint: a change raises its hint event, which the framework passes on. The
  // form's own hint follows the part under the pointer, so the hint tracker reads the same.
  SetHint(hint);
  Application()->SetMouseControl(this);
  Application()->SetHint(hint);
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
  if (!HandleAllocated() || !Record.Pixels) return false;
  TRect cr = ClientRect();
  RECT c{0, 0, cr.Width(), cr.Height()};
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

void TSynthEditorForm::Paint() {
  // The canvas carries the device context of the surface being composed.
  TRect c = ClientRect();
  if (HDC dc = Canvas() ? Canvas()->Handle() : nullptr) PaintTo(dc, c.Width(), c.Height());
}

bool TSynthEditorForm::FormWheel(TMessage& M) {
  int delta = static_cast<short>(M.WParamHi());
  POINT p{M.LParamLoS(), M.LParamHiS()};
  if (HandleAllocated()) ::ScreenToClient(HandleValue(), &p);
  RECT s = SelectorRect();
  if (!PtInRect(&s, p)) return false;
  // Whole notches turn pages; the remainder waits for the next turn.
  FWheelRest += delta;
  int steps = FWheelRest / WHEEL_DELTA;
  FWheelRest -= steps * WHEEL_DELTA;
  if (steps) SelBarChange(((FPosition - 1 + steps) % 100 + 100) % 100 + 1);
  M.Result = 1;
  return true;
}

void TSynthEditorForm::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      M.Result = DLGC_WANTALLKEYS | DLGC_WANTCHARS;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{M.LParamLoS(), M.LParamHiS()};
      RECT s = SelectorRect(), b = ButtonRect();
      if (HandleAllocated()) ::SetFocus(HandleValue());
      if (PtInRect(&s, p)) {
        // Endless selector: the left half goes back, the right half forward.
        int32_t step = p.x < (s.left + s.right) / 2 ? -1 : 1;
        SelBarChange((FPosition - 1 + step + 100) % 100 + 1);
      } else if (PtInRect(&b, p)) {
        FDown = !FDown;
        EnableBtnClick();
      }
      return;
    }
    case WM_MOUSEMOVE:
      TPluginSupportForm::WndProc(M);
      Hover(POINT{M.LParamLoS(), M.LParamHiS()});
      return;
    case WM_CHAR: {
      if (FReadOnly) return;
      char16_t c = static_cast<char16_t>(M.WParam);
      if (c == 8) {
        if (!FText.empty()) {
          bool pair = FText.size() >= 2 && (FText.back() & 0xFC00) == 0xDC00 &&
                      (FText[FText.size() - 2] & 0xFC00) == 0xD800;
          FText.resize(FText.size() - (pair ? 2 : 1));
        }
      } else if (c == '\r' || c == '\t' || c >= 32) {
        FText.push_back(c);
      }
      Invalidate();
      return;
    }
    default:
      TPluginSupportForm::WndProc(M);
  }
}

}  // namespace rz
