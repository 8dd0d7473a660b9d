// Relative dragging on Windows: the pointer hidden with ShowCursor, read and moved in physical
// coordinates when the platform offers them (looked up at run time), monitors and the pointer
// clip rectangle.
#include <windows.h>

#include "classlib/Controls.h"
#include "controls/framework/CommonQuickControls.h"

namespace rz {

namespace {

using TPointCall = BOOL(WINAPI*)(POINT*);
using TSetPointCall = BOOL(WINAPI*)(int, int);
using TWindowPointCall = BOOL(WINAPI*)(HWND, POINT*);

struct TPointerApi {
  TPointCall GetPhysical = nullptr;
  TSetPointCall SetPhysical = nullptr;
  TWindowPointCall ToPhysical = nullptr;
  TPointerApi() {
    HMODULE u = GetModuleHandleW(L"user32.dll");
    auto get = [u](const char* N) { return u ? reinterpret_cast<void*>(GetProcAddress(u, N)) : nullptr; };
    GetPhysical = reinterpret_cast<TPointCall>(get("GetPhysicalCursorPos"));
    SetPhysical = reinterpret_cast<TSetPointCall>(get("SetPhysicalCursorPos"));
    ToPhysical = reinterpret_cast<TWindowPointCall>(get("LogicalToPhysicalPointForPerMonitorDPI"));
    if (!ToPhysical) ToPhysical = reinterpret_cast<TWindowPointCall>(get("LogicalToPhysicalPoint"));
  }
};
const TPointerApi& Api() {
  static TPointerApi a;
  return a;
}

// The window a control's coordinates belong to: its top-level window.
HWND TopWindow(TComponent* C) {
  auto* c = dynamic_cast<TControl*>(C);
  TWinControl* w = c ? dynamic_cast<TWinControl*>(c) : nullptr;
  if (!w && c) w = c->Parent();
  if (!w || !w->HandleAllocated()) return nullptr;
  HWND h = w->HandleValue();
  HWND root = GetAncestor(h, GA_ROOT);
  return root ? root : h;
}

class TWinDragPlatform final : public TDragPlatform {
 public:
  bool LogicalToPhysical(TComponent* Control, TPoint& P) override {
    HWND w = TopWindow(Control);
    if (!w || !Api().ToPhysical) return false;
    POINT pt{P.X, P.Y};
    if (!Api().ToPhysical(w, &pt)) return false;
    P = TPoint{pt.x, pt.y};
    return true;
  }
  bool ShowPointer(bool Show) override {
    ShowCursor(Show ? TRUE : FALSE);
    return true;
  }
  bool GetPointer(TPoint& P) override {
    POINT pt;
    const BOOL ok = Api().GetPhysical ? Api().GetPhysical(&pt) : GetCursorPos(&pt);
    if (!ok) return false;
    P = TPoint{pt.x, pt.y};
    return true;
  }
  bool SetPointer(TPoint P) override {
    return (Api().SetPhysical ? Api().SetPhysical(P.X, P.Y) : SetCursorPos(P.X, P.Y)) != FALSE;
  }
  bool MonitorBounds(TPoint P, TRect& R) override {
    HMONITOR m = MonitorFromPoint(POINT{P.X, P.Y}, MONITOR_DEFAULTTONULL);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!m || !GetMonitorInfoW(m, &mi)) return false;
    R = TRect{mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
    return true;
  }
  bool PointerClip(TRect& R) override {
    RECT r;
    if (!GetClipCursor(&r)) return false;
    R = TRect{r.left, r.top, r.right, r.bottom};
    return true;
  }
};

}  // namespace

TDragPlatform& PlatformDragDefault() {
  static TWinDragPlatform p;
  return p;
}

}  // namespace rz
