/*
 * Gives windowless and windowed controls one way to paint, either composed into a root window's
 * surface or straight into a device context. Option bits in FPaintFlags steer it: the
 * SetPaintFlags methods mirror them into the control style and the canvas, where the free helpers
 * read them back. A change of bounds, z-order or visibility marks the parent's paint list stale
 * and invalidates the area through the paint root. Messages enter at WndProc, which hands painting
 * to PaintMessage or PaintQuickWindow. Handlers may free a control, so a TDestroyGuard is checked
 * after many calls that can run them.
 */
#include "controls/framework/QuickControls.h"

#include <windows.h>
#include <windowsx.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/framework/QuickMetricsSeam.h"
#include "controls/framework/TouchGestures.h"
#include "controls/framework/TouchHitTest.h"
#include "controls/framework/TouchTools.h"

namespace rz {

// The windowless control that took the last right press. TQuickGraphicControl swallows a
// WM_CONTEXTMENU unless it is this control, and clears the pointer on destruction so that it
// cannot dangle.
TControl* ContextMenuTarget = nullptr;

namespace {

// Inverted rectangles count as empty too, which lets IntersectR detect operands that do not
// overlap.
bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Operands that miss or merely touch give a default TRect, not an inverted one: 0..10 against
// 10..20 has left 10 and right 10, which is empty.
TRect IntersectR(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  return IsEmptyRect(r) ? TRect{} : r;
}

// The composition style follows qcTransparent: exactly one of the two flags is set.
TControlStyle StyleFor(TControlStyle S, int32_t Flags) {
  if (Flags & qcTransparent) return (S & ~csOpaque) | csQuickTransparent;
  return (S & ~csQuickTransparent) | csOpaque;
}

// Without qcSolid the standard mouse events are suppressed as well.
TControlStyle SolidStyle(TControlStyle S, int32_t Flags) {
  return (Flags & qcSolid) ? (S & ~csNoStdEvents) : (S | csNoStdEvents);
}

// The name is narrowed to ASCII: a UTF-16 unit of 0x80 or above becomes '?', so a character stored
// as a surrogate pair yields two of them.
TFontInfo FontInfoOf(TFont* F) {
  TFontInfo fi;
  std::string name;
  for (char16_t c : F->Name()) name.push_back(c < 0x80 ? char(c) : '?');
  fi.Name = name;
  fi.Size = F->Size();
  fi.Height = F->Height();
  fi.Bold = (F->Style() & fsBold) != 0;
  fi.Italic = (F->Style() & fsItalic) != 0;
  fi.Color = F->Color();
  return fi;
}

// One step of a disabled fade: the values and steps are the same for both bases.
bool FadeStep(float& Fade, int32_t IntervalMs) {
  // At least 1 ms is assumed, so that an interval of zero still moves the fade on and it can end.
  double t = std::max(1, IntervalMs);
  // The sign holds the direction: zero and up climbs to 1 (disabled look), below zero climbs to 0
  // (normal look).
  if (Fade >= 0) {
    // Exponential approach that does not depend on the tick rate: after 600 ms in total 1% of the
    // distance is left, whether that took 10 ticks of 60 ms or 60 of 10 ms.
    double k = std::pow(0.01, t / 600.0);
    Fade = float((Fade - 1) * k + 1);
    // 1/156 is one step of FadeAlpha, so a smaller remainder is hardly visible. Snapping ends a
    // curve that would otherwise only creep towards its target; from 0 this happens after roughly
    // 660 ms.
    if (Fade >= 1 - 1.0f / 156) {
      Fade = 1;
      return true;
    }
  } else {
    // Fading back uses 300 ms in place of 600, so it runs twice as fast as fading in.
    double k = std::pow(0.01, t / 300.0);
    Fade = float(Fade * k);
    if (Fade >= -1.0f / 156) {
      Fade = 0;
      return true;
    }
  }
  return false;
}

// Maps the fade to a paint alpha and ignores its direction: 0 gives 256, 0.5 gives 256 - 78 = 178,
// and 1 gives 100.
int32_t FadeAlpha(float Fade) { return 256 - RoundEven(std::fabs(Fade) * 156.0); }

}  // namespace

// --- the canvas

TQuickControlCanvasEx::TQuickControlCanvasEx(TControl* Control) : TControlCanvas(Control), Metrics(QuickDefaultMetrics()) {}

TQuickControlCanvasEx::~TQuickControlCanvasEx() = default;

// Created on first use, so a canvas whose control composes nothing carries no list. The canvas
// keeps ownership of the returned pointer.
TQuickPaintList* TQuickControlCanvasEx::PaintList() {
  if (!FPaintList) FPaintList = std::make_unique<TQuickPaintList>();
  return FPaintList.get();
}

// Null for a missing control and for one with another kind of canvas. The helpers below rely on
// that to fall back to defaults.
TQuickControlCanvasEx* QuickCanvas(const TControl* Control) {
  return Control ? dynamic_cast<TQuickControlCanvasEx*>(Control->Canvas()) : nullptr;
}

// --- static helpers

int32_t GetPaintFlags(const TControl* Control) {
  TQuickControlCanvasEx* c = QuickCanvas(Control);
  return c ? c->PaintFlags : 0;
}

// Goes through the control's own setter where there is one, so that its FPaintFlags field, style
// and canvas stay in step. Writing only the canvas of such a control would be undone by its next
// property change.
void SetPaintFlags(TControl* Control, int32_t Flags) {
  if (!Control) return;
  if (auto* g = dynamic_cast<TQuickGraphicControl*>(Control)) {
    g->SetPaintFlags(Flags);
  } else if (auto* w = dynamic_cast<TQuickWinControl*>(Control)) {
    w->SetPaintFlags(Flags);
  } else if (TQuickControlCanvasEx* c = QuickCanvas(Control)) {
    // An editor form keeps its options in its canvas.
    c->PaintFlags = Flags;
    Control->SetControlStyle(StyleFor(Control->ControlStyle(), Flags));
    if (auto* wc = dynamic_cast<TWinControl*>(Control); wc && wc->HandleAllocated()) {
      HWND h = wc->HandleValue();
      LONG_PTR st = GetWindowLongPtrW(h, GWL_STYLE);
      // A paint root draws the area beneath its child windows as well. WS_CLIPCHILDREN would cut
      // those areas out of its device context, so the bit is dropped for a root and set for
      // others.
      LONG_PTR ns = (Flags & qcPaintRoot) ? (st & ~LONG_PTR(WS_CLIPCHILDREN)) : (st | WS_CLIPCHILDREN);
      if (ns != st) SetWindowLongPtrW(h, GWL_STYLE, ns);
    }
  }
}

// Stores the alpha and repaints, and rebuilds the parent's paint list only if the control passes a
// limit that matters to composition.
void SetPaintAlpha(TControl* Control, int32_t Alpha) {
  if (!Control) return;
  int32_t old = Control->PaintAlpha();
  if (old == Alpha) return;
  Control->SetPaintAlphaField(Alpha);
  // The limits are fully opaque (256 and up) and fully invisible (0 and below). Going from 256 to
  // 200 crosses one, going from 200 to 100 crosses none and needs only a repaint.
  bool crossed = (old >= 256) != (Alpha >= 256) || (old > 0) != (Alpha > 0);
  if (crossed && ((Control->ControlStyle() & csOpaque) || (Control->ControlStyle() & csAcceptsControls)) &&
      Control->Parent())
    InvalidatePaintList(Control->Parent());
  InvalidateInRoot(Control);
}

// Falls back to the default metrics for a control without a quick canvas, so callers such as the
// CM_CONTROLCHANGE handler can pass the result on directly.
TDispMetrics* Metrics(const TControl* Control) {
  TQuickControlCanvasEx* c = QuickCanvas(Control);
  return c ? c->Metrics : QuickDefaultMetrics();
}

// Recurses through the child controls even when the control itself has no quick canvas, so a plain
// container does not cut its quick children off. The pointer is shared, not copied, so the metrics
// must outlive the canvases that hold it.
void SetMetrics(TControl* Control, TDispMetrics* M) {
  if (!Control || !M) return;
  if (TQuickControlCanvasEx* c = QuickCanvas(Control)) c->Metrics = M;
  if (auto* w = dynamic_cast<TWinControl*>(Control))
    for (int i = 0; i < w->ControlCount(); ++i) SetMetrics(w->Controls(i), M);
}

// Gives the form the main metrics and scales it when they differ from 96 PPI, the unscaled
// density. Alignment and the paint list are held back meanwhile, so the many bounds changes do not
// trigger the work one by one.
void ApplyFormMetrics(TCustomForm* Form) {
  if (!Form) return;
  TDispMetrics* main = QuickMainMetrics();
  if (Metrics(Form) != main) SetMetrics(Form, main);
  if (main->PPI == 96) return;
  LockPaintList(Form);
  Form->DisableAlign();
  // Scaling changes bounds and can run handlers that free the form. Both the normal and the
  // exception path therefore check the guard before they undo the locks.
  TDestroyGuard g(Form);
  try {
    Form->ScaleForPPI(main->PPI);
  } catch (...) {
    // The alignment and paint list locks must be balanced on failure too, or the form would stay
    // blocked after the exception has passed.
    if (g.Alive()) {
      Form->EnableAlign();
      UnlockPaintList(Form);
    }
    throw;
  }
  if (!g.Alive()) return;
  Form->EnableAlign();
  UnlockPaintList(Form);
}

void Unfocus(TControl* Control) {
  auto* w = dynamic_cast<TWinControl*>(Control);
  if (!w || !w->Focused()) return;
  // Clearing the focus through the form keeps its own record of the focused control in step; plain
  // SetFocus serves only a control without a form.
  if (TCustomForm* f = GetParentForm(w)) f->FocusControl(nullptr);
  else ::SetFocus(nullptr);
}

// True also while loading or without a parent. SetShowDisabled uses it to skip the animation for a
// control that nobody can see.
bool IsNotShowing(const TControl* Control) {
  if (!Control || (Control->ComponentState() & csReading) || Control->IsLoading()) return true;
  if (!Control->Parent() || !Control->Visible()) return true;
  const TWinControl* w = dynamic_cast<const TWinControl*>(Control);
  // A windowless control has no handle, so its parent's window answers. IsWindowVisible takes
  // hidden ancestors into account as well.
  if (!w) w = Control->Parent();
  return !w->HandleAllocated() || !IsWindowVisible(w->HandleValue());
}

// Moves a control without letting its parent realign the siblings and without recording new anchor
// rules, since SetBounds skips UpdateAnchorRules while either of the two state bits is set.
void SetBoundsNoRealign(TControl* Control, int32_t L, int32_t T, int32_t W, int32_t H) {
  if (!Control) return;
  TWinControl* p = Control->Parent();
  TControlState mine = Control->ControlState();
  TControlState theirs = p ? p->ControlState() : 0;
  if (p) p->DisableAlign();
  Control->SetControlState(mine | csAnchorMoving | csAligning);
  TDestroyGuard gc(Control), gp(p);
  Control->SetBounds(L, T, W, H);
  // Puts just these two bits back to their earlier values and keeps whatever else SetBounds
  // changed in the state. If csAligning was set before the call, it is still set afterwards.
  if (gc.Alive()) Control->SetControlState((Control->ControlState() & ~(csAnchorMoving | csAligning)) |
                                           (mine & (csAnchorMoving | csAligning)));
  if (p && gp.Alive()) {
    // Whatever the move asked of the parent's alignment is dropped: it keeps its own need.
    p->SetControlState((p->ControlState() & ~csAlignmentNeeded) | (theirs & csAlignmentNeeded));
    p->EnableAlign();
  }
}

// Sends a wheel message to the control under the pointer when that lies inside the form. A false
// result leaves the message to the caller.
bool RouteMouseWheel(TWinControl* Form, TMessage& Message, bool DoPerform) {
  if (!Form) return false;
  // Wheel messages carry screen coordinates. The signed macros matter on monitors left of or above
  // the primary one, where the values are negative.
  POINT sp{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  TControl* c = FindDragTarget(TPoint{sp.x, sp.y}, false);
  // The form itself is excluded, since passing the message back to the form that routes it could
  // loop.
  if (!c || c == Form || !Form->ContainsControl(c)) return false;
  if (DoPerform) {
    Message.Result = c->Perform(Message.Msg, Message.WParam, Message.LParam);
    return true;
  }
  TShiftState shift = KeysToShiftState(GET_KEYSTATE_WPARAM(Message.WParam));
  TPoint p{sp.x, sp.y};
  if (c->MouseWheelHandler(shift, GET_WHEEL_DELTA_WPARAM(Message.WParam), p)) {
    Message.Result = 1;
    return true;
  }
  return false;
}

TColor ParentBackColor(const TControl* Control) {
  if (!Control || !Control->Parent()) return static_cast<TColor>(0xFF000000u);
  return Control->Parent()->GetBackColor();
}

void RegisterFrameworkClasses() {
  RegisterClasses<TQuickGraphicControl, TQuickWinControl, TQuickCustomControl, TExtraQuickCustomControl,
                  TQuickFontProps>();
}

// ---------------------------------------------------------------- TQuickGraphicControl

RZ_IMPLEMENT_CLASS(TQuickGraphicControl, TGraphicControl) {
  B.Prop("NoScroll", &TQuickGraphicControl::NoScroll, &TQuickGraphicControl::SetNoScroll).Default(0);
  B.Object("QuickFont", &TQuickGraphicControl::QuickFontProps).Stored([](const TObject* O) {
    return static_cast<const TQuickGraphicControl*>(O)->QuickFontStored();
  });
  B.Event("OnContextPopup", &TQuickGraphicControl::OnContextPopup);
  B.Object("Touch", &TQuickGraphicControl::Touch);
  B.Event("OnMouseEnter", &TQuickGraphicControl::OnMouseEnter);
  B.Event("OnMouseLeave", &TQuickGraphicControl::OnMouseLeave);
}

TQuickGraphicControl::TQuickGraphicControl(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Replaces the canvas with one that carries paint flags and metrics; QCanvas() and the free
  // helpers depend on this type. The flags are copied because the canvas holds its own set.
  auto c = std::make_unique<TQuickControlCanvasEx>(this);
  c->PaintFlags = FPaintFlags;
  SetCanvas(std::move(c));
  FControlStyle = StyleFor(FControlStyle, FPaintFlags);
  UpdateClientRect();
}

TQuickGraphicControl::~TQuickGraphicControl() {
  RunDestruction();
  // Freed without Free: no list may keep an item of it.
  if (FParent) InvalidatePaintList(FParent);
  QuickAnimUnsubscribeAll(this);
  if (ContextMenuTarget == this) ContextMenuTarget = nullptr;
}

// Drops outside references before the base teardown starts: a tick, a paint list item or a context
// menu could otherwise reach a half-destroyed control. The destructor repeats this for objects
// that are deleted directly.
void TQuickGraphicControl::BeforeDestruction() {
  QuickAnimUnsubscribeAll(this);
  if (ContextMenuTarget == this) ContextMenuTarget = nullptr;
  if (FParent) InvalidatePaintList(FParent);
  TGraphicControl::BeforeDestruction();
}

// The single place where the flags change: the property setters below go through here, which keeps
// field, style and canvas equal. It does not repaint or recompute the client rectangle, so a
// setter that needs this does it itself.
void TQuickGraphicControl::SetPaintFlags(int32_t Flags) {
  FPaintFlags = Flags;
  FControlStyle = SolidStyle(StyleFor(FControlStyle, Flags), Flags);
  if (QCanvas()) QCanvas()->PaintFlags = Flags;
}

void TQuickGraphicControl::SetNoScroll(bool V) { SetPaintFlags(V ? FPaintFlags | qcNoScroll : FPaintFlags & ~qcNoScroll); }
void TQuickGraphicControl::SetSolid(bool V) { SetPaintFlags(V ? FPaintFlags | qcSolid : FPaintFlags & ~qcSolid); }
void TQuickGraphicControl::SetPreciseHitTest(bool V) {
  SetPaintFlags(V ? FPaintFlags | qcPreciseHitTest : FPaintFlags & ~qcPreciseHitTest);
}
void TQuickGraphicControl::SetHotMargins(bool V) {
  SetPaintFlags(V ? FPaintFlags | qcHotMargins : FPaintFlags & ~qcHotMargins);
  // The hot rectangle depends on the flag just changed, and SetPaintFlags does not refresh it.
  UpdateClientRect();
}

// Returns the cached hot rectangle, which can start below zero and reach past the control's size.
// Code that needs the plain extent uses FWidth and FHeight, as PaintMessage does.
TRect TQuickGraphicControl::ClientRect() const { return FHotClientRect; }

// Must run after a change of size, margins or qcHotMargins. With a width of 100, a left margin of
// 4 and a right margin of 6, the rectangle spans -4 to 106.
void TQuickGraphicControl::UpdateClientRect() {
  if (FPaintFlags & qcHotMargins)
    FHotClientRect = TRect{-FMargins.Left(), -FMargins.Top(), FWidth + FMargins.Right(), FHeight + FMargins.Bottom()};
  else
    FHotClientRect = TRect{0, 0, FWidth, FHeight};
}

// Created on demand. A null FQuickFont means that no font was asked for, which QuickFontStored,
// ChangeScale and Loaded test, so reading code should check the field before calling this.
TQuickFont* TQuickGraphicControl::QuickFont() {
  if (!FQuickFont) {
    FQuickFont = std::make_unique<TQuickFont>(static_cast<const void*>(this));
    FQuickFont->OnChange = TQuickFontEvent{&TQuickGraphicControl::QuickFontChangedThunk, this};
  }
  return FQuickFont.get();
}

// A font inherited from a quick parent is not written out, because loading takes it from the
// parent again. If the parent has no quick font to give, the control's own one is stored even with
// FParentFont set.
bool TQuickGraphicControl::QuickFontStored() const {
  if (!FQuickFont) return false;
  auto* p = dynamic_cast<TQuickWinControl*>(FParent);
  return !(FParentFont && p && p->HasQuickFont());
}

void TQuickGraphicControl::SetQuickFont(const TQuickFont& Value) {
  QuickFont()->Assign(Value);
  Invalidate();
}

void TQuickGraphicControl::QuickFontChangedThunk(void* Data, TQuickFont&) {
  static_cast<TQuickGraphicControl*>(Data)->QuickFontChanged();
}

void TQuickGraphicControl::QuickFontChanged() {
  // A change made at run time detaches the control from its parent's font. During reading the flag
  // is left alone, since it comes from the stream itself.
  if (!(ComponentState() & csReading)) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TQuickGraphicControl::Invalidate() {
  if (!FParent) return;
  TRect o;
  GetRect_Outside(o);
  // Cutting against the full integer range leaves a normal rectangle as it is, but turns an
  // inverted one into an empty default before it is shifted into the parent's coordinates.
  TRect r = IntersectR(TRect{-2147483647, -2147483647, 2147483647, 2147483647}, o);
  r = TRect{r.Left + FLeft, r.Top + FTop, r.Right + FLeft, r.Bottom + FTop};
  InvalidateControlRect(FParent, this, r);
}

void TQuickGraphicControl::InvalidateControl(bool IsVisible, bool) {
  if (IsVisible) InvalidateInRoot(this);
}

// Repaints both the old and the new place, so the first invalidation must come before the fields
// change and the second after. Negative sizes become 0, and unchanged bounds return early, which
// also stops alignment from going round in circles.
void TQuickGraphicControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  ConstrainSize(AWidth, AHeight);
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  if (FVisible) InvalidateInRoot(this);
  UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
  UpdateClientRect();
  // While the parent aligns or moves the control by its anchors, the rules must stay as they were;
  // recording them then would make small errors of every resize permanent.
  if (!(FControlState & (csAligning | csAnchorMoving))) UpdateAnchorRules();
  TDestroyGuard g(this);
  // Windows sends this message only to real windows, so a windowless control sends it to itself.
  Perform(WM_WINDOWPOSCHANGED);
  if (!g.Alive()) return;
  RequestAlign();
  NotifyParentBounds();
  if (!g.Alive()) return;
  // The parent's list was built from the old bounds and must be dropped before the new area is
  // invalidated.
  if (FParent) InvalidatePaintList(FParent);
  if (FVisible) InvalidateInRoot(this);
  if (!IsLoading()) Resize();
}

void TQuickGraphicControl::RequestAlign() {
  // The hot rectangle is refreshed first, so the alignment that follows sees the current one.
  UpdateClientRect();
  TGraphicControl::RequestAlign();
}

void TQuickGraphicControl::SetZOrder(bool TopMost) {
  TGraphicControl::SetZOrder(TopMost);
  // The paint list follows the z-order, so a new order makes it stale even though no bounds have
  // changed.
  if (FParent) InvalidatePaintList(FParent);
  InvalidateInRoot(this);
}

void TQuickGraphicControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  // With FParentFont set the height comes from the parent, and scaling it here as well would apply
  // the factor twice.
  if (!FParentFont && FQuickFont) {
    // The sign of the height is dropped: -12 scaled from 96 to 144 becomes 18. The result is then
    // kept within 1 to 1000.
    float h = std::fabs(FQuickFont->Height() * float(M) / float(D));
    h = std::clamp(h, 1.0f, 1000.0f);
    if (h != FQuickFont->Height()) FQuickFont->SetHeight(h);
  }
  TGraphicControl::ChangeScale(M, D);
  UpdateClientRect();
}

void TQuickGraphicControl::Loaded() {
  // The base runs first, because the CM_PARENTFONTCHANGED handler copies nothing while IsLoading()
  // is true.
  TGraphicControl::Loaded();
  if (FQuickFont) {
    if (FParentFont) Perform(CM_PARENTFONTCHANGED);
    else FQuickFont->AssignFont(FontInfoOf(&FFont));  // fills an empty descriptor only
  }
  UpdateClientRect();
}

// Starts or reverses the fade between normal and disabled look. DisabledFadeTick does the steps,
// and SetPaintAlpha makes them visible.
void TQuickGraphicControl::SetShowDisabled(bool V) {
  if (ShowDisabled() == V) return;
  // A hidden control jumps straight to the end value, and a running fade is cancelled so that no
  // later tick overwrites it.
  if (IsNotShowing(this)) {
    FDisabledFade = V ? 1.0f : 0.0f;
    SetPaintAlpha(this, FadeAlpha(FDisabledFade));
    QuickAnimUnsubscribe<&TQuickGraphicControl::DisabledFadeTick>(this);
    return;
  }
  // Only the sign changes, so a reversal goes on from the present look: turning back at 0.5 gives
  // -0.5, and both map to alpha 178.
  FDisabledFade = std::fabs(FDisabledFade);
  if (!V) FDisabledFade = -FDisabledFade;
  if (!QuickAnimSubscribe<&TQuickGraphicControl::DisabledFadeTick>(this, true)) {
    // No clock: the fade jumps to its end.
    FDisabledFade = V ? 1.0f : 0.0f;
    SetPaintAlpha(this, FadeAlpha(FDisabledFade));
  }
}

void TQuickGraphicControl::DisabledFadeTick() {
  // Unsubscribing at the end comes before the alpha is set, so the last tick still applies the
  // exact end value.
  if (FadeStep(FDisabledFade, QuickAnimInterval())) QuickAnimUnsubscribe<&TQuickGraphicControl::DisabledFadeTick>(this);
  SetPaintAlpha(this, FadeAlpha(FDisabledFade));
}

void TQuickGraphicControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      PaintMessage(Message);
      return;
    case CM_HITTEST:
      // Without qcSolid the control does not exist for the mouse, and the hit goes on to whatever
      // lies behind it.
      Message.Result = (FPaintFlags & qcSolid) ? HTCLIENT : HTNOWHERE;
      // At design time qcDesignHitLow leaves the top quarter to what lies behind: with a height of
      // 40, rows 0 to 9 do not hit and row 10 does. The comparison is signed because points in the
      // hot margins can be negative.
      if (Message.Result && (FPaintFlags & qcDesignHitLow) && IsDesigning() &&
          Message.LParamHiS() < FHeight / 4)
        Message.Result = HTNOWHERE;
      return;
    case WM_RBUTTONDOWN: {
      TShiftState shift = KeysToShiftState(static_cast<uint32_t>(Message.WParam));
      // A right press that stems from touch does not claim the context menu when the control
      // handles touch itself.
      if (!((FControlStyle & csTouch) && (shift & ssTouch))) ContextMenuTarget = this;
      break;
    }
    case WM_CONTEXTMENU:
      if (ContextMenuTarget != this) {
        Message.Result = 1;  // swallowed: the press that asked for it went elsewhere
        return;
      }
      break;
    case CM_CURSORCHANGED: {
      TControl* cap = GetCaptureControl();
      // The visible cursor changes only if this control governs it now: it has the capture, or
      // nobody has and the mouse is over it.
      if (cap == this || (!cap && Application()->MouseControl() == this)) ::SetCursor(Screen()->Cursors(FCursor));
      return;
    }
    case CM_PARENTFONTCHANGED: {
      TGraphicControl::WndProc(Message);
      auto* p = dynamic_cast<TQuickWinControl*>(FParent);
      if (FParentFont && !IsLoading() && FQuickFont && p && p->HasQuickFont()) {
        FQuickFont->Assign(*p->QuickFont());
        // The assignment can report a change through QuickFontChanged, which clears FParentFont.
        // The flag is set again because this font does come from the parent.
        FParentFont = true;
      }
      return;
    }
    case CM_VISIBLECHANGED:
      TGraphicControl::WndProc(Message);
      if (FParent) InvalidatePaintList(FParent);
      return;
    default:
      break;
  }
  TGraphicControl::WndProc(Message);
}

// The paint message of a windowless control (its parent's or a root's): straight into the
// device context, or through a scratch surface of the clip box.
void TQuickGraphicControl::PaintMessage(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  TDIB* s = reinterpret_cast<TDIB*>(Message.LParam);
  TQuickControlCanvasEx* canvas = QCanvas();
  if (!dc || IsDestroying() || !canvas) return;
  TDestroyGuard g(this);
  // Direct path: the canvas borrows the device context and surface for one Paint call and then
  // gets its old surface back.
  if (!(FPaintFlags & qcBuffered)) {
    TDIB* oldDIB = canvas->DIB;
    canvas->DIB = s;
    if (s) s->SetMetrics(canvas->Metrics);
    canvas->Lock();
    canvas->SetHandle(dc);
    Paint();
    // If Paint freed the control, its canvas went with it, so nothing may be restored.
    if (!g.Alive()) return;
    canvas->SetHandle(nullptr);
    canvas->Unlock();
    canvas->DIB = oldDIB;
    return;
  }
  TRect r;
  TDIB* target;
  HDC tdc;
  if (s) {
    // With a surface supplied, its owner has prepared the background and clipping, and the whole
    // control is drawn into it.
    r = TRect{0, 0, FWidth, FHeight};
    target = s;
    tdc = dc;
  } else {
    RECT cb;
    if (GetClipBox(dc, &cb) == ERROR) return;
    // The scratch surface covers only the part that needs painting: a clip box of 20..300 on a
    // control 100 wide gives columns 20 to 100, so 80 columns.
    r = IntersectR(TRect{cb.left, cb.top, cb.right, cb.bottom}, TRect{0, 0, FWidth, FHeight});
    if (IsEmptyRect(r)) return;
    target = AcquireTempDIB(r.Width(), r.Height(), false);
    tdc = static_cast<HDC>(target->CanvasDC());
  }
  // The origin found here is the base for the shifts below and is put back at the end, since the
  // context is reused.
  POINT o{0, 0};
  if (tdc) GetWindowOrgEx(tdc, &o);
  // The control may leave pixels untouched or blend them, so a fresh scratch surface needs the
  // parent's image first. A supplied surface already holds its background.
  if ((FPaintFlags & qcTransparent) && !s && FParent && tdc) {
    // The parent's own painting (not its siblings) is the background.
    int32_t dx = r.Left + FLeft, dy = r.Top + FTop;
    // Shifts the parent's coordinates onto the scratch surface: with FLeft 30 and r.Left 5, the
    // parent's column 35 lands in column 0. The surface's own origin moves along so that both ways
    // of drawing agree.
    SetWindowOrgEx(tdc, o.x + dx, o.y + dy, nullptr);
    target->MoveOrigin(-dx, -dy, 1);
    TRect saved = target->ClipRect();
    FParent->PaintOwnWindow(tdc, target);
    if (!g.Alive()) return;
    // The parent's painting may have narrowed the clip, so the saved one is restored while the
    // origin is still shifted, matching the coordinates in which it was read.
    target->SetClipRect(saved, 1);
    target->MoveOrigin(dx, dy, 1);
  }
  if (tdc) SetWindowOrgEx(tdc, o.x + r.Left, o.y + r.Top, nullptr);
  // From here on the control's own coordinates apply, with r's corner in the corner of a scratch
  // surface. For a supplied surface r starts at 0,0 and nothing moves.
  target->MoveOrigin(-r.Left, -r.Top, 1);
  TRect savedClip = target->ClipRect();
  target->IntersectClipRect(r, 1);
  if (!IsEmptyRect(target->ClipRect())) {
    TDIB* oldDIB = canvas->DIB;
    canvas->DIB = target;
    target->SetMetrics(canvas->Metrics);
    canvas->Lock();
    // With qcNoCanvasDC the canvas gets no device context, and painting has to go through the
    // surface alone.
    if (!(FPaintFlags & qcNoCanvasDC)) canvas->SetHandle(tdc);
    bool painted = false;
    // Paints once for each rectangle of the visible region, which saves drawing into the gaps when
    // a control is mostly covered. Paint may thus run several times per message and must not
    // change state as it goes.
    if (FPaintFlags & qcClipRects) {
      HRGN rgn = CreateRectRgn(0, 0, 0, 0);
      int got = s ? GetClipRgn(dc, rgn) : GetRandomRgn(dc, rgn, SYSRGN);
      // Only 1 means that a region was delivered. Otherwise painted stays false and a single Paint
      // over the whole clip follows.
      if (got == 1) {
        // The system region is in screen coordinates, a clip region in device coordinates.
        POINT d{0, 0};
        if (!s) {
          HWND w = WindowFromDC(dc);
          if (w) ::ClientToScreen(w, &d);
          POINT vo{0, 0};
          GetWindowOrgEx(dc, &vo);
          // Turns region coordinates into the control's own. With the client area at screen x 500
          // and a window origin of -10, d.x is 510, so a region edge at 520 becomes 10.
          d.x -= vo.x;
          d.y -= vo.y;
        } else {
          POINT vo{0, 0};
          GetWindowOrgEx(dc, &vo);
          d.x = -vo.x;
          d.y = -vo.y;
        }
        // The first call only asks for the size needed; the second one fills the buffer.
        DWORD size = GetRegionData(rgn, 0, nullptr);
        std::vector<uint8_t> buf(size);
        if (size && GetRegionData(rgn, size, reinterpret_cast<RGNDATA*>(buf.data()))) {
          auto* rd = reinterpret_cast<RGNDATA*>(buf.data());
          auto* rects = reinterpret_cast<RECT*>(rd->Buffer);
          for (DWORD i = 0; i < rd->rdh.nCount; ++i) {
            TRect rr{rects[i].left - d.x, rects[i].top - d.y, rects[i].right - d.x, rects[i].bottom - d.y};
            TRect x = IntersectR(rr, savedClip);
            x = IntersectR(x, r);
            if (IsEmptyRect(x)) continue;
            target->SetClipRect(x, 1);
            Paint();
            if (!g.Alive()) {
              DeleteObject(rgn);
              return;
            }
          }
          // Set even if none of the rectangles met the control: then nothing of it shows, and the
          // fallback Paint below must not run.
          painted = true;
        }
      }
      DeleteObject(rgn);
      if (!painted && !IsEmptyRect(target->ClipRect())) Paint();
    } else {
      Paint();
    }
    if (!g.Alive()) return;
    canvas->SetHandle(nullptr);
    canvas->Unlock();
    canvas->DIB = oldDIB;
  }
  // The clip was last set to a single rectangle, so the saved one goes back before the surface is
  // used further.
  target->SetClipRect(savedClip, 1);
  if (target != s) {
    SetWindowOrgEx(tdc, o.x, o.y, nullptr);
    // The origin returns to where it was on acquiring, so the copy can address the surface from
    // 0,0 and the pool gets it back unshifted.
    target->MoveOrigin(r.Left, r.Top, 1);
    target->DrawToDC(dc, r.Left, r.Top, TRect{0, 0, r.Width(), r.Height()});
    ReleaseTempDIB(target);
  } else {
    if (tdc) SetWindowOrgEx(tdc, o.x, o.y, nullptr);
    target->MoveOrigin(r.Left, r.Top, 1);
  }
}

// ---------------------------------------------------------------- TQuickWinControl

RZ_IMPLEMENT_CLASS(TQuickWinControl, TWinControl) {
  B.Prop("NoScroll", &TQuickWinControl::NoScroll, &TQuickWinControl::SetNoScroll).Default(0);
  B.Object("QuickFont", &TQuickWinControl::QuickFontProps).Stored([](const TObject* O) {
    return static_cast<const TQuickWinControl*>(O)->QuickFontStored();
  });
  B.Event("OnContextPopup", &TQuickWinControl::OnContextPopup);
  B.Object("Touch", &TQuickWinControl::Touch);
  B.Event("OnMouseEnter", &TQuickWinControl::OnMouseEnter);
  B.Event("OnMouseLeave", &TQuickWinControl::OnMouseLeave);
  B.Event("OnAlignPosition", &TQuickWinControl::OnAlignPosition);
}

// Creates no quick canvas; TQuickCustomControl adds one. Descendants without it keep their flags
// in FPaintFlags alone, which is why some methods below check both places.
TQuickWinControl::TQuickWinControl(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = StyleFor(FControlStyle, FPaintFlags);
}

TQuickWinControl::~TQuickWinControl() {
  RunDestruction();
  if (FParent) InvalidatePaintList(FParent);
}

void TQuickWinControl::BeforeDestruction() {
  if (FParent) InvalidatePaintList(FParent);
  TWinControl::BeforeDestruction();
}

void TQuickWinControl::ApplyStyleFlags() {
  FControlStyle = SolidStyle(StyleFor(FControlStyle, FPaintFlags), FPaintFlags);
}

// Works before the window exists too: UpdateWindowStyle then does nothing, and CreateWnd calls it
// again later.
void TQuickWinControl::SetPaintFlags(int32_t Flags) {
  FPaintFlags = Flags;
  ApplyStyleFlags();
  UpdateWindowStyle();
  if (TQuickControlCanvasEx* c = QuickCanvas(this)) c->PaintFlags = Flags;
}

void TQuickWinControl::SetNoScroll(bool V) { SetPaintFlags(V ? FPaintFlags | qcNoScroll : FPaintFlags & ~qcNoScroll); }
void TQuickWinControl::SetSolid(bool V) { SetPaintFlags(V ? FPaintFlags | qcSolid : FPaintFlags & ~qcSolid); }
void TQuickWinControl::SetTransparent(bool V) {
  SetPaintFlags(V ? FPaintFlags | qcTransparent : FPaintFlags & ~qcTransparent);
}
// Turns qcTransparent on for either value; Value only decides about qcSolid. Passing false
// therefore does not make the control opaque again.
void TQuickWinControl::SetSolidTransparent(bool Value) {
  int32_t f = FPaintFlags | qcTransparent;
  f = Value ? (f | qcSolid) : (f & ~qcSolid);
  SetPaintFlags(f);
  Invalidate();
}

void TQuickWinControl::UpdateWindowStyle() {
  if (!FHandle) return;
  LONG_PTR st = GetWindowLongPtrW(FHandle, GWL_STYLE);
  LONG_PTR ns = (FPaintFlags & qcPaintRoot) ? (st & ~LONG_PTR(WS_CLIPCHILDREN)) : (st | WS_CLIPCHILDREN);
  if (ns != st) SetWindowLongPtrW(FHandle, GWL_STYLE, ns);
  if ((FControlStyle & csAcceptsControls) || (FPaintFlags & qcTouchTarget)) {
    // Touch hit testing exists from Windows 8 on; looked up so older systems still load us.
    RegisterTouchHitTesting(FHandle);
  }
}

void TQuickWinControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  if (FPaintFlags & qcPaintRoot) Params.Style &= ~uint32_t(WS_CLIPCHILDREN);
  // Set after the base call, which fills the structure first and would overwrite the name.
  Params.WinClassName = u"RzQuickControl";
}

void TQuickWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  // The style bits and the touch registration belong to the window handle, so a recreated window
  // needs them again.
  UpdateWindowStyle();
}

TQuickFont* TQuickWinControl::QuickFont() {
  if (!FQuickFont) {
    FQuickFont = std::make_unique<TQuickFont>(static_cast<const void*>(this));
    FQuickFont->OnChange = TQuickFontEvent{&TQuickWinControl::QuickFontChangedThunk, this};
  }
  return FQuickFont.get();
}

bool TQuickWinControl::QuickFontStored() const {
  if (!FQuickFont) return false;
  auto* p = dynamic_cast<TQuickWinControl*>(FParent);
  return !(FParentFont && p && p->HasQuickFont());
}

void TQuickWinControl::SetQuickFont(const TQuickFont& Value) {
  QuickFont()->Assign(Value);
  Invalidate();
}

void TQuickWinControl::QuickFontChangedThunk(void* Data, TQuickFont&) {
  static_cast<TQuickWinControl*>(Data)->QuickFontChanged();
}

void TQuickWinControl::QuickFontChanged() {
  if (!(ComponentState() & csReading)) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

// Picks between two routes: a composed control is drawn by its paint root and invalidates its area
// there, while others invalidate their own window.
void TQuickWinControl::Invalidate() {
  if (!FHandle) return;
  TRect o;
  GetRect_Outside(o);
  TPoint off{0, 0};
  TWinControl* root = FParent ? FindPaintRoot(this, off) : nullptr;
  // A control with no parent, without a quick canvas or with qcPaintRoot paints its own window, so
  // its root would not show the change.
  bool composed = root && root != this && QuickCanvas(this) && !(GetPaintFlags(this) & qcPaintRoot);
  if (composed) {
    TRect r = IntersectR(TRect{-2147483647, -2147483647, 2147483647, 2147483647}, o);
    r = TRect{r.Left + FLeft, r.Top + FTop, r.Right + FLeft, r.Bottom + FTop};
    InvalidateControlRect(FParent, this, r);
  } else {
    RECT rr{o.Left, o.Top, o.Right, o.Bottom};
    // No erase is requested, since the painting covers the background itself.
    RedrawWindow(FHandle, &rr, nullptr, RDW_INVALIDATE);
  }
}

void TQuickWinControl::InvalidateControl(bool IsVisible, bool) {
  if (IsVisible) InvalidateInRoot(this);
}

void TQuickWinControl::Update() {
  TPoint off{0, 0};
  TWinControl* root = FindPaintRoot(this, off);
  // A composed control's pending area lies with its root, so updating the control's own window
  // would not show it.
  if (root && root->HandleAllocated()) UpdateWindow(root->HandleValue());
}

void TQuickWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  ConstrainSize(AWidth, AHeight);
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // Without a usable window the base only has to deal with the bounds; the invalidation and
  // SetWindowPos steps below need a live one.
  if (!FHandle || IsIconic(FHandle)) {
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FParent) InvalidatePaintList(FParent);
    return;
  }
  if ((AWidth != FWidth || AHeight != FHeight) && !IsLoading() && !CanResize(AWidth, AHeight)) return;
  bool resized = AWidth != FWidth || AHeight != FHeight;
  TDestroyGuard g(this);
  // Marks the area being left and must run before the fields are changed.
  if (FVisible) InvalidateInRoot(this);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // The old pixels of a transparent window contain the background of its former place, so Windows
  // must not copy them along.
  if (FPaintFlags & qcTransparent) flags |= SWP_NOCOPYBITS;
  if (!resized) flags |= SWP_NOSIZE;
  // Stored before the call, because SetWindowPos sends messages at once and their handlers should
  // find the new bounds.
  UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
  SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, flags);
  if (!g.Alive()) return;
  // Stored again, since those messages may have written other values into the fields in the
  // meantime.
  UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
  if (!(FControlState & (csAligning | csAnchorMoving))) UpdateAnchorRules();
  RequestAlign();
  NotifyParentBounds();
  if (!g.Alive()) return;
  if (FParent) InvalidatePaintList(FParent);
  // The control's own list goes as well, as its cached items were worked out for the former
  // bounds.
  InvalidatePaintList(this);
  if (resized) {
    Realign();
    if (!g.Alive()) return;
    if (!IsLoading()) Resize();
    if (!g.Alive()) return;
  }
  TRect o;
  GetRect_Outside(o);
  // Windows already invalidates what a plain opaque window uncovers or needs. Only transparent
  // controls, or those that draw outside their rectangle, need the extra area marked.
  if (FVisible && ((FPaintFlags & qcTransparent) || o != TRect{0, 0, FWidth, FHeight})) InvalidateInRoot(this);
}

void TQuickWinControl::SetZOrder(bool TopMost) {
  TWinControl::SetZOrder(TopMost);
  if (FParent) InvalidatePaintList(FParent);
  InvalidateInRoot(this);
}

void TQuickWinControl::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  if (!FParentFont && FQuickFont) {
    float h = std::fabs(FQuickFont->Height() * float(M) / float(D));
    h = std::clamp(h, 1.0f, 1000.0f);
    if (h != FQuickFont->Height()) FQuickFont->SetHeight(h);
  }
  TWinControl::ChangeScale(M, D);
}

void TQuickWinControl::Loaded() {
  TWinControl::Loaded();
  if (FQuickFont) {
    if (FParentFont) Perform(CM_PARENTFONTCHANGED);
    else FQuickFont->AssignFont(FontInfoOf(&FFont));  // fills an empty descriptor only
  }
}

TRect TQuickWinControl::GetChildrenBounds(int32_t Mode) {
  // Mode 1 starts right and bottom at 0, so they cannot come out negative: a lone child at -50
  // with width 20 gives right 0 there and -30 in other modes. With no child counted the result
  // stays inverted.
  TRect r = Mode == 1 ? TRect{2147483647, 2147483647, 0, 0} : TRect{2147483647, 2147483647, -2147483647, -2147483647};
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || (GetPaintFlags(c) & qcNoScroll)) continue;
    // The canvas flags were tested above; this catches window controls that have no quick canvas
    // and hold the flag only in their field.
    if (auto* w = dynamic_cast<TQuickWinControl*>(c); w && (w->PaintFlags() & qcNoScroll)) continue;
    r.Left = std::min(r.Left, c->Left());
    r.Top = std::min(r.Top, c->Top());
    r.Right = std::max(r.Right, c->Left() + c->Width());
    r.Bottom = std::max(r.Bottom, c->Top() + c->Height());
  }
  return r;
}

TRect TQuickWinControl::GetControlExtents() { return GetChildrenBounds(1); }

// Moves the scrolling children in one go. DeferWindowPos is given a null insert-after window, so
// the caller must put SWP_NOZORDER into SWPFlags if the children are to keep their order.
void TQuickWinControl::MoveChildren(int32_t DX, int32_t DY, uint32_t SWPFlags) {
  if (DX == 0 && DY == 0) return;
  std::vector<TControl*> moving;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    int32_t f = GetPaintFlags(c);
    if (auto* w = dynamic_cast<TQuickWinControl*>(c)) f = w->PaintFlags();
    // Aligned children stay out because the Realign at the end determines their place.
    if ((f & qcNoScroll) || c->Align() != alNone) continue;
    moving.push_back(c);
  }
  if (moving.empty()) return;
  TPoint off{0, 0};
  TWinControl* root = FindPaintRoot(this, off);
  int windows = 0;
  for (TControl* c : moving)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HandleAllocated()) ++windows;
  HDWP dwp = windows ? BeginDeferWindowPos(windows) : nullptr;
  for (TControl* c : moving) {
    auto* w = dynamic_cast<TWinControl*>(c);
    int32_t l = c->Left() + DX, t = c->Top() + DY;
    if (w && w->HandleAllocated() && dwp) {
      UINT fl = SWPFlags;
      bool composed = root && root != w && QuickCanvas(w) && !(GetPaintFlags(w) & qcPaintRoot);
      // The root draws composed windows, so letting Windows repaint them one by one would only
      // flicker.
      if (composed) fl |= SWP_NOREDRAW;
      // The call may return another handle than it was given, so the result has to replace the old
      // one.
      dwp = DeferWindowPos(dwp, w->HandleValue(), nullptr, l, t, c->Width(), c->Height(), fl);
    }
    // The fields only: no invalidation or alignment per child.
    struct TFields : TControl {
      static void Set(TControl* C, int32_t L, int32_t T) { static_cast<TFields*>(C)->UpdateBoundsFields(L, T, C->Width(), C->Height()); }
    };
    TFields::Set(c, l, t);
  }
  if (dwp) EndDeferWindowPos(dwp);
  Realign();
  InvalidatePaintList(this);
}

// Aligning moves many children, and their bounds changes would each touch the paint list. It is
// locked for the duration and invalidated once at the end.
void TQuickWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  LockPaintList(this);
  TDestroyGuard g(this);
  try {
    TWinControl::AlignControls(AControl, Rect);
  } catch (...) {
    if (g.Alive()) UnlockPaintList(this);
    throw;
  }
  if (!g.Alive()) return;
  UnlockPaintList(this);
  InvalidatePaintList(this);
}

// Leaves both sizes as they are, so in this class SetBounds is held only by the clamp at zero and
// by CanResize.
void TQuickWinControl::ConstrainSize(int&, int&) const {}

void TQuickWinControl::CaptureChanged(bool WasRecorded) {
  // A control that lost the capture while its button was still down hears a release outside
  // itself; its own release has cleared the state before it let the capture go.
  if (!WasRecorded && (FControlState & csLButtonDown)) Perform(WM_LBUTTONUP, 0, PointToLParam(-1, -1));
}

void TQuickWinControl::WndProc(TMessage& Message) {
  TDestroyGuard g(this);
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      if (!(FPaintFlags & qcEraseBackground)) {
        // A result of 1 reports the background as erased. The painting covers it, and a separate
        // erase would flicker.
        Message.Result = 1;
        return;
      }
      break;
    case WM_NCHITTEST:
      if (!(FPaintFlags & qcSolid)) {
        // Lets the mouse through to the window underneath, the counterpart of the HTNOWHERE answer
        // of a windowless control.
        Message.Result = HTTRANSPARENT;
        return;
      }
      break;
    case CM_CONTROLCHANGE:
      // 1 means that a child was added. It takes over this container's metrics, including its own
      // children; a form does not hand them on here.
      if (Message.LParam == 1) {
        auto* c = reinterpret_cast<TControl*>(Message.WParam);
        if (c && !dynamic_cast<TCustomForm*>(this)) {
          SetMetrics(c, Metrics(this));
          InvalidateInRoot(c);
        }
      }
      InvalidatePaintList(this);
      break;
    case CM_VISIBLECHANGED:
      // The base updates the visibility first, so the paint list and the invalidation work with
      // the new state.
      TWinControl::WndProc(Message);
      if (!g.Alive()) return;
      if (FParent) InvalidatePaintList(FParent);
      InvalidateInRoot(this);
      return;
    case CM_PARENTFONTCHANGED: {
      TWinControl::WndProc(Message);
      if (!g.Alive()) return;
      auto* p = dynamic_cast<TQuickWinControl*>(FParent);
      if (FParentFont && !IsLoading() && FQuickFont && p && p->HasQuickFont()) {
        FQuickFont->Assign(*p->QuickFont());
        FParentFont = true;
      }
      return;
    }
    case WM_TOUCH:
      // The touch engine first, then the platform's handling.
      ProcessTouch(this, Message);
      if (!g.Alive()) return;
      break;
    case WM_GESTURENOTIFY:
      // Closing a menu runs its handlers, which may free this control.
      if (!GestureNotifyAllowed(this) || !g.Alive()) return;
      ConfigureGestures(this);
      break;
    default:
      break;
  }
  TWinControl::WndProc(Message);
}

// ---------------------------------------------------------------- TQuickCustomControl

RZ_IMPLEMENT_CLASS(TQuickCustomControl, TQuickWinControl) {}

TQuickCustomControl::TQuickCustomControl(TComponent* AOwner) : TQuickWinControl(AOwner) {
  // Makes this a container, which also has UpdateWindowStyle register the window for touch hit
  // testing.
  FControlStyle |= csAcceptsControls;
  auto c = std::make_unique<TQuickControlCanvasEx>(this);
  c->PaintFlags = FPaintFlags;
  SetCanvas(std::move(c));
}

TQuickCustomControl::~TQuickCustomControl() {
  RunDestruction();
  QuickAnimUnsubscribeAll(this);
}

void TQuickCustomControl::BeforeDestruction() {
  QuickAnimUnsubscribeAll(this);
  TQuickWinControl::BeforeDestruction();
}

void TQuickCustomControl::SetPaintFlags(int32_t Flags) {
  TQuickWinControl::SetPaintFlags(Flags);
  if (QCanvas()) QCanvas()->PaintFlags = Flags;
}

void TQuickCustomControl::PaintWindow(HDC DC) { PaintWindowTo(DC, nullptr); }

// Lends the canvas a device context and, if given, a surface for one Paint call. A null Surface,
// as from PaintWindow, leaves the canvas's current one in place.
void TQuickCustomControl::PaintWindowTo(HDC DC, TDIB* Surface) {
  if ((FPaintFlags & qcNoPaint) || !QCanvas()) return;
  TQuickControlCanvasEx* c = QCanvas();
  TDIB* old = c->DIB;
  if (Surface) {
    c->DIB = Surface;
    Surface->SetMetrics(c->Metrics);
  }
  c->Lock();
  c->SetHandle(DC);
  TDestroyGuard g(this);
  Paint();
  // The canvas belongs to the control and is gone if Paint freed it, so the cleanup is skipped.
  if (!g.Alive()) return;
  c->SetHandle(nullptr);
  c->Unlock();
  c->DIB = old;
}

// Follows the same sign rule as FadeStep, and jumps to the end when the control is hidden or no
// clock is available.
void TQuickCustomControl::SetShowDisabled(bool V) {
  if (ShowDisabled() == V) return;
  if (IsNotShowing(this)) {
    FDisabledFade = V ? 1.0f : 0.0f;
    SetPaintAlpha(this, FadeAlpha(FDisabledFade));
    QuickAnimUnsubscribe<&TQuickCustomControl::DisabledFadeTick>(this);
    return;
  }
  FDisabledFade = std::fabs(FDisabledFade);
  if (!V) FDisabledFade = -FDisabledFade;
  if (!QuickAnimSubscribe<&TQuickCustomControl::DisabledFadeTick>(this, true)) {
    FDisabledFade = V ? 1.0f : 0.0f;
    SetPaintAlpha(this, FadeAlpha(FDisabledFade));
  }
}

void TQuickCustomControl::DisabledFadeTick() {
  if (FadeStep(FDisabledFade, QuickAnimInterval())) QuickAnimUnsubscribe<&TQuickCustomControl::DisabledFadeTick>(this);
  SetPaintAlpha(this, FadeAlpha(FDisabledFade));
}

// The touch hit-testing answer: the best proximity among this control's own rectangle and its
// windowless touch targets.
bool TQuickCustomControl::AnswerTouchHitTest(TMessage& Message) {
  if (!FHandle) return false;
  // Both bits are needed: a touch target that takes no mouse input must not attract a finger.
  constexpr int32_t target = qcSolid | qcTouchTarget;
  std::vector<TRect> rects;
  // Collects candidates in screen coordinates, so that rectangles of the control and of its
  // children can be compared directly.
  auto offer = [&](const TRect& R) {
    POINT tl{R.Left, R.Top}, br{R.Right, R.Bottom};
    ::ClientToScreen(FHandle, &tl);
    ::ClientToScreen(FHandle, &br);
    rects.push_back(TRect{tl.x, tl.y, br.x, br.y});
  };
  if ((FPaintFlags & target) == target) offer(TRect{0, 0, FWidth, FHeight});
  for (TControl* c : FControls) {
    // Child windows are left out because they get the message themselves.
    if (dynamic_cast<TWinControl*>(c) || !c->Visible() || !c->Enabled()) continue;
    if ((GetPaintFlags(c) & target) != target) continue;
    // The client rectangle may include hot margins, which then widen the touch target: a child at
    // 10 with a left margin of 4 is offered from 6.
    TRect r = c->ClientRect();
    offer(TRect{r.Left + c->Left(), r.Top + c->Top(), r.Right + c->Left(), r.Bottom + c->Top()});
  }
  return ::rz::AnswerTouchHitTest(Message, rects);
}

void TQuickCustomControl::WndProc(TMessage& Message) {
  // WM_PAINT ends here and does not reach the base, so the window is not painted a second time.
  if (Message.Msg == WM_PAINT) {
    PaintQuickWindow(this, Message);
    Message.Result = 0;
    return;
  }
  if (Message.Msg == WM_TOUCHHITTESTING && AnswerTouchHitTest(Message)) return;
  TQuickWinControl::WndProc(Message);
}

// ---------------------------------------------------------------- TExtraQuickCustomControl

RZ_IMPLEMENT_CLASS(TExtraQuickCustomControl, TQuickCustomControl) {}

TExtraQuickCustomControl::TExtraQuickCustomControl(TComponent* AOwner) : TQuickCustomControl(AOwner) {}

TExtraQuickCustomControl::~TExtraQuickCustomControl() { RunDestruction(); }

void TExtraQuickCustomControl::SetBuffered(bool Value) {
  SetPaintFlags(Value ? FPaintFlags | qcBuffered : FPaintFlags & ~qcBuffered);
}

void TExtraQuickCustomControl::SetOnDropFiles(const TOnDropFilesEvent& V) {
  FOnDropFiles = V;
  ApplyDropFiles();
}

// Accepting files is a property of the window, so it is applied when the event is set and again in
// CreateWnd. With no handler the window stops accepting drops.
void TExtraQuickCustomControl::ApplyDropFiles() {
  if (FHandle) DragAcceptFiles(FHandle, FOnDropFiles ? TRUE : FALSE);
}

void TExtraQuickCustomControl::CreateWnd() {
  TQuickCustomControl::CreateWnd();
  ApplyDropFiles();
}

void TExtraQuickCustomControl::WndProc(TMessage& Message) {
  if (Message.Msg == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(Message.WParam);
    TDestroyGuard g(this);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (n > 0 && FOnDropFiles) {
      auto list = std::make_unique<TStringList>();
      for (UINT i = 0; i < n; ++i) {
        // Room for 260 characters plus the terminator; longer names arrive cut off.
        char name[261] = {};
        UINT len = DragQueryFileA(drop, i, name, 261);
        len = std::min<UINT>(len, 260);
        // The 8-bit name is in the system code page.
        wchar_t wide[261] = {};
        // The length is passed explicitly, so no terminator is counted and n16 is the exact text
        // length. It is 0 on failure, which adds an empty entry and keeps the list in step with
        // the drop.
        int n16 = MultiByteToWideChar(CP_ACP, 0, name, int(len), wide, 260);
        list->Add(std::u16string(reinterpret_cast<const char16_t*>(wide), size_t(std::max(n16, 0))));
      }
      POINT p{0, 0};
      DragQueryPoint(drop, &p);
      // Calls a copy, because the handler may replace FOnDropFiles or free the control while it
      // runs.
      TOnDropFilesEvent ev = FOnDropFiles;
      ev(list.get(), TPoint{p.x, p.y});
    }
    // The drop handle must be released even if the handler freed the control; it does not depend
    // on any member.
    DragFinish(drop);
    Message.Result = 0;
    if (g.Alive()) DefaultHandler(Message);
    Message.Result = 0;
    return;
  }
  TQuickCustomControl::WndProc(Message);
}

}  // namespace rz
