#include "classlib/Touch.h"

#include "classlib/TypInfo.h"

namespace rz {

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
