// The quick control bases: what every vector-drawn control of the toolkit adds to the class
// library's controls.
//
// TQuickGraphicControl (windowless) and TQuickWinControl, TQuickCustomControl,
// TExtraQuickCustomControl (windowed) carry paint options (PaintFlags, QuickPaintFlags.h), a
// TQuickControlCanvasEx with the surface being painted and the display metrics, a per-control
// opacity (PaintAlpha, 256 opaque), a fade when disabled and a TQuickFont that follows the
// parent's.
//
// Painting: a control draws in Paint through Canvas()->DIB (and the device context attached to
// the canvas unless qcNoCanvasDC). It is painted by one message, WM_PAINT with the device
// context in WParam and an optional surface (TDIB*) in LParam; offsets go through the device
// context's window origin and the surface's origin together. A paint root (qcPaintRoot) composes
// itself and every quick descendant into one surface through its paint list (QuickLists.h) and
// copies it to the screen once; PaintControlTo renders a control through its root into any
// surface. Windowed quick controls inside a root paint nothing themselves.
//
// Destruction: a control leaves the animation clock and every paint list before its canvas
// goes. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "classlib/StringList.h"
#include "controls/framework/QuickFontProps.h"
#include "controls/framework/QuickLists.h"
#include "controls/framework/QuickPaintFlags.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "platform/DispMetrics.h"

namespace rz {

// The canvas of a quick control. DIB is the surface to draw into during a paint (null outside
// painting); the paint list is made on first request and owned; PaintFlags mirrors the
// control's options; Metrics starts as DefaultMetrics (not owned); OverlayPass is true while
// the control is painted in its overlay pass.
class TQuickControlCanvasEx : public TControlCanvas {
 public:
  explicit TQuickControlCanvasEx(TControl* Control);
  ~TQuickControlCanvasEx() override;

  TDIB* DIB = nullptr;
  int32_t PaintFlags = 0;
  TDispMetrics* Metrics = nullptr;
  bool OverlayPass = false;

  TQuickPaintList* PaintList();
  TQuickPaintList* PaintListIfMade() const { return FPaintList.get(); }
  void FreePaintList() { FPaintList.reset(); }

 private:
  std::unique_ptr<TQuickPaintList> FPaintList;
};

// The control's quick canvas, or null.
TQuickControlCanvasEx* QuickCanvas(const TControl* Control);

// --- static helpers on any control

// The options kept by the control's quick canvas, else 0.
int32_t GetPaintFlags(const TControl* Control);
// By class: windowless and windowed quick controls store, restyle and copy into the canvas; any
// other control with a quick canvas (an editor form) gets them in its canvas and its style.
void SetPaintFlags(TControl* Control, int32_t Flags);
void SetPaintAlpha(TControl* Control, int32_t Alpha);
TDispMetrics* Metrics(const TControl* Control);
// Sets the canvas's metrics (quick canvases only) and recurses into all child controls.
void SetMetrics(TControl* Control, TDispMetrics* M);
// Gives the form MainMetrics and scales it from 96 PPI when that is not 96; the root's paint
// list stays locked and alignment off meanwhile.
void ApplyFormMetrics(TCustomForm* Form);
void Unfocus(TControl* Control);
// Being read, without parent, hidden, or the parent's window (windowed: its own) not showing.
bool IsNotShowing(const TControl* Control);
// SetBounds with the parent's alignment off and the control marked anchor-moving and aligning,
// so the parent does not re-align it; the marks are restored after.
void SetBoundsNoRealign(TControl* Control, int32_t L, int32_t T, int32_t W, int32_t H);
// Finds the enabled control under the pointer; when it is not Form: sends it the wheel message
// with the same parameters (DoPerform) or runs its wheel handler. True when the message was
// handled there (Message.Result set).
bool RouteMouseWheel(TWinControl* Form, TMessage& Message, bool DoPerform);
// The parent's GetBackColor, or 0xFF000000 without parent.
TColor ParentBackColor(const TControl* Control);

// The windowless quick control that last received a right button press.
extern TControl* ContextMenuTarget;

// --- paint roots and paint lists (QuickLists_win32.cpp)

// Walks up from Control to the first paint root, adding the left and top of each control it
// leaves to Offset; without a root on the way it answers Control itself (Offset unchanged).
// Null for a null control: callers treat that as "nothing to paint or invalidate".
TWinControl* FindPaintRoot(TWinControl* Control, TPoint& Offset);
void SetPaintRoot(TWinControl* Control, bool Value);
void InvalidatePaintList(TControl* Control);
void LockPaintList(TControl* Control);
void UnlockPaintList(TControl* Control);
void RebuildPaintList(TWinControl* Control);
// False without a list or while it is locked; otherwise rebuilds it when invalid.
bool CanUseList(TWinControl* Root);
// Repaints the control's outside rectangle through its paint root.
void InvalidateInRoot(TControl* Control);
// Rect in Owner's coordinates: only what Control shows of it is invalidated in the root.
void InvalidateControlRect(TWinControl* Owner, TControl* Control, TRect Rect);
void ClipToVisible(TControl* Control, TRect& Rect);
// Scrolls Rect of Control's window area by (DX, DY) through its root. Flags: bit 0 keep pending
// repaints at their scrolled places, bit 1 repaint instead of moving pixels, bit 2 do not clip
// to the visible part.
void ScrollControlRect(TWinControl* Control, TRect Rect, int32_t DX, int32_t DY, uint32_t Flags);
// Renders Control (and whatever of its root falls inside the surface's clip) with its top-left
// at (X, Y) of Surface.
void PaintControlTo(TControl* Control, TDIB& Surface, int32_t X, int32_t Y);
// The paint message of a windowed quick control (or of any windowed control with a quick
// canvas, such as an editor form); Message is WM_PAINT as TWMPaint describes it.
void PaintQuickWindow(TWinControl* Control, TMessage& Message);
// The list builder's view of real controls.
TPaintTreeAccess& ControlTreeAccess();

// Registers the framework's classes for form resources (see RegisterClasses); each toolkit area
// has one such call, and the plug-in makes them all at start-up.
void RegisterFrameworkClasses();

using TOnDropFilesEvent = TMethodEvent<void(TStringList* FileList, TPoint DropPoint)>;

class TQuickGraphicControl : public TGraphicControl {
  RZ_DECLARE_CLASS(TQuickGraphicControl)
 public:
  explicit TQuickGraphicControl(TComponent* AOwner);
  ~TQuickGraphicControl() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

  TQuickControlCanvasEx* QCanvas() const { return static_cast<TQuickControlCanvasEx*>(Canvas()); }
  int32_t PaintFlags() const { return FPaintFlags; }
  void SetPaintFlags(int32_t Flags);
  float DisabledFade() const { return FDisabledFade; }
  const TRect& HotClientRect() const { return FHotClientRect; }

  // The font, made on first use with the control as owner.
  TQuickFont* QuickFont();
  virtual void SetQuickFont(const TQuickFont& Value);
  bool HasQuickFont() const { return FQuickFont != nullptr; }
  // The font as form resources reach it ("QuickFont.Name"); stored unless it follows a quick
  // parent's font.
  TQuickFontProps* QuickFontProps() { return &FQuickFontProps; }
  bool QuickFontStored() const;

  bool NoScroll() const { return (FPaintFlags & qcNoScroll) != 0; }
  void SetNoScroll(bool V);
  bool Solid() const { return (FPaintFlags & qcSolid) != 0; }
  void SetSolid(bool V);
  bool PreciseHitTest() const { return (FPaintFlags & qcPreciseHitTest) != 0; }
  void SetPreciseHitTest(bool V);
  bool HotMargins() const { return (FPaintFlags & qcHotMargins) != 0; }
  void SetHotMargins(bool V);
  bool ShowDisabled() const { return FDisabledFade > 0; }
  void SetShowDisabled(bool V);

  TRect ClientRect() const override;
  void Invalidate() override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void ChangeScale(int32_t M, int32_t D) override;
  void RequestAlign() override;
  void SetZOrder(bool TopMost) override;
  void Loaded() override;

  virtual void UpdateClientRect();
  // One step of the disabled fade on the animation clock.
  virtual void DisabledFadeTick();

 protected:
  void InvalidateControl(bool IsVisible, bool IsOpaque) override;
  void PaintMessage(TMessage& Message);

  int32_t FPaintFlags = qcSolid | qcTouchTarget;
  float FDisabledFade = 0;
  TRect FHotClientRect{};
  std::unique_ptr<TQuickFont> FQuickFont;
  TQuickFontProps FQuickFontProps{[this] { return QuickFont(); }};

 private:
  void QuickFontChanged();
  static void QuickFontChangedThunk(void* Data, TQuickFont& Sender);
};

class TQuickWinControl : public TWinControl {
  RZ_DECLARE_CLASS(TQuickWinControl)
 public:
  explicit TQuickWinControl(TComponent* AOwner);
  ~TQuickWinControl() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

  int32_t PaintFlags() const { return FPaintFlags; }
  virtual void SetPaintFlags(int32_t Flags);
  virtual void UpdateWindowStyle();

  TQuickFont* QuickFont();
  virtual void SetQuickFont(const TQuickFont& Value);
  bool HasQuickFont() const { return FQuickFont != nullptr; }
  // The font as form resources reach it ("QuickFont.Name"); stored unless it follows a quick
  // parent's font.
  TQuickFontProps* QuickFontProps() { return &FQuickFontProps; }
  bool QuickFontStored() const;

  bool NoScroll() const { return (FPaintFlags & qcNoScroll) != 0; }
  void SetNoScroll(bool V);
  bool Solid() const { return (FPaintFlags & qcSolid) != 0; }
  void SetSolid(bool V);
  bool Transparent() const { return (FPaintFlags & qcTransparent) != 0; }
  void SetTransparent(bool V);
  // qcTransparent on, qcSolid := Value, then Invalidate.
  void SetSolidTransparent(bool Value);

  void Invalidate() override;
  void Update() override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void ChangeScale(int32_t M, int32_t D) override;
  void SetZOrder(bool TopMost) override;
  void Loaded() override;
  TRect GetControlExtents() override;

  // The bounding rectangle of the visible children without qcNoScroll; Mode 1 starts from
  // (MaxInt, MaxInt, 0, 0), any other from (MaxInt, MaxInt, -MaxInt, -MaxInt).
  TRect GetChildrenBounds(int32_t Mode);
  // Moves the children that can scroll by (DX, DY); windowed ones in one deferred move.
  void MoveChildren(int32_t DX, int32_t DY, uint32_t SWPFlags);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void ConstrainSize(int& W, int& H) const override;
  void InvalidateControl(bool IsVisible, bool IsOpaque) override;
  void CaptureChanged(bool WasRecorded) override;
  void ApplyStyleFlags();

  int32_t FPaintFlags = qcSolid;
  std::unique_ptr<TQuickFont> FQuickFont;
  TQuickFontProps FQuickFontProps{[this] { return QuickFont(); }};

 private:
  void QuickFontChanged();
  static void QuickFontChangedThunk(void* Data, TQuickFont& Sender);
};

class TQuickCustomControl : public TQuickWinControl {
  RZ_DECLARE_CLASS(TQuickCustomControl)
 public:
  explicit TQuickCustomControl(TComponent* AOwner);
  ~TQuickCustomControl() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

  TQuickControlCanvasEx* QCanvas() const { return static_cast<TQuickControlCanvasEx*>(Canvas()); }
  void SetPaintFlags(int32_t Flags) override;
  float DisabledFade() const { return FDisabledFade; }
  bool ShowDisabled() const { return FDisabledFade > 0; }
  void SetShowDisabled(bool V);
  virtual void DisabledFadeTick();

 protected:
  // The window's own paint routine: nothing with qcNoPaint, else Paint through the canvas.
  void PaintWindow(HDC DC) override;
  void PaintWindowTo(HDC DC, TDIB* Surface) override;
  bool AnswerTouchHitTest(TMessage& Message);

  float FDisabledFade = 0;
};

class TExtraQuickCustomControl : public TQuickCustomControl {
  RZ_DECLARE_CLASS(TExtraQuickCustomControl)
 public:
  explicit TExtraQuickCustomControl(TComponent* AOwner);
  ~TExtraQuickCustomControl() override;
  void WndProc(TMessage& Message) override;

  void SetBuffered(bool Value);
  const TOnDropFilesEvent& OnDropFiles() const { return FOnDropFiles; }
  void SetOnDropFiles(const TOnDropFilesEvent& V);

 protected:
  void CreateWnd() override;

 private:
  void ApplyDropFiles();
  TOnDropFilesEvent FOnDropFiles;
};

}  // namespace rz
