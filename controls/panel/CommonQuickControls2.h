// The vector panel and scroll box: a windowed quick control that paints its background, a frame
// with a focus glow, and scrolls a virtual content area (content point (x, y) shows at client
// point (x - HPos, y - VPos)). Each axis with an extent (HMax, VMax >= 0) has a scroll bar of
// its own (TQuickScrollBoxScroller, with smoothing, inertia and elasticity), placed and ranged
// by the rules of VectorPanelGeometry.
//
// Not yet here: the caption strip and collapsing, the form sizer, automatic extents, dropped
// files' routing beyond the base, touch gestures.
//
// User-interface thread only.
#pragma once

#include <memory>

#include "graphics/BtnFrames.h"

#include "controls/framework/QuickControls.h"
#include "controls/panel/VectorPanelGeometry.h"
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

  TColor GetBackColor() override;
  void GetRect_Outside(TRect& R) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void FocusTick();

 protected:
  void Paint() override;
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
  void ForwardXButton(uint32_t Msg, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BarChanged(TObject* Sender);
  void Restyle(int Axis);
  void SetPos(int Axis, int32_t V);
  void UpdateGlowMargin();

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
  TCursor FSavedCursor = crDefault;
};

class TVectorPanel : public TCustomVectorPanel {
  RZ_DECLARE_CLASS(TVectorPanel)
 public:
  using TCustomVectorPanel::TCustomVectorPanel;
};

}  // namespace rz
