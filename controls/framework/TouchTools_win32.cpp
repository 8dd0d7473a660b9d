// The touch engine's platform on Windows: the raw touch message read with GetTouchInputInfo and
// closed with CloseTouchInputHandle (both looked up in user32 at run time; Wine has them but
// they fail), physical to logical points, and the classlib's controls as targets.
#include <windows.h>

#include <vector>

#include "classlib/Controls.h"
#include "controls/framework/TouchTools.h"

namespace rz {

namespace {

using TGetTouchInputInfo = BOOL(WINAPI*)(HANDLE, UINT, void*, int);
using TCloseTouchInputHandle = BOOL(WINAPI*)(HANDLE);
using TPhysicalToLogical = BOOL(WINAPI*)(HWND, POINT*);

// Resolved once through Api(). Members may be null, and the touch functions are tested apart from
// the point conversion, which raw touch can do without.
struct TTouchApi {
  TGetTouchInputInfo GetInfo = nullptr;
  TCloseTouchInputHandle Close = nullptr;
  TPhysicalToLogical ToLogical = nullptr;
  TTouchApi() {
    HMODULE u = GetModuleHandleW(L"user32.dll");
    auto get = [u](const char* N) { return u ? reinterpret_cast<void*>(GetProcAddress(u, N)) : nullptr; };
    GetInfo = reinterpret_cast<TGetTouchInputInfo>(get("GetTouchInputInfo"));
    Close = reinterpret_cast<TCloseTouchInputHandle>(get("CloseTouchInputHandle"));
    ToLogical = reinterpret_cast<TPhysicalToLogical>(get("PhysicalToLogicalPointForPerMonitorDPI"));
    // The per-monitor conversion is preferred; the older function is the fallback where the newer
    // one does not exist.
    if (!ToLogical) ToLogical = reinterpret_cast<TPhysicalToLogical>(get("PhysicalToLogicalPoint"));
  }
};
const TTouchApi& Api() {
  static TTouchApi a;
  return a;
}

class TWinTouchTarget final : public ITouchTarget {
 public:
  TComponent* TouchControlAt(TPoint Screen) override {
    TControl* c = FindDragTarget(Screen, false);
    if (!c) return nullptr;
    // A set hook decides alone: the control's csTouch style is then not consulted, even when the
    // hook refuses.
    if (auto* a = TouchControlHooks().Accepts) return a(c) ? c : nullptr;
    return (c->ControlStyle() & csTouch) ? c : nullptr;
  }
  // The point comes back unchanged when the control has no window handle, the function is missing
  // or the conversion fails.
  TPoint PhysicalToLogical(TComponent* WindowControl, TPoint P) override {
    auto* w = dynamic_cast<TWinControl*>(WindowControl);
    if (!w || !w->HandleAllocated() || !Api().ToLogical) return P;
    POINT pt{P.X, P.Y};
    if (!Api().ToLogical(w->HandleValue(), &pt)) return P;
    return TPoint{pt.x, pt.y};
  }
  TPoint ScreenToClient(TComponent* Control, TPoint Screen) override {
    auto* c = dynamic_cast<TControl*>(Control);
    return c ? c->ScreenToClient(Screen) : Screen;
  }
  void DoTouch(TComponent* Control) override {
    // The hook replaces the control's own DoTouch rather than running before it.
    if (auto* d = TouchControlHooks().DoTouch) return d(Control);
    if (auto* c = dynamic_cast<TControl*>(Control)) c->DoTouch();
  }
};

}  // namespace

ITouchTarget& PlatformTouchTarget() {
  static TWinTouchTarget t;
  return t;
}

bool TouchFunctionsPresent() { return Api().GetInfo && Api().Close; }

// The low word of WParam is the number of contacts and LParam is the touch handle. With three
// contacts, three 48-byte records are read and handed to the engine in one call.
void ProcessTouch(TComponent* Control, TMessage& Message) {
  const TTouchApi& api = Api();
  HANDLE h = reinterpret_cast<HANDLE>(Message.LParam);
  const UINT n = LOWORD(Message.WParam);
  if (api.GetInfo && n > 0) {
    std::vector<TTouchInput> in(n);
    // TTouchInput has the platform's layout, so the records are filled in place; the size passed
    // lets the platform check the match.
    if (api.GetInfo(h, n, in.data(), int(sizeof(TTouchInput)))) {
      try {
        // The engine copies the inputs, so the handle can be closed below even if they were only
        // queued behind a running dispatch.
        TouchEngine()->ProcessInputs(Control, in.data(), int32_t(n));
      } catch (...) {
        // An exception from a touch handler skips the close at the end, so the handle is released
        // here before it travels on. Either way it is closed once.
        if (api.Close) api.Close(h);
        throw;
      }
    }
  }
  // Also after a failure: the handle belongs to the message.
  if (api.Close) api.Close(h);
}

}  // namespace rz
