// The toolkit's one button (TCustomQuickBtn, published as TQuickBtn): a windowless quick control
// that is a selector of 0 and 1, so every button has a down state that can be toggled, streamed
// and automated. Push, toggle and radio-like buttons, image buttons drawn from a glyph strip,
// vector-shaped buttons with four corner styles, caption-only buttons whose icon is a glyph of a
// symbol font, and drop-down buttons that open a popup menu beside them.
//
// The behaviour lives in TQuickBtnModel (MyTransBtnModel.h), the painting in MyTransBtnPaint.h;
// this class joins them to the control: messages, the animation clock (the FX tick is its only
// subscription, and it leaves the clock when the level has come to rest), glyph strips and
// popups. OnClick may free the button: every path checks before touching it again.
//
// Ownership: an own glyph strip is owned; a strip shared from another button or a bitmap list
// (SharedGlyph) is never freed here. SourceButton is cleared when that button goes.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Controls.h"
#include "classlib/Menus.h"
#include "controls/buttons/MyTransBtnModel.h"
#include "controls/buttons/MyTransBtnPaint.h"
#include "controls/framework/CommonQuickControls.h"
#include "controls/framework/TouchTools.h"
#include "controls/menus/QuickPopup.h"
#include "graphics/BmpLists.h"
#include "graphics/DIBmp.h"

namespace rz {

// (Sender; var P): may move the popup point (client coordinates).
using TBeforePopup = TMethodEvent<void(TObject* Sender, TPoint& P)>;
// Relabels the button when its down state changes.
using TOnVectorDigiGetText = TMethodEvent<void(TObject* Sender, int32_t ThisValue, std::u16string& ThisText)>;

class TCustomQuickBtn : public TCustomSelector, protected IQuickBtnHost {
  RZ_DECLARE_CLASS(TCustomQuickBtn)
 public:
  explicit TCustomQuickBtn(TComponent* AOwner);
  ~TCustomQuickBtn() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;
  void Loaded() override;
  void Paint() override;
  void UpdateClientRect() override;
  void ChangeScale(int32_t M, int32_t D) override;
  TPopupMenu* GetPopupMenu() override;
  void Click() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // --- selector
  void SetValue(int32_t V, bool Notify) override;
  void SetHighVisibility(THighVisibilityMode V) override;

  // --- down state and effects
  bool Down() const { return FModel.Down; }
  virtual void SetDown(bool Value);
  void SetDownProp(bool Value) { SetDown(Value); }
  // False when Click freed the button.
  bool SetDownEx(bool Value, bool Notify);
  void SetDownInstant(bool Value) { FModel.SetDownInstant(Value); }
  void StartFX(bool Target, bool Blink) { FModel.StartFX(Target, Blink); }
  void BlinkFX() { FModel.BlinkFX(); }
  float FXAmount() const { return FModel.FXAmount(); }
  void SetOver(bool Value) { FModel.SetOver(Value); }
  bool Over() const { return FModel.Over; }
  int32_t FXLevel() const { return FModel.FXLevel; }
  bool FXTarget() const { return FModel.FXTarget; }
  float ArrowPulse() const { return FModel.ArrowPulse; }
  uint8_t PressState() const { return FModel.PressState; }
  const TQuickBtnModel& Model() const { return FModel; }

  // --- painting (what the scroller's arrows and knob reuse)
  virtual void DrawGlyph(const TRect& Rect);
  void PaintButton(const TRect& R);
  TPoint PressOffset();
  void DrawCaption(TRectD& C, const TRect& G, TColor Colour);
  TFrameParams FillFrameParams(const TRect& R);
  TRect GlyphRect(const TRect& R) const;
  int32_t BorderWidth();
  static int32_t BorderExWidth(TQuickBorderStyleEx Set) { return rz::BorderExWidth(Set); }
  // Everything the painting reads, from this button's state (system colours resolved).
  void FillLook(TBtnLook& L);

  // --- glyph strips
  void UpdateGlyphFrames();
  // The strip the glyph comes from; reading makes an owned empty strip on first use.
  TDIBmp* Glyph();
  // Copies the picture into the current strip (nothing without one).
  void SetGlyph(const TDIB* Value);
  TDIBmp* GlyphIfAny() const {
    SyncSharedStrip();
    return FGlyph;
  }
  TDIBmp* SharedGlyph() const {
    SyncSharedStrip();
    return FSharedGlyph;
  }
  int32_t NumGlyphs() const;
  void SetNumGlyphs(int32_t V);
  TDIBmpList* BmpList() const { return FBmpList; }
  void SetBmpList(TDIBmpList* L);
  TCustomQuickBtn* SourceButton() const { return FSourceButton; }
  void SetSourceButton(TCustomQuickBtn* B);
  int32_t GlyphWidth() const { return FGlyphWidth; }
  int32_t GlyphHeight() const { return FGlyphHeight; }
  int32_t QVIndex() const { return FQVIndex; }
  void SetQVIndex(int32_t V);
  const TGlyphFrameOffsets& Frames() const { return FFrames; }
  bool AutoMarginsApplied() const { return FAutoMarginsApplied; }

  // --- drop-downs
  void DropDown(TPopupMenu* Menu, TPopupAlign Align);

  // --- touch: the engine's first contact on this button, as a left press, move or release
  // (after OnTouch); the overload takes the contacts from a given engine.
  void DoTouch() override;
  void DoTouch(const TTouchEngine& Engine);

  // --- properties
  TTransBtnOptions Options() const { return FModel.Options; }
  void SetOptions(TTransBtnOptions V);
  TTransBtnOptions2 Options2() const { return FModel.Options2; }
  void SetOptions2(TTransBtnOptions2 V) { FModel.Options2 = V; }
  bool StayDown() const { return FModel.StayDown(); }
  void SetStayDown(bool V);
  uint8_t Style() const { return FStyle; }
  void SetStyle(uint8_t V);
  int32_t Spacing() const { return FSpacing; }
  void SetSpacing(int32_t V);
  TTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TTextAlign V);
  uint8_t AccelKey() const { return FModel.AccelKey; }
  void SetAccelKey(uint8_t V) { FModel.AccelKey = V; }
  TQuickBorderStyle BorderStyle() const { return BorderStyleFromEx(FBorderStyleEx); }
  void SetBorderStyle(TQuickBorderStyle V);
  TQuickBorderStyleEx BorderStyleEx() const { return FBorderStyleEx; }
  void SetBorderStyleEx(TQuickBorderStyleEx V);
  TFXType FXType() const { return FModel.FXType; }
  void SetFXType(TFXType V) { FModel.SetFXType(V); }
  TFXWhen FXWhen() const { return FModel.FXWhen; }
  void SetFXWhen(TFXWhen V) { FModel.FXWhen = V; }
  TFXBlink FXBlink() const { return FModel.FXBlink; }
  void SetFXBlink(TFXBlink V) { FModel.FXBlink = V; }
  TFXSpeed FXAttack() const { return FModel.FXAttack; }
  void SetFXAttack(TFXSpeed V) { FModel.FXAttack = V < 1 ? 1 : V > kFXFull ? TFXSpeed(kFXFull) : V; }
  TFXSpeed FXRelease() const { return FModel.FXRelease; }
  void SetFXRelease(TFXSpeed V) { FModel.FXRelease = V < 1 ? 1 : V > kFXFull ? TFXSpeed(kFXFull) : V; }
  uint8_t TopLeftCorner() const { return FCorners[0]; }
  void SetTopLeftCorner(uint8_t V) { FCorners[0] = V; }
  uint8_t TopRightCorner() const { return FCorners[1]; }
  void SetTopRightCorner(uint8_t V) { FCorners[1] = V; }
  uint8_t BottomRightCorner() const { return FCorners[2]; }
  void SetBottomRightCorner(uint8_t V) { FCorners[2] = V; }
  uint8_t BottomLeftCorner() const { return FCorners[3]; }
  void SetBottomLeftCorner(uint8_t V) { FCorners[3] = V; }
  uint8_t AllCorners() const { return FCorners[0]; }
  void SetAllCorners(uint8_t V);
  void ClearCorners() { FCorners = CornerSet(BC_Square); }
  const TCornerSet& Corners() const { return FCorners; }
  TColor ExtraColor() const { return FExtraColor; }
  void SetExtraColor(TColor V) { FExtraColor = V; }
  TPopupAlign PopupAlign() const { return FPopupAlign; }
  void SetPopupAlign(TPopupAlign V) { FPopupAlign = V; }
  TMouseButton PopupButton() const { return FPopupButton; }
  void SetPopupButton(TMouseButton V) { FPopupButton = V; }
  const TBevelColors& BevelColors() const { return FBevelColors; }

  TNotifyEvent OnPaint, OnPaintCaption;
  TBeforePopup BeforePopup;
  TOnVectorDigiGetText OnGetText;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  bool IsEmulatedTouch(TShiftState Shift) const;

  // --- IQuickBtnHost
  bool BtnEnabled() const override;
  bool BtnHoverAllowed() const override;
  bool BtnCanAnimate(bool HiddenAnim) const override;
  int32_t BtnFancyAnimations() const override;
  bool BtnHighVisibilityOn() const override;
  TBtnHV BtnHighVisibility() const override;
  void BtnInvalidate() override { Invalidate(); }
  bool BtnClick() override;
  void BtnSetDown(bool Value) override { SetDown(Value); }
  void BtnAnimSubscribe(bool RunNow) override;
  void BtnAnimUnsubscribe() override;
  int32_t BtnAnimElapsed() const override;
  double BtnAnimDecay(int32_t T) const override;
  void BtnReleaseCapture() override;
  void BtnFocusParent() override;
  bool BtnClientContains(int32_t X, int32_t Y) const override;
  void BtnUpdateGlyphFrames() override { UpdateGlyphFrames(); }

  TQuickBtnModel FModel{*this};

 private:
  void FXTick();
  void ReleaseGlyph();
  // A strip shared from another button follows that button's current strip (it may have let
  // go of the one shared first).
  void SyncSharedStrip() const;
  void ShareStrip(TDIBmp* Strip);
  void FollowSourceChain();
  void ApplyAutoMargins();
  void UpdateTransparency();
  void ShowPopup(TPopupMenu* Menu, TPoint P, TMouseButton Button);
  // tbOwnPopupProp: every window of the drop-down takes its colours from the button, then the
  // menu's own handler (remembered for the time the menu is open) runs.
  void OwnPopupOpenWindow(TObject* Sender, TQuickMenuWindow* Window);
  TOnOpenWindow FMenuOpenWindow;
  static void GlyphChanged(void* Self, TDIB& Sender);
  static void PaintCaptionThunk(void* Self);
  void UpdateBevelColors();

  uint8_t FStyle = FS_Bitmap;
  int32_t FSpacing = 2;
  TTextAlign FTextAlign = ttaCenter;
  TQuickBorderStyleEx FBorderStyleEx = bsxDouble;
  TCornerSet FCorners = CornerSet(BC_Square);
  TColor FExtraColor = 0;
  TPopupAlign FPopupAlign = Popup_Right;
  TMouseButton FPopupButton = mbRight;
  TBevelColors FBevelColors;
  mutable TDIBmp* FGlyph = nullptr;
  mutable TDIBmp* FSharedGlyph = nullptr;
  std::unique_ptr<TDIBmp> FOwnGlyph;
  TDIBmpList* FBmpList = nullptr;
  TCustomQuickBtn* FSourceButton = nullptr;
  TCustomQuickBtn* FSharedFrom = nullptr;  // the button whose strip FGlyph is
  bool FUpdatingFrames = false;
  int32_t FGlyphWidth = 0, FGlyphHeight = 0;
  int32_t FQVIndex = 0;
  TGlyphFrameOffsets FFrames;
  bool FAutoMarginsApplied = false;
  TBtnLook FLook;  // reused by every paint
};

class TQuickBtn : public TCustomQuickBtn {
  RZ_DECLARE_CLASS(TQuickBtn)
 public:
  explicit TQuickBtn(TComponent* AOwner) : TCustomQuickBtn(AOwner) {}
  // The model's setter, then Value follows Down and OnGetText relabels the button.
  void SetDown(bool Value) override;
};

// Makes TCustomQuickBtn and TQuickBtn findable by name for form resources (a static link keeps
// only what is referenced); the plug-in calls it at start-up.
void RegisterButtonClasses();

}  // namespace rz
