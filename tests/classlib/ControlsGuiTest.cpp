/*
 * Checks the toolkit's forms and controls against real windows: a test builds a form with a few
 * controls, shows it, sends Windows messages straight to a handle and compares what the controls,
 * the window manager and small local listener objects report. Mouse and key messages go out with
 * SendMessageW, so their handling is done when the call returns, while Pump lets queued work run
 * before the next check. gLog, the simulated key state and the Application and Screen objects are
 * shared across tests, so a test clears or resets what it relies on. Listeners are bound as object
 * and method pairs, and windowless controls are reached through the handle of the window they sit
 * in.
 */
#include <gtest/gtest.h>

#include <windowsx.h>

#include "GuiSupport.h"
#include "platform/Strings.h"

using namespace rz;
using rzt::gLog;
using rzt::Pump;

namespace {

// A borderless form of its own for each test, freed at the end.
struct FormFixture : ::testing::Test {
  // The log outlives a single test, so it is emptied first. Without a border the client area
  // equals the bounds, 300 by 200, which lets the tests use form coordinates as client coordinates
  // with no frame to subtract.
  void SetUp() override {
    gLog.clear();
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(50, 50, 300, 200);
  }
  // Runs after tests that have destroyed the form themselves too, and then finds a null pointer.
  // The key state is reset here as well, so a modifier left down by a test that stopped early does
  // not reach the next one. Pump comes last to clear messages the teardown left in the queue.
  void TearDown() override {
    Free(form);
    rzt::SetKeys({});
    Pump();
  }
  // A test that frees or releases the form has to leave this null, otherwise TearDown would free
  // it a second time.
  TForm* form = nullptr;
};

TEST_F(FormFixture, ParentedIntoAForeignWindowAndBackOut) {
  HWND host = rzt::MakeHostWindow();
  auto* box = new TTestBox(form);
  box->SetParent(form);
  box->SetBounds(5, 5, 40, 20);

  form->SetParentWindow(host);
  form->Show();
  Pump();
  HWND fw = form->Handle();
  EXPECT_EQ(GetParent(fw), host);
  EXPECT_TRUE(GetWindowLongW(fw, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(fw));
  EXPECT_EQ(GetParent(box->Handle()), fw);
  RECT r;
  GetWindowRect(fw, &r);
  POINT tl{r.left, r.top};
  ScreenToClient(host, &tl);
  EXPECT_EQ(tl.x, 50);  // the form's bounds are in the host's client coordinates
  EXPECT_EQ(tl.y, 50);

  // Out again: no window of the form remains inside the host, and it is hidden.
  form->Hide();
  // The tests below ask for Handle() again instead of reusing fw: the same window is expected to
  // survive a direct move between hosts, but nothing here promises that for a trip out and back
  // in.
  form->SetParentWindow(nullptr);
  Pump();
  // GW_CHILD yields the first child window, so null means that the host has no child window left
  // at all.
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
  EXPECT_FALSE(form->Showing());

  // And in again, with its control.
  form->SetParentWindow(host);
  form->Show();
  Pump();
  EXPECT_EQ(GetParent(form->Handle()), host);
  EXPECT_EQ(GetParent(box->Handle()), form->Handle());
  EXPECT_TRUE(IsWindowVisible(box->Handle()));

  // From one host window straight into another: the same window moves.
  HWND host2 = rzt::MakeHostWindow();
  HWND before = form->Handle();
  form->SetParentWindow(host2);
  Pump();
  EXPECT_EQ(form->Handle(), before);
  EXPECT_EQ(GetParent(before), host2);
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);

  // The form goes before its host. Destroying a window also destroys its child windows, so the
  // other order would take the form's window away underneath it and the check on an empty host
  // would prove nothing.
  Free(form);
  form = nullptr;
  EXPECT_EQ(GetWindow(host2, GW_CHILD), nullptr);  // freeing the form leaves the host empty
  DestroyWindow(host);
  DestroyWindow(host2);
}

TEST_F(FormFixture, ClientAndBottomBarKeepTheirLayoutThroughResizeAndScale) {
  auto* memo = new TTestBox(form);
  memo->SetParent(form);
  memo->SetAlign(alClient);
  auto* bar = new TTestBox(form);
  bar->SetParent(form);
  bar->SetHeight(19);
  bar->SetAlignWithMargins(true);
  bar->Margins()->SetBounds(0, 0, 23, 0);
  bar->SetAlign(alBottom);
  form->Show();
  form->SetClientSize(297, 211);
  Pump();

  // The bar takes its strip from the bottom and the memo gets the rest, although the memo was
  // created first. For 297 by 211 with a bar of 19 and a gap of 23, the memo is (0, 0, 297, 192)
  // and the bar is (0, 192, 274, 211). The right margin shortens the bar but does not narrow the
  // memo.
  auto expectLayout = [&](int W, int H, int BarH, int Gap) {
    EXPECT_EQ(form->ClientWidth(), W);
    EXPECT_EQ(form->ClientHeight(), H);
    EXPECT_EQ(memo->BoundsRect(), Rect(0, 0, W, H - BarH));
    EXPECT_EQ(bar->BoundsRect(), Rect(0, H - BarH, W - Gap, H));
    // The windows agree with the fields.
    RECT r;
    GetWindowRect(bar->Handle(), &r);
    EXPECT_EQ(r.right - r.left, W - Gap);
  };
  expectLayout(297, 211, 19, 23);
  // Grows, shrinks and returns to the starting size, so an error that built up from one resize to
  // the next would show in the last round. The return also sets the size from which the scaling
  // below starts.
  for (auto [w, h] : {std::pair{400, 300}, {120, 60}, {297, 211}}) {
    form->SetClientSize(w, h);
    Pump();
    expectLayout(w, h, 19, 23);
  }
  // 150 %: sizes and margins scale as the platform's MulDiv rounds (19 * 1.5 = 28.5 -> 29,
  // 23 * 1.5 = 34.5 -> 35, 297 * 1.5 = 445.5 -> 446).
  form->ScaleForPPI(144);
  Pump();
  EXPECT_EQ(form->PixelsPerInch(), 144);
  EXPECT_EQ(bar->Margins()->Right(), 35);
  expectLayout(446, 317, 29, 35);
  // A later resize has to work with the scaled bar and margin, not the ones first set: the memo
  // ends at 400 - 29 = 371 and the bar at 500 - 35 = 465.
  form->SetClientSize(500, 400);
  Pump();
  expectLayout(500, 400, 29, 35);
}

TEST_F(FormFixture, AnchorsFollowTheParent) {
  auto* right = new TTestBox(form);
  right->SetParent(form);
  right->SetBounds(250, 10, 40, 20);
  right->SetAnchors(akTop | akRight);
  auto* stretch = new TTestBox(form);
  stretch->SetParent(form);
  stretch->SetBounds(10, 150, 280, 40);
  stretch->SetAnchors(akLeft | akRight | akBottom);
  form->Show();
  Pump();
  // The client area grows from 300 by 200 to 400 by 250. The box anchored to the right but not the
  // left keeps its width and moves, 250 -> 350. The one anchored to both sides keeps both
  // distances, so its right edge goes 290 -> 390 and its width 280 -> 380. Anchored to the bottom
  // but not the top, it also moves down, 150 -> 200, at the same height.
  form->SetClientSize(form->ClientWidth() + 100, form->ClientHeight() + 50);
  Pump();
  EXPECT_EQ(right->BoundsRect(), Rect(350, 10, 390, 30));
  EXPECT_EQ(stretch->BoundsRect(), Rect(10, 200, 390, 240));
}

TEST_F(FormFixture, MouseReachesTheWindowlessChildUnderThePointer) {
  auto* a = new rzt::TProbe(form, "A");
  a->SetParent(form);
  a->SetBounds(10, 10, 50, 50);
  auto* b = new rzt::TProbe(form, "B");
  b->SetParent(form);
  b->SetBounds(40, 40, 50, 50);  // on top of A where they overlap
  auto* glass = new rzt::TProbe(form, "Glass");
  glass->SetParent(form);
  glass->SetBounds(0, 0, 30, 30);
  glass->solid = false;  // answers "not mine" to the hit test: clicks fall through
  auto* off = new rzt::TProbe(form, "Off");
  off->SetParent(form);
  off->SetBounds(100, 100, 20, 20);
  off->SetEnabled(false);
  struct Sink : TComponent {
    using TComponent::TComponent;
    void Down(TObject*, TMouseButton, TShiftState, int X, int Y) {
      gLog.push_back("form down " + std::to_string(X) + "," + std::to_string(Y));
    }
  } sink(nullptr);
  // The form's own handler shows which clicks no child took; its coordinates are the form's,
  // whereas a probe logs them relative to its own corner.
  form->OnMouseDown = TMouseEvent(&sink, &Sink::Down);
  form->Show();
  Pump();
  HWND w = form->Handle();

  struct Row { int X, Y; const char* Expect; };
  // A covers 10 to 60 and B 40 to 90 on both axes, so (45, 45) lies in both and B reports 45 - 40
  // = 5. At (15, 15) the glass is topmost but refuses, and A reports 15 - 10 = 5.
  const Row rows[] = {
      {45, 45, "B down 5,5"},       // overlap: the topmost
      {15, 15, "A down 5,5"},       // under the glass: falls through to A
      {5, 5, "form down 5,5"},      // glass over nothing
      {105, 105, "form down 105,105"},  // disabled child does not take the mouse
      {200, 20, "form down 200,20"},
  };
  for (const Row& r : rows) {
    gLog.clear();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, rzt::At(r.X, r.Y));
    // The release ends the capture that the press began; without it the next row's press would go
    // to the control of this row. The press is logged first, which is why the check reads the
    // front of the log.
    SendMessageW(w, WM_LBUTTONUP, 0, rzt::At(r.X, r.Y));
    ASSERT_FALSE(gLog.empty()) << r.Expect;
    EXPECT_EQ(gLog.front(), r.Expect);
  }

  // Enter and leave follow the pointer from child to child.
  gLog.clear();
  // The point (15, 35) is below the glass and inside A, giving 5,25. The point (70, 70) is past
  // A's edge at 60 and inside B, giving 30,30. The last point is on the bare form, which logs no
  // moves, so the log ends with B's leave. The old control hears its leave before the new one
  // hears its enter.
  SendMessageW(w, WM_MOUSEMOVE, 0, rzt::At(15, 35));
  SendMessageW(w, WM_MOUSEMOVE, 0, rzt::At(70, 70));
  SendMessageW(w, WM_MOUSEMOVE, 0, rzt::At(200, 150));
  std::vector<std::string> want = {"A enter", "A move 5,25", "A leave", "B enter", "B move 30,30", "B leave"};
  EXPECT_EQ(gLog, want);
  EXPECT_EQ(Application()->MouseControl(), form);
}

TEST_F(FormFixture, CaptureKeepsTheMouseUntilLost) {
  auto* a = new rzt::TProbe(form, "A");
  a->SetParent(form);
  a->SetBounds(10, 10, 50, 50);
  auto* b = new rzt::TProbe(form, "B");
  b->SetParent(form);
  b->SetBounds(100, 10, 50, 50);
  form->Show();
  Pump();
  HWND w = form->Handle();

  // A press on A starts the capture. Windows knows just the form's window as its holder, so the
  // toolkit has to keep its own record of which child is meant, and both are checked.
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, rzt::At(20, 20));
  EXPECT_EQ(GetCaptureControl(), a);
  EXPECT_EQ(GetCapture(), w);  // a windowless control captures through its parent's window
  gLog.clear();
  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, rzt::At(120, 20));  // over B, but A has the capture
  ASSERT_FALSE(gLog.empty());
  // The coordinates stay relative to A even outside it: 120 - 10 = 110 and 20 - 10 = 10.
  EXPECT_EQ(gLog.back(), "A move 110,10");

  // Another window takes the capture: A hears about it and the record is gone.
  HWND other = rzt::MakeHostWindow(50, 50);
  // Windows tells the window that loses the capture, and this is the route by which A learns of
  // it. If the toolkit kept its record, the next move over B would still go to A.
  SetCapture(other);
  Pump();
  EXPECT_TRUE(a->lostCapture);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  ReleaseCapture();
  gLog.clear();
  SendMessageW(w, WM_MOUSEMOVE, 0, rzt::At(120, 20));
  // Reads the last entry because B's enter may be logged ahead of the move. 120 - 100 = 20 and 20
  // - 10 = 10.
  EXPECT_EQ(gLog.back(), "B move 20,10");
  DestroyWindow(other);

  // A release inside the control after a press clicks it; capture ends with the release.
  int clicks = 0;
  struct Clicker : TComponent {
    using TComponent::TComponent;
    int* n = nullptr;
    void Click(TObject*) { ++*n; }
  } c(nullptr);
  c.n = &clicks;
  b->OnClick = TNotifyEvent(&c, &Clicker::Click);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, rzt::At(110, 20));
  // The point is beyond the form too, yet the release still goes to B because of the capture. It
  // has to end the press without a click, so that the second press and release bring the count to
  // exactly 1.
  SendMessageW(w, WM_LBUTTONUP, 0, rzt::At(300, 300));  // released outside: no click
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, rzt::At(110, 20));
  SendMessageW(w, WM_LBUTTONUP, 0, rzt::At(111, 21));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FormFixture, FocusFollowsTabOrder) {
  std::vector<TTestBox*> boxes;
  for (int i = 0; i < 4; ++i) {
    auto* b = new TTestBox(form);
    b->SetName(u"Box" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    b->SetParent(form);
    b->SetBounds(10 + 40 * i, 10, 30, 20);
    b->SetTabStop(true);
    boxes.push_back(b);
  }
  // The boxes start in the order they were parented, 0 to 3. Moving Box0 to place 2 shifts Box1
  // and Box2 one place forward and leaves Box3 last.
  boxes[0]->SetTabOrder(2);  // order: Box1, Box2, Box0, Box3
  boxes[3]->SetEnabled(false);
  struct Watch : TComponent {
    using TComponent::TComponent;
    void Enter(TObject* S) { gLog.push_back("enter " + rz::Utf16ToUtf8(static_cast<TComponent*>(S)->Name())); }
    void Exit(TObject* S) { gLog.push_back("exit " + rz::Utf16ToUtf8(static_cast<TComponent*>(S)->Name())); }
  } watch(nullptr);
  for (auto* b : boxes) {
    b->OnEnter = TNotifyEvent(&watch, &Watch::Enter);
    b->OnExit = TNotifyEvent(&watch, &Watch::Exit);
  }
  EXPECT_EQ(boxes[1]->TabOrder(), 0);
  EXPECT_EQ(boxes[0]->TabOrder(), 2);
  form->Show();
  Pump();
  boxes[1]->SetFocus();
  Pump();
  EXPECT_EQ(GetFocus(), boxes[1]->Handle());
  EXPECT_EQ(form->ActiveControl(), boxes[1]);
  // Drops the entries of the first focus change, so the list compared below holds just the four
  // Tab moves.
  gLog.clear();
  // The target is looked up on each call, since the key belongs to whichever box has the focus by
  // then. A sent message bypasses the message loop, so the navigation has to work from the window
  // procedure.
  auto tab = [&] {
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    Pump();
  };
  tab();
  EXPECT_EQ(GetFocus(), boxes[2]->Handle());
  tab();
  EXPECT_EQ(GetFocus(), boxes[0]->Handle());
  tab();  // Box3 is disabled: back to the first
  EXPECT_EQ(GetFocus(), boxes[1]->Handle());
  // WM_KEYDOWN does not carry the state of Shift, so it is simulated separately. Going back from
  // Box1, the first in order, wraps to the end, skips the disabled Box3 and lands on Box0.
  rzt::SetKeys({VK_SHIFT});
  tab();
  EXPECT_EQ(GetFocus(), boxes[0]->Handle());
  rzt::SetKeys({});
  // A box hears its exit before the next one hears its enter, and the disabled Box3 appears
  // nowhere.
  std::vector<std::string> want = {"exit Box1", "enter Box2", "exit Box2", "enter Box0", "exit Box0",
                                   "enter Box1", "exit Box1", "enter Box0"};
  EXPECT_EQ(gLog, want);
  EXPECT_EQ(Screen()->ActiveControl(), boxes[0]);

  // A control that asks for Tab and arrows in its dialog-code answer gets them as keys.
  boxes[0]->dlgCode = DLGC_WANTTAB | DLGC_WANTARROWS;
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  EXPECT_EQ(GetFocus(), boxes[0]->Handle());
  EXPECT_EQ(boxes[0]->keys, (std::vector<std::string>{std::to_string(VK_TAB), std::to_string(VK_DOWN)}));
  // Without it, an arrow moves among the siblings.
  boxes[0]->dlgCode = 0;
  // Up goes to the previous box in tab order, from Box0 back to Box2.
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_UP, 0);
  Pump();
  EXPECT_EQ(GetFocus(), boxes[2]->Handle());

  // Freeing the focused control leaves no dangling active control.
  Free(boxes[2]);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  TWinControl* sa = Screen()->ActiveControl();
  EXPECT_TRUE(sa == nullptr || sa == form);  // the focus may fall back to the form itself
}

TEST_F(FormFixture, MenuShortcutComesBeforeTheControlsKeyHandling) {
  auto* memo = new TTestBox(form);
  memo->SetParent(form);
  memo->SetBounds(0, 0, 100, 50);
  // The memo claims arrows and Tab, so Ctrl+Up below sets two claims on one key against each
  // other.
  memo->dlgCode = DLGC_WANTARROWS | DLGC_WANTTAB;
  auto* menu = new TPopupMenu(form);
  struct Clicks : TComponent {
    using TComponent::TComponent;
    std::vector<std::string> got;
    void Undo(TObject*) { got.push_back("undo"); }
    void Zoom(TObject*) { got.push_back("zoom"); }
  } h(nullptr);
  // Gives the menu an item with this shortcut and handler. The menu is not opened during the test;
  // the shortcuts have to be found through the control's PopupMenu link alone.
  auto add = [&](const char16_t* sc, TNotifyEvent ev) {
    auto* i = new TMenuItem(form);
    i->SetShortCut(TextToShortCut(sc));
    i->OnClick = ev;
    menu->Items()->Add(i);
  };
  add(u"Ctrl+Z", TNotifyEvent(&h, &Clicks::Undo));
  add(u"Ctrl+Up", TNotifyEvent(&h, &Clicks::Zoom));
  memo->SetPopupMenu(menu);
  form->Show();
  Pump();
  memo->SetFocus();
  Pump();

  rzt::SetKeys({VK_CONTROL});
  SendMessageW(memo->Handle(), WM_KEYDOWN, 'Z', 0);
  SendMessageW(memo->Handle(), WM_KEYDOWN, VK_UP, 0);  // wanted as an arrow, but the shortcut wins
  rzt::SetKeys({});
  // With Ctrl up again, the same key matches no shortcut and reaches the memo. It is the one entry
  // in its key list, which shows that the two shortcut keys were used up before.
  SendMessageW(memo->Handle(), WM_KEYDOWN, 'Z', 0);
  EXPECT_EQ(h.got, (std::vector<std::string>{"undo", "zoom"}));
  EXPECT_EQ(memo->keys, (std::vector<std::string>{std::to_string('Z')}));

  // The menu of a parent serves its children too.
  memo->SetPopupMenu(nullptr);
  // The memo has no menu of its own any more, so the search has to go on to its parent. The
  // handlers are the same, and the count of calls goes from 2 to 3.
  form->SetPopupMenu(menu);
  rzt::SetKeys({VK_CONTROL});
  SendMessageW(memo->Handle(), WM_KEYDOWN, 'Z', 0);
  rzt::SetKeys({});
  EXPECT_EQ(h.got.size(), 3u);
}

TEST_F(FormFixture, FreeNotificationClearsReferences) {
  // Created without an owner, so the test frees it by hand while the box still refers to it.
  auto* menu = new TPopupMenu(nullptr);
  auto* box = new TTestBox(form);
  box->SetParent(form);
  box->SetPopupMenu(menu);
  // Set directly, with no mouse message, so the check below covers just the clearing of the
  // application's reference when the box goes.
  Application()->SetMouseControl(box);
  menu->Free();
  EXPECT_EQ(box->PopupMenu(), nullptr);
  Free(box);
  EXPECT_EQ(Application()->MouseControl(), nullptr);
}

TEST_F(FormFixture, HandlerMayFreeTheFormThatFiredIt) {
  auto* p = new rzt::TProbe(form, "P");
  p->SetParent(form);
  p->SetBounds(10, 10, 50, 50);
  struct Killer : TComponent {
    using TComponent::TComponent;
    TForm** form = nullptr;
    // Goes through a pointer to the fixture's own field, so the field is null once the form is
    // gone and TearDown has nothing left to free.
    void Click(TObject*) { FreeAndNil(*form); }
  } k(nullptr);
  k.form = &form;
  p->OnClick = TNotifyEvent(&k, &Killer::Click);
  form->Show();
  Pump();
  // Kept in a local because the form can no longer be asked for its handle after the click.
  HWND w = form->Handle();
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, rzt::At(20, 20));
  // The click fires inside this call: form and probe are destroyed while their mouse handling is
  // still on the stack. Code that runs after the handler must therefore not touch either object
  // before the call returns.
  SendMessageW(w, WM_LBUTTONUP, 0, rzt::At(20, 20));
  EXPECT_EQ(form, nullptr);
  EXPECT_FALSE(IsWindow(w));
  Pump();
}

TEST_F(FormFixture, ReleaseFreesAfterTheCurrentMessage) {
  // Taken while the fixture's form already exists, so it counts that form. The number holds right
  // after Release and drops by one when Pump runs the deferred destruction.
  int before = Screen()->FormCount();
  form->Show();
  form->Release();
  EXPECT_EQ(Screen()->FormCount(), before);
  Pump();
  EXPECT_EQ(Screen()->FormCount(), before - 1);
  form = nullptr;
}

TEST_F(FormFixture, PaintReachesWindowlessChildrenInOrder) {
  struct Painter : TGraphicControl {
    Painter(TComponent* O, COLORREF C) : TGraphicControl(O), color(C) {}
    void Paint() override {
      HBRUSH b = CreateSolidBrush(color);
      // Fills from (0, 0) to its own size, so the right pixels are hit only if the canvas origin
      // was moved to the control's corner before Paint.
      RECT r{0, 0, Width(), Height()};
      FillRect(Canvas()->Handle(), &r, b);
      DeleteObject(b);
    }
    COLORREF color;
  };
  auto* red = new Painter(form, RGB(255, 0, 0));
  red->SetParent(form);
  red->SetBounds(10, 10, 40, 40);
  auto* blue = new Painter(form, RGB(0, 0, 255));
  blue->SetParent(form);
  blue->SetBounds(30, 30, 40, 40);
  form->SetColor(0x00FF00);
  form->Show();
  // Paints at once, without waiting for the message loop, so the pixels read below are there. The
  // two squares share 30 to 50 on both axes, and (45, 45) is inside that overlap.
  UpdateWindow(form->Handle());
  Pump();
  HDC dc = GetDC(form->Handle());
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 45, 45), RGB(0, 0, 255));  // the later child paints on top
  EXPECT_EQ(GetPixel(dc, 150, 150), RGB(0, 255, 0));
  ReleaseDC(form->Handle(), dc);
  // The change of order has to mark the area as needing paint by itself: UpdateWindow does nothing
  // for a window without an invalid region, and the old blue pixel would remain.
  blue->SendToBack();  // z-order decides paint order and the mouse alike
  UpdateWindow(form->Handle());
  dc = GetDC(form->Handle());
  EXPECT_EQ(GetPixel(dc, 45, 45), RGB(255, 0, 0));
  ReleaseDC(form->Handle(), dc);
  EXPECT_EQ(form->ControlAtPos(TPoint{45, 45}, false), red);
}

}  // namespace

namespace {

TEST_F(FormFixture, ContextMenuReachesTheWindowlessChildUnderThePointer) {
  struct Popups : TPopupMenu {
    using TPopupMenu::TPopupMenu;
    std::vector<TPoint>* at = nullptr;
    // Notes the position before handing over to the normal popup. Both menus write into the same
    // list, so its size counts popups from either of them.
    void Popup(int X, int Y) override {
      at->push_back(TPoint{X, Y});
      TPopupMenu::Popup(X, Y);
    }
  };
  std::vector<TPoint> shown;
  auto* childMenu = new Popups(form);
  childMenu->at = &shown;
  auto* formMenu = new Popups(form);
  formMenu->at = &shown;
  auto* p = new rzt::TProbe(form, "P");
  p->SetParent(form);
  p->SetBounds(10, 10, 50, 50);
  p->SetPopupMenu(childMenu);
  form->SetPopupMenu(formMenu);
  form->Show();
  Pump();
  HWND w = form->Handle();
  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, rzt::At(20, 20));
  SendMessageW(w, WM_RBUTTONUP, 0, rzt::At(20, 20));
  Pump();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(childMenu->PopupComponent(), p);
  // The mouse message holds client coordinates, but a popup is placed on the screen, so the
  // expected point is converted first.
  TPoint screen = form->ClientToScreen(TPoint{20, 20});
  EXPECT_EQ(shown[0], screen);
  // This point is outside the probe, which ends at 60, so the form's own menu has to answer and
  // name the form as its source.
  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, rzt::At(150, 150));
  SendMessageW(w, WM_RBUTTONUP, 0, rzt::At(150, 150));
  Pump();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(formMenu->PopupComponent(), form);
}

TEST(HintTest, ShortAndLongParts) {
  struct Row { const char16_t* Hint; const char16_t* Short; const char16_t* Long; };
  // Only the first bar splits the text, so "a|b|c" gives "a" and "b|c". Text without a bar serves
  // as both parts.
  const Row rows[] = {
      {u"|^b^aPage index", u"", u"^b^aPage index"},
      {u"Save|Saves the page", u"Save", u"Saves the page"},
      {u"Plain", u"Plain", u"Plain"},
      {u"a|b|c", u"a", u"b|c"},
      {u"", u"", u""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(GetShortHint(r.Hint), r.Short);
    EXPECT_EQ(GetLongHint(r.Hint), r.Long);
  }
}

}  // namespace

namespace {

TEST(FormTest, ClientSizeSetBeforeTheWindowHoldsWithAFrame) {
  auto* f = new TForm(nullptr);
  f->SetBorderStyle(bsSizeable);
  // The frame's size has to be added around this client size when the window is made. Were 297
  // taken as the outer width, the client area would come out smaller by the frame.
  f->SetClientSize(297, 211);  // as a resource sets it, before any window exists
  f->Show();
  Pump();
  EXPECT_EQ(f->ClientWidth(), 297);
  EXPECT_EQ(f->ClientHeight(), 211);
  EXPECT_GT(f->Width(), 297);

  // A form placed inside another form is a child window of it.
  auto* inner = new TForm(f);
  inner->SetBorderStyle(bsNone);
  inner->SetParent(f);
  inner->SetBounds(5, 5, 50, 50);
  inner->Show();
  Pump();
  EXPECT_EQ(GetParent(inner->Handle()), f->Handle());
  EXPECT_TRUE(GetWindowLongW(inner->Handle(), GWL_STYLE) & WS_CHILD);
  // The inner form was created with this one as its owner, so one call clears up both. The checks
  // above are EXPECTs, which carry on after a failure and so still reach this line.
  f->Free();
}

}  // namespace

namespace {

TEST_F(FormFixture, CharactersGoToTheFormAsDialogCharsUnlessClaimed) {
  struct Accel : TGraphicControl {
    using TGraphicControl::TGraphicControl;
    int hits = 0;
    // Matches the character against the letter marked in the caption. A result of 1 says that it
    // was taken, and returning early keeps the base from handling it again; every other message
    // goes on to the base.
    void WndProc(TMessage& M) override {
      if (M.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char16_t>(M.WParam), Caption())) {
        ++hits;
        M.Result = 1;
        return;
      }
      TGraphicControl::WndProc(M);
    }
  };
  auto* accel = new Accel(form);
  accel->SetParent(form);
  accel->SetCaption(u"&Go");
  auto* edit = new TTestBox(form);
  edit->SetParent(form);
  edit->SetBounds(0, 0, 50, 20);
  struct Keys : TComponent {
    using TComponent::TComponent;
    std::u16string typed;
    void Press(TObject*, char16_t& K) { typed += K; }
  } k(nullptr);
  edit->OnKeyPress = TKeyPressEvent(&k, &Keys::Press);
  form->Show();
  Pump();
  edit->SetFocus();
  SendMessageW(edit->Handle(), WM_CHAR, 'g', 0);  // the accelerator takes it
  // No caption marks x, so the offer to the form's controls finds no taker and the character goes
  // on to the key handler.
  SendMessageW(edit->Handle(), WM_CHAR, 'x', 0);
  EXPECT_EQ(accel->hits, 1);
  EXPECT_EQ(k.typed, u"x");
  edit->dlgCode = DLGC_WANTCHARS;  // a control that claims characters gets them all
  SendMessageW(edit->Handle(), WM_CHAR, 'g', 0);
  EXPECT_EQ(accel->hits, 1);
  EXPECT_EQ(k.typed, u"xg");
}

}  // namespace

namespace {

TEST_F(FormFixture, ParentHearsChildrenJoinAndLeave) {
  struct Panel : TCustomControl {
    using TCustomControl::TCustomControl;
    std::vector<std::string> heard;
    void WndProc(TMessage& M) override {
      if (M.Msg == CM_CONTROLCHANGE)
        heard.push_back((M.LParam ? "in " : "out ") + rz::Utf16ToUtf8(reinterpret_cast<TControl*>(M.WParam)->Name()));
      TCustomControl::WndProc(M);
    }
  };
  auto* panel = new Panel(form);
  panel->SetParent(form);
  auto* child = new rzt::TProbe(form, "C");
  child->SetName(u"Kid");
  child->SetParent(panel);
  // Moving straight to another parent counts as leaving the first. Freeing the child further down
  // counts too, and that message has to come while the child can still give its name.
  child->SetParent(form);
  child->SetParent(panel);
  Free(child);
  EXPECT_EQ(panel->heard, (std::vector<std::string>{"in Kid", "out Kid", "in Kid", "out Kid"}));
}

}  // namespace

namespace {

TEST_F(FormFixture, ExceptionsStopAtTheWindowProcedure) {
  auto* box = new TTestBox(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 50, 50);
  struct Thrower : TComponent {
    using TComponent::TComponent;
    void Click(TObject*) { throw EComponentError("handler failed"); }
  } t(nullptr);
  box->OnClick = TNotifyEvent(&t, &Thrower::Click);
  form->Show();
  Pump();
  // The handler throws during the release below, inside the window procedure. A C++ exception must
  // not travel on through the system's frames that called it, so the toolkit has to catch it there
  // and keep its text for LastError.
  SendMessageW(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, rzt::At(5, 5));
  SendMessageW(box->Handle(), WM_LBUTTONUP, 0, rzt::At(5, 5));  // the platform sees a normal return
  EXPECT_EQ(Application()->LastError(), "handler failed");
  EXPECT_TRUE(IsWindow(box->Handle()));
}

}  // namespace

namespace {

TEST_F(FormFixture, AlignPositionHandlerMayMoveAControl) {
  auto* bar = new TTestBox(form);
  bar->SetParent(form);
  bar->SetHeight(20);
  bar->SetAlign(alTop);
  struct Shift : TComponent {
    using TComponent::TComponent;
    // Receives the place worked out by the alignment and changes it through the references. At a
    // client width of 300 the left edge goes 0 -> 10 and the width 300 -> 280, so the bar ends at
    // 290, which is cw - 10.
    void Place(TWinControl*, TControl*, int& L, int&, int& W, int&, TRect&) { L += 10; W -= 20; }
  } s(nullptr);
  form->OnAlignPosition = TAlignPositionEvent(&s, &Shift::Place);
  form->Realign();
  int cw = form->ClientWidth();
  EXPECT_EQ(bar->BoundsRect(), Rect(10, 0, cw - 10, 20));
}

}  // namespace

namespace {

TEST_F(FormFixture, ParentColourAndFontFlowDownUntilAControlHasItsOwn) {
  struct Watch : TGraphicControl {
    using TGraphicControl::TGraphicControl;
    std::vector<uint32_t> msgs;
    void WndProc(TMessage& M) override {
      // Keeps just the first hundred message numbers from CM_BASE on, so ordinary window messages
      // do not fill the list. All messages are still passed on.
      if (M.Msg >= CM_BASE && M.Msg < CM_BASE + 100) msgs.push_back(M.Msg);
      TGraphicControl::WndProc(M);
    }
    bool Saw(uint32_t Msg) const { return std::find(msgs.begin(), msgs.end(), Msg) != msgs.end(); }
  };
  auto* panel = new TTestBox(form);
  panel->SetParent(form);
  auto* inherits = new Watch(form);
  inherits->SetParent(panel);
  auto* own = new Watch(form);
  own->SetParent(panel);
  // Giving the control a value of its own cuts its link to the parent, for colour and font
  // separately, so the changes on the form below must pass it by.
  own->SetColor(clRed);
  own->Font()->SetName(u"Own");
  EXPECT_FALSE(own->ParentColor());
  EXPECT_FALSE(own->ParentFont());

  // Reaches the inner control through two links, form to panel and panel to control; the panel has
  // to take the change itself and pass it on.
  form->SetColor(0x123456);
  form->Font()->SetHeight(-20);
  EXPECT_EQ(panel->Color(), 0x123456);
  EXPECT_EQ(inherits->Color(), 0x123456);
  EXPECT_TRUE(inherits->ParentColor());  // taking the parent's colour keeps the link
  EXPECT_EQ(inherits->Font()->Height(), -20);
  EXPECT_TRUE(inherits->ParentFont());
  EXPECT_TRUE(inherits->Saw(CM_PARENTCOLORCHANGED));
  EXPECT_TRUE(inherits->Saw(CM_COLORCHANGED));
  EXPECT_TRUE(inherits->Saw(CM_FONTCHANGED));
  EXPECT_EQ(own->Color(), clRed);
  EXPECT_EQ(own->Font()->Name(), u"Own");

  // Back to the parent's: the link returns and the value follows at once.
  own->SetParentColor(true);
  EXPECT_EQ(own->Color(), 0x123456);

  // Emptied so that what is found below can come only from the two setters that follow.
  inherits->msgs.clear();
  inherits->SetEnabled(false);
  inherits->SetCaption(u"x");
  EXPECT_TRUE(inherits->Saw(CM_ENABLEDCHANGED));
  EXPECT_TRUE(inherits->Saw(CM_TEXTCHANGED));
}

}  // namespace

namespace {

TEST(FormTest, ShowModalRunsUntilAResultAndDisablesTheOthers) {
  HWND other = rzt::MakeHostWindow(100, 100);
  auto* f = new TForm(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(0, 0, 100, 100);
  struct Closer : TComponent {
    using TComponent::TComponent;
    TForm* form = nullptr;
    HWND other = nullptr;
    bool otherWasDisabled = false;
    int levels = 0;
    // Runs inside the modal loop, the one place where the state during ShowModal can be seen,
    // since the call blocks the test itself. It records that state first and then sets the result
    // that ends the loop.
    void Idle(TObject*, bool& Done) {
      otherWasDisabled = !IsWindowEnabled(other);
      levels = Application()->ModalLevel();
      form->SetModalResult(mrOk);
      Done = false;
    }
  } c(nullptr);
  c.form = f;
  c.other = other;
  // Has to be in place before ShowModal, as nothing else here would set a result. It is taken off
  // again afterwards because the listener is a local object while Application lives on.
  Application()->OnIdle = TIdleEvent(&c, &Closer::Idle);
  EXPECT_EQ(f->ShowModal(), mrOk);
  Application()->OnIdle = nullptr;
  EXPECT_TRUE(c.otherWasDisabled);
  EXPECT_EQ(c.levels, 1);
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_EQ(Application()->ModalLevel(), 0);
  EXPECT_FALSE(f->Visible());
  f->Free();
  DestroyWindow(other);
}

// --- what the toolkit's bases build on

// Records how it was painted: with which device context and surface.
class TSurfaceProbe : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  // Notes the paint message and stops there, so the base does not paint. The two lists grow
  // together, and the same index in both belongs to one paint.
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_PAINT) {
      TWMPaint p{M};
      dcs.push_back(p.DC());
      surfaces.push_back(p.Surface());
      return;
    }
    TGraphicControl::WndProc(M);
  }
  std::vector<HDC> dcs;
  std::vector<TDIB*> surfaces;
};
class TOwnPainter : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int paints = 0;
  // Starts as a value that is neither null nor a real surface, so a null found later proves that a
  // paint went through PaintWindowTo. It must not be dereferenced.
  TDIB* lastSurface = reinterpret_cast<TDIB*>(1);

 protected:
  void Paint() override { ++paints; }
  void PaintWindowTo(HDC DC, TDIB* Surface) override {
    lastSurface = Surface;
    TCustomControl::PaintWindowTo(DC, Surface);
  }
};

TEST_F(FormFixture, PaintMessageCarriesADeviceContextAndAnOptionalSurface) {
  auto* parent = new TOwnPainter(form);
  parent->SetParent(form);
  parent->SetBounds(0, 0, 100, 80);
  auto* child = new TSurfaceProbe(form);
  child->SetParent(parent);
  child->SetBounds(10, 10, 20, 20);
  form->Show();
  Pump();
  // Invalidates and paints before it returns, so the results can be checked without another Pump.
  RedrawWindow(parent->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_FALSE(child->dcs.empty());
  EXPECT_NE(child->dcs.back(), nullptr);
  EXPECT_EQ(child->surfaces.back(), nullptr);  // the platform's paint: no surface
  EXPECT_EQ(parent->lastSurface, nullptr);
  // The parent's own paint routine, without its children, with a surface passed through.
  size_t before = child->dcs.size();
  int paints = parent->paints;
  HDC dc = GetDC(parent->Handle());
  // An invented address, useful only for comparing: it has to arrive unchanged and must not be
  // dereferenced on the way.
  auto* fake = reinterpret_cast<TDIB*>(uintptr_t(0x1000));
  parent->PaintOwnWindow(dc, fake);
  ReleaseDC(parent->Handle(), dc);
  EXPECT_EQ(parent->paints, paints + 1);
  EXPECT_EQ(parent->lastSurface, fake);
  EXPECT_EQ(child->dcs.size(), before);
  TMessage m = PaintMessage(dc, fake);
  EXPECT_EQ(m.Msg, uint32_t(WM_PAINT));
  EXPECT_EQ(TWMPaint{m}.Surface(), fake);
}

class TButtonProbe : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::vector<std::string> log;

 protected:
  void MouseDown(TMouseButton B, TShiftState, int X, int Y) override {
    log.push_back("down " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
  }
  void MouseUp(TMouseButton B, TShiftState, int X, int Y) override {
    log.push_back("up " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
  }
};

TEST_F(FormFixture, XButtonsReachWindowlessChildren) {
  auto* p = new TButtonProbe(form);
  p->SetParent(form);
  p->SetBounds(10, 10, 50, 50);
  form->Show();
  Pump();
  HWND w = form->Handle();
  // Which X button is meant is in the high word of WParam, so the low word of key flags stays 0.
  // The second button is logged as 4 and the first as 3, and positions are taken from the probe's
  // corner, 25 - 10 = 15.
  SendMessageW(w, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(20, 20));
  SendMessageW(w, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(25, 20));
  std::vector<std::string> want{"down 4 10,10", "up 3 15,10"};
  EXPECT_EQ(p->log, want);
}

class TAutoBox : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  // Sets the height to the lowest bottom edge among the children, or 0 when there are none, and
  // leaves the width as it came in. Hidden children count as well, since visibility is not looked
  // at.
  bool CanAutoSize(int& W, int& H) override {
    int bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) bottom = std::max(bottom, Controls(i)->Top() + Controls(i)->Height());
    H = bottom;
    (void)W;
    return true;
  }
};

TEST_F(FormFixture, PaddingNarrowsAlignmentAndAutoSizeFollowsTheChildren) {
  auto* box = new TAutoBox(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 200, 100);
  auto* c = new TTestBox(form);
  c->SetParent(box);
  c->SetAlign(alTop);
  c->SetHeight(30);
  // In a box 200 wide the child runs from 5 to 200 - 7 = 193 and from 6 to 6 + 30 = 36.
  // Auto-sizing then gives a height of 36, because CanAutoSize does not add the bottom padding of
  // 8.
  box->Padding()->SetBounds(5, 6, 7, 8);
  EXPECT_EQ(c->BoundsRect(), (TRect{5, 6, 193, 36}));
  box->SetAutoSize(true);
  EXPECT_EQ(box->Height(), 36);
  // Children's extent, from (MaxInt, MaxInt, 0, 0).
  EXPECT_EQ(box->GetControlExtents(), (TRect{5, 6, 193, 36}));
  // With its one child hidden, the extent has nothing to widen it and keeps its starting values,
  // an inverted rectangle that callers must recognise as empty.
  c->Hide();
  EXPECT_EQ(box->GetControlExtents(), (TRect{INT32_MAX, INT32_MAX, 0, 0}));
}

TEST_F(FormFixture, MouseActivateIsAnsweredByTheControlUnderThePointer) {
  struct TNoActivate : TObject {
    void Handler(TObject*, TMouseButton, TShiftState, int, int, int, TMouseActivate& A) { A = maNoActivate; }
  } h;
  auto* p = new rzt::TProbe(form, "p");
  p->SetParent(form);
  p->SetBounds(0, 0, 300, 200);
  p->OnMouseActivate = TMouseActivateEvent(&h, &TNoActivate::Handler);
  form->Show();
  Pump();
  RECT r;
  GetWindowRect(form->Handle(), &r);
  // WM_MOUSEACTIVATE carries a hit-test code and a mouse message but no position, so the control
  // has to be found from the real cursor, which is moved over the probe here.
  SetCursorPos(r.left + 20, r.top + 20);
  LRESULT a = SendMessageW(form->Handle(), WM_MOUSEACTIVATE, WPARAM(form->Handle()), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(a, MA_NOACTIVATE);
  p->OnMouseActivate = TMouseActivateEvent();
  a = SendMessageW(form->Handle(), WM_MOUSEACTIVATE, WPARAM(form->Handle()), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(a, MA_ACTIVATE);  // the platform's own answer
}

}  // namespace

namespace {

// The tablet service's query: a window answers from its control's tablet options, or, while
// the control takes its parent's, from the nearest parent with options of its own.
TEST_F(FormFixture, TabletQueryAnswersFromTheOptionsInEffect) {
  constexpr UINT kQuery = 0x02CC;
  auto* outer = new TTestBox(form);
  outer->SetParent(form);
  outer->SetBounds(5, 5, 100, 100);
  auto* inner = new TTestBox(form);
  inner->SetParent(outer);
  inner->SetBounds(5, 5, 40, 40);
  form->Touch()->SetTabletOptions(toTouchUIForceOff | toFlickFallbackKeys);
  form->Show();
  Pump();
  const auto answer = [](TWinControl* C) { return SendMessageW(C->Handle(), kQuery, 0, 0); };
  // The expected value comes from the toolkit's own conversion, so this test checks whose options
  // are used and not how they are encoded.
  const LRESULT formAnswer = static_cast<LRESULT>(TabletQueryAnswer(toTouchUIForceOff | toFlickFallbackKeys));
  EXPECT_EQ(answer(form), formAnswer);
  EXPECT_EQ(answer(inner), formAnswer) << "two levels up";
  // Setting 0 still counts as having options of its own: the inner box now stops at this one and
  // no longer reaches the form's.
  outer->Touch()->SetTabletOptions(0);  // its own from now on
  EXPECT_EQ(answer(inner), static_cast<LRESULT>(TabletQueryAnswer(0)));
  inner->Touch()->SetTabletOptions(toPressAndHold);
  EXPECT_EQ(answer(inner), static_cast<LRESULT>(TabletQueryAnswer(toPressAndHold)));
  // Makes sure the two answers differ, as the checks above would mean little if both sets of
  // options gave the same value.
  EXPECT_NE(answer(inner), answer(outer));
}

}  // namespace
