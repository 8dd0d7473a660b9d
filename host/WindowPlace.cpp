#include "host/WindowPlace.h"

#include <algorithm>

namespace rz {

TRect PlaceOnDesktop(const TRect& Window, const TRect& Work) {
  int64_t w = Window.Width(), h = Window.Height();
  // Reachable: the top band is inside the work area's height, and enough of its width shows.
  int64_t shown = std::min<int64_t>(Window.Right, Work.Right) - std::max<int64_t>(Window.Left, Work.Left);
  bool reachable = Window.Top >= Work.Top && int64_t{Window.Top} + kGrabHeight <= Work.Bottom &&
                   shown >= std::min<int64_t>(kGrabWidth, w);
  if (reachable) return Window;
  int64_t left = std::clamp<int64_t>(Window.Left, Work.Left, std::max<int64_t>(Work.Left, Work.Right - w));
  int64_t top = std::clamp<int64_t>(Window.Top, Work.Top, std::max<int64_t>(Work.Top, Work.Bottom - h));
  return Bounds(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(w),
                static_cast<int32_t>(h));
}

}  // namespace rz
