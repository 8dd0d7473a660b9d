/*
 * Paints one-pixel bevel borders and a set of older button looks as plain fills, bevel lines and
 * single pixels on a TDIB. DrawBorder touches edges only, while DrawLegacyFrame also fills the
 * face and shares the helper painters between styles. Looks are built from the outside in: a step
 * draws its lines, the rectangle shrinks, and the next step works inside it. Accent pixels come
 * after the lines or faces they lie on, since later fills would cover them. Colours stay TColor
 * values through shading and mixing and become pixels only when drawn. A table translates border
 * styles to option sets and back.
 */
#include "graphics/Bevels.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// Indexed by the numeric value of TQuickBorderStyle, so the rows must stay in the order of that
// enum.
const TQuickBorderStyleEx kStyleEx[] = {
    0,                                   // bsNone
    0,                                   // bsUnknown
    bsxOldRaised,                        // bsRaised
    bsxSingle | bsxOldRounded,           // bsRounded
    bsxSingle | bsxBlackFill,            // bsBlack
    bsxSingle,                           // bsSingle
    bsxSingle | bsxOldFlat,              // bsFlatSingle
    bsxSingle | bsxOpaque,               // bsOpaqueSingle
    bsxSingle | bsxMiter,                // bsMiterSingle
    bsxSingle | bsxOpaque | bsxMiter,    // bsOpaqueMiterSingle
    bsxSingle | bsxColor,                // bsColorSingle
    bsxSingle | bsxColor | bsxMiter,     // bsColorMiterSingle
    bsxSingle | bsxRoom,                 // bsRoomSingle
    bsxDouble,                           // bsDouble
    bsxDouble | bsxOldFlat,              // bsFlatDouble
    bsxDouble | bsxOpaque,               // bsOpaqueDouble
    bsxDouble | bsxMiter,                // bsMiterDouble
    bsxDouble | bsxColor,                // bsColorDouble
    bsxDoubleOutline | bsxOpaque,        // bsOutlineDouble
    bsxDoubleAlt | bsxOpaque,            // bsOpaqueDoubleAlt
};
constexpr int kStyleCount = int(sizeof(kStyleEx) / sizeof(kStyleEx[0]));

// Already a surface pixel with full alpha, so it is passed to the fills without Px.
constexpr uint32_t kBlack = 0xFF000000u;
// The top byte is cut off first, so high bits in a colour value cannot change the pixel.
inline uint32_t Px(uint32_t c) { return ColorToPixel(TColor(c & 0xFFFFFF)); }
// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
inline int32_t Round(double v) { return int32_t(std::nearbyint(v)); }
// Nothing is clamped here: a rectangle less than 2 * d wide or high comes back with crossed edges.
inline TRect Inset(const TRect& r, int32_t d = 1) { return TRect{r.Left + d, r.Top + d, r.Right - d, r.Bottom - d}; }

void Fill(TDIB& s, const TRect& r, uint32_t c) { s.FillRect(r, c, 256); }
void LineTop(TDIB& s, const TRect& r, uint32_t c) { Fill(s, TRect{r.Left, r.Top, r.Right, r.Top + 1}, c); }
// Starts one row down, because the corner pixel belongs to LineTop.
void LineLeft(TDIB& s, const TRect& r, uint32_t c) { Fill(s, TRect{r.Left, r.Top + 1, r.Left + 1, r.Bottom}, c); }
// Stops one row short of the bottom and leaves that corner to LineBottom; callers that want the
// full column pass a rectangle one row taller.
void LineRight(TDIB& s, const TRect& r, uint32_t c) { Fill(s, TRect{r.Right - 1, r.Top, r.Right, r.Bottom - 1}, c); }
void LineBottom(TDIB& s, const TRect& r, uint32_t c) { Fill(s, TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, c); }

// The three bands of the FS_GolFlat2 face: Top rows light, one row, the rest darker.
void Bands(TDIB& s, const TRect& r, int32_t top, uint32_t base, int32_t topShade) {
  int32_t y = r.Top;
  // The limit to r.Bottom keeps a light band taller than the rectangle inside it.
  Fill(s, TRect{r.Left, y, r.Right, std::min(r.Bottom, y + top)}, Px(Shade(base, topShade)));
  y += top;
  Fill(s, TRect{r.Left, y, r.Right, std::min(r.Bottom, y + 1)}, Px(Shade(base, -2)));
  Fill(s, TRect{r.Left, y + 1, r.Right, r.Bottom}, Px(Shade(base, -4)));
}

void GolFlat2(TDIB& s, const TRect& r0, const TBevelColors& b, bool down) {
  // Rows of the light band, about half of what the edges leave. A raised frame 23 high has a = 10,
  // and its 19 inner rows split into 10 light, 1 middle and 8 dark. Pressed, 21 inner rows split
  // into 11, 1 and 9, hence the a + 1 below.
  int32_t a = Round((r0.Bottom - r0.Top - 3) * 0.5);
  if (!down) {
    s.Bevel(r0, Px(b.Light), Px(b.Dark));
    // Overwrites the corner that the bevel has just drawn with a stronger highlight.
    s.PutPixel(r0.Left, r0.Top, Px(b.BevelShade(1.65f)));
    TRect r1 = Inset(r0);
    s.Bevel(r1, 0, Px(b.BevelShade(0.25f)));
    TRect r2 = Inset(r1);
    Bands(s, r2, a, b.Base, 5);
    // After the bands, so the corner pixel shows.
    s.PutPixel(r2.Right - 1, r2.Bottom - 1, Px(b.BevelShade(0.55f)));
  } else {
    // Lines on two sides move those two sides in.
    LineTop(s, r0, Px(b.Dark));
    LineLeft(s, r0, Px(b.Dark));
    TRect r1{r0.Left + 1, r0.Top + 1, r0.Right, r0.Bottom};
    uint32_t c = Px(b.BevelShade(-0.72f));
    Fill(s, TRect{r1.Right - 1, r1.Top, r1.Right, r1.Bottom}, c);
    // Ends one pixel early, since the strip on the right already owns the corner.
    Fill(s, TRect{r1.Left, r1.Bottom - 1, r1.Right - 1, r1.Bottom}, c);
    Bands(s, TRect{r1.Left, r1.Top, r1.Right - 1, r1.Bottom - 1}, a + 1, b.Base, 4);
  }
}

// The raised look of GolFlat2 with an even face: two nested bevels, one base fill, and a highlight
// in two opposite corners.
void GolFlat(TDIB& s, const TRect& r0, const TBevelColors& b) {
  s.Bevel(r0, Px(b.Light), Px(b.Dark));
  s.PutPixel(r0.Left, r0.Top, Px(b.BevelShade(1.75f)));
  TRect r1 = Inset(r0);
  s.Bevel(r1, Px(b.BevelShade(-0.3f)), Px(b.BevelShade(0.25f)));
  TRect r2 = Inset(r1);
  Fill(s, r2, Px(b.Base));
  // Lies inside r2, so it has to follow the fill.
  s.PutPixel(r2.Right - 1, r2.Bottom - 1, Px(b.BevelShade(0.55f)));
}

// Rows from Top colour to Bottom colour: row i mixes them by i * 256 div (rows - 1).
void GradientRows(TDIB& s, const TRect& r, uint32_t top, uint32_t bottom) {
  int32_t rows = r.Bottom - r.Top;
  for (int32_t i = 0; i < rows; ++i) {
    // Five rows give the weights 0, 64, 128, 192 and 256. A single row takes the top colour, which
    // also avoids a division by zero.
    int32_t f = rows > 1 ? i * 256 / (rows - 1) : 0;
    Fill(s, TRect{r.Left, r.Top + i, r.Right, r.Top + i + 1}, Px(MixColor(bottom, top, f)));
  }
}

// Works row by row: a darkening curve sets the row's colour, then the outer columns and the inside
// take different shades of it. A pressed frame starts from a lighter base and takes 6 off both
// shades.
void Glass(TDIB& s, const TRect& r, const TBevelColors& b, bool down) {
  int32_t h = r.Bottom - r.Top;
  uint32_t base = down ? Shade(b.Base, 16) : b.Base;
  int32_t less = down ? 6 : 0;
  for (int32_t i = 0; i < h; ++i) {
    // Falls from 1 in the first row to 0.375 in the last, so the shade below runs from -16 to -28.
    double d = h > 1 ? 1 - i * 0.5 / ((h - 1) * 0.8) : 1;
    uint32_t c = Shade(base, -Round((1 - d * d) * 14) - 16);
    bool edge = i == 0 || i == h - 1, second = i == 1 || i == h - 2;
    int32_t side = 16 + (edge ? 12 : 0) - less;
    // Raised rows from the top get 18, -6, -16, then -18 through the middle; the last two get -8
    // and 16. Very low frames add several of these terms in one row.
    int32_t inner = -18 + (edge ? 34 : 0) + (second ? 10 : 0) + (i < 3 ? 2 : 0) - less;
    int32_t y = r.Top + i;
    uint32_t sc = Px(Shade(c, side));
    s.PutPixel(r.Left, y, sc);
    // In a frame one pixel wide both columns are the same, so the second is skipped.
    if (r.Right - 1 > r.Left) s.PutPixel(r.Right - 1, y, sc);
    Fill(s, TRect{r.Left + 1, y, r.Right - 1, y + 1}, Px(Shade(c, inner)));
  }
}

}  // namespace

TQuickBorderStyleEx BorderStyleToEx(TQuickBorderStyle Style) {
  // A value past the table gives the empty set instead of reading beyond the array.
  return int(Style) < kStyleCount ? kStyleEx[Style] : 0;
}

TQuickBorderStyle BorderStyleFromEx(TQuickBorderStyleEx Set) {
  // Set 0 gives bsNone, whose row comes before the equal one of bsUnknown, so bsUnknown does not
  // survive a round trip.
  for (int i = 0; i < kStyleCount; ++i)
    if (kStyleEx[i] == Set) return TQuickBorderStyle(i);
  return bsUnknown;
}

// Raised borders have light top and left lines, single and double ones dark. Styles without a case
// here draw nothing.
void DrawBorder(TQuickBorderStyle Style, TDIB& Surface, const TRect& R, const TBevelColors& Bevel) {
  switch (Style) {
    case bsRaised:
      Surface.Bevel(R, Px(Bevel.Light), Px(Bevel.Dark));
      Surface.PutPixel(R.Left, R.Top, Px(Bevel.BevelShade(1.75f)));
      break;
    case qbs::bsSingle:
    case bsDouble:
      Surface.Bevel(R, Px(Bevel.Dark), Px(Bevel.Light));
      // The highlight sits at the bottom right, where the light lines of this sunken border meet.
      Surface.PutPixel(R.Right - 1, R.Bottom - 1, Px(Bevel.BevelShade(1.75f)));
      break;
    case bsFlatSingle:
    case bsFlatDouble:
      Surface.Bevel(R, Px(Bevel.Light), Px(Bevel.Light));
      break;
    case bsBlack:
      Surface.FrameRect(R, kBlack, 256, 1);
      break;
    default:
      break;
  }
  // The double styles add a black line directly inside the bevel.
  if (Style == bsDouble || Style == bsFlatDouble) Surface.FrameRect(Inset(R), kBlack, 256, 1);
}

void DrawLegacyFrame(int32_t Style, TDIB& s, const TRect& R, const TBevelColors& b, bool Down) {
  TRect r0 = R;
  switch (Style) {
    case 2:  // FS_Gol3D
    case 3:  // FS_Gol3D2
      if (!Down) {
        // One extra row makes up for LineRight stopping short, so the black column reaches the
        // last row.
        LineRight(s, TRect{r0.Left, r0.Top, r0.Right, r0.Bottom + 1}, kBlack);
        LineBottom(s, r0, kBlack);
        // The face gives up the column and row just painted black.
        GolFlat2(s, TRect{r0.Left, r0.Top, r0.Right - 1, r0.Bottom - 1}, b, false);
      } else {
        s.FrameRect(r0, kBlack, 256, 1);
        GolFlat2(s, Inset(r0), b, true);
      }
      break;
    case 4:  // FS_GolFlat
      if (!Down) {
        GolFlat(s, r0, b);
      } else {
        LineTop(s, r0, kBlack);
        LineLeft(s, r0, kBlack);
        // Takes the area right of and below the black lines, so the pressed face is shifted by one
        // pixel.
        s.FillFramed(TRect{r0.Left + 1, r0.Top + 1, r0.Right, r0.Bottom}, Px(b.Dark), Px(b.Base), 256, 1);
      }
      break;
    case 5:  // FS_GolFlat2
      GolFlat2(s, r0, b, Down);
      break;
    case 6: {  // FS_GolGradient
      if (!Down) {
        LineRight(s, TRect{r0.Left, r0.Top, r0.Right, r0.Bottom + 1}, kBlack);
        LineBottom(s, r0, kBlack);
        TRect ra{r0.Left, r0.Top, r0.Right - 1, r0.Bottom - 1};
        s.Bevel(ra, Px(b.Light), Px(b.Dark));
        TRect rb = Inset(ra);
        s.Bevel(rb, Px(b.BevelShade(-0.3f)), Px(b.BevelShade(0.25f)));
        TRect rc = Inset(rb);
        GradientRows(s, rc, b.BevelShade(0.55f), b.BevelShade(-0.1f));
        // Drawn after the gradient, which covers this pixel too.
        s.PutPixel(rc.Right - 1, rc.Bottom - 1, Px(b.BevelShade(0.5f)));
      } else {
        s.FrameRect(r0, kBlack, 256, 1);
        TRect r1 = Inset(r0);
        LineTop(s, r1, Px(b.Dark));
        LineLeft(s, r1, Px(b.Dark));
        GradientRows(s, TRect{r1.Left + 1, r1.Top + 1, r1.Right, r1.Bottom}, b.BevelShade(0.5f), b.BevelShade(-0.5f));
      }
      break;
    }
    case 7:  // FS_Raised
      // Pressing only swaps the two bevel colours; the face stays the same.
      s.Bevel(r0, Px(Down ? b.Dark : b.Light), Px(Down ? b.Light : b.Dark));
      Fill(s, Inset(r0), Px(b.Base));
      break;
    case 8:  // FS_Engraved
      s.Bevel(r0, Px(b.Dark), Px(b.Light));
      if (!Down) {
        TRect r1 = Inset(r0);
        s.Bevel(r1, Px(b.Light), Px(b.Dark));
        Fill(s, Inset(r1), Px(b.Base));
      } else {
        TRect r1 = Inset(r0);
        LineTop(s, r1, kBlack);
        LineLeft(s, r1, kBlack);
        Fill(s, TRect{r1.Left + 1, r1.Top + 1, r1.Right, r1.Bottom}, Px(b.Base));
      }
      break;
    case 9:  // FS_Plain
      Fill(s, r0, Px(b.Base));
      break;
    case 10: {  // FS_FlatBorder
      // At least one pixel, so the rectangles below always shrink.
      int32_t lw = std::max(1, MainDisplayMetrics().LineWidth);
      s.FrameRect(r0, kBlack, 256, lw);
      TRect r1 = Inset(r0, lw);
      if (!Down) {
        s.FillFramed(r1, Px(b.BevelShade(1.4f)), Px(b.Base), 256, lw);
      } else {
        Fill(s, TRect{r1.Left, r1.Top, r1.Right, r1.Top + lw}, Px(b.Dark));
        // Starts below the top strip, so the strips and the face meet without overlapping.
        Fill(s, TRect{r1.Left, r1.Top + lw, r1.Left + lw, r1.Bottom}, Px(b.Dark));
        Fill(s, TRect{r1.Left + lw, r1.Top + lw, r1.Right, r1.Bottom}, Px(b.Base));
      }
      break;
    }
    case 11:  // FS_Glass
      Glass(s, r0, b, Down);
      break;
    case 12: {  // FS_Glass2
      // This style has no separate pressed look; Down is not read.
      s.Bevel(r0, Px(b.BevelShade(0.7f)), kBlack);
      s.PutPixel(r0.Left, r0.Top, Px(b.BevelShade(2)));
      TRect r1 = Inset(r0);
      s.Bevel(r1, kBlack, Px(b.BevelShade(-0.7f)));
      s.PutPixel(r1.Right - 1, r1.Bottom - 1, Px(b.Base));
      Fill(s, Inset(r1), kBlack);
      break;
    }
    case 13:  // FS_GolFlatOld
      if (!Down) {
        GolFlat(s, r0, b);
      } else {
        LineTop(s, r0, Px(b.Dark));
        LineLeft(s, r0, Px(b.Dark));
        Fill(s, TRect{r0.Left + 1, r0.Top + 1, r0.Right, r0.Bottom}, Px(b.Base));
      }
      break;
    default:
      break;
  }
}

}  // namespace rz
