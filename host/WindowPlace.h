// Where a window saved in a project comes back: where it was, unless the user could not reach
// it there (its title bar off the desktop, as after a monitor was removed or a file was edited).
// Portable.
#pragma once

#include "platform/Geometry.h"

namespace rz {

// Band at the top of a window that must lie on the desktop for the window to be dragged.
constexpr int32_t kGrabHeight = 24, kGrabWidth = 48;

// Window moved by whole offsets into Work when its top band is out of reach; unchanged otherwise.
// A window larger than Work keeps its top-left corner at Work's.
TRect PlaceOnDesktop(const TRect& Window, const TRect& Work);

}  // namespace rz
