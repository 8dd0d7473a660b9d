// Where there is no Windows: no pointer to hide or move, so relative drags do not start.
#ifndef _WIN32
#include "controls/framework/CommonQuickControls.h"

namespace rz {

namespace {
class TNoPointer final : public TDragPlatform {
 public:
  bool LogicalToPhysical(TComponent*, TPoint&) override { return false; }
  bool ShowPointer(bool) override { return false; }
  bool GetPointer(TPoint&) override { return false; }
  bool SetPointer(TPoint) override { return false; }
  bool MonitorBounds(TPoint, TRect&) override { return false; }
  bool PointerClip(TRect&) override { return false; }
};
}  // namespace

TDragPlatform& PlatformDragDefault() {
  static TNoPointer p;
  return p;
}

}  // namespace rz
#endif
