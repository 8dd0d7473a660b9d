/*
 * Draws through GDI from the plain pen, brush and font descriptions. A drawing call asks Handle
 * for a device context, which calls CreateHandle when none is attached, and then makes the GDI
 * objects it needs. Pens and brushes are deleted again after the call, while the font handle stays
 * cached in its TFont. Without a device context, drawing does nothing and measuring gives zeros. A
 * control canvas keeps its window DC attached between calls until FreeHandle, so selected objects
 * must be put back before the DC is changed or released.
 */
#include <windows.h>

#include "classlib/Controls.h"
#include "classlib/Graphics.h"

namespace rz {

namespace {
// wchar_t is 16 bits wide on Windows, so UTF-16 text passes unconverted. The pointer is good only
// while the string lives unchanged.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
}  // namespace

TColor ColorToRGB(TColor C) {
  // System colours have the top bit set and so are negative; the low byte is the platform's index.
  // clBtnFace is 0xFF00000F and asks for index 15.
  if (C < 0) return static_cast<TColor>(GetSysColor(C & 0xFF));
  if (C == clNone || C == clDefault) return 0;
  return C;
}

TFont::~TFont() { FreeHandle(); }

void TFont::FreeHandle() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
}

HFONT TFont::Handle() {
  if (!FHandle) {
    LOGFONTW lf{};
    lf.lfHeight = FHeight;
    lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (FStyle & fsItalic) ? 1 : 0;
    lf.lfUnderline = (FStyle & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (FStyle & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    // At most 31 characters are copied into the 32 of lfFaceName; the zeroed structure supplies
    // the terminator.
    std::u16string n = FName.substr(0, LF_FACESIZE - 1);
    std::copy(n.begin(), n.end(), reinterpret_cast<char16_t*>(lf.lfFaceName));
    FHandle = CreateFontIndirectW(&lf);
  }
  return FHandle;
}

// --- TCanvas

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() {
  // GDI does not delete an object that is still selected into a device context, so the old ones go
  // back first.
  DeselectObjects();
  if (FPen_) DeleteObject(FPen_);
  if (FBrush_) DeleteObject(FBrush_);
}

HDC TCanvas::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TCanvas::SetHandle(HDC DC) {
  if (FHandle == DC) return;
  // The saved objects belong to the old device context and must go back into it before FHandle
  // changes.
  DeselectObjects();
  FHandle = DC;
}

// A null saved handle means nothing was selected in that slot. Clearing all three afterwards lets
// a repeated call do nothing.
void TCanvas::DeselectObjects() {
  if (!FHandle) return;
  if (FOldFont) SelectObject(FHandle, FOldFont);
  if (FOldPen) SelectObject(FHandle, FOldPen);
  if (FOldBrush) SelectObject(FHandle, FOldBrush);
  FOldFont = nullptr;
  FOldPen = nullptr;
  FOldBrush = nullptr;
}

void TCanvas::FreeUnusedResources() {
  DeselectObjects();
  if (FPen_) { DeleteObject(FPen_); FPen_ = nullptr; }
  if (FBrush_) { DeleteObject(FBrush_); FBrush_ = nullptr; }
}

// Selects the requested objects and keeps the ones they replaced, for DeselectObjects to put back.
// Callers must test FHandle afterwards, because it stays null when no device context could be had.
void TCanvas::Prepare(bool NeedPen, bool NeedBrush, bool NeedFont) {
  HDC dc = Handle();
  if (!dc) return;
  // Made fresh each time: the descriptions may have changed since the last call.
  DeselectObjects();
  if (FPen_) { DeleteObject(FPen_); FPen_ = nullptr; }
  if (FBrush_) { DeleteObject(FBrush_); FBrush_ = nullptr; }
  if (NeedPen) {
    int style = FPen.Style == psClear ? PS_NULL : FPen.Style == psDash ? PS_DASH : FPen.Style == psDot ? PS_DOT : PS_SOLID;
    FPen_ = CreatePen(style, FPen.Width, static_cast<COLORREF>(ColorToRGB(FPen.Color)));
    FOldPen = static_cast<HPEN>(SelectObject(dc, FPen_));
  }
  if (NeedBrush) {
    FBrush_ = FBrush.Style == bsClear ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                      : CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(FBrush.Color)));
    if (FBrush.Style == bsClear) {
      FOldBrush = static_cast<HBRUSH>(SelectObject(dc, FBrush_));
      FBrush_ = nullptr;  // stock objects are not ours to delete
    } else {
      FOldBrush = static_cast<HBRUSH>(SelectObject(dc, FBrush_));
    }
  }
  if (NeedFont) {
    FOldFont = static_cast<HFONT>(SelectObject(dc, FFont.Handle()));
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(FFont.Color())));
    // Text takes its background from the brush: a clear brush keeps what lies underneath, a solid
    // one fills behind the characters.
    SetBkMode(dc, FBrush.Style == bsClear ? TRANSPARENT : OPAQUE);
    SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(FBrush.Color)));
  }
}

void TCanvas::FillRect(const TRect& R) {
  HDC dc = Handle();
  if (!dc || FBrush.Style == bsClear) return;
  // The brush is handed straight to the platform call and never selected, so Prepare is not needed
  // and it can be deleted at once.
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(FBrush.Color)));
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  ::FillRect(dc, &r, b);
  DeleteObject(b);
}

void TCanvas::FrameRect(const TRect& R) {
  HDC dc = Handle();
  if (!dc) return;
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(FBrush.Color)));
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  ::FrameRect(dc, &r, b);
  DeleteObject(b);
}

void TCanvas::Rectangle(const TRect& R) {
  Prepare(true, true, false);
  if (FHandle) ::Rectangle(FHandle, R.Left, R.Top, R.Right, R.Bottom);
  FreeUnusedResources();
}

void TCanvas::MoveTo(int X, int Y) {
  if (HDC dc = Handle()) MoveToEx(dc, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y) {
  // The line starts at the current position, which the device context itself keeps from the last
  // MoveTo or LineTo.
  Prepare(true, false, false);
  if (FHandle) ::LineTo(FHandle, X, Y);
  FreeUnusedResources();
}

void TCanvas::TextAt(int X, int Y, const std::u16string& Text) {
  Prepare(false, false, true);
  if (FHandle) TextOutW(FHandle, X, Y, W(Text), static_cast<int>(Text.size()));
  // The font is deselected but not deleted: TFont owns the handle and must be able to delete it
  // later, when no device context holds it.
  DeselectObjects();
}

TPoint TCanvas::TextExtent(const std::u16string& Text) {
  Prepare(false, false, true);
  SIZE s{0, 0};
  if (FHandle) GetTextExtentPoint32W(FHandle, W(Text), static_cast<int>(Text.size()), &s);
  DeselectObjects();
  return TPoint{s.cx, s.cy};
}

TColor TCanvas::Pixel(int X, int Y) {
  HDC dc = Handle();
  return dc ? static_cast<TColor>(GetPixel(dc, X, Y)) : 0;
}

TRect TCanvas::ClipRect() {
  RECT r{0, 0, 0, 0};
  if (HDC dc = Handle()) GetClipBox(dc, &r);
  return TRect{r.left, r.top, r.right, r.bottom};
}

// --- TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* C) {
  if (FControl == C) return;
  // The DC carries the old control's window, origin and clipping, so the next drawing call has to
  // get a new one.
  FreeHandle();
  FControl = C;
}

void TControlCanvas::FreeHandle() {
  if (!FOwnDC) return;
  HDC dc = FOwnDC;
  // Detaching comes first because it puts the old objects back, which needs a DC that has not been
  // released yet.
  SetHandle(nullptr);
  ReleaseDC(FOwnWnd, dc);
  FOwnDC = nullptr;
  FOwnWnd = nullptr;
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  HWND wnd = nullptr;
  TPoint off{0, 0};
  if (auto* w = dynamic_cast<TWinControl*>(FControl)) {
    // Drawing does not create a window. Without one FHandle stays null, and the next drawing call
    // tries again.
    wnd = w->HandleAllocated() ? w->HandleValue() : nullptr;
  } else if (FControl->Parent() && FControl->Parent()->HandleAllocated()) {
    wnd = FControl->Parent()->HandleValue();
    off = TPoint{FControl->Left(), FControl->Top()};
  }
  if (!wnd) return;
  HDC dc = GetDCEx(wnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  if (!dc) return;
  // The origin moves before clipping because IntersectClipRect takes logical coordinates. A
  // windowless control at (40, 10) sized 100 by 20 is thus clipped to 40..140 by 10..30 in its
  // parent's window.
  SetViewportOrgEx(dc, off.X, off.Y, nullptr);
  IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
  FOwnDC = dc;
  FOwnWnd = wnd;
  FHandle = dc;
}

}  // namespace rz
