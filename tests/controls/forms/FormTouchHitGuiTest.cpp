// The touch hit-testing answer of toolkit forms and quick custom controls under Wine, with a
// source that scores each offered rectangle by its distance from the contact (Wine has none of
// the platform's evaluation functions): the closest target wins, and the answer says which.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "controls/forms/WPControl.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/TouchHitTest.h"

namespace rz {
namespace {

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Score: the distance from the contact to the rectangle; the adjusted point: the contact moved
// into it. The answer carries the adjusted point, so a test sees which rectangle won.
struct TDistanceSource {
  static inline int Packs = 0;
  static bool Evaluate(const TRect& R, intptr_t Input, uint16_t& Score, TPoint& Adjusted) {
    const POINT p = reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(Input)->point;
    Adjusted = TPoint{std::clamp<int32_t>(p.x, R.Left, R.Right - 1), std::clamp<int32_t>(p.y, R.Top, R.Bottom - 1)};
    Score = static_cast<uint16_t>(std::abs(Adjusted.X - p.x) + std::abs(Adjusted.Y - p.y));
    return true;
  }
  static intptr_t Pack(intptr_t, uint16_t, TPoint Adjusted) {
    ++Packs;
    return MAKELONG(Adjusted.X, Adjusted.Y);
  }
  static constexpr TTouchHitSource kSource{&Evaluate, &Pack};
  TDistanceSource() {
    Packs = 0;
    SetTouchHitSource(&kSource);
  }
  ~TDistanceSource() { SetTouchHitSource(nullptr); }
};

// The answer to a contact at a screen point: the adjusted point, or none when not answered.
bool Ask(HWND W, POINT At, POINT& Adjusted) {
  TOUCH_HIT_TESTING_INPUT in{};
  in.point = At;
  in.boundingBox = RECT{At.x - 5, At.y - 5, At.x + 5, At.y + 5};
  const int before = TDistanceSource::Packs;
  const LRESULT r = SendMessageW(W, WM_TOUCHHITTESTING, 0, reinterpret_cast<LPARAM>(&in));
  if (TDistanceSource::Packs == before) return false;
  Adjusted = POINT{static_cast<int16_t>(LOWORD(r)), static_cast<int16_t>(HIWORD(r))};
  return true;
}

// A form at (100, 100), 200 x 150, with a 6-pixel frame, and a windowless touch target.
struct Fixture {
  TDistanceSource Source;
  TPluginSupportForm* form = new TPluginSupportForm(nullptr);
  TQuickGraphicControl* target = nullptr;
  Fixture() {
    form->SetWindowBorder(TRect{6, 6, 6, 6});
    form->SetBounds(100, 100, 200, 150);
    target = new TQuickGraphicControl(form);
    target->SetParent(form);
    target->SetBounds(80, 60, 30, 20);
    form->Show();
    Pump();
  }
  ~Fixture() {
    Free(form);
    Pump();
  }
  POINT TargetScreen(int X, int Y) {
    const TPoint o = target->ClientToScreen(TPoint{X, Y});
    return POINT{o.X, o.Y};
  }
};

TEST(FormTouchHitGui, TheClosestOfTheFrameStripsAndTheTouchTargetsWins) {
  Fixture f;
  POINT a;
  ASSERT_TRUE(Ask(f.form->Handle(), POINT{98, 170}, a)) << "just outside the left edge";
  EXPECT_GE(a.x, 100);
  EXPECT_LT(a.x, 106) << "moved into the left strip, not further";
  EXPECT_EQ(a.y, 170);
  ASSERT_TRUE(Ask(f.form->Handle(), POINT{200, 253}, a));
  EXPECT_GE(a.y, 244) << "the bottom strip";
  EXPECT_LT(a.y, 250);
  const POINT onTarget = f.TargetScreen(10, 10);
  ASSERT_TRUE(Ask(f.form->Handle(), onTarget, a));
  EXPECT_EQ(a.x, onTarget.x);
  EXPECT_EQ(a.y, onTarget.y) << "a contact on the target stays there";
  const POINT nearTarget = f.TargetScreen(-4, 10);
  ASSERT_TRUE(Ask(f.form->Handle(), nearTarget, a));
  EXPECT_EQ(a.x, nearTarget.x + 4) << "the target is closer than any strip";
}

TEST(FormTouchHitGui, WithoutStripsTheInnerRectangleOrOnlyTheTargetsCount) {
  Fixture f;
  f.form->SetMinMax(TRect{200, 150, 200, 150});  // a fixed size: nothing to size by touch
  POINT a;
  ASSERT_TRUE(Ask(f.form->Handle(), POINT{98, 170}, a));
  EXPECT_EQ(a.x, f.TargetScreen(0, 0).x) << "only the touch target remains";
  f.form->SetPaintFlags(f.form->PaintFlags() | qcTouchTarget);
  ASSERT_TRUE(Ask(f.form->Handle(), POINT{98, 170}, a));
  EXPECT_EQ(a.x, 106) << "the inner rectangle, inside the frame";
  f.form->SetPaintFlags(f.form->PaintFlags() & ~qcTouchTarget);
  f.target->SetVisible(false);
  EXPECT_FALSE(Ask(f.form->Handle(), POINT{98, 170}, a)) << "nothing to offer: not answered";
}

TEST(FormTouchHitGui, AQuickCustomControlOffersItselfAndItsTouchTargets) {
  TDistanceSource source;
  TForm* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 100, 200, 150);
  auto* c = new TQuickCustomControl(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 150, 100);
  auto* t = new TQuickGraphicControl(form);
  t->SetParent(c);
  t->SetBounds(100, 50, 20, 20);
  form->Show();
  Pump();
  POINT a;
  const TPoint o = c->ClientToScreen(TPoint{0, 0});
  ASSERT_TRUE(Ask(c->Handle(), POINT{o.X + 20, o.Y + 60}, a));
  EXPECT_EQ(a.x, o.X + 100) << "not a touch target itself: moved onto the child";
  c->SetPaintFlags(c->PaintFlags() | qcTouchTarget);
  ASSERT_TRUE(Ask(c->Handle(), POINT{o.X + 20, o.Y + 60}, a));
  EXPECT_EQ(a.x, o.X + 20) << "now the control itself";
  Free(form);
  Pump();
}

}  // namespace
}  // namespace rz
