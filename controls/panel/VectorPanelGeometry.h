// The vector panel's rules that need no window: where its scroll bars go and how far they
// move, the viewport and content rectangles, scrolling a rectangle into view, where the wheel
// goes, the pan cursor, the frame's glow margin and the focus animation. The panel control
// (CommonQuickControls2) applies them to its scroll bars; tests check them natively.
#pragma once

#include <cstdint>

#include "platform/Geometry.h"

namespace rz {

// TQuickScrollBoxOptions, bit 0 first.
using TQuickScrollBoxOptions = uint32_t;
constexpr TQuickScrollBoxOptions sbScrollChildren = 1u << 0;
constexpr TQuickScrollBoxOptions sbInvalidate = 1u << 1;
constexpr TQuickScrollBoxOptions sbPan = 1u << 2;
constexpr TQuickScrollBoxOptions sbAutoHMax = 1u << 3;
constexpr TQuickScrollBoxOptions sbAutoVMax = 1u << 4;
constexpr TQuickScrollBoxOptions sbPages = 1u << 5;
constexpr TQuickScrollBoxOptions sbEndless = 1u << 6;
constexpr TQuickScrollBoxOptions sbElastic = 1u << 7;
constexpr TQuickScrollBoxOptions sbInertia = 1u << 8;
constexpr TQuickScrollBoxOptions sbCollapsible = 1u << 9;
constexpr TQuickScrollBoxOptions sbCollapseArrowOnly = 1u << 10;
constexpr TQuickScrollBoxOptions sbCollapseNoMoveChildren = 1u << 11;
constexpr TQuickScrollBoxOptions sbCollapseNoHideChildren = 1u << 12;
constexpr TQuickScrollBoxOptions sbFullCaption = 1u << 13;
constexpr TQuickScrollBoxOptions sbAutoPadding = 1u << 14;
constexpr TQuickScrollBoxOptions sbFormSizer = 1u << 15;
constexpr TQuickScrollBoxOptions sbCaptionParentCol = 1u << 16;
constexpr TQuickScrollBoxOptions sbParentAlpha = 1u << 17;
constexpr TQuickScrollBoxOptions sbParentAlphaAlt = 1u << 18;
constexpr TQuickScrollBoxOptions sbSolidBorder = 1u << 19;
constexpr TQuickScrollBoxOptions sbForwardKeys = 1u << 20;
constexpr TQuickScrollBoxOptions sbReversedPosition = 1u << 21;

// What setting HMax or VMax does to its bar: a negative value frees it, a value of 0 or more
// updates an existing bar's range or makes one. One of the three, never a sequence of them.
enum class TPanelBarAction { None, Free, Update, Create };
TPanelBarAction PanelBarAction(int32_t NewMax, bool BarExists);

struct TPanelBarsInput {
  int32_t Width = 0, Height = 0;
  int32_t CaptionBottom = 0;  // 0 without a caption
  bool CoverFrame = false;    // a frame and an opaque bar style: the bars cover the frame line
  int32_t LineWidth = 1;
  int32_t HScrollerSize = 17, VScrollerSize = 17;
  bool HasH = false, HasV = false;
  int32_t HMax = -1, VMax = -1;
  bool Reversed = false;
};
struct TPanelBar {
  TRect Bounds;
  int32_t Limit = 0;  // the bar's range is 0 .. Limit
  bool Visible = false;
};
struct TPanelBars {
  TPanelBar H, V;
};
// The bars' places, ranges and visibility (AdjustScrollers).
TPanelBars LayoutPanelBars(const TPanelBarsInput& In);

// The control's rectangle below the caption; without Floating (an opaque scroller style) less
// the visible bars' strips. The content rectangle always removes them.
TRect PanelViewportRect(const TPanelBarsInput& In, const TPanelBars& Bars, bool Floating);

// One axis of ScrollRectIntoView: the position that brings [Near, Far) into [ViewNear,
// ViewFar) scrolled by Pos, the near edge winning when it is larger than the view; Pos when
// it is in view already.
int32_t PanelScrollTarget(int32_t Near, int32_t Far, int32_t ViewNear, int32_t ViewFar, int32_t Pos);

// Which bar takes a wheel turn: 0 none (not handled), 1 the vertical, 2 the horizontal, 3
// handled by no bar.
int PanelWheelTarget(int32_t HMax, int32_t VMax, bool HasH, double HBarMax, bool HasV, double VBarMax,
                     bool Horizontal, bool Alt);
// The cursor of a middle-button pan (crSizeWE, crSizeNS, crSizeAll as the class library's
// numbers).
int32_t PanelPanCursor(bool CanH, bool CanV);

// Frame lines of a quick border style (0, 1 or 2), times ThinLineWidth gives the glow margin;
// with the focus glow at least ThinLineWidth + ScaleI(2).
int32_t PanelFrameLines(int BorderStyle);
int32_t PanelGlowMargin(int BorderStyle, bool FocusGlow, int32_t ThinLineWidth, int32_t ScaleI2);

// One tick of the focus glow: towards 1 while focused, 0 otherwise, by AnimDecay(300); Done
// when it reached its end (then it is exactly 0 or 1).
double PanelFocusStep(double Amount, bool Focused, double ElapsedMs, bool& Done);

}  // namespace rz
