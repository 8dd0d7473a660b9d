// A touch pan of the vector panel's content: the content point under the finger when the pan
// began stays under the finger. Portable; the panel feeds it the gesture messages' points.
#pragma once

#include <cstdint>

#include "platform/Geometry.h"

namespace rz {

struct TTouchPan {
  bool Active = false;
  TPoint Anchor;  // content coordinates

  void Begin(TPoint Client, int32_t HPos, int32_t VPos);
  // The scroll offsets that put the anchor under Client; false when no pan began (an update
  // without its begin has no anchor and moves nothing).
  bool Target(TPoint Client, int32_t& H, int32_t& V) const;
  void End() { Active = false; }
};

}  // namespace rz
