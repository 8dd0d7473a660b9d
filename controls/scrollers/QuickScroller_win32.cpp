/*
 * Puts a scroll bar control on Win32: mouse, wheel, keyboard and timer input becomes calls on
 * FModel, and the model's geometry is applied to a knob and two arrow child controls. The children
 * keep no scroll state; they find the scroller through Parent() and pass it their mouse events in
 * the scroller's coordinates. FModel.DragMode() tells what a mouse move means, and a negative
 * value means no drag is running. A layout runs first in the model and is then copied to the
 * children by PlaceChildren and KnobMoved. Painting fills a TScrollerLook afresh each time and
 * hands it to shared paint routines, unless an OnPaintKnob handler takes over.
 */
#include "controls/scrollers/QuickScroller.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "platform/Geometry.h"

namespace rz {

namespace {

// A held arrow steps at once, again after the delay, and then at the interval: at 0, 240, 270, 300
// and so on.
constexpr int32_t kRepeatDelay = 240, kRepeatInterval = 30;

// A negative value names a system colour in its low byte, so 0x8000000F is looked up as system
// colour 15. Other values just lose their top byte.
TColor ResolveColor(TColor C) {
  if (C < 0) return static_cast<TColor>(GetSysColor(C & 0xFF) & 0xFFFFFF);
  return C & 0xFFFFFF;
}

// Falls back to 3 lines when the system query fails. The page setting is tested before the cap of
// 1000, because the cap would otherwise turn that very large value into 1000 lines.
int32_t WheelScrollLines() {
  UINT lines = 3;
  if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) return 3;
  // WHEEL_PAGESCROLL ("one screen at a time") reads as -1.
  return lines == WHEEL_PAGESCROLL ? -1 : static_cast<int32_t>(std::min<UINT>(lines, 1000));
}

}  // namespace

// --- parts

namespace {

// A part is a plain push button: up again on release, no glyph strip, no automatic size.
void MakePart(TQuickBtn* B) {
  B->SetOptions(B->Options() & ~(tbAutoSize | tbHasDownGlyph));
  B->SetOptions2(0);
  B->SetStyle(FS_VectorTransparent);
}

// A part that does not exist yields a default state, so FillLook also works while the arrows have
// not been created.
TScrollerPartState StateOf(const TQuickBtn* B) {
  return B ? TScrollerPartState{B->Over(), B->Down(), B->FXLevel()} : TScrollerPartState{};
}

}  // namespace

// --- arrow buttons

RZ_IMPLEMENT_CLASS(TQuickScrollerBtn, TQuickBtn) {}

TQuickScrollerBtn::TQuickScrollerBtn(TComponent* AOwner) : TQuickBtn(AOwner) { MakePart(this); }

// Null while the button has no parent or sits on something other than a scroller, which is why the
// callers test the result.
TQuickScroller* TQuickScrollerBtn::Scroller() const { return dynamic_cast<TQuickScroller*>(Parent()); }

// Comparing the state before and after the base call starts or stops the repeat only on a real
// change. The low bit of the tag gives the direction: odd steps by 1, even by -1. The scroller
// presses an arrow through this same method for the X buttons, so stepping and repeating work
// alike for both.
void TQuickScrollerBtn::SetDown(bool Value) {
  const bool was = Down();
  TQuickBtn::SetDown(Value);
  if (was != Down())
    if (TQuickScroller* s = Scroller()) s->ArrowRepeat((Tag() & 1) ? 1 : -1, Down());
}

void TQuickScrollerBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickScroller* s = Scroller();
  if (!s) return;
  if (Button != mbLeft) {
    // Other buttons drag the scroller (relative drags, X buttons).
    s->DragStart(Button, Shift, X + Left(), Y + Top(), -1);
    return;
  }
  // Focus moves to the scroller, since that is where the key handling lives.
  if (s->TabStop() && s->CanFocus() && !s->Focused()) s->SetFocus();
  TQuickBtn::MouseDown(Button, Shift, X, Y);
}

void TQuickScrollerBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickScroller* s = Scroller();
  if (!s) return;
  if (Button != mbLeft) {
    s->MouseUpFromChild(Button, Shift, X + Left(), Y + Top());
    return;
  }
  // Read before the base call, which may already lift the button; otherwise the scroller would not
  // be told of the release.
  const bool wasDown = Down();
  // The base call can run handlers that destroy this button, so no member may be touched
  // afterwards until the guard has been asked.
  TDestroyGuard g(this);
  TQuickBtn::MouseUp(Button, Shift, X, Y);
  if (!g.Alive()) return;
  if (Down()) SetDown(false);  // a push button: never left down by a release
  if (wasDown) s->Release();
}

void TQuickScrollerBtn::Paint() {
  TQuickScroller* s = Scroller();
  TQuickControlCanvasEx* c = QCanvas();
  if (!s || !c || !c->DIB) return;
  // Custom painting needs both the option and a handler. Loaded switches the option on, so for a
  // loaded scroller assigning the handler is enough.
  if ((s->Options() & nbPaint_Arrows) && s->OnPaintKnob) {
    s->OnPaintKnob(s, c, TRect{0, 0, Width(), Height()}, static_cast<int32_t>(Tag()), s->Focused() ? 1 : 0);
    return;
  }
  TScrollerLook L;
  s->FillLook(L);
  PaintScrollerArrow(*c->DIB, L, static_cast<int32_t>(Tag()), TRect{0, 0, Width(), Height()});
}

// --- knob

RZ_IMPLEMENT_CLASS(TQuickScrollerHandle, TQuickBtn) {}

TQuickScrollerHandle::TQuickScrollerHandle(TComponent* AOwner) : TQuickBtn(AOwner) {
  MakePart(this);
  SetTag(kKnobTag);
}

TQuickScroller* TQuickScrollerHandle::Scroller() const { return dynamic_cast<TQuickScroller*>(Parent()); }

void TQuickScrollerHandle::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickScroller* s = Scroller();
  // A second button pressed during a drag is ignored, so it cannot change the grab point or the
  // mode.
  if (!s || s->Model().DragMode() >= 0) return;
  const int32_t offset = s->Vertical() ? Y : X;
  // The grab point is measured from the knob's own edge, while DragStart wants scroller
  // coordinates. With the knob at Left 40 and a press at X 5 on a horizontal bar, GrabKnob gets 5
  // and DragStart gets 45.
  s->Model().GrabKnob(offset, (Shift & ssCtrl) != 0);
  s->DragStart(Button, Shift, X + Left(), Y + Top(), s->Model().KnobZone(offset));
}

void TQuickScrollerHandle::MouseMove(TShiftState Shift, int X, int Y) {
  TQuickScroller* s = Scroller();
  if (s && s->Model().DragMode() >= 0) {
    s->MouseMoveFromChild(Shift, X + Left(), Y + Top());
    return;
  }
  TQuickBtn::MouseMove(Shift, X, Y);
  if (s && (s->Options() & nbCanSelect)) {
    const int32_t z = s->Model().KnobZone(s->Vertical() ? Y : X);
    // Zone 0 keeps the default cursor. Zone 1 gives cursor 200 and zone 2 gives 201 on a
    // horizontal bar; on a vertical one they give 202 and 203.
    SetCursor(z == 0 ? crDefault : static_cast<TCursor>((s->Vertical() ? 202 : 200) + (z - 1)));
  }
}

// The base class is bypassed here as it is in MouseDown: the scroller owns the drag, and its
// EndDrag lifts the knob again.
void TQuickScrollerHandle::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (TQuickScroller* s = Scroller()) s->MouseUpFromChild(Button, Shift, X + Left(), Y + Top());
}

void TQuickScrollerHandle::Paint() {
  TQuickScroller* s = Scroller();
  TQuickControlCanvasEx* c = QCanvas();
  if (!s || !c || !c->DIB) return;
  if ((s->Options() & nbPaint_Handle) && s->OnPaintKnob) {
    s->OnPaintKnob(s, c, TRect{0, 0, Width(), Height()}, kKnobTag, s->Focused() ? 1 : 0);
    return;
  }
  TScrollerLook L;
  s->FillLook(L);
  PaintScrollerKnob(*c->DIB, L, s->Model(), TRect{0, 0, Width(), Height()}, Caption());
}

// --- the scroller

RZ_IMPLEMENT_CLASS(TQuickScroller, TQuickBorderedControl) {
  B.Prop("Min", &TQuickScroller::Min, &TQuickScroller::SetMin).DefaultF(0);
  B.Prop("Max", &TQuickScroller::Max, &TQuickScroller::SetMax).DefaultF(100);
  B.Prop("SelMin", &TQuickScroller::SelMin, &TQuickScroller::SetSelMin).DefaultF(0);
  B.Prop("MoveMin", &TQuickScroller::MoveMin, &TQuickScroller::SetMoveMin).DefaultF(0);
  B.Prop("MoveMax", &TQuickScroller::MoveMax, &TQuickScroller::SetMoveMax).DefaultF(100);
  B.Prop("Position", &TQuickScroller::Position, &TQuickScroller::SetPosition).DefaultF(0);
  B.Prop("SelLength", &TQuickScroller::SelLength, &TQuickScroller::SetSelLength).DefaultF(0);
  B.Prop("LineSize", &TQuickScroller::LineSize, &TQuickScroller::SetLineSize).DefaultF(1);
  B.Prop("PageSize", &TQuickScroller::PageSize, &TQuickScroller::SetPageSize).DefaultF(10);
  B.Prop("MoveSpeed", &TQuickScroller::MoveSpeed, &TQuickScroller::SetMoveSpeed).DefaultF(1);
  B.Enum("Orientation", &TQuickScroller::Orientation, &TQuickScroller::SetOrientation,
         {"trHorizontal", "trVertical"})
      .Default(trHorizontal);
  // The default equals the flags the constructor gives the model, so a new scroller starts at its
  // declared default. Keep the two in step.
  B.Set("Options", &TQuickScroller::Options, &TQuickScroller::SetOptions,
        {"nbInteger", "nbCanSelect", "nbEndless", "nbPages", "nbSnapToPage", "nbElastic", "nbAutoElastic",
         "nbHideArrows", "nbArrowsOnly", "nbShowNumber", "nbNoGrip", "nbNotPressed", "nbSlideKnob",
         "nbSlideKnobOnly", "nbUpdateOnChange", "nbSnapKnobWidth", "nb1To1KnobWidth", "nbPaint_Arrows",
         "nbPaint_Handle", "nbPaint_Background", "nbIncrementalScroll", "nbReversed"})
      .Default(nbHideArrows | nbSlideKnob);
  B.Prop("SmoothingTime", &TQuickScroller::SmoothingTime, &TQuickScroller::SetSmoothingTime).Default(0);
  B.Prop("InertiaTime", &TQuickScroller::InertiaTime, &TQuickScroller::SetInertiaTime).Default(0);
  B.Prop("ArrowsWidth", &TQuickScroller::ArrowsWidth, &TQuickScroller::SetArrowsWidth).Default(23);
  B.Component("LinkedScroller", &TQuickScroller::LinkedScroller, &TQuickScroller::SetLinkedScroller);
  B.Enum("BtnStyle", &TQuickScroller::BtnStyle, &TQuickScroller::SetBtnStyle,
         {"FS_Bitmap", "FS_Transparent", "FS_Gol3D", "FS_Gol3D2", "FS_GolFlat", "FS_GolFlat2", "FS_GolGradient",
          "FS_Raised", "FS_Engraved", "FS_Plain", "FS_FlatBorder", "FS_Glass", "FS_Glass2", "FS_GolFlatOld",
          "FS_VectorTransparent", "FS_Sober", "FS_SoberCombo", "FS_SoberDarkBottom", "FS_SoberFlat",
          "FS_SoberLight", "FS_SoberLightFill", "FS_SoberGlass", "FS_SoberPlain", "FS_Pad", "FS_TitleBar",
          "FS_DigiWheel", "FS_SoberSunken", "FS_SoberOutline", "FS_SoberOutlineColor",
          "FS_SoberOutlineTransparent", "FS_SoberOutlineSwitch", "FS_SoberOutlineFill", "FS_SoberPlainFadeIn",
          "FS_Channel", "FS_PanelTab", "FS_DistinctArrow", "FS_ColorBtn", "FS_Pad2Color"})
      .Default(FS_GolFlat2);
  B.Enum("Style", &TQuickScroller::Style, &TQuickScroller::SetStyle,
         {"ssDefault", "ssSimple", "ssSimpleOpaque", "ssSimpleTransparent", "ssSober", "ssSoberOpaque",
          "ssArrowEnds", "ssRoundedEnds"})
      .Default(ssDefault);
  B.Prop("Text", &TQuickScroller::Text, &TQuickScroller::SetText).DefaultS(u"");
  B.Event("OnChange", &TQuickScroller::OnChange);
  B.Event("OnRelease", &TQuickScroller::OnRelease);
  B.Event("OnSetKnobWidth", &TQuickScroller::OnSetKnobWidth);
  B.Event("OnPaintKnob", &TQuickScroller::OnPaintKnob);
}

TQuickScroller::TQuickScroller(TComponent* AOwner) : TQuickBorderedControl(AOwner) {
  TWinControl::SetColor(0xC0C0C0);  // clSilver
  // The knob does not exist yet, so SetBounds skips the layout; the LayoutParts call at the end of
  // the constructor does it once all is set up.
  SetBounds(0, 0, 121, 17);
  SetPaintFlags(PaintFlags() | qcBuffered | qcTouchTarget);
  FKnob = new TQuickScrollerHandle(this);
  FKnob->SetParent(this);
  // Goes straight to the model instead of through SetOptions. With nbHideArrows set there are no
  // arrows to create yet.
  FModel.SetOptions(nbHideArrows | nbSlideKnob);
  FColors = MakeBevelColors(static_cast<uint32_t>(ResolveColor(Color())), 86);
  Restyle();
  LayoutParts();
}

TQuickScroller::~TQuickScroller() = default;

// The repeat timer and the animation clock hold callbacks into this object, so they are stopped
// before the base class starts tearing it down. The link is dropped on both the control and the
// model.
void TQuickScroller::BeforeDestruction() {
  StopRepeatTimerFor(this);
  AnimUnsubscribeAll(this);
  if (FRelativeDrag) EndRelativeDrag();
  FRelativeDrag = false;
  FLinked = nullptr;
  FModel.SetLinked(nullptr);
  TQuickBorderedControl::BeforeDestruction();
}

void TQuickScroller::Notification(TComponent* AComponent, TOperation Operation) {
  TQuickBorderedControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The model keeps its own pointer to the linked scroller's model, so both pointers must go
  // together or the model would reach into a destroyed object.
  if (AComponent == FLinked) {
    FLinked = nullptr;
    FModel.SetLinked(nullptr);
  }
  // The rest of the class tests these pointers before use, so clearing them lets layout and
  // styling go on without the part.
  if (AComponent == FKnob) FKnob = nullptr;
  if (AComponent == FArrow1) FArrow1 = nullptr;
  if (AComponent == FArrow2) FArrow2 = nullptr;
}

void TQuickScroller::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Asks the dialog manager to send arrow keys here instead of using them to move the focus.
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_MOUSEHWHEEL: {
      // The added flag is how DoMouseWheel, and through it the model, tells a horizontal wheel
      // from a vertical one.
      TShiftState shift = KeysToShiftState(GET_KEYSTATE_WPARAM(Message.WParam)) | ssHorizontal;
      // The position is signed: on a monitor left of or above the primary one the coordinates are
      // negative.
      TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(Message.WParam), p)) {
        Message.Result = 1;
        return;
      }
      break;
    }
    // Windows sends this when something such as a message box interrupts the mouse input. The drag
    // ends here, as the button release may never arrive.
    case WM_CANCELMODE:
      if (FModel.DragMode() >= 0) EndDrag(true);
      break;
    case CM_COLORCHANGED:
      // The base class goes first, so that the derived colours are built after it has dealt with
      // the change.
      TQuickBorderedControl::WndProc(Message);
      FColors = MakeBevelColors(static_cast<uint32_t>(ResolveColor(Color())), 86);
      Restyle();
      return;
    default:
      break;
  }
  TQuickBorderedControl::WndProc(Message);
}

// LayoutParts does nothing while loading, so the streamed properties take effect on the parts
// here. The two paint flags are switched on whatever was streamed, which leaves the choice to
// whether OnPaintKnob is assigned.
void TQuickScroller::Loaded() {
  TQuickBorderedControl::Loaded();
  FModel.SetLoading(false);
  SetOptions(Options() | nbPaint_Arrows | nbPaint_Handle);
  Restyle();
  LayoutParts();
}

TColor TQuickScroller::GetBackColor() {
  if (FStyle == ssSoberOpaque) return Color();
  return ParentBackColor(this);
}

void TQuickScroller::ChangeScale(int32_t M, int32_t D) {
  TQuickBorderedControl::ChangeScale(M, D);
  // A zero divisor leaves the arrow width as it is. Otherwise only the part beyond the line width
  // scales: going from 96 to 192 with a width of 23 and a line width of 1 gives 22 * 192 / 96 + 1
  // = 45.
  if (D == 0) return;
  const int32_t lw = Metrics().LineWidth;
  // The arrows keep their line width; with arrows only, the width is that of the two arrows.
  int32_t aw = static_cast<int32_t>(MulDiv64(M, FModel.ArrowsWidth() - lw, D)) + lw;
  if (Options() & nbArrowsOnly) aw = 2 * aw - lw;
  FModel.SetArrowsWidth(aw);
  LayoutParts();
}

void TQuickScroller::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Must be worked out before the base call overwrites the old size. A plain move then costs no
  // layout.
  bool sized = AWidth != Width() || AHeight != Height();
  TQuickBorderedControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (sized && FKnob) LayoutParts();
}

void TQuickScroller::Resize() {
  TQuickBorderedControl::Resize();
  LayoutParts();
}

void TQuickScroller::SetEnabled(bool V) {
  TQuickBorderedControl::SetEnabled(V);
  if (FModel.Enabled() != V) FModel.SetEnabled(V);
  LayoutParts();
}

// Passes the value to the base class only, not back to the model. Together with the comparison in
// SetEnabled this keeps control and model from calling each other in circles.
void TQuickScroller::EnabledChanged(bool V) {
  if (Enabled() != V) TQuickBorderedControl::SetEnabled(V);
}

// --- properties

void TQuickScroller::SetOptions(TNumBarOptions V) {
  // The model takes the options first; the steps below act on the new flags. LayoutParts comes
  // last because UpdateArrows may have created arrows that still need a place.
  FModel.SetOptions(V);
  UpdateArrows();
  // Removes a number shown under the old options; RefreshNumber writes a new one only with
  // nbShowNumber. Text set earlier is dropped as well.
  if (FKnob) FKnob->SetCaption(u"");
  RefreshNumber();
  LayoutParts();
}

void TQuickScroller::SetArrowsWidth(int32_t V) {
  FModel.SetArrowsWidth(V);
  LayoutParts();
}

void TQuickScroller::SetOrientation(TTrackBarOrientation V) {
  if (V == FOrientation) return;
  FOrientation = V;
  // Arrow tags depend on the orientation and are used for both painting and step direction, so
  // they change before the parts are laid out and styled again.
  if (FArrow1) FArrow1->SetTag(ArrowTag(false, Vertical()));
  if (FArrow2) FArrow2->SetTag(ArrowTag(true, Vertical()));
  LayoutParts();
  Restyle();
}

void TQuickScroller::SetBtnStyle(uint8_t V) {
  // Both transparent styles are stored as one, because LayoutParts checks only for
  // FS_VectorTransparent when it decides that the parts have no border.
  FBtnStyle = V == FS_Transparent ? uint8_t(FS_VectorTransparent) : V;
  Restyle();
  LayoutParts();
}

void TQuickScroller::SetStyle(TQuickScrollerStyle V) {
  FStyle = V;
  SetTransparent(ScrollerStyleTransparent(V));
  Restyle();
  Invalidate();
}

// Linking a scroller to itself counts as no link. The free notification is what brings the linked
// scroller's destruction to Notification, so it has to follow each change of FLinked.
void TQuickScroller::SetLinkedScroller(TQuickScroller* V) {
  if (V == this) V = nullptr;
  if (FLinked) FLinked->RemoveFreeNotification(this);
  FLinked = V;
  if (V) V->FreeNotification(this);
  FModel.SetLinked(V ? &V->FModel : nullptr);
}

// Returns a reference, so without a knob it needs a member to refer to rather than a temporary
// string.
const std::u16string& TQuickScroller::Text() const { return FKnob ? FKnob->Caption() : FNoText; }

void TQuickScroller::SetText(const std::u16string& V) {
  if (FKnob) FKnob->SetCaption(V);
}

// Arrows are created on first need and afterwards only hidden, never deleted. New ones have no
// bounds yet, so the caller must run LayoutParts next.
void TQuickScroller::UpdateArrows() {
  const bool want = !(Options() & nbHideArrows);
  if (!want) {
    if (FArrow1) FArrow1->SetVisible(false);
    if (FArrow2) FArrow2->SetVisible(false);
    return;
  }
  if (!FArrow1) {
    FArrow1 = new TQuickScrollerBtn(this);
    FArrow1->SetTag(ArrowTag(false, Vertical()));
    FArrow1->SetParent(this);
  }
  if (!FArrow2) {
    FArrow2 = new TQuickScrollerBtn(this);
    FArrow2->SetTag(ArrowTag(true, Vertical()));
    FArrow2->SetParent(this);
  }
  Restyle();
}

void TQuickScroller::Restyle() {
  TScrollerLook L;
  FillLook(L);
  auto style = [&](TQuickBtn* b, int32_t Tag) {
    if (!b) return;
    const TBtnLook look = ScrollerPartLook(L, Tag, {}, nullptr);
    b->SetStyle(look.Style);
    b->SetColor(look.Color);
    // Only the tbShowPressed bit is taken from the look; the other options of the button stay as
    // they were.
    b->SetOptions((b->Options() & ~tbShowPressed) | (look.Options & tbShowPressed));
    b->SetFXType(look.FXType);
    b->SetFXWhen(look.FXWhen);
    if (look.Style != FS_GolFlat2) {
      b->SetFXAttack(96);
      b->SetFXRelease(48);
    }
    b->SetBorderStyleEx(look.BorderStyleEx);
    b->SetTopLeftCorner(look.Corners[0]);
    b->SetTopRightCorner(look.Corners[1]);
    b->SetBottomRightCorner(look.Corners[2]);
    b->SetBottomLeftCorner(look.Corners[3]);
    b->Invalidate();
  };
  style(FKnob, kKnobTag);
  style(FArrow1, ArrowTag(false, Vertical()));
  style(FArrow2, ArrowTag(true, Vertical()));
  Invalidate();
}

void TQuickScroller::FillLook(TScrollerLook& L) {
  L.Style = FStyle;
  L.BtnStyle = FBtnStyle;
  L.Color = ResolveColor(Color());
  L.FontColor = HasQuickFont() ? ResolveColor(QuickFont()->Color()) : TColor(0);
  const TColor pb = ParentBackColor(this);
  // 0xFF000000 from ParentBackColor means using the scroller's own colour, so L.Color must be set
  // before this. The test comes before ResolveColor, which would take the negative value for
  // system colour 0.
  L.ParentBackColor = static_cast<uint32_t>(pb) == 0xFF000000u ? L.Color : ResolveColor(pb);
  L.BorderStyle = BorderStyle();
  L.Vertical = Vertical();
  L.Focused = Focused();
  L.Enabled = Enabled();
  // The look borrows the font and metrics by pointer, so use it at once and do not store it.
  L.Font = QuickFont();
  L.Metrics = &Metrics();
  L.FancyAnimations = rz::FancyAnimations;
  L.Knob = StateOf(FKnob);
  L.Arrow1 = StateOf(FArrow1);
  L.Arrow2 = StateOf(FArrow2);
}

// --- geometry

void TQuickScroller::LayoutParts() {
  if (!FKnob || IsLoading()) return;
  // The model knows only lengths along and across the bar. At 121 by 17 a horizontal bar has
  // length 121 and thickness 17; a vertical one has them swapped.
  const int32_t len = Vertical() ? Height() : Width(), th = Vertical() ? Width() : Height();
  FModel.SetSnapStyle(FStyle == ssDefault);
  const bool borderless = FBtnStyle == FS_VectorTransparent;
  FModel.LayoutParts(len, th, FArrow1 && FArrow2, borderless);
  PlaceChildren();
}

void TQuickScroller::PlaceChildren() {
  const int32_t w = Width(), h = Height();
  const bool v = Vertical();
  for (bool second : {false, true}) {
    TQuickScrollerBtn* a = second ? FArrow2 : FArrow1;
    if (!a) continue;
    // The model has the last word: arrows that exist may still be hidden by the layout, and they
    // then keep their old bounds.
    const bool show = FModel.ArrowsVisible();
    if (show) {
      TRect r = ScrollerArrowRect(FModel, second, v, w, h);
      a->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }
    a->SetVisible(show);
  }
  KnobMoved();
}

void TQuickScroller::KnobMoved() {
  if (!FKnob) return;
  TRect r = ScrollerKnobRect(FModel, Vertical(), Width(), Height());
  FKnob->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  FKnob->SetVisible(FModel.KnobVisible());
  // Refreshing here keeps the number on the knob in step with its position.
  RefreshNumber();
  Invalidate();
}

void TQuickScroller::RefreshNumber() {
  if (!FKnob || !(Options() & nbShowNumber)) return;
  // Halves round to the even neighbour, so 2.5 shows as 2 and 3.5 as 4. The text holds only digits
  // and perhaps a minus sign, so widening it character by character is enough.
  std::string s = std::to_string(static_cast<long long>(RoundHalfEven(FModel.Position())));
  std::u16string t(s.begin(), s.end());
  if (FKnob->Caption() != t) FKnob->SetCaption(t);
}

// --- painting

void TQuickScroller::Paint() {
  TQuickControlCanvasEx* c = QCanvas();
  if (!c || !c->DIB) return;
  TScrollerLook L;
  FillLook(L);
  // Unlike the arrow and knob flags, this one is not switched on by Loaded and must be set
  // explicitly. The handler then replaces the whole standard track.
  if ((Options() & nbPaint_Background) && OnPaintKnob) {
    OnPaintKnob(this, c, ScrollerTrackRect(FModel, Vertical(), Width(), Height()), kTrackTag, Focused() ? 1 : 0);
    return;
  }
  PaintScrollerTrack(*c->DIB, L, FModel, Width(), Height());
}

// --- host

uint32_t TQuickScroller::NowMs() { return GetTickCount(); }

// A subscription is tied to the method as well as the object, so ClockUnsubscribe must name the
// same method for the same tick. The result is 1 on success and 0 on failure.
int32_t TQuickScroller::ClockSubscribe(TScrollerTick Which) {
  bool ok = Which == TScrollerTick::Smooth ? AnimSubscribe<&TQuickScroller::SmoothStep>(this, false)
                                           : AnimSubscribe<&TQuickScroller::InertiaStep>(this, false);
  return ok ? 1 : 0;
}

void TQuickScroller::ClockUnsubscribe(TScrollerTick Which) {
  if (Which == TScrollerTick::Smooth)
    AnimUnsubscribe<&TQuickScroller::SmoothStep>(this);
  else
    AnimUnsubscribe<&TQuickScroller::InertiaStep>(this);
}

// Counts at least one tick, so each call moves the smoothing forward even if the clock reports
// none.
void TQuickScroller::SmoothStep() { FModel.SmoothTick(std::max(1, AnimTickCount())); }
void TQuickScroller::InertiaStep() { FModel.InertiaTick(AnimElapsed()); }

int32_t TQuickScroller::ClockInterval() { return AnimInterval; }
int32_t TQuickScroller::SmoothingFactor() { return rz::SmoothingFactor; }
int32_t TQuickScroller::FancyAnimations() { return rz::FancyAnimations; }

const TDispMetrics& TQuickScroller::Metrics() {
  const TDispMetrics* m = rz::Metrics(this);
  // The result is a reference, so there must be something to refer to even when the control has no
  // metrics of its own.
  return m ? *m : *DefaultMetrics;
}

void TQuickScroller::Changed() {
  if (OnChange) OnChange(this);
}

void TQuickScroller::Released() {
  if (OnRelease) OnRelease(this);
}

void TQuickScroller::RepaintNow() { Update(); }

// The width is passed by reference: a handler may change it, and without one the model's value
// stands.
void TQuickScroller::SetKnobWidth(int32_t& KnobWidth) {
  if (OnSetKnobWidth) OnSetKnobWidth(this, KnobWidth);
}

int32_t TQuickScroller::NumberTextWidth(int64_t N) {
  std::string s = std::to_string(static_cast<long long>(N));
  int32_t w = 0, h = 0;
  QuickFont()->TextExtent(std::u16string(s.begin(), s.end()), w, h);
  // The font is sized for the display; the knob rule scales the width itself.
  const float scale = Metrics().Scale;
  // Rounds up so that the number still fits: 46 pixels at a scale of 1.5 become 31, not 30. A
  // scale of zero or less leaves the width undivided.
  return scale > 0 ? static_cast<int32_t>(std::ceil(w / scale)) : w;
}

bool TQuickScroller::TouchInput() { return InputDeviceType != 0; }

// --- input

void TQuickScroller::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FModel.DragMode() >= 0 || !FModel.KnobVisible()) return;
  // The model needs the grab point before DragStart, which ends by handling a first mouse move.
  // Zone -1 stands for a press outside the knob.
  FModel.GrabTrack(AlongOf(X, Y), (Shift & ssCtrl) != 0);
  DragStart(Button, Shift, X, Y, -1);
}

void TQuickScroller::DragStart(TMouseButton Button, TShiftState Shift, int X, int Y, int32_t Zone) {
  // With a popup menu assigned, the right button belongs to the menu and starts no drag.
  if (Button == mbRight && GetPopupMenu()) return;
  if (TabStop() && CanFocus() && !Focused()) SetFocus();
  if (Button == mbX1 || Button == mbX2) {
    // X1 presses the second arrow on vertical bars and the first on horizontal ones.
    const bool second = (Button == mbX1) == Vertical();
    if (TQuickScrollerBtn* a = second ? FArrow2 : FArrow1) a->SetDown(true);
    return;
  }
  // From here on moves and the release reach the scroller even outside its bounds; EndDrag gives
  // the capture back.
  CaptureTo(this);
  FDragShift = Shift;
  const int32_t x = AlongOf(X, Y);
  const bool selecting = (Options() & nbCanSelect) != 0;
  if (Button == mbRight || Button == mbMiddle || (Shift & ssAlt)) {
    FRelativeDrag = BeginRelativeDrag(this, ClientToScreen(TPoint{X, Y}), Shift);
    FModel.BeginDrag(2, x, Zone);
  } else if (!selecting || Zone == 0 || (Zone < 0 && !(Shift & ssCtrl))) {
    // Mode 1 moves the position. With nbCanSelect, zone 0 of the knob still does so, as does the
    // track without Ctrl. Otherwise Ctrl or the track gives mode 3, and a plain press in zone 1 or
    // 2 gives mode 4 or 5.
    FModel.BeginDrag(1, x, Zone);
  } else if (Button == mbRight && (Shift & ssCtrl)) {
    FModel.SetSelRange(FModel.Min(), FModel.Max(), true, mfSmooth);
    ReleaseCaptureFrom(this);
    return;
  } else if (Zone < 0 || (Shift & ssCtrl)) {
    FModel.BeginDrag(3, x, Zone);
  } else {
    FModel.BeginDrag(3 + Zone, x, Zone);
  }
  FDragging = true;
  if (FKnob && !(Options() & nbNotPressed)) FKnob->SetDownInstant(true), FKnob->Invalidate();
  // Applies the press position at once, so a click without any movement has its effect. It must
  // follow BeginDrag, since MouseMove picks its action by the drag mode.
  MouseMove(Shift, X, Y);
}

void TQuickScroller::MouseMove(TShiftState Shift, int X, int Y) {
  if (FModel.DragMode() < 0) {
    TQuickBorderedControl::MouseMove(Shift, X, Y);
    return;
  }
  switch (FModel.DragMode()) {
    case 1: {
      const int32_t x = AlongOf(X, Y);
      FLastAlong = x;
      // Shift reverses the option for this press: with nbIncrementalScroll set, holding Shift
      // drags directly, and without it Shift steps.
      if (FModel.PressOnTrack() && (((Options() & nbIncrementalScroll) != 0) != ((Shift & ssShift) != 0))) {
        // Steps by lines towards the mouse through the arrow on that side, repeating.
        const int32_t side = FModel.KnobSide(x);
        // If the arrow on that side was never created this is null, and a press that has not begun
        // stepping moves the knob directly instead.
        TQuickScrollerBtn* a = side < 0 ? FArrow1 : side > 0 ? FArrow2 : nullptr;
        // The repeat starts only when the side changes; restarting it on each move would add a
        // step per mouse message.
        if (a && FRepeatDir != side) {
          FIncremental = true;
          ArrowRepeat(side, true);
        } else if (!a && FIncremental && FRepeatDir != 0) {
          ArrowRepeat(FRepeatDir, false);
        }
        if (FIncremental) break;
      }
      FModel.DragTo(x);
      break;
    }
    case 2: {
      // If the relative drag could not be started, the drag stays open without effect until the
      // button is released.
      if (!FRelativeDrag) break;
      RelativeDragDelta();
      const TPoint d = DragDelta;
      // One component along the bar, the other across.
      const int32_t along = Vertical() ? d.Y : d.X, cross = Vertical() ? d.X : d.Y;
      FModel.RelativeDrag(along, cross, (Shift & ssCtrl) != 0, Vertical());
      break;
    }
    // The modes from 3 up all change the selection; the model remembers which kind began.
    default: FModel.SelectTo(AlongOf(X, Y)); break;
  }
}

void TQuickScroller::MouseMoveFromChild(TShiftState Shift, int X, int Y) { MouseMove(Shift, X, Y); }

void TQuickScroller::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbX1 || Button == mbX2) {
    // The arrow the X button pressed lets go.
    const bool second = (Button == mbX1) == Vertical();
    if (TQuickScrollerBtn* a = second ? FArrow2 : FArrow1)
      if (a->Down()) {
        a->SetDown(false);
        FModel.Release();
      }
    return;
  }
  if (FModel.DragMode() >= 0) {
    EndDrag(true);
    return;
  }
  TQuickBorderedControl::MouseUp(Button, Shift, X, Y);
}

void TQuickScroller::MouseUpFromChild(TMouseButton Button, TShiftState Shift, int X, int Y) {
  MouseUp(Button, Shift, X, Y);
}

// Each step checks whether it has anything to undo, so the same path serves a button release and
// an interrupted drag.
void TQuickScroller::EndDrag(bool Notify) {
  (void)Notify;
  if (FIncremental) {
    FIncremental = false;
    if (FRepeatDir != 0) ArrowRepeat(FRepeatDir, false);
  }
  if (FKnob && FKnob->Down()) FKnob->SetDownInstant(false), FKnob->Invalidate();
  FDragging = false;
  FModel.EndDrag();
  ReleaseCaptureFrom(this);
  if (FRelativeDrag) EndRelativeDrag();
  FRelativeDrag = false;
}

// The first step is taken at once and the timer only adds the later ones. Buttons and incremental
// track presses share this timer and FRepeatDir, which is 0 when nothing repeats.
void TQuickScroller::ArrowRepeat(int32_t Dir, bool Down) {
  if (Down) {
    FRepeatDir = Dir;
    FModel.ArrowStep(Dir);
    StartRepeatTimer(kRepeatDelay, TNotifyEvent(this, &TQuickScroller::RepeatStep));
  } else {
    StopRepeatTimer(TNotifyEvent(this, &TQuickScroller::RepeatStep));
    if (Dir == FRepeatDir) FRepeatDir = 0;
  }
}

void TQuickScroller::RepeatStep(TObject*) {
  // The timer was started with the longer delay; its first tick switches it to the short interval.
  if (TQuickTimer* t = RepeatTimer()) t->SetInterval(kRepeatInterval);
  if (FRepeatDir == 0) return;
  // An incremental track press stops once the knob has reached the mouse.
  if (FIncremental && FModel.KnobSide(FLastAlong) != FRepeatDir) {
    ArrowRepeat(FRepeatDir, false);
    return;
  }
  FModel.ArrowStep(FRepeatDir);
}

bool TQuickScroller::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  TQuickBorderedControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  const int32_t s = FModel.Wheel(WheelDelta, WheelScrollLines(), (Shift & ssHorizontal) != 0);
  if (s != 0) {
    if (TQuickScrollerBtn* a = s > 0 ? FArrow1 : FArrow2)
      if (a->Visible()) a->BlinkFX();
    // A wheel has no button to let go, so each effective step counts as its own release.
    FModel.Release();
  }
  return true;  // the wheel is always handled
}

void TQuickScroller::KeyDown(uint16_t& Key, TShiftState Shift) {
  TQuickBorderedControl::KeyDown(Key, Shift);
  TScrollKey k;
  switch (Key) {
    case VK_PRIOR: k = TScrollKey::PageUp; break;
    case VK_NEXT: k = TScrollKey::PageDown; break;
    case VK_END: k = TScrollKey::End; break;
    case VK_HOME: k = TScrollKey::Home; break;
    case VK_LEFT: k = TScrollKey::Left; break;
    case VK_RIGHT: k = TScrollKey::Right; break;
    case VK_INSERT: k = TScrollKey::Insert; break;
    // Leaves before k is read, so the unset value is never used, and Key keeps its value for other
    // handling.
    default: return;
  }
  // Zero marks the key as used up.
  Key = 0;
  // Remembers that a release is still due. While a key repeats, the model gets many steps but the
  // release waits for KeyUp or DoExit.
  FKeyInteraction = true;
  FModel.Key(k);
}

void TQuickScroller::KeyUp(uint16_t& Key, TShiftState Shift) {
  TQuickBorderedControl::KeyUp(Key, Shift);
  switch (Key) {
    // Keep this list equal to the one in KeyDown, or a key would scroll without a release on
    // KeyUp.
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_RIGHT: case VK_INSERT:
      FKeyInteraction = false;
      FModel.Release();
      break;
    default: break;
  }
}

void TQuickScroller::DoEnter() {
  TQuickBorderedControl::DoEnter();
  // The focus state is part of the look, so the scroller repaints when it changes.
  Invalidate();
}

void TQuickScroller::DoExit() {
  // If the focus leaves while a key is held, its KeyUp goes elsewhere, so the pending release is
  // sent here.
  if (FKeyInteraction) {
    FKeyInteraction = false;
    FModel.Release();
  }
  TQuickBorderedControl::DoExit();
  Invalidate();
}

}  // namespace rz
