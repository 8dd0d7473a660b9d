// The shared repeat timer: one timer for every auto-repeating button, stopped only by its own
// handler. It starts a real timer, so on Windows it runs with the programs that may make
// windows; natively its start fails and the same rules hold.
#include <gtest/gtest.h>

#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"

namespace rz {
namespace {

class TRepeatSink : public TObject {
 public:
  void Timer(TObject*) {}
};

TEST(RepeatTimer, SameHandlerTests) {
  TRepeatSink a, b;
  StartRepeatTimer(50, TNotifyEvent(&a, &TRepeatSink::Timer));
  ASSERT_NE(RepeatTimer(), nullptr);
  EXPECT_TRUE(RepeatTimer()->NoOverflow());
  EXPECT_EQ(RepeatTimer()->Interval(), 50);
  EXPECT_FALSE(StopRepeatTimer(TNotifyEvent(&b, &TRepeatSink::Timer)));
  EXPECT_FALSE(StopRepeatTimerFor(&b));
  EXPECT_TRUE(StopRepeatTimerFor(&a));
  EXPECT_TRUE(StopRepeatTimer(TNotifyEvent(&a, &TRepeatSink::Timer)));
  FinalizeQuickTimers();
  EXPECT_EQ(RepeatTimer(), nullptr);
  EXPECT_FALSE(StopRepeatTimerFor(&a));
}

TEST(RepeatTimer, TheToolkitsEndFreesItRunning) {
  TRepeatSink a;
  StartRepeatTimer(30, TNotifyEvent(&a, &TRepeatSink::Timer));
  ASSERT_NE(RepeatTimer(), nullptr);
  FinalizeToolkitServices();
  EXPECT_EQ(RepeatTimer(), nullptr);
  EXPECT_FALSE(StopRepeatTimerFor(&a));
}

}  // namespace
}  // namespace rz
