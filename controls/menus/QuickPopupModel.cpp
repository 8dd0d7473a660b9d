/*
 * Holds the whole behaviour of an open menu apart from drawing: layout, placement, selection,
 * submenus, dragging, keys and fading. FWin is a stack of open windows with the top menu at index
 * 0, and each submenu copies its parent's look. Open comes first, and the input methods do nothing
 * unless the menu is running. The owner feeds in pointer, wheel and key input and calls CheckTimer
 * and Tick repeatedly, since delayed submenus and animations advance only there. Choices leave
 * through OnCommand, while the returned TMenuOutcome tells the loop what happened. Callbacks may
 * close windows, so several methods check their state again afterwards.
 */
#include "controls/menus/QuickPopupModel.h"

#include <algorithm>
#include <cmath>

#include "classlib/TypInfo.h"

namespace rz {

namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
int32_t RoundI(double V) { return static_cast<int32_t>(std::nearbyint(V)); }
constexpr uint16_t kVkReturn = 0x0D, kVkEscape = 0x1B, kVkF3 = 0x72, kVkPrior = 0x21,
                   kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26,
                   kVkRight = 0x27, kVkDown = 0x28, kVkMenu = 0x12, kVkNumpad0 = 0x60,
                   kVkF1 = 0x70;
}  // namespace

// --- items

RZ_IMPLEMENT_CLASS(TQuickMenuItem, TMenuItem) {
  B.Set("Flags", &TQuickMenuItem::Flags, &TQuickMenuItem::SetFlags,
        {"qmfNormalCaption", "qmfStartEllipsis", "qmfEndEllipsis", "qmfClickIfInvisible", "qmfNoAnim",
         "qmfHideIfChild", "qmfDraggable", "qmfNoClick", "qmfNoClose"})
      .Default(0);
}

// Choosing the radio item that is already checked does nothing, so its handler does not run again.
void TQuickMenuItem::Click() {
  if (RadioItem() && Checked()) return;
  TMenuItem::Click();
}

// A plain TMenuItem, or null, has no flags and gives 0.
TQuickMenuItemFlags MenuItemFlags(const TMenuItem* Item) {
  auto* q = dynamic_cast<const TQuickMenuItem*>(Item);
  return q ? q->Flags() : 0;
}

// "-" is a line and "-Tools" a labelled separator. With qmfNormalCaption a caption such as "-5"
// stays an ordinary item, which is why the flag is tested first.
TMenuItemKind MenuItemKind(const std::u16string& Caption, TQuickMenuItemFlags Flags) {
  if (Flags & qmfNormalCaption) return TMenuItemKind::Normal;
  if (Caption == u"-") return TMenuItemKind::Line;
  if (Caption.size() > 1 && Caption[0] == u'-') return TMenuItemKind::Labelled;
  return TMenuItemKind::Normal;
}

std::u16string SeparatorLabel(const std::u16string& Caption) {
  return Caption.size() > 1 && Caption[0] == u'-' ? Caption.substr(1) : std::u16string();
}

// An invisible item with qmfClickIfInvisible passes here, but the layout also requires visibility,
// so it cannot be selected in a window. The difference matters when ActivateItem looks for a
// default child.
bool MenuItemSelectable(const TMenuItem* Item) {
  if (!Item) return false;
  TQuickMenuItemFlags f = MenuItemFlags(Item);
  return (Item->Visible() || (f & qmfClickIfInvisible)) && Item->Enabled() &&
         MenuItemKind(Item->Caption(), f) == TMenuItemKind::Normal;
}

// --- look

TQuickMenuMetrics MenuMetricsForScale(float Scale, const std::function<int32_t(float)>& ItemLineH,
                                      const std::function<int32_t(float)>& SepLineH) {
  TQuickMenuMetrics m;
  // The floor is 9/11, so the item font never gets smaller than 11 * 9/11 = 9. Spacings and glyphs
  // use x, which never falls below their size at scale 1.
  float s = std::max(Scale, 0.8181818f), x = std::max(s, 1.0f);
  // Line height when no measuring function is given: a font height of 11 gives 13.75, rounded to
  // 14, plus 3, so 17.
  auto line = [](float h) { return RoundI(h * 1.25) + 3; };
  m.Scale = Scale;
  m.ItemFontH = 11 * s;
  // Equal to the item font up to 14, then held at 14 until 80 percent of the item font is larger.
  // At scale 2 the item font is 22 and this one 17.6.
  m.ShortcutFontH = std::max(std::min(m.ItemFontH, 14.0f), 11 * s * 0.8f);
  m.SepFontH = 9 * s;
  m.GlyphFontH = 16 * x;
  m.ArrowFontH = 9 * x;
  m.GlyphWidth = RoundI(m.GlyphFontH);
  m.ItemHeight = ItemLineH ? ItemLineH(m.ItemFontH) : line(m.ItemFontH);
  m.SepHeight = SepLineH ? SepLineH(m.SepFontH) : line(m.SepFontH);
  m.PadLeft = m.PadTop = m.PadRight = m.PadBottom = RoundI(2 * s);
  // At scale 1 the product rounds to 1, so the lower bound of 2 applies.
  m.Border = std::max(2, RoundI(1.4 * x));
  m.ColumnGap = RoundI(0.6 * x);
  m.LineThickness = std::max(1, RoundI(0.45 * x));
  m.SepMargin = RoundI(3 * x);
  m.ShortcutGap = RoundI(22 * x);
  m.TextIndent = RoundI(3 * x);
  m.ArrowColumn = RoundI(8 * x);
  m.GlyphMargin = RoundI(8 * x);
  return m;
}

// Derives the colours from two. With a Mode other than 1, the disabled and separator colours keep
// their previous values.
void TQuickMenuProp::SetColorScheme(uint32_t Base, uint32_t Accent, int Mode) {
  C.Frame = Shade(Base, -168);
  C.Background = Base;
  C.Text = 0;
  C.SelBack = Accent;
  C.SelText = Shade(Accent, 136);
  C.Tint = MixColor(Accent, Base, 32);
  if (Mode == 1) {
    uint32_t d = MixColor(Accent, Base, 110);
    C.Disabled = d;
    C.SepBack = d;
    C.SepText = Shade(d, 68);
  }
}

void TQuickMenuProp::SetColorSchemeFromButton(uint32_t Base, uint32_t Accent) {
  int32_t l = static_cast<int32_t>(Luma(Base));
  // The shade step shrinks as the base gets brighter, down to -164: luma 100 gives -68, while luma
  // 200 would give -168 and is held at -164.
  int32_t k = std::max(32 - l, -164);
  // Sets every colour first; the lines below replace some of them. Tint reads the new Background,
  // so this call cannot move down.
  SetColorScheme(Shade(Base, k), Accent, 1);
  C.Frame = Shade(Base, 16 - l);
  C.SepBack = Shade(Base, k + 20);
  C.SepText = Shade(Base, k + 112);
  C.Text = Shade(Base, 16);
  C.SelText = Shade(Accent, 152);
  C.Disabled = Shade(Base, k + 24);
  C.Tint = Shade(C.Background, 6);
  M.PadLeft = M.PadTop = M.PadRight = M.PadBottom = 0;
  Opacity = 236;
}

// Mixes each text colour towards the background it is drawn on. It starts from the current
// colours, so a second call dims them further.
void TQuickMenuProp::DimColors(int32_t Weight) {
  C.Text = MixColor(C.Text, C.Background, Weight);
  C.Disabled = MixColor(C.Disabled, C.Background, Weight);
  C.SepText = MixColor(C.SepText, C.SepBack, Weight);
  C.SelText = MixColor(C.SelText, C.SelBack, Weight);
}

// 0 means no blending, 1 blending without fades, and 2 blending with fades; RecomputeOpacities
// fades in mode 2 only.
int MenuBlendingMode(bool MenuTransparency, int FancyAnimations, bool HasCompositorApi,
                     bool CompositionOn) {
  if (!MenuTransparency || FancyAnimations <= 0) return 0;
  if (HasCompositorApi) return CompositionOn ? 2 : 0;
  return 1;
}

// --- layout

TMenuWindowLayout LayoutMenuWindow(const TMenuItem* Root, const TQuickMenuProp& Prop,
                                   const TMenuLayoutParams& P, const TMenuMeasure& Measure) {
  // Works in two passes. The first stacks the visible items into columns and sets only their
  // vertical positions; the horizontal ones follow at the end, when the final column widths are
  // known. Rectangles are relative to the window and ignore scrolling.
  const TQuickMenuMetrics& m = Prop.M;
  TMenuWindowLayout L;
  int n = Root ? Root->Count() : 0;
  L.Items.resize(static_cast<size_t>(n));
  L.ShowGlyphs = !(P.Options & poHideGutter);
  L.ShowArrows = !(P.Options & poHideSubArrows);
  for (int i = 0; i < n; ++i) {
    const TMenuItem* it = Root->Items(i);
    // One item that needs the gutter or the arrow column brings it back despite the hide option.
    // Invisible items count here too.
    if (it->Checked() || it->RadioItem() || it->AutoCheck() || it->ImageIndex() >= 0) L.ShowGlyphs = true;
    if (it->Count() > 0) L.ShowArrows = true;
  }
  const int32_t availH = P.Avail.Height(), availW = P.Avail.Width();
  const int32_t top = m.Border + m.PadTop;
  // Room for the scroll bar is always set aside, because whether one is needed is known only after
  // the columns have been formed.
  const int32_t limit = availH - P.ScrollBarH;
  int32_t y = top, colW = 0, bottom = top;
  const int32_t glyphExtra = 0;
  TMenuColumn col;
  bool colHasItems = false;
  auto closeColumn = [&](int32_t Gap) {
    col.Width = colW;
    // The gap covers the right padding of this column and the left padding of the next one.
    col.Gap = Gap + m.PadRight + m.PadLeft;
    L.Columns.push_back(col);
  };
  for (int i = 0; i < n; ++i) {
    const TMenuItem* it = Root->Items(i);
    TMenuItemInfo& info = L.Items[static_cast<size_t>(i)];
    info.Flags = MenuItemFlags(it);
    info.Kind = MenuItemKind(it->Caption(), info.Flags);
    info.HasChildren = it->Count() > 0;
    // Items with qmfHideIfChild show in the top window but not in a submenu.
    info.Visible = it->Visible() && !((info.Flags & qmfHideIfChild) && P.Level >= 1);
    info.Selectable = info.Visible && MenuItemSelectable(it);
    if (!info.Visible) continue;
    TMenuItemBox box;
    if (info.Kind == TMenuItemKind::Line) {
      // At scale 1 this is 2 * 3 + 1 = 7 pixels.
      box = {0, 2 * m.SepMargin + m.LineThickness};
    } else {
      // Only the measured width is used; the height is replaced by the fixed row height below.
      box = Measure ? Measure(it, info.Kind) : TMenuItemBox{};
      if (info.Kind == TMenuItemKind::Labelled) {
        box.Height = m.SepHeight;
        box.Width += 2 * m.TextIndent + 1;
      } else {
        box.Height = m.ItemHeight;
        box.Width += 2 * m.TextIndent + 1;
      }
    }
    box.Width = std::max(0, box.Width);
    box.Height = std::max(0, box.Height);
    // A new column never starts empty: a first item taller than the screen stays alone in its
    // column instead of opening empty columns for ever.
    bool brk = colHasItems && it->Break() != mbNone;
    // With a limit of 400, a row of 17 at y = 390 would end at 407 and so starts a new column.
    bool over = colHasItems && y + box.Height > limit;
    if (brk || over) {
      closeColumn(brk && it->Break() == mbBreak ? m.Border : m.ColumnGap);
      col = TMenuColumn{};
      col.First = i;
      colW = 0;
      y = top;
    }
    // The open column is not in the list yet, so the number of closed ones is its index.
    info.Column = static_cast<int32_t>(L.Columns.size());
    info.R = Bounds(0, y, 0, box.Height);
    y += box.Height;
    // Tracks the longest column, which decides the window's height.
    bottom = std::max(bottom, y);
    colW = std::max(colW, box.Width);
    colHasItems = true;
  }
  // Closed unconditionally, so there is at least one column and back() below is valid even when no
  // item is visible.
  closeColumn(0);
  L.Columns.back().Gap = 0;
  const int32_t glyphCol = L.ShowGlyphs ? m.GlyphWidth : m.TextIndent;
  const int32_t arrowCol = L.ShowArrows ? m.ArrowColumn : RoundI(8 * m.Scale);
  int32_t widest = 0;
  for (TMenuColumn& c : L.Columns) {
    c.Width += glyphCol + arrowCol + glyphExtra;
    widest = std::max(widest, c.Width);
  }
  // Only the top window gets equal columns; they are as wide as the widest one, even if
  // ColumnWidth is smaller.
  if ((P.Options & poSingleColumn) && P.ColumnWidth > 0 && P.Level == 0)
    for (TMenuColumn& c : L.Columns) c.Width = std::max(P.ColumnWidth, widest);
  int32_t x = m.Border + m.PadLeft, total = 0;
  for (TMenuColumn& c : L.Columns) {
    c.Left = x;
    x += c.Width + c.Gap;
    total += c.Width + c.Gap;
  }
  // Two columns of 100 at scale 1 have a gap of 1 + 2 + 2 = 5 between them; with 4 for the borders
  // and 4 for the padding the total is 213.
  total += 2 * m.Border + m.PadLeft + m.PadRight;
  if (total < P.MinWidth) {
    // The last column takes up all the missing width, so the window fills its minimum without
    // moving the others.
    L.Columns.back().Width += P.MinWidth - total;
    total = P.MinWidth;
  }
  L.TotalWidth = total;
  if (P.Options & poSingleColumn) {
    // Measured again because the minimum width may have widened the last column. The window is
    // then as wide as one column, and the others are reached by scrolling.
    for (const TMenuColumn& c : L.Columns) widest = std::max(widest, c.Width);
    L.Width = widest + 2 * m.Border + m.PadLeft + m.PadRight;
  } else {
    L.Width = std::min(availW, total);
  }
  L.Height = bottom + m.PadBottom + m.Border;
  L.ScrollBar = (L.Columns.size() > 1 && L.Width < total) || (P.Options & poSingleColumn && L.Width < total);
  if (L.ScrollBar) {
    L.ScrollMax = total - L.Width;
    L.LineSize = P.ColumnWidth > 0 ? P.ColumnWidth + m.ColumnGap : 50;
    L.Height += P.ScrollBarH - 1;
  }
  for (TMenuItemInfo& info : L.Items) {
    // Invisible items were never given a column, so there is nothing to align them to.
    if (info.Column < 0) continue;
    const TMenuColumn& c = L.Columns[static_cast<size_t>(info.Column)];
    info.R.Left = c.Left;
    info.R.Right = c.Left + c.Width;
  }
  return L;
}

// Scrolls no further than needed to show the column. With a window width of 104, a border of 2 and
// no scrolling yet, a column from 120 to 200 needs 200 - 2 - 100 = 98. An invalid column, or a
// window without a scroll bar, leaves ScrollX as it is.
int32_t ScrollToColumn(const TMenuWindowLayout& L, int32_t ScrollX, int32_t Column, int32_t Border) {
  if (!L.ScrollBar || Column < 0 || Column >= static_cast<int32_t>(L.Columns.size())) return ScrollX;
  const TMenuColumn& c = L.Columns[static_cast<size_t>(Column)];
  int32_t view = L.Width - 2 * Border;
  if (c.Left - ScrollX < Border) ScrollX = c.Left - Border;
  else if (c.Left + c.Width - ScrollX > Border + view) ScrollX = c.Left + c.Width - Border - view;
  return std::clamp(ScrollX, 0, L.ScrollMax);
}

// A work area of 1920 by 1080 with a border of 2 and a bar height of 17 ends at 1080 - 12 - 4 - 17
// = 1047. Negative border or bar heights count as 0.
TRect MenuAvailableArea(const TRect& Work, int32_t Border, int32_t BarHeight) {
  TRect r{Work.Left + 1, Work.Top + 1, Work.Right - 1,
          Work.Bottom - 12 - 2 * std::max(Border, 0) - std::max(BarHeight, 0)};
  // A work area smaller than the margins still leaves a place to clamp into.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// Alignment shifts the window by its full width or height, and H then aligns it around X. With H =
// 1 the last pixel column lies on X: for X = 500 and W = 120 the window runs from 381 up to, but
// not including, 501.
TRect PlaceTopWindow(int32_t X, int32_t Y, int32_t W, int32_t Ht, int Alignment, int H,
                     const TRect& Avail) {
  if (Alignment == 3) X -= W;
  if (Alignment == 4) Y -= Ht;
  if (H == 1) X -= W - 1;
  else if (H == 2) X -= W / 2;
  // The lower bound is applied last, so a window larger than the area keeps its left and top edges
  // inside it.
  X = std::max(std::min(X, Avail.Right - W), Avail.Left);
  Y = std::max(std::min(Y, Avail.Bottom - Ht), Avail.Top);
  return Bounds(X, Y, W, Ht);
}

TRect PlaceSubmenu(const TRect& ItemScreen, int32_t W, int32_t Ht, const TQuickMenuProp& Parent,
                   const TRect& Avail, bool& FlipLeft) {
  const TQuickMenuMetrics& m = Parent.M;
  // Moved up by the border and padding, so the submenu's first row is level with the item that
  // opened it.
  int32_t y = ItemScreen.Top - m.Border - m.PadTop;
  y = std::max(std::min(y, Avail.Bottom - Ht), Avail.Top);
  int32_t right = ItemScreen.Right + m.PadRight, left = ItemScreen.Left - m.PadLeft - W;
  auto clampX = [&](int32_t x) { return std::max(std::min(x, Avail.Right - W), Avail.Left); };
  auto covers = [&](int32_t x) { return x < ItemScreen.Right && x + W > ItemScreen.Left; };
  bool toLeft = Parent.FlipLeft;
  // Tries the side the parent used, so a chain of submenus keeps its direction. If clamping pushes
  // it over the opening item, the other side is tried. In an area ending at 800, an item from 600
  // to 700 and a submenu 150 wide: the right side clamps to 650 and covers the item, so the
  // submenu goes left to 448. If both sides cover the item, the first one stays.
  int32_t x = clampX(toLeft ? left : right);
  if (covers(x)) {
    int32_t other = clampX(toLeft ? right : left);
    if (!covers(other)) {
      toLeft = !toLeft;
      x = other;
    }
  }
  FlipLeft = toLeft;
  return Bounds(x, y, W, Ht);
}

// --- navigation

int32_t StepSelectable(const std::vector<TMenuItemInfo>& Items, int32_t From, int32_t Delta) {
  // Moves by whole selectable items and wraps around at both ends, so a Delta of 8 counts eight
  // selectable items, not eight rows.
  const int32_t n = static_cast<int32_t>(Items.size());
  if (n == 0 || Delta == 0) return From;
  int32_t dir = Delta > 0 ? 1 : -1, left = Delta > 0 ? Delta : -Delta, at = From, last = -1;
  // A start outside the list means "before the first" or "after the last", so the first step lands
  // on an end item.
  if (at < 0 || at >= n) at = dir > 0 ? -1 : n;
  // Each step scans at most n slots, so a menu with nothing selectable ends after one pass.
  while (left > 0) {
    int32_t found = -1;
    for (int32_t k = 1; k <= n; ++k) {
      // The double modulo keeps the index positive: in a list of 5, one step back from 0 is -1,
      // which becomes 4. With k = n it returns to the start, so a lone selectable item finds
      // itself.
      int32_t i = ((at + dir * k) % n + n) % n;
      if (Items[static_cast<size_t>(i)].Selectable) {
        found = i;
        break;
      }
    }
    // Nothing can be selected: a valid start is kept, any other gives -1.
    if (found < 0) return From >= 0 && From < n ? From : -1;
    at = last = found;
    --left;
  }
  return last;
}

int32_t FirstSelectable(const std::vector<TMenuItemInfo>& Items) { return StepSelectable(Items, -1, 1); }
int32_t LastSelectable(const std::vector<TMenuItemInfo>& Items) {
  return StepSelectable(Items, static_cast<int32_t>(Items.size()), -1);
}

// Finds the selectable item in the next column that is vertically closest to the middle of this
// one, or -1 if there is none. For a middle of 30, an item from 40 to 57 is 10 away and one from 5
// to 22 is 9 away, so the latter wins. The added 1 is there because Bottom is exclusive. On a tie
// the earlier item wins.
int32_t ColumnNeighbour(const TMenuWindowLayout& L, int32_t From, int Dir) {
  if (From < 0 || From >= static_cast<int32_t>(L.Items.size())) return -1;
  const TMenuItemInfo& f = L.Items[static_cast<size_t>(From)];
  int32_t col = f.Column + Dir, mid = (f.R.Top + f.R.Bottom) / 2;
  if (col < 0 || col >= static_cast<int32_t>(L.Columns.size())) return -1;
  int32_t best = -1, bestD = INT32_MAX;
  for (size_t i = 0; i < L.Items.size(); ++i) {
    const TMenuItemInfo& it = L.Items[i];
    if (it.Column != col || !it.Selectable) continue;
    int32_t d = mid < it.R.Top ? it.R.Top - mid : mid >= it.R.Bottom ? mid - it.R.Bottom + 1 : 0;
    if (d < bestD) {
      bestD = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

// --- opacity

void TMenuOpacity::SetTarget(uint8_t V, bool Fade) {
  // Starts from the alpha now shown, so a new target in the middle of a fade causes no jump.
  C = Alpha;
  T = V;
  if (!Fade) {
    C = T;
    Alpha = T;
  }
}

void TMenuOpacity::Tick(float G, int32_t N) {
  if (Alpha == T && C == T) return;
  // The distance left shrinks by G for each interval. From 200 to 100 with G = 0.5, one interval
  // gives 150 and two give 125, so a late tick catches up by passing a larger N.
  float k = std::pow(std::clamp(G, 0.0f, 1.0f), static_cast<float>(std::max(N, 1)));
  C = T + (C - T) * k;
  Alpha = static_cast<uint8_t>(std::clamp(RoundI(C), 0, 255));
  // Snaps once the rounded value has arrived; otherwise C would creep towards T and the window
  // would keep counting as moving.
  if (Alpha == T) C = T;
}

// Chosen so that 1 percent of the distance is left after 400 ms when rising and after 1800 ms when
// falling. An interval of 40 ms while rising gives about 0.63.
float MenuOpacityFactor(float C, float T, int32_t IntervalMs) {
  return static_cast<float>(std::pow(0.01, IntervalMs / (C <= T ? 400.0 : 1800.0)));
}

// The hot window and the deeper ones keep Base, and each window above it is one Step fainter, down
// to 40. Three windows with Hot = 2, Base = 220 and Step = 40 get 140, 180 and 220 from the top
// menu down.
std::vector<uint8_t> MenuWindowOpacities(size_t Count, int32_t Hot, uint8_t Base, uint8_t Step, bool Multi) {
  std::vector<uint8_t> r(Count, Base);
  if (!Multi) return r;
  int32_t cur = Base;
  for (int32_t i = static_cast<int32_t>(Count) - 1; i >= 0; --i) {
    r[static_cast<size_t>(i)] = static_cast<uint8_t>(cur);
    if (i <= Hot) cur = std::max(40, cur - Step);
  }
  return r;
}

// poEatClicks wins over everything else. A press on the popup component is passed on only with
// poClickAnyOutside.
bool ShouldRepostPress(TQuickPopupOptions Options, bool OnPopupComponent) {
  if (Options & poEatClicks) return false;
  return !OnPopupComponent || (Options & poClickAnyOutside);
}

// --- the open menu

namespace {
TQuickMenuModel* gActive = nullptr;
}

TQuickMenuModel* ActiveQuickMenu() { return gActive; }

// Clears the global pointer so it does not outlive the model. No close events fire here; the owner
// has to call Close for those.
TQuickMenuModel::~TQuickMenuModel() {
  if (gActive == this) gActive = nullptr;
}

TQuickMenuModel::TQuickMenuModel(std::function<int64_t()> Clock, TMenuMeasure Measure)
    : FClock(std::move(Clock)), FMeasure(std::move(Measure)) {
  Shared.M = MenuMetricsForScale(1);
  Shared.SetColorScheme(0xC7C2B9, 0x756C5E, 1);
}

bool TQuickMenuModel::Open(const TMenuItem* Root, TPoint At, bool RightDown, bool LeftDown) {
  // Only one toolkit menu runs at a time.
  if (gActive && gActive != this) gActive->Close();
  // Opening a model that is already running is refused, and its open windows are left as they are.
  if (FRunning || !Root) return false;
  FIgnoreNextUp = false;
  FOpenPoint = At;
  FButtonState = 0;
  StopTimer();
  if (!OpenWindow(Root, 0, At, -1, -1)) return false;
  FRunning = true;
  gActive = this;
  const TMenuWindowModel& w = FWin.back();
  TRect g{w.Bounds.Left - w.Prop.M.Border, w.Bounds.Top - w.Prop.M.Border,
          w.Bounds.Right + w.Prop.M.Border, w.Bounds.Bottom + w.Prop.M.Border};
  bool inside = At.X >= g.Left && At.X < g.Right && At.Y >= g.Top && At.Y < g.Bottom;
  // The button that opened the menu may still be down, and its release would choose whatever item
  // appeared under the pointer. Release swallows it once. Moving more than 16 pixels from the
  // opening point clears the flag, so press, drag and release still chooses an item.
  FIgnoreNextUp = RightDown || (LeftDown && inside);
  return true;
}

bool TQuickMenuModel::OpenWindow(const TMenuItem* Root, int Level, TPoint At, int32_t ParentWin,
                                 int32_t ParentItem) {
  // Nothing to show: no window, and no open event that would lack its close.
  bool shows = false;
  // The same visibility test as in the layout, done beforehand so that an empty menu fires no
  // events.
  for (int i = 0; i < Root->Count() && !shows; ++i) {
    const TMenuItem* it = Root->Items(i);
    shows = it->Visible() && !((MenuItemFlags(it) & qmfHideIfChild) && Level >= 1);
  }
  if (!shows) return false;
  {
    TMenuWindowModel nw;
    nw.Root = Root;
    nw.Level = Level;
    // The parent's look is copied with any changes its handler made, including the side on which
    // its submenus open.
    nw.Prop = ParentWin >= 0 ? FWin[static_cast<size_t>(ParentWin)].Prop : Shared;
    FWin.push_back(std::move(nw));
  }
  const size_t index = FWin.size() - 1;
  // The window exists with its copied look; a handler may change the look before layout.
  if (OnOpenWindow) OnOpenWindow(index);
  // Comparing Root as well catches a handler that closed this window and opened another one at the
  // same index.
  if (FWin.size() != index + 1 || FWin.back().Root != Root) return false;  // the handler closed it
  TMenuWindowModel& w = FWin.back();
  TMenuLayoutParams p;
  p.Avail = Avail;
  p.Options = Options;
  p.ColumnWidth = ColumnWidth;
  p.Level = Level;
  // The lowest bit makes the height odd: scale 1 gives 17, and scale 1.5 gives 25.5, rounded to 26
  // and then made 27.
  p.ScrollBarH = std::max(1, RoundI(17 * w.Prop.M.Scale) | 1);
  w.L = LayoutMenuWindow(Root, w.Prop, p, FMeasure);
  if (ParentWin < 0) {
    w.Bounds = PlaceTopWindow(At.X, At.Y, w.L.Width, w.L.Height, Alignment, HAlign, Avail);
  } else {
    bool flip = false;
    w.Bounds = PlaceSubmenu(ItemScreenRect(static_cast<size_t>(ParentWin), ParentItem), w.L.Width,
                            w.L.Height, FWin[static_cast<size_t>(ParentWin)].Prop, Avail, flip);
    w.Prop.FlipLeft = flip;
  }
  // Runs from 1 down to 0 in TickWindow; starting at 0 means no opening animation.
  w.Opening = FancyAnimations > 2 ? 1.0f : 0.0f;
  w.Opacity.SetTarget(w.Prop.Opacity, false);
  if (OnWindowOpened) OnWindowOpened(FWin.size() - 1);
  RecomputeOpacities();
  // Initial selection: the default item, else the checked one of an all-radio menu.
  TMenuWindowModel& nw = FWin.back();
  int32_t sel = -1;
  bool allRadio = true;
  for (int i = 0; i < Root->Count(); ++i) {
    const TMenuItem* it = Root->Items(i);
    if (!nw.L.Items[static_cast<size_t>(i)].Visible) continue;
    // There is no break, so the last selectable default item wins. The same holds for the checked
    // radio items below.
    if (it->Default() && nw.L.Items[static_cast<size_t>(i)].Selectable) sel = i;
    allRadio = allRadio && it->RadioItem();
  }
  if (sel < 0 && allRadio)
    for (int i = 0; i < Root->Count(); ++i)
      if (Root->Items(i)->Checked() && nw.L.Items[static_cast<size_t>(i)].Selectable) sel = i;
  if (sel >= 0) {
    // Selected without scrolling, so a window opens at its first column.
    Select(FWin.size() - 1, sel, false);
    if (nw.L.Items[static_cast<size_t>(sel)].HasChildren) OpenSubmenu(FWin.size() - 1, sel);
  }
  return true;
}

// Turns a layout rectangle into screen coordinates. Only columns scroll, so ScrollX shifts it
// sideways and nothing shifts it vertically. Both indexes must be valid.
TRect TQuickMenuModel::ItemScreenRect(size_t Win, int32_t Item) const {
  const TMenuWindowModel& w = FWin.at(Win);
  TRect r = w.L.Items.at(static_cast<size_t>(Item)).R;
  return TRect{w.Bounds.Left + r.Left - w.ScrollX, w.Bounds.Top + r.Top, w.Bounds.Left + r.Right - w.ScrollX,
               w.Bounds.Top + r.Bottom};
}

bool TQuickMenuModel::HitTest(TPoint P, size_t& Win, int32_t& Item) const {
  // Searches the deepest window first, because a submenu may overlap its parent. A point on a
  // border or between columns still hits the window, with Item = -1; if no window is hit, Win and
  // Item are left unset.
  for (size_t k = FWin.size(); k-- > 0;) {
    const TRect& b = FWin[k].Bounds;
    if (P.X < b.Left || P.X >= b.Right || P.Y < b.Top || P.Y >= b.Bottom) continue;
    Win = k;
    Item = -1;
    const TMenuWindowModel& w = FWin[k];
    for (size_t i = 0; i < w.L.Items.size(); ++i) {
      if (!w.L.Items[i].Visible) continue;
      TRect r = ItemScreenRect(k, static_cast<int32_t>(i));
      if (P.X >= r.Left && P.X < r.Right && P.Y >= r.Top && P.Y < r.Bottom) {
        Item = static_cast<int32_t>(i);
        break;
      }
    }
    return true;
  }
  return false;
}

void TQuickMenuModel::Select(size_t Win, int32_t Item, bool Scroll) {
  TMenuWindowModel& w = FWin.at(Win);
  // Selecting the same item again fires nothing, so pointer moves within one item stay silent.
  if (Item == w.Selected) return;
  auto join = [&](int32_t i) {
    if (i >= 0 && FancyAnimations > 1 &&
        std::find(w.AnimList.begin(), w.AnimList.end(), i) == w.AnimList.end())
      w.AnimList.push_back(i);
  };
  // The item losing the selection is animated as well, because its highlight has to fade out. Each
  // index is listed once, or TickWindow would advance it twice per tick.
  join(w.Selected);
  join(Item);
  w.Selected = Item;
  if (Scroll && Item >= 0)
    w.ScrollX = ScrollToColumn(w.L, w.ScrollX, w.L.Items[static_cast<size_t>(Item)].Column, w.Prop.M.Border);
  if (OnSelectItem) OnSelectItem(w.Item(Item));
}

void TQuickMenuModel::RecomputeOpacities() {
  if (FWin.empty()) return;
  // With no window under the pointer yet, the deepest one counts as hot.
  std::vector<uint8_t> o = MenuWindowOpacities(FWin.size(), FHot < 0 ? Deepest() : FHot,
                                               FWin[0].Prop.Opacity, FWin[0].Prop.OpacityStep,
                                               (Options & poMultiAlphaBlend) && BlendMode > 0);
  for (size_t i = 0; i < FWin.size(); ++i) {
    TMenuOpacity& op = FWin[i].Opacity;
    // A window already heading for this value is skipped, so a running fade is not started over.
    if (op.T == o[i]) continue;
    bool fade = BlendMode == 2;
    if (fade) FG = MenuOpacityFactor(op.Alpha, o[i], AnimInterval);
    op.SetTarget(o[i], fade);
  }
}

// There is a single timer, so starting it replaces the one pending. It keeps the item rather than
// its index, and CheckTimer looks the index up when the time comes.
void TQuickMenuModel::StartTimer(const TMenuItem* Item, size_t Win, int32_t Ms) {
  FTimerItem = Item;
  FTimerWin = Win;
  FTimerDue = FClock() + Ms;
}

void TQuickMenuModel::OpenSubmenu(size_t Win, int32_t Item) {
  TMenuWindowModel& w = FWin.at(Win);
  // This item's submenu is already showing, so it is not closed and opened again.
  if (w.OpenChild == Item && Win + 1 < FWin.size()) return;
  while (FWin.size() > Win + 1) CloseWindow(FWin.size() - 1);
  // A close handler may have ended the whole menu in the loop above, and a submenu must not appear
  // after that.
  if (!FRunning && Win > 0) return;
  const TMenuItem* it = w.Item(Item);
  if (FancyAnimations > 1) {
    w.L.Items[static_cast<size_t>(Item)].Bounce = 1;
    if (std::find(w.AnimList.begin(), w.AnimList.end(), Item) == w.AnimList.end()) w.AnimList.push_back(Item);
  }
  // Not used for a submenu, which is placed beside its item instead.
  TPoint at{0, 0};
  // Indexes FWin again instead of using w, since OpenWindow adds to the list and the reference may
  // no longer hold.
  if (OpenWindow(it, w.Level + 1, at, static_cast<int32_t>(Win), Item)) FWin[Win].OpenChild = Item;
}

void TQuickMenuModel::CloseWindow(size_t Index) {
  if (Index >= FWin.size()) return;
  // The window named first, then the deeper ones deepest first; each hears once.
  if (OnCloseWindow) {
    // Closing index 1 of four windows is announced as 1, 3, 2. The size is taken first and each
    // index checked again, because a handler may close windows itself.
    const size_t n = FWin.size();
    OnCloseWindow(Index);
    for (size_t k = n; k-- > Index + 1;)
      if (k < FWin.size()) OnCloseWindow(k);
  }
  while (FWin.size() > Index) {
    size_t k = FWin.size() - 1;
    // Called before the window leaves the list, so the listener can still read it.
    if (OnWindowClosed) OnWindowClosed(k);
    FWin.pop_back();
  }
  if (!FWin.empty()) FWin.back().OpenChild = -1;
  if (FHot >= static_cast<int32_t>(FWin.size())) FHot = Deepest();
  // The window holding the dragged item is gone, so the drag ends here, and phase 2 tells the
  // listener to remove its picture.
  if (FDragWin >= FWin.size()) {
    const bool was = FDragging;
    FDragArmed = FDragging = false;
    if (was && OnDrag) OnDrag(2);
  }
  // Losing the last window is what ends a running menu. The null selection goes out once, before
  // the running flag and the active menu are cleared.
  if (FWin.empty() && FRunning) {
    if (OnSelectItem) OnSelectItem(nullptr);
    StopTimer();
    FRunning = false;
    FHot = -1;
    if (gActive == this) gActive = nullptr;
  } else {
    RecomputeOpacities();
  }
}

void TQuickMenuModel::Close() { CloseWindow(0); }

TMenuOutcome TQuickMenuModel::ActivateItem(size_t Win, int32_t Item, uint32_t Flags) {
  TMenuOutcome o;
  if (Win >= FWin.size()) return o;
  TMenuWindowModel& w = FWin[Win];
  if (Item < 0 || Item >= static_cast<int32_t>(w.L.Items.size()) || !w.L.Items[static_cast<size_t>(Item)].Selectable)
    return o;
  const TMenuItem* it = w.Item(Item);
  if (it->Count() == 0) {
    // Staying open applies only to a button release or a key, so an item dragged out closes the
    // menu even with qmfNoClose.
    bool noClose = (w.L.Items[static_cast<size_t>(Item)].Flags & qmfNoClose) &&
                   (Flags & (afLeftUp | afRightUp | afKey));
    if (!(Flags & afDoubleClick)) {
      o.Activated = it;
      // Sent while the menu is still open, so the listener gets the item before any close handler
      // runs.
      if (OnCommand) OnCommand(it);
      if (noClose) {
        o.StayedOpen = true;
        return o;
      }
      // An item dragged out of the menu has left it: nothing fades in its place.
      o.Blink = FancyAnimations > 0 && !(Flags & afDragOut);
    } else if (noClose) {
      // A double-click on a no-close item closes the menu without a second click.
    }
    Close();
    o.Closed = true;
    return o;
  }
  if (Flags & afDoubleClick) {
    // A double-click on an item with children runs the first default child that is selectable and
    // has no children of its own. The menu closes even if there is none.
    for (int i = 0; i < it->Count(); ++i) {
      const TMenuItem* c = it->Items(i);
      if (c->Default() && MenuItemSelectable(c) && c->Count() == 0) {
        o.Activated = c;
        if (OnCommand) OnCommand(c);
        break;
      }
    }
    Close();
    o.Closed = true;
    return o;
  }
  OpenSubmenu(Win, Item);
  return o;
}

TMenuOutcome TQuickMenuModel::CheckTimer() {
  TMenuOutcome o;
  if (!FRunning || !FTimerItem || FTimerDue < 0 || FClock() < FTimerDue) return o;
  const TMenuItem* it = FTimerItem;
  size_t win = FTimerWin;
  // Stopped before acting, so that it fires only once and a timer started by the action survives.
  StopTimer();
  if (win >= FWin.size()) return o;
  // The menu may have changed during the wait. The item is only compared here and used after it
  // has been found again.
  int32_t idx = FWin[win].Root->IndexOf(it);
  if (idx < 0) return o;
  if (it->Count() > 0) return ActivateItem(win, idx, 0);
  // The pointer rested on an item without children, so the submenus beyond its window close.
  if (FWin.size() > win + 1) CloseWindow(win + 1);
  return o;
}

TMenuOutcome TQuickMenuModel::MouseMove(TPoint P, bool LeftDown) {
  TMenuOutcome o;
  if (!FRunning) return o;
  if (FIgnoreNextUp) {
    // Computed in 64 bits so that far apart coordinates cannot overflow. The longer axis counts:
    // 10 across and 17 down clears the flag, exactly 16 does not.
    int64_t dx = P.X - FOpenPoint.X, dy = P.Y - FOpenPoint.Y;
    if (std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) > 16) FIgnoreNextUp = false;
  }
  if (FDragging) {
    // The item travels with the pointer; nothing under it is selected meanwhile.
    FDragPoint = P;
    if (OnDrag) OnDrag(1);
    return o;
  }
  if (FDragArmed) {
    // The button came up without a Release reaching the model, so the drag is called off.
    if (!LeftDown) {
      FDragArmed = false;
    } else {
      int64_t dx = P.X - FDragStart.X, dy = P.Y - FDragStart.Y;
      if (std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) > 8) {
        FDragArmed = false;
        FDragging = true;
        StopTimer();
        TRect r = ItemScreenRect(FDragWin, FDragItem);
        // Measured from where the button went down, not from the present point, so the item stays
        // under the pointer where it was grabbed.
        FDragOffset = {FDragStart.X - r.Left, FDragStart.Y - r.Top};
        FDragPoint = P;
        o.DragStarted = true;
        if (OnDrag) OnDrag(0);
        return o;
      }
    }
  }
  // A repeated move at the same place is ignored; otherwise a resting mouse would take the
  // selection back from the keyboard.
  if (P == FLastMove) return o;
  FLastMove = P;
  size_t win;
  int32_t item;
  // Leaving the menu keeps the current selection.
  if (!HitTest(P, win, item)) {
    if (OnOutsideMove) OnOutsideMove(P);
    return o;
  }
  if (FHot != static_cast<int32_t>(win)) {
    FHot = static_cast<int32_t>(win);
    RecomputeOpacities();
  }
  TMenuWindowModel& w = FWin[win];
  if (item < 0 || !w.L.Items[static_cast<size_t>(item)].Selectable) {
    // A row that cannot be selected leaves the selection alone, but after 450 ms the open submenu
    // closes.
    if (item >= 0 && w.OpenChild >= 0) StartTimer(w.Item(item), win, 450);
    return o;
  }
  // Not scrolled into view, as that would slide the columns away under the pointer.
  Select(win, item, false);
  const TMenuItemInfo& info = w.L.Items[static_cast<size_t>(item)];
  if (info.HasChildren) {
    // Opens after 300 ms. If this item's submenu is already open, the timer is stopped instead,
    // which cancels a close started on a neighbouring item.
    if (w.OpenChild != item || win + 1 >= FWin.size()) StartTimer(w.Item(item), win, 300);
    else StopTimer();
  } else if (win + 1 < FWin.size()) {
    StartTimer(w.Item(item), win, 450);
  }
  return o;
}

TMenuOutcome TQuickMenuModel::Press(TMenuButton B, TPoint P) {
  TMenuOutcome o;
  if (!FRunning) return o;
  size_t win;
  int32_t item;
  if (HitTest(P, win, item)) {
    // A press inside chooses nothing by itself. It is remembered so that a later release outside
    // can close the menu.
    if (B == TMenuButton::Left || B == TMenuButton::Right) FButtonState = static_cast<uint8_t>(B);
    // Only the left button on a selectable item with qmfDraggable prepares a drag; MouseMove
    // starts it after more than 8 pixels.
    FDragArmed = B == TMenuButton::Left && item >= 0 && FWin[win].L.Items[static_cast<size_t>(item)].Selectable &&
                 (FWin[win].L.Items[static_cast<size_t>(item)].Flags & qmfDraggable);
    if (FDragArmed) {
      FDragWin = win;
      FDragItem = item;
      FDragStart = P;
    }
    return o;
  }
  if (OnOutsidePress) OnOutsidePress(P);
  // The listener may have closed the menu itself, in which case the press is not reported as
  // closing it.
  if (!FRunning) return o;
  Close();
  o.Closed = o.ClosedByOutsidePress = true;
  return o;
}

TMenuOutcome TQuickMenuModel::Release(TMenuButton B, TPoint P, bool Double) {
  TMenuOutcome o;
  if (!FRunning) return o;
  // The release's own position counts as a move: coalesced moves may bring no move message
  // between the opening and a release far away.
  if (FIgnoreNextUp) {
    int64_t dx = P.X - FOpenPoint.X, dy = P.Y - FOpenPoint.Y;
    if (std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) > 16) FIgnoreNextUp = false;
  }
  // Skips the release of the button that opened the menu, once. A double-click is never skipped.
  if (FIgnoreNextUp && !Double) {
    FIgnoreNextUp = false;
    return o;
  }
  if (B != TMenuButton::Left && B != TMenuButton::Right) return o;
  size_t win;
  int32_t item;
  FDragArmed = false;
  if (FDragging && B == TMenuButton::Left) {
    FDragging = false;
    // Set before the callbacks, so that a click handler can read where the item was dropped.
    FDragPoint = P;
    o.DragEnded = true;
    if (OnDrag) OnDrag(2);
    // Dropped outside: the item is chosen there; inside it goes back to its place.
    if (!HitTest(P, win, item)) {
      TMenuOutcome a = ActivateItem(FDragWin, FDragItem, afDragOut);
      a.DragEnded = true;
      return a;
    }
    return o;
  }
  if (HitTest(P, win, item)) {
    // Releasing on an item with qmfNoClick, or with the right button when only the left one
    // counts, leaves the menu open and unchanged.
    if (item >= 0 && !(FWin[win].L.Items[static_cast<size_t>(item)].Flags & qmfNoClick) &&
        !(B == TMenuButton::Right && LeftButtonOnly))
      o = ActivateItem(win, item, (B == TMenuButton::Left ? afLeftUp : afRightUp) | (Double ? afDoubleClick : 0));
    return o;
  }
  // A release outside closes the menu only after an earlier press inside it or on a double-click.
  if (FButtonState != 0 || Double) {
    Close();
    o.Closed = true;
  }
  return o;
}

TMenuOutcome TQuickMenuModel::Wheel(int32_t Delta, TPoint P) {
  (void)P;
  TMenuOutcome o;
  if (!FRunning || !(Options & poScrollOnMouseWheel)) return o;
  TMenuWindowModel& w = FWin.back();
  // Fine wheels send less than 120 at a time, so the rest is carried over: two moves of 60 make
  // one step, and 150 makes one step with 30 left.
  w.WheelRest += Delta;
  int32_t steps = w.WheelRest / 120;
  w.WheelRest -= steps * 120;
  if (steps == 0) return o;
  if (w.L.ScrollBar) {
    // Column by column: the next column's left edge (wheel down scrolls right).
    const int32_t inset = w.Prop.M.Border + w.Prop.M.PadLeft;
    // Finds the last column whose left edge has reached the scroll position. The inset is
    // subtracted so that the first column corresponds to ScrollX = 0.
    int32_t n = static_cast<int32_t>(w.L.Columns.size()), cur = 0;
    for (int32_t c = 0; c < n; ++c)
      if (w.L.Columns[static_cast<size_t>(c)].Left - inset <= w.ScrollX) cur = c;
    int32_t to = std::clamp(cur - steps, 0, n - 1);
    w.ScrollX = std::clamp(w.L.Columns[static_cast<size_t>(to)].Left - inset, 0, w.L.ScrollMax);
    return o;
  }
  // Turning the wheel up gives positive steps and moves to earlier items, hence the minus sign.
  int32_t sel = StepSelectable(w.L.Items, w.Selected, -steps);
  if (sel >= 0) Select(FWin.size() - 1, sel);
  return o;
}

TMenuOutcome TQuickMenuModel::Key(uint16_t VKey, char16_t Char) {
  TMenuOutcome o;
  if (!FRunning) return o;
  // Escape during a drag cancels just the drag; the menu stays open.
  if (FDragging && VKey == kVkEscape) {
    FDragging = false;
    o.DragEnded = true;
    if (OnDrag) OnDrag(2);
    return o;
  }
  if (VKey == kVkF1) {
    if (OnHelp) OnHelp();
    return o;
  }
  // Keys go to the deepest window, wherever the pointer is.
  size_t wi = FWin.size() - 1;
  TMenuWindowModel& w = FWin[wi];
  int32_t sel = w.Selected;
  auto go = [&](int32_t i) {
    if (i >= 0) Select(wi, i);
  };
  switch (VKey) {
    case kVkReturn:
      if (sel >= 0 && !(w.L.Items[static_cast<size_t>(sel)].Flags & qmfNoClick)) o = ActivateItem(wi, sel, afKey);
      return o;
    case kVkEscape:
    case kVkF3:
      // Closes one level at a time; Closed is reported only when that was the last window.
      CloseWindow(wi);
      o.Closed = !FRunning;
      return o;
    case kVkUp: go(StepSelectable(w.L.Items, sel, -1)); return o;
    case kVkDown: go(StepSelectable(w.L.Items, sel, 1)); return o;
    // A page is eight selectable items and wraps around like a single step.
    case kVkPrior: go(StepSelectable(w.L.Items, sel, -8)); return o;
    case kVkNext: go(StepSelectable(w.L.Items, sel, 8)); return o;
    case kVkHome: go(FirstSelectable(w.L.Items)); return o;
    case kVkEnd: go(LastSelectable(w.L.Items)); return o;
    case kVkLeft: {
      // Left closes a submenu with a single column. With several columns it moves between them
      // first, and when there is no neighbour the key goes to the menu bar.
      if (wi > 0 && w.L.Columns.size() == 1) {
        CloseWindow(wi);
        return o;
      }
      int32_t n = ColumnNeighbour(w.L, sel, -1);
      if (n >= 0) {
        go(n);
      } else {
        o.ToMenuBar = true;
        if (OnMenuBarKey) OnMenuBarKey(-1);
      }
      return o;
    }
    case kVkRight: {
      if (sel >= 0 && w.L.Items[static_cast<size_t>(sel)].HasChildren && w.L.Items[static_cast<size_t>(sel)].Selectable) {
        OpenSubmenu(wi, sel);
        // The submenu may have opened with a default item selected, which is kept; otherwise its
        // first selectable item is taken. The size check covers a submenu that did not open.
        if (FWin.size() > wi + 1 && FWin.back().Selected < 0) Select(FWin.size() - 1, FirstSelectable(FWin.back().L.Items));
        return o;
      }
      int32_t n = ColumnNeighbour(w.L, sel, 1);
      if (n >= 0) {
        go(n);
      } else {
        o.ToMenuBar = true;
        if (OnMenuBarKey) OnMenuBarKey(1);
      }
      return o;
    }
    case kVkMenu:
      Close();
      o.Closed = true;
      return o;
    default: break;
  }
  char16_t ch = Char;
  // Without a translated character, letter and digit key codes serve as the character, since they
  // match their ASCII codes.
  if (!ch && ((VKey >= '0' && VKey <= '9') || (VKey >= 'A' && VKey <= 'Z'))) ch = static_cast<char16_t>(VKey);
  if (!ch && VKey >= kVkNumpad0 && VKey <= kVkNumpad0 + 9) ch = static_cast<char16_t>('0' + VKey - kVkNumpad0);
  if (!ch) return o;
  if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
  const int32_t n = static_cast<int32_t>(w.L.Items.size());
  // The first pass looks for "&" hotkeys. The second compares first letters, only for captions
  // without a hotkey, and runs only if the first found nothing.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int32_t> hits;
    for (int32_t k = 1; k <= n; ++k) {
      // Starts after the selected item and ends with it: with 4 items and item 1 selected the
      // order is 2, 3, 0, 1. Pressing the same letter again thus goes through all the matches.
      int32_t i = ((sel < 0 ? -1 : sel) + k) % n;
      if (i < 0) i += n;
      const TMenuItemInfo& info = w.L.Items[static_cast<size_t>(i)];
      const TMenuItem* it = w.Item(i);
      if (!info.Visible || !it->Enabled() || (info.Flags & qmfNormalCaption)) continue;
      char16_t hk = GetHotkey(it->Caption());
      bool match;
      if (pass == 0) {
        match = hk == ch;
      } else {
        std::u16string c = StripHotkey(it->Caption());
        char16_t c0 = c.empty() ? 0 : c[0];
        if (c0 >= u'a' && c0 <= u'z') c0 = static_cast<char16_t>(c0 - u'a' + u'A');
        match = hk == 0 && c0 == ch;
      }
      if (match && info.Selectable) hits.push_back(i);
    }
    if (hits.empty()) continue;
    Select(wi, hits[0]);
    // A single match is activated at once; with several, the key only moves the selection.
    if (hits.size() == 1) o = ActivateItem(wi, hits[0], afKey);
    return o;
  }
  return o;
}

// True while another tick would still change how the window looks.
bool TQuickMenuModel::WindowMoving(size_t Win) const {
  if (Win >= FWin.size()) return false;
  const TMenuWindowModel& w = FWin[Win];
  return !w.AnimList.empty() || w.Opening > 0 || w.Opacity.C != w.Opacity.T || w.Opacity.Alpha != w.Opacity.T;
}

void TQuickMenuModel::Tick(int32_t N) {
  for (size_t k = 0; k < FWin.size(); ++k) TickWindow(k, N);
}

bool TQuickMenuModel::TickWindow(size_t Win, int32_t N) {
  if (Win >= FWin.size()) return false;
  N = std::max(N, 1);
  const float i = static_cast<float>(AnimInterval);
  // Factors for one interval that leave 1 percent after 750, 300 and 200 ms.
  const float d750 = std::pow(0.01f, i / 750), d300 = std::pow(0.01f, i / 300), d200 = std::pow(0.01f, i / 200);
  TMenuWindowModel& w = FWin[Win];
  // Taken before the step, so the tick that finishes an animation still returns true and its last
  // state can be drawn.
  const bool moving = WindowMoving(Win);
  const float a = 1.75f * w.Prop.M.Scale;
  // Runs backwards because finished entries are erased along the way.
  for (size_t k = w.AnimList.size(); k-- > 0;) {
    int32_t idx = w.AnimList[k];
    TMenuItemInfo& it = w.L.Items[static_cast<size_t>(idx)];
    it.Bounce *= std::pow(d750, static_cast<float>(N));
    if (it.Bounce < 1.0f / 1024) it.Bounce = 0;
    // The selected item's highlight rises towards a; that of any other item falls to 0, and
    // faster. Snapping near both ends lets the exact comparisons below succeed.
    if (idx == w.Selected && w.Item(idx)->Enabled()) {
      it.Hover = a + (it.Hover - a) * d750;
      if (it.Hover > a - 1.0f / 1024) it.Hover = a;
    } else {
      it.Hover *= d300;
      if (it.Hover < 1.0f / 1024) it.Hover = 0;
    }
    // An item leaves the list once its bounce is over and its highlight has settled, which lets
    // WindowMoving become false.
    if (it.Bounce == 0 && (it.Hover == 0 || it.Hover == a)) w.AnimList.erase(w.AnimList.begin() + static_cast<std::ptrdiff_t>(k));
  }
  if (w.Opening > 0) {
    w.Opening *= std::pow(d200, static_cast<float>(N));
    if (w.Opening < 1.0f / 65536) w.Opening = 0;
  }
  w.Opacity.Tick(FG, N);
  return moving;
}

}  // namespace rz
