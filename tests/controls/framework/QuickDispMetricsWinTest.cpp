// Densities from real registry values (Wine's registry) through the real platform: the shared
// settings key as text, values of another type treated as missing, and the clip on a small
// desktop (the desktop height is the only figure faked).
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "controls/framework/QuickDispMetrics.h"
#include "graphics/QuickFont.h"

namespace rz {
namespace {

// Lives under HKEY_CURRENT_USER and is deleted with its subkeys before and after every test and at
// each Write, so whatever the current user keeps there does not survive a run.
const wchar_t* kKey = L"Software\\Corvana\\Shared\\General";

// The real platform with another desktop height.
class TSmallDesktop : public TDispPlatform {
 public:
  TDispPlatform& Real;
  int32_t Height;
  TSmallDesktop(TDispPlatform& R, int32_t H) : Real(R), Height(H) {}
  int32_t SystemPPI() override { return Real.SystemPPI(); }
  int32_t DesktopHeight() override { return Height; }
  bool ProcessDpiAware() override { return Real.ProcessDpiAware(); }
  bool RawMonitorPPI(int32_t& X, int32_t& Y) override { return Real.RawMonitorPPI(X, Y); }
  std::optional<std::u16string> ReadSetting(const std::u16string& Name) override { return Real.ReadSetting(Name); }
};

class DispMetricsRegistry : public ::testing::Test {
 protected:
  // The settings are globals that outlast a test, so they are put back to known values here; the
  // key goes first so that no value left by an aborted run is read.
  void SetUp() override {
    SetFontLibraryMissingHandler([] {});
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    FinalizeDispMetrics();
    InputDeviceType = 0, FancyAnimations = 2, SmoothingFactor = 128, MenuTransparency = true, CursorsPPI = 0;
  }
  void TearDown() override {
    FinalizeDispMetrics();
    SetDispPlatform(nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  }
  // Replaces the whole key rather than adding to it, so a row never sees the values of the row
  // before. With an empty map nothing is created, and the "no key" row really runs without one.
  void Write(const std::map<std::wstring, std::wstring>& Values) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    // The byte count includes the terminating null: "144" is stored as (3 + 1) * 2 = 8 bytes. A
    // failed assertion leaves only Write; the calling test goes on.
    for (auto& [name, text] : Values)
      ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, name.c_str(), REG_SZ, text.c_str(),
                                DWORD((text.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
  }
};

TEST_F(DispMetricsRegistry, DensitiesAndLineWidthsFromTheKey) {
  struct {
    const char* Name;
    std::map<std::wstring, std::wstring> Values;
    // A height limits the density to height * 96 / 512, and the result must snap to a step within
    // that limit. For 1200 the limit is 225, so 384 ends at 192; for 720 it is 135, so 192 ends at
    // 120.
    int32_t Desktop;  // 0: the real one
    int32_t Main, LineWidth, ThinLineWidth, Popup, Rounded;
    bool Warning;
  } rows[] = {
      {"no key", {}, 0, 96, 1, 1, 96, 96, false},
      {"Main PPI 144", {{L"Main PPI", L"144"}}, 0, 144, 1, 1, 144, 192, false},
      {"Main PPI 144, PPI flags 0", {{L"Main PPI", L"144"}, {L"PPI flags", L"0"}}, 0, 144, 1, 1, 144, 192, false},
      {"Main PPI 192", {{L"Main PPI", L"192"}}, 1440, 192, 2, 1, 192, 192, false},
      {"Main 240 on 1080", {{L"Main PPI", L"240"}, {L"Popups PPI", L"50"}}, 1080, 192, 2, 1, 192, 192, true},
      {"Main 192 on 720 steps down", {{L"Main PPI", L"192"}}, 720, 120, 1, 1, 120, 96, true},
      {"Main 384 on 1200 steps down", {{L"Main PPI", L"384"}}, 1200, 192, 2, 1, 192, 192, true},
      {"Rounded 150", {{L"Rounded PPI", L"150"}}, 0, 96, 1, 1, 96, 192, false},
      {"spaces and junk", {{L"Main PPI", L" 144 "}, {L"Popups PPI", L"abc"}}, 0, 144, 1, 1, 144, 192, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    // InitDispMetrics keeps objects that already exist, so the previous row's must go before this
    // row's values can take effect.
    FinalizeDispMetrics();
    Write(r.Values);
    // Wraps the platform before being installed itself. Were it still installed when the next row
    // asks for DispPlatform(), the new wrapper would refer to a dead object, hence the reset at
    // the end of each pass.
    TSmallDesktop small(DispPlatform(), r.Desktop);
    SetDispPlatform(r.Desktop ? &small : nullptr);
    InitDispMetrics();
    EXPECT_EQ(MainMetrics->PPI, r.Main);
    EXPECT_EQ(MainMetrics->LineWidth, r.LineWidth);
    EXPECT_EQ(MainMetrics->ThinLineWidth, r.ThinLineWidth);
    EXPECT_EQ(PopupMetrics->PPI, r.Popup);
    EXPECT_EQ(RoundedMetrics->PPI, r.Rounded);
    EXPECT_EQ(ScalingWarning.empty(), !r.Warning);
    SetDispPlatform(nullptr);
  }
}

TEST_F(DispMetricsRegistry, SettingsAndValuesOfAnotherType) {
  Write({{L"Fancy animations", L"0"}, {L"Smoothing factor", L"300"}, {L"Menu transparency", L"0"},
         {L"Cursors PPI", L"144"}, {L"PPI flags", L"0"}});
  // Has to follow Write, which would delete it. If the number were accepted, the main density
  // below would be 192 instead of the system's 96.
  const DWORD dword = 192;
  RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Main PPI", REG_DWORD, &dword, sizeof(dword));
  InitDispMetrics();
  EXPECT_EQ(FancyAnimations, 0);
  EXPECT_EQ(SmoothingFactor, 300);
  EXPECT_FALSE(MenuTransparency);
  EXPECT_EQ(CursorsPPI, 144);
  EXPECT_EQ(PPIFlags, 0);
  EXPECT_EQ(MainMetrics->PPI, 96);  // a number that is not text is missing
  // Read only: the library wrote nothing back.
  DWORD count = 0;
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(k);
  // Five text values from Write plus the DWORD; a setting stored under a new name would raise the
  // count.
  EXPECT_EQ(count, 6u);
}

// SetUp has removed the key, so these figures come from the platform alone. The rows above without
// a "Main PPI" also depend on the system density being 96.
TEST_F(DispMetricsRegistry, RealPlatformFigures) {
  TDispPlatform& p = DispPlatform();
  EXPECT_EQ(p.SystemPPI(), 96);  // Wine's default
  EXPECT_GE(p.DesktopHeight(), 480);
  InitDispMetrics();
  // Wine has no raw monitor density or answers one within the rule's range.
  EXPECT_TRUE(DetectedTruePPI == 0 || (DetectedTruePPI >= 96 && DetectedTruePPI <= 400));
}

}  // namespace
}  // namespace rz
