// The scroller's value model: range and movable range, clamping and wrap-around, selection,
// smoothing, inertia, elasticity, page snapping, knob geometry, drags, keys and the wheel.
// Portable: no window types. The control (TQuickScroller) owns one and implements the host,
// which supplies the clock, the shared settings and the events; tests inject a fake host.
#pragma once

#include <cstdint>

#include "platform/DispMetrics.h"

namespace rz {

// TNumBarOptions, bit 0 first.
using TNumBarOptions = uint32_t;
constexpr TNumBarOptions nbInteger = 1u << 0;
constexpr TNumBarOptions nbCanSelect = 1u << 1;
constexpr TNumBarOptions nbEndless = 1u << 2;
constexpr TNumBarOptions nbPages = 1u << 3;
constexpr TNumBarOptions nbSnapToPage = 1u << 4;
constexpr TNumBarOptions nbElastic = 1u << 5;
constexpr TNumBarOptions nbAutoElastic = 1u << 6;
constexpr TNumBarOptions nbHideArrows = 1u << 7;
constexpr TNumBarOptions nbArrowsOnly = 1u << 8;
constexpr TNumBarOptions nbShowNumber = 1u << 9;
constexpr TNumBarOptions nbNoGrip = 1u << 10;
constexpr TNumBarOptions nbNotPressed = 1u << 11;
constexpr TNumBarOptions nbSlideKnob = 1u << 12;
constexpr TNumBarOptions nbSlideKnobOnly = 1u << 13;
constexpr TNumBarOptions nbUpdateOnChange = 1u << 14;
constexpr TNumBarOptions nbSnapKnobWidth = 1u << 15;
constexpr TNumBarOptions nb1To1KnobWidth = 1u << 16;
constexpr TNumBarOptions nbPaint_Arrows = 1u << 17;
constexpr TNumBarOptions nbPaint_Handle = 1u << 18;
constexpr TNumBarOptions nbPaint_Background = 1u << 19;
constexpr TNumBarOptions nbIncrementalScroll = 1u << 20;
constexpr TNumBarOptions nbReversed = 1u << 21;

// Move flags of SetPositionEx.
enum : int32_t {
  mfSmooth = 1,       // animate with SmoothingTime
  mfTrack = 2,        // sample the movement for inertia
  mfKeepGlide = 4,    // keep a running inertia glide
  mfRelease = 8,      // Release afterwards
  mfKeepInside = 0x10 // keep the whole range inside MoveMin..MoveMax
};

// Keys the scroller answers.
enum class TScrollKey { PageUp, PageDown, End, Home, Left, Right, Insert };

// The two clock subscriptions of a scroller.
enum class TScrollerTick { Smooth, Inertia };

// What the model needs from its surroundings. Defaults suit a model without a window.
class TScrollerHost {
 public:
  virtual ~TScrollerHost() = default;
  // Milliseconds of a steady clock (wraps at 2^32).
  virtual uint32_t NowMs() = 0;
  // Adds the tick; answers 0 when it was not added, 1 when added, 2 when already subscribed.
  // The host calls the model's SmoothTick or InertiaTick on every clock tick afterwards.
  virtual int32_t ClockSubscribe(TScrollerTick Which) = 0;
  virtual void ClockUnsubscribe(TScrollerTick Which) = 0;
  // The clock's interval in milliseconds (AnimInterval).
  virtual int32_t ClockInterval() = 0;
  virtual int32_t SmoothingFactor() { return 128; }
  virtual int32_t FancyAnimations() { return 2; }
  virtual const TDispMetrics& Metrics() = 0;

  virtual void Changed() {}        // OnChange
  virtual void Released() {}       // OnRelease
  virtual void KnobMoved() {}      // the knob's place, length or number changed
  virtual void RepaintNow() {}     // nbUpdateOnChange
  virtual void EnabledChanged(bool) {}
  // OnSetKnobWidth.
  virtual void SetKnobWidth(int32_t& /*KnobWidth*/) {}
  // Pixel width of the decimal text of N in the scroller's font (nbShowNumber).
  virtual int32_t NumberTextWidth(int64_t /*N*/) { return 0; }
  // Touch input makes the knob's mouse area and end zones larger.
  virtual bool TouchInput() { return false; }
};

class TScrollerModel {
 public:
  static constexpr double kAbsentValue = 2147483647.0;

  explicit TScrollerModel(TScrollerHost& Host);
  ~TScrollerModel();
  TScrollerModel(const TScrollerModel&) = delete;
  TScrollerModel& operator=(const TScrollerModel&) = delete;

  // --- values
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  double MoveMin() const { return FMoveMin; }
  double MoveMax() const { return FMoveMax; }
  double Position() const { return FPosition; }
  double SelLength() const { return FSelLength; }
  double SelMin() const { return FSelMin; }
  double LineSize() const { return FLineSize; }
  double PageSize() const { return FPageSize; }
  float MoveSpeed() const { return FMoveSpeed; }
  int32_t SmoothingTime() const { return FSmoothingTime; }
  int32_t InertiaTime() const { return FInertiaTime; }
  TNumBarOptions Options() const { return FOptions; }
  double Tolerance() const { return (FOptions & nbInteger) ? 0.5 : 9.5367431640625e-07; }
  bool Enabled() const { return FEnabled; }
  // The control's enabled state; SetRangeEx sets it to Max > Min.
  void SetEnabled(bool V);
  // Knob lengths snap to steps of ScaleI(3) with nbSnapKnobWidth (the default style only).
  void SetSnapStyle(bool V) { FSnapStyle = V; }

  void SetMin(double V);
  void SetMax(double V);
  void SetMoveMin(double V);
  void SetMoveMax(double V);
  // Clamp or wrap, store, place the knob. No smoothing, no inertia, no OnChange.
  void SetPosition(double V);
  void SetSelMin(double V);
  void SetSelLength(double V);
  void SetLineSize(double V) { FLineSize = V; }
  void SetPageSize(double V) { FPageSize = V; }
  void SetMoveSpeed(float V) { FMoveSpeed = V; }
  void SetSmoothingTime(int32_t V);
  void SetInertiaTime(int32_t V);
  // Stores the options and fixes what follows from them (selection limits, knob). The control
  // adds arrow creation and relayout around it.
  void SetOptions(TNumBarOptions V);
  // While loading a form resource the SelMin rule for bars without selection is suspended.
  void SetLoading(bool V) { FLoading = V; }

  void SetPositionEx(double Value, bool Notify, int32_t Flags);
  void SetSelRange(double A, double B, bool Notify, int32_t Flags);
  void SetRangeEx(double AMin, double AMax, double ASelMin);
  void SetRange(double AMin, double AMax) { SetRangeEx(AMin, AMax, FSelMin); }
  void SetMoveRange(double AMoveMin, double AMoveMax);
  void ClampPosition(double& P) const;

  // End of a user interaction: OnRelease, then a glide or the spring-back, then page snapping.
  void Release();
  void StopInertia() { StopGlide(true); }
  void StopSmoothing(bool Notify);
  void SpringBack();
  void SnapToPage();
  bool OutOfBounds() const;
  bool Smoothing() const { return FDisplayPos != kAbsentValue; }
  bool Gliding() const { return FGliding; }

  // What views show: the smoothed value, with the elastic overscroll compressed.
  double DisplayPosition() const;
  double DisplaySelLength() const;
  double SmoothTicks() const { return FSmoothTicks; }

  // Clock ticks; TickCount intervals of Elapsed milliseconds in all.
  void SmoothTick(int32_t TickCount);
  void InertiaTick(int32_t ElapsedMs);

  // --- linked scrollers: takes the cross-axis movement of a relative drag
  TScrollerModel* Linked() const { return FLinked; }
  void SetLinked(TScrollerModel* V);

  // --- geometry along the axis, in pixels
  int32_t ArrowsWidth() const { return FArrowsWidth; }
  void SetArrowsWidth(int32_t V) { FArrowsWidth = V; }
  // Lays out a bar of Length along the axis and Thickness across. ArrowsExist: the arrow
  // buttons are there; KnobBorderless: the knob draws no border.
  void LayoutParts(int32_t Length, int32_t Thickness, bool ArrowsExist, bool KnobBorderless);
  void UpdateKnob();
  int32_t PosToPixel(double V) const;
  double PixelToPos(int32_t X) const;
  bool ArrowsVisible() const { return FArrowsVisible; }
  int32_t TrackStart() const { return FTrackStart; }
  int32_t TrackLen() const { return FTrackLen; }
  int32_t KnobLen() const { return FKnobLen; }
  int32_t KnobPos() const { return FKnobPos; }   // offset of the knob from the track start
  int32_t KnobStart() const { return FTrackStart + FKnobPos - LW(); }  // outer edge of the knob
  int32_t KnobExtra() const { return FKnobExtra; }
  bool KnobVisible() const { return FKnobVisible; }
  int32_t PageWidth() const { return FPageWidth; }
  int32_t LineWidth() const { return LW(); }
  int32_t PageCount() const;
  // Pixels by which the knob's mouse area reaches beyond its ends (selection knobs).
  int32_t KnobMouseReach() const;
  // Where pixel X lies against the knob: -1 before it, +1 after it, 0 on it.
  int32_t KnobSide(int32_t X) const;
  // End zone of a selection knob at Offset pixels from its start: 1 start, 2 end, 0 between.
  int32_t KnobZone(int32_t Offset) const;

  // --- interaction
  int32_t DragMode() const { return FDragMode; }
  // Grab of the knob at Offset pixels inside it.
  void GrabKnob(int32_t Offset, bool Ctrl);
  // Press on the track at pixel X.
  void GrabTrack(int32_t X, bool Ctrl);
  // Starts drag Mode (1 knob or track, 2 relative, 3 range from the click, 4 and 5 range ends)
  // with the mouse at pixel X along the axis. Zone as from KnobZone, -1 on the track.
  void BeginDrag(int32_t Mode, int32_t X, int32_t Zone);
  // Mode 1: the mouse is at pixel X.
  void DragTo(int32_t X);
  // Mode 2: pointer moved by Along/Cross pixels (positive left or up).
  // Vertical: the bar runs up and down (the selection grows the other way).
  void RelativeDrag(int32_t Along, int32_t Cross, bool Ctrl, bool Vertical);
  // Modes 3-5: the mouse is at pixel X.
  void SelectTo(int32_t X);
  void EndDrag();
  // The press that began the drag was on the track (not the knob).
  bool PressOnTrack() const { return FPressOnTrack; }

  // One arrow step; Dir +1 for the second arrow, -1 for the first.
  void ArrowStep(int32_t Dir);
  void Key(TScrollKey K);
  // A wheel message with Delta units (120 a notch); WheelLines is the platform's lines per
  // notch, -1 for "one screen at a time". Answers the sign of the step taken (positive:
  // towards Min), 0 when the message only accumulated. Release is the caller's.
  int32_t Wheel(int32_t Delta, int32_t WheelLines, bool Horizontal);

 private:
  struct TFilter {
    double S0 = 0, S1 = 0, S2 = 0;
    void Reset(double V) { S0 = V; S1 = S2 = 0; }
    // Answers true when the stages reached their fixed point.
    bool Step(double Target, double K, double& Out);
  };

  int32_t LW() const { return Host.Metrics().LineWidth; }
  int32_t ScaleI(float X) const { return Host.Metrics().ScaleI(X); }
  bool EndlessNow() const { return (FOptions & nbEndless) && FDragMode < 0; }
  void SetPositionSel(double A, double B, bool Notify, int32_t Flags);
  void StorePosition(double V);
  void PlaceKnob();
  void SampleInertia();
  void RecomputeSmoothTicks();
  double GlideRemaining() const;
  void StopGlide(bool Spring);
  bool StartSmoothing(double OldPos, double OldSel);

  TScrollerHost& Host;
  double FMin = 0, FMax = 100;
  double FSelMin = 0, FSelMax = 0;
  double FMoveMin = 0, FMoveMax = 100;
  double FPosition = 0;
  double FDisplayPos = kAbsentValue;
  double FSelLength = 0;
  double FDisplaySel = kAbsentValue;
  double FLineSize = 1, FPageSize = 10;
  double FDragRef = 0, FDragSel = 0;
  double FRevCarry = 0;       // fraction of a value unit carried by nbReversed drags
  int32_t FRevLastX = 0;
  double FSmoothTicks = 0;
  int32_t FSmoothingTime = 0;
  TFilter FPosFilter, FSelFilter;
  int32_t FInertiaTime = 0;
  // Inertia samples: last and previous (value, time).
  bool FHasSample = false;
  double FSampleVal = 0, FPrevSampleVal = 0;
  uint32_t FSampleTime = 0, FPrevSampleTime = 0;
  bool FGliding = false;
  double FVelocity = 0;       // value units per millisecond
  double FGlidePos = 0;       // the glide's exact value; the position may be rounded
  double FGlideLast = 0;      // the position the glide left behind
  int32_t FRelCross = 0;      // cross-axis accumulator of a relative drag
  int32_t FKnobExtra = 0;
  int32_t FGrabOffset = 0;
  int32_t FArrowsWidth = 23;
  float FMoveSpeed = 1;
  TScrollerModel* FLinked = nullptr;
  int32_t FPageWidth = 0;
  TNumBarOptions FOptions = nbHideArrows | nbSlideKnob;
  int32_t FKnobLen = 0, FTrackStart = 0, FTrackLen = 0, FKnobPos = 0;
  bool FKnobVisible = true, FArrowsVisible = false;
  bool FPressOnTrack = false;
  int32_t FDragMode = -1;
  int32_t FWheelAcc = 0;
  bool FEnabled = true;
  bool FLoading = false;
  bool FSnapStyle = false;
};

// Round to nearest, ties to even, for any double (no integer range limit).
double RoundHalfEven(double V);

}  // namespace rz
