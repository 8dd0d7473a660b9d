// Relative dragging over a fake pointer and monitor, and the High Visibility preference.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "controls/framework/CommonQuickControls.h"

namespace rz {
namespace {

// Stands in for the system pointer: it keeps a position, logs the moves made by the drag code and
// can refuse single operations through its flags.
class TFakePointer : public TDragPlatform {
 public:
  TPoint Pos{500, 400};
  // Hiding adds one and showing takes one away, so 0 at the end of a test means the calls were
  // balanced.
  int Hidden = 0;  // the platform's show counter below zero
  std::vector<TPoint> Moves;
  bool HasMonitor = true, HasClip = true, FailGet = false, FailSet = false, FailHide = false;
  TRect Monitor{0, 0, 1920, 1080}, Clip{-1000, -1000, 5000, 5000};
  bool LogicalToPhysical(TComponent*, TPoint& P) override {
    P = TPoint{P.X * 2, P.Y * 2};  // a 200 % monitor
    return true;
  }
  bool ShowPointer(bool Show) override {
    // A refused hide leaves the counter alone, so a caller that shows the pointer anyway would
    // drive it to -1.
    if (!Show && FailHide) return false;
    Hidden += Show ? -1 : 1;
    return true;
  }
  bool GetPointer(TPoint& P) override {
    if (FailGet) return false;
    P = Pos;
    return true;
  }
  bool SetPointer(TPoint P) override {
    // A refused move changes neither the position nor the log, so the pointer is still where it
    // was.
    if (FailSet) return false;
    Pos = P;
    Moves.push_back(P);
    return true;
  }
  bool MonitorBounds(TPoint, TRect& R) override {
    // The rectangle is filled even when the answer is false, so a caller that ignores the result
    // would pick up wrong bounds.
    R = Monitor;
    return HasMonitor;
  }
  bool PointerClip(TRect& R) override {
    R = Clip;
    return HasClip;
  }
};

class RelativeDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake goes in first, so that ending a drag left over from elsewhere acts on it and not on
    // the real pointer.
    SetDragPlatform(&P);
    EndRelativeDrag();
  }
  void TearDown() override {
    // The drag has to end while the fake is still installed, because ending shows the pointer and
    // moves it back. The platform is reset afterwards, as P does not outlive the test.
    EndRelativeDrag();
    SetDragPlatform(nullptr);
  }
  TFakePointer P;
};

TEST_F(RelativeDragTest, MouseDragWrapsInsideTheClipAndReportsTheRealMotion) {
  ASSERT_TRUE(BeginRelativeDrag(nullptr, TPoint{250, 200}, ssLeft));
  EXPECT_EQ(P.Hidden, 1);
  EXPECT_EQ(DragStart.X, 500);  // converted to physical
  EXPECT_EQ(DragFactor, 1);
  // The clip is the monitor drawn in by 32 pixels on each side, 1920 - 32 = 1888 and 1080 - 32 =
  // 1048, which leaves room to see the pointer pass the edge.
  EXPECT_EQ(DragClip.Left, 32);
  EXPECT_EQ(DragClip.Right, 1888);
  EXPECT_EQ(DragClip.Bottom, 1048);
  EXPECT_FALSE(BeginRelativeDrag(nullptr, TPoint{0, 0}, ssLeft));  // one at a time

  P.Pos = TPoint{480, 390};
  RelativeDragDelta();
  // The delta is the earlier position less the present one: 500 - 480 = 20 and 400 - 390 = 10.
  // Inside the clip the pointer is not moved.
  EXPECT_EQ(DragDelta.X, 20);  // moved left: positive
  EXPECT_EQ(DragDelta.Y, 10);
  EXPECT_TRUE(P.Moves.empty());

  // 40 pixels past the right edge of the clip: 40 pixels right of its left edge.
  P.Pos = TPoint{1888 + 40, 390};
  RelativeDragDelta();
  // The delta is taken before the wrap, so the jump from 1928 to 72 does not show up in it.
  EXPECT_EQ(DragDelta.X, 480 - 1928);
  ASSERT_EQ(P.Moves.size(), 1u);
  EXPECT_EQ(P.Moves[0].X, 32 + 40);
  // Measured from where the pointer now is, not from before the jump.
  P.Pos = TPoint{82, 390};
  RelativeDragDelta();
  // 72 - 82 = -10; measured from 1928 it would have been 1846.
  EXPECT_EQ(DragDelta.X, -10);
  // Above the top: from the bottom.
  P.Pos = TPoint{82, 12};
  RelativeDragDelta();
  // 390 - 12 = 378. The pointer was 20 above the top of 32 and goes to 20 above the bottom.
  EXPECT_EQ(DragDelta.Y, 378);
  EXPECT_EQ(P.Pos.Y, 1048 - 20);

  EXPECT_TRUE(EndRelativeDrag());
  EXPECT_EQ(P.Pos.X, 500);  // back where it started
  EXPECT_EQ(P.Pos.Y, 400);
  EXPECT_EQ(P.Hidden, 0);
  EXPECT_FALSE(EndRelativeDrag());
}

TEST_F(RelativeDragTest, TouchAndPenTripleTheMotionAndNeverMoveThePointer) {
  for (TShiftState s : {ssTouch, ssPen}) {
    P.Moves.clear();
    P.Pos = TPoint{500, 400};
    ASSERT_TRUE(BeginRelativeDrag(nullptr, TPoint{250, 200}, s | ssLeft));
    // Touch and pen motion is multiplied by 3, so 5 pixels up are reported as 15.
    EXPECT_EQ(DragFactor, 3);
    P.Pos = TPoint{3000, 395};  // far outside the clip
    RelativeDragDelta();
    EXPECT_EQ(DragDelta.X, (500 - 3000) * 3);
    EXPECT_EQ(DragDelta.Y, 15);
    EndRelativeDrag();
    // The log is still empty after the end, so neither the wrap nor the return to the start is
    // done for touch and pen.
    EXPECT_TRUE(P.Moves.empty());
    EXPECT_EQ(P.Hidden, 0);
  }
}

TEST_F(RelativeDragTest, ClipIsTheMonitorWithinThePointerClip) {
  struct {
    bool Mon, Clip;
    TRect ClipRect;
    bool Starts;
    TRect Want;
  } rows[] = {
      {true, true, TRect{100, 0, 1000, 900}, true, TRect{132, 32, 968, 868}},
      {false, true, TRect{100, 0, 1000, 900}, true, TRect{132, 32, 968, 868}},
      {true, false, TRect{}, true, TRect{32, 32, 1888, 1048}},
      {false, false, TRect{}, false, TRect{}},
  };
  for (auto r : rows) {
    P.HasMonitor = r.Mon, P.HasClip = r.Clip, P.Clip = r.ClipRect;
    EXPECT_EQ(BeginRelativeDrag(nullptr, TPoint{10, 10}, 0), r.Starts);
    if (r.Starts) {
      EXPECT_EQ(DragClip.Left, r.Want.Left);
      EXPECT_EQ(DragClip.Top, r.Want.Top);
      EXPECT_EQ(DragClip.Right, r.Want.Right);
      EXPECT_EQ(DragClip.Bottom, r.Want.Bottom);
    }
    EndRelativeDrag();
    // A start that failed after hiding the pointer showed it again.
    EXPECT_EQ(P.Hidden, 0);
    EXPECT_FALSE(RelativeDragging());
  }
}

TEST_F(RelativeDragTest, FailuresGiveNoMotionAndEndingAlwaysEnds) {
  P.FailHide = true;
  EXPECT_FALSE(BeginRelativeDrag(nullptr, TPoint{10, 10}, 0));
  EXPECT_FALSE(RelativeDragging());
  P.FailHide = false;
  ASSERT_TRUE(BeginRelativeDrag(nullptr, TPoint{250, 200}, 0));
  // The pointer has moved from 500 to 400, but a failed read has to give no motion and not a delta
  // from an unset position.
  P.FailGet = true;
  P.Pos = TPoint{400, 400};
  RelativeDragDelta();
  EXPECT_EQ(DragDelta.X, 0);
  EXPECT_EQ(DragDelta.Y, 0);
  P.FailGet = false;
  P.FailSet = true;
  P.Pos = TPoint{3000, 400};
  RelativeDragDelta();  // the wrap cannot move the pointer
  // If the pointer cannot be put back inside the clip, the step reports no motion either.
  EXPECT_EQ(DragDelta.X, 0);
  EXPECT_TRUE(EndRelativeDrag());  // moving back fails, the drag still ends
  EXPECT_EQ(P.Hidden, 0);
  EXPECT_FALSE(RelativeDragging());
}

TEST_F(RelativeDragTest, UnitEndLeavesNoHiddenPointer) {
  ASSERT_TRUE(BeginRelativeDrag(nullptr, TPoint{250, 200}, 0));
  // Finalizing ends a running drag as well, so the hide made at its start is balanced.
  FinalizeCommonQuickControls();
  EXPECT_EQ(P.Hidden, 0);
  EXPECT_FALSE(RelativeDragging());
}

// Serves settings from a map and answers nothing for a missing name; the display values are fixed,
// as only ReadSetting matters to the test.
class TSettings : public TDispPlatform {
 public:
  std::map<std::u16string, std::u16string> Values;
  int32_t SystemPPI() override { return 96; }
  int32_t DesktopHeight() override { return 1080; }
  bool ProcessDpiAware() override { return true; }
  bool RawMonitorPPI(int32_t&, int32_t&) override { return false; }
  std::optional<std::u16string> ReadSetting(const std::u16string& Name) override {
    auto it = Values.find(Name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
};

TEST(HighVisibility, FromTheSharedKey) {
  TSettings s;
  SetDispPlatform(&s);
  // Before is the flag's state ahead of the read, which shows when it is kept: a missing value
  // leaves both false and true alone, and the text x leaves true. A number other than 0, such as
  // 7, turns it on.
  struct {
    const char16_t* Value;  // null: missing
    bool Before, Want;
  } rows[] = {{u"1", false, true}, {u"0", true, false}, {nullptr, false, false}, {nullptr, true, true},
              {u"7", false, true}, {u"x", true, true}};
  for (auto r : rows) {
    s.Values.clear();
    if (r.Value) s.Values[u"High Visibility"] = r.Value;
    HighVisibilityOn = r.Before;
    ReadHighVisibility();
    EXPECT_EQ(HighVisibilityOn, r.Want);
  }
  // The flag and the platform are global and s is local, so both are put back before the test
  // returns.
  HighVisibilityOn = false;
  SetDispPlatform(nullptr);
}

}  // namespace
}  // namespace rz
