#include "controls/panel/VectorPanelTouch.h"

#include <algorithm>
#include <climits>

namespace rz {

namespace {
// Kept in range for any points the platform reports.
int32_t Held(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }
}  // namespace

void TTouchPan::Begin(TPoint Client, int32_t HPos, int32_t VPos) {
  Active = true;
  Anchor = TPoint{Held(int64_t{Client.X} + HPos), Held(int64_t{Client.Y} + VPos)};
}

bool TTouchPan::Target(TPoint Client, int32_t& H, int32_t& V) const {
  if (!Active) return false;
  H = Held(int64_t{Anchor.X} - Client.X);
  V = Held(int64_t{Anchor.Y} - Client.Y);
  return true;
}

}  // namespace rz
