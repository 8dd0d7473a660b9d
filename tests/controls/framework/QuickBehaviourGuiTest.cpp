// The quick bases with real windows: what the screen shows after a root's own WM_PAINT, mouse
// routing, the context request rule, the disabled fade on the clock, scrolling through the root.
#include <gtest/gtest.h>

#include "QuickGuiSupport.h"
#include "controls/framework/QuickTimers.h"

using namespace rz;
using rzt::Px;

namespace {

// What the screen shows at a client point of a window (0x00RRGGBB).
uint32_t ScreenPixel(HWND W, int X, int Y) {
  HDC dc = GetDC(W);
  COLORREF c = GetPixel(dc, X, Y);
  ReleaseDC(W, dc);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

void PaintNow(TWinControl* W) {
  RedrawWindow(W->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  rzt::Pump();
}

// A window of the class library that paints itself (it erases to its colour).
class TNativeBox : public TWinControl {
 public:
  explicit TNativeBox(TComponent* Owner) : TWinControl(Owner) {}
};

TEST(PaintRootScreen, NativeChildWindowIsNeverPaintedOver) {
  rzt::TRootFixture f(120, 80);
  auto* under = new rzt::TFillControl(f.form, Px(0xFF0000));
  under->SetParent(f.root);
  under->SetBounds(0, 0, 120, 80);
  auto* native = new TNativeBox(f.form);
  native->SetColor(0x00FF00);  // TColor: green
  native->SetParent(f.root);
  native->SetBounds(20, 20, 30, 30);
  rzt::Pump();
  PaintNow(f.form);
  EXPECT_EQ(ScreenPixel(f.root->Handle(), 35, 35), 0x00FF00u);
  EXPECT_EQ(ScreenPixel(f.root->Handle(), 5, 5), 0xFF0000u);
  // The root repainting alone (its children's windows left alone) keeps its hands off too.
  RedrawWindow(f.root->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
  EXPECT_EQ(ScreenPixel(f.root->Handle(), 35, 35), 0x00FF00u);
  EXPECT_EQ(ScreenPixel(f.root->Handle(), 60, 60), 0xFF0000u);
}

TEST(PaintRootScreen, CoveredControlIsNotPaintedByTheRootsOwnPaint) {
  rzt::TRootFixture f(100, 60);
  auto* under = new rzt::TFillControl(f.form, Px(0xFF0000));
  under->SetParent(f.root);
  under->SetBounds(10, 10, 20, 20);
  auto* over = new rzt::TFillControl(f.form, Px(0x0000FF));
  over->SetParent(f.root);
  over->SetBounds(5, 5, 40, 40);
  PaintNow(f.form);
  under->paints = over->paints = 0;
  PaintNow(f.form);
  EXPECT_EQ(under->paints, 0);
  EXPECT_EQ(over->paints, 1);
  EXPECT_EQ(ScreenPixel(f.root->Handle(), 15, 15), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(f.root->Handle(), 80, 50), 0x202020u);
}

// A parent of the class library that paints itself red with the platform's brush.
class TRedParent : public TCustomControl {
 public:
  explicit TRedParent(TComponent* Owner) : TCustomControl(Owner) {}
  void Paint() override {
    Canvas()->Brush().Color = 0x0000FF;  // TColor red
    Canvas()->FillRect(TRect{0, 0, Width(), Height()});
  }
};
class TBlueSibling : public TGraphicControl {
 public:
  explicit TBlueSibling(TComponent* Owner) : TGraphicControl(Owner) {}
  void Paint() override {
    Canvas()->Brush().Color = 0xFF0000;  // TColor blue
    Canvas()->FillRect(TRect{0, 0, Width(), Height()});
  }
};
// Paints a yellow square in its middle only.
class TSpot : public TQuickGraphicControl {
 public:
  explicit TSpot(TComponent* Owner) : TQuickGraphicControl(Owner) {}
  void Paint() override {
    if (QCanvas()->DIB) QCanvas()->DIB->FillRect(TRect{10, 10, 20, 20}, Px(0xFFFF00), 256);
  }
};

TEST(PaintRootScreen, TransparentBufferedControlShowsItsParentsOwnPainting) {
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(40, 40, 100, 80);
  auto* parent = new TRedParent(form);
  parent->SetParent(form);
  parent->SetBounds(0, 0, 100, 80);
  auto* sibling = new TBlueSibling(form);
  sibling->SetParent(parent);
  sibling->SetBounds(0, 0, 40, 40);
  auto* spot = new TSpot(form);
  spot->SetParent(parent);
  spot->SetBounds(20, 20, 30, 30);
  spot->SetPaintFlags(spot->PaintFlags() | qcBuffered | qcTransparent);
  form->Show();
  rzt::Pump();
  PaintNow(form);
  HWND w = parent->Handle();
  EXPECT_EQ(ScreenPixel(w, 35, 35), 0xFFFF00u);  // its own painting
  EXPECT_EQ(ScreenPixel(w, 22, 22), 0xFF0000u);  // the parent's red, not the sibling's blue
  EXPECT_EQ(ScreenPixel(w, 10, 10), 0x0000FFu);  // the sibling outside it
  EXPECT_EQ(ScreenPixel(w, 60, 60), 0xFF0000u);
  Free(form);
  rzt::Pump();
}

TEST(QuickMouse, ControlWithoutSolidLetsClicksFallThrough) {
  rzt::TRootFixture f(100, 60);
  auto* below = new rzt::TFillControl(f.form, Px(0xFF0000));
  below->SetParent(f.root);
  below->SetBounds(0, 0, 50, 50);
  auto* above = new rzt::TFillControl(f.form, Px(0x0000FF));
  above->SetParent(f.root);
  above->SetBounds(0, 0, 50, 50);
  auto click = [&] {
    SendMessageW(f.root->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(f.root->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  };
  click();
  EXPECT_EQ(above->clicks, 1);
  EXPECT_EQ(below->clicks, 0);
  above->SetSolid(false);
  EXPECT_TRUE(above->ControlStyle() & csNoStdEvents);
  click();
  EXPECT_EQ(above->clicks, 1);
  EXPECT_EQ(below->clicks, 1);
  above->SetSolid(true);
  EXPECT_FALSE(above->ControlStyle() & csNoStdEvents);
  click();
  EXPECT_EQ(above->clicks, 2);
}

class TContextProbe : public rzt::TFillControl {
 public:
  using rzt::TFillControl::TFillControl;
  int requests = 0;

 protected:
  void DoContextPopup(TPoint, bool& Handled) override {
    ++requests;
    Handled = true;
  }
};

TEST(QuickMouse, ContextRequestNeedsARightPressOnTheSameControl) {
  rzt::TRootFixture f(100, 60);
  auto* a = new TContextProbe(f.form, Px(0xFF0000));
  a->SetParent(f.root);
  a->SetBounds(0, 0, 40, 40);
  auto* b = new TContextProbe(f.form, Px(0x00FF00));
  b->SetParent(f.root);
  b->SetBounds(50, 0, 40, 40);
  HWND w = f.root->Handle();
  auto screen = [&](int X, int Y) {
    POINT p{X, Y};
    ClientToScreen(w, &p);
    return MAKELPARAM(p.x, p.y);
  };
  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
  SendMessageW(w, WM_CONTEXTMENU, WPARAM(w), screen(60, 10));  // over b: swallowed
  EXPECT_EQ(b->requests, 0);
  SendMessageW(w, WM_CONTEXTMENU, WPARAM(w), screen(10, 10));
  EXPECT_EQ(a->requests, 1);
  EXPECT_EQ(ContextMenuTarget, a);
  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(60, 10));
  SendMessageW(w, WM_CONTEXTMENU, WPARAM(w), screen(60, 10));
  EXPECT_EQ(b->requests, 1);
  // A freed target is forgotten.
  Free(b);
  EXPECT_EQ(ContextMenuTarget, nullptr);
}

TEST(QuickFade, DisabledFadeIsImmediateWhenHiddenAndAboutSixHundredMillisecondsWhenShowing) {
  auto* hidden = new rzt::TFillControl(nullptr, Px(0));
  hidden->SetShowDisabled(true);  // no parent: not showing
  EXPECT_EQ(hidden->PaintAlpha(), 100);
  EXPECT_TRUE(hidden->ShowDisabled());
  hidden->SetShowDisabled(false);
  EXPECT_EQ(hidden->PaintAlpha(), 256);
  Free(hidden);

  rzt::TRootFixture f(100, 60);
  auto* c = new rzt::TFillControl(f.form, Px(0xFF0000));
  c->SetParent(f.root);
  c->SetBounds(0, 0, 40, 40);
  rzt::Pump();
  c->SetShowDisabled(true);  // on the clock; its first step runs at once
  ASSERT_TRUE(c->ShowDisabled());
  int interval = std::max(1, AnimInterval);
  int ticks = 1;
  while (c->PaintAlpha() != 100 && ticks < 1000) {
    c->DisabledFadeTick();
    ++ticks;
  }
  EXPECT_EQ(c->PaintAlpha(), 100);
  EXPECT_EQ(c->DisabledFade(), 1.0f);
  EXPECT_GE(ticks * interval, 550);
  EXPECT_LE(ticks * interval, 750);
  // Fading back takes about half as long.
  c->SetShowDisabled(false);
  ticks = 1;
  while (c->PaintAlpha() != 256 && ticks < 1000) {
    c->DisabledFadeTick();
    ++ticks;
  }
  EXPECT_EQ(c->DisabledFade(), 0.0f);
  EXPECT_GE(ticks * interval, 250);
  EXPECT_LE(ticks * interval, 400);
}

TEST(QuickOpacity, OnlyCrossingOpaqueInvalidatesTheRootsList) {
  rzt::TRootFixture f(100, 60);
  auto* c = new rzt::TFillControl(f.form, Px(0xFF0000));
  c->SetParent(f.root);
  c->SetBounds(0, 0, 40, 40);
  TQuickPaintList* l = f.root->QCanvas()->PaintList();
  RebuildPaintList(f.root);
  ASSERT_EQ(l->Valid, 1);
  SetPaintAlpha(c, 200);
  EXPECT_EQ(l->Valid, 0);
  RebuildPaintList(f.root);
  SetPaintAlpha(c, 150);
  EXPECT_EQ(l->Valid, 1);
  SetPaintAlpha(c, 0);
  EXPECT_EQ(l->Valid, 0);
}

TEST(QuickScroll, PendingRepaintMovesWithTheScrolledPixels) {
  rzt::TRootFixture f(200, 100);
  PaintNow(f.form);
  HWND w = f.root->Handle();
  RECT pending{10, 50, 30, 60};
  InvalidateRect(w, &pending, FALSE);
  ScrollControlRect(f.root, TRect{0, 0, 200, 100}, 0, 30, 1);
  HRGN u = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(w, u, FALSE);
  EXPECT_TRUE(PtInRegion(u, 15, 85));   // the pending part, scrolled
  EXPECT_FALSE(PtInRegion(u, 15, 55));  // no longer at its old place
  EXPECT_TRUE(PtInRegion(u, 100, 10));  // the strip the scroll uncovered
  EXPECT_FALSE(PtInRegion(u, 100, 60));
  DeleteObject(u);
  // All of it pending already: nothing is moved.
  InvalidateRect(w, nullptr, FALSE);
  ScrollControlRect(f.root, TRect{0, 0, 200, 100}, 0, 30, 1);
  RECT all;
  GetUpdateRect(w, &all, FALSE);
  EXPECT_EQ(all.bottom - all.top, 100);
}

TEST(PaintRootFaults, ControlsWithoutParentHaveNoRoot) {
  TPoint off{0, 0};
  EXPECT_EQ(FindPaintRoot(nullptr, off), nullptr);
  auto* orphan = new rzt::TFillControl(nullptr, Px(0));
  orphan->SetBounds(1, 2, 3, 4);  // bounds before a parent: nothing to invalidate
  orphan->Invalidate();
  InvalidateInRoot(orphan);
  InvalidatePaintList(orphan);
  TDIB s(10, 10, 32, false);
  PaintControlTo(orphan, s, 0, 0);
  Free(orphan);
  auto* win = new rzt::TFillWindow(nullptr, Px(0));
  win->SetBounds(1, 2, 3, 4);
  win->Invalidate();
  InvalidateInRoot(win);
  Free(win);
}

}  // namespace

namespace {

bool Pending(HWND W, int X, int Y) {
  HRGN u = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(W, u, FALSE);
  bool in = PtInRegion(u, X, Y) != FALSE;
  DeleteObject(u);
  return in;
}

TEST(PaintRootInvalidation, LockedListFallsBackToThePlainRectangle) {
  rzt::TRootFixture f(120, 80);
  auto* under = new rzt::TFillControl(f.form, Px(0xFF0000));
  under->SetParent(f.root);
  under->SetBounds(10, 10, 20, 20);
  auto* over = new rzt::TFillControl(f.form, Px(0x0000FF));
  over->SetParent(f.root);
  over->SetBounds(0, 0, 60, 60);
  PaintNow(f.form);
  HWND w = f.root->Handle();
  under->Invalidate();
  EXPECT_FALSE(Pending(w, 15, 15));  // hidden: nothing to repaint
  LockPaintList(under);
  under->Invalidate();
  EXPECT_TRUE(Pending(w, 15, 15));  // while locked the list is not asked
  UnlockPaintList(under);
  EXPECT_EQ(f.root->QCanvas()->PaintList()->LockCount, 0);
}

TEST(PaintRootInvalidation, MovingAWindowedChild) {
  rzt::TRootFixture f(200, 100);
  auto* opaque = new rzt::TFillWindow(f.form, Px(0x00FF00));
  opaque->SetParent(f.root);
  opaque->SetBounds(10, 10, 30, 30);
  auto* clear = new rzt::TFillWindow(f.form, Px(0x0000FF));
  clear->SetParent(f.root);
  clear->SetBounds(110, 10, 30, 30);
  clear->SetTransparent(true);
  EXPECT_TRUE(clear->ControlStyle() & csQuickTransparent);
  EXPECT_FALSE(clear->ControlStyle() & csOpaque);
  PaintNow(f.form);
  HWND w = f.root->Handle();
  // Opaque, outside rectangle = client rectangle: only the old area is repainted; the window
  // move carries its pixels.
  opaque->SetBounds(50, 50, 30, 30);
  EXPECT_TRUE(Pending(w, 15, 15));
  EXPECT_FALSE(Pending(w, 65, 65));
  PaintNow(f.form);
  // Transparent: the new area is repainted too (no pixels are copied).
  clear->SetBounds(150, 50, 30, 30);
  EXPECT_TRUE(Pending(w, 115, 15));
  EXPECT_TRUE(Pending(w, 165, 65));
  PaintNow(f.form);
  EXPECT_EQ(ScreenPixel(w, 165, 65), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(w, 65, 65), 0x00FF00u);
  EXPECT_EQ(ScreenPixel(w, 15, 15), 0x202020u);
}

}  // namespace
