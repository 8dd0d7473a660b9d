// The vector panel and scroll box: a windowed quick control that paints its background, a frame
// with a focus glow, and scrolls a virtual content area (content point (x, y) shows at client
// point (x - HPos, y - VPos)). Each axis with an extent (HMax, VMax >= 0) has a scroll bar of
// its own (TQuickScrollBoxScroller, with smoothing, inertia and elasticity), placed and ranged
// by the rules of VectorPanelGeometry.
//
// An optional caption strip (a text, a collapse arrow) sits at the top; content, bars and
// viewport start below it. A collapsible panel folds to its caption on the animation clock.
// The background follows Color (a gradient to GradColor) and, with sbParentAlpha, the parent
// vector form's opacity. With sbFormSizer a bottom-right grip sizes the parent vector form.
//
// Touch: a pan gesture moves the content through the bars (CommonQuickControls2Touch_win32).
//
// User-interface thread only.
#pragma once

#include <memory>

#include "graphics/BtnFrames.h"

#include "controls/framework/QuickControls.h"
#include "controls/framework/TouchGestures.h"
#include "controls/panel/VectorPanelGeometry.h"
#include "controls/panel/VectorPanelTouch.h"
#include "controls/scrollers/Numb.h"

namespace rz {

enum TVectorPanelStyle { psDefault, psSober, psSoberFocus, psNoPaint, psPaintBg };
// A panel's scroll bar: a numeric bar without a context menu of its own.
class TQuickScrollBoxScroller : public TNumBar {
  RZ_DECLARE_CLASS(TQuickScrollBoxScroller)
 public:
  explicit TQuickScrollBoxScroller(TComponent* AOwner);
  void WndProc(TMessage& Message) override;
};

class TCustomVectorPanel : public TExtraQuickCustomControl {
  RZ_DECLARE_CLASS(TCustomVectorPanel)
 public:
  static constexpr int kH = 0, kV = 1;
  explicit TCustomVectorPanel(TComponent* AOwner);
  ~TCustomVectorPanel() override;
  void WndProc(TMessage& Message) override;

  // --- content extents and scroll offsets
  int32_t HMax() const { return FMax[kH]; }
  int32_t VMax() const { return FMax[kV]; }
  void SetHMax(int32_t V) { SetMax(kH, V); }
  void SetVMax(int32_t V) { SetMax(kV, V); }
  int32_t HPos() const { return FPos[kH]; }
  int32_t VPos() const { return FPos[kV]; }
  void SetHPos(int32_t V) { SetPos(kH, V); }
  void SetVPos(int32_t V) { SetPos(kV, V); }
  int32_t HScrollerSize() const { return FScrollerSize[kH]; }
  int32_t VScrollerSize() const { return FScrollerSize[kV]; }
  void SetScrollerSize(int32_t H, int32_t V);
  void SetHScrollerSize(int32_t V) { SetScrollerSize(V, FScrollerSize[kV]); }
  void SetVScrollerSize(int32_t V) { SetScrollerSize(FScrollerSize[kH], V); }
  TQuickScrollBoxOptions ScrollOptions() const { return FScrollOptions; }
  void SetScrollOptions(TQuickScrollBoxOptions V);
  TQuickScrollerStyle ScrollerStyle() const { return FScrollerStyle; }
  void SetScrollerStyle(TQuickScrollerStyle V);
  TVectorPanelStyle Style() const { return FStyle; }
  void SetStyle(TVectorPanelStyle V);
  int BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(int V);
  int32_t Alpha() const { return FAlpha; }
  void SetAlpha(int32_t V);
  int32_t BorderDarken() const { return FBorderDarken; }
  void SetBorderDarken(int32_t V) { FBorderDarken = V; Invalidate(); }
  TColor FocusColor() const { return FFocusColor; }
  void SetFocusColor(TColor V) { FFocusColor = V; Invalidate(); }
  double FocusAmount() const { return FFocusAmount; }

  // --- caption strip and collapsing (VectorPanelCaption_win32.cpp)
  const TRect& CaptionRect() const { return FCaptionRect; }
  int32_t CaptionHeight() const { return FCaptionHeight; }
  void SetCaptionHeight(int32_t V);
  int32_t TextLeft() const { return FTextLeft; }
  void SetTextLeft(int32_t V);
  int32_t CaptionDarken() const { return FCaptionDarken; }
  void SetCaptionDarken(int32_t V);
  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool V);
  double CollapseAmount() const { return FCollapseAmount; }
  int32_t ExpandedHeight() const { return FExpandedHeight; }
  // Recomputes the caption strip (places the bars below it; with sbAutoPadding the padding's
  // top follows its bottom).
  virtual void UpdateCaption();
  void CollapseTick();

  // --- background colours: pixel values (premultiplied) derived from Color, GradColor, the
  // parent's background and its alpha.
  TColor GradColor() const { return FGradColor; }
  void SetGradColor(TColor V);
  void UpdateColors();
  uint32_t BackColorValue() const { return FBackColor; }
  uint32_t GradBackColorValue() const { return FGradBackColor; }
  uint32_t CaptionColorValue() const { return FCaptionColor; }

  // --- scrolling
  // A scroller moved (its value model's change).
  virtual void ScrollChanged(int Axis);
  // Places, ranges and configures the scrollers.
  virtual void AdjustScrollers();
  // The client area in which content shows.
  virtual void GetViewportRect(TRect& R);
  // The viewport less the scroll bars' strips, for every scroller style.
  void GetContentRect(TRect& R);
  void ScrollRectIntoView(const TRect& ContentRect);
  void ScrollTo(int Axis, double Value, int32_t Flags);
  void InvalidateViewport();
  bool CanScroll(int Axis) const;
  void StopSmoothing();
  void StopInertia();
  // The axis's scroll bar and its value model, or null without an extent.
  TQuickScrollBoxScroller* Bar(int Axis) const { return FBar[Axis]; }
  TScrollerModel* Scroller(int Axis) const { return FBar[Axis] ? &FBar[Axis]->Model() : nullptr; }
  TColor ScrollerColor() const { return FScrollerColor; }
  void SetScrollerColor(TColor V);
  uint8_t ScrollerBtnStyle() const { return FScrollerBtnStyle; }
  void SetScrollerBtnStyle(uint8_t V);
  // The furthest position of the axis (its movable maximum), 0 without a scroller.
  int32_t MovableMax(int Axis) const;

  // One interactive gesture (Location in client coordinates); true when handled. The panel
  // pans its content with a pan gesture through its scroll bars (tracked for inertia, released
  // at the end); the other gestures are left to the platform.
  virtual bool DoGesture(const TGestureInfo& Info);

  TColor GetBackColor() override;
  void GetRect_Outside(TRect& R) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void FocusTick();
  void Loaded() override;
  // A new parent brings a new background behind the panel.
  void SetParent(TWinControl* AParent) override;
  // The background mixes towards the parent's as the disabled fade runs.
  void DisabledFadeTick() override;

 protected:
  void Paint() override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  // One step of the collapse: height, caption, padding and children for the current amount.
  void ApplyCollapse(double Previous);
  void Resize() override;
  void ChangeScale(int32_t M, int32_t D) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  // After the children are aligned: with sbAutoHMax / sbAutoVMax the extents follow them.
  void AlignControls(TControl* AControl, TRect& Rect) override;
  // With sbAutoHMax / sbAutoVMax: the extents from the children's right and bottom edges (also
  // after a child moved or resized by itself).
  void UpdateAutoExtents();
  virtual void FocusChanged(bool Focused);
  // The content moved by (DX, DY) pixels (both already applied to HPos and VPos).
  virtual void Scrolled(int32_t DX, int32_t DY) { (void)DX, (void)DY; }
  TDispMetrics& PanelMetrics() const;
  uint32_t BackPixel() const;
  TPanelBarsInput BarsInput() const;

 private:
  void SetMax(int Axis, int32_t V);
  // The gesture messages (CommonQuickControls2Touch_win32.cpp).
  void GestureNotify(TMessage& Message);
  bool Gesture(TMessage& Message);
  void ForwardXButton(uint32_t Msg, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BarChanged(TObject* Sender);
  void Restyle(int Axis);
  void SetPos(int Axis, int32_t V);
  void UpdateGlowMargin();
  void UpdateCaptionRect(bool Force);
  void PaintCaption(TDIB& S, uint32_t FrameColor);
  void ParentBackground(uint32_t& P, int32_t& A);
  bool HasOwnChildren(int32_t& Bottom);
  // A left press on the caption's toggle area or the sizer grip; true when it acted.
  bool CaptionMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  // The hover cursors over the toggle area and the grip.
  void CaptionMouseMove(int X, int Y);

  TQuickScrollBoxScroller* FBar[2] = {nullptr, nullptr};
  TPanelBar FBarPlace[2];
  TColor FScrollerColor = clWindow;
  uint8_t FScrollerBtnStyle = FS_VectorTransparent;
  int32_t FMax[2] = {-1, -1};
  int32_t FPos[2] = {0, 0};
  int32_t FScrollerSize[2] = {17, 17};
  TQuickScrollBoxOptions FScrollOptions = sbScrollChildren;
  TQuickScrollerStyle FScrollerStyle = ssSimple;
  TVectorPanelStyle FStyle = psDefault;
  int FBorderStyle = 5;  // bsSingle
  int32_t FAlpha = 256;
  int32_t FBorderDarken = 60;
  TColor FFocusColor = 0x1FFFFFFF;
  double FFocusAmount = 0;
  int32_t FGlowMargin = 0;
  int32_t FPanning = 0;
  int FXBar = 0;  // 1 + the axis whose bar got a side-button press
  bool FInSetMax = false;
  TControl* FLeaving = nullptr;  // a child on its way out, left out of the automatic extents
  TPoint FPanAnchor{};
  TTouchPan FTouchPan;
  TCursor FSavedCursor = crDefault;
  bool FHoverCursor = false;  // a hover cursor stands in for FSavedCursor
  TRect FCaptionRect{};
  int32_t FCaptionHeight = 0;
  int32_t FTextLeft = 3;
  int32_t FCaptionDarken = -23;
  int32_t FExpandedHeight = 0;
  double FCollapseAmount = 0;
  bool FCollapsed = false;
  TColor FGradColor = 0x1FFFFFFF;
  uint32_t FBackColor = 0xFFFFFFFFu, FGradBackColor = 0xFFFFFFFFu, FCaptionColor = 0xFFFFFFFFu;
};

class TVectorPanel : public TCustomVectorPanel {
  RZ_DECLARE_CLASS(TVectorPanel)
 public:
  using TCustomVectorPanel::TCustomVectorPanel;
};

}  // namespace rz
