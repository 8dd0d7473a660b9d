// The open-menu rule of gesture notifications: default handling, the menu closed first, or
// every gesture blocked, decided through the hooks the menus install.
#include "controls/framework/OpenMenuHooks.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

struct FakeMenu {
  bool Open = false, ClickAnyOutside = false;
  void* Own = nullptr;  // the menu's window
  int Closes = 0;
};
FakeMenu gMenu;

const TOpenMenuHooks kFake{
    [] { return gMenu.Open; },
    [] { return gMenu.ClickAnyOutside; },
    [](void* W) { return W == gMenu.Own; },
    [] {
      ++gMenu.Closes;
      gMenu.Open = false;
    },
};

int gMenuWindow, gOtherWindow;

TEST(OpenMenuHooks, GestureRuleByMenuStateAndWindow) {
  struct Case {
    const char* Name;
    bool Open, ClickAnyOutside;
    void* Root;
    TMenuGestureAction Action;
    int Closes;
  } cases[] = {
      {"no menu open", false, false, &gOtherWindow, TMenuGestureAction::Default, 0},
      {"no menu open, even one that would close", false, true, &gOtherWindow, TMenuGestureAction::Default, 0},
      {"open, another window: blocked", true, false, &gOtherWindow, TMenuGestureAction::BlockAll, 0},
      {"open, no window known: blocked", true, false, nullptr, TMenuGestureAction::BlockAll, 0},
      {"open, closes on outside clicks: closed now", true, true, &gOtherWindow, TMenuGestureAction::MenuClosed, 1},
      {"open, on the menu's own window", true, false, &gMenuWindow, TMenuGestureAction::Default, 0},
      {"open and closing, on the menu's own window: stays", true, true, &gMenuWindow, TMenuGestureAction::Default, 0},
  };
  SetOpenMenuHooks(&kFake);
  for (const Case& c : cases) {
    gMenu = FakeMenu{c.Open, c.ClickAnyOutside, &gMenuWindow, 0};
    EXPECT_EQ(ApplyMenuGestureRule(c.Root), c.Action) << c.Name;
    EXPECT_EQ(gMenu.Closes, c.Closes) << c.Name;
  }
  SetOpenMenuHooks(nullptr);
}

TEST(OpenMenuHooks, WithoutMenusOrWithPartialHooksNothingIsBlockedWrongly) {
  SetOpenMenuHooks(nullptr);
  EXPECT_EQ(ApplyMenuGestureRule(&gOtherWindow), TMenuGestureAction::Default) << "no menus library";
  // A menu that can be asked whether it is open but not closed stays open: gestures blocked.
  static const TOpenMenuHooks noClose{[] { return true; }, [] { return true; }, nullptr, nullptr};
  SetOpenMenuHooks(&noClose);
  EXPECT_EQ(ApplyMenuGestureRule(&gOtherWindow), TMenuGestureAction::BlockAll);
  SetOpenMenuHooks(nullptr);
  EXPECT_EQ(OpenMenuHooks().IsOpen, nullptr) << "nullptr puts the empty hooks back";
}

}  // namespace
}  // namespace rz
