// The vector panel's caption strip and collapsing, its background colours and painting, and its
// form sizer (the rules are in VectorPanelCaption).
#include <windows.h>
#undef DrawText

#include <algorithm>
#include <cmath>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Messages.h"
#include "controls/forms/WPControl.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "controls/panel/CommonQuickControls2.h"
#include "controls/panel/VectorPanelCaption.h"
#include "graphics/BtnFrames.h"
#include "graphics/Chevrons.h"
#include "graphics/RendererBinding.h"

namespace rz {

namespace {

// Stands for an unset colour: the gradient end then follows the panel's own colour, Paint fills
// flat, and no focus glow is drawn.
constexpr TColor kNoColor = 0x1FFFFFFF;
constexpr TCursor kCaptionToggleCursor = 207;

// Opaque black is negative as a TColor, so it has to be caught before the test that sends negative
// values through ColorToRGB.
uint32_t PixelOf(TColor C) {
  if (C == static_cast<TColor>(0xFF000000u)) return 0xFF000000u;  // no parent: opaque black
  return ColorToPixel(C < 0 ? ColorToRGB(C) : C);
}

// The renderer takes straight colours with red lowest.
uint32_t RendererColor(uint32_t Premultiplied) {
  // Undoes the premultiplication: a channel of 64 under alpha 128 becomes 64 * 255 / 128 = 127.
  // Alpha 0 returns early because the division needs a nonzero alpha, and the cap at 255 keeps a
  // channel larger than its alpha from spilling into the next one.
  const uint32_t a = Premultiplied >> 24;
  if (a == 0) return 0;
  uint32_t c = Premultiplied;
  if (a < 255) {
    c = a << 24;
    for (int i = 0; i < 3; ++i) c |= std::min<uint32_t>(255, ((Premultiplied >> (8 * i)) & 0xFF) * 255 / a) << (8 * i);
  }
  return SwapRB(c);
}

TVectorForm* ParentVectorForm(TControl* C) {
  for (TWinControl* p = C ? C->Parent() : nullptr; p; p = p->Parent())
    if (auto* f = dynamic_cast<TVectorForm*>(p)) return f;
  return nullptr;
}

}  // namespace

// --- colours

void TCustomVectorPanel::ParentBackground(uint32_t& P, int32_t& A) {
  TPoint off{};
  TWinControl* root = Parent() ? FindPaintRoot(Parent(), off) : nullptr;
  if (auto* vf = dynamic_cast<TVectorForm*>(root)) {
    TColor c = 0;
    vf->GetFrameColors(c, A);
    P = PixelOf(c);
    return;
  }
  P = PixelOf(ParentBackColor(this));
  A = 256;
}

void TCustomVectorPanel::UpdateColors() {
  TPanelColorsInput in;
  ParentBackground(in.Parent, in.ParentAlpha);
  in.Color = PixelOf(FColor);
  in.GradColor = FGradColor == kNoColor ? in.Color : PixelOf(FGradColor);
  in.Fade = std::fabs(FDisabledFade);
  in.CaptionDarken = FCaptionDarken;
  in.Alpha = FAlpha;
  in.Options = FScrollOptions;
  const TPanelColors c = PanelColors(in);
  // Only a new back colour notifies the children and repaints. A change to just the gradient end
  // or the caption colour does neither, which is why SetGradColor and SetCaptionDarken invalidate
  // by themselves.
  const bool changed = c.Back != FBackColor;
  FBackColor = c.Back;
  FGradBackColor = c.GradBack;
  FCaptionColor = c.Caption;
  if (changed && !IsDestroying()) {
    NotifyControls(CM_PARENTCOLORCHANGED);
    Invalidate();
  }
}

void TCustomVectorPanel::SetParent(TWinControl* AParent) {
  TExtraQuickCustomControl::SetParent(AParent);
  if (!IsDestroying()) UpdateColors();
}

void TCustomVectorPanel::DisabledFadeTick() {
  TExtraQuickCustomControl::DisabledFadeTick();
  UpdateColors();
}

TColor TCustomVectorPanel::GetBackColor() { return static_cast<TColor>(SwapRB(FBackColor) & 0xFFFFFFu); }

void TCustomVectorPanel::SetGradColor(TColor V) {
  if (V == FGradColor) return;
  FGradColor = V;
  UpdateColors();
  Invalidate();
}

void TCustomVectorPanel::SetCaptionDarken(int32_t V) {
  FCaptionDarken = V;
  UpdateColors();
  Invalidate();
}

void TCustomVectorPanel::SetAlpha(int32_t V) {
  if (V == FAlpha) return;
  // 256 means opaque, and only crossing it touches the transparent flag and the paint list: 256 to
  // 200 does, 200 to 100 merely recolours. The test needs the old FAlpha, so the store comes after
  // it.
  if ((V == 256) != (FAlpha == 256)) {
    SetTransparent(V < 256 && !(FScrollOptions & sbParentAlphaAlt));
    InvalidatePaintList(this);
  }
  FAlpha = V;
  UpdateColors();
  Invalidate();
}

// --- the caption strip

void TCustomVectorPanel::UpdateCaption() { UpdateCaptionRect(false); }

void TCustomVectorPanel::UpdateCaptionRect(bool Force) {
  const TDispMetrics& m = PanelMetrics();
  TPanelCaptionInput in;
  in.Width = FWidth;
  in.CaptionHeight = FCaptionHeight;
  in.HasText = !FText.empty();
  in.TextLeft = FTextLeft;
  in.ThinLineWidth = m.ThinLineWidth;
  in.Collapsible = (FScrollOptions & sbCollapsible) != 0;
  in.FullCaption = (FScrollOptions & sbFullCaption) != 0;
  in.CollapseAmount = FCollapseAmount;
  // The font is measured only for what the rectangle depends on: the item height when no caption
  // height is set, the text width when the caption is not a full one. With no height, no text and
  // no collapsing it is not needed at all.
  const bool needFont = in.CaptionHeight < 1 || (in.HasText && !in.FullCaption);
  if (needFont && (in.CaptionHeight >= 1 || in.HasText || in.Collapsible)) {
    TQuickFont* f = QuickFont();
    if (in.CaptionHeight < 1) in.FontItemHeight = f->ItemHeight(1.3);
    if (in.HasText && !in.FullCaption) {
      int32_t w = 0, h = 0;
      f->TextExtent(FText, w, h);
      in.TextWidth = w;
    }
  }
  const TRect r = PanelCaptionRect(in);
  const TRect old = FCaptionRect;
  FCaptionRect = r;  // stored first: the padding below realigns, which may come back here
  if (FScrollOptions & sbAutoPadding) {
    // Aligned children keep clear of the caption.
    TPadding* p = Padding();
    // An empty strip gives a top padding of 0, so a caption that disappears releases its space.
    // When neither the old nor the new strip exists, the padding stays as it was set.
    const int32_t top = RectIsEmpty(r) ? 0 : r.Bottom;
    if (p->Top() != top && (!RectIsEmpty(r) || !RectIsEmpty(old)))
      p->SetBounds(p->Left(), top, p->Right(), p->Bottom());
  }
  if (!Force && r == old) return;
  // A new bottom edge shifts the space left for the scroll bars, so they are laid out again and
  // the whole panel repaints. Force takes this path even for an unchanged rectangle.
  if (r.Bottom != old.Bottom || Force) {
    AdjustScrollers();
    Invalidate();
  } else if (HandleAllocated()) {
    // Only the strip's width changed: repaint what either strip covered.
    TRect u{std::min(old.Left, r.Left), std::min(old.Top, r.Top), std::max(old.Right, r.Right),
            std::max(old.Bottom, r.Bottom)};
    InvalidateControlRect(this, this, u);
  }
}

void TCustomVectorPanel::SetCaptionHeight(int32_t V) {
  if (V == FCaptionHeight) return;
  FCaptionHeight = V;
  UpdateCaption();
}

void TCustomVectorPanel::SetTextLeft(int32_t V) {
  if (V == FTextLeft) return;
  FTextLeft = V;
  UpdateCaption();
  // The text can shift inside a strip whose rectangle stays the same, and UpdateCaption repaints
  // nothing then.
  Invalidate();
}

// --- collapsing

void TCustomVectorPanel::SetCollapsed(bool V) {
  if (V == FCollapsed) return;
  FCollapsed = V;
  if (V && HandleAllocated()) {
    // The focus leaves a panel that folds away.
    HWND f = GetFocus();
    if (f && (f == HandleValue() || IsChild(HandleValue(), f))) {
      if (TCustomForm* form = GetParentForm(this)) form->FocusControl(nullptr);
      else ::SetFocus(nullptr);
    }
  }
  if (IsLoading()) return;  // Loaded applies it
  // The height is remembered only from the fully expanded state. Reversing halfway through an
  // animation finds a partly folded FHeight, which must not replace it.
  if (FCollapseAmount == 0) FExpandedHeight = FHeight;
  // Once subscribed, CollapseTick does the rest. A panel that is not showing, a FancyAnimations of
  // 1 or less, or a failed subscription leads to the end state in a single step.
  if (!IsNotShowing(this) && FancyAnimations > 1 && AnimSubscribe<&TCustomVectorPanel::CollapseTick>(this, true))
    return;
  AnimUnsubscribe<&TCustomVectorPanel::CollapseTick>(this);
  const double prev = FCollapseAmount;
  FCollapseAmount = V ? 1 : 0;
  ApplyCollapse(prev);
}

void TCustomVectorPanel::CollapseTick() {
  const double prev = FCollapseAmount;
  bool done = false;
  FCollapseAmount = PanelCollapseStep(prev, FCollapsed, AnimElapsed(), done);
  // The amount ends at exactly 0 or 1, because SetCollapsed and CanAutoSize compare it with 0. A
  // missing animation clock ends the fold at once.
  if (done || !AnimClock) {
    FCollapseAmount = FCollapsed ? 1 : 0;
    AnimUnsubscribe<&TCustomVectorPanel::CollapseTick>(this);
  }
  if (FCollapseAmount != prev) ApplyCollapse(prev);
}

bool TCustomVectorPanel::HasOwnChildren(int32_t& Bottom) {
  bool any = false;
  Bottom = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (dynamic_cast<TQuickScrollBoxScroller*>(c) && c->Owner() == this) continue;
    // The first child sets Bottom outright, so a lone child at top -30 with height 10 gives -20
    // and not 0.
    Bottom = any ? std::max(Bottom, c->Top() + c->Height()) : c->Top() + c->Height();
    any = true;
  }
  return any;
}

// Lays the panel out for FCollapseAmount, which the caller has already updated; Previous is the
// amount the present layout was made for. Alignment stays off throughout, so the children do not
// realign to a half-finished mix of padding and height.
void TCustomVectorPanel::ApplyCollapse(double Previous) {
  const TDispMetrics& m = PanelMetrics();
  const int32_t t = m.ThinLineWidth;
  const bool noMove = (FScrollOptions & sbCollapseNoMoveChildren) != 0;
  DisableAlign();
  TDestroyGuard g(this);
  int32_t bottom = 0;
  if (AutoSize() && Align() != alClient && HasOwnChildren(bottom)) {
    // The children's bottom as it is when expanded: without the slide already applied.
    const int32_t slid = noMove || RectIsEmpty(FCaptionRect) ? 0 : RoundEven(Previous * (FCaptionRect.Bottom - t));
    // With a caption bottom of 25, a line width of 1 and Previous 0.5 the slide is 12, so children
    // ending at 212 give an expanded height of 200.
    FExpandedHeight = bottom - slid;
  }
  TPanelCollapseInput in;
  in.ExpandedHeight = FExpandedHeight;
  in.ThinLineWidth = t;
  // Read before UpdateCaption, which replaces FCaptionRect with the strip for the new amount; the
  // layout needs both bottoms.
  in.CaptionBottomBefore = FCaptionRect.Bottom;
  UpdateCaption();
  in.CaptionBottomAfter = FCaptionRect.Bottom;
  in.Amount = FCollapseAmount;
  in.Previous = Previous;
  in.NoMoveChildren = noMove;
  const TPanelCollapse r = PanelCollapseLayout(in);
  if (FScrollOptions & sbAutoPadding) {
    TPadding* p = Padding();
    p->SetBounds(p->Left(), p->Top(), p->Right(), r.PaddingBottom);
  }
  if (r.Height != FHeight) SetBounds(FLeft, FTop, FWidth, r.Height);
  // If the panel was destroyed during the resize, no member may be touched any more, so even
  // EnableAlign is skipped.
  if (!g.Alive()) return;
  if (!noMove && r.ChildrenDY != 0) MoveChildren(0, r.ChildrenDY, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate();
  EnableAlign();
}

bool TCustomVectorPanel::CanAutoSize(int& NewWidth, int& NewHeight) {
  (void)NewWidth;
  int32_t bottom = 0;
  // While the panel folds or is folded, ApplyCollapse decides the height; sizing to the children
  // would push it open again.
  if (!AutoSize() || Align() == alClient || FCollapseAmount != 0 || FCollapsed || !HasOwnChildren(bottom))
    return false;
  NewHeight = bottom;
  return true;
}

void TCustomVectorPanel::Loaded() {
  TExtraQuickCustomControl::Loaded();
  UpdateColors();
  UpdateCaption();
  // SetCollapsed only stored the flag during loading. The loaded height now becomes the expanded
  // one, and the fold is applied in one step from amount 0, without animation.
  if (FCollapsed) {
    FExpandedHeight = FHeight;
    FCollapseAmount = 1;
    ApplyCollapse(0);
  }
}

// --- the caption's and the sizer's mouse

bool TCustomVectorPanel::CaptionMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FHoverCursor) {
    FHoverCursor = false;
    SetCursor(FSavedCursor);
  }
  if (Button != mbLeft || FPanning) return false;
  TPanelHitInput in;
  in.Width = FWidth;
  in.Height = FHeight;
  in.Caption = FCaptionRect;
  in.LineWidth = PanelMetrics().LineWidth;
  in.SizerReach = PanelMetrics().TrueScaleI(16);
  in.Options = FScrollOptions;
  in.Collapsed = FCollapsed;
  // True means the press was used up. The sizer drags the enclosing vector form and not the panel,
  // so without such a form the press counts as unhandled.
  switch (PanelHitTest(in, X, Y)) {
    case TPanelHit::Toggle:
      SetCollapsed(!FCollapsed);
      return true;
    case TPanelHit::Sizer:
      if (TVectorForm* f = ParentVectorForm(this)) {
        BeginFormDrag(f, Shift, X, Y, 8, this);
        return true;
      }
      return false;
    case TPanelHit::None:
      break;
  }
  return false;
}

void TCustomVectorPanel::CaptionMouseMove(int X, int Y) {
  if (FPanning || MouseCapture()) return;
  TPanelHitInput in;
  in.Width = FWidth;
  in.Height = FHeight;
  in.Caption = FCaptionRect;
  in.LineWidth = PanelMetrics().LineWidth;
  in.SizerReach = PanelMetrics().TrueScaleI(16);
  in.Options = FScrollOptions;
  in.Collapsed = FCollapsed;
  const TPanelHit h = PanelHitTest(in, X, Y);
  if (h == TPanelHit::Sizer && !ParentVectorForm(this)) return;
  if (h == TPanelHit::None) {
    if (FHoverCursor) {
      FHoverCursor = false;
      SetCursor(FSavedCursor);
    }
    return;
  }
  // The cursor is saved only on entry. Moving straight from the toggle area to the sizer must not
  // save the hover cursor as the one to restore.
  if (!FHoverCursor) {
    FSavedCursor = Cursor();
    FHoverCursor = true;
  }
  SetCursor(h == TPanelHit::Toggle ? kCaptionToggleCursor : crSizeNWSE);
}

// --- painting

void TCustomVectorPanel::Paint() {
  TQuickControlCanvasEx* c = QCanvas();
  if (!c || !c->DIB) return;
  TDIB& s = *c->DIB;
  const TRect r{0, 0, FWidth, FHeight};
  if (RectIsEmpty(r)) return;
  const int32_t a = (FScrollOptions & sbParentAlphaAlt) ? 256 : FAlpha;
  if (a > 0) {
    if (FGradColor == kNoColor) s.FillRect(r, FBackColor, a);
    else s.GradientFill(r, FBackColor, FGradBackColor, a, 0);
  }
  const TDispMetrics& m = PanelMetrics();
  uint32_t k = 0;
  if (FStyle == psSober || FStyle == psSoberFocus) {
    const double f = FStyle == psSoberFocus ? FFocusAmount : 0;
    const uint32_t parent = PixelOf(ParentBackColor(this));
    // As f goes from 0 to 1, the 50 of the opaque case falls to RoundEven(50 / 3) = 17 while
    // FBorderDarken changes sign, from 30 to -30 for instance. In the other case the two colours
    // swap places and FBorderDarken takes the gentler factor.
    if (FBorderStyle != 0)
      k = FBorderStyle == 7 /* bsOpaqueSingle */
              ? ContrastColor(parent, FBackColor, RoundEven(50 * (1 - 2 * f / 3)),
                              RoundEven(FBorderDarken * (1 - 2 * f)))
              : ContrastColor(FBackColor, parent, RoundEven(FBorderDarken * (1 - 2 * f / 3)),
                              RoundEven(50 * (1 - 2 * f)));
    const TRect below{0, FCaptionRect.Bottom, FWidth, FHeight};
    // A repaint confined to the caption strip skips the frame. The frame lies outside the
    // control's own rectangle, hence the inflating before it is drawn.
    if (s.TouchesClip(below)) {
      TRect fr = r;
      RectInflate(fr, m.ThinLineWidth);
      if (FBorderStyle != 0) {
        // A two-line border draws its rounded outer line one line width further out, then shrinks
        // fr back so that the inner line sits where a single one would.
        if (PanelFrameLines(FBorderStyle) == 2) {
          RectInflate(fr, m.ThinLineWidth);
          RoundedFrame(s, fr, 2 * m.ThinLineWidth, m.ThinLineWidth, k, 64, true, true, true, true);
          RectInflate(fr, -m.ThinLineWidth);
        }
        s.FrameRect(fr, k, 256, m.ThinLineWidth);
      }
      const int32_t glow = RoundEven(f * 256);
      if (glow > 0 && FFocusColor != kNoColor) {
        // The glow gets what the margin leaves beyond the first line: FGlowMargin 3 with a line
        // width of 1 gives 2.
        const int32_t g = FGlowMargin - m.ThinLineWidth;
        if (g > 0) {
          RectInflate(fr, g);
          RoundedFrame(s, fr, g + m.LineWidth, g, ColorToPixel(FFocusColor), glow, true, true, true, true);
        }
      }
    }
  }
  if (!RectIsEmpty(FCaptionRect) && s.TouchesClip(FCaptionRect)) {
    PaintCaption(s, k);
    if (FScrollOptions & sbCollapsible) {
      const TPanelArrow ar =
          PanelCollapseArrow(FWidth, FCaptionRect, m.ThinLineWidthF, FCollapseAmount, QuickFont()->ColorValue());
      DrawChevron(s, ar.X, ar.Y, ar.Size, 1, ar.LineWidth, ar.Angle, ar.Color, 1);
    }
  }
  if (FScrollOptions & sbFormSizer) {
    const uint32_t dot = PanelSizerColor(FBackColor | 0xFF000000u);
    for (const TRect& d : PanelSizerDots(FWidth, FHeight, std::max(1, m.ScaleI(1)))) s.FillRect(d, dot, 256);
  }
}

void TCustomVectorPanel::PaintCaption(TDIB& S, uint32_t FrameColor) {
  const TDispMetrics& m = PanelMetrics();
  const double t = m.ThinLineWidthF;
  if (FBorderStyle != 0) {
    agg::TAggRef rr = SurfaceRenderer(S);
    if (rr) {
      rr.NewPath();
      for (const TPanelPathCmd& c :
           PanelCaptionPath(FCaptionRect, t, (FScrollOptions & sbSolidBorder) != 0,
                            (FScrollOptions & sbFullCaption) != 0, FCollapseAmount)) {
        switch (c.Kind) {
          case TPanelPathCmd::Move: rr.MoveTo(c.P[0], c.P[1]); break;
          case TPanelPathCmd::Line: rr.LineTo(c.P[0], c.P[1]); break;
          case TPanelPathCmd::Curve: rr.CurveTo(c.P[0], c.P[1], c.P[2], c.P[3], c.P[4], c.P[5]); break;
          case TPanelPathCmd::Close: rr.ClosePath(); break;
        }
      }
      rr.SetFillColor(RendererColor(FCaptionColor));
      rr.SetLineColor(RendererColor(FrameColor));
      // The outline is cut to the caption rectangle but the fill is not, so the earlier clip is
      // put back between the two, even when no outline was drawn.
      const TRect saved = S.ClipRect();
      if (S.IntersectClipRect(FCaptionRect, 1)) {
        rr.SetStroke(t, t + agg::kPlainExtent);
        rr.SetJoinMode(agg::kJoinBevel);
        rr.Render(agg::kRenderStroke);
        rr.SetJoinMode(agg::kJoinRound);
      }
      S.SetClipRect(saved, 1);
      const bool opaque = (FCaptionColor >> 24) == 255;
      if (!opaque) rr.SetBlendMode(agg::kBlendTranslucent);
      rr.Render(agg::kRenderFill);
      if (!opaque) rr.SetBlendMode(agg::kBlendNormal);
    }
  }
  if (FText.empty()) return;
  // Inset by one line on each side, with FTextLeft added on the left only: a line width of 1 and
  // FTextLeft 6 start the text at 7 in a strip that begins at 0.
  TRectD tr{FCaptionRect.Left + t + FTextLeft, FCaptionRect.Top + t, FCaptionRect.Right - t, FCaptionRect.Bottom - t};
  TQuickFont* f = QuickFont();
  f->DrawText(S, PanelCaptionText(FText, FCollapseAmount), tr, 0x8018, f->ColorValue(), 272);
}

}  // namespace rz
