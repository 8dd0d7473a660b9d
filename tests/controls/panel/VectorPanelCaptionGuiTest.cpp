// The vector panel's caption, collapsing, background and form sizer under Wine with real
// messages: clicks on the caption toggle it (or only the arrow does), the collapse runs on a
// hand-driven clock to its end, bars and padding keep below the caption, scaling; pixels of the
// caption strip, the gradient's ends and the parent vector form's alpha; the grip sizing its
// form under real mouse input; pictures for the gallery at 100 % and 200 %.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "classlib/GuiSupport.h"
#include "classlib/Forms.h"
#include "classlib/Messages.h"
#include "classlib/Streaming.h"
#include "classlib/StringList.h"
#include "controls/forms/WPControl.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "controls/panel/CommonQuickControls2.h"
#include "controls/panel/VectorPanelCaption.h"
#include "graphics/QuickFont.h"
#include "graphics/RendererBinding.h"
#include "platform/Strings.h"

namespace rz {
namespace {

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::u16string WinPath(std::string p) {
  for (auto& c : p)
    if (c == '/') c = '\\';
  return Utf8ToUtf16("Z:" + p);
}

// A vector form whose glass state a test can set (its frame colours then answer a translucent
// background).
class TTestForm : public TVectorForm {
 public:
  using TVectorForm::TVectorForm;
  void SetGlass(bool On) { FGlassState = On ? FGlassState | 1 : FGlassState & ~1; }
};

struct Fixture {
  TManualAnimClock Clock;
  TTestForm* form = nullptr;
  TVectorPanel* panel = nullptr;
  explicit Fixture(TQuickScrollBoxOptions Options, int32_t CaptionHeight = 20, std::u16string Text = u"",
                   bool Glass = false) {
    static bool once = [] {
      SetFontFolders({FontFolders().empty() ? u"" : FontFolders().front(),
                      WinPath(std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/")});
      BindRendererFactory(&agg::CreateRenderer);
      return true;
    }();
    (void)once;
    SetAnimClockOverride(&Clock);
    form = new TTestForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetColor(0x00C8B4A0);
    form->SetBounds(40, 40, 240, 200);
    panel = new TVectorPanel(form);
    panel->SetColor(0x00FFFFFF);
    panel->QuickFont()->SetName("P_Normal");
    panel->QuickFont()->SetColor(0x00202020);
    panel->SetBorderStyle(5);
    panel->SetScrollOptions(Options);
    panel->SetCaptionHeight(CaptionHeight);
    panel->SetText(Text);
    panel->SetParent(form);
    panel->SetBounds(20, 20, 160, 120);
    form->ShowNoActivate();
    Pump();
    while (Clock.Count()) Clock.Tick(16);  // the form's own show and focus motion
    if (Glass) {
      // Glass as a compositor would give it (Wine has none), told to the children as a form
      // tells them of a new background.
      form->SetGlass(true);
      form->NotifyControls(CM_PARENTCOLORCHANGED);
    }
  }
  ~Fixture() {
    Free(form);
    Pump();
    SetAnimClockOverride(nullptr);
  }
  void Click(int X, int Y) {
    SendMessageW(panel->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    SendMessageW(panel->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
  }
  // Ticks of 16 ms until the panel leaves the clock; how many it took (at most Limit).
  int RunClock(int Limit = 500) {
    int n = 0;
    while (Clock.Count() && n < Limit) {
      Clock.Tick(16);
      ++n;
    }
    return n;
  }
  // The panel with Margin pixels around it (where its frame is drawn).
  std::unique_ptr<TDIB> Picture(int32_t Margin = 0) {
    auto s = std::make_unique<TDIB>(panel->Width() + 2 * Margin, panel->Height() + 2 * Margin, 32, false);
    s->FillRect(TRect{0, 0, s->Width(), s->Height()}, 0xFF000000u, 256);
    PaintControlTo(panel, *s, Margin, Margin);
    return s;
  }
};

TEST(VectorPanelCaptionGui, TheArrowCollapsesAndExpandsOnTheClock) {
  Fixture f(sbCollapsible);
  const TRect cap = f.panel->CaptionRect();
  ASSERT_EQ(cap, (TRect{-1, -1, 16, 21}));
  f.Click(155, 5);  // the arrow's square at the right edge
  EXPECT_TRUE(f.panel->Collapsed());
  EXPECT_EQ(f.Clock.Count(), 1);
  f.Clock.Tick(150);
  EXPECT_NEAR(f.panel->CollapseAmount(), 0.9, 1e-9);
  // Height 120 - round((120 + 1 - 21) × 0.9); the strip widens towards the full width.
  EXPECT_EQ(f.panel->Height(), 30);
  EXPECT_GT(f.panel->CaptionRect().Right, cap.Right);
  EXPECT_LT(f.RunClock(), 500);
  EXPECT_EQ(f.panel->CollapseAmount(), 1);
  EXPECT_EQ(f.panel->Height(), 20);  // the caption alone
  EXPECT_EQ(f.panel->CaptionRect(), (TRect{-1, -1, 161, 21}));
  // Collapsed without sbCollapseArrowOnly: a click anywhere on the caption expands.
  f.Click(10, 5);
  EXPECT_FALSE(f.panel->Collapsed());
  EXPECT_LT(f.RunClock(), 500);
  EXPECT_EQ(f.panel->CollapseAmount(), 0);
  EXPECT_EQ(f.panel->Height(), 120);
  EXPECT_EQ(f.panel->CaptionRect(), cap);
  // Expanded, a click on the caption away from the arrow does nothing.
  f.Click(10, 5);
  EXPECT_FALSE(f.panel->Collapsed());
  EXPECT_EQ(f.Clock.Count(), 0);
}

TEST(VectorPanelCaptionGui, ArrowOnlyIgnoresTheRestOfTheCaption) {
  Fixture f(sbCollapsible | sbCollapseArrowOnly);
  f.Click(155, 5);
  f.RunClock();
  ASSERT_TRUE(f.panel->Collapsed());
  f.Click(10, 5);
  EXPECT_TRUE(f.panel->Collapsed());
  EXPECT_EQ(f.Clock.Count(), 0);
  f.Click(155, 19);  // the caption's bottom line less LineWidth is still the arrow's square
  EXPECT_FALSE(f.panel->Collapsed());
  f.RunClock();
  EXPECT_EQ(f.panel->Height(), 120);
}

TEST(VectorPanelCaptionGui, WithoutFancyAnimationsTheCollapseJumps) {
  Fixture f(sbCollapsible);
  const int32_t was = FancyAnimations;
  FancyAnimations = 1;
  f.panel->SetCollapsed(true);
  FancyAnimations = was;
  EXPECT_EQ(f.Clock.Count(), 0);
  EXPECT_EQ(f.panel->CollapseAmount(), 1);
  EXPECT_EQ(f.panel->Height(), 20);
  f.panel->SetCollapsed(false);
  f.RunClock();
  EXPECT_EQ(f.panel->Height(), 120);
}

// The children slide by the caption's height over the run and come back; sbCollapseNoMoveChildren
// keeps them.
TEST(VectorPanelCaptionGui, ChildrenSlideWithTheCollapse) {
  for (bool noMove : {false, true}) {
    Fixture f(sbCollapsible | (noMove ? sbCollapseNoMoveChildren : 0));
    auto* child = new TQuickCustomControl(f.form);
    child->SetBounds(10, 40, 50, 30);
    child->SetParent(f.panel);
    Pump();
    f.panel->SetCollapsed(true);
    f.RunClock();
    EXPECT_EQ(child->Top(), noMove ? 40 : 60) << noMove;
    f.panel->SetCollapsed(false);
    f.RunClock();
    EXPECT_EQ(child->Top(), 40) << noMove;
    EXPECT_EQ(f.panel->Height(), 120) << noMove;
  }
}

// A click while the panel folds turns the run round on the clock; it ends where it started.
TEST(VectorPanelCaptionGui, TurningRoundMidWayEndsWhereItStarted) {
  Fixture f(sbCollapsible);
  auto* child = new TQuickCustomControl(f.form);
  child->SetBounds(10, 40, 50, 30);
  child->SetParent(f.panel);
  Pump();
  f.Click(155, 5);
  f.Clock.Tick(150);
  ASSERT_NEAR(f.panel->CollapseAmount(), 0.9, 1e-9);
  f.Click(155, 5);
  EXPECT_FALSE(f.panel->Collapsed());
  EXPECT_EQ(f.Clock.Count(), 1);  // still animating, now back
  f.Clock.Tick(100);
  EXPECT_NEAR(f.panel->CollapseAmount(), 0.09, 1e-9);
  EXPECT_LT(f.RunClock(), 500);
  EXPECT_EQ(f.panel->Height(), 120);
  EXPECT_EQ(child->Top(), 40);
  EXPECT_EQ(f.panel->ExpandedHeight(), 120);
}

TEST(VectorPanelCaptionGui, BarsViewportAndPaddingKeepBelowTheCaption) {
  Fixture f(sbCollapsible | sbAutoPadding, 24);
  f.panel->Padding()->SetBounds(2, 0, 3, 4);
  f.panel->UpdateCaption();
  f.panel->SetVMax(500);
  const int32_t bottom = f.panel->CaptionRect().Bottom;
  ASSERT_EQ(bottom, 25);
  TQuickScrollBoxScroller* v = f.panel->Bar(TCustomVectorPanel::kV);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Top(), bottom);
  TRect view;
  f.panel->GetViewportRect(view);
  EXPECT_EQ(view.Top, bottom);
  // The bar's range is what does not fit below the caption.
  EXPECT_EQ(f.panel->MovableMax(TCustomVectorPanel::kV), 500 - 120);
  EXPECT_EQ(f.panel->Padding()->Top(), bottom);
  EXPECT_EQ(f.panel->Padding()->Left(), 2);
  // A taller caption moves all three.
  f.panel->SetCaptionHeight(30);
  EXPECT_EQ(f.panel->CaptionRect().Bottom, 31);
  EXPECT_EQ(f.panel->Bar(TCustomVectorPanel::kV)->Top(), 31);
  EXPECT_EQ(f.panel->Padding()->Top(), 31);
  auto* child = new TQuickCustomControl(f.form);
  child->SetParent(f.panel);
  child->SetAlign(alTop);
  child->SetHeight(10);
  Pump();
  EXPECT_EQ(child->Top(), 31);
}

TEST(VectorPanelCaptionGui, ScalingTakesTheCaptionAlong) {
  Fixture f(sbCollapsible);
  f.panel->SetTextLeft(5);
  f.panel->SetCollapsed(true);
  f.RunClock();
  ASSERT_EQ(f.panel->Height(), 20);
  TDispMetrics m;
  m.SetPPI(192, 192);
  SetMetrics(f.panel, &m);
  f.panel->ScaleBy(2, 1);
  EXPECT_EQ(f.panel->TextLeft(), 10);
  EXPECT_EQ(f.panel->CaptionHeight(), 40);
  EXPECT_EQ(f.panel->ExpandedHeight(), 240);
  // Thin lines stay 1 pixel at 200 %: the caption is 40 + 2 from (-1, -1), and the collapsed
  // panel its height.
  EXPECT_EQ(f.panel->CaptionRect().Bottom, 41);
  EXPECT_EQ(f.panel->Height(), 40);
  f.panel->SetCollapsed(false);
  f.RunClock();
  EXPECT_EQ(f.panel->Height(), 240);
  SetMetrics(f.panel, nullptr);
}

uint8_t Ch(uint32_t Px, int Shift) { return static_cast<uint8_t>(Px >> Shift); }

TEST(VectorPanelCaptionGui, CaptionStripPixels) {
  Fixture f(sbCollapsible);
  auto pic = f.Picture();
  // White panel: the strip is shaded by CaptionDarken (-23: 0xE9), below it the background.
  EXPECT_EQ(f.panel->CaptionColorValue(), 0xFFE9E9E9u);
  EXPECT_EQ(pic->GetPixel(5, 10), 0xFFE9E9E9u);
  EXPECT_EQ(pic->GetPixel(5, 40), 0xFFFFFFFFu);
  EXPECT_EQ(pic->GetPixel(100, 10), 0xFFFFFFFFu);  // right of the strip
  // The arrow is drawn in the font's colour at the right edge.
  int dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 140; x < 160; ++x) dark += Ch(pic->GetPixel(x, y), 8) < 0xC0;
  EXPECT_GT(dark, 4);
  // With bsNone there is no strip; the caption colour is not painted.
  f.panel->SetBorderStyle(0);
  pic = f.Picture();
  EXPECT_EQ(pic->GetPixel(5, 10), 0xFFFFFFFFu);
}

// The grip's dots are painted in the bottom-right corner, two pixels each per step of scale.
TEST(VectorPanelCaptionGui, SizerGripPixels) {
  Fixture f(sbFormSizer, 0);
  const uint32_t dot = PanelSizerColor(0xFFFFFFFFu);
  for (int32_t ppi : {96, 192}) {
    TDispMetrics m;
    m.SetPPI(ppi, ppi);
    SetMetrics(f.panel, &m);
    auto pic = f.Picture();
    const int32_t unit = ppi / 96;
    for (const TRect& d : PanelSizerDots(160, 120, unit)) {
      EXPECT_EQ(pic->GetPixel(d.Left, d.Top), dot) << ppi;
      EXPECT_EQ(pic->GetPixel(d.Right - 1, d.Bottom - 1), dot) << ppi;
    }
    EXPECT_EQ(pic->GetPixel(159, 119), 0xFFFFFFFFu) << ppi;  // the margin round the dots
    EXPECT_EQ(pic->GetPixel(150 - 8 * unit, 110), 0xFFFFFFFFu) << ppi;
    SetMetrics(f.panel, nullptr);
  }
  f.panel->SetScrollOptions(0);
  auto pic = f.Picture();
  const TRect first = PanelSizerDots(160, 120, 1)[0];
  EXPECT_EQ(pic->GetPixel(first.Left, first.Top), 0xFFFFFFFFu);
}

TEST(VectorPanelCaptionGui, GradientEnds) {
  Fixture f(0, 0);
  f.panel->SetColor(0x00FFFFFF);
  f.panel->SetGradColor(0x00402010);  // blue 0x40, green 0x20, red 0x10
  auto pic = f.Picture();
  auto within1 = [](uint32_t Px, uint32_t Want) {
    for (int s : {0, 8, 16, 24})
      if (std::abs(int(Ch(Px, s)) - int(Ch(Want, s))) > 1) return false;
    return true;
  };
  for (int x : {0, 37, 159}) {
    EXPECT_TRUE(within1(pic->GetPixel(x, 0), 0xFFFFFFFFu)) << std::hex << pic->GetPixel(x, 0);
    EXPECT_TRUE(within1(pic->GetPixel(x, 119), 0xFF102040u)) << std::hex << pic->GetPixel(x, 119);
  }
  const uint32_t mid = pic->GetPixel(80, 60);
  EXPECT_GT(Ch(mid, 0), 0x90);
  EXPECT_LT(Ch(mid, 0), 0xB0);
  // Back to a solid colour.
  f.panel->SetGradColor(0x1FFFFFFF);
  pic = f.Picture();
  EXPECT_EQ(pic->GetPixel(80, 119), 0xFFFFFFFFu);
}

// A glass vector form answers a translucent background (250 + round((focus - 1) × 8) = 242
// while inactive); with sbParentAlpha the panel's pixels take that opacity, with
// sbParentAlphaAlt its own Alpha mixed in; without either it stays opaque.
TEST(VectorPanelCaptionGui, ParentAlphaOpacity) {
  struct Case {
    const char* Name;
    TQuickScrollBoxOptions Options;
    int32_t Alpha;
    uint8_t PixelAlpha;
  } cases[] = {
      {"own opacity", 0, 256, 255},
      {"parent alpha", sbParentAlpha, 256, 241},            // 255 × 242 / 256
      {"parent alpha, alt", sbParentAlphaAlt, 128, 248},  // O = 242 + round(14 × 0.5) = 249
  };
  for (const Case& c : cases) {
    Fixture f(c.Options, 0, u"", true);
    f.panel->SetAlpha(c.Alpha);
    auto pic = f.Picture();
    EXPECT_EQ(Ch(pic->GetPixel(80, 60), 24), c.PixelAlpha) << c.Name;
  }
}

// Disabled with the fade shown, the background runs to the parent's colour on the clock.
TEST(VectorPanelCaptionGui, TheDisabledFadeMixesInTheParentsBackground) {
  Fixture f(0, 0);
  const uint32_t parent = ColorToPixel(f.form->GetBackColor());
  ASSERT_EQ(f.panel->BackColorValue(), 0xFFFFFFFFu);
  f.panel->SetShowDisabled(true);
  f.RunClock();
  EXPECT_EQ(f.panel->BackColorValue(), parent);
  f.panel->SetShowDisabled(false);
  f.RunClock();
  EXPECT_EQ(f.panel->BackColorValue(), 0xFFFFFFFFu);
}

// With AutoSize the panel is as high as its children reach; collapsed it keeps to its caption,
// and it comes back to the children's bottom.
TEST(VectorPanelCaptionGui, AutoSizeFollowsTheChildrenAndCollapses) {
  Fixture f(sbCollapsible);
  auto* child = new TQuickCustomControl(f.form);
  child->SetBounds(10, 30, 50, 60);
  child->SetParent(f.panel);
  f.panel->SetAutoSize(true);
  Pump();
  EXPECT_EQ(f.panel->Height(), 90);
  f.panel->SetCollapsed(true);
  f.RunClock();
  EXPECT_EQ(f.panel->Height(), 20);
  f.panel->SetCollapsed(false);
  f.RunClock();
  EXPECT_EQ(f.panel->Height(), 90);
  EXPECT_EQ(child->Top(), 30);
}

// Folding away a focused panel moves the focus out of it.
TEST(VectorPanelCaptionGui, CollapsingTakesTheFocusAway) {
  Fixture f(sbCollapsible);
  SetForegroundWindow(f.form->Handle());
  f.panel->SetFocus();
  Pump();
  ASSERT_EQ(GetFocus(), f.panel->Handle());
  f.panel->SetCollapsed(true);
  Pump();
  EXPECT_NE(GetFocus(), f.panel->Handle());
}

// A form resource sets the caption's properties; a stored Collapsed is applied after loading.
TEST(VectorPanelCaptionGui, AFormResourceCollapsesAfterLoading) {
  TVectorPanel::StaticClass();
  TForm* form = new TForm(nullptr);
  ReadComponentResText(
      "object F: TForm\n"
      "  object Notes: TVectorPanel\n"
      "    Left = 4\n    Top = 4\n    Width = 160\n    Height = 120\n"
      "    Caption = 'Mix'\n"
      "    CaptionHeight = 20\n"
      "    ScrollOptions = [sbCollapsible, sbFullCaption]\n"
      "    TextLeft = 6\n"
      "    GradColor = clBlack\n"
      "    Collapsed = True\n"
      "  end\n"
      "end\n",
      "panel test", form);
  auto* p = dynamic_cast<TVectorPanel*>(form->FindComponent(u"Notes"));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Collapsed());
  EXPECT_EQ(p->CollapseAmount(), 1);
  EXPECT_EQ(p->Height(), 20);
  EXPECT_EQ(p->ExpandedHeight(), 120);
  EXPECT_EQ(p->TextLeft(), 6);
  EXPECT_EQ(p->GradColor(), 0);
  EXPECT_EQ(p->CaptionRect(), (TRect{-1, -1, 161, 21}));
  Free(form);
}

TEST(VectorPanelCaptionGui, AlphaSwitchesTransparency) {
  Fixture f(0, 0);
  EXPECT_FALSE(f.panel->Transparent());
  f.panel->SetAlpha(128);
  EXPECT_TRUE(f.panel->Transparent());
  f.panel->SetAlpha(256);
  EXPECT_FALSE(f.panel->Transparent());
  // With sbParentAlphaAlt the opacity is in the colours: the panel stays opaque.
  f.panel->SetScrollOptions(sbParentAlphaAlt);
  f.panel->SetAlpha(100);
  EXPECT_FALSE(f.panel->Transparent());
}

// Files dropped on the panel reach OnDropFiles through the platform's drop message.
TEST(VectorPanelCaptionGui, DroppedFilesArrive) {
  Fixture f(0, 0);
  struct TSink : TObject {
    std::vector<std::u16string> Names;
    TPoint At{};
    void Dropped(TStringList* L, TPoint P) {
      for (int i = 0; i < L->Count(); ++i) Names.push_back(L->Strings(i));
      At = P;
    }
  } sink;
  f.panel->SetOnDropFiles(TOnDropFilesEvent(&sink, &TSink::Dropped));
  EXPECT_TRUE(GetWindowLongW(f.panel->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  const char names[] = "C:\\mix.txt\0D:\\take 2.wav\0";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + sizeof names + 1);
  auto* df = static_cast<DROPFILES*>(GlobalLock(h));
  df->pFiles = sizeof(DROPFILES);
  df->pt = POINT{12, 34};
  memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), names, sizeof names);
  GlobalUnlock(h);
  ASSERT_TRUE(PostMessageW(f.panel->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0));
  Pump();
  ASSERT_EQ(sink.Names.size(), 2u);
  EXPECT_EQ(sink.Names[0], u"C:\\mix.txt");
  EXPECT_EQ(sink.Names[1], u"D:\\take 2.wav");
  EXPECT_EQ(sink.At, (TPoint{12, 34}));
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

using rzt::LeftButton;
using rzt::PointerTo;
using rzt::PumpInput;
TRect WindowRectOf(HWND W) {
  RECT r;
  GetWindowRect(W, &r);
  return TRect{r.left, r.top, r.right, r.bottom};
}

// A top-level vector form with a frame (so it can be sized) and a panel filling its client
// area with the sizer grip.
struct SizerFixture {
  TManualAnimClock Clock;
  TVectorForm* form = nullptr;
  TVectorPanel* panel = nullptr;
  explicit SizerFixture(int32_t PPI = 96) {
    SetAnimClockOverride(&Clock);
    form = new TVectorForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetColor(0x00C8B4A0);
    form->SetWindowBorder({4, 4, 4, 4});
    form->SetMinMax({100, 80, 8192, 8192});
    form->SetBounds(200, 150, 260, 200);
    panel = new TVectorPanel(form);
    panel->SetColor(0x00FFFFFF);
    panel->SetScrollOptions(sbFormSizer | sbCollapsible);
    panel->SetCaptionHeight(20);
    panel->SetParent(form);
    panel->SetAlign(alClient);
    if (PPI != 96) {
      Metrics.SetPPI(PPI, PPI);
      SetMetrics(panel, &Metrics);
    }
    form->Show();
    Pump();
    while (Clock.Count()) Clock.Tick(16);
  }
  ~SizerFixture() {
    LeftButton(false);
    Free(form);
    Pump();
    SetAnimClockOverride(nullptr);
  }
  TPoint Screen(int X, int Y) { return panel->ClientToScreen(TPoint{X, Y}); }
  TDispMetrics Metrics;
};

TEST(VectorPanelSizerGui, TheGripSizesTheParentForm) {
  SizerFixture f;
  const TRect before = WindowRectOf(f.form->Handle());
  const int32_t w = f.panel->Width(), h = f.panel->Height();
  ASSERT_EQ(w, 252);  // inside the form's 4-pixel frame
  const TPoint grip = f.Screen(w - 4, h - 4);
  PointerTo(grip.X, grip.Y);
  EXPECT_EQ(f.panel->Cursor(), crSizeNWSE);
  LeftButton(true);
  EXPECT_EQ(f.form->DragMode(), 8);
  PointerTo(grip.X + 20, grip.Y + 10);
  PointerTo(grip.X + 40, grip.Y + 30);
  LeftButton(false);
  EXPECT_EQ(f.form->DragMode(), -2);
  const TRect after = WindowRectOf(f.form->Handle());
  EXPECT_EQ(after.Left, before.Left);
  EXPECT_EQ(after.Top, before.Top);
  EXPECT_EQ(after.Width(), before.Width() + 40);
  EXPECT_EQ(after.Height(), before.Height() + 30);
  EXPECT_EQ(f.panel->Width(), w + 40);  // aligned to the client area, it followed
  // Away from the grip the panel's own cursor is back; over the arrow the toggle cursor shows.
  const TPoint inside = f.Screen(60, 80);
  PointerTo(inside.X, inside.Y);
  EXPECT_EQ(f.panel->Cursor(), crDefault);
  const TPoint arrow = f.Screen(f.panel->Width() - 5, 5);
  PointerTo(arrow.X, arrow.Y);
  EXPECT_EQ(f.panel->Cursor(), 207);
  // A press just outside the grip's reach sizes nothing.
  const TPoint beside = f.Screen(f.panel->Width() - 20, f.panel->Height() - 4);
  PointerTo(beside.X, beside.Y);
  LeftButton(true);
  EXPECT_EQ(f.form->DragMode(), -2);
  LeftButton(false);
}

// The grip's reach follows the true display density: 32 pixels at 200 %.
TEST(VectorPanelSizerGui, TheGripScales) {
  SizerFixture f(192);
  const int32_t w = f.panel->Width(), h = f.panel->Height();
  const TPoint grip = f.Screen(w - 28, h - 28);
  PointerTo(grip.X, grip.Y);
  EXPECT_EQ(f.panel->Cursor(), crSizeNWSE);
  LeftButton(true);
  EXPECT_EQ(f.form->DragMode(), 8);
  PointerTo(grip.X + 30, grip.Y + 20);
  LeftButton(false);
  EXPECT_EQ(f.panel->Width(), w + 30);
  EXPECT_EQ(f.panel->Height(), h + 20);
  SetMetrics(f.panel, nullptr);
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

// Pictures to look at: panels with a caption and arrow (expanded, half-way, collapsed), a full
// caption over a gradient with a frame, and a sizer grip, at 100 % and 200 %.
TEST(VectorPanelGallery, PanelsAt100And200Percent) {
  const auto dir = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(dir);
  for (int scale : {1, 2}) {
    TDispMetrics m;
    m.SetPPI(96 * scale, 96 * scale);
    const int32_t w = 180 * scale, h = 110 * scale, gap = 10 * scale;
    TDIB sheet(4 * w + 5 * gap, h + 2 * gap, 32, false);
    sheet.FillRect(sheet.ClientRect(), 0xFFA0B4C8u, 256);
    struct Look {
      TQuickScrollBoxOptions Options;
      double Amount;  // 0 expanded, 1 collapsed, else half-way on the clock
      bool Gradient;
      TVectorPanelStyle Style;
    } looks[] = {
        {sbCollapsible, 0, false, psSober},
        {sbCollapsible, 0.5, false, psSober},
        {sbCollapsible, 1, false, psSober},
        {sbCollapsible | sbFullCaption | sbFormSizer, 0, true, psSober},
    };
    int i = 0;
    for (const Look& l : looks) {
      Fixture f(l.Options, 0, u"Session notes");
      f.form->SetBounds(40, 40, w + 60, h + 60);
      SetMetrics(f.panel, &m);
      f.panel->QuickFont()->SetHeight(13.0f * scale);
      f.panel->SetStyle(l.Style);
      f.panel->SetBounds(20, 20, w, h);
      if (l.Gradient) f.panel->SetGradColor(0x00D8C8B8);
      f.panel->UpdateCaption();
      if (l.Amount > 0) {
        f.panel->SetCollapsed(true);
        if (l.Amount < 1) f.Clock.Tick(90);  // about half-way
        else f.RunClock();
      }
      auto pic = f.Picture(gap / 2);
      pic->DrawTo(sheet, gap / 2 + i * (w + gap), gap / 2, pic->ClientRect());
      SetMetrics(f.panel, nullptr);
      ++i;
    }
    sheet.SaveToPngFile(dir / ("panel_caption_" + std::to_string(scale * 100) + ".png"));
  }
}

}  // namespace
}  // namespace rz
