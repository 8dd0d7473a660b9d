// A touch pan keeps the content point under the finger at its start under the finger.
#include "controls/panel/VectorPanelTouch.h"

#include <gtest/gtest.h>

#include <climits>

namespace rz {
namespace {

TEST(VectorPanelTouch, TheAnchorStaysUnderTheFinger) {
  TTouchPan p;
  int32_t h = -1, v = -1;
  EXPECT_FALSE(p.Target({10, 10}, h, v));  // no begin: nothing moves
  EXPECT_EQ(h, -1);
  p.Begin({100, 80}, 30, 200);
  ASSERT_TRUE(p.Target({100, 80}, h, v));
  EXPECT_EQ(h, 30);
  EXPECT_EQ(v, 200);
  ASSERT_TRUE(p.Target({60, 130}, h, v));  // left and down: content goes right and up
  EXPECT_EQ(h, 70);
  EXPECT_EQ(v, 150);
  p.End();
  EXPECT_FALSE(p.Target({0, 0}, h, v));
}

TEST(VectorPanelTouch, FarPointsStayInRange) {
  TTouchPan p;
  p.Begin({INT32_MAX, INT32_MIN}, INT32_MAX, 0);
  int32_t h, v;
  ASSERT_TRUE(p.Target({INT32_MIN, INT32_MAX}, h, v));
  EXPECT_EQ(h, INT32_MAX);
  EXPECT_EQ(v, INT32_MIN);
}

}  // namespace
}  // namespace rz
