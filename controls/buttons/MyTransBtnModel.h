// The button's behaviour without a window: option sets, the press / release / drag-out state
// machine, hover, the FX level with its attack, release and blink on the animation clock, the
// arrow pulse, accelerators, the drop-down's effect and corner steps, and the glyph strip and
// auto-margin arithmetic. TCustomQuickBtn (MyTransBtn.h) owns one and answers its host calls;
// tests drive it through a host of their own with an injected clock.
//
// Every call that may run user code (Click) answers false when the button was destroyed by it;
// the caller must then touch nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include "graphics/BtnFrames.h"
#include "platform/Geometry.h"

namespace rz {

enum TFXType : uint8_t { FX_None, FX_Blend, FX_Color, FX_HRasterBlend };
enum TFXWhen : uint8_t { FX_OnPress, FX_OnOver, FX_OnDemand };
enum TFXBlink : uint8_t { FX_NoBlink, FX_BlinkOnPress, FX_BlinkOnOver };
enum TPopupAlign : uint8_t { Popup_Right, Popup_Bottom, Popup_Normal, Popup_Left, Popup_Top };
enum TTextAlign : uint8_t {
  ttaTopLeft, ttaTop, ttaTopRight, ttaRight, ttaBottomRight, ttaBottom, ttaBottomLeft, ttaLeft, ttaCenter,
  ttaBitmapLeft, ttaBitmapRight, ttaBitmapTop, ttaBitmapBottom
};
// The selector's High Visibility mode, in its order (HV_Off, HV_Always, HV_OnDown).
enum class TBtnHV : uint8_t { Off, Always, OnDown };

using TFXSpeed = uint16_t;  // 1..12288 per millisecond
constexpr int32_t kFXFull = 12288;

using TTransBtnOptions = uint32_t;
constexpr TTransBtnOptions tbDirectClick = 0x1, tbNoRelease = 0x2, tbNoLostFocus = 0x4, tbShowPressed = 0x8,
                           tbShowDisabled = 0x10, tbOnOver = 0x20, tbHasDownGlyph = 0x40,
                           tbHasDisabledGlyph = 0x80, tbHasOnOverGlyph = 0x100, tbAutoOnOverGlyph = 0x200,
                           tbAutoDisabledGlyph = 0x400, tbAutoSize = 0x800, tbBorder = 0x1000,
                           tbFocusParent = 0x2000, tbTransparent = 0x4000, tbOwnPopupProp = 0x8000,
                           tbFlatCornersOnPopup = 0x10000, tbHiddenAnim = 0x20000, tbDownArrow = 0x40000,
                           tbHighlight = 0x80000, tbCanEdit = 0x100000, tbSplitList = 0x200000,
                           tbGlyphFromValue = 0x400000, tbNoText = 0x800000, tbLeftPopupAlign = 0x1000000,
                           tbTextFillWidth = 0x2000000, tbTextCenterUpper = 0x4000000,
                           tbTextCenterGlyph = 0x8000000, tbTextMidEllipsis = 0x10000000,
                           tbNoAutoMargins = 0x20000000, tbTrashGlyph = 0x40000000,
                           tbLightenCaption = 0x80000000u;
constexpr TTransBtnOptions kNewButtonOptions = tbHasDownGlyph | tbAutoSize;  // 0x840
constexpr TTransBtnOptions kStoredDefaultOptions = tbHasDownGlyph;          // 64

using TTransBtnOptions2 = uint8_t;
constexpr TTransBtnOptions2 tbStayDown = 0x1, tbSorted = 0x2, tbNoTree = 0x4, tbKeepStateOnPopup = 0x8;

// What the model asks of the control that owns it.
class IQuickBtnHost {
 public:
  virtual bool BtnEnabled() const = 0;
  // No window holds the mouse capture, or the parent's window does.
  virtual bool BtnHoverAllowed() const = 0;
  // Not being read, a parent window exists, and visible (or tbHiddenAnim, which the model checks).
  virtual bool BtnCanAnimate(bool HiddenAnim) const = 0;
  virtual int32_t BtnFancyAnimations() const = 0;
  virtual bool BtnHighVisibilityOn() const = 0;
  virtual TBtnHV BtnHighVisibility() const = 0;
  virtual void BtnInvalidate() = 0;
  // Fires Click; false when the button no longer exists afterwards.
  virtual bool BtnClick() = 0;
  // The (virtual) setter of Down, which may do more than the model's own SetDownCore.
  virtual void BtnSetDown(bool Value) = 0;
  // Subscribes the FX tick; with RunNow the tick runs once at once unless it was subscribed.
  virtual void BtnAnimSubscribe(bool RunNow) = 0;
  virtual void BtnAnimUnsubscribe() = 0;
  virtual int32_t BtnAnimElapsed() const = 0;
  virtual double BtnAnimDecay(int32_t T) const = 0;
  virtual void BtnReleaseCapture() = 0;
  virtual void BtnFocusParent() = 0;
  virtual bool BtnClientContains(int32_t X, int32_t Y) const = 0;
  // FXType changed: the glyph frames are worked out again.
  virtual void BtnUpdateGlyphFrames() = 0;

 protected:
  ~IQuickBtnHost() = default;
};

class TQuickBtnModel {
 public:
  explicit TQuickBtnModel(IQuickBtnHost& Host) : FHost(Host) {}

  // --- state (fields of the button)
  TTransBtnOptions Options = kNewButtonOptions;
  TTransBtnOptions2 Options2 = tbStayDown;
  uint8_t PressState = 2;  // 0 pressed while up, 1 pressed while down, 2 idle
  bool Down = false;
  bool Over = false;
  bool BlinkPending = false;
  bool FXTarget = false;
  int32_t FXLevel = 0;
  TFXType FXType = FX_None;
  TFXWhen FXWhen = FX_OnPress;
  TFXBlink FXBlink = FX_NoBlink;
  TFXSpeed FXAttack = 85;
  TFXSpeed FXRelease = 64;
  float ArrowPulse = 0;
  uint8_t AccelKey = 255;

  bool Has(TTransBtnOptions O) const { return (Options & O) != 0; }
  bool StayDown() const { return (Options2 & tbStayDown) != 0; }
  float FXAmount() const { return float(FXLevel) / float(kFXFull); }

  // --- down state, effects
  // The base setter of Down (TCustomQuickBtn::SetDown).
  void SetDownCore(bool Value);
  // False when Click destroyed the button.
  bool SetDownEx(bool Value, bool Notify);
  void SetDownInstant(bool Value);
  void SetFXType(TFXType Value);
  void HighVisibilityChanged(TBtnHV Value);
  void StartFX(bool Target, bool Blink);
  void BlinkFX() { StartFX(true, true); }
  void StartArrowPulse();
  // The tick subscribed to the animation clock.
  void FXTick();
  void SetOver(bool Value);
  // CM_ENABLEDCHANGED, before the platform's handling.
  void EnabledChanged();

  // --- pointer input: the steps after the platform's handling and the popup check
  // A left press (Touch: the shift state holds ssTouch). False when the button is gone.
  bool Press(bool Touch);
  // A move (client coordinates); it acts only during a press.
  void Move(int32_t X, int32_t Y);
  // The click step of a release, before the platform's handling. False when the button is gone.
  bool ReleaseClick(bool Left, bool Touch);
  // The rest of a release, after the platform's handling.
  void ReleaseFinish(bool Left, bool Touch);

  // --- accelerator (CM_DIALOGCHAR): whether it is taken; Fire then runs it
  bool AcceleratorTaken(uint32_t CharCode, bool KeyRepeat, bool CaptureHeld, bool CaptionMatches) const;
  bool AcceleratorFire();

  // --- drop-down: the down-state and effect steps around the menu
  struct TPopupSaved {
    bool DownBefore = false;
    bool FXRaised = false;
    TFXBlink Blink = FX_NoBlink;
  };
  TPopupSaved PopupBegin();
  // Answers whether the effect step ran (the parent then gets a mouse move).
  bool PopupEndFX(const TPopupSaved& Saved);
  void PopupEndDown(const TPopupSaved& Saved) { FHost.BtnSetDown(Saved.DownBefore); }

 private:
  bool BlinkCondition() const;
  IQuickBtnHost& FHost;
};

// --- arithmetic shared by the control and the painting

// Frame offsets from the option bits (0: no such frame).
struct TGlyphFrameOffsets {
  int32_t Down = 0, Disabled = 0, Over = 0;
};
TGlyphFrameOffsets GlyphFrameOffsets(TTransBtnOptions Options);

// Where a W × H glyph frame goes inside R.
TRect BtnGlyphRect(const TRect& R, int32_t W, int32_t H, int32_t Spacing, TTextAlign Align);

// Auto margins: the button shrinks to its glyph when the conditions hold and the glyph rectangle
// is not empty. Bounds are the button's bounds in its parent.
struct TAutoMargins {
  bool Applied = false;
  TRect Bounds;      // new bounds in the parent
  TRect ClientRect;  // the old extent, relative to the new bounds
};
bool AutoMarginsWanted(TTransBtnOptions Options, uint8_t Style, bool CaptionEmpty, bool Designing);
TAutoMargins AutoMarginsFor(const TRect& Bounds, int32_t GlyphWidth, int32_t GlyphHeight, int32_t Spacing,
                            TTextAlign Align);

// The frame a state shows without a cross-fade (FX_None, FX_Color).
int32_t StateFrame(int32_t QVIndex, const TGlyphFrameOffsets& F, bool Enabled, bool Down, bool Over);
// The cross-fade's target frame and level (0..256 of FX_Blend; FXLevel or 12288 of the sweep).
struct TBlendFrame {
  int32_t Frame = 0;
  bool DisabledFrame = false;
};
TBlendFrame BlendStateFrame(int32_t QVIndex, const TGlyphFrameOffsets& F, bool Enabled);

// qcTransparent for a style and option set.
bool BtnStyleTransparent(TTransBtnOptions Options, uint8_t Style);
int32_t BorderExWidth(TQuickBorderStyleEx Set);
int32_t BtnBorderWidth(TTransBtnOptions Options, uint8_t Style, TQuickBorderStyleEx Set, int32_t LineWidth);

// Drop-down corners: the corners on the menu's side become square (not BC_Square, BC_Bulge_H or
// BC_Arrow_Out_H ones). Answers whether any changed.
bool FlattenPopupCorners(TCornerSet& Corners, TPopupAlign Align);
// Menu alignment of the popup point: 0 left, 1 right, 2 centre (the menu's Alignment).
TPoint PopupPoint(TPopupAlign Align, int32_t Width, int32_t Height, int32_t Border, int32_t Lo,
                  int32_t MenuAlignment);

}  // namespace rz
