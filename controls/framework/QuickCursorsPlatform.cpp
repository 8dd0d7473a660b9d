// Where there is no Windows: 32-pixel cursors that are rendered but never installed.
#ifndef _WIN32
#include "controls/framework/QuickCursors.h"

namespace rz {

namespace {
class TNoCursors final : public TCursorPlatform {
 public:
  void CursorSize(int32_t& W, int32_t& H) override { W = H = 32; }
  bool CursorShadow() override { return false; }
  void* Create(const TCursorPicture&) override { return nullptr; }
  void Install(int32_t, void*) override {}
};
}  // namespace

TCursorPlatform& PlatformCursorDefault() {
  static TNoCursors p;
  return p;
}

}  // namespace rz
#endif
