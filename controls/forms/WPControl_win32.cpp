/*
 * Runs a borderless Win32 form that draws its own frame, plus a subclass that can live inside a
 * foreign host window. FGeom holds the border widths, size limits and restore size, and the window
 * messages are answered from it: client area, hit testing, size limits and position changes.
 * Whenever the active border changes, SelectNCBorder must run first, and FClientOffset must then
 * follow NCBorder if the frame lies inside the client area. Moves and sizes pass through
 * WindowPosChanging and Sizing, which may rewrite the proposed rectangle before Windows applies
 * it. Handlers that can run user code hold a TDestroyGuard and touch no member once the form is
 * gone.
 */
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "controls/forms/WPControl.h"
#include "controls/framework/TouchGestures.h"
#include "controls/framework/TouchHitTest.h"
#include "controls/framework/TouchTools.h"

namespace rz {

// WindowPosChanging reads these: gNoKeepOnScreen overrides the other two, which switch the
// clamping of child forms and of desktop forms separately.
bool gKeepChildFormsInside = true, gKeepFormsOnDesktop = true, gNoKeepOnScreen = false;
bool gAllowGlass = true;

namespace {

// Metrics() returns a reference, so the fallback has to outlive the call; a local static does, and
// it is built on first use.
const TDispMetrics& DefaultFormMetrics() {
  static const TDispMetrics m;
  return m;
}

// Window styles that follow the paint options.
void ApplyStyles(HWND W, int32_t Flags) {
  // Both styles are compared before writing, because SetWindowLongPtrW sends style-change messages
  // even when the value stays the same.
  LONG_PTR ex = GetWindowLongPtrW(W, GWL_EXSTYLE);
  LONG_PTR nex = (Flags & qcSolid) ? (ex & ~LONG_PTR(WS_EX_TRANSPARENT)) : (ex | WS_EX_TRANSPARENT);
  if (nex != ex) SetWindowLongPtrW(W, GWL_EXSTYLE, nex);
  LONG_PTR st = GetWindowLongPtrW(W, GWL_STYLE);
  // A paint root draws the area under its children too, so it must not have them clipped out.
  LONG_PTR nst = (Flags & qcPaintRoot) ? (st & ~LONG_PTR(WS_CLIPCHILDREN)) : (st | WS_CLIPCHILDREN);
  if (nst != st) SetWindowLongPtrW(W, GWL_STYLE, nst);
}

TRect ToRect(const RECT& R) { return TRect{R.left, R.top, R.right, R.bottom}; }
RECT ToRECT(const TRect& R) { return RECT{R.Left, R.Top, R.Right, R.Bottom}; }

// Falls back to the primary monitor's work area when the nearest monitor can't be queried.
TRect WorkAreaOf(HWND W) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  HMONITOR m = MonitorFromWindow(W, MONITOR_DEFAULTTONEAREST);
  if (m && GetMonitorInfoW(m, &mi)) return ToRect(mi.rcWork);
  RECT r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return ToRect(r);
}

// Grows the rectangle behind P to the bounding box of the work areas: 0..1920 and 1920..3840 side
// by side give 0..3840.
BOOL CALLBACK AddWorkArea(HMONITOR M, HDC, LPRECT, LPARAM P) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(M, &mi)) {
    auto* u = reinterpret_cast<TRect*>(P);
    // An empty rectangle means no monitor has been added yet. Taking the minimum with its zeros
    // would pull the box to the origin even if no monitor lies there.
    if (RectIsEmpty(*u)) {
      *u = ToRect(mi.rcWork);
    } else {
      u->Left = std::min<int32_t>(u->Left, mi.rcWork.left);
      u->Top = std::min<int32_t>(u->Top, mi.rcWork.top);
      u->Right = std::max<int32_t>(u->Right, mi.rcWork.right);
      u->Bottom = std::max<int32_t>(u->Bottom, mi.rcWork.bottom);
    }
  }
  // TRUE keeps the enumeration going, even after a monitor that could not be queried.
  return TRUE;
}

}  // namespace

// --- TCustomWPForm

RZ_IMPLEMENT_CLASS(TCustomWPForm, TCustomForm) {
  B.Set("Options", &TCustomWPForm::Options, &TCustomWPForm::SetOptions,
        {"wpPlainBackground", "wpNoFlickerSizing", "wpWheelOnCapture", "wpSnapChildren", "wpNoBorderAnimOnShow",
         "wpNoFocusAnim", "wpNoGlass", "wpNoBlur", "wpNoMaximizedBorder", "wpSnapHResize", "wpSnapVResize",
         "wpMovable", "wpNoMoveFromClient"})
      .Default(wpPlainBackground | wpMovable);
}

TCustomWPForm::TCustomWPForm(TComponent* AOwner) : TCustomForm(AOwner) {
  auto canvas = std::make_unique<TQuickControlCanvasEx>(this);
  // Set while the local pointer still owns the canvas; after the move below it is null.
  canvas->PaintFlags = qcSolid;
  SetCanvas(std::move(canvas));
  // The form composes itself and every quick control on it into one surface.
  SetPaintRoot(this, true);
  SetSnapBuffer(8);
  // The snap distance is held twice, in the form's property and in the geometry. GetSnapTargets
  // and ChangeScale copy it across again before using it.
  FGeom.SnapBuffer = 8;
  Touch()->SetInteractiveGestures(igPressAndTap);
  Touch()->SetInteractiveGestureOptions(igoParentPassthrough);
}

// Called here because virtual calls still reach this class's overrides; once this body ends they
// no longer do. A TPluginSupportForm calls it in its own destructor first, so it runs a second
// time here.
TCustomWPForm::~TCustomWPForm() { RunDestruction(); }

// Computed on the first call and reused afterwards. If the enumeration yields nothing, the primary
// screen's size stands in.
TRect TCustomWPForm::DesktopArea() {
  static TRect desk = [] {
    TRect u{};
    EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&u));
    if (RectIsEmpty(u)) u = TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return u;
  }();
  return desk;
}

const TDispMetrics& TCustomWPForm::Metrics() const {
  const TDispMetrics* m = rz::Metrics(this);
  return m ? *m : DefaultFormMetrics();
}

void TCustomWPForm::SetMetrics(TDispMetrics* M) { rz::SetMetrics(this, M); }

int32_t TCustomWPForm::PaintFlags() const { return GetPaintFlags(this); }

// Null when the form has no quick canvas, and the canvas may have no DIB, so callers test the
// result.
TDIB* TCustomWPForm::Surface() const {
  TQuickControlCanvasEx* c = QuickCanvas(this);
  return c ? c->DIB : nullptr;
}

void TCustomWPForm::SetMinMax(const TRect& V) { FGeom.SetMinMax(V, Metrics().ScaleI(8192)); }

void TCustomWPForm::SelectNCBorder() { FGeom.SelectNCBorder(); }

// SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although neither size nor position changes;
// without it the client area would keep the old border.
void TCustomWPForm::FrameChanged() {
  if (FHandle)
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Realign();
  Invalidate();
}

void TCustomWPForm::SetWindowBorder(const TRect& V) {
  if (V == FGeom.WindowBorder) return;
  if (FHandle && IsZoomed(FHandle)) {
    // The window fills its area; the size it returns to moves instead.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(FHandle, &wp);
    // While maximized, FGeom has its border switched off. A copy with the border on works out the
    // restored rectangle, and the live geometry takes just the new width.
    TWPFrameGeometry g = FGeom;
    g.BorderActive = true;
    g.SelectNCBorder();
    wp.rcNormalPosition = ToRECT(g.SetWindowBorder(V, ToRect(wp.rcNormalPosition)));
    FGeom.WindowBorder = V;
    SelectNCBorder();
    SetWindowPlacement(FHandle, &wp);
  } else {
    // Needs the old border and the current bounds together, so it runs before SelectNCBorder picks
    // the new widths.
    TRect r = FGeom.SetWindowBorder(V, BoundsRect());
    SelectNCBorder();
    if (FrameInClient()) FClientOffset = TPoint{FGeom.NCBorder.Left, FGeom.NCBorder.Top};
    SetBoundsRect(r);
  }
  FrameChanged();
}

bool TCustomWPForm::Captionized() const {
  TRect c = ClientRect();
  // The geometry judges the height without the frame: a client height of 30 with 4 pixel strips
  // inside it counts as 22.
  int32_t h = c.Height() - (FrameInClient() ? FGeom.NCBorder.Top + FGeom.NCBorder.Bottom : 0);
  return FGeom.Captionized(h);
}

void TCustomWPForm::SetCaptionized(bool V) {
  if (V == Captionized()) return;
  // Collapsing works on the normal size, so a maximized form is restored before its client
  // rectangle is read.
  if (Maximized()) SetMaximized(false);
  const int32_t bw = FrameInClient() ? FGeom.NCBorder.Left + FGeom.NCBorder.Right : 0;
  const int32_t bh = FrameInClient() ? FGeom.NCBorder.Top + FGeom.NCBorder.Bottom : 0;
  TRect c = ClientRect();
  TPoint s = FGeom.CaptionizedClientSize(V, TPoint{c.Width() - bw, c.Height() - bh});
  // SetClientSize leads to WM_WINDOWPOSCHANGED, which records the current size as RestoreSize.
  // Saving it here and putting it back keeps the size the geometry chose.
  TPoint keep = FGeom.RestoreSize;
  SetClientSize(s.X + bw, s.Y + bh);
  FGeom.RestoreSize = keep;
}

bool TCustomWPForm::Maximized() const {
  return FHandle ? IsZoomed(FHandle) != FALSE : WindowState() == wsMaximized;
}

void TCustomWPForm::SetMaximized(bool V) {
  if (V == Maximized()) return;
  // The intermediate sizes of the state change must not overwrite the remembered restore size, so
  // it is put back at the end.
  TPoint keep = FGeom.RestoreSize;
  HWND parent = FParent && FParent->HandleAllocated() ? FParent->HandleValue() : nullptr;
  bool freeze = parent && Showing();
  // The parent stays unpainted while the form changes state. The matching TRUE below must follow,
  // and the redraw after it repaints what was suppressed meanwhile.
  if (freeze) SendMessageW(parent, WM_SETREDRAW, FALSE, 0);
  SetWindowState(V ? wsMaximized : wsNormal);
  if (freeze) {
    SendMessageW(parent, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
  }
  FGeom.RestoreSize = keep;
}

void TCustomWPForm::SetPaintFlags(int32_t Flags) {
  rz::SetPaintFlags(this, Flags);
  UpdateWindowStyles();
}

void TCustomWPForm::UpdateWindowStyles() {
  if (FHandle) ApplyStyles(FHandle, PaintFlags());
}

// FNoActivate is set first because CreateParams, SetZOrder and the CM_VISIBLECHANGED case read it.
// It is not reset here, so later shows go without activation too.
void TCustomWPForm::ShowNoActivate() {
  FNoActivate = true;
  SetVisible(true);
}

void TCustomWPForm::CreateParams(TCreateParams& P) {
  TCustomForm::CreateParams(P);
  // The frame is ours: no platform caption or sizing border, whatever the border style says.
  P.Style &= ~static_cast<uint32_t>(WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME);
  P.ExStyle &= ~static_cast<uint32_t>(WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
  // A top-level form keeps the system menu and the minimize and maximize styles, though it has no
  // caption to show them in.
  if (!(P.Style & WS_CHILD)) P.Style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  // The same mapping as ApplyStyles, applied before the window exists; UpdateWindowStyles keeps it
  // current afterwards.
  if (PaintFlags() & qcPaintRoot) P.Style &= ~static_cast<uint32_t>(WS_CLIPCHILDREN);
  if (!(PaintFlags() & qcSolid)) P.ExStyle |= WS_EX_TRANSPARENT;
  if (FNoActivate && !(P.Style & WS_CHILD)) P.ExStyle |= WS_EX_NOACTIVATE;
}

void TCustomWPForm::CreateWnd() {
  TCustomForm::CreateWnd();
  UpdateWindowStyles();
  RegisterTouchHitTesting(FHandle);
  if (FrameInClient()) FClientOffset = TPoint{FGeom.NCBorder.Left, FGeom.NCBorder.Top};
}

TRect TCustomWPForm::ClientRect() const {
  if (FHandle) return TWinControl::ClientRect();
  if (FrameInClient()) return TRect{0, 0, FWidth, FHeight};
  // Without a window the client size is derived from the stored size: 200 wide with 4 pixel sides
  // gives 192. A form narrower than its border gives 0, not a negative width.
  return TRect{0, 0, std::max(0, FWidth - FGeom.NCBorder.Left - FGeom.NCBorder.Right),
               std::max(0, FHeight - FGeom.NCBorder.Top - FGeom.NCBorder.Bottom)};
}

void TCustomWPForm::AdjustClientRect(TRect& R) {
  TCustomForm::AdjustClientRect(R);
  // With the frame outside the client area WM_NCCALCSIZE has already taken the border off; doing
  // it here as well would count it twice.
  if (!FrameInClient()) return;
  R.Left += FGeom.NCBorder.Left;
  R.Top += FGeom.NCBorder.Top;
  R.Right -= FGeom.NCBorder.Right;
  R.Bottom -= FGeom.NCBorder.Bottom;
  if (R.Right < R.Left) R.Right = R.Left;
  if (R.Bottom < R.Top) R.Bottom = R.Top;
}

void TCustomWPForm::SetZOrder(bool TopMost) {
  if (IsChildForm() || !FHandle) {
    TCustomForm::SetZOrder(TopMost);
    return;
  }
  UINT f = SWP_NOMOVE | SWP_NOSIZE | (FNoActivate ? SWP_NOACTIVATE : 0);
  SetWindowPos(FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, f);
}

void TCustomWPForm::ChangeScale(int32_t M, int32_t D) {
  // Equal factors change nothing, and a zero divisor can't be scaled by.
  if (M == D || D == 0) return;
  TCustomForm::ChangeScale(M, D);
  // ScaleBy works on the geometry's copy of the snap distance, so the property is copied in before
  // it and back out after it.
  FGeom.SnapBuffer = SnapBuffer();
  TRect target = FGeom.ScaleBy(M, D, Metrics().ScaleI(8192), BoundsRect());
  SetSnapBuffer(FGeom.SnapBuffer);
  // A maximized window keeps filling its area, so the scaled bounds are not applied; just the
  // frame is recalculated.
  if (FHandle && IsZoomed(FHandle)) {
    FrameChanged();
    return;
  }
  if (FrameInClient()) FClientOffset = TPoint{FGeom.NCBorder.Left, FGeom.NCBorder.Top};
  SetBoundsRect(target);
  FrameChanged();
}

void TCustomWPForm::GetSnapTargets(TSnapTargets& T) {
  T = TSnapTargets{};
  // GetKeyState is negative while a key is down, so holding Alt turns snapping off.
  T.Enabled = ScreenSnap() && GetKeyState(VK_MENU) >= 0;
  if (!T.Enabled) return;
  FGeom.SnapBuffer = SnapBuffer();
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    auto* f = dynamic_cast<TCustomWPForm*>(Screen()->Forms(i));
    // Bounds can be compared only between forms with the same parent and the same host window,
    // since they are relative to it.
    if (!f || f == this || f->Parent() != Parent() || f->ParentWindow() != ParentWindow()) continue;
    if (!f->HandleAllocated() || !IsWindowVisible(f->HandleValue()) || f->Maximized() || !f->ScreenSnap()) continue;
    T.Others.push_back(f->BoundsRect());
  }
  if (FParent) {
    T.Area = FParent->ClientRect();
  } else if (FHandle) {
    T.Area = WorkAreaOf(FHandle);
  } else {
    T.Area = DesktopArea();
  }
  T.HasArea = true;
}

void TCustomWPForm::PaintFormTo(TDIB& S) { PaintControlTo(this, S, 0, 0); }

// Calls TControl's handler directly, past the windowed and form classes, and reports a nonzero
// result as handled.
bool TCustomWPForm::FormWheel(TMessage& Message) {
  TControl::WndProc(Message);
  return Message.Result != 0;
}

void TCustomWPForm::RouteWheel(TMessage& Message) {
  TDestroyGuard g(this);
  // The guard: a windowed child that leaves the wheel unhandled passes it back to us.
  FInWheel = true;
  bool done = RouteMouseWheel(this, Message, true);
  // If a handler freed the form, FInWheel is gone with it and must not be written.
  if (!g.Alive()) return;
  if (!done) {
    // A refused routing may have left a value behind, which FormWheel would mistake for a handled
    // wheel.
    Message.Result = 0;
    FormWheel(Message);
    if (!g.Alive()) return;
  }
  FInWheel = false;
}

void TCustomWPForm::WindowPosChanging(TMessage& Message) {
  auto* p = reinterpret_cast<WINDOWPOS*>(Message.LParam);
  RECT wr{};
  GetWindowRect(FHandle, &wr);
  HWND parent = GetParent(FHandle);
  bool child = (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_CHILD) != 0;
  // A child's WINDOWPOS is relative to its parent, GetWindowRect to the screen. With the parent's
  // client at 100,100 a child at 150,120 becomes 50,20.
  if (child && parent) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&wr), 2);
  // Under SWP_NOMOVE or SWP_NOSIZE the matching fields carry no meaning, so the current rectangle
  // supplies the values.
  int x = (p->flags & SWP_NOMOVE) ? wr.left : p->x;
  int y = (p->flags & SWP_NOMOVE) ? wr.top : p->y;
  int cx = (p->flags & SWP_NOSIZE) ? wr.right - wr.left : p->cx;
  int cy = (p->flags & SWP_NOSIZE) ? wr.bottom - wr.top : p->cy;
  bool iconic = IsIconic(FHandle) != FALSE, zoomed = IsZoomed(FHandle) != FALSE;
  // The inverted flags test is true when at least one of the two bits is clear, that is, when the
  // window really moves or sizes.
  if (!gNoKeepOnScreen && !iconic && !zoomed && (~p->flags & (SWP_NOMOVE | SWP_NOSIZE))) {
    if (IsChildForm()) {
      if (gKeepChildFormsInside && FParent->HandleAllocated()) {
        TRect pc = FParent->ClientRect();
        KeepOnScreenChild(x, y, cx, pc.Width(), pc.Height());
      }
    } else if (!FParentWindow && gKeepFormsOnDesktop) {
      // A form inside a host's window is placed by the host.
      KeepOnScreenDesktop(x, y, cx, DesktopArea());
    }
  }
  bool was = FGeom.BorderActive;
  FGeom.BorderActive = !iconic;
  if (zoomed) {
    TRect a = IsChildForm() && FParent->HandleAllocated() ? FParent->ClientRect() : WorkAreaOf(FHandle);
    // Whatever was proposed, a maximized form takes exactly the parent's client area or the
    // monitor's work area, without a border.
    x = a.Left, y = a.Top, cx = a.Width(), cy = a.Height();
    FGeom.BorderActive = false;
  }
  if (was != FGeom.BorderActive) {
    SelectNCBorder();
    if (FrameInClient()) FClientOffset = TPoint{FGeom.NCBorder.Left, FGeom.NCBorder.Top};
    // Makes Windows recalculate the client area with the new border, and stops it copying old
    // client pixels that would now be shifted.
    p->flags |= SWP_FRAMECHANGED | SWP_NOCOPYBITS;
  }
  if (!iconic) {
    if (x != p->x || y != p->y) {
      // The flag is cleared when the target differs from the current position. If p->x and p->y
      // merely held ignored values, it stays set and no move is caused.
      if (x != wr.left || y != wr.top || !(p->flags & SWP_NOMOVE)) p->flags &= ~SWP_NOMOVE;
      p->x = x, p->y = y;
    }
    if (cx != p->cx || cy != p->cy) {
      if (cx != wr.right - wr.left || cy != wr.bottom - wr.top || !(p->flags & SWP_NOSIZE)) p->flags &= ~SWP_NOSIZE;
      p->cx = cx, p->cy = cy;
    }
  }
  DefaultHandler(Message);
}

void TCustomWPForm::Sizing(TMessage& Message) {
  auto* r = reinterpret_cast<RECT*>(Message.LParam);
  int32_t edge = static_cast<int32_t>(Message.WParam);
  TRect proposed = ToRect(*r);
  if (FInSizeLoop) {
    // Computed from the pointer and the starting rectangle: a sizing loop that accumulates
    // its own edits (Wine's) cannot drift.
    POINT cp;
    GetCursorPos(&cp);
    int32_t dx = cp.x - FSizeStartCursor.X, dy = cp.y - FSizeStartCursor.Y;
    proposed = FSizeStartRect;
    // Moves just the dragged edges: with a starting left of 100 and the pointer 15 further right,
    // left becomes 115 and right stays.
    if (EdgeMovesLeft(edge)) proposed.Left += dx;
    if (EdgeMovesRight(edge)) proposed.Right += dx;
    if (EdgeMovesTop(edge)) proposed.Top += dy;
    if (EdgeMovesBottom(edge)) proposed.Bottom += dy;
  }
  TSnapTargets t;
  GetSnapTargets(t);
  SnapBounds(FGeom, edge, proposed, t);
  TRect now = BoundsRect();
  bool resized = proposed.Width() != now.Width() || proposed.Height() != now.Height();
  if (resized && (FOptions & wpNoFlickerSizing) && IsChildForm() && FParent->HandleAllocated() && !FParentFrozen) {
    // The parent shows nothing of the step until the new size has been processed.
    SendMessageW(FParent->HandleValue(), WM_SETREDRAW, FALSE, 0);
    FParentFrozen = true;
    // Posted, not sent, so it is handled after this sizing step has been applied. FParentFrozen
    // keeps further steps from freezing the parent again before then.
    PostMessageW(FHandle, RZM_WPFORM_SIZED, 0, 0);
  }
  *r = ToRECT(proposed);
  // TRUE tells Windows that the rectangle was edited.
  Message.Result = TRUE;
}

// The touch hit-testing answer: the closest of the frame's four strips (a resizable form with
// a border), or of the whole inner rectangle (a solid touch target), and of the windowless
// touch targets on the form; windowed children answer for themselves.
bool TCustomWPForm::TouchHitTest(TMessage& Message) {
  if (!FHandle) return false;
  std::vector<TRect> rects;
  RECT w;
  GetWindowRect(FHandle, &w);
  const TRect& b = FGeom.NCBorder;
  const TRect in{w.left + b.Left, w.top + b.Top, w.right - b.Right, w.bottom - b.Bottom};
  const bool border = (b.Left | b.Top | b.Right | b.Bottom) != 0;
  const bool resizable = !Maximized() && !(FGeom.FixedWidth() && FGeom.FixedHeight());
  constexpr int32_t target = qcSolid | qcTouchTarget;
  if (resizable && border) {
    // The side strips run the full height and the top and bottom ones the full width, so they
    // overlap in the corners. A side without border gives an empty strip, which is dropped.
    for (const TRect& s : {TRect{w.left, w.top, in.Left, w.bottom}, TRect{in.Right, w.top, w.right, w.bottom},
                           TRect{w.left, w.top, w.right, in.Top}, TRect{w.left, in.Bottom, w.right, w.bottom}})
      if (s.Right > s.Left && s.Bottom > s.Top) rects.push_back(s);
  } else if ((PaintFlags() & target) == target) {
    rects.push_back(in);
  }
  for (TControl* c : FControls) {
    if (dynamic_cast<TWinControl*>(c) || !c->Visible() || !c->Enabled()) continue;
    // Both bits are required; a plain nonzero test would let a control with one of them through.
    if ((GetPaintFlags(c) & target) != target) continue;
    const TPoint o = c->ClientToScreen(TPoint{0, 0});
    const TRect r = c->ClientRect();
    rects.push_back(TRect{o.X + r.Left, o.Y + r.Top, o.X + r.Right, o.Y + r.Bottom});
  }
  return AnswerTouchHitTest(Message, rects);
}

void TCustomWPForm::Unfreeze() {
  if (!FParentFrozen) return;
  // Cleared before the redraw, whose immediate painting could lead back here. It also makes a
  // second call harmless, as when the posted message and WM_DESTROY both arrive.
  FParentFrozen = false;
  if (!FParent || !FParent->HandleAllocated()) return;
  HWND p = FParent->HandleValue();
  SendMessageW(p, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Cases that return have answered the message completely; those that break go on to TCustomForm.
void TCustomWPForm::WndProc(TMessage& Message) {
  TDestroyGuard g(this);
  switch (Message.Msg) {
    case WM_NCCALCSIZE: {
      if (FGeom.BorderActive && !FrameInClient()) {
        // LParam points to a RECT or to NCCALCSIZE_PARAMS, which begins with one, so the cast fits
        // both forms. The rectangle comes in as the window and goes out as the client area.
        auto* r = reinterpret_cast<RECT*>(Message.LParam);
        r->left += FGeom.NCBorder.Left;
        r->top += FGeom.NCBorder.Top;
        r->right -= FGeom.NCBorder.Right;
        r->bottom -= FGeom.NCBorder.Bottom;
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
      }
      Message.Result = 0;
      return;
    }
    case WM_NCHITTEST: {
      if (!(PaintFlags() & qcSolid)) {
        // Sends the mouse on to a window of the same thread lying underneath.
        Message.Result = HTTRANSPARENT;
        return;
      }
      // An aligned form, or one whose border is off, offers no edges to drag.
      if (!FGeom.BorderActive || Align() != alNone) {
        Message.Result = HTCLIENT;
        return;
      }
      RECT wr;
      GetWindowRect(FHandle, &wr);
      // The signed macros matter: screen coordinates are negative on a monitor left of or above
      // the primary one.
      int32_t px = GET_X_LPARAM(Message.LParam) - wr.left, py = GET_Y_LPARAM(Message.LParam) - wr.top;
      Message.Result = FGeom.HitTest(px, py, wr.right - wr.left, wr.bottom - wr.top);
      return;
    }
    case WM_NCPAINT: {
      // The frame strips of a form whose client area lies inside them get its background.
      if (!FrameInClient() && FGeom.BorderActive &&
          (FGeom.NCBorder.Left | FGeom.NCBorder.Top | FGeom.NCBorder.Right | FGeom.NCBorder.Bottom)) {
        HDC dc = GetWindowDC(FHandle);
        if (dc) {
          RECT wr;
          GetWindowRect(FHandle, &wr);
          RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
          RECT inner{FGeom.NCBorder.Left, FGeom.NCBorder.Top, all.right - FGeom.NCBorder.Right,
                     all.bottom - FGeom.NCBorder.Bottom};
          // A window DC starts at the window's own corner. For a 100 by 50 window with 4 pixel
          // strips, 4,4,96,46 is cut out and the fill reaches just the strips.
          ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
          HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(GetBackColor()) & 0xFFFFFF));
          FillRect(dc, &all, b);
          DeleteObject(b);
          ReleaseDC(FHandle, dc);
        }
      }
      Message.Result = 0;
      return;
    }
    case WM_NCACTIVATE:
      // No platform caption to repaint.
      Message.Result = TRUE;
      return;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      // Runs first, so that the limits written below are the ones that remain.
      DefaultHandler(Message);
      TPoint lo = FGeom.MinTrackSize(), hi = FGeom.MaxTrackSize();
      if (!(FGeom.FixedWidth() && FGeom.FixedHeight())) {
        mm->ptMinTrackSize = POINT{lo.X, lo.Y};
        // A maximum below the minimum is raised to it, so the range can't be inverted.
        mm->ptMaxTrackSize = POINT{std::max(hi.X, lo.X), std::max(hi.Y, lo.Y)};
      }
      if (FHandle && !IsChildForm()) {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        if (GetMonitorInfoW(MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST), &mi)) {
          // Relative to the monitor, not the desktop: a work area starting at 1980 on a monitor
          // starting at 1920 gives 60.
          mm->ptMaxPosition = POINT{mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
          mm->ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
          // The tracking limit also caps a maximized window, so it must reach at least the work
          // area's size.
          mm->ptMaxTrackSize.x = std::max(mm->ptMaxTrackSize.x, mm->ptMaxSize.x);
          mm->ptMaxTrackSize.y = std::max(mm->ptMaxTrackSize.y, mm->ptMaxSize.y);
        }
      }
      Message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, so nothing flashes before WM_PAINT draws the composed
      // surface.
      Message.Result = 1;
      return;
    case WM_PAINT:
      PaintQuickWindow(this, Message);
      Message.Result = 0;
      return;
    case WM_PRINTCLIENT: {
      // WParam carries the target DC, which is handed on as a paint request.
      TMessage m{WM_PAINT, Message.WParam, 0, 0};
      PaintQuickWindow(this, m);
      Message.Result = 0;
      return;
    }
    case WM_SETCURSOR: {
      // HTERROR is -2 but LOWORD yields 65534, so the value has to be cast to a signed 16 bits to
      // match.
      int16_t hit = static_cast<int16_t>(LOWORD(Message.LParam));
      if (hit == HTERROR && (reinterpret_cast<HWND>(Message.WParam) == FHandle || Application()->ModalLevel() > 0)) {
        ::SetCursor(Screen()->Cursors(crDefault));
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_ENTERSIZEMOVE: {
      RECT wr;
      GetWindowRect(FHandle, &wr);
      HWND parent = GetParent(FHandle);
      if ((GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_CHILD) && parent)
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&wr), 2);
      POINT cp;
      GetCursorPos(&cp);
      // Sizing measures from these two; they share the parent's coordinates for a child form, and
      // the pointer contributes only differences.
      FSizeStartRect = ToRect(wr);
      FSizeStartCursor = TPoint{cp.x, cp.y};
      FInSizeLoop = true;
      break;
    }
    case WM_EXITSIZEMOVE:
      FInSizeLoop = false;
      break;
    case WM_SIZING:
      Sizing(Message);
      return;
    case RZM_WPFORM_SIZED:
      Unfreeze();
      return;
    case WM_DESTROY:
      // Destroyed before the posted message arrives, the form would otherwise leave its parent
      // with drawing switched off.
      Unfreeze();
      break;
    case WM_WINDOWPOSCHANGING:
      WindowPosChanging(Message);
      return;
    case WM_WINDOWPOSCHANGED: {
      TCustomForm::WndProc(Message);
      if (!g.Alive() || !FHandle) return;
      // Just a normal, uncollapsed size is worth returning to. A 300 by 200 client with 4 pixel
      // strips inside it is stored as 292 by 192.
      if (!Captionized() && !IsIconic(FHandle) && !IsZoomed(FHandle)) {
        TRect c = ClientRect();
        int32_t bw = FrameInClient() ? FGeom.NCBorder.Left + FGeom.NCBorder.Right : 0;
        int32_t bh = FrameInClient() ? FGeom.NCBorder.Top + FGeom.NCBorder.Bottom : 0;
        FGeom.RestoreSize = TPoint{c.Width() - bw, c.Height() - bh};
      }
      return;
    }
    case WM_MOUSEWHEEL:
      // Already routing: the wheel came back from a child, and routing it again would never end.
      if (FInWheel) break;
      if (GetCapture() && !(FOptions & wpWheelOnCapture)) {
        Message.Result = 0;  // consumed: a drag of another window owns the pointer
        return;
      }
      RouteWheel(Message);
      return;
    case WM_GESTURENOTIFY:
      // Under an open menu: the menu closes first, or the form's window takes no gestures.
      // Closing a menu runs its handlers, which may free this form.
      if (!GestureNotifyAllowed(this) || !g.Alive()) return;
      ConfigureGestures(this);
      break;
    case WM_TOUCH:
      // The touch engine first, then the platform's handling.
      ProcessTouch(this, Message);
      if (!g.Alive()) return;
      break;
    case WM_TOUCHHITTESTING:
      if (TouchHitTest(Message)) return;
      break;
    case CM_VISIBLECHANGED:
      if (FVisible && FNoActivate && !FParentWindow && !FParent) {
        // Creates the window if there is none yet, so that FHandle is valid for the call below.
        Handle();
        ShowWindow(FHandle, SW_SHOWNOACTIVATE);
        return;
      }
      break;
    default:
      break;
  }
  TCustomForm::WndProc(Message);
}

// --- TPluginSupportForm

RZ_IMPLEMENT_CLASS(TPluginSupportForm, TCustomWPForm) {
  B.Event("OnKeyDown", &TPluginSupportForm::OnKeyDown);
  B.Event("OnKeyPress", &TPluginSupportForm::OnKeyPress);
  B.Event("OnKeyUp", &TPluginSupportForm::OnKeyUp);
  B.Event("OnContextPopup", &TPluginSupportForm::OnContextPopup);
}

TPluginSupportForm::TPluginSupportForm(TComponent* AOwner) : TCustomWPForm(AOwner) {
  SetBorderStyle(bsNone);
  SetOldCreateOrder(false);
  SetScaled(false);
  SetScreenSnap(false);
  SetPixelsPerInch(96);
}

TPluginSupportForm::~TPluginSupportForm() { RunDestruction(); }

// Hiding comes before the parent is cleared, or a visible form would be left without a host.
// Showing waits until the new host window is set.
void TPluginSupportForm::SetHostWindow(HWND Handle) {
  if (!Handle) Hide();
  SetParent(nullptr);
  SetParentWindow(Handle);
  if (Handle) Show();
}

void TPluginSupportForm::SetFocus() {
  // With no active control of its own, the form leaves the keyboard to the host's window.
  if (FParentWindow && !ActiveControl()) {
    ::SetFocus(FParentWindow);
    return;
  }
  TCustomWPForm::SetFocus();
}

void TPluginSupportForm::Paint() {
  if (TDIB* s = Surface()) s->FillRect(ClientRect(), ColorToPixel(ColorToRGB(Color())), 256);
}

void TPluginSupportForm::WndProc(TMessage& Message) {
  TDestroyGuard g(this);
  const uint32_t msg = Message.Msg;
  if (msg >= CN_KEYDOWN && msg <= CN_KEYDOWN + 9) {
    // A foreign control inside the form (a host's or a system control) has the focus: it
    // hears its key first.
    HWND focus = GetFocus();
    // FindControl returning null means the focused window belongs to none of this library's
    // controls.
    if (focus && FHandle && focus != FHandle && !FindControl(focus) && IsChild(FHandle, focus)) {
      // Subtracting CN_BASE turns the notification back into the plain key message, CN_KEYDOWN
      // into WM_KEYDOWN. A nonzero result ends the handling here.
      Message.Result = SendMessageW(focus, msg - CN_BASE, Message.WParam, Message.LParam);
      if (Message.Result || !g.Alive()) return;
    }
    TCustomWPForm::WndProc(Message);
    return;
  }
  switch (msg) {
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL: {
      // A wheel that returns during routing goes to the base class, where FInWheel sends it on
      // without another round.
      if (FInWheelNotify) {
        TCustomWPForm::WndProc(Message);
        return;
      }
      FInWheelNotify = true;
      if (GetCapture()) {
        Message.Result = 0;
      } else if (msg == WM_MOUSEWHEEL) {
        RouteWheel(Message);
      } else {
        TMessage m{WM_MOUSEWHEEL, Message.WParam, Message.LParam, 0};
        RouteWheel(m);
      }
      if (!g.Alive()) return;
      FInWheelNotify = false;
      // The two messages report a handled wheel differently: 1 for CM_MOUSEWHEEL, 0 for
      // WM_MOUSEWHEEL.
      Message.Result = msg == CM_MOUSEWHEEL ? 1 : 0;
      return;
    }
    case CM_DIALOGKEY:
      // The child controls get the dialog key before the form does; one that sets a result, or
      // frees the form, ends it.
      Broadcast(Message);
      if (Message.Result || !g.Alive()) return;
      break;
    default:
      break;
  }
  TCustomWPForm::WndProc(Message);
}

}  // namespace rz
