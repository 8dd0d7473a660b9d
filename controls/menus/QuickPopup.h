// TQuickPopupMenu: the class library's popup menu shown in the toolkit's own windows. Popup
// fires OnPopup (the handler may fill the items), opens nothing when no item is visible, and
// otherwise hands the open model to the window layer, which runs the menu's loop until it
// closes. Chosen items run through their command numbers once the loop lets them (a no-close
// item while the menu stays open, the others after it closed), so an item freed meanwhile is
// simply not run. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "classlib/Menus.h"
#include "controls/menus/QuickPopupModel.h"

namespace rz {

class TQuickPopupMenu;

// The window layer: shows the opened model's windows and runs its loop until it closes.
using TQuickMenuPresenter = void (*)(TQuickPopupMenu& Menu);
void SetQuickMenuPresenter(TQuickMenuPresenter P);
// Before opening: the screen area and the buttons held (the window layer asks the platform).
using TQuickMenuPrepare = void (*)(TQuickPopupMenu& Menu, int X, int Y);
void SetQuickMenuPrepare(TQuickMenuPrepare P);
#ifdef _WIN32
// Installs the windows and loop above; every TQuickPopupMenu does it on creation.
void InstallQuickMenuWindows();
#endif

// What a menu asks of the application. The Windows build plugs in the platform's (the
// application object's hints and help, and the two thread hooks of the menu's loop); the
// tests put in their own. Any of them may be empty.
struct TQuickMenuAppHooks {
  std::function<bool()> ShowMenuHints;  // items without a hint get their caption as hint
  // A selected item's long hint, with the menu's popup component as the hint's control.
  std::function<void(const std::u16string& Hint, TComponent* Control)> ItemHint;
  std::function<void(int32_t Context)> Help;  // F1
  // Around the loop: the hooks that close the menu when the application is deactivated or a
  // button is pressed in a non-client area.
  std::function<void(TQuickPopupMenu& Menu)> LoopStarts, LoopEnds;
  // Whether a screen point lies on a component (a control's screen rectangle).
  std::function<bool(TComponent* C, TPoint P)> PointOnComponent;
  // The picture of a dragged item: taken (phase 0), following the pointer (1), gone (2).
  std::function<void(TQuickPopupMenu& Menu, int Phase)> DragPicture;
};
TQuickMenuAppHooks& QuickMenuAppHooks();
#ifdef _WIN32
void InstallQuickMenuAppHooks();
void InstallQuickMenuGestureHooks();  // the open menu as the framework's gesture rule sees it
bool QuickMenuHooksInstalled();  // both thread hooks are in place
#endif

// Items without a hint, enabled, visible, whose caption is longer than one character and does
// not start with "-", get their caption without "&" as hint, in the whole tree.
void FillMenuHints(TMenuItem* Root);

// The look every top-level menu window copies.
TQuickMenuProp& SharedMenuProp();

// One open window of a menu as the menu's events see it: its level, the item whose children it
// shows and its own look, which an OnOpenWindow handler may change before the window is laid
// out. Lives from its OnOpenWindow to just after its OnCloseWindow.
class TQuickMenuWindow : public TObject {
 public:
  TQuickMenuWindow(TQuickPopupMenu* AMenu, size_t AIndex) : FMenu(AMenu), FIndex(AIndex) {}
  TQuickPopupMenu* Menu() const { return FMenu; }
  size_t Index() const { return FIndex; }  // 0 for the top window
  int Level() const;
  const TMenuItem* RootItem() const;
  TQuickMenuProp& Props();
  // The window layer's own object for this level, when it keeps one.
  TObject* Form = nullptr;

 private:
  TQuickPopupMenu* FMenu;
  size_t FIndex;
};

using TOnOpenWindow = TMethodEvent<void(TObject* Sender, TQuickMenuWindow* Window)>;
using TOnSelectItem = TMethodEvent<void(TObject* Sender, TMenuItem* Item)>;

class TQuickPopupMenu : public TPopupMenu {
  RZ_DECLARE_CLASS(TQuickPopupMenu)
 public:
  explicit TQuickPopupMenu(TComponent* AOwner);
  ~TQuickPopupMenu() override;

  void Popup(int X, int Y) override;
  TQuickMenuModel& Model() { return FModel; }
  TQuickPopupOptions Options() const { return FModel.Options; }
  void SetOptions(TQuickPopupOptions V) { FModel.Options = V; }
  int32_t ColumnWidth() const { return FModel.ColumnWidth; }
  void SetColumnWidth(int32_t V) { FModel.ColumnWidth = V; }
  // 0 right, 1 bottom, 2 normal, 3 left (X is the right edge), 4 top (Y is the bottom edge).
  uint8_t MenuAlignment() const { return static_cast<uint8_t>(FModel.Alignment); }
  void SetMenuAlignment(uint8_t V) { FModel.Alignment = V; }
  // Buttons held when Popup was called (the window layer reads the real state).
  bool RightDownAtPopup = false, LeftDownAtPopup = false;
  // Runs the clicks of the chosen items queued so far.
  void RunPendingCommands();
  // The open windows, top first (the same order as the model's).
  const std::vector<TQuickMenuWindow*>& Windows() const { return FWindows; }
  // F1: the help context of the selected item of the deepest window (or of the item that
  // window opened from), of its nearest parent with one, else of the menu.
  int32_t CurrentHelpContext() const;
  // A press that closed the menu on its popup component is not passed on to it (unless
  // poClickAnyOutside): a drop-down button clicked again just closes its menu.
  bool PointOnPopupComponent(TPoint P) const;
  // Shows this item's children instead of the menu's own items (a menu bar's submenus).
  void SetRootItem(TMenuItem* Item) { FRootItem = Item; }
  // The first selectable item is selected when the menu opens (opened by keys).
  bool SelectFirst = false;
  // Where a dragged item was dropped (screen), for its OnClick.
  TPoint DropPoint() const { return FModel.DragPoint(); }
  // The items shown: the menu's own, or those of the menu it stands in for.
  TMenuItem* Root() const { return FRootItem ? FRootItem : FSource ? FSource->Items() : Items(); }
  TPopupMenu* Source() const { return FSource; }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TOnOpenWindow OnOpenWindow, OnCloseWindow;
  TNotifyEvent OnCloseMenu;
  TOnSelectItem OnSelectItem;  // nullptr when the menu closes

 private:
  TQuickMenuModel FModel;
  std::vector<uint16_t> FPending;
  std::vector<TQuickMenuWindow*> FWindows;
  TPopupMenu* FSource = nullptr;
  TMenuItem* FRootItem = nullptr;
  friend std::unique_ptr<TQuickPopupMenu> NewQuickStandIn(TPopupMenu& Source);

// While one lives, the stand-in that the class library's entry makes for Menu is handed to
// Setup before it opens (a drop-down button gives it its alignment and colours). A menu class
// with its own Popup makes no stand-in, and the setup simply does not run.
class TQuickStandInSetup {
 public:
  TQuickStandInSetup(TPopupMenu& Menu, std::function<void(TQuickPopupMenu&)> Setup);
  ~TQuickStandInSetup();
  TQuickStandInSetup(const TQuickStandInSetup&) = delete;
  TQuickStandInSetup& operator=(const TQuickStandInSetup&) = delete;
  TPopupMenu* Menu;
  std::function<void(TQuickPopupMenu&)> Setup;
  TQuickStandInSetup* Outer;
};
};

// A toolkit menu that shows a plain class-library menu's items (whose OnPopup has run): it
// takes that menu's popup component, alignment, track button and help context, and closes
// when the source is freed. The class library's own Popup entry opens plain menus through one
// of these, so a plain menu never opens nothing.
std::unique_ptr<TQuickPopupMenu> NewQuickStandIn(TPopupMenu& Source);

// While one lives, the stand-in that the class library's entry makes for Menu is handed to
// Setup before it opens (a drop-down button gives it its alignment and colours). A menu class
// with its own Popup makes no stand-in, and the setup simply does not run.
class TQuickStandInSetup {
 public:
  TQuickStandInSetup(TPopupMenu& Menu, std::function<void(TQuickPopupMenu&)> Setup);
  ~TQuickStandInSetup();
  TQuickStandInSetup(const TQuickStandInSetup&) = delete;
  TQuickStandInSetup& operator=(const TQuickStandInSetup&) = delete;
  TPopupMenu* Menu;
  std::function<void(TQuickPopupMenu&)> Setup;
  TQuickStandInSetup* Outer;
};

}  // namespace rz
