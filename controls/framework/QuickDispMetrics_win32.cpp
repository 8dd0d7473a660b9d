// The metrics' platform on Windows: the screen's logical density, the virtual desktop, the
// shell's per-monitor density query (looked up at run time, absent before Windows 8.1) and the
// shared settings key under the current user, read only.
#include <windows.h>

#include "controls/framework/QuickDispMetrics.h"
#include "platform/Registry.h"

namespace rz {

namespace {

using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using TIsProcessDPIAware = BOOL(WINAPI*)();

BOOL CALLBACK FirstMonitor(HMONITOR M, HDC, LPRECT, LPARAM Data) {
  *reinterpret_cast<HMONITOR*>(Data) = M;
  return FALSE;  // the first one is enough
}

class TWinDispPlatform final : public TDispPlatform {
 public:
  int32_t SystemPPI() override {
    HDC dc = GetDC(nullptr);
    const int v = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return v > 0 ? v : 96;
  }
  int32_t DesktopHeight() override {
    const int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return h > 0 ? h : GetSystemMetrics(SM_CYSCREEN);
  }
  bool ProcessDpiAware() override {
    auto f = reinterpret_cast<TIsProcessDPIAware>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "IsProcessDPIAware")));
    return !f || f() != FALSE;
  }
  bool RawMonitorPPI(int32_t& X, int32_t& Y) override {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore) return false;
    bool ok = false;
    auto f = reinterpret_cast<TGetDpiForMonitor>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    HMONITOR m = nullptr;
    if (f) EnumDisplayMonitors(nullptr, nullptr, FirstMonitor, reinterpret_cast<LPARAM>(&m));
    UINT x = 0, y = 0;
    if (f && m && f(m, 2 /* MDT_RAW_DPI */, &x, &y) == S_OK) {
      X = int32_t(x), Y = int32_t(y);
      ok = true;
    }
    FreeLibrary(shcore);
    return ok;
  }
  std::optional<std::u16string> ReadSetting(const std::u16string& Name) override {
    std::u16string v = RegReadString(TRegRoot::CurrentUser, kSharedSettingsKey, Name);
    if (v.empty()) return std::nullopt;
    return v;
  }
};

}  // namespace

TDispPlatform& PlatformDispDefault() {
  static TWinDispPlatform p;
  return p;
}

}  // namespace rz
