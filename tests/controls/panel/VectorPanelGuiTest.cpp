// The vector panel under Wine: key forwarding to the parent and the focus glow's animation on a
// hand-driven clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Messages.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickTimers.h"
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

// A windowed parent that records the key notifications it gets and answers them with Answer.
class TKeyParent : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  std::vector<uint32_t> Seen;
  intptr_t Answer = 0;
  void WndProc(TMessage& M) override {
    if (M.Msg >= CN_KEYDOWN && M.Msg <= CN_KEYDOWN + 9) {
      Seen.push_back(M.Msg);
      M.Result = Answer;
      return;
    }
    TQuickCustomControl::WndProc(M);
  }
};

struct Fixture {
  TManualAnimClock Clock;
  TForm* form = nullptr;
  TKeyParent* parent = nullptr;
  TVectorPanel* panel = nullptr;
  explicit Fixture(TQuickScrollBoxOptions Options) {
    SetAnimClockOverride(&Clock);
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 200, 150);
    parent = new TKeyParent(form);
    parent->SetParent(form);
    parent->SetBounds(0, 0, 200, 150);
    SetPaintRoot(parent, true);
    panel = new TVectorPanel(form);
    panel->SetParent(parent);
    panel->SetBounds(20, 20, 120, 80);
    panel->SetStyle(psSoberFocus);
    panel->SetBorderStyle(1);
    panel->SetFocusColor(0x00FF8000);
    panel->SetScrollOptions(Options);
    form->Show();
    Pump();
  }
  ~Fixture() {
    Free(form);
    Pump();
    SetAnimClockOverride(nullptr);
  }
};

TEST(VectorPanelGui, KeyNotificationsGoToTheParentWithForwarding) {
  struct Case {
    const char* Name;
    bool Forward;
    intptr_t ParentAnswer;
    uint32_t Msg;
    bool ParentSees;
    intptr_t Result;
  } cases[] = {
      // The panel's own handling of Tab answers 1; the parent's answer (7) ends the handling.
      {"no forwarding", false, 7, CN_KEYDOWN, false, 1},
      {"key-down, parent handles it", true, 7, CN_KEYDOWN, true, 7},
      {"key-down, parent passes", true, 0, CN_KEYDOWN, true, 1},
      {"character", true, 7, CN_CHAR, true, 7},
      {"last of the ten", true, 7, CN_KEYDOWN + 9, true, 7},
      {"beyond the ten", true, 7, CN_KEYDOWN + 10, false, 0},
  };
  for (const Case& c : cases) {
    Fixture f(c.Forward ? sbForwardKeys : 0);
    f.parent->Answer = c.ParentAnswer;
    const intptr_t r = f.panel->Perform(c.Msg, VK_TAB, 0);
    EXPECT_EQ(!f.parent->Seen.empty(), c.ParentSees) << c.Name;
    if (c.ParentSees) {
      EXPECT_EQ(f.parent->Seen[0], c.Msg) << c.Name;
    }
    EXPECT_EQ(r, c.Result) << c.Name;
  }
}

TEST(VectorPanelGui, AForwardingPanelNeverKeepsTheFocus) {
  Fixture f(sbForwardKeys);
  f.panel->SetFocus();
  Pump();
  EXPECT_NE(GetFocus(), static_cast<HWND>(f.panel->Handle()));
  EXPECT_EQ(f.Clock.Count(), 0);  // no glow starts
  EXPECT_EQ(f.panel->FocusAmount(), 0);
}

// With d = 0.01^(elapsed / 300 ms) the amount goes (f - 1) d + 1 while focused and f d after,
// each ending exactly once it is within 1/256 of its end; the clock is left then.
TEST(VectorPanelGui, TheFocusGlowFollowsTheClock) {
  Fixture f(0);
  f.panel->SetFocus();
  Pump();
  ASSERT_EQ(GetFocus(), static_cast<HWND>(f.panel->Handle()));
  EXPECT_EQ(f.Clock.Count(), 1);
  f.Clock.Tick(150);
  EXPECT_NEAR(f.panel->FocusAmount(), 0.9, 1e-9);
  f.Clock.Tick(150);
  EXPECT_NEAR(f.panel->FocusAmount(), 0.99, 1e-9);
  EXPECT_EQ(f.Clock.Count(), 1);
  f.Clock.Tick(150);  // 0.999 is within 1/256 of 1
  EXPECT_EQ(f.panel->FocusAmount(), 1);
  EXPECT_EQ(f.Clock.Count(), 0);
  SetFocus(static_cast<HWND>(f.parent->Handle()));
  Pump();
  EXPECT_EQ(f.Clock.Count(), 1);
  f.Clock.Tick(300);
  EXPECT_NEAR(f.panel->FocusAmount(), 0.01, 1e-9);
  f.Clock.Tick(150);
  EXPECT_EQ(f.panel->FocusAmount(), 0);
  EXPECT_EQ(f.Clock.Count(), 0);
}

// Automatic extents follow the children (not the bars): right or bottom + the scroll offset +
// the padding; without children the flagged extents are freed.
TEST(VectorPanelGui, AutomaticExtentsFollowTheChildren) {
  struct Case {
    const char* Name;
    TQuickScrollBoxOptions Options;
    int32_t HMax, VMax;  // with the child
  } cases[] = {
      {"vertical", sbAutoVMax, -1, 250 + 6},
      {"horizontal", sbAutoHMax, 70 + 4, -1},
      {"both", sbAutoHMax | sbAutoVMax, 70 + 4, 250 + 6},
  };
  for (const Case& c : cases) {
    Fixture f(c.Options);
    f.panel->Padding()->SetBounds(0, 0, 4, 6);
    auto* child = new TQuickCustomControl(f.form);
    child->SetBounds(20, 200, 50, 50);
    child->SetParent(f.panel);
    Pump();
    EXPECT_EQ(f.panel->HMax(), c.HMax) << c.Name;
    EXPECT_EQ(f.panel->VMax(), c.VMax) << c.Name;
    EXPECT_EQ(f.panel->Bar(TCustomVectorPanel::kV) != nullptr, c.VMax >= 0) << c.Name;
    Free(child);
    Pump();
    EXPECT_EQ(f.panel->HMax(), -1) << c.Name;
    EXPECT_EQ(f.panel->VMax(), -1) << c.Name;
    EXPECT_EQ(f.panel->Bar(TCustomVectorPanel::kV), nullptr) << c.Name;
  }
}

// A child moved or resized after it joined takes the extents along, windowed or not; the
// extents then shrink back as well as grow.
TEST(VectorPanelGui, AutomaticExtentsFollowAChildMovedLater) {
  for (bool windowed : {true, false}) {
    Fixture f(sbAutoHMax | sbAutoVMax | sbScrollChildren);
    f.panel->Padding()->SetBounds(0, 0, 4, 6);
    TControl* child = windowed ? static_cast<TControl*>(new TQuickCustomControl(f.form))
                               : static_cast<TControl*>(new TQuickGraphicControl(f.form));
    child->SetBounds(10, 10, 30, 30);
    child->SetParent(f.panel);
    Pump();
    EXPECT_EQ(f.panel->VMax(), 40 + 6) << windowed;
    child->SetBounds(10, 200, 30, 30);  // moved
    EXPECT_EQ(f.panel->VMax(), 230 + 6) << windowed;
    EXPECT_EQ(f.panel->HMax(), 40 + 4) << windowed;
    child->SetBounds(10, 200, 300, 100);  // resized
    EXPECT_EQ(f.panel->HMax(), 310 + 4) << windowed;
    EXPECT_EQ(f.panel->VMax(), 300 + 6) << windowed;
    ASSERT_NE(f.panel->Bar(TCustomVectorPanel::kV), nullptr);
    child->SetBounds(0, 0, 30, 30);  // back inside the view: the extents shrink
    EXPECT_EQ(f.panel->HMax(), 30 + 4) << windowed;
    EXPECT_EQ(f.panel->VMax(), 30 + 6) << windowed;
  }
}

// With sbScrollChildren the children move with the content, so the extents stay where they
// are when the panel scrolls.
TEST(VectorPanelGui, ScrollingMovesTheChildrenAndKeepsTheExtents) {
  Fixture f(sbAutoVMax | sbScrollChildren);
  auto* child = new TQuickCustomControl(f.form);
  child->SetBounds(10, 200, 30, 50);
  child->SetParent(f.panel);
  Pump();
  ASSERT_EQ(f.panel->VMax(), 250);
  ASSERT_TRUE(f.panel->CanScroll(TCustomVectorPanel::kV));
  const TRect bar = f.panel->Bar(TCustomVectorPanel::kV)->BoundsRect();
  f.panel->ScrollTo(TCustomVectorPanel::kV, 100, 0);
  EXPECT_EQ(f.panel->VPos(), 100);
  EXPECT_EQ(child->Top(), 100);
  EXPECT_EQ(f.panel->Bar(TCustomVectorPanel::kV)->BoundsRect(), bar);  // the bars stay
  RECT wr;
  GetWindowRect(static_cast<HWND>(child->Handle()), &wr);
  POINT p{wr.left, wr.top};
  ScreenToClient(static_cast<HWND>(f.panel->Handle()), &p);
  EXPECT_EQ(p.y, 100);  // the window went along
  child->SetBounds(10, child->Top() + 20, 30, 50);  // moved while scrolled: content bottom 270
  EXPECT_EQ(f.panel->VMax(), 270);
  f.panel->ScrollTo(TCustomVectorPanel::kV, 0, 0);
  EXPECT_EQ(child->Top(), 220);
  EXPECT_EQ(f.panel->VMax(), 270);
}

// A child that comes after the bars does not cover them: the bars go back to the top.
TEST(VectorPanelGui, TheBarsStayAboveAChildThatCameLater) {
  Fixture f(0);
  f.panel->SetHMax(500);
  f.panel->SetVMax(500);
  auto* child = new TQuickCustomControl(f.form);
  child->SetBounds(0, 0, 120, 80);
  child->SetParent(f.panel);
  Pump();
  const HWND top = GetTopWindow(static_cast<HWND>(f.panel->Handle()));
  const HWND second = GetWindow(top, GW_HWNDNEXT);
  const HWND h = static_cast<HWND>(f.panel->Bar(TCustomVectorPanel::kH)->Handle());
  const HWND v = static_cast<HWND>(f.panel->Bar(TCustomVectorPanel::kV)->Handle());
  EXPECT_TRUE((top == h && second == v) || (top == v && second == h));
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), static_cast<HWND>(child->Handle()));
  const int n = f.panel->ControlCount();
  EXPECT_EQ(f.panel->Controls(0), child);  // the bottom of the order, under both bars
  EXPECT_EQ(n, 3);
}

// With auto-padding the padding keeps aligned children clear of the bars that exist; left and
// top stay as they are.
TEST(VectorPanelGui, AutoPaddingKeepsClearOfTheBars) {
  Fixture f(sbAutoPadding);
  f.panel->Padding()->SetBounds(3, 5, 7, 9);
  f.panel->SetVMax(500);
  TQuickScrollBoxScroller* v = f.panel->Bar(TCustomVectorPanel::kV);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(f.panel->Padding()->Right(), f.panel->Width() - v->Left());
  EXPECT_EQ(f.panel->Padding()->Bottom(), 9);  // no horizontal bar
  f.panel->SetHMax(500);
  TQuickScrollBoxScroller* h = f.panel->Bar(TCustomVectorPanel::kH);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(f.panel->Padding()->Bottom(), f.panel->Height() - h->Top());
  EXPECT_EQ(f.panel->Padding()->Right(), f.panel->Width() - f.panel->Bar(TCustomVectorPanel::kV)->Left());
  EXPECT_EQ(f.panel->Padding()->Left(), 3);
  EXPECT_EQ(f.panel->Padding()->Top(), 5);
  // An aligned child fills the client area inside the padding.
  auto* child = new TQuickCustomControl(f.form);
  child->SetParent(f.panel);
  child->SetAlign(alClient);
  Pump();
  EXPECT_EQ(child->Left() + child->Width(), f.panel->Bar(TCustomVectorPanel::kV)->Left());
  EXPECT_EQ(child->Top() + child->Height(), f.panel->Bar(TCustomVectorPanel::kH)->Top());
}

}  // namespace
}  // namespace rz
