/*
 * Translates between the platform's packed gesture data and the framework's own records, without
 * calling the platform or keeping state. DecodeGesture turns one gesture's raw fields into a
 * TGestureInfo, while GestureConfigFor and GesturesPassThrough turn a touch manager's settings
 * into what is asked for its window. The id decides which fields are filled; the others keep their
 * defaults.
 */
#include "controls/framework/TouchGestures.h"

namespace rz {

namespace {

// The platform's GC_* bits.
constexpr uint32_t gcAll = 1;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t gcPanSingleVertical = 2, gcPanSingleHorizontal = 4, gcPanGutter = 8, gcPanInertia = 0x10;

// The int16_t casts keep the sign, since offsets can point left or up: 0xFFF60014 gives X 20 and Y
// -10.
TPoint PointOf(uint32_t Packed) {
  return TPoint{static_cast<int16_t>(Packed & 0xFFFF), static_cast<int16_t>(Packed >> 16)};
}

}  // namespace

TGestureInfo DecodeGesture(uint32_t Id, uint32_t Flags, int32_t X, int32_t Y, uint64_t Arguments,
                           uint32_t Sequence) {
  TGestureInfo g;
  g.Id = Id;
  g.Flags = Flags;
  g.Location = TPoint{X, Y};
  g.Sequence = Sequence;
  const auto low = static_cast<uint32_t>(Arguments & 0xFFFFFFFFu);
  switch (Id) {
    case gidZoom:
    case gidTwoFingerTap:
      g.Distance = low;
      break;
    case gidPan:
      g.Distance = low;
      // The upper half is taken as a vector only under gfInertia; otherwise Vector stays at its
      // default.
      if (Flags & gfInertia) g.Vector = PointOf(static_cast<uint32_t>(Arguments >> 32));
      break;
    // So 0 gives -2 pi, 65535 gives 2 pi, and 32768 lands just above zero.
    case gidRotate:
      // The platform packs the angle into 16 bits over -2 pi .. 2 pi.
      g.Angle = (static_cast<double>(low & 0xFFFF) / 65535.0) * 4.0 * kPi - 2.0 * kPi;
      break;
    case gidPressAndTap:
      g.Vector = PointOf(low);
      break;
    default:
      break;
  }
  return g;
}

std::array<TGestureConfig, 5> GestureConfigFor(TInteractiveGestures Gestures, TInteractiveGestureOptions Options) {
  auto plain = [Gestures](uint32_t Id, TInteractiveGestures Flag) {
    return (Gestures & Flag) ? TGestureConfig{Id, gcAll, 0} : TGestureConfig{Id, 0, gcAll};
  };
  TGestureConfig pan{gidPan, 0, gcAll};
  if (Gestures & igPan) {
    const uint32_t chosen = ((Options & igoPanSingleFingerVertical) ? gcPanSingleVertical : 0) |
                            ((Options & igoPanSingleFingerHorizontal) ? gcPanSingleHorizontal : 0) |
                            ((Options & igoPanGutter) ? gcPanGutter : 0) |
                            ((Options & igoPanInertia) ? gcPanInertia : 0);
    const uint32_t all = gcPanSingleVertical | gcPanSingleHorizontal | gcPanGutter | gcPanInertia;
    // Each pan option lands in exactly one of the two masks. With vertical and inertia chosen,
    // Want is 1 | 0x12 = 0x13 and Block is 0x0C.
    pan = TGestureConfig{gidPan, gcAll | chosen, all & ~chosen};
  }
  return {plain(gidZoom, igZoom), pan, plain(gidRotate, igRotate), plain(gidTwoFingerTap, igTwoFingerTap),
          plain(gidPressAndTap, igPressAndTap)};
}

bool GesturesPassThrough(TInteractiveGestures Gestures, TInteractiveGestureOptions Options) {
  return Gestures == 0 && (Options & igoParentPassthrough) != 0;
}

}  // namespace rz
