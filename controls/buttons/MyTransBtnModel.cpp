/*
 * Turns presses, hover, accelerators and menu openings into a down state and an effect level,
 * reaching the control only through FHost. Changes to Down requested here go out through
 * BtnSetDown, so the control's override takes part; SetDownCore does the actual write. StartFX
 * picks the end the level should move to, and FXTick walks it there while the host's clock runs. A
 * press goes through Press, Move, ReleaseClick and ReleaseFinish, with PressState holding the
 * state it began from (0 up, 1 down), or 2 when none is in progress. The free functions at the end
 * work only on their arguments.
 */
#include "controls/buttons/MyTransBtnModel.h"

#include <algorithm>

namespace rz {

// --- down state and effects

void TQuickBtnModel::SetDownCore(bool Value) {
  if (Value == Down) return;
  Down = Value;
  if (Down && Has(tbDownArrow)) StartArrowPulse();
  if (FXType != FX_None &&
      (FXWhen == FX_OnPress || (FHost.BtnHighVisibilityOn() && FHost.BtnHighVisibility() != TBtnHV::Off))) {
    // A release flashes at full and fades out.
    if (!Down) FXLevel = kFXFull;
    StartFX(Down, false);
  } else {
    FHost.BtnInvalidate();
  }
}

// False means the click freed the button, so the caller must not touch it again. An unchanged
// value does not click, even with Notify.
bool TQuickBtnModel::SetDownEx(bool Value, bool Notify) {
  if (Value == Down) return true;
  FHost.BtnSetDown(Value);
  if (Notify) return FHost.BtnClick();
  return true;
}

// At rest, the effect type is set to none around the change so that no fade starts, and the level
// is then put at its end by hand. In mid-fade the ordinary path is taken and the level keeps
// moving from where it is.
void TQuickBtnModel::SetDownInstant(bool Value) {
  if (FXLevel <= 0 || FXLevel >= kFXFull) {
    TFXType Kept = FXType;
    SetFXType(FX_None);
    FHost.BtnSetDown(Value);
    FXTarget = Value;
    FXLevel = Value ? kFXFull : 0;
    SetFXType(Kept);
  } else {
    FHost.BtnSetDown(Value);
  }
}

void TQuickBtnModel::SetFXType(TFXType Value) {
  if (Value == FXType) return;
  FXType = Value;
  FHost.BtnUpdateGlyphFrames();
  FHost.BtnInvalidate();
  if (Down) FXLevel = kFXFull;
  if (FHost.BtnHighVisibilityOn() && FHost.BtnHighVisibility() == TBtnHV::Always) StartFX(true, false);
}

void TQuickBtnModel::HighVisibilityChanged(TBtnHV Value) {
  if (FHost.BtnHighVisibilityOn() && Value == TBtnHV::Always) StartFX(true, false);
}

void TQuickBtnModel::StartFX(bool Target, bool Blink) {
  // A running blink is not cut short by a request for the other end.
  if (FXType == FX_None || (BlinkPending && FXTarget != Target)) return;
  BlinkPending = Blink;
  if (!FHost.BtnHighVisibilityOn() || Blink) {
    FXTarget = Target;
  } else {
    TBtnHV HV = FHost.BtnHighVisibility();
    // High visibility can overrule a request to fade out: Always holds the level up, and OnDown
    // does so while the button is down.
    FXTarget = Target || HV == TBtnHV::Always || (Down && HV == TBtnHV::OnDown);
  }
  if (FHost.BtnCanAnimate(Has(tbHiddenAnim)) && FHost.BtnFancyAnimations() > 0) {
    FHost.BtnAnimSubscribe(true);
    return;
  }
  // Without animation a blink has no time to show, so it ends at once where it would have returned
  // to: a blink towards full leaves the level at 0.
  if (BlinkPending) {
    FXTarget = !FXTarget;
    BlinkPending = false;
  }
  FXLevel = FXTarget ? kFXFull : 0;
  FHost.BtnInvalidate();
}

void TQuickBtnModel::StartArrowPulse() {
  // Like the FX level, a button that may not animate (being read, hidden) does not bounce.
  if (FHost.BtnFancyAnimations() >= 2 && FHost.BtnCanAnimate(Has(tbHiddenAnim))) {
    ArrowPulse = 1;
    FHost.BtnAnimSubscribe(false);
  }
}

// The FXBlink modes keep reversing the level for as long as Down or Over holds; BlinkPending
// allows a single return trip, because FXTick clears it at the first turn.
bool TQuickBtnModel::BlinkCondition() const {
  return (FXBlink == FX_BlinkOnPress && Down) || (FXBlink == FX_BlinkOnOver && Over) || BlinkPending;
}

void TQuickBtnModel::FXTick() {
  bool Done = true;
  // Kept in 64 bits so that a long gap between ticks cannot overflow the product with the speed.
  // An elapsed value of 16 at attack 10 raises the level by 160.
  const int64_t Elapsed = std::max<int32_t>(FHost.BtnAnimElapsed(), 0);
  if (FXTarget) {
    int64_t L = FXLevel + Elapsed * FXAttack;
    if (L >= kFXFull) {
      FXLevel = kFXFull;
      if (BlinkCondition()) {
        FXTarget = false;
        BlinkPending = false;
        Done = false;
      }
    } else {
      FXLevel = int32_t(L);
      Done = false;
    }
  } else {
    int64_t L = FXLevel - Elapsed * FXRelease;
    if (L <= 0) {
      FXLevel = 0;
      if (BlinkCondition()) {
        FXTarget = true;
        BlinkPending = false;
        Done = false;
      }
    } else {
      FXLevel = int32_t(L);
      Done = false;
    }
  }
  if (ArrowPulse > 0) {
    ArrowPulse = float(ArrowPulse * FHost.BtnAnimDecay(650));
    // Decay alone would only approach zero and keep the clock running, hence the cut-off. If each
    // tick halved the pulse from 1, the twelfth would end it.
    if (ArrowPulse <= 1.0f / 4096)
      ArrowPulse = 0;
    else
      Done = false;
  }
  FHost.BtnInvalidate();
  // The level and the arrow pulse share one subscription, so it is dropped only when both are at
  // rest.
  if (Done) FHost.BtnAnimUnsubscribe();
}

void TQuickBtnModel::SetOver(bool Value) {
  bool V = Value && FHost.BtnEnabled() && FHost.BtnHoverAllowed();
  if (V == Over) return;
  Over = V;
  if (FXWhen == FX_OnOver) StartFX(Over, false);
  if (Has(tbOnOver)) FHost.BtnInvalidate();
}

void TQuickBtnModel::EnabledChanged() {
  // A press cut off by disabling ends here, or a later hover would act on it.
  if (PressState != 2) {
    PressState = 2;
    FHost.BtnReleaseCapture();
  }
  // A disabled button cannot stay down, not even a toggle.
  if (!FHost.BtnEnabled()) SetDownInstant(false);
  FHost.BtnInvalidate();
}

// --- pointer input

bool TQuickBtnModel::Press(bool Touch) {
  if (Has(tbFocusParent)) FHost.BtnFocusParent();
  // A second press before the release keeps the state remembered by the first one.
  if (PressState == 2) PressState = Down ? 1 : 0;
  if (Has(tbNoRelease) && PressState == 1) {
    PressState = 2;
    FHost.BtnReleaseCapture();
    return true;
  }
  // Inverts the state the press began from: an up button goes down, a down one comes up.
  FHost.BtnSetDown(PressState == 0);
  SetOver(true);
  if (Has(tbDirectClick)) {
    if (StayDown())
      PressState = 2;  // the toggle is final
    else if (Touch && FXWhen == FX_OnOver)
      BlinkFX();
    // After a false result the model itself may be gone, so no member may be read; PressState is
    // therefore settled before the click.
    if (!FHost.BtnClick()) return false;
  }
  if (Touch) SetOver(true);
  return true;
}

void TQuickBtnModel::Move(int32_t X, int32_t Y) {
  if (Has(tbNoLostFocus) || PressState == 2) return;
  bool Inside = FHost.BtnClientContains(X, Y);
  // A press begun on an up button shows down inside and up outside; one begun on a down button
  // shows the reverse. Dragging out thus restores the original state.
  FHost.BtnSetDown((PressState == 1) != Inside);
  SetOver(Inside);
}

// Must run before ReleaseFinish, which clears PressState. Over is what cancels a release outside
// the button; with tbNoLostFocus, Move leaves Over alone, so such a release can still click. True
// also covers the case where nothing was clicked.
bool TQuickBtnModel::ReleaseClick(bool Left, bool Touch) {
  // Only a press in progress clicks: a refused press (tbNoRelease on a down button) does not.
  if (!Left || Has(tbDirectClick) || !Over || PressState == 2) return true;
  if (!StayDown() && Touch && FXWhen == FX_OnOver) BlinkFX();
  return FHost.BtnClick();
}

void TQuickBtnModel::ReleaseFinish(bool Left, bool Touch) {
  if (!FHost.BtnEnabled()) {
    // Disabled by its own OnClick: the press still ends and the capture goes.
    PressState = 2;
    FHost.BtnReleaseCapture();
    return;
  }
  // Another mouse button's release with no press in progress changes nothing.
  if (!Left && PressState == 2) return;
  PressState = 2;
  if (!StayDown() && !Has(tbOnOver)) FHost.BtnSetDown(false);
  // A lifted finger leaves no pointer behind to hover.
  if (Touch) SetOver(false);
  FHost.BtnReleaseCapture();
}

// --- accelerator

bool TQuickBtnModel::AcceleratorTaken(uint32_t CharCode, bool KeyRepeat, bool CaptureHeld,
                                      bool CaptionMatches) const {
  // An AccelKey of 255 turns off the caption match as well as the key code.
  return AccelKey != 255 && !KeyRepeat && !CaptureHeld && CharCode != 0 &&
         (CharCode == AccelKey || CaptionMatches) && FHost.BtnEnabled();
}

bool TQuickBtnModel::AcceleratorFire() {
  if (StayDown()) return SetDownEx(!Down, true);
  return FHost.BtnClick();
}

// --- drop-down

TQuickBtnModel::TPopupSaved TQuickBtnModel::PopupBegin() {
  TPopupSaved S;
  // Read before the button is pushed down below; PopupEndFX does not restore it.
  S.DownBefore = Down;
  if (!(Options2 & tbKeepStateOnPopup)) FHost.BtnSetDown(true);
  if (FXWhen == FX_OnOver) {
    // The effect stays up while the menu is open.
    S.FXRaised = true;
    S.Blink = FXBlink;
    // With FXWhen moved off FX_OnOver, the pointer leaving for the menu cannot start a fade-out
    // through SetOver, and without blinking FXTick does not turn the level back.
    FXWhen = FX_OnPress;
    FXBlink = FX_NoBlink;
    StartFX(true, false);
  }
  return S;
}

// Undoes only the effect changes of PopupBegin, and returns false if there were none.
bool TQuickBtnModel::PopupEndFX(const TPopupSaved& Saved) {
  if (!Saved.FXRaised) return false;
  FXWhen = FX_OnOver;
  FXBlink = Saved.Blink;
  StartFX(false, false);
  return true;
}

// --- arithmetic

TGlyphFrameOffsets GlyphFrameOffsets(TTransBtnOptions Options) {
  TGlyphFrameOffsets F;
  // Frames are numbered in strip order, leaving out the absent ones: with only disabled and hover
  // frames, Disabled is 1 and Over and Down are both 2.
  int32_t n = 0;
  if (Options & tbHasDownGlyph) F.Down = ++n;
  if (Options & tbHasDisabledGlyph) F.Disabled = ++n;
  if (Options & tbHasOnOverGlyph) {
    F.Over = ++n;
    // The hover frame also serves as down frame.
    if (!(Options & tbHasDownGlyph)) F.Down = F.Over;
  }
  return F;
}

// Align places the text, so the glyph goes to the opposite side. In a 100 by 40 rectangle at the
// origin, a 16 by 16 glyph with spacing 4 and ttaRight gets 4, 12, 20, 28.
TRect BtnGlyphRect(const TRect& R, int32_t W, int32_t H, int32_t Spacing, TTextAlign Align) {
  TRect G;
  switch (Align) {
    case ttaBottomRight:
    case ttaBottom:
    case ttaBottomLeft:
      G.Top = R.Top + Spacing;
      break;
    case ttaTopLeft:
    case ttaTop:
    case ttaTopRight:
      G.Top = R.Bottom - H - Spacing;
      break;
    default:
      G.Top = R.Top + (R.Bottom - R.Top - H) / 2;
  }
  switch (Align) {
    case ttaLeft:
    case ttaBitmapLeft:
      G.Left = R.Right - W - Spacing;
      break;
    case ttaRight:
    case ttaBitmapRight:
      G.Left = R.Left + Spacing;
      break;
    default:
      G.Left = R.Left + (R.Right - R.Left - W) / 2;
  }
  G.Right = G.Left + W;
  G.Bottom = G.Top + H;
  return G;
}

bool AutoMarginsWanted(TTransBtnOptions Options, uint8_t Style, bool CaptionEmpty, bool Designing) {
  return !Designing && (Options & tbTransparent) && !(Options & (tbShowPressed | tbBorder)) &&
         (Style == FS_Bitmap || Style == FS_Transparent || Style == FS_VectorTransparent) && CaptionEmpty;
}

TAutoMargins AutoMarginsFor(const TRect& Bounds, int32_t GlyphWidth, int32_t GlyphHeight, int32_t Spacing,
                            TTextAlign Align) {
  TAutoMargins A;
  const int32_t W = Bounds.Width(), H = Bounds.Height();
  TRect G = BtnGlyphRect(TRect{0, 0, W, H}, GlyphWidth, GlyphHeight, Spacing, Align);
  G.Right = std::min(G.Right, W);
  G.Bottom = std::min(G.Bottom, H);
  if (RectIsEmpty(G)) return A;
  A.Applied = true;
  // The shifted client rectangle keeps the old layout in place while the control shrinks to its
  // glyph. For bounds 10, 10, 110, 50 and a glyph at 4, 12, 20, 28, it is -4, -12, 96, 28 and the
  // new bounds are 14, 22, 30, 38.
  A.ClientRect = TRect{-G.Left, -G.Top, W - G.Left, H - G.Top};
  A.Bounds = G;
  RectOffset(A.Bounds, Bounds.Left, Bounds.Top);
  return A;
}

// Disabled wins over down, and down over hover. A disabled button without its own frame falls
// through to the other states.
int32_t StateFrame(int32_t QVIndex, const TGlyphFrameOffsets& F, bool Enabled, bool Down, bool Over) {
  if (!Enabled && F.Disabled != 0) return QVIndex + F.Disabled;
  if (Down) return QVIndex + F.Down;
  if (Over) return QVIndex + F.Over;
  return QVIndex;
}

TBlendFrame BlendStateFrame(int32_t QVIndex, const TGlyphFrameOffsets& F, bool Enabled) {
  if (!Enabled && F.Disabled != 0) return TBlendFrame{QVIndex + F.Disabled, true};
  return TBlendFrame{QVIndex + F.Down, false};
}

bool BtnStyleTransparent(TTransBtnOptions Options, uint8_t Style) {
  return (Options & tbTransparent) || Style == FS_Transparent || Style == FS_VectorTransparent;
}

int32_t BorderExWidth(TQuickBorderStyleEx Set) {
  if (Set & bsxSingle) return 1;
  if (Set & bsxAnyDouble) return 2;
  return 0;
}

int32_t BtnBorderWidth(TTransBtnOptions Options, uint8_t Style, TQuickBorderStyleEx Set, int32_t LineWidth) {
  if (!(Options & tbBorder)) return 0;
  int32_t b = BorderExWidth(Set);
  // Relies on the order of the style values: from FS_VectorTransparent up, a double border at line
  // width 3 is 6 wide, below that 2.
  return Style >= FS_VectorTransparent ? b * LineWidth : b;
}

// Squares the two corners on the menu's side, indexed clockwise from top left, but keeps three
// shapes as they are. Returns true only if a corner changed.
bool FlattenPopupCorners(TCornerSet& Corners, TPopupAlign Align) {
  int a, b;
  switch (Align) {
    case Popup_Right: a = 1, b = 2; break;
    case Popup_Bottom: a = 2, b = 3; break;
    case Popup_Top: a = 0, b = 1; break;
    default: return false;
  }
  bool Changed = false;
  for (int i : {a, b}) {
    uint8_t c = Corners[i];
    if (c != BC_Square && c != BC_Bulge_H && c != BC_Arrow_Out_H) {
      Corners[i] = BC_Square;
      Changed = true;
    }
  }
  return Changed;
}

// For a button 100 by 30 with border 2, Popup_Bottom gives Y 28, and X 99, 50 or Lo for
// MenuAlignment 1, 2 or anything else.
TPoint PopupPoint(TPopupAlign Align, int32_t Width, int32_t Height, int32_t Border, int32_t Lo,
                  int32_t MenuAlignment) {
  if (Align == Popup_Right) return TPoint{Width - Border, Lo};
  TPoint P;
  P.X = MenuAlignment == 1 ? Width - 1 : MenuAlignment == 2 ? Width / 2 : Lo;
  P.Y = Align == Popup_Top ? Border : Height - Border;
  return P;
}

}  // namespace rz
