/*
 * Publishes the touch settings as properties that resources can set, and translates the tablet
 * options into the bit mask Windows expects in reply to its gesture status query.
 */
#include "classlib/Touch.h"

#include "classlib/TypInfo.h"

namespace rz {

// Member names must stay in the bit order of the header's constants, since name i stands for bit
// i: toTouchSwitch is at index 5, hence 32. The defaults must match the field initialisers,
// because a value equal to its default is left out when written.
RZ_IMPLEMENT_CLASS(TTouchManager, TPersistent) {
  B.Set("InteractiveGestures", &TTouchManager::InteractiveGestures, &TTouchManager::SetInteractiveGestures,
        {"igZoom", "igPan", "igRotate", "igTwoFingerTap", "igPressAndTap"}).Default(0);
  B.Set("InteractiveGestureOptions", &TTouchManager::InteractiveGestureOptions,
        &TTouchManager::SetInteractiveGestureOptions,
        {"igoPanSingleFingerHorizontal", "igoPanSingleFingerVertical", "igoPanInertia", "igoPanGutter",
         "igoParentPassthrough"}).Default(igoParentPassthrough);
  B.Set("TabletOptions", &TTouchManager::TabletOptions, &TTouchManager::SetTabletOptions,
        {"toPressAndHold", "toPenTapFeedback", "toPenBarrelFeedback", "toTouchUIForceOn", "toTouchUIForceOff",
         "toTouchSwitch", "toFlicks", "toSmoothScrolling", "toFlickFallbackKeys"}).Default(toPressAndHold);
  B.Prop("ParentTabletOptions", &TTouchManager::ParentTabletOptions, &TTouchManager::SetParentTabletOptions).Default(1);
}

// The two bit layouts differ, so each option is mapped on its own, and options that permit a
// feature are inverted into "no" bits. toPressAndHold alone gives 0x118018: both pen feedbacks,
// the touch switch, flicks and fallback keys disabled.
uint32_t TabletQueryAnswer(TTabletOptions O) {
  // The platform's TABLET_* bits.
  constexpr uint32_t kNoPressAndHold = 0x1, kNoPenTapFeedback = 0x8, kNoPenBarrelFeedback = 0x10,
                     kTouchUIForceOn = 0x100, kTouchUIForceOff = 0x200, kNoTouchSwitch = 0x8000,
                     kNoFlicks = 0x10000, kSmoothScrolling = 0x80000, kNoFlickFallbackKeys = 0x100000;
  uint32_t r = 0;
  if (!(O & toPressAndHold)) r |= kNoPressAndHold;
  if (!(O & toPenTapFeedback)) r |= kNoPenTapFeedback;
  if (!(O & toPenBarrelFeedback)) r |= kNoPenBarrelFeedback;
  if (O & toTouchUIForceOn) r |= kTouchUIForceOn;
  if (O & toTouchUIForceOff) r |= kTouchUIForceOff;
  if (!(O & toTouchSwitch)) r |= kNoTouchSwitch;
  if (!(O & toFlicks)) r |= kNoFlicks;
  if (O & toSmoothScrolling) r |= kSmoothScrolling;
  if (!(O & toFlickFallbackKeys)) r |= kNoFlickFallbackKeys;
  return r;
}

// Copies the fields directly because SetTabletOptions would also clear the parent flag, which here
// must follow the source.
void TTouchManager::Assign(const TPersistent* Source) {
  if (auto* t = dynamic_cast<const TTouchManager*>(Source)) {
    FGestures = t->FGestures;
    FGestureOptions = t->FGestureOptions;
    FTabletOptions = t->FTabletOptions;
    FParentTabletOptions = t->FParentTabletOptions;
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace rz
