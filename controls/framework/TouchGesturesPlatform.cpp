// Where there is no Windows: no gesture messages.
#ifndef _WIN32
#include "controls/framework/TouchGestures.h"

namespace rz {

namespace {
const TGestureSource kNone{};
const TGestureSource* gSource = &kNone;
}  // namespace

const TGestureSource& GestureSource() { return *gSource; }
void SetGestureSource(const TGestureSource* Source) { gSource = Source ? Source : &kNone; }
void ConfigureGestures(TWinControl*) {}
bool GestureNotifyAllowed(TWinControl*) { return true; }
bool ReadGesture(TWinControl*, const TMessage&, TGestureInfo&) { return false; }
void CloseGesture(const TMessage&) {}

}  // namespace rz
#endif
