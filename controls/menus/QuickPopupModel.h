// The toolkit popup menu without windows: item kinds and flags, the look's metrics and colour
// schemes, the column layout of one menu window, placement, keyboard and mouse handling over a
// stack of open windows, the submenu hover timer on an injected clock, and the per-tick amounts
// (hover, arrow bounce, opening, opacity). The window layer (QuickPopup_win32.cpp) feeds it
// real messages and paints what it holds; the tests drive it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Graphics.h"
#include "classlib/Menus.h"
#include "platform/Geometry.h"

namespace rz {

// --- items

using TQuickMenuItemFlags = uint16_t;
constexpr TQuickMenuItemFlags qmfNormalCaption = 1u << 0, qmfStartEllipsis = 1u << 1,
                              qmfEndEllipsis = 1u << 2, qmfClickIfInvisible = 1u << 3,
                              qmfNoAnim = 1u << 4, qmfHideIfChild = 1u << 5, qmfDraggable = 1u << 6,
                              qmfNoClick = 1u << 7, qmfNoClose = 1u << 8;

// The state an item that draws itself is given (bits in this order, the first bit 0).
using TOwnerDrawState = uint16_t;
constexpr TOwnerDrawState odSelected = 1u << 0, odGrayed = 1u << 1, odDisabled = 1u << 2,
                          odChecked = 1u << 3, odFocused = 1u << 4, odDefault = 1u << 5;
using TMenuDrawItemEvent = TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    TMethodEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State)>;

class TQuickMenuItem : public TMenuItem {
  RZ_DECLARE_CLASS(TQuickMenuItem)
 public:
  explicit TQuickMenuItem(TComponent* AOwner) : TMenuItem(AOwner) {}
  TQuickMenuItemFlags Flags() const { return FFlags; }
  void SetFlags(TQuickMenuItemFlags V) { FFlags = V; Changed(); }
  // The item is drawn by the toolkit: it has no platform menu handle.
  bool HasHandle() const { return false; }
  // A checked radio item ignores clicks.
  void Click() override;
  // With either set, the item paints its own rectangle (in window coordinates, scrolled) on
  // the window's canvas instead of the toolkit; the advanced one wins when both are set.
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuDrawItemEvent OnDrawItem;
  bool DrawsItself() const { return static_cast<bool>(OnAdvancedDrawItem) || static_cast<bool>(OnDrawItem); }

 private:
  TQuickMenuItemFlags FFlags = 0;
};

// Flags of any item (0 for a plain platform item).
TQuickMenuItemFlags MenuItemFlags(const TMenuItem* Item);

enum class TMenuItemKind : uint8_t { Normal = 0, Line = 1, Labelled = 2 };
// "-" is a line, "-Text" a labelled separator (label "Text"), unless qmfNormalCaption.
TMenuItemKind MenuItemKind(const std::u16string& Caption, TQuickMenuItemFlags Flags);
std::u16string SeparatorLabel(const std::u16string& Caption);
// Visible (or qmfClickIfInvisible), enabled and no separator of either kind.
bool MenuItemSelectable(const TMenuItem* Item);

// --- options

using TQuickPopupOptions = uint8_t;
constexpr TQuickPopupOptions poHideGutter = 1u << 0, poHideSubArrows = 1u << 1,
                             poMultiAlphaBlend = 1u << 2, poSingleColumn = 1u << 3,
                             poScrollOnMouseWheel = 1u << 4, poClickAnyOutside = 1u << 5,
                             poEatClicks = 1u << 6;
constexpr TQuickPopupOptions poDefaultOptions = poMultiAlphaBlend | poScrollOnMouseWheel;

// ActivateItem flags.
constexpr uint32_t afLeftUp = 0x08, afRightUp = 0x10, afDoubleClick = 0x40, afKey = 0x100,
                   afDragOut = 0x200;  // dropped outside the menu after a drag: no fade

// --- look

struct TQuickMenuColors {
  uint32_t Frame = 0, Background = 0, Text = 0, SelBack = 0, SelText = 0, Disabled = 0,
           SepBack = 0, SepText = 0, Tint = 0;
};

struct TQuickMenuMetrics {
  float Scale = 1;
  // Font heights: items (and default items), labelled separators, shortcuts, glyphs, arrows.
  float ItemFontH = 11, SepFontH = 9, ShortcutFontH = 11, GlyphFontH = 16, ArrowFontH = 9;
  int32_t GlyphWidth = 16, ItemHeight = 17, SepHeight = 14;
  int32_t PadLeft = 2, PadTop = 2, PadRight = 2, PadBottom = 2;
  int32_t Border = 2, ColumnGap = 1, LineThickness = 1, SepMargin = 3, ShortcutGap = 22,
          TextIndent = 3, ArrowColumn = 8, GlyphMargin = 8;
};

// Metrics for a scale; ItemLineH and SepLineH give a font's item height for a line factor of
// 1.25 from its pixel height (the fonts answer it; without them, round(h × 1.25) + 3).
TQuickMenuMetrics MenuMetricsForScale(float Scale, const std::function<int32_t(float)>& ItemLineH = {},
                                      const std::function<int32_t(float)>& SepLineH = {});

struct TQuickMenuProp {
  TQuickMenuMetrics M;
  TQuickMenuColors C;
  uint8_t Opacity = 255;     // 251 with blending, else 255
  uint8_t OpacityStep = 40;  // per parent level
  bool FlipLeft = false;     // submenus continue to the left
  void SetColorScheme(uint32_t Base, uint32_t Accent, int Mode);
  void SetColorSchemeFromButton(uint32_t Base, uint32_t Accent);
  void DimColors(int32_t Weight);
};

// 0 none, 1 layered without composition (old systems), 2 composed.
int MenuBlendingMode(bool MenuTransparency, int FancyAnimations, bool HasCompositorApi,
                     bool CompositionOn);

// --- layout of one window

struct TMenuItemBox {
  int32_t Width = 0, Height = 0;
};

struct TMenuItemInfo {
  TRect R;  // unscrolled window coordinates
  int32_t Column = -1;
  TQuickMenuItemFlags Flags = 0;
  bool Visible = false, Selectable = false, HasChildren = false;
  TMenuItemKind Kind = TMenuItemKind::Normal;
  float Hover = 0, Bounce = 0;
};

struct TMenuColumn {
  int32_t First = 0, Left = 0, Width = 0, Gap = 0;
};

struct TMenuLayoutParams {
  TRect Avail;              // available screen area (already reduced)
  int32_t ScrollBarH = 17;  // height of the scroll bar
  int32_t MinWidth = 0;
  int32_t ColumnWidth = 0;  // poSingleColumn on the top window
  TQuickPopupOptions Options = poDefaultOptions;
  int Level = 0;
};

struct TMenuWindowLayout {
  std::vector<TMenuItemInfo> Items;
  std::vector<TMenuColumn> Columns;
  bool ShowGlyphs = true, ShowArrows = true, ScrollBar = false;
  int32_t Width = 0, Height = 0, TotalWidth = 0, ScrollMax = 0, LineSize = 50;
};

// Measures a visible item (caption, shortcut, glyph); the window layer uses the fonts.
using TMenuMeasure = std::function<TMenuItemBox(const TMenuItem* Item, TMenuItemKind Kind)>;

TMenuWindowLayout LayoutMenuWindow(const TMenuItem* Root, const TQuickMenuProp& Prop,
                                   const TMenuLayoutParams& P, const TMenuMeasure& Measure);

// The scroll offset that shows column C whole, clamped to 0..ScrollMax.
int32_t ScrollToColumn(const TMenuWindowLayout& L, int32_t ScrollX, int32_t Column,
                       int32_t Border);

// The screen area a menu may use: the work area less 1 pixel at the left, top and right and
// 12 at the bottom, less twice the window border (the frame must fit too), and under a menu
// bar less the bar's height (the menu hangs below it).
TRect MenuAvailableArea(const TRect& Work, int32_t Border, int32_t BarHeight);

// Top window bounds: Alignment 3 puts the right edge at X, 4 the bottom edge at Y; H 1 moves
// left by W − 1, H 2 by W / 2; then clamped into Avail.
TRect PlaceTopWindow(int32_t X, int32_t Y, int32_t W, int32_t Ht, int Alignment, int H,
                     const TRect& Avail);
// A submenu beside the parent item (ItemScreen: the item's rectangle on the screen). It
// continues the parent's direction and flips when the placement would cover the item.
// FlipLeft is updated with the side taken.
TRect PlaceSubmenu(const TRect& ItemScreen, int32_t W, int32_t Ht, const TQuickMenuProp& Parent,
                   const TRect& Avail, bool& FlipLeft);

// --- navigation over one window's items

// The next selectable item from From by Delta steps (±1 per step), wrapping; one bounded pass:
// answers From when nothing else is selectable (−1 when nothing is at all).
int32_t StepSelectable(const std::vector<TMenuItemInfo>& Items, int32_t From, int32_t Delta);
int32_t FirstSelectable(const std::vector<TMenuItemInfo>& Items);
int32_t LastSelectable(const std::vector<TMenuItemInfo>& Items);
// The selectable item at about the same height in the column Dir (±1) away; −1 when none.
int32_t ColumnNeighbour(const TMenuWindowLayout& L, int32_t From, int Dir);

// --- opacity and per-tick amounts

struct TMenuOpacity {
  float C = 255;
  uint8_t T = 255, Alpha = 255;
  // Sets a new target. Animated (Fade) it moves on ticks, else it jumps.
  void SetTarget(uint8_t V, bool Fade);
  // n coalesced ticks with factor G per tick: C := T + (C − T) × G^n.
  void Tick(float G, int32_t N);
};

// Shared opacity factor for a change from C to T with the clock interval I.
float MenuOpacityFactor(float C, float T, int32_t IntervalMs);

// Opacities of the windows (top first) for the hot window index: the hot window and deeper
// ones get Base; each parent above gets Step less, at least 40. Without multi-blend all Base.
std::vector<uint8_t> MenuWindowOpacities(size_t Count, int32_t Hot, uint8_t Base, uint8_t Step,
                                         bool Multi);

// --- the open menu

struct TMenuWindowModel {
  const TMenuItem* Root = nullptr;
  int Level = 0;
  TQuickMenuProp Prop;
  TMenuWindowLayout L;
  TRect Bounds;  // screen
  int32_t Selected = -1, OpenChild = -1, ScrollX = 0;
  float Opening = 0;  // O
  std::vector<int32_t> AnimList;
  TMenuOpacity Opacity;
  int32_t WheelRest = 0;
  const TMenuItem* Item(int32_t I) const { return I >= 0 ? Root->Items(I) : nullptr; }
};

enum class TMenuButton : uint8_t { Left = 1, Right = 2, Middle = 3, X = 4 };

// What the last input did, for the window layer.
struct TMenuOutcome {
  bool Closed = false;
  bool ClosedByOutsidePress = false;  // the layer re-posts the press unless it is eaten
  bool ToMenuBar = false;
  const TMenuItem* Activated = nullptr;  // posted as a command
  bool StayedOpen = false;               // a no-close item ran
  bool Blink = false;                    // the chosen item blinks / fades
  bool DragStarted = false;              // a draggable item left its place (take its picture)
  bool DragEnded = false;                // dropped or cancelled
};

// Should a press that closed the menu reach the window under the pointer?
bool ShouldRepostPress(TQuickPopupOptions Options, bool OnPopupComponent);

class TQuickMenuModel {
 public:
  TQuickMenuModel(std::function<int64_t()> Clock, TMenuMeasure Measure);
  ~TQuickMenuModel();
  TQuickMenuModel(const TQuickMenuModel&) = delete;
  TQuickMenuModel& operator=(const TQuickMenuModel&) = delete;

  TQuickPopupOptions Options = poDefaultOptions;
  int32_t ColumnWidth = 0;
  int Alignment = 2;
  int HAlign = 0;
  int FancyAnimations = 3;
  int BlendMode = 0;
  int32_t AnimInterval = 16;
  TRect Avail{0, 0, 1024, 768};
  TQuickMenuProp Shared;
  // A right-button release chooses nothing (the menu's TrackButton is the left button).
  bool LeftButtonOnly = false;
  std::function<void()> OnHelp;  // F1
  // A menu bar's part: Left or Right found no column to go to (Dir −1 or +1); the pointer
  // moved or a button was pressed outside every menu window (the press closes the menu after).
  std::function<void(int Dir)> OnMenuBarKey;
  std::function<void(TPoint P)> OnOutsideMove, OnOutsidePress;
  // A drag of an item: 0 it started, 1 the pointer moved, 2 it was dropped or put back.
  std::function<void(int Phase)> OnDrag;
  // TQuickPopupMenu holds OnCommand, OnOpenWindow, OnCloseWindow, OnWindowClosed and
  // OnSelectItem; OnWindowOpened is free for the window layer.
  std::function<void(const TMenuItem*)> OnCommand;    // a chosen item's click
  std::function<void(size_t)> OnWindowOpened, OnWindowClosed;
  // The menu's own events: a window was made with its copied look and is not laid out yet
  // (a handler may change Window(Index).Prop); a window is about to close.
  std::function<void(size_t)> OnOpenWindow, OnCloseWindow;
  std::function<void(const TMenuItem*)> OnSelectItem;  // nullptr when the menu closes

  // Opens the top window at the screen point. False when nothing is visible.
  bool Open(const TMenuItem* Root, TPoint At, bool RightDown, bool LeftDown);
  void SetMeasure(TMenuMeasure M) { FMeasure = std::move(M); }
  bool Running() const { return FRunning; }
  void Close();  // whole menu
  void CloseWindow(size_t Index);

  const std::vector<TMenuWindowModel>& Windows() const { return FWin; }
  TMenuWindowModel& Window(size_t I) { return FWin.at(I); }
  int32_t Hot() const { return FHot; }
  bool IgnoreNextUp() const { return FIgnoreNextUp; }
  uint8_t ButtonState() const { return FButtonState; }
  const TMenuItem* PendingTimerItem() const { return FTimerItem; }
  float OpacityFactor() const { return FG; }
  // Dragging a qmfDraggable item: a left press on it records the start; a move of more than
  // 8 pixels with the left button held starts the drag; the release outside every window
  // drops it (the item is chosen with afDragOut and the menu closes), inside it puts it back;
  // Escape puts it back too.
  bool Dragging() const { return FDragging; }
  const TMenuItem* DragItem() const { return FDragging ? FWin[FDragWin].Item(FDragItem) : nullptr; }
  size_t DragWindow() const { return FDragWin; }
  int32_t DragItemIndex() const { return FDragging ? FDragItem : -1; }
  TPoint DragOffset() const { return FDragOffset; }  // grab point inside the item
  TPoint DragPoint() const { return FDragPoint; }    // where the pointer is (or was dropped)

  TMenuOutcome Key(uint16_t VKey, char16_t Char = 0);
  TMenuOutcome MouseMove(TPoint P, bool LeftDown = false);
  TMenuOutcome Press(TMenuButton B, TPoint P);
  TMenuOutcome Release(TMenuButton B, TPoint P, bool Double = false);
  TMenuOutcome Wheel(int32_t Delta, TPoint P);
  // Fires the hover timer when due.
  TMenuOutcome CheckTimer();
  TMenuOutcome ActivateItem(size_t Win, int32_t Item, uint32_t Flags);
  // n coalesced animation ticks of every window, or of one (true when it had anything moving,
  // so its picture changed).
  void Tick(int32_t N);
  bool TickWindow(size_t Win, int32_t N);
  // Whether a window has anything left to animate (items, opening, opacity).
  bool WindowMoving(size_t Win) const;
  void Select(size_t Win, int32_t Item, bool Scroll = true);

  // Window and item under a screen point; false outside every window.
  bool HitTest(TPoint P, size_t& Win, int32_t& Item) const;
  TRect ItemScreenRect(size_t Win, int32_t Item) const;

 private:
  bool OpenWindow(const TMenuItem* Root, int Level, TPoint At, int32_t ParentWin, int32_t ParentItem);
  void OpenSubmenu(size_t Win, int32_t Item);
  void RecomputeOpacities();
  void StartTimer(const TMenuItem* Item, size_t Win, int32_t Ms);
  void StopTimer() { FTimerItem = nullptr; FTimerDue = -1; }
  int32_t Deepest() const { return static_cast<int32_t>(FWin.size()) - 1; }

  std::function<int64_t()> FClock;
  TMenuMeasure FMeasure;
  std::vector<TMenuWindowModel> FWin;
  bool FRunning = false, FIgnoreNextUp = false;
  uint8_t FButtonState = 0;
  int32_t FHot = -1;
  TPoint FOpenPoint, FLastMove{INT32_MIN, INT32_MIN};
  const TMenuItem* FTimerItem = nullptr;
  size_t FTimerWin = 0;
  int64_t FTimerDue = -1;
  float FG = 1;
  bool FDragArmed = false, FDragging = false;
  size_t FDragWin = 0;
  int32_t FDragItem = -1;
  TPoint FDragStart, FDragOffset, FDragPoint;
};

// The open toolkit menu (one at a time), or nullptr; the host's navigation keys go there.
TQuickMenuModel* ActiveQuickMenu();

}  // namespace rz
