// The cursor set installed as real platform cursors (Wine): 32-bit colour cursors with their
// hot spots at the cursor density, put back by ReleaseCursors, and nothing installed without
// the cursor font.
#include <windows.h>

#include <gtest/gtest.h>

#include "classlib/Forms.h"
#include "controls/framework/QuickCursors.h"
#include "controls/framework/QuickDispMetrics.h"
#include "platform/Strings.h"

namespace rz {
namespace {

std::u16string FontFolder() { return Utf8ToUtf16("Z:" + std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/"); }

class CursorsWin : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFontLibraryMissingHandler([] {});
    ASSERT_TRUE(FontLibraryLoaded()) << "QuickFontCache_x64.dll beside the test";
    SetFontFolders({FontFolder()});
    FinalizeQuickCursors();
    SetCursorPlatform(nullptr);
  }
  void TearDown() override {
    FinalizeQuickCursors();
    CursorsPPI = 0;
  }
};

TEST_F(CursorsWin, InstalledWithTheirHotSpotsAndPutBack) {
  const HCURSOR standard = LoadCursorW(nullptr, IDC_ARROW);
  for (int32_t ppi : {96, 144}) {
    SetCursorPlatform(nullptr);  // the size is fixed again for this density
    CursorsPPI = ppi;
    ASSERT_TRUE(CursorFontFound());
    EXPECT_EQ(BuildCursors(), int32_t(CursorNumbers().size())) << ppi;
    const TCursorPicture want = RenderGlyphCursor(u'Z', -1, nullptr, CursorPlatform().CursorShadow());
    HCURSOR c = Screen()->Cursors(crArrow);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, standard);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(c, &ii));
    EXPECT_FALSE(ii.fIcon);
    EXPECT_EQ(int(ii.xHotspot), want.HotX) << ppi;
    EXPECT_EQ(int(ii.yHotspot), want.HotY) << ppi;
    BITMAP bm{};
    ASSERT_TRUE(GetObjectW(ii.hbmColor, sizeof(bm), &bm));
    EXPECT_EQ(bm.bmWidth, want.Side);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    EXPECT_NE(Screen()->Cursors(200), nullptr);  // the toolkit's own numbers too
    ReleaseCursors();
    EXPECT_EQ(Screen()->Cursors(crArrow), standard);
  }
}

TEST_F(CursorsWin, WithoutTheFontThePlatformsCursorsStay) {
  SetFontFolders({u"Z:\\nonexistent-cursor-folder\\"});
  FinalizeQuickCursors();
  EXPECT_EQ(BuildCursors(), 0);
  EXPECT_EQ(Screen()->Cursors(crArrow), LoadCursorW(nullptr, IDC_ARROW));
  SetFontFolders({FontFolder()});
}

}  // namespace
}  // namespace rz
