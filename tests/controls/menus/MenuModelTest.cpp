// The popup menu without windows: kinds, layout, placement, navigation, timing and ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "controls/menus/QuickPopupModel.h"

namespace rz {
namespace {

// Root is the only owning pointer here. Add creates each item with a plain new and hands it to its
// parent's Add, so a test may use the returned pointer only while the Tree lives.
struct Tree {
  std::unique_ptr<TMenuItem> Root = std::make_unique<TMenuItem>(nullptr);
  // A null Parent means the root. Caption and flags are set before the item is attached, so the
  // parent never receives a half-filled item.
  TQuickMenuItem* Add(TMenuItem* Parent, const char16_t* Caption, TQuickMenuItemFlags F = 0) {
    auto* i = new TQuickMenuItem(nullptr);
    i->SetCaption(Caption);
    i->SetFlags(F);
    (Parent ? Parent : Root.get())->Add(i);
    return i;
  }
};

// Stands in for font measuring: 6 units per UTF-16 code unit whatever the kind, so "Sub" is 18
// wide. Widths in these tests therefore depend on caption length alone.
TMenuItemBox Measure(const TMenuItem* I, TMenuItemKind) {
  return {static_cast<int32_t>(I->Caption().size()) * 6, 0};
}

// Time moves only when a test writes Now, which makes the delay checks exact to the millisecond.
struct Clock {
  int64_t Now = 0;
};

// Member order matters: C and Clicks are declared before M, so they are built before the model
// that uses them and destroyed after it. Both callbacks capture this, so a Menu must stay where it
// was constructed and not be copied or moved.
struct Menu {
  Clock C;
  std::vector<const TMenuItem*> Clicks;
  TQuickMenuModel M{[this] { return C.Now; }, Measure};
  Menu() {
    M.OnCommand = [this](const TMenuItem* I) { Clicks.push_back(I); };
  }
  TPoint Center(size_t W, int32_t I) {
    TRect r = M.ItemScreenRect(W, I);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

// A lone dash is a line and a dash with text is a labelled separator, but qmfNormalCaption turns
// the same dash back into an ordinary caption. An empty caption is an ordinary item, not a
// separator.
TEST(MenuItemKind, ByCaptionAndFlags) {
  struct Case {
    const char16_t* Caption;
    TQuickMenuItemFlags Flags;
    TMenuItemKind Kind;
  } cases[] = {{u"-", 0, TMenuItemKind::Line},
               {u"-View", 0, TMenuItemKind::Labelled},
               {u"-", qmfNormalCaption, TMenuItemKind::Normal},
               {u"Cut", 0, TMenuItemKind::Normal},
               {u"", 0, TMenuItemKind::Normal}};
  // The failure message takes just the first code unit of the caption. For the empty caption that
  // is the terminating null, which is still inside the array.
  for (const Case& c : cases) EXPECT_EQ(MenuItemKind(c.Caption, c.Flags), c.Kind) << std::string(c.Caption, c.Caption + 1);
  EXPECT_EQ(SeparatorLabel(u"-View"), u"View");

  Tree t;
  TQuickMenuItem* hidden = t.Add(nullptr, u"Hidden", qmfClickIfInvisible);
  hidden->SetVisible(false);
  EXPECT_TRUE(MenuItemSelectable(hidden));
  // Clearing the flag isolates its effect: the same invisible item stops being selectable.
  hidden->SetFlags(0);
  EXPECT_FALSE(MenuItemSelectable(hidden));
  TQuickMenuItem* off = t.Add(nullptr, u"Off");
  off->SetEnabled(false);
  EXPECT_FALSE(MenuItemSelectable(off));
  // A labelled separator is enabled and visible here, yet its kind alone rules it out.
  EXPECT_FALSE(MenuItemSelectable(t.Add(nullptr, u"-Label")));
}

// The first click arrives while the item is unchecked and is counted. The second arrives after
// SetChecked and must not reach the handler, hence a count of 1 and not 2.
TEST(MenuItemKind, CheckedRadioItemIgnoresClicks) {
  Tree t;
  TQuickMenuItem* r = t.Add(nullptr, u"R");
  struct Counter {
    int N = 0;
    void Click(TObject*) { ++N; }
  } counter;
  r->OnClick = TNotifyEvent(&counter, &Counter::Click);
  r->SetRadioItem(true);
  r->Click();
  r->SetChecked(true);
  r->Click();
  EXPECT_EQ(counter.N, 1);
}

TEST(MenuNavigation, WrapsSkipsAndStaysWhenNothingIsSelectable) {
  Tree t;
  t.Add(nullptr, u"-");
  t.Add(nullptr, u"A");
  t.Add(nullptr, u"-Label");
  t.Add(nullptr, u"B")->SetEnabled(false);
  t.Add(nullptr, u"C");
  t.Add(nullptr, u"-");
  // Indexes 0 to 5 are line, A, label, disabled B, C, line, so only 1 and 4 can be selected. The
  // expectations below rest on that.
  TMenuWindowLayout L = LayoutMenuWindow(t.Root.get(), TQuickMenuProp{}, TMenuLayoutParams{}, Measure);
  EXPECT_EQ(FirstSelectable(L.Items), 1);
  EXPECT_EQ(StepSelectable(L.Items, 1, -1), 4);  // Up from the first selects the last
  EXPECT_EQ(StepSelectable(L.Items, 4, 1), 1);
  EXPECT_EQ(StepSelectable(L.Items, 1, 8), 1);  // 8 steps over two items
  EXPECT_EQ(LastSelectable(L.Items), 4);

  // With nothing selectable the search has to give up and return its starting index, even when
  // that index is itself not selectable, as 2 is here. A loop that ran until it found an item
  // would hang.
  for (TMenuItemInfo& i : L.Items) i.Selectable = false;
  EXPECT_EQ(StepSelectable(L.Items, -1, 1), -1);
  EXPECT_EQ(StepSelectable(L.Items, 2, -8), 2);
}

// Each key starts a search or an activation that can find no target. 'O' is included because it is
// the first letter of all five captions.
TEST(MenuNavigation, KeysOverAllDisabledMenuEndAndKeepSelection) {
  Menu m;
  Tree t;
  for (int i = 0; i < 5; ++i) t.Add(nullptr, u"Off")->SetEnabled(false);
  ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, false, false));
  for (uint16_t k : {uint16_t{0x26}, uint16_t{0x28}, uint16_t{0x21}, uint16_t{0x22}, uint16_t{0x24}, uint16_t{0x23}, uint16_t{0x25}, uint16_t{0x27}, uint16_t{0x0D}, uint16_t{'O'}}) m.M.Key(k);
  // at() throws if a key wrongly closed the window, where indexing an empty list would be
  // undefined.
  EXPECT_EQ(m.M.Windows().at(0).Selected, -1);
  EXPECT_TRUE(m.M.Running());
  EXPECT_TRUE(m.Clicks.empty());
}

// Twenty items do not fit one column of a 240 high area, but ten do. The layout must therefore
// split the list and need no scroll bar.
TEST(MenuLayout, TwentyItemsNearBottomOfSmallScreenTakeTwoColumns) {
  Tree t;
  for (int i = 0; i < 20; ++i) t.Add(nullptr, u"Item");
  TMenuLayoutParams p;
  p.Avail = {0, 0, 640, 240};
  TQuickMenuProp prop;
  TMenuWindowLayout L = LayoutMenuWindow(t.Root.get(), prop, p, Measure);
  ASSERT_EQ(L.Columns.size(), 2u);
  EXPECT_LE(L.Height, p.Avail.Height());
  EXPECT_FALSE(L.ScrollBar);
  EXPECT_EQ(L.Items[L.Columns[1].First].Column, 1);
  // The second column starts at the top again, below the border and padding, and does not continue
  // the running height of the first.
  EXPECT_EQ(L.Items[L.Columns[1].First].R.Top, prop.M.Border + prop.M.PadTop);
  EXPECT_GT(L.Columns[1].Left, L.Columns[0].Left + L.Columns[0].Width);
  // The requested top of 230 leaves only 10 pixels below it, so the window has to be moved up to
  // fit.
  TRect r = PlaceTopWindow(10, 230, L.Width, L.Height, 2, 0, p.Avail);
  EXPECT_LE(r.Bottom, p.Avail.Bottom);
}

// Left, top and right lose one pixel each. The bottom loses 12, twice the border and the bar: 1024
// - 12 - 2 * 3 - 22 in the second case. In the last case the right edge would be 0 and the bottom
// 10 - 12 - 4 - 30 = -36; both are raised to 1, so the area becomes empty but never inverted.
TEST(MenuLayout, AvailableAreaLeavesTheMarginsTheBorderAndAMenuBar) {
  struct Case {
    TRect Work;
    int32_t Border, Bar;
    TRect Want;
  } cases[] = {
      {{0, 0, 1280, 1024}, 2, 0, {1, 1, 1279, 1024 - 12 - 4}},
      {{0, 0, 1280, 1024}, 3, 22, {1, 1, 1279, 1024 - 12 - 6 - 22}},
      {{-1920, 40, 0, 1080}, 2, 0, {-1919, 41, -1, 1080 - 12 - 4}},  // a monitor left of the main one
      {{0, 0, 1, 10}, 2, 30, {1, 1, 1, 1}},                            // smaller than the margins
  };
  for (const Case& c : cases) {
    const TRect r = MenuAvailableArea(c.Work, c.Border, c.Bar);
    EXPECT_EQ(r, c.Want) << c.Work.Left << "," << c.Work.Top << " border " << c.Border << " bar " << c.Bar;
  }
}

// Two items of 17 need 34 of the 30 pixels, so a column holds one item at most. Three items must
// then give exactly three columns, without an extra empty one before an item that does not fit.
TEST(MenuLayout, ItemTallerThanTheScreenOpensNoEmptyColumns) {
  Tree t;
  t.Add(nullptr, u"A");
  t.Add(nullptr, u"Tall");
  t.Add(nullptr, u"B");
  TMenuLayoutParams p;
  p.Avail = {0, 0, 400, 30};  // one item height is 17, the bar 17
  TMenuWindowLayout L = LayoutMenuWindow(t.Root.get(), TQuickMenuProp{}, p, [](const TMenuItem*, TMenuItemKind) {
    return TMenuItemBox{10, 0};
  });
  ASSERT_EQ(L.Columns.size(), 3u);
  // Each column's First must point at an item that names this column, which fails if a column was
  // opened and left unfilled.
  for (size_t c = 0; c < L.Columns.size(); ++c) EXPECT_EQ(L.Items[L.Columns[c].First].Column, static_cast<int32_t>(c));
}

// The break on B starts the second column although the height would hold all three items. The
// hidden item keeps its entry in Items, so index 2 means C at both levels.
TEST(MenuLayout, BreaksAndHideIfChild) {
  Tree t;
  t.Add(nullptr, u"A");
  t.Add(nullptr, u"B")->SetBreak(mbBreak);
  t.Add(nullptr, u"C", qmfHideIfChild);
  TQuickMenuProp prop;
  TMenuLayoutParams p;
  p.Avail = {0, 0, 800, 600};
  TMenuWindowLayout top = LayoutMenuWindow(t.Root.get(), prop, p, Measure);
  ASSERT_EQ(top.Columns.size(), 2u);
  EXPECT_EQ(top.Columns[0].Gap, prop.M.Border + prop.M.PadLeft + prop.M.PadRight);
  EXPECT_TRUE(top.Items[2].Visible);
  p.Level = 1;
  EXPECT_FALSE(LayoutMenuWindow(t.Root.get(), prop, p, Measure).Items[2].Visible);
}

// A caption of 19 characters measures 114, so three columns already need 342 of the 300 available.
// The window is cut to the area's width and the rest is reached by ScrollX.
TEST(MenuLayout, WiderThanTheScreenScrollsColumnByColumn) {
  Menu m;
  Tree t;
  for (int i = 0; i < 60; ++i) t.Add(nullptr, u"A long item caption");
  m.M.Avail = {0, 0, 300, 200};
  ASSERT_TRUE(m.M.Open(t.Root.get(), {0, 0}, false, false));
  const TMenuWindowModel& w = m.M.Windows()[0];
  ASSERT_TRUE(w.L.ScrollBar);
  EXPECT_EQ(w.L.Width, 300);
  EXPECT_EQ(w.L.ScrollMax, w.L.TotalWidth - 300);
  // Scrolling to a column leaves the border and left padding visible before it, so the offset is
  // the column's Left less this amount.
  const int32_t b = w.Prop.M.Border + w.Prop.M.PadLeft;
  m.M.Wheel(-120, {10, 10});
  EXPECT_EQ(w.ScrollX, w.L.Columns[1].Left - b);
  m.M.Wheel(-120, {10, 10});
  // The last stretch may be shorter than a column, so the offset stops at ScrollMax.
  EXPECT_EQ(w.ScrollX, std::min(w.L.ScrollMax, w.L.Columns[2].Left - b));
  // 240 is two steps of 120 and undoes both moves above in one call.
  m.M.Wheel(240, {10, 10});
  EXPECT_EQ(w.ScrollX, 0);
  // Selecting an item of the last column scrolls it into view.
  m.M.Key(0x23);
  const TMenuColumn& last = w.L.Columns.back();
  // Together with the next check this demands that the whole column lies between the two borders,
  // not just a part of it.
  EXPECT_LE(last.Left + last.Width - w.ScrollX, w.L.Width - w.Prop.M.Border);
  EXPECT_GE(last.Left - w.ScrollX, w.Prop.M.Border);
}

// The window is 100 by 50. Align 3 puts its right edge at X (300 - 100 = 200) and align 4 its
// bottom at Y (100 - 50 = 50). With align 2, H 1 gives 300 - 100 + 1 = 201 and H 2 centres it at
// 250. The last row shows the clamping: 790 becomes 700, 590 becomes 550 and negative positions
// become 0.
TEST(MenuPlacement, AlignmentAndClamping) {
  const TRect a{0, 0, 800, 600};
  struct Case {
    int X, Y, Align, H;
    TRect Want;
  } cases[] = {{300, 100, 3, 0, Bounds(200, 100, 100, 50)}, {300, 100, 4, 0, Bounds(300, 50, 100, 50)},
               {300, 100, 2, 1, Bounds(201, 100, 100, 50)}, {300, 100, 2, 2, Bounds(250, 100, 100, 50)},
               {790, 590, 2, 0, Bounds(700, 550, 100, 50)}, {-20, -5, 2, 0, Bounds(0, 0, 100, 50)}};
  for (const Case& c : cases) EXPECT_EQ(PlaceTopWindow(c.X, c.Y, 100, 50, c.Align, c.H, a), c.Want) << c.X << " " << c.Align;
}

// Opening at x 390 in an area 400 wide leaves no room on the right. The first submenu has to go
// left, and the next one must keep that direction instead of turning back over its parent.
TEST(MenuPlacement, SubmenuFlipsLeftAndItsSubmenusContinueLeft) {
  Menu m;
  Tree t;
  TQuickMenuItem* sub = t.Add(nullptr, u"Sub");
  TQuickMenuItem* subsub = t.Add(sub, u"Deeper");
  t.Add(subsub, u"Leaf");
  m.M.Avail = {0, 0, 400, 400};
  ASSERT_TRUE(m.M.Open(t.Root.get(), {390, 10}, false, false));
  m.M.Key(0x28);
  m.M.Key(0x27);
  ASSERT_EQ(m.M.Windows().size(), 2u);
  m.M.Key(0x27);
  ASSERT_EQ(m.M.Windows().size(), 3u);
  const auto& w = m.M.Windows();
  // Item rectangles are relative to their window, so the parent's Bounds.Left is added before
  // comparing with the child's screen position.
  EXPECT_LE(w[1].Bounds.Right, w[0].Bounds.Left + w[0].L.Items[0].R.Left);
  EXPECT_TRUE(w[1].Prop.FlipLeft);
  EXPECT_LE(w[2].Bounds.Right, w[1].Bounds.Left + w[1].L.Items[0].R.Left);
  EXPECT_TRUE(w[2].Prop.FlipLeft);
}

TEST(MenuOpen, AllInvisibleOpensNothing) {
  Menu m;
  Tree t;
  t.Add(nullptr, u"A")->SetVisible(false);
  t.Add(nullptr, u"B")->SetVisible(false);
  EXPECT_FALSE(m.M.Open(t.Root.get(), {10, 10}, false, false));
  EXPECT_FALSE(m.M.Running());
  EXPECT_TRUE(m.M.Windows().empty());
}

// Opening a second model ends the first. Closing the second leaves no active menu; it does not
// bring the first one back.
TEST(MenuOpen, OnlyOneMenuRunsAtATime) {
  Menu a, b;
  Tree t;
  t.Add(nullptr, u"A");
  ASSERT_TRUE(a.M.Open(t.Root.get(), {10, 10}, false, false));
  EXPECT_EQ(ActiveQuickMenu(), &a.M);
  ASSERT_TRUE(b.M.Open(t.Root.get(), {10, 10}, false, false));
  EXPECT_FALSE(a.M.Running());
  EXPECT_EQ(ActiveQuickMenu(), &b.M);
  b.M.Key(0x1B);
  EXPECT_EQ(ActiveQuickMenu(), nullptr);
  {
    // This menu is still running when its scope ends, so its destructor must clear the shared
    // pointer, which would otherwise dangle.
    Menu c;
    ASSERT_TRUE(c.M.Open(t.Root.get(), {10, 10}, false, false));
  }
  EXPECT_EQ(ActiveQuickMenu(), nullptr);  // a destroyed menu is no longer current
}

// The release lies 8 below the opening point. At Dx 16 the straight distance is about 17.9, yet
// the item must not activate, so the limit applies to each axis by itself and 16 still counts as
// near.
TEST(MenuMouse, RightReleaseWithinSixteenPixelsDoesNotActivate) {
  struct Case {
    int Dx;
    bool Activates;
  } cases[] = {{0, false}, {11, false}, {16, false}, {17, true}};
  for (const Case& c : cases) {
    Menu m;
    Tree t;
    // 24 characters measure 144, so even x 117 is over this item and a missing click can only come
    // from the distance rule.
    t.Add(nullptr, u"Wide enough item caption");
    t.Add(nullptr, u"B");
    ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, true, false));
    TPoint p{100 + c.Dx, 108};  // over the first item
    m.M.MouseMove(p);
    m.M.Release(TMenuButton::Right, p);
    EXPECT_EQ(!m.Clicks.empty(), c.Activates) << c.Dx;
  }
}

TEST(MenuMouse, RightReleaseFarAwayWithoutAMoveMessageActivates) {
  // Moves may be coalesced away: the release alone carries the pointer 24 pixels down.
  for (int dy : {10, 24}) {
    Menu m;
    Tree t;
    t.Add(nullptr, u"First item");
    t.Add(nullptr, u"Second item");
    ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, true, false));
    TPoint p{104, 100 + dy};
    size_t win;
    int32_t item;
    // Proves that both points hit an item. Without it, the expected absence of a click at 10 could
    // also be explained by a miss.
    ASSERT_TRUE(m.M.HitTest(p, win, item));
    ASSERT_GE(item, 0);
    m.M.Release(TMenuButton::Right, p);
    EXPECT_EQ(m.Clicks.size(), dy > 16 ? 1u : 0u) << dy;
  }
}

// The first release runs the command and leaves the menu open. The release marked as a double
// click closes it without running the command again, so the count stays 1.
TEST(MenuMouse, NoCloseItemStaysOpenAndDoubleClickCloses) {
  Menu m;
  Tree t;
  TQuickMenuItem* keep = t.Add(nullptr, u"Keep", qmfNoClose);
  t.Add(nullptr, u"Other");
  ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, false, false));
  TPoint p = m.Center(0, 0);
  m.M.Press(TMenuButton::Left, p);
  TMenuOutcome o = m.M.Release(TMenuButton::Left, p);
  EXPECT_TRUE(o.StayedOpen);
  EXPECT_TRUE(m.M.Running());
  ASSERT_EQ(m.Clicks.size(), 1u);
  EXPECT_EQ(m.Clicks[0], keep);
  o = m.M.Release(TMenuButton::Left, p, true);
  EXPECT_TRUE(o.Closed);
  EXPECT_FALSE(m.M.Running());
  EXPECT_EQ(m.Clicks.size(), 1u);
  EXPECT_TRUE(m.M.Windows().empty());
}

TEST(MenuMouse, NoClickItemAndDisabledItemDoNothing) {
  Menu m;
  Tree t;
  t.Add(nullptr, u"Label", qmfNoClick);
  t.Add(nullptr, u"Off")->SetEnabled(false);
  ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, false, false));
  for (int32_t i : {0, 1}) {
    m.M.Press(TMenuButton::Left, m.Center(0, i));
    m.M.Release(TMenuButton::Left, m.Center(0, i));
    // The key follows each click, so an item the mouse could not activate cannot be activated from
    // the keyboard either.
    m.M.Key(0x0D);
  }
  EXPECT_TRUE(m.Clicks.empty());
  EXPECT_TRUE(m.M.Running());
}

// Delays count from the mouse move that caused them, and a changed clock has no effect until
// CheckTimer runs. The submenu opens at 0 + 300. The pointer leaves its item at 300, so it closes
// at 300 + 450 = 750 and is still there at 749.
TEST(MenuMouse, SubmenuOpensAfter300msAndClosesAfter450ms) {
  Menu m;
  Tree t;
  TQuickMenuItem* sub = t.Add(nullptr, u"Sub");
  t.Add(sub, u"Child");
  t.Add(nullptr, u"Plain");
  ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, false, false));
  m.M.MouseMove(m.Center(0, 0));
  m.C.Now = 299;
  m.M.CheckTimer();
  EXPECT_EQ(m.M.Windows().size(), 1u);
  m.C.Now = 300;
  m.M.CheckTimer();
  ASSERT_EQ(m.M.Windows().size(), 2u);
  // Holds the index of the item whose submenu is open, not the child window's number.
  EXPECT_EQ(m.M.Windows()[0].OpenChild, 0);
  m.M.MouseMove(m.Center(0, 1));
  m.C.Now = 749;
  m.M.CheckTimer();
  EXPECT_EQ(m.M.Windows().size(), 2u);
  m.C.Now = 750;
  m.M.CheckTimer();
  EXPECT_EQ(m.M.Windows().size(), 1u);
  EXPECT_TRUE(m.M.Running());
}

TEST(MenuMouse, OutsidePressClosesAndRepostRule) {
  Menu m;
  Tree t;
  t.Add(nullptr, u"A");
  ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, false, false));
  TMenuOutcome o = m.M.Press(TMenuButton::Left, {600, 600});
  EXPECT_TRUE(o.ClosedByOutsidePress);
  EXPECT_FALSE(m.M.Running());
  // A press is passed on unless poEatClicks is set, and a press on the component also needs
  // poClickAnyOutside. The last row shows that poEatClicks wins when both are set.
  struct Case {
    TQuickPopupOptions O;
    bool OnComponent, Repost;
  } cases[] = {{0, false, true},
               {poEatClicks, false, false},
               {0, true, false},
               {poClickAnyOutside, true, true},
               {poClickAnyOutside | poEatClicks, true, false}};
  for (const Case& c : cases) EXPECT_EQ(ShouldRepostPress(c.O, c.OnComponent), c.Repost) << int(c.O);
}

// A release with no press inside the menu is ignored, so a button already down when the menu
// opened cannot close it. After a press inside, the same release closes the menu and runs no
// command.
TEST(MenuMouse, ReleaseOutsideClosesOnlyAfterAPressInside) {
  Menu m;
  Tree t;
  t.Add(nullptr, u"A");
  ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, false, false));
  m.M.Release(TMenuButton::Left, {600, 600});
  EXPECT_TRUE(m.M.Running());
  m.M.Press(TMenuButton::Left, m.Center(0, 0));
  EXPECT_EQ(m.M.ButtonState(), 1);
  m.M.Release(TMenuButton::Left, {600, 600});
  EXPECT_FALSE(m.M.Running());
  EXPECT_TRUE(m.Clicks.empty());
}

TEST(MenuKeys, AcceleratorsEnterEscapeAndDefaultSelection) {
  Menu m;
  Tree t;
  t.Add(nullptr, u"&Cut");
  TQuickMenuItem* copy = t.Add(nullptr, u"C&opy");
  copy->SetDefault(true);
  t.Add(nullptr, u"Clear");
  t.Add(nullptr, u"Close");
  ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, false, false));
  EXPECT_EQ(m.M.Windows()[0].Selected, 1);  // the default item
  m.M.Key('L');  // no accelerator or first letter: nothing
  EXPECT_TRUE(m.M.Running());
  // The character comes in the second argument. Lower case matches "&Cut", and although all four
  // captions begin with C, the accelerator activates its item at once.
  m.M.Key(0, u'c');  // accelerator of "&Cut" wins over first letters
  ASSERT_EQ(m.Clicks.size(), 1u);
  EXPECT_EQ(m.Clicks[0]->Caption(), u"&Cut");

  Menu n;
  ASSERT_TRUE(n.M.Open(t.Root.get(), {100, 100}, false, false));
  t.Root->Items(0)->SetEnabled(false);
  // Two first-letter matches: select the next one, activate nothing.
  Menu k;
  Tree u;
  u.Add(nullptr, u"Clear");
  u.Add(nullptr, u"Close");
  ASSERT_TRUE(k.M.Open(u.Root.get(), {100, 100}, false, false));
  // No caption here has an accelerator and two begin with C, so each key only moves the selection
  // to the next match: 0, then 1.
  k.M.Key('C');
  EXPECT_EQ(k.M.Windows()[0].Selected, 0);
  k.M.Key('C');
  EXPECT_EQ(k.M.Windows()[0].Selected, 1);
  EXPECT_TRUE(k.Clicks.empty());
  k.M.Key(0x1B);
  EXPECT_FALSE(k.M.Running());
}

// A tick count of n must give the same result as n single ticks. Scaling the factor by n would
// not, because each tick covers a share of what remains.
TEST(MenuTicks, OpacityOnCoalescedTicksUsesThePower) {
  const float g = MenuOpacityFactor(255, 100, 16);
  TMenuOpacity one, two;
  // SetTarget with false jumps straight to the value and with true starts a fade, so both objects
  // begin the fade to 100 from 255.
  one.SetTarget(255, false);
  two.SetTarget(255, false);
  one.SetTarget(100, true);
  two.SetTarget(100, true);
  one.Tick(g, 1);
  one.Tick(g, 1);
  two.Tick(g, 2);
  EXPECT_NEAR(one.C, two.C, 1e-3);
  EXPECT_LT(two.C, 255);
  // Even a burst of ticks whose product G × n passes 1 makes progress and lands on the target.
  TMenuOpacity burst;
  burst.SetTarget(255, false);
  burst.SetTarget(100, true);
  burst.Tick(g, 500);
  EXPECT_EQ(burst.Alpha, 100);
  EXPECT_EQ(burst.C, 100);
}

// The hot window and those after it keep the full value, and each step back towards the first
// takes off 40: 251, 211, 171. In the second row 100 - 80 = 20 is raised to 40. With the last
// argument false all windows stay equal.
TEST(MenuTicks, WindowOpacitiesFromTheHotWindowUp) {
  EXPECT_EQ(MenuWindowOpacities(4, 2, 251, 40, true), (std::vector<uint8_t>{171, 211, 251, 251}));
  EXPECT_EQ(MenuWindowOpacities(4, 3, 100, 40, true), (std::vector<uint8_t>{40, 40, 60, 100}));
  EXPECT_EQ(MenuWindowOpacities(2, 1, 251, 40, false), (std::vector<uint8_t>{251, 251}));
}

// Level 1 animates nothing, level 2 adds the hover and bounce of items, and level 3 also the
// opening of the window.
TEST(MenuTicks, FancyAnimationLevels) {
  struct Case {
    int Level;
    bool Hover, Opening;
  } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}};
  for (const Case& c : cases) {
    Menu m;
    Tree t;
    TQuickMenuItem* sub = t.Add(nullptr, u"Sub");
    t.Add(sub, u"Child");
    t.Add(nullptr, u"B");
    m.M.FancyAnimations = c.Level;
    ASSERT_TRUE(m.M.Open(t.Root.get(), {100, 100}, false, false));
    EXPECT_EQ(m.M.Windows()[0].Opening > 0, c.Opening) << c.Level;
    m.M.Key(0x28);
    m.M.Key(0x27);
    m.M.Tick(1);
    const TMenuItemInfo& i = m.M.Windows()[0].L.Items[0];
    EXPECT_EQ(i.Hover > 0, c.Hover) << c.Level;
    EXPECT_EQ(i.Bounce > 0, c.Hover) << c.Level;
    // Enough ticks for all the effects to end. Opening returns to 0 and the animation list
    // empties, but Hover rests at 1.75 because the item is still selected.
    for (int k = 0; k < 400; ++k) m.M.Tick(1);
    EXPECT_EQ(m.M.Windows()[0].Opening, 0);
    EXPECT_TRUE(m.M.Windows()[0].AnimList.empty());
    EXPECT_FLOAT_EQ(m.M.Windows()[0].L.Items[0].Hover, c.Hover ? 1.75f : 0.0f);
  }
}

TEST(MenuColors, SchemesAndDimming) {
  TQuickMenuProp p;
  p.SetColorScheme(0xD5D1CC, 0x75716C, 1);
  EXPECT_EQ(p.C.Background, 0xD5D1CCu);
  EXPECT_EQ(p.C.SelBack, 0x75716Cu);
  EXPECT_EQ(p.C.Disabled, p.C.SepBack);
  EXPECT_EQ(p.C.Text, 0u);
  p.DimColors(256);  // all of the difference kept
  EXPECT_EQ(p.C.Text, 0u);
  TQuickMenuProp b;
  b.SetColorSchemeFromButton(0x404040, 0xC08040);
  // The button variant changes more than colours: it also sets the opacity and removes the left
  // padding.
  EXPECT_EQ(b.Opacity, 236);
  EXPECT_EQ(b.M.PadLeft, 0);
  // The result is 0 when the first argument is false or the second is 0. Otherwise a false third
  // argument gives 1, and a true one gives 2 or 0 depending on the fourth.
  EXPECT_EQ(MenuBlendingMode(true, 3, true, false), 0);
  EXPECT_EQ(MenuBlendingMode(true, 3, true, true), 2);
  EXPECT_EQ(MenuBlendingMode(true, 3, false, false), 1);
  EXPECT_EQ(MenuBlendingMode(true, 0, true, true), 0);
  EXPECT_EQ(MenuBlendingMode(false, 3, true, true), 0);
}

// Sizes do not simply follow the scale. At 2 the border is 3 and not 4; at 0.5 it stays 2, and the
// item font shrinks only to about 9 instead of 5.5.
TEST(MenuMetrics, ScaleRules) {
  TQuickMenuMetrics a = MenuMetricsForScale(1), b = MenuMetricsForScale(2), c = MenuMetricsForScale(0.5f);
  EXPECT_EQ(a.Border, 2);
  EXPECT_EQ(b.Border, 3);  // round(2.8)
  EXPECT_EQ(b.ShortcutGap, 44);
  EXPECT_FLOAT_EQ(c.ItemFontH, 11 * 0.8181818f);
  EXPECT_EQ(c.Border, 2);
  EXPECT_FLOAT_EQ(b.ShortcutFontH, 17.6f);
}

// Random keys, moves, presses, wheel and time against an open tree: every step ends, the
// selection is always on a selectable item, and closing leaves no window.
TEST(MenuProperty, RandomInputKeepsTheSelectionSelectable) {
  const int rounds = 200;
  // The fixed seed makes a failure repeatable with the same standard library. The distributions
  // may map the numbers differently in another one.
  std::mt19937 rng(12345);
  size_t steps = 0, maxDepth = 0;
  for (int r = 0; r < rounds; ++r) {
    Menu m;
    Tree t;
    std::uniform_int_distribution<int> pick(0, 9);
    // A lambda cannot name itself, so it receives itself as self. The written return type is
    // required because the body calls self before a type could be deduced.
    auto fill = [&](TMenuItem* parent, int depth, auto& self) -> void {
      // One to seven items, never none, so a parent that gets a submenu gets at least one child.
      int n = 1 + pick(rng) % 7;
      for (int i = 0; i < n; ++i) {
        int k = pick(rng);
        TQuickMenuItem* it = t.Add(parent, k == 0 ? u"-" : k == 1 ? u"-Label" : k == 2 ? u"&Alpha" : u"Beta",
                                   k == 3 ? qmfNoClose : k == 4 ? qmfNoClick : 0);
        if (pick(rng) == 0) it->SetEnabled(false);
        if (pick(rng) == 0) it->SetVisible(false);
        // Top items have depth 0, so the tree holds at most four levels. Children may also land
        // under separators and disabled or invisible items.
        if (depth < 3 && pick(rng) < 3) self(it, depth + 1, self);
      }
    };
    fill(t.Root.get(), 0, fill);
    // A small area forces columns, scrolling and shifted submenus. The pointer ranges below reach
    // 20 pixels past each side, so some moves and presses fall outside.
    m.M.Avail = {0, 0, 300, 120};
    // Open fails when all top items came out invisible, and such a round is skipped. Visibility
    // does not change afterwards, which is why the later reopening may be asserted.
    if (!m.M.Open(t.Root.get(), {150, 60}, pick(rng) == 0, false)) continue;
    std::uniform_int_distribution<int> op(0, 7), x(-20, 320), y(-20, 140);
    static const uint16_t keys[] = {0x26, 0x28, 0x21, 0x22, 0x24, 0x23, 0x25, 0x27, 0x0D, 'A', 'B', 0x1B};
    for (int s = 0; s < 200; ++s) {
      // A closed menu opens again, so every round walks the whole sequence.
      if (!m.M.Running()) {
        ASSERT_TRUE(m.M.Windows().empty());
        ASSERT_TRUE(m.M.Open(t.Root.get(), {x(rng), y(rng)}, pick(rng) == 0, false));
      }
      ++steps;
      maxDepth = std::max(maxDepth, m.M.Windows().size());
      TPoint p{x(rng), y(rng)};
      switch (op(rng)) {
        case 0: case 1: m.M.Key(keys[pick(rng) % 12]); break;
        case 2: case 3: m.M.MouseMove(p); break;
        case 4: m.M.Press(pick(rng) < 5 ? TMenuButton::Left : TMenuButton::Right, p); break;
        case 5: m.M.Release(pick(rng) < 5 ? TMenuButton::Left : TMenuButton::Right, p, pick(rng) == 0); break;
        case 6: m.M.Wheel(pick(rng) < 5 ? 120 : -120, p); break;
        // Time jumps by 0 to 900 ms, so one step can pass the opening or closing delay of a
        // submenu.
        default: m.C.Now += 100 * pick(rng); m.M.CheckTimer(); m.M.Tick(1 + pick(rng) % 3); break;
      }
      for (const TMenuWindowModel& w : m.M.Windows()) {
        // A negative index means no selection and must not be used to index Items.
        if (w.Selected >= 0) {
          ASSERT_TRUE(w.L.Items[static_cast<size_t>(w.Selected)].Selectable);
        }
        ASSERT_GE(w.ScrollX, 0);
        ASSERT_LE(w.ScrollX, w.L.ScrollMax);
      }
      // Checking all the clicks so far is valid because no item's state changes during a round.
      for (const TMenuItem* c : m.Clicks) ASSERT_TRUE(MenuItemSelectable(c));
    }
    // The menu may already have closed itself on the last step, so Close must also work when
    // nothing is open.
    m.M.Close();
    EXPECT_FALSE(m.M.Running());
    EXPECT_TRUE(m.M.Windows().empty());
  }
  // Guards against a walk that passes because it hardly ever opened a submenu.
  EXPECT_GE(maxDepth, 3u);  // the walk reached deep submenus
}

}  // namespace
}  // namespace rz
