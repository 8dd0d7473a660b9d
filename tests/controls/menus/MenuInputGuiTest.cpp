// The menus under Wine with real input: a second thread presses the real buttons and keys
// (SendInput) and posts the pointer's moves and clicks to this thread while the menu's loop
// runs here. Button drop-downs (a toolkit menu and a
// plain class-library menu), the right-button release rule, no-close items, the submenu hover
// timing on the model's clock, and outside clicks.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "MenuInput.h"
#include "classlib/Forms.h"
#include "controls/buttons/MyTransBtn.h"
#include "controls/framework/QuickControls.h"
#include "controls/menus/QuickPopup.h"
#include "graphics/QuickFont.h"
#include "platform/Geometry.h"
#include "platform/Strings.h"

namespace rz {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

// Watches one menu from the test's thread and tells the injecting thread what happened. Once a
// window is on the screen (a thread timer armed at its opening fires inside the loop), the
// item rectangles of every open window are copied for the injector and Shown is set.
struct TWatch : TObject {
  TSignal Shown, Closed, Clicked, Picked, SubClosed;
  std::u16string SignalOn;  // Picked is set when this item is selected (set before the input starts)
  std::vector<std::vector<TRect>> Rects;  // per open window, per item (screen)
  std::vector<std::u16string> Clicks;
  std::vector<std::string> Log;
  std::vector<TQuickMenuColors> Colours;  // of each window as it was laid out
  std::vector<std::pair<std::u16string, int64_t>> Selections;  // caption, when
  int64_t SubOpenedAt = 0, SubClosedAt = 0;
  int Opened = 0;
  static TWatch* Current;

  void Open(TObject*, TQuickMenuWindow* W) {
    ++Opened;
    Log.push_back("open " + std::to_string(W->Level()));
    if (W->Level() == 1) SubOpenedAt = NowMs();
    Current = this;
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &TWatch::AfterShow);
  }
  void Close(TObject*, TQuickMenuWindow* W) {
    Log.push_back("close " + std::to_string(W->Level()));
    if (W->Level() == 1) {
      SubClosedAt = NowMs();
      SubClosed.Set();
    }
  }
  void Select(TObject*, TMenuItem* I) {
    if (!I) return;
    Log.push_back("select " + Utf16ToUtf8(I->Caption()));
    Selections.emplace_back(I->Caption(), NowMs());
    if (I->Caption() == SignalOn) Picked.Set();
  }
  void CloseMenu(TObject*) { Closed.Set(); }
  void Click(TObject* S) {
    Clicks.push_back(static_cast<TMenuItem*>(S)->Caption());
    Clicked.Set();
  }
  void Watch(TQuickPopupMenu& M) {
    M.OnOpenWindow = TOnOpenWindow(this, &TWatch::Open);
    M.OnCloseWindow = TOnOpenWindow(this, &TWatch::Close);
    M.OnSelectItem = TOnSelectItem(this, &TWatch::Select);
    M.OnCloseMenu = TNotifyEvent(this, &TWatch::CloseMenu);
  }
  TMenuItem* Add(TComponent* Owner, TMenuItem* Parent, const char16_t* Caption, TQuickMenuItemFlags F = 0) {
    auto* i = new TQuickMenuItem(Owner);
    i->SetCaption(Caption);
    i->SetFlags(F);
    i->OnClick = TNotifyEvent(this, &TWatch::Click);
    Parent->Add(i);
    return i;
  }
  static void CALLBACK AfterShow(HWND, UINT, UINT_PTR Id, DWORD) {
    TWatch* w = Current;
    TQuickMenuModel* m = ActiveQuickMenu();
    if (!w || !m || m->Windows().empty()) return;  // not open yet: the timer comes again
    KillTimer(nullptr, Id);
    w->Rects.clear();
    w->Colours.clear();
    for (size_t k = 0; k < m->Windows().size(); ++k) {
      std::vector<TRect> r;
      for (size_t i = 0; i < m->Windows()[k].L.Items.size(); ++i)
        r.push_back(m->ItemScreenRect(k, static_cast<int32_t>(i)));
      w->Rects.push_back(r);
      w->Colours.push_back(m->Windows()[k].Prop.C);
    }
    w->Shown.Set();
  }
};
TWatch* TWatch::Current = nullptr;

// A plain window of the test's thread: a right press opens the menu at the pointer; it counts
// the left presses that reach it.
struct TTarget {
  HWND H = nullptr;
  static TQuickPopupMenu* MenuOnRightPress;
  static int LeftPresses;
  static bool Hooked;
  static LRESULT CALLBACK Proc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
    if (Msg == WM_LBUTTONDOWN) ++LeftPresses;
    if (Msg == WM_APP + 7) {
      Hooked = QuickMenuHooksInstalled();
      SendMessageW(W, WM_ACTIVATEAPP, FALSE, 0);
      return 0;
    }
    if (Msg == WM_RBUTTONDOWN && MenuOnRightPress) {
      POINT p;
      GetCursorPos(&p);
      MenuOnRightPress->Popup(p.x, p.y);
      return 0;
    }
    return DefWindowProcW(W, Msg, Wp, Lp);
  }
  TTarget(int X, int Y, int W, int Ht) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RzMenuInputTarget";
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterClassW(&wc);
    H = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, X, Y, W, Ht, nullptr, nullptr,
                        wc.hInstance, nullptr);
    UpdateWindow(H);
    Pump();
  }
  ~TTarget() {
    DestroyWindow(H);
    MenuOnRightPress = nullptr;
    Pump();
  }
};
TQuickPopupMenu* TTarget::MenuOnRightPress = nullptr;
int TTarget::LeftPresses = 0;
bool TTarget::Hooked = false;

// Ends a menu that a failed step left open, so that the test fails instead of hanging.
void Rescue(TInjector&) {
  for (int i = 0; i < 4; ++i) TInjector::Key(VK_ESCAPE);
}

// ---------------------------------------------------------------- button drop-downs

struct TBack : TQuickCustomControl {
  explicit TBack(TComponent* Owner) : TQuickCustomControl(Owner) {}
  void Paint() override {
    if (TDIB* s = QCanvas()->DIB) s->FillRect(TRect{0, 0, Width(), Height()}, 0xFF30343Au, 256);
  }
};

TEST(MenuInput, ButtonDropDownsOpenToolkitMenusWithTheButtonsColours) {
  struct Case {
    bool Quick, OwnProp, ShowDisabled;
  } cases[] = {{true, false, false}, {true, true, false}, {true, true, true}, {false, true, false},
               {false, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("quick ") + (k.Quick ? "1" : "0") + " own " + (k.OwnProp ? "1" : "0") + " dim " +
                 (k.ShowDisabled ? "1" : "0"));
    TForm* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(60, 60, 300, 200);
    auto* root = new TBack(form);
    root->SetParent(form);
    root->SetBounds(0, 0, 300, 200);
    SetPaintRoot(root, true);
    auto* btn = new TQuickBtn(form);
    btn->SetParent(root);
    btn->SetStyle(FS_Sober);
    btn->SetBounds(20, 20, 100, 30);
    btn->SetCaption(u"Menu");
    btn->SetColor(0x00406080);
    if (k.OwnProp) btn->SetOptions(btn->Options() | tbOwnPopupProp);
    btn->SetShowDisabled(k.ShowDisabled);
    TWatch w;
    TQuickPopupMenu* quick = k.Quick ? new TQuickPopupMenu(form) : nullptr;
    TPopupMenu* menu = quick ? quick : new TPopupMenu(form);
    w.Add(menu, menu->Items(), u"First");
    w.Add(menu, menu->Items(), u"Second");
    // The menu's own handler still runs (after the button's) and is put back afterwards.
    if (quick) w.Watch(*quick);
    btn->SetPopupMenu(menu);
    form->Show();
    Pump();
    TPoint b = btn->ClientToScreen(TPoint{50, 15});
    TPoint right = btn->ClientToScreen(TPoint{btn->Width(), 0});
    // A plain menu's stand-in is not ours to watch: the shown signal comes from a timer.
    TWatch::Current = &w;
    UINT_PTR poll = quick ? 0 : SetTimer(nullptr, 0, 30, &TWatch::AfterShow);
    bool shown = false;
    TInjector inj([&](TInjector& I) {
      TInjector::RealClick(b.X, b.Y, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
      shown = TInjector::Wait(w.Shown.H);
      if (!shown) return Rescue(I);
      TPoint c = Centre(w.Rects[0][1]);
      TInjector::Click(c.X, c.Y);
      if (!TInjector::Wait(w.Clicked.H)) Rescue(I);
    });
    // The press reaches the button on this thread, and the menu's loop runs inside it.
    const int64_t until = NowMs() + 15000;
    while (w.Clicks.empty() && NowMs() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
    inj.Join();
    if (poll) KillTimer(nullptr, poll);
    ASSERT_TRUE(shown) << "the drop-down opened no window";
    EXPECT_EQ(w.Clicks, std::vector<std::u16string>{u"Second"});
    EXPECT_GE(w.Rects[0][0].Left, right.X - 4) << "the menu opens beside the button";
    if (quick) {
      EXPECT_EQ(quick->OnOpenWindow, TOnOpenWindow(&w, &TWatch::Open)) << "the menu's handler is back";
      EXPECT_EQ(quick->MenuAlignment(), 0);
      EXPECT_EQ(w.Opened, 1);
      EXPECT_EQ(quick->PopupComponent(), btn);
    }
    EXPECT_EQ(menu->TrackButton(), tbRightButton) << "restored";
    ASSERT_EQ(w.Colours.size(), 1u);
    TQuickMenuProp want = SharedMenuProp();
    if (k.OwnProp) {
      float h, l, s;
      ColorToHSL(Shade(uint32_t(btn->QuickFont()->Color() == -1 ? btn->Font()->Color() : btn->QuickFont()->Color()),
                       -48),
                 h, l, s);
      want.SetColorSchemeFromButton(Shade(btn->BevelColors().Base, 128), HSLToColor(h, l, std::min(2 * s, 1.0f)));
      if (k.ShowDisabled) want.DimColors(160);
      EXPECT_NE(w.Colours[0].Background, SharedMenuProp().C.Background);
    }
    EXPECT_EQ(w.Colours[0].Background, want.C.Background);
    EXPECT_EQ(w.Colours[0].Frame, want.C.Frame);
    EXPECT_EQ(w.Colours[0].Text, want.C.Text);
    EXPECT_EQ(w.Colours[0].SelText, want.C.SelText);
    EXPECT_EQ(ActiveQuickMenu(), nullptr);
    Free(form);
    Pump();
  }
}


// ---------------------------------------------------------------- the loop with real input

// Runs a menu opened by a real right press on a plain window at (Px, Py) while Script drives
// the input; returns once the script has ended and the menu is closed.
void RunOnTarget(TQuickPopupMenu& M, int Px, int Py, const std::function<void(TInjector&)>& Script) {
  TTarget::MenuOnRightPress = &M;
  std::atomic<bool> ended{false};
  TInjector inj([&](TInjector& I) {
    TInjector::RealMoveTo(Px, Py);
    TInjector::RealButton(MOUSEEVENTF_RIGHTDOWN);
    Script(I);
    ended = true;
  });
  const int64_t until = NowMs() + 20000;
  while (!(ended && !M.Model().Running()) && NowMs() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  inj.Join();
  TTarget::MenuOnRightPress = nullptr;
  Pump();
}

// Opening with the right button held: its release within 16 pixels of the opening point
// chooses nothing, further away it chooses the item under it.
TEST(MenuInput, RightReleaseNearTheOpeningPointDoesNotChoose) {
  struct Case {
    int Dy;
    bool Chosen;
  } cases[] = {{10, false}, {24, true}};
  for (const Case& k : cases) {
    TTarget t(300, 300, 200, 200);
    TQuickPopupMenu m(nullptr);
    TWatch w;
    w.Watch(m);
    w.Add(&m, m.Items(), u"One");
    w.Add(&m, m.Items(), u"Two");
    w.Add(&m, m.Items(), u"Three");
    bool shown = false;
    RunOnTarget(m, 320, 320, [&](TInjector& I) {
      shown = TInjector::Wait(w.Shown.H);
      if (!shown) return Rescue(I);
      // Still holding the right button, onto an item, then release.
      TInjector::MoveTo(326, 320 + k.Dy, MK_RBUTTON);
      TInjector::Post(WM_RBUTTONUP, 326, 320 + k.Dy, 0);
      if (!k.Chosen) {
        // Give the loop the release, then close the menu by key: no click may have run.
        TInjector::MoveTo(330, 320 + k.Dy + 1);
        TInjector::Key(VK_ESCAPE);
      }
      if (!TInjector::Wait(w.Closed.H)) Rescue(I);
      TInjector::RealButton(MOUSEEVENTF_RIGHTUP);  // the device lets go too
    });
    ASSERT_TRUE(shown);
    std::string log;
    for (const std::string& e : w.Log) log += e + "; ";
    EXPECT_EQ(w.Clicks.size(), k.Chosen ? 1u : 0u) << "dy " << k.Dy << ": " << log;
    EXPECT_FALSE(m.Model().Running());
  }
}

// A no-close item clicked runs its click and the menu stays; double-clicked the menu closes.
TEST(MenuInput, NoCloseItemStaysOnAClickAndClosesOnADoubleClick) {
  TTarget t(300, 300, 200, 200);
  TQuickPopupMenu m(nullptr);
  TWatch w;
  w.Watch(m);
  w.Add(&m, m.Items(), u"Plain");
  w.Add(&m, m.Items(), u"Stay", qmfNoClose);
  w.SignalOn = u"Plain";
  bool shown = false, stayed = false, closed = false;
  RunOnTarget(m, 320, 320, [&](TInjector& I) {
    TInjector::RealButton(MOUSEEVENTF_RIGHTUP);  // near the opening point: ignored
    shown = TInjector::Wait(w.Shown.H);
    if (!shown) return Rescue(I);
    TPoint c = Centre(w.Rects[0][1]);
    TInjector::Click(c.X - 12, c.Y);
    // Still open: moving onto the other item selects it.
    stayed = TInjector::Wait(w.Clicked.H);
    TPoint p = Centre(w.Rects[0][0]);
    TInjector::MoveTo(p.X, p.Y);
    stayed = stayed && TInjector::Wait(w.Picked.H);
    // A double-click well away from the single click, so that the two do not pair up.
    TInjector::DoubleClick(c.X + 12, c.Y);
    closed = TInjector::Wait(w.Closed.H);
    if (!closed) Rescue(I);
  });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(stayed) << "the menu stayed open after the click";
  EXPECT_TRUE(closed) << "the double-click closed it";
  // The click, the first click of the double-click; the double-click itself runs nothing.
  EXPECT_EQ(w.Clicks, (std::vector<std::u16string>{u"Stay", u"Stay"}));
}


// Hovering a submenu item opens its submenu after 300 ms; moving on to a plain item closes it
// after 450 ms. Measured on the clock the menu uses, from the selection to the window event.
TEST(MenuInput, SubmenuOpensAfterHoverAndClosesAfterLeaving) {
  TTarget t(300, 300, 200, 200);
  TQuickPopupMenu m(nullptr);
  TWatch w;
  w.Watch(m);
  TMenuItem* sub = w.Add(&m, m.Items(), u"Sub");
  w.Add(&m, sub, u"Inner one");
  w.Add(&m, sub, u"Inner two");
  w.Add(&m, m.Items(), u"Plain");
  w.SignalOn = u"Plain";
  bool shown = false, opened = false, closed = false;
  RunOnTarget(m, 320, 320, [&](TInjector& I) {
    TInjector::RealButton(MOUSEEVENTF_RIGHTUP);
    shown = TInjector::Wait(w.Shown.H);
    if (!shown) return Rescue(I);
    const TPoint s = Centre(w.Rects[0][0]), p = Centre(w.Rects[0][1]);
    TInjector::MoveTo(s.X, s.Y);
    opened = TInjector::Wait(w.Shown.H) && w.Rects.size() == 2;
    TInjector::MoveTo(p.X, p.Y);
    closed = TInjector::Wait(w.SubClosed.H);
    TInjector::Key(VK_ESCAPE);
  });
  ASSERT_TRUE(shown);
  ASSERT_TRUE(opened) << "no submenu on hover";
  ASSERT_TRUE(closed) << "the submenu stayed";
  auto at = [&](const std::u16string& C) {
    for (auto& e : w.Selections)
      if (e.first == C) return e.second;
    return int64_t{-1};
  };
  ASSERT_GE(at(u"Sub"), 0);
  ASSERT_GE(at(u"Plain"), 0);
  EXPECT_GE(w.SubOpenedAt - at(u"Sub"), 300);
  EXPECT_GE(w.SubClosedAt - at(u"Plain"), 450);
  EXPECT_EQ(w.Log.front(), "open 0");
  EXPECT_TRUE(w.Clicks.empty());
}

// A click outside closes the menu and reaches the control there, unless poEatClicks.
TEST(MenuInput, OutsideClickClosesAndReachesTheControlOrIsEaten) {
  for (bool eat : {false, true}) {
    TTarget opener(300, 300, 150, 150), other(600, 300, 120, 100);
    TQuickPopupMenu m(nullptr);
    TWatch w;
    w.Watch(m);
    w.Add(&m, m.Items(), u"One");
    if (eat) m.SetOptions(m.Options() | poEatClicks);
    TTarget::LeftPresses = 0;
    bool shown = false, closed = false;
    RunOnTarget(m, 320, 320, [&](TInjector& I) {
      TInjector::RealButton(MOUSEEVENTF_RIGHTUP);
      shown = TInjector::Wait(w.Shown.H);
      if (!shown) return Rescue(I);
      TInjector::Click(650, 340);
      closed = TInjector::Wait(w.Closed.H);
      if (!closed) Rescue(I);
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(closed);
    Pump();
    EXPECT_EQ(TTarget::LeftPresses, eat ? 0 : 1) << "eat " << eat;
    EXPECT_TRUE(w.Clicks.empty());
  }
}

// The application losing activation closes the menu through the loop's thread hook; the hooks
// are in place only while the loop runs.
TEST(MenuInput, DeactivationClosesTheMenuThroughTheThreadHook) {
  TTarget t(300, 300, 200, 200);
  TQuickPopupMenu m(nullptr);
  TWatch w;
  w.Watch(m);
  w.Add(&m, m.Items(), u"One");
  TTarget::Hooked = false;
  EXPECT_FALSE(QuickMenuHooksInstalled());
  bool shown = false, closed = false;
  RunOnTarget(m, 320, 320, [&](TInjector& I) {
    TInjector::RealButton(MOUSEEVENTF_RIGHTUP);
    shown = TInjector::Wait(w.Shown.H);
    if (!shown) return Rescue(I);
    // The deactivation is a message sent on the menu's thread.
    PostMessageW(t.H, WM_APP + 7, 0, 0);
    closed = TInjector::Wait(w.Closed.H);
    if (!closed) Rescue(I);
  });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(TTarget::Hooked) << "the hooks are in place while the loop runs";
  EXPECT_TRUE(closed) << "the menu stayed open after the application was deactivated";
  EXPECT_FALSE(QuickMenuHooksInstalled());
  EXPECT_TRUE(w.Clicks.empty());
}


// Polls another thread's window state until Done answers true or 10 s pass.
bool Until(const std::function<bool()>& Done) {
  const int64_t until = NowMs() + 10000;
  while (!Done()) {
    if (NowMs() > until) return false;
    Sleep(1);
  }
  return true;
}

// A draggable item dragged with the left button: its picture follows the pointer at the grab
// offset; dropped outside the menu the item is chosen there, dropped over the menu it is not.
TEST(MenuInput, DraggedItemsPictureFollowsThePointerAndTheDropChoosesIt) {
  for (bool outside : {true, false}) {
    TTarget t(300, 300, 200, 200);
    TQuickPopupMenu m(nullptr);
    TWatch w;
    w.Watch(m);
    w.Add(&m, m.Items(), u"Drag me somewhere", qmfDraggable);
    w.Add(&m, m.Items(), u"Other");
    bool shown = false, followed = false, gone = false;
    RECT pic{};
    TPoint grab{}, drop{};
    RunOnTarget(m, 320, 320, [&](TInjector& I) {
      TInjector::RealButton(MOUSEEVENTF_RIGHTUP);
      shown = TInjector::Wait(w.Shown.H);
      if (!shown) return Rescue(I);
      const TRect item = w.Rects[0][0];
      grab = {item.Left + 12, item.Top + 4};
      TInjector::MoveTo(grab.X, grab.Y);
      TInjector::Post(WM_LBUTTONDOWN, grab.X, grab.Y, MK_LBUTTON);
      TInjector::MoveTo(grab.X + 20, grab.Y + 2, MK_LBUTTON);
      HWND h = nullptr;
      followed = Until([&] { return (h = FindWindowW(L"RzQuickMenuDrag", nullptr)) != nullptr; }) &&
                 GetWindowRect(h, &pic);
      drop = outside ? TPoint{grab.X + 260, grab.Y + 60} : TPoint{grab.X + 4, item.Bottom + 4};
      TInjector::MoveTo(drop.X, drop.Y, MK_LBUTTON);
      followed = followed && Until([&] {
                   RECT r;
                   return GetWindowRect(h, &r) && r.left == drop.X - 12 && r.top == drop.Y - 4;
                 });
      TInjector::Post(WM_LBUTTONUP, drop.X, drop.Y, 0);
      gone = Until([] { return FindWindowW(L"RzQuickMenuDrag", nullptr) == nullptr; });
      if (!outside) TInjector::Key(VK_ESCAPE);
      if (!TInjector::Wait(w.Closed.H)) Rescue(I);
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(followed) << "the picture did not follow the pointer";
    EXPECT_EQ(pic.left, grab.X + 20 - 12) << "at the grab offset from the pointer";
    EXPECT_EQ(pic.right - pic.left, w.Rects[0][0].Width()) << "the item's picture";
    EXPECT_TRUE(gone) << "the picture outlived the drop";
    if (outside) {
      EXPECT_EQ(w.Clicks, std::vector<std::u16string>{u"Drag me somewhere"});
      EXPECT_EQ(m.DropPoint(), drop);
    } else {
      EXPECT_TRUE(w.Clicks.empty()) << "dropped back on the menu";
    }
  }
}


// A press on the popup component that closed its menu is not passed on, so a drop-down
// button pressed again only closes its menu; with poClickAnyOutside it goes on and opens it
// once more.
TEST(MenuInput, PressOnTheDropDownButtonClosesItsMenuWithoutReopening) {
  for (bool anyOutside : {false, true}) {
    TForm* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(60, 60, 300, 200);
    auto* root = new TBack(form);
    root->SetParent(form);
    root->SetBounds(0, 0, 300, 200);
    SetPaintRoot(root, true);
    auto* btn = new TQuickBtn(form);
    btn->SetParent(root);
    btn->SetStyle(FS_Sober);
    btn->SetBounds(20, 20, 100, 30);
    btn->SetPopupButton(mbLeft);
    btn->SetPopupAlign(Popup_Bottom);
    TWatch w;
    auto* menu = new TQuickPopupMenu(form);
    w.Add(menu, menu->Items(), u"One");
    w.Watch(*menu);
    if (anyOutside) menu->SetOptions(menu->Options() | poClickAnyOutside);
    btn->SetPopupMenu(menu);
    form->Show();
    Pump();
    const TPoint b = btn->ClientToScreen(TPoint{50, 15});
    int closes = 0;
    std::atomic<bool> ended{false};
    TInjector inj([&](TInjector&) {
      TInjector::RealClick(b.X, b.Y);
      if (TInjector::Wait(w.Shown.H) && TInjector::Wait(w.Closed.H, 0) == false) {
        TInjector::Click(b.X, b.Y);  // the button again, while its menu is open
        if (TInjector::Wait(w.Closed.H)) ++closes;
        // Passed on, the press opens the menu again: close that one too.
        if (anyOutside && TInjector::Wait(w.Shown.H)) TInjector::Key(VK_ESCAPE);
      }
      ended = true;
    });
    const int64_t until = NowMs() + 20000;
    while (!(ended && !menu->Model().Running()) && NowMs() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
    inj.Join();
    Pump();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(w.Opened, anyOutside ? 2 : 1) << "any outside " << anyOutside;
    EXPECT_TRUE(w.Clicks.empty());
    Free(form);
    Pump();
  }
}

}  // namespace
}  // namespace rz
