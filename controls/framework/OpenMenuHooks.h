// What the framework asks of the open toolkit popup menu. The menus library sits above the
// framework, so it installs the answers when its first menu is made; until then (and in a
// program without menus) no menu is ever open.
//
// User-interface thread only.
#pragma once

namespace rz {

struct TOpenMenuHooks {
  // A toolkit menu is open (its loop runs).
  bool (*IsOpen)() = nullptr;
  // The open menu closes on a click outside it that passes through to what lies below.
  bool (*ClosesOnOutsideClick)() = nullptr;
  // Window, a top-level window, is one of the open menu's own windows.
  bool (*IsMenuWindow)(void* Window) = nullptr;
  // Closes the open menu; its loop ends as soon as it runs again. May run event handlers.
  void (*Close)() = nullptr;
};
const TOpenMenuHooks& OpenMenuHooks();
// nullptr: none again.
void SetOpenMenuHooks(const TOpenMenuHooks* Hooks);

// What a gesture notification to a control does while a menu may be open: a gesture on another
// window must not act under a menu that stays open (the menu would not notice the touch), so
// either the menu goes first or the window takes no gestures.
enum class TMenuGestureAction {
  Default,     // no menu open, or the control is on the menu's own window
  MenuClosed,  // the menu closed on outside clicks and was closed now; the default follows
  BlockAll,    // the menu stays: every gesture is blocked for the control's window
};
// For a control whose top-level window is RootWindow; closes the menu when that is the action.
TMenuGestureAction ApplyMenuGestureRule(void* RootWindow);

}  // namespace rz
