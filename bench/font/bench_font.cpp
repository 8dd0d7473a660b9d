// Font benchmarks with their anchors in the same run:
//   uncached glyph rasterising (outline to coverage, 62 glyphs of Open Sans) against FreeType's
//   unhinted load and render of the same glyphs, in separate runs and alternating within one;
//   goal: within 0.8x;
//   a page of cached text drawn into a 32-bit surface against memcpy of the same pixel area;
//   goal: within 4x.
// Prints the ratios at the end. Never fails.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "libs/fontcache/FontFace.h"
#include "libs/fontcache/GlyphCache.h"
#include "libs/fontcache/QuickFontCache.h"

using namespace rz::fontcache;

namespace {

// The glyph benchmarks look up the characters of kChars before their timed loops, so only outline
// work is measured; the page benchmarks compare drawing text from a filled cache with copying the
// same number of bytes. Results reach main by two paths: the reporter gathers times under each
// benchmark's name, while BM_GlyphsAgainstFreeType writes its own quotient into GlyphRatios. Both
// are filled during RunSpecifiedBenchmarks, so main reads them only after that call, and it runs
// nothing when the font file is absent.
const char* kFont = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

void BM_RasterOurs(benchmark::State& st) {
  auto face = TFontFace::FromFile(kFont);
  if (!face) { st.SkipWithError("font missing"); return; }
  TStrike s;
  s.Height = float(st.range(0));
  s.Filter = QFF_None;
  s.Hinting = QFH_None;
  std::vector<int> glyphs;
  // The cast keeps a character code from turning negative where char is signed. The lookup stays
  // outside the timed loop.
  for (const char* c = kChars; *c; ++c) glyphs.push_back(face->GlyphIndex(uint8_t(*c)));
  TGlyphImage img;
  for (auto _ : st) {
    for (int g : glyphs) {
      RenderGlyph(*face, s, g, 1.0, 0, img);
      benchmark::DoNotOptimize(img.Coverage.data());
    }
  }
  // One iteration draws 62 glyphs, so the reported item rate is glyphs per second, as in
  // BM_RasterFreeType.
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(glyphs.size()));
}

void BM_RasterFreeType(benchmark::State& st) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kFont, 0, &face)) { st.SkipWithError("font missing"); return; }
  // The size is in 1/64 point, and at 72 dpi a point equals a pixel: Arg 16 gives 1024, or 16
  // pixels per em, to match s.Height on our side.
  FT_Set_Char_Size(face, 0, FT_F26Dot6(st.range(0) * 64), 72, 72);
  std::vector<FT_UInt> glyphs;
  for (const char* c = kChars; *c; ++c) glyphs.push_back(FT_Get_Char_Index(face, uint8_t(*c)));
  for (auto _ : st) {
    for (FT_UInt g : glyphs) {
      // No hinting matches QFH_None in our strike. Refusing embedded bitmaps makes FreeType start
      // from the outline, so both sides do the same kind of work.
      FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(glyphs.size()));
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// Thread processor time: on a shared machine wall time also counts the waits for a core.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Ours / FreeType's time per glyph size, from BM_GlyphsAgainstFreeType.
std::map<int, double> GlyphRatios;

// Both rasterisers in each iteration, one after the other, each by its thread processor time:
// what loads the machine meanwhile weighs on both alike.
void BM_GlyphsAgainstFreeType(benchmark::State& st) {
  const int h = int(st.range(0));
  auto face = TFontFace::FromFile(kFont);
  FT_Library lib;
  FT_Face ft;
  if (!face || FT_Init_FreeType(&lib)) { st.SkipWithError("font missing"); return; }
  // The library is already open here, so it is closed before leaving; the test above leaves before
  // any face is opened.
  if (FT_New_Face(lib, kFont, 0, &ft)) { FT_Done_FreeType(lib); st.SkipWithError("font missing"); return; }
  FT_Set_Char_Size(ft, 0, FT_F26Dot6(h * 64), 72, 72);
  TStrike s;
  s.Height = float(h);
  s.Filter = QFF_None;
  s.Hinting = QFH_None;
  std::vector<int> glyphs;
  std::vector<FT_UInt> ftGlyphs;
  // Each library gets its own index for the same character, so both lists hold the same 62
  // characters in the same order.
  for (const char* c = kChars; *c; ++c) {
    glyphs.push_back(face->GlyphIndex(uint8_t(*c)));
    ftGlyphs.push_back(FT_Get_Char_Index(ft, uint8_t(*c)));
  }
  TGlyphImage img;
  double ours = 0, theirs = 0;
  for (auto _ : st) {
    double t0 = ThreadSeconds();
    for (int g : glyphs) {
      RenderGlyph(*face, s, g, 1.0, 0, img);
      benchmark::DoNotOptimize(img.Coverage.data());
    }
    // This one reading ends our interval and starts FreeType's, so no work between the two goes
    // uncounted.
    const double t1 = ThreadSeconds();
    for (FT_UInt g : ftGlyphs) {
      FT_Load_Glyph(ft, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(ft->glyph->bitmap.buffer);
    }
    ours += t1 - t0;
    theirs += ThreadSeconds() - t1;
  }
  // The library may call this function several times while it settles the iteration count. Each
  // call starts its sums at zero and replaces the entry, so the last call's ratio is the one
  // printed.
  if (theirs > 0) GlyphRatios[h] = ours / theirs;
  st.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  FT_Done_Face(ft);
  FT_Done_FreeType(lib);
}

constexpr int kPageW = 640, kPageH = 480;

std::u16string PageText() {
  std::u16string t;
  const char16_t* words[] = {u"notebook", u"page", u"tempo", u"chorus", u"mix", u"the", u"bass", u"line", u"needs",
                             u"more", u"room", u"at", u"bar", u"32,", u"and", u"a", u"softer", u"attack."};
  // 7 and 18 share no factor, so all 18 words appear before the order repeats: indices 0, 7, 14, 3
  // give notebook, line, and, chorus. The length is tested before a whole word and its space are
  // added, so the text ends at 2400 to 2408 characters.
  for (int i = 0; t.size() < 2400; ++i) {
    t += words[(i * 7) % 18];
    t += u' ';
  }
  return t;
}

void BM_DrawCachedPage(benchmark::State& st) {
  TQFFontRecord rec;
  rec.Height = 13;
  IQFFont* f = StaticFontCacheEntries().AcquireFont(kFont, &rec);
  std::vector<uint32_t> px(size_t(kPageW) * kPageH, 0xFFFFFFFF);
  const std::u16string text = PageText();
  TQFTextRequest q{};
  auto run = [&] {
    // TextRequest takes a non-const pointer, so the fields are set again before each call and
    // every draw starts from the same request.
    q.Target = reinterpret_cast<uint8_t*>(px.data());
    q.Stride = kPageW * 4; q.Width = kPageW; q.Height = kPageH;
    q.Left = 4; q.Top = 2; q.Right = kPageW - 4; q.Bottom = kPageH;
    q.Text = text.c_str();
    q.Color = 0xFF101010; q.Alpha = 272;
    q.Options = 0x800 | 0x8000;
    q.YSpacing = 1; q.MaxXSpacing = 8;
    f->TextRequest(&q);
  };
  run();  // fills the cache
  for (auto _ : st) {
    run();
    benchmark::DoNotOptimize(px.data());
  }
  // The whole page is counted, 640 * 480 * 4 = 1228800 bytes, however few pixels the text touches.
  // BM_CopyPage counts the same, which makes the two rates comparable.
  st.SetBytesProcessed(int64_t(st.iterations()) * kPageW * kPageH * 4);
  f->Release();
}

void BM_CopyPage(benchmark::State& st) {
  std::vector<uint32_t> a(size_t(kPageW) * kPageH, 0xFFFFFFFF), b(a.size());
  for (auto _ : st) {
    // Copies row by row, 480 calls of 2560 bytes each, rather than the page in one block.
    for (int y = 0; y < kPageH; ++y) std::memcpy(&b[size_t(y) * kPageW], &a[size_t(y) * kPageW], kPageW * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * kPageW * kPageH * 4);
}

// Each Arg becomes a suffix of the benchmark's name, as in BM_RasterOurs/16. main rebuilds these
// names, so its size lists must follow any change here.
BENCHMARK(BM_RasterOurs)->Arg(11)->Arg(16)->Arg(32);
BENCHMARK(BM_RasterFreeType)->Arg(11)->Arg(16)->Arg(32);
BENCHMARK(BM_GlyphsAgainstFreeType)->Arg(11)->Arg(16)->Arg(32);
BENCHMARK(BM_DrawCachedPage);
BENCHMARK(BM_CopyPage);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!std::filesystem::exists(kFont)) {
    std::printf("fonts-open-sans not installed: nothing to measure\n");
    return 0;
  }
  rz::bench::TRatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nratios (ours / anchor):\n");
  // A ratio is 0 when a filter left out either side: say so rather than print 0.00x.
  auto line = [&](const std::string& What, const std::string& A, const std::string& B, const char* Goal) {
    const double r = rep.Ratio(A, B);
    if (r > 0) std::printf("  %s: %.2fx (goal %s)\n", What.c_str(), r, Goal);
    else std::printf("  %s: not measured in this run\n", What.c_str());
  };
  for (int h : {11, 16, 32}) {
    char what[96];
    std::snprintf(what, sizeof what, "uncached glyphs at %2d px vs FreeType, separate runs by wall time", h);
    line(what, "BM_RasterOurs/" + std::to_string(h), "BM_RasterFreeType/" + std::to_string(h), "0.8x");
  }
  for (int h : {11, 16, 32}) {
    // find leaves the map unchanged, so a size that was filtered out is reported as not measured
    // instead of gaining a zero entry.
    auto it = GlyphRatios.find(h);
    if (it != GlyphRatios.end())
      std::printf("  uncached glyphs at %2d px vs FreeType, alternating by processor time: %.2fx (goal 0.8x)\n", h, it->second);
    else
      std::printf("  uncached glyphs at %2d px vs FreeType, alternating by processor time: not measured in this run\n", h);
  }
  // These two take no Arg, so their names carry no suffix.
  line("cached page of text vs memcpy of the page", "BM_DrawCachedPage", "BM_CopyPage", "4x");
  benchmark::Shutdown();
  return 0;
}
