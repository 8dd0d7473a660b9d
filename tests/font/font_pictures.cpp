// Writes pictures of every font preset and of both glyph fonts at 100 % and 200 % into out/fonts/
// of the source tree, for people to look at. Passes when the pictures were written.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/QuickFont.h"
#include "platform/Strings.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

fs::path OutDir() { return fs::path(RZ_SOURCE_DIR) / "out" / "fonts"; }

void Fill(TDIB& S, uint32_t C) { S.FillRect(TRect{0, 0, S.Width(), S.Height()}, C, 256); }

const char* kPresets[] = {"P_SmallBold", "P_Small", "P_Tiny", "P_Tiny2", "P_Normal", "P_NormalLight",
                          "P_NormalBold", "P_Large", "P_LargeBold", "P_TitleBar", "P_LargeTitleBar",
                          "P_DigitWheel", "P_Monospaced"};

class FontPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = Utf8ToUtf16(std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/");
    if (!fs::exists(Utf16ToUtf8(Folder) + "OpenSans-Regular.ttf")) GTEST_SKIP() << "no fonts staged";
    // Folders are searched from last to first, so the staged fonts win over the system's; the
    // first entry serves as the system fonts folder.
    SetFontFolders({u"/usr/share/fonts/truetype/", Folder});
    fs::create_directories(OutDir());
  }
  std::u16string Folder;
};

TEST_F(FontPictures, EveryPresetAtOneAndTwoTimes) {
  const std::u16string sample = u"Notebook page 12 \u2013 The quick brown fox jumps over the lazy dog. 0123456789";
  const std::u16string price = u"Tempo 128\uE5A0.50 bpm, \uE480faded\uE400 and back";
  for (const char* name : kPresets) {
    TDIB s(760, 150, 32);
    Fill(s, 0xFFFFFFFF);
    int y = 6;
    for (float scale : {1.0f, 2.0f}) {
      TQuickFont f;
      f.SetName(name);
      // SetName has just copied the preset's height, so the scale has to be applied after it: 11
      // becomes 22 at 200 %.
      f.SetHeight(f.Height() * scale);
      // The rectangle may reach below the picture: its bottom is replaced by the bounds of the
      // drawn text, and the next line starts from there.
      TRectD r{8, double(y), 752, double(y) + 200};
      f.DrawText(s, Utf8ToUtf16(std::string(name) + (scale > 1 ? " 200 %: " : " 100 %: ")) + sample, r,
                 qfReturnBounds | 0x8000 | 0x40, 0xFF000000u, 272);
      y = int(r.Bottom) + 2;
      TRectD r2{8, double(y), 752, double(y) + 200};
      f.DrawText(s, price, r2, qfReturnBounds | 0x8000, 0xFF204080u, 272);
      y = int(r2.Bottom) + 6;
    }
    s.SaveToPngFile(OutDir() / (std::string(name) + ".png"));
  }
}

void GlyphSheet(const std::u16string& FontFile, const std::u16string& Chars, const char* Out, bool Cursor) {
  const int cell = 72;
  // One column per character and one row per height, with a margin of 8 on each side: 13
  // characters give 952 x 160 pixels.
  TDIB s(int(Chars.size()) * cell + 16, 2 * cell + 16, 32);
  // The cursors have a black rim and a white body, so they need a mid-tone ground on which both
  // show.
  Fill(s, Cursor ? 0xFF808890u : 0xFFFFFFFF);
  for (int row = 0; row < 2; ++row) {
    const float h = row ? 32.0f : 16.0f;
    for (size_t i = 0; i < Chars.size(); ++i) {
      // For the first cell this is (32, 44): the origin of a cursor glyph, which may extend to the
      // left of it and above it.
      const int x0 = 8 + int(i) * cell + cell / 3, y0 = 8 + row * cell + cell / 2;
      TQuickFont f;
      f.SetName(Utf16ToUtf8(FontFile));
      f.SetFontOptions(qfSymbolFont);
      f.SetHinting(QFH_Internal);
      f.SetHeight(h);
      const std::u16string c(1, Chars[i]);
      if (Cursor) {
        // As the cursors are built: a dark rim from the emboldened glyph, then the glyph in white;
        // the red pixel is the hot spot (the glyph's origin).
        f.SetWeightAspect(1);
        // The extra weight makes the black glyph wider than the white one drawn over it, and what
        // sticks out is the rim. The weight must go back to 0 before the second pass, or white
        // would cover the rim.
        f.SetWeight(1.25f);
        f.SetFilter(QFF_None);
        TRectD r{double(x0), double(y0), double(x0 + cell), double(y0 + cell)};
        f.DrawText(s, c, r, 0x8008, 0xFF000000u, 256);
        f.SetWeight(0);
        f.SetFilter(QFF_Sharper);
        // DrawText takes the rectangle by reference and can write bounds into it, so the second
        // pass starts from a fresh one at the same origin.
        r = TRectD{double(x0), double(y0), double(x0 + cell), double(y0 + cell)};
        f.DrawText(s, c, r, 0x8008, 0xFFFFFFFFu, 256);
        *s.Pixel32(x0, y0) = 0xFFFF0000u;
      } else {
        f.SetFilter(QFF_Sharper);
        // Undoes the offsets in x0 and y0 to get the cell itself, less a gap: the first cell spans
        // 8 to 72 across and 12 to 76 down.
        TRectD r{double(x0 - cell / 3), double(y0 - cell / 2 + 4), double(x0 - cell / 3 + cell - 8), double(y0 + cell / 2 - 4)};
        f.DrawText(s, c, r, 26, 0xFF000000u, 272);
      }
    }
  }
  s.SaveToPngFile(OutDir() / Out);
}

TEST_F(FontPictures, GlyphFontsAtOneAndTwoTimes) {
  GlyphSheet(Folder + u"QVGlyphsEx.qvfont", u"abcdefghijkl\uF464", "QVGlyphsEx.png", false);
  GlyphSheet(Folder + u"QVCursors.qvfont", u"ZuAHNOGMPnqsIJlRUCDEFVmWQtv", "QVCursors.png", true);
  EXPECT_TRUE(fs::exists(OutDir() / "QVCursors.png"));
}

}  // namespace
}  // namespace rz
