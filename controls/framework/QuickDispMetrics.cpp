/*
 * Holds the toolkit's display densities and interface settings and pushes changes out to cursors,
 * popups and scratch surfaces. InitDispMetrics creates the metrics objects, detects the monitor's
 * density, lets ReadUISettings load the stored values, and builds the cursors last. Densities go
 * through ApplyPPI, which fills in missing values, clips them to the desktop height and writes
 * them to the metrics. The state is global and unlocked, and FinalizeToolkitServices tears it down
 * with the metrics last.
 */
#include "controls/framework/QuickDispMetrics.h"

#include <algorithm>
#include <cstdint>

#include "controls/framework/CommonQuickControls.h"
#include "controls/framework/QuickCursors.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/TouchTools.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "platform/Geometry.h"

namespace rz {

// Null outside the span from InitDispMetrics to FinalizeDispMetrics, which own them. MainMetrics
// stands for the whole set: ApplyPPI and InitDispMetrics test only that one.
TDispMetrics* DefaultMetrics = nullptr;
TDispMetrics* MainMetrics = nullptr;
TDispMetrics* PopupMetrics = nullptr;
TDispMetrics* ToolbarMetrics = nullptr;
TDispMetrics* RoundedMetrics = nullptr;

int32_t InputDeviceType = 0;
int32_t FancyAnimations = 2;
int32_t SmoothingFactor = 128;
bool MenuTransparency = true;
int32_t CursorsPPI = 0;
int32_t DetectedTruePPI = 0;
std::u16string ScalingWarning;

namespace {

TDispPlatform* gPlatform = nullptr;

TSettingsHooks& Hooks() {
  static TSettingsHooks h;
  return h;
}

void PopupBlendingChanged() {
  if (Hooks().PopupBlendingChanged) Hooks().PopupBlendingChanged();
}

void RebuildCursors() {
  // A hook replaces the standard build altogether; it does not run in addition to it.
  if (Hooks().RebuildCursors)
    Hooks().RebuildCursors();
  else
    BuildCursors();
}

}  // namespace

TDispPlatform& PlatformDispDefault();  // QuickDispMetricsPlatform / _win32

TDispPlatform& DispPlatform() { return gPlatform ? *gPlatform : PlatformDispDefault(); }
void SetDispPlatform(TDispPlatform* Platform) { gPlatform = Platform; }
TSettingsHooks& SettingsHooks() { return Hooks(); }

int32_t SnapPPI(int32_t PPI) {
  // Asks a throwaway object, so the answer follows the same rounding that SetPPI applies to the
  // real metrics.
  TDispMetrics m;
  m.SetPPI(PPI, 96);
  return m.PPI;
}

int32_t ClipPPI(int32_t PPI, int32_t Limit) {
  // What counts is the snapped value: with a limit of 225 even 220 is too much, as it snaps to
  // 240. It is not above the limit itself, so the step search below gives 192. A PPI that fits is
  // returned unsnapped.
  if (SnapPPI(PPI) <= Limit) return PPI;
  if (PPI > Limit && SnapPPI(Limit) <= Limit) return Limit;
  // Snapping rounds to the nearest step, which may lie above the limit (225 snaps to 240);
  // the clip must leave at least the room it promised, so go down to the step below.
  static constexpr int32_t kSteps[] = {384, 336, 288, 240, 192, 168, 144, 120};
  for (int32_t s : kSteps)
    if (s <= Limit) return s;
  // The floor, even when the limit is lower still.
  return 96;
}

int32_t ParseSettingInt(const std::u16string& Text, int32_t Default) {
  size_t i = 0, n = Text.size();
  auto space = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (i < n && space(Text[i])) ++i;
  while (n > i && space(Text[n - 1])) --n;
  bool neg = false;
  if (i < n && (Text[i] == u'+' || Text[i] == u'-')) neg = Text[i++] == u'-';
  if (i == n) return Default;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return Default;
    v = v * 10 + (Text[i] - u'0');
    // Checked at each digit, so v cannot overflow however long the text is. One more than
    // INT32_MAX is let through for the sake of -2147483648; without the minus sign the range check
    // below rejects it.
    if (v > int64_t(INT32_MAX) + 1) return Default;
  }
  if (neg) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return Default;
  return int32_t(v);
}

int32_t RawPPIFromMonitor(int32_t X, int32_t Y) {
  // The mean of both axes, summed in 64 bits: 140 and 144 give 142. The result is held to 96..400.
  const int32_t a = int32_t((int64_t(X) + Y) / 2);
  return a < 97 ? 96 : a > 400 ? 400 : a;
}

void ApplyPPI(int32_t Main, int32_t Popups, int32_t Toolbars, int32_t Rounded, int32_t True) {
  if (!MainMetrics) return;
  TDispPlatform& p = DispPlatform();
  // Anything under 96 means not given. Main is settled first because the others fall back to it.
  if (Main < 96) Main = std::max(96, p.SystemPPI());
  if (Popups < 96) Popups = Main;
  if (Toolbars < 96) Toolbars = Main;

  // The highest density at which the desktop is still 512 units tall, a unit being one pixel at
  // 96: a height of 1080 gives 202.
  const int32_t limit = int32_t(int64_t(p.DesktopHeight()) * 96 / 512);
  const int32_t main = ClipPPI(Main, limit), popups = ClipPPI(Popups, limit), toolbars = ClipPPI(Toolbars, limit);
  if (main != Main || popups != Popups || toolbars != Toolbars) {
    Main = main, Popups = popups, Toolbars = toolbars;
    ScalingWarning = kScalingWarningText;
  }

  if (Rounded < 96) Rounded = Main;
  // To the nearest multiple of 96, halves upward: 143 gives 96, 144 gives 192. The fallback is
  // Main after clipping, but a Rounded value passed in is not clipped.
  Rounded = int32_t((int64_t(Rounded) + 48) / 96 * 96);
  if (True < 96) True = DetectedTruePPI != 0 ? DetectedTruePPI : Main;

  MainMetrics->SetPPI(Main, True);
  PopupMetrics->SetPPI(Popups, True);
  ToolbarMetrics->SetPPI(Toolbars, True);
  RoundedMetrics->SetPPI(Rounded, True);
  // The shared set-up is the one writer of the drag threshold.
  DragThreshold = RoundedMetrics->TrueScaleI(2);

  // Same value: no cursor rebuild, but the popup sizes follow the new densities.
  SetInputDeviceType(InputDeviceType, 0);
  // Free scratch surfaces were sized for the old densities; ones in use stay with their users.
  EmptyTempDIBPool();
}

void ReadUISettings() {
  TDispPlatform& p = DispPlatform();
  // A missing or malformed setting yields the default. The first four pass their current value and
  // so stay as they are; the densities pass 0, which leaves the choice to ApplyPPI.
  auto read = [&p](const char16_t* Name, int32_t Default) {
    const auto text = p.ReadSetting(Name);
    return text ? ParseSettingInt(*text, Default) : Default;
  };
  // The 1 holds back the cursor rebuild: CursorsPPI is not read yet, and a build now would fix the
  // cursor size too early. InitDispMetrics rebuilds afterwards.
  SetInputDeviceType(read(u"Input device type", InputDeviceType), 1);
  SetFancyAnimations(read(u"Fancy animations", FancyAnimations));
  SetSmoothingFactor(read(u"Smoothing factor", SmoothingFactor));
  SetMenuTransparency(read(u"Menu transparency", MenuTransparency ? 1 : 0) != 0);
  const int32_t main = read(u"Main PPI", 0);
  const int32_t popups = read(u"Popups PPI", 0);
  const int32_t toolbars = read(u"Toolbars PPI", 0);
  CursorsPPI = read(u"Cursors PPI", 0);
  const int32_t rounded = read(u"Rounded PPI", 0);
  const int32_t truePPI = read(u"True PPI", 0);
  PPIFlags = read(u"PPI flags", 1);
  ApplyPPI(main, popups, toolbars, rounded, truePPI);
}

void InitDispMetrics() {
  if (MainMetrics) return;
  DefaultMetrics = new TDispMetrics();
  MainMetrics = new TDispMetrics();
  PopupMetrics = new TDispMetrics();
  ToolbarMetrics = new TDispMetrics();
  RoundedMetrics = new TDispMetrics();
  SetMainDisplayMetrics(MainMetrics);  // frame drawing below the toolkit reads it
  DetectedTruePPI = 0;

  TDispPlatform& p = DispPlatform();
  int32_t x = 0, y = 0;
  // Has to precede ApplyPPI, which uses it when no true density is given. If the monitor cannot
  // tell, it stays 0 and Main is used instead.
  if (p.RawMonitorPPI(x, y)) DetectedTruePPI = RawPPIFromMonitor(x, y);
  if (p.ProcessDpiAware()) {
    const int32_t s = p.SystemPPI();
    ApplyPPI(s, s, s, s, s);
  }
  ReadUISettings();
  InitCommonQuickControls();  // the High Visibility preference
  FontLibraryLoaded();  // the font unit starts before the cursors are drawn
  RebuildCursors();
}

void FinalizeDispMetrics() {
  // Detached before the deletes, so the drawing code below the toolkit is not left with a dangling
  // pointer. The pointers are then nulled, which lets InitDispMetrics run again.
  SetMainDisplayMetrics(nullptr);
  for (TDispMetrics** m : {&DefaultMetrics, &MainMetrics, &PopupMetrics, &ToolbarMetrics, &RoundedMetrics}) {
    delete *m;
    *m = nullptr;
  }
  ScalingWarning.clear();
}

void FinalizeToolkitServices() {
  FinalizeCommonQuickControls();
  FinalizeTouchTools();
  FinalizeQuickTimers();
  ReleaseAnimClock();
  // Goes through the cursor platform to put its cursors back before the font is destroyed.
  FinalizeQuickCursors();
  FinalizeDispMetrics();
}

void SetFancyAnimations(int32_t Value) {
  if (Value == FancyAnimations) return;
  FancyAnimations = Value;
  PopupBlendingChanged();
  // Padding is 2 from level 3 upward, otherwise 0. The early return above keeps both hooks quiet
  // when the level does not change.
  if (Hooks().PopupPadding) Hooks().PopupPadding(Value >= 3 ? 2 : 0);
}

void SetSmoothingFactor(int32_t Value) {
  SmoothingFactor = Value;
  SetAnimInterval(AnimInterval);
}

void SetMenuTransparency(bool Value) {
  MenuTransparency = Value;
  PopupBlendingChanged();
}

void SetInputDeviceType(int32_t Value, int32_t NoCursorRebuild) {
  if (Value != InputDeviceType) {
    // Stored before the rebuild because CursorGlyph reads it to pick the glyph for crDefault.
    InputDeviceType = Value;
    if (!(NoCursorRebuild & 1)) RebuildCursors();
  }
  // Runs even when the value is unchanged; ApplyPPI relies on this to refresh popup sizes after a
  // density change.
  if (Hooks().PopupSizesChanged) Hooks().PopupSizesChanged();
}

}  // namespace rz
