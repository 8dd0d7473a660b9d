/*
 * Turns a UTF-16 string into lines, placed glyphs, per-character positions and bounds in one
 * sequence of passes over an item array that has one entry per UTF-16 unit. Units are first
 * classified and measured, then kerned and rounded, cut into lines, shortened or stretched,
 * aligned, and finally written out. Item positions stay relative to their line's start until the
 * last pass adds the alignment offset, so the earlier passes can move items without knowing where
 * the line lands. Each pass relies on widths settled by the one before.
 */
#include "libs/fontcache/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "libs/fontcache/QuickFontCache.h"

namespace rz::fontcache {

namespace {

// kZero is the default kind, so formatting codes, low surrogates and the LF of CR LF take no room
// simply by being left untouched.
enum TKind : uint8_t { kChar, kSpace, kTab, kBreak, kZero };

struct TItem {
  uint32_t Cp = 0;
  int Glyph = 0;
  TKind Kind = kZero;
  uint8_t Size = 0;
  uint16_t Opacity = 256;
  double Adv = 0;   // natural advance (spacing and kerning included)
  double X = 0;     // left edge relative to the line's start
  double W = 0;     // width used on the line (tabs: to the stop)
  bool Hidden = false;
  bool Hanging = false;
  bool Joined = false;  // low surrogate, or the LF of CR LF
};

// Lines cover the items without gaps or overlap, so each item gets its position from exactly one
// line.
struct TLine {
  size_t A = 0, B = 0;  // items [A, B)
  bool ParaEnd = false;
  double Width = 0;     // to the right edge of the last visible character
  double Dx = 0;        // alignment offset
  double Top = 0;
  bool Ellipsis = false;
  double EllX = 0;      // ellipsis pen, relative to the line start
  size_t EllAt = 0;     // item whose formatting the ellipsis takes
};

// Tolerance for sums of fractional advances; without it a text exactly as wide as the rectangle
// could wrap or be cut.
constexpr double kEps = 1e-6;
constexpr double kUnbounded = 1e6;

bool Advancing(TKind k) { return k == kChar || k == kSpace || k == kTab; }

}  // namespace

// Reads exactly Length units and needs no terminator. Previous contents of Out are replaced, so
// one result object can serve many calls.
void LayoutText(const TLayoutFont& Font, const TLayoutInput& In, TLayoutResult& Out) {
  const uint32_t opt = In.Options;
  const bool subpixel = (opt & kSubPixel) != 0;
  const uint32_t vert = opt & kVertMask;
  const bool single = vert != 0;
  const bool wrap = !single && (opt & (kWordBreak | kCharBreak)) != 0;
  const bool wordWrap = wrap && (opt & kWordBreak);
  // Has to run before the clamp, because std::clamp passes NaN through. A non-finite right edge
  // falls back to the left one, giving zero width.
  auto fin = [](double v, double def) { return std::isfinite(v) ? v : def; };
  const double left = std::clamp(fin(In.Left, 0), -1e9, 1e9), top = std::clamp(fin(In.Top, 0), -1e9, 1e9);
  const double right = std::clamp(fin(In.Right, left), -1e9, 1e9), bottom = std::clamp(fin(In.Bottom, top), -1e9, 1e9);
  const double width = right - left;
  const bool bounded = width < kUnbounded;
  const double xsp = std::clamp(fin(In.XSpacing, 0), -1000.0, 1000.0);
  const double maxXsp = std::clamp(fin(In.MaxXSpacing, 8), 0.0, 1000.0);
  const double ysp = std::clamp(fin(In.YSpacing, 1), -100.0, 100.0);
  // At least one pixel even for a zero or negative YSpacing, so lines always advance downwards. A
  // height of 18.4 with spacing 1.2 gives 22.08, hence 22.
  const double pitch = std::max(1.0, std::round(Font.LineHeight * ysp));
  auto adv = [&](double a) { return subpixel ? a : std::round(a); };

  // Characters, their formatting and natural advances.
  const size_t n = In.Length;
  std::vector<TItem> it(n);
  uint8_t size = 0;
  uint16_t opacity = 256;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = In.Text[i];
    TItem& t = it[i];
    if (t.Joined) continue;
    if (c >= 0xE400 && c <= 0xE4FF) opacity = (c & 0xFF) ? uint16_t(c & 0xFF) : 256;
    else if (c >= 0xE500 && c <= 0xE5FF) size = uint8_t(c & 0xFF);
    // Set before codes are skipped, so a code item already carries the format it introduces.
    t.Size = size;
    t.Opacity = opacity;
    if (c >= kCodeFirst && c <= kCodeLast) continue;
    uint32_t cp = c;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && In.Text[i + 1] >= 0xDC00 && In.Text[i + 1] < 0xE000) {
      // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The glyph and
      // advance stay on the high surrogate.
      cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(In.Text[i + 1]) - 0xDC00);
      it[i + 1].Joined = true;
      it[i + 1].Size = size;
      it[i + 1].Opacity = opacity;
    }
    t.Cp = cp;
    if (c == '\n' || c == 0x2028 || c == 0x2029 || c == '\r') {
      // With a vertical option breaks become kZero; as wrapping is off too, the line loop then
      // produces exactly one line.
      t.Kind = single ? kZero : kBreak;
      if (c == '\r' && i + 1 < n && In.Text[i + 1] == '\n') {
        it[i + 1].Joined = true;
        it[i + 1].Size = size;
        it[i + 1].Opacity = opacity;
      }
    } else if (c == '\t') {
      t.Kind = kTab;
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0xD800 && cp < 0xE000)) {
      t.Kind = kZero;  // controls and broken surrogates take no room
    } else {
      // Only these two spaces and tabs open a wrap point. A no-break space counts as an ordinary
      // character, so words joined by it stay together.
      t.Kind = (c == ' ' || c == 0x3000) ? kSpace : kChar;
      t.Glyph = Font.Glyph(cp);
      t.Adv = Font.Advance(t.Glyph, size) + xsp;
    }
  }
  // Kerning between neighbours of one size; the gap belongs to the first of the pair.
  for (size_t i = 0, prev = SIZE_MAX; i < n; ++i) {
    // Zero-width items leave prev alone, so a pair split only by an opacity code still kerns; a
    // tab or break ends the pair.
    if (it[i].Kind == kZero) continue;
    if (it[i].Kind != kChar && it[i].Kind != kSpace) { prev = SIZE_MAX; continue; }
    if (prev != SIZE_MAX && it[prev].Size == it[i].Size)
      it[prev].Adv += Font.Kerning(it[prev].Glyph, it[i].Glyph, it[i].Size);
    prev = i;
  }
  // Rounded once, after spacing and kerning are summed: 7.4 + 0.3 becomes 8, where rounding each
  // part would give 7.
  for (auto& t : it) t.Adv = adv(t.Adv);
  double tabStep = 8 * Font.Advance(Font.Glyph(' '), 0);
  // The negated test also catches NaN. The step ends up at least 1, which tabWidth needs for its
  // division.
  if (!(tabStep > 0.5)) tabStep = std::max(1.0, Font.LineHeight * 2);
  tabStep = adv(tabStep);
  if (tabStep < 1) tabStep = 1;
  auto tabWidth = [&](double x) {
    // A pen already on a stop moves to the next one: with a step of 32, x = 10 gives a width of 22
    // and x = 32 gives 32.
    const double stop = (std::floor((x + kEps) / tabStep) + 1) * tabStep;
    return stop - x;
  };

  // Lines.
  std::vector<TLine> lines;
  // Each round handles one paragraph and pushes at least one line, so lines is never empty: an
  // empty text gives one line, and a final LF adds an empty one.
  size_t p0 = 0;
  while (true) {
    size_t p1 = p0;
    while (p1 < n && it[p1].Kind != kBreak) ++p1;
    size_t lineStart = p0, i = p0, lastBreak = SIZE_MAX;
    double x = 0;
    bool afterSpace = false;
    while (i < p1) {
      TItem& t = it[i];
      if (t.Kind == kZero) { t.X = x; t.W = 0; ++i; continue; }
      if (t.Kind == kSpace || t.Kind == kTab) {
        t.X = x;
        // Spaces and tabs are placed without a fit test; they may run past the edge, and the next
        // character then wraps.
        t.W = t.Kind == kTab ? tabWidth(x) : t.Adv;
        x += t.W;
        afterSpace = true;
        ++i;
        continue;
      }
      // Recorded before the fit test, so a word whose first character overflows moves down whole.
      // Codes between the space and the word stay on the upper line.
      if (afterSpace) { lastBreak = i; afterSpace = false; }
      // Requiring i > lineStart guarantees progress: a character wider than the line, or a
      // negative width, still places an item on each line.
      if (wrap && bounded && i > lineStart && x + t.Adv > width + kEps) {
        size_t brk = SIZE_MAX;
        if (wordWrap && lastBreak != SIZE_MAX && lastBreak > lineStart) brk = lastBreak;
        else brk = i;  // character wrap, or a word longer than the line
        lines.push_back(TLine{lineStart, brk, false});
        // Steps back to the break and measures again from zero. With width 50 and advances of 10,
        // "aaa bbb" overflows at the second b, returns to index 4 and leaves "aaa " above.
        lineStart = i = brk;
        x = 0;
        lastBreak = SIZE_MAX;
        afterSpace = false;
        continue;
      }
      t.X = x;
      t.W = t.Adv;
      x += t.W;
      ++i;
    }
    size_t end = p1;
    if (p1 < n) {
      end = p1 + 1;
      if (end < n && it[end].Joined) ++end;  // CR LF is one break
      for (size_t k = p1; k < end; ++k) { it[k].X = x; it[k].W = 0; }
    }
    lines.push_back(TLine{lineStart, end, true});
    if (p1 >= n) break;
    p0 = end;
  }

  // Widths, hanging spaces, ellipses and fill width.
  const int ellGlyph = Font.Glyph(0x2026);
  for (auto& L : lines) {
    size_t lastVis = SIZE_MAX;
    for (size_t i = L.A; i < L.B; ++i)
      if (it[i].Kind == kChar) lastVis = i;
    // Trailing spaces are left out, so they neither trigger an ellipsis nor shift aligned text.
    L.Width = lastVis == SIZE_MAX ? 0 : it[lastVis].X + it[lastVis].W;
    // Spaces after the last character of a wrapped line take no room.
    if (!L.ParaEnd && !(opt & kEditing))
      for (size_t i = (lastVis == SIZE_MAX ? L.A : lastVis + 1); i < L.B; ++i) {
        it[i].Hanging = true;
        // Pins trailing spaces to the end of the text, so their positions do not reach past the
        // edge.
        if (lastVis != SIZE_MAX) it[i].X = L.Width;
        it[i].W = 0;
      }
    if (!bounded || L.Width <= width + kEps) continue;
    if (opt & (kEllipsis | kMidEllipsis)) {
      double ellAdv = 0;
      if (ellGlyph) ellAdv = adv(Font.Advance(ellGlyph, 0) + xsp);
      else ellAdv = 3 * adv(Font.Advance(Font.Glyph('.'), 0) + xsp);
      L.Ellipsis = true;
      if (opt & kMidEllipsis) {
        const double avail = width - ellAdv;
        size_t e = L.A;
        for (size_t i = L.A; i < L.B; ++i)
          if (it[i].Kind == kChar) e = i + 1;
        // Grow the head and the tail in turn, the shorter first.
        size_t h = L.A, t = e;
        // Ten characters of 10 in a width of 62 with an ellipsis of 10 leave 52: head and tail
        // grow to 30 and 20, five characters are hidden, and the line becomes 60 wide.
        double headW = 0, tailW = 0;
        while (true) {
          const bool canHead = h < t && it[h].X + it[h].W + tailW <= avail + kEps;
          const bool canTail = t > h && headW + (L.Width - it[t - 1].X) <= avail + kEps;
          if (!canHead && !canTail) break;
          if (canHead && (!canTail || headW <= tailW)) { headW = it[h].X + it[h].W; ++h; }
          else { --t; tailW = L.Width - it[t].X; }
        }
        L.EllX = headW;
        L.EllAt = h < L.B ? h : L.B - 1;
        // Moves the tail to the ellipsis's right edge. In the example above, 30 + 10 - 80 = -40.
        // With no tail kept, the old line end is the reference, so trailing items follow the
        // ellipsis.
        const double shift = headW + ellAdv - (t < e ? it[t].X : L.Width);
        for (size_t i = h; i < t; ++i) { it[i].Hidden = true; it[i].X = headW + ellAdv; it[i].W = 0; }
        for (size_t i = t; i < L.B; ++i) it[i].X += shift;
        L.Width = headW + ellAdv + tailW;
      } else {
        // Takes items while they leave room for the ellipsis, then steps back over spaces and
        // codes so that it follows a character directly. If nothing fits, the ellipsis stands
        // alone at the line's start.
        size_t k = L.A;
        while (k < L.B && it[k].Kind != kBreak && it[k].X + it[k].W <= width - ellAdv + kEps) ++k;
        while (k > L.A && it[k - 1].Kind != kChar) --k;
        L.EllX = k > L.A ? it[k - 1].X + it[k - 1].W : 0;
        L.EllAt = k < L.B ? k : L.B - 1;
        for (size_t i = k; i < L.B; ++i) { it[i].Hidden = true; it[i].X = L.EllX + ellAdv; it[i].W = 0; }
        L.Width = L.EllX + ellAdv;
      }
    }
  }
  if (opt & kFillWidth)
    for (auto& L : lines) {
      if (!bounded || L.Ellipsis || L.Width >= width || ((opt & kFillKeepLast) && L.ParaEnd)) continue;
      size_t lastVis = SIZE_MAX;
      int gaps = 0;
      for (size_t i = L.A; i < L.B; ++i)
        if (it[i].Kind == kChar) lastVis = i;
      if (lastVis == SIZE_MAX) continue;
      for (size_t i = L.A; i < lastVis; ++i)
        if (Advancing(it[i].Kind)) ++gaps;
      if (gaps == 0) continue;
      const double s = std::min(maxXsp, (width - L.Width) / gaps);
      if (!(s > 0)) continue;
      int k = 0;
      for (size_t i = L.A; i < L.B; ++i) {
        // Rounds the running total, not each gap, so errors do not add up: 10 pixels over four
        // gaps give shifts of 0, 3, 5, 8 and 10.
        const double shift = subpixel ? k * s : std::round(k * s);
        it[i].X += shift;
        if (Advancing(it[i].Kind) && i < lastVis) {
          ++k;
          // Widens the item by its own gap, so its right edge still meets the next item's left
          // edge.
          it[i].W += (subpixel ? k * s : std::round(k * s)) - shift;
        }
      }
      L.Width = it[lastVis].X + it[lastVis].W;
    }

  // Horizontal and vertical placement.
  double widest = 0;
  for (auto& L : lines) widest = std::max(widest, L.Width);
  const double avail = bounded ? width : widest;
  const double baseX = subpixel ? left : std::round(left);
  for (auto& L : lines) {
    double dx = 0;
    // Centring wins if both bits are set. An overlong line gets a negative offset and overhangs on
    // both sides.
    if (opt & (kAlignCenter)) dx = (avail - L.Width) / 2;
    else if (opt & kAlignRight) dx = avail - L.Width;
    L.Dx = subpixel ? dx : std::floor(dx);
  }
  double top0 = top;
  if (single) {
    auto& L = lines.front();
    switch (vert) {
      case kVertBaseline: top0 = top - Font.Baseline; break;
      case kVertBottom: top0 = std::floor(bottom - pitch + 0.5); break;
      // Puts the baseline at the middle plus half the capitals: height 30 and capitals of 12 give
      // 21, leaving 9 pixels above and below.
      case kVertCapCenter: top0 = std::floor(top + ((bottom - top) + Font.CapHeight) / 2 - Font.Baseline + 0.5); break;
      case kVertInkCenter: {
        double y1 = 0, y2 = 0;
        bool any = false;
        for (size_t i = L.A; i < L.B; ++i) {
          double a, b, c, d;
          if (it[i].Kind == kChar && !it[i].Hidden && Font.Ink(it[i].Glyph, it[i].Size, a, b, c, d)) {
            y1 = any ? std::min(y1, b) : b;
            y2 = any ? std::max(y2, d) : d;
            any = true;
          }
        }
        // Leaves the switch only when some glyph has ink; a blank text is centred by its line box
        // instead.
        if (any) { top0 = std::floor(top + ((bottom - top) - (y1 + y2)) / 2 - Font.Baseline + 0.5); break; }
        [[fallthrough]];
      }
      default: top0 = std::floor(top + ((bottom - top) - pitch) / 2 + 0.5); break;
    }
  }
  for (size_t k = 0; k < lines.size(); ++k) lines[k].Top = top0 + double(k) * pitch;

  // Positions, glyphs and bounds.
  Out.Glyphs.clear();
  Out.Glyphs.reserve(n + 3);
  Out.Positions.assign((n + 1) * 3, 0.0f);
  double bl = 0, br = 0;
  bool anyLine = false;
  for (auto& L : lines) {
    const double x0 = baseX + L.Dx;
    const double baseline = L.Top + Font.Baseline;
    for (size_t i = L.A; i < L.B; ++i) {
      const TItem& t = it[i];
      float* p = &Out.Positions[i * 3];
      p[0] = float(x0 + t.X);
      p[1] = float(x0 + t.X + t.W);
      p[2] = float(L.Top);
      // Positions are written for every item, but only visible characters yield glyphs, including
      // those whose glyph is 0.
      if (t.Kind == kChar && !t.Hidden) Out.Glyphs.push_back(TPlacedGlyph{t.Glyph, x0 + t.X, baseline, t.Size, t.Opacity});
    }
    if (L.Ellipsis) {
      const TItem& at = it[std::min(L.EllAt, n ? n - 1 : 0)];
      const uint8_t sz = n ? at.Size : 0;
      const uint16_t op = n ? at.Opacity : 256;
      if (ellGlyph) {
        Out.Glyphs.push_back(TPlacedGlyph{ellGlyph, x0 + L.EllX, baseline, sz, op});
      } else {
        const int dot = Font.Glyph('.');
        const double a = adv(Font.Advance(dot, 0) + xsp);
        for (int k = 0; k < 3; ++k) Out.Glyphs.push_back(TPlacedGlyph{dot, x0 + L.EllX + k * a, baseline, sz, op});
      }
    }
    bl = anyLine ? std::min(bl, x0) : x0;
    br = anyLine ? std::max(br, x0 + L.Width) : x0 + L.Width;
    anyLine = true;
  }
  const TLine& last = lines.back();
  // An empty last line puts the end position at its start; otherwise it follows the last item,
  // trailing spaces included.
  double endX = baseX + last.Dx;
  if (n > 0 && last.B > last.A) {
    const TItem& t = it[last.B - 1];
    endX = t.Kind == kBreak ? baseX + last.Dx : baseX + last.Dx + t.X + t.W;
  }
  const double textBottom = last.Top + pitch;
  Out.Positions[n * 3 + 0] = float(endX);
  Out.Positions[n * 3 + 1] = float(endX);
  // The extra entry holds the bottom of the text here, where the others hold their line's top.
  Out.Positions[n * 3 + 2] = float(textBottom);
  if (opt & kInkBounds) {
    bool any = false;
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    for (auto& g : Out.Glyphs) {
      double x1, y1, x2, y2;
      if (!Font.Ink(g.Glyph, g.SizeCode, x1, y1, x2, y2)) continue;
      x1 += g.X; x2 += g.X; y1 += g.Baseline; y2 += g.Baseline;
      if (!any) { a1 = x1; b1 = y1; a2 = x2; b2 = y2; any = true; continue; }
      a1 = std::min(a1, x1); b1 = std::min(b1, y1); a2 = std::max(a2, x2); b2 = std::max(b2, y2);
    }
    // Without ink the bounds collapse to an empty box at the text's origin.
    if (!any) { a1 = a2 = baseX; b1 = b2 = top0; }
    Out.Left = a1; Out.Top = b1; Out.Right = a2; Out.Bottom = b2;
  } else {
    Out.Left = bl;
    Out.Right = br;
    Out.Top = top0;
    Out.Bottom = textBottom;
  }
}

}  // namespace rz::fontcache
