// The vector forms of WPControl.h: TUnpaintedWPForm, TVectorForm, TChildVectorForm and the
// drag and colour helpers other controls call.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "controls/forms/WPControl.h"
#include "graphics/BtnFrames.h"
#include "graphics/Chevrons.h"
#include "graphics/RendererBinding.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/TouchGestures.h"

namespace rz {

namespace {

// The level gates the effects below: glass needs at least 1, the fading border light at least 2,
// and the animation on show more than 2.
int32_t AnimLevel() { return FancyAnimations; }

TCursor ZoneCursor(int32_t Zone) {
  // The mask drops the 0x100 grip flag. It also turns -2 into 254, which falls to the default
  // cursor like a plain move.
  switch (Zone & 0xFF) {
    case seLeft: case seRight: return crSizeWE;
    case seTop: case seBottom: return crSizeNS;
    case seTopLeft: case seBottomRight: return crSizeNWSE;
    case seTopRight: case seBottomLeft: return crSizeNESW;
    default: return crDefault;
  }
}

// A bitwise or cannot cancel out the way a sum of 4 and -4 would.
bool Nonzero(const TRect& R) { return (R.Left | R.Top | R.Right | R.Bottom) != 0; }

// The share of the distance still left after ElapsedMs, down to 1% at T: with T 300, 150 ms leave
// 0.1. Shares multiply, so two ticks of 150 ms end where one of 300 ms does.
double Decay(int32_t ElapsedMs, int32_t T) {
  if (ElapsedMs <= 0 || T < 1) return 1.0;
  return std::pow(0.01, static_cast<double>(ElapsedMs) / T);
}

constexpr int32_t kJumpToEnd = 1 << 20;  // an elapsed time after which every amount is at rest

}  // namespace

// --- TUnpaintedWPForm

RZ_IMPLEMENT_CLASS(TUnpaintedWPForm, TCustomWPForm) {}

TUnpaintedWPForm::TUnpaintedWPForm(TComponent* AOwner) : TCustomWPForm(AOwner) {}

TUnpaintedWPForm::~TUnpaintedWPForm() { RunDestruction(); }

// The notification keeps FCaptionControl from dangling: when the control is freed, Notification
// clears the pointer. The old control is unregistered before the new one is stored, and the new
// one takes the form's text at once.
void TUnpaintedWPForm::SetCaptionControl(TControl* C) {
  if (C == FCaptionControl) return;
  if (FCaptionControl) FCaptionControl->RemoveFreeNotification(this);
  FCaptionControl = C;
  if (C) {
    C->FreeNotification(this);
    C->SetText(Text());
  }
}

void TUnpaintedWPForm::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomWPForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FCaptionControl) FCaptionControl = nullptr;
}

bool TUnpaintedWPForm::ContainsFocus() const {
  HWND f = GetFocus();
  // IsChild covers nested windows too, so focus in a control deep inside the form counts.
  return FHandle && f && (f == FHandle || IsChild(FHandle, f));
}

void TUnpaintedWPForm::SetFocus() {
  // Skipped when the focus is already inside, or it would be pulled away from the inner control
  // that has it.
  if (IsChildForm() && FHandle && !ContainsFocus()) ::SetFocus(FHandle);
  TCustomWPForm::SetFocus();
}

void TUnpaintedWPForm::GetTabOrderList(std::vector<TWinControl*>& List) {
  // While the child form itself is the active control, neither it nor its children are added to
  // the list.
  if (IsChildForm() && Screen()->ActiveControl() == this) return;
  TCustomWPForm::GetTabOrderList(List);
}

// Moves the focus as a child form appears or goes: a shown form takes it, and a hidden one hands
// it on, but only if it held it. The parent form's FocusControl is preferred; the plain system
// call serves parents without such a form.
void TUnpaintedWPForm::ChildShown(bool Visible) {
  if (!IsChildForm() || !FParent->HandleAllocated()) return;
  TCustomForm* owner = GetParentForm(FParent, false);
  if (Visible) {
    // This flag lets a form appear without taking the focus.
    if (PaintFlags() & 0x4000) return;
    if (owner) owner->FocusControl(this);
    else if (FHandle) ::SetFocus(FHandle);
    return;
  }
  if (!ContainsFocus()) return;
  // The topmost other visible windowed control of the parent takes the focus.
  for (int i = FParent->ControlCount() - 1; i >= 0; --i) {
    auto* w = dynamic_cast<TWinControl*>(FParent->Controls(i));
    if (!w || w == this || !w->Visible() || !w->HandleAllocated() || !IsWindowVisible(w->HandleValue())) continue;
    if (owner && w->CanFocus()) owner->FocusControl(w);
    else ::SetFocus(w->HandleValue());
    return;
  }
  // No sibling qualified, so the parent form is left without a focused control.
  if (owner && owner != this) owner->FocusControl(nullptr);
}

void TUnpaintedWPForm::WndProc(TMessage& Message) {
  // Handlers called from here may free the form. The guard is asked after such calls, before any
  // member is touched again.
  TDestroyGuard g(this);
  switch (Message.Msg) {
    case CM_TEXTCHANGED:
      if (FCaptionControl) FCaptionControl->SetText(Text());
      break;
    case WM_NCRBUTTONDOWN:
      // A right press on the frame of the form that runs modally cancels it.
      if ((FModalFlags & 1) && Application()->ModalLevel() > 0 && FHandle && GetActiveWindow() == FHandle) {
        // The press is consumed: the base class does not see it.
        SetModalResult(mrCancel);
        return;
      }
      break;
    case WM_MOUSEACTIVATE:
      // A click into a child form without focus gives it the focus before the base class handles
      // the message.
      if (IsChildForm() && !ContainsFocus()) {
        ChildShown(true);
        if (!g.Alive()) return;
      }
      break;
    case WM_SHOWWINDOW: {
      TCustomWPForm::WndProc(Message);
      if (g.Alive()) ChildShown(Message.WParam != 0);
      return;
    }
    default:
      break;
  }
  TCustomWPForm::WndProc(Message);
}

// --- TVectorForm

RZ_IMPLEMENT_CLASS(TVectorForm, TUnpaintedWPForm) {
  B.Enum("Style", &TVectorForm::Style, &TVectorForm::SetStyle, {"fsSober", "fsFlat"}).Default(fsSober);
  B.Event("OnFocusFX", &TVectorForm::OnFocusFX);
  B.Event("OnPaint", &TVectorForm::OnPaint);
}

TVectorForm::TVectorForm(TComponent* AOwner) : TUnpaintedWPForm(AOwner) {
  TCustomWPForm::SetPaintFlags(PaintFlags() | qcClipRects);
  // 1 means the show animation is over, so Paint draws the plain frame until WM_SHOWWINDOW starts
  // the animation from 0.
  FShowAmount = 1;
  SetPixelsPerInch(96);
  FDrag.DragMode = -2;
  // Its gestures are its own (taps and pans of the frame), under the platform's configuration.
  Touch()->SetInteractiveGestures(0);
  Touch()->SetParentTabletOptions(false);
  // Fills the frame colours from the initial Color, so that Paint has them before any
  // CM_COLORCHANGED arrives.
  ColorChanged();
}

TVectorForm::~TVectorForm() { RunDestruction(); }

void TVectorForm::BeforeDestruction() {
  // The animation clock must let go of the form before the base class starts taking it apart, or a
  // tick could still call into it.
  StopAnim();
  AnimUnsubscribeAll(this);
  TUnpaintedWPForm::BeforeDestruction();
}

void TVectorForm::SetStyle(TVectorFormStyle V) {
  if (V == FStyle) return;
  FStyle = V;
  Invalidate();
}

// The two derived colours are cached for Paint, so this has to run again after each colour change.
void TVectorForm::ColorChanged() { DeriveFrameColors(ColorToRGB(Color()), FFrameColor1, FFrameColor2); }

TColor TVectorForm::GetBackColor() {
  return static_cast<TColor>(FocusBackColor(static_cast<uint32_t>(ColorToRGB(Color())), FFocusAmount, FShadeStep));
}

void TVectorForm::GetFrameColors(TColor& C, int32_t& Opacity) {
  C = GetBackColor();
  Opacity = FrameOpacity(GlassExtended(), FFocusAmount);
}

// Shifts the point to inner coordinates by WindowBorder but tests for a border with NCBorder,
// which is empty while the form has no frame in effect.
int32_t TVectorForm::FrameZoneAt(int32_t X, int32_t Y) const {
  const TRect& wb = FGeom.WindowBorder;
  TRect c = ClientRect();
  TPoint inner{c.Width() - wb.Left - wb.Right, c.Height() - wb.Top - wb.Bottom};
  bool resizable = !Maximized() && !(FGeom.FixedWidth() && FGeom.FixedHeight());
  return rz::FrameZoneAt(X - wb.Left, Y - wb.Top, inner, resizable, Nonzero(FGeom.NCBorder), FGeom.FixedWidth(),
                         FGeom.FixedHeight(), Metrics().ScaleI(12), FOptions);
}

void TVectorForm::BeginDrag(TShiftState, TPoint P, int32_t Mode, bool Touch, TControl* Source) {
  // A second start during a drag ends the first one: releasing the capture brings
  // WM_CAPTURECHANGED, which calls EndFormDrag.
  if (FDrag.DragMode != -2) {
    if (FHandle && GetCapture() == FHandle) ReleaseCapture();
    return;
  }
  // A child form's bounds are in its parent's client coordinates, so the screen point has to be
  // converted to match.
  if (IsChildForm()) P = FParent->ScreenToClient(P);
  bool resizable = !Maximized() && !(FGeom.FixedWidth() && FGeom.FixedHeight());
  bool canMove = (FOptions & wpMovable) && !Maximized() && !(FHandle && IsIconic(FHandle));
  TDragStart s = rz::BeginDrag(FDrag, Mode, P, BoundsRect(), resizable, Nonzero(FGeom.NCBorder), canMove, Touch,
                               Captionized());
  if (s == dsLeaveCaptionized) {
    SetCaptionized(false);
  } else if (s == dsSizing) {
    ::SetCursor(Screen()->Cursors(ZoneCursor(FDrag.DragMode)));
    // BeginDrag has set BorderHot, and the animation now fades the border light in.
    StartAnim();
  }
  if (FDrag.DragMode == -2) {
    if (FHandle && GetCapture() == FHandle) ReleaseCapture();
  } else if (Source && Source != this && FHandle) {
    // The press came through another control. Taking the capture sends the following moves and the
    // button release to this form.
    SetCapture(FHandle);
    FCaptureSource = Source;
  }
}

// The callback DragTo runs after sizing. It works out an allowed top-left corner and shifts the
// whole rectangle there, so the size stays as the limits and steps left it.
void TVectorForm::KeepSizedOnScreen(void* Self, TRect& R) {
  auto* f = static_cast<TVectorForm*>(Self);
  if (gNoKeepOnScreen) return;
  int32_t x = R.Left, y = R.Top;
  if (f->IsChildForm()) {
    if (!gKeepChildFormsInside) return;
    TRect pc = f->FParent->ClientRect();
    KeepOnScreenChild(x, y, R.Width(), pc.Width(), pc.Height());
  } else {
    if (!gKeepFormsOnDesktop || f->FParentWindow) return;
    KeepOnScreenDesktop(x, y, R.Width(), DesktopArea());
  }
  RectOffset(R, x - R.Left, y - R.Top);
}

void TVectorForm::DragFormTo(TPoint P, TShiftState Shift) {
  if (FDrag.DragMode == -2) return;
  if (IsChildForm()) P = FParent->ScreenToClient(P);
  TSnapTargets t;
  GetSnapTargets(t);
  TRect b = BoundsRect();
  const bool sizing = FDrag.DragMode > 0;
  if (rz::DragTo(FDrag, P, (Shift & ssShift) != 0, DragThreshold, FGeom, t, b, KeepSizedOnScreen, this)) {
    // Setting the bounds can run handlers that free the form.
    TDestroyGuard g(this);
    SetBoundsRect(b);
    if (!g.Alive()) return;
    // Paints at once instead of waiting for the queue, so the contents keep up with the dragged
    // edge.
    if (sizing && (FOptions & wpNoFlickerSizing) && FHandle) UpdateWindow(FHandle);
  }
  // A pending move has mode 0 and leaves the cursor alone until the threshold is crossed.
  if (FDrag.DragMode == -1) ::SetCursor(Screen()->Cursors(crSizeAll));
  else if (FDrag.DragMode > 0) ::SetCursor(Screen()->Cursors(ZoneCursor(FDrag.DragMode)));
}

void TVectorForm::EndFormDrag() {
  if (FDrag.DragMode == -2) return;
  const bool sizing = FDrag.DragMode > 0;
  // Goes idle before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, which calls
  // this method again, and the test at the top then ends that call.
  FDrag.DragMode = -2;
  if (sizing) {
    ::SetCursor(Screen()->Cursors(crDefault));
    FDrag.BorderHot = false;
    StartAnim();
    TRect c = ClientRect();
    // The size the user has just chosen becomes the one to return to from the captionized state.
    // The border lies inside the client rectangle here, so it is taken off.
    FGeom.RestoreSize = TPoint{c.Width() - FGeom.NCBorder.Left - FGeom.NCBorder.Right,
                               c.Height() - FGeom.NCBorder.Top - FGeom.NCBorder.Bottom};
  }
  FCaptureSource = nullptr;
  if (FHandle && GetCapture() == FHandle) ReleaseCapture();
}

void TVectorForm::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  TUnpaintedWPForm::ChangeScale(M, D);
  // The product is taken in 64 bits and the result cut towards zero; 96 pixels per inch scaled by
  // 144/96 become 144.
  auto sc = [&](int32_t V) { return static_cast<int32_t>(static_cast<int64_t>(V) * M / D); };
  FCaptionOffset = TPoint{sc(FCaptionOffset.X), sc(FCaptionOffset.Y)};
  FCaptionOffsetMax = TPoint{sc(FCaptionOffsetMax.X), sc(FCaptionOffsetMax.Y)};
  SetPixelsPerInch(sc(PixelsPerInch()));
}

void TVectorForm::SelectNCBorder() {
  // The base class must choose the new border first, since the client offset and the glass margins
  // are both read from it.
  TUnpaintedWPForm::SelectNCBorder();
  FClientOffset = TPoint{FGeom.NCBorder.Left, FGeom.NCBorder.Top};
  UpdateGlass();
}

void TVectorForm::UpdateGlass() {
  if (!FHandle) return;
  bool want = !IsChildForm() && !(FOptions & wpNoGlass) && AnimLevel() >= 1 && (IsGlassForm() || gAllowGlass);
  // Loaded once and kept for the life of the process. If the library or either function is absent,
  // the glass state ends up off.
  static HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
  bool on = false;
  if (dwm) {
    using IsOnFn = HRESULT(WINAPI*)(BOOL*);
    // The order left, right, top, bottom is the layout the system call expects, unlike that of
    // TRect.
    struct Margins4 {
      int L, R, T, B;
    };
    using ExtendFn = HRESULT(WINAPI*)(HWND, const Margins4*);
    auto isOn = reinterpret_cast<IsOnFn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    auto extend = reinterpret_cast<ExtendFn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmExtendFrameIntoClientArea")));
    BOOL composed = FALSE;
    if (isOn && extend && SUCCEEDED(isOn(&composed)) && composed) {
      const TRect& b = FGeom.NCBorder;
      // Zero margins are sent when glass is not wanted, which takes back an earlier extension.
      Margins4 m = want ? Margins4{b.Left, b.Right, b.Top, b.Bottom} : Margins4{0, 0, 0, 0};
      on = SUCCEEDED(extend(FHandle, &m)) && want;
    }
  }
  // Only bit 0 records glass; the other bits are kept.
  FGlassState = on ? (FGlassState | 1) : (FGlassState & ~1);
}

void TVectorForm::StartAnim() {
  // Callers may start it freely, since a running animation just continues towards the new targets.
  if (FAnimRunning || IsDestroying()) return;
  FAnimRunning = true;
  if (!AnimSubscribe<&TVectorForm::AnimTick>(this, true)) {
    // No clock: the motion ends at once.
    FAnimRunning = false;
    // With so long a time Decay comes out as 0 and the show amount passes 1, so one step puts
    // everything at its target.
    AnimStep(kJumpToEnd);
  }
}

void TVectorForm::StopAnim() {
  if (!FAnimRunning) return;
  FAnimRunning = false;
  AnimUnsubscribe<&TVectorForm::AnimTick>(this);
}

void TVectorForm::AnimTick() {
  if (!AnimStep(AnimElapsed())) StopAnim();
}

// Moves the border light, the focus amount and the show amount by one tick, asks for the repaint
// they need, and answers true while one of them is still on its way. The targets are read afresh
// each time, so a change halfway simply turns the motion round.
bool TVectorForm::AnimStep(int32_t ElapsedMs) {
  const float hot = FDrag.BorderHot ? 1.0f : 0.0f;
  // The light comes up faster than it fades, over 200 against 300 ms. Below level 2 it switches at
  // once.
  if (AnimLevel() >= 2)
    FBorderAmount = ApproachAmount(FBorderAmount, hot, Decay(ElapsedMs, hot > FBorderAmount ? 200 : 300));
  else
    FBorderAmount = hot;
  const float active = FormActive() ? 1.0f : 0.0f, oldFocus = FFocusAmount;
  if (FOptions & wpNoFocusAnim)
    FFocusAmount = active;
  else
    FFocusAmount = ApproachAmount(FFocusAmount, active, Decay(ElapsedMs, active > FFocusAmount ? 300 : 600));
  // Unlike the other two, this amount grows evenly, from 0 to 1 in 900 ms.
  if (ElapsedMs > 0) FShowAmount = std::min(1.0f, FShowAmount + static_cast<float>(ElapsedMs) / 900.0f);
  TDestroyGuard g(this);
  // The focus amount colours the whole background, which children can show through, so the form
  // repaints and tells its controls. Otherwise only the frame strips need it.
  if (FFocusAmount != oldFocus) {
    Invalidate();
    NotifyControls(CM_PARENTCOLORCHANGED);
    if (!g.Alive()) return false;
    if (OnFocusFX) OnFocusFX(this);
    if (!g.Alive()) return false;
  } else {
    InvalidateFrame();
  }
  // Exact comparison works because ApproachAmount lands on 0 and 1 instead of creeping towards
  // them.
  return FBorderAmount != hot || FFocusAmount != active || FShowAmount < 1.0f;
}

void TVectorForm::InvalidateFrame() {
  if (!FHandle) return;
  TRect c = ClientRect();
  int32_t d = Metrics().ThinLineWidth;
  int32_t r = d, b = d;
  bool resizable = !Maximized() && !(FGeom.FixedWidth() && FGeom.FixedHeight());
  // The right and bottom strips widen to the border thickness because Paint fills a triangle in
  // that corner of a resizable form.
  if (resizable) r = std::max(r, FGeom.NCBorder.Right), b = std::max(b, FGeom.NCBorder.Bottom);
  RECT strips[4] = {{c.Left, c.Top, c.Right, c.Top + d},
                    {c.Left, c.Top, c.Left + d, c.Bottom},
                    {c.Right - r, c.Top, c.Right, c.Bottom},
                    {c.Left, c.Bottom - b, c.Right, c.Bottom}};
  for (const RECT& s : strips) InvalidateRect(FHandle, &s, FALSE);
}

void TVectorForm::Paint() {
  if (!Surface()) return;
  TDIB& S = *Surface();
  const TRect R = ClientRect();
  const int32_t W = R.Width(), H = R.Height();
  if (W <= 0 || H <= 0) return;
  int32_t d = Metrics().ThinLineWidth;
  // Without a frame line R2 equals the whole client rectangle, and the frame drawing below is
  // skipped.
  if (FGeom.NCBorder.Top == 0 && (FOptions & wpNoMaximizedBorder)) d = 0;
  TRect R2 = R;
  RectInflate(R2, -d, -d);

  TColor C;
  int32_t A;
  GetFrameColors(C, A);
  S.FillRect(R2, ScaleColorAlpha(ColorToPixel(C), static_cast<uint32_t>(A)), 256);

  if (FStyle == fsSober && d > 0 && (FGeom.NCBorder.Top > 0 || Parent())) {
    TRect t{R2.Left, R2.Top, R2.Right, R2.Top + d};
    // The clip is narrowed to the top line for the glow only, and has to be put back before the
    // frame is drawn.
    TRect saved = S.ClipRect();
    if (S.IntersectClipRect(t, 3)) {
      float w = static_cast<float>(t.Width());
      S.SetPixelMode(pmAdd);
      DrawGlow(S, t.Left + 0.5f * w, static_cast<float>(t.Top), w, static_cast<float>(Metrics().LineWidth) / w,
               0x0C0C0C, 1.0f, 1.0f);
      S.SetPixelMode(pmNormal);
    }
    S.SetClipRect(saved, 1);
  }

  const TRect& clip = S.ClipRect();
  // A repaint that lies wholly inside the frame line, such as one for a single control, skips the
  // frame.
  bool clipInside = clip.Left >= R2.Left && clip.Top >= R2.Top && clip.Right <= R2.Right && clip.Bottom <= R2.Bottom;
  if (d > 0 && !clipInside) {
    const uint32_t rest = FrameRestColor(static_cast<uint32_t>(C) & 0xFFFFFF);
    const uint32_t m = FrameMixColor(FFrameColor1, rest, FBorderAmount) & 0xFFFFFF;
    const bool animating = FBorderAmount != 0 || FShowAmount < 1;
    agg::TAggRef rr = SurfaceRenderer(S);
    rr.NewPath();
    if (animating) {
      if (FBorderAmount != 0) {
        const int32_t e = FDrag.LastEdge;
        // The light spreads from the edge or corner last dragged: seRight gives (W, H/2),
        // seTopLeft gives (0, 0), and no edge gives the centre. LastEdge outlives the drag so that
        // the fade-out keeps its place.
        double x = EdgeMovesLeft(e) ? 0.0 : EdgeMovesRight(e) ? W : W / 2.0;
        double y = EdgeMovesTop(e) ? 0.0 : EdgeMovesBottom(e) ? H : H / 2.0;
        bool centre = x == W / 2.0 && y == H / 2.0;
        // From an edge the light has the whole form to cross, so its radius is larger than from
        // the centre. The W / H ratio passed below fits the circle to the form's shape.
        double radius = H * (centre ? 0.6666666666666666 : 1.1666666666666667);
        SetGradient(S, m | 0xFF000000u, rest | 0xFF000000u, -0.5f, 3, agg::kPaintFill);
        rr.RadialGradient(x, y, radius, 0, static_cast<double>(W) / H, agg::kPaintFill);
      } else {
        rr.SetFillColor(m | 0xFF000000u);
      }
      rr.MoveTo(R.Left, R.Top);
      rr.LineTo(R.Right, R.Top);
      rr.LineTo(R.Right, R.Bottom);
      rr.LineTo(R.Left, R.Bottom);
      rr.ClosePath();
      // The inner rectangle runs the opposite way round to the outer one, so the fill leaves it
      // empty and colours only the ring between them.
      rr.MoveTo(R2.Left, R2.Top);
      rr.LineTo(R2.Left, R2.Bottom);
      rr.LineTo(R2.Right, R2.Bottom);
      rr.LineTo(R2.Right, R2.Top);
      rr.ClosePath();
    } else {
      rr.SetFillColor(m | 0xFF000000u);
    }
    bool resizable = !Maximized() && !(FGeom.FixedWidth() && FGeom.FixedHeight());
    if (resizable && Nonzero(FGeom.NCBorder)) {
      double e = std::min(FGeom.NCBorder.Right, FGeom.NCBorder.Bottom) - d;
      // The triangle grows by up to half while the bottom-right corner is lit: a border of 8 with
      // a line of 1 gives 7 at rest and 10.5 at full light.
      if (FDrag.LastEdge == seBottomRight) e *= 1.0 + 0.5 * FBorderAmount;
      if (e > 0) {
        rr.MoveTo(R2.Right, R2.Bottom);
        rr.LineTo(R2.Right - e, R2.Bottom);
        rr.LineTo(R2.Right, R2.Bottom - e);
        rr.ClosePath();
      }
    }
    rr.Render(agg::kRenderFill);
    if (FShowAmount < 1) {
      // c runs from -1 to 1, which sweeps the gradient diagonally across the form: it ends at the
      // top-left corner at 0, spans the form at 0.5 and starts at the bottom-right corner at 1.
      double c = 2.0 * FShowAmount - 1.0;
      rr.LinearGradient(c * W, c * H, c * W + W, c * H + H, agg::kPaintFill);
      // The band dims as it travels, from factor 256 at the start to 128 at the end. Its outer
      // stops have alpha 0, so it fades out on both sides.
      uint32_t k = ScaleColor(FFrameColor2, static_cast<uint32_t>(RoundEven((1.0 - 0.5 * FShowAmount) * 256.0))) &
                   0xFFFFFF;
      SetGradient3(S, k, k | 0xFF000000u, k, 128, 0, 0, 1, agg::kPaintFill);
      rr.Render(agg::kRenderFill);
    }
    if (!animating) S.FrameRect(R, ColorToPixel(static_cast<TColor>(m)), 256, d);
  }
  // Comes last, so a handler draws over the background and the frame.
  if (OnPaint) OnPaint(this);
}

bool TVectorForm::Gesture(TMessage& Message) {
  TGestureInfo gi;
  if (!ReadGesture(nullptr, Message, gi)) return false;  // the location stays on the screen
  TDestroyGuard g(this);
  bool handled = true;
  const TPoint sp = gi.Location;
  switch (gi.Id) {
    case gidTwoFingerTap:
      switch (TwoFingerTapAction(static_cast<int32_t>(gi.Distance), Metrics().ScaleI(125), FGeom.MinMax)) {
        case taToggleMaximized: SetMaximized(!Maximized()); break;
        case taClose: Close(); break;
        default: break;
      }
      break;
    case gidPan:
      if (gi.Begins()) {
        TPoint local = ScreenToClient(sp);
        int32_t reach = std::min(Metrics().TrueScaleI(96), Width() / 3);
        // Passed as touch, so a pan that means a move starts moving at once, without the drag
        // threshold.
        BeginDrag(0, sp, PanDragMode(local.X, Width(), reach), true, nullptr);
      } else if (gi.Ends()) {
        EndFormDrag();
      } else if (FDrag.DragMode != -2) {
        DragFormTo(sp, 0);
      }
      break;
    default:
      handled = false;
  }
  if (!handled) return false;  // the platform's handling closes the record
  // Handled records are ours to close, also when the form went with the gesture.
  CloseGesture(Message);
  if (g.Alive()) Message.Result = 0;
  return true;
}

void TVectorForm::ChildDeactivate() {
  if (!FChildActive) return;
  // The flag changes before the messages and events go out, so code they reach already sees the
  // new state.
  FChildActive = false;
  // Windows activates only top-level windows by itself, so a child form has to be sent this
  // message to change its look.
  if (FHandle) SendMessageW(FHandle, WM_NCACTIVATE, FALSE, 0);
  Deactivate();
  StartAnim();
}

void TVectorForm::ChildActivate() {
  FChildActive = true;
  Activate();
  if (FHandle) SendMessageW(FHandle, WM_NCACTIVATE, TRUE, 0);
  StartAnim();
}

void TVectorForm::WndProc(TMessage& Message) {
  TDestroyGuard g(this);
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Only a press on the bare form starts a drag; one over a control is left to that control.
      if (FDrag.DragMode == -2 && !ControlAtPos(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}, false)) {
        // The drag works in screen coordinates because client ones shift as the form moves. The
        // signed macros keep positions on monitors left of or above the main one negative.
        DWORD mp = GetMessagePos();
        TPoint sp{GET_X_LPARAM(mp), GET_Y_LPARAM(mp)};
        BeginDrag(KeysToShiftState(static_cast<uint32_t>(Message.WParam)), sp,
                  FrameZoneAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)), false, nullptr);
        if (!g.Alive()) return;
      }
      break;
    case WM_MOUSEMOVE:
      if (FDrag.DragMode != -2) {
        DWORD mp = GetMessagePos();
        DragFormTo(TPoint{GET_X_LPARAM(mp), GET_Y_LPARAM(mp)}, KeysToShiftState(static_cast<uint32_t>(Message.WParam)));
        // During a drag the moves are consumed, so the base class does not see them.
        return;
      }
      break;
    case WM_LBUTTONUP:
      EndFormDrag();
      if (!g.Alive()) return;
      break;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // LParam names the window that gains the capture. When that is this form, as after the
      // SetCapture in BeginDrag, the drag has to go on; a cancel always ends it.
      if (reinterpret_cast<HWND>(Message.LParam) != FHandle || Message.Msg == WM_CANCELMODE) EndFormDrag();
      if (!g.Alive()) return;
      break;
    case WM_SETCURSOR:
      if (LOWORD(Message.LParam) == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == FHandle &&
          Screen()->Cursor() == crDefault) {
        TCursor cur = crDefault;
        if (FDrag.DragMode == -1) {
          cur = crSizeAll;
        } else if (FDrag.DragMode > 0) {
          cur = ZoneCursor(FDrag.DragMode);
        } else {
          // WM_SETCURSOR carries no position, so the pointer is asked for directly.
          POINT sp;
          GetCursorPos(&sp);
          TPoint p = ScreenToClient(TPoint{sp.x, sp.y});
          if (!ControlAtPos(p, false)) cur = ZoneCursor(FrameZoneAt(p.X, p.Y));
        }
        if (cur != crDefault) {
          ::SetCursor(Screen()->Cursors(cur));
          // A nonzero result stops further processing, which would set the cursor again.
          Message.Result = 1;
          return;
        }
      }
      break;
    case WM_SHOWWINDOW:
      TUnpaintedWPForm::WndProc(Message);
      if (!g.Alive()) return;
      if (Message.WParam) {
        // An animation still under way is not restarted, and a form without a top border has no
        // frame to animate.
        if (AnimLevel() > 2 && !(FOptions & wpNoBorderAnimOnShow) && !Maximized() && FShowAmount >= 1 &&
            FGeom.NCBorder.Top != 0) {
          FShowAmount = 0;
          StartAnim();
        }
      } else {
        StopAnim();
        // Hiding resets the amounts, so the focus fades in from nothing the next time the form is
        // shown.
        FBorderAmount = FFocusAmount = 0;
        FShowAmount = 1;
      }
      return;
    case WM_ACTIVATE:
      TUnpaintedWPForm::WndProc(Message);
      if (!g.Alive()) return;
      UpdateGlass();
      StartAnim();
      return;
    case CM_COLORCHANGED:
      ColorChanged();
      break;
    case WM_GESTURE:
      if (Gesture(Message)) return;
      break;
    default:
      break;
  }
  TUnpaintedWPForm::WndProc(Message);
  // Needs the window handle, so it waits until the base class has handled the creation; earlier
  // calls of UpdateGlass return without effect.
  if (Message.Msg == WM_CREATE && g.Alive()) UpdateGlass();
}

// --- TChildVectorForm

RZ_IMPLEMENT_CLASS(TChildVectorForm, TVectorForm) {}

TChildVectorForm::TChildVectorForm(TComponent* AOwner) : TVectorForm(AOwner) {
  SetTabStop(true);
  FOptions |= wpNoFlickerSizing;
}

TChildVectorForm::~TChildVectorForm() { RunDestruction(); }

void TChildVectorForm::WndProc(TMessage& Message) {
  // A click activates the child form as Windows would a top-level one: its siblings are
  // deactivated first, so two of them are not active at once, then it comes to the front and takes
  // the focus.
  if (Message.Msg == WM_MOUSEACTIVATE && IsChildForm() && !FChildActive) {
    TDestroyGuard g(this);
    for (int i = 0; i < FParent->ControlCount(); ++i) {
      auto* sib = dynamic_cast<TChildVectorForm*>(FParent->Controls(i));
      if (sib && sib != this) sib->ChildDeactivate();
      // A sibling's handler may free this form, and the loop reads FParent again on the next pass.
      if (!g.Alive()) return;
    }
    ChildActivate();
    if (!g.Alive()) return;
    if (FHandle && IsWindowVisible(FHandle)) BringToFront();
    if (TCustomForm* f = GetParentForm(FParent, false)) f->FocusControl(this);
    if (!g.Alive()) return;
  }
  // A maximized child is tied to all four sides and so follows its parent's size; otherwise it
  // only keeps its place from the top left.
  if (Message.Msg == WM_SIZE && IsChildForm())
    SetAnchors(Maximized() ? TAnchors(akLeft | akTop | akRight | akBottom) : TAnchors(akLeft | akTop));
  TVectorForm::WndProc(Message);
}

// --- helpers

void BeginFormDrag(TCustomForm* Form, TShiftState Shift, int32_t, int32_t, int32_t Mode, TControl* Source) {
  auto* v = dynamic_cast<TVectorForm*>(Form);
  if (!v) return;
  DWORD mp = GetMessagePos();
  v->BeginDrag(Shift, TPoint{GET_X_LPARAM(mp), GET_Y_LPARAM(mp)}, Mode, false, Source);
}

void GetFrameColors(TCustomForm* Form, TColor& C, int32_t& Opacity) {
  if (auto* v = dynamic_cast<TVectorForm*>(Form)) {
    v->GetFrameColors(C, Opacity);
    return;
  }
  // Other forms answer their own back colour, fully opaque, and a null form answers colour 0.
  C = Form ? ColorToRGB(Form->GetBackColor()) : 0;
  Opacity = 256;
}

}  // namespace rz
