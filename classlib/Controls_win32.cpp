/*
 * Implements the base controls on top of Win32: windowed controls that own an HWND, and windowless
 * ones drawn and fed mouse input by their parent's window. A window message enters through one
 * static window procedure, reaches the control's WndProc, and is handled there, passed to a
 * windowless child, or left to the platform. Layout runs from parent to child: a bounds change
 * asks the parent for an alignment pass, which calls SetBounds on the children. Mouse capture is
 * one global pointer kept in step with the platform's capture window. Event handlers may free the
 * control they run in, so code that goes on afterwards tests a destroy guard first.
 */
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "platform/Strings.h"

namespace rz {

namespace {

// The tablet service's query of a window (the SDK's tablet header, not in the common ones).
constexpr UINT kTabletQuerySystemGestureStatus = 0x02CC;

// Scales as the platform's MulDiv: rounded, halves away from zero.
int32_t ScaleInt(int32_t V, int32_t M, int32_t D) {
  // A zero divisor returns V unscaled instead of dividing by it.
  if (D == 0) return V;
  int64_t n = static_cast<int64_t>(V) * M;
  int64_t q = n / D, r = n % D;
  // The remainder decides the rounding, and the signs of n and D give its direction. Scaling 5 by
  // 3/2 gives n = 15, q = 7, r = 1, and 2 >= 2 rounds to 8; scaling -5 gives q = -7, r = -1 and
  // rounds to -8.
  if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(D))) q += ((n < 0) != (D < 0)) ? -1 : 1;
  return static_cast<int32_t>(q);
}

// The control that holds the mouse, which may be windowless. The platform knows just the window
// behind it, so read this through GetCaptureControl, which checks the two against each other. Code
// that releases the capture clears this pointer first, because the release sends WM_CAPTURECHANGED
// at once.
TControl* gCaptureControl = nullptr;

// Valid because wchar_t is a 16-bit UTF-16 unit on Windows. The pointer belongs to the string, so
// it must not outlive it or a change to it.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

LRESULT CALLBACK StaticWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// Registers a window class the first time its name is used. The style of that first call stands: a
// later call with the same name and another Style returns early, so a different style needs a
// different class name.
void EnsureWindowClass(const std::u16string& Name, UINT Style) {
  static std::map<std::u16string, bool> registered;
  if (registered.count(Name)) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = Style;
  wc.lpfnWndProc = StaticWndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = nullptr;  // controls set their cursor on WM_SETCURSOR
  wc.lpszClassName = W(Name);
  // A class that already exists counts as registered. After another failure the name is not
  // recorded, so the next call tries again, and in the meantime CreateWindowHandle throws when the
  // window cannot be made.
  if (RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) registered[Name] = true;
}

}  // namespace

intptr_t WindowProcImpl(TWinControl* C, HWND Wnd, uint32_t Msg, uintptr_t WParam, intptr_t LParam);

namespace {
// Ties a window to its control. WM_NCCREATE carries the pointer that CreateWindowHandle passed as
// the last argument of CreateWindowExW, and it is kept in the window's user data for later
// messages. Messages that come before that, or after the user data is cleared, find null and go to
// the platform's default procedure.
LRESULT CALLBACK StaticWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* c;
  if (Msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(LParam);
    c = static_cast<TWinControl*>(cs->lpCreateParams);
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
  } else {
    c = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  }
  if (!c) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  return WindowProcImpl(c, Wnd, Msg, WParam, LParam);
}
}  // namespace

// No exception leaves a window procedure: the platform's callers cannot unwind C++ frames.
intptr_t WindowProcImpl(TWinControl* C, HWND Wnd, uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  // CreateWindowExW sends messages before it returns, so the handle is stored now; handlers that
  // run during creation would otherwise see a null FHandle.
  if (Msg == WM_NCCREATE) C->FHandle = Wnd;
  TMessage m{Msg, WParam, LParam, 0};
  // A handler may free the control while its message is still being processed. The guard answers
  // whether C still exists, and the result is read from the local m, so nothing below touches C
  // unguarded.
  TDestroyGuard guard(C);
  try {
    C->WndProc(m);
  } catch (const std::exception& e) {
    if (guard.Alive()) Application()->HandleException(C, e);
    else Application()->HandleException(nullptr, e);
  } catch (...) {
    Application()->HandleException(nullptr, std::runtime_error("unknown exception"));
  }
  // WM_NCDESTROY is the last message a window gets, so the link is cut in both directions here.
  // FHandle is cleared just when it still names this window, since the control may hold another
  // one by now.
  if (Msg == WM_NCDESTROY) {
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
    if (guard.Alive() && C->FHandle == Wnd) C->FHandle = nullptr;
  }
  return m.Result;
}

// Finds the control behind a window, or null. The window procedure is compared first because other
// windows may keep unrelated data in their user data, and reading that as a control pointer would
// crash.
TWinControl* FindControl(HWND Wnd) {
  if (!Wnd || !IsWindow(Wnd)) return nullptr;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Wnd, GWLP_WNDPROC)) != StaticWndProc) return nullptr;
  return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

// --- shift states

TShiftState KeysToShiftState(uint32_t Keys) {
  // Builds the shift state of the mouse message being processed. The extra info belongs to the
  // message last retrieved, so call this while handling it. Alt is not among the MK_ flags and is
  // read from the keyboard state.
  TShiftState s = 0;
  // The platform marks the mouse messages it made from touch or a pen.
  uintptr_t info = static_cast<uintptr_t>(GetMessageExtraInfo());
  if (IsPenOrTouchExtraInfo(info)) s |= IsTouchExtraInfo(info) ? ssTouch : ssPen;
  if (Keys & MK_SHIFT) s |= ssShift;
  if (Keys & MK_CONTROL) s |= ssCtrl;
  if (Keys & MK_LBUTTON) s |= ssLeft;
  if (Keys & MK_RBUTTON) s |= ssRight;
  if (Keys & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// Takes Alt from the key message's own data and the other two modifiers from the key state that
// goes with the message queue.
TShiftState KeyDataToShiftState(int32_t KeyData) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (KeyData & 0x20000000) s |= ssAlt;
  return s;
}

// For messages that carry no key flags, such as WM_MOUSEACTIVATE: modifiers and buttons are both
// read from the key state.
TShiftState KeyboardStateToShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) s |= ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s |= ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s |= ssMiddle;
  return s;
}

// --- capture

static HWND CaptureWindowOf(TControl* C) {
  // The window the platform sees as the holder when C has the capture: its own if C is windowed,
  // else its parent's. A windowless control without a parent has none.
  if (auto* w = dynamic_cast<TWinControl*>(C)) return w->HandleValue();
  return C->Parent() ? C->Parent()->HandleValue() : nullptr;
}

// More than a getter: if the platform's capture has gone, or has moved to a window other than the
// one behind the recorded control, the record is dropped and null is returned.
TControl* GetCaptureControl() {
  if (gCaptureControl) {
    HWND cap = GetCapture();
    if (!cap || cap != CaptureWindowOf(gCaptureControl)) gCaptureControl = nullptr;
  }
  return gCaptureControl;
}

void SetCaptureControl(TControl* C) {
  // Cleared before the platform calls, which send WM_CAPTURECHANGED synchronously to the window
  // losing the capture. Its handler then finds no control recorded instead of one that is on its
  // way out.
  gCaptureControl = nullptr;
  if (!C) {
    ReleaseCapture();
    return;
  }
  // Handle() creates the window if there is none yet. With no window to capture to, the function
  // returns with no control recorded.
  HWND w = nullptr;
  if (auto* wc = dynamic_cast<TWinControl*>(C)) w = wc->Handle();
  else if (C->Parent()) w = C->Parent()->Handle();
  if (!w) return;
  // When the capture passes between two windowless children of one parent, the window stays the
  // same. The platform is then not asked again, and only the recorded control changes.
  if (GetCapture() != w) SetCapture(w);
  gCaptureControl = C;
}

TControl* CapturedControl() { return GetCaptureControl(); }

void CaptureTo(TControl* C) {
  if (!C || GetCaptureControl() == C) return;
  SetCaptureControl(C);
}

// Does nothing unless C is the holder, so a control can call it without taking the capture from
// another one.
void ReleaseCaptureFrom(TControl* C) {
  if (!C || GetCaptureControl() != C) return;
  gCaptureControl = nullptr;
  ReleaseCapture();
}

// The search starts at C itself, so a form is its own parent form. Without TopForm the nearest
// form wins; with it the walk goes on to the root and the outermost form is returned. Null means
// there is no form in the chain.
TCustomForm* GetParentForm(const TControl* C, bool TopForm) {
  TCustomForm* found = nullptr;
  for (const TControl* p = C; p; p = p->Parent()) {
    if (auto* f = dynamic_cast<const TCustomForm*>(p)) {
      found = const_cast<TCustomForm*>(f);
      if (!TopForm) break;
    }
  }
  return found;
}

TTabletOptions EffectiveTabletOptions(TControl* C) {
  // Climbs as long as a control says it takes its parent's tablet options. The walk ends at the
  // first control with options of its own, or at the root, whose options then count even if it
  // defers to a parent. A null control gives 0.
  TControl* from = C;
  while (from && from->Touch()->ParentTabletOptions() && from->Parent()) from = from->Parent();
  return from ? from->Touch()->TabletOptions() : 0;
}

// Works in two steps: the platform finds the window, then ControlAtPos looks among that window's
// children. WindowFromPoint passes over disabled windows, so a disabled child has to be found in
// the second step, which is where AllowDisabled matters. If no child matches, the window's own
// control is the target.
TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled) {
  POINT p{ScreenPos.X, ScreenPos.Y};
  TWinControl* w = FindControl(WindowFromPoint(p));
  if (!w) return nullptr;
  TPoint local = w->ScreenToClient(ScreenPos);
  TControl* c = w->ControlAtPos(local, AllowDisabled);
  return c ? c : w;
}

bool IdentToCursor(std::string_view Ident, int64_t& Cursor) {
  static const std::pair<const char*, TCursor> names[] = {
      {"crDefault", crDefault}, {"crNone", crNone}, {"crArrow", crArrow}, {"crCross", crCross},
      {"crIBeam", crIBeam}, {"crSizeNESW", crSizeNESW}, {"crSizeNS", crSizeNS}, {"crSizeNWSE", crSizeNWSE},
      {"crSizeWE", crSizeWE}, {"crUpArrow", crUpArrow}, {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
      {"crNoDrop", crNoDrop}, {"crHSplit", crHSplit}, {"crVSplit", crVSplit}, {"crMultiDrag", crMultiDrag},
      {"crSQLWait", crSQLWait}, {"crNo", crNo}, {"crAppStart", crAppStart}, {"crHelp", crHelp},
      {"crHandPoint", crHandPoint}, {"crSizeAll", crSizeAll}};
  // On a miss the function returns false and leaves Cursor as it was.
  for (auto& n : names)
    if (SameText(Ident, n.first)) { Cursor = n.second; return true; }
  return false;
}

bool CursorToIdent(int64_t Cursor, std::string& Ident) {
  static const std::pair<TCursor, const char*> names[] = {
      {crDefault, "crDefault"}, {crNone, "crNone"}, {crArrow, "crArrow"}, {crCross, "crCross"},
      {crIBeam, "crIBeam"}, {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"}, {crSizeWE, "crSizeWE"},
      {crSizeNS, "crSizeNS"}, {crSizeNESW, "crSizeNESW"}, {crSizeNWSE, "crSizeNWSE"}, {crHourGlass, "crHourGlass"},
      {crNo, "crNo"}, {crHelp, "crHelp"}, {crAppStart, "crAppStart"}, {crUpArrow, "crUpArrow"}};
  // A cursor without an entry in this table gives false and leaves Ident unchanged, so the caller
  // needs another way to write the value.
  for (auto& n : names)
    if (n.first == Cursor) { Ident = n.second; return true; }
  return false;
}

// A hint holds a short and a long text parted by the first bar. "Save|Saves the file" gives "Save"
// here and "Saves the file" from GetLongHint; without a bar both return the whole text.
std::u16string GetShortHint(std::u16string_view Hint) {
  size_t bar = Hint.find(u'|');
  return std::u16string(bar == std::u16string_view::npos ? Hint : Hint.substr(0, bar));
}

std::u16string GetLongHint(std::u16string_view Hint) {
  size_t bar = Hint.find(u'|');
  // A bar at the very end makes the start equal to the length, which substr accepts, giving an
  // empty long hint. Later bars stay in the text: "a|b|c" gives "b|c".
  return std::u16string(bar == std::u16string_view::npos ? Hint : Hint.substr(bar + 1));
}

// --- TMargins, TSizeConstraints

RZ_IMPLEMENT_CLASS(TMargins, TPersistent) {
  B.Prop("Left", &TMargins::Left, &TMargins::SetLeft).Default(3);
  B.Prop("Top", &TMargins::Top, &TMargins::SetTop).Default(3);
  B.Prop("Right", &TMargins::Right, &TMargins::SetRight).Default(3);
  B.Prop("Bottom", &TMargins::Bottom, &TMargins::SetBottom).Default(3);
}

// Stores the four sides before it reports once, so the listener sees a complete set. Equal values
// report nothing, which keeps TControl from asking for an alignment pass that would change
// nothing.
void TMargins::SetBounds(int32_t L, int32_t T, int32_t R, int32_t B) {
  if (L == FLeft && T == FTop && R == FRight && B == FBottom) return;
  FLeft = L;
  FTop = T;
  FRight = R;
  FBottom = B;
  if (OnChange) OnChange(this);
}

void TMargins::Assign(const TPersistent* Source) {
  if (auto* m = dynamic_cast<const TMargins*>(Source)) {
    // Goes through SetBounds, so a copy notifies the owner once at most. The target keeps its own
    // OnChange handler.
    SetBounds(m->FLeft, m->FTop, m->FRight, m->FBottom);
    return;
  }
  TPersistent::Assign(Source);
}

RZ_IMPLEMENT_CLASS(TPadding, TPersistent) {
  B.Prop("Left", &TPadding::Left, &TPadding::SetLeft).Default(0);
  B.Prop("Top", &TPadding::Top, &TPadding::SetTop).Default(0);
  B.Prop("Right", &TPadding::Right, &TPadding::SetRight).Default(0);
  B.Prop("Bottom", &TPadding::Bottom, &TPadding::SetBottom).Default(0);
}

// Same contract as the margins, but the listener here is the container itself: TWinControl answers
// with a full Realign, since padding narrows the area its children share.
void TPadding::SetBounds(int32_t L, int32_t T, int32_t R, int32_t B) {
  if (L == FLeft && T == FTop && R == FRight && B == FBottom) return;
  FLeft = L;
  FTop = T;
  FRight = R;
  FBottom = B;
  if (OnChange) OnChange(this);
}

void TPadding::Assign(const TPersistent* Source) {
  if (auto* p = dynamic_cast<const TPadding*>(Source)) {
    SetBounds(p->FLeft, p->FTop, p->FRight, p->FBottom);
    return;
  }
  TPersistent::Assign(Source);
}

RZ_IMPLEMENT_CLASS(TSizeConstraints, TPersistent) {
  // A negative value becomes 0, which ConstrainSize reads as no limit. Setting a limit does not
  // resize the control by itself; it takes effect at the next SetBounds.
  B.Prop("MinWidth", [](const TSizeConstraints* c) { return c->MinWidth; }, [](TSizeConstraints* c, int32_t v) { c->MinWidth = std::max(0, v); }).Default(0);
  B.Prop("MinHeight", [](const TSizeConstraints* c) { return c->MinHeight; }, [](TSizeConstraints* c, int32_t v) { c->MinHeight = std::max(0, v); }).Default(0);
  B.Prop("MaxWidth", [](const TSizeConstraints* c) { return c->MaxWidth; }, [](TSizeConstraints* c, int32_t v) { c->MaxWidth = std::max(0, v); }).Default(0);
  B.Prop("MaxHeight", [](const TSizeConstraints* c) { return c->MaxHeight; }, [](TSizeConstraints* c, int32_t v) { c->MaxHeight = std::max(0, v); }).Default(0);
}

// --- TControl

RZ_IMPLEMENT_CLASS(TControl, TComponent) {
  B.Prop("Left", &TControl::Left, &TControl::SetLeft).Default(0);
  B.Prop("Top", &TControl::Top, &TControl::SetTop).Default(0);
  B.Prop("Width", &TControl::Width, &TControl::SetWidth);
  B.Prop("Height", &TControl::Height, &TControl::SetHeight);
  B.Enum("Align", &TControl::Align, &TControl::SetAlign, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}).Default(alNone);
  B.Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, {"akLeft", "akTop", "akRight", "akBottom"}).Default(akLeft | akTop);
  B.Prop("AlignWithMargins", &TControl::AlignWithMargins, &TControl::SetAlignWithMargins).Default(0);
  B.Object("Margins", &TControl::Margins);
  B.Object("Constraints", &TControl::Constraints);
  B.Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(1);
  B.Prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(1);
  B.Prop("Color", &TControl::Color, &TControl::SetColor).Idents(IdentToColor, ColorToIdent);
  B.Prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
  B.Object("Font", &TControl::Font);
  B.Prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(1);
  B.Prop("Caption", &TControl::Caption, &TControl::SetCaption).DefaultS(u"");
  B.Prop("Hint", &TControl::Hint, &TControl::SetHint).DefaultS(u"");
  B.Prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint);
  B.Prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(1);
  B.Prop("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault).Idents(IdentToCursor, CursorToIdent);
  B.Component("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  B.Object("Touch", &TControl::Touch);
  B.Event("OnClick", &TControl::OnClick);
  B.Event("OnDblClick", &TControl::OnDblClick);
  B.Event("OnResize", &TControl::OnResize);
  B.Event("OnMouseEnter", &TControl::OnMouseEnter);
  B.Event("OnMouseLeave", &TControl::OnMouseLeave);
  B.Event("OnTouch", &TControl::OnTouch);
  B.Event("OnMouseDown", &TControl::OnMouseDown);
  B.Event("OnMouseUp", &TControl::OnMouseUp);
  B.Event("OnMouseMove", &TControl::OnMouseMove);
  B.Event("OnMouseWheel", &TControl::OnMouseWheel);
  B.Event("OnContextPopup", &TControl::OnContextPopup);
  B.Event("OnCanResize", &TControl::OnCanResize);
  B.Event("OnMouseActivate", &TControl::OnMouseActivate);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FMargins(this) {
  // From here on a font change made through the control's Font object reaches FontChangedHandler,
  // which also ends the link to the parent's font.
  FFont.OnChange = TNotifyEvent(this, &TControl::FontChangedHandler);
  FMargins.OnChange = TNotifyEvent(this, &TControl::MarginsChanged);
}

TControl::~TControl() {
  RunDestruction();
  // Detach tests each link before it cuts it, so running it again after BeforeDestruction does no
  // harm.
  Detach();
}

void TControl::BeforeDestruction() {
  TComponent::BeforeDestruction();
  Detach();
}

// Leaves the parent and drops every global pointer to this control.
void TControl::Detach() {
  // Must come before SetParent(nullptr): for a windowless control the capture window is the
  // parent's, and it can no longer be found once the parent is gone. The record is cleared first
  // so that the WM_CAPTURECHANGED sent by the release does not reach this control.
  if (gCaptureControl == this) {
    gCaptureControl = nullptr;
    if (GetCapture() == CaptureWindowOf(this)) ReleaseCapture();
  }
  if (FParent) SetParent(nullptr);
  if (Application()->MouseControl() == this) Application()->SetMouseControl(nullptr);
  if (FPopupMenu) {
    // The menu holds a pointer back to this control for its free notification, and that must go
    // before the control does.
    FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = nullptr;
  }
}

// Calls WndProc directly, without the message queue or a window, so it works for windowless
// controls too. The answer is 0 unless a handler sets Result.
intptr_t TControl::Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::DefaultHandler(TMessage& Message) { Message.Result = 0; }

// Cases that return are finished with the message, and those that break go on to DefaultHandler.
// For a windowed control that means the platform's default procedure, so whether a case ends in
// break or return decides if the platform sees the message.
void TControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDBLCLK:
      HandleMouseMessage(Message);
      return;
    case WM_MOUSEWHEEL: {
      TShiftState shift = KeysToShiftState(GET_KEYSTATE_WPARAM(Message.WParam));
      // The wheel message carries screen coordinates, unlike the other mouse messages, and they
      // reach the handler unconverted. If nobody handles it, DefaultHandler lets the platform pass
      // it on to the parent window.
      TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(Message.WParam), p)) {
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_CONTEXTMENU:
      WMContextMenu(Message);
      // A zero Result goes on to the default procedure, which for a window offers the message to
      // its parent window. That is how a container's menu appears for a child that has none.
      if (Message.Result) return;
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // Forgets the press, so a button release that still arrives does not count as a click.
      FControlState &= ~(csLButtonDown | csClicked);
      // Covers windowless controls. A windowed one loses its record in TWinControl::WndProc, which
      // can compare the window that gains the capture.
      if (gCaptureControl == this && !dynamic_cast<TWinControl*>(this)) gCaptureControl = nullptr;
      break;
    case CM_HITTEST:
      Message.Result = HTCLIENT;
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      // Parents hear about their children (LParam: the child); events fire for the control
      // itself only.
      bool own = Message.LParam == 0 || Message.LParam == reinterpret_cast<intptr_t>(this);
      TDestroyGuard g(this);
      if (own) {
        if (Message.Msg == CM_MOUSEENTER) DoMouseEnter();
        else DoMouseLeave();
      }
      if (g.Alive() && FParent)
        FParent->Perform(Message.Msg, 0, own ? reinterpret_cast<intptr_t>(this) : Message.LParam);
      return;
    }
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
      Invalidate();
      return;
    case CM_PARENTCOLORCHANGED:
      if (FParentColor && FParent) {
        // With WParam set the colour comes in LParam; otherwise it is read from the parent. A real
        // change performs CM_COLORCHANGED, on which a windowed control tells its own children, so
        // the colour travels down until it meets a control that does not follow its parent or
        // already has that colour.
        TColor c = Message.WParam ? static_cast<TColor>(Message.LParam) : FParent->Color();
        if (c != FColor) {
          FColor = c;
          Perform(CM_COLORCHANGED);
        }
      }
      return;
    case CM_PARENTFONTCHANGED:
      if (FParentFont && FParent) {
        // Assigning the font runs FontChangedHandler, which treats a change as the control's own
        // and would clear FParentFont. The flag marks this change as the parent's, so the control
        // keeps following.
        FTakingParentFont = true;
        FFont.Assign(FParent->Font());
        FTakingParentFont = false;
      }
      return;
    case CM_SHOWHINTCHANGED:
    case CM_PARENTSHOWHINTCHANGED:
      if (Message.Msg == CM_PARENTSHOWHINTCHANGED && FParentShowHint && FParent) FShowHint = FParent->ShowHint();
      return;
    default:
      break;
  }
  DefaultHandler(Message);
}

void TControl::HandleMouseMessage(TMessage& Message) {
  // The macros keep the sign. During a capture the pointer can be left of or above the control,
  // and the coordinates are then negative.
  int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
  TShiftState shift = KeysToShiftState(static_cast<uint32_t>(Message.WParam));
  bool std = !(FControlStyle & csNoStdEvents);
  TDestroyGuard g(this);
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
      if (std) MouseMove(shift, x, y);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      bool dbl = Message.Msg == WM_LBUTTONDBLCLK;
      // Without csDoubleClicks the second press is an ordinary one. With it, a double click gives
      // this order: MouseDown, Click, MouseUp, DblClick, MouseDown with ssDouble, Click, MouseUp.
      // The second Click comes from csClicked being set again below.
      if (dbl && !(FControlStyle & csDoubleClicks)) dbl = false;
      if (FControlStyle & csCaptureMouse) SetMouseCapture(true);
      if (FControlStyle & csClickEvents) FControlState |= csClicked;
      FControlState |= csLButtonDown;
      if (dbl) {
        DblClick();
        if (!g.Alive()) return;
        shift |= ssDouble;
      }
      if (std) MouseDown(mbLeft, shift, x, y);
      break;
    }
    case WM_LBUTTONUP: {
      // The press is read and cleared before the capture is released and before Click runs. A
      // click handler may run its own message loop, for instance in a dialog, and must not find
      // the button still marked as down.
      bool clicked = (FControlState & csClicked) != 0;
      FControlState &= ~(csClicked | csLButtonDown);
      if (FControlStyle & csCaptureMouse) SetMouseCapture(false);
      // A click needs the press and the release on the same control. On a button 80 wide, a
      // release at x = 90 gives no Click, but MouseUp is still called.
      if (clicked && RectContains(ClientRect(), TPoint{x, y})) {
        Click();
        if (!g.Alive()) return;
      }
      if (std) MouseUp(mbLeft, shift, x, y);
      break;
    }
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
      if (std) MouseDown(mbRight, shift | (Message.Msg == WM_RBUTTONDBLCLK ? ssDouble : 0), x, y);
      break;
    case WM_RBUTTONUP:
      if (std) MouseUp(mbRight, shift, x, y);
      if (!g.Alive()) return;
      break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK:
      if (std) MouseDown(mbMiddle, shift, x, y);
      break;
    case WM_MBUTTONUP:
      if (std) MouseUp(mbMiddle, shift, x, y);
      break;
    case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: case WM_XBUTTONUP: {
      TMouseButton b = GET_XBUTTON_WPARAM(Message.WParam) == XBUTTON2 ? mbX2 : mbX1;
      if (Message.Msg == WM_XBUTTONDBLCLK) shift |= ssDouble;
      if (std) {
        if (Message.Msg == WM_XBUTTONUP) MouseUp(b, shift, x, y);
        else MouseDown(b, shift, x, y);
      }
      break;
    }
  }
  // The handlers above may have freed the control, and DefaultHandler reads its fields.
  if (!g.Alive()) return;
  // Windowed controls let the platform see their mouse messages too (right-button up makes
  // the context-menu message).
  DefaultHandler(Message);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // The wheel counts as handled only if an event handler says so.
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

TPopupMenu* TControl::GetPopupMenu() { return FPopupMenu; }

TMouseActivate TControl::MouseActivate(TMouseButton Button, TShiftState Shift, int X, int Y, int HitTest) {
  TMouseActivate ma = maDefault;
  TDestroyGuard g(this);
  if (OnMouseActivate) OnMouseActivate(this, Button, Shift, X, Y, HitTest, ma);
  // The control is gone, so the click is eaten instead of being delivered to it.
  if (!g.Alive()) return maNoActivateAndEat;
  // An undecided control asks its parent, with the point moved into the parent's coordinates: (5,
  // 5) in a control at (10, 20) becomes (15, 25). If the whole chain stays undecided the answer is
  // maDefault, and the platform decides.
  if (ma == maDefault && FParent) return FParent->MouseActivate(Button, Shift, X + FLeft, Y + FTop, HitTest);
  return ma;
}

void TControl::WMContextMenu(TMessage& Message) {
  TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  TPoint local;
  if (screen.X == -1 && screen.Y == -1) {  // from the keyboard: the middle of the control
    local = TPoint{FWidth / 2, FHeight / 2};
    screen = ClientToScreen(local);
  } else {
    local = ScreenToClient(screen);
  }
  bool handled = false;
  TDestroyGuard g(this);
  // The event goes first and can replace the menu by setting handled. Next comes the control's own
  // menu if it opens automatically. If neither applies, Result stays 0 and the caller looks
  // further.
  DoContextPopup(local, handled);
  // Reported as handled, so that callers do not go on with a control that no longer exists.
  if (!g.Alive()) { Message.Result = 1; return; }
  if (handled) { Message.Result = 1; return; }
  TPopupMenu* pm = GetPopupMenu();
  if (pm && pm->AutoPopup()) {
    pm->SetPopupComponent(this);
    pm->Popup(screen.X, screen.Y);
    Message.Result = 1;
  }
}

// --- parent and bounds

bool TControl::ContainsSelfOrChild(const TControl* C) const {
  // The walk goes up from C, so C itself counts, and a null C gives false.
  for (const TControl* p = C; p; p = p->Parent())
    if (p == this) return true;
  return false;
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  // Refuses a parent that is this control or lies inside it, which would close the chain into a
  // loop and make the upward walks endless. The check runs before anything changes, so after the
  // exception the old parent still stands.
  for (TControl* p = AParent; p; p = p->FParent)
    if (p == this) throw EComponentError("A control cannot have itself as its parent");
  // The two parents do the work: RemoveControl clears FParent and InsertControl sets it, each
  // keeping its own child list in step.
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  if (!Value) {
    SetParent(nullptr);
    return;
  }
  auto* w = dynamic_cast<TWinControl*>(Value);
  if (!w) throw EComponentError(ClassName() + " cannot be placed inside " + Value->ClassName());
  SetParent(w);
}

// Stores the numbers without telling anybody. SetBounds and UpdateBoundsFromWindow are the callers
// that add whatever notification is due.
void TControl::UpdateBoundsFields(int32_t L, int32_t T, int32_t W, int32_t H) {
  FLeft = L;
  FTop = T;
  FWidth = W;
  FHeight = H;
}

// A limit of 0 means none. The maximum is applied after the minimum and so wins a conflict: with a
// minimum of 100 and a maximum of 80, a width of 50 becomes 100 and then 80.
void TControl::ConstrainSize(int& W, int& H) const {
  if (FConstraints.MinWidth > 0) W = std::max(W, FConstraints.MinWidth);
  if (FConstraints.MaxWidth > 0) W = std::min(W, FConstraints.MaxWidth);
  if (FConstraints.MinHeight > 0) H = std::max(H, FConstraints.MinHeight);
  if (FConstraints.MaxHeight > 0) H = std::min(H, FConstraints.MaxHeight);
}

// The handler may change the proposed size, since both values are passed on by reference, or
// refuse it through ok.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool ok = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, ok);
  return ok;
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  ConstrainSize(AWidth, AHeight);
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // A refusal drops the whole call, including a new position that came with the size. Loading
  // skips the question, because the stored size has to be taken as it is.
  if ((AWidth != FWidth || AHeight != FHeight) && !IsLoading() && !CanResize(AWidth, AHeight)) return;
  // Worked out again after CanResize, which may have put the old size back.
  bool resized = AWidth != FWidth || AHeight != FHeight;
  // Marks the old place for repainting. The same call after the fields change marks the new place,
  // because InvalidateControl works from the current fields.
  InvalidateControl(FVisible, (FControlStyle & csOpaque) != 0);
  UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
  // A move made by the layout must not become the new anchor reference. The distances recorded at
  // the last deliberate placement have to survive, or resizing the parent down and back up would
  // not restore the control.
  if (!(FControlState & (csAligning | csAnchorMoving))) UpdateAnchorRules();
  InvalidateControl(FVisible, (FControlStyle & csOpaque) != 0);
  RequestAlign();
  NotifyParentBounds();
  if (resized && !IsLoading()) Resize();
}

void TControl::NotifyParentBounds() {
  // While the parent is aligning it moves its children itself and needs no word from them.
  if (FParent && !(FParent->ControlState() & csAligning))
    FParent->Perform(CM_CHILDBOUNDSCHANGED, reinterpret_cast<uintptr_t>(this), 0);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

TRect TControl::ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }

void TControl::SetClientSize(int32_t W, int32_t H) {
  TRect cr = ClientRect();
  // Changes the outer size by what the client area lacks. With an outer width of 200 and a client
  // width of 180, asking for 300 gives 200 + 120 = 320.
  SetBounds(FLeft, FTop, FWidth + (W - cr.Width()), FHeight + (H - cr.Height()));
}

// A control with a window asks the platform, which accounts for borders and scrolling of windows
// above it. A windowless control adds its position to the parent's origin, recursively. With
// neither window nor parent, its own position serves as the origin.
TPoint TControl::ClientOrigin() const {
  if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->HandleValue()) {
    POINT p{0, 0};
    ::ClientToScreen(w->HandleValue(), &p);
    return TPoint{p.x, p.y};
  }
  if (!FParent) return TPoint{FLeft, FTop};
  TPoint p = FParent->ClientOrigin();
  return TPoint{p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint P) const {
  TPoint o = ClientOrigin();
  return TPoint{P.X + o.X, P.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  TPoint o = ClientOrigin();
  return TPoint{P.X - o.X, P.Y - o.Y};
}

TPoint TControl::ClientToParent(TPoint P, const TWinControl* AParent) const {
  // With AParent the offsets add up until that ancestor is reached; without it the walk stops
  // after one step. For a button at (5, 5) in a panel at (10, 20) on a form, the point (1, 1)
  // becomes (6, 6) by default and (16, 26) with the form given.
  const TControl* c = this;
  while (c && c != AParent) {
    P.X += c->FLeft;
    P.Y += c->FTop;
    c = c->FParent;
    if (!AParent && c) break;
  }
  return P;
}

TPoint TControl::ParentToClient(TPoint P, const TWinControl* AParent) const {
  // Maps the control's own corner up with ClientToParent and subtracts it, so the two functions
  // are exact inverses.
  TPoint o = ClientToParent(TPoint{0, 0}, AParent);
  return TPoint{P.X - o.X, P.Y - o.Y};
}

// --- layout

void TControl::SetAlign(TAlign V) {
  if (FAlign == V) return;
  TAlign old = FAlign;
  FAlign = V;
  // An aligned control keeps its own size along the aligned edge only.
  if (old == alNone && V != alNone) FAnchors = akLeft | akTop;
  // Leaving alignment frees space the others take.
  if (V == alNone && FParent) FParent->AlignControl(this);
  else RequestAlign();
}

void TControl::SetAnchors(TAnchors V) {
  if (FAnchors == V) return;
  FAnchors = V;
  // Takes the current place as the new reference at once. While loading, the parent's size may not
  // be final, so Loaded records it instead.
  if (!IsLoading()) UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool V) {
  if (AlignWithMargins() == V) return;
  if (V) FControlStyle |= csAlignWithMargins;
  else FControlStyle &= ~csAlignWithMargins;
  RequestAlign();
}

void TControl::MarginsChanged(TObject*) {
  if (AlignWithMargins()) RequestAlign();
}

void TControl::RequestAlign() {
  // Only aligned controls move their siblings; the others follow the parent's own size. A
  // control placed by its parent's alignment pass (or by SetBoundsNoRealign) asks for nothing.
  if (FControlState & csAligning) return;
  if (FParent && FAlign != alNone) FParent->AlignControl(this);
}

// Records what AlignAnchored works from: the parent's client size, and the distance to each of its
// four edges. Right and Bottom are distances here, not coordinates: in a parent 200 wide, a
// control at Left 10 with Width 50 gets Right = 140.
void TControl::UpdateAnchorRules() {
  if (!FParent) return;
  TRect cr = FParent->ClientRect();
  FAnchorParentSize = TPoint{cr.Width(), cr.Height()};
  FAnchorOrigin = TRect{FLeft, FTop, cr.Width() - (FLeft + FWidth), cr.Height() - (FTop + FHeight)};
}

void TControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  // Edges are scaled, and the size is their difference, so that touching controls still touch. At
  // 3/2 a control at 1 with width 1 gets edges 2 and 3, and its neighbour at 2 moves to 3. Scaling
  // the width alone would give 2 and overlap the neighbour.
  int32_t l = ScaleInt(FLeft, M, D), t = ScaleInt(FTop, M, D);
  int32_t r = ScaleInt(FLeft + FWidth, M, D), b = ScaleInt(FTop + FHeight, M, D);
  FMargins.SetBounds(ScaleInt(FMargins.Left(), M, D), ScaleInt(FMargins.Top(), M, D),
                     ScaleInt(FMargins.Right(), M, D), ScaleInt(FMargins.Bottom(), M, D));
  auto sc = [&](int32_t& v) { v = ScaleInt(v, M, D); };
  // The limits are scaled before SetBounds below, which clamps the new size against them.
  sc(FConstraints.MinWidth);
  sc(FConstraints.MinHeight);
  sc(FConstraints.MaxWidth);
  sc(FConstraints.MaxHeight);
  // A font that follows the parent is left alone, since its size comes down from there. Setting
  // the height here would also break that link through FontChangedHandler.
  if (!FParentFont) FFont.SetHeight(ScaleInt(FFont.Height(), M, D));
  SetBounds(l, t, r - l, b - t);
  UpdateAnchorRules();
}

// --- visibility and state

void TControl::SetVisible(bool V) {
  if (FVisible == V) return;
  VisibleChanging();
  // When hiding, the old area is marked with erasing whatever the control's style, because the
  // parent's background has to show there.
  if (!V) InvalidateControl(true, false);
  FVisible = V;
  TDestroyGuard g(this);
  // A windowed control shows, creates or hides its window on this message. Handlers run inside it,
  // hence the guard before the control is used again.
  Perform(CM_VISIBLECHANGED, V ? 1 : 0);
  if (!g.Alive()) return;
  if (V) InvalidateControl(true, (FControlStyle & csOpaque) != 0);
  // An aligned control gives up or takes back its strip of the parent, so the siblings must be
  // laid out again.
  RequestAlign();
}

void TControl::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  Perform(CM_ENABLEDCHANGED);
}

bool TControl::Showing() const {
  if (!FVisible) return false;
  // A windowless control shows if its parents do, and without a parent it shows nowhere.
  return FParent ? FParent->Showing() : false;
}

void TControl::SetColor(TColor V) {
  // Setting the colour it already has still ends following the parent, but causes no repaint.
  if (FColor == V && !FParentColor) return;
  bool changed = FColor != V;
  FColor = V;
  FParentColor = false;
  if (changed) Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool V) {
  if (FParentColor == V) return;
  FParentColor = V;
  if (V && FParent && !IsLoading()) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::FontChangedHandler(TObject*) {
  // A font change from anywhere but the parent makes the font the control's own.
  if (!FTakingParentFont) FParentFont = false;
  FontChanged();
}

void TControl::FontChanged() { Perform(CM_FONTCHANGED); }

void TControl::SetParentFont(bool V) {
  if (FParentFont == V) return;
  FParentFont = V;
  if (V && FParent && !IsLoading()) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetText(const std::u16string& V) {
  if (FText == V) return;
  FText = V;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetCursor(TCursor V) {
  if (FCursor == V) return;
  FCursor = V;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetShowHint(bool V) {
  // No test for an equal value: even setting the same one ends following the parent.
  FShowHint = V;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool V) {
  if (FParentShowHint == V) return;
  FParentShowHint = V;
  if (V && FParent && !IsLoading()) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* V) {
  if (FPopupMenu == V) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = V;
  // Asks the menu to report its destruction; Notification then clears the pointer. The old menu's
  // registration is removed above, so one menu at a time has this control on its list.
  if (V) V->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::Loaded() {
  TComponent::Loaded();
  // The setters skip the parent-driven updates while loading, so they are made up for here. The
  // anchor reference is recorded afterwards, and alignment is asked for last.
  if (FParent) {
    if (FParentColor) Perform(CM_PARENTCOLORCHANGED);
    if (FParentFont) Perform(CM_PARENTFONTCHANGED);
    if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED);
  }
  UpdateAnchorRules();
  RequestAlign();
}

// --- painting

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  // Windowless controls paint on the parent's window, so that window is invalidated over their
  // area. Windowed ones have their own Invalidate and leave at once here, as do controls whose
  // parent has no window yet.
  if (!IsVisible || !FParent || !FParent->HandleAllocated() || dynamic_cast<TWinControl*>(this)) return;
  RECT r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
  // An opaque control covers its whole area, so the background is not erased first, which spares a
  // flicker.
  InvalidateRect(FParent->HandleValue(), &r, IsOpaque ? FALSE : TRUE);
}

void TControl::Invalidate() { InvalidateControl(FVisible, (FControlStyle & csOpaque) != 0); }

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::GetRect_Opacity(TRect& R) {
  // An area counts as covered just when the control is opaque by style and painted at full alpha;
  // otherwise the rectangle is empty.
  if ((FControlStyle & csOpaque) && FPaintAlpha >= 256) R = TRect{0, 0, FWidth, FHeight};
  else R = TRect{};
}

void TControl::GetRect_Outside(TRect& R) { R = TRect{0, 0, FWidth, FHeight}; }

// The caller owns the region and must delete it with DeleteObject.
HRGN TControl::GetRgn_BaseClip() {
  TRect r;
  GetRect_Outside(r);
  return CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
}

void TControl::SetZOrder(bool TopMost) {
  if (!FParent) return;
  // The child list runs from back to front: ControlAtPos searches it from the end and
  // PaintControls draws it from the start. Topmost therefore means last, and a control with a
  // window has the platform's order changed to match.
  auto& v = FParent->FControls;
  std::erase(v, this);
  if (TopMost) v.push_back(this);
  else v.insert(v.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    SetWindowPos(w->HandleValue(), TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateControl(FVisible, (FControlStyle & csOpaque) != 0);
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool V) {
  if (MouseCapture() == V) return;
  SetCaptureControl(V ? this : nullptr);
}

void TControl::SendCancelMode(TControl*) {
  if (TControl* c = GetCaptureControl()) c->Perform(WM_CANCELMODE);
}

// --- TWinControl

RZ_IMPLEMENT_CLASS(TWinControl, TControl) {
  B.Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
  B.Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(0);
  B.Event("OnKeyDown", &TWinControl::OnKeyDown);
  B.Event("OnKeyUp", &TWinControl::OnKeyUp);
  B.Event("OnKeyPress", &TWinControl::OnKeyPress);
  B.Event("OnEnter", &TWinControl::OnEnter);
  B.Event("OnExit", &TWinControl::OnExit);
  B.Object("Padding", &TWinControl::Padding);
  B.Prop("AutoSize", &TWinControl::AutoSize, &TWinControl::SetAutoSize).Default(0);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  FPadding.OnChange = TNotifyEvent(this, &TWinControl::PaddingChanged);
}

void TWinControl::PaddingChanged(TObject*) { Realign(); }

void TWinControl::SetAutoSize(bool V) {
  if (FAutoSize == V) return;
  FAutoSize = V;
  // Turning it on fits the size at once, as AlignControl ends with the automatic sizing. Turning
  // it off leaves the size as it is.
  if (V) Realign();
}

TRect TWinControl::GetControlExtents() {
  // Without a visible child the result stays inverted, with Left and Top at INT32_MAX and Right
  // and Bottom at 0. Callers must test for that before taking a width. Hidden children count while
  // designing.
  TRect r{INT32_MAX, INT32_MAX, 0, 0};
  for (TControl* c : FControls) {
    if (!c->FVisible && !IsDesigning()) continue;
    r.Left = std::min(r.Left, c->FLeft);
    r.Top = std::min(r.Top, c->FTop);
    r.Right = std::max(r.Right, c->FLeft + c->FWidth);
    r.Bottom = std::max(r.Bottom, c->FTop + c->FHeight);
  }
  return r;
}

TWinControl::~TWinControl() {
  RunDestruction();
  // Children go with their parent, whoever owns them.
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    // Taken out before it is freed, so the child does not reach back into this list while it is
    // being destroyed, and the loop gets shorter with each turn.
    RemoveControl(c);
    c->Free();
  }
  Detach();
  if (FHandle) {
    HWND h = FHandle;
    FHandle = nullptr;
    // The window outlives the object by a few messages: let them go to the default procedure.
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
  }
}

void TWinControl::BeforeDestruction() { TControl::BeforeDestruction(); }

// Fills in what CreateWnd needs for the window, from the fields as they are at that moment. The
// style bits follow the current visibility, enabled state and tab stop, so a window made again
// later reflects changes made in between.
void TWinControl::CreateParams(TCreateParams& P) {
  P.Caption = FText;
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  // Keeps a container from painting over its children's windows.
  if (FControlStyle & csAcceptsControls) P.Style |= WS_CLIPCHILDREN;
  if (FTabStop) P.Style |= WS_TABSTOP;
  if (FVisible) P.Style |= WS_VISIBLE;
  if (!FEnabled) P.Style |= WS_DISABLED;
  P.X = FLeft;
  P.Y = FTop;
  P.Width = FWidth;
  P.Height = FHeight;
  // Handle() creates the parent's window if needed, so asking for one child's window can bring up
  // the chain above it.
  P.WndParent = FParent ? FParent->Handle() : FParentWindow;
  // Without this class style the platform sends no double-click messages, and DblClick would not
  // be called.
  P.ClassStyle = CS_DBLCLKS;
  P.WinClassName = u"RzControl";
}

void TWinControl::CreateWindowHandle(const TCreateParams& P) {
  EnsureWindowClass(P.WinClassName, P.ClassStyle);
  HWND h = CreateWindowExW(P.ExStyle, W(P.WinClassName), W(P.Caption), P.Style, P.X, P.Y, P.Width, P.Height,
                           P.WndParent, nullptr, GetModuleHandleW(nullptr), this);
  if (!h) throw EComponentError("Error creating window for " + ClassName() + " " + Utf16ToUtf8(Name()));
  FHandle = h;
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // A child style without a parent window would make CreateWindowExW fail, so it is caught here
  // with a message that names the control.
  if ((p.Style & WS_CHILD) && !p.WndParent)
    throw EComponentError("Control '" + Utf16ToUtf8(Name()) + "' has no parent window");
  CreateWindowHandle(p);
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  // Children with windows follow in z-order; windowless ones need nothing.
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FVisible && !w->FHandle) w->CreateHandle();
  // The platform may not grant the exact bounds that were asked for. They are read back before
  // Realign, so the children are laid out in the real client area.
  UpdateBoundsFromWindow();
  Realign();
}

HWND TWinControl::Handle() {
  if (!FHandle) {
    // Creating the parent's window also creates those of its visible children, which may include
    // this one. That is why FHandle is tested again on the next line.
    if (FParent) FParent->Handle();
    if (!FHandle) CreateHandle();
  }
  return FHandle;
}

void TWinControl::DestroyWnd() {
  if (!FHandle) return;
  // Copied because WindowProcImpl clears FHandle on WM_NCDESTROY, while DestroyWindow is still
  // running.
  HWND h = FHandle;
  // Covers a windowless child that holds the capture through this window as well as the control
  // itself.
  if (GetCaptureControl() && CaptureWindowOf(GetCaptureControl()) == h) SetCaptureControl(nullptr);
  DestroyWindow(h);
  FHandle = nullptr;
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // Marks the control while its children's windows and then its own are taken down. The controls
  // stay in place, so the windows can be made again later.
  FControlState |= csDestroyingHandle;
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  DestroyWnd();
  FControlState &= ~csDestroyingHandle;
}

void TWinControl::RecreateWnd() {
  bool had = FHandle != nullptr;
  DestroyHandle();
  // A control that had no window does not get one. A hidden one does not get it back at once
  // either, as UpdateShowing creates windows just for visible controls; Handle() makes it on
  // demand.
  if (had) UpdateShowing();
}

// Brings the window in line with FVisible. Hiding keeps an existing window but does not create
// one. Showing waits until the parent has a window, then creates this one if needed and shows it
// without activating it.
void TWinControl::UpdateShowing() {
  bool canHave = FParent ? FParent->HandleAllocated() : true;
  if (!canHave) return;
  if (!FVisible) {
    if (FHandle) ShowWindow(FHandle, SW_HIDE);
    return;
  }
  if (!FHandle) {
    // Without a parent control or a parent window, just a form can stand on its own.
    if (!FParent && !FParentWindow && !dynamic_cast<TCustomForm*>(this)) return;
    CreateHandle();
  }
  ShowWindow(FHandle, SW_SHOWNOACTIVATE);
}

void TWinControl::SetParentWindow(HWND Value) {
  if (FParent || FParentWindow == Value) return;
  // An existing window moves straight from one foreign parent to another. Otherwise it is
  // destroyed, and UpdateShowing builds it again with the new parent taken from CreateParams.
  if (FParentWindow && Value && FHandle) {
    FParentWindow = Value;
    ::SetParent(FHandle, Value);
  } else {
    DestroyHandle();
    FParentWindow = Value;
  }
  if (Value) UpdateShowing();
}

bool TWinControl::ContainsControl(const TControl* C) const {
  for (const TControl* p = C; p; p = p->Parent())
    if (p == this) return true;
  return false;
}

// Looks at direct children, topmost first, and does not go down into them. Pos is in this
// control's client coordinates. The right and bottom edges are outside: a child at Left 10 with
// Width 20 covers 10 to 29.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
    if (windowed && !AllowWinControls) continue;
    if (!c->FVisible || (!c->FEnabled && !AllowDisabled)) continue;
    TPoint p{Pos.X - c->FLeft, Pos.Y - c->FTop};
    if (p.X < 0 || p.Y < 0 || p.X >= c->FWidth || p.Y >= c->FHeight) continue;
    // The child gets the last word, in its own coordinates. An answer of 0 lets the point fall
    // through to the control beneath; TControl answers HTCLIENT, so by default the whole rectangle
    // counts.
    if (c->Perform(CM_HITTEST, 0, PointToLParam(p.X, p.Y)) != 0) return c;
  }
  return nullptr;
}

void TWinControl::InsertControl(TControl* C) {
  // A new child goes to the end of the list, which puts it on top, and to the end of the tab list
  // if it is windowed.
  FControls.push_back(C);
  C->FParent = this;
  if (auto* w = dynamic_cast<TWinControl*>(C)) {
    FTabList.push_back(w);
    if (w->FTabOrderStore >= 0 && !w->IsLoading()) w->SetTabOrder(w->FTabOrderStore);
    // If both windows exist the child's is moved over. If this control has none yet, the child's
    // is destroyed, to be created again under the right parent.
    if (FHandle && w->FHandle) ::SetParent(w->FHandle, FHandle);
    else if (w->FHandle) w->DestroyHandle();
    if (FHandle && w->FVisible && !w->IsLoading()) w->UpdateShowing();
  }
  // What depends on the parent is taken over now. For a child still being loaded, Loaded does this
  // once its properties are known.
  if (!C->IsLoading()) {
    if (C->FParentColor) C->Perform(CM_PARENTCOLORCHANGED);
    if (C->FParentFont) C->Perform(CM_PARENTFONTCHANGED);
    if (C->FParentShowHint) C->Perform(CM_PARENTSHOWHINTCHANGED);
    C->UpdateAnchorRules();
    if (C->FAlign != alNone) Realign();
    C->InvalidateControl(C->FVisible, false);
  }
  // Sent with 1 once the child is fully in place; RemoveControl sends 0 while the child is still
  // in the list. In both cases the listener can use C and its parent.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<uintptr_t>(C), 1);
}

// Takes C out of the lists and drops its window, but does not free it. A control that is not a
// child of this one is ignored.
void TWinControl::RemoveControl(TControl* C) {
  if (C->FParent != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<uintptr_t>(C), 0);
  // Pointers into the leaving subtree go first: the form's focus, the capture, the mouse.
  if (TCustomForm* f = GetParentForm(this)) f->ControlRemoved(C);
  if (gCaptureControl && C->ContainsSelfOrChild(gCaptureControl)) SetCaptureControl(nullptr);
  if (TControl* mc = Application()->MouseControl(); mc && C->ContainsSelfOrChild(mc)) Application()->SetMouseControl(nullptr);
  // Must run while FParent is still set, since the area to repaint lies on the parent's window.
  C->InvalidateControl(C->FVisible, false);
  std::erase(FControls, C);
  if (auto* w = dynamic_cast<TWinControl*>(C)) {
    std::erase(FTabList, w);
    // A control being destroyed takes down its window in its own destructor.
    if (w->FHandle && !w->IsDestroying()) w->DestroyHandle();
  }
  C->FParent = nullptr;
  if (C->FAlign != alNone && !IsDestroying()) Realign();
}

void TWinControl::Broadcast(TMessage& Message) {
  // Works on a copy, because a handler may add or remove children. The first child that sets a
  // non-zero Result ends the round, so that child has taken the message.
  for (TControl* c : std::vector<TControl*>(FControls)) {
    c->WndProc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(uint32_t Msg) {
  TMessage m{Msg, 0, 0, 0};
  for (TControl* c : std::vector<TControl*>(FControls)) c->WndProc(m);
}

// --- alignment

void TWinControl::EnableAlign() {
  // Holds are counted, so nested ones are possible. When the last is lifted, a request that
  // arrived meanwhile is made good in one pass.
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && (FControlState & csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AdjustClientRect(TRect& R) {
  R.Left += FPadding.Left();
  R.Top += FPadding.Top();
  R.Right -= FPadding.Right();
  R.Bottom -= FPadding.Bottom();
}

void TWinControl::AlignControl(TControl* AControl) {
  // Moving a child during a pass leads back here, so a pass in progress refuses another. The
  // refused request is noted in csAlignmentNeeded, which EnableAlign looks at.
  if (AlignDisabled() || IsLoading() || (FControlState & csAligning) || IsDestroying()) {
    FControlState |= csAlignmentNeeded;
    return;
  }
  FControlState &= ~csAlignmentNeeded;
  FControlState |= csAligning;
  TRect r = ClientRect();
  TDestroyGuard g(this);
  try {
    AlignControls(AControl, r);
  } catch (...) {
    // The flag must not outlive a failed pass, or each later alignment would be refused.
    FControlState &= ~csAligning;
    throw;
  }
  if (!g.Alive()) return;
  // Cleared before the automatic sizing, because SetBounds calls Realign after a size change, and
  // that second pass has to be let through.
  FControlState &= ~csAligning;
  if (FAutoSize && !IsLoading()) {
    int w = FWidth, h = FHeight;
    if (CanAutoSize(w, h) && (w != FWidth || h != FHeight)) SetBounds(FLeft, FTop, w, h);
  }
}

// Hands out the area edge by edge, with R holding what is left. In a 200 by 100 area, a top bar 20
// high leaves 200 by 80, a left panel 50 wide then gets a height of 80, and an alClient control
// gets 150 by 80. Controls with alCustom are not placed here.
void TWinControl::AlignControls(TControl*, TRect& R) {
  AdjustClientRect(R);
  static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign a : order) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->FAlign == a && (c->FVisible || IsDesigning())) list.push_back(c);
    // Sorts by the edge each control sits at now, so the outermost one is placed first. Bottom and
    // right are negated: bars ending at 100 and 80 get keys -100 and -80, so the one at 100 stays
    // outermost. The sort is stable, so ties keep the child order.
    auto key = [a](const TControl* c) {
      switch (a) {
        case alTop: return c->FTop;
        case alBottom: return -(c->FTop + c->FHeight);
        case alLeft: return c->FLeft;
        case alRight: return -(c->FLeft + c->FWidth);
        default: return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(), [&](TControl* x, TControl* y) { return key(x) < key(y); });
    for (TControl* c : list) {
      const TMargins& m = c->FMargins;
      bool wm = c->AlignWithMargins();
      int ml = wm ? m.Left() : 0, mt = wm ? m.Top() : 0, mr = wm ? m.Right() : 0, mb = wm ? m.Bottom() : 0;
      int l = 0, t = 0, w = 0, h = 0;
      switch (a) {
        case alTop: l = R.Left + ml; t = R.Top + mt; w = R.Width() - ml - mr; h = c->FHeight; break;
        case alBottom: l = R.Left + ml; h = c->FHeight; t = R.Bottom - mb - h; w = R.Width() - ml - mr; break;
        case alLeft: l = R.Left + ml; t = R.Top + mt; w = c->FWidth; h = R.Height() - mt - mb; break;
        case alRight: w = c->FWidth; l = R.Right - mr - w; t = R.Top + mt; h = R.Height() - mt - mb; break;
        default: l = R.Left + ml; t = R.Top + mt; w = R.Width() - ml - mr; h = R.Height() - mt - mb; break;
      }
      if (OnAlignPosition) {
        // The handler may free this container; the pass must then stop before it touches the
        // children again.
        TDestroyGuard self(this);
        OnAlignPosition(this, c, l, t, w, h, R);
        if (!self.Alive()) return;
      }
      w = std::max(w, 0);
      h = std::max(h, 0);
      // Tells the child that the layout is moving it: it keeps its anchor reference and does not
      // ask for another alignment.
      c->FControlState |= csAligning;
      TDestroyGuard g(c);
      c->SetBounds(l, t, w, h);
      if (!g.Alive()) return;
      c->FControlState &= ~csAligning;
      // The control may not take the size offered (constraints): the rest of the area
      // follows the size it has.
      switch (a) {
        // Held to the far edge, so the area left cannot turn negative. A bar 150 high in an area
        // 100 high leaves a height of 0 for those that follow, rather than -50.
        case alTop: R.Top = std::min(R.Bottom, c->FTop + c->FHeight + mb); break;
        case alBottom: R.Bottom = std::max(R.Top, c->FTop - mt); break;
        case alLeft: R.Left = std::min(R.Right, c->FLeft + c->FWidth + mr); break;
        case alRight: R.Right = std::max(R.Left, c->FLeft - ml); break;
        default: break;
      }
    }
  }
  AlignAnchored();
}

void TWinControl::AlignAnchored() {
  TRect cr = ClientRect();
  int pw = cr.Width(), ph = cr.Height();
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (c->FAlign != alNone || c->IsLoading()) continue;
    TAnchors a = c->FAnchors;
    // Anchored at the left and top alone, a control does not react to the parent's size.
    if ((a & (akLeft | akTop)) == (akLeft | akTop) && !(a & (akRight | akBottom))) continue;
    TPoint ps = c->FAnchorParentSize;
    // The parent has the size it had when the distances were recorded, so the control is already
    // in place.
    if (ps.X == pw && ps.Y == ph) continue;
    // In a parent that grows from 200 to 300, take Left 10, Width 50 and a right distance of 140.
    // With both sides anchored the width becomes 300 - 140 - 10 = 150. With the right side alone,
    // Left becomes 300 - 140 - 50 = 110. With neither, the centre 35 scales to 53 and Left becomes
    // 28.
    const TRect& o = c->FAnchorOrigin;
    int l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
    if (a & akRight) {
      if (a & akLeft) w = pw - o.Right - l;
      else l = pw - o.Right - w;
    } else if (!(a & akLeft) && ps.X > 0) {
      l = ScaleInt(o.Left + w / 2, pw, ps.X) - w / 2;  // neither side: keep the centre proportional
    }
    if (a & akBottom) {
      if (a & akTop) h = ph - o.Bottom - t;
      else t = ph - o.Bottom - h;
    } else if (!(a & akTop) && ps.Y > 0) {
      t = ScaleInt(o.Top + h / 2, ph, ps.Y) - h / 2;
    }
    // Keeps SetBounds from recording this place as the new reference. The next resize then starts
    // again from the original distances, and rounding does not add up.
    c->FControlState |= csAnchorMoving;
    TDestroyGuard g(c);
    c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
    if (g.Alive()) c->FControlState &= ~csAnchorMoving;
  }
}

void TWinControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  // The children's new bounds would each ask for an alignment. Holding them off leaves one pass at
  // the end.
  DisableAlign();
  for (TControl* c : std::vector<TControl*>(FControls)) c->ChangeScale(M, D);
  TControl::ChangeScale(M, D);
  EnableAlign();
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  ConstrainSize(AWidth, AHeight);
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  if ((AWidth != FWidth || AHeight != FHeight) && !IsLoading() && !CanResize(AWidth, AHeight)) return;
  bool resized = AWidth != FWidth || AHeight != FHeight;
  // Stored before the window is moved. ApplyWindowBounds makes the platform send
  // WM_WINDOWPOSCHANGED at once, and its handler compares the sizes; it finds them equal and does
  // not realign or call Resize a second time.
  UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
  // A minimized window keeps its icon placement; the fields alone take the new bounds.
  if (FHandle && !IsIconic(FHandle)) ApplyWindowBounds();
  if (!(FControlState & (csAligning | csAnchorMoving))) UpdateAnchorRules();
  RequestAlign();
  NotifyParentBounds();
  if (resized) {
    Realign();
    if (!IsLoading()) Resize();
  }
}

void TWinControl::ApplyWindowBounds() {
  SetWindowPos(FHandle, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::UpdateBoundsFromWindow() {
  if (!FHandle || IsIconic(FHandle)) return;
  RECT r;
  GetWindowRect(FHandle, &r);
  HWND parent = GetParent(FHandle);
  // GetWindowRect gives screen coordinates, while a child's position is relative to its parent's
  // client area. The style test is needed because GetParent returns the owner for a window that is
  // not a child.
  if (parent && (GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

TRect TWinControl::ClientRect() const {
  // With a window the platform gives the real client area without borders. Before that, the outer
  // size has to serve.
  if (FHandle) {
    RECT r;
    GetClientRect(FHandle, &r);
    return TRect{0, 0, r.right, r.bottom};
  }
  return TControl::ClientRect();
}

// --- focus and tab order

void TWinControl::Loaded() {
  // Tab orders were stored while reading, in whatever order the children came: apply them now.
  std::stable_sort(FTabList.begin(), FTabList.end(), [](const TWinControl* a, const TWinControl* b) {
    // A control without a stored order goes last, and the stable sort keeps such controls in the
    // order they were read. Stored values 2, -1, 0 come out as 0, 2, -1.
    int32_t ka = a->FTabOrderStore < 0 ? INT32_MAX : a->FTabOrderStore;
    int32_t kb = b->FTabOrderStore < 0 ? INT32_MAX : b->FTabOrderStore;
    return ka < kb;
  });
  TControl::Loaded();
  Realign();
}

int32_t TWinControl::TabOrder() const {
  if (!FParent) return FTabOrderStore;
  // Under a parent the order is the position in its tab list, so the values have no gaps whatever
  // was set.
  auto& v = FParent->FTabList;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int32_t>(it - v.begin());
}

void TWinControl::SetTabOrder(int32_t V) {
  FTabOrderStore = V;
  if (!FParent || IsLoading()) return;  // the parent sorts its list once everything is read
  auto& v = FParent->FTabList;
  std::erase(v, this);
  // Counted after this control is taken out. In a list of three, asking for 10 gives min(10, 2) =
  // 2, the last place; a negative value also means the end.
  int n = static_cast<int>(v.size());
  int at = V < 0 ? n : std::min(V, n);
  v.insert(v.begin() + at, this);
}

bool TWinControl::CanFocus() const {
  // A hidden or disabled ancestor rules the control out as well, so the whole chain is checked.
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  if (TCustomForm* f = GetParentForm(this); f && f != this) {
    // Goes through the form, which keeps track of its focused control. Without a form, or for the
    // form itself, the platform is asked directly.
    f->FocusControl(this);
  } else if (CanFocus()) {
    ::SetFocus(Handle());
  }
}

// Goes depth first: a container comes right before its contents, at each level in tab order.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : FTabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* Cur, bool GoForward, bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = static_cast<int>(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<size_t>(i)] == Cur) start = i;
  // If Cur is not in the list, the start is chosen so that the first step lands on the first
  // control going forward, or on the last going back.
  if (start < 0) start = GoForward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    // Wraps round at both ends. The search ends when it is back at Cur or after n steps, and null
    // means that no other control qualifies.
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == Cur) break;
    if ((!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* Cur, bool GoForward, bool CheckTabStop) {
  if (TWinControl* c = FindNextControl(Cur, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

// --- painting

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, (FControlStyle & csOpaque) ? FALSE : TRUE);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

bool TWinControl::Showing() const { return FHandle && IsWindowVisible(FHandle); }

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  RECT clip;
  if (GetClipBox(DC, &clip) == ERROR) return;
  bool started = First == nullptr;
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (!started) {
      if (c != First) continue;
      started = true;
    }
    // Children with windows paint themselves, and the rest are drawn here from back to front.
    // First, if given, names the child to begin with.
    if (dynamic_cast<TWinControl*>(c) || !c->FVisible) continue;
    RECT r{c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight}, x;
    if (!IntersectRect(&x, &r, &clip)) continue;
    int saved = SaveDC(DC);
    POINT org;
    // Moves the origin to the child's corner and clips to its size, so the child paints from (0,
    // 0) and cannot draw over its neighbours. RestoreDC takes both back, and it runs even if the
    // child's handler freed this container, since the DC belongs to the caller.
    GetViewportOrgEx(DC, &org);
    SetViewportOrgEx(DC, org.x + c->FLeft, org.y + c->FTop, nullptr);
    IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
    TDestroyGuard g(this);
    c->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(DC), 0);
    RestoreDC(DC, saved);
    if (!g.Alive()) return;
  }
}

void TWinControl::PaintHandler(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  PAINTSTRUCT ps;
  // A DC in WParam means painting into that one. Otherwise BeginPaint supplies it and also marks
  // the window's update region as painted; without that the platform would keep sending WM_PAINT.
  bool own = dc == nullptr;
  if (own) dc = BeginPaint(FHandle, &ps);
  TDestroyGuard g(this);
  int saved = SaveDC(dc);
  PaintWindowTo(dc, own ? nullptr : reinterpret_cast<TDIB*>(Message.LParam));
  RestoreDC(dc, saved);
  // The container's own surface is painted first, so the windowless children come out on top of
  // it.
  if (g.Alive()) PaintControls(dc, nullptr);
  if (own && g.Alive()) EndPaint(FHandle, &ps);
}

// --- mouse routing

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
  TControl* target = nullptr;
  TControl* cap = GetCaptureControl();
  if (cap) {
    // A windowless child holding the capture gets the message wherever the pointer is. With a
    // capture held elsewhere, the child under the pointer is not asked.
    if (cap->Parent() == this && !dynamic_cast<TWinControl*>(cap)) target = cap;
    else return false;  // this window (or one of ours) holds the capture itself
  } else {
    TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    target = ControlAtPos(p, false);
  }
  if (!target) return false;
  // The child gets a copy with its own coordinates: (50, 40) over a child at (30, 30) becomes (20,
  // 10). The original stays as it was for the caller, which may still hand it to the platform.
  TMessage m = Message;
  int x = GET_X_LPARAM(Message.LParam) - target->Left(), y = GET_Y_LPARAM(Message.LParam) - target->Top();
  m.LParam = PointToLParam(x, y);
  target->WndProc(m);
  Message.Result = m.Result;
  return true;
}

void TWinControl::UpdateMouseControl(TControl* Target, TPoint) {
  TControl* old = Application()->MouseControl();
  if (old == Target) return;
  // Recorded before the handlers run. The old control hears that the mouse left before the new one
  // hears that it came. A leave handler may change the mouse control again, so the new one is told
  // only if it still is the one.
  Application()->SetMouseControl(Target);
  if (old) {
    TDestroyGuard g(Target);
    old->Perform(CM_MOUSELEAVE);
    if (!g.Alive()) return;
  }
  if (Target && Application()->MouseControl() == Target) Target->Perform(CM_MOUSEENTER);
}

// --- keyboard

bool TWinControl::IsMenuKey(TMessage& Message) {
  TShortCut sc = ShortCut(static_cast<uint16_t>(Message.WParam), KeyDataToShiftState(static_cast<int32_t>(Message.LParam)));
  if (!sc) return false;
  // The nearest popup menu wins: this control's first, then those of its parents, and the form's
  // shortcuts after them.
  for (TControl* c = this; c; c = c->Parent()) {
    TPopupMenu* pm = c->GetPopupMenu();
    if (pm && pm->IsShortCut(sc)) return true;
  }
  if (TCustomForm* f = GetParentForm(this)) {
    TMessage m = Message;
    if (f->IsShortCut(m)) return true;
  }
  return false;
}

bool TWinControl::DoKeyDown(TMessage& Message) {
  uint16_t key = static_cast<uint16_t>(Message.WParam);
  TShiftState shift = KeyDataToShiftState(static_cast<int32_t>(Message.LParam));
  TDestroyGuard g(this);
  // A form with KeyPreview sees the key before the control does. Either handler can swallow it by
  // setting key to 0, and true tells WndProc to stop there.
  if (TCustomForm* f = GetParentForm(this); f && f != this && f->KeyPreview()) {
    if (f->OnKeyDown) f->OnKeyDown(f, key, shift);
    if (!g.Alive() || key == 0) return true;
  }
  KeyDown(key, shift);
  if (!g.Alive() || key == 0) return true;
  // A key changed by the handlers is written back, so the platform's default handling works with
  // the new one.
  Message.WParam = key;
  return false;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
  uint16_t key = static_cast<uint16_t>(Message.WParam);
  TShiftState shift = KeyDataToShiftState(static_cast<int32_t>(Message.LParam));
  TDestroyGuard g(this);
  KeyUp(key, shift);
  if (!g.Alive() || key == 0) return true;
  Message.WParam = key;
  return false;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
  char16_t ch = static_cast<char16_t>(Message.WParam);
  TDestroyGuard g(this);
  KeyPress(ch);
  if (!g.Alive() || ch == 0) return true;
  Message.WParam = ch;
  return false;
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  // Messages from WM_USER up have no meaning to the platform's default procedure; they are
  // answered with 0, as are those that come while there is no window.
  if (FHandle && Message.Msg < WM_USER)
    Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
  else
    Message.Result = 0;
}

void TWinControl::WndProc(TMessage& Message) {
  TDestroyGuard g(this);
  switch (Message.Msg) {
    case WM_PAINT:
      PaintHandler(Message);
      Message.Result = 0;
      return;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      RECT r;
      GetClientRect(FHandle, &r);
      HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(FColor)));
      FillRect(dc, &r, b);
      DeleteObject(b);
      Message.Result = 1;
      return;
    }
    case WM_MOUSEMOVE: {
      TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      TControl* cap = GetCaptureControl();
      // During a capture the holder counts as the control under the mouse, so others get no enter
      // or leave while something is dragged across them.
      TControl* target = cap ? cap : ControlAtPos(p, false);
      if (!target) target = this;
      if (!FTrackingMouse) {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, FHandle, 0};
        // The platform reports a leave once per request, so it is asked again on the first move
        // after a WM_MOUSELEAVE clears the flag.
        FTrackingMouse = TrackMouseEvent(&t) != FALSE;
      }
      UpdateMouseControl(target, ClientToScreen(p));
      if (!g.Alive()) return;
      if (IsControlMouseMsg(Message)) return;
      break;
    }
    case WM_MOUSELEAVE: {
      FTrackingMouse = false;
      TControl* mc = Application()->MouseControl();
      // The mouse may already belong to a control in another window, whose move message came
      // first. The record is cleared just when it names this control or a windowless child of it.
      if (mc && (mc == this || (mc->Parent() == this && !dynamic_cast<TWinControl*>(mc)))) {
        Application()->SetMouseControl(nullptr);
        mc->Perform(CM_MOUSELEAVE);
      }
      return;
    }
    case WM_RBUTTONUP:
      if (IsControlMouseMsg(Message)) {
        // The platform makes the context-menu message from the release; it then finds the
        // windowless child under the pointer (below).
        if (g.Alive()) DefaultHandler(Message);
        return;
      }
      break;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDBLCLK:
      if (IsControlMouseMsg(Message)) return;
      break;
    case WM_CONTEXTMENU:
      // With a mouse position, the windowless child under it is asked first and this control
      // follows if it declines. From the keyboard (-1) there is no position, so the message goes
      // straight to this control.
      if (Message.LParam != -1) {
        TPoint local = ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        if (TControl* c = ControlAtPos(local, false)) {
          Message.Result = c->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
          if (Message.Result || !g.Alive()) return;
        }
      }
      break;
    case CM_INVALIDATECONTROL:
      if (auto* c = reinterpret_cast<TControl*>(Message.LParam); c && c->Parent() == this) c->Invalidate();
      return;
    case kTabletQuerySystemGestureStatus:
      // The tablet service asks which of its gestures and feedback this window wants.
      Message.Result = static_cast<LRESULT>(TabletQueryAnswer(EffectiveTabletOptions(this)));
      return;
    case WM_CAPTURECHANGED: {
      // The platform took the capture away: a windowless child that held it hears about it.
      TControl* c = gCaptureControl;
      // LParam is the window that gains the capture. If it is this one, nothing was lost, as the
      // capture stays with this window.
      if (c && c != this && c->Parent() == this && reinterpret_cast<HWND>(Message.LParam) != FHandle) {
        gCaptureControl = nullptr;
        c->Perform(WM_CAPTURECHANGED, 0, Message.LParam);
        if (!g.Alive()) return;
      } else if (c == this && reinterpret_cast<HWND>(Message.LParam) != FHandle) {
        gCaptureControl = nullptr;
      }
      if (reinterpret_cast<HWND>(Message.LParam) != FHandle) {
        CaptureChanged(c == this);
        if (!g.Alive()) return;
      }
      break;
    }
    case WM_MOUSEACTIVATE: {
      // This message carries no pointer position, so it is fetched from the platform. LParam holds
      // the hit-test code, which is signed, and the mouse message that caused it, from which the
      // button is taken.
      POINT sp;
      GetCursorPos(&sp);
      TPoint local = ScreenToClient(TPoint{sp.x, sp.y});
      TControl* target = ControlAtPos(local, false);
      if (!target) target = this;
      else local = TPoint{local.X - target->Left(), local.Y - target->Top()};
      uint32_t msg = HIWORD(Message.LParam);
      TMouseButton b = msg == WM_RBUTTONDOWN ? mbRight : msg == WM_MBUTTONDOWN ? mbMiddle
                     : msg == WM_XBUTTONDOWN ? mbX1 : mbLeft;
      TMouseActivate ma = target->MouseActivate(b, KeyboardStateToShiftState(), local.X, local.Y,
                                                static_cast<int16_t>(LOWORD(Message.LParam)));
      if (!g.Alive()) { Message.Result = MA_NOACTIVATEANDEAT; return; }
      if (ma != maDefault) {
        Message.Result = static_cast<intptr_t>(ma);  // maActivate.. in the platform's MA_* order
        return;
      }
      break;
    }
    case WM_SETCURSOR:
      // The default procedure also sends this message up to parent windows, so WParam is checked
      // to act just for the pointer over this window itself. A cursor set on the screen object
      // overrides those of the controls; otherwise the capture holder inside this window comes
      // first, then the child under the pointer.
      if (LOWORD(Message.LParam) == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == FHandle) {
        TCursor cur = Screen()->Cursor();
        if (cur == crDefault) {
          POINT sp;
          GetCursorPos(&sp);
          TPoint local = ScreenToClient(TPoint{sp.x, sp.y});
          TControl* c = GetCaptureControl();
          if (!c || !ContainsControl(c)) c = ControlAtPos(local, false);
          if (!c) c = this;
          cur = c->Cursor();
        }
        if (cur != crDefault) {
          ::SetCursor(Screen()->Cursors(cur));
          Message.Result = 1;
          return;
        }
        // With no cursor of its own, the control lets the default procedure ask the parent
        // windows. If they set none either, the default cursor is loaded here, as the window class
        // has none.
        DefaultHandler(Message);
        if (!Message.Result) {
          ::SetCursor(Screen()->Cursors(crDefault));
          Message.Result = 1;
        }
        return;
      }
      break;
    case WM_SETFOCUS:
      if (TCustomForm* f = GetParentForm(this)) {
        // The form can refuse the focus, and the message then ends here.
        if (!f->SetFocusedControl(this)) return;
        if (!g.Alive()) return;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Before the control's own key events the key is offered as a CN_ message, where menu
      // shortcuts and the form's dialog keys are tried. A non-zero answer means it was used up
      // there.
      if (Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam) != 0 || !g.Alive()) return;
      if (DoKeyDown(Message)) return;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (DoKeyUp(Message)) return;
      break;
    case WM_CHAR:
      if (Perform(CN_CHAR, Message.WParam, Message.LParam) != 0 || !g.Alive()) return;
      if (DoKeyPress(Message)) return;
      break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
      // Set first, so that the early returns below report the key as taken. It goes back to 0 at
      // the end if nobody wanted it.
      Message.Result = 1;
      if (IsMenuKey(Message) || !g.Alive()) return;
      if (Message.Msg == CN_KEYDOWN) {
        uint32_t mask = 0;
        switch (Message.WParam) {
          case VK_TAB: mask = DLGC_WANTTAB; break;
          case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
          case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        }
        // The control keeps a special key by answering CM_WANTSPECIALKEY or by reporting the
        // matching bit in WM_GETDLGCODE. TWinControl answers 0 to both, so by default a Tab goes
        // to the form as CM_DIALOGKEY.
        if (mask && Perform(CM_WANTSPECIALKEY, Message.WParam, Message.LParam) == 0 &&
            (Perform(WM_GETDLGCODE) & mask) == 0) {
          TCustomForm* f = GetParentForm(this);
          if (f && f->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0) return;
          if (!g.Alive()) return;
        }
      }
      Message.Result = 0;
      return;
    }
    case CN_CHAR: {
      Message.Result = 0;
      // Unless the control asks for characters, the form is offered them first. The form's
      // CM_DIALOGCHAR goes round its children through Broadcast until one takes it.
      if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
        TCustomForm* f = GetParentForm(this);
        if (f && f->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) Message.Result = 1;
      }
      return;
    }
    case WM_GETDLGCODE:
      Message.Result = 0;
      return;
    case CM_DIALOGCHAR:
      Broadcast(Message);
      return;
    case CM_DIALOGKEY:
    case CM_WANTSPECIALKEY:
      Message.Result = 0;
      return;
    case CM_ENTER:
      DoEnter();
      return;
    case CM_EXIT:
      DoExit();
      return;
    case WM_WINDOWPOSCHANGED: {
      // Catches size changes that did not come through SetBounds, such as those made by the user
      // or the platform. If SetBounds caused the message, the fields already match and nothing
      // more is done.
      int ow = FWidth, oh = FHeight;
      UpdateBoundsFromWindow();
      DefaultHandler(Message);
      if (FWidth != ow || FHeight != oh) {
        Realign();
        if (g.Alive() && !IsLoading()) Resize();
      }
      return;
    }
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_SHOWHINTCHANGED: {
      // The control deals with its own change first. Its children are then told under the matching
      // parent message, and each takes the new value only if it follows its parent.
      TControl::WndProc(Message);
      if (!g.Alive()) return;
      uint32_t child = Message.Msg == CM_COLORCHANGED ? CM_PARENTCOLORCHANGED
                     : Message.Msg == CM_FONTCHANGED ? CM_PARENTFONTCHANGED : CM_PARENTSHOWHINTCHANGED;
      NotifyControls(child);
      return;
    }
    case CM_ENABLEDCHANGED:
      // The window is switched first; the break then leads to TControl, which repaints the control
      // in its new state.
      if (FHandle) EnableWindow(FHandle, FEnabled);
      break;
    case CM_VISIBLECHANGED:
      UpdateShowing();
      return;
    case CM_TEXTCHANGED:
      if (FHandle) SetWindowTextW(FHandle, W(FText));
      break;
    default:
      break;
  }
  TControl::WndProc(Message);
}

// --- TGraphicControl, TCustomControl

RZ_IMPLEMENT_CLASS(TGraphicControl, TControl) {}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  SetCanvas(std::make_unique<TControlCanvas>(this));
}

TGraphicControl::~TGraphicControl() { RunDestruction(); }

void TGraphicControl::WndProc(TMessage& Message) {
  if (Message.Msg == WM_PAINT) {
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    // Without a DC there is nothing to draw on: a windowless control paints just when its parent
    // hands it one, already moved to the control's corner by PaintControls.
    if (!dc || IsDestroying() || !Canvas()) return;
    Canvas()->Lock();
    Canvas()->SetHandle(dc);
    TDestroyGuard g(this);
    Paint();
    // The DC is the caller's and must not stay in the canvas after painting. If Paint freed the
    // control the canvas went with it, so there is nothing to reset.
    if (g.Alive()) {
      Canvas()->SetHandle(nullptr);
      Canvas()->Unlock();
    }
    return;
  }
  TControl::WndProc(Message);
}

RZ_IMPLEMENT_CLASS(TCustomControl, TWinControl) {}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  // Makes CreateParams add WS_CLIPCHILDREN, so this control's painting leaves out its children's
  // windows.
  FControlStyle |= csAcceptsControls;
  SetCanvas(std::make_unique<TControlCanvas>(this));
}

TCustomControl::~TCustomControl() { RunDestruction(); }

void TCustomControl::PaintWindow(HDC DC) {
  if (!Canvas()) return;
  Canvas()->Lock();
  // The canvas borrows the DC for the length of Paint and gives it up afterwards, unless Paint
  // destroyed the control together with its canvas.
  Canvas()->SetHandle(DC);
  TDestroyGuard g(this);
  Paint();
  if (g.Alive()) {
    Canvas()->SetHandle(nullptr);
    Canvas()->Unlock();
  }
}

}  // namespace rz
