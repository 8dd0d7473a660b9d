// The touch manager's settings of a control, as plain published properties (a resource writes
// them as Touch.InteractiveGestures = [igZoom, igPan]). The touch engine of the toolkit reads
// them; nothing here talks to the platform.
#pragma once

#include <cstdint>

#include "classlib/Classes.h"

namespace rz {

using TInteractiveGestures = uint8_t;  // igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap
constexpr TInteractiveGestures igZoom = 1, igPan = 2, igRotate = 4, igTwoFingerTap = 8,
                               igPressAndTap = 16;
using TInteractiveGestureOptions = uint16_t;
constexpr TInteractiveGestureOptions igoPanSingleFingerHorizontal = 1,
                                     igoPanSingleFingerVertical = 2, igoPanInertia = 4,
                                     igoPanGutter = 8, igoParentPassthrough = 16;
using TTabletOptions = uint16_t;
constexpr TTabletOptions toPressAndHold = 1, toPenTapFeedback = 2, toPenBarrelFeedback = 4,
                         toTouchUIForceOn = 8, toTouchUIForceOff = 16,
                         toTouchSwitch = 32, toFlicks = 64, toSmoothScrolling = 128,
                         toFlickFallbackKeys = 256;

// The answer to the platform's tablet query of a window (WM_TABLET_QUERYSYSTEMGESTURESTATUS,
// the TABLET_* bits): press-and-hold, pen feedback, the touch switch, flicks and the flick
// fallback keys are disabled unless the options hold them; touch UI forced on or off and smooth
// scrolling as the options say.
uint32_t TabletQueryAnswer(TTabletOptions Options);

class TTouchManager : public TPersistent {
  RZ_DECLARE_CLASS(TTouchManager)
 public:
  TInteractiveGestures InteractiveGestures() const { return FGestures; }
  void SetInteractiveGestures(TInteractiveGestures V) { FGestures = V; }
  TInteractiveGestureOptions InteractiveGestureOptions() const { return FGestureOptions; }
  void SetInteractiveGestureOptions(TInteractiveGestureOptions V) { FGestureOptions = V; }
  TTabletOptions TabletOptions() const { return FTabletOptions; }
  void SetTabletOptions(TTabletOptions V) { FTabletOptions = V; FParentTabletOptions = false; }
  bool ParentTabletOptions() const { return FParentTabletOptions; }
  void SetParentTabletOptions(bool V) { FParentTabletOptions = V; }
  void Assign(const TPersistent* Source) override;

 private:
  TInteractiveGestures FGestures = 0;
  TInteractiveGestureOptions FGestureOptions = igoParentPassthrough;
  TTabletOptions FTabletOptions = toPressAndHold;
  bool FParentTabletOptions = true;
};

}  // namespace rz
