// The library's font objects and exports. One lock guards the shared tables (faces by path,
// interned rendering parameters, the glyph cache) so that callers on several threads, or
// several instances of the plug-in, cannot tear them; requests are short.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "libs/fontcache/AnimClock.h"
#include "libs/fontcache/FontFace.h"
#include "libs/fontcache/GlyphCache.h"
#include "libs/fontcache/QuickFontCache.h"
#include "libs/fontcache/TextLayout.h"

#if defined(_WIN32) && defined(RZ_FONTCACHE_DLL)
#define RZ_FC_EXPORT extern "C" __declspec(dllexport)
#else
#define RZ_FC_EXPORT extern "C"
#endif

namespace rz::fontcache {

namespace {

constexpr size_t kMaxTextLength = 1u << 22;

struct TFaceSlot {
  std::weak_ptr<TFontFace> Face;
  uint32_t Id = 0;
};

struct TGlobals {
  std::recursive_mutex Lock;
  std::map<std::string, TFaceSlot> Faces;
  std::vector<TStrike> Strikes;
  TGlyphCache Cache;
  uint32_t NextFaceId = 1;
  uint32_t Fonts = 0;
};

// Made on first use and never destroyed with the statics (font objects may outlive them); the
// run-time library frees it when it is unloaded (ReleaseGlobals).
TGlobals* GGlobals = nullptr;

TGlobals& G() {
  if (!GGlobals) GGlobals = new TGlobals();
  return *GGlobals;
}

uint32_t InternStrike(const TStrike& S) {
  auto& v = G().Strikes;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == S) return uint32_t(i);
  v.push_back(S);
  return uint32_t(v.size() - 1);
}

// Weights of the 256 coverage values for one colour and alpha (out of 256, up to 512), so that
// the pixel loop only multiplies.
struct TBlendTable {
  uint32_t Color = 0;
  int32_t Alpha = -1;
  uint16_t Wt[256], Inv[256];
  uint64_t Inv4[256];  // Inv in four 16-bit lanes (one pixel's channels)
  uint64_t Src4[256];  // each channel of the colour times Wt, plus the rounding half
  void Set(uint32_t C, int32_t A) {
    if (C == Color && A == Alpha) return;
    Color = C;
    Alpha = A;
    const uint32_t ca = C >> 24;
    for (uint32_t c = 0; c < 256; ++c) {
      uint32_t w = (c * uint32_t(std::max(A, 0)) + 127) / 255;
      if (w > 256) w = 256;
      Wt[c] = uint16_t(w);
      Inv[c] = uint16_t(256 - (ca * w + 127) / 255);
      Inv4[c] = uint64_t(Inv[c]) * 0x0001000100010001ull;
      uint64_t s4 = 0;
      for (int k = 0; k < 4; ++k) s4 |= uint64_t(((C >> (8 * k)) & 0xFF) * w + 0x80) << (16 * k);
      Src4[c] = s4;
    }
  }
};

// Blends a coverage mask in the table's premultiplied colour.
void BlendMask(uint8_t* Target, int32_t Stride, int32_t TW, int32_t TH, const TGlyphImage& G,
               const std::vector<uint8_t>& Mask, int32_t X, int32_t Y, const TBlendTable& B) {
  const int x0 = std::max(0, X), y0 = std::max(0, Y);
  const int x1 = std::min(TW, X + G.W), y1 = std::min(TH, Y + G.H);
  if (x0 >= x1 || y0 >= y1 || B.Alpha <= 0) return;
  const uint32_t color = B.Color;
  const uint32_t srb = color & 0xFF00FF, sag = (color >> 8) & 0xFF00FF;
  for (int y = y0; y < y1; ++y) {
    uint32_t* d = reinterpret_cast<uint32_t*>(Target + ptrdiff_t(y) * Stride) + x0;
    const uint8_t* m = Mask.data() + size_t(y - Y) * size_t(G.W) + size_t(x0 - X);
    int x = x0;
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes; the same arithmetic as the scalar tail below.
    const __m128i zero = _mm_setzero_si128();
    auto blend4 = [&](uint32_t* q, const uint8_t* c) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const uint32_t c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
      const __m128i slo = _mm_set_epi64x(int64_t(B.Src4[c1]), int64_t(B.Src4[c0]));
      const __m128i shi = _mm_set_epi64x(int64_t(B.Src4[c3]), int64_t(B.Src4[c2]));
      const __m128i ilo = _mm_set_epi64x(int64_t(B.Inv4[c1]), int64_t(B.Inv4[c0]));
      const __m128i ihi = _mm_set_epi64x(int64_t(B.Inv4[c3]), int64_t(B.Inv4[c2]));
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(slo, _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), ilo)), 8);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(shi, _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), ihi)), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_packus_epi16(lo, hi));
    };
    for (; x + 4 <= x1; x += 4, d += 4, m += 4) {
      uint32_t four;
      std::memcpy(&four, m, 4);
      if (four) blend4(d, m);  // glyph masks are mostly empty
    }
    // The last one to three pixels of a row in one step too, where the target row has room:
    // pixels past the glyph get no coverage, which leaves them exactly as they are.
    if (x < x1 && x + 4 <= TW) {
      const int n = x1 - x;
      const uint8_t c[4] = {m[0], n > 1 ? m[1] : uint8_t(0), n > 2 ? m[2] : uint8_t(0), 0};
      if (c[0] | c[1] | c[2]) blend4(d, c);
      continue;
    }
#endif
    for (; x < x1; ++x, ++d, ++m) {
      const uint32_t cov = *m;
      if (!cov) continue;
      const uint32_t w = B.Wt[cov];
      const uint32_t iv = B.Inv[cov];
      const uint32_t dv = *d;
      const uint32_t rb = (srb * w + (dv & 0xFF00FF) * iv + 0x800080) >> 8 & 0xFF00FF;
      const uint32_t ag = (sag * w + ((dv >> 8) & 0xFF00FF) * iv + 0x800080) & 0xFF00FF00;
      *d = rb | ag;
    }
  }
}

class TFontObject final : public IQFFont, public TLayoutFont {
 public:
  TFontObject(std::shared_ptr<TFontFace> Face, uint32_t FaceId, const TQFFontRecord& R)
      : FFace(std::move(Face)), FFaceId(FaceId), FStrike(StrikeFromRecord(R)) {
    FStrikeId = InternStrike(FStrike);
    if (FFace) {
      FScale = FStrike.Height / FFace->UnitsPerEm();
      Baseline = int32_t(std::lround(FFace->Ascent() * FScale));
      LineHeight = (FFace->Ascent() - FFace->Descent() + FFace->LineGap()) * FScale;
      CapHeight = FFace->CapHeight() * FScale;
    } else {
      Baseline = int32_t(std::lround(FStrike.Height * 0.8));
      LineHeight = FStrike.Height * 1.2;
      CapHeight = FStrike.Height * 0.7;
    }
    ++G().Fonts;
  }
  ~TFontObject() { --G().Fonts; }

  void Release() noexcept override {
    try {
      std::lock_guard<std::recursive_mutex> l(G().Lock);
      delete this;
    } catch (...) {
    }
  }
  int32_t Reserved1() noexcept override { return 0; }
  int32_t Reserved2() noexcept override { return 0; }

  int32_t GetMetrics(TQFMetrics* M) noexcept override {
    if (!M) return 0;
    M->Zero = 0;
    M->Baseline = Baseline;
    M->LineHeight = float(LineHeight);
    M->CapHeight = float(CapHeight);
    return 1;
  }

  int32_t TextRequest(TQFTextRequest* R) noexcept override {
    try {
      if (!R || !R->Text) return 0;
      std::lock_guard<std::recursive_mutex> l(G().Lock);
      size_t n = 0;
      while (n < kMaxTextLength && R->Text[n]) ++n;
      TLayoutInput in;
      in.Text = R->Text;
      in.Length = n;
      in.Left = R->Left; in.Top = R->Top; in.Right = R->Right; in.Bottom = R->Bottom;
      in.Options = R->Options;
      in.XSpacing = R->XSpacing; in.YSpacing = R->YSpacing; in.MaxXSpacing = R->MaxXSpacing;
      // A repaint asks for the same layout again: keep the last one while text and box agree.
      const bool same = FLaidOut && n == FLastText.size() && std::equal(R->Text, R->Text + n, FLastText.begin()) &&
                        SameBox(in, FLastIn);
      if (!same) {
        FLaidOut = false;
        LayoutText(*this, in, FLayout);
        FLastText.assign(R->Text, n);
        FLastIn = in;
        FLastIn.Text = nullptr;
        FLaidOut = true;
      }
      R->Left = FLayout.Left; R->Top = FLayout.Top; R->Right = FLayout.Right; R->Bottom = FLayout.Bottom;
      if ((R->Options & kFillPositions) && R->Positions)
        std::memcpy(R->Positions, FLayout.Positions.data(), FLayout.Positions.size() * sizeof(float));
      if (!(R->Options & kMeasureOnly) && R->Target && R->Alpha > 0 && R->Width > 0 && R->Height > 0 && FFace)
        Draw(*R);
      return 1;
    } catch (...) {
      return 0;
    }
  }

  // --- TLayoutFont
  int Glyph(uint32_t CodePoint) const override { return FFace ? FFace->GlyphIndex(CodePoint) : 0; }
  double Advance(int Glyph, uint8_t SizeCode) const override {
    return FFace ? FFace->AdvanceOf(Glyph) * FScale * FStrike.Aspect * Size(SizeCode) : 0;
  }
  double Kerning(int G1, int G2, uint8_t SizeCode) const override {
    return FFace ? FFace->Kerning(G1, G2) * FScale * FStrike.Aspect * Size(SizeCode) : 0;
  }
  bool Ink(int Glyph, uint8_t SizeCode, double& X1, double& Y1, double& X2, double& Y2) const override {
    if (!FFace) return false;
    const TGlyphImage& g = G().Cache.Find(*FFace, FFaceId, FStrike, FStrikeId, Glyph, SizeCode, 0);
    if (g.W == 0) return false;
    X1 = g.InkX1; Y1 = g.InkY1; X2 = g.InkX2; Y2 = g.InkY2;
    return true;
  }

 private:
  static double Size(uint8_t Code) { return Code ? Code / 256.0 : 1.0; }
  static bool SameBox(const TLayoutInput& A, const TLayoutInput& B) {
    return A.Length == B.Length && A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom &&
           A.Options == B.Options && A.XSpacing == B.XSpacing && A.YSpacing == B.YSpacing &&
           A.MaxXSpacing == B.MaxXSpacing;
  }

  // A small direct-mapped memo in front of the shared cache: text repeats its glyphs.
  const TGlyphImage& Image(int Glyph, uint8_t SizeCode, int Phase) {
    auto& cache = G().Cache;
    const uint32_t key = uint32_t(Glyph) << 10 | uint32_t(SizeCode) << 2 | uint32_t(Phase);
    TMemo& e = FMemo[(key * 2654435761u) >> 22 & (kMemoSize - 1)];
    if (e.Image && e.Key == key && e.Generation == cache.Generation()) return *e.Image;
    const TGlyphImage& g = cache.Find(*FFace, FFaceId, FStrike, FStrikeId, Glyph, SizeCode, Phase);
    e = TMemo{key, cache.Generation(), &g};
    return g;
  }
  struct TMemo {
    uint32_t Key = 0;
    uint64_t Generation = 0;
    const TGlyphImage* Image = nullptr;
  };
  static constexpr size_t kMemoSize = 1024;
  std::vector<TMemo> FMemo = std::vector<TMemo>(kMemoSize);

  void Draw(const TQFTextRequest& R) {
    const bool subpixel = (R.Options & kSubPixel) != 0;
    const int32_t alpha = std::min(R.Alpha, 512);
    // A colour channel above its alpha is not premultiplied; clamp it so blending cannot carry.
    const uint32_t ca = R.Color >> 24;
    uint32_t color = R.Color & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) color |= std::min((R.Color >> sh) & 0xFF, ca) << sh;
    for (const TPlacedGlyph& p : FLayout.Glyphs) {
      double px = std::floor(p.X);
      int phase = 0;
      if (subpixel) {
        phase = int(std::lround((p.X - px) * kPhases));
        if (phase == kPhases) { phase = 0; px += 1; }
      } else {
        px = std::floor(p.X + 0.5);
      }
      const double py = std::floor(p.Baseline + 0.5);
      if (px < -1e6 || px > 1e6 || py < -1e6 || py > 1e6) continue;
      const TGlyphImage& g = Image(p.Glyph, p.SizeCode, phase);
      if (g.Blank) continue;
      const int32_t gx = int32_t(px) + g.X, gy = int32_t(py) + g.Y;
      if (gx >= R.Width || gy >= R.Height || gx + g.W <= 0 || gy + g.H <= 0) continue;
      const int32_t a = alpha * p.Opacity / 256;
      if (g.HaloKind != THalo::None) {
        FHaloTable.Set(g.HaloKind == THalo::Glow ? color : 0xFF000000u, std::min<int32_t>(256, a * g.HaloAlpha / 256));
        BlendMask(R.Target, R.Stride, R.Width, R.Height, g, g.Halo, gx, gy, FHaloTable);
      }
      FTable.Set(color, a);
      BlendMask(R.Target, R.Stride, R.Width, R.Height, g, g.Coverage, gx, gy, FTable);
    }
  }

  std::shared_ptr<TFontFace> FFace;
  uint32_t FFaceId;
  TStrike FStrike;
  uint32_t FStrikeId = 0;
  double FScale = 1;
  TLayoutResult FLayout;
  // What FLayout was made from.
  bool FLaidOut = false;
  std::u16string FLastText;
  TLayoutInput FLastIn;
  TBlendTable FTable, FHaloTable;
};

IQFFont* AcquireFont(const char* Path, const TQFFontRecord* Descriptor) noexcept {
  try {
    TQFFontRecord rec;
    if (Descriptor) std::memcpy(&rec, Descriptor, sizeof rec);
    auto& g = G();
    std::lock_guard<std::recursive_mutex> l(g.Lock);
    std::string path = Path ? Path : "";
    std::shared_ptr<TFontFace> face;
    uint32_t id = 0;
    auto it = g.Faces.find(path);
    if (it != g.Faces.end()) {
      face = it->second.Face.lock();
      id = it->second.Id;
    }
    if (!face && !path.empty()) {
      face = TFontFace::FromFile(path);
      if (face) {
        // A face made again from the same file keeps its number, so the glyphs cached for it
        // serve again instead of piling up under numbers no font uses any more.
        if (it == g.Faces.end()) id = g.NextFaceId++;
        g.Faces[path] = TFaceSlot{face, id};
      }
    }
    return new TFontObject(std::move(face), id, rec);
  } catch (...) {
    return nullptr;
  }
}

void CleanUp() noexcept {
  try {
    auto& g = G();
    std::lock_guard<std::recursive_mutex> l(g.Lock);
    g.Cache.Clear();
    for (auto it = g.Faces.begin(); it != g.Faces.end();)
      it = it->second.Face.expired() ? g.Faces.erase(it) : std::next(it);
  } catch (...) {
  }
}

int32_t GetStats(TQFStats* S) noexcept {
  try {
    if (!S || S->Size < sizeof(TQFStats)) return 0;
    auto& g = G();
    std::lock_guard<std::recursive_mutex> l(g.Lock);
    uint32_t faces = 0;
    for (auto& f : g.Faces) faces += f.second.Face.expired() ? 0 : 1;
    S->Faces = faces;
    S->Fonts = g.Fonts;
    S->Glyphs = uint32_t(g.Cache.Count());
    S->GlyphBytes = g.Cache.Bytes();
    S->Hits = g.Cache.Hits();
    S->Misses = g.Cache.Misses();
    return 1;
  } catch (...) {
    return 0;
  }
}

void* AcquireThreadBank() noexcept { return nullptr; }  // no worker threads in this library

}  // namespace

void ReleaseGlobals() noexcept {
  delete GGlobals;
  GGlobals = nullptr;
}

void SetGlyphCacheLimit(size_t Bytes) {
  std::lock_guard<std::recursive_mutex> l(G().Lock);
  G().Cache.SetMaxBytes(Bytes);
}

}  // namespace rz::fontcache

using namespace rz::fontcache;

RZ_FC_EXPORT IQFFont* FontCache_AcquireFont(const char* Path, const TQFFontRecord* Descriptor) {
  return AcquireFont(Path, Descriptor);
}
RZ_FC_EXPORT IQFAnimClock* AcquireSharedAnimTimer() { return AcquireAnimClock(); }
RZ_FC_EXPORT void FontCache_CleanUp() { CleanUp(); }
RZ_FC_EXPORT int32_t FontCache_GetStats(TQFStats* Stats) { return GetStats(Stats); }
RZ_FC_EXPORT void* AcquireSharedThreadBank() { return AcquireThreadBank(); }

namespace rz::fontcache {
const TFontCacheEntries& StaticFontCacheEntries() {
  static const TFontCacheEntries e{&::FontCache_AcquireFont, &::AcquireSharedAnimTimer, &::FontCache_CleanUp,
                                   &::FontCache_GetStats, &::AcquireSharedThreadBank};
  return e;
}
}  // namespace rz::fontcache

#if defined(_WIN32) && defined(RZ_FONTCACHE_DLL)
#include <windows.h>

namespace __gnu_cxx {
void __freeres() noexcept;  // the C++ runtime's: frees its exception emergency pool
}

// Unloaded by FreeLibrary (Reserved null): the glyph cache and the tables go with the code that
// made them. Only this library's own memory is released, nothing outside it is called (the
// loader lock is held). At process exit (Reserved set) the system takes everything back.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID Reserved) {
  if (Reason == DLL_PROCESS_DETACH && Reserved == nullptr) {
    rz::fontcache::ReleaseGlobals();
    // The runtime is linked in and goes with us; its pool would stay behind on every unload.
    __gnu_cxx::__freeres();
  }
  return TRUE;
}
#endif
