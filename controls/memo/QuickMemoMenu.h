// The memo's context menu in a class-library popup menu: the items of kQuickMemoMenu in order,
// their shortcuts, their states. The toolkit's own popup menu takes its place once it exists;
// the items, states and commands stay the same.
#pragma once

#include "classlib/Menus.h"
#include "controls/memo/QuickMemoModel.h"

namespace rz {

// Fills Menu with the memo's items; every item's OnClick is OnItemClick (the memo runs the
// item's command, CommandOf(Sender)). Zoom in has Tag 1, Zoom out Tag 0; Edit checks itself.
void BuildQuickMemoMenu(TPopupMenu& Menu, TNotifyEvent OnItemClick);
// The items' states for the memo as it is now. A hidden item is disabled too, so its shortcut
// never runs (the class library matches the shortcuts of enabled items only).
void UpdateQuickMemoMenu(TPopupMenu& Menu, const TQuickMemoModel& Model, bool ClipboardHasText);
// The command of a menu item built above; mcNone for anything else.
TQuickMemoCommand QuickMemoMenuCommand(TObject* Sender);

}  // namespace rz
