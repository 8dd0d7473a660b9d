// Painting from the scratch pool allocates nothing once the pool has grown: every allocation
// of the process is counted here.
#include <gtest/gtest.h>

#include <vector>

#include "CountingAlloc.h"
#include "graphics/DIBmp.h"

using namespace rz;

namespace {
// What a control's paint does with a scratch surface.
void PaintFrame(TDIB& target, int frame) {
  TDIB* s = AcquireTempDIB(120 + frame % 7, 40 + frame % 5, false);
  s->FillRect(s->ClipRect(), 0x00000000);
  s->FillRect(TRect{2, 2, 60, 30}, 0xFF336699, 256);
  s->FillRect(TRect{10, 5, 90, 35}, 0x80402010, 128);
  s->FillRectF(TRectF{3.5f, 4.25f, 50.75f, 20.5f}, 0xFFFFFFFF, 200, 2);
  s->GradientFill(TRect{0, 0, 100, 30}, 0xFF000000, 0xFFFFFFFF, 256, 0);
  s->MoveOrigin(5, 5);
  s->Bevel(TRect{0, 0, 40, 20}, 0xFFFFFFFF, 0xFF000000);
  s->MoveOrigin(-5, -5);
  TDIB* inner = AcquireTempDIB(30, 20, false);
  inner->FillRect(inner->ClipRect(), 0x80808080);
  inner->DrawAlphaBlend(*s, 4, 4, inner->ClipRect(), 256);
  ReleaseTempDIB(inner);
  s->DrawAlphaBlend(target, frame % 3, 0, s->ClipRect(), 256);
  s->DrawTo(target, 0, 50, s->ClipRect());
  ReleaseTempDIB(s);
}
}  // namespace

TEST(DIBPool, SteadyStatePaintingAllocatesNothing) {
  TDIB target(200, 120, 32);
  for (int i = 0; i < 20; ++i) PaintFrame(target, i);  // the pool grows to its working set
  long before = test::AllocationCount();
  for (int i = 0; i < 500; ++i) PaintFrame(target, i);
  EXPECT_EQ(test::AllocationCount() - before, 0);
}

TEST(DIBPool, MemoryImagesAreReleasedAndRemade) {
  // The contrast: memory images give their pixels back on release.
  // Free sections may serve memory requests, so hold the pool's surfaces until a memory one comes.
  std::vector<TDIB*> held;
  TDIB* a = nullptr;
  for (int i = 0; i < 10 && !a; ++i) {
    TDIB* d = AcquireTempDIB(16, 16, true);
    held.push_back(d);
    if (d->MemoryImage()) a = d;
  }
  ASSERT_NE(a, nullptr);
  for (TDIB* d : held) ReleaseTempDIB(d);
  EXPECT_TRUE(a->Empty());
  TDIB* b = AcquireTempDIB(16, 16, true);
  EXPECT_FALSE(b->Empty());
  ReleaseTempDIB(b);
}
