// TQuickScroller: the toolkit's scroll bar and value slider. A bordered quick control with a
// draggable knob (TQuickScrollerHandle), two optional arrow buttons (TQuickScrollerBtn) and the
// value model of ScrollerModel.h (range and movable range, selection, smoothing, inertia,
// elasticity, page snapping, wrap-around); painting is ScrollerPaint.h.
//
// The control joins the model to the window: mouse, wheel and keys, the arrows' auto-repeat on
// the shared repeat timer, relative drags, the animation clock (two ticks: smoothing and the
// inertia glide), the knob's number and the paint events. Writing Position never fires
// OnChange; user changes go through SetPositionEx and do. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Controls.h"
#include "controls/buttons/MyTransBtn.h"
#include "controls/framework/CommonQuickControls.h"
#include "controls/framework/QuickControls.h"
#include "controls/scrollers/ScrollerModel.h"
#include "controls/scrollers/ScrollerPaint.h"

namespace rz {

class TQuickScroller;

enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };

// (Sender; var KnobWidth).
using TSetKnobWidth = TMethodEvent<void(TObject* Sender, int32_t& KnobWidth)>;
// (Sender; Canvas; ARect; DrawWhat: -1 background, -2 knob, 0..3 an arrow; State: 1 focused).
using TOnPaintEvent = TMethodEvent<void(TObject* Sender, TCanvas* Canvas, TRect ARect, int32_t DrawWhat, int32_t State)>;

// An arrow button: its down state drives the scroller's steps and auto-repeat.
class TQuickScrollerBtn : public TQuickBtn {
  RZ_DECLARE_CLASS(TQuickScrollerBtn)
 public:
  explicit TQuickScrollerBtn(TComponent* AOwner);
  void SetDown(bool Value) override;
  void Paint() override;
  TQuickScroller* Scroller() const;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

// The knob: a press starts the scroller's drag.
class TQuickScrollerHandle : public TQuickBtn {
  RZ_DECLARE_CLASS(TQuickScrollerHandle)
 public:
  explicit TQuickScrollerHandle(TComponent* AOwner);
  void Paint() override;
  TQuickScroller* Scroller() const;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

class TQuickScroller : public TQuickBorderedControl, protected TScrollerHost {
  RZ_DECLARE_CLASS(TQuickScroller)
 public:
  explicit TQuickScroller(TComponent* AOwner);
  ~TQuickScroller() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;
  void Loaded() override;
  void Paint() override;
  TColor GetBackColor() override;
  void ChangeScale(int32_t M, int32_t D) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void SetEnabled(bool V) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // --- the value model (stable API for panels and menus)
  TScrollerModel& Model() { return FModel; }
  const TScrollerModel& Model() const { return FModel; }
  void SetPositionEx(double Value, bool Notify, int32_t Flags) { FModel.SetPositionEx(Value, Notify, Flags); }
  void SetSelRange(double A, double B, bool Notify, int32_t Flags) { FModel.SetSelRange(A, B, Notify, Flags); }
  void SetRangeEx(double AMin, double AMax, double ASelMin) { FModel.SetRangeEx(AMin, AMax, ASelMin); }
  void SetRange(double AMin, double AMax) { FModel.SetRange(AMin, AMax); }
  void SetMoveRange(double AMoveMin, double AMoveMax) { FModel.SetMoveRange(AMoveMin, AMoveMax); }
  void Release() { FModel.Release(); }
  void StopInertia() { FModel.StopInertia(); }
  void StopSmoothing(bool Notify) { FModel.StopSmoothing(Notify); }
  void SpringBack() { FModel.SpringBack(); }
  void SnapToPage() { FModel.SnapToPage(); }
  double DisplayPosition() const { return FModel.DisplayPosition(); }
  int32_t PosToPixel(double V) const { return FModel.PosToPixel(V); }
  double PixelToPos(int32_t X) const { return FModel.PixelToPos(X); }
  void UpdateKnob() { FModel.UpdateKnob(); }
  void LayoutParts();
  // Dir +1 for the second arrow, -1 for the first; Down: the arrow's new down state.
  void ArrowRepeat(int32_t Dir, bool Down);

  // --- properties
  double Min() const { return FModel.Min(); }
  void SetMin(double V) { FModel.SetMin(V); }
  double Max() const { return FModel.Max(); }
  void SetMax(double V) { FModel.SetMax(V); }
  double MoveMin() const { return FModel.MoveMin(); }
  void SetMoveMin(double V) { FModel.SetMoveMin(V); }
  double MoveMax() const { return FModel.MoveMax(); }
  void SetMoveMax(double V) { FModel.SetMoveMax(V); }
  double Position() const { return FModel.Position(); }
  // Clamp or wrap, store, place the knob; no smoothing, no inertia, no OnChange.
  void SetPosition(double V) { FModel.SetPosition(V); }
  double SelMin() const { return FModel.SelMin(); }
  void SetSelMin(double V) {
    FModel.SetLoading(IsLoading());
    FModel.SetSelMin(V);
  }
  double SelLength() const { return FModel.SelLength(); }
  void SetSelLength(double V) { FModel.SetSelLength(V); }
  double LineSize() const { return FModel.LineSize(); }
  void SetLineSize(double V) { FModel.SetLineSize(V); }
  double PageSize() const { return FModel.PageSize(); }
  void SetPageSize(double V) { FModel.SetPageSize(V); }
  float MoveSpeed() const { return FModel.MoveSpeed(); }
  void SetMoveSpeed(float V) { FModel.SetMoveSpeed(V); }
  int32_t SmoothingTime() const { return FModel.SmoothingTime(); }
  void SetSmoothingTime(int32_t V) { FModel.SetSmoothingTime(V); }
  int32_t InertiaTime() const { return FModel.InertiaTime(); }
  void SetInertiaTime(int32_t V) { FModel.SetInertiaTime(V); }
  int32_t ArrowsWidth() const { return FModel.ArrowsWidth(); }
  void SetArrowsWidth(int32_t V);
  TNumBarOptions Options() const { return FModel.Options(); }
  virtual void SetOptions(TNumBarOptions V);
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation V);
  bool Vertical() const { return FOrientation == trVertical; }
  uint8_t BtnStyle() const { return FBtnStyle; }
  void SetBtnStyle(uint8_t V);
  TQuickScrollerStyle Style() const { return FStyle; }
  void SetStyle(TQuickScrollerStyle V);
  TQuickScroller* LinkedScroller() const { return FLinked; }
  void SetLinkedScroller(TQuickScroller* V);
  // The knob's caption.
  const std::u16string& Text() const;
  void SetText(const std::u16string& V);

  TQuickScrollerHandle* Knob() const { return FKnob; }
  TQuickScrollerBtn* Arrow1() const { return FArrow1; }
  TQuickScrollerBtn* Arrow2() const { return FArrow2; }
  const TBevelColors& Colors() const { return FColors; }
  int32_t RepeatDir() const { return FRepeatDir; }
  // Everything the painting reads (the knob's and arrows' live states included).
  void FillLook(TScrollerLook& L);

  TNotifyEvent OnChange, OnRelease;
  TSetKnobWidth OnSetKnobWidth;
  TOnPaintEvent OnPaintKnob;

  // Drag start with the press at (X, Y) in the scroller's coordinates; Zone as the model's
  // KnobZone, -1 on the track (used by the knob and by arrows pressed with other buttons).
  void DragStart(TMouseButton Button, TShiftState Shift, int X, int Y, int32_t Zone);
  // Mouse traffic that reached a child during a drag, in the scroller's coordinates.
  void MouseMoveFromChild(TShiftState Shift, int X, int Y);
  void MouseUpFromChild(TMouseButton Button, TShiftState Shift, int X, int Y);

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;

  // --- TScrollerHost
  uint32_t NowMs() override;
  int32_t ClockSubscribe(TScrollerTick Which) override;
  void ClockUnsubscribe(TScrollerTick Which) override;
  int32_t ClockInterval() override;
  int32_t SmoothingFactor() override;
  int32_t FancyAnimations() override;
  const TDispMetrics& Metrics() override;
  void Changed() override;
  void Released() override;
  void KnobMoved() override;
  void RepaintNow() override;
  void EnabledChanged(bool V) override;
  void SetKnobWidth(int32_t& KnobWidth) override;
  int32_t NumberTextWidth(int64_t N) override;
  bool TouchInput() override;

  void Restyle();
  void RefreshNumber();
  void UpdateArrows();
  void PlaceChildren();

  TScrollerModel FModel{*this};

 private:
  void SmoothStep();
  void InertiaStep();
  void RepeatStep(TObject* Sender);
  void EndDrag(bool Notify);
  int32_t AlongOf(int X, int Y) const { return Vertical() ? Y : X; }

  TQuickScrollerHandle* FKnob = nullptr;
  TQuickScrollerBtn* FArrow1 = nullptr;
  TQuickScrollerBtn* FArrow2 = nullptr;
  TQuickScroller* FLinked = nullptr;
  TTrackBarOrientation FOrientation = trHorizontal;
  uint8_t FBtnStyle = FS_GolFlat2;
  TQuickScrollerStyle FStyle = ssDefault;
  TBevelColors FColors;
  int32_t FRepeatDir = 0;
  bool FKeyInteraction = false;
  bool FRelativeDrag = false;
  bool FDragging = false;
  bool FIncremental = false;  // a track press stepping through an arrow
  int32_t FLastAlong = 0;
  TShiftState FDragShift = 0;
  std::u16string FNoText;
};

}  // namespace rz
