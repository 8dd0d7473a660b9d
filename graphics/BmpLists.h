// A bitmap list: one image strip that buttons draw their glyphs from. The list owns its strip
// for its whole life; assigning a glyph copies into it. DefaultWidth and DefaultHeight follow
// every change of a non-empty strip (frame width and height). User-interface thread only.
#pragma once

#include <cstdint>

#include "graphics/DIBmp.h"

namespace rz {

class TDIBmpList {
 public:
  TDIBmpList();
  ~TDIBmpList();
  TDIBmpList(const TDIBmpList&) = delete;
  TDIBmpList& operator=(const TDIBmpList&) = delete;

  TDIBmp& Glyph() { return FGlyph; }
  const TDIBmp& Glyph() const { return FGlyph; }
  // Assigns the given strip into the owned one (shares its pixels).
  void SetGlyph(const TDIB* Value) { FGlyph.Assign(Value); }
  int32_t DefaultWidth() const { return FDefaultWidth; }
  void SetDefaultWidth(int32_t V) { FDefaultWidth = V; }
  int32_t DefaultHeight() const { return FDefaultHeight; }
  void SetDefaultHeight(int32_t V) { FDefaultHeight = V; }
  // Rescales the strip to a new pixel density (see TDIBmp::SetPixelsPerInch).
  void SetPixelsPerInch(int32_t PPI, uint32_t Flags) { FGlyph.SetPixelsPerInch(PPI, Flags); }

 private:
  static void GlyphChanged(void* Self, TDIB& Sender);
  TDIBmp FGlyph;
  int32_t FDefaultWidth = 0;
  int32_t FDefaultHeight = 0;
};

}  // namespace rz
