// Linked into every GUI test program: it starts from the same input state whatever ran before
// it on the shared Wine desktop. The pointer goes to the screen's far corner, away from where
// test windows open (a window that appears under the pointer gets a real mouse move), and no
// key is held.
#include <windows.h>

namespace {

struct TGuiStart {
  TGuiStart() {
    SetCursorPos(GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1,
                 GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
    BYTE keys[256] = {};
    SetKeyboardState(keys);
  }
} gGuiStart;

}  // namespace
