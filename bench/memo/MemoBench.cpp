// Editing a big text: typing, deleting and pasting at the start, middle and end of a text of
// 1 Mi code units (2 MiB), against the anchor of one memmove of the whole text. Every edit
// copies the text once for undo and moves the tail, so the goal is within 4x of the anchor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "controls/memo/QuickMemoLayout.h"
#include "controls/memo/QuickMemoModel.h"
#include "controls/memo/QuickMemoPaint.h"
#include "graphics/QuickFont.h"
#include "libs/fontcache/QuickFontCache.h"
#include "libs/fontcache/TextLayout.h"

namespace {

using namespace rz;

// The two text generators, the memmove anchor and the resets all use this one length, so each
// ratio compares edits and copies of the same number of code units.
constexpr size_t kTextUnits = size_t{1} << 20;

// No layout: the benchmark measures the model alone.
class NullView : public IQuickMemoView {
 public:
  // Null until a fixture sets it: the model takes its view by reference, so the view has to exist
  // first. UpdateLayout ignores calls that come before then.
  TQuickMemoModel* Model = nullptr;
  TQuickMemoCharPos GetCharPos(int32_t) override { return {}; }
  int32_t CharAtPoint(int32_t, int32_t) override { return 0; }
  int32_t LineHeight() override { return 16; }
  void UpdateLayout() override {
    if (Model) Model->UpdateCaret();
  }
  TRect GetViewportRect() override { return {0, 0, 400, 300}; }
  int32_t HPos() override { return 0; }
  int32_t VPos() override { return 0; }
  bool Focused() override { return true; }
  void Unfocus() override {}
  void SetFocus() override {}
  // The clipboard is the string member below, so a paste reads text the benchmark put there and
  // never touches the system's clipboard.
  bool GetClipboardText(std::u16string& T) override {
    T = Clipboard;
    return true;
  }
  void SetClipboardText(const std::u16string& T) override { Clipboard = T; }
  uint32_t TickCount() override { return 0; }
  std::u16string Clipboard;
};

// Built once, on the first call, and shared by reference afterwards. The seed is fixed and the raw
// generator output is used without a distribution, so every run edits the same text.
const std::u16string& BigText() {
  static const std::u16string text = [] {
    std::mt19937 rng(7);
    std::u16string t;
    t.reserve(kTextUnits);
    size_t line = 0;
    while (t.size() < kTextUnits) {
      // A word adds its length plus one space, at most 10 units, to a line that holds 60 or fewer.
      // Lines therefore end at 61 to 70 units, before the '\r'.
      if (line > 60) {
        t += u'\r';
        line = 0;
        continue;
      }
      size_t w = 1 + rng() % 9;
      for (size_t i = 0; i < w; ++i) t += static_cast<char16_t>(u'a' + rng() % 26);
      t += u' ';
      line += w + 1;
    }
    // The last word can run up to 9 units past the target; cutting it makes the length exact,
    // which KeepSize relies on when it measures drift.
    t.resize(kTextUnits);
    return t;
  }();
  return text;
}

// View is declared before Memo because Memo is constructed from it; members are destroyed in
// reverse, so the view also outlives the model. The back pointer is set before the options and the
// text, so layout requests from those calls reach the model.
struct Fixture {
  NullView View;
  TQuickMemoModel Memo{View};
  Fixture() {
    View.Model = &Memo;
    Memo.SetOptions({qmWordBreak});
    Memo.SetText(BigText());
  }
};

// The values double as the benchmarks' Arg numbers and as indexes into the reporter's "start",
// "middle", "end" table, so the order must stay the same in all three places.
enum Where { kStart, kMiddle, kEnd };

// Worked out from the current length on each call, since every edit changes it: for the untouched
// text the middle is 524288.
int32_t PositionOf(Where w, const TQuickMemoModel& m) {
  return w == kStart ? 0 : w == kMiddle ? m.Length() / 2 : m.Length();
}

// The text drifts by one edit per iteration; put it back now and then, outside the timing.
void KeepSize(benchmark::State& state, TQuickMemoModel& m) {
  // Both sides are made signed first. The length type is unsigned, so after deletions a plain
  // subtraction would wrap to a huge value instead of going negative.
  const int64_t drift = static_cast<int64_t>(m.Length()) - static_cast<int64_t>(kTextUnits);
  // Typing reaches this after 4097 presses, deleting after as many in the other direction. A drift
  // of 4096 is about 0.4 % of the text, too little to shift the ratios.
  if (drift > 4096 || drift < -4096) {
    state.PauseTiming();
    m.SetText(BigText());
    state.ResumeTiming();
  }
}

void BM_Memmove(benchmark::State& state) {
  // One unit longer than the text, so that the whole text can move up by one place without leaving
  // the buffer.
  std::vector<char16_t> buf(kTextUnits + 1);
  std::memcpy(buf.data(), BigText().data(), kTextUnits * sizeof(char16_t));
  for (auto _ : state) {
    // Source and destination overlap in all but one unit, which memmove allows and memcpy does
    // not. This is the move that inserting one unit at the very start needs.
    std::memmove(buf.data() + 1, buf.data(), kTextUnits * sizeof(char16_t));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextUnits * sizeof(char16_t)));
}

void BM_Type(benchmark::State& state) {
  Fixture f;
  const Where w = static_cast<Where>(state.range(0));
  for (auto _ : state) {
    // The caret is placed again for each press, because typing moves it and changes the length
    // that the middle and the end are computed from.
    f.Memo.SetCaret(PositionOf(w, f.Memo));
    f.Memo.KeyPress(u'x');
    KeepSize(state, f.Memo);
  }
}

void BM_Delete(benchmark::State& state) {
  Fixture f;
  const Where w = static_cast<Where>(state.range(0));
  for (auto _ : state) {
    // Backspace at the end, Delete elsewhere, so every press removes a character.
    f.Memo.SetCaret(PositionOf(w, f.Memo));
    uint16_t key = w == kEnd ? vk::Back : vk::Delete;
    f.Memo.KeyDown(key, 0);
    KeepSize(state, f.Memo);
  }
}

void BM_Paste(benchmark::State& state) {
  Fixture f;
  // 27 code units including the line break, so a paste also takes the model through text of more
  // than one line.
  f.View.Clipboard = u"pasted text\r\nover two lines";
  const Where w = static_cast<Where>(state.range(0));
  for (auto _ : state) {
    f.Memo.SetCaret(PositionOf(w, f.Memo));
    f.Memo.PasteFromClipboard();
    KeepSize(state, f.Memo);
  }
}

// --- typing into a word-wrapped page, with the layout

// The font library's text request on Open Sans when it is installed; otherwise its layout code
// over fixed advances, so the benchmark runs everywhere.
class PageLayout : public IQuickMemoTextLayout {
 public:
  PageLayout() {
    fontcache::TQFFontRecord rec;
    rec.Height = 16;
    // A null result selects the fixed-advance path for the object's whole life; a font that was
    // acquired is owned here and released once in the destructor.
    FFont = fontcache::StaticFontCacheEntries().AcquireFont("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf", &rec);
  }
  ~PageLayout() override {
    if (FFont) FFont->Release();
  }
  bool RealFont() const { return FFont != nullptr; }
  // Rect goes in as the box to lay out in and comes back as the box the text took. Positions is
  // the caller's buffer and must have room for every position the layout produces, since nothing
  // here checks its size.
  void Layout(const char16_t* Text, size_t Length, TQuickMemoRect& Rect, uint32_t Flags, float* Positions) override {
    // The font request below is given a pointer without a length, so it needs terminated text;
    // Text is only known to be Length units long. The copy adds the terminator.
    FText.assign(Text, Length);
    if (FFont) {
      fontcache::TQFTextRequest q{};
      q.Left = Rect.Left, q.Top = Rect.Top, q.Right = Rect.Right, q.Bottom = Rect.Bottom;
      q.Text = FText.c_str();
      // Measuring only keeps drawing out of the timing, while the positions are still filled in
      // for the memo's layout.
      q.Options = Flags | fontcache::kFillPositions | fontcache::kMeasureOnly;
      q.YSpacing = 1;
      q.MaxXSpacing = 8;
      q.Positions = Positions;
      FFont->TextRequest(&q);
      Rect = {q.Left, q.Top, q.Right, q.Bottom};
      return;
    }
    fontcache::TLayoutInput in;
    in.Text = FText.data();
    in.Length = Length;
    in.Left = Rect.Left, in.Top = Rect.Top, in.Right = Rect.Right, in.Bottom = Rect.Bottom;
    in.Options = Flags;
    fontcache::LayoutText(FFixed, in, FOut);
    std::memcpy(Positions, FOut.Positions.data(), FOut.Positions.size() * sizeof(float));
    Rect = {FOut.Left, FOut.Top, FOut.Right, FOut.Bottom};
  }

 private:
  struct Fixed : fontcache::TLayoutFont {
    Fixed() { Baseline = 13, LineHeight = 18, CapHeight = 11; }
    int Glyph(uint32_t Cp) const override { return static_cast<int>(Cp); }
    // Widths run from 5 to 9 and depend on the character: 'a' is 97, 97 % 5 is 2, so it is 7 wide,
    // while 'x' (120) is 5. Rows thus break after differing numbers of characters, as with a
    // proportional font.
    double Advance(int G, uint8_t) const override { return 5 + G % 5; }
    double Kerning(int, int, uint8_t) const override { return 0; }
    bool Ink(int, uint8_t, double&, double&, double&, double&) const override { return false; }
  } FFixed;
  fontcache::IQFFont* FFont = nullptr;
  std::u16string FText;
  fontcache::TLayoutResult FOut;
};

// A page of paragraphs of 200 to 3000 code units, so most of it wraps.
const std::u16string& WrappedPage() {
  static const std::u16string text = [] {
    std::mt19937 rng(11);
    std::u16string t;
    t.reserve(kTextUnits);
    size_t para = 200 + rng() % 2800;
    while (t.size() < kTextUnits) {
      size_t w = 1 + rng() % 9;
      for (size_t i = 0; i < w; ++i) t += static_cast<char16_t>(u'a' + rng() % 26);
      // Tested before subtracting, because para is unsigned and would wrap. With 5 units left and
      // a word of 7, 5 < 8 holds, so the word ends the paragraph and a new length is drawn.
      if (para < w + 1) {
        t += u'\r';
        para = 200 + rng() % 2800;
      } else {
        t += u' ';
        para -= w + 1;
      }
    }
    t.resize(kTextUnits);
    return t;
  }();
  return text;
}

class LaidOutView : public NullView {
 public:
  PageLayout Lib;
  TQuickMemoLayout Lay;
  TQuickMemoLayoutParams Params() const {
    TQuickMemoLayoutParams p;
    // With the fixed advances, at least 5 a unit, a row of 760 holds at most 152 units, so even a
    // paragraph of 200 wraps.
    p.Client = {0, 0, 760, 1000};
    p.Flags = QuickMemoLayoutFlags(Model->Options(), 0, Model->EditMode());
    return p;
  }
  TQuickMemoCharPos GetCharPos(int32_t Index) override { return Lay.GetCharPos(Index); }
  // The edit range is handed to the layout so that it can confine its work to what changed. The
  // caret comes last: GetCharPos answers from Lay, which would still describe the old text before
  // LayoutText has run.
  void UpdateLayout() override {
    const TQuickMemoEditRange e = Model->TakeEdit();
    Lay.LayoutText(Lib, Model->Text(), Params(), &e);
    Model->UpdateCaret();
  }
};

struct LaidOutFixture {
  LaidOutView View;
  TQuickMemoModel Memo{View};
  LaidOutFixture() {
    View.Model = &Memo;
    Memo.SetOptions({qmWordBreak});
    Memo.SetText(WrappedPage());
  }
};

// One typed character in the middle of a word in the middle of the page, with its re-layout.
void BM_TypeLaidOut(benchmark::State& state) {
  LaidOutFixture f;
  // The loop below steps over a space or '\r', so the caret lands in front of a letter. Separators
  // in this page always follow a word, so one step is enough.
  int32_t at = f.Memo.Length() / 2;
  while (f.Memo.Text()[static_cast<size_t>(at)] == u' ' || f.Memo.Text()[static_cast<size_t>(at)] == u'\r') ++at;
  f.Memo.SetCaret(at);
  // Setting up the fixture may already have counted full layouts; the difference taken at the end
  // leaves those out.
  const int full = f.View.Lay.FullLayouts;
  for (auto _ : state) {
    // The caret is not reset, so the typed characters pile up into one growing word. Once 4097
    // have been added, backspacing removes just those, which restores both the text and the caret
    // without a SetText.
    f.Memo.KeyPress(u'x');
    if (f.Memo.Length() > static_cast<int32_t>(kTextUnits) + 4096) {
      state.PauseTiming();
      uint16_t key = vk::Back;
      while (f.Memo.Length() > static_cast<int32_t>(kTextUnits)) f.Memo.KeyDown(key = vk::Back, 0);
      state.ResumeTiming();
    }
  }
  state.counters["full_layouts"] = f.View.Lay.FullLayouts - full;
  state.SetLabel(f.View.Lib.RealFont() ? "Open Sans" : "fixed advances");
}

void BM_FullLayout(benchmark::State& state) {
  LaidOutFixture f;
  const TQuickMemoLayoutParams p = f.View.Params();
  // No edit range is passed here, unlike in UpdateLayout, so the layout has nothing to narrow its
  // work to.
  for (auto _ : state) f.View.Lay.LayoutText(f.View.Lib, f.Memo.Text(), p);
}

// --- a full repaint of a memo filling 1920 x 1080 at 200 %

constexpr int kScreenW = 1920, kScreenH = 1080;

// The memo's layout through its font descriptor, as on a window.
class FontView : public NullView, public IQuickMemoTextLayout {
 public:
  TQuickFont Font;
  TQuickMemoLayout Lay;
  bool Ready = false;
  FontView() {
    SetFontFolders({u"/usr/share/fonts/truetype/open-sans/"});
    Font.SetName("OpenSans-Regular.ttf");
    Font.SetHeight(30);  // 15 px at 200 %
    Font.SetColor(0x202020);
    Ready = Font.FontObject() != nullptr;
  }
  // The font works on a rectangle of its own type and updates it in place, so the box is converted
  // on the way in and back on the way out.
  void Layout(const char16_t* Text, size_t Length, TQuickMemoRect& Rect, uint32_t Flags, float* Positions) override {
    TRectD r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
    Font.TextLayout(std::u16string(Text, Length), Positions, r, Flags);
    Rect = {r.Left, r.Top, r.Right, r.Bottom};
  }
  TQuickMemoLayoutParams Params() const {
    TQuickMemoLayoutParams p;
    p.Client = {0, 0, kScreenW, kScreenH};
    // The same margin that BM_FullRepaint sets on the model; change both together, or layout and
    // model disagree about where the text starts.
    p.Margin = {8, 2};
    p.Flags = QuickMemoLayoutFlags(Model->Options(), 0, Model->EditMode());
    p.VScrollerSize = 34;
    return p;
  }
  TQuickMemoCharPos GetCharPos(int32_t Index) override { return Lay.GetCharPos(Index); }
  void UpdateLayout() override {
    const TQuickMemoEditRange e = Model->TakeEdit();
    Lay.LayoutText(*this, Model->Text(), Params(), &e);
    Model->UpdateCaret();
  }
};

void BM_PixelCopy(benchmark::State& state) {
  // 1920 x 1080 pixels of 4 bytes are 8294400 bytes a copy, the anchor that the repaint is divided
  // by.
  std::vector<uint32_t> a(size_t{kScreenW} * kScreenH, 0xFFFFFFFF), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}

void BM_FullRepaint(benchmark::State& state) {
  FontView v;
  if (!v.Ready) {
    state.SkipWithError("Open Sans not installed");
    return;
  }
  TQuickMemoModel memo(v);
  v.Model = &memo;
  memo.SetOptions({qmWordBreak});
  memo.SetMargin({8, 2});
  memo.SetText(WrappedPage());
  memo.SetSelection(2000, 2600);
  memo.SetCaret(2600);
  TDIB surface(kScreenW, kScreenH, 32, false);
  TQuickMemoPaintInput in;
  in.Layout = &v.Lay;
  in.Model = &memo;
  in.Font = &v.Font;
  in.Viewport = {0, 0, kScreenW, kScreenH};
  in.VPos = 20000;  // somewhere inside the page
  in.Flags = QuickMemoLayoutFlags(memo.Options(), 0, memo.EditMode());
  in.LineHeight = v.Font.LinePitch();
  in.CaretWidth = 2;
  in.CaretAlpha = 256;
  in.Focused = true;
  surface.FillRect(in.Viewport, 0xFFFFFFFF, 256);
  PaintQuickMemo(surface, in);  // fills the glyph cache
  // Counts pixels that no longer have the white background, as evidence that the paint timed below
  // really draws something.
  int64_t inked = 0;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) inked += *surface.Pixel32(x, y) != 0xFFFFFFFFu;
  state.counters["inked_pixels"] = static_cast<double>(inked);
  for (auto _ : state) {
    // Part of the timed repaint. Without it each pass would blend its text over the previous one,
    // and the smoothed edges would grow darker.
    surface.FillRect(in.Viewport, 0xFFFFFFFF, 256);  // the panel's background
    PaintQuickMemo(surface, in);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Memmove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixelCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeLaidOut)->Unit(benchmark::kMicrosecond);
// The fixed count becomes part of the reported name, "BM_FullLayout/iterations:5", which
// PrintRatios looks up; changing the 5 here means changing it there.
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_Type)->Arg(kStart)->Arg(kMiddle)->Arg(kEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delete)->Arg(kStart)->Arg(kMiddle)->Arg(kEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paste)->Arg(kStart)->Arg(kMiddle)->Arg(kEnd)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each edit's time as a ratio to the memmove anchor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Failed runs and aggregates such as means are left out, so a ratio is formed from measured
    // iterations only. The benchmarks all report microseconds, so the times divide directly.
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  // Benchmarks that were filtered out or skipped have no entry, and their figures are simply not
  // printed. The repaint ratio comes first because it has its own anchor and does not need the
  // memmove one.
  void PrintRatios() const {
    auto copy = Times.find("BM_PixelCopy"), paint = Times.find("BM_FullRepaint");
    if (copy != Times.end() && paint != Times.end() && copy->second > 0)
      std::printf("\nA full repaint of a memo filling 1920 x 1080 at 200 %% against one copy of its pixels:"
                  " %.2f (goal: 8 or less)\n", paint->second / copy->second);
    auto anchor = Times.find("BM_Memmove");
    if (anchor == Times.end() || anchor->second <= 0) return;
    std::printf("\nTime per edit as a ratio to one memmove of the text (goal: 4 or less)\n");
    const char* where[] = {"start", "middle", "end"};
    for (const char* op : {"BM_Type", "BM_Delete", "BM_Paste"}) {
      // Skips the "BM_" prefix, so "BM_Type" prints as "Type"; the full name with "/0", "/1" or
      // "/2" is the key for the three positions.
      std::printf("  %-10s", op + 3);
      for (int w = 0; w < 3; ++w) {
        auto it = Times.find(std::string(op) + "/" + std::to_string(w));
        if (it != Times.end()) std::printf("  %s %5.2f", where[w], it->second / anchor->second);
      }
      std::printf("\n");
    }
    auto type = Times.find("BM_TypeLaidOut"), full = Times.find("BM_FullLayout/iterations:5");
    if (type != Times.end() && full != Times.end())
      std::printf("\nOne typed character in a word-wrapped page with its re-layout: %.2f (goal: 20 or less);"
                  " a full layout: %.2f\n", type->second / anchor->second, full->second / anchor->second);
  }
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
