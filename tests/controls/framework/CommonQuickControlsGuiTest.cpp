// The selector and bordered bases on real windows (Wine): range and pending-value rules, the
// bordered control's window frame (its width, its pixels on screen, hit testing) and a border
// change that re-creates the window only when no paint root composes the control.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QuickGuiSupport.h"
#include "classlib/Streaming.h"
#include "controls/framework/CommonQuickControls.h"

using namespace rz;
using rzt::Px;

namespace {

// Records each SetValue call with its notify flag and stores the value without raising OnChange
// itself, so a change event seen by a test comes from the base class.
class TTestSelector : public TCustomSelector {
 public:
  using TCustomSelector::TCustomSelector;
  std::vector<std::pair<int32_t, bool>> Sets;
  void SetValue(int32_t V, bool Notify) override {
    Sets.push_back({V, Notify});
    FValue = V;
  }
};

// Reads the selector's value from inside the handler, which shows whether the event came before or
// after the change. S has to be set before the event can fire.
struct TChangeSink : TObject {
  int Changes = 0;
  int32_t ValueAtChange = -1;
  TTestSelector* S = nullptr;
  void Changed(TObject*) {
    ++Changes;
    ValueAtChange = S->Value();
  }
};

TEST(Selector, RangeBoundsAndInverseRange) {
  TTestSelector s(nullptr);
  EXPECT_EQ(s.PendingValue(), kNoPendingValue);
  EXPECT_EQ(s.HighVisibility(), HV_OnDown);
  // The rows build on each other, since a bound stays set for the next row. The answer is maximum
  // less minimum, starting from a maximum of 0, hence 0 - 5 = -5. The inverse is 0 for an empty or
  // negative range and 1 / 5 = 0.2 for 5 to 10. In the fifth row the range is 10 + 2147483648 =
  // 2147483658: the answer stops at the largest int32_t, while the inverse still uses the full
  // range.
  struct {
    bool IsMax;
    int32_t V, Answer;
    double Inv;
  } rows[] = {{false, 5, -5, 0.0}, {true, 5, 0, 0.0}, {true, 10, 5, 0.2}, {false, 11, -1, 0.0},
              {false, -2147483647 - 1, 2147483647, 1.0 / 2147483658.0}, {true, 2147483647, 2147483647, 1.0 / 4294967295.0}};
  for (auto r : rows) {
    EXPECT_EQ(s.SetRangeBound(r.IsMax, r.V), r.Answer) << r.V;
    EXPECT_DOUBLE_EQ(s.InvRange(), r.Inv) << r.V;
  }
}

TEST(Selector, ApplyPendingValueSetsNotifiesAndKeepsIt) {
  TTestSelector s(nullptr);
  TChangeSink sink;
  sink.S = &s;
  s.OnChange = TNotifyEvent(&sink, &TChangeSink::Changed);
  s.ApplyPendingValue();  // nothing pending: not even OnChange
  EXPECT_TRUE(s.Sets.empty());
  EXPECT_EQ(sink.Changes, 0);
  s.SetPendingValue(3);
  s.ApplyPendingValue();
  ASSERT_EQ(s.Sets.size(), 1u);
  EXPECT_EQ(s.Sets[0], std::make_pair(3, true));
  EXPECT_EQ(sink.Changes, 1);
  EXPECT_EQ(sink.ValueAtChange, 3);  // fired after the value changed
  // Applying does not clear the pending value, so a second call would set 3 again.
  EXPECT_EQ(s.PendingValue(), 3);
  // The quiet setter goes through the same SetValue, with the notify flag off.
  s.SetValueQuiet(7);
  EXPECT_EQ(s.Sets.back(), std::make_pair(7, false));
}

TEST(Selector, HighVisibilityStreams) {
  for (THighVisibilityMode m : {HV_Off, HV_Always, HV_OnDown}) {
    TTestSelector a(nullptr);
    a.SetName(u"S");
    a.SetHighVisibility(m);
    const std::string text = WriteComponentResText(&a);
    // HV_OnDown is the default, and a property at its default is left out of the stream.
    EXPECT_EQ(text.find("HighVisibility") != std::string::npos, m != HV_OnDown) << text;
  }
}

// Counts window creations and paints the client in one flat green, so that border pixels can be
// told from the control's own painting.
class TTestBordered : public TQuickBorderedControl {
 public:
  using TQuickBorderedControl::TQuickBorderedControl;
  int Creates = 0;
  void Paint() override {
    if (auto* d = QCanvas()->DIB) d->FillRect(TRect{0, 0, Width(), Height()}, Px(0x00FF00), 256);
  }

 protected:
  void CreateWnd() override {
    // Counted ahead of the inherited call, so a creation that fails is included as well.
    ++Creates;
    TQuickBorderedControl::CreateWnd();
  }
};

TEST(BorderWidths, ByStyle) {
  // The qualifier qbs is needed for the names that form border styles use too. bsUnknown and
  // bsRaised reserve no width.
  struct {
    TQuickBorderStyle S;
    int32_t W;
  } rows[] = {{qbs::bsNone, 0}, {bsUnknown, 0}, {bsRaised, 0}, {bsRounded, 1}, {qbs::bsSingle, 1},
              {bsRoomSingle, 1}, {bsDouble, 2}, {bsOutlineDouble, 2}, {bsOpaqueDoubleAlt, 2}};
  for (auto r : rows) EXPECT_EQ(BorderWidthOf(r.S), r.W) << int(r.S);
}

// A shown form without a border, so its client area starts at its window origin of 40, 40 and
// screen positions in the tests can be worked out by adding.
struct TFormFixture {
  TForm* form;
  TFormFixture() {
    form = new TForm(nullptr);
    form->SetBorderStyle(rz::bsNone);
    form->SetBounds(40, 40, 200, 150);
    form->Show();
    rzt::Pump();
  }
  ~TFormFixture() {
    // Freeing the form comes first and the pump second, so that messages left by the destruction
    // are handled before the next test.
    Free(form);
    rzt::Pump();
  }
};

TEST(BorderedControl, FrameOnAPlainFormRecreatesTheWindowAndPaints) {
  TFormFixture f;
  auto* b = new TTestBordered(f.form);
  b->SetParent(f.form);
  b->SetBounds(10, 10, 60, 40);
  b->HandleNeeded();
  rzt::Pump();
  ASSERT_EQ(b->Creates, 1);
  RECT cr;
  GetClientRect(b->Handle(), &cr);
  EXPECT_EQ(cr.right, 60);
  // A window made by a plain form has to be created again for its frame to change. The border of 2
  // on each side then leaves 60 - 4 = 56 by 40 - 4 = 36 for the client.
  b->SetBorderStyle(bsDouble);
  EXPECT_EQ(b->Creates, 2);
  b->SetBorderStyle(bsDouble);  // unchanged: nothing
  EXPECT_EQ(b->Creates, 2);
  GetClientRect(b->Handle(), &cr);
  EXPECT_EQ(cr.right, 56);
  EXPECT_EQ(cr.bottom, 36);
  // The frame answers like the client.
  EXPECT_EQ(SendMessageW(b->Handle(), WM_NCHITTEST, 0, MAKELPARAM(51, 51)), HTCLIENT);

  // Its pixels on the screen are the border's.
  RedrawWindow(b->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  rzt::Pump();
  // The reference is drawn in memory with the same border routine and colours over the same green,
  // so the test compares placement and does not fix the border's look.
  TDIB want(60, 40, 32, false);
  want.FillRect(TRect{0, 0, 60, 40}, Px(0x00FF00), 256);
  DrawBorder(bsDouble, want, TRect{0, 0, 60, 40}, b->BevelColors());
  // The window DC is used because its origin is the window's corner; a client DC would not reach
  // the frame.
  HDC dc = GetWindowDC(b->Handle());
  // Each point lies within 2 pixels of an edge, and 1, 1 and 58, 20 check the inner of the two
  // lines.
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {59, 39}, {58, 20}, {30, 0}, {0, 20}}) {
    const COLORREF c = GetPixel(dc, x, y);
    // A COLORREF keeps red in its lowest byte and the bitmap keeps blue there, so the channels are
    // put in the bitmap's order before comparing.
    const uint32_t got = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    EXPECT_EQ(got, *want.Pixel32(x, y)) << x << "," << y;
  }
  ReleaseDC(b->Handle(), dc);
}

TEST(BorderedControl, ComposedControlKeepsItsWindow) {
  rzt::TRootFixture f(200, 150);
  auto* b = new TTestBordered(f.form);
  b->SetParent(f.root);
  b->SetBounds(10, 10, 60, 40);
  b->HandleNeeded();
  rzt::Pump();
  // The rest of the test only means something if the paint root really composes the control, so it
  // stops here otherwise.
  ASSERT_TRUE(b->Composed());
  const int creates = b->Creates;
  // The handle is kept as well as the count, so a replaced window would show up in either.
  HWND h = b->Handle();
  b->SetBorderStyle(qbs::bsSingle);
  EXPECT_EQ(b->Creates, creates);
  EXPECT_EQ(b->Handle(), h);
  RECT cr;
  GetClientRect(h, &cr);
  EXPECT_EQ(cr.right, 60);  // it draws its border itself, inside
}

TEST(BorderedControl, BevelDepthMakesTheColoursFromTheBackColour) {
  TFormFixture f;
  auto* b = new TTestBordered(f.form);
  b->SetParent(f.form);
  b->SetColor(0x336699);
  b->SetBevelDepth(40);
  const TBevelColors want = MakeBevelColors(uint32_t(ColorToRGB(b->GetBackColor())), 40);
  EXPECT_EQ(b->BevelColors().Dark, want.Dark);
  EXPECT_EQ(b->BevelColors().Light, want.Light);
  EXPECT_EQ(b->BevelDepth(), 40);
  TRect r;
  // No border style is set, so the inner rectangle reaches the full client width.
  b->GetInnerRect(r);
  EXPECT_EQ(r.Right, b->ClientRect().Right);
}

// Made, shown, painted with its frame and destroyed many times: no window and no memory left
// behind (GDI and USER counts where the platform reports them).
TEST(BorderedControl, SoakCreatePaintDestroy) {
  TFormFixture f;
  const int kRounds = RZ_SOAK ? 5000 : 150;
  auto gdi = [] { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); };
  auto user = [] { return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS); };
  auto bytes = [] {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc));
    return size_t(pmc.PagefileUsage);  // the commit charge (Wine reports no private usage)
  };
  DWORD gdi0 = 0, user0 = 0;
  size_t bytes0 = 0;
  for (int i = 0; i < kRounds; ++i) {
    auto* b = new TTestBordered(f.form);
    b->SetParent(f.form);
    b->SetBounds(10, 10, 60, 40);
    // Alternates between widths 2 and 1, so both frame sizes are created and painted.
    b->SetBorderStyle(i % 2 ? bsDouble : qbs::bsSingle);
    auto* s = new TTestSelector(f.form);
    s->SetParent(f.form);
    s->SetBounds(80, 10, 30, 30);
    RedrawWindow(f.form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    rzt::Pump();
    // Both controls are freed by hand, since the form that owns them outlives the loop and would
    // otherwise keep them.
    Free(b);
    Free(s);
    rzt::Pump();
    // The baseline is taken after ten rounds, when caches and other one-time allocations have
    // settled, so that they do not count as growth.
    if (i == 9) gdi0 = gdi(), user0 = user(), bytes0 = bytes();
  }
  EXPECT_EQ(GetWindow(f.form->Handle(), GW_CHILD), nullptr);
  // A counter that reports nothing would give a baseline of 0 and make the growth check
  // meaningless.
  EXPECT_GT(bytes0, 0u);
  RecordProperty("commit_growth_after_10", std::to_string(int64_t(bytes()) - int64_t(bytes0)));
  // The allowance of 2 MB absorbs allocator noise. Over the 140 rounds after the baseline in a
  // short run it is reached by a loss of about 15 KB a round.
  EXPECT_LT(bytes(), bytes0 + 2 * 1024 * 1024);
  EXPECT_LE(gdi(), gdi0 + 2);
  EXPECT_LE(user(), user0 + 2);
}

}  // namespace
