// The menu bar's layout and navigation: hidden items take no room, Left and Right skip hidden
// and disabled items and wrap, accelerators find the bar item.
#include <gtest/gtest.h>

#include "controls/menus/NewMenuBar.h"

namespace rz {
namespace {

// Lays out a menu bar from a list of captions at a fixed ten pixels per character, then checks
// positions, hit tests, stepping and accelerators against plain numbers. A test builds a Bar,
// whose constructor fills the menu first and lays it out second. Items therefore keeps the menu's
// order, and an index means the same place in the caption list, hidden entries included.
struct Bar {
  TMenu M{nullptr};
  std::vector<TMenuBarItem> Items;
  // Captions; a leading '!' disables, a leading '~' hides.
  explicit Bar(std::initializer_list<const char16_t*> Captions) {
    for (const char16_t* c : Captions) {
      auto* i = new TMenuItem(&M);
      std::u16string s = c;
      if (s[0] == u'!') i->SetEnabled(false);
      if (s[0] == u'~') i->SetVisible(false);
      // The marker is cut before the caption is set, so it adds no width.
      if (s[0] == u'!' || s[0] == u'~') s.erase(0, 1);
      i->SetCaption(s);
      M.Items()->Add(i);
    }
    // Ten pixels per character.
    Items = LayoutMenuBar(M.Items(), 2, 6, [](const std::u16string& T) { return int32_t(T.size() * 10); });
  }
};

TEST(NewMenuBar, ItemsSitSideBySideAndHiddenOnesTakeNoRoom) {
  Bar b{u"&File", u"~Hidden", u"Edit"};
  ASSERT_EQ(b.Items.size(), 3u);
  EXPECT_EQ(b.Items[0].Left, 2);
  EXPECT_EQ(b.Items[0].Right, 2 + 6 + 40 + 6) << "the caption without its '&'";
  EXPECT_EQ(b.Items[1].Left, b.Items[1].Right);
  EXPECT_EQ(b.Items[2].Left, b.Items[0].Right);
  EXPECT_EQ(MenuBarItemAt(b.Items, 2), 0);
  // Right edges are exclusive: x = 54 is no longer File, and the empty Hidden item at 54 is passed
  // over for Edit.
  EXPECT_EQ(MenuBarItemAt(b.Items, b.Items[0].Right), 2);
  EXPECT_EQ(MenuBarItemAt(b.Items, 1), -1);
  EXPECT_EQ(MenuBarItemAt(b.Items, b.Items[2].Right), -1);
}

TEST(NewMenuBar, LeftAndRightSkipHiddenAndDisabledItemsAndWrap) {
  Bar b{u"A", u"!B", u"~C", u"D", u"E"};
  struct Case {
    int32_t From;
    int Dir;
    int32_t Want;
  } cases[] = {{0, 1, 3}, {3, 1, 4}, {4, 1, 0}, {0, -1, 4}, {3, -1, 0}, {-1, 1, 0}, {-1, -1, 4}};
  // From 0 going right, 1 is disabled and 2 hidden, so 3 is next. A start of -1 means no current
  // item and enters at the first or last usable one.
  for (const Case& k : cases) EXPECT_EQ(NextMenuBarItem(b.Items, k.From, k.Dir), k.Want) << k.From << " " << k.Dir;
  Bar lone{u"Only", u"!Off"};
  EXPECT_EQ(NextMenuBarItem(lone.Items, 0, 1), 0) << "nowhere else to go";
  Bar none{u"!Off"};
  EXPECT_EQ(NextMenuBarItem(none.Items, -1, 1), -1);
  EXPECT_EQ(NextMenuBarItem({}, 0, 1), -1);
}

TEST(NewMenuBar, AcceleratorsFindEnabledVisibleItems) {
  Bar b{u"&File", u"!&Edit", u"~&View", u"&Help"};
  EXPECT_EQ(MenuBarAccelerator(b.M.Items(), b.Items, u'f'), 0);
  EXPECT_EQ(MenuBarAccelerator(b.M.Items(), b.Items, u'H'), 3);
  EXPECT_EQ(MenuBarAccelerator(b.M.Items(), b.Items, u'E'), -1);
  EXPECT_EQ(MenuBarAccelerator(b.M.Items(), b.Items, u'V'), -1);
}

}  // namespace
}  // namespace rz
