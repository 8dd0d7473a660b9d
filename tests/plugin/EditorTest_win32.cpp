// The notebook's editor form under Wine, made by the notebook as the plug-in makes it: the form
// resource's layout and its rule on resize, the knob length by density, the editing toggle and
// the memo's access and focus, the editing byte of a loaded state, the parameter controls and
// the preview picture of host command 35.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "controls/buttons/MyTransBtn.h"
#include "controls/framework/QuickControls.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/QuickDispMetrics.h"
#include "graphics/QuickFont.h"
#include "plugin/EditorPreview.h"
#include "plugin/PlugApp_win32.h"
#include "plugin/StateStream.h"
#include "plugin/SynthRes.h"
#include "plugin/SynthForm_win32.h"
#include "plugin/TestPlug.h"
#include "tests/plugin/FakeHost.h"

namespace rz {
namespace {

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::unique_ptr<INotebookEditor> MakeForm(TTestPlug& Plug) {
  auto* f = Create<TSynthEditorForm>(nullptr);
  f->SetPlug(&Plug);
  return std::unique_ptr<INotebookEditor>(f);
}

// A state stream in memory.
class TMemStream : public IStateStream {
 public:
  std::vector<uint8_t> Bytes;
  size_t Pos = 0;
  uint32_t Write(const void* Data, uint32_t Count) override {
    const auto* p = static_cast<const uint8_t*>(Data);
    Bytes.insert(Bytes.end(), p, p + Count);
    return Count;
  }
  uint32_t Read(void* Data, uint32_t Count) override {
    const size_t n = std::min<size_t>(Count, Bytes.size() - Pos);
    std::memcpy(Data, Bytes.data() + Pos, n);
    Pos += n;
    return static_cast<uint32_t>(n);
  }
};

struct EditorTest : ::testing::Test {
  test::TFakeHost Host;
  TTestPlug* Plug = nullptr;
  TSynthEditorForm* Form = nullptr;
  HWND HostWnd = nullptr;

  static void SetUpTestSuite() {
    SetFontLibraryMissingHandler([] {});  // never a message box in a test run
    PlugLibraryStartup(nullptr);
    RegisterEditorClasses();
    InitDispMetrics();
    SetNotebookEditorFactory(&MakeForm);
  }
  void SetUp() override {
    Plug = new TTestPlug(1, &Host.Host);
    Form = dynamic_cast<TSynthEditorForm*>(Plug->Editor());
    ASSERT_NE(Form, nullptr);
    ASSERT_TRUE(Form->SelBar && Form->EnableBtn && Form->InfoEdit);
  }
  void TearDown() override {
    if (Plug) Plug->Object()->Table->DestroyPlugin(Plug->Object());
    if (HostWnd) DestroyWindow(HostWnd);
    Pump();
  }
  TPlugPtr Command(int32_t ID, TPlugPtr Index, TPlugPtr Value) {
    return Plug->Object()->Table->HostCommand(Plug->Object(), ID, Index, Value);
  }
  void Show() {
    HostWnd = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                              600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(HostWnd, nullptr);
    Command(pcSetHostWindow, 0, reinterpret_cast<TPlugPtr>(HostWnd));
    Pump();
  }
  static TRect Bounds(TControl* C) { return TRect{C->Left(), C->Top(), C->Left() + C->Width(), C->Top() + C->Height()}; }
};

TEST_F(EditorTest, TheResourceGivesTheControlsTheirValues) {
  TNumBar* s = Form->SelBar;
  EXPECT_EQ(Form->Color(), 0xD5D1CC);
  EXPECT_EQ(s->Min(), 1);
  EXPECT_EQ(s->Max(), 100);
  EXPECT_EQ(s->Position(), 1);
  EXPECT_EQ(s->LineSize(), -1);
  EXPECT_EQ(s->Hint(), u"|^b^aPage index");
  EXPECT_EQ(s->Tag(), 0);
  EXPECT_EQ(Form->EnableBtn->Tag(), -1);
  EXPECT_EQ(Form->EnableBtn->Hint(), u"|Enable editing");
  EXPECT_EQ(Form->EnableBtn->Caption(), u"\uF464");
  EXPECT_EQ(Form->EnableBtn->QVIndex(), 52);
  EXPECT_EQ(Form->EnableBtn->Corners(), CornerSet(BC_Bean_Alt_H));
  EXPECT_TRUE(Form->EnableBtn->Down());
  EXPECT_EQ(Form->InfoEdit->Options(), (TQuickMemoOptions{qmWordBreak, qmAutoYOffset, qmUseTab, qmNoUnfocusOnAccept}));
  EXPECT_EQ(Form->InfoEdit->SelColor(), 0xFF80C0FFu);
  EXPECT_EQ(Form->InfoEdit->QuickFont()->Height(), 13.0f);
  EXPECT_EQ(Form->InfoEdit->Margin().X, 6);
  EXPECT_EQ(Form->InfoEdit->Margin().Y, 4);
  // The model's construction showed page 1 through the seam.
  EXPECT_EQ(Form->InfoEdit->Text(), std::u16string(kWelcomeText));
  EXPECT_EQ(Form->ParamHint(0), u"|^b^aPage index");
  EXPECT_EQ(Form->SelBar->PopupMenu(), SynthRes().WheelMenu);
  EXPECT_EQ(TSynthResModule::PlugOf(Form->SelBar), Plug);
}

TEST_F(EditorTest, ResizingKeepsTheLayoutRule) {
  Show();
  struct Case {
    int W, H;
  };
  // (the resource itself places the toggle at 276, 21 wide; the rule applies from the first resize)
  for (const Case c : {Case{500, 320}, Case{297, 211}, Case{198, 100}, Case{640, 120}}) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
    Form->SetClientSize(c.W, c.H);
    Pump();
    EXPECT_EQ(Bounds(Form->InfoEdit), (TRect{0, 0, c.W, c.H - 19}));
    EXPECT_EQ(Bounds(Form->SelBar), (TRect{0, c.H - 19, c.W - 23, c.H}));
    EXPECT_EQ(Bounds(Form->EnableBtn), (TRect{c.W - 23, c.H - 19, c.W, c.H}));
  }
}

TEST_F(EditorTest, TheKnobLengthFollowsTheDensity) {
  struct Case {
    int PPI, Knob;
  };
  for (const Case c : {Case{96, 29}, Case{120, 36}, Case{144, 43}, Case{192, 58}}) {
    TDispMetrics m;
    m.SetPPI(c.PPI, c.PPI);
    SetMetrics(Form->SelBar, &m);
    int32_t knob = 0;
    Form->SelBarSetKnobWidth(Form->SelBar, knob);
    EXPECT_EQ(knob, c.Knob) << c.PPI << " PPI";
  }
  SetMetrics(Form, MainMetrics);
}

TEST_F(EditorTest, EditingOffTakesFocusAndCaretAwayOnPutsTheCaretAtTheEnd) {
  Show();
  Form->InfoEdit->SetFocus();
  Pump();
  ASSERT_EQ(GetFocus(), Form->InfoEdit->Handle());
  Form->InfoEdit->SetCaret(3);
  ASSERT_TRUE(Form->EnableBtn->SetDownEx(false, true));
  Pump();
  EXPECT_EQ(Form->InfoEdit->AccessMode(), qmViewOnly);
  EXPECT_NE(GetFocus(), Form->InfoEdit->Handle());
  EXPECT_FALSE(Form->InfoEdit->SystemCaretShown());
  EXPECT_FALSE(Form->EditingDown());
  ASSERT_TRUE(Form->EnableBtn->SetDownEx(true, true));
  Pump();
  EXPECT_EQ(Form->InfoEdit->AccessMode(), qmFull);
  EXPECT_EQ(GetFocus(), Form->InfoEdit->Handle());
  EXPECT_EQ(Form->InfoEdit->Model().Caret(), static_cast<int32_t>(Form->InfoEdit->Text().size()));
}

TEST_F(EditorTest, TheEditingByteOfALoadedStateGivesTheAccessItSaved) {
  Show();
  TMemStream off;
  Form->EnableBtn->SetDownEx(false, true);
  Plug->SaveLoadState(off, true);
  Form->EnableBtn->SetDownEx(true, true);
  ASSERT_EQ(Form->InfoEdit->AccessMode(), qmFull);
  Plug->SaveLoadState(off, false);
  EXPECT_FALSE(Form->EditingDown());
  EXPECT_EQ(Form->InfoEdit->AccessMode(), qmViewOnly) << "editing byte 0: view-only";
  // The memo's own Edit item leaves it read-only under a down button; a state saved with
  // editing on gives it full editing back although the button does not move.
  TMemStream on;
  Form->EnableBtn->SetDownEx(true, true);
  Plug->SaveLoadState(on, true);
  Form->InfoEdit->Model().ToggleEdit();
  ASSERT_EQ(Form->InfoEdit->EditMode(), qmReadOnly);
  ASSERT_TRUE(Form->EditingDown());
  Plug->SaveLoadState(on, false);
  EXPECT_EQ(Form->InfoEdit->AccessMode(), qmFull);
  EXPECT_EQ(Form->InfoEdit->EditMode(), qmFull);
}

TEST_F(EditorTest, OnlyATagInsideTheParameterArrayNamesAParameterControl) {
  for (int tag : {1, 7, -1, 1 << 30}) {
    auto* extra = new TNumBar(Form);
    extra->SetTag(tag);
    extra->SetParent(Form);
  }
  Form->FormCreate(Form);
  EXPECT_EQ(Form->ParamControl(0), Form->SelBar);
  for (int i : {1, 7, -1, 1 << 30}) EXPECT_EQ(Form->ParamControl(i), nullptr) << i;
  EXPECT_EQ(Form->ParamHint(7), u"");
}

TEST_F(EditorTest, PreviewOfALargeEditorIntoASmallBufferIsItsTopLeftPart) {
  Show();
  Form->SetClientSize(300, 200);
  Pump();
  std::vector<uint8_t> full(300 * 200 * 3, 0);
  TPlugPreview all{full.data(), 300, 200, 0, 0, 0};
  EXPECT_EQ(Command(pcPreview, 0, reinterpret_cast<TPlugPtr>(&all)), 0);
  ASSERT_EQ(all.Width, 300);
  ASSERT_EQ(all.Height, 200);
  std::vector<uint8_t> small(100 * 80 * 3 + 32, 0xEE);
  TPlugPreview part{small.data(), 100, 80, 0, 0, 0};
  Command(pcPreview, 0, reinterpret_cast<TPlugPtr>(&part));
  ASSERT_EQ(part.Width, 100);
  ASSERT_EQ(part.Height, 80);
  for (size_t i = 100 * 80 * 3; i < small.size(); ++i) ASSERT_EQ(small[i], 0xEE) << "past the buffer at " << i;
  // Row y of the picture is row (height - 1 - y) of each buffer.
  int differ = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100 * 3; ++x)
      differ += small[size_t(79 - y) * 300 + x] != full[size_t(199 - y) * 900 + x];
  EXPECT_EQ(differ, 0);
  // The top-left pixel is the memo's background.
  EXPECT_NE(std::vector<uint8_t>(small.begin(), small.begin() + 300), std::vector<uint8_t>(300, 0));
  // A record that already holds a result is left alone.
  std::vector<uint8_t> again(100 * 80 * 3, 0x11);
  TPlugPreview second{again.data(), 100, 80, 0, 100, 80};
  Command(pcPreview, 0, reinterpret_cast<TPlugPtr>(&second));
  EXPECT_EQ(again, std::vector<uint8_t>(100 * 80 * 3, 0x11));
}

TEST_F(EditorTest, PreviewAtAnOddWidthWritesPackedRowsOnly) {
  Show();
  Form->SetClientSize(297, 211);
  Pump();
  std::vector<uint8_t> buf(297 * 211 * 3 + 256, 0xEE);
  TPlugPreview rec{buf.data(), 297, 211, 0, 0, 0};
  Command(pcPreview, 0, reinterpret_cast<TPlugPtr>(&rec));
  EXPECT_EQ(rec.Width, 297);
  EXPECT_EQ(rec.Height, 211);
  for (size_t i = 297 * 211 * 3; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE) << "past the buffer at " << i;
  // Nothing is drawn when a side of the result is 0.
  std::vector<uint8_t> none(16, 0x22);
  TPlugPreview zero{none.data(), 0, 80, 0, 0, 0};
  Command(pcPreview, 0, reinterpret_cast<TPlugPtr>(&zero));
  EXPECT_EQ(zero.Width, 0);
  EXPECT_EQ(none, std::vector<uint8_t>(16, 0x22));
}


// The editor as the host's preview shows it at 100, 150 and 200 %, for looking at.
TEST(EditorGallery, EditorAt100150And200Percent) {
  SetFontLibraryMissingHandler([] {});
  PlugLibraryStartup(nullptr);
  RegisterEditorClasses();
  InitDispMetrics();
  SetNotebookEditorFactory(&MakeForm);
  const auto dir = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(dir);
  for (int percent : {100, 150, 200}) {
    const int ppi = 96 * percent / 100;
    ApplyPPI(ppi, ppi, ppi, ppi, ppi);
    test::TFakeHost host;
    auto* plug = new TTestPlug(1, &host.Host);
    auto* form = dynamic_cast<TSynthEditorForm*>(plug->Editor());
    ASSERT_NE(form, nullptr);
    HWND wnd = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                               900, 700, nullptr, nullptr, nullptr, nullptr);
    plug->Object()->Table->HostCommand(plug->Object(), pcSetHostWindow, 0, reinterpret_cast<TPlugPtr>(wnd));
    form->SetClientSize(297 * percent / 100, 211 * percent / 100);
    plug->HandleParam(0, 12, 0x11);
    form->SetMemoText(u"Session notes\r\rVerse two: slower, let the pads breathe. Bridge at bar 33 \u2014 try the "
                      u"Rhodes an octave up.\r\rMix: kick too loud under the bass; vocal delay 3/16.");
    Pump();
    // Every font grows with the form (the selector's number and the toggle's glyph too).
    const float fonts[] = {form->InfoEdit->QuickFont()->Height(), form->SelBar->QuickFont()->Height(),
                           form->SelBar->Knob()->QuickFont()->Height(), form->EnableBtn->QuickFont()->Height()};
    static float base[4];
    for (int k = 0; k < 4; ++k) {
      if (percent == 100) base[k] = fonts[k];
      EXPECT_FLOAT_EQ(fonts[k], base[k] * percent / 100) << "font " << k << " at " << percent << " %";
    }
    // The knob of the real selector: floor(29 x scale) long.
    ASSERT_NE(form->SelBar->Knob(), nullptr);
    EXPECT_EQ(form->SelBar->Knob()->Width(), 29 * percent / 100) << percent << " %";
    const int w = form->Width(), h = form->Height();
    std::vector<uint8_t> px(size_t(w) * h * 3);
    TPlugPreview rec{px.data(), w, h, 0, 0, 0};
    plug->Object()->Table->HostCommand(plug->Object(), pcPreview, 0, reinterpret_cast<TPlugPtr>(&rec));
    ASSERT_EQ(rec.Width, w);
    auto pic = TDIB::CreateOnBuffer(px.data() + size_t(h - 1) * 3 * w, w, h, -int64_t{3} * w, 24);
    TDIB out(w, h, 32);
    pic->DrawTo(out, 0, 0, TRect{0, 0, w, h});
    out.SaveToPngFile(dir / ("editor_" + std::to_string(percent) + ".png"));
    plug->Object()->Table->DestroyPlugin(plug->Object());
    DestroyWindow(wnd);
    Pump();
  }
  ApplyPPI(96, 96, 96, 96, 96);
}

// The hint tracker makes the control under the real pointer the mouse control on its clock
// tick; the controls hear of it as they do from the mouse's own moves. When the tick came
// before the move (a loaded machine), the control the pointer had left kept its hover look.
struct TPlainRoot : TQuickCustomControl {
  explicit TPlainRoot(TComponent* Owner) : TQuickCustomControl(Owner) {}
  void Paint() override {}
};
TEST(HintTracker, TheControlThePointerLeftLosesItsHover) {
  TManualAnimClock clock;
  SetAnimClockOverride(&clock);
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 60, 300, 80);
  auto* root = new TPlainRoot(form);
  root->SetParent(form);
  root->SetBounds(0, 0, 300, 80);
  SetPaintRoot(root, true);
  auto* a = new TQuickBtn(form);
  a->SetParent(root);
  a->SetBounds(20, 20, 100, 30);
  auto* b = new TQuickBtn(form);
  b->SetParent(root);
  b->SetBounds(160, 20, 100, 30);
  form->Show();
  Pump();
  IPlugApplication& app = Win32PlugApplication();
  app.TrackHints(true);
  auto pointAt = [&](TControl* C) {
    const TPoint p = C->ClientToScreen(TPoint{10, 10});
    SetCursorPos(p.X, p.Y);
    clock.Tick(16);  // before any mouse message arrives
  };
  pointAt(a);
  EXPECT_TRUE(a->Over());
  pointAt(b);
  EXPECT_FALSE(a->Over()) << "the left button keeps its hover";
  EXPECT_TRUE(b->Over());
  app.TrackHints(false);
  Free(form);
  Pump();
  SetAnimClockOverride(nullptr);
}

}  // namespace
}  // namespace rz
