// Painting one menu window into a surface, portable: the six fonts of a look, item measuring in
// those fonts, the glyph rules of the glyph column and the submenu arrow, the opening cascade,
// the hover-driven selection colour, and the chosen item's fade curve. The window layer
// (QuickPopupWindow_win32.cpp) paints through it; the tests paint into plain surfaces.
#pragma once

#include <cstdint>

#include "controls/menus/QuickPopupModel.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"

namespace rz {

// The fonts of a look: 0 items, 1 default items, 2 labelled separators, 3 shortcuts, 4 the
// glyph column, 5 submenu arrows.
struct TMenuFonts {
  TQuickFont F[6];
  // Rebuilds the fonts for the metrics (nothing when the scale is unchanged).
  void Build(const TQuickMenuMetrics& M);
  float BuiltScale = -1;
};

// The shared fonts for a scale (built on first use of each scale).
TMenuFonts& MenuFontsFor(const TQuickMenuMetrics& M);

// Metrics for a scale with the item heights answered by the fonts.
TQuickMenuMetrics MenuMetricsWithFonts(float Scale);

// Caption, shortcut and label widths in the look's fonts.
TMenuItemBox MeasureMenuItem(TMenuFonts& F, const TQuickMenuMetrics& M, const TMenuItem* Item, TMenuItemKind Kind);

// What the glyph column shows for an item drawn at opacity A: Glyph −1 for nothing, 0..11 the
// glyph font's 'a' + k, 12 the item's own character Char; Overlay 11 (the radio dot) over a
// checked radio item at OverlayAlpha.
struct TMenuGlyphDraw {
  int32_t Glyph = -1, Alpha = 0;
  char16_t Char = 0;
  int32_t Overlay = -1, OverlayAlpha = 0;
};
// The item's glyph number before the drawing rules (−1 none).
int32_t MenuGlyphNumber(const TMenuItem* Item);
TMenuGlyphDraw PlanMenuGlyph(const TMenuItem* Item, int32_t A);

// Opening cascade of an item whose bottom edge is at Bottom in a window of height H: the part
// f in 0..1 still to come (0: in place).
float MenuOpeningPart(float Opening, int32_t Bottom, int32_t H, float Scale);

// The selected item's background: with animations above 2 it follows the hover amount from
// 176/256 of the selection colour to all of it; High Visibility shows it whole at once.
uint32_t MenuSelectionBack(const TQuickMenuColors& C, float Hover, float Scale, int FancyAnimations,
                           bool HighVisibility);

// The chosen item's fade: alpha after C coalesced interval counts of I ms from Alpha0
// (≤ 0: gone). Takes 1152 ms, quick at first.
int32_t MenuFadeAlpha(int32_t C, int32_t IntervalMs, int32_t Alpha0);

struct TMenuPaintOptions {
  int FancyAnimations = 3;
  bool HighVisibility = false;
  // Paints an item that draws itself (R: its rectangle on the surface); the window layer
  // hands it the canvas. Without it such an item is painted as any other.
  std::function<void(TDIB& S, const TQuickMenuItem& Item, const TRect& R, TOwnerDrawState State)> DrawItem;
};

// The state an item that draws itself is painted with.
TOwnerDrawState MenuItemDrawState(const TMenuWindowModel& W, int32_t Item);

// Paints the window W into S (S's origin at the window's top-left; S is the window's size).
void PaintMenuWindow(TDIB& S, const TMenuWindowModel& W, TMenuFonts& F, const TMenuPaintOptions& P);

// Item text colour and background (TColor) as painting chooses them.
void MenuItemColors(const TMenuWindowModel& W, int32_t Item, const TMenuPaintOptions& P, uint32_t& Text,
                    uint32_t& Back);

}  // namespace rz
