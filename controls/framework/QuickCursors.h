// The toolkit's mouse cursors, drawn from the glyph font "QVCursors.qvfont" at the cursor
// density and installed as the platform's cursors under their numbers (the screen owns them).
// Each glyph's origin is its hot spot. Without the cursor font nothing is installed and the
// platform's cursors stay. The set is built at start-up (InitDispMetrics) and again whenever
// InputDeviceType changes with the rebuild allowed (crDefault becomes the touch point).
//
// Rendering is portable (RenderGlyphCursor); building and installing platform cursors goes
// through TCursorPlatform. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classlib/Controls.h"
#include "graphics/QuickFont.h"

namespace rz {

// The number under which MakeGlyphCursor does not install what it makes.
inline constexpr int32_t kNoCursorNumber = 2147483647;

// The cursor font's glyph for a platform cursor number, 0 for none (the platform's own cursor
// stays). crDefault depends on InputDeviceType.
char16_t CursorGlyph(int32_t Number);
// Every number of the table that has a glyph, in build order (200..213, then -22..0).
const std::vector<int32_t>& CursorNumbers();

// One rendered cursor: Side × Side straight-alpha pixels (0xAARRGGBB, rows top-down).
struct TCursorPicture {
  int32_t Side = 0;
  int32_t HotX = 0, HotY = 0;
  std::vector<uint32_t> Pixels;
  bool Empty() const;  // no visible pixel
};

// What cursors need from the platform.
class TCursorPlatform {
 public:
  virtual ~TCursorPlatform() = default;
  virtual void CursorSize(int32_t& W, int32_t& H) = 0;  // the standard cursor size
  virtual bool CursorShadow() = 0;
  // A platform cursor from the picture; null on failure.
  virtual void* Create(const TCursorPicture& Picture) = 0;
  // Installs Cursor as number Number (owned from then on); null puts the platform's back.
  virtual void Install(int32_t Number, void* Cursor) = 0;
};
TCursorPlatform& CursorPlatform();
// Test seam: replaces the platform (nullptr: the real one) and forgets the kept cursor size.
void SetCursorPlatform(TCursorPlatform* Platform);

// The cursor font, made on first use (symbol font, WeightAspect 1, Height 16, internal hinting).
TQuickFont* CursorFont();
// Whether the cursor font's file exists.
bool CursorFontFound();
// The cursor size in pixels, fixed at the first cursor built: the platform's, or
// CursorsPPI × 32 / 96 when CursorsPPI > 95.
void CursorSize(int32_t& W, int32_t& H);

// Renders Glyph with a dark outline (and a soft shadow when Shadow) in Colour (a literal
// 0x00BBGGRR colour drawn opaque; -1 is white). Font null means the cursor font.
TCursorPicture RenderGlyphCursor(char16_t Glyph, TColor Colour, TQuickFont* Font, bool Shadow);
// Renders one cursor and makes a platform cursor of it; installs it under Number unless Number
// is kNoCursorNumber. Answers the cursor, or null when the font is missing or draws nothing.
void* MakeGlyphCursor(char16_t Glyph, int32_t Number, TColor Colour, TQuickFont* Font);
// Renders and installs every cursor of the table; answers how many were installed.
int32_t BuildCursors();
// Puts the platform's cursors back for every number of the table.
void ReleaseCursors();
// The unit's end: ReleaseCursors and the cursor font destroyed.
void FinalizeQuickCursors();

}  // namespace rz
