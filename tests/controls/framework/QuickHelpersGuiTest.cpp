// The static helpers and properties of the quick bases with real windows: form resources and
// the font sub-object, bounds without realigning, moving children, content extent, the wheel,
// dropped files and capture loss.
#include <gtest/gtest.h>

#include "QuickGuiSupport.h"

#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <cstring>

#include "classlib/Streaming.h"

using namespace rz;
using rzt::Px;

namespace {

// The tests build real controls, call one helper each or a few related ones, and compare the
// controls' own state with what Windows reports for their windows. Most of them use TRootFixture,
// with f.form as owner and f.root or the form as parent; the first one builds a bare form, fills
// it from resource text and frees it itself. Small probe classes override a virtual method or
// supply an event handler to record what arrives. Messages are sent synchronously, so results can
// be checked on the next line. The last test changes the shared MainMetrics and puts its old
// values back.
TEST(QuickResources, FontSubObjectReadsAndWritesThroughTheResource) {
  RegisterFrameworkClasses();
  // The resource text names both classes, so they must be registered before it is read; the
  // asserts stop the test here instead of in the middle of reading.
  ASSERT_NE(FindClass("TExtraQuickCustomControl"), nullptr);
  ASSERT_NE(FindClass("TQuickGraphicControl"), nullptr);
  auto* form = new TForm(nullptr);
  ReadComponentResText(
      "object F: TForm\n"
      "  object Panel: TExtraQuickCustomControl\n"
      "    Width = 50\n"
      "    Height = 40\n"
      "    QuickFont.Name = 'arial'\n"
      "    QuickFont.Height = 20\n"
      "    QuickFont.Color = 255\n"
      "    object Label: TQuickGraphicControl\n"
      "      Width = 10\n"
      "      Height = 10\n"
      "    end\n"
      "  end\n"
      "end\n",
      "Test", form);
  ASSERT_EQ(form->ControlCount(), 1);
  auto* panel = dynamic_cast<TExtraQuickCustomControl*>(form->Controls(0));
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->HasQuickFont());
  EXPECT_EQ(panel->QuickFont()->Height(), 20.0f);
  EXPECT_EQ(panel->QuickFont()->Color(), 255);
  // Reading leaves ParentFont as the resource says; the form is no quick parent to copy from.
  EXPECT_TRUE(panel->ParentFont());
  EXPECT_TRUE(panel->QuickFontStored());
  auto* label = dynamic_cast<TQuickGraphicControl*>(panel->Controls(0));
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->QuickFontStored());  // no font of its own yet
  std::string text = WriteComponentResText(form);
  EXPECT_NE(text.find("QuickFont.Name = 'arial'"), std::string::npos) << text;
  // Read as the integer 20, written as 20.0, because the height is held as a float.
  EXPECT_NE(text.find("QuickFont.Height = 20.0"), std::string::npos) << text;
  // 255 is 0x0000FF with red in the low byte, so the writer can use the colour's name.
  EXPECT_NE(text.find("QuickFont.Color = clRed"), std::string::npos) << text;
  EXPECT_EQ(text.find("QuickFont.Aspect"), std::string::npos) << text;  // defaults stay out
  EXPECT_EQ(text.find("Label.QuickFont"), std::string::npos);
  // A child that follows its quick parent's font is not stored.
  label->QuickFont();
  label->SetParentFont(true);
  // The notification is sent by hand so that the label takes over the panel's font now; the height
  // of 20 shows that it did.
  label->Perform(CM_PARENTFONTCHANGED);
  EXPECT_EQ(label->QuickFont()->Height(), 20.0f);
  EXPECT_FALSE(label->QuickFontStored());
  Free(form);
}

TEST(QuickLayout, SetBoundsNoRealignIsNotUndoneByTheParent) {
  rzt::TRootFixture f(200, 100);
  auto* top = new rzt::TFillControl(f.form, Px(0xFF0000));
  top->SetParent(f.root);
  top->SetAlign(alTop);
  top->SetHeight(20);
  ASSERT_EQ(top->BoundsRect(), (TRect{0, 0, 200, 20}));
  // The size is width and height: 10 + 50 gives the right edge 60, and 5 + 30 the bottom 35. An
  // alTop control would otherwise be pulled back to the full width at once.
  SetBoundsNoRealign(top, 10, 5, 50, 30);
  EXPECT_EQ(top->BoundsRect(), (TRect{10, 5, 60, 35}));
  // The helper must leave no trace of how it held the alignment off. A state flag or a disable
  // count left behind would keep later alignments from working.
  EXPECT_FALSE(top->ControlState() & (csAligning | csAnchorMoving));
  EXPECT_FALSE(f.root->AlignDisabled());
  f.root->Realign();  // the next real alignment places it again
  // Alignment takes back left, top and width, but the new height of 30 is kept.
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 200, 30}));
}

TEST(QuickLayout, MoveChildrenAndTheContentExtent) {
  rzt::TRootFixture f(300, 200);
  auto* a = new rzt::TFillControl(f.form, Px(0xFF0000));
  a->SetParent(f.root);
  a->SetBounds(10, 20, 30, 30);
  auto* pinned = new rzt::TFillControl(f.form, Px(0x00FF00));
  pinned->SetParent(f.root);
  pinned->SetBounds(250, 150, 40, 40);
  pinned->SetNoScroll(true);
  auto* w = new rzt::TFillWindow(f.form, Px(0x0000FF));
  w->SetParent(f.root);
  w->SetBounds(100, 50, 60, 40);
  auto* bar = new rzt::TFillControl(f.form, Px(0xFFFF00));
  bar->SetParent(f.root);
  bar->SetAlign(alBottom);
  bar->SetHeight(10);
  rzt::Pump();
  // The bar lies at (0, 190, 300, 200). Joined with a at (10, 20, 40, 50) and w at (100, 50, 160,
  // 90), it stretches the extent to the root's left, right and bottom edges.
  EXPECT_EQ(f.root->GetChildrenBounds(1), (TRect{0, 20, 300, 200}));
  bar->Hide();
  // With the bar hidden only a and w count. The pinned control would have pushed the extent to 290
  // by 190, so this also shows that NoScroll children are left out.
  EXPECT_EQ(f.root->GetChildrenBounds(1), (TRect{10, 20, 160, 90}));
  EXPECT_EQ(f.root->GetControlExtents(), (TRect{10, 20, 160, 90}));
  f.root->Controls(0);
  auto* empty = new rzt::TFillWindow(f.form, 0);
  empty->SetParent(f.root);
  // Without children the minimum stays at its start value of 2147483647. The argument picks where
  // the maximum starts: 0 for 1, -2147483647 for 0. Either way Left is greater than Right, so the
  // result is no usable rectangle.
  EXPECT_EQ(empty->GetChildrenBounds(1), (TRect{2147483647, 2147483647, 0, 0}));
  EXPECT_EQ(empty->GetChildrenBounds(0), (TRect{2147483647, 2147483647, -2147483647, -2147483647}));

  // The list is built before the move, so that Valid being 0 at the end can be put down to
  // MoveChildren.
  RebuildPaintList(f.root);
  f.root->MoveChildren(-5, 7, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  EXPECT_EQ(a->BoundsRect(), (TRect{5, 27, 35, 57}));
  EXPECT_EQ(w->BoundsRect(), (TRect{95, 57, 155, 97}));
  // The control's bounds alone don't prove that its window moved, so Windows is asked too.
  // GetWindowRect answers in screen coordinates; mapping both corners brings them into the root's
  // client area.
  RECT wr;
  GetWindowRect(w->Handle(), &wr);
  MapWindowPoints(nullptr, f.root->Handle(), reinterpret_cast<POINT*>(&wr), 2);
  EXPECT_EQ(wr.left, 95);
  EXPECT_EQ(wr.top, 57);
  EXPECT_EQ(pinned->BoundsRect(), (TRect{250, 150, 290, 190}));  // NoScroll stays
  EXPECT_EQ(f.root->QCanvas()->PaintList()->Valid, 0);
}

class TWheelProbe : public rzt::TFillControl {
 public:
  using rzt::TFillControl::TFillControl;
  int wheel = 0;

 protected:
  // Adding up the deltas makes a double delivery visible as 240. Returning true reports the wheel
  // as handled.
  bool DoMouseWheel(TShiftState, int WheelDelta, TPoint) override {
    wheel += WheelDelta;
    return true;
  }
};

TEST(QuickInput, RouteMouseWheelReachesTheControlUnderThePointer) {
  rzt::TRootFixture f(200, 100);
  auto* c = new TWheelProbe(f.form, Px(0xFF0000));
  c->SetParent(f.root);
  c->SetBounds(50, 20, 40, 40);
  rzt::Pump();
  // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages, hence the conversion.
  // The point (60, 30) lies inside the probe, which covers 50 to 90 by 20 to 60.
  POINT p{60, 30};
  ClientToScreen(f.root->Handle(), &p);
  // The high word of wParam is the wheel delta, here one notch of 120; the low word, for keys and
  // buttons, is empty.
  TMessage m{WM_MOUSEWHEEL, WPARAM(MAKEWPARAM(0, 120)), MAKELPARAM(p.x, p.y), 0};
  EXPECT_TRUE(RouteMouseWheel(f.form, m, false));
  EXPECT_EQ(c->wheel, 120);
  EXPECT_EQ(m.Result, 1);
  // Over nothing but the root itself: the root is the target (not the form), asked by message.
  POINT q{150, 80};
  ClientToScreen(f.root->Handle(), &q);
  TMessage m2{WM_MOUSEWHEEL, WPARAM(MAKEWPARAM(0, 120)), MAKELPARAM(q.x, q.y), 0};
  RouteMouseWheel(f.form, m2, true);
  // The point (150, 80) is outside the probe, so its sum must not grow.
  EXPECT_EQ(c->wheel, 120);
}

// A drop of two files made as the shell makes it (8-bit names).
HGLOBAL MakeDrop(const char* A, const char* B, POINT At) {
  // Both lengths include the terminating zero. For the names used below that is 13 and 9 bytes;
  // the extra byte allocated after them is the second zero that ends the list, already cleared by
  // GMEM_ZEROINIT.
  size_t la = std::strlen(A) + 1, lb = std::strlen(B) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + la + lb + 1);
  auto* df = static_cast<DROPFILES*>(GlobalLock(h));
  // An offset in bytes from the start of the structure, not a pointer: the names follow the header
  // directly.
  df->pFiles = sizeof(DROPFILES);
  df->pt = At;
  df->fWide = FALSE;
  char* names = reinterpret_cast<char*>(df + 1);
  std::memcpy(names, A, la);
  std::memcpy(names + la, B, lb);
  GlobalUnlock(h);
  // Nothing here frees the block. By Win32 convention the window that handles WM_DROPFILES
  // releases it with DragFinish.
  return h;
}

class TDropTarget : public TExtraQuickCustomControl {
 public:
  using TExtraQuickCustomControl::TExtraQuickCustomControl;
  // Copies the names and the point out, so that the test can check them after the event has
  // returned without holding on to L.
  void Dropped(TStringList* L, TPoint P) {
    for (int i = 0; i < L->Count(); ++i) files.push_back(L->Strings(i));
    point = P;
  }
  std::vector<std::u16string> files;
  TPoint point{};
};

TEST(QuickInput, DroppedFilesReachTheEventAsAList) {
  rzt::TRootFixture f(200, 100);
  auto* t = new TDropTarget(f.form);
  t->SetParent(f.form);
  t->SetBounds(0, 0, 100, 50);
  t->SetOnDropFiles(TOnDropFilesEvent(t, &TDropTarget::Dropped));
  rzt::Pump();
  // The window style follows the event: assigning a handler makes the window accept files, and
  // clearing it below takes the style off the live window again.
  EXPECT_TRUE(GetWindowLongW(t->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  SendMessageW(t->Handle(), WM_DROPFILES, WPARAM(MakeDrop("C:\\notes.txt", "D:\\b.txt", POINT{7, 9})), 0);
  ASSERT_EQ(t->files.size(), 2u);
  EXPECT_EQ(t->files[0], u"C:\\notes.txt");
  EXPECT_EQ(t->files[1], u"D:\\b.txt");
  EXPECT_EQ(t->point, (TPoint{7, 9}));
  t->SetOnDropFiles(TOnDropFilesEvent());
  EXPECT_FALSE(GetWindowLongW(t->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

class TPressProbe : public rzt::TFillWindow {
 public:
  using rzt::TFillWindow::TFillWindow;
  std::vector<TPoint> ups;

 protected:
  // Records first, then calls the inherited method, so the base class still does its own work on
  // release.
  void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override {
    ups.push_back(TPoint{X, Y});
    rzt::TFillWindow::MouseUp(B, S, X, Y);
  }
};

TEST(QuickInput, LosingTheCaptureWhilePressedReleasesOutside) {
  rzt::TRootFixture f(200, 100);
  auto* c = new TPressProbe(f.form, Px(0xFF0000));
  c->SetParent(f.form);
  c->SetBounds(0, 0, 50, 50);
  rzt::Pump();
  HWND w = c->Handle();
  // A normal click: one release, at its place.
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // The press alone must take the capture; the second half of the test depends on that.
  EXPECT_EQ(CapturedControl(), c);
  SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
  ASSERT_EQ(c->ups.size(), 1u);
  EXPECT_EQ(c->ups[0], (TPoint{5, 6}));
  // Pressed, then the capture goes away from under it: a release at (-1, -1).
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ReleaseCaptureFrom(c);
  EXPECT_EQ(CapturedControl(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(c->ups.size(), 2u);
  // (-1, -1) lies outside the control, so this release can't be taken for a click on it. The count
  // of 2 also rules out a second release for the same press.
  EXPECT_EQ(c->ups[1], (TPoint{-1, -1}));
  // CaptureTo takes it (once) and records it.
  CaptureTo(c);
  CaptureTo(c);
  EXPECT_EQ(GetCapture(), w);
  EXPECT_EQ(CapturedControl(), c);
  // Releasing on behalf of no control must leave another control's capture alone.
  ReleaseCaptureFrom(nullptr);
  EXPECT_EQ(GetCapture(), w);
  ReleaseCaptureFrom(c);
  EXPECT_EQ(c->ups.size(), 2u);  // not pressed: nothing to release
}

}  // namespace

#include "controls/framework/QuickDispMetrics.h"

namespace {

TEST(QuickMetrics, FormMetricsReachEveryChildAndScaleTheForm) {
  InitDispMetrics();
  ASSERT_NE(MainMetrics, nullptr);
  // MainMetrics is shared, so its values are saved here and restored at the end. The checks in
  // between must stay EXPECTs: a failing ASSERT would return early and leave 144 behind for later
  // tests.
  int32_t oldPPI = MainMetrics->PPI, oldTrue = MainMetrics->TruePPI;
  MainMetrics->SetPPI(144, 144);
  {
    rzt::TRootFixture f(200, 100);
    auto* w = new rzt::TFillWindow(f.form, Px(0));
    w->SetParent(f.root);
    w->SetBounds(10, 10, 40, 20);
    auto* c = new rzt::TFillControl(f.form, Px(0));
    c->SetParent(w);
    c->SetBounds(2, 2, 10, 10);
    EXPECT_EQ(Metrics(c), Metrics(f.root));  // a child takes its parent's metrics on insertion
    ApplyFormMetrics(f.form);
    EXPECT_EQ(Metrics(c), MainMetrics);
    EXPECT_EQ(Metrics(f.root), MainMetrics);
    // The expected values follow a factor of 1.5 (144 against 96): 10 becomes 15, and 40 by 20
    // becomes 60 by 30, so the edges are 75 and 45. In the child, 2 becomes 3 and 10 becomes 15,
    // which ends at 18.
    EXPECT_EQ(w->BoundsRect(), (TRect{15, 15, 75, 45}));
    EXPECT_EQ(c->BoundsRect(), (TRect{3, 3, 18, 18}));
    // Applying metrics must leave locks and alignment balanced; a count left above zero would
    // outlast the call.
    EXPECT_EQ(f.root->QCanvas()->PaintList()->LockCount, 0);
    EXPECT_FALSE(f.form->AlignDisabled());
    // A new child of a quick control takes the metrics of its new parent.
    auto* late = new rzt::TFillControl(f.form, Px(0));
    late->SetParent(w);
    EXPECT_EQ(Metrics(late), MainMetrics);
  }
  // Restored only after the fixture has gone out of scope, so its form isn't still using these
  // metrics when they change.
  MainMetrics->SetPPI(oldPPI, oldTrue);
}

}  // namespace
