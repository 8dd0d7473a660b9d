// The menu's windows and loop under Wine with real messages: keys, a quit message, a click
// outside that reaches the control below (or is eaten).
#include <windows.h>

#include <gtest/gtest.h>

#include <random>

#include "controls/menus/QuickPopup.h"

namespace rz {
namespace {

// Records captions in the order the clicks ran, so a test can compare both which items fired and
// how often.
struct Clicks {
  std::vector<std::u16string> Names;
  void Click(TObject* S) { Names.push_back(static_cast<TMenuItem*>(S)->Caption()); }
};

// The menu owns the new item. The handler keeps the address of C, so C has to stay alive while the
// menu can still fire clicks. Separators get the handler too, so choosing one by mistake would be
// recorded.
void AddItem(TQuickPopupMenu& M, const char16_t* Caption, Clicks& C) {
  auto* i = new TQuickMenuItem(&M);
  i->SetCaption(Caption);
  i->OnClick = TNotifyEvent(&C, &Clicks::Click);
  M.Items()->Add(i);
}

// Searches top-level windows by class name across the desktop, so a menu window of another process
// would count as well.
bool MenuWindowLeft() { return FindWindowW(L"RzQuickMenuWindow", nullptr) != nullptr; }

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    // PM_REMOVE has already taken the quit message off the queue; skipping it here drops it, so it
    // cannot end a later loop.
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

int gTargetPresses = 0;
LRESULT CALLBACK TargetProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
  if (Msg == WM_LBUTTONDOWN) ++gTargetPresses;
  return DefWindowProcW(W, Msg, Wp, Lp);
}

// The popup has no border, so its client origin is its screen origin, (500, 400), well away from
// menus opened at (20, 20).
HWND MakeTarget() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"RzMenuTestTarget";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 500, 400, 100, 80, nullptr,
                           nullptr, wc.hInstance, nullptr);
  UpdateWindow(h);
  return h;
}

TEST(MenuGui, KeysChooseAnItemAndTheWindowsGo) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  AddItem(m, u"One", c);
  AddItem(m, u"-", c);
  AddItem(m, u"Two", c);
  // Posted before Popup, because Popup returns only once the menu has closed; its loop finds the
  // keys waiting in the thread's queue.
  for (WPARAM k : {VK_DOWN, VK_UP, VK_RETURN}) PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, k, 0);
  m.Popup(20, 20);
  EXPECT_EQ(c.Names, std::vector<std::u16string>{u"Two"}) << "Up from the first selects the last";
  EXPECT_FALSE(MenuWindowLeft());
  EXPECT_EQ(ActiveQuickMenu(), nullptr);
}

TEST(MenuGui, QuitClosesTheMenuAndIsPostedAgainWithItsCode) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  AddItem(m, u"One", c);
  PostQuitMessage(7);
  m.Popup(20, 20);
  EXPECT_FALSE(m.Model().Running());
  EXPECT_FALSE(MenuWindowLeft());
  MSG msg;
  // Filtering on WM_QUIT checks the repost and also removes it, so the next test starts without a
  // pending quit.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_TRUE(c.Names.empty());
}

TEST(MenuGui, OutsideClickClosesAndReachesTheControlUnlessEaten) {
  HWND target = MakeTarget();
  for (bool eat : {false, true}) {
    // Drains leftovers before the counter is cleared, so a late press from the previous pass is
    // not counted in this one.
    Pump();
    gTargetPresses = 0;
    TQuickPopupMenu m(nullptr);
    Clicks c;
    AddItem(m, u"One", c);
    if (eat) m.SetOptions(m.Options() | poEatClicks);
    // Client (30, 30) of the target is screen (530, 430), outside the menu.
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
    m.Popup(20, 20);
    EXPECT_FALSE(m.Model().Running());
    EXPECT_EQ(gTargetPresses, 0) << "the loop took the press";
    Pump();
    EXPECT_EQ(gTargetPresses, eat ? 0 : 1) << "eat " << eat;
    EXPECT_TRUE(c.Names.empty());
  }
  DestroyWindow(target);
}

TEST(MenuGui, HostKeysSteerTheOpenMenu) {
  TQuickPopupMenu m(nullptr);
  Clicks c;
  AddItem(m, u"One", c);
  AddItem(m, u"Two", c);
  // The host's keys come while the loop runs: a timer of the thread sends them as the plug-in
  // would on host command 23.
  static TQuickPopupMenu* menu = &m;
  static int step = 0;
  step = 0;
  UINT_PTR t = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    TQuickMenuModel* a = ActiveQuickMenu();
    // Ticks that arrive before this menu is the active one are ignored without using up a key.
    if (!a || a != &menu->Model()) return;
    // One key per tick: One is selected, then Two, then Return chooses Two.
    static const uint16_t keys[] = {VK_DOWN, VK_DOWN, VK_RETURN};
    if (step < 3) a->Key(keys[step++]);
  });
  m.Popup(20, 20);
  KillTimer(nullptr, t);
  EXPECT_EQ(c.Names, std::vector<std::u16string>{u"Two"});
}

// Random real keys and mouse messages against an open tree, then enough Escapes to close the
// deepest possible stack: every loop ends, nothing chosen was unselectable, no window stays.
TEST(MenuGui, RandomMessagesEndTheLoopAndLeaveNoWindow) {
  // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> pick(0, 9), x(0, 400), y(0, 300);
  for (int round = 0; round < 40; ++round) {
    TQuickPopupMenu m(nullptr);
    Clicks c;
    for (int i = 0; i < 6; ++i) {
      AddItem(m, i == 2 ? u"-" : i == 3 ? u"-Label" : u"Item", c);
      TMenuItem* it = m.Items()->Items(i);
      if (pick(rng) == 0) it->SetEnabled(false);
      if (i == 1 || i == 4) {
        for (int k = 0; k < 3; ++k) {
          auto* s = new TQuickMenuItem(&m);
          s->SetCaption(u"Sub");
          s->OnClick = TNotifyEvent(&c, &Clicks::Click);
          it->Add(s);
        }
      }
    }
    DWORD me = GetCurrentThreadId();
    static const WPARAM keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, 'I', 'S'};
    for (int s = 0; s < 40; ++s) {
      LPARAM at = MAKELPARAM(x(rng), y(rng));
      // Ten equally likely values modulo 5 give keys two chances in five, and moves, buttons and
      // the wheel one each.
      switch (pick(rng) % 5) {
        case 0: case 1: PostThreadMessageW(me, WM_KEYDOWN, keys[pick(rng)], 0); break;
        case 2: PostThreadMessageW(me, WM_MOUSEMOVE, 0, at); break;
        case 3: PostThreadMessageW(me, pick(rng) < 8 ? WM_RBUTTONUP : WM_LBUTTONDOWN, 0, at); break;
        default: PostThreadMessageW(me, WM_MOUSEWHEEL, MAKEWPARAM(0, pick(rng) < 5 ? 120 : -120), at); break;
      }
    }
    // The tree is two levels deep, so six Escapes are more than enough even if the random messages
    // left a submenu open.
    for (int e = 0; e < 6; ++e) PostThreadMessageW(me, WM_KEYDOWN, VK_ESCAPE, 0);
    m.Popup(20, 20);
    EXPECT_FALSE(m.Model().Running());
    EXPECT_FALSE(MenuWindowLeft()) << "round " << round;
    // A chosen separator would appear here as "-" or "-Label".
    for (const std::u16string& n : c.Names) EXPECT_TRUE(n == u"Item" || n == u"Sub");
    // A menu that closed early leaves messages behind; they must not reach the next round's menu.
    Pump();
  }
  EXPECT_EQ(ActiveQuickMenu(), nullptr);
}

}  // namespace
}  // namespace rz
