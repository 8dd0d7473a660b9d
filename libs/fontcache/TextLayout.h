// Text layout of one request: UTF-16 text into lines inside a rectangle, with hard breaks, word
// or character wrapping, alignment, fill width, ellipses, tabs, extra spacing and the inline
// formatting codes; produces the glyphs to draw, the per-character positions and the bounds.
// Drawing and the positions array come from the same result, so they always agree.
//
// Rules (option bits in QuickFontCache.h):
// - Lines end at LF, CR, CR LF, U+2028 and U+2029. Any vertical option (0x38) lays out one
//   line: breaks then have no width and no effect.
// - Word wrap (0x800) breaks after spaces; a word longer than the line breaks by characters.
//   Character wrap (0x400) breaks before any character that does not fit. Spaces never start
//   a line: they hang past the right edge with no width (with 0x4000000 they keep it).
// - A tab moves the pen to the next multiple of 8 space advances from the rectangle's left.
// - XSpacing is added after every character; without 0x8000 every advance is rounded to whole
//   pixels and lines start on whole pixels.
// - Alignment, fill width and ellipses work against the rectangle's width; a rectangle wider
//   than 1,000,000 pixels counts as unbounded: lines then align against the widest line and
//   are neither stretched nor shortened.
// - Fill width (0x2000) spreads the missing width over the gaps between the characters of a
//   line, at most MaxXSpacing per gap; with 0x4000 the last line of a paragraph stays natural.
// - Ellipsis (0x40) cuts a line that does not fit and ends it in "…" (three dots when the font
//   has no U+2026); middle ellipsis (0x100, wins over 0x40) keeps both ends. Hidden characters
//   get zero-width positions at the ellipsis.
// - Lines are LinePitch = max(1, round(LineHeight × YSpacing)) apart; the line's baseline is its
//   top + Baseline. Vertical placement of the single line: 0x08 the rectangle's top is the
//   baseline, 0x10 bottom, 0x18 (and 0x30, 0x38) centre of the line box, 0x20 the capitals
//   centred, 0x28 the glyph box centred; these offsets are rounded to whole pixels.
// - Bounds: the union of the line boxes (left of the first character to the end of the last
//   non-space character, line tops to the last line's bottom); with 0x20000 the union of the
//   drawn glyphs' outlines. An empty text is one empty line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rz::fontcache {

// What the layout asks of the font. Size codes: 0 full size, n = n/256 of it.
class TLayoutFont {
 public:
  virtual ~TLayoutFont() = default;
  virtual int Glyph(uint32_t CodePoint) const = 0;  // 0 when missing
  virtual double Advance(int Glyph, uint8_t SizeCode) const = 0;
  virtual double Kerning(int Glyph1, int Glyph2, uint8_t SizeCode) const = 0;
  // Outline bounds relative to the pen on the baseline (y down); false for a blank glyph.
  virtual bool Ink(int Glyph, uint8_t SizeCode, double& X1, double& Y1, double& X2, double& Y2) const = 0;
  int32_t Baseline = 0;
  double LineHeight = 0, CapHeight = 0;
};

struct TLayoutInput {
  const char16_t* Text = nullptr;
  size_t Length = 0;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint32_t Options = 0;
  double XSpacing = 0, YSpacing = 1, MaxXSpacing = 8;
};

struct TPlacedGlyph {
  int Glyph = 0;
  double X = 0, Baseline = 0;  // pen position
  uint8_t SizeCode = 0;
  uint16_t Opacity = 256;      // out of 256, from the opacity codes
};

struct TLayoutResult {
  std::vector<TPlacedGlyph> Glyphs;
  std::vector<float> Positions;  // (Length + 1) × 3
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

void LayoutText(const TLayoutFont& Font, const TLayoutInput& In, TLayoutResult& Out);

}  // namespace rz::fontcache
