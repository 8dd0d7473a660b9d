/*
 * Turns drags, keys, wheel messages and range changes into a clamped position and selection
 * length, and works out the knob pixels that show them. Most changes pass through SetPositionSel,
 * which clamps, stores, places the knob and decides between smoothing and an immediate report to
 * the host. FPosition holds the target at once, while FDisplayPos trails it during smoothing and
 * is kAbsentValue otherwise. Release turns the samples of mfTrack moves into a glide, whose ticks
 * come back through SetPositionEx with mfKeepGlide. The host must outlive the model, since the
 * destructor still unsubscribes through it.
 */
#include "controls/scrollers/ScrollerModel.h"

#include <algorithm>
#include <cmath>

#include "platform/Geometry.h"

namespace rz {

namespace {

constexpr double kLn100 = 4.605170185988092;  // ln(100): 1 % is left after one time constant
constexpr int32_t kMaxTicksPerCall = 10000;   // a long stall catches up without looping forever

// NaN goes to Lo; when Lo > Hi the result is Hi.
double Within(double V, double Lo, double Hi) {
  // The negated test is what catches NaN, because each ordered comparison with NaN is false.
  if (!(V >= Lo)) V = Lo;
  if (V > Hi) V = Hi;
  return V;
}

}  // namespace

double RoundHalfEven(double V) {
  if (!std::isfinite(V)) return V;
  double r = std::floor(V);
  double d = V - r;
  if (d > 0.5 || (d == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return r;
}

// Two low-pass stages in series, held relative to the start value S0; K is the share of the
// distance left after a step. From 0 to 100 with K = 0.5 the first stage goes 50, 75 and the
// output 25, 50, so the motion starts gently. The target may change between steps without a jump
// in the output.
bool TScrollerModel::TFilter::Step(double Target, double K, double& Out) {
  double d = Target - S0;
  double n1 = d + (S1 - d) * K;
  double n2 = n1 + (S2 - n1) * K;
  bool still = n1 == S1 && n2 == S2;
  S1 = n1;
  S2 = n2;
  Out = S0 + S2;
  return still;
}

TScrollerModel::TScrollerModel(TScrollerHost& AHost) : Host(AHost) {}

TScrollerModel::~TScrollerModel() {
  // Unsubscribes directly, since StopSmoothing would also call KnobMoved on the host in the middle
  // of destruction.
  if (FGliding) Host.ClockUnsubscribe(TScrollerTick::Inertia);
  if (Smoothing()) Host.ClockUnsubscribe(TScrollerTick::Smooth);
}

// --- values

void TScrollerModel::ClampPosition(double& P) const {
  if (std::isnan(P)) P = FMin;
  // Rounding comes before the limits, so the limits have the last word.
  if (FOptions & nbInteger) P = RoundHalfEven(P);
  // The position is the start of the selection, so it must stop one selection length before FMax:
  // with 0..100 and a length of 20 the highest position is 80.
  double hi = FMax - FSelLength;
  // Wrap-around sends any overshoot to the opposite end, it does not wrap modulo the range.
  if (P < FMin) P = EndlessNow() ? hi : FMin;
  if (P > hi) P = EndlessNow() ? FMin : hi;
}

void TScrollerModel::SetPosition(double V) { StorePosition(V); }

void TScrollerModel::StorePosition(double V) {
  ClampPosition(V);
  FPosition = V;
  PlaceKnob();
}

void TScrollerModel::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  Host.EnabledChanged(V);
}

void TScrollerModel::SetMin(double V) {
  // SetRange also resets the movable range to the full range, so a narrower movable range has to
  // be set after Min and Max.
  if (V != FMin) SetRange(V, FMax);
}

void TScrollerModel::SetMax(double V) {
  if (V != FMax) SetRange(FMin, V);
}

// Each end resets the other to the full range's end.
void TScrollerModel::SetMoveMin(double V) { SetMoveRange(V, FMax); }
void TScrollerModel::SetMoveMax(double V) { SetMoveRange(FMin, V); }

void TScrollerModel::SetSelMin(double V) {
  if (!(FOptions & nbCanSelect) && !FLoading) V = 0;
  if (V == FSelMin) return;
  FSelMin = std::max(0.0, std::min(V, FMax - FMin));
  // A selection shorter than the new minimum grows about its centre: position 40 with length 10
  // and a minimum of 20 becomes 35..55.
  SetSelRange(FPosition, FPosition + FSelLength, true, mfSmooth);
}

void TScrollerModel::SetSelLength(double V) {
  // A negative length selects backwards: position 50 with -10 gives 40..50, because SetSelRange
  // swaps the ends.
  SetSelRange(FPosition, FPosition + V, true, mfSmooth);
}

void TScrollerModel::RecomputeSmoothTicks() {
  int32_t interval = Host.ClockInterval();
  if (interval < 1) interval = 16;
  // The sign of the time only selects whether the selection length is animated too, hence the
  // fabs. A time of 200 ms with factor 128 and a 16 ms interval gives 6.25 ticks.
  FSmoothTicks = std::fabs(static_cast<double>(FSmoothingTime)) * Host.SmoothingFactor() /
                 (static_cast<double>(interval) * 256.0);
}

void TScrollerModel::SetSmoothingTime(int32_t V) {
  // The running animation ends under the old time; the host hears of it if the shown value had not
  // yet arrived.
  StopSmoothing(true);
  FSmoothingTime = V;
  RecomputeSmoothTicks();
}

void TScrollerModel::SetInertiaTime(int32_t V) {
  StopInertia();
  FInertiaTime = V;
}

void TScrollerModel::SetOptions(TNumBarOptions V) {
  FOptions = V;
  if (FOptions & nbCanSelect) {
    // Serves as "no upper limit"; SetPositionSel still caps the length at the size of the range.
    FSelMax = kAbsentValue;
  } else {
    FSelMin = 0;
    FSelMax = 0;
  }
  // A selection the new options no longer allow, or a position that must now be whole.
  if (FSelLength > FSelMax)
    SetPositionSel(FPosition, 0, true, 0);
  else
    StorePosition(FPosition);
  UpdateKnob();
}

// A model linked to itself would take both axes of a relative drag on one FDragRef. The pointer is
// not owned and has to stay valid while linked.
void TScrollerModel::SetLinked(TScrollerModel* V) { FLinked = V == this ? nullptr : V; }

// --- the central setter

void TScrollerModel::SetPositionEx(double Value, bool Notify, int32_t Flags) {
  SetPositionSel(Value, FSelLength, Notify, Flags);
}

void TScrollerModel::SetPositionSel(double A, double B, bool Notify, int32_t Flags) {
  if (Flags & mfKeepInside) {
    // Start and end are clamped separately, so the selection shrinks instead of shifting: with a
    // movable range of 0..100, start 90 and length 20 become 90 and 10.
    double e = Within(A + B, FMoveMin, FMoveMax);
    A = Within(A, FMoveMin, FMoveMax);
    B = e - A;
  }
  double oldPos = FPosition, oldSel = FSelLength;
  double sel = Within(B, FSelMin, FSelMax);
  // Must be stored before StorePosition, because ClampPosition derives the highest position from
  // FSelLength.
  FSelLength = std::max(0.0, std::min(sel, FMax - FMin));
  StorePosition(A);
  bool posChanged = FPosition != oldPos;
  bool selChanged = FSelLength != oldSel;
  if (posChanged || selChanged) {
    if (FInertiaTime != 0 && !(Flags & mfKeepGlide)) {
      // The caller's new position stands; springing back here would overwrite it.
      StopGlide(false);
      // Sampling follows StopGlide, which clears FHasSample and would throw the new sample away.
      if (Flags & mfTrack) SampleInertia();
    }
    // A positive smoothing time animates the position alone, so a change of selection length lands
    // at once; a negative time animates both.
    if ((Flags & mfSmooth) && (FSmoothingTime < 0 || !selChanged)) {
      if (FSmoothingTime != 0 && (posChanged || FSmoothingTime < 0) &&
          Host.SmoothingFactor() > 0) {
        // The smoothing ticks report the change; without a clock it lands at once.
        if (Smoothing() || StartSmoothing(oldPos, oldSel)) Notify = false;
      }
    } else {
      // Silent, because the Changed call below reports this change.
      StopSmoothing(false);
    }
    if (FOptions & nbUpdateOnChange) Host.RepaintNow();
    if (Notify) Host.Changed();
  }
  // Runs even when the value did not change, so an interaction that moved nothing still ends
  // properly.
  if (Flags & mfRelease) Release();
}

void TScrollerModel::SetSelRange(double A, double B, bool Notify, int32_t Flags) {
  double keep = FSelLength;
  // With the length at zero, A and B are clamped as plain points. Otherwise, in 0..100 with a
  // selection of 20, an end at 100 would be cut to 80.
  FSelLength = 0;
  ClampPosition(A);
  ClampPosition(B);
  if (A > B) std::swap(A, B);
  double l = B - A;
  if (l < FSelMin) {
    A = (A + B) / 2 - FSelMin / 2;
    l = FSelMin;
  }
  FSelLength = std::min(l, FMax - FMin);
  // The second clamp uses the new length and shifts a widened selection back inside: a click at 95
  // in 0..100 with a minimum of 20 gives 85..105, then 80..100.
  ClampPosition(A);
  B = A + FSelLength;
  // The old length is put back so that SetPositionSel can see the difference and animate from it.
  FSelLength = keep;
  SetPositionSel(A, B - A, Notify, Flags);
}

void TScrollerModel::SetRangeEx(double AMin, double AMax, double ASelMin) {
  // A range that is not finite makes no knob and no steps; it collapses instead.
  if (!std::isfinite(AMin)) AMin = 0;
  if (!std::isfinite(AMax)) AMax = AMin;
  if (!(FOptions & nbCanSelect) || !(ASelMin > 0)) ASelMin = 0;
  FSelMin = ASelMin;
  FMin = AMin;
  FMax = std::max(AMax, AMin + ASelMin);
  SetMoveRange(AMin, FMax);
  // The movable range is already set, so the added room lies outside it and serves as overscroll:
  // 0..1000 with a room of 300 becomes -300..1300, still movable over 0..1000.
  if ((FOptions & nbAutoElastic) && FMax > FMin && Host.FancyAnimations() > 0) {
    double room = ScaleI(300);
    FMin -= room;
    FMax += room;
  }
  if (Smoothing()) {
    // A running animation restarts from its displayed value, pulled into the new range, since the
    // filters keep their state relative to their start.
    FDisplayPos = Within(FDisplayPos, FMin, FMax - FSelMin);
    FPosFilter.Reset(FDisplayPos);
    if (FDisplaySel != kAbsentValue) {
      FDisplaySel = Within(FDisplaySel, FSelMin, FMax - FMin);
      FSelFilter.Reset(FDisplaySel);
    }
  }
  SetEnabled(FMax > FMin);
  UpdateKnob();
}

void TScrollerModel::SetMoveRange(double AMoveMin, double AMoveMax) {
  FMoveMin = Within(AMoveMin, FMin, FMax);
  // A movable range written backwards collapses to its start rather than turning inside out.
  FMoveMax = Within(AMoveMax, FMoveMin, FMax);
  // This clamps to FMin..FMax, not to the movable range, so a position outside the movable range
  // may stay there until something like SpringBack moves it.
  SetSelRange(FPosition, FPosition + FSelLength, true, 0);
  UpdateKnob();
}

// --- smoothing

bool TScrollerModel::StartSmoothing(double OldPos, double OldSel) {
  // Read again at each start, as the host's interval and factor may have changed since the time
  // was set.
  RecomputeSmoothTicks();
  FDisplayPos = OldPos;
  FPosFilter.Reset(OldPos);
  if (FSmoothingTime < 0) {
    FDisplaySel = OldSel;
    FSelFilter.Reset(OldSel);
  }
  int32_t s = Host.ClockSubscribe(TScrollerTick::Smooth);
  if (s == 0) {
    // No clock: the change lands at once.
    FDisplayPos = FDisplaySel = kAbsentValue;
    PlaceKnob();
    return false;
  }
  // A new subscription takes its first step at once; with an answer of 2 the next regular tick
  // does it.
  if (s == 1) SmoothTick(1);
  return true;
}

void TScrollerModel::SmoothTick(int32_t TickCount) {
  if (!Smoothing()) return;
  // Chosen so that one stage has 1 % of its distance left after FSmoothTicks / sqrt(2) ticks: 6.25
  // ticks give K of about 0.35. The lower bound of 1 keeps K from falling below 0.01 for very
  // short times.
  double k = std::pow(0.01, 1.0 / std::max(1.0, FSmoothTicks / std::sqrt(2.0)));
  double tol = Tolerance();
  int32_t n = std::clamp(TickCount, 0, kMaxTicksPerCall);
  bool posStill = false, selStill = false;
  for (int32_t i = 0; i < n; ++i) {
    posStill = FPosFilter.Step(FPosition, k, FDisplayPos);
    if (FDisplaySel != kAbsentValue) selStill = FSelFilter.Step(FSelLength, k, FDisplaySel);
  }
  // A filter at its fixed point is done even where the value's spacing exceeds the tolerance.
  bool posDone = posStill || std::fabs(FDisplayPos - FPosition) < tol;
  bool selDone = FDisplaySel == kAbsentValue || selStill || std::fabs(FDisplaySel - FSelLength) < tol;
  if (posDone && selDone)
    StopSmoothing(false);
  else
    PlaceKnob();
  // One report per call however many steps were made, and after StopSmoothing, so a handler sees
  // the final state.
  Host.Changed();
}

void TScrollerModel::StopSmoothing(bool Notify) {
  if (!Smoothing()) return;
  Host.ClockUnsubscribe(TScrollerTick::Smooth);
  double tol = Tolerance();
  // Has to be worked out before the display values are cleared.
  bool reached = std::fabs(FDisplayPos - FPosition) < tol &&
                 (FDisplaySel == kAbsentValue || std::fabs(FDisplaySel - FSelLength) < tol);
  FDisplayPos = FDisplaySel = kAbsentValue;
  PlaceKnob();
  if (Notify && !reached) Host.Changed();
}

// --- inertia

void TScrollerModel::SampleInertia() {
  uint32_t now = Host.NowMs();
  if (!FHasSample) {
    FHasSample = true;
    FPrevSampleVal = FSampleVal = FPosition;
    FPrevSampleTime = FSampleTime = now;
    return;
  }
  // The unsigned difference survives the wrap of NowMs: from 0xFFFFFFF0 to 20 is 36 ms. Samples
  // are kept at least 24 ms apart, so Release measures over a useful span.
  if (static_cast<int32_t>(now - FSampleTime) > 23) {
    FPrevSampleVal = FSampleVal;
    FPrevSampleTime = FSampleTime;
    FSampleVal = FPosition;
    FSampleTime = now;
  }
}

// Distance the glide still covers: the velocity decays to 1 % per time constant, so its
// integral is v * T / ln(100). Stepping by that integral keeps the path independent of the
// clock's rate.
double TScrollerModel::GlideRemaining() const {
  double t = FInertiaTime;
  // Beyond the movable range the time constant is at most 250 ms, so overscroll dies out quickly.
  // InertiaTick applies the same cap.
  if (OutOfBounds()) t = std::min(t, 250.0);
  if (t < 1) return 0;
  return std::fabs(FVelocity) * t / kLn100;
}

void TScrollerModel::StopGlide(bool Spring) {
  if (!FGliding) return;
  // Cleared first, because SpringBack leads back here through SetPositionSel and must find no
  // glide.
  FGliding = false;
  FVelocity = 0;
  Host.ClockUnsubscribe(TScrollerTick::Inertia);
  FHasSample = false;
  if (Spring) SpringBack();
}

void TScrollerModel::InertiaTick(int32_t ElapsedMs) {
  if (!FGliding) return;
  if (FPosition != FGlideLast) FGlidePos = FPosition;  // moved from outside
  double t = FInertiaTime;
  if (OutOfBounds()) t = std::min(t, 250.0);
  if (t >= 1 && ElapsedMs > 0) {
    // With T = 1000 and a velocity of 1, a 100 ms tick leaves r = 0.63 and moves about 80 units;
    // the remaining velocity covers 137 more, together the 217 that GlideRemaining gave at the
    // start.
    double r = std::pow(0.01, ElapsedMs / t);
    FGlidePos += FVelocity * (1 - r) * t / kLn100;
    FVelocity *= r;
    SetPositionEx(FGlidePos, true, mfSmooth | mfKeepGlide);
    if (!FGliding) return;  // an OnChange handler stopped it
    // Rounding keeps the exact value; a clamp or a wrap moves the glide with the position.
    if (!(std::fabs(FGlidePos - FPosition) <= Tolerance())) FGlidePos = FPosition;
    FGlideLast = FPosition;
  }
  if (t < 1 || GlideRemaining() < Tolerance()) {
    StopInertia();
    SnapToPage();
  }
}

bool TScrollerModel::OutOfBounds() const {
  return (FOptions & nbElastic) && (FPosition < FMoveMin || FPosition > FMoveMax);
}

void TScrollerModel::SpringBack() {
  if (OutOfBounds())
    SetPositionEx(FPosition < FMoveMin ? FMoveMin : FMoveMax, true, mfSmooth);
}

void TScrollerModel::SnapToPage() {
  // A zero-width page (an empty panel) snaps nothing.
  if (!(FOptions & (nbPages | nbSnapToPage)) || !(FPageSize > 0)) return;
  // Position 14 with pages of 10 snaps to 10, and 25 to 20, as ties go to the even page. Release
  // calls this even when a glide has just begun; mfKeepGlide lets the glide go on from the snapped
  // place.
  SetPositionEx(RoundHalfEven(FPosition / FPageSize) * FPageSize, true, mfSmooth | mfKeepGlide);
}

void TScrollerModel::Release() {
  Host.Released();
  if (FInertiaTime == 0 || Host.FancyAnimations() < 1) {
    FHasSample = false;
    SpringBack();
  } else {
    double v = 0;
    if (FHasSample) {
      double span = static_cast<int32_t>(Host.NowMs() - FPrevSampleTime);
      double d = span - 50;
      // Movement older than about 50 ms counts for quickly less.
      double dd = d <= 0 ? d : ((0.1 * d + 1) * (0.1 * d + 1) - 1) * 10;
      // Up to 50 ms the divisor is the span itself. At 100 ms it is 400, so 80 units count as 0.2
      // per ms instead of 0.8: a pause before letting go nearly cancels the glide.
      if (span > 23) v = (FPosition - FPrevSampleVal) / (dd + 50);
    }
    FHasSample = false;
    if (v != 0 && std::isfinite(v)) {
      FVelocity = v;
      if (GlideRemaining() > Tolerance()) {
        FGlidePos = FGlideLast = FPosition;
        FGliding = true;
        int32_t s = Host.ClockSubscribe(TScrollerTick::Inertia);
        if (s == 0) {
          // No clock: the glide lands where it would end.
          FGliding = false;
          // GlideRemaining reads FVelocity, so the landing place is worked out before the velocity
          // is cleared.
          double to = FPosition + (v > 0 ? 1 : -1) * GlideRemaining();
          FVelocity = 0;
          SetPositionEx(to, true, mfKeepGlide);
          SpringBack();
        }
      } else {
        FVelocity = 0;
        SpringBack();
      }
    } else if (!FGliding) {
      // Without fresh movement a running glide is left alone; it springs back when it ends.
      SpringBack();
    }
  }
  SnapToPage();
}

double TScrollerModel::DisplayPosition() const {
  double v = Smoothing() ? Within(FDisplayPos, FMin, FMax) : FPosition;
  if (FOptions & nbElastic) {
    // Overscroll shows at half speed at first and never more than pi/16 of the room.
    if (v < FMoveMin) {
      double d = FMoveMin - FMin;
      // With a room of 300, an overscroll of 100 shows as about 35.
      if (d > 0) v = FMoveMin - 0.125 * d * std::atan(4 * (FMoveMin - v) / d);
    } else if (v > FMoveMax) {
      double d = FMax - FMoveMax;
      if (d > 0) v = FMoveMax + 0.125 * d * std::atan(4 * (v - FMoveMax) / d);
    }
  }
  return v;
}

double TScrollerModel::DisplaySelLength() const {
  return FDisplaySel != kAbsentValue ? Within(FDisplaySel, 0, FMax - FMin) : FSelLength;
}

// --- geometry

int32_t TScrollerModel::PageCount() const {
  if (!(FPageSize > 0)) return 1;
  // FMax is the position of the last page, so 100 with pages of 10 makes 11 pages.
  double n = RoundHalfEven(FMax / FPageSize) + 1;
  return static_cast<int32_t>(Within(n, 1, 1 << 20));
}

void TScrollerModel::LayoutParts(int32_t Length, int32_t Thickness, bool ArrowsExist,
                                 bool KnobBorderless) {
  int32_t lw = LW();
  Length = std::max(0, Length);
  Thickness = std::max(0, Thickness);
  int32_t pages = (FOptions & nbPages) ? PageCount() : 0;
  if (FOptions & nbPages) {
    FPageWidth = Thickness;
    FArrowsWidth = static_cast<int32_t>(
        Within((static_cast<double>(Length) - static_cast<double>(pages) * Thickness) / 2, -1e9, 1e9));
  }
  // The two arrows share one line width: a length of 49 with a line of 1 gives 25 each, and 25 +
  // 25 - 1 = 49.
  if (FOptions & nbArrowsOnly) FArrowsWidth = (Length + lw) / 2;
  FTrackStart = lw;
  // Worked out only here, so a change of FEnabled or of the options shows in it after the next
  // LayoutParts.
  FArrowsVisible = ArrowsExist && FEnabled && !(FOptions & nbHideArrows) &&
                   ((FOptions & nbCanSelect) || Length >= 2 * FArrowsWidth - lw);
  int32_t inner = KnobBorderless ? lw : 0;
  if (FArrowsVisible) FTrackStart = FArrowsWidth + inner;
  if (FOptions & nbPages) {
    double len = static_cast<double>(pages) * Thickness - 2.0 * (FArrowsVisible ? inner : 0);
    FTrackLen = static_cast<int32_t>(Within(len, 0, 1e9));
  } else {
    FTrackLen = Length - 2 * FTrackStart;
  }
  UpdateKnob();
}

void TScrollerModel::UpdateKnob() {
  int32_t lw = LW();
  int32_t r = FTrackLen + 2 * lw;
  // A selection knob gets its length from PlaceKnob, and with no extra the whole track maps to the
  // movable range.
  if (FOptions & nbCanSelect) {
    FKnobExtra = 0;
    FKnobVisible = true;
    PlaceKnob();
    return;
  }
  int32_t l, m;
  if (FOptions & nbPages) {
    l = FPageWidth;
    m = 0;
  } else {
    // The default knob takes one share of the track per whole value: a range of 3 on 200 pixels
    // gives 200 / 4 = 50. With nb1To1KnobWidth one pixel of travel stands for one unit, so a range
    // of 150 leaves 50.
    double range = FMoveMax - FMoveMin;
    if (FOptions & nb1To1KnobWidth)
      l = static_cast<int32_t>(Within(r - RoundHalfEven(range), -1e9, 1e9));
    else
      l = range + 1 > 0 ? static_cast<int32_t>(Within(RoundHalfEven(r / (range + 1)), -1e9, 1e9)) : r;
    m = (FOptions & nbReversed)
            ? 0
            : std::max(ScaleI(11), std::min(ScaleI(22), RoundEven(2.0 / 3.0 * r)));
    if (FOptions & nbShowNumber) {
      double big = RoundHalfEven(std::max(std::fabs(FMin), std::fabs(FMax)));
      // The bound stays below the int64_t maximum, which keeps the cast defined.
      int64_t n = static_cast<int64_t>(Within(big, 0, 9e18));
      l = std::max(l, ScaleI(static_cast<float>(Host.NumberTextWidth(n) + 16)));
    } else {
      l = std::max(l, m);
    }
    Host.SetKnobWidth(l);
    // Capped after the host's turn, so a width set by the host cannot exceed the track either.
    l = std::min(l, r);
    if ((FOptions & nbSnapKnobWidth) && FSnapStyle) {
      int32_t s = std::max(1, ScaleI(3));
      // The outer length is cut to a multiple of the step: l = 32 with a line of 1 and a step of 3
      // gives 34, then 33, so l = 31.
      l = ((l + 2 * lw) / s) * s - 2 * lw;
    }
  }
  FKnobExtra = l - 2 * lw;
  FKnobLen = l;
  FKnobVisible = FEnabled && m < FTrackLen;
  PlaceKnob();
  // Applies the current limits and rounding to the position; if it stays the same, this only
  // places the knob again.
  SetPositionEx(FPosition, true, mfSmooth);
}

int32_t TScrollerModel::PosToPixel(double V) const {
  if (!(FMoveMax > FMoveMin)) return FTrackStart;
  // The knob travels over the track less its own length: with a start of 1, a track of 101 and an
  // extra of 21, value 50 of 0..100 lies at 1 + 40 = 41.
  double px = static_cast<double>(FTrackLen - FKnobExtra) / (FMoveMax - FMoveMin) * (V - FMoveMin);
  return static_cast<int32_t>(Within(FTrackStart + RoundHalfEven(px), -1e9, 1e9));
}

double TScrollerModel::PixelToPos(int32_t X) const {
  // A knob that fills the track leaves no pixels to move over.
  double den = static_cast<double>(FTrackLen) - FKnobExtra;
  if (!(den > 0)) return FMoveMin;
  // Not clamped: a pixel beyond the track gives a value beyond the movable range, which the
  // setters then limit.
  return (static_cast<double>(X) - FTrackStart) * (FMoveMax - FMoveMin) / den + FMoveMin;
}

void TScrollerModel::PlaceKnob() {
  int32_t lw = LW();
  double shown = Smoothing() ? Within(FDisplayPos, FMin, FMax) : FPosition;
  // Overscroll leaves the knob at the end of its track; only DisplayPosition shows it.
  double v = Within(shown, FMoveMin, FMoveMax);
  int32_t start;
  if (!(FOptions & nbCanSelect)) {
    start = PosToPixel(v) - lw;
  } else {
    // Keeps room for the smallest selection knob, three line widths inside its borders, at the far
    // end of the track.
    int32_t s0 = std::min(PosToPixel(v), FTrackStart + FTrackLen - 3 * lw);
    start = s0 - lw;
    double end = std::min(v + DisplaySelLength(), FMoveMax);
    FKnobLen = std::max(3 * lw, PosToPixel(end) - s0) + 2 * lw;
  }
  FKnobPos = start + lw - FTrackStart;
  Host.KnobMoved();
}

int32_t TScrollerModel::KnobMouseReach() const {
  if (!(FOptions & nbCanSelect)) return 0;
  return Host.TouchInput() ? ScaleI(24) : ScaleI(2);
}

int32_t TScrollerModel::KnobSide(int32_t X) const {
  if (X < KnobStart()) return -1;
  if (X >= KnobStart() + FKnobLen) return 1;
  return 0;
}

int32_t TScrollerModel::KnobZone(int32_t Offset) const {
  if (!(FOptions & nbCanSelect)) return 0;
  // At most a third of the knob, so a middle part remains for moving it: a length of 12 gives end
  // zones of 4 pixels when the scaled limit is larger.
  int32_t e = std::min(std::max(1, FKnobLen / 3), Host.TouchInput() ? ScaleI(24) : ScaleI(7));
  if (Offset < e) return 1;
  if (Offset >= FKnobLen - e) return 2;
  return 0;
}

// --- interaction

void TScrollerModel::GrabKnob(int32_t Offset, bool Ctrl) {
  FPressOnTrack = false;
  // DragTo adds FGrabOffset to the mouse pixel. Mouse minus Offset is KnobStart, and one line
  // width more is the pixel of the shown value, so a grab without movement leaves the knob in
  // place.
  if ((FOptions & nbSlideKnob) && !Ctrl)
    FGrabOffset = LW() - Offset;  // the grab point stays under the mouse
  else
    FGrabOffset = -FKnobExtra / 2;  // the knob's centre jumps to the mouse
}

void TScrollerModel::GrabTrack(int32_t X, bool Ctrl) {
  FPressOnTrack = true;
  if ((FOptions & nbSlideKnobOnly) && !Ctrl)
    FGrabOffset = PosToPixel(Within(FPosition, FMoveMin, FMoveMax)) - X;
  else
    FGrabOffset = -FKnobExtra / 2;
}

void TScrollerModel::BeginDrag(int32_t Mode, int32_t X, int32_t Zone) {
  (void)Zone;
  // A mode of 0 or more also turns off wrap-around through EndlessNow until EndDrag.
  FDragMode = Mode;
  FRevLastX = X;
  FRevCarry = 0;
  switch (Mode) {
    case 2:
      FRelCross = 0;
      FDragRef = FPosition;
      if (!FLinked) {
        FDragSel = FSelLength;
        FDragRef += FSelLength / 2;
      } else {
        FLinked->FDragRef = FLinked->FPosition;
      }
      break;
    case 3: FDragRef = PixelToPos(X); break;
    case 4: FDragRef = FPosition + FSelLength; break;  // the start moves, the end stays
    case 5: FDragRef = FPosition; break;
    default: break;
  }
}

void TScrollerModel::DragTo(int32_t X) {
  if (FDragMode != 1) return;
  double target;
  if (FOptions & nbReversed) {
    // The value moves against the mouse by whole pixels; what rounding drops is carried.
    target = FPosition + FRevCarry - static_cast<double>(X - FRevLastX);
    FRevLastX = X;
  } else {
    target = PixelToPos(X + FGrabOffset);
  }
  SetPositionEx(target, true, mfSmooth | mfTrack);
  if (FOptions & nbReversed) {
    double carry = target - FPosition;
    // A difference of 1 or more comes from a limit, not from rounding; dropping it lets the value
    // respond at once when the mouse turns back.
    FRevCarry = std::fabs(carry) < 1 ? carry : 0;
  }
}

void TScrollerModel::RelativeDrag(int32_t Along, int32_t Cross, bool Ctrl, bool Vertical) {
  if (FDragMode != 2) return;
  if (FLinked) {
    FLinked->FDragRef -= Cross * static_cast<double>(FLinked->FMoveSpeed);
    FLinked->SetPositionEx(FLinked->FDragRef, true, mfSmooth | mfTrack);
  }
  if (!FLinked && (FOptions & nbCanSelect)) {
    FRelCross += Vertical ? Cross : -Cross;
    // Cross movement scales the length held at the start of the drag: 100 pixels at a speed of
    // 0.01 double it, and moving back restores it.
    double h = std::max(FDragSel * std::pow(2.0, FRelCross * static_cast<double>(FMoveSpeed)), FSelMin) / 2;
    // Half the range at most, so that FMin + h never passes FMax - h in the clamp of the centre.
    h = std::min(h, (FMax - FMin) / 2);
    if (!Ctrl) {
      FDragRef -= Along * std::min(h, (FMax - FMin) / 4) * FMoveSpeed;
      FDragRef = Within(FDragRef, FMin - h, FMax + h);
    }
    double centre = Within(FDragRef, FMin + h, FMax - h);
    SetSelRange(centre - h, centre + h, true, FSmoothingTime < 0 ? mfSmooth : 0);
  } else {
    // The reference is not clamped, so it keeps fractions that nbInteger rounds away, and movement
    // past an end must be undone before the position leaves that end.
    FDragRef -= Along * static_cast<double>(FMoveSpeed);
    SetPositionEx(FDragRef, true, mfSmooth | mfTrack);
  }
}

void TScrollerModel::SelectTo(int32_t X) {
  double v = PixelToPos(X);
  switch (FDragMode) {
    case 3: SetSelRange(FDragRef, v, true, mfSmooth); break;
    // Keeping the minimum here holds the fixed end still. With the end at 60, a minimum of 10 and
    // the mouse at 58 this gives 50..60, where SetSelRange alone would centre it to 54..64.
    case 4: SetSelRange(std::min(v, FDragRef - FSelMin), FDragRef, true, mfSmooth); break;
    case 5: SetSelRange(FDragRef, std::max(v, FDragRef + FSelMin), true, mfSmooth); break;
    default: break;
  }
}

void TScrollerModel::EndDrag() {
  if (FDragMode < 0) return;
  if (FDragMode == 2 && FLinked) FLinked->Release();
  // The mode is reset before Release, so its callbacks find no drag in progress.
  FDragMode = -1;
  FPressOnTrack = false;
  if (FOptions & nbUpdateOnChange) Host.RepaintNow();
  Release();
}

void TScrollerModel::ArrowStep(int32_t Dir) {
  double step = Dir * std::fabs(FLineSize);
  if (FOptions & nbReversed) step = -step;
  SetPositionEx(FPosition + step, true, mfSmooth);
}

void TScrollerModel::Key(TScrollKey K) {
  double v = FPosition;
  switch (K) {
    case TScrollKey::PageUp: v = FPosition - FPageSize; break;
    case TScrollKey::PageDown: v = FPosition + FPageSize; break;
    case TScrollKey::End: v = FMax; break;
    case TScrollKey::Home: v = FMin; break;
    case TScrollKey::Left: v = FPosition - std::fabs(FLineSize); break;
    case TScrollKey::Right: v = FPosition + std::fabs(FLineSize); break;
    case TScrollKey::Insert: v = (FMin + FMax) / 2; break;
  }
  // The targets above are raw; ClampPosition brings them into range.
  SetPositionEx(v, true, mfSmooth);
}

int32_t TScrollerModel::Wheel(int32_t Delta, int32_t WheelLines, bool Horizontal) {
  bool byNotch = (FOptions & nbPages) || FLineSize >= FMax / 16 || FLineSize < 0;
  double s, size = std::fabs(FLineSize);
  if (byNotch || WheelLines < 0) {
    // High-resolution wheels send many messages below a notch: step once per 120 units.
    if ((FWheelAcc > 0 && Delta < 0) || (FWheelAcc < 0 && Delta > 0)) FWheelAcc = 0;
    int64_t acc = static_cast<int64_t>(FWheelAcc) + Delta;
    int64_t steps = acc / 120;
    // Division truncates towards zero, so the rest keeps its direction: three messages of 50 make
    // one step and leave 30.
    FWheelAcc = static_cast<int32_t>(acc - steps * 120);
    s = static_cast<double>(steps);
    // "One screen at a time" turns a page per notch.
    if (!byNotch && FPageSize > 0) size = FPageSize;
  } else {
    FWheelAcc = 0;
    // Fractions of a notch scroll at once: 30 units at 3 lines a notch are 0.75 lines.
    s = static_cast<double>(Delta) * WheelLines / 120.0;
  }
  if (Horizontal) s = -s;
  if (s == 0) return 0;
  // Counts from the target, not from the displayed value, so quick notches add up while smoothing
  // still runs.
  SetPositionEx(FPosition - s * size, true, mfSmooth);
  return s > 0 ? 1 : -1;
}

}  // namespace rz
