/*
 * Computes the caption, collapse, colour, hit-test and sizer rules as functions of their
 * arguments, without a window or stored state. The caption rectangle feeds the outline, the arrow
 * and the hit test, and the collapse amount from PanelCollapseStep drives the strip's width, its
 * cut and the layout of each step. Because nothing is remembered here, the caller keeps the amount
 * and passes the previous one back in.
 */
#include "controls/panel/VectorPanelCaption.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// How far the strip has widened (and its cut straightened) for a collapse amount.
double CollapseSpread(double Amount) { return std::min(1.0, 1.4 * Amount); }

// The weights add up to 65536, so the result is the 0 to 255 luminance times 65536. Callers divide
// that factor out again.
int64_t Luminance(uint32_t Pixel) {
  const int64_t r = (Pixel >> 16) & 0xFF, g = (Pixel >> 8) & 0xFF, b = Pixel & 0xFF;
  return 19595 * r + 38470 * g + 7471 * b;
}

}  // namespace

TRect PanelCaptionRect(const TPanelCaptionInput& In) {
  if (In.CaptionHeight < 1 && !In.HasText && !In.Collapsible) return TRect{};
  const int32_t t = In.ThinLineWidth;
  const int64_t h = int64_t{In.CaptionHeight < 1 ? In.FontItemHeight : In.CaptionHeight} + 2 * int64_t{t};
  const int64_t full = int64_t{In.Width} + 2 * int64_t{t};
  int64_t w = full;
  if (!In.FullCaption) {
    w = int64_t{In.TextWidth} + In.TextLeft + RoundEven64(0.65 * static_cast<double>(h));
    if (full > w) w += RoundEven64(CollapseSpread(In.CollapseAmount) * static_cast<double>(full - w));
  }
  // Half the int32 range leaves room for later sums and differences of the edges, such as a width,
  // without overflow.
  auto clip = [](int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN / 2, INT32_MAX / 2)); };
  return TRect{-t, -t, clip(w - t), clip(h - t)};
}

std::u16string PanelCaptionText(const std::u16string& Text, double Amount) {
  // The negated test also returns the text unchanged for a NaN amount, which therefore never
  // reaches the rounding.
  if (Text.empty() || !(Amount > 0)) return Text;
  return Text + std::u16string(static_cast<size_t>(std::clamp(RoundEven(Amount * 3), 0, 3)), u'.');
}

std::vector<TPanelPathCmd> PanelCaptionPath(const TRect& Caption, double T, bool Solid, bool Full,
                                            double CollapseAmount) {
  const double L = Caption.Left + T, Tp = Caption.Top + T, R = Caption.Right - T, B = Caption.Bottom - T;
  std::vector<TPanelPathCmd> p;
  auto add = [&](TPanelPathCmd::TKind K, std::initializer_list<double> V) {
    TPanelPathCmd c;
    c.Kind = K;
    std::copy(V.begin(), V.end(), c.P);
    p.push_back(c);
  };
  const double s = Solid ? 0 : 5 * T;
  add(TPanelPathCmd::Move, {L - s, Tp - s});
  add(TPanelPathCmd::Line, {R, Tp});
  if (Full) {
    add(TPanelPathCmd::Line, {R, B});
  } else {
    const double H = B - Tp;
    // The cut slants from the top right to a corner l to the left at the bottom, and m is the
    // share of it that is rounded off. For H = 20 the line ends at R - 7.5, Tp + 15 and the curve
    // at R - 15, B. Both shrink to 0 as the panel collapses, which leaves a square corner from an
    // amount of about 0.71.
    double l = H / 2, m = 0.25;
    if (CollapseAmount > 0) {
      const double r = 1 - CollapseSpread(CollapseAmount);
      l *= r;
      m *= r;
    }
    add(TPanelPathCmd::Line, {R - l * (1 - m), Tp + H * (1 - m)});
    add(TPanelPathCmd::Curve, {R - l, B, R - l, B, R - l - H * m, B});
  }
  add(TPanelPathCmd::Line, {L, B});
  add(TPanelPathCmd::Close, {});
  return p;
}

TPanelArrow PanelCollapseArrow(int32_t Width, const TRect& Caption, float ThinLineWidthF, double CollapseAmount,
                               uint32_t FontColor) {
  // The caption's middle height also serves as the distance from the right edge, so the arrow sits
  // in a square corner. From amount 0 to 1 it makes half a turn and its opacity rises from 80 to
  // 255.
  const int32_t d = (Caption.Top + Caption.Bottom) / 2;
  TPanelArrow a;
  a.X = static_cast<float>(Width - d);
  a.Y = static_cast<float>(d);
  a.Size = 0.9f * static_cast<float>(d);
  a.LineWidth = ThinLineWidthF * static_cast<float>(4.0 / 3.0 + CollapseAmount / 3);
  a.Angle = static_cast<float>((CollapseAmount + 0.5) * 3.14159265358979323846);
  const uint32_t op = static_cast<uint32_t>(std::clamp(80 + RoundEven(CollapseAmount * 175), 0, 255));
  a.Color = (FontColor & 0xFFFFFFu) | (op << 24);
  return a;
}

double PanelCollapseStep(double Amount, bool Collapsing, double ElapsedMs, bool& Done) {
  // The remaining distance shrinks to 1% in each 300 or 200 ms, and since such factors multiply,
  // the tick rate does not change the course. Collapsing from 0 for 150 ms gives 0.9. The snap
  // near the end is needed because the decay alone never arrives.
  const double d = std::pow(0.01, std::max(0.0, ElapsedMs) / (Collapsing ? 300.0 : 200.0));
  Done = false;
  if (Collapsing) {
    Amount = (Amount - 1) * d + 1;
    if (Amount >= 4095.0 / 4096.0) {
      Done = true;
      return 1;
    }
  } else {
    Amount *= d;
    if (Amount <= 1.0 / 4096.0) {
      Done = true;
      return 0;
    }
  }
  return Amount;
}

TPanelCollapse PanelCollapseLayout(const TPanelCollapseInput& In) {
  const double t = In.ThinLineWidth;
  const int32_t a = RoundEven((In.ExpandedHeight + t - In.CaptionBottomBefore) * In.Amount);
  const double slide = In.CaptionBottomAfter - t;
  const int32_t b = In.NoMoveChildren ? 0 : RoundEven(In.Amount * slide);
  TPanelCollapse r;
  // Without a caption there is nothing to keep: the panel folds to no height, never below.
  r.Height = std::max(0, In.ExpandedHeight - a);
  r.PaddingBottom = r.Height - In.ExpandedHeight - b;
  // The step is the difference of two rounded offsets from the start of the run, so rounding
  // errors do not build up while the slide stays the same.
  r.ChildrenDY = In.NoMoveChildren ? 0 : b - RoundEven(In.Previous * slide);
  return r;
}

TPanelColors PanelColors(const TPanelColorsInput& In) {
  const uint32_t parent = In.Parent | 0xFF000000u;
  uint32_t back = In.Color, grad = In.GradColor;
  if (In.Fade != 0) {
    // The fade is squared, so it starts gently: 0.5 gives a weight of 64 out of 256.
    const int32_t f = RoundEven(In.Fade * In.Fade * 256);
    back = MixColor(parent, back, f);
    grad = MixColor(parent, grad, f);
  }
  back |= 0xFF000000u;
  grad |= 0xFF000000u;
  TPanelColors c;
  // The shade is taken before the background is made translucent below. It scales with luminance:
  // 128 with a darkening of -64 gives -32.
  c.Caption = (In.Options & sbCaptionParentCol)
                  ? parent
                  : Shade(back, static_cast<int32_t>(MulDiv64(Luminance(back), In.CaptionDarken, int64_t{1} << 24)));
  const int32_t A = In.ParentAlpha;
  if ((In.Options & (sbParentAlpha | sbParentAlphaAlt)) && A < 256) {
    const int32_t a = std::max(0, A);
    int32_t o = a;
    if (!(In.Options & sbParentAlpha)) {
      const double own = std::clamp(In.Alpha, 0, 256) / 256.0;
      // The alternative mode adds the panel's own alpha to what the parent leaves open: a = 128
      // and Alpha = 128 give 192 without a fade. A full fade returns it to the parent's value, and
      // sbParentAlpha wins if both options are set.
      o = a + RoundEven((256 - a) * own * (1 - In.Fade));
    }
    back = ScaleColorAlpha(back, static_cast<uint32_t>(o));
    grad = ScaleColorAlpha(grad, static_cast<uint32_t>(o));
    if (In.Options & sbCaptionParentCol) c.Caption = ScaleColorAlpha(c.Caption, static_cast<uint32_t>(a));
  }
  c.Back = back;
  c.GradBack = grad;
  return c;
}

TPanelHit PanelHitTest(const TPanelHitInput& In, int32_t X, int32_t Y) {
  const int32_t capBottom = In.Caption.Bottom;
  if ((In.Options & sbCollapsible) && !RectIsEmpty(In.Caption) && Y < capBottom - In.LineWidth && Y >= 0) {
    // The arrow's zone is about as wide as the caption is high: width 200 and bottom 19 give X
    // from 182 to 199. The caption is tested before the sizer, so it wins where the two overlap on
    // a folded panel.
    if (X > In.Width - capBottom && X < In.Width) return TPanelHit::Toggle;
    if (In.Collapsed && !(In.Options & sbCollapseArrowOnly) && X >= 0 && X < In.Caption.Right)
      return TPanelHit::Toggle;
  }
  if ((In.Options & sbFormSizer) && X >= In.Width - In.SizerReach && Y >= In.Height - In.SizerReach && X < In.Width &&
      Y < In.Height)
    return TPanelHit::Sizer;
  return TPanelHit::None;
}

std::vector<TRect> PanelSizerDots(int32_t Width, int32_t Height, int32_t Unit) {
  std::vector<TRect> dots;
  if (Unit < 1) Unit = 1;
  const int32_t step = 4 * Unit, side = 2 * Unit, margin = 2 * Unit;
  // Rows of 1, 2 and 3 dots from the top, right-aligned: a triangle whose long side is the
  // diagonal.
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t col = 0; col <= row; ++col) {
      // At 100 by 100 with Unit 1, the bottom row's first dot covers 96 to 98 both ways, and the
      // single dot of the top row ends at 98, 90.
      const int32_t right = Width - margin - col * step, bottom = Height - margin - (2 - row) * step;
      dots.push_back(TRect{right - side, bottom - side, right, bottom});
    }
  return dots;
}

uint32_t PanelSizerColor(uint32_t Back) {
  // Luminance 128 is the dividing line, and either result is made fully opaque.
  return (Luminance(Back) >> 16) >= 128 ? Shade(Back, -96) | 0xFF000000u : Shade(Back, 96) | 0xFF000000u;
}

}  // namespace rz
