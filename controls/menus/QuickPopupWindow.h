// TQuickPopupMenuWindow: the glass form that shows one level of an open TQuickPopupMenu, made
// from its form resource (a hidden numeric bar, ScrollBar, along the bottom). It paints a copy
// of its level of the model (View, refreshed by the menu's loop and by its own tick) with the
// toolkit's surfaces and fonts; it is never activated, and is a top-most tool window while the
// application has no main form. Blended menus are layered windows whose alpha follows the
// model's opacity. A chosen item can stay alone in its window and fade (BeginChosenFade); the
// window then belongs to nobody and frees itself at the end.
//
// Whether the desktop composes and whether layered updates exist is asked through a seam, so
// both the composed and the plain path run under Wine (which does not compose).
//
// User-interface thread only. Windows only.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/forms/GlassForm.h"
#include "controls/menus/QuickPopup.h"
#include "controls/menus/QuickPopupPaint.h"
#include "controls/scrollers/Numb.h"

namespace rz {

struct TMenuDesktop {
  bool CompositorApi = false;   // the desktop compositor's interface exists
  bool CompositionOn = false;   // and composition is on
  bool LayeredUpdates = false;  // the platform offers layered-window updates
};
// The platform's answer, or the test's.
TMenuDesktop MenuDesktop();
using TMenuDesktopQuery = TMenuDesktop (*)();
void SetMenuDesktopQuery(TMenuDesktopQuery Query);  // nullptr: the platform again

class TQuickPopupMenuWindow : public TBaseGlassForm {
  RZ_DECLARE_CLASS(TQuickPopupMenuWindow)
 public:
  explicit TQuickPopupMenuWindow(TComponent* AOwner);
  ~TQuickPopupMenuWindow() override;
  void WndProc(TMessage& Message) override;

  TNumBar* ScrollBar = nullptr;  // from the resource

  // The menu and the level shown (the model's window index).
  void Attach(TQuickPopupMenu* Menu, size_t Level);
  TQuickPopupMenu* Menu() const { return FMenu; }
  size_t Level() const { return FLevel; }
  // Copies the level from the model, lays out the scroll bar, applies bounds and opacity.
  void Refresh();
  const TMenuWindowModel& View() const { return FView; }
  // The window's tick could be subscribed to the animation clock when it opened (it is
  // subscribed only while something moves, so the clock's messages never starve the loop).
  bool HasClock() const { return FClockOk; }
  bool TickSubscribed() const { return FSubscribed; }
  // The layered alpha in effect (255 when not layered).
  uint8_t WindowAlpha() const { return FAlpha; }
  bool Layered() const { return FLayered; }

  // Keeps only item I and fades it out on the clock; the window leaves the menu and frees
  // itself when the fade ends. False (nothing changed) when the fade cannot run.
  bool BeginChosenFade(int32_t I);
  bool Fading() const { return FFadeItem >= 0; }

  void ScrollBarChange(TObject* Sender);
  void ScrollBarSetKnobWidth(TObject* Sender, int32_t& KnobWidth);
  // The platform's gesture message: a pan scrolls the columns as the bar does.
  void FormGesture(TMessage& Message);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

 private:
  void AnimTick();
  void ApplyAlpha(uint8_t A);
  void FollowMotion();
  TQuickPopupMenu* FMenu = nullptr;
  size_t FLevel = 0;
  TMenuWindowModel FView;
  bool FSubscribed = false, FClockOk = false, FLayered = false, FInRefresh = false;
  uint8_t FAlpha = 255;
  int32_t FFadeItem = -1, FFadeCount = 0, FFadeAlpha0 = 255, FPanX = 0;
};

// The work area a menu opened at a screen point may use (before the menu's own margins): the
// monitor's, or the test's.
using TMenuWorkAreaQuery = TRect (*)(TPoint At);
void SetMenuWorkAreaQuery(TMenuWorkAreaQuery Query);  // nullptr: the monitor's again

// The windows of the menu whose loop runs now, top first (empty when none runs).
const std::vector<TQuickPopupMenuWindow*>& OpenMenuWindows();

// Ends every chosen item's fade at once (its window goes): before the library's code goes away.
void FinishMenuFades();

// Blending mode of the desktop now (0 none, 1 layered, 2 composed), from the shared settings.
int CurrentMenuBlendingMode();

}  // namespace rz
