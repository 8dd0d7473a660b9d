// Density choice and the shared settings over a fake platform: registry values as text, the
// system density, the desktop height and the monitor query.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "controls/framework/QuickCursors.h"
#include "controls/framework/QuickDispMetrics.h"
#include "controls/framework/CommonQuickControls.h"
#include "controls/framework/QuickTimers.h"
#include "controls/framework/TouchTools.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"

namespace rz {
namespace {

class TFakePlatform : public TDispPlatform {
 public:
  int32_t System = 96, Desktop = 1080;
  bool Aware = true, HasRaw = false;
  int32_t RawX = 0, RawY = 0;
  std::map<std::u16string, std::u16string> Values;
  int32_t SystemPPI() override { return System; }
  int32_t DesktopHeight() override { return Desktop; }
  bool ProcessDpiAware() override { return Aware; }
  bool RawMonitorPPI(int32_t& X, int32_t& Y) override {
    X = RawX, Y = RawY;
    return HasRaw;
  }
  std::optional<std::u16string> ReadSetting(const std::u16string& Name) override {
    auto it = Values.find(Name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
};

// Start-up draws the cursors: here they are made and installed nowhere, so the program needs
// no desktop (under Wine the real ones would start the one the GUI tests share).
class TNoCursors : public TCursorPlatform {
 public:
  int Made = 0;
  void CursorSize(int32_t& W, int32_t& H) override { W = H = 32; }
  bool CursorShadow() override { return false; }
  void* Create(const TCursorPicture&) override { return &++Made; }
  void Install(int32_t, void*) override {}
};

class DispMetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FinalizeDispMetrics();
    InputDeviceType = 0, FancyAnimations = 2, SmoothingFactor = 128, MenuTransparency = true;
    CursorsPPI = 0, PPIFlags = 0, DragThreshold = 2;
    SettingsHooks() = TSettingsHooks{};
    SetDispPlatform(&P);
    SetCursorPlatform(&Cursors);
    // Start-up starts the font unit; a program without the font DLL beside it must not stop
    // at the missing-library box.
    SetFontLibraryMissingHandler([] {});
  }
  void TearDown() override {
    FinalizeDispMetrics();
    SetDispPlatform(nullptr);
    FinalizeQuickCursors();
    SetCursorPlatform(nullptr);
    SettingsHooks() = TSettingsHooks{};
  }
  void Start() { InitDispMetrics(); }
  TFakePlatform P;
  TNoCursors Cursors;
};

TEST_F(DispMetricsTest, NoKeyAtSystemDensity96GivesUnitMetricsEverywhere) {
  Start();
  for (TDispMetrics* m : {DefaultMetrics, MainMetrics, PopupMetrics, ToolbarMetrics, RoundedMetrics}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PPI, 96);
    EXPECT_EQ(m->Scale, 1.0f);
    EXPECT_EQ(m->LineWidth, 1);
    EXPECT_EQ(m->ThinLineWidth, 1);
  }
  EXPECT_EQ(DragThreshold, 2);
  EXPECT_EQ(PPIFlags, 1);  // the registry default
  EXPECT_TRUE(ScalingWarning.empty());
}

// One row: system density, desktop height, settings; what the objects become.
struct TDensityCase {
  const char* Name;
  int32_t System, Desktop;
  std::map<std::u16string, std::u16string> Values;
  int32_t MainPPI;
  float Scale, LineScale, HalfLineScale;
  int32_t LineWidth, ThinLineWidth, ScaleFloor;
  int32_t PopupPPI, ToolbarPPI, RoundedPPI;
  bool Warning;
  int32_t Drag;
};

TEST_F(DispMetricsTest, DensitiesFromSystemRegistryAndClip) {
  const TDensityCase cases[] = {
      {"system 144, flags 1", 144, 1080, {}, 144, 1.5f, 1.5f, 1.0f, 1, 1, 1, 144, 144, 192, false, 3},
      {"system 144, flags 0", 144, 1080, {{u"PPI flags", u"0"}}, 144, 1.5f, 1.0f, 1.0f, 1, 1, 1, 144, 144, 192, false, 3},
      {"Main PPI 144 on a 96 system", 96, 1080, {{u"Main PPI", u"144"}}, 144, 1.5f, 1.5f, 1.0f, 1, 1, 1, 144, 144, 192, false, 3},
      {"Main PPI 192", 96, 1440, {{u"Main PPI", u"192"}}, 192, 2.0f, 2.0f, 1.0f, 2, 1, 2, 192, 192, 192, false, 4},
      {"Main 240 clipped on 1080", 96, 1080, {{u"Main PPI", u"240"}}, 192, 2.0f, 2.0f, 1.0f, 2, 1, 2, 192, 192, 192, true, 4},
      {"Popups 50 take main", 96, 1440, {{u"Main PPI", u"120"}, {u"Popups PPI", u"50"}}, 120, 1.25f, 1.25f, 1.0f, 1, 1, 1, 120, 120, 96, false, 2},
      {"Rounded 150", 96, 1080, {{u"Rounded PPI", u"150"}}, 96, 1, 1, 1, 1, 1, 1, 96, 96, 192, false, 2},
      {"Rounded 143", 96, 1080, {{u"Rounded PPI", u"143"}}, 96, 1, 1, 1, 1, 1, 1, 96, 96, 96, false, 2},
      {"Main 500 clamped", 96, 4000, {{u"Main PPI", u"500"}}, 384, 4.0f, 4.0f, 2.0f, 4, 2, 4, 384, 384, 384, false, 10},
      {"True PPI drives the drag threshold", 96, 1080, {{u"True PPI", u"300"}}, 96, 1, 1, 1, 1, 1, 1, 96, 96, 96, false, 6},
      {"not a number is the default", 96, 1080, {{u"Main PPI", u"14x"}, {u"PPI flags", u""}}, 96, 1, 1, 1, 1, 1, 1, 96, 96, 96, false, 2},
      {"toolbars own value", 96, 1080, {{u"Toolbars PPI", u"168"}}, 96, 1, 1, 1, 1, 1, 1, 96, 168, 96, false, 2},
      // Clip limits that snap upwards must step down instead: 1200, 1440 and 720 pixel desktops.
      {"1200 px desktop", 96, 1200, {{u"Main PPI", u"384"}}, 192, 2.0f, 2.0f, 1.0f, 2, 1, 2, 192, 192, 192, true, 4},
      {"1440 px desktop", 96, 1440, {{u"Main PPI", u"384"}}, 240, 2.5f, 2.5f, 1.25f, 2, 1, 2, 240, 240, 288, true, 5},
      {"720 px desktop", 96, 720, {{u"Main PPI", u"192"}}, 120, 1.25f, 1.25f, 1.0f, 1, 1, 1, 120, 120, 96, true, 2},
      // A value below the limit that would snap above it is clipped too.
      {"popups under the limit snapping above", 96, 1200, {{u"Popups PPI", u"220"}}, 96, 1, 1, 1, 1, 1, 1, 192, 96, 96, true, 2},
      {"tiny desktop floors at 96", 96, 300, {{u"Main PPI", u"144"}}, 96, 1, 1, 1, 1, 1, 1, 96, 96, 96, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FinalizeDispMetrics();
    PPIFlags = 0;
    P.System = c.System, P.Desktop = c.Desktop, P.Values = c.Values;
    Start();
    const TDispMetrics& m = *MainMetrics;
    EXPECT_EQ(m.PPI, c.MainPPI);
    EXPECT_FLOAT_EQ(m.Scale, c.Scale);
    EXPECT_FLOAT_EQ(m.LineScale, c.LineScale);
    EXPECT_FLOAT_EQ(m.HalfLineScale, c.HalfLineScale);
    EXPECT_EQ(m.LineWidth, c.LineWidth);
    EXPECT_EQ(m.ThinLineWidth, c.ThinLineWidth);
    EXPECT_EQ(m.ScaleFloor, c.ScaleFloor);
    EXPECT_EQ(PopupMetrics->PPI, c.PopupPPI);
    EXPECT_EQ(ToolbarMetrics->PPI, c.ToolbarPPI);
    EXPECT_EQ(RoundedMetrics->PPI, c.RoundedPPI);
    EXPECT_EQ(DefaultMetrics->PPI, 96);
    EXPECT_EQ(ScalingWarning, c.Warning ? std::u16string(kScalingWarningText) : std::u16string());
    EXPECT_EQ(DragThreshold, c.Drag);
    // The promise of the clip: the desktop keeps at least 512 scaled pixels.
    for (TDispMetrics* o : {MainMetrics, PopupMetrics, ToolbarMetrics})
      if (c.Warning) {
        EXPECT_LE(o->PPI, std::max(96, c.Desktop * 96 / 512));
      }
  }
}

TEST_F(DispMetricsTest, ClipStepsDownWhenTheLimitSnapsUp) {
  struct {
    int32_t PPI, Limit, Want;
  } rows[] = {{240, 202, 202}, {384, 225, 192}, {384, 270, 240}, {384, 135, 120},
              {100, 135, 100}, {96, 50, 96},    {144, 144, 144}, {500, 5000, 500}};
  for (auto r : rows) {
    EXPECT_EQ(ClipPPI(r.PPI, r.Limit), r.Want) << r.PPI << " in " << r.Limit;
    if (r.Limit >= 96) {
      EXPECT_LE(SnapPPI(ClipPPI(r.PPI, r.Limit)), r.Limit) << r.PPI << " in " << r.Limit;
    }
  }
}

TEST_F(DispMetricsTest, MonitorDensityAndTrueFallback) {
  struct {
    bool Has;
    int32_t X, Y, Detected;
  } rows[] = {{true, 92, 92, 96}, {true, 500, 500, 400}, {true, 141, 143, 142}, {false, 200, 200, 0}};
  for (auto r : rows) {
    FinalizeDispMetrics();
    P.HasRaw = r.Has, P.RawX = r.X, P.RawY = r.Y;
    P.Values = {{u"Main PPI", u"144"}};
    Start();
    EXPECT_EQ(DetectedTruePPI, r.Detected);
    // Without "True PPI" the physical density is the detected one, else the main density.
    EXPECT_EQ(MainMetrics->TruePPI, r.Detected ? r.Detected : 144);
  }
}

TEST_F(DispMetricsTest, UnawareProcessSkipsTheSystemPass) {
  P.Aware = false;
  P.System = 144;
  Start();
  // ReadUISettings still applies the system density (Main PPI unset means the system's).
  EXPECT_EQ(MainMetrics->PPI, 144);
}

TEST_F(DispMetricsTest, IntegerTextRules) {
  struct {
    const char16_t* Text;
    int32_t Want;
  } rows[] = {{u"12", 12},     {u" 12 ", 12},  {u"-3", -3},        {u"+7", 7},          {u"", -1},
              {u"1.5", -1},    {u"0x10", -1},  {u"2147483647", 2147483647}, {u"2147483648", -1},
              {u"-2147483648", INT32_MIN}, {u"-", -1}, {u"99999999999999999999", -1}};
  for (auto r : rows) EXPECT_EQ(ParseSettingInt(r.Text, -1), r.Want) << std::string(r.Text, r.Text + std::char_traits<char16_t>::length(r.Text));
}

int gBlend = 0, gPad = -1, gSizes = 0, gCursors = 0;

TEST_F(DispMetricsTest, SettingsReachTheirUnits) {
  gBlend = 0, gPad = -1, gSizes = 0, gCursors = 0;
  SettingsHooks().PopupBlendingChanged = [] { ++gBlend; };
  SettingsHooks().PopupPadding = [](int32_t S) { gPad = S; };
  SettingsHooks().PopupSizesChanged = [] { ++gSizes; };
  SettingsHooks().RebuildCursors = [] { ++gCursors; };
  P.Values = {{u"Input device type", u"1"}, {u"Fancy animations", u"3"}, {u"Smoothing factor", u"200"},
              {u"Menu transparency", u"0"}, {u"Cursors PPI", u"144"}};
  Start();
  EXPECT_EQ(InputDeviceType, 1);
  EXPECT_EQ(FancyAnimations, 3);
  EXPECT_EQ(SmoothingFactor, 200);
  EXPECT_FALSE(MenuTransparency);
  EXPECT_EQ(CursorsPPI, 144);
  EXPECT_EQ(gPad, 2);
  EXPECT_EQ(gBlend, 2);  // fancy animations, menu transparency
  EXPECT_GE(gSizes, 2);  // the device type, then the densities
  // The registry's device type does not rebuild; the start-up builds the set once.
  EXPECT_EQ(gCursors, 1);

  gCursors = 0;
  SetInputDeviceType(1);
  EXPECT_EQ(gCursors, 0);  // unchanged
  SetInputDeviceType(0);
  EXPECT_EQ(gCursors, 1);
  SetInputDeviceType(1, 1);
  EXPECT_EQ(gCursors, 1);  // suppressed

  SetFancyAnimations(3);  // unchanged: nothing
  EXPECT_EQ(gBlend, 2);
  SetFancyAnimations(1);
  EXPECT_EQ(gPad, 0);
  EXPECT_EQ(gBlend, 3);
}

TEST_F(DispMetricsTest, SmoothingFactorReappliesTheAnimationInterval) {
  TManualAnimClock clock;
  SetAnimClockOverride(&clock);
  SetAnimInterval(13);
  clock.SetInterval(99);
  SetSmoothingFactor(64);
  EXPECT_EQ(clock.Interval(), 13);
  SetAnimClockOverride(nullptr);
}

TEST_F(DispMetricsTest, InitIsOnceAndFinalizeEmptiesTheWarning) {
  P.Desktop = 720;
  P.Values = {{u"Main PPI", u"192"}};
  Start();
  TDispMetrics* main = MainMetrics;
  EXPECT_FALSE(ScalingWarning.empty());
  InitDispMetrics();
  EXPECT_EQ(MainMetrics, main);  // never replaced
  ApplyPPI(144, 0, 0, 0, 0);
  EXPECT_EQ(MainMetrics, main);  // changed in place
  EXPECT_EQ(main->PPI, 120);
  FinalizeDispMetrics();
  EXPECT_EQ(MainMetrics, nullptr);
  EXPECT_TRUE(ScalingWarning.empty());
  ApplyPPI(144, 0, 0, 0, 0);  // without the objects: nothing
}

// Drawing below the toolkit (FS_FlatBorder's lines) reads the main metrics through the
// platform's registration; it ends with the objects.
TEST_F(DispMetricsTest, MainMetricsAreRegisteredForDrawingBelowTheToolkit) {
  PPIFlags = 1;
  P.Values = {{u"Main PPI", u"192"}};
  Start();
  EXPECT_EQ(&MainDisplayMetrics(), MainMetrics);
  EXPECT_EQ(MainDisplayMetrics().LineWidth, 2);
  FinalizeDispMetrics();
  EXPECT_EQ(MainDisplayMetrics().PPI, 96);
}

TEST_F(DispMetricsTest, ApplyKeepsScratchSurfacesInUse) {
  Start();
  TDIB* used = AcquireTempDIB(40, 30);
  TDIB* spare = AcquireTempDIB(20, 20);
  ReleaseTempDIB(spare);
  ApplyPPI(144, 0, 0, 0, 0);
  // The one in use is still a pooled surface that can be painted and given back.
  used->FillRect(TRect{0, 0, 40, 30}, 0xFF00FF00, 256);
  EXPECT_NO_THROW(ReleaseTempDIB(used));
  EXPECT_THROW(ReleaseTempDIB(spare), EInvalidDIB);  // the free one was destroyed
}

TEST_F(DispMetricsTest, StartUpReadsHighVisibilityAndTheEndTakesEverythingDown) {
  P.Values = {{u"High Visibility", u"1"}};
  HighVisibilityOn = false;
  Start();
  EXPECT_TRUE(HighVisibilityOn);
  // (A running repeat timer goes too: its test starts a real timer, beside the repeat timer's.)
  ASSERT_NE(TouchEngine(), nullptr);
  FinalizeToolkitServices();
  EXPECT_EQ(MainMetrics, nullptr);
  EXPECT_EQ(AnimClock, nullptr);
  HighVisibilityOn = false;
}

// The floor rule in double: odd integers scale exactly at every step, also at scale 1.
TEST(DispMetricsFloor, OddIntegersAtEveryScale) {
  for (int32_t ppi : {96, 120, 144, 168, 192, 240, 288, 336, 384}) {
    TDispMetrics m;
    m.SetPPI(ppi, ppi);
    for (int32_t x = 1; x < 2000; x += 2) {
      const double exact = double(x) * m.Scale;
      ASSERT_EQ(m.ScaleI(float(x)), int32_t(std::floor(exact))) << ppi << " " << x;
      ASSERT_EQ(m.TrueScaleI(float(x)), int32_t(std::floor(double(x) * m.TrueScale))) << ppi << " " << x;
    }
    EXPECT_EQ(m.ScaleI(0.5f), int32_t(std::floor(0.5 * m.Scale)));
  }
}

}  // namespace
}  // namespace rz
