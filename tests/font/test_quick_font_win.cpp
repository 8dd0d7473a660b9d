// The descriptors on Windows: the font cache DLL is found by the shared library locator and
// bound by name; presets draw text and glyphs from the staged Artwork\Fonts folder.
#include <gtest/gtest.h>

#include <string>

#include "graphics/QuickFont.h"
#include "platform/Strings.h"

namespace rz {
namespace {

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

}  // namespace
}  // namespace rz
