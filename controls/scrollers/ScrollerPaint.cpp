/*
 * Draws a scroller into a TDIB from a look (colours, style, part states) and a value model
 * (positions and lengths along the axis), changing neither. PaintScrollerWhole paints the track,
 * then the knob and arrows over it when the model shows them; the three part painters can also be
 * called on their own. The rectangle helpers turn the model's along-axis positions into
 * rectangles. ScrollerPartLook turns the scroller's styling into a button look, which PaintButton
 * draws and the painters read again to match the grip or chevron to it. Each part painter syncs
 * the surface's renderer before it draws.
 */
#include "controls/scrollers/ScrollerPaint.h"

#include <algorithm>
#include <cmath>

#include "graphics/Chevrons.h"
#include "platform/Geometry.h"

namespace rz {

namespace {

// A function-local static, so the reference that M() hands out stays valid after the call.
const TDispMetrics& Metrics96() {
  static const TDispMetrics m;
  return m;
}

// Colour darkened by half its luminance (the arrows' and the bare knob's ink).
uint32_t HalfLumaDark(TColor C) {
  // The top byte is dropped before the channels are read; red is the lowest byte, then green, then
  // blue.
  uint32_t u = static_cast<uint32_t>(C) & 0xFFFFFFu;
  // The weights add up to 65536, so w is the luminance times 65536 and the division below leaves
  // half of it. Silver (192 in each channel) is shaded by -96, white by -127, and black stays as
  // it is.
  int64_t w = int64_t(u & 0xFF) * 19595 + int64_t((u >> 8) & 0xFF) * 38470 + int64_t((u >> 16) & 0xFF) * 7471;
  return Shade(u, -static_cast<int32_t>(w * 128 / 16777216));
}

uint32_t Ink(const TScrollerLook& L, float Amount) {
  uint32_t c = HalfLumaDark(L.Color);
  if (Amount > 0) c = MixColor(static_cast<uint32_t>(L.FontColor) & 0xFFFFFFu, c, RoundEven(Amount * 256.0));
  return c;
}

// Along-axis span [A0, A1) of a rectangle across the whole thickness.
TRect AxisRect(bool Vertical, int32_t A0, int32_t A1, int32_t Width, int32_t Height) {
  return Vertical ? TRect{0, A0, Width, A1} : TRect{A0, 0, A1, Height};
}

// The vector renderer keeps the origin and clip it had when the surface last handed them over;
// a caller that moved the surface's origin without telling it would send shapes elsewhere.
void SyncRenderer(TDIB& S) {
  if (!S.RendererIfMade()) return;
  // A move by (0, 0) and a clip set to itself leave the surface as it was; they are called to hand
  // the current origin and clip to the renderer again.
  S.MoveOrigin(0, 0, 1);
  S.SetClipRect(S.ClipRect(), 1);
}

}  // namespace

const TDispMetrics& TScrollerLook::M() const { return Metrics ? *Metrics : Metrics96(); }

bool ScrollerStyleTransparent(TQuickScrollerStyle Style) {
  return Style != ssDefault && Style != ssSimpleOpaque && Style != ssSoberOpaque;
}

// Both the knob and the arrows get their look here. The caption goes on as a pointer, so the
// string must outlive the returned look; arrows pass null.
TBtnLook ScrollerPartLook(const TScrollerLook& L, int32_t Tag, const TScrollerPartState& St,
                          const std::u16string* Caption) {
  TBtnLook b;
  b.Metrics = L.Metrics;
  b.FancyAnimations = L.FancyAnimations;
  b.Enabled = L.Enabled;
  b.Down = St.Down;
  b.Over = St.Over;
  b.FXLevel = St.FXLevel;
  b.Style = L.BtnStyle == FS_Transparent ? uint8_t(FS_VectorTransparent) : L.BtnStyle;
  const TBevelColors fc = L.Colors();
  b.Color = L.Style == ssDefault ? L.Color : static_cast<TColor>(fc.BevelShade(1.35f));
  // Built from the part's own colour instead of reusing fc: outside ssDefault the face differs
  // from the scroller's colour, and bevels made from that would not match it.
  b.BevelColors = MakeBevelColors(static_cast<uint32_t>(b.Color), 86);
  const bool transparent = ScrollerStyleTransparent(L.Style);
  // What lies behind the button: the parent in the transparent styles, otherwise the colour
  // PaintScrollerTrack fills the background with.
  b.ParentBackColor = transparent ? L.ParentBackColor : L.Color;
  b.FontColor = L.FontColor;
  b.Font = L.Font;
  b.Caption = Caption;
  // tbShowPressed is taken out first and put back per style below. FS_SoberLight and
  // FS_SoberLightFill stay without it, and PaintScrollerArrow then shows the press in the chevron.
  b.Options = kNewButtonOptions & ~tbShowPressed;
  TQuickBorderStyle border;
  if (b.Style == FS_GolFlat2) {
    border = bsBlack;
    b.Options |= tbShowPressed;
  } else {
    b.FXType = FX_Color;
    b.FXWhen = FX_OnOver;
    if (b.Style == FS_VectorTransparent)
      border = qbs::bsNone;
    else if (b.Style == FS_SoberGlass)
      border = bsRoomSingle;
    else
      border = transparent ? bsMiterSingle : bsRoomSingle;
    if (b.Style != FS_SoberLight && b.Style != FS_SoberLightFill) b.Options |= tbShowPressed;
  }
  b.BorderStyleEx = BorderStyleToEx(border);
  // The arrows' outer ends take the end shapes of the style (corners TL, TR, BR, BL).
  if (Tag >= 0 && (L.Style == ssArrowEnds || L.Style == ssRoundedEnds)) {
    // Tags 2 and 3 are the vertical pair. The knob's negative tag never gets here, so its corners
    // keep their defaults.
    const bool v = Tag >= 2;
    uint8_t c = L.Style == ssArrowEnds ? uint8_t(v ? BC_Arrow_Out_V : BC_Arrow_Out_H)
                                       : uint8_t(v ? BC_Rounded_Full_V : BC_Rounded_Full_H);
    // Only the end facing away from the track is shaped: tag 0 (left) sets TL and BL, tag 2 (top)
    // sets TL and TR.
    switch (Tag) {
      case 0: b.Corners[0] = b.Corners[3] = c; break;
      case 1: b.Corners[1] = b.Corners[2] = c; break;
      case 2: b.Corners[0] = b.Corners[1] = c; break;
      default: b.Corners[2] = b.Corners[3] = c; break;
    }
  }
  return b;
}

// Reaches one line width past the model's track at both ends, to hold the frame: start 16, length
// 100 and line width 1 give 15 to 117. Deflating it by the same line width gives the model's range
// back, so the look's metrics and the model must agree on that width.
TRect ScrollerTrackRect(const TScrollerModel& Mo, bool V, int32_t W, int32_t H) {
  const int32_t lw = Mo.LineWidth();
  return AxisRect(V, Mo.TrackStart() - lw, Mo.TrackStart() + Mo.TrackLen() + lw, W, H);
}

TRect ScrollerKnobRect(const TScrollerModel& Mo, bool V, int32_t W, int32_t H) {
  return AxisRect(V, Mo.KnobStart(), Mo.KnobStart() + Mo.KnobLen(), W, H);
}

// The second arrow is measured back from the far end: length 200 with arrows of 16 gives 0 to 16
// and 184 to 200.
TRect ScrollerArrowRect(const TScrollerModel& Mo, bool Second, bool V, int32_t W, int32_t H) {
  const int32_t len = V ? H : W, aw = Mo.ArrowsWidth();
  return Second ? AxisRect(V, len - aw, len, W, H) : AxisRect(V, 0, aw, W, H);
}

// Clears the background in the opaque styles only. In the others the surface must already hold
// what is to show through.
void PaintScrollerTrack(TDIB& S, const TScrollerLook& L, const TScrollerModel& Mo, int32_t W, int32_t H) {
  SyncRenderer(S);
  const TDispMetrics& m = L.M();
  const int32_t lw = m.LineWidth;
  const TBevelColors fc = L.Colors();
  const bool v = L.Vertical;
  TRect t = ScrollerTrackRect(Mo, v, W, H);
  if (!ScrollerStyleTransparent(L.Style)) S.FillRect(TRect{0, 0, W, H}, ColorToPixel(L.Color), 256);

  // The parts of the inner track before and after the knob, along the axis.
  auto parts = [&](const TRect& Inner, TRect& Before, TRect& After) {
    const int32_t lo = v ? Inner.Top : Inner.Left, hi = v ? Inner.Bottom : Inner.Right;
    // Without a knob both cuts sit at the far end, so Before is the whole track and After is
    // empty. The clamps keep both parts inside Inner: a track of 16 to 116 with a knob at 40 to 60
    // gives 16 to 40 and 60 to 116.
    int32_t k0 = hi, k1 = hi;
    if (Mo.KnobVisible()) {
      k0 = std::clamp(Mo.KnobStart(), lo, hi);
      k1 = std::clamp(Mo.KnobStart() + Mo.KnobLen(), lo, hi);
    }
    Before = Inner, After = Inner;
    if (v) Before.Bottom = k0, After.Top = k1;
    else Before.Right = k0, After.Left = k1;
  };

  switch (L.Style) {
    case ssDefault: {
      const uint32_t c = L.Focused ? fc.BevelShade(-0.5f) : fc.Dark;
      S.FrameRect(t, 0xFF000000u, 256, lw);
      TRect inner = t;
      RectInflate(inner, -lw);
      TRect a, b;
      parts(inner, a, b);
      const uint32_t frame = ColorToPixel(static_cast<TColor>(ScaleColor(c, 220))), fill = ColorToPixel(static_cast<TColor>(c));
      if (!RectIsEmpty(a)) S.FillFramed(a, frame, fill, 256, lw);
      if (!RectIsEmpty(b)) S.FillFramed(b, frame, fill, 256, lw);
      break;
    }
    case ssSimple:
    case ssSimpleOpaque:
    case ssSimpleTransparent: {
      if (L.Style != ssSimpleTransparent) {
        // Out of 256, so ssSimple lets an eighth of the background through. ssSimpleTransparent
        // skips the fill and can show only the page marks.
        const int32_t alpha = L.Style == ssSimple ? 224 : 256;
        const uint32_t base = ColorToPixel(static_cast<TColor>(fc.Base));
        if (L.BorderStyle == bsBlack) S.FillFramed(t, 0xFF000000u, base, alpha, lw);
        else S.FillRect(t, base, alpha);
      }
      if (Mo.Options() & nbPages) {
        // The cap bounds the loop when the model reports a huge page count.
        const int32_t n = std::min(Mo.PageCount(), 4096);
        const float pw = static_cast<float>(Mo.PageWidth());
        // The two radii lie 1.2 line widths apart: pages 30 wide with line width 1 give 10.5 and
        // 9.3. Centres count whole coordinates as pixel middles, hence the half pixel taken off
        // below: a track starting at 15 has them at 29.5, 59.5 and so on.
        const float outer = pw / 3 + 0.5f, inner = outer - 1.2f * lw;
        const float across = v ? (t.Left + t.Right - 1) / 2.0f : (t.Top + t.Bottom - 1) / 2.0f;
        const float start = static_cast<float>(v ? t.Top : t.Left);
        for (int32_t i = 0; i < n; ++i) {
          const float along = start + pw / 2 - 0.5f + i * pw;
          DrawDisc(S, v ? across : along, v ? along : across, inner, outer, 0xFF000000u, 56.0f / 256.0f);
        }
      }
      break;
    }
    case ssSoberOpaque: {
      const uint32_t c = L.Focused ? fc.BevelShade(0.5f) : fc.Base;
      S.FrameRect(t, L.BorderStyle == bsBlack ? 0xFF000000u : ColorToPixel(static_cast<TColor>(fc.BevelShade(-1.2f))),
                  256, lw);
      TRect inner = t;
      RectInflate(inner, -lw);
      TRect a, b;
      parts(inner, a, b);
      const uint32_t fill = ColorToPixel(static_cast<TColor>(c));
      const uint32_t line = ColorToPixel(static_cast<TColor>(Shade(c, -RoundEven(fc.Depth * 0.35f))));
      // At least 3, so the loops below advance and the lines stay apart. The first line sits half
      // a step in: from 1 with step 3 they fall at 2, 5, 8.
      const int32_t step = std::max(3, m.ScaleI(3));
      for (const TRect& r : {a, b}) {
        if (RectIsEmpty(r)) continue;
        S.FillRect(r, fill, 256);
        // Thin lines along the axis shade the channel.
        if (v) {
          for (int32_t x = r.Left + step / 2; x < r.Right; x += step) S.FillRect(TRect{x, r.Top, x + 1, r.Bottom}, line, 96);
        } else {
          for (int32_t y = r.Top + step / 2; y < r.Bottom; y += step) S.FillRect(TRect{r.Left, y, r.Right, y + 1}, line, 96);
        }
      }
      break;
    }
    case ssSober:
    case ssArrowEnds:
    case ssRoundedEnds: {
      const uint32_t c = L.Focused ? fc.BevelShade(0.5f) : fc.Base;
      // A track with no room between its two border lines is left undrawn. Otherwise the channel
      // is drawn in one piece, with no gap cut for the knob.
      if (t.Width() > 2 * lw && t.Height() > 2 * lw) {
        TFrameParams p;
        p.Metrics = &m;
        p.Color = c;
        p.ExtraColor = static_cast<uint32_t>(L.Color);
        p.OutlineColor = static_cast<uint32_t>(L.ParentBackColor);
        p.Style = FS_Channel;
        p.Rect = TFrameRect{float(t.Left), float(t.Top), float(t.Right), float(t.Bottom)};
        DrawFrame(p, S);
      }
      break;
    }
  }
}

// Gives a bare bar, a button, or a button with a grip; a caption rules out both bar and grip. The
// place comes from R alone, and the model is asked only whether the grip is off.
void PaintScrollerKnob(TDIB& S, const TScrollerLook& L, const TScrollerModel& Mo, const TRect& R,
                       const std::u16string& Caption) {
  if (RectIsEmpty(R)) return;
  SyncRenderer(S);
  const TDispMetrics& m = L.M();
  const bool v = L.Vertical;
  // Must be the same mapping as in ScrollerPartLook, or the test for the bare bar would miss
  // FS_Transparent.
  const uint8_t style = L.BtnStyle == FS_Transparent ? uint8_t(FS_VectorTransparent) : L.BtnStyle;
  const float a = static_cast<float>(L.Knob.FXLevel) / kFXFull;
  if (style == FS_VectorTransparent && Caption.empty()) {
    // A rounded bar in the ink colour, inset across the thickness.
    const float th = static_cast<float>(v ? R.Width() : R.Height());
    // At 96 pixels per inch a thickness of 16 gives min(6.56, 6.75), rounded to 7, and a bar 2
    // thick. The lower limit of 2 wins on very thin knobs: a thickness of 4 leaves an empty bar,
    // and nothing is drawn.
    const float inset = std::max(m.ScaleF(2), std::min(0.41f * th, (th - m.ScaleF(2.5f)) / 2));
    const int32_t in = std::max(0, RoundEven(inset));
    TRect bar = R;
    if (v) bar.Left += in, bar.Right -= in, bar.Top += m.LineWidth, bar.Bottom -= m.LineWidth;
    else bar.Top += in, bar.Bottom -= in, bar.Left += m.LineWidth, bar.Right -= m.LineWidth;
    if (RectIsEmpty(bar)) return;
    const int32_t radius = std::max(1, std::min(bar.Width(), bar.Height()) / 2);
    const uint32_t c = ColorToPixel(static_cast<TColor>(Ink(L, a)));
    RoundedGradientRect(S, bar, radius, c, c, 256, true, true, true, true);
    return;
  }
  TBtnLook b = ScrollerPartLook(L, kKnobTag, L.Knob, &Caption);
  PaintButton(S, b, R);
  if ((Mo.Options() & nbNoGrip) || !Caption.empty()) return;
  // The grip: a few one-pixel lines across the knob's middle, 3 pixels apart.
  const int32_t len = v ? R.Height() : R.Width(), th = v ? R.Width() : R.Height();
  // At 96 pixels per inch a knob 20 long gets 4 lines, one of 16 gets 2, and one of 13 would get a
  // single line and so has none.
  const int32_t lines = std::min(4, std::max(0, (len - m.ScaleI(8)) / 3));
  if (lines < 2 || th < 6) return;
  const uint32_t ink = style == FS_GolFlat2 ? ColorToPixel(static_cast<TColor>(b.BevelColors.Dark))
                                            : ColorToPixel(static_cast<TColor>(HalfLumaDark(b.Color)));
  // Centres the group: length 20 with 4 lines starts at 10 - 4 = 6, giving 6, 9, 12 and 15.
  const int32_t mid = (v ? R.Top : R.Left) + len / 2 - (lines - 1) * 3 / 2;
  const int32_t c0 = (v ? R.Left : R.Top) + th / 4, c1 = (v ? R.Right : R.Bottom) - th / 4;
  // The grip shifts with the face of a pressed button.
  const TPoint d = BtnPressOffset(b);
  for (int32_t i = 0; i < lines; ++i) {
    const int32_t p = mid + i * 3;
    TRect g = v ? TRect{c0, p, c1, p + 1} : TRect{p, c0, p + 1, c1};
    RectOffset(g, d.X, d.Y);
    S.FillRect(g, ink, 200);
  }
}

void PaintScrollerArrow(TDIB& S, const TScrollerLook& L, int32_t Tag, const TRect& R) {
  if (RectIsEmpty(R)) return;
  SyncRenderer(S);
  // Matches ArrowTag: bit 0 is the second arrow, bit 1 the vertical axis.
  const TScrollerPartState& st = (Tag & 1) ? L.Arrow2 : L.Arrow1;
  TBtnLook b = ScrollerPartLook(L, Tag, st, nullptr);
  PaintButton(S, b, R);
  const TDispMetrics& m = L.M();
  const float a = static_cast<float>(st.FXLevel) / kFXFull;
  const int32_t w = R.Width(), h = R.Height();
  const float hx = (w - 1) * 0.5f, hy = (h - 1) * 0.5f;
  float x, y;
  if (Tag < 2) {
    // Slightly off centre towards the outer end, and up to one line width further as the effect
    // rises. For width 16 and line width 1, tag 0 goes from 7 to 6; tag 1 mirrors it, from 8 to 9.
    const float d = RoundEven(0.95 * hx) - a * m.LineWidthF;
    x = Tag == 0 ? d : (w - 1) - d;
    y = hy;
  } else {
    const float d = RoundEven(0.95 * hy) - a * m.LineWidthF;
    y = Tag == 2 ? d : (h - 1) - d;
    x = hx;
  }
  const TPoint po = BtnPressOffset(b);
  // Up to here x and y are relative to the button; now they become surface coordinates.
  x += po.X + R.Left;
  y += po.Y + R.Top;
  const float size = std::max(static_cast<float>(m.ScaleI(6)), std::min(w, h) / 3.0f);
  float bend = 0;
  uint32_t flags = 0;
  if (b.Style != FS_GolFlat2) {
    flags = 1;
    bend = std::max(size * 0.15f, 1.1f);
    // Styles without tbShowPressed show the press by a stronger bend. Size 6 starts at 1.1, grows
    // to 1.375 when down, and by up to another quarter with the effect level.
    if (st.Down && !b.Has(tbShowPressed)) bend *= 1.25f;
    bend *= 1 + a / 4;
  }
  // Indexed by tag; the two arrows of an axis are half a turn apart.
  static const float kAngles[4] = {3.14159265358979f, 0.0f, 1.57079632679490f, 4.71238898038469f};
  const float angle = kAngles[Tag & 3];
  const uint32_t c = ColorToPixel(static_cast<TColor>(Ink(L, a)));
  if (m.LineWidth > 1 && b.Style == FS_Sober) {
    // A white copy one pixel lower, drawn first so that the ink lies over it. Its alpha falls from
    // 64 to 0 as the effect rises, 32 at halfway.
    const int32_t alpha = 64 - RoundEven(64 * a);
    DrawChevron(S, x, y + 1, size, 1, bend, angle, (uint32_t(std::max(0, alpha)) << 24) | 0xFFFFFFu, flags);
  }
  DrawChevron(S, x, y, size, 1, bend, angle, c, flags);
}

void PaintScrollerWhole(TDIB& S, const TScrollerLook& L, const TScrollerModel& Mo, int32_t W, int32_t H,
                        const std::u16string& Caption) {
  // The track has to come first: in the opaque styles it fills the whole area and would wipe out
  // the knob and arrows.
  PaintScrollerTrack(S, L, Mo, W, H);
  if (Mo.KnobVisible()) PaintScrollerKnob(S, L, Mo, ScrollerKnobRect(Mo, L.Vertical, W, H), Caption);
  if (Mo.ArrowsVisible()) {
    for (bool second : {false, true})
      PaintScrollerArrow(S, L, ArrowTag(second, L.Vertical), ScrollerArrowRect(Mo, second, L.Vertical, W, H));
  }
}

}  // namespace rz
