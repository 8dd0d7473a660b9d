// A top-level vector form driven by real mouse input: moved, sized from every edge and corner,
// snapped to a neighbour and to the work area, maximized and restored, captionized; and its
// pictures at 100 % and 200 % in out/gallery/.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "classlib/GuiSupport.h"
#include "controls/forms/WPControl.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/TestGestures.h"
#include "graphics/QuickFont.h"
#include "graphics/RendererBinding.h"

using namespace rz;
using rzt::Pump;

namespace {

// Without the font cache library beside the program there is no animation clock: motion jumps to
// its end, and the library's absence is no reason for a message box here.
const bool kQuietFontLibrary = (SetFontLibraryMissingHandler([] {}), true);

using rzt::PumpInput;
void MoveTo(int X, int Y) { rzt::PointerTo(X, Y); }
void Button(bool Down) { rzt::LeftButton(Down); }

// Presses at a point of the form's client area, moves through the steps and releases.
void DragClient(TVectorForm* F, POINT From, std::initializer_list<POINT> Steps) {
  POINT p = From;
  ClientToScreen(F->Handle(), &p);
  MoveTo(p.x, p.y);
  Button(true);
  for (POINT s : Steps) MoveTo(p.x + s.x, p.y + s.y);
  Button(false);
}

TRect WindowRectOf(HWND W) {
  RECT r;
  GetWindowRect(W, &r);
  return TRect{r.left, r.top, r.right, r.bottom};
}

TRect WorkArea(HWND W) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(W, MONITOR_DEFAULTTONEAREST), &mi);
  return TRect{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
}

TVectorForm* MakeForm(TRect Bounds) {
  auto* f = Create<TVectorForm>(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetColor(0xC8B4A0);
  f->SetScreenSnap(true);
  f->SetWindowBorder({6, 6, 6, 6});
  f->SetMinMax({120, 80, 8192, 8192});
  f->SetBoundsRect(Bounds);
  f->Show();
  Pump();
  return f;
}

struct VectorFormFixture : ::testing::Test {
  void SetUp() override {
    form = MakeForm({300, 200, 620, 440});
    ASSERT_EQ(WindowRectOf(form->Handle()), (TRect{300, 200, 620, 440}));
  }
  void TearDown() override {
    if (form) Free(form);
    if (neighbour) Free(neighbour);
    Pump();
  }
  TVectorForm* form = nullptr;
  TVectorForm* neighbour = nullptr;
};

// The same with a clock driven by hand from before the form is made, so that what the form put on
// the clock while it was made and shown is on this clock (with the font cache library beside the
// program the shared clock would hold it otherwise); made at rest.
struct VectorFormClockFixture : VectorFormFixture {
  void SetUp() override {
    SetAnimClockOverride(&clock);
    VectorFormFixture::SetUp();
    for (int i = 0; i < 200 && clock.Count(); ++i) clock.Tick(16);
  }
  void TearDown() override {
    VectorFormFixture::TearDown();
    SetAnimClockOverride(nullptr);
  }
  TManualAnimClock clock;
};

TEST_F(VectorFormFixture, MovesFromTheClientAreaAfterTheDragThreshold) {
  POINT start{160, 120};
  ClientToScreen(form->Handle(), &start);
  MoveTo(start.x, start.y);
  Button(true);
  EXPECT_EQ(form->DragMode(), 0);  // pending
  MoveTo(start.x + 1, start.y);
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{300, 200, 620, 440}));  // below the threshold
  EXPECT_EQ(form->DragMode(), 0);
  MoveTo(start.x + 20, start.y + 10);
  EXPECT_EQ(form->DragMode(), -1);
  MoveTo(start.x + 60, start.y + 40);
  Button(false);
  EXPECT_EQ(form->DragMode(), -2);
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{360, 240, 680, 480}));
}

// Gestures through posted gesture messages (Wine delivers none): a close two-finger tap toggles
// the maximized state, a wide one closes the form; a pan moves the form, or sizes it from the
// top corner it starts near. Handled records are closed.
TEST_F(VectorFormFixture, TwoFingerTapsMaximizeRestoreAndClose) {
  test::TTestGestures gestures;
  HWND w = form->Handle();
  gestures.Post(w, gidTwoFingerTap, 0, POINT{160, 120}, 60);
  EXPECT_TRUE(form->Maximized());
  gestures.Post(w, gidTwoFingerTap, 0, POINT{160, 120}, 60);
  EXPECT_FALSE(form->Maximized());
  EXPECT_EQ(WindowRectOf(w), (TRect{300, 200, 620, 440}));
  gestures.Post(w, gidTwoFingerTap, 0, POINT{160, 120}, 300);
  EXPECT_FALSE(form->Visible()) << "a wide tap closes (hides) the form";
  EXPECT_EQ(gestures.Closed, 3);
  gestures.Post(w, gidZoom, gfBegin, POINT{160, 120}, 100);
  EXPECT_EQ(gestures.Closed, 3) << "a gesture the form does not take is left to the platform";
}

TEST_F(VectorFormFixture, PansMoveTheFormOrSizeItFromATopCorner) {
  test::TTestGestures gestures;
  HWND w = form->Handle();
  gestures.Post(w, gidPan, gfBegin, POINT{160, 120});
  EXPECT_EQ(form->DragMode(), -1) << "a pan in the middle moves";
  gestures.Post(w, gidPan, 0, POINT{200, 150});
  gestures.Post(w, gidPan, gfEnd, POINT{200, 150});
  EXPECT_EQ(form->DragMode(), -2);
  EXPECT_EQ(WindowRectOf(w), (TRect{340, 230, 660, 470}));
  // Near the left edge: the top-left corner follows the finger (points are client ones, taken
  // on the screen when posted, so the moves stay in the form's first place).
  gestures.Post(w, gidPan, gfBegin, POINT{10, 40});
  EXPECT_EQ(form->DragMode(), 4);
  const TRect before = WindowRectOf(w);
  POINT p{-10, 20};
  ClientToScreen(w, &p);
  TGestureInfo g;
  g.Id = gidPan;
  g.Location = TPoint{p.x, p.y};
  gestures.Post(w, g);
  g.Flags = gfEnd;
  gestures.Post(w, g);
  const TRect after = WindowRectOf(w);
  EXPECT_EQ(after.Left, before.Left - 20);
  EXPECT_EQ(after.Top, before.Top - 20);
  EXPECT_EQ(after.Right, before.Right);
  EXPECT_EQ(after.Bottom, before.Bottom);
  EXPECT_EQ(gestures.Closed, 6);
}

TEST_F(VectorFormFixture, SizesFromEveryEdgeAndCornerOfTheClientArea) {
  struct Case {
    const char* Name;
    POINT At;  // client point inside the sizing zone (6 px border, 12 px zone inside it)
    int32_t Zone;
    POINT By;
    TRect Want;
  };
  const Case cases[] = {
      {"left", {9, 120}, seLeft, {-30, 0}, {270, 200, 620, 440}},
      {"right", {310, 120}, seRight, {30, 0}, {300, 200, 650, 440}},
      {"top", {160, 9}, seTop, {0, -30}, {300, 170, 620, 440}},
      {"bottom", {160, 230}, seBottom, {0, 30}, {300, 200, 620, 470}},
      {"top-left", {9, 9}, seTopLeft, {-20, -10}, {280, 190, 620, 440}},
      {"top-right", {310, 9}, seTopRight, {20, -10}, {300, 190, 640, 440}},
      {"bottom-left", {9, 230}, seBottomLeft, {-20, 10}, {280, 200, 620, 450}},
      {"bottom-right", {310, 230}, seBottomRight | 0x100, {20, 10}, {300, 200, 640, 450}},
  };
  for (const Case& c : cases) {
    form->SetBoundsRect({300, 200, 620, 440});
    Pump();
    EXPECT_EQ(form->FrameZoneAt(c.At.x, c.At.y), c.Zone) << c.Name;
    DragClient(form, c.At, {{c.By.x / 2, c.By.y / 2}, c.By});
    EXPECT_EQ(WindowRectOf(form->Handle()), c.Want) << c.Name;
    EXPECT_EQ(form->DragMode(), -2) << c.Name;
  }
  // The minimum holds however far the pointer goes.
  form->SetBoundsRect({300, 200, 620, 440});
  Pump();
  DragClient(form, {310, 230}, {{-100, -100}, {-400, -400}});
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{300, 200, 432, 292}));
}

TEST_F(VectorFormFixture, SizesThroughThePlatformFromTheFrame) {
  HWND w = form->Handle();
  ASSERT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(300 + 318, 200 + 120)), HTRIGHT);
  MoveTo(300 + 318, 200 + 120);
  POINT from;
  GetCursorPos(&from);
  // The platform's sizing loop runs inside the press; another thread moves and releases the
  // mouse once the loop is running, and waits for each step to be seen.
  const DWORD ui = GetCurrentThreadId();
  std::thread injector([&] {
    auto waitFor = [](auto Done) {
      for (DWORD t0 = GetTickCount(); !Done() && GetTickCount() - t0 < 5000;) SwitchToThread();
    };
    waitFor([&] {
      GUITHREADINFO gi{};
      gi.cbSize = sizeof gi;
      return GetGUIThreadInfo(ui, &gi) && (gi.flags & GUI_INMOVESIZE);
    });
    SetCursorPos(from.x + 40, from.y);
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &i, sizeof i);
    waitFor([&] { return WindowRectOf(w).Right != 620; });
    i.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &i, sizeof i);
  });
  INPUT down{};
  down.type = INPUT_MOUSE;
  down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &down, sizeof down);
  MSG msg;
  for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 5000;) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (injector.joinable() && WindowRectOf(w).Right != 620 && GetAsyncKeyState(VK_LBUTTON) >= 0) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  injector.join();
  PumpInput();
  POINT to;
  GetCursorPos(&to);
  ASSERT_GT(to.x, from.x + 30);
  TRect r = WindowRectOf(w);
  EXPECT_EQ(r.Left, 300);
  EXPECT_EQ(r.Top, 200);
  EXPECT_EQ(r.Bottom, 440);
  EXPECT_EQ(r.Right, 620 + (to.x - from.x));
}

TEST_F(VectorFormFixture, SnapsToANeighbourAndToTheWorkArea) {
  neighbour = MakeForm({700, 200, 900, 440});
  // Dragged to 5 px left of the neighbour and 3 px below its top: it closes the gap.
  DragClient(form, {160, 120}, {{20, 0}, {75, 3}});
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{380, 200, 700, 440}));
  // Its right edge sized to 4 px short of the neighbour: the edge snaps, the rest stays.
  form->SetBoundsRect({300, 200, 620, 440});
  Pump();
  DragClient(form, {310, 120}, {{40, 0}, {76, 0}});
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{300, 200, 700, 440}));
  // Into the work area's top-left corner from 5 and 6 px away.
  const TRect wa = WorkArea(form->Handle());
  form->SetBoundsRect({wa.Left + 100, wa.Top + 100, wa.Left + 420, wa.Top + 340});
  Pump();
  DragClient(form, {160, 120}, {{-50, -50}, {-95, -94}});
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{wa.Left, wa.Top, wa.Left + 320, wa.Top + 240}));
  // Alt held: no snapping.
  form->SetBoundsRect({300, 200, 620, 440});
  Pump();
  POINT p{160, 120};
  ClientToScreen(form->Handle(), &p);
  MoveTo(p.x, p.y);
  Button(true);
  rzt::SetKeys({VK_MENU});  // the thread's key state, without a menu loop from a real Alt
  MoveTo(p.x + 20, p.y);
  MoveTo(p.x + 75, p.y + 3);
  rzt::SetKeys({});
  Button(false);
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{375, 203, 695, 443}));
}

TEST_F(VectorFormFixture, KeepsThirtyTwoPixelsOnTheDesktopWhenDraggedFarOut) {
  const TRect desk = TCustomWPForm::DesktopArea();
  POINT p{160, 120};
  ClientToScreen(form->Handle(), &p);
  MoveTo(p.x, p.y);
  Button(true);
  MoveTo(p.x - 20, p.y);
  MoveTo(desk.Left + 1, p.y);  // the pointer stops at the screen's edge; the form would go further
  TRect r = WindowRectOf(form->Handle());
  Button(false);
  EXPECT_GE(r.Right, desk.Left + 32);
  form->SetBoundsRect({-2000, 200, -1680, 440});
  EXPECT_EQ(WindowRectOf(form->Handle()).Right, desk.Left + 32);
  form->SetBoundsRect({300, 5000, 620, 5240});
  EXPECT_EQ(WindowRectOf(form->Handle()).Top, desk.Bottom - 16);
}

TEST_F(VectorFormFixture, MaximizedFillsTheWorkAreaWithoutBorderAndRestores) {
  form->SetMaximized(true);
  Pump();
  EXPECT_TRUE(form->Maximized());
  EXPECT_EQ(WindowRectOf(form->Handle()), WorkArea(form->Handle()));
  EXPECT_EQ(form->NCBorder(), TRect{});
  EXPECT_FALSE(form->BorderActive());
  // No sizing zones while maximized; a press does not move it either.
  EXPECT_EQ(SendMessageW(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(2, 300)), HTCLIENT);
  DragClient(form, {400, 300}, {{30, 30}, {60, 60}});
  EXPECT_EQ(WindowRectOf(form->Handle()), WorkArea(form->Handle()));
  form->SetMaximized(false);
  Pump();
  EXPECT_FALSE(form->Maximized());
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{300, 200, 620, 440}));
  EXPECT_EQ(form->NCBorder(), (TRect{6, 6, 6, 6}));
  EXPECT_EQ(form->RestoreSize(), (TPoint{308, 228}));
}

TEST_F(VectorFormFixture, CaptionizedAndBackThroughTheGrip) {
  form->SetCaptionSize({308, 20});
  form->SetCaptionized(true);
  Pump();
  EXPECT_TRUE(form->Captionized());
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{300, 200, 620, 232}));
  EXPECT_EQ(form->RestoreSize(), (TPoint{308, 228}));
  // The bottom-right grip of the collapsed form opens it again.
  ASSERT_EQ(form->FrameZoneAt(312, 24), 8 | 0x100);
  DragClient(form, {312, 24}, {});
  EXPECT_FALSE(form->Captionized());
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{300, 200, 620, 440}));
  form->SetCaptionized(true);
  form->SetCaptionized(false);
  EXPECT_EQ(WindowRectOf(form->Handle()), (TRect{300, 200, 620, 440}));
}

// --- animation on the shared clock

TEST_F(VectorFormClockFixture, FrameHighlightFollowsASizingDragOnTheClock) {
  form->SetOptions(form->Options() | wpNoFocusAnim);
  form->BeginDrag(0, TPoint{610, 320}, seRight, false, nullptr);
  ASSERT_EQ(form->DragMode(), seRight);
  EXPECT_TRUE(form->BorderHot());
  EXPECT_EQ(clock.Count(), 1);
  EXPECT_EQ(form->BorderAmount(), 0.0f);  // the run-at-once step sees no time
  clock.Tick(16);
  EXPECT_NEAR(form->BorderAmount(), 1.0 - std::pow(0.01, 16.0 / 200.0), 1e-5);  // rising: 200 ms
  form->EndFormDrag();
  EXPECT_FALSE(form->BorderHot());
  float before = form->BorderAmount();
  clock.Tick(16);
  EXPECT_NEAR(form->BorderAmount(), before * std::pow(0.01, 16.0 / 300.0), 1e-5);  // falling: 300 ms
  for (int i = 0; i < 200 && clock.Count(); ++i) clock.Tick(16);
  EXPECT_EQ(form->BorderAmount(), 0.0f);
  EXPECT_EQ(clock.Count(), 0);  // at rest: off the clock
  // A form freed while it animates leaves the clock.
  form->BeginDrag(0, TPoint{610, 320}, seRight, false, nullptr);
  EXPECT_EQ(clock.Count(), 1);
  Free(form);
  form = nullptr;
  EXPECT_EQ(clock.Count(), 0);
  SetAnimClockOverride(nullptr);
}

struct FocusFXCount {
  int fired = 0;
  void On(TObject*) { ++fired; }
};

TEST_F(VectorFormClockFixture, FocusAndShowAmountsFollowActivationAndShowing) {
  FocusFXCount fx;
  form->OnFocusFX = TNotifyEvent(&fx, &FocusFXCount::On);
  form->SetColor(0x808080);
  HWND other = rzt::MakeHostWindow(80, 80);
  SetForegroundWindow(other);
  Pump();
  for (int i = 0; i < 200 && clock.Count(); ++i) clock.Tick(16);
  ASSERT_FALSE(form->Active());
  EXPECT_EQ(form->FocusAmount(), 0.0f);
  EXPECT_EQ(static_cast<uint32_t>(form->GetBackColor()), 0x848484u);  // inactive: lighter by the shade step
  SetForegroundWindow(form->Handle());
  Pump();
  ASSERT_TRUE(form->Active());
  EXPECT_EQ(clock.Count(), 1);
  clock.Tick(30);
  EXPECT_NEAR(form->FocusAmount(), 1.0 - std::pow(0.01, 30.0 / 300.0), 1e-5);  // rising: 300 ms
  EXPECT_GE(fx.fired, 1);
  for (int i = 0; i < 200 && clock.Count(); ++i) clock.Tick(16);
  EXPECT_EQ(form->FocusAmount(), 1.0f);
  EXPECT_EQ(static_cast<uint32_t>(form->GetBackColor()), 0x808080u);
  SetForegroundWindow(other);
  Pump();
  clock.Tick(30);
  EXPECT_NEAR(form->FocusAmount(), std::pow(0.01, 30.0 / 600.0), 1e-5);  // falling: 600 ms
  for (int i = 0; i < 200 && clock.Count(); ++i) clock.Tick(16);

  // At animation level 3 showing plays the frame's sweep; hiding resets the amounts.
  const int32_t level = FancyAnimations;
  FancyAnimations = 3;
  form->Hide();
  Pump();
  EXPECT_EQ(form->ShowAmount(), 1.0f);
  EXPECT_EQ(form->FocusAmount(), 0.0f);
  form->Show();
  Pump();
  EXPECT_LT(form->ShowAmount(), 1.0f);
  clock.Tick(450);
  EXPECT_NEAR(form->ShowAmount(), 0.5f, 1e-5);
  for (int i = 0; i < 200 && clock.Count(); ++i) clock.Tick(16);
  EXPECT_EQ(form->ShowAmount(), 1.0f);
  EXPECT_EQ(clock.Count(), 0);
  FancyAnimations = level;
  DestroyWindow(other);
  SetAnimClockOverride(nullptr);
}

TEST_F(VectorFormFixture, ScaleChangeScalesTheFrameAndTheDensity) {
  form->SetCaptionOffsets({4, 20}, {2, 10});
  form->SetCaptionSize({150, 20});
  form->ChangeScale(3, 2);
  EXPECT_EQ(form->PixelsPerInch(), 144);
  EXPECT_EQ(form->WindowBorder(), (TRect{9, 9, 9, 9}));
  EXPECT_EQ(form->CaptionOffset(false), (TPoint{6, 30}));
  EXPECT_EQ(form->CaptionOffset(true), (TPoint{3, 15}));
  EXPECT_EQ(form->CaptionSize(), (TPoint{225, 30}));
  EXPECT_EQ(form->MinMax().Left, 180);
}

TEST_F(VectorFormFixture, CaptionControlMirrorsTheTextAndGlassStaysOffWithoutACompositor) {
  auto* label = new TWinControl(form);
  form->SetCaptionControl(label);
  form->SetText(u"Notes");
  EXPECT_EQ(label->Text(), u"Notes");
  Free(label);  // the form forgets a caption control that goes
  EXPECT_EQ(form->CaptionControl(), nullptr);
  form->SetText(u"More");
  // Wine reports no desktop compositor: no glass, and the frame colour is opaque.
  EXPECT_FALSE(form->GlassExtended());
  TColor c;
  int32_t opacity;
  GetFrameColors(form, c, opacity);
  EXPECT_EQ(opacity, 256);
  EXPECT_EQ(c, form->GetBackColor());
}

// --- child vector forms

struct ActivationLog {
  std::vector<std::string> events;
  TObject* a = nullptr;
  void On(TObject* S) { events.push_back(S == a ? "A+" : "B+"); }
  void Off(TObject* S) { events.push_back(S == a ? "A-" : "B-"); }
};

TEST_F(VectorFormFixture, ChildFormsTakeTheActivationFromTheirSiblings) {
  ActivationLog log;
  TChildVectorForm* kids[2];
  for (int i = 0; i < 2; ++i) {
    kids[i] = Create<TChildVectorForm>(form);
    kids[i]->SetParent(form);
    kids[i]->SetWindowBorder({4, 4, 4, 4});
    kids[i]->SetBounds(20 + 130 * i, 20, 120, 90);
    kids[i]->OnActivate = TNotifyEvent(&log, &ActivationLog::On);
    kids[i]->OnDeactivate = TNotifyEvent(&log, &ActivationLog::Off);
    kids[i]->Show();
  }
  log.a = kids[0];
  Pump();
  auto click = [](TChildVectorForm* K) {
    SendMessageW(K->Handle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(GetAncestor(K->Handle(), GA_ROOT)),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  };
  click(kids[0]);
  click(kids[1]);
  click(kids[1]);  // already active: nothing more
  click(kids[0]);
  EXPECT_EQ(log.events, (std::vector<std::string>{"A+", "A-", "B+", "B-", "A+"}));
  EXPECT_EQ(form->ActiveControl(), kids[0]);
}

TEST_F(VectorFormFixture, ChildFormsTakeTheFocusWhenShownAndHandItOnWhenHidden) {
  SetForegroundWindow(form->Handle());
  Pump();
  auto make = [&](int X) {
    auto* k = Create<TChildVectorForm>(form);
    k->SetParent(form);
    k->SetBounds(X, 20, 100, 80);
    return k;
  };
  TChildVectorForm* a = make(10);
  TChildVectorForm* b = make(120);
  a->Show();
  Pump();
  EXPECT_EQ(GetFocus(), a->Handle());
  b->Show();
  Pump();
  EXPECT_EQ(GetFocus(), b->Handle());
  EXPECT_EQ(form->ActiveControl(), b);
  b->Hide();
  Pump();
  EXPECT_EQ(GetFocus(), a->Handle());  // the topmost other visible windowed control
  // With paint option 0x4000 showing leaves the focus where it is.
  TChildVectorForm* c = make(200);
  c->SetPaintFlags(c->PaintFlags() | 0x4000);
  c->Show();
  Pump();
  EXPECT_EQ(GetFocus(), a->Handle());
  // SetFocus on an inactive child form focuses it.
  c->SetFocus();
  EXPECT_EQ(GetFocus(), c->Handle());
}

struct OkWhenIdle {
  TCustomForm* Form = nullptr;
  void Idle(TObject*, bool& Done) {
    Form->SetModalResult(mrOk);  // the queue is empty: what was posted has been handled
    Done = false;                // no waiting for another message: the loop ends now
  }
};

TEST(VectorFormModal, ARightPressOnTheFrameCancelsTheModalForm) {
  auto* f = Create<TVectorForm>(nullptr);
  OkWhenIdle idle{f};
  Application()->OnIdle = TIdleEvent(&idle, &OkWhenIdle::Idle);
  f->SetBorderStyle(bsNone);
  f->SetWindowBorder({6, 6, 6, 6});
  f->SetBounds(200, 200, 300, 200);
  HWND w = f->Handle();
  PostMessageW(w, WM_NCRBUTTONDOWN, HTLEFT, MAKELPARAM(202, 300));
  EXPECT_EQ(f->ShowModal(), mrCancel);
  // Without the option the press leaves the modal state alone.
  f->SetModalFlags(0);
  PostMessageW(w, WM_NCRBUTTONDOWN, HTLEFT, MAKELPARAM(202, 300));
  EXPECT_EQ(f->ShowModal(), mrOk);
  Application()->OnIdle = TIdleEvent();
  Free(f);
  Pump();
}

TEST_F(VectorFormFixture, AChildFormSizedWithoutFlickerFreezesItsParentForOneStep) {
  auto* kid = Create<TChildVectorForm>(form);
  kid->SetParent(form);
  kid->SetWindowBorder({4, 4, 4, 4});
  kid->SetBounds(20, 20, 120, 90);
  kid->Show();
  Pump();
  ASSERT_TRUE(kid->Options() & wpNoFlickerSizing);
  HWND parent = form->Handle();
  RECT r{20, 20, 160, 110};
  SendMessageW(kid->Handle(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right, 160);
  EXPECT_FALSE(GetWindowLongW(parent, GWL_STYLE) & WS_VISIBLE);  // updates frozen
  Pump();
  EXPECT_TRUE(GetWindowLongW(parent, GWL_STYLE) & WS_VISIBLE);
  // A step that changes nothing freezes nothing.
  r = RECT{20, 20, 140, 110};
  SendMessageW(kid->Handle(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r));
  EXPECT_TRUE(GetWindowLongW(parent, GWL_STYLE) & WS_VISIBLE);
}

// --- many forms made, shown, painted and freed

TEST(VectorFormSoak, MakingShowingPaintingAndFreeingLeavesNothingBehind) {
  auto windows = [] {
    int n = 0;
    EnumThreadWindows(
        GetCurrentThreadId(), [](HWND, LPARAM P) { ++*reinterpret_cast<int*>(P); return TRUE; },
        reinterpret_cast<LPARAM>(&n));
    return n;
  };
  auto round = [] {
    auto* f = MakeForm({100, 100, 400, 300});
    auto* child = Create<TChildVectorForm>(f);
    child->SetParent(f);
    child->SetWindowBorder({4, 4, 4, 4});
    child->SetBounds(20, 20, 120, 90);
    child->Show();
    RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    TDIB s(300, 200, 32, false);
    f->PaintFormTo(s);
    f->SetMaximized(true);
    f->SetMaximized(false);
    Free(f);
    Pump();
  };
  for (int i = 0; i < 5; ++i) round();
  const int before = windows();
  const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (int i = 0; i < 200; ++i) round();
  EXPECT_EQ(windows(), before);
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);
}

// --- pictures

class TGalleryForm : public TVectorForm {
 public:
  explicit TGalleryForm(TComponent* Owner) : TVectorForm(Owner) {}
  void Set(float Border, float Focus, float Show, int32_t Edge) {
    FBorderAmount = Border;
    FFocusAmount = Focus;
    FShowAmount = Show;
    FDrag.LastEdge = Edge;
  }
  void Unframe() {
    FGeom.BorderActive = false;
    SelectNCBorder();
  }
};

void PaintStates(TDispMetrics& M, const std::filesystem::path& File) {
  const int w = M.ScaleI(160), h = M.ScaleI(110), gap = M.ScaleI(10);
  struct State {
    float Border, Focus, Show;
    int32_t Edge;
    TVectorFormStyle Style;
    bool Maximized;
  };
  const State states[] = {
      {0, 1, 1, 0, fsSober, false},    {0, 0, 1, 0, fsSober, false},   {1, 1, 1, 8, fsSober, false},
      {0.5f, 1, 1, 2, fsSober, false}, {0, 1, 0.35f, 0, fsSober, false}, {0, 1, 1, 0, fsFlat, false},
      {0, 1, 1, 0, fsSober, true},     {1, 1, 1, 4, fsFlat, false},
  };
  const int cols = 4, rows = 2;
  TDIB sheet(cols * (w + gap) + gap, rows * (h + gap) + gap, 32, false);
  sheet.FillRect(sheet.ClientRect(), 0xFF303030u, 256);
  int i = 0;
  for (const State& s : states) {
    auto* f = new TGalleryForm(nullptr);
    f->SetMetrics(&M);
    f->SetColor(i % 2 ? 0x9C8470 : 0xC8B4A0);
    f->SetStyle(s.Style);
    f->SetWindowBorder({M.ScaleI(6), M.ScaleI(6), M.ScaleI(6), M.ScaleI(6)});
    f->SetBounds(0, 0, w, h);
    f->ShowNoActivate();  // a paint root composes what is showing
    Pump();
    if (s.Maximized) {
      f->SetOptions(f->Options() | wpNoMaximizedBorder);
      f->Unframe();
    }
    f->Set(s.Border, s.Focus, s.Show, s.Edge);
    TDIB one(w, h, 32, false);
    f->PaintFormTo(one);
    one.DrawTo(sheet, gap + (i % cols) * (w + gap), gap + (i / cols) * (h + gap), one.ClientRect());
    Free(f);
    ++i;
  }
  sheet.SaveToPngFile(File);
}

TEST(VectorFormGallery, EveryFrameStateAt100And200Percent) {
  BindRendererFactory(&agg::CreateRenderer);
  std::filesystem::path dir = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(dir);
  TDispMetrics m100, m200;
  m200.SetPPI(192, 192);
  PaintStates(m100, dir / "forms_vector_100.png");
  PaintStates(m200, dir / "forms_vector_200.png");
  // The frame at rest is the rest shade of the colour, not its red-blue mirror.
  auto* f = new TGalleryForm(nullptr);
  f->SetColor(0xC8B4A0);
  f->SetWindowBorder({6, 6, 6, 6});
  f->SetBounds(0, 0, 100, 80);
  f->ShowNoActivate();
  Pump();
  f->Set(0, 1, 1, 0);
  TDIB s(100, 80, 32, false);
  f->PaintFormTo(s);
  EXPECT_EQ(s.GetPixel(50, 0), ColorToPixel(static_cast<TColor>(FrameRestColor(0xC8B4A0))));
  EXPECT_EQ(s.GetPixel(50, 40), ColorToPixel(0xC8B4A0));
  f->Set(1, 1, 1, 2);
  f->PaintFormTo(s);
  uint32_t lit = s.GetPixel(99, 40);  // the right edge, where a right-edge drag lights the frame
  uint32_t first = f->FirstFrameColor();
  EXPECT_NEAR(static_cast<int>((lit >> 16) & 0xFF), static_cast<int>((first >> 16) & 0xFF), 24);
  EXPECT_NEAR(static_cast<int>(lit & 0xFF), static_cast<int>(first & 0xFF), 24);
  Free(f);
}

}  // namespace
