// The descriptors on Windows: the font cache DLL is found by the shared library locator and
// bound by name; presets draw text and glyphs from the staged Artwork\Fonts folder.
#include <gtest/gtest.h>
#include <windows.h>
#undef DrawText  // the descriptor's own, not the system's

#include <algorithm>
#include <string>

#include "graphics/QuickFont.h"
#include "platform/Strings.h"
#include "ProcessProbes_win32.h"

namespace rz {
namespace {

using test::HeapInUse;
using test::NextHandle;

// The build folder as Wine sees it.
std::u16string WinPath(std::string p) {
  for (auto& c : p) if (c == '/') c = '\\';
  return Utf8ToUtf16("Z:" + p);
}

int Painted(const TDIB& s) {
  int n = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) n += *s.Pixel32(x, y) != 0;
  return n;
}

TEST(QuickFontsOnWindows, TheLibraryIsBoundAndPresetsDraw) {
  static int boxes = 0;
  SetFontLibraryMissingHandler([] { ++boxes; });
  ASSERT_TRUE(FontLibraryLoaded());
  EXPECT_EQ(boxes, 0);
  ASSERT_GE(FontFolders().size(), 1u);
  EXPECT_EQ(FontFolders().front().back(), u'\\');
  SetFontFolders({FontFolders().front(), WinPath(std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/")});
  TQuickFont f;
  f.SetName("P_Normal");
  TDIB s(120, 30, 32);
  s.FillRect(TRect{0, 0, 120, 30}, 0, 256);
  TRectD r{2, 2, 118, 28};
  f.DrawText(s, u"Notebook", r, qfReturnBounds | 0x8000, 0xFFFFFFFF, 272);
  EXPECT_GT(Painted(s), 40);
  EXPECT_GT(r.Right, 30);
  TQuickFont g;
  g.SetName("P_QVGlyphs");
  TDIB t(40, 40, 32);
  t.FillRect(TRect{0, 0, 40, 40}, 0, 256);
  TRectD gr{0, 0, 40, 40};
  g.DrawText(t, u"\uF464", gr, 26, 0xFFFFFFFF, 272);
  EXPECT_GT(Painted(t), 20);
  FinalizeQuickFonts();
}

// Each cycle starts the font unit (loading the library), caches some 1,300 glyphs and ends the
// unit (unloading the library): what the library made goes with it, so the heap and the
// process's kernel handles stay flat.
TEST(QuickFontsOnWindows, UnloadingTheLibraryFreesItsCache) {
  const std::u16string artwork = WinPath(std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/");
  std::u16string text;
  for (char16_t c = 0x21; c < 0x17F; ++c) text += c;
  uint32_t glyphs = 0;
  auto cycle = [&] {
    SetFontFolders({FontFolders().front(), artwork});
    ASSERT_TRUE(FontLibraryLoaded());
    TDIB s(1200, 40, 32);
    for (int32_t height : {11, 13, 16, 20}) {
      TQuickFont f;
      f.SetName("P_Normal");
      f.SetHeight(height);
      TRectD r{0, 0, 1200, 40};
      f.DrawText(s, text, r, 0, 0xFFFFFFFF, 256);
    }
    HMODULE m = GetModuleHandleW(L"QuickFontCache_x64.dll");
    ASSERT_NE(m, nullptr);
    auto stats = reinterpret_cast<fontcache::TFontCache_GetStats>(reinterpret_cast<void*>(GetProcAddress(m, "FontCache_GetStats")));
    ASSERT_NE(stats, nullptr);
    fontcache::TQFStats st{};
    st.Size = sizeof st;
    ASSERT_EQ(stats(&st), 1);
    glyphs = st.Glyphs;
    FinalizeQuickFonts();
    EXPECT_EQ(GetModuleHandleW(L"QuickFontCache_x64.dll"), nullptr) << "the library stays loaded";
  };
  for (int i = 0; i < 3; ++i) cycle();  // the runtime's own first-use allocations settle
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(glyphs, 1000u);
  const size_t before = HeapInUse();
  const uintptr_t handlesBefore = NextHandle();
  constexpr int kCycles = 12;
  for (int i = 0; i < kCycles && !HasFatalFailure(); ++i) cycle();
  const size_t after = HeapInUse();
  // The threads library inside the DLL left a thread handle and an event per load when a
  // guarded static was first used on a thread.
  EXPECT_LE(NextHandle(), handlesBefore + 4) << (NextHandle() - handlesBefore) / 4 << " handles over " << kCycles
                                             << " cycles";
  // A leaking cache lost some 0.4 MB a cycle, the C++ runtime's pool 73 KB.
  EXPECT_LT(after, before + 32 * 1024) << "before " << before << ", after " << after << " over " << kCycles
                                        << " cycles";
}

}  // namespace
}  // namespace rz
