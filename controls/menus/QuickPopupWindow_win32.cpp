/*
 * Shows one menu level in a window by painting a private copy of the model's data. Gestures, the
 * scroll bar and the clock tick change the model; Refresh then copies the level back, sets bounds,
 * scroll bar and alpha, and requests a repaint. Attach must come first, since it stores the menu
 * and starts the clock. When an item is chosen, BeginChosenFade cuts the window loose from the
 * menu, and the same tick then only lowers its alpha until the window is released.
 */
#include "controls/menus/QuickPopupWindow.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "classlib/Messages.h"
#include "controls/framework/CommonQuickControls.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/TouchGestures.h"

// The window's form resource, compiled in (generated from resources/QuickPopupMenuWindow.txt).
#include "QuickPopupMenuWindow.inc"

namespace rz {

namespace {

TMenuDesktopQuery gDesktopQuery = nullptr;
// Windows of chosen items still fading; they belong to nobody until they end.
std::vector<TQuickPopupMenuWindow*> gFading;

TMenuDesktop PlatformDesktop() {
  TMenuDesktop d;
  // Loaded once and kept; without the library both compositor answers are false. Whether
  // composition is on is asked again on each call, as it can change while the program runs.
  static HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
  using TIsComposed = HRESULT(WINAPI*)(BOOL*);
  auto composed = dwm ? reinterpret_cast<TIsComposed>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")))
                      : nullptr;
  d.CompositorApi = composed != nullptr;
  BOOL on = FALSE;
  d.CompositionOn = composed && SUCCEEDED(composed(&on)) && on;
  d.LayeredUpdates = GetProcAddress(GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindow") != nullptr;
  return d;
}

int32_t RoundI(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

}  // namespace

TMenuDesktop MenuDesktop() { return gDesktopQuery ? gDesktopQuery() : PlatformDesktop(); }
void SetMenuDesktopQuery(TMenuDesktopQuery Query) { gDesktopQuery = Query; }

int CurrentMenuBlendingMode() {
  TMenuDesktop d = MenuDesktop();
  return MenuBlendingMode(MenuTransparency, FancyAnimations, d.CompositorApi, d.CompositionOn);
}

RZ_IMPLEMENT_CLASS(TQuickPopupMenuWindow, TBaseGlassForm) {
  B.Field("ScrollBar", &TQuickPopupMenuWindow::ScrollBar);
  B.Method("ScrollBarChange", &TQuickPopupMenuWindow::ScrollBarChange);
  B.Method("ScrollBarSetKnobWidth", &TQuickPopupMenuWindow::ScrollBarSetKnobWidth);
}

TQuickPopupMenuWindow::TQuickPopupMenuWindow(TComponent* AOwner) : TBaseGlassForm(AOwner) {
  // The resource names the numeric bar's class.
  static const bool registered = (RegisterScrollerClasses(), true);
  (void)registered;
}

TQuickPopupMenuWindow::~TQuickPopupMenuWindow() {
  // The window must leave the list before it goes, or FinishMenuFades would free it a second time.
  // The clock is dropped before teardown so that no tick reaches a half-destroyed window.
  gFading.erase(std::remove(gFading.begin(), gFading.end(), this), gFading.end());
  AnimUnsubscribeAll(this);
  RunDestruction();
}

void TQuickPopupMenuWindow::CreateParams(TCreateParams& P) {
  TBaseGlassForm::CreateParams(P);
  P.WinClassName = u"RzQuickMenuWindow";
  P.ClassStyle |= CS_DBLCLKS;
  P.Style &= ~static_cast<uint32_t>(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  P.ExStyle |= WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  if (!Application()->MainForm()) P.ExStyle |= WS_EX_TOOLWINDOW;
}

void TQuickPopupMenuWindow::WndProc(TMessage& Message) {
  if (Message.Msg == WM_MOUSEACTIVATE) {
    // The click is still delivered, but the window does not take activation from the one that has
    // it.
    Message.Result = MA_NOACTIVATE;
    return;
  }
  // The menu's gestures are its own: the vector form's (moving, closing) never run here.
  if (Message.Msg == WM_GESTURE) {
    FormGesture(Message);
    return;
  }
  TBaseGlassForm::WndProc(Message);
}

void TQuickPopupMenuWindow::FormGesture(TMessage& Message) {
  TGestureInfo g;
  if (ReadGesture(this, Message, g)) {
    // A pan scrolls the columns as the scroll bar does.
    if (g.Id == gidPan && FMenu && FLevel < FMenu->Model().Windows().size()) {
      if (g.Begins()) {
        FPanX = g.Location.X;
      } else {
        TMenuWindowModel& w = FMenu->Model().Window(FLevel);
        // FPanX is the finger's last position, so a move from 300 to 280 adds 20 to the scroll. It
        // is updated even at a limit, so turning back scrolls at once.
        const int32_t x = std::clamp(w.ScrollX + FPanX - g.Location.X, 0, w.L.ScrollMax);
        FPanX = g.Location.X;
        if (w.L.ScrollBar && x != w.ScrollX) {
          w.ScrollX = x;
          Refresh();
        }
      }
    }
    CloseGesture(Message);
  }
  Message.Result = 0;
}

void TQuickPopupMenuWindow::Attach(TQuickPopupMenu* Menu, size_t Level) {
  FMenu = Menu;
  FLevel = Level;
  // FClockOk keeps the result of this first subscription, while FSubscribed changes with motion.
  // Both must be set before Refresh, whose FollowMotion does nothing without FClockOk.
  FClockOk = FSubscribed = AnimSubscribe<&TQuickPopupMenuWindow::AnimTick>(this, false);
  // The handle first, so a blended window is layered with its alpha before it is first shown.
  (void)Handle();
  Refresh();
}

void TQuickPopupMenuWindow::Refresh() {
  if (!FMenu || FFadeItem >= 0) return;
  const auto& wins = FMenu->Model().Windows();
  if (FLevel >= wins.size()) return;
  // While this is set ScrollBarChange returns at once, so the values given to the bar below are
  // not written back to the model.
  FInRefresh = true;
  FView = wins[FLevel];
  const TMenuWindowModel& w = FView;
  const TQuickMenuMetrics& m = w.Prop.M;
  SetColor(static_cast<TColor>(w.Prop.C.Background));
  if (BoundsRect() != w.Bounds) SetBoundsRect(w.Bounds);
  // Touch pans scroll a menu with the bar; otherwise the window takes no gestures.
  Touch()->SetInteractiveGestures(w.L.ScrollBar ? igPan : 0);
  Touch()->SetInteractiveGestureOptions(w.L.ScrollBar ? igoPanSingleFingerHorizontal | igoPanInertia : 0);
  if (ScrollBar) {
    if (w.L.ScrollBar) {
      const float s = m.Scale;
      // The | 1 makes the size odd: at scale 2, 34 becomes 35 here and the arrows' 46 becomes 47.
      const int32_t bh = std::max(1, RoundI(17 * s) | 1), b = m.Border;
      ScrollBar->SetArrowsWidth(std::max(1, RoundI(23 * s) | 1));
      ScrollBar->SetColor(static_cast<TColor>(MixColor(w.Prop.C.SepBack, w.Prop.C.Background, 128)));
      ScrollBar->QuickFont()->SetColor(static_cast<TColor>(w.Prop.C.SelBack));
      ScrollBar->SetBounds(b, w.L.Height - b - bh, w.L.Width - 2 * b, bh);
      // The range is set whole: the bar's elastic room lies outside it.
      if (ScrollBar->MoveMin() != 0 || ScrollBar->MoveMax() != w.L.ScrollMax) ScrollBar->SetRange(0, w.L.ScrollMax);
      ScrollBar->SetLineSize(w.L.LineSize);
      ScrollBar->SetPageSize(4 * w.L.LineSize);
      if (ScrollBar->Position() != w.ScrollX) ScrollBar->SetPosition(w.ScrollX);
      if (!ScrollBar->Visible()) ScrollBar->SetVisible(true);
    } else if (ScrollBar->Visible()) {
      ScrollBar->SetVisible(false);
    }
  }
  // Layered only while blending; the model's opacity is the window's alpha.
  const bool blend = FMenu->Model().BlendMode > 0;
  // The layered style stays once given, so when blending stops the window is set to 255 rather
  // than unlayered.
  if (blend) ApplyAlpha(w.Opacity.Alpha);
  else if (FLayered) ApplyAlpha(255);
  Invalidate();
  FInRefresh = false;
  FollowMotion();
}

void TQuickPopupMenuWindow::FollowMotion() {
  if (!FClockOk || !FMenu) return;
  const bool moving = FMenu->Model().WindowMoving(FLevel);
  if (moving && !FSubscribed) {
    FSubscribed = AnimSubscribe<&TQuickPopupMenuWindow::AnimTick>(this, false);
  } else if (!moving && FSubscribed) {
    AnimUnsubscribe<&TQuickPopupMenuWindow::AnimTick>(this);
    FSubscribed = false;
  }
}

void TQuickPopupMenuWindow::ApplyAlpha(uint8_t A) {
  HWND h = Handle();
  if (!h) return;
  if (!FLayered) {
    SetWindowLongPtrW(h, GWL_EXSTYLE, GetWindowLongPtrW(h, GWL_EXSTYLE) | WS_EX_LAYERED);
    FLayered = true;
    FAlpha = 0;  // force the first call
  }
  // A first alpha of 0 returns here too: a layered window whose attributes were never set is not
  // shown, so it is invisible all the same.
  if (A == FAlpha) return;
  FAlpha = A;
  SetLayeredWindowAttributes(h, 0, A, LWA_ALPHA);
}

void TQuickPopupMenuWindow::Paint() {
  TDIB* s = Surface();
  if (!s || !FView.Root) return;
  TMenuPaintOptions o;
  o.FancyAnimations = FancyAnimations;
  o.HighVisibility = HighVisibilityOn;
  o.DrawItem = [](TDIB& S, const TQuickMenuItem& Item, const TRect& R, TOwnerDrawState State) {
    HDC dc = static_cast<HDC>(S.CanvasDC());
    if (!dc) return;
    const int saved = SaveDC(dc);
    // Moves the origin so that the handler can use the surface's coordinates: with an offset of 8,
    // x = 10 lands on device pixel 18.
    SetWindowOrgEx(dc, -S.OffsetX(), -S.OffsetY(), nullptr);
    // The handler paints its own rectangle only.
    IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
    TCanvas c;
    c.SetHandle(dc);
    TObject* sender = const_cast<TQuickMenuItem*>(&Item);
    if (Item.OnAdvancedDrawItem) Item.OnAdvancedDrawItem(sender, &c, R, State);
    else Item.OnDrawItem(sender, &c, R, (State & odSelected) != 0);
    c.SetHandle(nullptr);
    RestoreDC(dc, saved);
    // GDI batches its calls; they must have reached the pixels before the alpha bytes are set.
    GdiFlush();
    // GDI leaves the alpha bytes at 0; the item is opaque as the rest of the window.
    S.SetOpaque(R);
  };
  PaintMenuWindow(*s, FView, MenuFontsFor(FView.Prop.M), o);
}

void TQuickPopupMenuWindow::AnimTick() {
  const int32_t n = std::max(1, AnimTickCount());
  if (FFadeItem >= 0) {
    FFadeCount += n;
    const int32_t a = MenuFadeAlpha(FFadeCount, AnimInterval, FFadeAlpha0);
    if (a <= 0) {
      AnimUnsubscribeAll(this);
      FSubscribed = false;
      ShowWindow(Handle(), SW_HIDE);
      Release();
      return;
    }
    // The alpha is set on even counts only, which halves the updates when ticks come singly. The
    // end was tested above, so an odd count cannot miss it.
    if (FFadeCount % 2 == 0) ApplyAlpha(static_cast<uint8_t>(std::min(a, 255)));
    return;
  }
  if (!FMenu) return;
  TQuickMenuModel& m = FMenu->Model();
  // The level may have closed, or been taken by another submenu, since the last copy; ticking it
  // then would advance a window that is not this one's.
  if (FLevel >= m.Windows().size() || m.Windows()[FLevel].Root != FView.Root) return;
  if (m.TickWindow(FLevel, n)) Refresh();
  else FollowMotion();
}

bool TQuickPopupMenuWindow::BeginChosenFade(int32_t I) {
  if (I < 0 || I >= static_cast<int32_t>(FView.L.Items.size()) || !FClockOk || !HandleAllocated()) return false;
  TMenuDesktop d = MenuDesktop();
  if (FancyAnimations <= 0 || !d.CompositionOn || !d.LayeredUpdates) return false;
  if (MenuItemFlags(FView.Item(I)) & qmfNoAnim) return false;
  FFadeItem = I;
  FFadeCount = 0;
  // Starting from the alpha in effect avoids a jump when a blended menu was only partly opaque.
  FFadeAlpha0 = FLayered ? FAlpha : 255;
  if (!FSubscribed) FSubscribed = AnimSubscribe<&TQuickPopupMenuWindow::AnimTick>(this, false);
  if (!FSubscribed) {
    FFadeItem = -1;
    return false;
  }
  FView.Opening = 0;
  FView.AnimList.clear();
  // From here Refresh, panning and the scroll bar find no menu and do nothing, so the copy stays
  // frozen for the fade. FollowMotion also returns early and leaves the fade's subscription alone.
  FMenu = nullptr;
  gFading.push_back(this);
  TRect r = FView.L.Items[static_cast<size_t>(I)].R;
  r.Left -= FView.ScrollX;
  r.Right -= FView.ScrollX;
  HWND h = Handle();
  // Only the item stays: the window ends at its bottom-right corner and shows just its box,
  // and the mouse passes through to whatever lies below.
  SetWindowLongPtrW(h, GWL_EXSTYLE, GetWindowLongPtrW(h, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  if (ScrollBar) ScrollBar->SetVisible(false);
  // The top-left corner stays, so item coordinates remain valid: an item from (1, 40) to (201, 60)
  // gives a window of 201 by 60, of which the region shows the last 20 rows.
  SetBounds(Left(), Top(), std::max(1, r.Right), std::max(1, r.Bottom));
  // Once set, the region belongs to the system and must not be deleted here.
  SetWindowRgn(h, CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom), TRUE);
  ApplyAlpha(static_cast<uint8_t>(FFadeAlpha0));
  Invalidate();
  return true;
}

void FinishMenuFades() {
  std::vector<TQuickPopupMenuWindow*> all;
  // Each destructor erases its window from gFading; looping over the swapped-out list keeps the
  // iterators valid.
  all.swap(gFading);
  for (TQuickPopupMenuWindow* w : all) w->Free();
}

void TQuickPopupMenuWindow::ScrollBarChange(TObject*) {
  if (FInRefresh || !FMenu || !ScrollBar) return;
  auto& wins = FMenu->Model().Windows();
  if (FLevel >= wins.size()) return;
  TMenuWindowModel& w = FMenu->Model().Window(FLevel);
  // The bar has elastic room outside its range, so its position is clamped before the model gets
  // it.
  const int32_t x = std::clamp(ScrollBar->Position(), 0, w.L.ScrollMax);
  if (x == w.ScrollX) return;
  w.ScrollX = x;
  Refresh();
}

void TQuickPopupMenuWindow::ScrollBarSetKnobWidth(TObject*, int32_t& KnobWidth) {
  if (!ScrollBar) return;
  // A track of 200 gives a knob of 52; from 504 on it stays at 128.
  KnobWidth = std::min(ScrollBar->Model().TrackLen() / 4 + 2, 128);
}

}  // namespace rz
