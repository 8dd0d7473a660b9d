/*
 * Gives forms their Win32 behaviour: window styles and owners, showing, focus, closing and modal
 * loops, along with the message loop, monitors and cursors. A form adds itself to the screen
 * object when constructed, and its WndProc turns window messages into activation, focus and close
 * steps that also record the active form and control there. The application object pumps messages
 * and has a hidden window that runs posted menu clicks, deferred form releases and idle timer
 * ticks. Event handlers may free the form that called them, so several paths ask a TDestroyGuard
 * before touching the form again.
 */
#include <windows.h>
#include <windowsx.h>

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Streaming.h"
#include "platform/Strings.h"

namespace rz {

namespace {
// Both objects are made on first use by the functions below. Teardown code tests these pointers
// directly, because calling Application() or Screen() there could create a new object in the
// middle of destruction.
TApplication* gApplication = nullptr;
TScreen* gScreen = nullptr;
bool gShuttingDown = false;
}  // namespace

TApplication* Application() {
  if (!gApplication) {
    gApplication = new TApplication(nullptr);
    gShuttingDown = false;
  }
  return gApplication;
}

TScreen* Screen() {
  if (!gScreen) gScreen = new TScreen(nullptr);
  return gScreen;
}

void FreeApplication() {
  // The pointers are cleared only after each Free, since form destructors still read gScreen and
  // gApplication to unregister themselves.
  gShuttingDown = true;
  TApplication* a = gApplication;
  TScreen* s = gScreen;
  if (a) a->Free();  // the forms it owns go first, while the screen still lists them
  gApplication = nullptr;
  if (s) s->Free();
  gScreen = nullptr;
}

// --- TCustomForm

RZ_IMPLEMENT_CLASS(TCustomForm, TWinControl) {
  B.Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
         {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}).Default(bsSizeable);
  B.Set("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
        {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}).Default(biSystemMenu | biMinimize | biMaximize);
  B.Prop("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth);
  B.Prop("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight);
  // Goes with FVisible = false in the constructor; change both together.
  B.Prop("Visible", &TCustomForm::Visible, &TCustomForm::SetVisible).Default(0);
  B.Prop("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch).Default(96);
  B.Prop("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled).Default(1);
  B.Prop("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder).Default(0);
  B.Prop("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(0);
  B.Prop("ScreenSnap", &TCustomForm::ScreenSnap, &TCustomForm::SetScreenSnap).Default(0);
  B.Prop("SnapBuffer", &TCustomForm::SnapBuffer, &TCustomForm::SetSnapBuffer).Default(10);
  B.Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition,
         {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
          "poMainFormCenter", "poOwnerFormCenter"}).Default(poDesigned);
  B.Enum("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState,
         {"wsNormal", "wsMinimized", "wsMaximized"}).Default(wsNormal);
  B.Component("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  B.Event("OnCreate", &TCustomForm::OnCreate);
  B.Event("OnDestroy", &TCustomForm::OnDestroy);
  B.Event("OnShow", &TCustomForm::OnShow);
  B.Event("OnHide", &TCustomForm::OnHide);
  B.Event("OnActivate", &TCustomForm::OnActivate);
  B.Event("OnDeactivate", &TCustomForm::OnDeactivate);
  B.Event("OnClose", &TCustomForm::OnClose);
  B.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
  B.Event("OnShortCut", &TCustomForm::OnShortCut);
}

// No window is created here; only the fields are set. Screen() makes the screen object if this is
// the first form, so a form is listed there from construction until its destructor removes it.
TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle |= csAcceptsControls | csSetCaption;
  FVisible = false;
  FParentColor = false;
  FParentFont = false;
  FColor = clBtnFace;
  FWidth = 320;
  FHeight = 240;
  SetCanvas(std::make_unique<TControlCanvas>(this));
  Screen()->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // FCreated makes sure OnDestroy runs once: BeforeDestruction normally clears it, and this branch
  // acts only when that step did not run.
  if (FCreated) {
    FCreated = false;
    DoDestroy();
  }
  RemoveGlobalRoot(this);
  RunDestruction();
  // Uses gScreen and not Screen(), so that a form dying late does not bring a new screen object to
  // life.
  if (gScreen) gScreen->RemoveForm(this);
  if (gApplication && gApplication->MainForm() == this) gApplication->SetMainForm(nullptr);
}

// Runs OnDestroy while the object is still whole, before any destructor body has started, so the
// handler can use the form's controls and derived fields.
void TCustomForm::BeforeDestruction() {
  TWinControl::BeforeDestruction();
  if (FCreated) {
    FCreated = false;
    DoDestroy();
  }
  RemoveGlobalRoot(this);
}

// Completes a form once its constructors have run. The form becomes a global root before
// references are resolved, so that it can take part in them, and OnCreate comes after that. A form
// marked visible is shown last, and only if OnCreate did not free it.
void TCustomForm::AfterConstruction() {
  InitInheritedComponent(this);
  AddGlobalRoot(this);
  FCreated = true;
  ResolveGlobalReferences();
  TDestroyGuard g(this);
  DoCreate();
  if (g.Alive() && FVisible) UpdateShowing();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle V) {
  if (FBorderStyle == V) return;
  FBorderStyle = V;
  // Frame styles are fixed when the window is made, so a change needs a new window. During loading
  // the value is just stored.
  if (FHandle && !IsLoading()) RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons V) {
  if (FBorderIcons == V) return;
  FBorderIcons = V;
  if (FHandle && !IsLoading()) RecreateWnd();
}

// A hidden form just remembers the state; the CM_VISIBLECHANGED branch of WndProc applies it when
// the form is shown.
void TCustomForm::SetWindowState(TWindowState V) {
  FWindowState = V;
  if (FHandle && IsWindowVisible(FHandle))
    ShowWindow(FHandle, V == wsMaximized ? SW_MAXIMIZE : V == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TCustomForm::SetPixelsPerInch(int32_t V) {
  if (V > 0) FPixelsPerInch = V;
}

// Works out the style bits for both CreateParams and ClientRect, so the size predicted before the
// window exists matches the window made later. A sizeable form with the default icons gets
// caption, thick frame, system menu and both minimize and maximize boxes; a dialog with the same
// icons gets only the system menu.
void TCustomForm::WindowStyles(uint32_t& Style, uint32_t& ExStyle) const {
  Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  ExStyle = 0;
  if (!FEnabled) Style |= WS_DISABLED;
  if (FParentWindow || FParent) {
    // Inside a foreign window (a host's) or a control of ours: a child window. A host's
    // window gets no frame of ours.
    Style |= WS_CHILD;
    // Returning here also skips the system menu and box bits, which need a caption.
    if (FParentWindow) return;
  }
  switch (FBorderStyle) {
    case bsNone: if (!FParent) Style |= WS_POPUP; break;
    case bsSingle: case bsToolWindow: Style |= WS_CAPTION | WS_BORDER; break;
    case bsDialog: Style |= WS_CAPTION | DS_MODALFRAME | (FParent ? 0 : WS_POPUP); ExStyle |= WS_EX_DLGMODALFRAME; break;
    case bsSizeable: case bsSizeToolWin: Style |= WS_CAPTION | WS_THICKFRAME; break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) ExStyle |= WS_EX_TOOLWINDOW;
  if (FBorderStyle != bsNone && (FBorderIcons & biSystemMenu)) {
    Style |= WS_SYSMENU;
    // Dialog and tool window styles take no minimize or maximize box, whatever the icon set says.
    if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
      if (FBorderIcons & biMinimize) Style |= WS_MINIMIZEBOX;
      if (FBorderIcons & biMaximize) Style |= WS_MAXIMIZEBOX;
    }
  }
}

TRect TCustomForm::ClientRect() const {
  if (FHandle) return TWinControl::ClientRect();
  // Before the window exists: the bounds less the frame the window will have.
  uint32_t style, ex;
  WindowStyles(style, ex);
  // Adjusting an empty rectangle leaves just the frame. If it came back as -8, -31, 8, 8, the
  // frame would be 16 wide and 39 high, and a 320 by 240 form would report a client area of 304 by
  // 201. A form smaller than its frame reports 0, not a negative size.
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  int32_t fw = static_cast<int32_t>(r.right - r.left), fh = static_cast<int32_t>(r.bottom - r.top);
  return TRect{0, 0, std::max(0, FWidth - fw), std::max(0, FHeight - fh)};
}

// Chooses the parent handle in order: the host's window, then the parent control, then the main
// form. In the last case the form is no child window, so Windows treats the handle as its owner
// and keeps the form above it.
void TCustomForm::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.WinClassName = u"RzForm";
  WindowStyles(P.Style, P.ExStyle);
  if (FParentWindow) {
    P.WndParent = FParentWindow;
    return;
  }
  if (FParent) {
    P.WndParent = FParent->Handle();
    return;
  }
  P.WndParent = nullptr;
  HWND owner = Application()->MainFormHandle();
  // The main form must not be owned by itself, nor by a handle that OnGetMainFormHandle supplies,
  // so it stays without an owner.
  if (owner && owner != FHandle && !(gApplication && gApplication->MainForm() == this)) P.WndParent = owner;
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
}

// Embeds the form in a foreign window, or takes it out again when Value is null. Only a move
// between two hosts keeps the existing handle; after the other changes, handles that callers saved
// are no longer valid.
void TCustomForm::SetParentWindow(HWND Value) {
  if (FParentWindow == Value) return;
  if (FParentWindow && Value && FHandle) {
    // From one host window to another: the same child window moves.
    FParentWindow = Value;
    ::SetParent(FHandle, Value);
    return;
  }
  // Child window and top-level window differ in style: the window is made again.
  bool wasVisible = FVisible;
  DestroyHandle();
  FParentWindow = Value;
  if (wasVisible) UpdateShowing();
}

void TCustomForm::PaintWindow(HDC DC) {
  if (!Canvas()) return;
  // The canvas borrows DC for the length of Paint and must not keep it afterwards. If a paint
  // handler frees the form, the canvas goes with it, so the cleanup below is skipped.
  Canvas()->Lock();
  Canvas()->SetHandle(DC);
  TDestroyGuard g(this);
  Paint();
  if (g.Alive()) {
    Canvas()->SetHandle(nullptr);
    Canvas()->Unlock();
  }
}

// Going from 96 to 144 calls ChangeScale(144, 96), which turns a length of 10 into 15.
// FPixelsPerInch is updated last because it is the divisor of that ratio.
void TCustomForm::ScaleForPPI(int32_t NewPPI) {
  if (NewPPI <= 0 || NewPPI == FPixelsPerInch) return;
  ChangeScale(NewPPI, FPixelsPerInch);
  FPixelsPerInch = NewPPI;
}

void TCustomForm::ChangeScale(int32_t M, int32_t D) {
  if (M == D || D == 0) return;
  // A form keeps its position; its client area and its controls scale.
  DisableAlign();
  // Walks a copy of the list, so a control that changes FControls while scaling does not
  // invalidate the loop.
  for (TControl* c : std::vector<TControl*>(FControls)) c->ChangeScale(M, D);
  auto sc = [&](int32_t v) { return static_cast<int32_t>(MulDiv(v, M, D)); };
  FMargins.SetBounds(sc(FMargins.Left()), sc(FMargins.Top()), sc(FMargins.Right()), sc(FMargins.Bottom()));
  if (!FParentFont) FFont.SetHeight(sc(FFont.Height()));
  // Scales the client size and not the outer size, because the frame's thickness does not follow M
  // and D.
  SetClientSize(sc(ClientWidth()), sc(ClientHeight()));
  EnableAlign();
}

void TCustomForm::VisibleChanging() {}

void TCustomForm::Show() {
  SetVisible(true);
  // An embedded form is left where its host put it and does not pull the foreground to itself.
  if (FHandle && !FParentWindow) {
    SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(FHandle);
  }
}

void TCustomForm::Hide() { SetVisible(false); }

// Without a handler the answer is yes; a handler refuses by setting can to false.
bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  TDestroyGuard g(this);
  // A form inside ShowModal is not hidden here. Setting the result ends the loop in ShowModal,
  // which does the hiding, and OnCloseQuery and OnClose are not called on this path.
  if (Application()->ModalLevel() > 0 && FModalResult == mrNone && FShowingModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery() || !g.Alive()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (!g.Alive()) return;
  switch (action) {
    case caHide: Hide(); break;
    // Release only posts a message, so the form still exists for the main form test below.
    case caFree: Release(); break;
    case caMinimize: if (FHandle) ShowWindow(FHandle, SW_MINIMIZE); break;
    case caNone: break;
  }
  if (action != caNone && Application()->MainForm() == this) Application()->Terminate();
}

// Frees the form later, from AppWndProc, so that a handler running on this form can return before
// the object goes away.
void TCustomForm::Release() {
  PostMessageW(Application()->MessageWindow(), CM_RELEASE, 0, reinterpret_cast<LPARAM>(this));
  FReleasePending = true;
}

namespace {
// Holds the modal form's own window, which must stay enabled, and the windows that DisableOne
// switched off, so that ShowModal switches on exactly those again.
struct DisabledWindows {
  HWND Keep;
  std::vector<HWND> List;
};
BOOL CALLBACK DisableOne(HWND W, LPARAM P) {
  auto* d = reinterpret_cast<DisabledWindows*>(P);
  // Windows already disabled are not recorded, which makes nesting work. If modal form A has
  // disabled the main form and then opens modal form B, B disables only A, and ending B enables
  // only A while the main form keeps waiting.
  if (W != d->Keep && IsWindowVisible(W) && IsWindowEnabled(W)) {
    d->List.push_back(W);
    EnableWindow(W, FALSE);
  }
  // TRUE keeps the enumeration going.
  return TRUE;
}
}  // namespace

// Runs a nested message loop until something sets FModalResult, the form is freed or the
// application terminates. On termination the result can still be mrNone, so callers should not
// read that value as a button press.
TModalResult TCustomForm::ShowModal() {
  if (FShowingModal || FVisible || FParentWindow) throw EComponentError("Cannot make a visible or embedded window modal");
  FModalResult = mrNone;
  FShowingModal = true;
  TDestroyGuard g(this);
  // The other windows of this thread wait while the modal form runs.
  DisabledWindows disabled{Handle(), {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled));
  Application()->ModalStarted();
  Show();
  while (g.Alive() && FModalResult == mrNone && !Application()->Terminated()) Application()->HandleMessage();
  Application()->ModalFinished();
  // The other windows are enabled before the form hides; if none were enabled at that moment,
  // Windows would activate a window of another program. Windows destroyed during the loop are
  // skipped.
  for (HWND w : disabled.List)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  // The form is gone, so no field may be read from here on.
  if (!g.Alive()) return mrCancel;
  FShowingModal = false;
  TModalResult r = FModalResult;
  Hide();
  return r;
}

bool TCustomForm::IsShortCut(TMessage& Message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(Message, handled);
  return handled;
}

// Records which control should have the focus, and moves the real focus only when the form is
// visible and active. Otherwise WndProc applies the choice when the form is activated. Passing the
// form itself means no active control.
void TCustomForm::SetActiveControl(TWinControl* C) {
  if (C == this) C = nullptr;
  if (C && !ContainsControl(C)) throw EComponentError("Cannot focus a control that is not on the form");
  FActiveControl = C;
  if (!IsLoading() && C && FHandle && IsWindowVisible(FHandle) && FActive) ::SetFocus(C->Handle());
}

void TCustomForm::FocusControl(TWinControl* C) {
  if (C == this) C = nullptr;
  if (C && !C->CanFocus()) return;
  FActiveControl = C;
  if (!FHandle) return;
  HWND target = C ? C->Handle() : FHandle;
  // When the target already has the focus, SetFocus would send no message, so the bookkeeping is
  // done directly.
  if (GetFocus() != target) ::SetFocus(target);
  else SetFocusedControl(C ? C : this);
}

// Records the new focus and tells the old and new controls. The fields change before CM_EXIT is
// sent, so handlers already see the new state. Returns false if the form or C was freed on the
// way.
bool TCustomForm::SetFocusedControl(TWinControl* C) {
  if (FFocusedControl == C) return true;
  TDestroyGuard g(this), gc(C);
  TWinControl* old = FFocusedControl;
  FFocusedControl = C;
  // When the form itself takes the focus, the last active control is remembered so that focus can
  // return to it later.
  if (C != this) FActiveControl = C;
  Screen()->SetFocusedForm(this, C);
  if (old && old != this) {
    old->Perform(CM_EXIT);
    if (!g.Alive() || !gc.Alive()) return false;
  }
  // The exit handler may have moved the focus elsewhere; then C gets no CM_ENTER.
  if (C && C != this && FFocusedControl == C) C->Perform(CM_ENTER);
  return g.Alive() && gc.Alive();
}

// Drops references that would dangle once C leaves. Removing a panel also clears an active edit
// inside it, since containment is tested and not just equality.
void TCustomForm::ControlRemoved(TControl* C) {
  if (FActiveControl && C->ContainsSelfOrChild(FActiveControl)) FActiveControl = nullptr;
  if (FFocusedControl && C->ContainsSelfOrChild(FFocusedControl)) FFocusedControl = nullptr;
  if (gScreen && gScreen->ActiveControl() && C->ContainsSelfOrChild(gScreen->ActiveControl()))
    gScreen->SetFocusedForm(gScreen->ActiveForm(), nullptr);
}

void TCustomForm::SetFocus() {
  if (FActiveControl && FActiveControl->CanFocus()) ::SetFocus(FActiveControl->Handle());
  else if (FHandle || FVisible) ::SetFocus(Handle());
}

// Returns true when the key was used for moving the focus. With Alt held, or for Ctrl+Tab, the key
// is left to others. Tab moves through the whole form, whereas arrows move only within the active
// control's parent.
bool TCustomForm::DialogKey(TMessage& Message) {
  if (GetKeyState(VK_MENU) < 0) return false;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (Message.WParam) {
    case VK_TAB:
      if (ctrl) return false;
      SelectNext(FActiveControl, !shift, true);
      return true;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
      if (FActiveControl && FActiveControl->Parent()) {
        bool fwd = Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN;
        FActiveControl->Parent()->SelectNext(FActiveControl, fwd, false);
        return true;
      }
      return false;
  }
  return false;
}

void TCustomForm::WndProc(TMessage& Message) {
  TDestroyGuard g(this);
  switch (Message.Msg) {
    case CM_DIALOGKEY:
      Message.Result = DialogKey(Message) ? 1 : 0;
      return;
    case WM_ACTIVATE: {
      bool active = LOWORD(Message.WParam) != WA_INACTIVE;
      DefaultHandler(Message);
      // Windows can report activation twice, for instance by keyboard and then by click; only a
      // real change goes on to the handlers.
      if (active == FActive) return;
      FActive = active;
      if (active) {
        // The screen is updated first, so that code run by Activate already finds this form as the
        // active one.
        Screen()->SetFocusedForm(this, FActiveControl);
        Activate();
        if (g.Alive() && FActiveControl && FActiveControl->CanFocus()) ::SetFocus(FActiveControl->Handle());
      } else {
        Deactivate();
      }
      Message.Result = 0;
      return;
    }
    case WM_SETFOCUS:
      // The form's own window got the focus: hand it on to the active control.
      if (FActiveControl && FActiveControl->CanFocus() && FActiveControl->HandleAllocated()) {
        ::SetFocus(FActiveControl->HandleValue());
        return;
      }
      SetFocusedControl(this);
      // Leaving the old control runs its exit handler, which may have freed this form.
      if (!g.Alive()) return;
      DefaultHandler(Message);
      return;
    case WM_CLOSE:
      Close();
      Message.Result = 0;
      return;
    case WM_SHOWWINDOW:
      DefaultHandler(Message);
      if (Message.WParam) DoShow();
      else DoHide();
      return;
    case CM_VISIBLECHANGED:
      // Makes the window on first showing. An embedded form is shown without being activated and
      // ignores FWindowState, because its host decides where it sits.
      if (FVisible) {
        if (!FHandle) Handle();
        int cmd = FParentWindow ? SW_SHOWNOACTIVATE : SW_SHOW;
        if (!FParentWindow && FWindowState == wsMaximized) cmd = SW_SHOWMAXIMIZED;
        else if (!FParentWindow && FWindowState == wsMinimized) cmd = SW_SHOWMINIMIZED;
        ShowWindow(FHandle, cmd);
      } else if (FHandle) {
        ShowWindow(FHandle, SW_HIDE);
      }
      return;
    case WM_GETMINMAXINFO:
      DefaultHandler(Message);
      return;
    default:
      break;
  }
  TWinControl::WndProc(Message);
}

// --- TForm

RZ_IMPLEMENT_CLASS(TForm, TCustomForm) {}
TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// --- TApplication

RZ_IMPLEMENT_CLASS(TApplication, TComponent) {}

namespace {
constexpr UINT_PTR kIdleTimerId = 1;

// Window procedure of the hidden window. Exceptions are caught here because they must not travel
// through the Windows code that called it.
LRESULT CALLBACK AppWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  try {
    switch (Msg) {
      case WM_COMMAND:
        // Menu commands posted by popup menus: the item's click runs here, outside the menu.
        if (HIWORD(WParam) == 0 && LParam == 0) {
          if (TMenuItem* item = FindMenuCommand(LOWORD(WParam))) item->Click();
          return 0;
        }
        break;
      case CM_RELEASE: {
        auto* f = reinterpret_cast<TCustomForm*>(LParam);
        // The posted pointer is only compared until it is found in the screen's list. A form freed
        // before the message arrived is no longer listed, so its pointer is not followed.
        if (gScreen)
          for (int i = 0; i < gScreen->FormCount(); ++i)
            if (gScreen->Forms(i) == f) {
              f->Free();
              break;
            }
        return 0;
      }
      case WM_TIMER:
        if (WParam == kIdleTimerId && gApplication) {
          // Only when nothing waits: idle means the host's loop has caught up.
          if (!GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) gApplication->Idle();
          return 0;
        }
        break;
    }
  } catch (const std::exception& e) {
    if (gApplication) gApplication->HandleException(nullptr, e);
    return 0;
  } catch (...) {
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}
}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  RunDestruction();
  if (FMessageWindow) DestroyWindow(FMessageWindow);
}

// Creates the message-only window on first call. Windows delivers its messages on the thread that
// created it, so the first call belongs on the thread that runs the forms.
HWND TApplication::MessageWindow() {
  if (!FMessageWindow) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc = {};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = AppWndProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"RzApplication";
      // A class that already exists counts as success; after any other failure the next attempt
      // registers again.
      registered = RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    FMessageWindow = CreateWindowExW(0, L"RzApplication", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  }
  return FMessageWindow;
}

// A handler's answer wins over the main form. The main form's window is not created just for this
// question, so the result may be null.
HWND TApplication::MainFormHandle() {
  HWND h = nullptr;
  if (OnGetMainFormHandle) OnGetMainFormHandle(h);
  if (!h && FMainForm && FMainForm->HandleAllocated()) h = FMainForm->HandleValue();
  return h;
}

bool TApplication::HelpContext(int32_t Context) {
  bool callHelp = true;
  return OnHelp ? OnHelp(kHelpContext, Context, callHelp) : false;
}

void TApplication::SetHint(const std::u16string& V) {
  // Idle calls this on each pass, so OnHint must fire only when the text really changes.
  if (FHint == V) return;
  FHint = V;
  if (OnHint) OnHint(this);
}

// The application asks to be told when the control is freed, so that Notification can clear the
// pointer before Idle reads a hint from it.
void TApplication::SetMouseControl(TControl* C) {
  if (FMouseControl == C) return;
  if (FMouseControl) FMouseControl->RemoveFreeNotification(this);
  FMouseControl = C;
  if (C) C->FreeNotification(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    if (AComponent == FMouseControl) FMouseControl = nullptr;
    if (AComponent == FMainForm) FMainForm = nullptr;
  }
}

// Returns true when there is nothing more to do and the caller may wait. A nested call, from a
// handler that pumps messages, does nothing.
bool TApplication::Idle() {
  if (FInIdle) return true;
  FInIdle = true;
  bool done = true;
  try {
    if (FHintUpdateOnIdle && FMouseControl) SetHint(FMouseControl->Hint());
    if (OnIdle) OnIdle(this, done);
  } catch (...) {
    // Without this reset one failing handler would turn idle processing off for good.
    FInIdle = false;
    throw;
  }
  FInIdle = false;
  return done;
}

// Drives Idle from a timer for programs whose message loop is not Run. The interval is in
// milliseconds, and 0 stops the timer.
void TApplication::SetIdleTimer(uint32_t Ms) {
  HWND w = MessageWindow();
  if (FIdleTimer) KillTimer(w, kIdleTimerId);
  FIdleTimer = Ms;
  if (Ms) SetTimer(w, kIdleTimerId, Ms, nullptr);
}

// Takes one message and returns false only when the queue is empty. WM_QUIT counts as a message:
// it sets FTerminated and is not dispatched.
bool TApplication::ProcessMessage(TMsg& Msg) {
  static_assert(sizeof(TMsg) == sizeof(MSG), "TMsg mirrors MSG");
  MSG* m = reinterpret_cast<MSG*>(&Msg);
  if (!PeekMessageW(m, nullptr, 0, 0, PM_REMOVE)) return false;
  if (m->message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  if (!handled) {
    TranslateMessage(m);
    DispatchMessageW(m);
  }
  return true;
}

// Empties the queue without waiting and without calling Idle.
void TApplication::ProcessMessages() {
  TMsg msg;
  while (ProcessMessage(msg)) {
  }
}

// Handles one message, or makes one idle pass and then sleeps until a message arrives. If OnIdle
// sets done to false there is no sleep, so the next call idles again at once.
void TApplication::HandleMessage() {
  TMsg msg;
  if (!ProcessMessage(msg)) {
    bool done = true;
    try {
      done = Idle();
    } catch (const std::exception& e) {
      HandleException(this, e);
    }
    if (done && !FTerminated) WaitMessage();
  }
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() {
  // The flag ends the loops in Run and ShowModal; the quit message reaches loops that do not look
  // at the flag.
  FTerminated = true;
  PostQuitMessage(0);
}

void TApplication::HandleException(TObject* Sender, const std::exception& E) {
  // Stored first, so the text is kept even when there is no handler or the handler fails.
  FLastError = E.what();
  if (OnException) {
    try {
      OnException(Sender, E);
    } catch (...) {
      // A failing handler must not take the window procedure down with it.
    }
  }
}

// --- TScreen

RZ_IMPLEMENT_CLASS(TScreen, TComponent) {}

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
  RunDestruction();
  // Only handles given to SetCursors are destroyed. Those from LoadCursorW are shared system
  // cursors and must be left alone.
  for (auto& c : FCursors)
    if (c.Owned && c.Handle) DestroyCursor(c.Handle);
}

// Looks in the list first, so a cursor set through SetCursors replaces even a standard one. System
// cursors are loaded on first use and kept as not owned; an unknown index, crDefault included,
// gives the arrow.
HCURSOR TScreen::Cursors(TCursor Index) {
  for (auto& c : FCursors)
    if (c.Index == Index) return c.Handle;
  const wchar_t* id = nullptr;
  switch (Index) {
    case crNone: return nullptr;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: id = IDC_WAIT; break;
    case crNo: case crNoDrop: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: id = IDC_ARROW; break;
  }
  HCURSOR h = LoadCursorW(nullptr, id);
  FCursors.push_back({Index, h, false});
  return h;
}

// Takes ownership of Handle and destroys the owned one it replaces, unless both are the same. A
// null handle removes the entry, after which Cursors falls back to the system cursor.
void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
  for (size_t i = 0; i < FCursors.size(); ++i) {
    CursorRec& c = FCursors[i];
    if (c.Index != Index) continue;
    if (c.Owned && c.Handle && c.Handle != Handle) DestroyCursor(c.Handle);
    if (!Handle) {
      FCursors.erase(FCursors.begin() + std::ptrdiff_t(i));
      return;
    }
    c.Handle = Handle;
    c.Owned = true;
    return;
  }
  if (Handle) FCursors.push_back({Index, Handle, true});
}

void TScreen::SetCursor(TCursor V) {
  if (FCursor == V) return;
  FCursor = V;
  if (V != crDefault) {
    ::SetCursor(Cursors(V));
    return;
  }
  // Back to each control's own cursor: ask the window under the pointer again.
  POINT p;
  GetCursorPos(&p);
  // Windows of other threads are skipped, since SendMessageW would wait for them to answer.
  // WM_SETCURSOR needs the hit-test code, so the window is first asked what lies under the
  // pointer.
  if (HWND w = WindowFromPoint(p); w && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId())
    SendMessageW(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), WM_MOUSEMOVE));
}

static BOOL CALLBACK EnumMonitor(HMONITOR M, HDC, LPRECT, LPARAM Data) {
  auto* list = reinterpret_cast<std::vector<TMonitor>*>(Data);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(M, &mi)) return TRUE;
  TMonitor t;
  t.Handle = M;
  // Taken before the push, so the number equals the monitor's index in the list.
  t.MonitorNum = static_cast<int>(list->size());
  t.Primary = (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
  t.BoundsRect = TRect{mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
  t.WorkareaRect = TRect{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  HDC dc = GetDC(nullptr);
  t.PixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  list->push_back(t);
  return TRUE;
}

// Rebuilds the list, which is never left empty; Monitors and DesktopRect rely on that. References
// returned earlier by Monitors become invalid.
void TScreen::RefreshMonitors() {
  FMonitors.clear();
  EnumDisplayMonitors(nullptr, nullptr, EnumMonitor, reinterpret_cast<LPARAM>(&FMonitors));
  if (FMonitors.empty()) {
    // No monitor reported (no display): one of the desktop's size keeps callers sound.
    TMonitor t;
    t.Primary = true;
    t.BoundsRect = TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    t.WorkareaRect = t.BoundsRect;
    FMonitors.push_back(t);
  }
  FMonitorsRead = true;
}

int TScreen::MonitorCount() {
  if (!FMonitorsRead) RefreshMonitors();
  return static_cast<int>(FMonitors.size());
}

const TMonitor& TScreen::Monitors(int I) {
  if (!FMonitorsRead) RefreshMonitors();
  // Out-of-range indexes are clamped: with two monitors, 5 gives the second and -1 the first.
  return FMonitors.at(static_cast<size_t>(std::clamp(I, 0, static_cast<int>(FMonitors.size()) - 1)));
}

// Matches the system's handle against the stored list, and uses the first entry if that monitor is
// not in it.
const TMonitor& TScreen::MonitorFromPoint(TPoint P) {
  HMONITOR m = ::MonitorFromPoint(POINT{P.X, P.Y}, MONITOR_DEFAULTTONEAREST);
  for (int i = 0; i < MonitorCount(); ++i)
    if (FMonitors[static_cast<size_t>(i)].Handle == m) return FMonitors[static_cast<size_t>(i)];
  return Monitors(0);
}

const TMonitor& TScreen::MonitorFromWindow(HWND Wnd) {
  HMONITOR m = ::MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST);
  for (int i = 0; i < MonitorCount(); ++i)
    if (FMonitors[static_cast<size_t>(i)].Handle == m) return FMonitors[static_cast<size_t>(i)];
  return Monitors(0);
}

// Bounding box of all monitors. With one at 0, 0, 1920, 1080 and another at -1280, 0, 0, 1024, the
// result is -1280, 0, 1920, 1080. MonitorCount must come first, because it fills the list.
TRect TScreen::DesktopRect() {
  int n = MonitorCount();
  TRect r = FMonitors[0].BoundsRect;
  for (int i = 1; i < n; ++i) {
    const TRect& b = FMonitors[static_cast<size_t>(i)].BoundsRect;
    r.Left = std::min(r.Left, b.Left);
    r.Top = std::min(r.Top, b.Top);
    r.Right = std::max(r.Right, b.Right);
    r.Bottom = std::max(r.Bottom, b.Bottom);
  }
  return r;
}

TRect TScreen::WorkAreaRect() {
  for (int i = 0; i < MonitorCount(); ++i)
    if (FMonitors[static_cast<size_t>(i)].Primary) return FMonitors[static_cast<size_t>(i)].WorkareaRect;
  return Monitors(0).WorkareaRect;
}

int32_t TScreen::PixelsPerInch() {
  HDC dc = GetDC(nullptr);
  int v = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return v > 0 ? v : 96;
}

// Listed forms are searched first, in the order they were created, and then the global roots.
TComponent* TScreen::FindGlobalComponent(std::u16string_view Name) const {
  for (TCustomForm* f : FForms)
    if (SameText(f->Name(), Name)) return f;
  return FindGlobalRoot(Name);
}

void TScreen::AddForm(TCustomForm* F) { FForms.push_back(F); }

void TScreen::RemoveForm(TCustomForm* F) {
  std::erase(FForms, F);
  // Clears the active form together with its control, so neither outlives the form.
  if (FActiveForm == F) {
    FActiveForm = nullptr;
    FActiveControl = nullptr;
  }
}

void TScreen::SetFocusedForm(TCustomForm* F, TWinControl* C) {
  FActiveForm = F;
  FActiveControl = C;
}

}  // namespace rz
