// The toolkit's forms. Each draws its own window frame inside its window rectangle, answers the
// platform's hit test and sizing messages itself (the rules live in WPControlModel.h), sizes in
// steps, snaps to neighbouring forms and the work area, keeps part of itself on the desktop, and
// has a captionized (collapsed) and a maximized state. A form is a paint root with a quick canvas:
// it composes itself and its quick descendants into one surface (Surface() during Paint) and
// puts it on the window in one go.
//
// - TCustomWPForm: the base. The frame in effect is NCBorder (WindowBorder while the border is
//   active, 0 while maximized or minimized); the window's client area is inside it.
// - TPluginSupportForm: a plug-in's editor. Borderless; the host parents it into its own window
//   with SetHostWindow; wheel, key and focus rules for living inside a foreign window.
// - TUnpaintedWPForm, TVectorForm, TChildVectorForm: forms with their own frame that can be moved
//   and sized from the client area. Their client area is the whole window; NCBorder is the
//   sizing band along its edges (still hit-tested as frame) and ClientOffset says where the
//   content starts; aligned children stay inside the border.
//
// Created and used on the user-interface thread; owned like any form. Events fire after the
// state changed. Implementation: WPControl_win32.cpp.
#pragma once

#include <cstdint>
#include <memory>

#include "classlib/Forms.h"
#include "controls/framework/QuickControls.h"
#include "controls/forms/WPControlModel.h"
#include "graphics/DIBmp.h"
#include "platform/DispMetrics.h"

namespace rz {

class TCustomWPForm : public TCustomForm {
  RZ_DECLARE_CLASS(TCustomWPForm)
 public:
  explicit TCustomWPForm(TComponent* AOwner);
  ~TCustomWPForm() override;
  void WndProc(TMessage& Message) override;

  // --- frame
  const TRect& WindowBorder() const { return FGeom.WindowBorder; }
  // Keeps the client rectangle where it is on the screen (a maximized window's stored
  // placement is corrected instead), then recalculates the frame.
  void SetWindowBorder(const TRect& V);
  const TRect& NCBorder() const { return FGeom.NCBorder; }
  bool BorderActive() const { return FGeom.BorderActive; }
  TPoint ClientOffset() const { return FClientOffset; }
  const TRect& MinMax() const { return FGeom.MinMax; }
  // Caps the maximum at ScaleI(8192) of the form's metrics and moves CaptionSize to the minimum.
  void SetMinMax(const TRect& V);
  void SetDirectMinMax(const TRect& V) { FGeom.MinMax = V; }
  TPoint SizingSnap() const { return FGeom.SizingSnap; }
  void SetSizingSnap(TPoint V) { FGeom.SizingSnap = V; }
  TPoint CaptionSize() const { return FGeom.CaptionSize; }
  void SetCaptionSize(TPoint V) { FGeom.CaptionSize = V; }
  TPoint RestoreSize() const { return FGeom.RestoreSize; }
  TWPControlOptions Options() const { return FOptions; }
  void SetOptions(TWPControlOptions V) { FOptions = V; }
  const TWPFrameGeometry& Geometry() const { return FGeom; }

  bool Captionized() const;
  void SetCaptionized(bool V);
  bool Maximized() const;
  void SetMaximized(bool V);
  bool IsChildForm() const { return Parent() != nullptr; }

  // --- painting (the options live in the quick canvas)
  int32_t PaintFlags() const;
  virtual void SetPaintFlags(int32_t Flags);
  // The surface being painted (client coordinates), null outside painting.
  TDIB* Surface() const;
  // Paints the form and its descendants into S with the client area's top-left at S's origin.
  void PaintFormTo(TDIB& S);
  // The metrics of the form's canvas (96 PPI until a form picks shared ones).
  const TDispMetrics& Metrics() const;
  // Hands M to the form's canvas and those of all its controls (not owned).
  void SetMetrics(TDispMetrics* M);

  // Shows the form without activating it; later z-order changes do not activate it either.
  void ShowNoActivate();
  bool NoActivate() const { return FNoActivate; }

  void ChangeScale(int32_t M, int32_t D) override;
  TRect ClientRect() const override;
  void AdjustClientRect(TRect& R) override;
  void SetZOrder(bool TopMost) override;
  // What this form can snap to: visible, not maximized forms of the same parent, and the area.
  virtual void GetSnapTargets(TSnapTargets& T);

  // The union of all monitors' work areas, read when first needed.
  static TRect DesktopArea();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  // The client area fills the whole window (vector forms) instead of lying inside NCBorder.
  virtual bool FrameInClient() const { return false; }
  // The form's own wheel handling after routing; true when handled.
  virtual bool FormWheel(TMessage& Message);
  void RouteWheel(TMessage& Message);
  void UpdateWindowStyles();
  void FrameChanged();
  // NCBorder from BorderActive; vector forms also re-lay-out and update their glass.
  virtual void SelectNCBorder();

  TWPFrameGeometry FGeom;
  TPoint FClientOffset{};
  TWPControlOptions FOptions = wpPlainBackground | wpMovable;
  bool FNoActivate = false;

 private:
  void WindowPosChanging(TMessage& Message);
  void Sizing(TMessage& Message);
  bool TouchHitTest(TMessage& Message);
  void Unfreeze();
  bool FParentFrozen = false;
  TRect FSizeStartRect{};
  TPoint FSizeStartCursor{};
  bool FInSizeLoop = false;
  bool FInWheel = false;
};

class TPluginSupportForm : public TCustomWPForm {
  RZ_DECLARE_CLASS(TPluginSupportForm)
 public:
  explicit TPluginSupportForm(TComponent* AOwner);
  ~TPluginSupportForm() override;
  void WndProc(TMessage& Message) override;

  // 0: hidden, no parent window. A window: the form lives in it and is shown.
  void SetHostWindow(HWND Handle);
  // With a host window and no active control the host's window takes the focus.
  void SetFocus() override;

 protected:
  void Paint() override;

 private:
  bool FInWheelNotify = false;
};

class TUnpaintedWPForm : public TCustomWPForm {
  RZ_DECLARE_CLASS(TUnpaintedWPForm)
 public:
  explicit TUnpaintedWPForm(TComponent* AOwner);
  ~TUnpaintedWPForm() override;
  void WndProc(TMessage& Message) override;
  // A control that mirrors the form's text (not owned; cleared when it goes).
  TControl* CaptionControl() const { return FCaptionControl; }
  void SetCaptionControl(TControl* C);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  uint8_t ModalFlags() const { return FModalFlags; }
  void SetModalFlags(uint8_t V) { FModalFlags = V; }
  // An inactive child form focuses its own window first.
  void SetFocus() override;
  // Empty for a child form that is the screen's active control.
  void GetTabOrderList(std::vector<TWinControl*>& List) override;

 protected:
  bool FrameInClient() const override { return true; }
  // A child form that is shown takes the focus; one that is hidden hands it to a sibling.
  void ChildShown(bool Visible);
  bool ContainsFocus() const;
  TControl* FCaptionControl = nullptr;
  uint8_t FModalFlags = 1;  // bit 0: a right press on the frame cancels the modal form
};

enum TVectorFormStyle { fsSober, fsFlat };

class TVectorForm : public TUnpaintedWPForm {
  RZ_DECLARE_CLASS(TVectorForm)
 public:
  explicit TVectorForm(TComponent* AOwner);
  ~TVectorForm() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;

  TVectorFormStyle Style() const { return FStyle; }
  void SetStyle(TVectorFormStyle V);
  TNotifyEvent OnFocusFX;
  TNotifyEvent OnPaint;

  // --- dragging from the client area
  int32_t FrameZoneAt(int32_t X, int32_t Y) const;
  // Mode: FrameZoneAt's answer (0 move, 1..8 an edge, 0x100 the grip). P is a screen point.
  void BeginDrag(TShiftState Shift, TPoint P, int32_t Mode, bool Touch, TControl* Source);
  void DragFormTo(TPoint P, TShiftState Shift);
  void EndFormDrag();
  int32_t DragMode() const { return FDrag.DragMode; }
  bool BorderHot() const { return FDrag.BorderHot; }
  int32_t LastSizingEdge() const { return FDrag.LastEdge; }

  // --- colours and animation
  // The background children see behind translucent parts, and its opacity.
  void GetFrameColors(TColor& C, int32_t& Opacity);
  TColor GetBackColor() override;
  float BorderAmount() const { return FBorderAmount; }
  float FocusAmount() const { return FFocusAmount; }
  float ShowAmount() const { return FShowAmount; }
  uint32_t FirstFrameColor() const { return FFrameColor1; }
  uint32_t SecondFrameColor() const { return FFrameColor2; }
  bool GlassExtended() const { return (FGlassState & 1) != 0; }
  // One step of the frame, focus and show animation (Elapsed in ms); true while moving.
  bool AnimStep(int32_t ElapsedMs);
  // Also scales PixelsPerInch and the caption-strip offsets.
  void ChangeScale(int32_t M, int32_t D) override;
  TPoint CaptionOffset(bool Maximized) const { return Maximized ? FCaptionOffsetMax : FCaptionOffset; }
  void SetCaptionOffsets(TPoint Normal, TPoint Max) { FCaptionOffset = Normal, FCaptionOffsetMax = Max; }

 protected:
  void Paint() override;
  void SelectNCBorder() override;
  void UpdateGlass();
  void StartAnim();
  void StopAnim();
  void ColorChanged();
  void InvalidateFrame();
  virtual bool IsGlassForm() const { return false; }
  // The active state the focus amount follows (child forms keep their own).
  bool FormActive() const { return IsChildForm() ? FChildActive : Active(); }
  void ChildDeactivate();
  void ChildActivate();
  static void KeepSizedOnScreen(void* Self, TRect& R);
  // Two-finger taps maximize, restore or close; pans move or size from a top corner.
  bool Gesture(TMessage& Message);

  TFormDrag FDrag;
  uint8_t FGlassState = 0;
  TPoint FCaptionOffset{}, FCaptionOffsetMax{};
  TVectorFormStyle FStyle = fsSober;
  uint32_t FFrameColor1 = 0, FFrameColor2 = 0;
  float FBorderAmount = 0, FFocusAmount = 0, FShowAmount = 1;
  int32_t FShadeStep = 4;
  bool FChildActive = false;

 private:
  void AnimTick();
  bool FAnimRunning = false;
  TControl* FCaptureSource = nullptr;
};

class TChildVectorForm : public TVectorForm {
  RZ_DECLARE_CLASS(TChildVectorForm)
 public:
  explicit TChildVectorForm(TComponent* AOwner);
  ~TChildVectorForm() override;
  void WndProc(TMessage& Message) override;
};

// Starts moving or sizing Form from a press at (X, Y) of the control that received it (the
// pointer's screen position is taken from the message); Mode as TVectorForm::FrameZoneAt.
void BeginFormDrag(TCustomForm* Form, TShiftState Shift, int32_t X, int32_t Y, int32_t Mode,
                   TControl* Source = nullptr);
// The colour and opacity a paint root shows behind translucent children: a vector form's frame
// colours, else the form's own colour, opaque.
void GetFrameColors(TCustomForm* Form, TColor& C, int32_t& Opacity);

// Unit switches: keep child forms inside their parent, keep other forms on the desktop, and
// skip keeping anything on screen at all (clear from the start).
extern bool gKeepChildFormsInside, gKeepFormsOnDesktop, gNoKeepOnScreen;
// The compositor setting that must allow glass for forms other than glass forms.
extern bool gAllowGlass;

}  // namespace rz
