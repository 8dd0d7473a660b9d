// The memo's context menu in the class library's popup menu: items, shortcuts through the
// library's text-to-shortcut conversion, states, and the library's shortcut matching.
#include "controls/memo/QuickMemoMenu.h"

#include <gtest/gtest.h>

#include "controls/memo/FixedPitchView.h"

namespace rz {
namespace {

struct MenuMemo : TObject {
  test::FixedPitchView View;
  TQuickMemoModel M{View};
  TPopupMenu Menu{nullptr};
  std::vector<TQuickMemoCommand> Ran;
  MenuMemo() {
    M.SetOptions({qmWordBreak});
    View.Attach(M);
    BuildQuickMemoMenu(Menu, TNotifyEvent(this, &MenuMemo::Click));
  }
  void Click(TObject* Sender) {
    const TQuickMemoCommand c = QuickMemoMenuCommand(Sender);
    Ran.push_back(c);
    M.RunCommand(c);
  }
  // What the memo does before the platform matches a shortcut: bring the states up to date.
  bool Shortcut(uint16_t Key) {
    UpdateQuickMemoMenu(Menu, M, View.ClipboardHasText);
    return Menu.IsShortCut(Key, ssCtrl);
  }
  TMenuItem* Item(int I) { return Menu.Items()->Items(I); }
};

TEST(QuickMemoMenu, ItemsInOrderWithTheirShortcuts) {
  MenuMemo m;
  ASSERT_EQ(m.Menu.Items()->Count(), static_cast<int>(std::size(kQuickMemoMenu)));
  for (int i = 0; i < m.Menu.Items()->Count(); ++i) {
    const auto& e = kQuickMemoMenu[i];
    EXPECT_EQ(QuickMemoMenuCommand(m.Item(i)), e.Command) << i;
    // The library's conversion of the shortcut text gives the key the model's table decodes.
    uint16_t key;
    TShiftState shift;
    ShortCutToKey(m.Item(i)->ShortCut(), key, shift);
    EXPECT_EQ(key, e.Key) << e.Caption;
    EXPECT_EQ(shift, e.Key ? ssCtrl : 0u) << e.Caption;
  }
  EXPECT_EQ(m.Item(12)->Caption(), u"-View");
  EXPECT_EQ(m.Item(13)->Tag() & 1, 1);  // Zoom in: Tag 1, Zoom out: Tag 0
  EXPECT_EQ(m.Item(14)->Tag() & 1, 0);
  EXPECT_TRUE(m.Item(11)->AutoCheck());
}

TEST(QuickMemoMenu, StatesFollowTheMemo) {
  MenuMemo m;
  m.M.SetText(u"abc");
  m.M.SetAccessMode(qmFull);
  m.M.SetSelection(0, 2);
  m.M.ToggleEdit();  // read-only by the Edit item
  UpdateQuickMemoMenu(m.Menu, m.M, true);
  EXPECT_FALSE(m.Item(0)->Enabled());  // Undo
  EXPECT_FALSE(m.Item(2)->Enabled());  // Cut
  EXPECT_TRUE(m.Item(3)->Enabled());   // Copy
  EXPECT_FALSE(m.Item(4)->Enabled());  // Paste
  EXPECT_FALSE(m.Item(5)->Enabled());  // Clear
  EXPECT_FALSE(m.Item(9)->Visible());  // Character map
  EXPECT_FALSE(m.Item(9)->Enabled());  // hidden, so its shortcut never runs
  EXPECT_TRUE(m.Item(11)->Visible());  // Edit, unchecked
  EXPECT_FALSE(m.Item(11)->Checked());
  EXPECT_FALSE(m.Shortcut(vk::Letter('M')));
}

// Shortcuts see the states of the moment: a right click without a selection no longer leaves
// Copy disabled for a later selection, and Clear takes Ctrl+Delete only with a selection.
TEST(QuickMemoMenu, ShortcutsUseCurrentStates) {
  MenuMemo m;
  m.M.SetText(u"abc def");
  UpdateQuickMemoMenu(m.Menu, m.M, false);  // an opening without a selection
  m.M.SetSelection(0, 3);
  EXPECT_TRUE(m.Shortcut(vk::Letter('C')));
  EXPECT_EQ(m.View.Clipboard, u"abc");
  m.M.SetSelection(-1, -1);
  EXPECT_FALSE(m.Shortcut(vk::Delete));  // no selection: the key goes on to the word deletion
  m.M.SetSelection(4, 7);
  EXPECT_TRUE(m.Shortcut(vk::Delete));
  EXPECT_EQ(m.M.Text(), u"abc ");
  ASSERT_FALSE(m.Ran.empty());
  EXPECT_EQ(m.Ran.back(), mcClear);
  m.View.ClipboardHasText = false;
  EXPECT_FALSE(m.Shortcut(vk::Letter('V')));
}

}  // namespace
}  // namespace rz
