/*
 * Turns a laid-out menu model into pixels and supplies the font-based measurements its layout
 * needs. Measuring and painting use the same font sets and caption rules, so widths agree with
 * what is drawn. PaintMenuWindow draws frame, background and column lines, clips to the inside of
 * the border, then hands each visible item to PaintItem or to the caller's drawing callback.
 * PaintItem gets its colours, glyph and cascade position from functions that only read the model
 * and need no surface.
 */
#include "controls/menus/QuickPopupPaint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace rz {

namespace {
int32_t RoundI(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

constexpr uint32_t kSingleLineLeft = fontcache::kVertCenter;
constexpr uint32_t kGlyphLayout = 26;  // centred both ways, one line

void PresetInto(TQuickFont& F, const char* Name) {
  if (const TQuickFont* p = TQuickFont::FindPreset(Name)) F.AssignPreset(*p);
}

std::u16string ShownCaption(const TMenuItem* It, TQuickMenuItemFlags Flags) {
  return (Flags & qmfNormalCaption) ? It->Caption() : StripHotkey(It->Caption());
}

uint32_t EllipsisOptions(TQuickMenuItemFlags Flags) {
  // The library shortens at the end or in the middle; a start ellipsis takes the middle one,
  // which keeps the end of the text readable as well.
  if (Flags & qmfStartEllipsis) return fontcache::kMidEllipsis;
  if (Flags & qmfEndEllipsis) return fontcache::kEllipsis;
  return 0;
}
}  // namespace

void TMenuFonts::Build(const TQuickMenuMetrics& M) {
  // Only the scale is compared, so other metrics changed at the same scale do not rebuild the
  // fonts.
  if (BuiltScale == M.Scale) return;
  BuiltScale = M.Scale;
  PresetInto(F[0], M.Scale >= 2 ? "P_NormalLight" : "P_Normal");
  F[0].SetHeight(M.ItemFontH);
  for (int k = 1; k <= 3; ++k) F[k].AssignPreset(F[0]);
  F[1].SetWeight(0.5f);
  F[2].SetWeight(0.2f);
  F[2].SetHeight(M.SepFontH);
  F[3].SetAspect(0.97f);
  F[3].SetWeight(0.25f);
  F[3].SetSharpness(0.75f);
  F[3].SetHeight(M.ShortcutFontH);
  PresetInto(F[4], "P_QVGlyphs");
  F[4].SetHeight(M.GlyphFontH);
  PresetInto(F[5], "P_QVGlyphs");
  F[5].SetHeight(M.ArrowFontH);
}

TMenuFonts& MenuFontsFor(const TQuickMenuMetrics& M) {
  // One entry per scale, never removed, so returned references stay valid. There is no lock: calls
  // must come from one thread.
  static std::map<float, std::unique_ptr<TMenuFonts>> fonts;
  auto& slot = fonts[M.Scale];
  if (!slot) slot = std::make_unique<TMenuFonts>();
  slot->Build(M);
  return *slot;
}

// Works in two passes: the fallback metrics size the fonts, then the built fonts answer the row
// heights for the final metrics. The lambdas ignore their argument because the fonts are already
// at this scale.
TQuickMenuMetrics MenuMetricsWithFonts(float Scale) {
  TQuickMenuMetrics base = MenuMetricsForScale(Scale);
  TMenuFonts& f = MenuFontsFor(base);
  auto item = [&](float) { return f.F[0].ItemHeight(1.25); };
  auto sep = [&](float) { return f.F[2].ItemHeight(1.25); };
  TQuickMenuMetrics m = MenuMetricsForScale(Scale, item, sep);
  // Without the font library the heights answer nothing useful: keep the fallback.
  if (m.ItemHeight <= 0) m.ItemHeight = base.ItemHeight;
  if (m.SepHeight <= 0) m.SepHeight = base.SepHeight;
  return m;
}

// A missing item gives a default box. A label has the arrow column taken off its width, so a label
// of 10 with a column of 16 yields −6, and callers must accept a negative width.
TMenuItemBox MeasureMenuItem(TMenuFonts& F, const TQuickMenuMetrics& M, const TMenuItem* Item, TMenuItemKind Kind) {
  TMenuItemBox box;
  if (!Item) return box;
  const TQuickMenuItemFlags flags = MenuItemFlags(Item);
  int32_t w = 0, h = 0;
  if (Kind == TMenuItemKind::Labelled) {
    F.F[2].TextExtent(SeparatorLabel(Item->Caption()), w, h);
    box.Width = w - M.ArrowColumn;
    return box;
  }
  F.F[Item->Default() ? 1 : 0].TextExtent(ShownCaption(Item, flags), w, h);
  box.Width = w;
  if (Item->ShortCut()) {
    F.F[3].TextExtent(ShortCutToText(Item->ShortCut()), w, h);
    box.Width += w + M.ShortcutGap;
  }
  return box;
}

// The tests run in order of precedence: draggable, own character, radio ring, check, and last the
// number in the low 16 bits. That number therefore counts only for a negative ImageIndex:
// 0xFFFF0005 gives 5, while −1 has low bits 0xFFFF and gives no glyph.
int32_t MenuGlyphNumber(const TMenuItem* Item) {
  const int32_t ii = Item->ImageIndex();
  const uint32_t low = static_cast<uint32_t>(ii) & 0xFFFFu;
  int32_t g = low == 0xFFFFu ? -1 : static_cast<int32_t>(std::min<uint32_t>(low, 12));
  if (MenuItemFlags(Item) & qmfDraggable) return 3;
  if (ii >= 0) return 12;
  // A radio item always shows its ring (faint unless checked); a checked or auto-check item
  // its check.
  if (Item->RadioItem()) return 9;
  if (Item->Checked() || Item->AutoCheck()) return 1;
  return g;
}

TMenuGlyphDraw PlanMenuGlyph(const TMenuItem* Item, int32_t A) {
  TMenuGlyphDraw d;
  int32_t g = MenuGlyphNumber(Item);
  if (g < 0) return d;
  const bool checked = Item->Checked();
  const int32_t received = A;
  // The ring (9) is dimmed even when checked, and an unchecked check (1) turns into glyph 2. With
  // A = 256 both are drawn at 72. The dot added below keeps the opacity received.
  if (((g == 1 || g == 2 || g == 9) && !checked) || g == 9) {
    if (g == 1) g = 2;
    if (!Item->Enabled()) return d;
    A = A * 72 / 256;
  } else if (g == 12 && Item->AutoCheck() && !checked) {
    A = A * 112 / 256;
  }
  d.Glyph = g;
  d.Alpha = A;
  if (g == 12) d.Char = static_cast<char16_t>(static_cast<uint32_t>(Item->ImageIndex()) & 0xFFFFu);
  if (g == 9 && checked) {
    d.Overlay = 11;
    d.OverlayAlpha = received;
  }
  return d;
}

float MenuOpeningPart(float Opening, int32_t Bottom, int32_t H, float Scale) {
  if (Opening <= 0) return 0;
  // The square makes lower items lag. With Opening 1, Scale 1 and H 400, a bottom edge at 50 gives
  // 0.1, at 100 gives 0.4, and at 200 the 1.6 is clamped to 1. The floor of 256 × Scale keeps
  // items of a short menu from counting as far down.
  const double q = 4.0 * Bottom / std::max<double>(H, 256.0 * Scale);
  return static_cast<float>(std::clamp(Opening * 0.4 * q * q, 0.0, 1.0));
}

uint32_t MenuSelectionBack(const TQuickMenuColors& C, float Hover, float Scale, int FancyAnimations,
                           bool HighVisibility) {
  if (HighVisibility || FancyAnimations <= 2) return C.SelBack;
  // The weight reaches 256 when Hover is 1.75 × Scale: at scale 2, a hover of 1.75 gives 216 and
  // 3.5 gives 256.
  return MixColor(C.SelBack, C.Background, 176 + RoundI(Hover * 80 / (1.75 * Scale)));
}

int32_t MenuFadeAlpha(int32_t C, int32_t IntervalMs, int32_t Alpha0) {
  // d falls from 1 to 0 over 1152 ms, taking the result from Alpha0 to 0. From 255, half the time
  // (576 ms) leaves 4, and rounding already gives 0 from about 830 ms.
  const double d = 1.0 - static_cast<double>(C) * IntervalMs / 1152.0;
  return RoundI((std::pow(5001.0, d) - 1.0) * Alpha0 / 5000.0);
}

void MenuItemColors(const TMenuWindowModel& W, int32_t Item, const TMenuPaintOptions& P, uint32_t& Text,
                    uint32_t& Back) {
  const TQuickMenuColors& c = W.Prop.C;
  const TMenuItemInfo& info = W.L.Items.at(static_cast<size_t>(Item));
  const TMenuItem* it = W.Item(Item);
  Text = c.Text;
  Back = c.Background;
  if (info.Kind == TMenuItemKind::Labelled) {
    Text = c.SepText;
    Back = c.SepBack;
    return;
  }
  if (Item == W.Selected && info.Selectable) {
    Text = c.SelText;
    Back = MenuSelectionBack(c, info.Hover, W.Prop.M.Scale, P.FancyAnimations, P.HighVisibility);
  }
  // Comes last so that a disabled item keeps the disabled text colour even on the selection
  // background.
  if (!it->Enabled()) Text = c.Disabled;
}

namespace {

void DrawGlyph(TDIB& S, TMenuFonts& F, int32_t Glyph, char16_t Char, const TRectD& Box, uint32_t Colour,
               int32_t Alpha) {
  if (Glyph < 0 || Alpha <= 0) return;
  std::u16string t(1, Glyph == 12 ? Char : static_cast<char16_t>(u'a' + Glyph));
  TRectD r = Box;
  F.F[4].DrawText(S, t, r, kGlyphLayout, Colour, Alpha);
}

void PaintItem(TDIB& S, const TMenuWindowModel& W, TMenuFonts& F, const TMenuPaintOptions& P, int32_t I) {
  const TQuickMenuMetrics& m = W.Prop.M;
  const TQuickMenuColors& c = W.Prop.C;
  const TMenuItemInfo& info = W.L.Items[static_cast<size_t>(I)];
  const TMenuItem* it = W.Item(I);
  TRect r = info.R;
  r.Left -= W.ScrollX;
  r.Right -= W.ScrollX;
  if (info.Kind == TMenuItemKind::Line) {
    S.FillRect(TRect{r.Left, r.Top + m.SepMargin, r.Right, r.Top + m.SepMargin + m.LineThickness},
               ColorToPixel(static_cast<TColor>(c.SepBack)), 256);
    return;
  }
  uint32_t text, back;
  MenuItemColors(W, I, P, text, back);
  if (back != c.Background) S.FillRect(r, ColorToPixel(static_cast<TColor>(back)), 256);
  const uint32_t tp = ColorToPixel(static_cast<TColor>(text));
  if (info.Kind == TMenuItemKind::Labelled) {
    TRectD lr{double(r.Left + m.TextIndent), double(r.Top), double(r.Right - m.TextIndent), double(r.Bottom)};
    F.F[2].DrawText(S, SeparatorLabel(it->Caption()), lr, kSingleLineLeft | EllipsisOptions(info.Flags), tp, 272);
    return;
  }
  const float scale = m.Scale;
  const int32_t glyphCol = W.L.ShowGlyphs ? m.GlyphWidth : m.TextIndent;
  const int32_t arrowCol = W.L.ShowArrows ? m.ArrowColumn : RoundI(8 * scale);
  const int32_t textLeft = r.Left + glyphCol, textRight = r.Right - arrowCol;
  // The opening cascade: lower items arrive later.
  const float f = MenuOpeningPart(W.Opening, info.R.Bottom, W.L.Height, scale);
  // At f = 0.25 and scale 2 the caption sits 5 pixels left of its place at opacity 153 instead of
  // 272, and its icon is drawn at 127 instead of 226.
  const double shift = f > 0 ? std::sqrt(f) * 5 * scale : 0;
  const int32_t capAlpha = RoundI((1 - f) * (1 - f) * 272), iconAlpha = RoundI((1 - f) * (1 - f) * 226);
  const double capLeft = textLeft + info.Hover - shift;
  // The item's own icon character stands just before the caption.
  const uint32_t high = static_cast<uint32_t>(it->ImageIndex()) >> 16;
  // The high 16 bits hold this character, the low 16 the one for the glyph column: 0x00420041
  // means 0x42 here and 0x41 there. High bits of 0xFFFF mean none.
  if (high != 0xFFFFu && it->ImageIndex() != -1) {
    TRectD ib{capLeft - m.GlyphMargin, double(r.Top), capLeft, double(r.Bottom)};
    DrawGlyph(S, F, 12, static_cast<char16_t>(high), ib, tp, iconAlpha);
  }
  if (it->ShortCut()) {
    TRectD sr{double(textLeft), double(r.Top), double(textRight - m.TextIndent), double(r.Bottom)};
    F.F[3].DrawText(S, ShortCutToText(it->ShortCut()), sr, kSingleLineLeft | fontcache::kAlignRight, tp, 188);
  }
  {
    TRectD cr{capLeft, double(r.Top), double(textRight), double(r.Bottom)};
    F.F[it->Default() ? 1 : 0].DrawText(S, ShownCaption(it, info.Flags), cr,
                                        kSingleLineLeft | EllipsisOptions(info.Flags), tp, capAlpha);
  }
  if (W.L.ShowGlyphs) {
    // The column moves by the window's whole opening value, not by the item's f, so its glyphs
    // slide together and do not fade.
    const double gShift = W.Opening > 0 ? std::sqrt(W.Opening) * 1.5 * scale : 0;
    TRectD gb{r.Left - gShift, double(r.Top), r.Left + m.GlyphWidth - gShift, double(r.Bottom)};
    TMenuGlyphDraw g = PlanMenuGlyph(it, 256);
    DrawGlyph(S, F, g.Glyph, g.Char, gb, tp, g.Alpha);
    DrawGlyph(S, F, g.Overlay, 0, gb, tp, g.OverlayAlpha);
  }
  if (W.L.ShowArrows && info.HasChildren) {
    // Bounce 0 and 1 both put the arrow 3 × scale left of textRight and 0.5 puts it exactly there,
    // so one sweep swings it right and back.
    const double x0 = textRight - std::abs(6 * info.Bounce - 3) * scale;
    TRectD ab{x0, double(r.Top), x0 + m.ArrowColumn, double(r.Bottom)};
    F.F[5].DrawText(S, u"a", ab, kGlyphLayout, tp, 256);
  }
}

}  // namespace

TOwnerDrawState MenuItemDrawState(const TMenuWindowModel& W, int32_t Item) {
  const TMenuItem* it = W.Item(Item);
  TOwnerDrawState s = 0;
  if (Item == W.Selected) s |= odSelected;
  if (!it->Enabled()) s |= odDisabled | odGrayed;
  if (it->Checked()) s |= odChecked;
  if (it->Default()) s |= odDefault;
  return s;
}

void PaintMenuWindow(TDIB& S, const TMenuWindowModel& W, TMenuFonts& F, const TMenuPaintOptions& P) {
  const TQuickMenuMetrics& m = W.Prop.M;
  const TQuickMenuColors& c = W.Prop.C;
  const int32_t w = W.L.Width, h = W.L.Height, b = m.Border;
  S.FrameRect(TRect{0, 0, w, h}, ColorToPixel(static_cast<TColor>(c.Frame)), 256, b);
  S.FillRect(TRect{b, b, w - b, h - b}, ColorToPixel(static_cast<TColor>(c.Background)), 256);
  // The lines between columns.
  for (size_t k = 1; k < W.L.Columns.size(); ++k) {
    const TMenuColumn& p = W.L.Columns[k - 1];
    const TMenuColumn& q = W.L.Columns[k];
    // What remains between the paddings is the line: a column ending at 100 with PadRight 4, then
    // one starting at 112 with PadLeft 6, gives 104 to 106.
    TRect g{p.Left + p.Width + m.PadRight - W.ScrollX, b, q.Left - m.PadLeft - W.ScrollX, h - b};
    if (g.Right > g.Left) S.FillRect(g, ColorToPixel(static_cast<TColor>(c.Frame)), 256);
  }
  // Items stay inside the border when scrolled; the surface's own clip still holds.
  const TRect saved = S.ClipRect();
  // With an empty intersection there is nothing to paint, but the caller's clip must still be put
  // back.
  if (!S.IntersectClipRect(TRect{b, b, w - b, h - b}, 1)) {
    S.SetClipRect(saved, 1);
    return;
  }
  for (size_t i = 0; i < W.L.Items.size(); ++i) {
    const TMenuItemInfo& info = W.L.Items[i];
    if (!info.Visible) continue;
    if (info.R.Right - W.ScrollX <= b || info.R.Left - W.ScrollX >= w - b) continue;
    // A plain TMenuItem casts to null and goes to PaintItem, as does a self-drawing item when
    // there is no callback. The callback gets the rectangle already scrolled.
    const auto* own = dynamic_cast<const TQuickMenuItem*>(W.Item(static_cast<int32_t>(i)));
    if (own && own->DrawsItself() && P.DrawItem) {
      const TRect r{info.R.Left - W.ScrollX, info.R.Top, info.R.Right - W.ScrollX, info.R.Bottom};
      P.DrawItem(S, *own, r, MenuItemDrawState(W, static_cast<int32_t>(i)));
      continue;
    }
    PaintItem(S, W, F, P, static_cast<int32_t>(i));
  }
  S.SetClipRect(saved, 1);
}

}  // namespace rz
