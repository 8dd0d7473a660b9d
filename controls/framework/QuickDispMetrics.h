// Display metrics and the user-interface settings that the maker's programs share.
//
// Five shared TDispMetrics objects live from InitDispMetrics to FinalizeDispMetrics and are
// only ever changed in place (a canvas holding one follows every change). Their densities come
// from the system, from the read-only registry key "Software\Corvana\Shared\General" and from a
// safety clip that keeps a desktop at least 512 scaled pixels tall.
//
// The platform (system density, desktop height, monitor density, the registry) is reached
// through TDispPlatform, so the density rules are tested natively with a fake one.
//
// User-interface thread only; the globals are unguarded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/DispMetrics.h"

namespace rz {

// --- the shared metrics objects (null before InitDispMetrics and after FinalizeDispMetrics)
extern TDispMetrics* DefaultMetrics;  // always 96
extern TDispMetrics* MainMetrics;     // "Main PPI": editor forms and all inside them
extern TDispMetrics* PopupMetrics;    // "Popups PPI": popup menus
extern TDispMetrics* ToolbarMetrics;  // "Toolbars PPI"
extern TDispMetrics* RoundedMetrics;  // "Rounded PPI", a multiple of 96

// --- unit-wide settings (PPIFlags and DragThreshold are declared with TDispMetrics)
extern int32_t InputDeviceType;   // 0 mouse, 1 touch
extern int32_t FancyAnimations;   // animation level; <= 0 no blended menus, >= 3 menu padding 2
extern int32_t SmoothingFactor;   // time base of smoothed value changes (scrollers)
extern bool MenuTransparency;     // popup menus may be blended
extern int32_t CursorsPPI;        // density of the cursor set; 0: the system's cursor size
extern int32_t DetectedTruePPI;   // physical density of the first monitor (96..400), 0 unknown
extern std::u16string ScalingWarning;  // set once the densities were clipped; shown by a host

inline constexpr char16_t kScalingWarningText[] =
    u"The GUI scaling factor has been clipped for safety on this desktop.";
inline constexpr char16_t kSharedSettingsKey[] = u"Software\\Corvana\\Shared\\General";

// What the density rules need from the platform.
class TDispPlatform {
 public:
  virtual ~TDispPlatform() = default;
  virtual int32_t SystemPPI() = 0;           // the screen's logical density
  virtual int32_t DesktopHeight() = 0;       // height of the whole virtual desktop in pixels
  virtual bool ProcessDpiAware() = 0;        // true also when the query does not exist
  // Raw density of the first monitor; false without the query, a monitor or on failure.
  virtual bool RawMonitorPPI(int32_t& X, int32_t& Y) = 0;
  // A value of the shared settings key as text; nullopt when the key or value is missing or
  // not text.
  virtual std::optional<std::u16string> ReadSetting(const std::u16string& Name) = 0;
};
// The real platform (Windows), or a neutral one (96, 1080 pixels, no registry) elsewhere.
TDispPlatform& DispPlatform();
// Test seam: replaces the platform (nullptr: the real one again). Not owned.
void SetDispPlatform(TDispPlatform* Platform);

// Hooks of the units that react to settings (null until they start). The popup menu unit sets
// the first three; RebuildCursors replaces BuildCursors of QuickCursors (tests).
struct TSettingsHooks {
  void (*PopupBlendingChanged)() = nullptr;       // FancyAnimations or MenuTransparency changed
  void (*PopupPadding)(int32_t Side) = nullptr;   // all four sides of the shared padding
  void (*PopupSizesChanged)() = nullptr;          // densities or device type changed
  void (*RebuildCursors)() = nullptr;
};
TSettingsHooks& SettingsHooks();

// Start-up, once (later calls do nothing while the objects exist): creates the objects, detects
// the monitor density, applies the system density, reads the shared settings and builds the
// cursors. Any unit that needs the objects may call it first.
void InitDispMetrics();
// The unit's end: destroys the five objects and empties ScalingWarning.
void FinalizeDispMetrics();
// The end of the framework's services in reverse start-up order: a running relative drag, the
// touch engine, the repeat timer and the timer window, the animation clock, the cursors, then
// the metrics. Call it while the font cache library is still loaded.
void FinalizeToolkitServices();

// Sets the four density-driven objects (values below 96 mean "take the default").
void ApplyPPI(int32_t Main, int32_t Popups, int32_t Toolbars, int32_t Rounded, int32_t True);
// Reads the shared settings key and applies it.
void ReadUISettings();

// The safety clip: PPI when SetPPI snaps it to at most Limit; else Limit when that snaps to at
// most Limit; else the highest step below Limit (never below 96).
int32_t ClipPPI(int32_t PPI, int32_t Limit);
// The snapped density SetPPI makes of PPI.
int32_t SnapPPI(int32_t PPI);
// A registry integer stored as text: optional sign and decimal digits, spaces around allowed;
// anything else (or out of range) gives Default.
int32_t ParseSettingInt(const std::u16string& Text, int32_t Default);
// The monitor density rule: (X + Y) div 2 kept within 96..400.
int32_t RawPPIFromMonitor(int32_t X, int32_t Y);

// --- setters of the shared settings
void SetFancyAnimations(int32_t Value);
void SetSmoothingFactor(int32_t Value);
void SetMenuTransparency(bool Value);
// Stores a changed device type and, unless bit 0 of NoCursorRebuild is set, rebuilds the
// cursors; the popup sizes are recomputed in any case.
void SetInputDeviceType(int32_t Value, int32_t NoCursorRebuild = 0);

}  // namespace rz
