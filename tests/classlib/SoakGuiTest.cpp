// Creating and freeing a large form many times must leave the process's windows, GDI and USER
// objects and memory where they started. Not timed; prints the figures.
#include <gtest/gtest.h>

#include "GuiSupport.h"

#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// Every C++ allocation of the process is counted, so a leak of one object shows exactly.
namespace {
std::atomic<long long> gLiveBlocks{0};
}
void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  ++gLiveBlocks;
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  --gLiveBlocks;
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

using namespace rz;

namespace {

struct Counts {
  int windows = 0;
  int gdiHandles = 0;  // live GDI objects found by handle (the platform's counter may read 0)
  DWORD gdi = 0, user = 0;
  long long blocks = 0;
  size_t commit = 0;
};

int CountGdiHandles() {
  int n = 0;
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
  EnumChildWindows(W, CountChild, P);
  return TRUE;
}

Counts Measure() {
  rzt::Pump();
  Counts c;
  EnumThreadWindows(GetCurrentThreadId(), CountTop, reinterpret_cast<LPARAM>(&c.windows));
  c.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  c.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  c.gdiHandles = CountGdiHandles();
  PROCESS_MEMORY_COUNTERS pm{};
  pm.cb = sizeof pm;
  GetProcessMemoryInfo(GetCurrentProcess(), &pm, sizeof pm);
  c.commit = pm.PagefileUsage;
  c.blocks = gLiveBlocks.load();
  return c;
}

struct Painted : TGraphicControl {
  using TGraphicControl::TGraphicControl;
  void Paint() override {
    Canvas()->Brush().Color = 0x808080;
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
    Canvas()->TextAt(1, 1, u"x");
  }
};

void OneForm(HWND Host) {
  auto* f = new TForm(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(0, 0, 600, 400);
  auto* menu = new TPopupMenu(f);
  for (int i = 0; i < 5; ++i) {
    auto* it = new TMenuItem(f);
    it->SetShortCut(TextToShortCut(u"Ctrl+Z"));
    menu->Items()->Add(it);
  }
  // 300 controls: 60 windowed panels with four windowless children each.
  for (int p = 0; p < 60; ++p) {
    auto* panel = new TTestBox(f);
    panel->SetParent(f);
    panel->SetBounds((p % 10) * 60, (p / 10) * 60, 58, 58);
    panel->SetPopupMenu(menu);
    for (int k = 0; k < 4; ++k) {
      auto* c = new Painted(f);
      c->SetParent(panel);
      c->SetBounds((k % 2) * 29, (k / 2) * 29, 28, 28);
    }
  }
  auto* bottom = new TTestBox(f);
  bottom->SetParent(f);
  bottom->SetHeight(20);
  bottom->SetAlign(alBottom);
  f->SetParentWindow(Host);
  f->Show();
  UpdateWindow(f->Handle());
  rzt::Pump();
  f->Free();
}

}  // namespace

// The counts are exact, so a few dozen forms show any leak of one object per form; the long
// run (RZ_SOAK) is for slow growth of memory.
constexpr int kForms = RZ_SOAK ? 1000 : 30;

TEST(SoakTest, ManyLargeFormsLeaveNothingBehind) {
  HWND host = rzt::MakeHostWindow(640, 480);
  // Warm up: first-use allocations (class registrations, caches, the screen's cursors).
  for (int i = 0; i < 20; ++i) OneForm(host);
  Counts before = Measure();
  for (int i = 0; i < kForms; ++i) OneForm(host);
  Counts after = Measure();
  std::printf("soak: %d forms, windows %d -> %d, GDI handles %d -> %d, GetGuiResources GDI %lu -> %lu, USER %lu -> %lu, "
              "live C++ blocks %lld -> %lld, commit bytes %zu -> %zu\n",
              kForms, before.windows, after.windows, before.gdiHandles, after.gdiHandles, static_cast<unsigned long>(before.gdi),
              static_cast<unsigned long>(after.gdi), static_cast<unsigned long>(before.user),
              static_cast<unsigned long>(after.user), before.blocks, after.blocks, before.commit, after.commit);
  EXPECT_EQ(after.windows, before.windows);
  EXPECT_EQ(after.gdiHandles, before.gdiHandles);
  EXPECT_EQ(after.gdi, before.gdi);
  EXPECT_EQ(after.user, before.user);
  EXPECT_EQ(after.blocks, before.blocks);
  // Heap pages may stay committed; at the long size a leak of one small object per control
  // would be 300 000 objects, far above this bound (the block count catches it at any size).
  EXPECT_LT(after.commit, before.commit + 2 * 1024 * 1024);
  DestroyWindow(host);
}
