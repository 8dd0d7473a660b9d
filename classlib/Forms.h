// Forms, data modules, the application object and the screen.
//
// TCustomForm is a windowed control that is a top-level window, or, with a parent window (a
// host's), a borderless child window of that foreign window: SetParentWindow(host) moves the
// form into the host window, SetParentWindow(nullptr) takes it out again (hidden, top-level).
// A form keeps its active control (the focused control inside it) and passes dialog keys: Tab
// and Shift+Tab move the focus along the tab order, arrows within the focused control's parent.
// Scaling: ScaleForPPI(N) scales the form's client size and all controls from PixelsPerInch to
// N, with alignment disabled meanwhile.
//
// Create forms and data modules with rz::Create<T>(Owner): the object is constructed, its
// resource (registered under its class name, see Streaming.h) is read, Loaded runs, then
// OnCreate fires. A reading error frees everything made so far and raises EReadError.
//
// TApplication and TScreen are process-wide (Application(), Screen()); inside a plug-in the
// host owns the message loop, so Application()->Idle is raised by a timer of the application's
// utility window while the message queue holds no input (see SetIdleTimer), by HandleMessage in
// the library's own modal loops, and by HostIdle for hosts that report idle time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/Create.h"
#include "classlib/DataModule.h"

namespace rz {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = uint8_t;  // biSystemMenu, biMinimize, biMaximize, biHelp
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

using TCloseEvent = TMethodEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TMethodEvent<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = TMethodEvent<void(TMessage& Msg, bool& Handled)>;

class TCustomForm : public TWinControl {
  RZ_DECLARE_CLASS(TCustomForm)
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void BeforeDestruction() override;
  void AfterConstruction() override;

  void WndProc(TMessage& Message) override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle V);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons V);
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState V);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition V) { FPosition = V; }
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t V);
  bool Scaled() const { return FScaled; }
  void SetScaled(bool V) { FScaled = V; }
  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool V) { FOldCreateOrder = V; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool V) { FKeyPreview = V; }
  bool ScreenSnap() const { return FScreenSnap; }
  void SetScreenSnap(bool V) { FScreenSnap = V; }
  int32_t SnapBuffer() const { return FSnapBuffer; }
  void SetSnapBuffer(int32_t V) { FSnapBuffer = V; }

  // Scales the form from PixelsPerInch to NewPPI (alignment held until the end).
  void ScaleForPPI(int32_t NewPPI);
  void ChangeScale(int32_t M, int32_t D) override;

  void SetParentWindow(HWND Value) override;
  TRect ClientRect() const override;

  // --- focus
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* C);
  // Moves the focus to C (nullptr: the form itself keeps it, no control is active).
  void FocusControl(TWinControl* C);
  // Called when a window of the form got the focus.
  bool SetFocusedControl(TWinControl* C);
  void SetFocus() override;
  bool Active() const { return FActive; }

  // --- showing and closing
  void Show();
  void Hide();
  void Close();
  // Frees the form once the current message is handled (safe from its own event handlers).
  void Release();
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult V) { FModalResult = V; }

  // Shortcuts of the form: OnShortCut, then the popup menus it owns. True when handled.
  virtual bool IsShortCut(TMessage& Message);

  TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void PaintWindow(HDC DC) override;
  void VisibleChanging() override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow() { if (OnShow) OnShow(this); }
  virtual void DoHide() { if (OnHide) OnHide(this); }
  virtual void Activate() { if (OnActivate) OnActivate(this); }
  virtual void Deactivate() { if (OnDeactivate) OnDeactivate(this); }
  virtual bool CloseQuery();
  bool DialogKey(TMessage& Message);

 private:
  friend class TWinControl;
  void WindowStyles(uint32_t& Style, uint32_t& ExStyle) const;
  // A control is leaving the form (freed or re-parented): forget it as active or focused.
  void ControlRemoved(TControl* C);
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TWindowState FWindowState = wsNormal;
  TPosition FPosition = poDesigned;
  int32_t FPixelsPerInch = 96;
  bool FScaled = true, FOldCreateOrder = false, FKeyPreview = false, FScreenSnap = false;
  int32_t FSnapBuffer = 10;
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  bool FActive = false;
  TModalResult FModalResult = mrNone;
  bool FCreated = false;
  bool FShowingModal = false;
  bool FReleasePending = false;
};

class TForm : public TCustomForm {
  RZ_DECLARE_CLASS(TForm)
 public:
  explicit TForm(TComponent* AOwner);
};

using TIdleEvent = TMethodEvent<void(TObject* Sender, bool& Done)>;
using TMessageEvent = TMethodEvent<void(TMsg& Msg, bool& Handled)>;
using TGetHandleEvent = TMethodEvent<void(HWND& Handle)>;
using TExceptionEvent = TMethodEvent<void(TObject* Sender, const std::exception& E)>;
// Command 1 asks for a help context (Data); the answer says whether help was shown.
using THelpEvent = TMethodEvent<bool(uint16_t Command, intptr_t Data, bool& CallHelp)>;
constexpr uint16_t kHelpContext = 1;

class TApplication : public TComponent {
  RZ_DECLARE_CLASS(TApplication)
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // The application window (a host may set its own); 0 until someone sets or needs it.
  HWND Handle() const { return FHandle; }
  void SetHandle(HWND H) { FHandle = H; }
  // A hidden utility window of the library that receives posted menu commands and releases.
  HWND MessageWindow();
  // OnGetMainFormHandle's answer, else the main form's window, else 0.
  HWND MainFormHandle();
  TGetHandleEvent OnGetMainFormHandle;
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* F) { FMainForm = F; }
  bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool V) { FMainFormOnTaskBar = V; }

  // --- hints: setting a different text fires OnHint
  const std::u16string& Hint() const { return FHint; }
  void SetHint(const std::u16string& V);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool V) { FShowHint = V; }
  bool HintUpdateOnIdle() const { return FHintUpdateOnIdle; }
  void SetHintUpdateOnIdle(bool V) { FHintUpdateOnIdle = V; }
  TNotifyEvent OnHint;
  // The control under the pointer (cleared when it is freed).
  TControl* MouseControl() const { return FMouseControl; }
  void SetMouseControl(TControl* C);

  // --- help: there is no help system of its own; OnHelp shows what it can
  THelpEvent OnHelp;
  bool HelpContext(int32_t Context);

  // --- idle and messages
  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TExceptionEvent OnException;
  // Raises OnIdle (and the hint update on idle when enabled); answers the handler's Done.
  bool Idle();
  // For hosts that tell the plug-in about idle time.
  void HostIdle() { Idle(); }
  // Interval in ms of the idle timer on the utility window (0 stops it).
  void SetIdleTimer(uint32_t Ms);
  // Handles one waiting message; answers false when there was none.
  bool ProcessMessage(TMsg& Msg);
  void ProcessMessages();
  // Waits for and handles one message; raises idle when the queue is empty.
  void HandleMessage();
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  int ModalLevel() const { return FModalLevel; }
  void ModalStarted() { ++FModalLevel; }
  void ModalFinished() { if (FModalLevel > 0) --FModalLevel; }
  // Exceptions caught at the window procedure land here: OnException, else kept quietly.
  void HandleException(TObject* Sender, const std::exception& E);
  const std::string& LastError() const { return FLastError; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  HWND FHandle = nullptr;
  HWND FMessageWindow = nullptr;
  TCustomForm* FMainForm = nullptr;
  bool FMainFormOnTaskBar = false;
  std::u16string FHint;
  bool FShowHint = true, FHintUpdateOnIdle = true;
  TControl* FMouseControl = nullptr;
  bool FTerminated = false;
  int FModalLevel = 0;
  uint32_t FIdleTimer = 0;
  bool FInIdle = false;
  std::string FLastError;
};

struct TMonitor {
  HMONITOR Handle = nullptr;
  int MonitorNum = 0;
  bool Primary = false;
  TRect BoundsRect;
  TRect WorkareaRect;
  int32_t PixelsPerInch = 96;
};

class TScreen : public TComponent {
  RZ_DECLARE_CLASS(TScreen)
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // --- cursors: the platform's standard ones under the crXxx numbers, others registered
  HCURSOR Cursors(TCursor Index);
  // Adds or replaces a cursor; the screen owns it from then on (destroyed when replaced). A null
  // handle removes the entry, so a standard number shows the platform's cursor again.
  void SetCursors(TCursor Index, HCURSOR Handle);
  // The cursor forced on the whole screen; crDefault lets each control show its own.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor V);

  // --- monitors, read when first asked and again after RefreshMonitors
  int MonitorCount();
  const TMonitor& Monitors(int I);
  const TMonitor& MonitorFromPoint(TPoint P);
  const TMonitor& MonitorFromWindow(HWND W);
  void RefreshMonitors();
  TRect DesktopRect();
  int32_t DesktopWidth() { return DesktopRect().Width(); }
  int32_t DesktopHeight() { return DesktopRect().Height(); }
  TRect WorkAreaRect();  // of the primary monitor
  int32_t PixelsPerInch();

  TWinControl* ActiveControl() const { return FActiveControl; }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int I) const { return FForms.at(static_cast<size_t>(I)); }
  // A form or data module by name (case-insensitive).
  TComponent* FindGlobalComponent(std::u16string_view Name) const;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* F);
  void RemoveForm(TCustomForm* F);
  void SetFocusedForm(TCustomForm* F, TWinControl* C);
  struct CursorRec {
    TCursor Index;
    HCURSOR Handle;
    bool Owned;
  };
  std::vector<CursorRec> FCursors;
  TCursor FCursor = crDefault;
  std::vector<TMonitor> FMonitors;
  bool FMonitorsRead = false;
  std::vector<TCustomForm*> FForms;
  TWinControl* FActiveControl = nullptr;
  TCustomForm* FActiveForm = nullptr;
};

// The process-wide objects, made on first use; FreeApplication ends both (library shut-down).
TApplication* Application();
TScreen* Screen();
void FreeApplication();

}  // namespace rz
