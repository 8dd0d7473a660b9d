/*
 * Scrolls a panel's content with up to two child scroll bars, one for each axis, and keeps the
 * bars, the caption and the automatic extents in step. SetMax makes or frees a bar,
 * AdjustScrollers places it, and a bar's change comes back through BarChanged to ScrollChanged,
 * which moves pixels and children and stores the new offset in FPos. Mouse dragging, side buttons,
 * the wheel and SetPos act on the bars' models or the bars themselves, so FPos follows the bar and
 * is not written by input code. The window procedure turns child, colour, text and focus messages
 * into updates of this state. FInSetMax and FLeaving keep the automatic extents from reacting to
 * changes they should not count.
 */
#include "controls/panel/CommonQuickControls2.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "classlib/Forms.h"
#include "classlib/Messages.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "graphics/BtnFrames.h"

namespace rz {

// --- the scroll bars

RZ_IMPLEMENT_CLASS(TQuickScrollBoxScroller, TNumBar) {}

// The base constructor must have run before Touch() can be used. The two options go through
// separate setters, the parent's tablet options being switched off first.
TQuickScrollBoxScroller::TQuickScrollBoxScroller(TComponent* AOwner) : TNumBar(AOwner) {
  // A bar is dragged, never written on: no touch keyboard, flicks become keys.
  Touch()->SetParentTabletOptions(false);
  Touch()->SetTabletOptions(toTouchUIForceOff | toFlickFallbackKeys);
}

void TQuickScrollBoxScroller::WndProc(TMessage& Message) {
  if (Message.Msg == WM_CONTEXTMENU) return;  // scroll bars show no context menu
  TNumBar::WndProc(Message);
}

// --- the panel

RZ_IMPLEMENT_CLASS(TCustomVectorPanel, TExtraQuickCustomControl) {
  B.Set("ScrollOptions", &TCustomVectorPanel::ScrollOptions, &TCustomVectorPanel::SetScrollOptions,
        {"sbScrollChildren", "sbInvalidate", "sbPan", "sbAutoHMax", "sbAutoVMax", "sbPages", "sbEndless", "sbElastic",
         "sbInertia", "sbCollapsible", "sbCollapseArrowOnly", "sbCollapseNoMoveChildren", "sbCollapseNoHideChildren",
         "sbFullCaption", "sbAutoPadding", "sbFormSizer", "sbCaptionParentCol", "sbParentAlpha", "sbParentAlphaAlt",
         "sbSolidBorder", "sbForwardKeys", "sbReversedPosition"});
  B.Prop("HScrollerSize", &TCustomVectorPanel::HScrollerSize, &TCustomVectorPanel::SetHScrollerSize).Default(17);
  B.Prop("VScrollerSize", &TCustomVectorPanel::VScrollerSize, &TCustomVectorPanel::SetVScrollerSize).Default(17);
  B.Prop("ScrollerColor", &TCustomVectorPanel::ScrollerColor, &TCustomVectorPanel::SetScrollerColor);
  B.Prop("ScrollerBtnStyle", &TCustomVectorPanel::ScrollerBtnStyle, &TCustomVectorPanel::SetScrollerBtnStyle)
      .Default(FS_VectorTransparent);
  B.Enum("ScrollerStyle", &TCustomVectorPanel::ScrollerStyle, &TCustomVectorPanel::SetScrollerStyle,
         {"ssDefault", "ssSimple", "ssSimpleOpaque", "ssSimpleTransparent", "ssSober", "ssSoberOpaque", "ssArrowEnds",
          "ssRoundedEnds"})
      .Default(ssSimple);
  // A maximum of -1 stands for an axis without a bar, so a default panel has none. Any value from
  // 0 up gives the axis a bar, even if that bar then has nothing to scroll.
  B.Prop("HMax", &TCustomVectorPanel::HMax, &TCustomVectorPanel::SetHMax).Default(-1);
  B.Prop("VMax", &TCustomVectorPanel::VMax, &TCustomVectorPanel::SetVMax).Default(-1);
  B.Prop("HPos", &TCustomVectorPanel::HPos, &TCustomVectorPanel::SetHPos).Default(0);
  B.Prop("VPos", &TCustomVectorPanel::VPos, &TCustomVectorPanel::SetVPos).Default(0);
  B.Prop("BorderDarken", &TCustomVectorPanel::BorderDarken, &TCustomVectorPanel::SetBorderDarken).Default(60);
  B.Prop("CaptionHeight", &TCustomVectorPanel::CaptionHeight, &TCustomVectorPanel::SetCaptionHeight).Default(0);
  B.Prop("CaptionDarken", &TCustomVectorPanel::CaptionDarken, &TCustomVectorPanel::SetCaptionDarken).Default(-23);
  B.Prop("Collapsed", &TCustomVectorPanel::Collapsed, &TCustomVectorPanel::SetCollapsed).Default(0);
}
RZ_IMPLEMENT_CLASS(TVectorPanel, TCustomVectorPanel) {
  B.Enum("BorderStyle", &TVectorPanel::BorderStyle, &TVectorPanel::SetBorderStyle,
         {"bsNone", "bsUnknown", "bsRaised", "bsRounded", "bsBlack", "bsSingle", "bsFlatSingle", "bsOpaqueSingle",
          "bsMiterSingle", "bsOpaqueMiterSingle", "bsColorSingle", "bsColorMiterSingle", "bsRoomSingle", "bsDouble",
          "bsFlatDouble", "bsOpaqueDouble", "bsMiterDouble", "bsColorDouble", "bsOutlineDouble", "bsOpaqueDoubleAlt"})
      .Default(5);
  B.Enum("Style", &TVectorPanel::Style, &TVectorPanel::SetStyle,
         {"psDefault", "psSober", "psSoberFocus", "psNoPaint", "psPaintBg"})
      .Default(psDefault);
  B.Prop("Alpha", &TVectorPanel::Alpha, &TVectorPanel::SetAlpha).Default(256);
  B.Prop("GradColor", &TVectorPanel::GradColor, &TVectorPanel::SetGradColor)
      .Default(0x1FFFFFFF)
      .Idents(IdentToColor, ColorToIdent);
  B.Prop("TextLeft", &TVectorPanel::TextLeft, &TVectorPanel::SetTextLeft).Default(3);
}

// FScrollerColor starts as a copy of FColor and does not follow it later. The glow margin and the
// derived colours are computed here so that they hold before any setter runs.
TCustomVectorPanel::TCustomVectorPanel(TComponent* AOwner) : TExtraQuickCustomControl(AOwner) {
  FControlStyle |= csAcceptsControls;
  SetPaintFlags(FPaintFlags | qcNoCanvasDC | qcBuffered);
  FScrollerColor = FColor;
  UpdateGlowMargin();
  UpdateColors();
}

TCustomVectorPanel::~TCustomVectorPanel() {
  // RunDestruction comes first, while the members of this class still exist. The animation
  // subscriptions go after it, so none added during destruction is left to tick on a freed panel.
  RunDestruction();
  AnimUnsubscribeAll(this);
}

// Falls back to DefaultMetrics when the panel has no metrics of its own yet, so callers such as
// the constructor always get a usable reference.
TDispMetrics& TCustomVectorPanel::PanelMetrics() const {
  TDispMetrics* m = Metrics(this);
  return m ? *m : *DefaultMetrics;
}

uint32_t TCustomVectorPanel::BackPixel() const {
  TColor c = FColor;
  // A negative colour is a system colour with its index in the low byte. It is looked up on each
  // call, so a changed system colour is picked up.
  if (c < 0) c = static_cast<TColor>(GetSysColor(c & 0xFF));
  return ColorToPixel(c);
}

void TCustomVectorPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TExtraQuickCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove)
    for (auto*& b : FBar)
      if (b == AComponent) b = nullptr;  // freed elsewhere (or with the panel)
}

// The rectangle is the panel's own size grown by FGlowMargin on each side. That margin is cached,
// so a change to the border, the style or the scale must call UpdateGlowMargin.
void TCustomVectorPanel::GetRect_Outside(TRect& R) {
  R = TRect{0, 0, FWidth, FHeight};
  RectInflate(R, FGlowMargin);
}

void TCustomVectorPanel::UpdateGlowMargin() {
  const TDispMetrics& m = PanelMetrics();
  FGlowMargin = PanelGlowMargin(FBorderStyle, FStyle == psSoberFocus, m.ThinLineWidth, m.ScaleI(2));
}

void TCustomVectorPanel::SetStyle(TVectorPanelStyle V) {
  FStyle = V;
  // Only the no-paint bit is switched here. The other paint flags, such as the buffering set in
  // the constructor, are carried over.
  SetPaintFlags(V == psNoPaint ? FPaintFlags | qcNoPaint : FPaintFlags & ~qcNoPaint);
  UpdateGlowMargin();
  Invalidate();
}

void TCustomVectorPanel::SetBorderStyle(int V) {
  FBorderStyle = V;
  UpdateGlowMargin();
  Invalidate();
}

void TCustomVectorPanel::SetScrollerSize(int32_t H, int32_t V) {
  FScrollerSize[kH] = H;
  FScrollerSize[kV] = V;
  AdjustScrollers();
}

// The caption is updated before the bars because BarsInput takes the space above the bars from
// FCaptionRect. With the order reversed the bars would be laid out against the old caption.
void TCustomVectorPanel::SetScrollOptions(TQuickScrollBoxOptions V) {
  FScrollOptions = V;
  UpdateColors();
  UpdateCaption();
  AdjustScrollers();
  Invalidate();
}

void TCustomVectorPanel::SetScrollerStyle(TQuickScrollerStyle V) {
  FScrollerStyle = V;
  AdjustScrollers();
  InvalidateViewport();
}

// HMax and VMax: a negative value frees the axis's scroll bar, 0 or more updates it or makes it.
void TCustomVectorPanel::SetMax(int Axis, int32_t V) {
  // Returns only when the value is unchanged and the bar's existence agrees with it. An equal
  // value still goes on if the bar is missing, for example after Notification cleared the pointer.
  if (V == FMax[Axis] && (V < 0) == !FBar[Axis]) return;
  // Making or freeing a bar changes the children; the automatic extents must not follow that.
  const bool was = FInSetMax;
  // UpdateAutoExtents returns at once while this is set. The local object restores the previous
  // value and not plain false, so a nested call does not lift the outer call's guard, and every
  // way out of the method restores it.
  FInSetMax = true;
  struct TRestore {
    bool& Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } restore{FInSetMax, was};
  FMax[Axis] = V;
  switch (PanelBarAction(V, FBar[Axis] != nullptr)) {
    case TPanelBarAction::Free: {
      TQuickScrollBoxScroller* bar = FBar[Axis];
      // The pointer is cleared before the bar is touched. If SetPosition(0) fires OnChange,
      // BarChanged no longer recognises the sender and ScrollChanged does not run for a bar that
      // is going away.
      FBar[Axis] = nullptr;
      bar->SetPosition(0);
      bar->StopSmoothing(false);
      ::rz::Free(bar);
      if (FPos[Axis] != 0) {
        // With the bar gone, the return to 0 is reported by hand with the sign ScrollChanged uses,
        // old minus new: an offset of 40 gives a distance of 40.
        const int32_t d = FPos[Axis];
        FPos[Axis] = 0;
        InvalidateViewport();
        Scrolled(Axis == kH ? d : 0, Axis == kV ? d : 0);
      }
      break;
    }
    case TPanelBarAction::Update:
      FBar[Axis]->SetRange(0, V);
      break;
    case TPanelBarAction::Create: {
      auto* bar = new TQuickScrollBoxScroller(this);
      bar->SetNoScroll(true);
      // The arrows are shown and the knob option is added on top of the bar's own defaults.
      // AdjustScrollers later changes only the elastic and page options, so these two settings
      // last.
      bar->SetOptions((bar->Options() & ~nbHideArrows) | nb1To1KnobWidth);
      bar->SetSmoothingTime(350);
      bar->SetMoveSpeed(2);
      if (Transparent()) bar->SetTransparent(true);
      if (Axis == kV) bar->SetOrientation(trVertical);
      // The bar stays hidden until AdjustScrollers has given it bounds, otherwise it could show at
      // its default place.
      bar->SetVisible(false);
      bar->SetParent(this);
      bar->BringToFront();
      bar->SetRange(0, V);
      bar->SetPosition(FPos[Axis]);
      // The pointer is stored before Restyle, which finds the bar through FBar. OnChange is
      // attached last, so setting the range and the initial position does not call back into the
      // panel.
      FBar[Axis] = bar;
      Restyle(Axis);
      bar->OnChange = TNotifyEvent(this, &TCustomVectorPanel::BarChanged);
      break;
    }
    case TPanelBarAction::None:
      break;
  }
  // The layout decides which bars are visible, so it must come before the links below. Each bar is
  // linked to the other one only while that one is visible, and both links are renewed so that
  // neither keeps a freed bar.
  AdjustScrollers();
  for (int a = 0; a < 2; ++a)
    if (FBar[a]) FBar[a]->SetLinkedScroller(FBar[1 - a] && FBar[1 - a]->Visible() ? FBar[1 - a] : nullptr);
}

void TCustomVectorPanel::Restyle(int Axis) {
  TQuickScrollBoxScroller* bar = FBar[Axis];
  if (!bar) return;
  // The arrows take their width from the other axis's bar size, at least 4. With sizes 17 and 20
  // the horizontal bar gets 20; if the other size is 0 or less, its own size is used.
  const int32_t other = FScrollerSize[1 - Axis];
  bar->SetArrowsWidth(other > 0 ? std::max(4, other) : FScrollerSize[Axis]);
  bar->SetBtnStyle(FScrollerBtnStyle);
  bar->SetStyle(FScrollerStyle);
  const bool flat2 = FScrollerBtnStyle == FS_GolFlat2;
  bar->SetOptions(flat2 ? bar->Options() | nbNotPressed : bar->Options() & ~nbNotPressed);
  TColor c = FScrollerColor;
  if (flat2) {
    // TColor keeps red in the low byte, so the red weight goes to u & 0xFF here. The weights add
    // up to 65536, and the shade amount is three quarters of the luminance: a grey of 128 gives
    // 128 * 192 / 256 = 96.
    const uint32_t u = static_cast<uint32_t>(c < 0 ? static_cast<TColor>(GetSysColor(c & 0xFF)) : c);
    const int64_t l = 19595 * (u & 0xFF) + 38470 * ((u >> 8) & 0xFF) + 7471 * ((u >> 16) & 0xFF);
    c = static_cast<TColor>(Shade(u, static_cast<int32_t>(MulDiv64(l, 192, int64_t{1} << 24))) & 0xFFFFFF);
  }
  bar->SetColor(c);
}

void TCustomVectorPanel::SetScrollerColor(TColor V) {
  FScrollerColor = V;
  Restyle(kH);
  Restyle(kV);
}

void TCustomVectorPanel::SetScrollerBtnStyle(uint8_t V) {
  FScrollerBtnStyle = V;
  Restyle(kH);
  Restyle(kV);
  AdjustScrollers();
}

void TCustomVectorPanel::BarChanged(TObject* Sender) {
  // The sender is matched by pointer, so a change from a bar that is not stored in FBar is
  // ignored.
  for (int a = 0; a < 2; ++a)
    if (Sender == FBar[a]) ScrollChanged(a);
}

void TCustomVectorPanel::SetPos(int Axis, int32_t V) {
  TScrollerModel* s = Scroller(Axis);
  if (!s) return;
  // The value is limited to the model's range before the move, and without a bar the call does
  // nothing. While loading the position is set at once, without smoothing.
  const double v = std::clamp<double>(V, s->Min(), s->Max());
  if (IsLoading()) s->SetPositionEx(v, true, 0);
  else s->SetPositionEx(v, true, mfSmooth);
}

TPanelBarsInput TCustomVectorPanel::BarsInput() const {
  TPanelBarsInput in;
  in.Width = FWidth;
  in.Height = FHeight;
  // An empty caption rectangle counts as height 0, and a negative bottom is raised to 0, so the
  // vertical space is never extended above the panel.
  in.CaptionBottom = RectIsEmpty(FCaptionRect) ? 0 : std::max(0, FCaptionRect.Bottom);
  in.LineWidth = PanelMetrics().LineWidth;
  in.HScrollerSize = FScrollerSize[kH];
  in.VScrollerSize = FScrollerSize[kV];
  in.HasH = FBar[kH] != nullptr;
  in.HasV = FBar[kV] != nullptr;
  in.CoverFrame = FBorderStyle != 0 && FScrollerBtnStyle != FS_VectorTransparent && FScrollerBtnStyle != FS_Transparent;
  in.HMax = FMax[kH];
  in.VMax = FMax[kV];
  in.Reversed = (FScrollOptions & sbReversedPosition) != 0;
  return in;
}

void TCustomVectorPanel::AdjustScrollers() {
  // The whole layout is computed from one snapshot for both axes, since the bars share the corner.
  // FBarPlace is written even for an axis without a bar, so readers must check FBar first.
  const TPanelBars bars = LayoutPanelBars(BarsInput());
  for (int a = 0; a < 2; ++a) {
    FBarPlace[a] = a == kH ? bars.H : bars.V;
    TQuickScrollBoxScroller* bar = FBar[a];
    if (!bar) continue;
    const TPanelBar& p = FBarPlace[a];
    // The four scrolling options are cleared and built again, so switching one off in
    // ScrollOptions takes effect. Endless is passed on only together with pages.
    TNumBarOptions o = bar->Options() & ~(nbElastic | nbAutoElastic | nbPages | nbEndless);
    if (FScrollOptions & sbElastic) o |= nbElastic | nbAutoElastic;
    if (FScrollOptions & sbPages) o |= nbPages | ((FScrollOptions & sbEndless) ? nbEndless : 0);
    bar->SetOptions(o);
    // The range comes from the layout's limit and replaces the raw maximum that SetMax gave the
    // bar.
    bar->SetRange(0, p.Limit);
    bar->SetBounds(p.Bounds.Left, p.Bounds.Top, p.Bounds.Width(), p.Bounds.Height());
    bar->SetVisible(p.Visible);
    bar->SetInertiaTime((FScrollOptions & sbInertia) ? 1500 : 0);
    const int32_t length = a == kH ? p.Bounds.Width() : p.Bounds.Height();
    const int32_t size = FScrollerSize[a];
    if (FScrollOptions & sbPages) {
      const TRect cr = bar->ClientRect();
      // Paging uses the bar's client size as both the line and the page step. The bounds must
      // therefore have been set already.
      bar->SetLineSize(a == kH ? cr.Width() : cr.Height());
      bar->SetPageSize(a == kH ? cr.Width() : cr.Height());
    } else {
      // The two arrows may not take more than the bar's length: a bar 30 long with size 17 gets
      // arrows of 15, one 200 long gets 17. This replaces the width that Restyle chose.
      bar->SetArrowsWidth(std::min(length / 2, std::max(4, size)));
      bar->SetLineSize(32);
      bar->SetPageSize(128);
    }
  }
  // Aligned children keep clear of the bars.
  if (FScrollOptions & sbAutoPadding) {
    TPadding* p = Padding();
    // The padding reaches from the bar's near edge to the panel's edge: width 200 with the bar
    // starting at 183 gives 17. A side without a bar keeps its present padding.
    const int32_t right = FBar[kV] ? FWidth - FBarPlace[kV].Bounds.Left : p->Right();
    const int32_t bottom = FBar[kH] ? FHeight - FBarPlace[kH].Bounds.Top : p->Bottom();
    p->SetBounds(p->Left(), p->Top(), right, bottom);
  }
}

void TCustomVectorPanel::GetViewportRect(TRect& R) {
  const TPanelBarsInput in = BarsInput();
  TPanelBars bars;
  // Only places of existing bars are copied, because FBarPlace is also filled for an axis that has
  // none.
  if (FBar[kH]) bars.H = FBarPlace[kH];
  if (FBar[kV]) bars.V = FBarPlace[kV];
  const bool opaque = FScrollerStyle == ssDefault || FScrollerStyle == ssSimpleOpaque || FScrollerStyle == ssSoberOpaque;
  R = PanelViewportRect(in, bars, !opaque);
}

// Differs from GetViewportRect in passing false for every scroller style, so the area is the one
// clear of the bars even when they float over the content.
void TCustomVectorPanel::GetContentRect(TRect& R) {
  TPanelBars bars;
  if (FBar[kH]) bars.H = FBarPlace[kH];
  if (FBar[kV]) bars.V = FBarPlace[kV];
  R = PanelViewportRect(BarsInput(), bars, false);
}

bool TCustomVectorPanel::CanScroll(int Axis) const {
  const TScrollerModel* s = Scroller(Axis);
  return s && s->MoveMin() < s->MoveMax();
}

int32_t TCustomVectorPanel::MovableMax(int Axis) const {
  const TScrollerModel* s = Scroller(Axis);
  // Rounding down keeps the whole-number result within reach: a movable end of 12.7 gives 12.
  return s ? static_cast<int32_t>(std::floor(s->MoveMax())) : 0;
}

void TCustomVectorPanel::ScrollTo(int Axis, double Value, int32_t Flags) {
  TScrollerModel* s = Scroller(Axis);
  if (!s) return;
  // The smoothing, tracking and release flags are dropped while loading, so a stored position
  // applies directly and no animation starts.
  if (IsLoading()) Flags &= ~(mfSmooth | mfTrack | mfRelease);
  s->SetPositionEx(std::clamp(Value, s->Min(), s->Max()), true, Flags);
}

void TCustomVectorPanel::ScrollRectIntoView(const TRect& R) {
  if (!HandleAllocated()) return;
  TRect c;
  GetContentRect(c);
  for (int a = 0; a < 2; ++a) {
    if (!CanScroll(a)) continue;
    // The position is rounded to the whole pixels PanelScrollTarget works in. An axis whose target
    // equals it is left alone, so no needless move starts.
    const int32_t p = static_cast<int32_t>(std::lround(Scroller(a)->Position()));
    const int32_t t = a == kH ? PanelScrollTarget(R.Left, R.Right, c.Left, c.Right, p)
                              : PanelScrollTarget(R.Top, R.Bottom, c.Top, c.Bottom, p);
    if (t != p) ScrollTo(a, t, mfSmooth | mfKeepInside);
  }
}

void TCustomVectorPanel::InvalidateViewport() {
  if (!HandleAllocated()) return;
  TRect v;
  GetViewportRect(v);
  InvalidateControlRect(this, this, v);
}

void TCustomVectorPanel::StopSmoothing() {
  for (auto* b : FBar)
    if (b) b->StopSmoothing(true);
}

void TCustomVectorPanel::StopInertia() {
  if (!(FScrollOptions & sbInertia)) return;
  for (auto* b : FBar)
    if (b) b->StopInertia();
}

void TCustomVectorPanel::ScrollChanged(int Axis) {
  TScrollerModel* s = Scroller(Axis);
  if (!s) return;
  // The bar animates in fractions while the content moves in whole pixels, so changes that round
  // to the same pixel end here. Moving from 100 to 130 gives d = -30, which shifts the content up
  // or left by 30.
  const int32_t now = static_cast<int32_t>(std::lround(s->DisplayPosition()));
  const int32_t d = FPos[Axis] - now;
  if (d == 0) return;
  // FPos is updated before anything is moved, so code reached from the calls below already sees
  // the new offset.
  FPos[Axis] = now;
  const int32_t dx = Axis == kH ? d : 0, dy = Axis == kV ? d : 0;
  // Children that do not scroll with the content would be dragged along by moving pixels.
  int bars = 0;
  for (auto* b : FBar) bars += b != nullptr;
  // Moving pixels is allowed only if no child would be smeared. The bars are children too, so the
  // test is whether there are more controls than bars.
  const bool repaint = (FScrollOptions & sbInvalidate) || (!(FScrollOptions & sbScrollChildren) && ControlCount() > bars);
  const bool opaque = FScrollerStyle == ssDefault || FScrollerStyle == ssSimpleOpaque || FScrollerStyle == ssSoberOpaque;
  TRect area;
  // Floating bars must not be moved with the content: move the content rectangle only and
  // paint the bars again.
  if (!repaint && !opaque) GetContentRect(area);
  else GetViewportRect(area);
  ScrollControlRect(this, area, dx, dy, repaint ? 3 : 1);
  if (!repaint && !opaque)
    for (auto* b : FBar)
      if (b) b->Invalidate();
  // The children move with the content (their pixels moved already).
  if (FScrollOptions & sbScrollChildren) MoveChildren(dx, dy, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Scrolled(dx, dy);
}

void TCustomVectorPanel::AlignControls(TControl* AControl, TRect& Rect) {
  TExtraQuickCustomControl::AlignControls(AControl, Rect);
  UpdateAutoExtents();
}

// Derives HMax and VMax from the far edges of the children. It stays out while loading and inside
// SetMax; otherwise making a bar would start another extent pass. Without any counted child the
// maximum becomes -1, which frees the bar.
void TCustomVectorPanel::UpdateAutoExtents() {
  const bool h = (FScrollOptions & sbAutoHMax) != 0, v = (FScrollOptions & sbAutoVMax) != 0;
  if ((!h && !v) || IsLoading() || FInSetMax) return;
  bool any = false;
  int64_t right = 0, bottom = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Bars are recognised by class and owner and not through FBar, because a new bar is parented
    // before its pointer is stored there.
    if (c == FLeaving || (dynamic_cast<TQuickScrollBoxScroller*>(c) && c->Owner() == this)) continue;
    const int64_t r = int64_t{c->Left()} + c->Width(), b = int64_t{c->Top()} + c->Height();
    // The first child sets the edge instead of a start at 0. If all children are scrolled off to
    // the left and the last one ends at -20 with FPos 100, the extent is 80 plus padding; a start
    // at 0 would make it 100.
    right = any ? std::max(right, r) : r;
    bottom = any ? std::max(bottom, b) : b;
    any = true;
  }
  auto extent = [](int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, 0, INT32_MAX)); };
  // Child positions are already shifted by the scrolling, so FPos is added back: an edge at 150
  // with FPos 30 and padding 5 gives 185. The 64-bit sum is limited to the int32 range from 0 up.
  if (h) SetMax(kH, any ? extent(right + FPos[kH] + Padding()->Right()) : -1);
  if (v) SetMax(kV, any ? extent(bottom + FPos[kV] + Padding()->Bottom()) : -1);
}

void TCustomVectorPanel::Resize() {
  UpdateCaption();
  AdjustScrollers();
  TExtraQuickCustomControl::Resize();
}

void TCustomVectorPanel::ChangeScale(int32_t M, int32_t D) {
  if (M != D && D != 0) {
    if (FScrollOptions & sbScrollChildren) {
      // Children that scroll are brought back to their unscrolled places before the base class
      // scales them, and any running animation is ended so that it does not move them halfway
      // through.
      for (int a = 0; a < 2; ++a) ScrollTo(a, 0, 0);
      StopSmoothing();
    }
    // The products are formed in 64 bits and the division truncates: scaling 17 by 3/2 gives 25.
    for (int32_t& s : FScrollerSize) s = static_cast<int32_t>(int64_t{s} * M / D);
    FTextLeft = static_cast<int32_t>(int64_t{FTextLeft} * M / D);
    FCaptionHeight = static_cast<int32_t>(int64_t{FCaptionHeight} * M / D);
    FExpandedHeight = static_cast<int32_t>(int64_t{FExpandedHeight} * M / D);
    for (int a = 0; a < 2; ++a) {
      if (FMax[a] >= 0) {
        // The offset is read before SetMax, since the new range may change it. The range is then
        // scaled first, so that SetPos limits the scaled offset against the new maximum.
        const int32_t pos = FPos[a];
        SetMax(a, static_cast<int32_t>(int64_t{FMax[a]} * M / D));
        SetPos(a, static_cast<int32_t>(int64_t{pos} * M / D));
      }
    }
  }
  TExtraQuickCustomControl::ChangeScale(M, D);
  UpdateGlowMargin();
  UpdateCaptionRect(true);
  // A fully collapsed panel is folded again with the scaled caption. One in the middle of the
  // animation is left to its next step.
  if (M != D && D != 0 && FCollapsed && FCollapseAmount == 1) ApplyCollapse(1);
  Restyle(kH);
  Restyle(kV);
  AdjustScrollers();
}

void TCustomVectorPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  StopInertia();
  CaptionMouseDown(Button, Shift, X, Y);
  if ((FScrollOptions & sbPan) && Button == mbMiddle && (CanScroll(kH) || CanScroll(kV))) {
    FPanning = 1;
    // The anchor is the content point under the pointer. Pressing at 100 with FPos 40 stores 140,
    // and moving to 90 then asks for position 50, so the content follows the hand.
    FPanAnchor = {X + FPos[kH], Y + FPos[kV]};
    SetMouseCapture(true);
    FSavedCursor = Cursor();
    SetCursor(PanelPanCursor(CanScroll(kH), CanScroll(kV)));
  }
  if ((FScrollOptions & sbPan) && (Button == mbX1 || Button == mbX2) && (CanScroll(kH) || CanScroll(kV))) {
    // The bar handles the side buttons: the vertical one unless it cannot scroll or Alt is
    // held. The panel keeps the pointer so the release reaches the same bar.
    int a = (CanScroll(kV) && !((Shift & ssAlt) && CanScroll(kH))) ? kV : kH;
    if (FBar[a] && FBar[a]->HandleAllocated()) {
      // FXBar holds the axis plus one, so that 0 can mean no bar. It is set before the call
      // because ForwardXButton picks the bar from it.
      FXBar = a + 1;
      SetMouseCapture(true);
      ForwardXButton(WM_XBUTTONDOWN, Button, Shift, X, Y);
    }
  }
  TExtraQuickCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomVectorPanel::ForwardXButton(uint32_t Msg, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TQuickScrollBoxScroller* bar = FXBar ? FBar[FXBar - 1] : nullptr;
  if (!bar || !bar->HandleAllocated()) return;
  // The point goes through screen coordinates into the bar's own, as the message expects client
  // coordinates of its receiver.
  const TPoint p = bar->ScreenToClient(ClientToScreen(TPoint{X, Y}));
  // The key state names the side button only on the press; on the release that button is no longer
  // down. The high word tells which button it was in both cases.
  uint16_t keys = Msg == WM_XBUTTONDOWN ? (Button == mbX2 ? MK_XBUTTON2 : MK_XBUTTON1) : 0;
  if (Shift & ssShift) keys |= MK_SHIFT;
  if (Shift & ssCtrl) keys |= MK_CONTROL;
  SendMessageW(static_cast<HWND>(bar->Handle()), Msg, MAKEWPARAM(keys, Button == mbX2 ? XBUTTON2 : XBUTTON1),
               MAKELPARAM(static_cast<int16_t>(p.X), static_cast<int16_t>(p.Y)));
}

void TCustomVectorPanel::MouseMove(TShiftState Shift, int X, int Y) {
  CaptionMouseMove(X, Y);
  if (FPanning) {
    // Each axis is moved only if it can scroll. The target may lie outside the range, as ScrollTo
    // limits it.
    if (CanScroll(kH)) ScrollTo(kH, FPanAnchor.X - X, mfSmooth | mfTrack);
    if (CanScroll(kV)) ScrollTo(kV, FPanAnchor.Y - Y, mfSmooth | mfTrack);
  }
  TExtraQuickCustomControl::MouseMove(Shift, X, Y);
}

void TCustomVectorPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FPanning && Button == mbMiddle) {
    FPanning = 0;
    // Release tells each model that the drag has ended, before the capture is given up and the
    // cursor from MouseDown is restored.
    for (int a = 0; a < 2; ++a)
      if (CanScroll(a)) Scroller(a)->Release();
    SetMouseCapture(false);
    SetCursor(FSavedCursor);
  }
  if (FXBar && (Button == mbX1 || Button == mbX2)) {
    // The release is forwarded while FXBar still names the bar; clearing it first would leave the
    // bar without its button-up.
    ForwardXButton(WM_XBUTTONUP, Button, Shift, X, Y);
    FXBar = 0;
    SetMouseCapture(false);
  }
  TExtraQuickCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomVectorPanel::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // The inherited handling goes first. After it, 0 from PanelWheelTarget leaves the wheel
  // unhandled, 1 means the vertical bar and 2 the horizontal one, and any other result takes the
  // wheel without scrolling.
  if (TExtraQuickCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  const TScrollerModel* h = Scroller(kH);
  const TScrollerModel* v = Scroller(kV);
  const int t = PanelWheelTarget(FMax[kH], FMax[kV], h != nullptr, h ? h->Max() : 0, v != nullptr, v ? v->Max() : 0,
                                 (Shift & ssHorizontal) != 0, (Shift & ssAlt) != 0);
  if (t == 0) return false;
  if (t == 1 || t == 2) FBar[t == 1 ? kV : kH]->MouseWheelHandler(Shift, WheelDelta, MousePos);
  return true;
}

void TCustomVectorPanel::FocusChanged(bool Focused) {
  (void)Focused;
  // Only this style animates the focus. The tick asks Focused() itself, so a change of focus
  // during the run simply reverses the direction.
  if (FStyle == psSoberFocus) AnimSubscribe<&TCustomVectorPanel::FocusTick>(this, true);
}

void TCustomVectorPanel::FocusTick() {
  bool done = false;
  FFocusAmount = PanelFocusStep(FFocusAmount, Focused(), AnimElapsed(), done);
  // Without an animation clock the amount jumps to its end value, and the subscription is dropped
  // so that an idle panel stops repainting.
  if (done || !AnimClock) {
    FFocusAmount = Focused() ? 1 : 0;
    AnimUnsubscribe<&TCustomVectorPanel::FocusTick>(this);
  }
  Invalidate();
}

void TCustomVectorPanel::WndProc(TMessage& Message) {
  const bool forward = (FScrollOptions & sbForwardKeys) != 0;
  switch (Message.Msg) {
    case CM_CHILDBOUNDSCHANGED:
      TExtraQuickCustomControl::WndProc(Message);
      // A child moved or resized by itself: the extents follow (the bars' own moves do not
      // count, UpdateAutoExtents leaves them out).
      if (!IsDestroying()) UpdateAutoExtents();
      return;
    case CM_CONTROLCHANGE:
      TExtraQuickCustomControl::WndProc(Message);
      // Another child came or goes: the bars stay on top of the content.
      if (!IsDestroying() && reinterpret_cast<TControl*>(Message.WParam) != FBar[kH] &&
          reinterpret_cast<TControl*>(Message.WParam) != FBar[kV])
        for (auto* b : FBar)
          if (b) b->BringToFront();
      // A child came or is leaving (it is still in the list then): the extents follow.
      if ((FScrollOptions & (sbAutoHMax | sbAutoVMax)) && !FInSetMax && !IsLoading() && !IsDestroying()) {
        // A nonzero LParam means the child was added. FLeaving is set only around Realign, so that
        // an extent pass started there skips the leaving child, which is still listed.
        FLeaving = Message.LParam ? nullptr : reinterpret_cast<TControl*>(Message.WParam);
        Realign();
        FLeaving = nullptr;
      }
      return;
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
    case CM_ENABLEDCHANGED:
      TExtraQuickCustomControl::WndProc(Message);
      UpdateColors();
      return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_PARENTFONTCHANGED:
      TExtraQuickCustomControl::WndProc(Message);
      UpdateCaption();
      return;
    case WM_GESTURENOTIFY:
      GestureNotify(Message);
      // The notification still goes on to the inherited handler, whereas a WM_GESTURE that Gesture
      // has handled stops here.
      break;
    case WM_GESTURE:
      if (Gesture(Message)) return;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TExtraQuickCustomControl::WndProc(Message);
      if (forward && Message.Msg == WM_SETFOCUS) {
        ::rz::Unfocus(this);  // a forwarding panel never keeps the focus
        return;
      }
      if (!IsDestroying()) FocusChanged(Message.Msg == WM_SETFOCUS);
      return;
    default:
      break;
  }
  // Key notifications (the key-down one and the nine after it) go to the parent first.
  if (forward && Message.Msg >= CN_KEYDOWN && Message.Msg <= CN_KEYDOWN + 9 && Parent() &&
      Parent()->HandleAllocated()) {
    // A nonzero result means the parent used the key, and this panel then does not see it. A
    // result of 0 lets the normal handling below run.
    Message.Result = SendMessageW(static_cast<HWND>(Parent()->Handle()), Message.Msg, Message.WParam, Message.LParam);
    if (Message.Result) return;
  }
  TExtraQuickCustomControl::WndProc(Message);
}

}  // namespace rz
