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

// --- one axis

TPanelAxis::TPanelAxis(TCustomVectorPanel& Panel, int Axis) : FPanel(Panel), FAxis(Axis) {
  Model.SetSmoothingTime(350);
  Model.SetMoveSpeed(2);
}

TPanelAxis::~TPanelAxis() {
  AnimUnsubscribe<&TPanelAxis::SmoothTick>(this);
  AnimUnsubscribe<&TPanelAxis::InertiaTick>(this);
}

uint32_t TPanelAxis::NowMs() { return GetTickCount(); }

int32_t TPanelAxis::ClockSubscribe(TScrollerTick Which) {
  const bool ok = Which == TScrollerTick::Smooth ? AnimSubscribe<&TPanelAxis::SmoothTick>(this, false)
                                                 : AnimSubscribe<&TPanelAxis::InertiaTick>(this, false);
  return ok ? 1 : 0;
}

void TPanelAxis::ClockUnsubscribe(TScrollerTick Which) {
  if (Which == TScrollerTick::Smooth) AnimUnsubscribe<&TPanelAxis::SmoothTick>(this);
  else AnimUnsubscribe<&TPanelAxis::InertiaTick>(this);
}

int32_t TPanelAxis::ClockInterval() { return std::max(1, AnimInterval); }
const TDispMetrics& TPanelAxis::Metrics() { return FPanel.PanelMetrics(); }
void TPanelAxis::Changed() { FPanel.ScrollChanged(FAxis); }
void TPanelAxis::SmoothTick() { Model.SmoothTick(std::max(1, AnimTickCount())); }
void TPanelAxis::InertiaTick() { Model.InertiaTick(std::max(1, AnimElapsed())); }

// --- the panel

RZ_IMPLEMENT_CLASS(TCustomVectorPanel, TExtraQuickCustomControl) {}
RZ_IMPLEMENT_CLASS(TVectorPanel, TCustomVectorPanel) {}

TCustomVectorPanel::TCustomVectorPanel(TComponent* AOwner) : TExtraQuickCustomControl(AOwner) {
  FControlStyle |= csAcceptsControls;
  SetPaintFlags(FPaintFlags | qcNoCanvasDC | qcBuffered);
  UpdateGlowMargin();
}

TCustomVectorPanel::~TCustomVectorPanel() {
  RunDestruction();
  AnimUnsubscribeAll(this);
}

TDispMetrics& TCustomVectorPanel::PanelMetrics() const {
  TDispMetrics* m = Metrics(this);
  return m ? *m : *DefaultMetrics;
}

uint32_t TCustomVectorPanel::BackPixel() const {
  TColor c = FColor;
  if (c < 0) c = static_cast<TColor>(GetSysColor(c & 0xFF));
  return ColorToPixel(c);
}

TColor TCustomVectorPanel::GetBackColor() { return FColor; }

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
  SetPaintFlags(V == psNoPaint ? FPaintFlags | qcNoPaint : FPaintFlags & ~qcNoPaint);
  UpdateGlowMargin();
  Invalidate();
}

void TCustomVectorPanel::SetBorderStyle(int V) {
  FBorderStyle = V;
  UpdateGlowMargin();
  Invalidate();
}

void TCustomVectorPanel::SetAlpha(int32_t V) {
  if (V == FAlpha) return;
  if ((V == 256) != (FAlpha == 256)) {
    SetTransparent(V < 256);
    InvalidatePaintList(this);
  }
  FAlpha = V;
  Invalidate();
}

void TCustomVectorPanel::SetScrollerSize(int32_t H, int32_t V) {
  FScrollerSize[kH] = H;
  FScrollerSize[kV] = V;
  AdjustScrollers();
}

void TCustomVectorPanel::SetScrollOptions(TQuickScrollBoxOptions V) {
  FScrollOptions = V;
  AdjustScrollers();
}

void TCustomVectorPanel::SetScrollerStyle(TQuickScrollerStyle V) {
  FScrollerStyle = V;
  AdjustScrollers();
  InvalidateViewport();
}

// HMax and VMax: a negative value frees the axis's scroller, 0 or more updates it or makes it.
void TCustomVectorPanel::SetMax(int Axis, int32_t V) {
  if (V == FMax[Axis] && (V < 0) == !FAxis[Axis]) return;
  FMax[Axis] = V;
  switch (PanelBarAction(V, FAxis[Axis] != nullptr)) {
    case TPanelBarAction::Free:
      FAxis[Axis]->Model.SetPosition(0);
      FAxis[Axis]->Model.StopSmoothing(false);
      FAxis[Axis].reset();
      if (FPos[Axis] != 0) {
        const int32_t d = FPos[Axis];
        FPos[Axis] = 0;
        Scrolled(Axis == kH ? d : 0, Axis == kV ? d : 0);
        InvalidateViewport();
      }
      break;
    case TPanelBarAction::Update:
      FAxis[Axis]->Model.SetRange(0, V);
      break;
    case TPanelBarAction::Create: {
      auto a = std::make_unique<TPanelAxis>(*this, Axis);
      a->Model.SetOptions((a->Model.Options() & ~nbHideArrows) | nb1To1KnobWidth);
      a->Model.SetRange(0, V);
      a->Model.SetPosition(FPos[Axis]);
      FAxis[Axis] = std::move(a);
      break;
    }
    case TPanelBarAction::None:
      break;
  }
  AdjustScrollers();
}

void TCustomVectorPanel::SetPos(int Axis, int32_t V) {
  TScrollerModel* s = Scroller(Axis);
  if (!s) return;
  const double v = std::clamp<double>(V, s->Min(), s->Max());
  if (IsLoading()) s->SetPositionEx(v, true, 0);
  else s->SetPositionEx(v, true, mfSmooth);
}

TPanelBarsInput TCustomVectorPanel::BarsInput() const {
  TPanelBarsInput in;
  in.Width = FWidth;
  in.Height = FHeight;
  in.LineWidth = PanelMetrics().LineWidth;
  in.HScrollerSize = FScrollerSize[kH];
  in.VScrollerSize = FScrollerSize[kV];
  in.HasH = FAxis[kH] != nullptr;
  in.HasV = FAxis[kV] != nullptr;
  in.HMax = FMax[kH];
  in.VMax = FMax[kV];
  in.Reversed = (FScrollOptions & sbReversedPosition) != 0;
  return in;
}

void TCustomVectorPanel::AdjustScrollers() {
  const TPanelBars bars = LayoutPanelBars(BarsInput());
  for (int a = 0; a < 2; ++a) {
    if (!FAxis[a]) continue;
    TPanelAxis& ax = *FAxis[a];
    ax.Bar = a == kH ? bars.H : bars.V;
    TNumBarOptions o = ax.Model.Options() & ~(nbElastic | nbAutoElastic | nbPages | nbEndless);
    if (FScrollOptions & sbElastic) o |= nbElastic | nbAutoElastic;
    if (FScrollOptions & sbPages) o |= nbPages | ((FScrollOptions & sbEndless) ? nbEndless : 0);
    ax.Model.SetOptions(o);
    ax.Model.SetRange(0, ax.Bar.Limit);
    ax.Model.SetInertiaTime((FScrollOptions & sbInertia) ? 1500 : 0);
    const int32_t length = a == kH ? ax.Bar.Bounds.Width() : ax.Bar.Bounds.Height();
    if (FScrollOptions & sbPages) {
      ax.Model.SetLineSize(length);
      ax.Model.SetPageSize(length);
    } else {
      ax.Model.SetLineSize(32);
      ax.Model.SetPageSize(128);
    }
  }
}

void TCustomVectorPanel::GetViewportRect(TRect& R) {
  const TPanelBarsInput in = BarsInput();
  TPanelBars bars;
  if (FAxis[kH]) bars.H = FAxis[kH]->Bar;
  if (FAxis[kV]) bars.V = FAxis[kV]->Bar;
  const bool opaque = FScrollerStyle == ssDefault || FScrollerStyle == ssSimpleOpaque || FScrollerStyle == ssSoberOpaque;
  R = PanelViewportRect(in, bars, !opaque);
}

void TCustomVectorPanel::GetContentRect(TRect& R) {
  TPanelBars bars;
  if (FAxis[kH]) bars.H = FAxis[kH]->Bar;
  if (FAxis[kV]) bars.V = FAxis[kV]->Bar;
  R = PanelViewportRect(BarsInput(), bars, false);
}

bool TCustomVectorPanel::CanScroll(int Axis) const {
  const TScrollerModel* s = Scroller(Axis);
  return s && s->MoveMin() < s->MoveMax();
}

int32_t TCustomVectorPanel::MovableMax(int Axis) const {
  const TScrollerModel* s = Scroller(Axis);
  return s ? static_cast<int32_t>(std::floor(s->MoveMax())) : 0;
}

void TCustomVectorPanel::ScrollTo(int Axis, double Value, int32_t Flags) {
  TScrollerModel* s = Scroller(Axis);
  if (!s) return;
  if (IsLoading()) Flags &= ~(mfSmooth | mfTrack | mfRelease);
  s->SetPositionEx(std::clamp(Value, s->Min(), s->Max()), true, Flags);
}

void TCustomVectorPanel::ScrollRectIntoView(const TRect& R) {
  if (!HandleAllocated()) return;
  TRect c;
  GetContentRect(c);
  for (int a = 0; a < 2; ++a) {
    if (!CanScroll(a)) continue;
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
  for (auto& a : FAxis)
    if (a) a->Model.StopSmoothing(true);
}

void TCustomVectorPanel::StopInertia() {
  if (!(FScrollOptions & sbInertia)) return;
  for (auto& a : FAxis)
    if (a) a->Model.StopInertia();
}

void TCustomVectorPanel::ScrollChanged(int Axis) {
  TScrollerModel* s = Scroller(Axis);
  if (!s) return;
  const int32_t now = static_cast<int32_t>(std::lround(s->DisplayPosition()));
  const int32_t d = FPos[Axis] - now;
  if (d == 0) return;
  FPos[Axis] = now;
  // Repainting the view is exact whatever lies under it; the content is painted by bands.
  InvalidateViewport();
  Scrolled(Axis == kH ? d : 0, Axis == kV ? d : 0);
}

void TCustomVectorPanel::Resize() {
  AdjustScrollers();
  TExtraQuickCustomControl::Resize();
}

void TCustomVectorPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  StopInertia();
  if ((FScrollOptions & sbPan) && Button == mbMiddle && (CanScroll(kH) || CanScroll(kV))) {
    FPanning = 1;
    FPanAnchor = {X + FPos[kH], Y + FPos[kV]};
    SetMouseCapture(true);
    FSavedCursor = Cursor();
    SetCursor(PanelPanCursor(CanScroll(kH), CanScroll(kV)));
  }
  TExtraQuickCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomVectorPanel::MouseMove(TShiftState Shift, int X, int Y) {
  if (FPanning) {
    if (CanScroll(kH)) ScrollTo(kH, FPanAnchor.X - X, mfSmooth | mfTrack);
    if (CanScroll(kV)) ScrollTo(kV, FPanAnchor.Y - Y, mfSmooth | mfTrack);
  }
  TExtraQuickCustomControl::MouseMove(Shift, X, Y);
}

void TCustomVectorPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FPanning && Button == mbMiddle) {
    FPanning = 0;
    for (int a = 0; a < 2; ++a)
      if (CanScroll(a)) Scroller(a)->Release();
    SetMouseCapture(false);
    SetCursor(FSavedCursor);
  }
  TExtraQuickCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomVectorPanel::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TExtraQuickCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  const TScrollerModel* h = Scroller(kH);
  const TScrollerModel* v = Scroller(kV);
  const int t = PanelWheelTarget(FMax[kH], FMax[kV], h != nullptr, h ? h->Max() : 0, v != nullptr, v ? v->Max() : 0,
                                 (Shift & ssHorizontal) != 0, (Shift & ssAlt) != 0);
  if (t == 0) return false;
  if (t == 1 || t == 2) {
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    TScrollerModel* s = Scroller(t == 1 ? kV : kH);
    s->Wheel(WheelDelta, lines == WHEEL_PAGESCROLL ? -1 : static_cast<int32_t>(lines), t == 2);
  }
  return true;
}

void TCustomVectorPanel::FocusChanged(bool Focused) {
  (void)Focused;
  if (FStyle == psSoberFocus) AnimSubscribe<&TCustomVectorPanel::FocusTick>(this, true);
}

void TCustomVectorPanel::FocusTick() {
  bool done = false;
  FFocusAmount = PanelFocusStep(FFocusAmount, Focused(), AnimElapsed(), done);
  if (done || !AnimClock) {
    FFocusAmount = Focused() ? 1 : 0;
    AnimUnsubscribe<&TCustomVectorPanel::FocusTick>(this);
  }
  Invalidate();
}

void TCustomVectorPanel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TExtraQuickCustomControl::WndProc(Message);
      if (!IsDestroying()) FocusChanged(Message.Msg == WM_SETFOCUS);
      return;
    default:
      break;
  }
  TExtraQuickCustomControl::WndProc(Message);
}

void TCustomVectorPanel::Paint() {
  TQuickControlCanvasEx* c = QCanvas();
  if (!c || !c->DIB) return;
  TDIB& s = *c->DIB;
  TRect r{0, 0, FWidth, FHeight};
  if (RectIsEmpty(r)) return;
  const uint32_t back = BackPixel();
  if (FAlpha > 0) s.FillRect(r, back, FAlpha);
  if (FStyle != psSober && FStyle != psSoberFocus) return;
  const TDispMetrics& m = PanelMetrics();
  const double f = FStyle == psSoberFocus ? FFocusAmount : 0;
  if (FBorderStyle != 0) {
    TColor pc = ParentBackColor(this);
    const uint32_t parent = pc < 0 ? 0xFF000000u : ColorToPixel(pc);
    uint32_t k = FBorderStyle == 7 /* bsOpaqueSingle */
                     ? ContrastColor(parent, back, RoundEven(50 * (1 - 2 * f / 3)), RoundEven(FBorderDarken * (1 - 2 * f)))
                     : ContrastColor(back, parent, RoundEven(FBorderDarken * (1 - 2 * f / 3)), RoundEven(50 * (1 - 2 * f)));
    TRect fr = r;
    RectInflate(fr, m.ThinLineWidth);
    s.FrameRect(fr, k | 0xFF000000u, 256, m.ThinLineWidth);
  }
  const int32_t a = RoundEven(f * 256);
  if (a > 0 && FFocusColor != 0x1FFFFFFF) {
    const int32_t g = FGlowMargin - m.ThinLineWidth;
    if (g > 0) {
      TRect gr = r;
      RectInflate(gr, m.ThinLineWidth + g);
      RoundedFrame(s, gr, g + m.LineWidth, g, ColorToPixel(FFocusColor), a, true, true, true, true);
    }
  }
}

}  // namespace rz
