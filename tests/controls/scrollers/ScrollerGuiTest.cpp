// The numeric bar in a real window under real mouse, wheel and key messages: the page selector's
// wheel, keys and arrows (with auto-repeat), knob drags that never wrap, Position without
// OnChange, painting through the control, and many bars made, shown and freed.
#include <gtest/gtest.h>

#include <windows.h>
#include <windowsx.h>

#include <chrono>
#include <string>

#include "classlib/Forms.h"
#include "classlib/Streaming.h"
#include "controls/framework/CommonQuickControls.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickTimers.h"
#include "controls/scrollers/Numb.h"
#include "graphics/QuickFont.h"
#include "platform/DispMetrics.h"
#include "platform/Strings.h"

using namespace rz;

namespace {

// Empties the thread's message queue and returns without waiting. SendMessageW reaches a window of
// the same thread directly, so this is needed for what arrives by the queue: paints, timer
// messages and anything posted.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Packs client coordinates into 16 bits each. A negative X keeps its sign only if the receiver
// reads the half as signed: -300 travels as 0xFED4, which the drag test relies on.
LPARAM At(int X, int Y) { return MAKELPARAM(X, Y); }

// Pumps until Done or Ms milliseconds have passed; answers Done().
template <class F>
bool PumpUntil(F Done, int Ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Sleeps until input arrives but for 5 ms at most, so the loop neither spins nor sits past its
    // deadline when no message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    Pump();
  }
  return true;
}

// Fonts from the build's artwork; never stop at the missing-library box.
struct Environment : ::testing::Environment {
  void SetUp() override {
    SetFontLibraryMissingHandler([] {});
    std::string dir = "Z:" + std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/";
    for (auto& c : dir)
      if (c == '/') c = '\\';
    // Keeps the first folder already configured and replaces any others with the artwork folder;
    // front() needs that list to be non-empty.
    SetFontFolders({FontFolders().front(), Utf8ToUtf16(dir)});
  }
};
// The initializer does the registering before main runs; the pointer itself is not used again.
// GoogleTest owns the environment and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Environment);

// Receives the bar's two events. The handlers are bound to this object's address, so it has to
// outlive the bar and may be reset only in place.
struct Counter {
  int Changes = 0, Releases = 0;
  void Changed(TObject*) { ++Changes; }
  void Released(TObject*) { ++Releases; }
};

// The page selector as the editor form configures it.
struct SelectorFixture : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 297, 211);
    form->SetColor(14012876);
    bar = new TNumBar(form);
    bar->SetParent(form);
    bar->SetBounds(0, 192, 274, 19);
    bar->SetOptions(nbInteger | nbEndless | nbShowNumber | nbSlideKnob | nbPaint_Arrows | nbPaint_Handle);
    bar->SetMin(1);
    bar->SetMax(100);
    bar->SetMoveMin(1);
    bar->SetMoveMax(100);
    // The sign matters to the wheel: a negative size means one step of that magnitude per full
    // notch, whatever number of wheel lines the system is set to. With 1 and three lines a notch
    // would move by 3.
    bar->SetLineSize(-1);
    bar->SetPageSize(1);
    bar->SetArrowsWidth(17);
    bar->SetBtnStyle(FS_VectorTransparent);
    bar->SetStyle(ssSimpleOpaque);
    bar->SetTabStop(true);
    bar->SetPosition(1);
    bar->OnChange = TNotifyEvent(&count, &Counter::Changed);
    bar->OnRelease = TNotifyEvent(&count, &Counter::Released);
    form->Show();
    Pump();
  }
  // count is a member and so still exists while the form goes down; the pump then clears messages
  // the destruction left in the queue.
  void TearDown() override {
    Free(form);
    Pump();
  }
  HWND Wnd() { return bar->Handle(); }
  // A point of the knob, in the bar's client coordinates.
  POINT KnobCentre() {
    TControl* k = bar->Knob();
    return POINT{k->Left() + k->Width() / 2, k->Top() + k->Height() / 2};
  }
  TForm* form = nullptr;
  TNumBar* bar = nullptr;
  Counter count;
};

TEST_F(SelectorFixture, WheelNotchUpAtPageOneGoesToOneHundredWithOneChange) {
  POINT p{100, 9};
  // WM_MOUSEWHEEL carries screen coordinates, unlike the button and move messages, which take
  // client ones.
  ClientToScreen(Wnd(), &p);
  SendMessageW(Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  Pump();
  // One step up from page 1 asks for 0, which lies below Min, and the endless option turns that
  // into Max.
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(count.Changes, 1);
  EXPECT_EQ(bar->Text(), u"100") << "the knob shows the number";
}

TEST_F(SelectorFixture, FineWheelMessagesTurnOnePagePerNotch) {
  POINT p{100, 9};
  ClientToScreen(Wnd(), &p);
  bar->SetPosition(50);
  // The delta is a signed 16-bit value in the high word, hence the cast. Twelve times -20 is -240;
  // the bar gathers six messages into -120 before it steps, so 50 goes to 51 and then 52.
  for (int i = 0; i < 12; ++i)
    SendMessageW(Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-20)), MAKELPARAM(p.x, p.y));
  Pump();
  EXPECT_EQ(bar->Position(), 52) << "240 units down are two notches";
  EXPECT_EQ(count.Changes, 2);
}

TEST_F(SelectorFixture, PositionNeverNotifies) {
  bar->SetPosition(0);
  EXPECT_EQ(bar->Position(), 100);
  bar->SetPosition(57);
  EXPECT_EQ(bar->Position(), 57);
  EXPECT_EQ(bar->Text(), u"57");
  Pump();
  EXPECT_EQ(count.Changes, 0);
}

TEST_F(SelectorFixture, KeysStepAndRelease) {
  bar->SetFocus();
  Pump();
  ASSERT_TRUE(bar->Focused());
  // Insert goes to the middle of the range: (1 + 100) / 2 is 50.5, and the tie rounds to the even
  // 50. VK_NEXT is Page Down and moves by the page size of 1.
  struct Case {
    WPARAM Key;
    int Start, Want;
  } cases[] = {{VK_INSERT, 7, 50}, {VK_RIGHT, 100, 1}, {VK_LEFT, 1, 100}, {VK_NEXT, 7, 8}, {VK_END, 7, 100},
               {VK_HOME, 7, 1}};
  for (const Case& c : cases) {
    bar->SetPosition(c.Start);
    // Assigning into the member keeps its address, to which the bar's events are bound.
    count = Counter{};
    SendMessageW(Wnd(), WM_KEYDOWN, c.Key, 1);
    SendMessageW(Wnd(), WM_KEYUP, c.Key, 0xC0000001);
    Pump();
    EXPECT_EQ(bar->Position(), c.Want) << c.Key;
    EXPECT_EQ(count.Changes, 1) << c.Key;
    EXPECT_EQ(count.Releases, 1) << c.Key;
  }
}

TEST_F(SelectorFixture, KnobDragNeverWraps) {
  bar->SetPosition(90);
  Pump();
  POINT k = KnobCentre();
  SendMessageW(Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(k.x, k.y));
  // The first move is at the grab point itself and must change nothing; later ones run well past
  // the 274-pixel bar. As nbEndless is on, an unheld overshoot would show up as page 1 and fail
  // the check.
  for (int x = k.x; x < 600; x += 20) {
    SendMessageW(Wnd(), WM_MOUSEMOVE, MK_LBUTTON, At(x, k.y));
    EXPECT_GE(bar->Position(), 90) << "dragging right never lands on page 1";
  }
  EXPECT_EQ(bar->Position(), 100);
  SendMessageW(Wnd(), WM_MOUSEMOVE, MK_LBUTTON, At(-300, k.y));
  EXPECT_EQ(bar->Position(), 1) << "and dragging left stops at page 1";
  SendMessageW(Wnd(), WM_LBUTTONUP, 0, At(-300, k.y));
  Pump();
  EXPECT_EQ(count.Releases, 1);
  // -1 is the mode while no drag is on. Wrapping is back from then on, so a step left from page 1
  // gives 100.
  EXPECT_EQ(bar->Model().DragMode(), -1);
  // After the drag the bar wraps again.
  SendMessageW(Wnd(), WM_KEYDOWN, VK_LEFT, 1);
  EXPECT_EQ(bar->Position(), 100);
}

TEST_F(SelectorFixture, ArrowStepsAtOnceThenRepeats) {
  ASSERT_NE(bar->Arrow2(), nullptr);
  ASSERT_TRUE(bar->Arrow2()->Visible());
  bar->SetPosition(10);
  TControl* a = bar->Arrow2();
  const int x = a->Left() + a->Width() / 2, y = a->Top() + a->Height() / 2;
  SendMessageW(Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  EXPECT_EQ(bar->Position(), 11) << "one step at the press";
  EXPECT_EQ(count.Changes, 1);
  ASSERT_NE(RepeatTimer(), nullptr);
  EXPECT_EQ(RepeatTimer()->Interval(), 240) << "the first repeat waits 240 ms";
  // Reaching 14 takes three repeats: one after 240 ms and two at 30 ms, about 300 ms in all. The
  // 3000 is only an upper limit for a slow machine.
  EXPECT_TRUE(PumpUntil([&] { return bar->Position() >= 14; }, 3000)) << "the repeat follows";
  EXPECT_EQ(RepeatTimer()->Interval(), 30) << "then every 30 ms";
  SendMessageW(Wnd(), WM_LBUTTONUP, 0, At(x, y));
  Pump();
  EXPECT_EQ(bar->RepeatDir(), 0);
  ASSERT_NE(RepeatTimer(), nullptr);
  // The timer object lives on after the release; it is switched off, not destroyed.
  EXPECT_FALSE(RepeatTimer()->Enabled()) << "letting go stops the repeat";
  const int after = bar->Position();
  Pump();
  EXPECT_EQ(bar->Position(), after);
  EXPECT_GE(count.Releases, 1);

  // The first arrow steps down and wraps.
  bar->SetPosition(1);
  TControl* b = bar->Arrow1();
  SendMessageW(Wnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(b->Left() + 3, b->Top() + 3));
  SendMessageW(Wnd(), WM_LBUTTONUP, 0, At(b->Left() + 3, b->Top() + 3));
  Pump();
  EXPECT_EQ(bar->Position(), 100);
}

TEST_F(SelectorFixture, HoverRaisesTheArrowsEffectOnTheClock) {
  TQuickScrollerBtn* a = bar->Arrow2();
  const int x = a->Left() + a->Width() / 2, y = a->Top() + a->Height() / 2;
  SendMessageW(Wnd(), WM_MOUSEMOVE, 0, At(x, y));
  Pump();
  EXPECT_TRUE(a->Over());
  EXPECT_TRUE(PumpUntil([&] { return a->FXLevel() == kFXFull; }, 3000));
  // Leaving the bar lets it fall again.
  SendMessageW(Wnd(), WM_MOUSEMOVE, 0, At(100, 9));
  Pump();
  // The point (100, 9) is still on the bar but off the second arrow, so it is the arrow's own
  // hover state that ends here.
  EXPECT_FALSE(a->Over());
  EXPECT_TRUE(PumpUntil([&] { return a->FXLevel() == 0; }, 3000));
  EXPECT_EQ(count.Changes, 0) << "hovering changes no value";
}

TEST_F(SelectorFixture, SmoothedStepsNotifyOnEveryTickUntilTheyArrive) {
  bar->SetSmoothingTime(200);
  bar->SetPosition(10);
  POINT p{100, 9};
  ClientToScreen(Wnd(), &p);
  SendMessageW(Wnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(p.x, p.y));
  EXPECT_EQ(bar->Position(), 11) << "the target at once";
  EXPECT_TRUE(bar->Model().Smoothing());
  EXPECT_TRUE(PumpUntil([&] { return !bar->Model().Smoothing(); }, 3000));
  EXPECT_EQ(bar->DisplayPosition(), 11);
  // One change comes with the first step, taken at once, and at least one more with the clock. The
  // exact number depends on timing.
  EXPECT_GE(count.Changes, 2) << "one per clock tick";
}

TEST_F(SelectorFixture, SideButtonsPressTheArrows) {
  bar->SetPosition(10);
  // On a horizontal bar X1 presses the first arrow and X2 the second.
  SendMessageW(Wnd(), WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), At(100, 9));
  EXPECT_EQ(bar->Position(), 9);
  EXPECT_TRUE(bar->Arrow1()->Down());
  SendMessageW(Wnd(), WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), At(100, 9));
  EXPECT_FALSE(bar->Arrow1()->Down());
  EXPECT_EQ(bar->RepeatDir(), 0);
  SendMessageW(Wnd(), WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), At(100, 9));
  SendMessageW(Wnd(), WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), At(100, 9));
  Pump();
  EXPECT_EQ(bar->Position(), 10);
  EXPECT_EQ(count.Releases, 2);
}

TEST_F(SelectorFixture, OptionsAlwaysWholeNumbersWithoutSelection) {
  // The bar adjusts the option set it is given: nbInteger is added and nbCanSelect dropped, though
  // the model on its own accepts a selection.
  bar->SetOptions(nbCanSelect | nbEndless);
  EXPECT_TRUE(bar->Options() & nbInteger);
  EXPECT_FALSE(bar->Options() & nbCanSelect);
  bar->SetLineSize(-1);
  EXPECT_EQ(bar->LineSize(), -1);
}

TEST_F(SelectorFixture, PaintsTheNumberOnTheKnob) {
  bar->SetPosition(57);
  TDIB s(bar->Width(), bar->Height(), 32);
  s.FillRect(s.ClientRect(), 0xFF00FF00u, 256);
  PaintControlTo(bar, s, 0, 0);
  // The bar is opaque: no pixel of the green below is left, and the form's colour fills the track.
  int green = 0, dark = 0;
  TControl* k = bar->Knob();
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      uint32_t p = s.GetPixel(x, y);
      green += p == 0xFF00FF00u;
      const int luma = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
      if (luma < 3 * 0x70 && x >= k->Left() && x < k->Left() + k->Width()) ++dark;
    }
  EXPECT_EQ(green, 0);
  EXPECT_GT(dark, 0) << "the number is drawn";
  // Each arrow draws its own chevron at its own place (vector shapes follow the parts' origins).
  for (TControl* a : {static_cast<TControl*>(bar->Arrow1()), static_cast<TControl*>(bar->Arrow2())}) {
    int ink = 0;
    for (int y = a->Top(); y < a->Top() + a->Height(); ++y)
      for (int x = a->Left(); x < a->Left() + a->Width(); ++x) {
        const uint32_t p = s.GetPixel(x, y);
        // The comparison binds last and yields 0 or 1, so ink counts pixels. Its limit of 480 is
        // looser than the knob's 336, which lets paler strokes count too.
        ink += int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF) < 3 * 0xA0;
      }
    EXPECT_GT(ink, 3) << "arrow at " << a->Left();
  }
}

// The page selector painted by the control itself after its form was scaled, beside the
// portable gallery: the same look through the real scaling path.
TEST(ScrollerGallery, PageSelectorControlScaled) {
  const std::string dir = std::string(RZ_SOURCE_DIR) + "/out/gallery/";
  // CreateDirectoryW makes a single level, so the parent comes first. Results are ignored because
  // the folders may be there from an earlier run.
  CreateDirectoryW(reinterpret_cast<const wchar_t*>(Utf8ToUtf16("Z:" + std::string(RZ_SOURCE_DIR) + "/out").c_str()), nullptr);
  CreateDirectoryW(reinterpret_cast<const wchar_t*>(Utf8ToUtf16("Z:" + dir).c_str()), nullptr);
  for (int ppi : {96, 144, 192}) {
    PPIFlags = 1;
    // The form and the knob-width event are given the address of these metrics, so they must last
    // until the form is freed at the end of the pass.
    TDispMetrics m;
    m.SetPPI(ppi, ppi);
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(20, 20, 297, 211);
    form->SetColor(14012876);
    auto* bar = new TNumBar(form);
    // The form's knob width: floor(29 x scale).
    struct KnobWidth {
      TDispMetrics* M;
      // At a scale of 1.5 the width is 43.5 and becomes 43.
      void Set(TObject*, int32_t& W) { W = MetricsFloor(29.0 * M->Scale); }
    } kw{&m};
    bar->OnSetKnobWidth = TSetKnobWidth(&kw, &KnobWidth::Set);
    bar->SetParent(form);
    bar->SetParentColor(true);
    bar->SetBounds(0, 192, 274, 19);
    bar->SetOptions(nbInteger | nbEndless | nbShowNumber | nbSlideKnob | nbPaint_Arrows | nbPaint_Handle);
    bar->SetMin(1);
    bar->SetMax(100);
    bar->SetMoveMin(1);
    bar->SetMoveMax(100);
    bar->SetLineSize(-1);
    bar->SetPageSize(1);
    bar->SetArrowsWidth(17);
    bar->SetBtnStyle(FS_VectorTransparent);
    bar->SetStyle(ssSimpleOpaque);
    bar->QuickFont()->SetName("P_DigitWheel");
    bar->QuickFont()->SetColor(0x282C2D);
    SetMetrics(form, &m);
    form->ChangeScale(ppi, 96);
    bar->SetPosition(57);
    form->Show();
    Pump();
    // Adding 48, half of 96, rounds to the nearest pixel: at 144 this is 39504 / 96, or 411.
    EXPECT_EQ(bar->Width(), (274 * ppi + 48) / 96);
    EXPECT_EQ(bar->Knob()->Width(), MetricsFloor(29.0 * m.Scale));
    // The line part of the arrow is taken out before scaling and added back as it is. With a
    // LineWidth of 2 at 144, 144 x 15 / 96 is 22 and the width 24.
    EXPECT_EQ(bar->ArrowsWidth(), ppi * (17 - m.LineWidth) / 96 + m.LineWidth);
    TDIB s(bar->Width(), bar->Height(), 32);
    s.FillRect(s.ClientRect(), 0xFF00FF00u, 256);
    PaintControlTo(bar, s, 0, 0);
    s.SaveToPngFile(Utf8ToUtf16("Z:" + dir + "numbar_control_" + std::to_string(ppi * 100 / 96) + ".png"));
    Free(form);
    Pump();
    PPIFlags = 0;
  }
}

// The editor form's page selector as its form resource states it.
TEST(ScrollerResource, PageSelectorReadFromAFormResource) {
  RegisterScrollerClasses();
  static const char kText[] =
      "object SelForm: TForm\n"
      "  object SelBar: TNumBar\n"
      "    Left = 0\n"
      "    Top = 192\n"
      "    Width = 274\n"
      "    Height = 19\n"
      "    Min = 1\n"
      "    Max = 100\n"
      "    MoveMin = 1\n"
      "    MoveMax = 100\n"
      "    Position = 1\n"
      "    LineSize = -1\n"
      "    PageSize = 1\n"
      "    MoveSpeed = 1.000000000000000000\n"
      "    Orientation = trHorizontal\n"
      "    Options = [nbInteger, nbEndless, nbShowNumber, nbSlideKnob, nbPaint_Arrows, nbPaint_Handle]\n"
      "    ArrowsWidth = 17\n"
      "    Text = '1'\n"
      "    BtnStyle = FS_VectorTransparent\n"
      "    Style = ssSimpleOpaque\n"
      "  end\n"
      "end\n";
  auto* form = new TForm(nullptr);
  ReadComponentResText(kText, "SelForm", form);
  auto* bar = dynamic_cast<TNumBar*>(form->FindComponent(u"SelBar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Min(), 1);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(bar->MoveMin(), 1);
  EXPECT_EQ(bar->MoveMax(), 100);
  EXPECT_EQ(bar->Position(), 1);
  EXPECT_EQ(bar->LineSize(), -1);
  EXPECT_EQ(bar->PageSize(), 1);
  EXPECT_EQ(bar->ArrowsWidth(), 17);
  EXPECT_EQ(bar->BtnStyle(), FS_VectorTransparent);
  EXPECT_EQ(bar->Style(), ssSimpleOpaque);
  const TNumBarOptions want = nbInteger | nbEndless | nbShowNumber | nbSlideKnob | nbPaint_Arrows | nbPaint_Handle;
  EXPECT_EQ(bar->Options(), want);
  EXPECT_EQ(bar->Text(), u"1");
  ASSERT_NE(bar->Arrow2(), nullptr) << "no nbHideArrows: the arrows exist";
  form->Show();
  Pump();
  EXPECT_TRUE(bar->Arrow2()->Visible());
  // The zero lParam puts the wheel at screen point (0, 0); the message goes straight to the bar,
  // which steps from 1 past the end to 100 all the same.
  SendMessageW(bar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(bar->Position(), 100);
  Free(form);
  Pump();
}

TEST(ScrollerRelativeDrag, RightDragMovesTheBarAlongAndTheLinkedBarAcross) {
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 60, 240, 240);
  auto* h = new TNumBar(form);
  h->SetParent(form);
  h->SetBounds(0, 200, 200, 17);
  auto* v = new TNumBar(form);
  v->SetParent(form);
  v->SetOrientation(trVertical);
  v->SetBounds(200, 0, 17, 200);
  h->SetRange(0, 1000);
  v->SetRange(0, 1000);
  h->SetPosition(500);
  v->SetPosition(500);
  v->SetLinkedScroller(h);
  form->Show();
  Pump();
  POINT start{8, 100};
  ClientToScreen(v->Handle(), &start);
  // The real pointer is moved along with the messages, since the drag ends by putting it back and
  // the test reads it with GetCursorPos.
  SetCursorPos(start.x, start.y);
  SendMessageW(v->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, At(8, 100));
  // The pointer goes 10 down and 5 left: the bar follows along, the linked bar across.
  SetCursorPos(start.x - 5, start.y + 10);
  SendMessageW(v->Handle(), WM_MOUSEMOVE, MK_RBUTTON, At(3, 110));
  // On the vertical bar 10 pixels down add 10 to 500; the 5 pixels left take 5 from the linked
  // bar. That is one unit per pixel at the default speed.
  EXPECT_EQ(v->Position(), 510);
  EXPECT_EQ(h->Position(), 495);
  SendMessageW(v->Handle(), WM_RBUTTONUP, 0, At(3, 110));
  Pump();
  EXPECT_FALSE(RelativeDragging());
  POINT now;
  GetCursorPos(&now);
  EXPECT_EQ(now.x, start.x) << "the pointer goes back where the drag began";
  EXPECT_EQ(now.y, start.y);
  Free(form);
  Pump();
}

TEST(ScrollerSoak, ManyBarsMadeShownPaintedAndFreed) {
  RegisterScrollerClasses();
  EXPECT_NE(FindClass("TNumBar"), nullptr) << "form resources can name the bar";
  auto counts = [] {
    return std::pair<DWORD, DWORD>{GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                                   GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
  };
  std::pair<DWORD, DWORD> before{};
  for (int i = 0; i < 48; ++i) {
    // Counts after eight passes, so caches filled on first use do not look like leaks; the other
    // 40 passes must add nothing.
    if (i == 8) before = counts();  // after the first-use allocations
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(10, 10, 200, 100);
    auto* h = new TNumBar(form);
    h->SetParent(form);
    h->SetBounds(0, 80, 180, 17);
    h->SetOptions(nbInteger);
    h->SetSmoothingTime(200);
    h->SetInertiaTime(500);
    auto* v = new TQuickScroller(form);
    v->SetParent(form);
    v->SetOrientation(trVertical);
    v->SetBounds(180, 0, 17, 80);
    v->SetStyle(TQuickScrollerStyle(i % kScrollerStyleCount));
    h->SetLinkedScroller(v);
    form->Show();
    Pump();
    h->SetPositionEx(60, true, mfSmooth);  // leaves a smoothing subscription to clean up
    TDIB s(200, 100, 32);
    PaintControlTo(form, s, 0, 0);
    // Odd passes free the linked bar first, even ones leave both to the form, so both orders of
    // destruction are covered.
    if (i % 2) Free(v);  // the link is cleared when the linked bar goes first
    Free(form);
    Pump();
  }
  const auto after = counts();
  EXPECT_EQ(after.first, before.first) << "GDI objects";
  EXPECT_EQ(after.second, before.second) << "USER objects";
  // AnimClock may be null, which counts as no subscribers.
  EXPECT_EQ(AnimClock ? AnimClock->SubscriberCount() : 0, 0) << "nothing left on the clock";
}

}  // namespace
