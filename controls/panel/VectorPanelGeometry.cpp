/*
 * Computes a scrolling panel's layout and animation values from arguments alone, keeping no state
 * between calls. The bars are laid out first, and the viewport is then cut from the same input and
 * that result, so both must describe the same moment. The other functions stand on their own.
 */
#include "controls/panel/VectorPanelGeometry.h"

#include <algorithm>
#include <cmath>

#include "classlib/Controls.h"

namespace rz {

TPanelBarAction PanelBarAction(int32_t NewMax, bool BarExists) {
  if (NewMax < 0) return BarExists ? TPanelBarAction::Free : TPanelBarAction::None;
  return BarExists ? TPanelBarAction::Update : TPanelBarAction::Create;
}

TPanelBars LayoutPanelBars(const TPanelBarsInput& In) {
  TRect r{0, 0, In.Width, In.Height};
  if (In.CoverFrame) RectInflate(r, In.LineWidth);
  const int32_t capBottom = In.CaptionBottom;
  TPanelBars b;
  // At least 4 thick, but never more than the height below the caption.
  const int32_t th = std::max(0, std::min(std::max(4, In.HScrollerSize), In.Height - capBottom));
  auto placeH = [&](int32_t right, int32_t left) {
    b.H.Bounds = In.Reversed ? TRect{left, capBottom, right, capBottom + th} : TRect{left, r.Bottom - th, right, r.Bottom};
    b.H.Limit = In.HMax - right;
  };
  placeH(r.Right, r.Left);
  const bool hRoom = In.HasH && b.H.Limit > 0 && In.HScrollerSize > 0;
  const int32_t tv = std::max(4, In.VScrollerSize);
  const int32_t vTop = In.Reversed && hRoom ? b.H.Bounds.Bottom : (capBottom > 0 ? capBottom : r.Top);
  const int32_t vBottom = !In.Reversed && hRoom ? b.H.Bounds.Top : r.Bottom;
  b.V.Bounds = In.Reversed ? TRect{r.Left, vTop, r.Left + tv, vBottom} : TRect{r.Right - tv, vTop, r.Right, vBottom};
  b.V.Limit = In.VMax - vBottom;
  // A vertical bar with room to move narrows the horizontal one and its view.
  if (In.HasV && b.V.Limit > 0) {
    // Placing the bar again also renews its range: with width 200, HMax 210 and a 17 wide vertical
    // bar, the limit grows from 10 to 210 - 183 = 27.
    if (In.Reversed) placeH(r.Right, b.V.Bounds.Right);
    else placeH(b.V.Bounds.Left, r.Left);
  }
  auto finish = [](TPanelBar& bar, bool has, int32_t size, int32_t length) {
    bar.Limit = std::max(0, bar.Limit);
    // A bar must be longer than one and a half times its thickness: at size 17 a length of 26
    // shows (52 > 51), 25 does not.
    bar.Visible = has && bar.Limit > 0 && size > 0 && length * 2 > size * 3;
  };
  finish(b.H, In.HasH, In.HScrollerSize, b.H.Bounds.Width());
  finish(b.V, In.HasV, In.VScrollerSize, b.V.Bounds.Height());
  return b;
}

TRect PanelViewportRect(const TPanelBarsInput& In, const TPanelBars& Bars, bool Floating) {
  TRect v{0, In.CaptionBottom, In.Width, In.Height};
  if (Floating) return v;
  if (Bars.H.Visible) {
    if (In.Reversed) v.Top = std::max(v.Top, Bars.H.Bounds.Bottom);
    else v.Bottom = std::min(v.Bottom, Bars.H.Bounds.Top);
  }
  if (Bars.V.Visible) {
    if (In.Reversed) v.Left = std::max(v.Left, Bars.V.Bounds.Right);
    else v.Right = std::min(v.Right, Bars.V.Bounds.Left);
  }
  return v;
}

// With a view of 0 to 100 and Pos 50, the span 20 to 40 gives 20, 170 to 190 gives 90, and the
// oversized 160 to 300 gives 160.
int32_t PanelScrollTarget(int32_t Near, int32_t Far, int32_t ViewNear, int32_t ViewFar, int32_t Pos) {
  const int64_t p = Pos;
  if (int64_t{Near} < int64_t{ViewNear} + p) return Near - ViewNear;
  // The far edge lands on the view's far edge, unless that hides the near edge.
  if (int64_t{Far} > int64_t{ViewFar} + p)
    return static_cast<int32_t>(std::min(int64_t{Far} - ViewFar, int64_t{Near} - ViewNear));
  return Pos;
}

int PanelWheelTarget(int32_t HMax, int32_t VMax, bool HasH, double HBarMax, bool HasV, double VBarMax,
                     bool Horizontal, bool Alt) {
  if (HMax < 0 && VMax < 0) return 0;
  if (HasV && VBarMax > 0 && !Horizontal && !Alt) return 1;
  // Also reached by a plain vertical turn when the vertical bar is absent or has no range.
  if (HasH && HBarMax > 0) return 2;
  return 3;
}

int32_t PanelPanCursor(bool CanH, bool CanV) {
  if (CanH && CanV) return crSizeAll;
  return CanH ? crSizeWE : crSizeNS;
}

int32_t PanelFrameLines(int BorderStyle) {
  if (BorderStyle <= 2) return 0;   // bsNone, bsUnknown, bsRaised
  if (BorderStyle <= 12) return 1;  // bsRounded .. bsRoomSingle
  return 2;                         // bsDouble .. bsOpaqueDoubleAlt
}

int32_t PanelGlowMargin(int BorderStyle, bool FocusGlow, int32_t ThinLineWidth, int32_t ScaleI2) {
  int32_t g = PanelFrameLines(BorderStyle) * ThinLineWidth;
  if (FocusGlow) g = std::max(g, ThinLineWidth + ScaleI2);
  return g;
}

double PanelFocusStep(double Amount, bool Focused, double ElapsedMs, bool& Done) {
  // One hundredth of the distance remains after 300 ms and a tenth after 150 ms, so a focused
  // panel goes from 0 to 0.9 in 150 ms.
  const double d = std::pow(0.01, std::max(0.0, ElapsedMs) / 300.0);
  Done = false;
  if (Focused) {
    Amount = (Amount - 1) * d + 1;
    // The decay only approaches its end, so the last 1/256 is skipped to let the animation finish.
    if (Amount >= 255.0 / 256.0) {
      Done = true;
      return 1;
    }
  } else {
    Amount *= d;
    if (Amount <= 1.0 / 256.0) {
      Done = true;
      return 0;
    }
  }
  return Amount;
}

}  // namespace rz
