// Steady state and soak of paint roots: repainting allocates no surface and no list item, and
// creating, painting and freeing roots leaves windows, GDI objects and memory where they were.
// Not timed; prints the figures. The long sizes run with RZ_SOAK.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "QuickGuiSupport.h"

#ifndef RZ_SOAK
// Each test warms up with a few rounds, notes the counts, repeats the work many times and expects
// the same counts again. The operators new and delete are replaced for the whole program to count
// live blocks and surface images; GDI objects and windows are counted by asking Windows. Populate
// builds a fixed mix of controls and Repaint sends it through both ways of painting. A nonzero
// RZ_SOAK lengthens the create and destroy test from 60 to 1000 cycles.
#define RZ_SOAK 0
#endif

namespace {
// Constant-initialized, so the counters are ready even for blocks allocated by constructors of
// other static objects. They are atomic because other threads may allocate too.
std::atomic<long long> gLiveBlocks{0};
std::atomic<long long> gImagesMade{0};
}  // namespace
void* operator new(size_t n) {
  // malloc may return null for size 0, which would look like a failure here; operator new has to
  // return a real pointer.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  ++gLiveBlocks;
  // An image is recognised by its size alone, so any other block of exactly that size is counted
  // as well.
  if (n == sizeof(rz::TDIBSharedImage)) ++gImagesMade;  // every new surface image
  return p;
}
void operator delete(void* p) noexcept {
  // Deleting null is allowed and was never counted, so it must not lower the count.
  if (!p) return;
  --gLiveBlocks;
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
// The array forms go through the single ones, so each block is counted once on the way in and once
// on the way out.
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

using namespace rz;
using rzt::Px;

namespace {

int CountGdiHandles() {
  int n = 0;
  // Tries every value below 0x10000 as a handle; GetObjectType returns 0 for one that is no GDI
  // object. Only the comparison of two counts matters, not the number itself.
  for (uintptr_t i = 1; i < 0x10000; ++i)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(i))) ++n;
  return n;
}

BOOL CALLBACK CountChild(HWND, LPARAM P) {
  ++*reinterpret_cast<int*>(P);
  return TRUE;
}
BOOL CALLBACK CountTop(HWND W, LPARAM P) {
  ++*reinterpret_cast<int*>(P);
  // EnumChildWindows goes down to grandchildren by itself, so CountChild must not recurse or
  // windows would count twice.
  EnumChildWindows(W, CountChild, P);
  return TRUE;
}
int CountWindows() {
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountTop, reinterpret_cast<LPARAM>(&n));
  return n;
}

// A root holding Count controls: windowless ones (opaque, translucent, overlapping), windowed
// quick children with windowless children of their own, some translucent.
void Populate(rzt::TRootFixture& F, int Count) {
  int placed = 0;
  // Ends by the number placed, not by i, since a round with a window places up to three controls.
  for (int i = 0; placed < Count; ++i) {
    // The positions are scattered but the same in every run: i = 4 gives x = 148 and y = 12.
    int x = (i * 37) % 300, y = (i * 53) % 200;
    if (i % 5 == 4) {
      auto* w = new rzt::TFillWindow(F.form, Px(0x101010u * uint32_t(i % 15)));
      w->SetParent(F.root);
      w->SetBounds(x, y, 80, 60);
      if (i % 10 == 9) SetPaintAlpha(w, 160);
      ++placed;
      // The limit is tested again here so that a window's children can't exceed Count.
      for (int k = 0; k < 2 && placed < Count; ++k, ++placed) {
        auto* c = new rzt::TFillControl(F.form, Px(0x00FF00u >> k));
        c->SetParent(w);
        c->SetBounds(5 + 30 * k, 10, 25, 25);
      }
    } else {
      auto* c = new rzt::TFillControl(F.form, Px(0xFF0000u - 0x050000u * uint32_t(i % 20)));
      c->SetParent(F.root);
      c->SetBounds(x, y, 40 + i % 30, 30 + i % 20);
      if (i % 7 == 3) SetPaintAlpha(c, 128);
      ++placed;
    }
  }
  rzt::Pump();
}

void Repaint(rzt::TRootFixture& F, TDIB& S) {
  // RDW_UPDATENOW paints before the call returns, through the windows' own paint messages; the
  // next line paints the same tree into a surface.
  RedrawWindow(F.form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PaintControlTo(F.root, S, 0, 0);
}

TEST(QuickSteadyState, RepaintsAllocateNoSurfaceAndNoListItem) {
  rzt::TRootFixture f(400, 300);
  Populate(f, 50);
  TDIB s(400, 300, 32, false);
  // The first repaints may still create surfaces and buffers that later ones reuse, so they stay
  // out of the count.
  for (int i = 0; i < 5; ++i) Repaint(f, s);
  long long images = gImagesMade.load(), blocks = gLiveBlocks.load();
  int64_t buffers = TBufList::BuffersMade();
  int gdi = CountGdiHandles();
  for (int i = 0; i < 500; ++i) Repaint(f, s);
  rzt::Pump();
  std::printf("500 repaints of 50 controls: %lld surfaces, %lld list items made; live blocks %+lld, GDI %+d\n",
              gImagesMade.load() - images, static_cast<long long>(TBufList::BuffersMade() - buffers),
              gLiveBlocks.load() - blocks, CountGdiHandles() - gdi);
  EXPECT_EQ(gImagesMade.load() - images, 0);
  EXPECT_EQ(TBufList::BuffersMade() - buffers, 0);
  EXPECT_EQ(gLiveBlocks.load(), blocks);
  EXPECT_EQ(CountGdiHandles(), gdi);
}

TEST(QuickSoak, PaintingKeepsTheGdiObjectCountFlat) {
  rzt::TRootFixture f(200, 150);
  Populate(f, 20);
  TDIB s(200, 150, 32, false);
  for (int i = 0; i < 5; ++i) Repaint(f, s);
  int gdi = CountGdiHandles();
  const int paints = 10000;
  for (int i = 0; i < paints; ++i) {
    // Partial invalidations too: update regions, clips and per-item regions every time.
    RECT r{i % 150, i % 100, i % 150 + 40, i % 100 + 30};
    // With the largest remainders the rectangle ends at 189 by 129, so it always lies inside the
    // 200 by 150 area.
    RedrawWindow(f.root->Handle(), &r, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
  }
  rzt::Pump();
  std::printf("%d paints: GDI objects %d -> %d\n", paints, gdi, CountGdiHandles());
  EXPECT_EQ(CountGdiHandles(), gdi);
}

TEST(QuickSoak, CreatePaintDestroyLeavesNothingBehind) {
  // The surface and the fixture go out of scope at the end of each call, so whatever remains
  // afterwards was left behind by the cycle.
  auto cycle = [] {
    rzt::TRootFixture f(400, 300);
    Populate(f, 100);
    TDIB s(400, 300, 32, false);
    Repaint(f, s);
  };
  // Lets things that are created once and then kept settle before the base counts are taken.
  for (int i = 0; i < 5; ++i) cycle();
  rzt::Pump();
  int windows = CountWindows(), gdi = CountGdiHandles();
  long long blocks = gLiveBlocks.load();
  const int cycles = RZ_SOAK ? 1000 : 60;
  for (int i = 0; i < cycles; ++i) cycle();
  rzt::Pump();
  std::printf("%d cycles of a root with 100 controls: windows %d -> %d, GDI %d -> %d, live blocks %+lld\n", cycles,
              windows, CountWindows(), gdi, CountGdiHandles(), gLiveBlocks.load() - blocks);
  EXPECT_EQ(CountWindows(), windows);
  EXPECT_EQ(CountGdiHandles(), gdi);
  EXPECT_EQ(gLiveBlocks.load(), blocks);
}

}  // namespace
