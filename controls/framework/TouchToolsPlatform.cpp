// Where there is no Windows: no raw touch messages and no controls to find.
#ifndef _WIN32
#include "controls/framework/TouchTools.h"

namespace rz {

namespace {
class TNoTouchTarget final : public ITouchTarget {
 public:
  TComponent* TouchControlAt(TPoint) override { return nullptr; }
  TPoint PhysicalToLogical(TComponent*, TPoint P) override { return P; }
  TPoint ScreenToClient(TComponent*, TPoint P) override { return P; }
  void DoTouch(TComponent*) override {}
};
}  // namespace

ITouchTarget& PlatformTouchTarget() {
  static TNoTouchTarget t;
  return t;
}

void ProcessTouch(TComponent*, TMessage&) {}
bool TouchFunctionsPresent() { return false; }

}  // namespace rz
#endif
