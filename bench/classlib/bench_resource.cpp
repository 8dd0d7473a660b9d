// Form resource reading with its anchors in the same run:
//   a resource of N components (nested, with integer, string, set, sub-object and reference
//   properties) read into a fresh root, for N = 100 and 1000: the 1000 case must cost about ten
//   times the 100 case (goal: under 12x, no quadratic step);
//   against memcpy of the same text (the floor of touching the bytes once).
// Prints the ratios at the end. Never fails.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "classlib/Streaming.h"
#include "classlib/TypInfo.h"

namespace rz {
class TBenchNode : public TComponent {
  RZ_DECLARE_CLASS(TBenchNode)
 public:
  explicit TBenchNode(TComponent* O) : TComponent(O) {}
  ~TBenchNode() override {
    RunDestruction();
    SetParentComponent(nullptr);
    while (!Kids.empty()) Kids.back()->SetParentComponent(nullptr);
  }
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return Parent; }
  void SetParentComponent(TComponent* V) override {
    if (Parent) std::erase(Parent->Kids, this);
    Parent = dynamic_cast<TBenchNode*>(V);
    if (Parent) Parent->Kids.push_back(this);
  }
  void SetLink(TComponent* C) { Link = C; }
  int32_t Width = 0;
  std::u16string Caption;
  uint32_t Options = 0;
  TComponent* Link = nullptr;
  TBenchNode* Parent = nullptr;
  std::vector<TBenchNode*> Kids;
};
RZ_IMPLEMENT_CLASS(TBenchNode, TComponent) {
  B.Prop("Width", [](const TBenchNode* n) { return n->Width; }, [](TBenchNode* n, int32_t v) { n->Width = v; });
  B.Prop("Caption", [](const TBenchNode* n) { return n->Caption; }, [](TBenchNode* n, const std::u16string& v) { n->Caption = v; });
  B.Set("Options", [](const TBenchNode* n) { return n->Options; }, [](TBenchNode* n, uint32_t v) { n->Options = v; }, {"oA", "oB", "oC"});
  B.Component("Link", [](const TBenchNode* n) { return n->Link; }, &TBenchNode::SetLink);
}
}  // namespace rz

namespace {

std::string MakeText(int N) {
  std::string t = "object Root: TBenchNode\n";
  for (int i = 0; i < N; ++i) {
    // Groups of ten: one panel with nine children, each child linked to the previous one.
    bool panel = i % 10 == 0;
    t += panel ? "  object N" : "    object N";
    t += std::to_string(i) + ": TBenchNode\n";
    t += "      Width = " + std::to_string(i * 3) + "\n      Caption = 'Item " + std::to_string(i) + "'\n";
    t += "      Options = [oA, oC]\n";
    if (i > 0) t += "      Link = N" + std::to_string(i - 1) + "\n";
    if (!panel) t += "    end\n";
    if (i % 10 == 9 || i == N - 1) t += "  end\n";
  }
  t += "end\n";
  return t;
}

void BM_ReadResource(benchmark::State& st) {
  std::string text = MakeText(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    auto* root = new rz::TBenchNode(nullptr);
    rz::ReadComponentResText(text, "bench", root);
    benchmark::DoNotOptimize(root->ComponentCount());
    root->Free();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}

void BM_CopyText(benchmark::State& st) {
  std::string text = MakeText(static_cast<int>(st.range(0)));
  std::string copy(text.size(), '\0');
  for (auto _ : st) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_ReadResource)->Arg(100)->Arg(1000);
BENCHMARK(BM_CopyText)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rz::bench::TRatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nratios:\n");
  std::printf("  1000 components vs 100 components: %.2fx (goal under 12x)\n",
              rep.Ratio("BM_ReadResource/1000", "BM_ReadResource/100"));
  std::printf("  reading 1000 components vs memcpy of their text: %.0fx\n",
              rep.Ratio("BM_ReadResource/1000", "BM_CopyText/1000"));
  benchmark::Shutdown();
  return 0;
}
