// The framework base: the constructor's host commands, the instance lists, hint and idle
// routing, the host's menu entries and progress text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "FakeHost.h"
#include "platform/Strings.h"
#include "plugin/HostMenu.h"
#include "plugin/TestPlug.h"

namespace rz {
namespace {

// An application whose mouse control sits in one chosen plug-in's editor (or nowhere).
class TFakeApp : public IPlugApplication {
 public:
  void JoinHost(TPlugPtr AppWindow) override { Joined.push_back(AppWindow); }
  void Leave() override { ++Left; }
  bool HasMouseControl() override { return HasMouse; }
  // Compares addresses, so a null Under puts the mouse in no editor.
  bool MouseControlIn(const TNativeTarvelPlug& P) override { return &P == Under; }
  void TrackHints(bool On) override {
    Tracking = On;
    Log.push_back(On ? "track" : "untrack");
  }
  // Start and stop are logged with the instance's tag, so a test can check their order as well as
  // the final set in Ticking. A second start without a stop would show up as an extra log line.
  void TickEditor(TNativeTarvelPlug& P, bool On) override {
    Log.push_back((On ? "tick " : "untick ") + std::to_string(P.Tag()));
    if (On) Ticking.push_back(&P);
    else std::erase(Ticking, &P);
  }
  void EndEditorServices(TNativeTarvelPlug& P) override {
    Log.push_back("end " + std::to_string(P.Tag()));
    // The tick has to be stopped before the services end; otherwise the instance would still be in
    // Ticking here.
    EXPECT_EQ(std::count(Ticking.begin(), Ticking.end(), &P), 0) << "ended while still ticking";
  }
  bool Tracking = false;
  std::vector<TNativeTarvelPlug*> Ticking;
  std::vector<std::string> Log;
  std::vector<TPlugPtr> Joined;
  int Left = 0;
  bool HasMouse = false;
  const TNativeTarvelPlug* Under = nullptr;
  bool MenuOpen = false;
  std::vector<uint16_t> MenuKeys;
  bool PopupMenuOpen() override { return MenuOpen; }
  void PopupMenuKey(uint16_t Key) override { MenuKeys.push_back(Key); }
};

// Instances hold a pointer to Host and report to App, so both must still exist when TearDown
// destroys whatever a test left alive. A test may therefore drop its pointers without cleaning up.
struct FrameworkTest : ::testing::Test {
  TFakeApp App;
  test::TFakeHost Host;
  void SetUp() override { PlugLibraryStartup(&App); }
  void TearDown() override {
    // Loops over a copy, because destroying an instance removes it from the helper's own list and
    // would invalidate the iteration.
    for (TNativeTarvelPlug* p : std::vector(PlugHelper().Instances)) p->Object()->Table->DestroyPlugin(p->Object());
    PlugLibraryShutdown();
  }
  // The pointer is not owned by the fixture; the instance ends through its table's DestroyPlugin,
  // called by Destroy or at the latest by TearDown.
  TTestPlug* Make(TPlugPtr Tag) { return new TTestPlug(Tag, &Host.Host); }
  static void Destroy(TTarvelPlug* P) { P->Object()->Table->DestroyPlugin(P->Object()); }
};

TEST_F(FrameworkTest, ConstructionAsksTheHostInOrder) {
  TTestPlug* p = Make(41);
  // Whole calls are compared, so order, tag and arguments all count; only the last command carries
  // a value, 1.
  std::vector<test::TCall> expected = {{41, hcStartInstance, 0, 0}, {41, hcMainWindow, 0, 0}, {41, hcPathManager, 0, 0},
                                       {41, hcHostText, 0, 0},      {41, hcInstanceReady, 0, 1}};
  EXPECT_EQ(Host.Calls, expected);
  EXPECT_EQ(PlugHelper().MainWnd, 0x1234);
  EXPECT_EQ(App.Joined, std::vector<TPlugPtr>{0x5678}) << "the host's application window at offset 16";
  // The fake's text holds the bytes E2 80 93, which are UTF-8 for U+2013, so this also checks the
  // decoding.
  EXPECT_EQ(p->HostText(), u"Wavenest \u2013 host");
  EXPECT_EQ(p->PathManager()->Manager(), reinterpret_cast<TPlugPtr>(&Host.PathManagerObject));
  EXPECT_EQ(p->SideInputs()->HostCommand(), 72);
  EXPECT_EQ(p->SideOutputs()->HostCommand(), 73);
  EXPECT_TRUE(p->SideInputs()->Items().empty());
}

TEST_F(FrameworkTest, PopupKeysGoToAnOpenMenuOnly) {
  TTestPlug* p = Make(1);
  // Keys are Windows virtual-key codes: 0x26 up, 0x28 down, 0x25 left, 0x27 right, 0x0D enter,
  // 0x1B escape. For indexes 0 and 3 the sign of the value picks the direction, so -1 gives up and
  // 5 gives down. Result 1 with key 0 means the command was taken but sent nothing, as for index
  // 10 with value 0; indexes 2, 12, 44 and -1 are not taken at all.
  struct Case {
    TPlugPtr Index, Value, Result;
    uint16_t Key;  // 0: none sent
  } cases[] = {{0, -1, 1, 0x26}, {3, 5, 1, 0x28}, {7, 0, 1, 0},     {0, 0, 1, 0},     {10, 1, 1, 0x0D},
               {10, 0, 1, 0},    {11, 1, 1, 0x1B}, {13, 1, 1, 0x26}, {40, 1, 1, 0x26}, {14, 1, 1, 0x28},
               {41, 2, 1, 0x28}, {42, 1, 1, 0x25}, {43, 1, 1, 0x27}, {43, -1, 1, 0},   {2, 1, 0, 0},
               {12, 1, 0, 0},    {44, 1, 0, 0},    {-1, 1, 0, 0}};
  for (const Case& c : cases) {
    App.MenuOpen = false;
    // Cleared before the closed-menu call, not between the two, so a key sent while no menu is
    // open would also fail the comparison at the end of the loop.
    App.MenuKeys.clear();
    EXPECT_EQ(p->HostCommand(pcPopupKey, c.Index, c.Value), 0) << "no menu open, index " << c.Index;
    App.MenuOpen = true;
    EXPECT_EQ(p->HostCommand(pcPopupKey, c.Index, c.Value), c.Result) << c.Index << " " << c.Value;
    EXPECT_EQ(App.MenuKeys, c.Key ? std::vector<uint16_t>{c.Key} : std::vector<uint16_t>{}) << c.Index << " " << c.Value;
  }
}

TEST_F(FrameworkTest, InstancesAndShownListsFollowLifetimeAndCommandZero) {
  TTestPlug* a = Make(1);
  TTestPlug* b = Make(2);
  auto& h = PlugHelper();
  EXPECT_EQ(h.Instances, (std::vector<TNativeTarvelPlug*>{a, b}));
  b->HostCommand(pcSetHostWindow, 0, 0x99);
  a->HostCommand(pcSetHostWindow, 0, 0x98);
  b->HostCommand(pcSetHostWindow, 0, 0x97);  // shown again: listed once
  // The order is that of showing, not of creation: b was shown first although a was made first.
  EXPECT_EQ(h.Shown, (std::vector<TNativeTarvelPlug*>{b, a}));
  b->HostCommand(pcSetHostWindow, 0, 0);
  EXPECT_EQ(h.Shown, (std::vector<TNativeTarvelPlug*>{a}));
  Destroy(a);
  EXPECT_EQ(h.Instances, (std::vector<TNativeTarvelPlug*>{b}));
  EXPECT_TRUE(h.Shown.empty()) << "a destroyed instance leaves the shown list too";
}

// Host command 0 starts and stops the editor-time services: the hint tracker while any editor
// is shown, each shown editor's tick; a destroyed instance leaves both first.
TEST_F(FrameworkTest, EditorServicesFollowShowingHidingAndDestruction) {
  TTestPlug* a = Make(1);
  TTestPlug* b = Make(2);
  using L = std::vector<std::string>;
  // The rows run in order on the same two instances, each starting from the state the one before
  // left. The tracker starts with the first shown editor and stops with the last, so showing b
  // logs only its tick, while destroying b, with a already hidden, logs the untick, then the
  // untrack, then the end.
  struct Row {
    const char* What;
    std::function<void()> Do;
    L Log;
    bool Tracking;
  } rows[] = {
      {"show a", [&] { a->HostCommand(pcSetHostWindow, 0, 0x98); }, {"track", "tick 1"}, true},
      {"show a again", [&] { a->HostCommand(pcSetHostWindow, 0, 0x97); }, {}, true},
      {"show b", [&] { b->HostCommand(pcSetHostWindow, 0, 0x99); }, {"tick 2"}, true},
      {"hide a", [&] { a->HostCommand(pcSetHostWindow, 0, 0); }, {"untick 1"}, true},
      {"hide a again", [&] { a->HostCommand(pcSetHostWindow, 0, 0); }, {}, true},
      {"destroy b while shown", [&] { Destroy(b); }, {"untick 2", "untrack", "end 2"}, false},
      {"show a", [&] { a->HostCommand(pcSetHostWindow, 0, 0x98); }, {"track", "tick 1"}, true},
      {"destroy a while shown", [&] { Destroy(a); }, {"untick 1", "untrack", "end 1"}, false},
  };
  for (Row& r : rows) {
    App.Log.clear();
    r.Do();
    EXPECT_EQ(App.Log, r.Log) << r.What;
    EXPECT_EQ(App.Tracking, r.Tracking) << r.What;
  }
  EXPECT_TRUE(App.Ticking.empty());
  EXPECT_TRUE(PlugHelper().Shown.empty());
}

// The library's units end with the last instance (the font unit unloads its library there,
// outside the loader lock); a new instance afterwards starts them again.
TEST_F(FrameworkTest, LastInstanceGoneIsCalledOncePerLastInstance) {
  // Static so that the lambda can reach it without a capture, and set to 0 separately because a
  // static keeps its value if the test runs again in the same process.
  static int gone;
  gone = 0;
  PlugHelper().LastInstanceGone = [] {
    ++gone;
    // The instance must already be off the list when the callback runs.
    EXPECT_TRUE(PlugHelper().Instances.empty());
  };
  TTestPlug* a = Make(1);
  TTestPlug* b = Make(2);
  Destroy(a);
  EXPECT_EQ(gone, 0);
  Destroy(b);
  EXPECT_EQ(gone, 1);
  Destroy(Make(3));
  EXPECT_EQ(gone, 2);
}

TEST_F(FrameworkTest, HintGoesToTheEditorUnderTheMouseElseTheFirstShown) {
  TTestPlug* a = Make(1);
  TTestPlug* b = Make(2);
  auto& h = PlugHelper();
  // With no editor shown there is no instance to send the hint through, so it is dropped.
  h.HandleHint(u"short|nobody shown");
  EXPECT_TRUE(Host.Hints.empty());
  a->HostCommand(pcSetHostWindow, 0, 0x10);
  b->HostCommand(pcSetHostWindow, 0, 0x20);
  struct Row {
    bool HasMouse;
    const TNativeTarvelPlug* Under;
    std::u16string Hint;
    TPlugPtr Tag;
    // The text is what follows the first bar, later bars included, or the whole hint when it has
    // none. The third row has the mouse in neither editor and the last has no mouse control
    // although Under is set; both fall back to a, the first shown.
    std::string Text;
  } rows[] = {
      {true, b, u"|^b^aPage index", 2, "^b^aPage index"},
      {true, a, u"Short|Long part|with bar", 1, "Long part|with bar"},
      {true, nullptr, u"|over neither", 1, "over neither"},
      {false, b, u"no bar at all", 1, "no bar at all"},
  };
  for (const Row& r : rows) {
    App.HasMouse = r.HasMouse;
    App.Under = r.Under;
    Host.Hints.clear();
    h.HandleHint(r.Hint);
    ASSERT_EQ(Host.Hints.size(), 1u);
    EXPECT_EQ(Host.Hints[0].first, r.Tag) << Utf16ToUtf8(r.Hint);
    EXPECT_EQ(Host.Hints[0].second, r.Text);
  }
}

TEST_F(FrameworkTest, IdleGoesToTheFirstLiveInstance) {
  PlugHelper().HandleIdle();
  EXPECT_TRUE(Host.Calls.empty());
  TTestPlug* a = Make(1);
  Make(2);
  // Drops the commands sent during construction, so that only the idle call is left to compare.
  Host.Calls.clear();
  PlugHelper().HandleIdle();
  EXPECT_EQ(Host.Calls, (std::vector<test::TCall>{{1, hcIdle, 0, 0}}));
  Destroy(a);
  Host.Calls.clear();
  PlugHelper().HandleIdle();
  EXPECT_EQ(Host.Calls, (std::vector<test::TCall>{{2, hcIdle, 0, 0}}));
}

class TFakeMenu : public IHostMenuTarget {
 public:
  struct Item {
    std::u16string Caption;
    int32_t Tag;
    bool Checked, Enabled, Visible = true;
  };
  std::vector<Item> Items;
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  bool IsSeparator(int32_t I) const override { return Items[I].Caption == u"-"; }
  // A hidden item keeps its place and still counts, so the indexes of the items after it do not
  // shift.
  void HideItem(int32_t I) override { Items[I].Visible = false; }
  void DeleteLast() override { Items.pop_back(); }
  void AddItem(const std::u16string& C, int32_t Tag, bool Checked, bool Enabled) override {
    Items.push_back({C, Tag, Checked, Enabled});
  }
};

TEST_F(FrameworkTest, HostMenuEntriesReplaceOldOnesAfterTheKeptItems) {
  TTestPlug* p = Make(3);
  TFakeMenu menu;
  menu.Items = {{u"Own", -1, false, true}, {u"-", -1, false, true}, {u"stale", 0, false, true}};
  Host.Menu = {{"Automate", 0}, {"Learn \xC3\xA9", pmeChecked}, {"Off", pmeDisabled | pmeChecked}};
  Host.Calls.clear();
  // The last argument is the number of items to keep: the stale third one is deleted and three
  // host entries follow, giving 2 + 3 = 5. Each new item's tag is its index in the host's list, so
  // the last has tag 2.
  AddHostMenuItems(*p, menu, 0, 2);
  ASSERT_EQ(menu.Items.size(), 5u);
  EXPECT_FALSE(menu.Items[1].Visible) << "the separator before the host's part is hidden";
  EXPECT_EQ(menu.Items[2].Caption, u"Automate");
  EXPECT_EQ(menu.Items[3].Caption, u"Learn \u00e9");
  EXPECT_TRUE(menu.Items[3].Checked);
  EXPECT_TRUE(menu.Items[3].Enabled);
  EXPECT_FALSE(menu.Items[4].Enabled);
  EXPECT_EQ(menu.Items[4].Tag, 2);
  EXPECT_EQ(Host.Calls.size(), 4u) << "asked for entries 0..3; 3 answered nil";
  EXPECT_EQ(Host.Calls.back(), (test::TCall{3, hcMenuEntry, 0, 3}));
}

TEST_F(FrameworkTest, HostMenuWithNoEntriesOrEndlessEntries) {
  TTestPlug* p = Make(3);
  TFakeMenu menu;
  AddHostMenuItems(*p, menu, 0, 0);
  EXPECT_TRUE(menu.Items.empty());
  Host.Menu = {{"again", 0}};
  // The fake now answers every index with entry 0, so only the cap can stop the loop.
  Host.EndlessMenu = true;
  AddHostMenuItems(*p, menu, 0, 0);
  EXPECT_EQ(menu.Count(), kMaxHostMenuEntries) << "a host that never ends its list cannot grow the menu forever";
}

// The same through the class library's menu items, as the selector's menu uses it.
struct TClickCounter : TObject {
  int Clicks = 0;
  // Starts at -1 because 0 is the valid tag of the first host entry.
  intptr_t LastTag = -1;
  // The cast is unchecked, so this handler may be attached to menu items only.
  void Click(TObject* Sender) {
    ++Clicks;
    LastTag = static_cast<TMenuItem*>(Sender)->Tag();
  }
};

TEST_F(FrameworkTest, HostMenuEntriesAsMenuItems) {
  TTestPlug* p = Make(3);
  TMenuItem root(nullptr);
  for (const char16_t* c : {u"Own", u"-", u"stale 1", u"stale 2"}) {
    auto* it = new TMenuItem(&root);
    it->SetCaption(c);
    root.Add(it);
  }
  Host.Menu = {{"First page", 0}, {"Automation active", pmeChecked}, {"Learn", pmeDisabled}};
  TClickCounter counter;
  // Two of the four items are kept and both stale ones go, so the count becomes 2 + 3 = 5.
  AddHostMenuItems(*p, &root, 0, 2, TNotifyEvent(&counter, &TClickCounter::Click));
  ASSERT_EQ(root.Count(), 5);
  EXPECT_FALSE(root.Items(1)->Visible());
  EXPECT_EQ(root.Items(2)->Caption(), u"First page");
  EXPECT_TRUE(root.Items(3)->Checked());
  EXPECT_FALSE(root.Items(4)->Enabled());
  // Position 3 is the second host entry after the two kept items, hence tag 1 in the handler.
  root.Items(3)->Click();
  EXPECT_EQ(counter.Clicks, 1);
  EXPECT_EQ(counter.LastTag, 1);
  Host.Menu.clear();
  AddHostMenuItems(*p, &root, 0, 2, TNotifyEvent(&counter, &TClickCounter::Click));
  EXPECT_EQ(root.Count(), 2) << "the host's old entries go, the kept ones stay";
}

// The rows fit a letter of 'a' plus the whole part of 20 * Pos / Total: 5 of 10 gives step 10,
// 'k', and 10 of 10 gives step 20, 'u'. Positions outside the range clamp to 'a' or 'u', and a
// total of 0 or less leaves the caption bare. In the last row the product exceeds 32 bits, and the
// result must round down to step 19, 't'.
TEST(ProgressText, StepsAndClamping) {
  struct Row {
    int32_t Pos, Total;
    std::u16string Text;
  } rows[] = {
      {5, 0, u"Saving"},      {5, -3, u"Saving"},           {0, 10, u"^.aSaving"},
      {5, 10, u"^.kSaving"},  {10, 10, u"^.uSaving"},       {99, 10, u"^.uSaving"},
      {-4, 10, u"^.aSaving"}, {INT32_MAX - 1, INT32_MAX, u"^.tSaving"},
  };
  for (const Row& r : rows) EXPECT_EQ(ProgressText(u"Saving", r.Pos, r.Total), r.Text) << r.Pos << "/" << r.Total;
}

TEST_F(FrameworkTest, ProgressGoesToTheNewestInstanceThenTheFirstLeft) {
  // No instance exists yet, so there is no hook to report through.
  ReportProgress(1, 2);
  EXPECT_TRUE(Host.Progress.empty());
  TTestPlug* a = Make(1);
  TTestPlug* b = Make(2);
  Make(3);
  SetProgressCaption(u"Rendering");
  EXPECT_EQ(ProgressHook()->Tag(), 3);
  Destroy(b);
  EXPECT_EQ(ProgressHook()->Tag(), 3) << "another instance's end does not move the hook";
  // The newest instance holds the hook; when it goes, the hook falls to the first one still alive,
  // here a, since b is already gone.
  Destroy(static_cast<TTarvelPlug*>(ProgressHook()));
  EXPECT_EQ(ProgressHook(), a);
  Host.Calls.clear();
  ReportProgress(1, 2);
  ASSERT_EQ(Host.Progress.size(), 1u);
  EXPECT_EQ(Host.Progress[0], "^.kRendering");
  EXPECT_EQ(Host.Calls[0].Tag, 1);
  // The caption is set through a free function and not on an instance, so it is emptied here to
  // keep it from carrying over to later tests.
  SetProgressCaption(u"");
}

TEST_F(FrameworkTest, AConstructionThatFailsLeavesNoRegistration) {
  TTestPlug* a = Make(1);
  static const TTarvelPlugHostTable failing = {
      [](TTarvelPlugHost*, TPlugPtr, int32_t ID, TPlugPtr, TPlugPtr) -> TPlugPtr {
        // The host text is the fourth command of a construction, so the exception strikes after
        // the start, main window and path manager calls have been answered.
        if (ID == hcHostText) throw std::bad_alloc();
        return 0;
      },
      nullptr, nullptr};
  TTarvelPlugHost host{&failing, 0, 0};
  EXPECT_THROW(new TTestPlug(2, &host), std::bad_alloc);
  // Both the list and the progress hook must be as they were before the attempt, with a as the
  // only instance.
  EXPECT_EQ(PlugHelper().Instances, (std::vector<TNativeTarvelPlug*>{a}));
  EXPECT_EQ(ProgressHook(), a);
  PlugHelper().HandleIdle();  // would reach the half-made instance otherwise
}

// Covers a host whose table pointer is null and a null host pointer: construction, the hint call
// and destruction must all get by without calling back, and the host text stays empty.
TEST(Framework, HostWithoutTableIsSafe) {
  TTarvelPlugHost bare{};
  auto* p = new TTestPlug(9, &bare);
  EXPECT_EQ(p->HostText(), u"");
  p->ShowHintText(u"x");
  p->Object()->Table->DestroyPlugin(p->Object());
  auto* q = new TTestPlug(9, nullptr);
  q->Object()->Table->DestroyPlugin(q->Object());
}

}  // namespace
}  // namespace rz
