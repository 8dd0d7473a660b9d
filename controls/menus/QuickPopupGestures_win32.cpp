// The open toolkit menu as the framework's gesture rule asks for it (OpenMenuHooks.h): open
// while its loop runs, closing on outside clicks with poClickAnyOutside, its own windows known
// by their window class (the window layer's, whichever draws them).
#include <windows.h>

#include "controls/framework/OpenMenuHooks.h"
#include "controls/menus/QuickPopup.h"

namespace rz {

namespace {

// The window class of every menu window.
constexpr wchar_t kMenuWindowClass[] = L"RzQuickMenuWindow";

bool IsOpen() {
  TQuickMenuModel* m = ActiveQuickMenu();
  return m && m->Running();
}

bool ClosesOnOutsideClick() {
  TQuickMenuModel* m = ActiveQuickMenu();
  return m && (m->Options & poClickAnyOutside);
}

bool IsMenuWindow(void* Window) {
  wchar_t name[32];
  const int n = GetClassNameW(static_cast<HWND>(Window), name, 32);
  return n > 0 && lstrcmpW(name, kMenuWindowClass) == 0;
}

void Close() {
  TQuickMenuModel* m = ActiveQuickMenu();
  if (!m || !m->Running()) return;
  m->Close();
  // The loop may be waiting for a message (this came as a sent one): wake it.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

const TOpenMenuHooks kHooks{&IsOpen, &ClosesOnOutsideClick, &IsMenuWindow, &Close};

}  // namespace

void InstallQuickMenuGestureHooks() { SetOpenMenuHooks(&kHooks); }

}  // namespace rz
