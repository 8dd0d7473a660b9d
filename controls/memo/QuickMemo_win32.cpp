/*
 * Joins a text model and a text layout to a Windows control. Messages, mouse, keys and gestures
 * arrive here; FModel applies them to text, selection and caret, and FLayout supplies the
 * positions that painting and hit testing use. A changed font, size or option refreshes the
 * metrics and lays out the whole text, while an edit passes on its range and may be laid out in
 * pieces on a timer. Input that depends on positions completes a pending layout first. The painted
 * caret is this control's own; an invisible system caret follows it while the control has the
 * focus.
 */
#include "controls/memo/QuickMemo.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "classlib/Forms.h"
#include "classlib/Messages.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "controls/memo/QuickMemoMenu.h"
#include "controls/memo/QuickMemoNumber.h"
#include "controls/memo/QuickMemoPaint.h"
#include "controls/menus/QuickPopup.h"
#include "controls/memo/QuickMemoPlatform.h"

#undef DrawText  // the platform's macro, not the font's method

namespace rz {

namespace {

// The invisible system caret's bitmap: one monochrome pixel whose bit is 0, made once.
HBITMAP CaretBitmap() {
  static HBITMAP bmp = [] {
    // A bitmap row fills a whole 16-bit word, even for one pixel. The caret is drawn by inverting
    // the screen, so a 0 bit changes nothing there.
    const uint16_t bits[1] = {0};
    return CreateBitmap(1, 1, 1, 1, bits);
  }();
  return bmp;
}

// Only Shift, Alt and Ctrl pass to the model; the mouse button and double-click bits of S are
// dropped. With ssShift and ssCtrl set the result is kShiftKey | kCtrlKey.
TMemoShift MemoShift(TShiftState S) {
  return static_cast<TMemoShift>(((S & ssShift) ? kShiftKey : 0) | ((S & ssAlt) ? kAltKey : 0) |
                                 ((S & ssCtrl) ? kCtrlKey : 0));
}

}  // namespace

RZ_IMPLEMENT_CLASS(TQuickCustomMemo, TVectorPanel) {
  B.Prop("Text", &TQuickCustomMemo::Text, &TQuickCustomMemo::SetText);
  B.Enum("AccessMode", &TQuickCustomMemo::AccessMode, &TQuickCustomMemo::SetAccessMode,
         {"qmFull", "qmReadOnly", "qmViewOnly"})
      .Default(qmFull);
  B.Enum("Alignment", &TQuickCustomMemo::Alignment, &TQuickCustomMemo::SetAlignment,
         {"taLeftJustify", "taRightJustify", "taCenter"})
      .Default(0);
  B.Prop("SelColor", &TQuickCustomMemo::SelColor, &TQuickCustomMemo::SetSelColor).Default(0xFF0080FF);
  B.Event("OnChange", &TQuickCustomMemo::OnChange);
  B.Event("OnGetDisplayText", &TQuickCustomMemo::OnGetDisplayText);
}

RZ_IMPLEMENT_CLASS(TQuickMemo, TQuickCustomMemo) {
  B.Set("Options", &TQuickMemo::OptionBits, &TQuickMemo::SetOptionBits,
        {"qmSingleLine", "qmWordBreak", "qmCharBreak", "qmFillWidth", "qmAutoYOffset", "qmPassword", "qmNumerical",
         "qmNoZoom", "qmUseTab", "qmNoUnfocus", "qmNoUnfocusOnAccept", "qmVFadeOut", "qmHFadeOut"})
      .Default(TQuickMemoOptions{qmWordBreak}.Bits());
}

void RegisterMemoClasses() {
  TQuickScrollBoxScroller::StaticClass();
  TVectorPanel::StaticClass();
  TQuickCustomMemo::StaticClass();
  TQuickMemo::StaticClass();
}

// There is no window yet, so the closing UpdateLayoutFlags only prepares flags and metrics:
// LayoutText returns at once without a handle, and CreateWnd does the first real layout.
TQuickCustomMemo::TQuickCustomMemo(TComponent* AOwner) : TVectorPanel(AOwner) {
  SetPaintFlags(FPaintFlags | qcBuffered | qcTouchTarget);
  FModel.SetOptions({qmSingleLine});
  SetScrollOptions(sbPan);
  FModel.OnChange = TQuickMemoEvent::Bind<&TQuickCustomMemo::Changed>(this);
  SetCursor(crIBeam);
  UpdateFocusColor();
  UpdateTouchSettings();
  UpdateLayoutFlags();
}

TQuickCustomMemo::~TQuickCustomMemo() {
  RunDestruction();
  // The clock must let go of this object before it is gone, or its next tick would call BlinkCaret
  // on freed memory.
  AnimUnsubscribe<&TQuickCustomMemo::BlinkCaret>(this);
  // DestroyCaret acts on the thread's one caret, whichever control made it. The focus test keeps
  // it from taking away the caret of the control that has the focus now.
  if (FSysCaretMade && HandleAllocated() && GetFocus() == HandleValue()) DestroyCaret();
}

// The base constructor leaves the model single-line; this sets the same options that the class
// declares as the default of Options, and the two must stay equal.
TQuickMemo::TQuickMemo(TComponent* AOwner) : TQuickCustomMemo(AOwner) { SetOptions({qmWordBreak}); }

void TQuickCustomMemo::Changed(TQuickMemoModel&) {
  if (OnChange) OnChange(this);
}

void TQuickCustomMemo::SetAlignment(int V) {
  if (V == FAlignment) return;
  FAlignment = V;
  UpdateLayoutFlags();
}

// The colour affects only painting, so a repaint is enough and the layout stays.
void TQuickCustomMemo::SetSelColor(uint32_t V) {
  FSelColor = V;
  UpdateFocusColor();
  InvalidateViewport();
}

void TQuickCustomMemo::UpdateFocusColor() {
  TColor c = FColor;
  // A negative colour stands for a system colour with its index in the low byte: 0xFF000005 gives
  // GetSysColor(5), the window colour.
  if (c < 0) c = static_cast<TColor>(GetSysColor(c & 0xFF));
  SetFocusColor(QuickMemoFocusColor(FSelColor, c));
}

// --- layout

void TQuickCustomMemo::Layout(const char16_t* Text, size_t Length, TQuickMemoRect& Rect, uint32_t Flags,
                              float* Positions) {
  // The font works on a rectangle of doubles, so Rect is copied in and the font's result copied
  // back: Rect is both input and output.
  TRectD r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  QuickFont()->TextLayout(std::u16string(Text, Length), Positions, r, Flags);
  Rect = {r.Left, r.Top, r.Right, r.Bottom};
}

void TQuickCustomMemo::UpdateMetrics() {
  FLineHeight = std::max(1, QuickFont()->LinePitch());
  // A twentieth of the font's line pitch, but no thinner than LineWidth: pitch 40 gives 2, pitch
  // 16 with LineWidth 1 gives 1. It is taken before the single-line case changes FLineHeight, so a
  // tall edit box does not get a thick caret.
  FCaretWidth = std::max(static_cast<float>(FLineHeight) / 20.0f, static_cast<float>(PanelMetrics().LineWidth));
  // A single line fills the client area between the margins: height 30 with a margin of 4 gives
  // 22.
  if (FModel.Options().Contains(qmSingleLine) && HandleAllocated())
    FLineHeight = std::max(1, ClientHeight() - 2 * FModel.Margin().Y);
}

void TQuickCustomMemo::UpdateBaseline() {
  TQuickFont* f = QuickFont();
  double c = 0;
  bool set = false;
  if (f->YSpacing() != 1) {
    // Half of the extra line spacing goes above the text: pitch 24 and line height 16 give an
    // offset of 4.
    c = (f->LinePitch() - f->LineHeight()) / 2.0;
    set = true;
  }
  if (FModel.Options().Contains(qmAutoYOffset) && !FModel.Options().Contains(qmSingleLine)) {
    c -= (f->CapCentreHeight() - f->LineHeight()) / 2.0;
    set = true;
  }
  // When neither case applies the font keeps the offset it has. floor rounds upwards on the screen
  // for negative values too: −1.5 becomes −2.
  if (set) f->SetYOffset(std::floor(c));
}

void TQuickCustomMemo::UpdateLayoutFlags() {
  FLayoutFlags = QuickMemoLayoutFlags(FModel.Options(), FAlignment, FModel.EditMode());
  UpdateMetrics();
  // The recorded edit is taken and dropped, since a full layout covers it. Left in the model, it
  // would be handed to the next UpdateLayout although the layout already contains it.
  FModel.TakeEdit();
  LayoutText(nullptr);
  InvalidateViewport();
  FModel.ScrollCaretIntoView();
}

void TQuickCustomMemo::UpdateLayout() {
  InvalidateViewport();
  const TQuickMemoEditRange e = FModel.TakeEdit();
  // An assigned text is laid out at once, as callers read its extents next; an edit's long
  // text (a large paste, its undo) goes on a piece per message.
  LayoutText(&e, e.Whole ? SIZE_MAX : FLayout.FChunk);
}

void TQuickCustomMemo::LayoutText(const TQuickMemoEditRange* Edit, size_t Budget) {
  // FInLayout turns away nested calls: setting the extents below may resize the client area, and
  // Resize would lay out again in the middle of this run. Without a window there is nothing to
  // measure against, and CreateWnd lays out everything later.
  if (!HandleAllocated() || FInLayout) return;
  FInLayout = true;
  TQuickMemoLayoutParams p;
  p.Client = ClientRect();
  p.Margin = FModel.Margin();
  p.Flags = FLayoutFlags;
  p.Editable = FModel.Editable();
  p.Password = FModel.Options().Contains(qmPassword);
  p.VScrollerSize = VScrollerSize();
  FLayout.LayoutText(*this, FModel.Text(), p, Edit, Budget);
  SetHMax(FLayout.HMax());
  SetVMax(FLayout.VMax());
  FInLayout = false;
  LayoutStepped();
}

// Takes up the layout where the last piece stopped, for at most Budget more. The extents grow with
// each piece, so the scroll range is set again every time.
void TQuickCustomMemo::ContinueLayout(size_t Budget) {
  if (!FLayout.Pending() || FInLayout || !HandleAllocated()) return;
  FInLayout = true;
  FLayout.ContinueText(*this, FModel.Text(), Budget);
  SetHMax(FLayout.HMax());
  SetVMax(FLayout.VMax());
  FInLayout = false;
  InvalidateViewport();
  LayoutStepped();
}

void TQuickCustomMemo::LayoutStepped() {
  // The next pieces come on a timer: its message has the lowest priority, so input and
  // painting go first (a posted message would be taken before them every time).
  if (FLayout.Pending() && !FLayoutPosted)
    FLayoutPosted = SetTimer(static_cast<HWND>(Handle()), kLayoutTimer, USER_TIMER_MINIMUM, nullptr) != 0;
  // FLayoutPosted tells whether the timer exists, so it is set once, however many pieces follow,
  // and killed when the last piece is done, whether by the timer or by input that finished the
  // layout.
  if (!FLayout.Pending() && FLayoutPosted) {
    KillTimer(static_cast<HWND>(Handle()), kLayoutTimer);
    FLayoutPosted = false;
  }
  // The caret gets its place from the new positions before the scroll that was put off uses it.
  FModel.UpdateCaret();
  if (!FLayout.Pending() && FScrollWhenLaidOut) {
    FScrollWhenLaidOut = false;
    FModel.ScrollCaretIntoView();
  }
}

void TQuickCustomMemo::ScrollRectIntoView(const TRect& R) {
  // The caret's place is not known before its line is laid out.
  if (FLayout.Pending()) {
    // R is dropped, not kept: LayoutStepped later scrolls to wherever the caret is by then.
    FScrollWhenLaidOut = true;
    return;
  }
  TVectorPanel::ScrollRectIntoView(R);
}

void TQuickCustomMemo::AdjustScrollers() {
  TVectorPanel::AdjustScrollers();
  if (TScrollerModel* v = Scroller(kV)) {
    // One line step is a line of text and a page step is eight: with a line height of 20, 20 and
    // 160 pixels.
    v->SetLineSize(FLineHeight);
    v->SetPageSize(8.0 * FLineHeight);
  }
}

void TQuickCustomMemo::CreateWnd() {
  TVectorPanel::CreateWnd();
  // A timer belongs to its window and went with the old one. If the flag stayed set, LayoutStepped
  // would start no timer for the new window and a long layout would stop after its first piece.
  FLayoutPosted = false;
  UpdateBaseline();
  UpdateMetrics();
  FModel.TakeEdit();
  LayoutText(nullptr);
}

void TQuickCustomMemo::Resize() {
  TVectorPanel::Resize();
  // Metrics come before the layout because a single line takes its height from the client area.
  UpdateMetrics();
  FModel.TakeEdit();
  LayoutText(nullptr);
}

void TQuickCustomMemo::ChangeScale(int32_t M, int32_t D) {
  if (M != D) {
    const TPoint m = FModel.Margin();
    // The product is formed in 64 bits so that it cannot overflow, and the quotient is truncated:
    // a margin of 5 scaled by 144/96 becomes 7. The base scales the control afterwards, so a
    // layout caused by its resizing already sees the new margin.
    FModel.SetMargin({static_cast<int32_t>(int64_t{m.X} * M / D), static_cast<int32_t>(int64_t{m.Y} * M / D)});
  }
  TVectorPanel::ChangeScale(M, D);
}

std::u16string TQuickCustomMemo::GetDisplayText(bool ForDisplay) {
  std::u16string s = FModel.Text();
  const TQuickMemoOptions o = FModel.Options();
  // Masking replaces one code unit by one, so indexes into the masked text match the real one.
  // Spaces and line breaks are kept, and the mask applies whether or not the text is for display.
  if (o.Contains(qmPassword)) {
    for (auto& c : s)
      if (c > 0x20) c = TQuickMemoModel::PasswordChar;
  } else if (ForDisplay && o.Contains(qmSingleLine) && o.Contains(qmNumerical)) {
    MarkMemoNumber(s);  // the process's decimal separator is a point
  }
  if (ForDisplay && OnGetDisplayText) OnGetDisplayText(this, s);
  // Added after the handler has run, so the result ends in a line break whatever the handler made
  // of the text.
  s += u'\r';
  return s;
}

// --- the view's neighbours

int32_t TQuickCustomMemo::CharAtPoint(int32_t X, int32_t Y) {
  FinishLayout();
  // A single line is hit at any height: with margin 4 and line height 22, Y becomes 15, the middle
  // of the line.
  if (FModel.Options().Contains(qmSingleLine)) Y = FModel.Margin().Y + FLineHeight / 2;
  return FLayout.CharAtPoint(static_cast<double>(X) + TVectorPanel::HPos(),
                             static_cast<double>(Y) + TVectorPanel::VPos(), FModel.Text());
}

TRect TQuickCustomMemo::GetViewportRect() {
  TRect r;
  TVectorPanel::GetViewportRect(r);
  return r;
}

bool TQuickCustomMemo::Focused() { return TWinControl::Focused(); }
void TQuickCustomMemo::Unfocus() { ::rz::Unfocus(this); }

void TQuickCustomMemo::SetFocus() {
  if (CanFocus()) TVectorPanel::SetFocus();
}

// The key comes back through WndProc, which handles only Return and Escape itself there, so Tab
// reaches the base class's dialog key handling.
void TQuickCustomMemo::SendTabKeyDown() { Perform(CN_KEYDOWN, VK_TAB, 0); }

bool TQuickCustomMemo::GetClipboardText(std::u16string& T) {
  return ReadClipboardText(HandleAllocated() ? HandleValue() : nullptr, T);
}
bool TQuickCustomMemo::HasClipboardText() { return ClipboardOffersText(); }
void TQuickCustomMemo::SetClipboardText(const std::u16string& T) { WriteClipboardText(Handle(), T); }
uint32_t TQuickCustomMemo::TickCount() { return GetTickCount(); }

void TQuickCustomMemo::EditModeChanged(TQuickMemoAccessMode Mode) {
  if (Mode == qmViewOnly) SetTabStop(false);
  SetCursor(Mode == qmViewOnly ? crDefault : crIBeam);
  UpdateLayoutFlags();
  UpdateTouchSettings();
}

// Two fingers zoom and pan; one finger selects, except in a view-only memo, where it pans.
void TQuickCustomMemo::UpdateTouchSettings() {
  TTouchManager* t = Touch();
  t->SetInteractiveGestures(igZoom | igPan);
  t->SetInteractiveGestureOptions(FModel.EditMode() == qmViewOnly ? igoPanSingleFingerVertical : 0);
  t->SetTabletOptions(toPressAndHold);
}

// --- caret

void TQuickCustomMemo::InvalidateCaretAt(float X, float Y) {
  if (X == TQuickMemoModel::kNoCaret || !HandleAllocated()) return;
  const int32_t h = TVectorPanel::HPos(), v = TVectorPanel::VPos();
  // Adding or taking just under a half rounds the edges outwards without widening whole
  // coordinates: X 10 and width 1 give 10 to 11. With a full half, X 11 would become 10.5, which
  // rounds to the even 10, a pixel too far left.
  TRect r{RoundEven(X - 0.49999997) - h, RoundEven(Y) - v, RoundEven(X + FCaretWidth + 0.49999997) - h,
          RoundEven(Y) + FLineHeight - v};
  InvalidateControlRect(this, this, r);
}

void TQuickCustomMemo::CaretMoved(float OldX, float OldY) {
  InvalidateCaretAt(OldX, OldY);
  if (TWinControl::Focused()) {
    if (FModel.CaretX() == TQuickMemoModel::kNoCaret) {
      if (FSysCaretShown) HideCaret(HandleValue());
      FSysCaretShown = false;
    } else {
      PlaceSystemCaret();
    }
  }
  InvalidateCaretAt(FModel.CaretX(), FModel.CaretY());
}

void TQuickCustomMemo::PlaceSystemCaret() {
  if (!HandleAllocated() || !FSysCaretMade || FModel.CaretX() == TQuickMemoModel::kNoCaret) return;
  SetCaretPos(RoundEven(FModel.CaretX()) - TVectorPanel::HPos(), RoundEven(FModel.CaretY()) - TVectorPanel::VPos());
  // Windows counts hides, so each HideCaret needs one ShowCaret; FSysCaretShown keeps them paired.
  if (!FSysCaretShown) FSysCaretShown = ShowCaret(HandleValue()) != 0;
}

void TQuickCustomMemo::CreateSystemCaret() {
  if (FModel.EditMode() == qmViewOnly || !HandleAllocated()) return;
  const bool was = FSysCaretShown;
  if (FSysCaretShown) HideCaret(HandleValue());
  FSysCaretShown = false;
  if (FSysCaretMade) DestroyCaret();
  // CreateCaret ignores the width and height when it gets a bitmap. The new caret starts hidden,
  // which is why FSysCaretShown was cleared above and PlaceSystemCaret shows it.
  FSysCaretMade = CreateCaret(HandleValue(), CaretBitmap(), 0, 0) != 0;
  if (was || FModel.CaretX() != TQuickMemoModel::kNoCaret) {
    PlaceSystemCaret();
    InvalidateCaretAt(FModel.CaretX(), FModel.CaretY());
  }
}

void TQuickCustomMemo::BlinkCaret() {
  const int32_t a = QuickMemoCaretAlpha(static_cast<int64_t>(TickCount() - FModel.CaretTick()));
  // Ticks that leave the alpha unchanged repaint nothing.
  if (a != FCaretAlpha) {
    FCaretAlpha = a;
    InvalidateCaretAt(FModel.CaretX(), FModel.CaretY());
  }
}

void TQuickCustomMemo::FocusChanged(bool Focused) {
  TVectorPanel::FocusChanged(Focused);
  if (Focused) {
    FModel.ResetBlink();
    InvalidateViewport();
    CreateSystemCaret();
    // Without the clock the caret stays on.
    if (!AnimSubscribe<&TQuickCustomMemo::BlinkCaret>(this, true)) FCaretAlpha = 256;
  } else {
    AnimUnsubscribe<&TQuickCustomMemo::BlinkCaret>(this);
    FCaretAlpha = 0;
    InvalidateViewport();
    // The thread has one caret for all its windows, so it is given up with the focus and made anew
    // when the focus returns.
    if (FSysCaretMade) DestroyCaret();
    FSysCaretMade = FSysCaretShown = false;
  }
}

void TQuickCustomMemo::Scrolled(int32_t DX, int32_t DY) {
  (void)DX, (void)DY;
  // The system caret is placed in client coordinates and has to be moved when the content scrolls
  // under it.
  if (TWinControl::Focused()) PlaceSystemCaret();
  // The fade rows stay at the view's edges while the pixels under them move.
  const int32_t my = FModel.Margin().Y;
  if (FModel.Options().Contains(qmVFadeOut) && my > 0 && HandleAllocated()) {
    TRect v = GetViewportRect();
    InvalidateControlRect(this, this, TRect{v.Left, v.Top, v.Right, v.Top + my});
    InvalidateControlRect(this, this, TRect{v.Left, v.Bottom - my, v.Right, v.Bottom});
  }
}

// --- painting

void TQuickCustomMemo::Paint() {
  TVectorPanel::Paint();
  TQuickControlCanvasEx* c = QCanvas();
  if (!c || !c->DIB) return;
  TQuickMemoPaintInput in;
  in.Layout = &FLayout;
  in.Model = &FModel;
  in.Font = QuickFont();
  in.Viewport = GetViewportRect();
  in.HPos = TVectorPanel::HPos();
  in.VPos = TVectorPanel::VPos();
  in.Flags = FLayoutFlags;
  in.LineHeight = FLineHeight;
  in.CaretWidth = FCaretWidth;
  in.CaretAlpha = FCaretAlpha;
  in.SelColor = FSelColor;
  in.Focused = TWinControl::Focused();
  in.PaintBackground = Style() == psPaintBg;
  in.BackPixel = BackPixel();
  // Declared outside the block because the input holds only a pointer to it, which must stay valid
  // until PaintQuickMemo returns.
  std::u16string drawn;
  if (OnGetDisplayText || (FModel.Options().Contains(qmSingleLine) && FModel.Options().Contains(qmNumerical))) {
    drawn = GetDisplayText(true);
    in.Drawn = &drawn;
  }
  PaintQuickMemo(*c->DIB, in);
}

// --- mouse

void TQuickCustomMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TVectorPanel::MouseDown(Button, Shift, X, Y);
  if ((Button == mbLeft || Button == mbRight) && FModel.Editable() && !TWinControl::Focused()) {
    SetFocus();
    if (FModel.HasSelection()) return;  // the focusing click keeps the selection
  }
  if (Button != mbLeft || FModel.EditMode() == qmViewOnly) return;
  // The selection mode that MouseMove carries on: 1 by character, 2 for a double click, 3 for
  // Ctrl, by paragraph. 0 means no drag.
  FMouseSelect = 1;
  int32_t p = CharAtPoint(X, Y);
  if (Shift & ssShift) {
    FModel.SetSelection(FModel.HasSelection() ? FModel.SelStart() : FModel.Caret(), p);
  } else {
    if (Shift & ssCtrl) FMouseSelect = 3;
    else if (Shift & ssDouble) FMouseSelect = 2;
    int32_t s = p, e = -1;
    if (FMouseSelect > 1) {
      const bool para = FMouseSelect == 3;
      // e is copied before s moves. Then p and e go forward and s goes back, so the selection
      // encloses the click and the caret stands at its end.
      e = s;
      FModel.MoveToBoundary(p, +1, para);
      FModel.MoveToBoundary(e, +1, para);
      FModel.MoveToBoundary(s, -1, para);
    }
    FModel.SetSelection(s, e);
  }
  // The unit picked by the press; a drag in either direction keeps it selected.
  FAnchorLo = FModel.SelStart();
  FAnchorHi = FModel.SelEnd();
  InvalidateViewport();
  FModel.ResetBlink();
  FModel.SetCaret(p);
}

void TQuickCustomMemo::MouseMove(TShiftState Shift, int X, int Y) {
  TVectorPanel::MouseMove(Shift, X, Y);
  if (FMouseSelect <= 0) return;
  int32_t p = CharAtPoint(X, Y);
  if (p == FModel.Caret()) return;
  InvalidateViewport();
  const int32_t start = FModel.SelStart();
  if (FMouseSelect > 1) FModel.MoveToBoundary(p, p < start ? -1 : +1, FMouseSelect == 3);
  // Dragging back starts from the far end of the first unit. If a double click picked 10 to 15 and
  // the pointer goes to 3, p moves back to that word's start, say 0, and the selection runs from
  // 15 to 0, the first word included.
  const int32_t newStart = FMouseSelect > 1 ? (p < start ? FAnchorHi : FAnchorLo) : start;
  FModel.SetSelection(newStart, p);
  FModel.SetCaret(p);  // scrolls: dragging beyond the edge scrolls
}

void TQuickCustomMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TVectorPanel::MouseUp(Button, Shift, X, Y);
  FMouseSelect = 0;
}

bool TQuickCustomMemo::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (Shift & ssCtrl) {
    TPoint p = ScreenToClient(MousePos);
    p.Y += FLineHeight / 2;
    // Only the direction of the wheel counts, not its amount: a delta of −120 or −240 with
    // LineWidth 2 gives a step of −2.
    const int32_t step = (WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0) * PanelMetrics().LineWidth;
    Zoom(step, p);
    if (HandleAllocated()) UpdateWindow(HandleValue());
    return true;
  }
  return TVectorPanel::DoMouseWheel(Shift, WheelDelta, MousePos);
}

// --- zoom

void TQuickCustomMemo::Zoom(int32_t Step, TPoint Point) {
  const TQuickMemoOptions o = FModel.Options();
  if (o.Contains(qmSingleLine) || o.Contains(qmNoZoom)) return;
  // The anchor character must be found before the font changes, while the layout still matches the
  // screen. Its new top then decides the scroll position.
  const int32_t k = CharAtPoint(Point.X, Point.Y);
  TQuickFont* f = QuickFont();
  const float h = QuickMemoZoomHeight(f->Height(), Step, PanelMetrics().Scale);
  if (h != f->Height()) f->SetHeight(h);
  UpdateBaseline();
  UpdateMetrics();
  FModel.TakeEdit();
  LayoutText(nullptr);
  // A smooth scroll still under way would go on towards a position of the old layout.
  StopSmoothing();
  if (TScrollerModel* v = Scroller(kV)) {
    const int32_t top = QuickMemoZoomVPos(FLayout.GetCharPos(k).Top, Point.Y, MovableMax(kV));
    v->SetPositionEx(top, true, 0);
    StopSmoothing();
  }
  InvalidateViewport();
}

// --- touch

bool TQuickCustomMemo::DoGesture(const TGestureInfo& Info) {
  switch (Info.Id) {
    case gidZoom:
      if (Info.Begins()) {
        // The ratio of finger distance to font height ties the later updates to the size at the
        // start. 0 means that no zoom gesture is running.
        FZoomRatio = QuickMemoTouchZoomRatio(Info.Distance, QuickFont()->Height());
        return true;
      }
      // An update without its begin has no ratio to scale by.
      if (FZoomRatio > 0) Zoom(QuickMemoTouchZoomStep(Info.Distance, FZoomRatio), Info.Location);
      if (Info.Ends()) FZoomRatio = 0;
      return true;
    case gidPan: {
      if (Info.Begins()) {
        StopInertia();
        FPan.Begin(Info.Location, TVectorPanel::HPos(), TVectorPanel::VPos());
        return true;
      }
      int32_t h, v;
      // Only the vertical target is used; a pan does not move the text sideways.
      if (FPan.Target(Info.Location, h, v)) ScrollTo(kV, v, mfSmooth | mfTrack);
      if ((Info.Ends() || (Info.Flags & gfInertia)) && FPan.Active) {  // as the panel's
        FPan.End();
        if (TScrollerModel* bar = Scroller(kV)) bar->Release();
      }
      return true;
    }
    default:
      return false;
  }
}

// --- commands and the menu

void TQuickCustomMemo::RunCommand(TQuickMemoCommand C) {
  // The model goes first; what it does not handle needs the window or the font and is done here.
  if (FModel.RunCommand(C)) return;
  switch (C) {
    case mcCharMap:
      StartCharacterMap();
      break;
    case mcZoomIn:
    case mcZoomOut: {
      TRect view = GetViewportRect();
      Zoom(C == mcZoomIn ? 1 : -1, QuickMemoZoomAnchor(FModel.CaretX(), FModel.CaretY(), TVectorPanel::HPos(),
                                                       TVectorPanel::VPos(), view));
      break;
    }
    default:
      break;
  }
}

void TQuickCustomMemo::MenuClick(TObject* Sender) { RunCommand(QuickMemoMenuCommand(Sender)); }

// The platform asks this before it shows the menu and before it matches a shortcut, so the
// items' states are those of the moment.
TPopupMenu* TQuickCustomMemo::GetPopupMenu() {
  if (TPopupMenu* own = PopupMenu()) return own;
  if (FModel.EditMode() == qmViewOnly) return nullptr;
  // Built at the first request and then reused, with this memo as its owner. A menu assigned by
  // the user of the control takes precedence and is returned untouched.
  if (!FPopup) {
    FPopup = new TQuickPopupMenu(this);
    BuildQuickMemoMenu(*FPopup, TNotifyEvent(this, &TQuickCustomMemo::MenuClick));
  }
  UpdateQuickMemoMenu(*FPopup, FModel, ClipboardOffersText());
  return FPopup;
}

// --- keys and messages

void TQuickCustomMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
  FModel.KeyDown(Key, MemoShift(Shift));
  TVectorPanel::KeyDown(Key, Shift);
}

void TQuickCustomMemo::KeyPress(char16_t& Key) {
  TVectorPanel::KeyPress(Key);
  // The base class goes first here, unlike in KeyDown, so that a handler can swallow the character
  // by setting it to 0.
  if (Key) FModel.KeyPress(Key);
}

namespace {

// Input that reads or moves the caret, hits text or edits: a pending layout is completed first.
bool NeedsLayout(const TMessage& M) {
  const uint32_t m = M.Msg;
  // Plain hovering does not finish a long layout at one go; a move with a button down may be a
  // selection drag, which needs positions.
  if (m == WM_MOUSEMOVE) return (M.WParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) != 0;
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= CN_KEYDOWN && m <= CN_KEYLAST) ||
         (m > WM_MOUSEMOVE && m <= WM_MOUSELAST) || (m >= WM_CUT && m <= WM_UNDO) || m == EM_UNDO ||
         m == WM_APPCOMMAND || m == WM_CONTEXTMENU || m == WM_GESTURE || m == WM_TOUCH ||
         (m >= 0x0245 && m <= 0x024F);  // pointer messages
}

}  // namespace

void TQuickCustomMemo::WndProc(TMessage& Message) {
  if (FLayout.Pending() && NeedsLayout(Message)) FinishLayout();
  switch (Message.Msg) {
    case WM_TIMER:
      // Other timers go on to the base class.
      if (Message.WParam == kLayoutTimer) {
        ContinueLayout(FLayout.FChunk);
        return;
      }
      break;
    case WM_GETDLGCODE:
      Message.Result = FModel.GetDlgCode();
      return;
    case CN_KEYDOWN:
      if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) &&
          FModel.DialogKey(static_cast<uint16_t>(Message.WParam), MemoShift(KeyboardStateToShiftState()))) {
        // A result of 1 reports the key as used, so the form does not also act on Return or
        // Escape.
        Message.Result = 1;
        return;
      }
      break;
    case WM_UNDO:
    case EM_UNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      if (FModel.EditMessage(Message.Msg)) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_APPCOMMAND:
      if (FModel.AppCommand(appcmd::FromLParam(Message.LParam))) {
        Message.Result = 1;
        return;
      }
      break;
    case CM_FONTCHANGED:
    case CM_PARENTFONTCHANGED:
      // The base class takes over the new font first; the steps after it measure that font.
      TVectorPanel::WndProc(Message);
      UpdateBaseline();
      UpdateMetrics();
      FModel.TakeEdit();
      LayoutText(nullptr);
      return;
    case CM_COLORCHANGED:
    case CM_PARENTCOLORCHANGED:
      TVectorPanel::WndProc(Message);
      // FColor is up to date only after the base class has handled the message.
      UpdateFocusColor();
      return;
    default:
      break;
  }
  TVectorPanel::WndProc(Message);
}

}  // namespace rz
