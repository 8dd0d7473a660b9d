// Writes pictures of every vector frame style (amounts 0, 0.5 and 1; several corner sets and
// options; 100 % and 200 %) into out/gallery/ of the source tree for people to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graphics/BtnFrames.h"
#include "graphics/Chevrons.h"
#include "graphics/RendererBinding.h"
#include "tests/frames/FrameTestUtil.h"

using namespace rz;

namespace {

// Draws sheets of frames and shapes and saves them as PNG files; the test checks only that the
// frame sheets exist, so judging their look is left to the viewer. There is one sheet per style
// and scale: the column picks options and amount, the row picks the corner set, and each cell goes
// through DrawFrame with its own parameters. A last sheet per scale holds the shapes drawn by
// other calls. These names are indexed by style number, so they must keep the style order and
// reach at least kFrameStyleCount entries.
const char* kStyleNames[] = {"Bitmap", "Transparent", "Gol3D", "Gol3D2", "GolFlat", "GolFlat2", "GolGradient",
                             "Raised", "Engraved", "Plain", "FlatBorder", "Glass", "Glass2", "GolFlatOld",
                             "VectorTransparent", "Sober", "SoberCombo", "SoberDarkBottom", "SoberFlat",
                             "SoberLight", "SoberLightFill", "SoberGlass", "SoberPlain", "Pad", "TitleBar",
                             "DigiWheel", "SoberSunken", "SoberOutline", "SoberOutlineColor",
                             "SoberOutlineTransparent", "SoberOutlineSwitch", "SoberOutlineFill",
                             "SoberPlainFadeIn", "Channel", "PanelTab", "DistinctArrow", "ColorBtn", "Pad2Color"};

// One sheet row per set. The test's row count is written out as 5, so a set added here stays
// undrawn until that number is raised too.
const TCornerSet kCornerSets[] = {
    CornerSet(BC_Rounded_Medium),
    CornerSet(BC_Rounded_Full),
    {BC_Pad_Soft, BC_Pad_Light, BC_Pad_Medium, BC_Pad_Full},
    {BC_Arrow_Out_H, BC_Skew_H, BC_Bean_H, BC_Drop_In_H},
    CornerSet(BC_Square),
};
const uint16_t kOptions[] = {bsxSingle, uint16_t(bsxDouble | bsxOpaque | bsxGradient),
                             uint16_t(bsxDoubleAlt | bsxOpaque | bsxMiter)};

}  // namespace

TEST(Gallery, WritesEveryFrameStyle) {
  BindRendererFactory(&agg::CreateRenderer);
  std::filesystem::path dir = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(dir);
  for (int ppi : {96, 192}) {
    TDispMetrics m;
    m.SetPPI(ppi, ppi);
    const float sc = m.Scale;
    const int cw = int(96 * sc), ch = int(34 * sc), pad = int(8 * sc);
    const int cols = 3 * 3, rows = 5;  // amounts × options, corner sets
    for (int style = FS_VectorTransparent; style < kFrameStyleCount; ++style) {
      // At a scale of 1 the sheet is (96 + 8) * 9 + 8 = 944 pixels wide and (34 + 8) * 5 + 8 = 218
      // high; the extra pad closes the right and bottom margins.
      TDIB s((cw + pad) * cols + pad, (ch + pad) * rows + pad, 32);
      s.FillRect(s.ClientRect(), 0xFF2E3338u, 256);
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
          TFrameParams p;
          float x = float(pad + c * (cw + pad)), y = float(pad + r * (ch + pad));
          p.Rect = {x, y, x + cw, y + ch};
          p.Corners = kCornerSets[r];
          p.Style = uint8_t(style);
          // The quotient selects the options and the remainder the amount: column 5 gets
          // kOptions[1] and amount 1.
          p.Options = kOptions[c / 3];
          p.Amount = (c % 3) * 0.5f;
          p.Amount2 = p.Amount;
          p.Color = 0x00B07850;     // red lowest: a steel blue
          p.ExtraColor = 0x003060D0;
          p.OutlineColor = 0x00000000;
          p.Metrics = &m;
          // p.Rect goes in as the whole cell and is read back as the content rectangle, so p has
          // to be filled anew for each cell.
          DrawFrame(p, s);
          // Mark the content rectangle's corners so the insets can be judged.
          s.PutPixel(RoundEven(p.Rect.Left), RoundEven(p.Rect.Top), 0xFFFFFF00u);
          // Right and Bottom lie just past the rectangle, hence the 1 taken off to reach the last
          // pixel inside.
          s.PutPixel(RoundEven(p.Rect.Right) - 1, RoundEven(p.Rect.Bottom) - 1, 0xFFFFFF00u);
        }
      }
      // Style 15 at 192 PPI gives frame_15_Sober_200.png.
      std::string name = "frame_" + std::to_string(style) + "_" + kStyleNames[style] + "_" + std::to_string(ppi * 100 / 96) + ".png";
      s.SaveToPngFile(dir / name);
      ASSERT_TRUE(std::filesystem::exists(dir / name));
    }
    // Chevrons, discs, rounded rectangles and glows on one sheet.
    TDIB s(int(360 * sc), int(90 * sc), 32);
    s.FillRect(s.ClientRect(), 0xFF2E3338u, 256);
    for (int i = 0; i < 8; ++i) {
      float a = float(i * 3.14159265358979 / 4);
      DrawChevron(s, (20 + i * 28) * sc, 20 * sc, 12 * sc, 1, i % 2 ? 0.4f : 0, a, 0xFFE0E0E0u, 0);
      DrawChevron(s, (20 + i * 28) * sc, 48 * sc, 12 * sc, 1.2f, 1.5f * sc, a, 0xFF80C0FFu, 1);
    }
    DrawDisc(s, 250 * sc, 30 * sc, 0, 18 * sc, 0xFFFFC040u, 1);
    DrawDisc(s, 300 * sc, 30 * sc, 10 * sc, 18 * sc, 0xFF40FFC0u, 0.8f);
    RoundedGradientRect(s, TRect{int(235 * sc), int(58 * sc), int(350 * sc), int(84 * sc)}, int(8 * sc), 0xFF607080u,
                        0xFF203040u, 256, true, true, false, true);
    RoundedFrame(s, TRect{int(10 * sc), int(64 * sc), int(120 * sc), int(86 * sc)}, int(6 * sc), int(2 * sc),
                 0xFFFFFFFFu, 200, true, false, true, true);
    // The mode belongs to the surface and lasts until it is changed, so the glow comes after the
    // other shapes and normal mode is put back behind it.
    s.SetPixelMode(pmAdd);
    DrawGlow(s, 180 * sc, 75 * sc, 50 * sc, 0.25f, 0xFF303030u, 1, 3);
    s.SetPixelMode(pmNormal);
    s.SaveToPngFile(dir / ("shapes_" + std::to_string(ppi * 100 / 96) + ".png"));
  }
}
