// Glyph masks: the rasteriser's mask path against its general sweep on real outlines, placed as
// the glyph cache places them (font units flipped, quarter-pixel phases, the outline's box), and
// the crossing search's pairwise pass against its sorted sweep on the same edges.
#include <cmath>
#include <string>
#include <vector>

#include "FontTestUtil.h"
#include "libs/fontcache/FontFace.h"

namespace rz::fontcache::test {
namespace {

TEST(GlyphMasks, RealOutlinesGiveTheReferencePixels) {
  const std::string fonts[] = {OpenSans(), OpenSans("BoldItalic"), "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
  const double heights[] = {6.5, 9, 11, 13, 16, 24.5, 37.5, 90};
  int checked = 0;
  raster::TRasterizer r;
  std::vector<raster::TPolyline> lines;
  std::vector<uint8_t> fast, ref, pairwise, sweep;
  for (const std::string& path : fonts) {
    if (!Exists(path)) continue;
    auto face = TFontFace::FromFile(path);
    ASSERT_TRUE(face) << path;
    TGlyphOutline o;
    for (uint32_t cp : std::u32string(U"!&08@BKQWagijmswy{§©®ßéñĳŒ€")) {
      face->Outline(face->GlyphIndex(cp), o);
      if (o.Empty) continue;
      for (double h : heights)
        for (int phase = 0; phase < 4; ++phase) {
          const double s = h / face->UnitsPerEm(), ph = phase / 4.0;
          const int x = int(std::floor(o.X1 * s + ph)), y = int(std::floor(-o.Y2 * s));
          const int w = int(std::ceil(o.X2 * s + ph)) - x, ht = int(std::ceil(-o.Y1 * s)) - y;
          raster::Flatten(o.Path, raster::TTransform{s, -s, ph - x, double(-y)}, 0.1, lines);
          fast.assign(size_t(w) * ht, 0xEE);
          ref = fast;
          r.FillMask(fast.data(), w, ht, w, lines);
          r.FillMaskReference(ref.data(), w, ht, w, lines);
          ASSERT_EQ(fast, ref) << path << " U+" << std::hex << cp << std::dec << " at " << h << " px, phase " << phase;
          // The crossing search's pairwise pass against its sweep (glyphs overlapping their own contours).
          r.CrossingRows(w, ht, lines, false, pairwise);
          r.CrossingRows(w, ht, lines, true, sweep);
          ASSERT_EQ(pairwise, sweep) << path << " U+" << std::hex << cp << std::dec << " at " << h << " px";
        }
      ++checked;
    }
  }
  if (!checked) GTEST_SKIP() << "no fonts installed";
}

}  // namespace
}  // namespace rz::fontcache::test
