/*
 * Paints a button from a TBtnLook snapshot in a fixed order: frame, press shift, glyph, caption,
 * then drop-down arrow. PaintButton runs the sequence and carries one content rectangle through
 * it. The frame may narrow that rectangle, the press shift moves it, the arrow reserves room in
 * it, and the caption call hands back the text bounds that decide whether the arrow still fits.
 * BtnFillFrameParams is shared by painting, the popup anchor and the hit test, so these three work
 * from the same shape. The look is read and not changed; scratch surfaces go back to the pool
 * before the function that borrowed them returns.
 */
#include "controls/buttons/MyTransBtnPaint.h"

#include <algorithm>
#include <cmath>

#include "graphics/Chevrons.h"

namespace rz {

namespace {

constexpr double kPi = 3.14159265358979323846;
const TDispMetrics kDefaultMetrics;

// A TColor as an opaque surface pixel.
uint32_t Pixel(TColor C) { return ColorToPixel(C); }

bool IsSoberOutline(uint8_t S) { return S >= FS_SoberOutline && S <= FS_SoberOutlineFill; }

// The hook comes first so that a button's own DrawGlyph can replace the built-in drawing. A hook
// may call BtnDrawGlyph itself without looping, because that function does not look at the hook.
void DrawGlyphOf(TDIB& S, const TBtnLook& L, const TRect& D) {
  if (L.DrawGlyph)
    L.DrawGlyph(L.DrawGlyphData, S, D);
  else
    BtnDrawGlyph(S, L, D);
}

}  // namespace

// A look without Metrics falls back to one default-constructed object, so callers can use the
// reference without a null test.
const TDispMetrics& TBtnLook::M() const { return Metrics ? *Metrics : kDefaultMetrics; }

// Copies the model's state and nothing else. Enabled is not a model field, so the caller has to
// set it, along with the appearance fields.
void LookFromModel(TBtnLook& L, const TQuickBtnModel& Md) {
  L.Options = Md.Options;
  L.Options2 = Md.Options2;
  L.Down = Md.Down;
  L.Over = Md.Over;
  L.FXLevel = Md.FXLevel;
  L.FXType = Md.FXType;
  L.FXWhen = Md.FXWhen;
  L.ArrowPulse = Md.ArrowPulse;
}

int32_t BtnBorderWidth(const TBtnLook& L) {
  return BtnBorderWidth(L.Options, L.Style, L.BorderStyleEx, L.M().LineWidth);
}

TFrameParams BtnFillFrameParams(const TBtnLook& L, const TRect& R) {
  TFrameParams P;
  P.Metrics = &L.M();
  P.Amount2 = 0;
  P.Glow = 0;
  // With FX_Blend the frame follows the running level; the other effect types jump between 0 and 1
  // with Down.
  P.Amount = L.FXType == FX_Blend ? L.FXAmount() : (L.Down ? 1.0f : 0.0f);
  P.Color = uint32_t(L.Color);
  P.ExtraColor = uint32_t(L.ExtraColor);
  if (IsSoberOutline(L.Style)) {
    P.OutlineColor = uint32_t(L.ExtraColor);
    if (L.Style == FS_SoberOutlineSwitch && !L.Down) P.Color = uint32_t(L.FontColor);
  } else {
    P.OutlineColor = uint32_t(L.ParentBackColor);
  }
  if (L.Style == FS_Pad || L.Style == FS_TitleBar || L.Style == FS_SoberOutlineColor || L.Style == FS_Pad2Color) {
    // At rest a dark version of the text colour, the button colour at full amount.
    const uint32_t dark = Shade(uint32_t(L.FontColor), -144);
    // The weight belongs to the first colour. At Amount 0.25 the button colour gets 64 of 256 and
    // the dark text colour the rest, while FS_Pad2Color gives its extra colour 192, so the two
    // fade in opposite directions.
    P.Color = MixColor(P.Color, dark, RoundEven(P.Amount * 256.0));
    if (L.Style == FS_Pad2Color) P.ExtraColor = MixColor(P.ExtraColor, dark, RoundEven((1.0 - P.Amount) * 256.0));
  }
  P.Rect = TFrameRect{float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)};
  P.Corners = L.Corners;
  P.Style = L.Style;
  P.Options = L.BorderStyleEx;
  return P;
}

TPoint BtnPressOffset(const TBtnLook& L) {
  if (!L.Down || !L.Has(tbShowPressed)) return TPoint{0, 0};
  // Vector styles up to FS_PanelTab move down but not sideways. The integer division gives a drop
  // of 1 for line widths 1 and 2, and 2 for width 3.
  const int32_t dx = (L.Style >= FS_VectorTransparent && L.Style <= FS_PanelTab) ? 0 : 1;
  return TPoint{dx, (L.M().LineWidth + 1) / 2};
}

void BtnDrawGlyph(TDIB& S, const TBtnLook& L, const TRect& D) {
  TDIBmp* G = L.Glyph;
  if (!G || G->Empty()) return;
  const int32_t dw = D.Width(), dh = D.Height();
  // Cuts the frame to the size of D from its top-left corner, so a glyph larger than its place is
  // cropped and not scaled.
  auto frameRect = [&](int32_t Frame) {
    TRect r = G->FrameRectOf(Frame);
    r.Right = std::min(r.Right, r.Left + dw);
    r.Bottom = std::min(r.Bottom, r.Top + dh);
    return r;
  };
  if (L.FXType == FX_Blend || L.FXType == FX_HRasterBlend) {
    const TBlendFrame state = BlendStateFrame(L.QVIndex, L.Frames, L.Enabled);
    const TRect Src = frameRect(L.QVIndex);
    TRect Sst = Src;
    // The state image lies in the same strip, a whole number of frames to the side. With QVIndex
    // 0, state frame 2 and a glyph width of 16, the source moves 32 pixels right.
    RectOffset(Sst, (state.Frame - L.QVIndex) * L.GlyphWidth, 0);
    if (RectIsEmpty(Src)) return;
    if (L.FXType == FX_Blend) {
      // 12288 / 48 is 256, so a half-way level of 6144 gives 128. The disabled frame skips the
      // fade and shows at full strength.
      const int32_t amount = state.DisabledFrame ? 256 : L.FXLevel / 48;
      if (G->DrawMode() == dmAlphaBlend) {
        if (amount <= 0) {
          G->DrawAlphaBlend(S, D.Left, D.Top, Src, 256);
        } else if (amount >= 256) {
          G->DrawAlphaBlend(S, D.Left, D.Top, Sst, 256);
        } else {
          // A pooled surface that keeps its pixels (not a memory image, which the pool frees on
          // release), so an animated cross-fade allocates nothing frame after frame.
          TDIB* T = AcquireTempDIB(Src.Width(), Src.Height(), false);
          // Both frames are mixed in the scratch surface first and the result is blended onto the
          // button once. Blending them one after the other would let the background through
          // differently during the fade.
          G->DrawComposite(*G, Sst.Left, Sst.Top, *T, 0, 0, Src, 0, 255 - amount, 255);
          T->DrawAlphaBlend(S, D.Left, D.Top, TRect{0, 0, Src.Width(), Src.Height()}, 256);
          ReleaseTempDIB(T);
        }
      } else {
        // Without per-pixel alpha the resting frame goes down first and the state frame is laid
        // over it. At full amount the resting frame is skipped, so it cannot show around the state
        // image.
        if (amount < 256) G->DrawTo(S, D.Left, D.Top, Src);
        if (amount >= 256)
          G->DrawTo(S, D.Left, D.Top, Sst);
        else if (amount > 0)
          G->DrawAlpha(S, D.Left, D.Top, Sst, amount);
      }
      return;
    }
    // The raster sweep: a soft band of the state image rises from the bottom edge.
    const int32_t level = state.DisabledFrame ? kFXFull : L.FXLevel;
    G->TDIB::DrawTo(S, D.Left, D.Top, Src);
    if (level <= 0) return;
    const double f = double(level) / kFXFull;
    const int32_t h = Src.Height();
    // Over the height i * step runs from 0 to just under 1.25. At level 0 the offset is -1.25, so
    // no row is reached. At half level rows below 40% of the height are touched, with the peak at
    // 80%. At full level the peak is at 20% and the rows from 60% down show the resting image
    // again.
    const double step = 5.0 / (4.0 * h);
    const double ln3 = std::log(3.0);
    for (int32_t i = 0; i < h; ++i) {
      const double v = std::clamp((i * step - (1 - f) * 1.5 + 0.25) * kPi, 0.0, kPi);
      // Three to the power of a sine between 0 and 1, less 1, gives 0 to 2. Halved and scaled by
      // 255 the peak row reaches 255 at full level and 128 at half level.
      const double w = std::exp(std::sin(v) * ln3) - 1;
      const int32_t a = RoundEven(w * f * 0.5 * 255);
      if (a <= 0) continue;
      const TRect row{Sst.Left, Sst.Top + i, Sst.Right, Sst.Top + i + 1};
      if (a >= 255)
        G->TDIB::DrawTo(S, D.Left, D.Top + i, row);
      else
        G->DrawAlpha(S, D.Left, D.Top + i, row, a);
    }
    return;
  }
  const int32_t frame = StateFrame(L.QVIndex, L.Frames, L.Enabled, L.Down, L.Over);
  const TRect Src = frameRect(frame);
  if (!RectIsEmpty(Src)) G->DrawTo(S, D.Left, D.Top, Src);
}

uint32_t BtnCaptionOptions(const TBtnLook& L) {
  uint32_t o = qfReturnBounds | (L.Has(tbTextMidEllipsis) ? 0x100u : 0x40u);
  if (L.Has(tbTextFillWidth)) o |= 0x2000;
  // tbTextCenterGlyph wins when both centring options are set. The top and bottom placements
  // return without V, so neither option affects them.
  const uint32_t V = L.Has(tbTextCenterGlyph) ? 0x28 : L.Has(tbTextCenterUpper) ? 0x20 : 0x18;
  switch (L.TextAlign) {
    case ttaTopLeft: return o;
    case ttaTop: return o | 2;
    case ttaTopRight: return o | 1;
    case ttaRight: return o | 1 | V;
    case ttaBottomRight: return o | 0x11;
    case ttaBottom: return o | 0x12;
    case ttaBottomLeft: return o | 0x10;
    case ttaLeft: return o | V;
    // Same layout as ttaRight: BtnDrawCaption has ended the caption area at the glyph's left edge,
    // so the text sits against the glyph. ttaBitmapRight mirrors this with the layout of ttaLeft.
    case ttaBitmapLeft: return o | 1 | V;
    case ttaBitmapRight: return o | V;
    default: return o | 2 | V;  // ttaCenter, ttaBitmapTop, ttaBitmapBottom
  }
}

// C is both input and output. PaintButton compares C.Right with the arrow's place afterwards, so a
// change to what comes back in C also changes when the arrow appears.
void BtnDrawCaption(TDIB& S, const TBtnLook& L, TRectD& C, const TRect& G, TColor Colour) {
  if (L.PaintCaption) {
    L.PaintCaption(L.PaintCaptionData);
    return;
  }
  if (!L.HasCaption()) return;  // no font to draw with
  const uint32_t Options = BtnCaptionOptions(L);
  const double s = L.Spacing;
  C.Left += s, C.Top += s, C.Right -= s, C.Bottom -= s;
  switch (L.TextAlign) {
    case ttaTopLeft:
    case ttaTop:
    case ttaTopRight: C.Bottom = G.Top - s; break;
    case ttaBitmapLeft: C.Right = G.Left - s; break;
    case ttaBitmapRight: C.Left = G.Right + s; break;
    default: break;
  }
  int32_t Alpha = 272;
  const TDispMetrics& m = L.M();
  const bool disabledLook = !L.Enabled || L.Has(tbShowDisabled);
  if (disabledLook) {
    if (L.IsVector() || L.Style == FS_Glass) {
      Alpha = 100;
    } else {
      // Engraved: a light copy below and to the right, then the dark caption.
      uint32_t Dark = 0, Light = 0;
      ShadePair(L.BevelColors.Base, 96, 60, Dark, Light);
      // The light copy is drawn through its own rectangle, because DrawText writes bounds back and
      // C must still hold the layout area for the dark caption.
      TRectD lc = C;
      const double dx = m.ScaleF(1.0f / 3.0f), dy = (m.LineWidth + 1) / 2;
      lc.Left += dx, lc.Right += dx, lc.Top += dy, lc.Bottom += dy;
      L.Font->DrawText(S, *L.Caption, lc, Options, Pixel(TColor(Light)), 256);
      Colour = TColor(Dark);
    }
  } else {
    // Hover counts as a highlight only together with tbOnOver. A drop-down button is highlighted
    // while down even without tbHighlight, except in the two pad styles.
    const bool highlight = (L.Has(tbHighlight) && (L.Down || (L.Over && L.Has(tbOnOver)))) ||
                           (L.Has(tbDownArrow) && L.Down && L.Style != FS_Pad && L.Style != FS_Pad2Color);
    if (highlight) {
      if (L.ExtraColor != 0 && (L.Style == FS_Transparent || L.Style == FS_VectorTransparent))
        Colour = L.ExtraColor;
      else
        Colour = TColor(MixColor(uint32_t(Colour), uint32_t(L.Color), 352));
    }
  }
  L.Font->DrawText(S, *L.Caption, C, Options, Pixel(Colour), Alpha);
}

// The colour moves from the font colour at level 0 to a base colour at full level. Styles not
// listed in the switch keep the font colour throughout.
TColor BtnCaptionColor(const TBtnLook& L) {
  if (L.Style == FS_SoberOutlineSwitch && L.Down) return L.Color;
  const uint32_t F = uint32_t(L.FontColor);
  float t = L.FXAmount();
  uint32_t base;
  switch (L.Style) {
    case FS_SoberOutlineColor:
    case FS_SoberOutlineTransparent:
    case FS_SoberOutlineFill:
      base = uint32_t(L.Color);
      // A button that stays down while its effect follows the pointer would lose its colour when
      // the pointer leaves, so the amount is pinned to 1.
      if (L.Down && (L.Options2 & tbStayDown) && L.FXWhen == FX_OnOver) t = 1;
      break;
    case FS_Pad:
    case FS_TitleBar:
    case FS_Pad2Color:
      base = Shade(uint32_t(L.Color), -68);
      break;
    default:
      return L.FontColor;
  }
  if (L.Has(tbLightenCaption)) return TColor(Shade(base, RoundEven(32.0 * t)) & 0xFFFFFF);
  return TColor(MixColor(base, F, RoundEven(256.0 * t)) & 0xFFFFFF);
}

void PaintButton(TDIB& S, const TBtnLook& L, const TRect& R0) {
  const TDispMetrics& m = L.M();
  const bool vector = L.IsVector();
  TRect R = R0;
  TRectD C;
  // 1. Frame.
  if (vector) {
    C = TRectD{double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)};
    if (L.Style != FS_VectorTransparent) {
      TFrameParams P = BtnFillFrameParams(L, R);
      DrawFrame(P, S);
      // Read after DrawFrame has had P, so a rectangle it narrows reaches the glyph and caption
      // layout. With tbNoAutoMargins the content keeps the whole of R.
      if (!L.Has(tbNoAutoMargins)) C = TRectD{P.Rect.Left, P.Rect.Top, P.Rect.Right, P.Rect.Bottom};
    }
  } else {
    const int32_t b = BtnBorderWidth(L);
    if (b > 0) {
      DrawBorder(BorderStyleFromEx(L.BorderStyleEx), S, R, MakeBevelColors(uint32_t(L.ParentBackColor), 86));
      RectInflate(R, -b);
    }
    DrawLegacyFrame(L.Style, S, R, L.BevelColors, L.Down);
    if (L.Style == FS_Bitmap) {
      // An image button: its frame at the top-left corner, nothing else.
      DrawGlyphOf(S, L, R);
      return;
    }
    C = TRectD{double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)};
  }
  // 2. Press shift.
  const TPoint d = BtnPressOffset(L);
  // The shift is applied before C is copied to C0, so glyph, caption and arrow move together.
  C.Left += d.X, C.Right += d.X, C.Top += d.Y, C.Bottom += d.Y;
  // 3. Glyph.
  const TRect G = BtnGlyphRect(TRect{RoundEven(C.Left), RoundEven(C.Top), RoundEven(C.Right), RoundEven(C.Bottom)},
                               L.GlyphWidth, L.GlyphHeight, L.Spacing, L.TextAlign);
  DrawGlyphOf(S, L, G);
  // 4.
  TRectD C0 = C;
  // 5. Arrow set-up.
  const bool arrow = L.Has(tbDownArrow) && L.Enabled;
  int32_t Lv = L.FXLevel;
  float Sz = 0, X = 0, Y = 0, A = 0, k = 0;
  int32_t gap = 0;
  if (arrow) {
    if (vector) {
      const float cap = L.Font ? L.Font->CapHeight() : 0.0f;
      // The arrow is about as tall as the capitals, up to a scaled 9. Without a font the cap
      // height counts as 0 and the size becomes 1.
      Sz = float(RoundEven(std::min(m.ScaleF(9), cap + 1)));
      gap = L.Spacing;
      if (L.FancyAnimations < 1 || L.TextAlign == ttaBitmapTop)
        A = float(-kPi / 2);
      else
        A = float(-L.FXLevel * kPi / 24576);
      // At level 12288 the angle above is -π/2. Popup_Right therefore turns from 3π/2 at rest to
      // 2π, and Popup_Top from 2π to 5π/2.
      if (L.PopupAlign == Popup_Right)
        A = float(3 * kPi / 2) - A;
      else if (L.PopupAlign == Popup_Top)
        A = float(2 * kPi) - A;
      k = 0.09f;
    } else {
      Sz = C0.Bottom > C0.Top + m.ScaleF(16) ? m.ScaleF(8) : m.ScaleF(6);
      gap = m.ScaleI(4);
      A = float(3 * kPi / 2);
      k = 0;
    }
    const int32_t n = RoundEven(Sz) + gap - m.LineWidth;
    if (L.TextAlign == ttaBitmapTop) {
      C.Bottom -= 2 * L.Spacing + Sz / 2;
    } else if (L.TextAlign == ttaLeft) {
      // The room opens as the level rises.
      if (L.FXLevel > 0) {
        const float u = 1 - L.FXAmount();
        // Cubic ease-out. With n at 10 and half the level, u is 0.5 and 8.75 pixels are already
        // taken, so the caption gives way early and settles slowly.
        C.Right -= n * (1 - u * u * u);
      }
    } else {
      C.Right -= n;
    }
  }
  // 6. Caption colour.
  const TColor T = BtnCaptionColor(L);
  // 7.
  Y = float((C0.Top + C0.Bottom - 1) / 2);
  // 8. Caption.
  if (L.Caption && !L.Caption->empty()) {
    if (arrow) {
      if (L.TextAlign == ttaBitmapTop) {
        X = float((C0.Left + C0.Right) / 2);
        Y = float(C0.Bottom - Sz / 2 - L.Spacing);
        // The arrow is placed from C0, which still has the room taken from C. Raising the right
        // edge makes the later fit test succeed, as this arrow sits below the caption and not
        // beside it.
        C0.Right = 2147483647.0;  // always drawn
      } else {
        const int32_t e = RoundEven(C0.Right) - gap;
        X = float(e - RoundEven((Sz + 1) / 2));
        if (L.TextAlign == ttaRight) C.Right = e - RoundEven(Sz + 1) - m.ScaleFloor;
      }
    }
    BtnDrawCaption(S, L, C, G, T);
    if (arrow) {
      // Makes the size even: 9 gives 5 and so 10, while 8 gives 4.5, which rounds to 4, and so 8.
      // The small amount taken from Y makes halves round down consistently.
      Sz = float(2 * RoundEven((Sz + 1) / 2));
      if (vector) Y = float(RoundEven(Y - 1.0 / 65536));
    }
  } else {
    // With no text, a right edge of 0 lets the fit test pass when the content reaches further
    // right than the arrow is wide.
    C.Right = 0;
    if (vector) Lv = kFXFull;
    X = float((C0.Left + C0.Right - 1) / 2);
  }
  // 9. Arrow.
  if (!arrow || !(C0.Right - Sz > C.Right || L.FXLevel > 0)) return;
  {
    // Snapped to whole pixels and, for vector styles, shifted a little along its axis.
    const float j = Sz * k;
    const float c = j - Sz / 4 + 0.5f;
    const float jx = j + float(RoundEven(X + c - 1.0 / 65536)) - (X + c);
    const float jy = j + float(RoundEven(Y + c - 1.0 / 65536)) - (Y + c);
    // The shift follows the arrow's direction: at angle -π/2 the sine is 0 and the cosine 1, so
    // only Y moves.
    X += float(std::sin(A + kPi / 2)) * jx;
    Y += float(std::cos(A + kPi / 2)) * jy;
  }
  // A triangle wave: pulse 0 and 1 give no movement, 0.5 gives the peak of half the scaled 3.3.
  const float bounce = (0.5f - std::fabs(L.ArrowPulse - 0.5f)) * m.ScaleF(3.3f);
  if (L.PopupAlign == Popup_Right)
    X += bounce;
  else
    Y += bounce;
  if (L.Has(tbShowDisabled)) Lv = 0;
  // Runs from 112 at rest to 244 at full level. The cap at 255 below keeps the value within the
  // alpha byte.
  const uint32_t opacity = uint32_t(Lv * 132 / kFXFull + 112);
  const uint32_t colour = (Pixel(T) & 0x00FFFFFFu) | (std::min<uint32_t>(opacity, 255) << 24);
  const float aspect = vector ? 1 - 0.1f * L.FXAmount() : 1.0f;
  DrawChevron(S, X, Y, Sz, aspect, 0, A, colour, 2);
}

void BtnPopupAnchor(const TBtnLook& L, int32_t Width, int32_t Height, TPopupAlign Align, int32_t& Lo,
                    int32_t& Extent) {
  int32_t b = BtnBorderWidth(L);
  if (L.Style <= FS_VectorTransparent) {
    Lo = std::max(b - 1, 0);
    Extent = Width - 2 * Lo;
    return;
  }
  const int32_t lw = L.M().LineWidth;
  if (b == 0) b = lw;
  b -= lw;
  TFrameParams P = BtnFillFrameParams(L, TRect{0, 0, Width, Height});
  float s1 = 0, s2 = 0;
  FrameInnerSpan(P, Align != Popup_Bottom, s1, s2);
  // The offsets just under one half turn the rounding into floor for the start and ceiling for the
  // end. With b at 0, a span from 3.9 to 28.2 gives Lo 3 and Extent 26.
  Lo = b + RoundEven(s1 - 0.4999999701976776);
  Extent = RoundEven(s2 + 0.4999999701976776) - b - Lo;
}

bool BtnShapeHitTest(const TBtnLook& L, int32_t Width, int32_t Height, int32_t X, int32_t Y) {
  // A button of zero width or height still borrows a surface of at least one pixel a side.
  TDIB* T = AcquireTempDIB(std::max(Width, 1), std::max(Height, 1), false);  // kept by the pool
  TFrameParams P = BtnFillFrameParams(L, TRect{0, 0, Width, Height});
  const bool hit = ShapeHitTest(P, *T, float(X), float(Y));
  ReleaseTempDIB(T);
  return hit;
}

}  // namespace rz
