/*
 * Turns glyphs of the cursor font into pixel pictures and hands them to the current
 * TCursorPlatform, which makes and installs the real cursors. BuildCursors walks CursorNumbers;
 * for each number MakeGlyphCursor renders through RenderGlyphCursor, drops a picture with nothing
 * visible and installs the rest. The platform pointer, the font made on demand and the kept cursor
 * size are shared state with no locking. FinalizeQuickCursors resets the font and the size, so a
 * later build starts afresh.
 */
#include "controls/framework/QuickCursors.h"

#include <algorithm>
#include <cmath>

#include "controls/framework/QuickDispMetrics.h"
#include "graphics/QuickFontPlatform.h"

namespace rz {

namespace {

TCursorPlatform* gPlatform = nullptr;
std::unique_ptr<TQuickFont> gFont;
int32_t gCursorW = 0, gCursorH = 0;  // fixed at the first cursor built

struct TGlyphRow {
  int32_t Number;
  char16_t Glyph;
};
// crDefault is resolved from the device type; numbers not listed have no glyph.
constexpr TGlyphRow kGlyphs[] = {
    {crArrow, u'Z'},      {crCross, u'A'},    {crSizeNESW, u'N'}, {crSizeNS, u'H'},    {crSizeNWSE, u'O'},
    {crSizeWE, u'G'},     {crUpArrow, u'P'},  {crDrag, u'n'},     {crNoDrop, u'q'},    {crHSplit, u'I'},
    {crVSplit, u'J'},     {crMultiDrag, u's'}, {crNo, u'l'},      {crHelp, u'R'},      {crHandPoint, u'U'},
    {crSizeAll, u'M'},    {200, u'C'},        {201, u'D'},        {202, u'E'},         {203, u'F'},
    {205, u'V'},          {206, u'm'},        {207, u'W'},        {208, u'Q'},         {209, u'R'},
    {210, u'P'},          {211, u't'},        {212, u'u'},        {213, u'v'},
};

constexpr double kMeasure = 1048576.0;

}  // namespace

TCursorPlatform& PlatformCursorDefault();  // QuickCursors_win32 / QuickCursorsPlatform

TCursorPlatform& CursorPlatform() { return gPlatform ? *gPlatform : PlatformCursorDefault(); }
void SetCursorPlatform(TCursorPlatform* Platform) {
  gPlatform = Platform;
  // Zero means not measured yet: the next CursorSize asks the new platform. Cursors already
  // installed are not rebuilt here.
  gCursorW = gCursorH = 0;
}

char16_t CursorGlyph(int32_t Number) {
  // Answered before the table because it varies at run time: device type 0 gives the same glyph as
  // crArrow, any other the one listed for 212.
  if (Number == crDefault) return InputDeviceType != 0 ? u'u' : u'Z';
  for (const auto& r : kGlyphs)
    if (r.Number == Number) return r.Glyph;
  return 0;
}

const std::vector<int32_t>& CursorNumbers() {
  // Built once and kept. That holds although crDefault changes its glyph with InputDeviceType,
  // because both of its glyphs are non-zero. 204 has no row and is left out.
  static const std::vector<int32_t> n = [] {
    std::vector<int32_t> v;
    for (int32_t i = 200; i <= 213; ++i)
      if (CursorGlyph(i)) v.push_back(i);
    for (int32_t i = -22; i <= 0; ++i)
      if (CursorGlyph(i)) v.push_back(i);
    return v;
  }();
  return n;
}

bool TCursorPicture::Empty() const {
  return std::none_of(Pixels.begin(), Pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
}

TQuickFont* CursorFont() {
  if (!gFont) {
    gFont = std::make_unique<TQuickFont>();
    gFont->SetName("QVCursors.qvfont");
    gFont->SetFontOptions(gFont->FontOptions() | qfSymbolFont);
    gFont->SetWeightAspect(1);
    gFont->SetHeight(16);
    gFont->SetHinting(QFH_Internal);
  }
  return gFont.get();
}

bool CursorFontFound() { return PlatformFileExists(CursorFont()->FileName()); }

void CursorSize(int32_t& W, int32_t& H) {
  if (gCursorW <= 0 || gCursorH <= 0) {
    CursorPlatform().CursorSize(gCursorW, gCursorH);
    // The density overrides the platform's size and makes the cursor square: 144 gives 144 * 32 /
    // 96 = 48. Since the result is kept, CursorsPPI has to be set before the first cursor is
    // built.
    if (CursorsPPI > 95) gCursorW = gCursorH = int32_t(int64_t(CursorsPPI) * 32 / 96);
    gCursorW = std::max(gCursorW, 1), gCursorH = std::max(gCursorH, 1);
  }
  W = gCursorW, H = gCursorH;
}

// An opaque pixel value from a colour: red and blue exchanged. The value is taken literally,
// so -1 is white, not a system colour.
static uint32_t OpaquePixel(TColor C) {
  // For example 0x00FF8000 (blue FF, green 80, red 00) becomes 0xFF0080FF.
  const uint32_t v = uint32_t(C);
  return 0xFF000000u | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

TCursorPicture RenderGlyphCursor(char16_t Glyph, TColor Colour, TQuickFont* Font, bool Shadow) {
  TCursorPicture pic;
  int32_t cw = 0, ch = 0;
  CursorSize(cw, ch);
  TQuickFont& f = Font ? *Font : *CursorFont();
  f.SetWeight(1.25f);
  f.SetFilter(QFF_None);
  // Half the smaller cursor side, held to 16..64: a 48-pixel cursor gets height 24, a 24-pixel one
  // still gets 16.
  f.SetHeight(float(std::clamp(std::min(cw, ch) * 16 / 32, 16, 64)));
  const int32_t sh = Shadow ? 1 : 0;
  const std::u16string text(1, Glyph);

  // This draw serves only for what it leaves in b, read below as the glyph's extents around its
  // origin. It runs at the outline's weight, so the room reserved fits the widest pass.
  TRectD b{0, 0, kMeasure, kMeasure};
  {
    TDIB* m = AcquireTempDIB(1, 1);
    f.DrawText(*m, text, b, 0x2A8008, 0xFF000000u, 256);
    ReleaseTempDIB(m);
  }
  // Shifts the origin so that nothing falls left of or above the surface. With Left -3.2, Right
  // 19.5 and a shadow, ox is 4 + 1 = 5 and w is 20 + 5 + 4 = 29; if h is no larger, side rounds up
  // to 32.
  const int32_t ox = int32_t(std::ceil(-b.Left)) + sh, oy = int32_t(std::ceil(-b.Top)) + sh;
  const int32_t w = int32_t(std::ceil(b.Right)) + ox + 4 * sh, h = int32_t(std::ceil(b.Bottom)) + oy + 4 * sh;
  const int32_t side = std::clamp((std::max(w, h) + 15) / 16 * 16, 16, 256);

  TDIB* s = AcquireTempDIB(side, side);
  const TRect all{0, 0, side, side};
  s->FillRect(all, 0, 256);
  const TRectD at{double(ox), double(oy), double(side), double(side)};
  // The layers go bottom up: shadow, outline, fill. Blurring must come before the outline is
  // drawn, or the outline would be softened too.
  if (sh) {
    TRectD r = at;
    f.DrawText(*s, text, r, 0x28008, 0xFF000000u, 64);
    r = TRectD{at.Left + 2, at.Top + 1, at.Right + 2, at.Bottom + 1};
    f.DrawText(*s, text, r, 0x28008, 0xFF000000u, 64);
    s->BoxBlur(all, 3, 3, 1, 1);
    s->BoxBlur(all, 3, 3, 1, 1);
  }
  TRectD r = at;
  f.DrawText(*s, text, r, 0x28008, 0xFF000000u, 256);  // emboldened: the dark outline
  // Back to the thinner weight, so the fill leaves the dark rim showing. A font passed in by the
  // caller keeps this weight, filter and height afterwards.
  f.SetWeight(0);
  f.SetFilter(QFF_Sharper);
  r = at;
  f.DrawText(*s, text, r, 0x8008, OpaquePixel(Colour), 256);
  s->Demultiply(all);

  pic.Side = side;
  pic.HotX = ox, pic.HotY = oy + 1;
  pic.Pixels.resize(size_t(side) * size_t(side));
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) pic.Pixels[size_t(y) * size_t(side) + size_t(x)] = *s->Pixel32(x, y);
  // Released only after the pixels are copied, as the pool may hand the surface to someone else.
  ReleaseTempDIB(s);
  return pic;
}

void* MakeGlyphCursor(char16_t Glyph, int32_t Number, TColor Colour, TQuickFont* Font) {
  // Without the font every cursor would be a transparent square: keep the platform's.
  if (!Font && !CursorFontFound()) return nullptr;
  TCursorPlatform& p = CursorPlatform();
  const TCursorPicture pic = RenderGlyphCursor(Glyph, Colour, Font, p.CursorShadow());
  if (pic.Empty()) return nullptr;
  void* c = p.Create(pic);
  // Once installed, the cursor belongs to the platform and the caller must not destroy it. With
  // kNoCursorNumber it stays the caller's.
  if (c && Number != kNoCursorNumber) p.Install(Number, c);
  return c;
}

int32_t BuildCursors() {
  if (!CursorFontFound()) return 0;
  int32_t n = 0;
  for (int32_t number : CursorNumbers())
    if (MakeGlyphCursor(CursorGlyph(number), number, -1, nullptr)) ++n;
  return n;
}

void ReleaseCursors() {
  TCursorPlatform& p = CursorPlatform();
  for (int32_t number : CursorNumbers()) p.Install(number, nullptr);
}

void FinalizeQuickCursors() {
  ReleaseCursors();
  gFont.reset();
  gCursorW = gCursorH = 0;
}

}  // namespace rz
