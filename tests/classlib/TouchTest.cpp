// The tablet query's answer from a control's tablet options.
#include "classlib/Touch.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

TEST(TouchTest, TabletQueryAnswerDisablesWhatTheOptionsLeaveOut) {
  // The platform's bits: 0x1 no press-and-hold, 0x8 / 0x10 no pen tap / barrel feedback, 0x100
  // / 0x200 touch UI forced on / off, 0x8000 no touch switch, 0x10000 no flicks, 0x80000 smooth
  // scrolling, 0x100000 no flick fallback keys.
  constexpr uint32_t kAlwaysOff = 0x8 | 0x10 | 0x8000 | 0x10000;  // none of the cases wants them
  struct Case {
    const char* Name;
    TTabletOptions Options;
    uint32_t Answer;
  } cases[] = {
      {"press-and-hold only (the default, the memo's)", toPressAndHold, kAlwaysOff | 0x100000},
      {"nothing: every gesture and feedback off", 0, kAlwaysOff | 0x1 | 0x100000},
      {"a scroll bar's: touch UI off, flicks as keys", toTouchUIForceOff | toFlickFallbackKeys, kAlwaysOff | 0x1 | 0x200},
      {"touch UI forced on, smooth scrolling", toPressAndHold | toTouchUIForceOn | toSmoothScrolling,
       kAlwaysOff | 0x100 | 0x80000 | 0x100000},
      {"everything wanted", 0x1FF & ~(toTouchUIForceOn | toTouchUIForceOff | toSmoothScrolling), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TabletQueryAnswer(c.Options), c.Answer) << c.Name;
}

}  // namespace
