// The plug-in editor form and the frame messages of the toolkit's forms in real windows.
#include <gtest/gtest.h>

#include <windowsx.h>

#include "classlib/GuiSupport.h"
#include "controls/forms/GlassForm.h"
#include "controls/forms/WPControl.h"

using namespace rz;
using rzt::Pump;

namespace {

// A windowless child that takes the wheel.
class TWheelProbe : public TGraphicControl {
 public:
  explicit TWheelProbe(TComponent* Owner) : TGraphicControl(Owner) {}
  int wheels = 0;

 protected:
  // Returning true marks the wheel as handled, which keeps it from the form's own OnMouseWheel.
  bool DoMouseWheel(TShiftState, int, TPoint) override {
    ++wheels;
    return true;
  }
};

// A windowed child that answers dialog keys.
class TDialogKeyProbe : public TWinControl {
 public:
  explicit TDialogKeyProbe(TComponent* Owner) : TWinControl(Owner) {}
  std::vector<uintptr_t> keys;
  void WndProc(TMessage& M) override {
    // Each key is recorded even when it is declined. Return is answered with 1, which ends the
    // broadcast; any other key gets 0 and goes on to the next child. The inherited handler is
    // skipped so that it cannot change the answer.
    if (M.Msg == CM_DIALOGKEY) {
      keys.push_back(M.WParam);
      M.Result = M.WParam == VK_RETURN ? 1 : 0;
      return;
    }
    TWinControl::WndProc(M);
  }
};

// Counts the wheel events that reach the form's own handler, as opposed to those a child consumed.
struct WheelCounter {
  int count = 0;
  void OnWheel(TObject*, TShiftState, int, TPoint, bool& Handled) {
    ++count;
    Handled = true;
  }
};

// A plain window procedure with no toolkit object behind it. It leaves the key in a window
// property, where the test can read it through the handle, and answers 1 for 'A' so that the test
// can follow the result back.
LRESULT CALLBACK ForeignProc(HWND W, UINT Msg, WPARAM WP, LPARAM LP) {
  if (Msg == WM_KEYDOWN) {
    SetPropW(W, L"key", reinterpret_cast<HANDLE>(WP));
    return WP == 'A' ? 1 : 0;
  }
  return DefWindowProcW(W, Msg, WP, LP);
}

HWND MakeForeignChild(HWND Parent) {
  // A class name can be registered only once per process, so later calls reuse the first
  // registration.
  static bool reg = false;
  if (!reg) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ForeignProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ForeignChild";
    RegisterClassW(&wc);
    reg = true;
  }
  return CreateWindowExW(0, L"ForeignChild", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, Parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

struct PluginFormFixture : ::testing::Test {
  void SetUp() override {
    host = rzt::MakeHostWindow(500, 400);
    form = Create<TPluginSupportForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    form->SetColor(0x336699);
  }
  void TearDown() override {
    // The form goes before the host: destroying the host first would also destroy the form's
    // window, a child of it, underneath the form object.
    Free(form);
    DestroyWindow(host);
    Pump();
  }
  HWND host = nullptr;
  TPluginSupportForm* form = nullptr;
};

TEST_F(PluginFormFixture, ParentingToAWindowToNothingAndBack) {
  form->SetHostWindow(host);
  Pump();
  HWND w = form->Handle();
  EXPECT_EQ(GetParent(w), host);
  EXPECT_TRUE(IsWindowVisible(w));
  // The host is a bare window handle, not a toolkit control, so Parent stays null although the
  // window has a parent.
  EXPECT_EQ(form->Parent(), nullptr);

  form->SetHostWindow(nullptr);
  Pump();
  EXPECT_EQ(form->ParentWindow(), nullptr);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->Showing());
  // The host has no child window left, so the form was taken out of it and not merely hidden.
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);

  form->SetHostWindow(host);
  Pump();
  // Giving the form a host again shows it without a separate call to Show.
  EXPECT_TRUE(form->Showing());
  // The handle is read again instead of reusing w, so the check does not depend on the earlier
  // window having survived.
  EXPECT_EQ(GetParent(form->Handle()), host);
}

TEST_F(PluginFormFixture, FocusGoesToTheHostWithoutAnActiveControl) {
  form->SetHostWindow(host);
  Pump();
  SetForegroundWindow(host);
  // Puts the focus on the form's window first, so that the host can have it afterwards only
  // through form->SetFocus.
  SetFocus(form->Handle());
  form->SetFocus();
  EXPECT_EQ(GetFocus(), host);

  auto* box = new TDialogKeyProbe(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 50, 20);
  box->SetTabStop(true);
  // Once there is an active control, SetFocus picks it instead of the host.
  form->SetActiveControl(box);
  form->SetFocus();
  EXPECT_EQ(GetFocus(), box->Handle());
}

TEST_F(PluginFormFixture, PaintsItsWholeAreaInItsColour) {
  form->SetHostWindow(host);
  Pump();
  TDIB s(300, 200, 32, false);
  // Cleared to zero so that each sampled pixel, the far corners included, must have been written
  // by PaintFormTo.
  s.FillRect(s.ClientRect(), 0x00000000u, 256);
  form->PaintFormTo(s);
  const uint32_t want = ColorToPixel(0x336699);
  EXPECT_EQ(s.GetPixel(0, 0), want);
  EXPECT_EQ(s.GetPixel(299, 199), want);
  EXPECT_EQ(s.GetPixel(150, 100), want);
  // What the window shows.
  RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(form->Handle());
  COLORREF px = GetPixel(dc, 150, 100);
  ReleaseDC(form->Handle(), dc);
  // COLORREF and the form's colour share one byte order, so no conversion is needed here, unlike
  // for the surface pixels above.
  EXPECT_EQ(px, 0x336699u);
}

TEST_F(PluginFormFixture, WheelGoesToTheControlUnderThePointerAndIsConsumedDuringAForeignCapture) {
  // The host is shown at a fixed place because wheel messages carry screen coordinates, which must
  // fall on the form.
  SetWindowPos(host, HWND_TOP, 40, 40, 500, 400, SWP_SHOWWINDOW);
  form->SetHostWindow(host);
  auto* child = new TWheelProbe(form);
  child->SetParent(form);
  child->SetBounds(10, 10, 100, 50);
  WheelCounter own;
  form->OnMouseWheel = TMouseWheelEvent(&own, &WheelCounter::OnWheel);
  Pump();
  HWND w = form->Handle();
  auto wheelAt = [&](int X, int Y) {
    POINT p{X, Y};
    ClientToScreen(w, &p);
    // The high word holds one wheel notch and the low word says that no key or button is down.
    return SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  };
  wheelAt(30, 30);
  EXPECT_EQ(child->wheels, 1);
  EXPECT_EQ(own.count, 0);
  wheelAt(200, 150);  // nothing below: the form's own handling
  EXPECT_EQ(child->wheels, 1);
  EXPECT_EQ(own.count, 1);

  // Another window holds the mouse: the wheel is swallowed.
  HWND other = rzt::MakeHostWindow(50, 50);
  SetCapture(other);
  // The counts below mean nothing unless the capture was really taken, so the test stops here
  // otherwise.
  ASSERT_EQ(GetCapture(), other);
  wheelAt(30, 30);
  wheelAt(200, 150);
  EXPECT_EQ(child->wheels, 1);
  EXPECT_EQ(own.count, 1);
  ReleaseCapture();
  DestroyWindow(other);
  wheelAt(30, 30);
  EXPECT_EQ(child->wheels, 2);
  // The toolkit's wheel notification takes the same way.
  POINT p{30, 30};
  ClientToScreen(w, &p);
  // The result 1 is the child's handled answer passed back to the sender.
  EXPECT_EQ(form->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y)), 1);
  EXPECT_EQ(child->wheels, 3);
}

TEST_F(PluginFormFixture, KeyNotificationsReachAForeignChildFirst) {
  form->SetHostWindow(host);
  Pump();
  HWND foreign = MakeForeignChild(form->Handle());
  SetFocus(foreign);
  ASSERT_EQ(GetFocus(), foreign);
  // The form hands the notification to the focused window as WM_KEYDOWN and returns that window's
  // answer, so the 1 comes from ForeignProc.
  EXPECT_EQ(form->Perform(CN_KEYDOWN, 'A', 0), 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropW(foreign, L"key")), uintptr_t('A'));
  // Windows expects a window's properties to be removed before the window is destroyed.
  RemovePropW(foreign, L"key");
  DestroyWindow(foreign);
}

TEST_F(PluginFormFixture, DialogKeysAreBroadcastToTheChildren) {
  form->SetHostWindow(host);
  auto* a = new TDialogKeyProbe(form);
  a->SetParent(form);
  auto* b = new TDialogKeyProbe(form);
  b->SetParent(form);
  Pump();
  // The children are asked in the order in which they were added. The first one answers Return
  // with 1, so the second never sees it.
  EXPECT_EQ(form->Perform(CM_DIALOGKEY, VK_RETURN, 0), 1);
  EXPECT_EQ(a->keys, std::vector<uintptr_t>{VK_RETURN});
  EXPECT_TRUE(b->keys.empty());  // the first one took it
  form->Perform(CM_DIALOGKEY, VK_ESCAPE, 0);
  // Escape is declined by the first child, which still records it as its second key, and then
  // reaches the other child.
  EXPECT_EQ(a->keys.size(), 2u);
  EXPECT_EQ(b->keys, std::vector<uintptr_t>{VK_ESCAPE});
}

// --- the frame of a top-level form

struct FrameFixture : ::testing::Test {
  void SetUp() override {
    form = Create<TCustomWPForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 300, 200);
    form->SetColor(0x808080);
  }
  void TearDown() override {
    Free(form);
    Pump();
  }
  TCustomWPForm* form = nullptr;
};

TEST_F(FrameFixture, HitTestAndClientAreaOfA300x200FormWithBorder4) {
  form->SetWindowBorder({4, 4, 4, 4});
  // Set again because a border change grows the form around its client area; this brings the outer
  // size back to 300 x 200.
  form->SetBounds(100, 100, 300, 200);
  form->Show();
  Pump();
  HWND w = form->Handle();
  RECT c;
  GetClientRect(w, &c);
  // 300 - 4 - 4 = 292 wide and 200 - 4 - 4 = 192 high.
  EXPECT_EQ(c.right, 292);
  EXPECT_EQ(c.bottom, 192);
  struct Case {
    int X, Y;
    LRESULT Want;
  };
  // Points are relative to the window's corner. (290, 2) counts as a corner although the right
  // strip starts only at 296, so corners reach further along an edge than the border is wide.
  const Case cases[] = {{2, 2, HTTOPLEFT},  {100, 2, HTTOP},    {290, 2, HTTOPRIGHT}, {2, 100, HTLEFT},
                        {100, 100, HTCLIENT}, {297, 100, HTRIGHT}, {2, 197, HTBOTTOMLEFT}, {100, 197, HTBOTTOM},
                        {297, 197, HTBOTTOMRIGHT}};
  RECT wr;
  GetWindowRect(w, &wr);
  for (const Case& k : cases)
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(wr.left + k.X, wr.top + k.Y)), k.Want) << k.X << "," << k.Y;
  form->SetMinMax({100, 192, 8192, 192});  // height fixed: no top or bottom edge, no corner
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 100, wr.top + 2)), HTCLIENT);
  // The width can still change, so the former corner keeps its horizontal half and answers as the
  // left edge.
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 2, wr.top + 2)), HTLEFT);
}

TEST_F(FrameFixture, TrackingLimitsComeFromMinMaxAndTheBorder) {
  form->SetWindowBorder({4, 4, 4, 4});
  form->SetMinMax({200, 100, 600, 400});
  form->SetCaptionSize({200, 20});
  form->Show();
  Pump();
  MINMAXINFO mm{};
  SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  // The limits describe the client area and the border is added: 200 + 4 + 4 = 208. The minimum
  // height comes from the caption size, not from the 100 in MinMax: 20 + 8 = 28.
  EXPECT_EQ(mm.ptMinTrackSize.x, 208);
  EXPECT_EQ(mm.ptMinTrackSize.y, 28);
  EXPECT_GE(mm.ptMaxTrackSize.x, 608);
  // A proposed sizing rectangle gets the limits and the steps.
  form->SetSizingSnap({1, 16});
  // The message edits this rectangle in place. Its width of 900 is cut to 600 + 8 = 608, and its
  // height of 135 is moved to the nearest step.
  RECT r{100, 100, 1000, 235};
  SendMessageW(form->Handle(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right - r.left, 608);
  EXPECT_EQ(r.bottom - r.top, 140);  // 8 + 127 - 108 = 27 -> 16 steps: 108 + 32
}

TEST_F(FrameFixture, BorderChangesKeepTheClientAreaInPlace) {
  form->Show();
  Pump();
  POINT before{0, 0};
  ClientToScreen(form->Handle(), &before);
  form->SetWindowBorder({8, 30, 0, 0});
  Pump();
  POINT after{0, 0};
  ClientToScreen(form->Handle(), &after);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 200);
  // The outer edges move out by the new border: 100 - 8 = 92 and 100 - 30 = 70.
  EXPECT_EQ(form->Left(), 92);
  EXPECT_EQ(form->Top(), 70);
}

TEST_F(FrameFixture, KeepsPartOfItselfOnTheDesktop) {
  form->Show();
  Pump();
  const TRect desk = TCustomWPForm::DesktopArea();
  form->SetBounds(desk.Left - 5000, 100, 300, 200);
  // The position is corrected so that 32 columns of the 300-pixel form stay on the desktop; at the
  // bottom, 16 rows stay.
  EXPECT_EQ(form->Left(), desk.Left - 300 + 32);
  form->SetBounds(100, desk.Bottom + 5000, 300, 200);
  EXPECT_EQ(form->Top(), desk.Bottom - 16);
  RECT wr;
  // Reads the real window as well, so the corrected position is not only a stored value.
  GetWindowRect(form->Handle(), &wr);
  EXPECT_EQ(wr.top, desk.Bottom - 16);
}

TEST_F(FrameFixture, ScaleChangeKeepsTheCaptionizedSize) {
  form->SetWindowBorder({4, 4, 4, 4});
  form->SetMinMax({200, 100, 8192, 8192});
  form->SetCaptionSize({150, 20});
  // A factor of 2 / 1 doubles the size limits, the caption size and the border alike.
  form->ChangeScale(2, 1);
  EXPECT_EQ(form->MinMax().Left, 400);
  EXPECT_EQ(form->CaptionSize(), (TPoint{300, 40}));
  EXPECT_EQ(form->WindowBorder(), (TRect{8, 8, 8, 8}));
}

TEST_F(FrameFixture, ShowNoActivateLeavesTheActiveWindowAlone) {
  HWND other = rzt::MakeHostWindow(100, 100);
  // Another window is made active first, so that there is an activation the form could wrongly
  // take.
  SetForegroundWindow(other);
  SetActiveWindow(other);
  Pump();
  form->ShowNoActivate();
  Pump();
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(GetActiveWindow(), other);
  form->BringToFront();
  Pump();
  // Raising the form must not activate it either.
  EXPECT_EQ(GetActiveWindow(), other);
  DestroyWindow(other);
}

TEST(GlassForm, AlphaScalesTheWholePicture) {
  auto* f = Create<TBaseGlassForm>(nullptr);
  f->SetBounds(0, 0, 40, 30);
  f->SetColor(0x00FF8040);
  f->ShowNoActivate();
  Pump();
  TDIB s(40, 30, 32, false);
  f->PaintFormTo(s);
  TColor c;
  int32_t a;
  GetFrameColors(f, c, a);
  EXPECT_EQ(a, 256);
  // At full alpha the surface shows the frame colour unchanged, which is the reference for the
  // scaled picture below.
  EXPECT_EQ(s.GetPixel(20, 15), ColorToPixel(c));
  SetGlassAlpha(f, 128);
  EXPECT_EQ(f->GlassAlpha(), 128);
  EXPECT_FLOAT_EQ(f->GlassFactor(), 128.0f / 255.0f);
  // The surface still holds the opaque picture, so an alpha of 128 afterwards shows that painting
  // replaces the old pixels instead of blending over them.
  f->PaintFormTo(s);
  uint32_t px = s.GetPixel(20, 15);
  EXPECT_NEAR(static_cast<int>(px >> 24), 128, 1);
  // The colour shrinks by the same 128 / 255 as the alpha, so the pixel is premultiplied; a red of
  // 255 would become 128.
  EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), static_cast<int>(((ColorToPixel(c) >> 16) & 0xFF) * 128 / 255), 1);
  Free(f);
}

}  // namespace
