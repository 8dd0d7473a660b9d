// Real control trees under a paint root, painted into surfaces through PaintControlTo and
// through the root's own WM_PAINT.
#include <gtest/gtest.h>

#include "QuickGuiSupport.h"

using namespace rz;
using rzt::Px;
using rzt::PixelAt;

namespace {

TDIB* Surface(int W, int H) { return new TDIB(W, H, 32, false); }

TEST(PaintRoot, CoveredControlIsNeverPainted) {
  rzt::TRootFixture f(120, 100);
  auto* under = new rzt::TFillControl(f.form, Px(0xFF0000));
  under->SetParent(f.root);
  under->SetBounds(10, 10, 30, 30);
  auto* over = new rzt::TFillControl(f.form, Px(0x0000FF));
  over->SetParent(f.root);
  over->SetBounds(0, 0, 60, 60);
  std::unique_ptr<TDIB> s(Surface(120, 100));
  PaintControlTo(f.root, *s, 0, 0);
  EXPECT_EQ(under->paints, 0);
  EXPECT_EQ(over->paints, 1);
  EXPECT_EQ(PixelAt(*s, 20, 20), Px(0x0000FF));
  EXPECT_EQ(PixelAt(*s, 80, 80), Px(0x202020));

  // Invalidating it asks for no repaint at all.
  ValidateRect(f.root->Handle(), nullptr);
  under->Invalidate();
  EXPECT_FALSE(GetUpdateRect(f.root->Handle(), nullptr, FALSE));
  // Its visible part only when partly hidden.
  over->SetBounds(0, 0, 20, 60);
  rzt::Pump();
  ValidateRect(f.root->Handle(), nullptr);
  under->Invalidate();
  RECT u;
  ASSERT_TRUE(GetUpdateRect(f.root->Handle(), &u, FALSE));
  EXPECT_EQ(u.left, 20);
  EXPECT_EQ(u.top, 10);
  EXPECT_EQ(u.right, 40);
  EXPECT_EQ(u.bottom, 40);
}

TEST(PaintRoot, PaintControlToPlacesTheControlAtXY) {
  rzt::TRootFixture f(120, 100);
  auto* c = new rzt::TFillControl(f.form, Px(0x00FF00));
  c->SetParent(f.root);
  c->SetBounds(30, 20, 10, 10);
  std::unique_ptr<TDIB> s(Surface(50, 50));
  s->FillRect(s->ClientRect(), Px(0x123456), 256);
  PaintControlTo(c, *s, 5, 7);
  EXPECT_EQ(PixelAt(*s, 5, 7), Px(0x00FF00));
  EXPECT_EQ(PixelAt(*s, 14, 16), Px(0x00FF00));
  // The root's picture around it comes along.
  EXPECT_EQ(PixelAt(*s, 4, 7), Px(0x202020));
  EXPECT_EQ(PixelAt(*s, 15, 17), Px(0x202020));
  // The surface's origin and clip are as they were.
  EXPECT_EQ(s->OffsetX(), 0);
  EXPECT_EQ(s->OffsetY(), 0);
  EXPECT_EQ(s->ClipRect(), (TRect{0, 0, 50, 50}));
}

TEST(PaintRoot, TranslucentWindowedChildBlendsAtOneHalf) {
  rzt::TRootFixture f(120, 100);
  auto* sibling = new rzt::TFillControl(f.form, Px(0xFF0000));
  sibling->SetParent(f.root);
  sibling->SetBounds(0, 0, 60, 60);
  auto* child = new rzt::TFillWindow(f.form, Px(0x0000FF));
  child->SetParent(f.root);
  child->SetBounds(20, 20, 60, 60);
  auto* inner = new rzt::TFillControl(f.form, Px(0x00FF00));
  inner->SetParent(child);
  inner->SetBounds(30, 30, 10, 10);
  rzt::Pump();
  SetPaintAlpha(child, 128);
  sibling->paints = 0;
  std::unique_ptr<TDIB> s(Surface(120, 100));
  PaintControlTo(f.root, *s, 0, 0);
  EXPECT_EQ(sibling->paints, 1);  // not hidden by the translucent child
  // Over the sibling: D + floor((S - D) / 2) per channel.
  EXPECT_EQ(PixelAt(*s, 30, 30), 0xFF7F007Fu);
  // Over the root's background.
  EXPECT_EQ(PixelAt(*s, 70, 30), 0xFF10108Fu);
  // The child's own child is part of the blended copy (over the sibling).
  EXPECT_EQ(PixelAt(*s, 55, 55), 0xFF7F7F00u);
  EXPECT_EQ(PixelAt(*s, 10, 10), Px(0xFF0000));
}

}  // namespace

namespace {

// A root that is no quick control, as an editor form is: a quick canvas of its own, its paint
// message handed to the composition.
class TPlainRoot : public TCustomControl {
 public:
  explicit TPlainRoot(TComponent* Owner) : TCustomControl(Owner) {
    SetCanvas(std::make_unique<TQuickControlCanvasEx>(this));
  }
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_PAINT) {
      PaintQuickWindow(this, M);
      return;
    }
    if (M.Msg == WM_ERASEBKGND) {
      M.Result = 1;
      return;
    }
    TCustomControl::WndProc(M);
  }
  void Paint() override {
    if (TDIB* s = QuickCanvas(this)->DIB) s->FillRect(TRect{0, 0, Width(), Height()}, Px(0x405060), 256);
  }

 protected:
  // A root's window must not clip its children: it paints them.
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    if (GetPaintFlags(this) & qcPaintRoot) P.Style &= ~uint32_t(WS_CLIPCHILDREN);
  }
};

TEST(PaintRoot, AnyWindowedControlWithAQuickCanvasCanBeARoot) {
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(40, 40, 100, 80);
  auto* root = new TPlainRoot(form);
  root->SetParent(form);
  root->SetBounds(0, 0, 100, 80);
  SetPaintRoot(root, true);
  EXPECT_EQ(GetPaintFlags(root) & (qcPaintRoot | qcBuffered), qcPaintRoot | qcBuffered);
  auto* c = new rzt::TFillControl(form, Px(0xFF0000));
  c->SetParent(root);
  c->SetBounds(10, 10, 20, 20);
  form->Show();
  rzt::Pump();
  EXPECT_FALSE(GetWindowLongW(root->Handle(), GWL_STYLE) & WS_CLIPCHILDREN);
  TDIB s(100, 80, 32, false);
  PaintControlTo(root, s, 0, 0);
  EXPECT_EQ(PixelAt(s, 15, 15), Px(0xFF0000));
  EXPECT_EQ(PixelAt(s, 50, 50), Px(0x405060));
  TQuickPaintList* l = QuickCanvas(root)->PaintList();
  ASSERT_EQ(l->Valid, 1);
  ASSERT_GE(l->IndexOfControl(c), 0);
  delete c;  // not through Free: the list still forgets it
  EXPECT_EQ(l->Valid, 0);
  PaintControlTo(root, s, 0, 0);
  EXPECT_EQ(l->IndexOfControl(c), -1);
  EXPECT_EQ(PixelAt(s, 15, 15), Px(0x405060));
  Free(form);
  rzt::Pump();
}

}  // namespace

namespace {

// Records the surface clip of every Paint call.
class TClipRecorder : public rzt::TFillControl {
 public:
  using rzt::TFillControl::TFillControl;
  std::vector<TRect> clips;
  void Paint() override {
    if (QCanvas()->DIB) clips.push_back(QCanvas()->DIB->ClipRect());
    rzt::TFillControl::Paint();
  }
};

TEST(PaintRoot, ClipRectsPaintsOncePerRectangleOfTheVisiblePart) {
  rzt::TRootFixture f(100, 60);
  auto* c = new TClipRecorder(f.form, Px(0xFF0000));
  c->SetParent(f.root);
  c->SetBounds(0, 0, 60, 40);
  c->SetPaintFlags(c->PaintFlags() | qcClipRects);
  auto* hole = new rzt::TFillControl(f.form, Px(0x0000FF));
  hole->SetParent(f.root);
  hole->SetBounds(20, 10, 20, 20);  // an opaque patch in its middle
  std::unique_ptr<TDIB> s(Surface(100, 60));
  PaintControlTo(f.root, *s, 0, 0);
  // The visible ring is four rectangles (bands above, beside and below the patch).
  ASSERT_EQ(c->clips.size(), 4u);
  for (const TRect& r : c->clips) EXPECT_FALSE(r.Left < 40 && r.Right > 20 && r.Top < 30 && r.Bottom > 10);
  EXPECT_EQ(PixelAt(*s, 5, 5), Px(0xFF0000));
  EXPECT_EQ(PixelAt(*s, 30, 20), Px(0x0000FF));
  EXPECT_EQ(PixelAt(*s, 50, 35), Px(0xFF0000));
}

}  // namespace
