// Gesture messages on Windows: the records read with GetGestureInfo and closed with
// CloseGestureInfoHandle, the configuration set with SetGestureConfig (all looked up in user32
// at run time; Wine has them but delivers no gestures).
#include <windows.h>

#include "classlib/Controls.h"
#include "controls/framework/TouchGestures.h"
#include "controls/framework/OpenMenuHooks.h"

namespace rz {

namespace {

using TGetInfo = BOOL(WINAPI*)(HGESTUREINFO, PGESTUREINFO);
using TCloseInfo = BOOL(WINAPI*)(HGESTUREINFO);
using TSetConfig = BOOL(WINAPI*)(HWND, DWORD, UINT, PGESTURECONFIG, UINT);

// Filled once, on the first call of Api(). A function the system lacks stays null, so each user
// tests its pointer before calling.
struct TGestureApi {
  TGetInfo Get = nullptr;
  TCloseInfo Close = nullptr;
  TSetConfig Config = nullptr;
  TGestureApi() {
    HMODULE u = GetModuleHandleW(L"user32.dll");
    auto get = [u](const char* N) { return u ? reinterpret_cast<void*>(GetProcAddress(u, N)) : nullptr; };
    Get = reinterpret_cast<TGetInfo>(get("GetGestureInfo"));
    Close = reinterpret_cast<TCloseInfo>(get("CloseGestureInfoHandle"));
    Config = reinterpret_cast<TSetConfig>(get("SetGestureConfig"));
  }
};
const TGestureApi& Api() {
  static TGestureApi a;
  return a;
}

bool PlatformRead(intptr_t Handle, TGestureInfo& Info) {
  if (!Api().Get) return false;
  GESTUREINFO gi{};
  // GetGestureInfo fails unless the structure's size is set beforehand.
  gi.cbSize = sizeof gi;
  if (!Api().Get(reinterpret_cast<HGESTUREINFO>(Handle), &gi)) return false;
  // Info is assigned only after the platform call succeeded, which keeps the promise that a failed
  // read leaves it untouched.
  Info = DecodeGesture(gi.dwID, gi.dwFlags, gi.ptsLocation.x, gi.ptsLocation.y, gi.ullArguments, gi.dwSequenceID);
  return true;
}

void PlatformClose(intptr_t Handle) {
  if (Api().Close) Api().Close(reinterpret_cast<HGESTUREINFO>(Handle));
}

void PlatformConfigure(void* Window, const TGestureConfig* Configs, uint32_t Count) {
  if (!Api().Config || Count == 0) return;
  GESTURECONFIG c[8];
  // The platform's records are built in a fixed array, so entries past the eighth are dropped. The
  // callers here pass five entries or one; a longer configuration needs a larger array.
  if (Count > 8) Count = 8;
  for (uint32_t i = 0; i < Count; ++i) c[i] = GESTURECONFIG{Configs[i].Id, Configs[i].Want, Configs[i].Block};
  Api().Config(static_cast<HWND>(Window), 0, Count, c, sizeof(GESTURECONFIG));
}

const TGestureSource kPlatform{&PlatformRead, &PlatformClose, &PlatformConfigure};
// Only the pointer is kept: a source given to SetGestureSource stays the caller's and must live
// until another one is set.
const TGestureSource* gSource = &kPlatform;

}  // namespace

const TGestureSource& GestureSource() { return *gSource; }
void SetGestureSource(const TGestureSource* Source) { gSource = Source ? Source : &kPlatform; }

void ConfigureGestures(TWinControl* Control) {
  // The configuration belongs to a window, so a control without a handle is skipped rather than
  // having one created here.
  if (!Control || !Control->HandleAllocated()) return;
  TTouchManager* t = Control->Touch();
  if (GesturesPassThrough(t->InteractiveGestures(), t->InteractiveGestureOptions())) return;
  const auto c = GestureConfigFor(t->InteractiveGestures(), t->InteractiveGestureOptions());
  if (gSource->Configure) gSource->Configure(Control->HandleValue(), c.data(), static_cast<uint32_t>(c.size()));
}

bool GestureNotifyAllowed(TWinControl* Control) {
  if (!Control || !Control->HandleAllocated()) return true;
  HWND own = static_cast<HWND>(Control->HandleValue());
  // The menu rule is asked about the top-level window that contains the control, but the block
  // below is set on the control's own window. A control without a handle never gets this far and
  // leaves the message to the default handling.
  if (ApplyMenuGestureRule(GetAncestor(own, GA_ROOT)) != TMenuGestureAction::BlockAll) return true;
  if (gSource->Configure) gSource->Configure(own, &kBlockAllGestures, 1);
  return false;
}

// The gesture handle travels in LParam. A false result means Info holds nothing from this message;
// without a Control, the location stays in screen coordinates.
bool ReadGesture(TWinControl* Control, const TMessage& Message, TGestureInfo& Info) {
  if (!gSource->Read || !gSource->Read(Message.LParam, Info)) return false;
  if (Control) Info.Location = Control->ScreenToClient(Info.Location);
  return true;
}

// Call this only after the record has been read, as the handle is no longer valid afterwards. A
// message passed on to the default window procedure must not be closed here, because that
// procedure closes the handle itself.
void CloseGesture(const TMessage& Message) {
  if (gSource->Close) gSource->Close(Message.LParam);
}

}  // namespace rz
