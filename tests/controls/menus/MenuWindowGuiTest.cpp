// The menu's glass windows under Wine with real windows and messages: what they are and how
// they behave, placement on a small work area (two columns, the scroll bar, the left flip,
// alignment 3), layered opacity and the chosen item's fade on a manual clock with the desktop
// composing (through the seam) and not composing (Wine's own answer), the animation levels and
// High Visibility, and the glyph column's pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/framework/CommonQuickControls.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/TestGestures.h"
#include "controls/menus/NewMenu.h"
#include "controls/menus/QuickPopupWindow.h"
#include "platform/Strings.h"

namespace rz {
namespace {

// Runs once per process and adds the build's folder to the existing ones instead of replacing
// them. The path is a Unix one, so its slashes are turned round and it is reached through Z:, the
// drive on which Wine shows the root of the file system.
void UseBuildFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string p = std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/";
  for (auto& c : p)
    if (c == '/') c = '\\';
  std::vector<std::u16string> folders = FontFolders();
  folders.push_back(Utf8ToUtf16("Z:" + p));
  SetFontFolders(folders);
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message is dropped here, so it neither stops the pumping nor reaches a later loop.
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Searches by window class, so it also finds a window that is no longer in the list of open menus,
// such as one still fading out.
bool MenuWindowLeft() { return FindWindowW(L"RzQuickMenuWindow", nullptr) != nullptr; }

TRect WindowRect(HWND H) {
  RECT r;
  GetWindowRect(H, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// Answers 255, fully opaque, for a window that is not layered or has no alpha set. A value such as
// 251 in the tests therefore also proves that the window is layered.
uint8_t LayeredAlpha(HWND H) {
  BYTE a = 0;
  DWORD flags = 0;
  COLORREF key;
  if (!(GetWindowLongPtrW(H, GWL_EXSTYLE) & WS_EX_LAYERED)) return 255;
  if (!GetLayeredWindowAttributes(H, &key, &a, &flags) || !(flags & LWA_ALPHA)) return 255;
  return a;
}

// Steps run one per timer tick inside the menu's loop; the menu closes after the last.
std::vector<std::function<void()>> gSteps;
size_t gStep = 0;
bool gInStep = false;
void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD) {
  TQuickMenuModel* m = ActiveQuickMenu();
  // A step that pumps messages (the test gesture source does) must not run the next inside it.
  if (!m || gInStep) return;
  if (gStep < gSteps.size()) {
    // The step is copied and the index raised before the call, so gStep counts the steps that were
    // started and none is run twice.
    auto f = gSteps[gStep++];
    gInStep = true;
    f();
    gInStep = false;
  } else {
    // Closing the menu ends its loop, which is what lets Popup return in Show.
    m->Close();
  }
}
// Popup does not return until the menu has closed, so the steps run from a timer while it is
// inside. An ASSERT in a step leaves that step alone and the following ones still run. If the menu
// closes early, the remaining steps are skipped and the count at the end reports it.
void Show(TQuickPopupMenu& M, int X, int Y, std::vector<std::function<void()>> Steps) {
  gSteps = std::move(Steps);
  gStep = 0;
  // With no window given, SetTimer ignores the id passed in and returns a new one; KillTimer needs
  // that returned id. The callback is called when the menu's loop dispatches the timer message.
  UINT_PTR t = SetTimer(nullptr, 0, 10, RunStep);
  M.Popup(X, Y);
  KillTimer(nullptr, t);
  EXPECT_EQ(gStep, gSteps.size()) << "the menu closed before every step ran";
}

// Window 0 is the top menu and the next ones are its open submenus. The answer is null when fewer
// windows are open, so a step should test it before use if the menu may have closed.
TQuickPopupMenuWindow* Win(size_t K) {
  const auto& w = OpenMenuWindows();
  return K < w.size() ? w[K] : nullptr;
}

// Client point of item I's centre in window K.
LPARAM ItemPoint(size_t K, int32_t I) {
  // Item rectangles are in layout coordinates, and a menu scrolls sideways, so the scroll position
  // is taken off x and y stays as it is. The window must be open, because the result of Win is
  // used unchecked.
  const TMenuWindowModel& v = Win(K)->View();
  TRect r = v.L.Items[static_cast<size_t>(I)].R;
  return MAKELPARAM((r.Left + r.Right) / 2 - v.ScrollX, (r.Top + r.Bottom) / 2);
}
// Input goes through the loop: posted, it takes effect before the next step.
void MoveTo(size_t K, int32_t I) { PostMessageW(Win(K)->Handle(), WM_MOUSEMOVE, 0, ItemPoint(K, I)); }
// Posted to the thread without a window, so DispatchMessage has no window to deliver it to: the
// menu's loop has to pick it up itself. It can also be posted before the menu exists and waits in
// the queue.
void Key(WPARAM K) { PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, K, 0); }

TQuickMenuItem* Add(TMenuItem* Parent, TComponent* Owner, const std::u16string& Caption) {
  auto* i = new TQuickMenuItem(Owner);
  i->SetCaption(Caption);
  Parent->Add(i);
  return i;
}

TRect gWork{0, 0, 1280, 1024};
// Ignores the point it is asked about, so the whole test desktop has one work area, which a test
// changes by setting gWork before it opens a menu.
TRect SmallWork(TPoint) { return gWork; }
bool gComposed = false;
// Describes a desktop that has the compositor's interface and layered windows; whether composition
// is on is read from gComposed at the time of the call, so a test can switch it without setting a
// new query.
TMenuDesktop Desktop() {
  TMenuDesktop d;
  d.CompositorApi = true;
  d.CompositionOn = gComposed;
  d.LayeredUpdates = true;
  return d;
}

// Puts the clock, the work area and the desktop under the test's control and resets the global
// menu settings before each test, so that a test changing FancyAnimations or HighVisibilityOn does
// not affect the next one.
struct MenuWindowFixture : ::testing::Test {
  TManualAnimClock Clock;
  void SetUp() override {
    UseBuildFonts();
    SetAnimClockOverride(&Clock);
    SetAnimInterval(16);
    FancyAnimations = 3;
    MenuTransparency = true;
    HighVisibilityOn = false;
    gComposed = false;
    gWork = {0, 0, 1280, 1024};
    SetMenuWorkAreaQuery(&SmallWork);
    SetMenuDesktopQuery(&Desktop);
  }
  void TearDown() override {
    // Messages still in the queue are handled first, because a closed menu may leave its release
    // pending and would otherwise be counted as a leftover window.
    Pump();
    EXPECT_FALSE(MenuWindowLeft());
    EXPECT_EQ(Clock.Count(), 0) << "a window's tick outlived it";
    SetMenuDesktopQuery(nullptr);
    SetMenuWorkAreaQuery(nullptr);
    // The override points at the fixture's own Clock, so it must be taken back before the fixture
    // is destroyed.
    SetAnimClockOverride(nullptr);
  }
  // One step is 16 ms, the same as the interval given in SetUp, so N ticks stand for N × 16 ms of
  // animation.
  void Tick(int N = 1) {
    for (int i = 0; i < N; ++i) Clock.Tick(16);
  }
};

TEST_F(MenuWindowFixture, GlassFormFromItsResourceNeverActivated) {
  TQuickPopupMenu m(nullptr);
  Add(m.Items(), &m, u"One");
  Add(m.Items(), &m, u"Two");
  // Remembered so that the end of the test can show that opening and closing the menu left the
  // foreground window as it was.
  HWND before = GetForegroundWindow();
  Show(m, 100, 100,
      {[&] {
        TQuickPopupMenuWindow* w = Win(0);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(dynamic_cast<TBaseGlassForm*>(w), nullptr);
        ASSERT_NE(w->ScrollBar, nullptr) << "the resource's numeric bar";
        EXPECT_FALSE(w->ScrollBar->Visible());
        EXPECT_EQ(w->ScrollBar->Options() & (nbElastic | nbSlideKnob | nbPaint_Arrows),
                  nbElastic | nbSlideKnob | nbPaint_Arrows);
        EXPECT_EQ(w->ScrollBar->SmoothingTime(), 350);
        HWND h = w->Handle();
        LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
        EXPECT_TRUE(ex & WS_EX_TOPMOST);
        EXPECT_TRUE(ex & WS_EX_TOOLWINDOW) << "no main form";
        EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
        // Asks the window as a mouse press would. MA_NOACTIVATE refuses the activation but still
        // lets the click through, so items can be clicked while the focus stays elsewhere.
        EXPECT_EQ(SendMessageW(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
                  MA_NOACTIVATE);
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_NE(GetForegroundWindow(), h);
        // There is ample room on the 1280 × 1024 work area, so the window opens exactly at the
        // point asked for.
        EXPECT_EQ(WindowRect(h).Left, 100);
        EXPECT_EQ(WindowRect(h).Top, 100);
      }});
  EXPECT_EQ(GetForegroundWindow(), before);
}

TEST_F(MenuWindowFixture, HostKeysGivenToTheModelShowInTheWindow) {
  TQuickPopupMenu m(nullptr);
  Add(m.Items(), &m, u"One");
  Add(m.Items(), &m, u"Two");
  // The host's navigation keys reach the model inside a dispatched call, not as input.
  Show(m, 100, 100, {[&] { ActiveQuickMenu()->Key(VK_END); },
                     [&] { EXPECT_EQ(Win(0)->View().Selected, 1) << "the window follows the model"; }});
}

TEST_F(MenuWindowFixture, WindowsScaleWithThePopupDensity) {
  InitDispMetrics();
  int32_t heights[2] = {};
  for (int k = 0; k < 2; ++k) {
    // The second argument is the popup density and the other values stay at 96, so a scale of 192
    // / 96 = 2 must come from that one alone.
    ApplyPPI(96, k == 0 ? 96 : 192, 96, 96, 96);
    TQuickPopupMenu m(nullptr);
    Add(m.Items(), &m, u"One");
    Add(m.Items(), &m, u"Two");
    Show(m, 100, 100, {[&] {
          const TMenuWindowModel& v = Win(0)->View();
          EXPECT_FLOAT_EQ(v.Prop.M.Scale, k == 0 ? 1.0f : 2.0f);
          heights[k] = WindowRect(Win(0)->Handle()).Height();
        }});
  }
  // The density is global and the fixture does not reset it, so it is put back here for the tests
  // that follow.
  ApplyPPI(96, 96, 96, 96, 96);
  // The range allows for rounding and for parts that do not double exactly: a window 50 pixels
  // tall at 96 PPI must be over 85 and under 105 at 192.
  EXPECT_GT(heights[1], heights[0] * 17 / 10) << "about twice as tall at 192 PPI";
  EXPECT_LT(heights[1], heights[0] * 21 / 10);
}

TEST_F(MenuWindowFixture, TwentyItemsNearTheBottomOfASmallScreenTakeTwoColumns) {
  gWork = {0, 0, 480, 360};
  TQuickPopupMenu m(nullptr);
  for (int i = 0; i < 20; ++i) Add(m.Items(), &m, u"Item " + Utf8ToUtf16(std::to_string(i)));
  // Opening at y = 340 leaves just 20 pixels to the bottom of the 360-pixel screen, so the window
  // has to move up and break the items into columns.
  Show(m, 40, 340, {[&] {
        TQuickPopupMenuWindow* w = Win(0);
        ASSERT_NE(w, nullptr);
        const TMenuWindowModel& v = w->View();
        EXPECT_EQ(v.L.Columns.size(), 2u);
        TRect r = WindowRect(w->Handle());
        EXPECT_GE(r.Top, 1);
        EXPECT_LE(r.Bottom, 360 - 12) << "inside the small screen";
        EXPECT_FALSE(w->ScrollBar->Visible()) << "both columns fit";
        // The last item sits in the second column, beside the first.
        EXPECT_GT(v.L.Items[19].R.Left, v.L.Items[0].R.Right);
        // The item's rectangle is relative to the window, so the window's left edge is added
        // before it is compared with a screen coordinate.
        EXPECT_LE(r.Left + v.L.Items[19].R.Right, r.Right);
      }});
}

TEST_F(MenuWindowFixture, AvailableAreaLeavesTheBorderAndAMenuBarsHeight) {
  gWork = {0, 0, 480, 360};
  TNewMenu bar(nullptr);
  // The bar's height of 26 is the amount that the expected area below loses when the bar is the
  // popup component.
  bar.SetBounds(0, 0, 200, 26);
  for (bool underBar : {false, true}) {
    TQuickPopupMenu m(nullptr);
    for (int i = 0; i < 40; ++i) Add(m.Items(), &m, u"Item " + Utf8ToUtf16(std::to_string(i)));
    if (underBar) m.SetPopupComponent(&bar);
    Show(m, 40, 340, {[&] {
          TQuickPopupMenuWindow* w = Win(0);
          ASSERT_NE(w, nullptr);
          const int32_t border = w->View().Prop.M.Border;
          // One pixel stays free at the left, top and right. At the bottom 12 pixels and twice the
          // border go: with a border of 3 the edge is 360 - 12 - 6 = 342, and 316 under the bar.
          const TRect want{1, 1, 479, 360 - 12 - 2 * border - (underBar ? 26 : 0)};
          EXPECT_EQ(ActiveQuickMenu()->Avail, want) << "under the bar " << underBar;
          // Forty items fill the columns to the bottom: the window is pushed up to end there.
          EXPECT_EQ(WindowRect(w->Handle()).Bottom, want.Bottom) << "under the bar " << underBar;
        }});
  }
}

TEST_F(MenuWindowFixture, WiderThanTheScreenShowsTheBarAndScrollsByColumn) {
  gWork = {0, 0, 300, 200};
  TQuickPopupMenu m(nullptr);
  for (int i = 0; i < 40; ++i) Add(m.Items(), &m, u"Entry number " + Utf8ToUtf16(std::to_string(i)));
  Show(m, 10, 10,
      {[&] {
         TQuickPopupMenuWindow* w = Win(0);
         ASSERT_NE(w, nullptr);
         const TMenuWindowModel& v = w->View();
         ASSERT_GT(v.L.Columns.size(), 2u);
         EXPECT_TRUE(v.L.ScrollBar);
         EXPECT_TRUE(w->ScrollBar->Visible());
         EXPECT_TRUE(IsWindowVisible(w->ScrollBar->Handle()));
         EXPECT_LE(WindowRect(w->Handle()).Width(), 300);
         EXPECT_EQ(w->ScrollBar->MoveMin(), 0);
         EXPECT_EQ(w->ScrollBar->MoveMax(), v.L.ScrollMax);
         EXPECT_LE(w->ScrollBar->Model().KnobPos(), 1) << "the knob starts at the left";
         EXPECT_EQ(v.ScrollX, 0);
         // The bar lies along the bottom inside the border.
         TRect b = WindowRect(w->ScrollBar->Handle()), f = WindowRect(w->Handle());
         EXPECT_EQ(b.Bottom, f.Bottom - v.Prop.M.Border);
         // Wheel messages carry screen coordinates, unlike the button messages posted further
         // down, so the window's centre is passed without taking off its origin. A delta of -120
         // is one notch towards the user.
         POINT c{(f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2};
         PostMessageW(w->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(c.x, c.y));
       },
       [&] {
         TQuickPopupMenuWindow* w = Win(0);
         const TMenuWindowModel& v = w->View();
         // The first column starts this far in from the window's edge. Taking the inset off the
         // second column's left puts that column where the first one was: a left of 104 and an
         // inset of 4 scroll by 100, unless ScrollMax is less.
         const int32_t inset = v.Prop.M.Border + v.Prop.M.PadLeft;
         EXPECT_EQ(v.ScrollX, std::min(v.L.Columns[1].Left - inset, v.L.ScrollMax)) << "one column per notch";
         EXPECT_EQ(w->ScrollBar->Position(), v.ScrollX) << "the bar follows";
         // The bar moved by hand scrolls the items.
         w->ScrollBar->SetPositionEx(0, true, 0);
         EXPECT_EQ(ActiveQuickMenu()->Windows()[0].ScrollX, 0);
         const TScrollerModel& bm = w->ScrollBar->Model();
         // The knob takes a quarter of the track plus 2, up to 128: a track of 200 gives 52, while
         // one of 600 would give 152 and is cut to 128.
         EXPECT_EQ(bm.KnobLen(), std::min(bm.TrackLen() / 4 + 2, 128)) << "the menu's knob width";
         // A click on the bar's right arrow, posted to the window holding the capture, reaches
         // the bar through the loop.
         TRect b = WindowRect(w->ScrollBar->Handle()), f = WindowRect(w->Handle());
         // The bar's position on the screen is made relative to the menu window, since button
         // messages carry coordinates of the window they are sent to. The point lies 4 pixels in
         // from the bar's right end, on its arrow.
         LPARAM at = MAKELPARAM(b.Right - 4 - f.Left, (b.Top + b.Bottom) / 2 - f.Top);
         PostMessageW(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
         PostMessageW(w->Handle(), WM_LBUTTONUP, 0, at);
       },
       [&] {
         // The click scrolls smoothly; 100 ticks are 1600 ms, well beyond the bar's smoothing time
         // of 350, so bar and columns have come to rest before they are compared.
         Tick(100);
         TQuickPopupMenuWindow* w = Win(0);
         ASSERT_NE(w, nullptr) << "a click on the bar does not close the menu";
         EXPECT_GT(w->View().ScrollX, 0);
         EXPECT_EQ(w->View().ScrollX, w->ScrollBar->Position());
       }});
}

TEST_F(MenuWindowFixture, PanGestureScrollsAWideMenuAndNothingElseActs) {
  gWork = {0, 0, 300, 200};
  test::TTestGestures gestures;
  TQuickPopupMenu m(nullptr);
  for (int i = 0; i < 40; ++i) Add(m.Items(), &m, u"Entry number " + Utf8ToUtf16(std::to_string(i)));
  TQuickPopupMenu narrow(nullptr);
  Add(narrow.Items(), &narrow, u"One");
  // A menu that fits has nothing to scroll, so it asks for no gestures; the wide one below asks
  // for panning.
  Show(narrow, 10, 10, {[&] { EXPECT_EQ(Win(0)->Touch()->InteractiveGestures(), 0) << "no bar: no gestures"; }});
  Show(m, 10, 10,
      {[&] {
         TQuickPopupMenuWindow* w = Win(0);
         // The pan below covers 60 pixels, so the range must be larger, or the position would stop
         // at the end and prove nothing about following the finger.
         ASSERT_GT(w->View().L.ScrollMax, 60);
         EXPECT_EQ(w->Touch()->InteractiveGestures(), igPan);
         HWND h = w->Handle();
         gestures.Post(h, gidPan, gfBegin, POINT{200, 50});
         gestures.Post(h, gidPan, 0, POINT{170, 50});
         // The finger goes from 200 to 140, and the 60 pixels to the left become a scroll position
         // of 60. The 2 pixels of vertical drift have no effect.
         gestures.Post(h, gidPan, 0, POINT{140, 52});
         EXPECT_EQ(Win(0)->View().ScrollX, 60) << "the columns follow the finger";
         EXPECT_EQ(Win(0)->ScrollBar->Position(), 60);
         gestures.Post(h, gidPan, gfEnd, POINT{140, 52});
         // The vector form's own gestures (a two-finger tap closes it) do not run on a menu.
         gestures.Post(h, gidTwoFingerTap, 0, POINT{60, 60}, 400);
         // Five messages were posted (begin, two moves, end and the tap), and each gesture handle
         // must be closed once, including that of the tap, on which the menu does not act.
         EXPECT_EQ(gestures.Closed, 5);
       },
       [&] {
         // Looked at a step later, so that anything the tap might have posted has had its turn in
         // the loop.
         ASSERT_EQ(OpenMenuWindows().size(), 1u);
         EXPECT_TRUE(IsWindowVisible(Win(0)->Handle()));
         EXPECT_EQ(Win(0)->View().ScrollX, 60);
       }});
}

TEST_F(MenuWindowFixture, SubmenuFlipsLeftAndItsSubmenuContinuesLeft) {
  gWork = {0, 0, 640, 480};
  TQuickPopupMenu m(nullptr);
  TQuickMenuItem* a = Add(m.Items(), &m, u"Deeper");
  TQuickMenuItem* b = Add(a, &m, u"Deeper still");
  Add(b, &m, u"Leaf one");
  Add(a, &m, u"Sibling");
  Add(m.Items(), &m, u"Other");
  // The top menu is opened at x = 600 on a screen 640 wide, which leaves no room for a submenu on
  // the right.
  Show(m, 600, 50,
      {[&] {
         MoveTo(0, 0);
         Key(VK_RIGHT);
       },
       [&] { Key(VK_RIGHT); },
       [&] {
         ASSERT_EQ(OpenMenuWindows().size(), 3u);
         TRect top = WindowRect(Win(0)->Handle()), sub = WindowRect(Win(1)->Handle()),
               sub2 = WindowRect(Win(2)->Handle());
         EXPECT_LE(top.Right, 640);
         // A submenu may overlap its parent by the left padding, so the edges are compared with
         // that allowance and not for an exact touch.
         EXPECT_LE(sub.Right, top.Left + Win(0)->View().Prop.M.PadLeft) << "to the left of its parent";
         EXPECT_LE(sub2.Right, sub.Left + Win(1)->View().Prop.M.PadLeft) << "and further left";
       }});
}

TEST_F(MenuWindowFixture, AlignmentThreePutsTheRightEdgeAtX) {
  TQuickPopupMenu m(nullptr);
  Add(m.Items(), &m, u"Right aligned");
  m.SetMenuAlignment(3);
  Show(m, 500, 200, {[&] {
        TRect r = WindowRect(Win(0)->Handle());
        // The point given is the exclusive right edge: the window's last column of pixels is at x
        // = 499, and the top stays at y as usual.
        EXPECT_EQ(r.Right, 500);
        EXPECT_EQ(r.Top, 200);
      }});
}

TEST_F(MenuWindowFixture, ComposedDesktopLayersAndFadesTheParentOnTicks) {
  gComposed = true;
  TQuickPopupMenu m(nullptr);
  TQuickMenuItem* sub = Add(m.Items(), &m, u"More");
  Add(sub, &m, u"Inner");
  Add(m.Items(), &m, u"Plain");
  uint8_t afterOne = 0;
  Show(m, 100, 100,
      {[&] {
         ASSERT_TRUE(Win(0)->Layered());
         EXPECT_EQ(LayeredAlpha(Win(0)->Handle()), 251);
         MoveTo(0, 0);
         Key(VK_RIGHT);
       },
       [&] {
         ASSERT_EQ(OpenMenuWindows().size(), 2u);
         MoveTo(1, 0);  // the submenu becomes hot: its parent fades to 40 less
       },
       [&] {
         EXPECT_EQ(LayeredAlpha(Win(1)->Handle()), 251);
         // Read before the clock has moved: the fade has been requested, but the first change
         // belongs to the next tick.
         EXPECT_EQ(LayeredAlpha(Win(0)->Handle()), 251) << "no jump on a composed desktop";
         Tick();
         afterOne = LayeredAlpha(Win(0)->Handle());
         EXPECT_LT(afterOne, 251);
         EXPECT_GT(afterOne, 211);
         // After 3200 ms the parent rests at 251 - 40 = 211, while the hot submenu has kept its
         // 251.
         Tick(200);
         EXPECT_EQ(LayeredAlpha(Win(0)->Handle()), 211);
         EXPECT_EQ(LayeredAlpha(Win(1)->Handle()), 251);
       }});
}

TEST_F(MenuWindowFixture, NotComposedLayeredOpacityJumps) {
  // An older desktop without the compositor's interface blends without animation.
  static TMenuDesktop (*old)() = [] {
    TMenuDesktop d;
    d.LayeredUpdates = true;
    return d;
  };
  SetMenuDesktopQuery(old);
  TQuickPopupMenu m(nullptr);
  TQuickMenuItem* sub = Add(m.Items(), &m, u"More");
  Add(sub, &m, u"Inner");
  Show(m, 100, 100, {[&] {
                      MoveTo(0, 0);
                      Key(VK_RIGHT);
                    },
                    [&] { MoveTo(1, 0); },
                    [&] { EXPECT_EQ(LayeredAlpha(Win(0)->Handle()), 211) << "at once"; }});
}

TEST_F(MenuWindowFixture, WineDesktopIsNeitherLayeredNorBlended) {
  SetMenuDesktopQuery(nullptr);  // the platform: Wine does not compose
  TMenuDesktop d = MenuDesktop();
  EXPECT_FALSE(d.CompositionOn);
  TQuickPopupMenu m(nullptr);
  Add(m.Items(), &m, u"One");
  Show(m, 100, 100, {[&] {
        EXPECT_FALSE(Win(0)->Layered());
        EXPECT_EQ(ActiveQuickMenu()->BlendMode, 0);
      }});
}

struct TSink {
  int N = 0;
  void Click(TObject*) { ++N; }
} gSink;

// Chooses item 1 by keys; answers the window that stayed, if any.
HWND ChooseSecond(TQuickPopupMenu& M) {
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  M.Popup(100, 100);
  return FindWindowW(L"RzQuickMenuWindow", nullptr);
}

TEST_F(MenuWindowFixture, ChosenItemStaysAloneAndFadesWithin1152MsWhenComposed) {
  gComposed = true;
  TQuickPopupMenu m(nullptr);
  Add(m.Items(), &m, u"First");
  Add(m.Items(), &m, u"Second")->OnClick = TNotifyEvent(&gSink, &TSink::Click);
  Add(m.Items(), &m, u"Third");
  gSink.N = 0;
  HWND h = ChooseSecond(m);
  // The click has been delivered by the time Popup returns, so the item's action does not wait for
  // the fade.
  EXPECT_EQ(gSink.N, 1);
  EXPECT_FALSE(m.Model().Running());
  ASSERT_NE(h, nullptr) << "the chosen item stays on the screen";
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT) << "the mouse passes through";
  RECT box;
  // GetWindowRgnBox answers ERROR for a window without a region, so this also proves that the
  // window was cut to shape. The region hides what is above the chosen item, and the shortened
  // window what is below it.
  ASSERT_NE(GetWindowRgnBox(h, &box), ERROR);
  TRect r = WindowRect(h);
  EXPECT_GT(box.top, 0) << "only the item's box is left";
  EXPECT_EQ(box.bottom, r.Height()) << "the window ends at the item's bottom";
  EXPECT_EQ(box.right, r.Width());
  EXPECT_EQ(LayeredAlpha(h), 251);
  uint8_t last = 251;
  int ticks = 0;
  // The limit of 100 ticks makes a window that never goes away fail the test instead of hanging
  // it.
  while (FindWindowW(L"RzQuickMenuWindow", nullptr) && ticks < 100) {
    Tick();
    ++ticks;
    // The window is freed through a posted message, so the queue is emptied after each tick before
    // the window is looked for again.
    Pump();
    // The window is searched for anew because the tick may have ended it; one that is already
    // hidden but not yet freed is left out of the alpha checks.
    if (HWND still = FindWindowW(L"RzQuickMenuWindow", nullptr); still && IsWindowVisible(still)) {
      uint8_t a = LayeredAlpha(still);
      EXPECT_LE(a, last);
      last = a;
    }
  }
  EXPECT_FALSE(MenuWindowLeft());
  // At 16 ms a tick, 1152 ms are 72 ticks, the same length as the fade curve has. The lower bound
  // of 40 ticks catches a window that vanishes early.
  EXPECT_LE(ticks, 1152 / 16) << "gone within 1152 ms";
  EXPECT_GE(ticks, 40) << "still there after 640 ms, faint";
  EXPECT_LT(last, 40) << "quickly at first";
}

TEST_F(MenuWindowFixture, FadesEndAtOnceBeforeTheLibraryGoes) {
  gComposed = true;
  TQuickPopupMenu m(nullptr);
  Add(m.Items(), &m, u"First");
  Add(m.Items(), &m, u"Second");
  ASSERT_NE(ChooseSecond(m), nullptr);
  // Three ticks are 48 ms, so the fade is under way and still subscribed to the clock when it is
  // cut short.
  Tick(3);
  // Has to remove the window and its clock subscription before it returns, since both are checked
  // without pumping messages first.
  FinishMenuFades();
  EXPECT_FALSE(MenuWindowLeft());
  EXPECT_EQ(Clock.Count(), 0);
  Pump();  // its pending release finds nothing to free
}

TEST_F(MenuWindowFixture, ChosenItemJustDisappearsWithoutCompositionOrWithNoAnim) {
  // Each round takes away one condition for the fade: round 0 has no composition, round 1 marks
  // the item with qmfNoAnim, and round 2 sets the animation level to 0. In rounds 1 and 2 the
  // desktop is composed, so the other setting alone must stop it.
  for (int round = 0; round < 3; ++round) {
    gComposed = round != 0;
    if (round == 2) FancyAnimations = 0;
    TQuickPopupMenu m(nullptr);
    Add(m.Items(), &m, u"First");
    Add(m.Items(), &m, u"Second")->SetFlags(round == 1 ? qmfNoAnim : 0);
    EXPECT_EQ(ChooseSecond(m), nullptr) << "round " << round;
    EXPECT_EQ(Clock.Count(), 0);
  }
}

// Hover amount, arrow bounce and opening at each animation level, on real windows.
TEST_F(MenuWindowFixture, AnimationLevels) {
  // Level 1 has neither effect, level 2 adds the hover change, and level 3 adds the opening
  // cascade as well.
  struct Case {
    int Level;
    float Opening;
    bool Hovers;
  } cases[] = {{1, 0, false}, {2, 0, true}, {3, 1, true}};
  for (const Case& c : cases) {
    FancyAnimations = c.Level;
    TQuickPopupMenu m(nullptr);
    Add(m.Items(), &m, u"One");
    Add(m.Items(), &m, u"Two");
    Show(m, 100, 100, {[&] {
                        // Read in the first step, before any tick, so this is the value the window
                        // opened with.
                        EXPECT_EQ(Win(0)->View().Opening, c.Opening) << "level " << c.Level;
                        MoveTo(0, 1);
                      },
                      [&] {
          // 48 ms is enough to start the animations but not to finish the opening, so at level 3
          // the amount must lie strictly between 0 and 1.
          Tick(3);
          const TMenuWindowModel& a = Win(0)->View();
          if (c.Level == 3) {
            EXPECT_GT(a.Opening, 0);
            EXPECT_LT(a.Opening, 1);
          }
          if (c.Hovers) {
            EXPECT_GT(a.L.Items[1].Hover, 0) << "level " << c.Level;
          } else {
            EXPECT_EQ(a.L.Items[1].Hover, 0);
          }
          Tick(200);
          const TMenuWindowModel& z = Win(0)->View();
          EXPECT_EQ(z.Opening, 0);
          // The resting hover amount is 1.75 times the scale, the same value at which the
          // selection colour is shown whole; at level 1 it never leaves 0.
          EXPECT_FLOAT_EQ(z.L.Items[1].Hover, c.Hovers ? 1.75f * z.Prop.M.Scale : 0.0f);
          EXPECT_FALSE(Win(0)->TickSubscribed()) << "at rest the clock is let go";
        }});
  }
}

// The colour of a window pixel, printed as the window paints it.
struct TPrinted {
  int W = 0;
  std::vector<uint32_t> Px;
  // Rows follow one another without gaps, so with a width of 100 the point (5, 2) is entry 205.
  // The top byte is dropped to match the masked colours it is compared with.
  uint32_t At(int X, int Y) const { return Px[static_cast<size_t>(Y) * W + X] & 0xFFFFFF; }
};
// Has the window paint itself into a bitmap in memory through WM_PRINTCLIENT, so the result does
// not depend on what covers it on the screen, nor on its layered opacity.
TPrinted Print(HWND H) {
  TRect r = WindowRect(H);
  BITMAPINFO bi{};
  // The negative height makes the bitmap run from the top down, so row 0 of the pixels is the top
  // of the window, as At expects.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), r.Width(), -r.Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageW(H, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // GDI may hold drawing calls back in a batch; they have to be finished before the pixels are
  // read straight from memory.
  GdiFlush();
  TPrinted p;
  p.W = r.Width();
  // Copied while the bitmap exists, because the memory behind bits goes with it. The bitmap is
  // then taken out of the device context before it is deleted, as GDI requires.
  p.Px.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + static_cast<size_t>(r.Width()) * r.Height());
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return p;
}

TEST_F(MenuWindowFixture, SelectionColourFollowsHoverAndHighVisibilityShowsItWhole) {
  gComposed = true;
  for (bool hv : {false, true}) {
    HighVisibilityOn = hv;
    TQuickPopupMenu m(nullptr);
    Add(m.Items(), &m, u"One");
    Add(m.Items(), &m, u"Two");
    Show(m, 100, 100, {[&] { MoveTo(0, 1); },
                      [&] {
          TQuickPopupMenuWindow* w = Win(0);
          const TMenuWindowModel& v = w->View();
          const TRect r = v.L.Items[1].R;
          // A point near the item's top right corner, clear of the caption, where the selection's
          // plain fill can be read.
          const int x = r.Right - 3, y = r.Top + 2;
          const TQuickMenuColors& c = v.Prop.C;
          auto px = [](uint32_t C) { return ColorToPixel(static_cast<TColor>(C)) & 0xFFFFFF; };
          // The pointer has arrived but no tick has passed, so the hover amount is still 0: the
          // colour is the 176 of 256 mix, or the whole colour under High Visibility.
          EXPECT_EQ(Print(w->Handle()).At(x, y), px(hv ? c.SelBack : MixColor(c.SelBack, c.Background, 176)))
              << "hv " << hv;
          Tick(200);
          EXPECT_EQ(Print(w->Handle()).At(x, y), px(c.SelBack));
          EXPECT_EQ(w->Layered(), !hv) << "High Visibility menus are opaque";
        }});
  }
}

TEST_F(MenuWindowFixture, GlyphColumnPixelsOfDisabledRadioAndChecked) {
  TQuickPopupMenu m(nullptr);
  TQuickMenuItem* radio = Add(m.Items(), &m, u"Disabled radio");
  radio->SetRadioItem(true);
  radio->SetChecked(true);
  radio->SetEnabled(false);
  TQuickMenuItem* check = Add(m.Items(), &m, u"Disabled checked");
  check->SetChecked(true);
  check->SetEnabled(false);
  Show(m, 100, 100, {[&] {
        TQuickPopupMenuWindow* w = Win(0);
        const TMenuWindowModel& v = w->View();
        const TQuickMenuColors& c = v.Prop.C;
        const uint32_t back = ColorToPixel(static_cast<TColor>(c.Background)) & 0xFFFFFF,
                       dis = ColorToPixel(static_cast<TColor>(c.Disabled)) & 0xFFFFFF;
        const TPrinted shot = Print(w->Handle());
        // Ink counts every pixel that is not background, blended edges included; Exact counts
        // those in the pure disabled colour, which shows that the glyph was drawn at full
        // strength. Both start from 0 for each item.
        auto scan = [&](int32_t I, int& Ink, int& Exact) {
          Ink = Exact = 0;
          const TRect r = v.L.Items[static_cast<size_t>(I)].R;
          for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Left + v.Prop.M.GlyphWidth; ++x) {
              uint32_t p = shot.At(x, y);
              Ink += p != back;
              Exact += p == dis;
            }
        };
        int ink, exact;
        scan(0, ink, exact);
        EXPECT_EQ(ink, 0) << "a disabled radio item shows no glyph";
        scan(1, ink, exact);
        EXPECT_GT(ink, 6);
        EXPECT_GT(exact, 0) << "the check is drawn in the disabled text colour";
      }});
}

// Items that draw themselves: the colour tells the state the handler was given.
struct TOwnDraw : TObject {
  std::vector<std::pair<TObject*, TOwnerDrawState>> Calls;
  std::vector<std::pair<TObject*, bool>> PlainCalls;
  static constexpr TColor Rest = 0x00FF0000, Sel = 0x000000FF, Off = 0x0000FF00;
  void Advanced(TObject* Sender, TCanvas* C, const TRect& R, TOwnerDrawState State) {
    Calls.push_back({Sender, State});
    // Selection is tested first, so an item that is both selected and disabled would get the Sel
    // colour.
    C->Brush().Color = (State & odSelected) ? Sel : (State & odDisabled) ? Off : Rest;
    // Wider than the item: the canvas keeps the handler inside its rectangle.
    C->FillRect(TRect{R.Left - 20, R.Top - 20, R.Right + 20, R.Bottom + 20});
  }
  void Plain(TObject* Sender, TCanvas* C, const TRect& R, bool Selected) {
    PlainCalls.push_back({Sender, Selected});
    C->Brush().Color = Selected ? Sel : Rest;
    C->FillRect(R);
  }
  // Searches from the latest call backwards, since an item may be painted several times. An item
  // that was never painted gives 0xFFFF, which equals none of the states the test expects.
  TOwnerDrawState Last(TObject* Item) const {
    for (size_t k = Calls.size(); k-- > 0;)
      if (Calls[k].first == Item) return Calls[k].second;
    return 0xFFFF;
  }
};

TEST_F(MenuWindowFixture, ItemsWithTheirOwnDrawEventPaintThemselvesWithTheirState) {
  TOwnDraw d;
  TQuickPopupMenu m(nullptr);
  TQuickMenuItem* own = Add(m.Items(), &m, u"Own");
  own->OnAdvancedDrawItem = {&d, &TOwnDraw::Advanced};
  // Being the default makes this item selected from the start, so its first state holds both
  // flags.
  own->SetDefault(true);
  Add(m.Items(), &m, u"Plain neighbour");
  TQuickMenuItem* off = Add(m.Items(), &m, u"Off");
  off->OnAdvancedDrawItem = {&d, &TOwnDraw::Advanced};
  off->SetEnabled(false);
  TQuickMenuItem* old = Add(m.Items(), &m, u"Old style");
  old->OnDrawItem = {&d, &TOwnDraw::Plain};
  auto px = [](TColor C) { return ColorToPixel(C) & 0xFFFFFF; };
  // Gives the item's centre in the coordinates of the printed picture, taking off the scroll
  // position as ItemPoint does.
  auto centre = [](const TMenuWindowModel& V, int32_t I, int& X, int& Y) {
    const TRect r = V.L.Items[static_cast<size_t>(I)].R;
    X = (r.Left + r.Right) / 2 - V.ScrollX;
    Y = (r.Top + r.Bottom) / 2;
  };
  Show(m, 100, 100,
      {[&] {
         TQuickPopupMenuWindow* w = Win(0);
         const TMenuWindowModel& v = w->View();
         const TPrinted shot = Print(w->Handle());
         int x, y;
         centre(v, 0, x, y);
         EXPECT_EQ(d.Last(own), odSelected | odDefault) << "the default item is selected at opening";
         EXPECT_EQ(shot.At(x, y), px(TOwnDraw::Sel));
         centre(v, 2, x, y);
         EXPECT_EQ(d.Last(off), odDisabled | odGrayed);
         EXPECT_EQ(shot.At(x, y), px(TOwnDraw::Off));
         centre(v, 3, x, y);
         ASSERT_FALSE(d.PlainCalls.empty());
         EXPECT_FALSE(d.PlainCalls.back().second);
         EXPECT_EQ(shot.At(x, y), px(TOwnDraw::Rest));
         // The neighbour is the toolkit's: the handlers' wider fills stopped at their items.
         const TRect n = v.L.Items[1].R;
         // The items above and below fill 20 pixels beyond their own edges, so any of the three
         // handler colours found in this item would mean that the clipping had failed.
         int leaked = 0;
         for (int yy = n.Top; yy < n.Bottom; ++yy)
           for (int xx = n.Left; xx < n.Right; ++xx) {
             const uint32_t p = shot.At(xx, yy);
             leaked += p == px(TOwnDraw::Sel) || p == px(TOwnDraw::Rest) || p == px(TOwnDraw::Off);
           }
         EXPECT_EQ(leaked, 0);
         centre(v, 1, x, y);
         // Right of the caption an unselected item shows the bare background, which proves that
         // the toolkit painted it.
         EXPECT_EQ(shot.At(n.Right - 3, y), px(static_cast<TColor>(v.Prop.C.Background)));
         // Takes the selection from the first item to the last, so the next step can check that
         // both handlers were called again with their new state.
         MoveTo(0, 3);
       },
       [&] {
         TQuickPopupMenuWindow* w = Win(0);
         const TPrinted shot = Print(w->Handle());
         int x, y;
         centre(w->View(), 0, x, y);
         // The default flag stays when the selection leaves; just odSelected is gone, and the
         // handler falls back to its Rest colour.
         EXPECT_EQ(d.Last(own), odDefault);
         EXPECT_EQ(shot.At(x, y), px(TOwnDraw::Rest));
         centre(w->View(), 3, x, y);
         EXPECT_EQ(shot.At(x, y), px(TOwnDraw::Sel));
         ASSERT_FALSE(d.PlainCalls.empty());
         EXPECT_TRUE(d.PlainCalls.back().second) << "OnDrawItem is told it is selected";
         EXPECT_EQ(d.PlainCalls.back().first, old);
       }});
}

}  // namespace
}  // namespace rz
