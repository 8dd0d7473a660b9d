// Menu model: TMenuItem trees and TPopupMenu. Items are components (a resource nests them as
// objects inside their menu or parent item); a parent item frees its children. Shortcuts are
// key codes with modifier bits (scShift, scCtrl, scAlt) as the platform writes them, parsed from
// text such as "Ctrl+Z", "Ctrl+Del" or "Ctrl+Up". Every item has a command number, unique in the
// process while the item lives, by which a posted menu command finds it (FindMenuCommand).
// The toolkit shows popup menus in its own windows; TPopupMenu::Popup here only fires OnPopup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Classes.h"

namespace rz {

using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// Modifier state of a key or mouse event, bit set.
using TShiftState = uint32_t;
constexpr TShiftState ssShift = 1u << 0, ssAlt = 1u << 1, ssCtrl = 1u << 2, ssLeft = 1u << 3,
                      ssRight = 1u << 4, ssMiddle = 1u << 5, ssDouble = 1u << 6, ssTouch = 1u << 7,
                      ssPen = 1u << 8, ssCommand = 1u << 9, ssHorizontal = 1u << 10;

TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut S, uint16_t& Key, TShiftState& Shift);
// "Ctrl+Shift+F5", "Ctrl+Del", "Alt+Up", "Z"; case-insensitive; 0 for anything else.
TShortCut TextToShortCut(std::u16string_view Text);
std::u16string ShortCutToText(TShortCut S);

// Caption helpers: "&&" is a literal ampersand; "&x" marks x as accelerator.
std::u16string StripHotkey(std::u16string_view Caption);
// The accelerator character, upper-cased; 0 when none.
char16_t GetHotkey(std::u16string_view Caption);
bool IsAccel(char16_t Key, std::u16string_view Caption);

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };

class TMenu;
class TMenuItem : public TComponent {
  RZ_DECLARE_CLASS(TMenuItem)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // Children.
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int I) const { return FItems.at(static_cast<size_t>(I)); }
  TMenuItem* operator[](int I) const { return Items(I); }
  TMenuItem* Parent() const { return FParent; }
  int IndexOf(const TMenuItem* Item) const;
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Detaches the child without freeing it.
  void Remove(TMenuItem* Item);
  void Delete(int Index);  // detaches; the caller frees
  void Clear();            // frees all children
  int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  // The menu whose tree this item is in, or nullptr.
  TMenu* GetParentMenu() const;

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(const std::u16string& V);
  bool IsLine() const { return FCaption == u"-"; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool V);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V);
  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool V);
  uint8_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(uint8_t V) { FGroupIndex = V; Changed(); }
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool V) { FAutoCheck = V; }
  bool Default() const { return FDefault; }
  void SetDefault(bool V);
  TMenuBreak Break() const { return FBreak; }
  void SetBreak(TMenuBreak V) { FBreak = V; Changed(); }
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t V) { FImageIndex = V; Changed(); }
  const std::u16string& Hint() const { return FHint; }
  void SetHint(const std::u16string& V) { FHint = V; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut V) { FShortCut = V; Changed(); }
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t V) { FHelpContext = V; }
  uint16_t Command() const { return FCommand; }

  // Auto-check, then OnClick. A checked radio item that is clicked again stays checked.
  virtual void Click();
  // Depth-first, enabled items only; nullptr when none has the shortcut.
  TMenuItem* FindShortCut(TShortCut S);
  TMenuItem* Find(std::u16string_view ACaption) const;  // by caption without "&"

  TNotifyEvent OnClick;
  TNotifyEvent OnChange;  // a visible property changed (the toolkit repaints)

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

 protected:
  void Changed();

 private:
  void TurnSiblingsOff();
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on the root item of a menu
  friend class TMenu;
  std::vector<TMenuItem*> FItems;
  std::u16string FCaption, FHint;
  bool FChecked = false, FEnabled = true, FVisible = true, FRadioItem = false, FAutoCheck = false,
       FDefault = false;
  uint8_t FGroupIndex = 0;
  TMenuBreak FBreak = mbNone;
  int32_t FImageIndex = -1;
  int32_t FHelpContext = 0;
  TShortCut FShortCut = 0;
  uint16_t FCommand = 0;
};

// Finds the live item with a command number.
TMenuItem* FindMenuCommand(uint16_t Command);

class TMenu : public TComponent {
  RZ_DECLARE_CLASS(TMenu)
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  // The root item; its children are the menu's entries. Owned by the menu.
  TMenuItem* Items() const { return FItems; }
  // Runs the enabled item with the shortcut (through Click) and answers true; false when none.
  virtual bool IsShortCut(TShortCut S);
  // A key with the current modifier state.
  bool IsShortCut(uint16_t Key, TShiftState Shift) { return IsShortCut(ShortCut(Key, Shift)); }
  TMenuItem* FindItem(uint16_t Command) const;
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t V) { FHelpContext = V; }

 private:
  TMenuItem* FItems;
  int32_t FHelpContext = 0;
};

enum TPopupAlignment { paLeft, paRight, paCenter };
// The mouse button that chooses items: the left only, or either (the right, as the platform
// names it).
enum TTrackButton { tbRightButton, tbLeftButton };

class TPopupMenu;
// Shows a popup menu's items once its OnPopup ran (the toolkit installs its own menus here);
// without one, Popup only fires OnPopup.
using TPopupHandler = void (*)(TPopupMenu& Menu, int X, int Y);
void SetPopupHandler(TPopupHandler H);
TPopupHandler PopupHandler();

class TPopupMenu : public TMenu {
  RZ_DECLARE_CLASS(TPopupMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  // The component the menu was last opened on (cleared when that component is freed).
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* C);
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool V) { FAutoPopup = V; }
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment V) { FAlignment = V; }
  TTrackButton TrackButton() const { return FTrackButton; }
  void SetTrackButton(TTrackButton V) { FTrackButton = V; }
  // Shows the menu at a screen point: OnPopup, then the installed popup handler. The
  // toolkit's own menus override it.
  virtual void Popup(int X, int Y);
  TNotifyEvent OnPopup;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  virtual void DoPopup(TObject* Sender);

 private:
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
  TTrackButton FTrackButton = tbRightButton;
};

}  // namespace rz
