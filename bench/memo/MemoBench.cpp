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

#include "controls/memo/QuickMemoModel.h"

namespace {

using namespace rz;

constexpr size_t kTextUnits = size_t{1} << 20;

// No layout: the benchmark measures the model alone.
class NullView : public IQuickMemoView {
 public:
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
  bool GetClipboardText(std::u16string& T) override {
    T = Clipboard;
    return true;
  }
  void SetClipboardText(const std::u16string& T) override { Clipboard = T; }
  uint32_t TickCount() override { return 0; }
  std::u16string Clipboard;
};

const std::u16string& BigText() {
  static const std::u16string text = [] {
    std::mt19937 rng(7);
    std::u16string t;
    t.reserve(kTextUnits);
    size_t line = 0;
    while (t.size() < kTextUnits) {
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
    t.resize(kTextUnits);
    return t;
  }();
  return text;
}

struct Fixture {
  NullView View;
  TQuickMemoModel Memo{View};
  Fixture() {
    View.Model = &Memo;
    Memo.SetOptions({qmWordBreak});
    Memo.SetText(BigText());
  }
};

enum Where { kStart, kMiddle, kEnd };

int32_t PositionOf(Where w, const TQuickMemoModel& m) {
  return w == kStart ? 0 : w == kMiddle ? m.Length() / 2 : m.Length();
}

// The text drifts by one edit per iteration; put it back now and then, outside the timing.
void KeepSize(benchmark::State& state, TQuickMemoModel& m) {
  const int64_t drift = static_cast<int64_t>(m.Length()) - static_cast<int64_t>(kTextUnits);
  if (drift > 4096 || drift < -4096) {
    state.PauseTiming();
    m.SetText(BigText());
    state.ResumeTiming();
  }
}

void BM_Memmove(benchmark::State& state) {
  std::vector<char16_t> buf(kTextUnits + 1);
  std::memcpy(buf.data(), BigText().data(), kTextUnits * sizeof(char16_t));
  for (auto _ : state) {
    std::memmove(buf.data() + 1, buf.data(), kTextUnits * sizeof(char16_t));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextUnits * sizeof(char16_t)));
}

void BM_Type(benchmark::State& state) {
  Fixture f;
  const Where w = static_cast<Where>(state.range(0));
  for (auto _ : state) {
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
  f.View.Clipboard = u"pasted text\r\nover two lines";
  const Where w = static_cast<Where>(state.range(0));
  for (auto _ : state) {
    f.Memo.SetCaret(PositionOf(w, f.Memo));
    f.Memo.PasteFromClipboard();
    KeepSize(state, f.Memo);
  }
}

BENCHMARK(BM_Memmove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Type)->Arg(kStart)->Arg(kMiddle)->Arg(kEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delete)->Arg(kStart)->Arg(kMiddle)->Arg(kEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paste)->Arg(kStart)->Arg(kMiddle)->Arg(kEnd)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each edit's time as a ratio to the memmove anchor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void PrintRatios() const {
    auto anchor = Times.find("BM_Memmove");
    if (anchor == Times.end() || anchor->second <= 0) return;
    std::printf("\nTime per edit as a ratio to one memmove of the text (goal: 4 or less)\n");
    const char* where[] = {"start", "middle", "end"};
    for (const char* op : {"BM_Type", "BM_Delete", "BM_Paste"}) {
      std::printf("  %-10s", op + 3);
      for (int w = 0; w < 3; ++w) {
        auto it = Times.find(std::string(op) + "/" + std::to_string(w));
        if (it != Times.end()) std::printf("  %s %5.2f", where[w], it->second / anchor->second);
      }
      std::printf("\n");
    }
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
