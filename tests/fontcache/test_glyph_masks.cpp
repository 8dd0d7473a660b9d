// Glyph masks: the rasteriser's mask path against its general sweep on real outlines, placed as
// the glyph cache places them (font units flipped, quarter-pixel phases, the outline's box), and
// the crossing search's pairwise pass against its sorted sweep on the same edges.
#include <algorithm>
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

// Outlines that cross, touch or might are refused; apart ones, and a curve whose control point
// reaches towards a neighbour while its arc stays clear, are taken.
TEST(GlyphMasks, ContoursThatMayCrossAreRefused) {
  auto M = [](int x, int y) { return TGlyphStep{int16_t(x), int16_t(y), 0, 0, 0, 0, TGlyphStep::Move}; };
  auto L = [](int x, int y) { return TGlyphStep{int16_t(x), int16_t(y), 0, 0, 0, 0, TGlyphStep::Line}; };
  auto Q = [](int cx, int cy, int x, int y) {
    return TGlyphStep{int16_t(x), int16_t(y), int16_t(cx), int16_t(cy), 0, 0, TGlyphStep::Quad};
  };
  struct TCase {
    const char* What;
    std::vector<TGlyphStep> Steps;
    bool CannotCross;
  } cases[] = {
      {"ring", {M(0, 0), L(100, 0), L(100, 100), L(0, 100), L(0, 0), M(20, 20), L(20, 80), L(80, 80), L(80, 20), L(20, 20)}, true},
      {"bowl: an arc inside another's control triangle", {M(0, 0), Q(100, 0, 100, 100), L(0, 100), L(0, 0),
                                                          M(10, 30), Q(52, 40, 60, 90), L(10, 90), L(10, 30)}, true},
      {"overlapping squares", {M(0, 0), L(60, 0), L(60, 60), L(0, 60), L(0, 0), M(40, 40), L(100, 40), L(100, 100), L(40, 100), L(40, 40)}, false},
      {"bow tie", {M(0, 0), L(100, 100), L(100, 0), L(0, 100), L(0, 0)}, false},
      {"contours touching at a corner", {M(0, 0), L(50, 0), L(50, 50), L(0, 50), L(0, 0), M(50, 50), L(90, 50), L(90, 90), L(50, 90), L(50, 50)}, false},
      {"an arc bulging over a neighbour's side", {M(0, 0), Q(100, 50, 0, 100), L(-20, 50), L(0, 0),
                                                 M(45, 0), L(90, 0), L(90, 100), L(45, 100), L(45, 0)}, false},
      {"two curves leaving their point on one side", {M(0, 0), Q(50, 100, 100, 0), Q(60, 90, 0, 0)}, false},
      {"a control point past the end doubles back", {M(0, 0), Q(150, 0, 100, 0), L(100, 100), L(0, 100), L(0, 0)}, false},
      {"a contour of two pieces", {M(0, 0), Q(50, 80, 100, 0), Q(50, -80, 0, 0)}, false},
      {"a cubic", {M(0, 0), TGlyphStep{100, 0, 30, 60, 70, 60, TGlyphStep::Cubic}, L(50, -50), L(0, 0)}, false},
  };
  for (const TCase& c : cases) {
    TGlyphShape s;
    s.Steps = c.Steps;
    s.Empty = false;
    EXPECT_EQ(ContoursCannotCross(s), c.CannotCross) << c.What;
  }
}

// Glyphs whose contours are found unable to cross skip the crossing search: on every glyph of
// the faces, at sizes from 6.5 to 120 px, the search finds nothing in them, and their masks
// without it are the reference's.
TEST(GlyphMasks, ContoursThatCannotCrossHaveNoCrossingRows) {
  const std::string fonts[] = {OpenSans(), OpenSans("BoldItalic"), "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
  int simple = 0, other = 0;
  raster::TRasterizer r;
  std::vector<raster::TPolyline> lines;
  std::vector<uint8_t> fast, ref, rows;
  TGlyphShape shape;
  for (const std::string& path : fonts) {
    if (!Exists(path)) continue;
    auto face = TFontFace::FromFile(path);
    ASSERT_TRUE(face) << path;
    for (int g = 0; g < face->NumGlyphs(); ++g) {
      face->Shape(g, shape);
      if (shape.Empty) continue;
      if (!face->CannotCross(g, shape)) {
        ++other;
        continue;
      }
      ++simple;
      for (double h : {6.5, 13.0, 37.5, 120.0})
        for (int phase : {0, 3}) {
          const double s = h / face->UnitsPerEm(), ph = phase / 4.0;
          const int x = int(std::floor(shape.X1 * s + ph)), y = int(std::floor(-shape.Y2 * s));
          const int w = int(std::ceil(shape.X2 * s + ph)) - x, ht = int(std::ceil(-shape.Y1 * s)) - y;
          FlattenShape(shape, raster::TTransform{s, -s, ph - x, double(-y)}, 0.1, lines);
          r.CrossingRows(w, ht, lines, true, rows);
          ASSERT_EQ(std::count(rows.begin(), rows.end(), 1), 0) << path << " glyph " << g << " at " << h << " px";
          fast.assign(size_t(w) * ht, 0xEE);
          ref = fast;
          r.FillMask(fast.data(), w, ht, w, lines, true);
          r.FillMaskReference(ref.data(), w, ht, w, lines);
          ASSERT_EQ(fast, ref) << path << " glyph " << g << " at " << h << " px, phase " << phase;
        }
    }
  }
  if (!simple) GTEST_SKIP() << "no fonts installed";
  EXPECT_GT(simple, other);  // the skip applies to most glyphs of text faces
}

}  // namespace
}  // namespace rz::fontcache::test
