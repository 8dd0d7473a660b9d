/*
 * Checks shortcut and accelerator text, then menu items as a tree: lookup by command and shortcut,
 * checking, clicking, freeing, and reading a whole menu from resource text. Small components stand
 * in as event receivers, counting clicks or remembering the sender, so a test can tell which item
 * ran. Menus are built without an owner and freed by the test, which takes their items along.
 */
#include <gtest/gtest.h>

#include "classlib/Menus.h"
#include "classlib/Streaming.h"
#include "classlib/TypInfo.h"

using namespace rz;

TEST(MenuTest, ShortCutText) {
  struct Row {
    const char16_t* Text;
    TShortCut Code;
    // The normal form the code is written back in. Case and modifier order may differ from the
    // input: Ctrl+Shift+F5 returns as Shift+Ctrl+F5. Text that cannot be read gives code 0, and 0
    // gives empty text.
    const char16_t* Back;
  };
  const Row rows[] = {
      {u"Ctrl+Z", scCtrl | 'Z', u"Ctrl+Z"},
      {u"ctrl+z", scCtrl | 'Z', u"Ctrl+Z"},
      {u"Ctrl+Del", scCtrl | 0x2E, u"Ctrl+Del"},
      {u"Ctrl+Up", scCtrl | 0x26, u"Ctrl+Up"},
      {u"Ctrl+Down", scCtrl | 0x28, u"Ctrl+Down"},
      {u"Shift+Ins", scShift | 0x2D, u"Shift+Ins"},
      {u"Ctrl+Shift+F5", scCtrl | scShift | 0x74, u"Shift+Ctrl+F5"},
      {u"Alt+BkSp", scAlt | 0x08, u"Alt+BkSp"},
      {u"F12", 0x7B, u"F12"},
      {u"Ctrl+", 0, u""},
      {u"Ctrl+Banana", 0, u""},
      {u"F25", 0, u""},
      {u"", 0, u""},
  };
  for (const Row& r : rows) {
    // Prints the length of the text on failure, as a hint to the row.
    EXPECT_EQ(TextToShortCut(r.Text), r.Code) << std::u16string(r.Text).size();
    EXPECT_EQ(ShortCutToText(r.Code), r.Back);
  }
  EXPECT_EQ(ShortCut('Z', ssCtrl), scCtrl | 'Z');
}

TEST(MenuTest, Accelerators) {
  // A doubled ampersand stands for a literal one and marks no accelerator; a single one at the end
  // marks nothing either. GetHotkey returns the letter in upper case, while IsAccel ignores case.
  EXPECT_EQ(StripHotkey(u"&Copy && paste"), u"Copy & paste");
  EXPECT_EQ(GetHotkey(u"Select &all"), u'A');
  EXPECT_EQ(GetHotkey(u"Tom && Jerry"), 0);
  EXPECT_EQ(GetHotkey(u"trailing&"), 0);
  EXPECT_TRUE(IsAccel(u'a', u"Select &all"));
  EXPECT_FALSE(IsAccel(u's', u"Select &all"));
}

namespace {
struct Clicks : TComponent {
  using TComponent::TComponent;
  int n = 0;
  TObject* last = nullptr;
  void Click(TObject* S) { ++n; last = S; }
  // Frees the sender while its own Click is still running.
  void Kill(TObject* S) { static_cast<TMenuItem*>(S)->Free(); }
};
}  // namespace

TEST(MenuTest, ItemsTreeCheckingAndShortcutLookup) {
  Clicks h(nullptr);
  auto* menu = new TPopupMenu(nullptr);
  auto* undo = new TMenuItem(menu);
  undo->SetCaption(u"&Undo");
  undo->SetShortCut(TextToShortCut(u"Ctrl+Z"));
  undo->OnClick = TNotifyEvent(&h, &Clicks::Click);
  auto* view = new TMenuItem(menu);
  view->SetCaption(u"View");
  auto* zoom = new TMenuItem(menu);
  zoom->SetShortCut(TextToShortCut(u"Ctrl+Up"));
  zoom->OnClick = TNotifyEvent(&h, &Clicks::Click);
  menu->Items()->Add(undo);
  menu->Items()->Add(view);
  view->Add(zoom);
  EXPECT_EQ(zoom->GetParentMenu(), menu);
  EXPECT_EQ(menu->FindItem(zoom->Command()), zoom);
  EXPECT_NE(undo->Command(), zoom->Command());

  // IsShortCut does more than look up: it clicks the item it finds, which is why the handler's
  // last sender is checked next.
  EXPECT_TRUE(menu->IsShortCut(scCtrl | 0x26));  // found in a submenu
  EXPECT_EQ(h.last, zoom);
  zoom->SetEnabled(false);
  EXPECT_FALSE(menu->IsShortCut(scCtrl | 0x26));  // disabled items do not take shortcuts
  EXPECT_FALSE(menu->IsShortCut(scCtrl | 'Y'));
  // Still one click, so neither the disabled item nor the unknown shortcut ran anything.
  EXPECT_EQ(h.n, 1);

  // Radio items of one group: checking one unchecks the others; a checked radio item that is
  // clicked stays checked.
  auto* a = new TMenuItem(menu);
  auto* b = new TMenuItem(menu);
  for (TMenuItem* i : {a, b}) {
    i->SetRadioItem(true);
    i->SetAutoCheck(true);
    view->Add(i);
  }
  a->Click();
  EXPECT_TRUE(a->Checked());
  b->Click();
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  b->Click();
  EXPECT_TRUE(b->Checked());
  // Plain auto-check toggles.
  undo->SetAutoCheck(true);
  undo->Click();
  undo->Click();
  EXPECT_FALSE(undo->Checked());

  // A parent frees its children even though the menu's owner owns them.
  uint16_t cmd = zoom->Command();
  view->Free();
  EXPECT_EQ(FindMenuCommand(cmd), nullptr);
  EXPECT_EQ(menu->Items()->Count(), 1);
  menu->Free();
}

TEST(MenuTest, ClickHandlerMayFreeTheItem) {
  Clicks h(nullptr);
  auto* menu = new TPopupMenu(nullptr);
  auto* item = new TMenuItem(menu);
  item->SetAutoCheck(true);
  item->OnClick = TNotifyEvent(&h, &Clicks::Kill);
  menu->Items()->Add(item);
  // The handler deletes the item in the middle of this call, so Click must not touch the item
  // after raising OnClick. Auto-check is on so that the checking step is part of the path too.
  item->Click();
  EXPECT_EQ(menu->Items()->Count(), 0);
  menu->Free();
}

TEST(MenuTest, PopupComponentAndOnPopup) {
  Clicks h(nullptr);
  auto* menu = new TPopupMenu(nullptr);
  auto* target = new TComponent(nullptr);
  menu->OnPopup = TNotifyEvent(&h, &Clicks::Click);
  menu->SetPopupComponent(target);
  menu->Popup(10, 10);
  EXPECT_EQ(h.last, menu);
  // The menu only refers to its popup component, so freeing that component must clear the
  // reference.
  target->Free();
  EXPECT_EQ(menu->PopupComponent(), nullptr);
  menu->Free();
}

namespace {
class TMenuHost : public TComponent {
  RZ_DECLARE_CLASS(TMenuHost)
 public:
  using TComponent::TComponent;
  void Pick(TObject* S) { picked = static_cast<TMenuItem*>(S); }
  TMenuItem* picked = nullptr;
};
RZ_IMPLEMENT_CLASS(TMenuHost, TComponent) { B.Method("Pick", &TMenuHost::Pick); }
}  // namespace

TEST(MenuTest, MenuReadFromResource) {
  // The shortcuts come in both accepted spellings, a number and a text. 16474 is 16384 + 90, Ctrl
  // plus the code of Z, and is looked up below as scCtrl | 'Z'.
  const char* text = R"(object Host: TMenuHost
  object Menu: TPopupMenu
    AutoPopup = False
    object Edit: TMenuItem
      Caption = '&Edit'
      object Undo: TMenuItem
        Caption = 'Undo'
        ShortCut = 16474
        OnClick = Pick
      end
      object Del: TMenuItem
        Caption = 'Delete'
        ShortCut = 'Ctrl+Del'
        ImageIndex = 4
        Default = True
        Hint = 'Deletes'
      end
    end
    object Sep: TMenuItem
      Caption = '-'
    end
  end
end
)";
  auto* host = new TMenuHost(nullptr);
  ReadComponentResText(text, "Menu", host);
  auto* menu = static_cast<TPopupMenu*>(host->FindComponent(u"Menu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->AutoPopup());
  ASSERT_EQ(menu->Items()->Count(), 2);
  TMenuItem* edit = menu->Items()->Items(0);
  ASSERT_EQ(edit->Count(), 2);
  EXPECT_TRUE(menu->Items()->Items(1)->IsLine());
  TMenuItem* del = edit->Items(1);
  EXPECT_EQ(del->ShortCut(), scCtrl | 0x2E);
  EXPECT_EQ(del->ImageIndex(), 4);
  EXPECT_TRUE(del->Default());
  // Undo names no ImageIndex in the text, so it keeps the default of -1.
  EXPECT_EQ(edit->Items(0)->ImageIndex(), -1);
  EXPECT_TRUE(menu->IsShortCut(scCtrl | 'Z'));
  EXPECT_EQ(host->picked, edit->Items(0));
  host->Free();
}
