/*
 * Keeps menu trees, command numbers and shortcuts, and runs the item that a key picks. Each item
 * enters a process-wide map under its number when constructed and leaves it when destroyed, so a
 * number can be turned back into a live item. A menu holds a hidden root item; IsShortCut searches
 * down from it and calls Click, which updates the check mark before OnClick. Outside destruction,
 * Insert and Remove keep the parent and child links in step. A popup fires OnPopup first and then
 * calls the installed handler.
 */
#include "classlib/Menus.h"

#include <algorithm>
#include <map>

#include "classlib/TypInfo.h"
#include "platform/Strings.h"

namespace rz {

// --- shortcuts

namespace {
// Several names may share one key. Reading accepts each of them, while writing takes the first row
// with that key, so row order decides that 0x08 is written as "BkSp" and not "Backspace".
struct KeyName {
  const char16_t* Name;
  uint16_t Key;
};
// Names as the platform writes them, and a few common spellings it also reads.
const KeyName kKeyNames[] = {
    {u"BkSp", 0x08}, {u"Backspace", 0x08}, {u"Tab", 0x09}, {u"Enter", 0x0D}, {u"Esc", 0x1B},
    {u"Escape", 0x1B}, {u"Space", 0x20}, {u"PgUp", 0x21}, {u"PageUp", 0x21}, {u"PgDn", 0x22},
    {u"PageDown", 0x22}, {u"End", 0x23}, {u"Home", 0x24}, {u"Left", 0x25}, {u"Up", 0x26},
    {u"Right", 0x27}, {u"Down", 0x28}, {u"Ins", 0x2D}, {u"Insert", 0x2D}, {u"Del", 0x2E},
    {u"Delete", 0x2E},
};

// Changes ASCII letters only; accented and other letters stay as they are, so accelerators on them
// match by exact character.
std::u16string Upper(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

bool StartsWithText(std::u16string_view S, std::u16string_view Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}
}  // namespace

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  // The high byte is where the modifier bits go, so a key code above 0xFF cannot be held and gives
  // no shortcut. Z (0x5A) with Ctrl becomes 0x405A.
  if (Key & 0xFF00) return 0;
  TShortCut s = Key;
  if (Shift & ssShift) s |= scShift;
  if (Shift & ssCtrl) s |= scCtrl;
  if (Shift & ssAlt) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut S, uint16_t& Key, TShiftState& Shift) {
  Key = S & 0xFF;
  Shift = 0;
  if (S & scShift) Shift |= ssShift;
  if (S & scCtrl) Shift |= ssCtrl;
  if (S & scAlt) Shift |= ssAlt;
}

// Strips modifier prefixes in any order, then tries a single letter or digit, a function key and
// the name table in turn. "Ctrl+Shift+F5" collects 0x4000 and 0x2000, F5 gives 0x70 + 5 - 1 =
// 0x74, and the result is 0x6074. Modifiers with no key after them give 0.
TShortCut TextToShortCut(std::u16string_view Text) {
  TShortCut mods = 0;
  std::u16string_view t = Text;
  for (;;) {
    if (StartsWithText(t, u"Ctrl+")) { mods |= scCtrl; t.remove_prefix(5); }
    else if (StartsWithText(t, u"Shift+")) { mods |= scShift; t.remove_prefix(6); }
    else if (StartsWithText(t, u"Alt+")) { mods |= scAlt; t.remove_prefix(4); }
    else break;
  }
  if (t.empty()) return 0;
  uint16_t key = 0;
  if (t.size() == 1) {
    char16_t c = Upper(t)[0];
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) key = c;
  }
  // The length test leaves a lone "F" to be the letter. "F25" fails the range check and goes on to
  // the name table, where it finds nothing and ends as 0.
  if (!key && (t[0] == u'F' || t[0] == u'f') && t.size() <= 3 && t.size() >= 2) {
    int n = 0;
    bool ok = true;
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i] < u'0' || t[i] > u'9') ok = false;
      else n = n * 10 + (t[i] - u'0');
    }
    if (ok && n >= 1 && n <= 24) key = static_cast<uint16_t>(0x70 + n - 1);
  }
  if (!key)
    for (auto& k : kKeyNames)
      if (SameText(t, k.Name)) { key = k.Key; break; }
  return key ? static_cast<TShortCut>(key | mods) : 0;
}

// Modifiers come out in a fixed order whatever the order they were read in: 0x6074 is written as
// "Shift+Ctrl+F5". A key without a name gives an empty string, even when modifier bits are set.
std::u16string ShortCutToText(TShortCut S) {
  uint16_t key = S & 0xFF;
  std::u16string name;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) name.assign(1, static_cast<char16_t>(key));
  else if (key >= 0x70 && key <= 0x87) name = u"F" + Utf8ToUtf16(std::to_string(key - 0x70 + 1));
  else
    for (auto& k : kKeyNames)
      if (k.Key == key) { name = k.Name; break; }
  if (name.empty()) return u"";
  std::u16string r;
  if (S & scShift) r += u"Shift+";
  if (S & scCtrl) r += u"Ctrl+";
  if (S & scAlt) r += u"Alt+";
  return r + name;
}

std::u16string StripHotkey(std::u16string_view Caption) {
  std::u16string r;
  for (size_t i = 0; i < Caption.size(); ++i) {
    // A doubled ampersand yields one and skips its partner; a single one is dropped, also at the
    // end. "&Save && E&xit" becomes "Save & Exit".
    if (Caption[i] == u'&') {
      if (i + 1 < Caption.size() && Caption[i + 1] == u'&') { r += u'&'; ++i; }
      continue;
    }
    r += Caption[i];
  }
  return r;
}

char16_t GetHotkey(std::u16string_view Caption) {
  // Stopping one short of the end keeps the look at the next character in range, so a trailing
  // ampersand marks nothing. The first marked character wins, and stepping over both halves of
  // "&&" stops the second from being taken for a mark.
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != u'&') continue;
    if (Caption[i + 1] == u'&') { ++i; continue; }
    return Upper(Caption.substr(i + 1, 1))[0];
  }
  return 0;
}

bool IsAccel(char16_t Key, std::u16string_view Caption) {
  char16_t h = GetHotkey(Caption);
  // Testing h first keeps a caption without an accelerator from matching a Key of 0.
  return h && h == Upper(std::u16string_view(&Key, 1))[0];
}

// --- command numbers

namespace {
// Built on first use, so an item constructed during static initialisation finds the map ready. The
// pointers do not own the items.
std::map<uint16_t, TMenuItem*>& Commands() {
  static std::map<uint16_t, TMenuItem*> m;
  return m;
}
// Counts on from the last number given instead of taking the lowest free one, so a freed number is
// not handed out again until the counter comes round. The item is registered in the same step.
// Returns 0 when all 65535 numbers are taken.
uint16_t NextCommand(TMenuItem* Item) {
  static uint16_t next = 0;
  auto& m = Commands();
  // 16-bit numbers wrap around; skip those still in use and 0 (no command).
  for (int tries = 0; tries < 0x10000; ++tries) {
    ++next;
    if (next == 0) next = 1;
    if (!m.count(next)) {
      m[next] = Item;
      return next;
    }
  }
  return 0;
}
}  // namespace

TMenuItem* FindMenuCommand(uint16_t Command) {
  auto& m = Commands();
  auto it = m.find(Command);
  return it == m.end() ? nullptr : it->second;
}

// --- TMenuItem

RZ_IMPLEMENT_CLASS(TMenuItem, TComponent) {
  // The defaults given here equal the field initialisers in the class, such as -1 for ImageIndex
  // and 1 for Enabled; change both together.
  B.Prop("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption).DefaultS(u"");
  B.Prop("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(0);
  B.Prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(1);
  B.Prop("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(1);
  B.Prop("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(0);
  B.Prop("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
  B.Prop("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(0);
  B.Prop("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(0);
  B.Enum("Break", &TMenuItem::Break, &TMenuItem::SetBreak, {"mbNone", "mbBreak", "mbBarBreak"}).Default(0);
  B.Prop("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
  B.Prop("Hint", &TMenuItem::Hint, &TMenuItem::SetHint).DefaultS(u"");
  B.Prop("HelpContext", &TMenuItem::HelpContext, &TMenuItem::SetHelpContext).Default(0);
  // Resources write shortcuts as numbers; text such as 'Ctrl+Z' is accepted too.
  B.Prop("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0).Idents(
      [](std::string_view Text, int64_t& V) {
        V = TextToShortCut(Utf8ToUtf16(Text));
        // 0 is the parser's answer for text it cannot read, so such text is refused.
        return V != 0;
      });
  B.Event("OnClick", &TMenuItem::OnClick);
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { FCommand = NextCommand(this); }

TMenuItem::~TMenuItem() {
  RunDestruction();
  // Children go with their parent, whoever owns them.
  while (!FItems.empty()) {
    TMenuItem* c = FItems.back();
    FItems.pop_back();
    // The child is unlinked by hand before it is freed. With FParent still set, its destructor
    // would call Remove on this item in the middle of its own destruction.
    c->FParent = nullptr;
    c->Free();
  }
  if (FParent) FParent->Remove(this);
  // An item that got no number holds 0 and has no entry to erase.
  if (FCommand) Commands().erase(FCommand);
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EComponentError("Menu item is already in a menu");
  // Walks from this item up to the root, which catches both the item itself and any of its
  // ancestors. A loop in the tree would make GetParentMenu climb forever.
  for (TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EComponentError("A menu item cannot contain itself");
  // An index out of range is moved to the nearest end: with three children, -1 inserts at 0 and 99
  // at 3.
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  Changed();
}

// Does nothing for a null pointer or an item that is not a direct child. OnChange stays quiet
// while this item is being destroyed.
void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
  if (!IsDestroying()) Changed();
}

void TMenuItem::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EComponentError("Menu index out of bounds");
  Remove(FItems[static_cast<size_t>(Index)]);
}

void TMenuItem::Clear() {
  while (!FItems.empty()) {
    TMenuItem* c = FItems.back();
    Remove(c);
    c->Free();
  }
}

// Only the root knows its menu, so the climb ends there. An item in a detached tree gets nullptr.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->FParent) i = i->FParent;
  return i->FMenu;
}

// Fires this item's own OnChange only; the parent and the menu are not told.
void TMenuItem::Changed() {
  if (OnChange) OnChange(this);
}

void TMenuItem::SetCaption(const std::u16string& V) {
  if (FCaption == V) return;
  FCaption = V;
  Changed();
}

// Switches off the other checked radio items of the same group under the same parent. It writes
// the field directly but still reports each one changed, since SetChecked is bypassed.
void TMenuItem::TurnSiblingsOff() {
  if (!FParent) return;
  for (TMenuItem* s : FParent->FItems)
    if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex && s->FChecked) {
      s->FChecked = false;
      s->Changed();
    }
}

void TMenuItem::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  // Runs after FChecked is set and before this item's Changed, so its OnChange handler finds the
  // rest of the group already switched off.
  if (V && FRadioItem) TurnSiblingsOff();
  Changed();
}

void TMenuItem::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  Changed();
}

void TMenuItem::SetVisible(bool V) {
  if (FVisible == V) return;
  FVisible = V;
  Changed();
}

void TMenuItem::SetRadioItem(bool V) {
  if (FRadioItem == V) return;
  FRadioItem = V;
  // An item checked before it became a radio item has not cleared its group yet, so that is made
  // up for here.
  if (V && FChecked) TurnSiblingsOff();
  Changed();
}

void TMenuItem::SetDefault(bool V) {
  if (FDefault == V) return;
  // One default item per level.
  if (V && FParent)
    for (TMenuItem* s : FParent->FItems)
      if (s != this) s->FDefault = false;
  FDefault = V;
  Changed();
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  TDestroyGuard guard(this);
  // The mark changes before OnClick, so the handler sees the new state. A plain item toggles,
  // while a checked radio item is left alone, as one choice in the group has to remain.
  if (FAutoCheck && !(FRadioItem && FChecked)) SetChecked(!FChecked);
  if (OnClick) OnClick(this);
  (void)guard;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut S) {
  // Items without a shortcut hold 0, so a search for 0 would match the first of them.
  if (!S) return nullptr;
  for (TMenuItem* i : FItems) {
    // Skipping a disabled item also skips everything below it. Visibility is not tested, so a
    // hidden item's shortcut still works.
    if (!i->FEnabled) continue;
    if (i->FShortCut == S) return i;
    if (TMenuItem* r = i->FindShortCut(S)) return r;
  }
  return nullptr;
}

// Looks at direct children only and returns the first match. Both captions are stripped, so
// "&Open" and "Open" find the same item.
TMenuItem* TMenuItem::Find(std::u16string_view ACaption) const {
  for (TMenuItem* i : FItems)
    if (SameText(StripHotkey(i->FCaption), StripHotkey(ACaption))) return i;
  return nullptr;
}

// Hides the root item: an entry directly below it reports the menu as its parent.
// SetParentComponent does the reverse and adds to the root when given a menu.
TComponent* TMenuItem::GetParentComponent() const {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // Detaching first is needed because Insert throws for an item that still has a parent.
  if (FParent) FParent->Remove(this);
  if (!Value) return;
  if (auto* m = dynamic_cast<TMenu*>(Value)) m->Items()->Add(this);
  else if (auto* i = dynamic_cast<TMenuItem*>(Value)) i->Add(this);
  else throw EComponentError("A menu item cannot be placed inside " + Value->ClassName());
}

// --- TMenu

RZ_IMPLEMENT_CLASS(TMenu, TComponent) {
  B.Prop("HelpContext", &TMenu::HelpContext, &TMenu::SetHelpContext).Default(0);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  // The root has no owner, so freeing it is left to this menu.
  FItems = new TMenuItem(nullptr);
  FItems->FMenu = this;
}

TMenu::~TMenu() {
  RunDestruction();
  // Items owned by the form may have gone already; the root frees what is still attached.
  TMenuItem* root = FItems;
  FItems = nullptr;
  // The links are cut both ways before the items go, so an item asking for its menu during
  // teardown gets nullptr.
  root->FMenu = nullptr;
  root->Free();
}

bool TMenu::IsShortCut(TShortCut S) {
  if (!FItems) return false;
  TMenuItem* item = FItems->FindShortCut(S);
  if (!item) return false;
  // Nothing of this menu is read after Click; code added below it would have to allow for an
  // OnClick handler that freed the menu.
  item->Click();
  return true;
}

TMenuItem* TMenu::FindItem(uint16_t Command) const {
  TMenuItem* i = FindMenuCommand(Command);
  // Numbers are shared by all menus in the process, so an item found in another menu's tree is
  // turned down.
  return i && i->GetParentMenu() == this ? i : nullptr;
}

// --- TPopupMenu

RZ_IMPLEMENT_CLASS(TPopupMenu, TMenu) {
  B.Prop("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(1);
  B.Enum("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment, {"paLeft", "paRight", "paCenter"}).Default(0);
  B.Enum("TrackButton", &TPopupMenu::TrackButton, &TPopupMenu::SetTrackButton, {"tbRightButton", "tbLeftButton"})
      .Default(0);
  B.Event("OnPopup", &TPopupMenu::OnPopup);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() { RunDestruction(); }

void TPopupMenu::SetPopupComponent(TComponent* C) {
  if (FPopupComponent == C) return;
  // The notification moves with the pointer: the old component is dropped and the new one asked to
  // report its end, which Notification uses to clear the field.
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = C;
  if (C) C->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

namespace {
// One handler serves the whole process; it is null until SetPopupHandler installs one.
TPopupHandler gPopupHandler = nullptr;
}
void SetPopupHandler(TPopupHandler H) { gPopupHandler = H; }
TPopupHandler PopupHandler() { return gPopupHandler; }

void TPopupMenu::Popup(int X, int Y) {
  TDestroyGuard guard(this);
  DoPopup(this);
  // An OnPopup handler may free this menu, so the guard is asked before the menu is passed on.
  if (guard.Alive() && gPopupHandler) gPopupHandler(*this, X, Y);
}

}  // namespace rz
