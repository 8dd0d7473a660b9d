// Gesture notifications while a toolkit menu's loop runs under Wine: a menu that closes on
// outside clicks is closed and the control's (or toolkit form's) own configuration follows; any other open menu
// blocks every gesture for the control's window; a control on the menu's own window, or one
// with no menu open, keeps its own configuration. The notifications are posted before the menu
// opens, so its loop dispatches them; a posted Escape closes a menu that stayed open.
#include <windows.h>

#include <gtest/gtest.h>

#include "classlib/Forms.h"
#include "controls/forms/WPControl.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/TestGestures.h"
#include "controls/menus/QuickPopup.h"
#include "controls/menus/QuickPopupWindow.h"
#include "controls/panel/CommonQuickControls2.h"

namespace rz {
namespace {

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Whether the Escape posted for the menu is still waiting (so something else closed it).
bool EscapeLeft() {
  MSG m;
  bool left = false;
  while (PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) left = left || m.wParam == VK_ESCAPE;
  return left;
}

struct TReleases : TObject {
  int Count = 0;
  void Released(TObject*) { ++Count; }
};

struct Fixture {
  TManualAnimClock Clock;
  test::TTestGestures Gestures;
  TForm* form = nullptr;
  TQuickCustomControl* root = nullptr;
  TVectorPanel* panel = nullptr;
  TQuickCustomControl* plain = nullptr;
  TPluginSupportForm* wp = nullptr;  // a toolkit form of its own: it wants press-and-tap
  TQuickPopupMenu menu{nullptr};
  TReleases Releases;
  Fixture() {
    SetAnimClockOverride(&Clock);
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 300, 200);
    root = new TQuickCustomControl(form);
    root->SetParent(form);
    root->SetBounds(0, 0, 300, 200);
    SetPaintRoot(root, true);
    panel = new TVectorPanel(form);
    panel->SetParent(root);
    panel->SetBounds(10, 10, 180, 150);
    panel->SetHMax(1000);
    panel->SetVMax(1000);
    for (int a = 0; a < 2; ++a) panel->Bar(a)->OnRelease = TNotifyEvent(&Releases, &TReleases::Released);
    plain = new TQuickCustomControl(form);
    plain->SetParent(root);
    plain->SetBounds(200, 10, 80, 80);
    for (TWinControl* c : {static_cast<TWinControl*>(panel), static_cast<TWinControl*>(plain)}) {
      c->Touch()->SetInteractiveGestures(igPan);
      c->Touch()->SetInteractiveGestureOptions(0);
    }
    wp = new TPluginSupportForm(nullptr);
    wp->SetBounds(360, 40, 120, 100);
    wp->Show();
    auto* item = new TQuickMenuItem(&menu);
    item->SetCaption(u"One");
    menu.Items()->Add(item);
    form->Show();
    Pump();
  }
  ~Fixture() {
    Free(wp);
    Free(form);
    Pump();
    SetAnimClockOverride(nullptr);
  }
};

bool IsPanConfig(const std::vector<TGestureConfig>& C) { return C.size() == 5 && C[1].Id == gidPan && C[1].Want == 1; }
bool IsPressAndTapConfig(const std::vector<TGestureConfig>& C) {
  return C.size() == 5 && C[4].Id == gidPressAndTap && C[4].Want == 1 && C[1].Want == 0;
}
bool IsBlockAll(const std::vector<TGestureConfig>& C) {
  return C.size() == 1 && C[0].Id == 0 && C[0].Want == 0 && C[0].Block == 1;
}

TEST(MenuGestureGui, GestureNotifyWhileAMenuIsOpen) {
  enum Target { Panel, Plain, Form };
  struct Case {
    const char* Name;
    TQuickPopupOptions Options;
    Target To;
    bool ClosedByGesture;
  } cases[] = {
      {"closes on outside clicks: closed, then the panel's own", poClickAnyOutside, Panel, true},
      {"closes on outside clicks even when it eats them", poClickAnyOutside | poEatClicks, Panel, true},
      {"eats clicks: the panel's window blocks all", poEatClicks, Panel, false},
      {"default options: the panel's window blocks all", poDefaultOptions, Panel, false},
      {"a plain windowed control: closed, then its own", poClickAnyOutside, Plain, true},
      {"a plain windowed control: blocks all", poDefaultOptions, Plain, false},
      {"a toolkit form: closed, then its own", poClickAnyOutside, Form, true},
      {"a toolkit form: blocks all", poEatClicks, Form, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.menu.SetOptions(c.Options);
    HWND h = c.To == Panel ? f.panel->Handle() : c.To == Plain ? f.plain->Handle() : f.wp->Handle();
    PostMessageW(h, WM_GESTURENOTIFY, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    f.menu.Popup(60, 60);
    EXPECT_EQ(ActiveQuickMenu(), nullptr) << c.Name;
    EXPECT_EQ(EscapeLeft(), c.ClosedByGesture) << c.Name;
    if (c.To == Panel) {
      EXPECT_EQ(f.Releases.Count, 2) << c.Name << ": both bars released first, in every case";
    }
    ASSERT_EQ(f.Gestures.Configured.size(), 1u) << c.Name;
    EXPECT_EQ(f.Gestures.Configured[0].Window, static_cast<void*>(h)) << c.Name;
    const auto& got = f.Gestures.Configured[0].Configs;
    const bool own = c.To == Form ? IsPressAndTapConfig(got) : IsPanConfig(got);
    EXPECT_TRUE(c.ClosedByGesture ? own : IsBlockAll(got)) << c.Name;
  }
}

TEST(MenuGestureGui, WithNoMenuOpenTheControlKeepsItsOwn) {
  Fixture f;  // the menu exists (its hooks are in place) but is closed
  f.menu.SetOptions(poEatClicks);
  SendMessageW(f.panel->Handle(), WM_GESTURENOTIFY, 0, 0);
  SendMessageW(f.plain->Handle(), WM_GESTURENOTIFY, 0, 0);
  SendMessageW(f.wp->Handle(), WM_GESTURENOTIFY, 0, 0);
  ASSERT_EQ(f.Gestures.Configured.size(), 3u);
  EXPECT_TRUE(IsPanConfig(f.Gestures.Configured[0].Configs));
  EXPECT_TRUE(IsPanConfig(f.Gestures.Configured[1].Configs));
  EXPECT_TRUE(IsPressAndTapConfig(f.Gestures.Configured[2].Configs));
  EXPECT_EQ(f.Releases.Count, 2);
}

// A control on the menu's own window keeps its gestures: the window's scroll bar, asked while
// the loop runs, from a timer that the loop dispatches.
struct OnMenuWindow {
  static inline bool MenuOpen = false, Found = false;
  static inline HWND Control = nullptr;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    const auto& wins = OpenMenuWindows();
    Found = !wins.empty() && wins[0]->ScrollBar;
    if (Found) {
      TNumBar* bar = wins[0]->ScrollBar;
      bar->Touch()->SetInteractiveGestures(igPan);
      bar->Touch()->SetInteractiveGestureOptions(0);
      Control = bar->Handle();
      SendMessageW(Control, WM_GESTURENOTIFY, 0, 0);
      MenuOpen = ActiveQuickMenu() != nullptr;
    }
    PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  }
};

TEST(MenuGestureGui, AControlOnTheMenusOwnWindowKeepsItsOwn) {
  Fixture f;
  f.menu.SetOptions(poEatClicks);
  ASSERT_NE(SetTimer(nullptr, 0, 1, &OnMenuWindow::Tick), 0u);
  f.menu.Popup(60, 60);
  ASSERT_TRUE(OnMenuWindow::Found);
  EXPECT_TRUE(OnMenuWindow::MenuOpen) << "the menu stays open";
  ASSERT_EQ(f.Gestures.Configured.size(), 1u);
  EXPECT_EQ(f.Gestures.Configured[0].Window, static_cast<void*>(OnMenuWindow::Control));
  EXPECT_TRUE(IsPanConfig(f.Gestures.Configured[0].Configs));
}

}  // namespace
}  // namespace rz
