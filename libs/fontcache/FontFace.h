// One font of a TrueType/OpenType file (TrueType or CFF outlines; collections by index), read
// from outside bytes that are never trusted: the table directory, every table the outline,
// metric and kerning readers follow, and each glyph's structure are checked against the data
// before stb_truetype is allowed to touch them. Lying header fields are repaired in the face's
// private copy of the file; glyphs that fail their check are empty.
//
// Immutable after loading except for the per-glyph check cache; callers serialise access (the
// library's lock).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "libs/raster/Raster.h"

namespace rz::fontcache {

struct TGlyphOutline {
  raster::TPath Path;  // font units, y up
  bool Empty = true;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // bounds of the points (font units)
};

class TFontFace {
 public:
  ~TFontFace();
  // Null when the bytes hold no usable font. Index picks a font of a collection.
  static std::shared_ptr<TFontFace> FromMemory(std::vector<uint8_t> Bytes, int Index = 0);
  static std::shared_ptr<TFontFace> FromFile(const std::string& Utf8Path, int Index = 0);

  int GlyphIndex(uint32_t CodePoint) const;  // 0 when missing
  void HMetrics(int Glyph, int& Advance, int& LeftBearing) const;
  int AdvanceOf(int Glyph) const;             // font units, remembered
  int Kerning(int Glyph1, int Glyph2) const;  // font units, remembered
  // Outline of a glyph (empty for a missing, blank or malformed glyph).
  void Outline(int Glyph, TGlyphOutline& Out) const;

  int NumGlyphs() const { return FNumGlyphs; }
  int UnitsPerEm() const { return FUnitsPerEm; }
  int Ascent() const { return FAscent; }      // hhea, font units, above the baseline
  int Descent() const { return FDescent; }    // hhea, negative below the baseline
  int LineGap() const { return FLineGap; }
  int CapHeight() const { return FCapHeight; }
  bool IsCff() const { return FCff; }

 private:
  TFontFace();
  bool Init(int Index);
  bool CheckGlyph(int Glyph, int Depth, int& Points) const;
  int KerningUncached(int Glyph1, int Glyph2) const;

  struct TState;
  std::unique_ptr<TState> S;
  std::vector<uint8_t> FData;
  int FNumGlyphs = 0, FUnitsPerEm = 1000, FAscent = 0, FDescent = 0, FLineGap = 0, FCapHeight = 0;
  bool FCff = false;
  mutable std::vector<uint8_t> FGlyphState;  // 0 unknown, 1 good, 2 bad
  // Lookups that layout repeats for every character.
  mutable std::vector<int32_t> FLowGlyphs;   // code points below 0x800, -1 unknown
  mutable std::unordered_map<uint32_t, int32_t> FGlyphs;
  mutable std::unordered_map<uint32_t, int16_t> FKerning;
  mutable std::vector<int32_t> FAdvances;    // -1 unknown
};

}  // namespace rz::fontcache
