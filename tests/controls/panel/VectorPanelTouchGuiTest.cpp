// The vector panel's gestures under Wine, through posted gesture messages whose records come
// from a test source: the gesture-notify message releases the bars and configures the window
// from the touch manager; a pan moves the content through the bars, elastic past the ends.
#include <windows.h>

#include <gtest/gtest.h>

#include "classlib/Forms.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/TestGestures.h"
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

struct TReleases : TObject {
  int H = 0, V = 0;
  TCustomVectorPanel* Panel = nullptr;
  void Released(TObject* Sender) {
    if (Sender == Panel->Bar(TCustomVectorPanel::kH)) ++H;
    if (Sender == Panel->Bar(TCustomVectorPanel::kV)) ++V;
  }
};

struct Fixture {
  TManualAnimClock Clock;
  test::TTestGestures Gestures;
  TForm* form = nullptr;
  TQuickCustomControl* root = nullptr;
  TVectorPanel* panel = nullptr;
  TReleases Releases;
  explicit Fixture(TQuickScrollBoxOptions Options) {
    SetAnimClockOverride(&Clock);
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 240, 200);
    root = new TQuickCustomControl(form);
    root->SetParent(form);
    root->SetBounds(0, 0, 240, 200);
    SetPaintRoot(root, true);
    panel = new TVectorPanel(form);
    panel->SetParent(root);
    panel->SetBounds(20, 20, 200, 150);
    panel->SetScrollOptions(Options);
    panel->SetHMax(1000);
    panel->SetVMax(1000);
    Releases.Panel = panel;
    for (int a = 0; a < 2; ++a)
      panel->Bar(a)->OnRelease = TNotifyEvent(&Releases, &TReleases::Released);
    form->Show();
    Pump();
  }
  ~Fixture() {
    Free(form);
    Pump();
    SetAnimClockOverride(nullptr);
  }
  HWND H() { return panel->Handle(); }
  void Pan(uint32_t Flags, int X, int Y) { Gestures.Post(H(), gidPan, Flags, POINT{X, Y}); }
};

TEST(VectorPanelTouchGui, APanMovesTheContentWithTheFinger) {
  Fixture f(0);
  ASSERT_TRUE(f.panel->CanScroll(TCustomVectorPanel::kH));
  ASSERT_TRUE(f.panel->CanScroll(TCustomVectorPanel::kV));
  f.Pan(0, 50, 50);  // an update without its begin moves nothing
  f.panel->StopSmoothing();
  EXPECT_EQ(f.panel->HPos(), 0);
  EXPECT_EQ(f.panel->VPos(), 0);
  f.Pan(gfBegin, 120, 100);
  f.Pan(0, 80, 70);
  f.panel->StopSmoothing();
  EXPECT_EQ(f.panel->HPos(), 40);
  EXPECT_EQ(f.panel->VPos(), 30);
  f.Pan(0, 100, 10);
  f.Pan(gfEnd, 100, 10);
  f.panel->StopSmoothing();
  EXPECT_EQ(f.panel->HPos(), 20);
  EXPECT_EQ(f.panel->VPos(), 90);
  EXPECT_EQ(f.Releases.H, 1);  // the end releases both bars once
  EXPECT_EQ(f.Releases.V, 1);
  EXPECT_EQ(f.Gestures.Closed, 5);  // every pan record was handled and closed
  // Not the panel's: left to the platform, so the panel does not close the record.
  f.Gestures.Post(f.H(), gidZoom, gfBegin, POINT{50, 50}, 100);
  EXPECT_EQ(f.Gestures.Closed, 5);
}

// The platform's inertia (a pan option) begins when the fingers leave: the bars are released
// there and glide by their own inertia; the platform's inertia messages move nothing.
TEST(VectorPanelTouchGui, ThePlatformsInertiaHandsOverToTheBars) {
  Fixture f(sbInertia);
  f.Pan(gfBegin, 120, 100);
  f.Pan(0, 100, 80);
  f.Pan(gfInertia, 90, 70);
  f.panel->StopSmoothing();
  EXPECT_EQ(f.Releases.H, 1);
  EXPECT_EQ(f.Releases.V, 1);
  f.panel->StopInertia();
  const int32_t h = f.panel->HPos(), v = f.panel->VPos();
  EXPECT_EQ(h, 30);
  EXPECT_EQ(v, 30);
  f.Pan(gfInertia, 20, 10);
  f.Pan(gfEnd | gfInertia, 10, 0);
  f.panel->StopSmoothing();
  EXPECT_EQ(f.panel->HPos(), h);
  EXPECT_EQ(f.panel->VPos(), v);
  EXPECT_EQ(f.Releases.V, 1);
}

// With the platform's own source (Wine has no gesture records), a gesture message without a
// record goes to the platform's handling and moves nothing.
TEST(VectorPanelTouchGui, WithoutARecordTheMessageIsThePlatforms) {
  Fixture f(0);
  SetGestureSource(nullptr);
  PostMessageW(f.H(), WM_GESTURE, gidPan, 0x1234);
  Pump();
  f.panel->StopSmoothing();
  EXPECT_EQ(f.panel->HPos(), 0);
  EXPECT_EQ(f.panel->VPos(), 0);
}

// Past the end an elastic panel stretches, and the release springs it back on the clock.
TEST(VectorPanelTouchGui, APanPastTheEndSpringsBack) {
  Fixture f(sbElastic);
  const int32_t most = f.panel->MovableMax(TCustomVectorPanel::kV);
  f.panel->SetVPos(most);
  f.panel->StopSmoothing();
  f.Pan(gfBegin, 100, 140);
  f.Pan(0, 100, 20);
  f.panel->StopSmoothing();
  EXPECT_GT(f.panel->Scroller(TCustomVectorPanel::kV)->Position(), most);
  f.Pan(gfEnd, 100, 20);
  for (int i = 0; i < 200 && f.Clock.Count() > 0; ++i) f.Clock.Tick(16);
  EXPECT_EQ(f.Clock.Count(), 0);
  EXPECT_EQ(f.panel->VPos(), most);
}

// The gesture-notify message: both bars are released before the platform's handling; a panel
// whose touch manager wants no gesture of its own leaves the configuration to its parent, one
// that wants some gets exactly those.
TEST(VectorPanelTouchGui, GestureNotifyReleasesTheBarsAndConfigures) {
  Fixture f(0);
  SendMessageW(f.H(), WM_GESTURENOTIFY, 0, 0);
  EXPECT_EQ(f.Releases.H, 1);
  EXPECT_EQ(f.Releases.V, 1);
  EXPECT_TRUE(f.Gestures.Configured.empty());
  f.panel->Touch()->SetInteractiveGestures(igPan);
  f.panel->Touch()->SetInteractiveGestureOptions(igoPanInertia);
  SendMessageW(f.H(), WM_GESTURENOTIFY, 0, 0);
  ASSERT_EQ(f.Gestures.Configured.size(), 1u);
  const auto& c = f.Gestures.Configured[0];
  EXPECT_EQ(c.Window, static_cast<void*>(f.H()));
  ASSERT_EQ(c.Configs.size(), 5u);
  EXPECT_EQ(c.Configs[0].Id, gidZoom);
  EXPECT_EQ(c.Configs[0].Want, 0u);
  EXPECT_EQ(c.Configs[1].Id, gidPan);
  EXPECT_EQ(c.Configs[1].Want, 0x11u);  // pan with inertia
  EXPECT_EQ(c.Configs[1].Block, 0x0Eu);
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

// The tablet service asks each window what it wants: the scroll bars keep the touch keyboard
// away and turn flicks into keys, whatever the form around them chose.
TEST(VectorPanelTouchGui, TheBarsAnswerTheTabletQueryWithTheirOwnOptions) {
  Fixture f(0);
  f.form->Touch()->SetTabletOptions(toPressAndHold | toTouchUIForceOn);
  const LRESULT bar = SendMessageW(f.panel->Bar(TCustomVectorPanel::kV)->Handle(), 0x02CC, 0, 0);
  EXPECT_EQ(bar, static_cast<LRESULT>(TabletQueryAnswer(toTouchUIForceOff | toFlickFallbackKeys)));
  EXPECT_EQ(SendMessageW(f.H(), 0x02CC, 0, 0), static_cast<LRESULT>(TabletQueryAnswer(toPressAndHold | toTouchUIForceOn)))
      << "the panel takes its parents'";
}

}  // namespace
}  // namespace rz
