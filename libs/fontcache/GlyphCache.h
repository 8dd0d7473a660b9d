// Glyph images: an outline scaled to the font's height and aspect, emboldened by its weight,
// sheared by its slant, optionally snapped to the pixel grid, rasterised by libs/raster into
// 8-bit coverage and shaped by the filter's coverage curve. Images are kept in one bounded
// least-recently-used cache keyed by face, rendering parameters, glyph, size code and the
// horizontal sub-pixel phase.
//
// Not thread-safe by itself: the library's lock serialises every use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "libs/fontcache/FontFace.h"
#include "libs/fontcache/QuickFontCache.h"

namespace rz::fontcache {

constexpr int kPhases = 4;  // horizontal sub-pixel positions per pixel

// Parameters that change the pixels of a glyph (from the font record).
struct TStrike {
  float Height = 16, Aspect = 1, Weight = 0, WeightAspect = 0, Italic = 0, Sharpness = 1;
  uint16_t Filter = QFF_Default, Hinting = QFH_Default;
  friend bool operator==(const TStrike&, const TStrike&) = default;
};
TStrike StrikeFromRecord(const TQFFontRecord& R);

// What a filter adds around the glyph, drawn before it.
enum class THalo : uint8_t { None, Shadow, Glow };

struct TGlyphImage {
  int32_t X = 0, Y = 0;  // top-left of the bitmap relative to the pen on the baseline (y down)
  int32_t W = 0, H = 0;
  std::vector<uint8_t> Coverage;  // W × H
  std::vector<uint8_t> Halo;      // W × H when the filter has a halo
  THalo HaloKind = THalo::None;
  int32_t HaloAlpha = 0;          // out of 256
  bool Blank = true;              // nothing to draw
  // Exact bounds of the transformed outline relative to the pen (pixels, y down).
  double InkX1 = 0, InkY1 = 0, InkX2 = 0, InkY2 = 0;
  size_t Bytes() const { return Coverage.size() + Halo.size() + sizeof(TGlyphImage); }
};

// Horizontal emboldening per side in pixels for a strike (vertical = this × WeightAspect).
double EmboldenPixels(const TStrike& S, double Scale);

// Renders without the cache (benchmarks, tests). SizeScale is 1 for full size.
void RenderGlyph(const TFontFace& Face, const TStrike& S, int Glyph, double SizeScale, int Phase,
                 TGlyphImage& Out);

class TGlyphCache {
 public:
  explicit TGlyphCache(size_t MaxBytes = 16u << 20);
  ~TGlyphCache();
  // The cached image (made on a miss). Valid until the next Find or Clear.
  const TGlyphImage& Find(const TFontFace& Face, uint32_t FaceId, const TStrike& S, uint32_t StrikeId,
                          int Glyph, uint8_t SizeCode, int Phase);
  void Clear();
  void SetMaxBytes(size_t MaxBytes);
  size_t Bytes() const { return FBytes; }
  size_t Count() const;
  uint64_t Hits() const { return FHits; }
  uint64_t Misses() const { return FMisses; }
  // Changes whenever an image may have gone; images found under one generation stay valid.
  uint64_t Generation() const { return FGeneration; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  size_t FBytes = 0, FMaxBytes;
  uint64_t FHits = 0, FMisses = 0, FGeneration = 0;
};

// Byte budget of the library's shared glyph cache (default 16 MB).
void SetGlyphCacheLimit(size_t Bytes);

}  // namespace rz::fontcache
