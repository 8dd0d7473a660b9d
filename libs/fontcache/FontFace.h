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

// A glyph's outline as drawing steps in font units (y up), the form the glyph readers give: a
// move starts each contour, then lines, quadratic (control CX, CY) and cubic curves (controls
// CX, CY and CX1, CY1) to X, Y.
struct TGlyphStep {
  enum : uint8_t { Move = 1, Line, Quad, Cubic };
  int16_t X, Y, CX, CY, CX1, CY1;
  uint8_t Kind;
};
struct TGlyphShape {
  std::vector<TGlyphStep> Steps;
  bool Empty = true;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // bounds of every point, control points included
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
  // The same outline as steps: Outline is PathOf(Shape). Simple TrueType glyphs are read here
  // straight into Out's buffer; composite and CFF glyphs go through stb_truetype.
  void Shape(int Glyph, TGlyphShape& Out) const;
  static void PathOf(const TGlyphShape& Shape, TGlyphOutline& Out);
  // ContoursCannotCross of the glyph's shape (Shape, as Shape gave it), remembered per glyph.
  bool CannotCross(int Glyph, const TGlyphShape& Shape) const;
  bool CannotCross(int Glyph) const;  // reads the shape the first time
  // The glyph path's shortcut for simple TrueType glyphs: ReadForFlatten reads the glyph and
  // gives Shape's bounds and emptiness in Out (no steps); FlattenRead then gives FlattenShape's
  // figures of it without making the steps. Nothing else may use the face in between. False
  // (nothing read) for composite and CFF glyphs: take Shape.
  bool ReadForFlatten(int Glyph, TGlyphShape& Out) const;
  void FlattenRead(const raster::TTransform& T, double Tolerance, std::vector<raster::TPolyline>& Out,
                   bool KeepSpare = false) const;  // as TFlattener::Finish
  // Shape through stb_truetype alone: the reference the direct reader is checked against.
  void ShapeReference(int Glyph, TGlyphShape& Out) const;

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
  bool Checked(int Glyph) const;
  bool SimpleShape(int Glyph, TGlyphShape& Out) const;
  int ReadSimple(int Glyph, TGlyphShape& Out) const;
  template <class TPut>
  void EmitSimple(TPut&& Put) const;
  int KerningUncached(int Glyph1, int Glyph2) const;

  struct TState;
  std::unique_ptr<TState> S;
  std::vector<uint8_t> FData;
  int FNumGlyphs = 0, FUnitsPerEm = 1000, FAscent = 0, FDescent = 0, FLineGap = 0, FCapHeight = 0;
  bool FCff = false;
  mutable std::vector<uint8_t> FGlyphState;  // 0 unknown, 1 good, 2 bad
  mutable std::vector<uint8_t> FSimple;      // 0 unknown, 1 contours cannot cross, 2 they may
  // Lookups that layout repeats for every character.
  mutable std::vector<int32_t> FLowGlyphs;   // code points below 0x800, -1 unknown
  mutable std::unordered_map<uint32_t, int32_t> FGlyphs;
  mutable std::unordered_map<uint32_t, int16_t> FKerning;
  mutable std::vector<int32_t> FAdvances;    // -1 unknown
};

// Whether the shape's contours can be flattened at any scale without two edges crossing or
// touching, other than consecutive edges at their shared point, with room to spare over float
// rounding: every two lines or quadratic curves of it lie apart (their hulls at least 1/8 unit),
// and consecutive ones lie on either side of their shared point along x or y. False for what
// it cannot tell (cubic curves, curves doubling back, contours of fewer than three pieces).
bool ContoursCannotCross(const TGlyphShape& Shape);

// Flatten(PathOf(Shape).Path, T, Tolerance, Out) without making the path: the same figures,
// point for point.
void FlattenShape(const TGlyphShape& Shape, const raster::TTransform& T, double Tolerance,
                  std::vector<raster::TPolyline>& Out);

}  // namespace rz::fontcache
