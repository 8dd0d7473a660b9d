// The vector panel's caption strip, collapsing, background colours and form sizer as rules
// that need no window: the caption rectangle and its path, the collapse animation and what
// each of its steps does to the height and the children, the derived colours (parent alpha,
// gradient, caption shade), where a press toggles or sizes, and the sizer grip's dots. The
// panel control (CommonQuickControls2) applies them; tests check them natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/panel/VectorPanelGeometry.h"
#include "platform/Geometry.h"

namespace rz {

struct TPanelCaptionInput {
  int32_t Width = 0;
  int32_t CaptionHeight = 0;   // below 1: the font's item height
  int32_t FontItemHeight = 0;  // the font's ItemHeight(1.3)
  int32_t TextWidth = 0;
  bool HasText = false;
  int32_t TextLeft = 3;
  int32_t ThinLineWidth = 1;
  bool Collapsible = false, FullCaption = false;
  double CollapseAmount = 0;
};
// The caption strip (UpdateCaption): empty (all 0) without a height, a text or an arrow; it
// starts one thin line out at the top-left and widens towards the full width as it collapses.
TRect PanelCaptionRect(const TPanelCaptionInput& In);

// The caption's text: followed by round(Amount × 3) full stops while collapsing or collapsed.
std::u16string PanelCaptionText(const std::u16string& Text, double Amount);

// One command of the caption's outline (renderer coordinates).
struct TPanelPathCmd {
  enum TKind { Move, Line, Curve, Close } Kind = Move;
  double P[6] = {0, 0, 0, 0, 0, 0};
};
// The caption strip's shape: a strip with a rounded cut at its right end (a plain rectangle
// with sbFullCaption, and straightening out as the panel collapses). Solid: the shape starts
// flush at the top-left instead of 5 line widths out.
std::vector<TPanelPathCmd> PanelCaptionPath(const TRect& Caption, double ThinLineWidthF, bool Solid, bool Full,
                                            double CollapseAmount);

// The collapse arrow: a stroked chevron at the control's right edge.
struct TPanelArrow {
  float X = 0, Y = 0, Size = 0, LineWidth = 0, Angle = 0;
  uint32_t Color = 0;  // pixel value, the opacity in its alpha
};
TPanelArrow PanelCollapseArrow(int32_t Width, const TRect& Caption, float ThinLineWidthF, double CollapseAmount,
                               uint32_t FontColor);

// One tick of the collapse animation: towards 1 (collapsing) in 300 ms, towards 0 in 200 ms,
// by AnimDecay; Done (and exactly 1 or 0) within 1/4096 of the end.
double PanelCollapseStep(double Amount, bool Collapsing, double ElapsedMs, bool& Done);

struct TPanelCollapseInput {
  int32_t ExpandedHeight = 0;
  int32_t ThinLineWidth = 1;
  int32_t CaptionBottomBefore = 0;  // before the caption is updated for the new amount
  int32_t CaptionBottomAfter = 0;
  double Amount = 0, Previous = 0;
  bool NoMoveChildren = false;
};
struct TPanelCollapse {
  int32_t Height = 0;
  int32_t PaddingBottom = 0;  // with sbAutoPadding
  int32_t ChildrenDY = 0;     // how far the children move this step
};
// ApplyCollapse's arithmetic: the height shrinks to the caption as the amount reaches 1, and
// the children slide by the caption's height over the run.
TPanelCollapse PanelCollapseLayout(const TPanelCollapseInput& In);

struct TPanelColorsInput {
  uint32_t Parent = 0xFF000000u;  // the parent's background, a pixel value
  int32_t ParentAlpha = 256;      // the parent vector form's opacity
  uint32_t Color = 0xFF000000u;   // pixel values
  uint32_t GradColor = 0xFF000000u;
  double Fade = 0;  // the disabled fade, 0..1
  int32_t CaptionDarken = -23;
  int32_t Alpha = 256;
  TQuickScrollBoxOptions Options = 0;
};
// The derived colours (pixel values, premultiplied).
struct TPanelColors {
  uint32_t Back = 0, GradBack = 0, Caption = 0;
};
TPanelColors PanelColors(const TPanelColorsInput& In);

// What a press or the pointer at (X, Y) of the panel is over.
enum class TPanelHit { None, Toggle, Sizer };
struct TPanelHitInput {
  int32_t Width = 0, Height = 0;
  TRect Caption{};
  int32_t LineWidth = 1;
  int32_t SizerReach = 16;  // TrueScaleI(16)
  TQuickScrollBoxOptions Options = 0;
  bool Collapsed = false;
};
TPanelHit PanelHitTest(const TPanelHitInput& In, int32_t X, int32_t Y);

// The sizer grip: squares in a triangle in the bottom-right corner, Unit pixels per step.
std::vector<TRect> PanelSizerDots(int32_t Width, int32_t Height, int32_t Unit);
// Dots that stand out from the background: darker on light colours, lighter on dark ones.
uint32_t PanelSizerColor(uint32_t Back);

}  // namespace rz
