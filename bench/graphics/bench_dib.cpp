// Surface kernels against their anchors in the same run: fills against memset, copies against
// memcpy of the same bytes, premultiplied Over against pixman's OVER composite, bilinear
// resampling against pixman's bilinear scaling. Prints time ratios (ours / anchor) at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/DIBInternal.h"
#include "graphics/DIBmp.h"

#ifdef RZ_HAVE_PIXMAN
#include <pixman.h>
#endif

using namespace rz;

namespace {

// Times TDIB fills, copies, blends and resampling in two ways. Separate benchmarks give one time
// each, which main divides by the anchor's time; paired ones run both sides in a single loop and
// publish the quotient as a counter. The local reporter collects both kinds under the benchmark's
// function name, and main looks them up by the same strings, so a renamed benchmark must be
// renamed there too. The pixman comparisons exist only when RZ_HAVE_PIXMAN is defined; otherwise
// main prints n/a for them.
constexpr int W = 512, H = 512;

void Randomise(TDIB& d, uint32_t seed, bool premultiplied) {
  // A fixed seed gives the same picture on every run. BM_AlphaBlend and BM_PixmanOver rely on
  // this: with equal seeds they blend identical pixels.
  std::mt19937 rng(seed);
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) {
      uint32_t a = rng() & 0xFF, v = rng();
      // Scaling by alpha keeps each channel at or below it, as premultiplied pixels require. With
      // a = 128, a channel of 200 becomes 200 * 128 / 255 = 100.
      uint32_t r = (v & 0xFF) * a / 255, g = (v >> 8 & 0xFF) * a / 255, b = (v >> 16 & 0xFF) * a / 255;
      *d.Pixel32(x, y) = premultiplied ? a << 24 | r << 16 | g << 8 | b : v;
    }
}

// Typical control content: mostly clear or opaque pixels with anti-aliased edges.
void UiContent(TDIB& d) {
  d.FillRect(d.ClientRect(), 0);
  for (int i = 0; i < 40; ++i) {
    // The moduli keep each box inside the surface: x is at most 431, so the right edge is at most
    // 501.5, and y is at most 471, so the bottom is at most 501.25. For i = 5, x = 485 % 432 = 53
    // and y = 265.
    int x = (i * 97) % (W - 80), y = (i * 53) % (H - 40);
    // The fractional coordinates put the box edges inside pixels, which produces the partly
    // covered border pixels.
    d.FillRectF(TRectF{x + 0.3f, y + 0.6f, x + 70.5f, y + 30.25f}, 0xFF336699, 200, 2);
  }
}

void BM_FillOpaque(benchmark::State& s) {
  TDIB d(W, H, 32);
  for (auto _ : s) {
    d.FillRect(d.ClientRect(), 0xFF204060, 256);
    // Makes the compiler treat the pixels as read by someone, so it cannot drop or merge the
    // writes of successive iterations.
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * W * H * 4);
}
// FillRect against memset of the same pixels of the same buffer, alternately in one loop and in
// alternating order: both see the same cache state and the same load on a shared machine, so the
// ratio holds still where two separate benchmarks drift apart by more than the goal's margin.
void FillVsMemset(benchmark::State& s, int32_t BW, int32_t BH, TRect R) {
  TDIB d(BW, BH, 32);
  d.FillRect(d.ClientRect(), 0);
  const size_t rowBytes = size_t(R.Right - R.Left) * 4;
  auto memsetRect = [&] {
    // A single memset is right only when the rectangle covers complete rows with no padding
    // between them. Otherwise it would overwrite pixels beside the rectangle, so the other branch
    // sets each row separately.
    if (int64_t(rowBytes) == d.WidthBytes() && R.Left == 0) {
      std::memset(d.Pixel32(0, R.Top), 0x5A, rowBytes * size_t(R.Bottom - R.Top));
    } else {
      for (int32_t y = R.Top; y < R.Bottom; ++y) std::memset(d.Pixel32(R.Left, y), 0x5A, rowBytes);
    }
  };
  double fill = 0, set = 0;
  bool fillFirst = true;
  for (auto _ : s) {
    for (int k = 0; k < 2; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      // Chooses the side for this half of the iteration. With fillFirst true, k = 0 fills and k =
      // 1 runs memset; with it false the order is reversed. Either way both sides run exactly once
      // per iteration.
      if ((k == 0) == fillFirst) {
        d.FillRect(R, 0xFF204060, 256);
        benchmark::ClobberMemory();
        // The clock is read after the clobber, so the writes cannot be moved past the end of the
        // measured interval.
        fill += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      } else {
        memsetRect();
        benchmark::ClobberMemory();
        set += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      }
    }
    fillFirst = !fillFirst;
  }
  // A plain counter is reported as it stands, not divided by time or iterations. ReportRuns finds
  // it by this exact name.
  s.counters["x_memset"] = set > 0 ? fill / set : 0;
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(rowBytes) * (R.Bottom - R.Top));
}
// The whole 512 x 512 surface (one run), a 1920 x 1080 one (beyond the second-level cache), and
// a rectangle inside a wider surface (row by row).
void BM_FillOpaqueVsMemset(benchmark::State& s) { FillVsMemset(s, W, H, TRect{0, 0, W, H}); }
void BM_FillOpaqueVsMemsetLarge(benchmark::State& s) { FillVsMemset(s, 1920, 1080, TRect{0, 0, 1920, 1080}); }
// The rectangle is 800 x 600 pixels, so a row takes 3200 bytes out of at least 7680 and memsetRect
// goes through its row loop.
void BM_FillOpaqueVsMemsetInner(benchmark::State& s) { FillVsMemset(s, 1920, 1080, TRect{301, 100, 1101, 700}); }

void BM_FillTranslucent(benchmark::State& s) {
  TDIB d(W, H, 32);
  d.FillRect(d.ClientRect(), 0xFF808080);
  for (auto _ : s) {
    // The surface is not reset between iterations, so each pass blends over the result of the one
    // before.
    d.FillRect(d.ClientRect(), 0xFF204060, 100);
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * W * H * 4);
}
void BM_Memset(benchmark::State& s) {
  std::vector<uint8_t> b(size_t(W) * H * 4);
  for (auto _ : s) {
    std::memset(b.data(), 0x5A, b.size());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * W * H * 4);
}
void BM_DrawTo(benchmark::State& s) {
  TDIB a(W, H, 32), b(W, H, 32);
  Randomise(a, 1, true);
  for (auto _ : s) {
    a.DrawTo(b, 0, 0, a.ClientRect());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * W * H * 4);
}
void BM_Memcpy(benchmark::State& s) {
  // Both vectors are written when constructed, so the first touch of their memory falls outside
  // the timed loop.
  std::vector<uint8_t> a(size_t(W) * H * 4, 1), b(size_t(W) * H * 4);
  for (auto _ : s) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * W * H * 4);
}

template <bool Ui>
void BM_AlphaBlend(benchmark::State& s) {
  TDIB a(W, H, 32), b(W, H, 32);
  if (Ui)
    UiContent(a);
  else
    Randomise(a, 2, true);
  // The destination is random in both variants; Ui changes only the source. BM_PixmanOver prepares
  // its surfaces with the same calls and seeds.
  Randomise(b, 3, true);
  for (auto _ : s) {
    a.DrawAlphaBlend(b, 0, 0, a.ClientRect(), 256);
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * W * H);
}

// The same with the SSE2 kernels only, as on a processor without AVX2.
void BM_ResampleBilinearSse2(benchmark::State& s);

void BM_ResampleBilinear(benchmark::State& s) {
  TDIB a(W, H, 32);
  Randomise(a, 4, true);
  const int DW = 700, DH = 700;
  TDIB b(DW, DH, 32);
  // Destination size over source size: 700 / 512 = 1.3671875. One factor serves both axes because
  // both surfaces are square.
  double f = double(DW) / W;
  for (auto _ : s) {
    a.Resample(b, a.ClientRect(), b.ClientRect(), f, f, 0, 0, rsBilinear);
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * DW * DH);
}

void BM_ResampleBilinearSse2(benchmark::State& s) {
  // BM_ResampleBilinear has no parameter for the kernel choice, so the switch is set around the
  // call. The earlier setting must be put back, or later benchmarks would run without AVX2 as
  // well.
  bool old = dib::AllowAvx2(false);
  BM_ResampleBilinear(s);
  dib::AllowAvx2(old);
}

#ifdef RZ_HAVE_PIXMAN
template <bool Ui>
void BM_PixmanOver(benchmark::State& s) {
  TDIB a(W, H, 32), b(W, H, 32);
  if (Ui)
    UiContent(a);
  else
    Randomise(a, 2, true);
  Randomise(b, 3, true);
  // pixman works directly on the TDIB's memory and takes the stride in bytes. Its a8r8g8b8 layout,
  // alpha in the top byte, is the one Randomise writes, and its OVER expects premultiplied colour.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(a.Buffer()), int(a.WidthBytes()));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(b.Buffer()), int(b.WidthBytes()));
  for (auto _ : s) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
    benchmark::ClobberMemory();
  }
  // This releases only pixman's image objects; the pixels still belong to the TDIBs, which outlive
  // them.
  pixman_image_unref(src);
  pixman_image_unref(dst);
  s.SetItemsProcessed(int64_t(s.iterations()) * W * H);
}

void BM_PixmanBilinear(benchmark::State& s) {
  TDIB a(W, H, 32);
  Randomise(a, 4, true);
  const int DW = 700, DH = 700;
  TDIB b(DW, DH, 32);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(a.Buffer()), int(a.WidthBytes()));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, DW, DH, reinterpret_cast<uint32_t*>(b.Buffer()), int(b.WidthBytes()));
  pixman_transform_t t;
  // pixman's transform maps destination positions back to the source, so the scale is the inverse
  // of the one given to Resample: 512 / 700, about 0.73, for an enlargement of about 1.37.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(W) / DW), pixman_double_to_fixed(double(H) / DH));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Samples that fall beyond the border repeat the nearest edge pixel. Without this, pixman would
  // blend the edges with transparent black.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  for (auto _ : s) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, DW, DH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  s.SetItemsProcessed(int64_t(s.iterations()) * DW * DH);
}

// Our bilinear resample against pixman's of the same picture to the same size, alternately in
// one loop and in alternating order, as the fills are paired with memset: both see the same
// cache state and the same load, so the ratio holds where separate runs drift on a shared
// machine. Counter x_pixman: our time over pixman's.
void BilinearVsPixman(benchmark::State& s, int SW, int SH, int DW, int DH, bool Avx2) {
  // Both sides read the same source a but write to their own destination, b for ours and c for
  // pixman's.
  TDIB a(SW, SH, 32), b(DW, DH, 32), c(DW, DH, 32);
  Randomise(a, 4, true);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, SW, SH, reinterpret_cast<uint32_t*>(a.Buffer()), int(a.WidthBytes()));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, DW, DH, reinterpret_cast<uint32_t*>(c.Buffer()), int(c.WidthBytes()));
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(SW) / DW), pixman_double_to_fixed(double(SH) / DH));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  // Set once before the loop and restored after it, so the choice covers all our passes in this
  // benchmark and does not leak into the next. It concerns our kernels only.
  bool old = dib::AllowAvx2(Avx2);
  double ours = 0, theirs = 0;
  bool oursFirst = true;
  for (auto _ : s) {
    for (int k = 0; k < 2; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      // Same alternation as in FillVsMemset: oursFirst flips after each iteration, so neither side
      // always inherits the other's cache contents.
      if ((k == 0) == oursFirst) {
        a.Resample(b, a.ClientRect(), b.ClientRect(), double(DW) / SW, double(DH) / SH, 0, 0, rsBilinear);
        benchmark::ClobberMemory();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      } else {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, DW, DH);
        benchmark::ClobberMemory();
        theirs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      }
    }
    oursFirst = !oursFirst;
  }
  dib::AllowAvx2(old);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  s.counters["x_pixman"] = theirs > 0 ? ours / theirs : 0;
  s.SetItemsProcessed(int64_t(s.iterations()) * DW * DH);
}
// The enlargement above; the same without AVX2; reductions to 0.73 (the byte kernel) and to
// 0.39 (below one half: the wider-window kernel).
void BM_BilinearVsPixman(benchmark::State& s) { BilinearVsPixman(s, W, H, 700, 700, true); }
void BM_BilinearVsPixmanSse2(benchmark::State& s) { BilinearVsPixman(s, W, H, 700, 700, false); }
// Source and destination sizes swap places here: 700 down to 512 is 0.73. The next one takes 1300
// down to 512, which is 0.39.
void BM_BilinearVsPixmanReduce(benchmark::State& s) { BilinearVsPixman(s, 700, 700, W, H, true); }
void BM_BilinearVsPixmanReduceFar(benchmark::State& s) { BilinearVsPixman(s, 1300, 1300, W, H, true); }
#endif

// Used as an extra statistic over the repetitions. A higher ratio means we are slower, so the
// largest is the worst case. The library applies it to the counters as well as to the times.
double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_Memset);
BENCHMARK(BM_FillOpaque);
// Five repetitions are needed for the library to produce aggregate rows at all, and the paired
// ratios are taken from those rows only. The name "max" must match the one tested in ReportRuns.
BENCHMARK(BM_FillOpaqueVsMemset)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("max", Max);
BENCHMARK(BM_FillOpaqueVsMemsetLarge)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("max", Max);
BENCHMARK(BM_FillOpaqueVsMemsetInner)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("max", Max);
BENCHMARK(BM_FillTranslucent);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_DrawTo);
// The explicit name replaces the template spelling and becomes the key under which main looks up
// the result.
BENCHMARK(BM_AlphaBlend<false>)->Name("BM_AlphaBlend/random");
BENCHMARK(BM_AlphaBlend<true>)->Name("BM_AlphaBlend/ui");
BENCHMARK(BM_ResampleBilinear);
BENCHMARK(BM_ResampleBilinearSse2);
#ifdef RZ_HAVE_PIXMAN
BENCHMARK(BM_PixmanOver<false>)->Name("BM_PixmanOver/random");
BENCHMARK(BM_PixmanOver<true>)->Name("BM_PixmanOver/ui");
BENCHMARK(BM_PixmanBilinear);
BENCHMARK(BM_BilinearVsPixman)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("max", Max);
BENCHMARK(BM_BilinearVsPixmanSse2)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("max", Max);
BENCHMARK(BM_BilinearVsPixmanReduce)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("max", Max);
BENCHMARK(BM_BilinearVsPixmanReduceFar)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("max", Max);
#endif

// Keeps each run's time per iteration so that the ratios can be printed after the run.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by function name alone, without the suffixes the library adds for settings such as
  // minimum time or repetitions, so main can use the plain names.
  std::map<std::string, double> Times;
  // Marks the names whose median has been stored, so that a single run cannot replace it.
  std::map<std::string, bool> Median;
  std::map<std::string, std::pair<double, double>> Paired;  // median and worst of the paired ratios
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median when the run repeats, else the single run.
    for (const Run& r : runs) {
      // A paired benchmark sets just one of these two counters, so the second lookup is needed
      // only when the first fails. Runs with neither go on to the plain times below.
      auto paired = r.counters.find("x_memset");
      if (paired == r.counters.end()) paired = r.counters.find("x_pixman");
      if (paired != r.counters.end() && r.run_type == Run::RT_Aggregate) {
        // The median and max rows arrive as separate runs, each filling its own half of the pair.
        // The value is the median of the five ratios, not a ratio of two median times.
        if (r.aggregate_name == "median") Paired[r.run_name.function_name].first = paired->second;
        if (r.aggregate_name == "max") Paired[r.run_name.function_name].second = paired->second;
      }
      // When a benchmark repeats, its single runs are reported before the aggregates, so the
      // median replaces the time they left. Without repetitions there is no median row and the
      // single run stays.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        Times[r.run_name.function_name] = r.GetAdjustedRealTime(), Median[r.run_name.function_name] = true;
      else if (r.run_type == Run::RT_Iteration && !Median[r.run_name.function_name])
        Times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    // The base class still prints the usual table; this override only collects in passing.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  struct {
    const char *ours, *anchor, *goal;
  } pairs[] = {{"BM_FillOpaque", "BM_Memset", "(report; the paired figures below hold the goal)"},
               {"BM_FillTranslucent", "BM_Memset", "(report)"},
               {"BM_DrawTo", "BM_Memcpy", "<= 1.5"},
               {"BM_AlphaBlend/random", "BM_PixmanOver/random", "<= 1.0"},
               {"BM_AlphaBlend/ui", "BM_PixmanOver/ui", "<= 1.0"},
               {"BM_ResampleBilinearSse2", "BM_PixmanBilinear", "(report)"},
               {"BM_ResampleBilinear", "BM_PixmanBilinear", "<= 0.6"}};
  std::printf("\nratios (time ours / time anchor, same run):\n");
  for (auto& p : pairs) {
    auto a = rep.Times.find(p.ours), b = rep.Times.find(p.anchor);
    // An entry is absent when a filter skipped the benchmark or when the pixman ones were not
    // built. The test on the anchor's time also prevents a division by zero.
    if (a == rep.Times.end() || b == rep.Times.end() || b->second <= 0) {
      std::printf("  %-22s vs %-22s  n/a\n", p.ours, p.anchor);
      continue;
    }
    std::printf("  %-22s vs %-22s  %6.2f  (goal %s)\n", p.ours, p.anchor, a->second / b->second, p.goal);
  }
  std::printf("\nopaque FillRect over memset of the same pixels, paired in one loop (median, worst of 5; goal <= 1.05):\n");
  for (const char* name : {"BM_FillOpaqueVsMemset", "BM_FillOpaqueVsMemsetLarge", "BM_FillOpaqueVsMemsetInner"}) {
    // Uses find rather than the subscript operator, which would insert a pair of zeros and print
    // it as a measured ratio.
    auto p = rep.Paired.find(name);
    if (p == rep.Paired.end()) {
      std::printf("  %-28s  n/a\n", name);
      continue;
    }
    std::printf("  %-28s  %6.3f  %6.3f\n", name, p->second.first, p->second.second);
  }
  std::printf("\nbilinear resample over pixman's, paired in one loop (median, worst of 5; goal <= 0.6 for the first):\n");
  for (const char* name : {"BM_BilinearVsPixman", "BM_BilinearVsPixmanSse2", "BM_BilinearVsPixmanReduce", "BM_BilinearVsPixmanReduceFar"}) {
    auto p = rep.Paired.find(name);
    if (p == rep.Paired.end()) {
      std::printf("  %-28s  n/a\n", name);
      continue;
    }
    std::printf("  %-28s  %6.3f  %6.3f\n", name, p->second.first, p->second.second);
  }
  benchmark::Shutdown();
  return 0;
}
