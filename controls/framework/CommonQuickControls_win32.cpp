// The selector and bordered bases, and relative dragging on Windows: the pointer hidden with
// ShowCursor, read and moved in physical coordinates when the platform offers them (looked up
// at run time), monitors and the pointer clip rectangle.
#include <windows.h>

#include "classlib/Controls.h"
#include "classlib/Graphics.h"
#include "classlib/TypInfo.h"
#include "controls/framework/CommonQuickControls.h"

#include <algorithm>

namespace rz {

namespace {

using TPointCall = BOOL(WINAPI*)(POINT*);
using TSetPointCall = BOOL(WINAPI*)(int, int);
using TWindowPointCall = BOOL(WINAPI*)(HWND, POINT*);

// Pointer functions looked up by name, so the program still loads on a Windows that lacks them. A
// null member means not offered, and the callers then fall back or answer false.
struct TPointerApi {
  TPointCall GetPhysical = nullptr;
  TSetPointCall SetPhysical = nullptr;
  TWindowPointCall ToPhysical = nullptr;
  TPointerApi() {
    HMODULE u = GetModuleHandleW(L"user32.dll");
    auto get = [u](const char* N) { return u ? reinterpret_cast<void*>(GetProcAddress(u, N)) : nullptr; };
    GetPhysical = reinterpret_cast<TPointCall>(get("GetPhysicalCursorPos"));
    SetPhysical = reinterpret_cast<TSetPointCall>(get("SetPhysicalCursorPos"));
    ToPhysical = reinterpret_cast<TWindowPointCall>(get("LogicalToPhysicalPointForPerMonitorDPI"));
    // The per-monitor function is preferred; the older name is tried only when that one is
    // missing.
    if (!ToPhysical) ToPhysical = reinterpret_cast<TWindowPointCall>(get("LogicalToPhysicalPoint"));
  }
};
const TPointerApi& Api() {
  static TPointerApi a;
  return a;
}

// The window a control's coordinates belong to: its top-level window.
HWND TopWindow(TComponent* C) {
  auto* c = dynamic_cast<TControl*>(C);
  TWinControl* w = c ? dynamic_cast<TWinControl*>(c) : nullptr;
  // A windowless control has no handle, so its parent's window stands in. Without an allocated
  // window the answer is null and the drag point stays unconverted.
  if (!w && c) w = c->Parent();
  if (!w || !w->HandleAllocated()) return nullptr;
  HWND h = w->HandleValue();
  HWND root = GetAncestor(h, GA_ROOT);
  return root ? root : h;
}

class TWinDragPlatform final : public TDragPlatform {
 public:
  bool LogicalToPhysical(TComponent* Control, TPoint& P) override {
    HWND w = TopWindow(Control);
    if (!w || !Api().ToPhysical) return false;
    POINT pt{P.X, P.Y};
    if (!Api().ToPhysical(w, &pt)) return false;
    // P is written only on success, which lets BeginRelativeDrag ignore the result and go on with
    // the point it had.
    P = TPoint{pt.x, pt.y};
    return true;
  }
  bool ShowPointer(bool Show) override {
    // ShowCursor keeps a display count rather than a state, so each hide needs exactly one show.
    // gPointerHidden in the drag code keeps the two paired.
    ShowCursor(Show ? TRUE : FALSE);
    return true;
  }
  bool GetPointer(TPoint& P) override {
    POINT pt;
    const BOOL ok = Api().GetPhysical ? Api().GetPhysical(&pt) : GetCursorPos(&pt);
    if (!ok) return false;
    P = TPoint{pt.x, pt.y};
    return true;
  }
  bool SetPointer(TPoint P) override {
    return (Api().SetPhysical ? Api().SetPhysical(P.X, P.Y) : SetCursorPos(P.X, P.Y)) != FALSE;
  }
  bool MonitorBounds(TPoint P, TRect& R) override {
    // A point on no monitor gives null here, not the nearest monitor, so the drag falls back to
    // the pointer clip.
    HMONITOR m = MonitorFromPoint(POINT{P.X, P.Y}, MONITOR_DEFAULTTONULL);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!m || !GetMonitorInfoW(m, &mi)) return false;
    R = TRect{mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
    return true;
  }
  bool PointerClip(TRect& R) override {
    RECT r;
    if (!GetClipCursor(&r)) return false;
    R = TRect{r.left, r.top, r.right, r.bottom};
    return true;
  }
};

}  // namespace

TDragPlatform& PlatformDragDefault() {
  static TWinDragPlatform p;
  return p;
}

// ---------------------------------------------------------------- TCustomSelector

RZ_IMPLEMENT_CLASS(TCustomSelector, TQuickGraphicControl) {
  B.Enum("HighVisibility", &TCustomSelector::HighVisibility, &TCustomSelector::SetHighVisibility,
         {"HV_Off", "HV_Always", "HV_OnDown"})
      .Default(HV_OnDown);
}

TCustomSelector::TCustomSelector(TComponent* AOwner) : TQuickGraphicControl(AOwner) {}

void TCustomSelector::SetPendingValue(int32_t V) { FPendingValue = V; }

int32_t TCustomSelector::SetRangeBound(bool IsMax, int32_t V) {
  if (IsMax)
    FMaxValue = V;
  else
    FMinValue = V;
  // Computed in 64 bits because the difference can overflow: 2147483647 - (-1) is 2147483648, and
  // the answer is clamped to 2147483647. A range of 0 to 4 gives an FInvRange of 0.25; a reversed
  // one gives 0, like an empty one.
  const int64_t d = int64_t(FMaxValue) - FMinValue;
  FInvRange = d > 0 ? 1.0 / double(d) : 0.0;
  return int32_t(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

void TCustomSelector::SetHighVisibility(THighVisibilityMode V) { FHighVisibility = V; }

void TCustomSelector::ApplyPendingValue() {
  if (FPendingValue == kNoPendingValue) return;
  // The notification can run a handler that destroys this control, so OnChange is touched only
  // while the guard says it is alive.
  TDestroyGuard g(this);
  SetValue(FPendingValue, true);
  if (g.Alive() && OnChange) OnChange(this);
}

// ---------------------------------------------------------------- TQuickBorderedControl

int32_t BorderWidthOf(TQuickBorderStyle Style) {
  // Both tests rest on the order of the enumerators, so a new style must be placed inside the
  // range that has its width. A style outside both ranges gets 0.
  if (Style >= bsDouble && Style <= bsOpaqueDoubleAlt) return 2;
  if (Style >= bsRounded && Style <= bsRoomSingle) return 1;
  return 0;
}

RZ_IMPLEMENT_CLASS(TQuickBorderedControl, TExtraQuickCustomControl) {
  B.Enum("BorderStyle", &TQuickBorderedControl::BorderStyle, &TQuickBorderedControl::SetBorderStyle,
         {"bsNone", "bsUnknown", "bsRaised", "bsRounded", "bsBlack", "bsSingle", "bsFlatSingle", "bsOpaqueSingle",
          "bsMiterSingle", "bsOpaqueMiterSingle", "bsColorSingle", "bsColorMiterSingle", "bsRoomSingle", "bsDouble",
          "bsFlatDouble", "bsOpaqueDouble", "bsMiterDouble", "bsColorDouble", "bsOutlineDouble", "bsOpaqueDoubleAlt"})
      .Default(qbs::bsNone);
  B.Prop("BevelDepth", &TQuickBorderedControl::BevelDepth, &TQuickBorderedControl::SetBevelDepth).Default(86);
}

TQuickBorderedControl::TQuickBorderedControl(TComponent* AOwner) : TExtraQuickCustomControl(AOwner) {
  FBevelColors = MakeBevelColors(uint32_t(ColorToRGB(GetBackColor())), float(FBevelDepth));
}

bool TQuickBorderedControl::Composed() const {
  // The walk starts at the parent: a control that is itself a paint root but has none above it
  // still counts as not composed and keeps its window frame.
  for (TWinControl* p = Parent(); p; p = p->Parent())
    if (GetPaintFlags(p) & qcPaintRoot) return true;
  return false;
}

void TQuickBorderedControl::SetBorderStyle(TQuickBorderStyle S) {
  if (S == FBorderStyle) return;
  FBorderStyle = S;
  if (!Composed() && HandleAllocated())
    RecreateWnd();  // the frame width is fixed when the window is made
  else
    Invalidate();
}

void TQuickBorderedControl::SetBevelDepth(int32_t D) {
  // There is no early exit for an equal depth, because WndProc passes the current depth again to
  // rebuild the colours after the back colour has changed.
  FBevelDepth = D;
  FBevelColors = MakeBevelColors(uint32_t(ColorToRGB(GetBackColor())), float(D));
  Invalidate();
}

void TQuickBorderedControl::GetInnerRect(TRect& R) { R = ClientRect(); }

// Draws the border over the whole window rectangle on a window device context, with clipping that
// keeps the client area untouched.
void TQuickBorderedControl::NCPaint(TMessage& Message) {
  HWND w = HandleValue();
  HDC dc = GetWindowDC(w);
  if (!dc) return;
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  POINT o{0, 0};
  ::ClientToScreen(w, &o);
  // The client rectangle in window coordinates.
  OffsetRect(&cr, o.x - wr.left, o.y - wr.top);
  const int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
  bool paint = true;
  const HRGN update = reinterpret_cast<HRGN>(Message.WParam);
  // A WParam of 1 stands for the whole frame; any other non-zero value is the handle of the update
  // region.
  if (Message.WParam != 1 && update) {
    // Only where the update region lies outside the client area.
    HRGN frame = CreateRectRgn(0, 0, ww, wh);
    HRGN client = CreateRectRgnIndirect(&cr);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(frame, frame, client, RGN_DIFF);
    HRGN upd = CreateRectRgn(0, 0, 0, 0);
    // Works on a copy, so that the region that came with the message is not shifted.
    CombineRgn(upd, update, nullptr, RGN_COPY);
    OffsetRgn(upd, -wr.left, -wr.top);  // the region comes in screen coordinates
    // Both an empty result and a failed call compare as not greater than NULLREGION, and then
    // nothing is drawn.
    paint = CombineRgn(part, frame, upd, RGN_AND) > NULLREGION;
    if (paint) SelectClipRgn(dc, part);
    // The device context holds its own copy of the clip region, so part can be deleted before the
    // drawing.
    DeleteObject(frame), DeleteObject(client), DeleteObject(part), DeleteObject(upd);
  } else {
    ExcludeClipRect(dc, cr.left, cr.top, cr.right, cr.bottom);
  }
  if (paint) DrawBorderOnDC(FBorderStyle, dc, TRect{0, 0, ww, wh}, FBevelColors);
  ReleaseDC(w, dc);
}

// Handles the frame messages itself only while the control is not composed; in a paint root they
// go to the base class.
void TQuickBorderedControl::WndProc(TMessage& Message) {
  if (!Composed()) {
    switch (Message.Msg) {
      case WM_NCCALCSIZE: {
        // Both forms of this message have the proposed window rectangle first, so one cast serves
        // both. Shrinking it by the border leaves the client area: 200 by 100 with a width of 2
        // becomes 196 by 96.
        auto* r = reinterpret_cast<RECT*>(Message.LParam);
        const int32_t b = BorderWidthOf(FBorderStyle);
        if (r) InflateRect(r, -b, -b);
        Message.Result = 0;
        return;
      }
      case WM_NCHITTEST:
        Message.Result = HTCLIENT;  // the frame takes mouse input like the client
        return;
      case WM_NCPAINT:
        if (FBorderStyle != qbs::bsNone && HandleAllocated()) NCPaint(Message);
        Message.Result = 0;
        return;
      default:
        break;
    }
  }
  if (Message.Msg == CM_PARENTCOLORCHANGED) {
    TDestroyGuard g(this);
    // The base class goes first, so that the bevel colours are then made from the back colour it
    // leaves. Its handlers may destroy the control, hence the guard.
    TExtraQuickCustomControl::WndProc(Message);
    if (g.Alive()) SetBevelDepth(FBevelDepth);
    return;
  }
  TExtraQuickCustomControl::WndProc(Message);
}

}  // namespace rz
