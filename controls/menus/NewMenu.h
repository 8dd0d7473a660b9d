// TNewMenu: a menu bar control. Its menu's top-level items stand side by side; clicking one
// opens its children as a toolkit popup menu below it. While a menu is open, Left and Right
// (when the menu has no column to go to) and moving the pointer onto another bar item open the
// neighbour's menu instead; a click on the open item closes it. A bar item without children
// is a command: clicking it runs its OnClick. The look is the shared menu look: the menu's
// background, its text colours and its selection colours for the open item. Windows only.
#pragma once

#include <vector>

#include "controls/framework/QuickControls.h"
#include "controls/menus/NewMenuBar.h"
#include "controls/menus/QuickPopup.h"

namespace rz {

class TNewMenu : public TQuickCustomControl {
  RZ_DECLARE_CLASS(TNewMenu)
 public:
  explicit TNewMenu(TComponent* AOwner);
  ~TNewMenu() override;

  TMenu* Menu() const { return FMenu; }
  void SetMenu(TMenu* M);
  // The bar items' client rectangles (laid out afresh), hidden ones empty.
  const std::vector<TMenuBarItem>& BarItems();
  int32_t HotItem() const { return FHot; }
  int32_t OpenItem() const { return FOpen; }  // −1 while no menu is open
  // Opens the menu of bar item I (by keys: its first item selected) and keeps going to the
  // neighbours the user moves to; returns when every menu has closed.
  void DropDown(int32_t I, bool ByKey = false);
  TQuickPopupMenu* PopupMenuOfBar() const { return FPopup; }
  // Alt with a letter, as a form passes it on: opens the bar item with that "&" accelerator
  // (its first item selected); false when none has it.
  bool OpenByAccelerator(char16_t Key);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;

 private:
  void Relayout();
  void SetHot(int32_t I);
  int32_t ItemAtScreen(TPoint P);
  int32_t Pad() const;
  TQuickFont* BarFont();

  TMenu* FMenu = nullptr;
  TQuickPopupMenu* FPopup = nullptr;
  std::vector<TMenuBarItem> FItems;
  int32_t FHot = -1, FOpen = -1, FPending = -1;
  bool FPendingByKey = false;
  TPoint FOpenCursor{INT32_MIN, INT32_MIN};
};

void RegisterNewMenuClasses();

}  // namespace rz
