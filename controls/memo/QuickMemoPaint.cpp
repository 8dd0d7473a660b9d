/*
 * Paints the memo in layers from back to front: background, selection, text, caret, then the
 * fading edges. Layout and caret positions are content coordinates, so the scroll offsets are
 * subtracted before drawing. The layers up to the caret are clipped to the viewport, and the
 * caller's clip is put back before the edges.
 */
#include "controls/memo/QuickMemoPaint.h"

namespace rz {

void PaintQuickMemo(TDIB& S, const TQuickMemoPaintInput& In) {
  const TQuickMemoModel& m = *In.Model;
  const TQuickMemoLayout& lay = *In.Layout;
  const TRect saved = S.ClipRect();
  if (!S.IntersectClipRect(In.Viewport)) {
    S.SetClipRect(saved);
    return;
  }
  const int32_t h = In.HPos, v = In.VPos;
  if (In.PaintBackground) S.FillRect(In.Viewport, In.BackPixel, 256);
  if (m.HasSelection()) {
    int32_t lo, hi;
    m.GetSelRange(lo, hi);
    const int32_t a = QuickMemoSelOpacity(In.SelColor, m.Editable(), In.Focused);
    // Drawn before the text, so that the fill lies beneath the glyphs.
    for (const TQuickMemoRectF& r : QuickMemoSelectionRects(lay, lo, hi, In.LineHeight)) {
      if (r.Empty()) continue;
      S.FillRectF(TRectF{r.Left - h, r.Top - v, r.Right - h, r.Bottom - v}, QuickMemoSelPixel(In.SelColor), a, 2);
    }
  }
  if (!lay.Empty() && In.Font) {
    const TRect clip = S.ClipRect();
    size_t from, to;
    double rectTop;
    // Adding v takes the clip into content coordinates: a clip top of 10 scrolled by 100 asks for
    // lines from 110.
    lay.VisibleRange(static_cast<double>(clip.Top) + v, static_cast<double>(clip.Bottom) + v, from, to, rectTop);
    const bool password = m.Options().Contains(qmPassword);
    std::u16string text;
    if (In.Drawn) {
      if (!QuickMemoSliceDrawn(*In.Drawn, m.Text(), password, from, to, text)) {
        // Without a slice for this range the whole drawn text is used, so the rectangle must start
        // at the layout's top instead of the first visible line.
        text.clear();
        for (char16_t ch : *In.Drawn) text += QuickMemoLayoutChar(ch, false);
        rectTop = lay.Rect().Top;
      }
    } else {
      text = QuickMemoSlice(m.Text(), password, from, to, false);
    }
    const TRect& lr = lay.LayoutRect();
    TRectD r{static_cast<double>(lr.Left) - h, rectTop - v, static_cast<double>(lr.Right) - h,
             static_cast<double>(lr.Bottom) - v};
    In.Font->DrawText(S, text, r, In.Flags, In.Font->ColorValue(), 272);
  }
  if (In.CaretAlpha > 0 && m.CaretX() != TQuickMemoModel::kNoCaret) {
    const float x = m.CaretX() - h, y = m.CaretY() - v;
    S.FillRectF(TRectF{x, y, x + In.CaretWidth, y + static_cast<float>(In.LineHeight)}, In.Font->ColorValue(),
                In.CaretAlpha, 2);
  }
  S.SetClipRect(saved);
  const int32_t my = m.Margin().Y;
  if (m.Options().Contains(qmVFadeOut) && my > 0) {
    const TRect& vw = In.Viewport;
    for (int32_t i = 0; i < my; ++i) {
      // Row i counts inward from both edges: with my = 3 the bottom rows are Bottom - 1 to Bottom
      // - 3.
      const int32_t a = QuickMemoFadeOpacity(i, my);
      S.FillRect(TRect{vw.Left, vw.Top + i, vw.Right, vw.Top + i + 1}, In.BackPixel, a);
      S.FillRect(TRect{vw.Left, vw.Bottom - 1 - i, vw.Right, vw.Bottom - i}, In.BackPixel, a);
    }
  }
}

}  // namespace rz
