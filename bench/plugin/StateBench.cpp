// Saving and loading a notebook of 100 pages of 64 Ki code units each, against copying the
// same number of bytes (memcpy) in the same run. Prints the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "plugin/TestPlug.h"

namespace {

using namespace rz;

// One notebook, built on first use and kept until the process ends, serves every benchmark.
// Loading gives it back its own saved state, so the order of the benchmarks does not change what
// they measure.
TTestPlug* FullNotebook() {
  static TTestPlug* plug = [] {
    auto* p = new TTestPlug(1, nullptr);
    auto* ed = static_cast<TPlainNotebookEditor*>(p->Editor());
    for (int n = 1; n <= kPageCount; ++n) {
      p->HandleParam(0, n, 0x11);
      std::u16string t(65536, u' ');
      // Gives characters from '!' (33) to 'z' (122). On page 1 the first is 33 + 1 = 34 and the
      // second 33 + 14 = 47; adding n shifts the pattern, so neighbouring pages differ.
      for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char16_t>(u'!' + (i * 13 + n) % 90);
      ed->FText = t;
    }
    p->HandleParam(0, 1, 0x11);
    return p;
  }();
  return plug;
}

// Runs a real save, so the memcpy anchor, the sink's size and the load's source all follow the
// actual format. It is costly, so call it outside the timed loops.
std::vector<uint8_t> SavedBytes() {
  TMemoryStateStream s;
  FullNotebook()->SaveLoadState(s, true);
  return s.Data();
}

void BM_Memcpy(benchmark::State& st) {
  std::vector<uint8_t> src = SavedBytes(), dst(src.size());
  for (auto _ : st) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * src.size()));
}

// A host stream with its memory already there, as memcpy's destination is.
class TSinkStream : public IStateStream {
 public:
  explicit TSinkStream(size_t Size) : FData(Size) {}
  uint32_t Read(void*, uint32_t) override { return 0; }
  uint32_t Write(const void* B, uint32_t C) override {
    // FPos never passes the size, so the subtraction cannot wrap. With 10 bytes, FPos at 8 and 4
    // to write, 2 are copied and 2 is returned; a full stream returns 0.
    size_t n = std::min<size_t>(C, FData.size() - FPos);
    std::memcpy(FData.data() + FPos, B, n);
    FPos += n;
    return static_cast<uint32_t>(n);
  }
  void Rewind() { FPos = 0; }
  size_t FPos = 0;
  std::vector<uint8_t> FData;
};

// A host stream over bytes already there, as memcpy's source is (a copy of the bytes per load
// would be the benchmark's work, not the plug-in's).
class TSourceStream : public IStateStream {
 public:
  explicit TSourceStream(const std::vector<uint8_t>& Data) : FData(Data) {}
  uint32_t Read(void* B, uint32_t C) override {
    size_t n = std::min<size_t>(C, FData.size() - FPos);
    std::memcpy(B, FData.data() + FPos, n);
    FPos += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  void Rewind() { FPos = 0; }

 private:
  // Only a reference: the vector must outlive the stream, which is why BM_Load keeps its bytes in
  // a local declared first.
  const std::vector<uint8_t>& FData;
  size_t FPos = 0;
};

void BM_Save(benchmark::State& st) {
  TTestPlug* p = FullNotebook();
  TSinkStream s(SavedBytes().size());
  for (auto _ : st) {
    s.Rewind();
    p->SaveLoadState(s, true);
    benchmark::DoNotOptimize(s.FData.data());
  }
  // Each save starts from a rewound stream, so FPos after the loop is the size of one save.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * s.FPos));
}

void BM_SaveIntoGrowingStream(benchmark::State& st) {
  TTestPlug* p = FullNotebook();
  size_t n = 0;
  for (auto _ : st) {
    // A new stream per iteration puts its allocation and growth into the time, which BM_Save
    // leaves out.
    TMemoryStateStream s;
    p->SaveLoadState(s, true);
    n = s.Data().size();
    benchmark::DoNotOptimize(s.Data().data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n));
}

void BM_Load(benchmark::State& st) {
  TTestPlug* p = FullNotebook();
  std::vector<uint8_t> bytes = SavedBytes();
  TSourceStream s(bytes);
  for (auto _ : st) {
    // Without this, every load after the first would start at the end and read nothing.
    s.Rewind();
    p->SaveLoadState(s, false);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes.size()));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveIntoGrowingStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Collects the time per iteration of every run for the ratio lines.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Times;
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& r : Runs) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Indexing a missing name yields 0, so if the anchor was filtered out, the check below prints no
  // ratios instead of dividing by zero.
  double anchor = reporter.Times["BM_Memcpy"];
  std::printf("\nstate of 100 pages x 64 Ki code units (%zu bytes), anchor memcpy of the same bytes\n",
              SavedBytes().size());
  for (const char* name : {"BM_Save", "BM_SaveIntoGrowingStream", "BM_Load"})
    if (anchor > 0 && reporter.Times.count(name))
      std::printf("  %s / memcpy = %.2f\n", name + 3, reporter.Times[name] / anchor);
  benchmark::Shutdown();
  return 0;
}
