// Controls: TControl (windowless or windowed), TGraphicControl (windowless, painted by its
// parent), TWinControl (owns a window), TCustomControl (a window with a canvas).
//
// A windowed control has one window whose procedure wraps each message in a TMessage and calls
// the control's virtual WndProc; overrides handle what they need and call the base. Windowless
// children get their paint, mouse and hit-test messages from their windowed parent: the parent
// paints them after itself, back to front, and routes each mouse message to the topmost visible
// enabled child that answers CM_HITTEST (or to the control holding the capture).
//
// Keyboard path of a key press in a focused windowed control: menu shortcuts first (popup menus
// of the control and its parents, then the form), then dialog keys (Tab, arrows, Enter, Escape
// that the control does not claim in its WM_GETDLGCODE answer go to the form as CM_DIALOGKEY),
// then the control's own KeyDown / OnKeyDown. Characters the control does not claim
// (DLGC_WANTCHARS) go to the form as CM_DIALOGCHAR first.
//
// Events fire after the state changed; a handler may free the control (or its form): the
// library checks with a TDestroyGuard before touching the control again.
// Layout: Align with margins (AlignWithMargins), then anchors for controls without Align.
// Scaling: ChangeScale(M, D) scales bounds, margins and own fonts; windowed controls recurse.
// User-interface thread only. Implementation: Controls_win32.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/Graphics.h"
#include "classlib/Menus.h"
#include "classlib/Messages.h"
#include "classlib/Touch.h"
#include "classlib/TypInfo.h"
#include "classlib/WinTypes.h"
#include "platform/Geometry.h"

namespace rz {

class TWinControl;
class TCustomForm;
class TDIB;

// Hints are "short|long": the short part is shown as a tooltip, the long part goes to status
// lines (and, in a plug-in, to the host). Without "|" both parts are the whole text.
std::u16string GetShortHint(std::u16string_view Hint);
std::u16string GetLongHint(std::u16string_view Hint);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

using TAnchors = uint8_t;  // bits in order: akLeft, akTop, akRight, akBottom
constexpr TAnchors akLeft = 1, akTop = 2, akRight = 4, akBottom = 8;

enum TMouseButton { mbLeft, mbRight, mbMiddle, mbX1, mbX2 };

using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSize = -22, crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                  crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14,
                  crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19,
                  crHelp = -20, crHandPoint = -21, crSizeAll = -22;
bool IdentToCursor(std::string_view Ident, int64_t& Cursor);
bool CursorToIdent(int64_t Cursor, std::string& Ident);

// Control style bits (what a control is), in the platform's member order, plus the toolkit's
// two: csTouch (bit 24, the control takes raw touch input) and csQuickTransparent (bit 25, the
// composition style opposite to csOpaque). Their positions are fixed.
using TControlStyle = uint32_t;
constexpr TControlStyle csAcceptsControls = 1u << 0, csCaptureMouse = 1u << 1,
                        csDesignInteractive = 1u << 2, csClickEvents = 1u << 3,
                        csFramed = 1u << 4, csSetCaption = 1u << 5, csOpaque = 1u << 6,
                        csDoubleClicks = 1u << 7, csFixedWidth = 1u << 8, csFixedHeight = 1u << 9,
                        csNoDesignVisible = 1u << 10, csReplicatable = 1u << 11,
                        csNoStdEvents = 1u << 12, csDisplayDragImage = 1u << 13,
                        csReflector = 1u << 14, csActionClient = 1u << 15, csMenuEvents = 1u << 16,
                        csNeedsBorderPaint = 1u << 17, csParentBackground = 1u << 18,
                        csPannable = 1u << 19, csAlignWithMargins = 1u << 20,
                        csGestures = 1u << 21, csPaintBlackOpaqueOnGlass = 1u << 22,
                        csOverrideStylePaint = 1u << 23, csTouch = 1u << 24,
                        csQuickTransparent = 1u << 25;

// Control state bits (what a control is doing).
using TControlState = uint32_t;
constexpr TControlState csLButtonDown = 1u << 0, csClicked = 1u << 1, csPalette = 1u << 2,
                        csReadingState = 1u << 3, csAlignmentNeeded = 1u << 4,
                        csFocusing = 1u << 5, csCreating = 1u << 6, csPaintCopy = 1u << 7,
                        csCustomPaint = 1u << 8, csDestroyingHandle = 1u << 9,
                        csDocking = 1u << 10, csDesignerHide = 1u << 11, csPanning = 1u << 12,
                        csRecreating = 1u << 13, csAligning = 1u << 14, csGlassPaint = 1u << 15,
                        csPrintClient = 1u << 16, csAnchorMoving = 1u << 17;

// Margins kept around a control when its parent aligns it (with AlignWithMargins).
class TMargins : public TPersistent {
  RZ_DECLARE_CLASS(TMargins)
 public:
  explicit TMargins(TControl* Control = nullptr) : FControl(Control) {}
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Right() const { return FRight; }
  int32_t Bottom() const { return FBottom; }
  void SetLeft(int32_t V) { SetBounds(V, FTop, FRight, FBottom); }
  void SetTop(int32_t V) { SetBounds(FLeft, V, FRight, FBottom); }
  void SetRight(int32_t V) { SetBounds(FLeft, FTop, V, FBottom); }
  void SetBottom(int32_t V) { SetBounds(FLeft, FTop, FRight, V); }
  void SetBounds(int32_t L, int32_t T, int32_t R, int32_t B);
  void Assign(const TPersistent* Source) override;
  TNotifyEvent OnChange;

 private:
  TControl* FControl;
  int32_t FLeft = 3, FTop = 3, FRight = 3, FBottom = 3;
};

// Space kept clear inside a windowed control when it aligns its children (0 on every side).
class TPadding : public TPersistent {
  RZ_DECLARE_CLASS(TPadding)
 public:
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Right() const { return FRight; }
  int32_t Bottom() const { return FBottom; }
  void SetLeft(int32_t V) { SetBounds(V, FTop, FRight, FBottom); }
  void SetTop(int32_t V) { SetBounds(FLeft, V, FRight, FBottom); }
  void SetRight(int32_t V) { SetBounds(FLeft, FTop, V, FBottom); }
  void SetBottom(int32_t V) { SetBounds(FLeft, FTop, FRight, V); }
  void SetBounds(int32_t L, int32_t T, int32_t R, int32_t B);
  void Assign(const TPersistent* Source) override;
  TNotifyEvent OnChange;

 private:
  int32_t FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

class TSizeConstraints : public TPersistent {
  RZ_DECLARE_CLASS(TSizeConstraints)
 public:
  int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;  // 0: no limit
};

using TMouseEvent = TMethodEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TMethodEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = TMethodEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = TMethodEvent<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TMethodEvent<void(TObject* Sender, char16_t& Key)>;
using TContextPopupEvent = TMethodEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TCanResizeEvent = TMethodEvent<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
// Called by the alignment pass for each aligned child before it is placed; may change the place.
using TAlignPositionEvent = TMethodEvent<void(TWinControl* Sender, TControl* Control, int& NewLeft, int& NewTop,
                                               int& NewWidth, int& NewHeight, TRect& AlignRect)>;

// The current shift state from the keyboard (and mouse buttons).
TShiftState KeyboardStateToShiftState();
TShiftState KeysToShiftState(uint32_t MouseKeys);
TShiftState KeyDataToShiftState(int32_t KeyData);

// The control that holds the mouse capture through the library (a windowless control captures
// through its parent's window). Cleared when the platform capture moves elsewhere.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* C);
// The toolkit's face of the same record. CaptureTo makes C the capture control unless it is
// already; ReleaseCaptureFrom clears the record first (when C holds it), then releases the
// platform capture, so the capture-changed path sees that C no longer holds it.
TControl* CapturedControl();
void CaptureTo(TControl* C);
void ReleaseCaptureFrom(TControl* C);

// The answer to the platform's mouse-activate request.
enum TMouseActivate { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };
using TMouseActivateEvent = TMethodEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y,
                                              int HitTest, TMouseActivate& MouseActivate)>;
// Finds the control of a window made by this library, or nullptr.
TWinControl* FindControl(HWND Wnd);
// The innermost enabled control under a screen point (windowless children included).
TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled);
// The form a control sits on (its top-most parent that is a form), or nullptr.
TCustomForm* GetParentForm(const TControl* C, bool TopForm = true);
// The tablet options in effect for a control: its own, or while it takes its parent's, the
// nearest parent's that has its own (a control without such a parent keeps its own).
TTabletOptions EffectiveTabletOptions(TControl* C);

class TControl : public TComponent {
  RZ_DECLARE_CLASS(TControl)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  void BeforeDestruction() override;

  // --- messages
  virtual void WndProc(TMessage& Message);
  // The end of the chain: windowed controls pass the message to the platform.
  virtual void DefaultHandler(TMessage& Message);
  intptr_t Perform(uint32_t Msg, uintptr_t WParam = 0, intptr_t LParam = 0);

  // --- parent and bounds
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(int32_t V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(int32_t V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(int32_t V) { SetBounds(FLeft, FTop, FWidth, V); }
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  virtual TRect ClientRect() const;
  int32_t ClientWidth() const { return ClientRect().Width(); }
  int32_t ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int32_t V) { SetClientSize(V, ClientHeight()); }
  void SetClientHeight(int32_t V) { SetClientSize(ClientWidth(), V); }
  virtual void SetClientSize(int32_t W, int32_t H);
  TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;
  TPoint ClientToParent(TPoint P, const TWinControl* AParent = nullptr) const;
  TPoint ParentToClient(TPoint P, const TWinControl* AParent = nullptr) const;

  // --- layout
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign V);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors V);
  bool AlignWithMargins() const { return (FControlStyle & csAlignWithMargins) != 0; }
  void SetAlignWithMargins(bool V);
  TMargins* Margins() { return &FMargins; }
  const TMargins& MarginsRef() const { return FMargins; }
  TSizeConstraints* Constraints() { return &FConstraints; }
  // Asks the parent to realign this control (no-op without parent or while it is loading).
  virtual void RequestAlign();
  // Tells the parent that this control's bounds changed (CM_CHILDBOUNDSCHANGED).
  void NotifyParentBounds();
  // Scales bounds, margins and an own font by M/D.
  virtual void ChangeScale(int32_t M, int32_t D);
  void ScaleBy(int32_t M, int32_t D) { ChangeScale(M, D); }

  // --- visibility and state
  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool V);
  // Visible here and in every parent (windowed: and the window exists and is visible).
  virtual bool Showing() const;
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle S) { FControlStyle = S; }
  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState S) { FControlState = S; }

  // --- appearance
  TColor Color() const { return FColor; }
  void SetColor(TColor V);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool V);
  TFont* Font() { return &FFont; }
  void SetFont(const TFont* V) { FFont.Assign(V); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool V);
  const std::u16string& Text() const { return FText; }
  void SetText(const std::u16string& V);
  const std::u16string& Caption() const { return FText; }
  void SetCaption(const std::u16string& V) { SetText(V); }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor V);
  // The toolkit's canvas on this control (nullptr unless a base class made one); owned.
  TCanvas* Canvas() const { return FCanvas.get(); }
  int32_t PaintAlpha() const { return FPaintAlpha; }
  // Stores the opacity only; the toolkit's SetPaintAlpha adds the invalidation.
  void SetPaintAlphaField(int32_t A) { FPaintAlpha = A; }

  // --- hints: "short|long"; without "|" both are the whole text
  const std::u16string& Hint() const { return FHint; }
  void SetHint(const std::u16string& V) { FHint = V; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool V);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool V);

  // --- popup menu (cleared when the menu is freed)
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* V);
  // The menu for context clicks and shortcut lookup; the default is PopupMenu.
  virtual TPopupMenu* GetPopupMenu();

  TTouchManager* Touch() { return &FTouch; }

  // --- painting
  virtual void Invalidate();
  virtual void Update();
  void Repaint();
  void Refresh() { Repaint(); }
  virtual void Paint() {}
  // The part painted fully opaque, in own coordinates; empty by default unless csOpaque.
  virtual void GetRect_Opacity(TRect& R);
  // The area the control may paint, in own coordinates.
  virtual void GetRect_Outside(TRect& R);
  virtual HRGN GetRgn_BaseClip();
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }
  // Moves the control to the top or the bottom of its parent's z-order (its window too).
  virtual void SetZOrder(bool TopMost);

  // This control or one of its descendants.
  bool ContainsSelfOrChild(const TControl* C) const;

  // --- mouse
  bool MouseCapture() const;
  void SetMouseCapture(bool V);
  virtual void Click();
  virtual void DblClick();
  // The wheel entry: runs the control's wheel handling (DoMouseWheel); true when handled.
  bool MouseWheelHandler(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    return DoMouseWheel(Shift, WheelDelta, MousePos);
  }
  // The platform asks whether a click on this control activates its window.
  virtual TMouseActivate MouseActivate(TMouseButton Button, TShiftState Shift, int X, int Y, int HitTest);

  // Raw touch: the toolkit's touch engine calls it once per dispatch while this control has a
  // changed contact (its contacts are the engine's TouchCount and GetTouchPoint). The base fires
  // OnTouch.
  virtual void DoTouch() {
    if (OnTouch) OnTouch(this);
  }

  // --- events
  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave, OnTouch;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;
  TCanResizeEvent OnCanResize;
  TMouseActivateEvent OnMouseActivate;

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Used by the parent's alignment pass.
  void UpdateAnchorRules();
  TRect AnchorOrigin() const { return FAnchorOrigin; }
  TPoint AnchorParentSize() const { return FAnchorParentSize; }

 protected:
  // Stores the bounds without any side effect (the alignment pass, window messages).
  void UpdateBoundsFields(int32_t L, int32_t T, int32_t W, int32_t H);
  virtual void Resize();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void DoMouseEnter() { if (OnMouseEnter) OnMouseEnter(this); }
  virtual void DoMouseLeave() { if (OnMouseLeave) OnMouseLeave(this); }
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  // The resize-constraint step: Constraints by default; quick controls may do nothing.
  virtual void ConstrainSize(int& W, int& H) const;
  virtual void VisibleChanging() {}
  virtual void SetParentWinControlVisible() {}
  // Font of this control changed (own or inherited).
  virtual void FontChanged();
  // Repaints the control's area in its parent (visibility, z-order and bounds changes).
  virtual void InvalidateControl(bool IsVisible, bool IsOpaque);
  void SetCanvas(std::unique_ptr<TCanvas> C) { FCanvas = std::move(C); }
  void SendCancelMode(TControl* Sender);
  // Messages every control understands; windowed controls add theirs in their own WndProc.
  void HandleMouseMessage(TMessage& Message);
  virtual void WMContextMenu(TMessage& Message);

  TWinControl* FParent = nullptr;
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TControlStyle FControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  TControlState FControlState = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  TFont FFont;
  bool FParentFont = true;
  std::u16string FText;
  std::u16string FHint;
  bool FShowHint = false, FParentShowHint = true;
  TCursor FCursor = crDefault;
  TAlign FAlign = alNone;
  TAnchors FAnchors = akLeft | akTop;
  TMargins FMargins;
  TSizeConstraints FConstraints;
  TPopupMenu* FPopupMenu = nullptr;
  TTouchManager FTouch;
  std::unique_ptr<TCanvas> FCanvas;
  int32_t FPaintAlpha = 256;
  TRect FAnchorOrigin;      // distances kept by the anchors: left, top, right and bottom gaps
  TPoint FAnchorParentSize;  // the parent's client size the distances belong to

 private:
  void FontChangedHandler(TObject* Sender);
  void MarginsChanged(TObject* Sender);
  void Detach();
  bool FTakingParentFont = false;
  friend class TWinControl;
  friend class TCustomForm;
};

// Window creation parameters; CreateParams fills them, CreateWnd makes the window.
struct TCreateParams {
  std::u16string Caption;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  uint32_t ClassStyle = 0;
  std::u16string WinClassName;
};

class TWinControl : public TControl {
  RZ_DECLARE_CLASS(TWinControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  void BeforeDestruction() override;

  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // --- the window
  // Makes the window (and the parent's) when needed. Raises EComponentError when a window is
  // needed but the control has no parent window.
  HWND Handle();
  HWND HandleValue() const { return FHandle; }
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }
  // A foreign window to live in (a host's); the control becomes a child window of it.
  HWND ParentWindow() const { return FParentWindow; }
  virtual void SetParentWindow(HWND Value);
  // Destroys the window; it is made again on demand (children's windows likewise).
  void DestroyHandle();
  void RecreateWnd();

  // --- children, in z-order (back to front)
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int I) const { return FControls.at(static_cast<size_t>(I)); }
  bool ContainsControl(const TControl* C) const;
  // Topmost visible child under a client point; with AllowWinControls also windowed children.
  TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);
  void InsertControl(TControl* C);
  void RemoveControl(TControl* C);
  void Broadcast(TMessage& Message);
  void NotifyControls(uint32_t Msg);

  // --- alignment
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  bool AlignDisabled() const { return FAlignLevel > 0; }
  void Realign();
  // The area children align in: the client rectangle less the padding.
  virtual void AdjustClientRect(TRect& R);
  TPadding* Padding() { return &FPadding; }
  // With AutoSize the control takes the size CanAutoSize answers after aligning its children.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  // The content-extent query: the bounding rectangle of the visible children, starting from
  // (MaxInt, MaxInt, 0, 0).
  virtual TRect GetControlExtents();
  void ChangeScale(int32_t M, int32_t D) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  TRect ClientRect() const override;

  // --- focus and tab order
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool V) { FTabStop = V; }
  int32_t TabOrder() const;
  void SetTabOrder(int32_t V);
  virtual bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  // Windowed descendants in tab order (depth first).
  virtual void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                               bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  // The background children may paint over; the default is Color.
  virtual TColor GetBackColor() { return FColor; }
  // Runs the control's own paint routine into DC (and Surface, when the caller paints into
  // one), without its children: what a transparent child shows behind itself.
  void PaintOwnWindow(HDC DC, TDIB* Surface) { PaintWindowTo(DC, Surface); }

  void Invalidate() override;
  void Update() override;
  bool Showing() const override;
  void Loaded() override;

  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;
  TAlignPositionEvent OnAlignPosition;

 protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  // After the window exists: children's windows, z-order, visibility.
  virtual void CreateHandle();
  virtual void UpdateShowing();
  // Paints the window itself (before the windowless children).
  virtual void PaintWindow(HDC DC);
  // The same with the surface the caller paints into (null from the platform); the default
  // ignores the surface.
  virtual void PaintWindowTo(HDC DC, TDIB* Surface) { (void)Surface; PaintWindow(DC); }
  // The platform capture left this window. WasRecorded: the window itself was the capture
  // control of the record. Runs in the one capture-changed path, after the record is updated.
  virtual void CaptureChanged(bool WasRecorded) { (void)WasRecorded; }
  // Answers the auto-size query; true to take NewWidth x NewHeight.
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight) { (void)NewWidth; (void)NewHeight; return false; }
  // Paints the windowless children that intersect DC's clip box, back to front.
  void PaintControls(HDC DC, TControl* First);
  void PaintHandler(TMessage& Message);
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  void AlignControl(TControl* AControl);
  // Routes a mouse message to the windowless child under the pointer or holding the capture;
  // true when a child took it.
  bool IsControlMouseMsg(TMessage& Message);
  void UpdateMouseControl(TControl* Target, TPoint ScreenPos);
  // The keyboard path; true when the key was consumed before the control's own handling.
  virtual bool DoKeyDown(TMessage& Message);
  virtual bool DoKeyUp(TMessage& Message);
  virtual bool DoKeyPress(TMessage& Message);
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  // Menu shortcuts of this control's and its parents' popup menus, then the form's.
  bool IsMenuKey(TMessage& Message);
  virtual void DoEnter() { if (OnEnter) OnEnter(this); }
  virtual void DoExit() { if (OnExit) OnExit(this); }
  void ApplyWindowBounds();
  void UpdateBoundsFromWindow();

  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  std::vector<TControl*> FControls;
  bool FTabStop = false;
  int32_t FTabOrderStore = -1;  // kept while the control has no parent
  int FAlignLevel = 0;
  TPadding FPadding;
  bool FAutoSize = false;
  bool FTrackingMouse = false;
  bool FShowingWindow = false;

 private:
  friend class TControl;
  friend class TCustomForm;
  friend intptr_t WindowProcImpl(TWinControl*, HWND, uint32_t, uintptr_t, intptr_t);
  void DoAlign(TControl* AControl);
  void PaddingChanged(TObject* Sender);
  void AlignAnchored();
  void RemoveFromTabList();
  std::vector<TWinControl*> FTabList;  // windowed children in tab order
};

class TGraphicControl : public TControl {
  RZ_DECLARE_CLASS(TGraphicControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  void WndProc(TMessage& Message) override;
};

class TCustomControl : public TWinControl {
  RZ_DECLARE_CLASS(TCustomControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

 protected:
  void PaintWindow(HDC DC) override;
};

}  // namespace rz
