// TQuickPopupMenu over the class library's menu: the popup event fills the items, an empty or
// all-invisible menu opens nothing, chosen items run through their command numbers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/menus/QuickPopup.h"
#include "platform/Strings.h"

namespace rz {
namespace {

// Drives popup menus without a real message loop: a presenter stands in for it and runs the test's
// script while the menu is open. A test fills a menu, sets gScript and calls Popup, which calls
// Present; the script then feeds keys and mouse events straight into the menu's model. Chosen
// items are queued and run after the script returns, or earlier when it calls RunPendingCommands,
// so clicks are mostly checked after Popup. The script and the counter are globals, and the
// fixture resets both before each test.
std::function<void(TQuickPopupMenu&)> gScript;
int gPresented = 0;
// Returning from here ends the menu's loop as far as Popup is concerned. With no script set it
// returns at once, which still counts as a presentation.
void Present(TQuickPopupMenu& M) {
  ++gPresented;
  if (gScript) gScript(M);
}

struct QuickPopupTest : ::testing::Test {
  void SetUp() override {
    gPresented = 0;
    // Scripts capture a test's locals by reference, so one left over from an earlier test must not
    // be called.
    gScript = nullptr;
    SetQuickMenuPresenter(&Present);
  }
  // The presenter is shared by the whole program, so Present must not stay installed for other
  // tests.
  void TearDown() override { SetQuickMenuPresenter(nullptr); }
};

struct Clicks {
  std::vector<std::u16string> Names;
  // The sender is the menu item itself, which is what makes the cast valid.
  void Click(TObject* S) { Names.push_back(static_cast<TMenuItem*>(S)->Caption()); }
};

// The item is owned by the menu, while its click keeps a pointer to C, so C has to be alive
// whenever a click can run. The item is really a TQuickMenuItem; tests that set flags cast the
// result back.
TMenuItem* AddItem(TMenu& M, const char16_t* Caption, Clicks& C) {
  auto* i = new TQuickMenuItem(&M);
  i->SetCaption(Caption);
  i->OnClick = TNotifyEvent(&C, &Clicks::Click);
  M.Items()->Add(i);
  return i;
}

TEST_F(QuickPopupTest, EmptyOrInvisibleMenuOpensNothing) {
  TQuickPopupMenu m(nullptr);
  m.Popup(10, 10);
  Clicks c;
  AddItem(m, u"A", c)->SetVisible(false);
  m.Popup(10, 10);
  EXPECT_EQ(gPresented, 0);
  EXPECT_FALSE(m.Model().Running());
}

TEST_F(QuickPopupTest, PopupEventFillsTheItemsAndTheChosenOneRunsAfterTheLoop) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  struct Filler {
    TQuickPopupMenu* M;
    Clicks* C;
    void Fill(TObject*) {
      // Without the Clear, a second Popup would add to the first one's items and the count at the
      // end would be four.
      M->Items()->Clear();
      AddItem(*M, u"One", *C);
      AddItem(*M, u"Two", *C);
    }
  } f{&m, &c};
  m.OnPopup = TNotifyEvent(&f, &Filler::Fill);
  gScript = [&](TQuickPopupMenu& M) {
    EXPECT_EQ(ActiveQuickMenu(), &M.Model());
    // The first Down selects One and the second Two, so 0x0D queues the click of Two.
    M.Model().Key(0x28);
    M.Model().Key(0x28);
    M.Model().Key(0x0D);
    EXPECT_TRUE(c.Names.empty()) << "the click runs once the loop lets it";
  };
  m.Popup(100, 100);
  EXPECT_EQ(gPresented, 1);
  EXPECT_EQ(c.Names, std::vector<std::u16string>{u"Two"});
  EXPECT_EQ(ActiveQuickMenu(), nullptr);
  gScript = nullptr;
  m.Popup(100, 100);  // filled afresh: still two items
  EXPECT_EQ(m.Items()->Count(), 2);
}

TEST_F(QuickPopupTest, ItemFreedBeforeItsClickRunsIsSkipped) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  AddItem(m, u"Gone", c);
  gScript = [&](TQuickPopupMenu& M) {
    M.Model().Key(0x0D);  // nothing selected yet
    M.Model().Key(0x28);
    M.Model().Key(0x0D);
    // The click of Gone is already queued here; removing the item before the script returns is
    // what makes the queue drop it.
    M.Items()->Clear();
  };
  m.Popup(10, 10);
  EXPECT_TRUE(c.Names.empty());
}

TEST_F(QuickPopupTest, NoCloseItemRunsWhileTheMenuStaysOpen) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  auto* keep = static_cast<TQuickMenuItem*>(AddItem(m, u"Keep", c));
  keep->SetFlags(qmfNoClose);
  gScript = [&](TQuickPopupMenu& M) {
    M.Model().Key(0x28);
    M.Model().Key(0x0D);
    // Runs the queued click at once, inside the script, so that the count can be checked while the
    // menu is still open.
    M.RunPendingCommands();
    EXPECT_EQ(c.Names.size(), 1u);
    EXPECT_TRUE(M.Model().Running());
    // Keep is still selected, so no Down is needed; this second click is the one that brings the
    // count to two after Popup.
    M.Model().Key(0x0D);
  };
  m.Popup(10, 10);
  EXPECT_EQ(c.Names.size(), 2u);
}


// Records the window events: which level opened or closed, and what the look was at the time.
struct WindowLog {
  std::vector<std::string> Seen;
  bool Recolour = false;
  void Open(TObject* S, TQuickMenuWindow* W) {
    // When the event fires, the new window is already the last in the menu's list.
    EXPECT_EQ(static_cast<TQuickPopupMenu*>(S)->Windows().back(), W);
    Seen.push_back("open " + std::to_string(W->Level()));
    // Only the top window is recoloured, so a submenu with the same colours must have copied them.
    if (Recolour && W->Level() == 0) W->Props().SetColorSchemeFromButton(0x404040, 0x2080F0);
  }
  void Close(TObject*, TQuickMenuWindow* W) {
    Seen.push_back("close " + std::to_string(W->Level()) + " " + StripHotkeyAscii(W->RootItem()));
  }
  // Casts each character to char, which suits the ASCII captions used here. The menu's root item
  // has an empty caption and is logged as "root".
  static std::string StripHotkeyAscii(const TMenuItem* I) {
    std::string r;
    for (char16_t c : I->Caption()) r += static_cast<char>(c);
    return r.empty() ? "root" : r;
  }
};

TMenuItem* AddSub(TMenuItem* Parent, TComponent* Owner, const char16_t* Caption) {
  auto* i = new TQuickMenuItem(Owner);
  i->SetCaption(Caption);
  Parent->Add(i);
  return i;
}

TEST_F(QuickPopupTest, OpenWindowHandlerChangesTheLookBeforeLayoutAndSubmenusCopyIt) {
  TQuickPopupMenu plain(nullptr), coloured(nullptr);
  Clicks c;
  for (TQuickPopupMenu* m : {&plain, &coloured}) {
    TMenuItem* a = AddItem(*m, u"Alpha", c);
    AddSub(a, m, u"Deep");
    AddItem(*m, u"Beta", c);
  }
  WindowLog log;
  log.Recolour = true;
  coloured.OnOpenWindow = TOnOpenWindow(&log, &WindowLog::Open);
  TQuickMenuWindow* seenTop = nullptr;
  int32_t plainWidth = 0;
  // One script serves both menus and tells them apart by address. The plain one only gives its
  // width for comparison, so it has to be opened first.
  gScript = [&](TQuickPopupMenu& M) {
    const TMenuWindowModel& top = M.Model().Windows()[0];
    if (&M == &plain) {
      plainWidth = top.Bounds.Width();
      M.Model().Close();
      return;
    }
    seenTop = M.Windows()[0];
    EXPECT_EQ(top.Prop.M.PadLeft, 0) << "the button's scheme has no padding";
    EXPECT_EQ(top.Prop.Opacity, 236);
    EXPECT_EQ(top.Bounds.Width(), plainWidth - 4) << "laid out with the changed padding";
    EXPECT_EQ(top.Opacity.T, 236);
    M.Model().Key(0x28);  // Alpha
    M.Model().Key(0x27);  // Right: its submenu
    // A failed ASSERT leaves only the script, not the test; it guards the index 1 used below.
    ASSERT_EQ(M.Windows().size(), 2u);
    const TQuickMenuProp& topProp = M.Model().Windows()[0].Prop;  // the list grew: look again
    EXPECT_EQ(M.Model().Windows()[1].Prop.C.Background, topProp.C.Background) << "copied from the parent";
    EXPECT_NE(topProp.C.Background, SharedMenuProp().C.Background);
    M.Model().Close();
  };
  plain.Popup(100, 100);
  coloured.Popup(100, 100);
  // Proves that the script got past the plain menu's early return and ran for the coloured one.
  EXPECT_NE(seenTop, nullptr);
  EXPECT_EQ(log.Seen, (std::vector<std::string>{"open 0", "open 1"}));
  EXPECT_TRUE(coloured.Windows().empty());
}

TEST_F(QuickPopupTest, EveryWindowHearsItsCloseOnceTheNamedOneFirst) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  TMenuItem* a = AddItem(m, u"A", c);
  TMenuItem* b = AddSub(a, &m, u"B");
  AddSub(b, &m, u"C");
  WindowLog log;
  m.OnOpenWindow = TOnOpenWindow(&log, &WindowLog::Open);
  m.OnCloseWindow = TOnOpenWindow(&log, &WindowLog::Close);
  gScript = [&](TQuickPopupMenu& M) {
    // Down selects A, the first Right opens its submenu with B selected, and the second Right
    // opens that of B.
    for (uint16_t k : {0x28, 0x27, 0x27}) M.Model().Key(k);  // down, right, right: three windows
    ASSERT_EQ(M.Windows().size(), 3u);
    // Closing level 1 takes level 2 with it, leaving one window. The log shows level 1 first
    // although level 2 lies above it.
    M.Model().CloseWindow(1);
    EXPECT_EQ(M.Windows().size(), 1u);
    M.Model().Key(0x1B);  // Escape closes the top window
  };
  m.Popup(50, 50);
  EXPECT_EQ(log.Seen, (std::vector<std::string>{"open 0", "open 1", "open 2", "close 1 A", "close 2 B",
                                                "close 0 root"}));
}

TEST_F(QuickPopupTest, InvisibleMenuFiresNoWindowEvent) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  AddItem(m, u"Hidden", c)->SetVisible(false);
  WindowLog log;
  m.OnOpenWindow = TOnOpenWindow(&log, &WindowLog::Open);
  m.OnCloseWindow = TOnOpenWindow(&log, &WindowLog::Close);
  m.Popup(50, 50);
  EXPECT_TRUE(log.Seen.empty());
}

// With the left button as the track button a right release over an item chooses nothing.
TEST_F(QuickPopupTest, TrackButtonDecidesWhichReleaseChooses) {
  struct Case {
    TTrackButton Track;
    TMenuButton Button;
    bool Chosen;
  } cases[] = {{tbRightButton, TMenuButton::Right, true}, {tbRightButton, TMenuButton::Left, true},
               {tbLeftButton, TMenuButton::Right, false}, {tbLeftButton, TMenuButton::Left, true}};
  for (const Case& k : cases) {
    TQuickPopupMenu m(nullptr);
    Clicks c;
    AddItem(m, u"One", c);
    m.SetTrackButton(k.Track);
    gScript = [&](TQuickPopupMenu& M) {
      // Three pixels in from the item's corner, so the point is surely over the item.
      TPoint p{M.Model().ItemScreenRect(0, 0).Left + 3, M.Model().ItemScreenRect(0, 0).Top + 3};
      M.Model().MouseMove(p);
      M.Model().Release(k.Button, p);
      // Needed where the release chose nothing, since the menu would otherwise still be open.
      M.Model().Close();
    };
    m.Popup(40, 40);
    EXPECT_EQ(c.Names.size(), k.Chosen ? 1u : 0u) << k.Track << " " << int(k.Button);
  }
}


// A plain class-library menu opens as a toolkit menu: its OnPopup once, its items, its
// alignment, and its chosen item runs.
TEST_F(QuickPopupTest, PlainMenuOpensThroughTheClassLibrarysEntry) {
  TPopupMenu plain(nullptr);
  Clicks c;
  int popups = 0;
  struct Counter {
    int* N;
    void Popped(TObject*) { ++*N; }
  } counter{&popups};
  plain.OnPopup = TNotifyEvent(&counter, &Counter::Popped);
  AddItem(plain, u"Cut", c);
  AddItem(plain, u"Paste", c);
  plain.SetAlignment(paRight);
  gScript = [&](TQuickPopupMenu& M) {
    // The menu handed to the presenter is not the plain one but works on its item tree, so the
    // items' own click handlers run.
    EXPECT_EQ(M.Source(), &plain);
    EXPECT_EQ(M.Root(), plain.Items());
    // With a width of 80, say, the left edge is 300 - 79 = 221 and the exclusive right edge 221 +
    // 80 = 301.
    EXPECT_EQ(M.Model().Windows()[0].Bounds.Right, 301) << "right-aligned: W - 1 to the left of the point";
    M.Model().Key(0x26);  // Up: the last
    M.Model().Key(0x0D);
  };
  plain.Popup(300, 100);
  EXPECT_EQ(gPresented, 1);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(c.Names, std::vector<std::u16string>{u"Paste"});
}

TEST_F(QuickPopupTest, PlainMenuFreedWhileOpenClosesItsStandIn) {
  // On the heap because the script deletes it while its own Popup call is still running; nothing
  // may touch it after that call.
  auto* plain = new TPopupMenu(nullptr);
  Clicks c;
  AddItem(*plain, u"Cut", c);
  bool ranOn = false;
  gScript = [&](TQuickPopupMenu& M) {
    M.Model().Key(0x28);
    M.Model().Key(0x0D);  // queued, runs after the loop: by then the item is gone
    delete plain;
    ranOn = M.Model().Running();
  };
  plain->Popup(50, 50);
  EXPECT_FALSE(ranOn);
  EXPECT_TRUE(c.Names.empty());
  EXPECT_EQ(ActiveQuickMenu(), nullptr);
}


// The application side as the menu sees it, recorded.
struct AppRecorder {
  bool MenuHints = true;
  std::vector<std::pair<std::u16string, TComponent*>> Hints;
  std::vector<int32_t> Help;
  TQuickMenuAppHooks Saved;
  AppRecorder() {
    // The hooks are shared and the new ones capture this object, so the destructor must put the
    // old ones back. The tests declare the recorder before the menu, so it outlives the menu.
    Saved = QuickMenuAppHooks();
    TQuickMenuAppHooks& h = QuickMenuAppHooks();
    h.ShowMenuHints = [this] { return MenuHints; };
    h.ItemHint = [this](const std::u16string& H, TComponent* C) { Hints.emplace_back(H, C); };
    h.Help = [this](int32_t C) { Help.push_back(C); };
    h.LoopStarts = h.LoopEnds = nullptr;
  }
  ~AppRecorder() { QuickMenuAppHooks() = Saved; }
};

TEST_F(QuickPopupTest, ItemsGetTheirCaptionsAsHintsWhenTheApplicationShowsMenuHints) {
  for (bool show : {true, false}) {
    AppRecorder app;
    app.MenuHints = show;
    TQuickPopupMenu m(nullptr);
    Clicks c;
    TMenuItem* open = AddItem(m, u"&Open file", c);
    TMenuItem* sub = AddSub(open, &m, u"&Recent");
    TMenuItem* kept = AddItem(m, u"Save", c);
    kept->SetHint(u"Writes it|Writes the page to disk");
    // From here on come the items that get no hint of their own: a disabled one, a caption
    // starting with '-', a bare line, a one-character caption and a hidden item.
    TMenuItem* off = AddItem(m, u"Print", c);
    off->SetEnabled(false);
    TMenuItem* label = AddItem(m, u"-View", c);
    TMenuItem* line = AddItem(m, u"-", c);
    TMenuItem* one = AddItem(m, u"X", c);
    TMenuItem* hidden = AddItem(m, u"Hidden", c);
    hidden->SetVisible(false);
    TComponent owner(nullptr);
    m.SetPopupComponent(&owner);
    gScript = [&](TQuickPopupMenu& M) {
      M.Model().Key(0x28);  // Open file
      M.Model().Key(0x28);  // Save
      M.Model().Close();
    };
    m.Popup(20, 20);
    EXPECT_EQ(open->Hint(), show ? u"Open file" : u"");
    EXPECT_EQ(sub->Hint(), show ? u"Recent" : u"") << "the whole tree";
    EXPECT_EQ(kept->Hint(), u"Writes it|Writes the page to disk");
    for (TMenuItem* i : {off, label, line, one, hidden}) EXPECT_EQ(i->Hint(), u"") << Utf16ToUtf8(i->Caption());
    // One hint for each of the two Down keys. With menu hints off both still arrive, the first one
    // empty.
    ASSERT_EQ(app.Hints.size(), 2u);
    EXPECT_EQ(app.Hints[0].first, show ? u"Open file" : u"");
    EXPECT_EQ(app.Hints[1].first, u"Writes the page to disk") << "the long part";
    EXPECT_EQ(app.Hints[1].second, &owner) << "the popup component is the hint's control";
  }
}

TEST_F(QuickPopupTest, F1ShowsTheNearestHelpContext) {
  AppRecorder app;
  TQuickPopupMenu m(nullptr);
  Clicks c;
  m.SetHelpContext(70);
  TMenuItem* own = AddItem(m, u"Own", c);
  own->SetHelpContext(30);
  TMenuItem* parent = AddItem(m, u"Parent", c);
  parent->SetHelpContext(50);
  AddSub(parent, &m, u"Child");
  AddItem(m, u"Plain", c);
  gScript = [&](TQuickPopupMenu& M) {
    M.Model().Key(0x70);  // nothing selected: the menu's
    M.Model().Key(0x28);  // Own
    M.Model().Key(0x70);
    M.Model().Key(0x28);  // Parent
    M.Model().Key(0x27);  // its submenu, Child selected
    M.Model().Key(0x70);
    // Escape closes just the submenu and leaves Parent selected, so the next Down reaches Plain.
    M.Model().Key(0x1B);
    M.Model().Key(0x28);  // Plain
    M.Model().Key(0x70);
    EXPECT_TRUE(M.Model().Running()) << "help leaves the menu open";
    M.Model().Close();
  };
  m.Popup(20, 20);
  // Child has no context and takes 50 from Parent; Plain has none either and falls back to the
  // menu's 70.
  EXPECT_EQ(app.Help, (std::vector<int32_t>{70, 30, 50, 70}));
}

// A draggable item: more than 8 pixels with the left button held starts the drag; dropped
// outside it is chosen (without the fade) where it fell, dropped inside or cancelled it is not.
TEST_F(QuickPopupTest, DraggingAnItemOutChoosesItWhereItFalls) {
  struct Case {
    const char* Name;
    int Dx, Dy;        // the move with the button held
    bool DropOutside;  // release outside every window (else over the menu)
    bool Escape;
    bool Dragging, Chosen;
  } cases[] = {
      {"eight pixels are a click", 8, 0, false, false, false, true},
      {"nine start the drag, back inside", 0, 9, false, false, true, false},
      {"dropped outside", 9, 0, true, false, true, true},
      {"escape puts it back", 9, 9, true, true, true, false},
  };
  for (const Case& k : cases) {
    AppRecorder app;
    TQuickPopupMenu m(nullptr);
    Clicks c;
    auto* drag = static_cast<TQuickMenuItem*>(AddItem(m, u"Drag me", c));
    drag->SetFlags(qmfDraggable);
    AddItem(m, u"Other", c);
    // Kept outside the script because they are checked after Popup returns, once queued clicks
    // have run.
    TMenuOutcome started, dropped;
    TPoint dropAt{};
    gScript = [&](TQuickPopupMenu& M) {
      TQuickMenuModel& md = M.Model();
      TRect r = md.ItemScreenRect(0, 0);
      TPoint p{r.Left + 10, r.Top + 5};
      md.MouseMove(p);
      md.Press(TMenuButton::Left, p);
      TPoint q{p.X + k.Dx, p.Y + k.Dy};
      started = md.MouseMove(q, true);
      EXPECT_EQ(md.Dragging(), k.Dragging) << k.Name;
      if (k.Dragging) {
        EXPECT_EQ(md.DragItem(), drag);
        // The offset is where the press fell within the item, not how far the pointer has moved
        // since.
        EXPECT_EQ(md.DragOffset(), (TPoint{10, 5}));
      }
      if (k.Escape) {
        md.Key(0x1B);
        EXPECT_TRUE(md.Running()) << "Escape ends the drag, not the menu";
      }
      // Forty pixels past the right edge is outside the only open window; otherwise the button
      // comes up where the first move ended.
      dropAt = k.DropOutside ? TPoint{md.Windows()[0].Bounds.Right + 40, q.Y} : q;
      if (k.DropOutside) md.MouseMove(dropAt, true);
      dropped = md.Release(TMenuButton::Left, dropAt);
      md.Close();
    };
    m.Popup(30, 30);
    EXPECT_EQ(started.DragStarted, k.Dragging) << k.Name;
    EXPECT_EQ(c.Names.size(), k.Chosen ? 1u : 0u) << k.Name;
    // Only the drop outside gets here: the release closes the menu without a blink, and the menu
    // keeps the point for the click handler to read.
    if (k.Dragging && k.Chosen) {
      EXPECT_TRUE(dropped.Closed && !dropped.Blink) << k.Name;
      EXPECT_EQ(m.DropPoint(), dropAt);
    }
  }
}

}  // namespace
}  // namespace rz
