// The metrics' platform where there is no Windows: a 96 PPI screen on a 1080-pixel desktop,
// density-aware, without monitor query or settings store.
#ifndef _WIN32
#include "controls/framework/QuickDispMetrics.h"

namespace rz {

namespace {
class TNeutralDispPlatform final : public TDispPlatform {
 public:
  int32_t SystemPPI() override { return 96; }
  int32_t DesktopHeight() override { return 1080; }
  bool ProcessDpiAware() override { return true; }
  bool RawMonitorPPI(int32_t&, int32_t&) override { return false; }
  std::optional<std::u16string> ReadSetting(const std::u16string&) override { return std::nullopt; }
};
}  // namespace

TDispPlatform& PlatformDispDefault() {
  static TNeutralDispPlatform p;
  return p;
}

}  // namespace rz
#endif
