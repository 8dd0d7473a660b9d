/*
 * Holds the installed menu hooks and decides from them whether a gesture goes ahead, closes the
 * open menu first or is blocked.
 */
#include "controls/framework/OpenMenuHooks.h"

namespace rz {

namespace {
const TOpenMenuHooks kNone{};
const TOpenMenuHooks* gHooks = &kNone;
}  // namespace

const TOpenMenuHooks& OpenMenuHooks() { return *gHooks; }
// Only the pointer is kept, so the hooks must outlive their use.
void SetOpenMenuHooks(const TOpenMenuHooks* Hooks) { gHooks = Hooks ? Hooks : &kNone; }

TMenuGestureAction ApplyMenuGestureRule(void* RootWindow) {
  const TOpenMenuHooks& h = *gHooks;
  if (!h.IsOpen || !h.IsOpen()) return TMenuGestureAction::Default;
  if (RootWindow && h.IsMenuWindow && h.IsMenuWindow(RootWindow)) return TMenuGestureAction::Default;
  if (h.ClosesOnOutsideClick && h.ClosesOnOutsideClick() && h.Close) {
    h.Close();
    return TMenuGestureAction::MenuClosed;
  }
  return TMenuGestureAction::BlockAll;
}

}  // namespace rz
