// The vector panel's interactive gestures: the gesture-notify message releases both bars, then
// the quick control's handling applies the open-menu rule and sets the window's gesture
// configuration from the touch manager; a pan gesture moves the
// content through the bars, so their smoothing, elasticity and inertia apply as to a
// middle-button pan; the bars' inertia, not the platform's, follows the fingers' release.
#include <windows.h>

#include "controls/panel/CommonQuickControls2.h"

namespace rz {

void TCustomVectorPanel::GestureNotify(TMessage& Message) {
  (void)Message;
  // A gesture starts: whatever drags a bar ends now (a glide or the spring-back follows).
  for (auto* b : FBar)
    if (b) b->Release();
}

bool TCustomVectorPanel::Gesture(TMessage& Message) {
  TGestureInfo g;
  if (!ReadGesture(this, Message, g)) return false;
  TDestroyGuard alive(this);
  const bool handled = DoGesture(g);
  if (!alive.Alive()) return true;
  if (!handled) return false;  // the platform's handling closes the record
  CloseGesture(Message);
  Message.Result = 0;
  return true;
}

bool TCustomVectorPanel::DoGesture(const TGestureInfo& Info) {
  if (Info.Id != gidPan) return false;
  if (Info.Begins()) {
    StopInertia();
    FTouchPan.Begin(Info.Location, FPos[kH], FPos[kV]);
    return true;
  }
  int32_t h = 0, v = 0;
  if (FTouchPan.Target(Info.Location, h, v)) {
    if (CanScroll(kH)) ScrollTo(kH, h, mfSmooth | mfTrack);
    if (CanScroll(kV)) ScrollTo(kV, v, mfSmooth | mfTrack);
  }
  // The fingers left at the end, or when the platform's own inertia begins: the bars' glide
  // (or spring-back) takes over from there and the platform's inertia moves nothing.
  if ((Info.Ends() || (Info.Flags & gfInertia)) && FTouchPan.Active) {
    FTouchPan.End();
    for (int a = 0; a < 2; ++a)
      if (CanScroll(a)) Scroller(a)->Release();
  }
  return true;
}

}  // namespace rz
