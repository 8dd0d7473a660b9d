// The button as a control under Wine: real mouse messages through its form's window drive the
// state machine; accelerators, OnGetText, shared glyph strips, drop-downs, High Visibility,
// density changes, the animation clock (a clock driven by hand), surfaces in the steady state
// and a button freed by its own OnClick.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "CountingAlloc.h"
#include "classlib/Forms.h"
#include "classlib/Streaming.h"
#include "controls/buttons/MyTransBtn.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "graphics/QuickFont.h"
#include "platform/Strings.h"

using namespace rz;

namespace {

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Receives the button's events.
struct TSink : TObject {
  int Clicks = 0;
  std::function<void(TObject*)> OnClickDo;
  void Clicked(TObject* Sender) {
    ++Clicks;
    if (OnClickDo) OnClickDo(Sender);
  }
  void GetText(TObject*, int32_t Value, std::u16string& Text) { Text = Value ? u"Editing" : u"Locked"; }
  TPoint PopupAt{-1, -1};
  void Before(TObject*, TPoint& P) {
    PopupAt = P;
    P.X += 5;
  }
};

// A paint root that fills itself with one colour, as an editor form's client would.
struct TBackWindow : TQuickCustomControl {
  explicit TBackWindow(TComponent* Owner) : TQuickCustomControl(Owner) {}
  void Paint() override {
    if (TDIB* s = QCanvas()->DIB) s->FillRect(TRect{0, 0, Width(), Height()}, kBackPixel, 256);
  }
  static constexpr uint32_t kBackPixel = 0xFF30343Au;
};

// A menu that records where and in which state it opened.
struct TRecordingMenu : TPopupMenu {
  explicit TRecordingMenu(TComponent* Owner) : TPopupMenu(Owner) {}
  void Popup(int X, int Y) override {
    ++Opened;
    At = TPoint{X, Y};
    if (auto* b = dynamic_cast<TCustomQuickBtn*>(PopupComponent())) DownWhileOpen = b->Down();
  }
  int Opened = 0;
  TPoint At{};
  bool DownWhileOpen = false;
};

// The fonts of the build's dist folder, as Wine sees it.
void UseBuildFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string p = std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/";
  for (auto& c : p)
    if (c == '/') c = '\\';
  std::vector<std::u16string> folders = FontFolders();
  folders.push_back(Utf8ToUtf16("Z:" + p));
  SetFontFolders(folders);
}

struct BtnFixture : ::testing::Test {
  void SetUp() override {
    UseBuildFonts();
    SetAnimClockOverride(&Clock);
    FancyAnimations = 2;
    HighVisibilityOn = false;
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(60, 60, 300, 200);
    root = new TBackWindow(form);
    root->SetParent(form);
    root->SetBounds(0, 0, 300, 200);
    SetPaintRoot(root, true);
    btn = new TQuickBtn(form);
    btn->SetParent(root);
    btn->SetStyle(FS_Sober);
    btn->SetBounds(20, 20, 100, 30);
    btn->SetCaption(u"Button");
    btn->OnClick = TNotifyEvent(&sink, &TSink::Clicked);
    form->Show();
    Pump();
  }
  void TearDown() override {
    Free(form);
    Pump();
    EXPECT_EQ(Clock.Count(), 0) << "a subscription outlived its button";
    SetAnimClockOverride(nullptr);
  }
  // Real mouse messages to the form's window, in form coordinates of the button's (x, y).
  void Send(UINT Msg, int X, int Y, WPARAM Keys = 0) {
    SendMessageW(root->Handle(), Msg, Keys, MAKELPARAM(X + 20, Y + 20));
  }
  // Script: h hover, o move outside, i move inside, P left press, R left release, r right click.
  void Run(const std::string& Script) {
    for (char c : Script) {
      switch (c) {
        case 'h': Send(WM_MOUSEMOVE, 10, 10); break;
        case 'i': Send(WM_MOUSEMOVE, 12, 12, MK_LBUTTON); break;
        case 'o': Send(WM_MOUSEMOVE, 150, 100, MK_LBUTTON); break;
        case 'P': Send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON); break;
        case 'R': Send(WM_LBUTTONUP, 10, 10); break;
        case 'r':
          Send(WM_RBUTTONDOWN, 10, 10, MK_RBUTTON);
          Send(WM_RBUTTONUP, 10, 10);
          break;
        default: FAIL() << c;
      }
    }
  }
  void RunClock(int Ticks = 100) {
    for (int i = 0; i < Ticks; ++i) Clock.Tick(16);
  }

  TManualAnimClock Clock;
  TSink sink;
  TForm* form = nullptr;
  TBackWindow* root = nullptr;
  TQuickBtn* btn = nullptr;
};

}  // namespace

TEST_F(BtnFixture, NewButtonDefaults) {
  TQuickBtn b(nullptr);
  EXPECT_EQ(b.Width(), 32);
  EXPECT_EQ(b.Height(), 32);
  EXPECT_EQ(b.Options(), 0x840u);
  EXPECT_TRUE(b.StayDown());
  EXPECT_FALSE(b.Down());
  EXPECT_EQ(b.PressState(), 2);
  EXPECT_EQ(b.Style(), FS_Bitmap);
  EXPECT_TRUE(b.PaintFlags() & qcBuffered);
  EXPECT_FALSE(b.ControlStyle() & csDoubleClicks);
}

TEST_F(BtnFixture, MouseMessagesDriveTheStateMachine) {
  struct Case {
    const char* Name;
    TTransBtnOptions Extra;
    TTransBtnOptions2 Options2;
    bool DownBefore;
    const char* Script;
    bool DownAfter;
    int Clicks;
  };
  const Case cases[] = {
      {"toggle click", 0, tbStayDown, false, "hPR", true, 1},
      {"toggle twice (a double click is two presses)", 0, tbStayDown, false, "hPRPR", false, 2},
      {"drag out cancels", 0, tbStayDown, false, "hPoR", false, 0},
      {"drag out and back", 0, tbStayDown, false, "hPoiR", true, 1},
      {"push button", 0, 0, false, "hPR", false, 1},
      {"push with tbOnOver stays down", tbOnOver, 0, false, "hPR", true, 1},
      {"direct click on the press", tbDirectClick, tbStayDown, false, "hPoR", true, 1},
      {"no release on a down button", tbNoRelease, tbStayDown, true, "hPR", true, 0},
      {"no lost focus: moves during the press change nothing", tbNoLostFocus, tbStayDown, false, "hPoR", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    btn->SetOptions(kNewButtonOptions | c.Extra);
    btn->SetOptions2(c.Options2);
    btn->SetDown(c.DownBefore);
    sink.Clicks = 0;
    Run(c.Script);
    EXPECT_EQ(btn->Down(), c.DownAfter);
    EXPECT_EQ(sink.Clicks, c.Clicks);
    EXPECT_EQ(btn->PressState(), 2);
    EXPECT_EQ(CapturedControl(), nullptr);
    Send(WM_MOUSEMOVE, 250, 150);  // leave
  }
}

TEST_F(BtnFixture, ReleaseOnAButtonItsOwnClickDisabled) {
  sink.OnClickDo = [&](TObject*) { btn->SetEnabled(false); };
  Run("hPR");
  EXPECT_EQ(sink.Clicks, 1);
  EXPECT_EQ(btn->PressState(), 2);
  EXPECT_EQ(CapturedControl(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  sink.OnClickDo = nullptr;
  btn->SetEnabled(true);
  const bool down = btn->Down();
  Send(WM_MOUSEMOVE, 250, 150);
  Send(WM_MOUSEMOVE, 10, 10);
  Send(WM_MOUSEMOVE, 250, 150);
  EXPECT_EQ(btn->Down(), down);  // a hover does not toggle it
  EXPECT_EQ(sink.Clicks, 1);
}

TEST_F(BtnFixture, ButtonFreedInItsOwnClick) {
  for (TTransBtnOptions extra : {TTransBtnOptions(0), tbDirectClick}) {
    auto* b = new TQuickBtn(form);
    b->SetParent(root);
    b->SetStyle(FS_Sober);
    b->SetOptions(kNewButtonOptions | extra);
    b->SetFXType(FX_Blend);
    b->SetBounds(20, 20, 100, 30);
    b->BringToFront();
    b->OnClick = TNotifyEvent(&sink, &TSink::Clicked);
    sink.OnClickDo = [](TObject* Sender) { delete static_cast<TQuickBtn*>(Sender); };
    const int before = sink.Clicks;
    Run("hPR");
    EXPECT_EQ(sink.Clicks, before + 1);
    EXPECT_EQ(CapturedControl(), nullptr);
    Run("hPR");  // the form carries on; the old button is gone
    RunClock();
  }
  sink.OnClickDo = nullptr;
}

TEST_F(BtnFixture, AcceleratorAndOnGetText) {
  btn->OnGetText = TOnVectorDigiGetText(&sink, &TSink::GetText);
  EXPECT_EQ(btn->Perform(CM_DIALOGCHAR, 'K', 0), 0);  // AccelKey 255: none
  btn->SetAccelKey('K');
  EXPECT_EQ(btn->Perform(CM_DIALOGCHAR, 'K', 1 << 30), 0);  // a repeat
  EXPECT_EQ(btn->Perform(CM_DIALOGCHAR, 'K', 0), 1);
  EXPECT_TRUE(btn->Down());
  EXPECT_EQ(btn->Value(), 1);
  EXPECT_EQ(btn->Caption(), u"Editing");
  EXPECT_EQ(sink.Clicks, 1);
  btn->SetValue(0, false);
  EXPECT_FALSE(btn->Down());
  EXPECT_EQ(btn->Caption(), u"Locked");
  EXPECT_EQ(sink.Clicks, 1);
  // The caption's "&" letter works as well, and the form hands the character down to it.
  btn->OnGetText = {};  // keeps the caption
  btn->SetCaption(u"&Go");
  EXPECT_EQ(btn->Perform(CM_DIALOGCHAR, 'g', 0), 1);
  EXPECT_TRUE(btn->Down());
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'g', 0), 1);
  EXPECT_FALSE(btn->Down());
  btn->SetEnabled(false);
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'g', 0), 0);
}

TEST_F(BtnFixture, FXOnTheClockLeavesItAtRest) {
  btn->SetFXType(FX_Blend);
  Run("hP");
  EXPECT_TRUE(Clock.Count() > 0);
  RunClock();
  EXPECT_EQ(btn->FXLevel(), 12288);
  EXPECT_EQ(Clock.Count(), 0);
  Run("RPR");
  RunClock();
  EXPECT_EQ(btn->FXLevel(), 0);
  EXPECT_EQ(Clock.Count(), 0);
  // FancyAnimations 0: no clock at all.
  FancyAnimations = 0;
  btn->SetDown(true);
  EXPECT_EQ(btn->FXLevel(), 12288);
  EXPECT_EQ(Clock.Count(), 0);
}

TEST_F(BtnFixture, HighVisibilityKeepsTheLevelUp) {
  HighVisibilityOn = true;
  btn->SetFXType(FX_Color);
  btn->SetHighVisibility(HV_Always);
  RunClock();
  EXPECT_EQ(btn->FXLevel(), 12288);
  Run("h");
  Send(WM_MOUSEMOVE, 250, 150);
  RunClock();
  EXPECT_EQ(btn->FXLevel(), 12288);
  EXPECT_EQ(Clock.Count(), 0);
}

TEST_F(BtnFixture, DropDownOpensBesideTheButton) {
  auto* menu = new TRecordingMenu(form);
  btn->SetPopupMenu(menu);
  btn->SetStyle(FS_GolFlat);
  btn->SetPopupAlign(Popup_Bottom);
  btn->BeforePopup = TBeforePopup(&sink, &TSink::Before);
  Run("r");
  ASSERT_EQ(menu->Opened, 1);
  EXPECT_EQ(sink.PopupAt, (TPoint{0, 30}));
  EXPECT_EQ(menu->At, btn->ClientToScreen(TPoint{5, 30}));
  EXPECT_TRUE(menu->DownWhileOpen);
  EXPECT_FALSE(btn->Down());  // back as it was
  EXPECT_EQ(menu->PopupComponent(), btn);
  // Popup_Normal goes through the context-menu path instead.
  btn->SetPopupAlign(Popup_Normal);
  EXPECT_EQ(btn->GetPopupMenu(), menu);
  btn->SetPopupAlign(Popup_Right);
  EXPECT_EQ(btn->GetPopupMenu(), nullptr);
  Run("r");
  EXPECT_EQ(menu->Opened, 2);
  EXPECT_EQ(sink.PopupAt, (TPoint{100, 0}));
}

TEST_F(BtnFixture, GlyphStripsSharedAndScaled) {
  auto* src = new TQuickBtn(form);
  src->SetParent(form);
  TDIBmp strip(48, 16, 32);
  strip.FillRect(strip.ClientRect(), 0xFF336699u, 256);
  strip.SetQVCount(3);
  src->Glyph()->Assign(&strip);
  src->UpdateGlyphFrames();
  EXPECT_EQ(src->GlyphWidth(), 16);
  EXPECT_EQ(src->Width(), 16);  // FS_Bitmap with tbAutoSize takes the frame's size
  auto* user = new TQuickBtn(form);
  user->SetParent(form);
  user->SetSourceButton(src);
  EXPECT_EQ(user->GlyphIfAny(), src->GlyphIfAny());
  EXPECT_EQ(user->SharedGlyph(), src->GlyphIfAny());
  EXPECT_EQ(user->GlyphWidth(), 16);
  // The source takes a bitmap list's strip and frees its own: the sharer follows, never keeping
  // the freed one.
  TDIBmpList list;
  list.SetGlyph(&strip);
  list.Glyph().SetQVCount(3);
  src->SetBmpList(&list);
  EXPECT_EQ(user->GlyphIfAny(), &list.Glyph());
  TDIB target(16, 16, 32);
  PaintControlTo(user, target, 0, 0);
  src->SetBmpList(nullptr);
  delete src;  // the sharing button lets go of the strip
  EXPECT_EQ(user->GlyphIfAny(), nullptr);
  EXPECT_EQ(user->SourceButton(), nullptr);
  // A bitmap list's strip.
  user->SetBmpList(&list);
  EXPECT_EQ(user->GlyphIfAny(), &list.Glyph());
  EXPECT_EQ(user->GlyphWidth(), 16);
  // A density change scales the spacing and the list's strip.
  TDispMetrics m;
  SetMetrics(user, &m);
  const int32_t spacing = user->Spacing();
  m.SetPPI(192, 192);
  user->ChangeScale(192, 96);
  EXPECT_EQ(user->Spacing(), spacing * 2);
  EXPECT_EQ(list.Glyph().Height(), 32);
  EXPECT_EQ(user->GlyphWidth(), 32);
  user->SetBmpList(nullptr);
  delete user;  // before the metrics and the list go
}

TEST_F(BtnFixture, SteadyHoverAndFXAllocateNoSurface) {
  btn->SetFXType(FX_Blend);
  btn->SetFXWhen(FX_OnOver);
  btn->SetFXBlink(FX_BlinkOnOver);  // keeps the level moving while hovered
  btn->SetOptions(btn->Options() | tbDownArrow | tbOnOver | tbHighlight);
  TDIB target(100, 30, 32);
  Run("h");
  for (int i = 0; i < 30; ++i) {
    Clock.Tick(16);
    PaintControlTo(btn, target, 0, 0);
  }
  const long before = test::SurfaceAllocationCount();
  for (int i = 0; i < 500; ++i) {
    Clock.Tick(16);
    PaintControlTo(btn, target, 0, 0);
  }
  EXPECT_EQ(test::SurfaceAllocationCount() - before, 0);
  EXPECT_GT(Clock.Count(), 0);
  Send(WM_MOUSEMOVE, 250, 150);
  RunClock(200);
  EXPECT_EQ(Clock.Count(), 0);
}

TEST_F(BtnFixture, PaintsWhatThePaintingCodeDraws) {
  btn->SetOptions(btn->Options() | tbTransparent | tbDownArrow);  // the root shows behind the frame's edge
  EXPECT_TRUE(btn->PaintFlags() & qcTransparent);
  btn->SetFXType(FX_Blend);
  btn->SetAllCorners(BC_Rounded_Medium);
  btn->SetDown(true);
  RunClock();
  // At 96 and, through the root's metrics, at 192 pixels per inch.
  TDispMetrics hi;
  hi.SetPPI(192, 192);
  for (TDispMetrics* m : {static_cast<TDispMetrics*>(nullptr), &hi}) {
    if (m) {
      SetMetrics(root, m);
      btn->SetBounds(10, 10, 200, 60);
    }
    const int w = btn->Width(), h = btn->Height();
    SCOPED_TRACE(w);
    TDIB viaControl(w, h, 32), direct(w, h, 32);
    viaControl.FillRect(viaControl.ClientRect(), 0xFF000000u, 256);
    direct.FillRect(direct.ClientRect(), TBackWindow::kBackPixel, 256);  // what shows behind
    PaintControlTo(btn, viaControl, 0, 0);
    TBtnLook look;
    btn->FillLook(look);
    EXPECT_EQ(look.Metrics->PPI, m ? 192 : 96);
    look.DrawGlyph = nullptr;
    PaintButton(direct, look, TRect{0, 0, w, h});
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (viaControl.GetPixel(x, y) != direct.GetPixel(x, y) && differ++ < 4)
          ADD_FAILURE() << x << "," << y << " " << std::hex << viaControl.GetPixel(x, y) << " " << direct.GetPixel(x, y);
      }
    EXPECT_EQ(differ, 0);
  }
  SetMetrics(root, DefaultMetrics);  // before the local metrics go
}

TEST_F(BtnFixture, PreciseHitTestFollowsTheShape) {
  btn->SetAllCorners(BC_Rounded_Full);
  btn->SetPreciseHitTest(true);
  Run("h");
  Send(WM_LBUTTONDOWN, 1, 1, MK_LBUTTON);  // outside the round corner: not the button's
  Send(WM_LBUTTONUP, 1, 1);
  EXPECT_FALSE(btn->Down());
  EXPECT_EQ(sink.Clicks, 0);
  Run("hPR");  // the middle is
  EXPECT_TRUE(btn->Down());
  EXPECT_EQ(sink.Clicks, 1);
}

TEST_F(BtnFixture, ReadFromAFormResource) {
  const char* text = R"(object BtnForm: TForm
  object Toggle: TQuickBtn
    Left = 10
    Top = 40
    Width = 90
    Height = 26
    Caption = 'Edit'
    Style = FS_Sober
    Options = [tbHasDownGlyph, tbOnOver, tbDownArrow]
    Options2 = [tbStayDown, tbKeepStateOnPopup]
    AllCorners = 3
    Spacing = 4
    PopupAlign = Popup_Bottom
    QuickFont.Name = 'P_NormalBold'
    Down = True
  end
  object Plain: TQuickBtn
    Left = 120
    Top = 40
  end
  object Sharer: TQuickBtn
    Left = 160
    Top = 40
    SourceButton = Plain
  end
end
)";
  RegisterButtonClasses();
  EXPECT_NE(FindClass("TQuickBtn"), nullptr);
  auto* f = new TForm(nullptr);
  ReadComponentResText(text, "BtnForm", f);
  auto* t = dynamic_cast<TQuickBtn*>(f->FindComponent(u"Toggle"));
  auto* p = dynamic_cast<TQuickBtn*>(f->FindComponent(u"Plain"));
  ASSERT_TRUE(t && p);
  EXPECT_EQ(t->Style(), FS_Sober);
  EXPECT_EQ(t->Corners(), CornerSet(BC_Rounded_Full));
  EXPECT_EQ(t->Spacing(), 4);
  EXPECT_EQ(t->Caption(), u"Edit");
  EXPECT_TRUE(t->Down());
  EXPECT_EQ(t->Value(), 1);
  EXPECT_EQ(t->FXLevel(), 12288);  // no animation while reading
  // The drop-down set-up of loading: a colour effect on hover, tbOnOver gone.
  EXPECT_EQ(t->FXType(), FX_Color);
  EXPECT_EQ(t->FXWhen(), FX_OnOver);
  EXPECT_EQ(t->Options(), tbHasDownGlyph | tbDownArrow);
  EXPECT_EQ(t->Options2(), tbStayDown | tbKeepStateOnPopup);
  EXPECT_EQ(t->PopupAlign(), Popup_Bottom);
  EXPECT_EQ(t->QuickFont()->Name(), "P_NormalBold");
  // Absent properties keep the constructor's values: Options then read back with tbAutoSize.
  EXPECT_EQ(p->Options(), 0x840u);
  EXPECT_EQ(p->AccelKey(), 255);
  EXPECT_EQ(p->BorderStyleEx(), bsxDouble);
  // A source button named in the resource: the strip is shared once everything is read.
  auto* sh = dynamic_cast<TQuickBtn*>(f->FindComponent(u"Sharer"));
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh->SourceButton(), p);
  ASSERT_NE(sh->GlyphIfAny(), nullptr);
  EXPECT_EQ(sh->SharedGlyph(), p->GlyphIfAny());
  EXPECT_EQ(Clock.Count(), 0);
  Free(f);
}

// Routes the engine's contacts to the fixture's button.
struct TBtnTouchTarget : ITouchTarget {
  TQuickBtn* Btn = nullptr;
  TTouchEngine* Engine = nullptr;
  TComponent* TouchControlAt(TPoint) override { return Btn; }
  TPoint PhysicalToLogical(TComponent*, TPoint P) override { return P; }
  TPoint ScreenToClient(TComponent* C, TPoint P) override { return static_cast<TControl*>(C)->ScreenToClient(P); }
  void DoTouch(TComponent*) override { Btn->DoTouch(*Engine); }
};

TEST_F(BtnFixture, TouchPressesAndReleases) {
  TBtnTouchTarget target;
  TTouchEngine engine(&target);
  target.Btn = btn;
  target.Engine = &engine;
  btn->SetFXType(FX_Color);
  btn->SetFXWhen(FX_OnOver);
  const TPoint at = btn->ClientToScreen(TPoint{10, 10});
  auto touch = [&](uint32_t Flags) {
    TTouchInput in;
    in.X = at.X * 100;
    in.Y = at.Y * 100;
    in.Id = 7;
    in.Flags = Flags | tePrimary | teInRange;
    engine.ProcessInputs(root, &in, 1);
  };
  touch(teDown);
  EXPECT_TRUE(btn->Down());
  EXPECT_TRUE(btn->Over());
  touch(teMove);
  touch(teUp);
  EXPECT_TRUE(btn->Down());
  EXPECT_FALSE(btn->Over());  // a touch release clears the hover
  EXPECT_EQ(sink.Clicks, 1);
  EXPECT_EQ(btn->PressState(), 2);
  RunClock(200);
}

// The long run (RZ_SOAK) looks for slow growth; the short one shows a leak of handles or
// clock subscriptions in well under a second.
constexpr int kSoakButtons = RZ_SOAK ? 20000 : 200;

TEST(BtnSoak, CreatePaintDestroy) {
  TManualAnimClock clock;
  SetAnimClockOverride(&clock);
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 60, 200, 100);
  form->Show();
  Pump();
  TDIB target(60, 24, 32);
  auto one = [&](int i) {
    auto* b = new TQuickBtn(form);
    b->SetParent(form);
    b->SetStyle(uint8_t(i % kFrameStyleCount));
    b->SetFXType(i % 2 ? FX_Blend : FX_HRasterBlend);
    b->SetOptions(b->Options() | tbDownArrow);
    b->SetBounds(4, 4, 60, 24);
    b->SetCaption(u"Soak");
    b->Glyph()->SetSize(32, 16, 32);
    b->Glyph()->SetQVCount(2);
    b->UpdateGlyphFrames();
    b->SetDown(true);
    clock.Tick(16);
    PaintControlTo(b, target, 0, 0);
    b->Invalidate();
    Pump();
    delete b;
  };
  for (int i = 0; i < 20; ++i) one(i);  // pools and caches reach their working set
  const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  for (int i = 0; i < kSoakButtons; ++i) one(i);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user);
  EXPECT_EQ(clock.Count(), 0);
  Free(form);
  SetAnimClockOverride(nullptr);
}
