/*
 * Joins TQuickBtnModel to the window framework: mouse, touch and control messages go into the
 * model, and its host calls come back here as clicks, repaints, capture changes and animation
 * subscriptions. Painting refills one shared look, FLook, and hands it to the painting functions,
 * which come back through DrawGlyph for the glyph. The glyph strip is owned, borrowed from a
 * source button or borrowed from a bitmap list, and UpdateGlyphFrames recomputes sizes after a
 * change. Event handlers may free the button, so code that continues after one holds a
 * TDestroyGuard and leaves when it is no longer alive.
 */
#include "controls/buttons/MyTransBtn.h"

#include <windows.h>

#include <algorithm>

#include "classlib/Graphics.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"

namespace rz {

namespace {

// Negative values are system colours. They are looked up here because the painting code expects
// plain ones.
TColor Resolved(TColor C) { return C < 0 ? ColorToRGB(C) : C; }

TBtnHV ToBtnHV(THighVisibilityMode M) {
  switch (M) {
    case HV_Off: return TBtnHV::Off;
    case HV_Always: return TBtnHV::Always;
    default: return TBtnHV::OnDown;
  }
}

// A chain of source buttons is followed this far at most (a cycle ends it).
constexpr int kMaxSourceChain = 64;

}  // namespace

// ---------------------------------------------------------------- construction

TCustomQuickBtn::TCustomQuickBtn(TComponent* AOwner) : TCustomSelector(AOwner) {
  QuickFont();
  SetRangeBound(true, 1);
  SetPendingValue(0);
  SetPaintFlags(PaintFlags() | qcBuffered);
  // The button calls Click itself; a double click arrives as an ordinary press.
  SetControlStyle(ControlStyle() & ~(csClickEvents | csDoubleClicks));
  SetBounds(0, 0, 32, 32);
  // The field is set directly, so the steps a setter would take have to follow by hand. The bevel
  // colours come from Color and need a first computation before painting.
  FStyle = FS_Bitmap;
  UpdateTransparency();
  ClearCorners();
  UpdateBevelColors();
}

TCustomQuickBtn::~TCustomQuickBtn() {
  ReleaseGlyph();
}

void TCustomQuickBtn::BeforeDestruction() {
  // Subscriptions and capture go before the base class starts its teardown, so that no tick or
  // captured mouse message reaches a half-destroyed button.
  AnimUnsubscribeAll(this);
  if (CapturedControl() == this) ReleaseCaptureFrom(this);
  TCustomSelector::BeforeDestruction();
}

// ---------------------------------------------------------------- host of the model

bool TCustomQuickBtn::BtnEnabled() const { return Enabled(); }

bool TCustomQuickBtn::BtnHoverAllowed() const {
  // GetCapture reports windows of the calling thread, so a capture held by another thread reads as
  // none here. The parent's window is allowed because this control has no window of its own to
  // capture with.
  HWND cap = GetCapture();
  return cap == nullptr || (Parent() && Parent()->HandleAllocated() && cap == Parent()->HandleValue());
}

bool TCustomQuickBtn::BtnCanAnimate(bool HiddenAnim) const {
  if (ComponentState() & csReading) return false;
  TWinControl* p = Parent();
  if (!p || !p->HandleAllocated()) return false;
  // HiddenAnim lifts the visibility tests but not the need for a parent window. IsWindowVisible
  // also takes the parent's own ancestors into account.
  return HiddenAnim || (Visible() && IsWindowVisible(p->HandleValue()));
}

int32_t TCustomQuickBtn::BtnFancyAnimations() const { return FancyAnimations; }
bool TCustomQuickBtn::BtnHighVisibilityOn() const { return HighVisibilityOn; }
TBtnHV TCustomQuickBtn::BtnHighVisibility() const { return ToBtnHV(HighVisibility()); }

bool TCustomQuickBtn::BtnClick() {
  // The guard is asked after Click and not the button, since the button's memory may be gone by
  // then. The model passes the answer on to its caller.
  TDestroyGuard g(this);
  Click();
  return g.Alive();
}

void TCustomQuickBtn::BtnAnimSubscribe(bool RunNow) {
  // Without a subscription no tick would come to finish the motion, so the level jumps to its
  // target: 12288 when FXTarget is set, otherwise 0.
  if (!AnimSubscribe<&TCustomQuickBtn::FXTick>(this, RunNow)) {
    // No clock: the motion ends where it is going.
    FModel.FXLevel = FModel.FXTarget ? kFXFull : 0;
    FModel.BlinkPending = false;
    FModel.ArrowPulse = 0;
    Invalidate();
  }
}
void TCustomQuickBtn::BtnAnimUnsubscribe() { AnimUnsubscribe<&TCustomQuickBtn::FXTick>(this); }
int32_t TCustomQuickBtn::BtnAnimElapsed() const { return AnimElapsed(); }
double TCustomQuickBtn::BtnAnimDecay(int32_t T) const { return AnimDecay(T); }
void TCustomQuickBtn::BtnReleaseCapture() { ReleaseCaptureFrom(this); }

void TCustomQuickBtn::BtnFocusParent() {
  if (Parent() && Parent()->CanFocus()) Parent()->SetFocus();
}

bool TCustomQuickBtn::BtnClientContains(int32_t X, int32_t Y) const {
  return RectContains(ClientRect(), TPoint{X, Y});
}

void TCustomQuickBtn::FXTick() { FModel.FXTick(); }

// ---------------------------------------------------------------- down state

void TCustomQuickBtn::SetDown(bool Value) { FModel.SetDownCore(Value); }

bool TCustomQuickBtn::SetDownEx(bool Value, bool Notify) { return FModel.SetDownEx(Value, Notify); }

// Any positive value means down, so 5 presses the button, while 0 and -1 raise it.
void TCustomQuickBtn::SetValue(int32_t V, bool Notify) { SetDownEx(V > 0, Notify); }

void TCustomQuickBtn::SetHighVisibility(THighVisibilityMode V) {
  // The base class stores the mode first, so the model finds the new value if it asks its host
  // during the change.
  TCustomSelector::SetHighVisibility(V);
  FModel.HighVisibilityChanged(ToBtnHV(V));
}

void TCustomQuickBtn::Click() { TCustomSelector::Click(); }

void TQuickBtn::SetDown(bool Value) {
  TCustomQuickBtn::SetDown(Value);
  // Down is read back instead of using Value, so the number follows what the base setter really
  // did. Setting the same state again leaves FValue alone and does not fire OnGetText.
  const int32_t v = Down() ? 1 : 0;
  if (FValue != v) {
    FValue = v;
    if (OnGetText) {
      // The handler edits a local copy, which outlives the button if the handler frees it. The
      // copy becomes the caption only while the button is alive.
      std::u16string t = Caption();
      TDestroyGuard g(this);
      OnGetText(this, FValue, t);
      if (!g.Alive()) return;
      SetCaption(t);
    }
  }
}

void TCustomQuickBtn::SetStayDown(bool V) {
  FModel.Options2 = V ? (FModel.Options2 | tbStayDown) : (FModel.Options2 & ~tbStayDown);
}

// ---------------------------------------------------------------- appearance

void TCustomQuickBtn::UpdateTransparency() {
  int32_t f = PaintFlags();
  f = BtnStyleTransparent(FModel.Options, FStyle) ? (f | qcTransparent) : (f & ~qcTransparent);
  // Vector styles draw only into the surface.
  f = FStyle >= FS_VectorTransparent ? (f | qcNoCanvasDC) : (f & ~qcNoCanvasDC);
  if (f == PaintFlags()) return;
  // Has to be worked out before SetPaintFlags stores f, since afterwards the two values would be
  // equal.
  const bool opacityChanged = (f ^ PaintFlags()) & qcTransparent;
  SetPaintFlags(f);
  // The root's list decides what lies behind whom from the opacity.
  if (opacityChanged) InvalidatePaintList(this);
}

void TCustomQuickBtn::SetOptions(TTransBtnOptions V) {
  FModel.Options = V;
  UpdateTransparency();
}

void TCustomQuickBtn::SetStyle(uint8_t V) {
  if (V == FStyle) return;
  FStyle = V;
  UpdateTransparency();
  Invalidate();
}

void TCustomQuickBtn::SetSpacing(int32_t V) {
  FSpacing = V;
  Invalidate();
}

void TCustomQuickBtn::SetTextAlign(TTextAlign V) {
  FTextAlign = V;
  Invalidate();
}

void TCustomQuickBtn::SetBorderStyle(TQuickBorderStyle V) {
  // bsUnknown names no set of border bits, so the current set stays as it is.
  if (V == bsUnknown) return;
  SetBorderStyleEx(BorderStyleToEx(V));
}

void TCustomQuickBtn::SetBorderStyleEx(TQuickBorderStyleEx V) {
  FBorderStyleEx = V;
  Invalidate();
}

void TCustomQuickBtn::SetAllCorners(uint8_t V) {
  FCorners = CornerSet(V);
  Invalidate();
}

void TCustomQuickBtn::SetQVIndex(int32_t V) {
  if (V == FQVIndex) return;
  FQVIndex = V;
  Invalidate();
}

// The bevel shades are cached and do not follow Color by themselves; CM_COLORCHANGED calls this to
// keep them in step.
void TCustomQuickBtn::UpdateBevelColors() {
  FBevelColors = MakeBevelColors(uint32_t(Resolved(Color())), 86);
}

int32_t TCustomQuickBtn::BorderWidth() {
  return BtnBorderWidth(FModel.Options, FStyle, FBorderStyleEx, rz::Metrics(this)->LineWidth);
}

TRect TCustomQuickBtn::GlyphRect(const TRect& R) const {
  return BtnGlyphRect(R, FGlyphWidth, FGlyphHeight, FSpacing, FTextAlign);
}

// The look carries a plain function pointer with a data pointer, so the event is reached through a
// static function that gets the button back from the data.
void TCustomQuickBtn::PaintCaptionThunk(void* Self) {
  auto* b = static_cast<TCustomQuickBtn*>(Self);
  if (b->OnPaintCaption) b->OnPaintCaption(b);
}

namespace {
void DrawGlyphThunk(void* Self, TDIB&, const TRect& D) { static_cast<TCustomQuickBtn*>(Self)->DrawGlyph(D); }
}  // namespace

// Takes a snapshot that borrows: caption, font, strip and metrics are pointers to live objects.
// The callers here refill it before use, and it should not be relied on once the button has
// changed.
void TCustomQuickBtn::FillLook(TBtnLook& L) {
  // Has to come before FGlyph is copied below, as the source button may have created or dropped
  // its strip since the last paint.
  SyncSharedStrip();
  LookFromModel(L, FModel);
  L.Enabled = Enabled();
  L.Style = FStyle;
  L.Corners = FCorners;
  L.BorderStyleEx = FBorderStyleEx;
  L.TextAlign = FTextAlign;
  L.PopupAlign = FPopupAlign;
  L.Spacing = FSpacing;
  L.Color = Resolved(Color());
  L.ExtraColor = Resolved(FExtraColor);
  L.ParentBackColor = Resolved(ParentBackColor(this));
  TQuickFont* f = QuickFont();
  const TColor fc = f->Color();
  // A toolkit font colour of -1 means none is set, and the control's ordinary font decides.
  L.FontColor = Resolved(fc == -1 ? Font()->Color() : fc);
  L.BevelColors = FBevelColors;
  L.Font = f;
  L.Caption = &Caption();
  L.Glyph = FGlyph;
  L.GlyphWidth = FGlyphWidth;
  L.GlyphHeight = FGlyphHeight;
  L.QVIndex = FQVIndex;
  L.Frames = FFrames;
  L.Metrics = rz::Metrics(this);
  L.FancyAnimations = FancyAnimations;
  L.PaintCaption = OnPaintCaption ? &PaintCaptionThunk : nullptr;
  L.PaintCaptionData = this;
  L.DrawGlyph = &DrawGlyphThunk;
  L.DrawGlyphData = this;
}

TFrameParams TCustomQuickBtn::FillFrameParams(const TRect& R) {
  FillLook(FLook);
  return BtnFillFrameParams(FLook, R);
}

TPoint TCustomQuickBtn::PressOffset() {
  FillLook(FLook);
  return BtnPressOffset(FLook);
}

void TCustomQuickBtn::DrawGlyph(const TRect& Rect) {
  TDIB* s = QCanvas() ? QCanvas()->DIB : nullptr;
  if (!s) return;
  // Uses FLook as PaintButton left it and does not refill it. An override can call this for the
  // standard glyph; it goes straight to the built-in drawing and not through the thunk again.
  BtnDrawGlyph(*s, FLook, Rect);
}

void TCustomQuickBtn::DrawCaption(TRectD& C, const TRect& G, TColor Colour) {
  TDIB* s = QCanvas() ? QCanvas()->DIB : nullptr;
  if (!s) return;
  BtnDrawCaption(*s, FLook, C, G, Colour);
}

void TCustomQuickBtn::PaintButton(const TRect& R) {
  TDIB* s = QCanvas() ? QCanvas()->DIB : nullptr;
  if (!s) return;
  // Filled at this point so that glyph and caption calls made during the same paint see one
  // consistent state.
  FillLook(FLook);
  rz::PaintButton(*s, FLook, R);
}

void TCustomQuickBtn::Paint() {
  PaintButton(TRect{0, 0, Width(), Height()});
  if (OnPaint) OnPaint(this);
}

// ---------------------------------------------------------------- glyph strips

void TCustomQuickBtn::GlyphChanged(void* Self, TDIB&) { static_cast<TCustomQuickBtn*>(Self)->UpdateGlyphFrames(); }

void TCustomQuickBtn::SyncSharedStrip() const {
  // The pointers are brought up to date on use, because the source button does not tell its
  // followers when it replaces its strip.
  if (FSharedFrom && FGlyph != FSharedFrom->FGlyph) FGlyph = FSharedGlyph = FSharedFrom->FGlyph;
}

TDIBmp* TCustomQuickBtn::Glyph() {
  if (FSharedFrom) {
    // The strip is the source button's.
    FGlyph = FSharedGlyph = FSharedFrom->Glyph();
    return FGlyph;
  }
  if (!FGlyph) {
    // An own strip is created on first request. Its change callback leads to UpdateGlyphFrames, so
    // edits made directly to the strip also refresh the button's size and frames.
    FOwnGlyph = std::make_unique<TDIBmp>();
    FOwnGlyph->OnChange = &GlyphChanged;
    FOwnGlyph->OnChangeData = this;
    FGlyph = FOwnGlyph.get();
  }
  return FGlyph;
}

void TCustomQuickBtn::SetGlyph(const TDIB* Value) {
  SyncSharedStrip();
  if (!FGlyph) return;
  // Writes into the strip in use. When it is borrowed, the other buttons that show it change as
  // well. With no strip there is nothing to write to, and the call does nothing.
  FGlyph->Assign(Value);
  UpdateGlyphFrames();
}

int32_t TCustomQuickBtn::NumGlyphs() const {
  SyncSharedStrip();
  return FGlyph ? FGlyph->QVCount() : 1;
}

void TCustomQuickBtn::SetNumGlyphs(int32_t V) {
  // The frame count of a borrowed strip belongs to its owner and is left alone; the repaint
  // happens either way.
  if (FGlyph && FGlyph == FOwnGlyph.get()) {
    FGlyph->SetQVCount(V);
    UpdateGlyphFrames();
  }
  Invalidate();
}

void TCustomQuickBtn::ReleaseGlyph() {
  // The plain pointers are cleared before the owned strip is freed, as FGlyph may point to it.
  FGlyph = nullptr;
  FSharedGlyph = nullptr;
  FOwnGlyph.reset();
  if (FSharedFrom) {
    // The source button keeps its notification while it is still the source.
    if (FSharedFrom != FSourceButton) FSharedFrom->RemoveFreeNotification(this);
    FSharedFrom = nullptr;
  }
}

void TCustomQuickBtn::ShareStrip(TDIBmp* Strip) {
  // Releasing also clears FSharedFrom, so a caller that borrows from a button has to set that
  // field after this call.
  ReleaseGlyph();
  FGlyph = FSharedGlyph = Strip;
}

void TCustomQuickBtn::UpdateGlyphFrames() {
  // Changing the bit depth or the bounds below can lead back here through the strip's callback or
  // a resize. The flag stops that second run. An early return added further down would have to
  // clear it first.
  if (FUpdatingFrames) return;
  FUpdatingFrames = true;
  FFrames = GlyphFrameOffsets(FModel.Options);
  SyncSharedStrip();
  if (FGlyph) {
    if (!FGlyph->Empty()) {
      const int32_t ppi = rz::Metrics(this)->PPI;
      const int32_t sp = FGlyph->PixelsPerInch() > 0 ? FGlyph->PixelsPerInch() : 96;
      // Sizes go from the strip's resolution to the button's, and fractions are dropped. A frame
      // 15 wide stored at 96 becomes 22 on a 144 display. A strip without a resolution counts as
      // 96.
      FGlyphWidth = FGlyph->FrameWidth() * ppi / sp;
      FGlyphHeight = FGlyph->Height() * ppi / sp;
      // The blending effects get a strip of at least 24 bits. At design time the depth is left
      // alone, so the conversion does not alter the strip being edited.
      if (!IsDesigning() && (FModel.FXType == FX_Blend || FModel.FXType == FX_HRasterBlend) &&
          FGlyph->BitCount() < 24)
        FGlyph->SetBitCount(24);
      if (FStyle == FS_Bitmap && FModel.Has(tbAutoSize)) SetBoundsNoRealign(this, Left(), Top(), FGlyphWidth, FGlyphHeight);
    }
    // Runs after the glyph size is known, because the margins are worked out from it.
    ApplyAutoMargins();
    Invalidate();
  }
  FUpdatingFrames = false;
}

void TCustomQuickBtn::ApplyAutoMargins() {
  if (!AutoMarginsWanted(FModel.Options, FStyle, Caption().empty(), IsDesigning())) return;
  TAutoMargins a = AutoMarginsFor(BoundsRect(), FGlyphWidth, FGlyphHeight, FSpacing, FTextAlign);
  if (!a.Applied) return;
  FModel.Options &= ~tbTransparent;
  FStyle = FS_Bitmap;
  UpdateTransparency();
  // The flag is set before the bounds change, so an UpdateClientRect call during the resize
  // already finds it and keeps the rectangle stored below.
  FAutoMarginsApplied = true;
  // Keeps the old, larger area in the coordinates of the smaller button. If the glyph lay at 8,8
  // in a 32 by 32 button, the area now runs from -8,-8 to 24,24.
  FHotClientRect = a.ClientRect;
  SetBoundsNoRealign(this, a.Bounds.Left, a.Bounds.Top, a.Bounds.Width(), a.Bounds.Height());
}

void TCustomQuickBtn::UpdateClientRect() {
  // Once margins are applied, the base class would replace the remembered area with the button's
  // new small one.
  if (FAutoMarginsApplied) return;
  TCustomSelector::UpdateClientRect();
}

void TCustomQuickBtn::SetBmpList(TDIBmpList* L) {
  FBmpList = L;
  if (L) {
    FGlyphWidth = L->Glyph().FrameWidth();
    FGlyphHeight = L->Glyph().Height();
    // A design-time button takes the size of the list's glyph but does not borrow its strip.
    if (!IsDesigning()) ShareStrip(&L->Glyph());
  }
  UpdateGlyphFrames();
}

void TCustomQuickBtn::SetSourceButton(TCustomQuickBtn* B) {
  // A button cannot be its own source; naming itself clears the link.
  if (B == this) B = nullptr;
  // The notification is kept while the old source still lends its strip, otherwise its destruction
  // would leave a dangling pointer. ReleaseGlyph drops it later, when the strip is given up.
  if (FSourceButton && FSourceButton != FSharedFrom) FSourceButton->RemoveFreeNotification(this);
  FSourceButton = B;
  if (B) B->FreeNotification(this);
  // During loading the source may not have its own links yet, so Loaded follows the chain instead.
  if (B && !IsLoading()) FollowSourceChain();
}

void TCustomQuickBtn::FollowSourceChain() {
  TCustomQuickBtn* s = FSourceButton;
  if (!s) return;
  // Goes to the far end of the chain: with A following B and B following C, A borrows from C. The
  // walk stops before it would come back to this button, and the limit ends a cycle that does not
  // include it.
  for (int i = 0; i < kMaxSourceChain && s->FSourceButton && s->FSourceButton != this; ++i) s = s->FSourceButton;
  if (s == this) return;
  // ShareStrip clears FSharedFrom, so the field is set after it. Asking for the strip through
  // Glyph() makes the source create one if it has none.
  ShareStrip(s->Glyph());
  FSharedFrom = s;
  s->FreeNotification(this);
  if (s->FQVIndex == FQVIndex) FFrames = s->FFrames;
  // An empty strip gives UpdateGlyphFrames nothing to measure, so the source's size is copied
  // first.
  FGlyphWidth = s->FGlyphWidth;
  FGlyphHeight = s->FGlyphHeight;
  UpdateGlyphFrames();
}

void TCustomQuickBtn::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomSelector::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The lender and the direct source can be two buttons, so both links are checked separately.
  // With a longer chain, losing the lender leaves FSourceButton in place.
  if (AComponent == FSharedFrom) {
    // Its strip goes with it.
    FSharedFrom = nullptr;
    FGlyph = FSharedGlyph = nullptr;
    Invalidate();
  }
  if (AComponent == FSourceButton) FSourceButton = nullptr;
}

void TCustomQuickBtn::ChangeScale(int32_t M, int32_t D) {
  TCustomSelector::ChangeScale(M, D);
  if (M == D) return;
  // A spacing of 2 scaled by 144 over 96 becomes 3. Equal factors have already returned above, so
  // nothing is rescaled needlessly.
  FSpacing = int32_t(MulDiv64(FSpacing, M, D));
  const int32_t ppi = rz::Metrics(this)->PPI;
  SyncSharedStrip();
  if (FBmpList) {
    FBmpList->SetPixelsPerInch(ppi, 1);
    // Setting the same list again reads the glyph size anew after the strip's resolution has
    // changed.
    SetBmpList(FBmpList);
  } else if (FGlyph) {
    FGlyph->SetPixelsPerInch(ppi, 1);
    UpdateGlyphFrames();
  }
}

void TCustomQuickBtn::Loaded() {
  TCustomSelector::Loaded();
  if (IsDesigning()) {
    FModel.Options &= ~tbTrashGlyph;
    if (FStyle >= FS_VectorTransparent && FGlyph && FGlyph->Empty()) {
      FGlyph->SetDrawMode(dmNormal);
      FGlyph->SetQVCount(1);
    }
    return;
  }
  // Comes before the vector test at the end, so that a vector button also gives up a strip it has
  // just borrowed.
  FollowSourceChain();
  if (FModel.Has(tbDownArrow)) {
    if (FModel.FXType == FX_None) {
      // Without an effect the level would not move and the arrow could not react, so a drop-down
      // gets a hover effect. At 85 per millisecond the rise to 12288 takes about 145 milliseconds.
      FModel.SetFXType(FX_Color);
      FModel.FXWhen = FX_OnOver;
      FModel.FXAttack = 85;
      FModel.FXRelease = 64;
    }
    // BtnDrawCaption highlights on hover only with this option, so clearing it leaves hover to the
    // effect level.
    FModel.Options &= ~tbOnOver;
  }
  UpdateTransparency();
  // Vector buttons show their symbol as a caption in a glyph font, not from a stored strip.
  if (FStyle >= FS_VectorTransparent) ReleaseGlyph();
}

// ---------------------------------------------------------------- input

bool TCustomQuickBtn::IsEmulatedTouch(TShiftState Shift) const {
  // A finger can arrive twice, as real touch and as the platform's imitation mouse input. DoTouch
  // marks the real one with ssCommand; the unmarked one is ignored, or a tap would press twice.
  return (ControlStyle() & csTouch) && (Shift & ssTouch) && !(Shift & ssCommand);
}

void TCustomQuickBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && IsEmulatedTouch(Shift)) return;
  TDestroyGuard g(this);
  TCustomSelector::MouseDown(Button, Shift, X, Y);
  if (!g.Alive()) return;
  // The two extra mouse buttons act like the left one here, so they open the menu of a button
  // whose popup button is mbLeft.
  const bool popupButton = Button == FPopupButton || ((Button == mbX1 || Button == mbX2) && FPopupButton == mbLeft);
  // A BeforePopup handler is enough without a menu: DropDown then runs the handler and its
  // effects, and ShowPopup has nothing to show.
  if (popupButton && (PopupMenu() || BeforePopup)) {
    // A Popup_Normal menu opens through the context-menu path.
    if (FPopupAlign != Popup_Normal) DropDown(PopupMenu(), FPopupAlign);
    return;
  }
  if (Button != mbLeft) return;
  // The result can be dropped because nothing follows. Code added after this line would first have
  // to check it, as a direct click may free the button.
  FModel.Press((Shift & ssTouch) != 0);
}

void TCustomQuickBtn::MouseMove(TShiftState Shift, int X, int Y) {
  TDestroyGuard g(this);
  TCustomSelector::MouseMove(Shift, X, Y);
  if (!g.Alive()) return;
  FModel.Move(X, Y);
}

void TCustomQuickBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && IsEmulatedTouch(Shift)) return;
  const bool touch = (Shift & ssTouch) != 0;
  // The click runs before the base class handles the release. False means the button is gone, so
  // the guard is set up only after this test.
  if (!FModel.ReleaseClick(Button == mbLeft, touch)) return;
  TDestroyGuard g(this);
  TCustomSelector::MouseUp(Button, Shift, X, Y);
  if (!g.Alive()) return;
  FModel.ReleaseFinish(Button == mbLeft, touch);
}

void TCustomQuickBtn::DoTouch() {
  if (TTouchEngine* e = TouchEngine()) DoTouch(*e);
}

void TCustomQuickBtn::DoTouch(const TTouchEngine& Engine) {
  TDestroyGuard g(this);
  TCustomSelector::DoTouch();  // OnTouch
  if (!g.Alive() || Engine.TouchCount() < 1) return;
  const TTouchPoint& p = Engine.GetTouchPoint(0);
  // Only a touch that began on this control is turned into mouse calls; a finger sliding in from
  // elsewhere would otherwise release a press that did not start here.
  if (!p.First()) return;  // a finger that came from elsewhere
  const int x = RoundEven(p.X), y = RoundEven(p.Y);
  // ssCommand marks real touch, as opposed to the platform's mouse emulation of it.
  const TShiftState s = KeyboardStateToShiftState() | ssLeft | ssTouch | ssCommand;
  // A point that is neither going down nor coming up counts as a move, including one that rests in
  // place.
  if (p.Down())
    MouseDown(mbLeft, s, x, y);
  else if (p.Up())
    MouseUp(mbLeft, s, x, y);
  else
    MouseMove(s, x, y);
}

void TCustomQuickBtn::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (PopupMenu()) {
    TDestroyGuard g(this);
    // Hover is ended by hand before the menu takes over the mouse, so the button does not stay lit
    // behind it. DoMouseLeave can run user code, hence the guard.
    SetOver(false);
    DoMouseLeave();
    if (!g.Alive()) return;
  }
  TCustomSelector::DoContextPopup(MousePos, Handled);
}

// The context-menu path gets a menu only for Popup_Normal. With the other alignments MouseDown
// opens it through DropDown, and offering it here too could show it twice.
TPopupMenu* TCustomQuickBtn::GetPopupMenu() { return FPopupAlign == Popup_Normal ? PopupMenu() : nullptr; }

void TCustomQuickBtn::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // The message may concern another control, named in LParam. Only one without a name, or
      // naming this button, changes the hover state.
      if (Message.LParam == 0 || Message.LParam == reinterpret_cast<intptr_t>(this)) {
        TDestroyGuard g(this);
        SetOver(Message.Msg == CM_MOUSEENTER);
        if (!g.Alive()) return;
      }
      break;
    case CM_DIALOGCHAR: {
      TWMKey k{Message};
      const uint16_t code = k.CharCode();
      // Bit 30 of the key data is set when the key was already down, so holding the key can be
      // told from pressing it.
      const bool repeat = (k.KeyData() & (1 << 30)) != 0;
      const bool match = code != 0 && IsAccel(char16_t(code), Caption());
      if (FModel.AcceleratorTaken(code, repeat, GetCapture() != nullptr, match)) {
        // The result is stored before the action, since the action may free the button and the
        // method must leave right after it.
        Message.Result = 1;
        FModel.AcceleratorFire();  // may free the button
        return;
      }
      break;
    }
    case CM_ENABLEDCHANGED: {
      TDestroyGuard g(this);
      FModel.EnabledChanged();
      if (!g.Alive()) return;
      break;
    }
    case CM_COLORCHANGED:
      UpdateBevelColors();
      break;
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    case CM_HITTEST:
      // FS_VectorTransparent draws no frame and so has no shape to test; it and the older styles
      // keep the ordinary rectangular test.
      if (PreciseHitTest() && FStyle > FS_VectorTransparent) {
        FillLook(FLook);
        const int x = Message.LParamLoS(), y = Message.LParamHiS();
        Message.Result = BtnShapeHitTest(FLook, Width(), Height(), x, y) ? HTCLIENT : HTNOWHERE;
        return;
      }
      break;
    case WM_CONTEXTMENU:
      // The base class does the work first, then the message is marked as handled whatever result
      // it left.
      TCustomSelector::WndProc(Message);
      Message.Result = 1;
      return;
    case 0x64D:
      // Answers 1 when the button has a menu that opens with something other than the right mouse
      // button.
      Message.Result = (PopupMenu() && FPopupButton != mbRight) ? 1 : 0;
      return;
    default:
      break;
  }
  TCustomSelector::WndProc(Message);
}

// ---------------------------------------------------------------- popups

void TCustomQuickBtn::DropDown(TPopupMenu* Menu, TPopupAlign Align) {
  TDestroyGuard g(this);
  // The corners on the menu's side are squared while it is open and put back afterwards. The old
  // set is saved whole, so the restore does not depend on which corners changed.
  const TCornerSet savedCorners = FCorners;
  bool flattened = false;
  if (FModel.Has(tbFlatCornersOnPopup) && (Align == Popup_Right || Align == Popup_Bottom || Align == Popup_Top)) {
    flattened = FlattenPopupCorners(FCorners, Align);
    if (flattened) Invalidate();
  }
  const TQuickBtnModel::TPopupSaved saved = FModel.PopupBegin();
  // Filled after the corners and the pressed state have changed, so the anchor is measured on the
  // button as it looks with its menu open.
  FillLook(FLook);
  int32_t lo = 0, extent = 0;
  BtnPopupAnchor(FLook, Width(), Height(), Align, lo, extent);
  const int32_t menuAlign = Menu ? (Menu->Alignment() == paRight ? 1 : Menu->Alignment() == paCenter ? 2 : 0) : 0;
  TPoint p = PopupPoint(Align, Width(), Height(), BorderWidth(), lo, menuAlign);
  if (BeforePopup) {
    // The handler gets the point in client coordinates and can move it; the conversion to the
    // screen follows. It may also free the button.
    BeforePopup(this, p);
    if (!g.Alive()) return;
  }
  p = ClientToScreen(p);
  ShowPopup(Menu, p, FPopupButton);
  if (!g.Alive()) return;
  // The parent gets a mouse move made up from the current pointer position, because the pointer
  // may have moved while the menu had the mouse. Its handlers can free the button as well.
  if (FModel.PopupEndFX(saved) && Parent() && Parent()->HandleAllocated()) {
    // Hover states catch up with where the pointer is now.
    POINT cp;
    if (GetCursorPos(&cp)) {
      TPoint pp = Parent()->ScreenToClient(TPoint{cp.x, cp.y});
      Parent()->Perform(WM_MOUSEMOVE, 0, PointToLParam(pp.X, pp.Y));
      if (!g.Alive()) return;
    }
  }
  if (flattened) {
    FCorners = savedCorners;
    Invalidate();
  }
  // Kept last, as it goes through the virtual setter, which in TQuickBtn may fire OnGetText and so
  // run user code.
  FModel.PopupEndDown(saved);
}

void TCustomQuickBtn::ShowPopup(TPopupMenu* Menu, TPoint P, TMouseButton Button) {
  if (!Menu) return;
  // Button and menu are watched separately, since a menu command may free one and not the other;
  // the steps after Popup test the guard of the object they touch.
  TDestroyGuard g(this), mg(Menu);
  // The toolkit menu that shows: the menu itself, or the stand-in of a plain menu.
  auto prepare = [this](TQuickPopupMenu& Q) {
    Q.SetMenuAlignment(static_cast<uint8_t>(FPopupAlign));
    if (FModel.Has(tbOwnPopupProp)) {
      // The handler already on the menu is remembered so that OwnPopupOpenWindow can call it after
      // its own work, and is not lost by the replacement.
      FMenuOpenWindow = Q.OnOpenWindow;
      Q.OnOpenWindow = TOnOpenWindow(this, &TCustomQuickBtn::OwnPopupOpenWindow);
    }
  };
  auto* q = dynamic_cast<TQuickPopupMenu*>(Menu);
  // Taken before prepare overwrites the handler, so the menu can be given back as it was. A plain
  // menu has no such handler, and the saved value stays empty.
  const TOnOpenWindow saved = q ? q->OnOpenWindow : TOnOpenWindow();
  if (q) prepare(*q);
  Menu->SetPopupComponent(this);
  const TTrackButton track = Menu->TrackButton();
  // The menu tracks with the mouse button that opened it; the former setting is restored after it
  // closes, as other controls may use the same menu.
  Menu->SetTrackButton(Button == mbLeft ? tbLeftButton : tbRightButton);
  {
    // A plain menu drops down as a toolkit menu too, aligned and coloured like one.
    TQuickStandInSetup setup(*Menu, prepare);
    Menu->Popup(P.X, P.Y);
  }
  if (g.Alive()) FMenuOpenWindow = nullptr;
  if (!mg.Alive()) return;
  Menu->SetTrackButton(track);
  if (q) q->OnOpenWindow = saved;
}

void TCustomQuickBtn::OwnPopupOpenWindow(TObject* Sender, TQuickMenuWindow* Window) {
  float h = 0, l = 0, s = 0;
  const TColor fc = QuickFont()->Color();
  ColorToHSL(Shade(uint32_t(Resolved(fc == -1 ? Font()->Color() : fc)), -48), h, l, s);
  // The accent keeps the hue of the shaded text colour and doubles its saturation, with a cap at
  // 1: 0.3 becomes 0.6, and 0.7 becomes 1.
  const uint32_t accent = HSLToColor(h, l, std::min(2 * s, 1.0f));
  TQuickMenuProp& p = Window->Props();
  p.SetColorSchemeFromButton(Shade(FBevelColors.Base, 128), accent);
  if (ShowDisabled()) p.DimColors(160);
  // The menu's own handler runs last, so colours it sets take precedence over the ones set here.
  if (FMenuOpenWindow) FMenuOpenWindow(Sender, Window);
}

// ---------------------------------------------------------------- published

void RegisterButtonClasses() {
  TCustomQuickBtn::StaticClass();
  TQuickBtn::StaticClass();
}

RZ_IMPLEMENT_CLASS(TCustomQuickBtn, TCustomSelector) {}

RZ_IMPLEMENT_CLASS(TQuickBtn, TCustomQuickBtn) {
  B.Prop("ExtraColor", &TQuickBtn::ExtraColor, &TQuickBtn::SetExtraColor).Default(0);
  // The names stand in the order of the bits, from 0x1 up to 0x80000000, and a new option has to
  // keep that order. The declared default is 64, while a new button starts with 0x840, so
  // tbAutoSize on it counts as a change from the default.
  B.Set("Options", &TQuickBtn::Options, &TQuickBtn::SetOptions,
        {"tbDirectClick", "tbNoRelease", "tbNoLostFocus", "tbShowPressed", "tbShowDisabled", "tbOnOver",
         "tbHasDownGlyph", "tbHasDisabledGlyph", "tbHasOnOverGlyph", "tbAutoOnOverGlyph", "tbAutoDisabledGlyph",
         "tbAutoSize", "tbBorder", "tbFocusParent", "tbTransparent", "tbOwnPopupProp", "tbFlatCornersOnPopup",
         "tbHiddenAnim", "tbDownArrow", "tbHighlight", "tbCanEdit", "tbSplitList", "tbGlyphFromValue", "tbNoText",
         "tbLeftPopupAlign", "tbTextFillWidth", "tbTextCenterUpper", "tbTextCenterGlyph", "tbTextMidEllipsis",
         "tbNoAutoMargins", "tbTrashGlyph", "tbLightenCaption"})
      .Default(kStoredDefaultOptions);
  B.Set("Options2", &TQuickBtn::Options2, &TQuickBtn::SetOptions2,
        {"tbStayDown", "tbSorted", "tbNoTree", "tbKeepStateOnPopup"})
      .Default(tbStayDown);
  // The position of a name is its value, so this list has to follow the order of the style
  // constants, which the code also compares by range.
  B.Enum("Style", &TQuickBtn::Style, &TQuickBtn::SetStyle,
         {"FS_Bitmap", "FS_Transparent", "FS_Gol3D", "FS_Gol3D2", "FS_GolFlat", "FS_GolFlat2", "FS_GolGradient",
          "FS_Raised", "FS_Engraved", "FS_Plain", "FS_FlatBorder", "FS_Glass", "FS_Glass2", "FS_GolFlatOld",
          "FS_VectorTransparent", "FS_Sober", "FS_SoberCombo", "FS_SoberDarkBottom", "FS_SoberFlat",
          "FS_SoberLight", "FS_SoberLightFill", "FS_SoberGlass", "FS_SoberPlain", "FS_Pad", "FS_TitleBar",
          "FS_DigiWheel", "FS_SoberSunken", "FS_SoberOutline", "FS_SoberOutlineColor",
          "FS_SoberOutlineTransparent", "FS_SoberOutlineSwitch", "FS_SoberOutlineFill", "FS_SoberPlainFadeIn",
          "FS_Channel", "FS_PanelTab", "FS_DistinctArrow", "FS_ColorBtn", "FS_Pad2Color"})
      .Default(FS_Bitmap);
  B.Prop("Spacing", &TQuickBtn::Spacing, &TQuickBtn::SetSpacing).Default(2);
  B.Enum("TextAlign", &TQuickBtn::TextAlign, &TQuickBtn::SetTextAlign,
         {"ttaTopLeft", "ttaTop", "ttaTopRight", "ttaRight", "ttaBottomRight", "ttaBottom", "ttaBottomLeft",
          "ttaLeft", "ttaCenter", "ttaBitmapLeft", "ttaBitmapRight", "ttaBitmapTop", "ttaBitmapBottom"})
      .Default(ttaCenter);
  B.Prop("AccelKey", &TQuickBtn::AccelKey, &TQuickBtn::SetAccelKey).Default(255);
  B.Set("BorderStyleEx", &TQuickBtn::BorderStyleEx, &TQuickBtn::SetBorderStyleEx,
        {"bsxSingle", "bsxDouble", "bsxDoubleAlt", "bsxDoubleOutline", "bsxRoom", "bsxOpaque", "bsxColor",
         "bsxMiter", "bsxBlackFill", "bsxGradient", "bsxOldRaised", "bsxOldFlat", "bsxOldRounded"})
      .Default(bsxDouble);
  B.Enum("FXType", &TQuickBtn::FXType, &TQuickBtn::SetFXType, {"FX_None", "FX_Blend", "FX_Color", "FX_HRasterBlend"})
      .Default(FX_None);
  B.Enum("FXWhen", &TQuickBtn::FXWhen, &TQuickBtn::SetFXWhen, {"FX_OnPress", "FX_OnOver", "FX_OnDemand"})
      .Default(FX_OnPress);
  B.Enum("FXBlink", &TQuickBtn::FXBlink, &TQuickBtn::SetFXBlink,
         {"FX_NoBlink", "FX_BlinkOnPress", "FX_BlinkOnOver"})
      .Default(FX_NoBlink);
  B.Prop("FXAttack", &TQuickBtn::FXAttack, &TQuickBtn::SetFXAttack).Default(85);
  B.Prop("FXRelease", &TQuickBtn::FXRelease, &TQuickBtn::SetFXRelease).Default(64);
  B.Prop("TopLeftCorner", &TQuickBtn::TopLeftCorner, &TQuickBtn::SetTopLeftCorner).Default(BC_Square);
  B.Prop("TopRightCorner", &TQuickBtn::TopRightCorner, &TQuickBtn::SetTopRightCorner).Default(BC_Square);
  B.Prop("BottomRightCorner", &TQuickBtn::BottomRightCorner, &TQuickBtn::SetBottomRightCorner).Default(BC_Square);
  B.Prop("BottomLeftCorner", &TQuickBtn::BottomLeftCorner, &TQuickBtn::SetBottomLeftCorner).Default(BC_Square);
  // A second view of the same border bits as BorderStyleEx: its setter converts the style and
  // overwrites the whole set.
  B.Enum("BorderStyle", &TQuickBtn::BorderStyle, &TQuickBtn::SetBorderStyle,
         {"bsNone", "bsUnknown", "bsRaised", "bsRounded", "bsBlack", "bsSingle", "bsFlatSingle", "bsOpaqueSingle",
          "bsMiterSingle", "bsOpaqueMiterSingle", "bsColorSingle", "bsColorMiterSingle", "bsRoomSingle", "bsDouble",
          "bsFlatDouble", "bsOpaqueDouble", "bsMiterDouble", "bsColorDouble", "bsOutlineDouble", "bsOpaqueDoubleAlt"})
      .Default(bsDouble);
  // Its setter writes the four corners at once, so it overrides what the single corner properties
  // have set before it.
  B.Prop("AllCorners", &TQuickBtn::AllCorners, &TQuickBtn::SetAllCorners).Default(BC_Square);
  B.Prop("Solid", &TQuickBtn::Solid, &TQuickBtn::SetSolid).Default(1);
  B.Prop("PreciseHitTest", &TQuickBtn::PreciseHitTest, &TQuickBtn::SetPreciseHitTest).Default(0);
  B.Prop("HotMargins", &TQuickBtn::HotMargins, &TQuickBtn::SetHotMargins).Default(0);
  B.Prop("ShowDisabled", &TQuickBtn::ShowDisabled, &TQuickBtn::SetShowDisabled).Default(0);
  B.Enum("HighVisibility", &TQuickBtn::HighVisibility, &TQuickBtn::SetHighVisibility,
         {"HV_Off", "HV_Always", "HV_OnDown"})
      .Default(HV_OnDown);
  B.Component("SourceButton", &TQuickBtn::SourceButton, &TQuickBtn::SetSourceButton);
  B.Prop("QVIndex", &TQuickBtn::QVIndex, &TQuickBtn::SetQVIndex).Default(0);
  B.Prop("NumGlyphs", &TQuickBtn::NumGlyphs, &TQuickBtn::SetNumGlyphs).Default(1);
  B.Prop("Down", &TQuickBtn::Down, &TQuickBtn::SetDownProp).Default(0);
  // Works on the tbStayDown bit that Options2 also carries, so the later of the two to be set
  // decides.
  B.Prop("StayDown", &TQuickBtn::StayDown, &TQuickBtn::SetStayDown);
  B.Enum("PopupAlign", &TQuickBtn::PopupAlign, &TQuickBtn::SetPopupAlign,
         {"Popup_Right", "Popup_Bottom", "Popup_Normal", "Popup_Left", "Popup_Top"})
      .Default(Popup_Right);
  B.Enum("PopupButton", &TQuickBtn::PopupButton, &TQuickBtn::SetPopupButton,
         {"mbLeft", "mbRight", "mbMiddle", "mbX1", "mbX2"})
      .Default(mbRight);
  B.Event("OnGetText", &TQuickBtn::OnGetText);
  B.Event("BeforePopup", &TQuickBtn::BeforePopup);
  B.Event("OnPaint", &TQuickBtn::OnPaint);
  B.Event("OnPaintCaption", &TQuickBtn::OnPaintCaption);
  B.Event("OnMouseDown", &TQuickBtn::OnMouseDown);
  B.Event("OnMouseMove", &TQuickBtn::OnMouseMove);
  B.Event("OnMouseUp", &TQuickBtn::OnMouseUp);
  B.Event("OnMouseWheel", &TQuickBtn::OnMouseWheel);
}

}  // namespace rz
