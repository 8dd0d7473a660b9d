// Font files from outside: good faces load; truncated files and lying offsets load as a
// smaller font or not at all, and never read outside the file (run under ASan).
#include <cstring>

#include "FontTestUtil.h"
#include "libs/fontcache/FontFace.h"
#include "libs/fontcache/GlyphCache.h"

namespace rz::fontcache::test {
namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i)); }

struct TTableRec { std::string Tag; uint32_t Off, Len; size_t RecAt; };
std::vector<TTableRec> Tables(const std::vector<uint8_t>& d) {
  std::vector<TTableRec> t;
  const uint32_t n = U16(d.data() + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = d.data() + 12 + 16 * i;
    t.push_back({std::string(reinterpret_cast<const char*>(r), 4), U32(r + 8), U32(r + 12), size_t(12 + 16 * i)});
  }
  return t;
}
TTableRec Table(const std::vector<uint8_t>& d, const char* tag) {
  for (auto& t : Tables(d)) if (t.Tag == tag) return t;
  return {};
}

// Everything a text request would touch.
void Exercise(const std::shared_ptr<TFontFace>& f) {
  if (!f) return;
  TStrike s;
  s.Height = 13;
  s.Weight = 0.5f;
  s.Italic = 0.3f;
  int prev = 0;
  for (uint32_t cp : {0x41u, 0xC1u, 0x61u, 0xE9u, 0x20ACu, 0x2026u, 0x1F600u, 0xFFFFu, 0u}) {
    const int g = f->GlyphIndex(cp);
    EXPECT_GE(g, 0);
    EXPECT_LT(g, f->NumGlyphs());
    int adv, lsb;
    f->HMetrics(g, adv, lsb);
    (void)f->Kerning(prev, g);
    TGlyphImage img;
    RenderGlyph(*f, s, g, 1.0, 1, img);
    prev = g;
  }
  for (int g = 0; g < std::min(f->NumGlyphs(), 64); ++g) {
    TGlyphOutline o;
    f->Outline(g, o);
  }
}

class HostileFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    RZ_REQUIRE_FONT(OpenSans());
    Good = ReadFile(OpenSans());
    ASSERT_GT(Good.size(), 1000u);
  }
  std::vector<uint8_t> Good;
};

TEST_F(HostileFonts, TheIntactFileLoadsWithItsGlyphs) {
  auto f = TFontFace::FromMemory(Good);
  ASSERT_TRUE(f);
  EXPECT_GT(f->NumGlyphs(), 200);
  EXPECT_EQ(f->UnitsPerEm(), 2048);
  EXPECT_NE(f->GlyphIndex('A'), 0);
  TGlyphOutline o;
  f->Outline(f->GlyphIndex(0xC1), o);  // Á is a composite
  EXPECT_FALSE(o.Empty);
  EXPECT_NE(f->Kerning(f->GlyphIndex('A'), f->GlyphIndex('V')), 0);
}

TEST_F(HostileFonts, TruncatedInsideEveryTable) {
  for (const auto& t : Tables(Good)) {
    for (uint32_t cut : {0u, 1u, 7u, t.Len / 2, t.Len ? t.Len - 1 : 0}) {
      std::vector<uint8_t> d(Good.begin(), Good.begin() + std::min<size_t>(Good.size(), t.Off + cut));
      SCOPED_TRACE(t.Tag + " cut at " + std::to_string(cut));
      Exercise(TFontFace::FromMemory(d));
    }
  }
}

TEST_F(HostileFonts, TableRecordsThatPointOutside) {
  for (const auto& t : Tables(Good)) {
    struct { uint32_t Off, Len; } lies[] = {
        {uint32_t(Good.size()) - 2, t.Len}, {0xFFFFFFF0u, t.Len}, {t.Off, 0xFFFFFFF0u}, {t.Off, t.Len * 3 + 100},
        {12, t.Len}, {t.Off, 2}};
    for (auto l : lies) {
      auto d = Good;
      Put32(d.data() + t.RecAt + 8, l.Off);
      Put32(d.data() + t.RecAt + 12, l.Len);
      SCOPED_TRACE(t.Tag);
      Exercise(TFontFace::FromMemory(d));
    }
  }
}

TEST_F(HostileFonts, LyingCountsAndOffsetsInsideTables) {
  const auto head = Table(Good, "head"), hhea = Table(Good, "hhea"), maxp = Table(Good, "maxp");
  const auto cmap = Table(Good, "cmap"), loca = Table(Good, "loca"), kern = Table(Good, "kern");
  const auto gpos = Table(Good, "GPOS");
  std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> cases = {
      {"numTables huge", [](auto& d) { Put16(d.data() + 4, 0xFFFF); }},
      {"unitsPerEm 0", [&](auto& d) { Put16(d.data() + head.Off + 18, 0); }},
      {"loca format 7", [&](auto& d) { Put16(d.data() + head.Off + 50, 7); }},
      {"long loca on short loca", [&](auto& d) { Put16(d.data() + head.Off + 50, 1); }},
      {"numGlyphs 65535", [&](auto& d) { Put16(d.data() + maxp.Off + 4, 0xFFFF); }},
      {"numGlyphs 0", [&](auto& d) { Put16(d.data() + maxp.Off + 4, 0); }},
      {"hmtx count 65535", [&](auto& d) { Put16(d.data() + hhea.Off + 34, 0xFFFF); }},
      {"hmtx count 0", [&](auto& d) { Put16(d.data() + hhea.Off + 34, 0); }},
      {"cmap subtables 65535", [&](auto& d) { Put16(d.data() + cmap.Off + 2, 0xFFFF); }},
      {"cmap subtable offsets", [&](auto& d) {
         for (uint32_t i = 0; i < U16(d.data() + cmap.Off + 2); ++i) Put32(d.data() + cmap.Off + 8 + 8 * i, 0x7FFFFFF0);
       }},
      {"cmap segment count", [&](auto& d) {
         for (uint32_t i = 0; i < U16(d.data() + cmap.Off + 2); ++i) {
           uint8_t* st = d.data() + cmap.Off + U32(d.data() + cmap.Off + 8 + 8 * i);
           if (U16(st) == 4) Put16(st + 6, 0xFFFE);
         }
       }},
      {"cmap search fields", [&](auto& d) {
         for (uint32_t i = 0; i < U16(d.data() + cmap.Off + 2); ++i) {
           uint8_t* st = d.data() + cmap.Off + U32(d.data() + cmap.Off + 8 + 8 * i);
           if (U16(st) == 4) { Put16(st + 8, 0xFFFF); Put16(st + 10, 40); Put16(st + 12, 0xFFFF); }
         }
       }},
      {"cmap range offsets", [&](auto& d) {
         for (uint32_t i = 0; i < U16(d.data() + cmap.Off + 2); ++i) {
           uint8_t* st = d.data() + cmap.Off + U32(d.data() + cmap.Off + 8 + 8 * i);
           if (U16(st) != 4) continue;
           const uint32_t seg = U16(st + 6) / 2;
           for (uint32_t k = 0; k < seg; ++k) Put16(st + 16 + 6 * seg + 2 * k, 0xFFF0);
         }
       }},
      {"loca past glyf", [&](auto& d) {
         for (uint32_t k = 1; k < loca.Len / 2; k += 3) Put16(d.data() + loca.Off + 2 * k, 0xFFFF);
       }},
      {"loca decreasing", [&](auto& d) {
         for (uint32_t k = 0; k < loca.Len / 2; k += 2) Put16(d.data() + loca.Off + 2 * k, 0x7000);
       }},
      {"kern pairs 65535", [&](auto& d) { if (kern.Off) Put16(d.data() + kern.Off + 10, 0xFFFF); }},
      {"GPOS lookup offsets", [&](auto& d) {
         if (!gpos.Off) return;
         const uint32_t ll = gpos.Off + U16(d.data() + gpos.Off + 8);
         for (uint32_t i = 0; i < U16(d.data() + ll); ++i) Put16(d.data() + ll + 2 + 2 * i, 0xFFF0);
       }},
      {"GPOS coverage counts", [&](auto& d) {
         if (!gpos.Off) return;
         // Every 16-bit value 1 or 2 followed by a count: a crude but broad lie.
         for (uint32_t o = gpos.Off; o + 4 < gpos.Off + gpos.Len; o += 2)
           if (U16(d.data() + o) == 2 && (o & 6) == 0) Put16(d.data() + o + 2, 0x7FFF);
       }},
  };
  for (auto& [name, mutate] : cases) {
    auto d = Good;
    mutate(d);
    SCOPED_TRACE(name);
    Exercise(TFontFace::FromMemory(d));
  }
}

// A composite that names itself, or a cycle of two, renders nothing instead of recursing.
TEST_F(HostileFonts, CompositeCyclesAreEmpty) {
  auto face = TFontFace::FromMemory(Good);
  ASSERT_TRUE(face);
  const int g = face->GlyphIndex(0xC1), other = face->GlyphIndex(0xC9);
  const auto head = Table(Good, "head"), loca = Table(Good, "loca"), glyf = Table(Good, "glyf");
  ASSERT_EQ(U16(Good.data() + head.Off + 50), 0) << "test expects short loca";
  auto glyphAt = [&](int gi) { return glyf.Off + 2u * U16(Good.data() + loca.Off + 2 * gi); };
  for (int target : {g, other}) {
    auto d = Good;
    // Point the first component of Á at `target`, and the first of É back at Á.
    Put16(d.data() + glyphAt(g) + 10 + 2, uint32_t(target));
    Put16(d.data() + glyphAt(other) + 10 + 2, uint32_t(g));
    auto f = TFontFace::FromMemory(d);
    ASSERT_TRUE(f);
    TGlyphOutline o;
    f->Outline(g, o);
    EXPECT_TRUE(o.Empty) << target;
  }
}

// CFF outlines (an OpenType subset of Open Sans made with fontTools, kept with the fuzz corpus)
// and the same font wrapped in a collection.
TEST(FontFaces, CffOutlinesAndCollections) {
  RZ_REQUIRE_FONT(OpenSans());
  auto bytes = ReadFile(std::string(RZ_SOURCE_DIR) + "/fuzz/font/corpus/opensans-cff.bin");
  ASSERT_GT(bytes.size(), 100u);
  bytes.erase(bytes.begin());  // the fuzz target's control byte
  auto f = TFontFace::FromMemory(bytes);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->IsCff());
  TGlyphOutline o;
  f->Outline(f->GlyphIndex('A'), o);
  ASSERT_FALSE(o.Empty);
  TGlyphOutline tt;
  TFontFace::FromFile(test::OpenSans())->Outline(TFontFace::FromFile(test::OpenSans())->GlyphIndex('A'), tt);
  EXPECT_EQ(o.Y2, tt.Y2);  // the same glyph as the TrueType original
  EXPECT_EQ(o.X2, tt.X2);
  // A collection of two: the header, then the font with its table offsets moved.
  std::vector<uint8_t> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 20};
  const uint32_t shift = uint32_t(ttc.size());
  std::vector<uint8_t> font = bytes;
  for (uint32_t i = 0; i < U16(font.data() + 4); ++i) {
    uint8_t* rec = font.data() + 12 + 16 * i;
    Put32(rec + 8, U32(rec + 8) + shift);
  }
  ttc.insert(ttc.end(), font.begin(), font.end());
  for (int index : {0, 1}) {
    auto c = TFontFace::FromMemory(ttc, index);
    ASSERT_TRUE(c) << index;
    EXPECT_EQ(c->GlyphIndex('A'), f->GlyphIndex('A'));
  }
  EXPECT_FALSE(TFontFace::FromMemory(ttc, 2));
}

// Simple glyphs are read straight from the file; stb_truetype's reading is the reference. Real
// faces, the CFF subset (all through stb), and Open Sans with bit 0 of random glyph bytes flipped
// (contours starting off the curve, implied points, lying flags and counts) give the same steps
// and bounds; the steps flattened without a path, and simple glyphs flattened as they are read,
// give the path's figures point for point.
TEST_F(HostileFonts, DirectShapesAreStbsShapes) {
  std::vector<std::pair<std::string, std::shared_ptr<TFontFace>>> faces;
  for (const std::string& p : {OpenSans(), OpenSans("BoldItalic"), std::string("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")})
    if (Exists(p)) faces.push_back({p, TFontFace::FromFile(p)});
  auto cff = ReadFile(std::string(RZ_SOURCE_DIR) + "/fuzz/font/corpus/opensans-cff.bin");
  ASSERT_GT(cff.size(), 100u);
  cff.erase(cff.begin());
  faces.push_back({"CFF subset", TFontFace::FromMemory(cff)});
  const auto glyf = Table(Good, "glyf");
  unsigned seed = 5;
  for (int round = 0; round < 4; ++round) {
    auto d = Good;
    for (uint32_t o = glyf.Off; o < glyf.Off + glyf.Len; ++o) {
      seed = seed * 1664525u + 1013904223u;
      if ((seed >> 24) < 24) d[o] ^= 1;
    }
    faces.push_back({"flipped bits " + std::to_string(round), TFontFace::FromMemory(d)});
  }
  int compared = 0;
  TGlyphShape direct, ref;
  TGlyphOutline path;
  std::vector<raster::TPolyline> a, b;
  for (auto& [name, f] : faces) {
    ASSERT_TRUE(f) << name;
    for (int g = 0; g < f->NumGlyphs(); ++g) {
      f->Shape(g, direct);
      f->ShapeReference(g, ref);
      const std::string what = name + " glyph " + std::to_string(g);
      ASSERT_EQ(direct.Empty, ref.Empty) << what;
      ASSERT_EQ(direct.Steps.size(), ref.Steps.size()) << what;
      for (size_t i = 0; i < ref.Steps.size(); ++i) {
        const TGlyphStep &p = direct.Steps[i], &q = ref.Steps[i];
        ASSERT_TRUE(p.Kind == q.Kind && p.X == q.X && p.Y == q.Y && p.CX == q.CX && p.CY == q.CY &&
                    (p.Kind != TGlyphStep::Cubic || (p.CX1 == q.CX1 && p.CY1 == q.CY1)))
            << what << " step " << i;
      }
      if (direct.Empty) continue;
      ASSERT_TRUE(direct.X1 == ref.X1 && direct.Y1 == ref.Y1 && direct.X2 == ref.X2 && direct.Y2 == ref.Y2) << what;
      ++compared;
      const raster::TTransform t = g % 2 ? raster::TTransform{0.0071, -0.0071, 3.25, 11.5} : raster::TTransform{0.05, -0.043, 0.5, 90};
      TFontFace::PathOf(direct, path);
      raster::Flatten(path.Path, t, 0.1, a);
      FlattenShape(direct, t, 0.1, b);
      auto expectSame = [&](const std::vector<raster::TPolyline>& c, const char* how) {
        ASSERT_EQ(a.size(), c.size()) << what << how;
        for (size_t k = 0; k < a.size(); ++k) {
          ASSERT_EQ(a[k].Closed, c[k].Closed) << what << how;
          ASSERT_EQ(a[k].Points.size(), c[k].Points.size()) << what << how;
          for (size_t i = 0; i < a[k].Points.size(); ++i)
            ASSERT_TRUE(a[k].Points[i].X == c[k].Points[i].X && a[k].Points[i].Y == c[k].Points[i].Y) << what << how;
        }
      };
      expectSame(b, ", steps flattened");
      // Simple glyphs flattened as they are read: the same bounds and figures.
      TGlyphShape read;
      if (f->ReadForFlatten(g, read)) {
        ASSERT_TRUE(read.Steps.empty() && !read.Empty && read.X1 == ref.X1 && read.Y1 == ref.Y1 && read.X2 == ref.X2 &&
                    read.Y2 == ref.Y2) << what;
        f->FlattenRead(t, 0.1, b);
        expectSame(b, ", flattened as read");
        // Keeping spare figures: the same ones first, the rest left empty.
        std::vector<raster::TPolyline> spare(a.size() + 3, raster::TPolyline{{{1, 2}, {3, 4}, {5, 0}}, true});
        f->FlattenRead(t, 0.1, spare, true);
        ASSERT_EQ(spare.size(), a.size() + 3) << what;
        for (size_t k = a.size(); k < spare.size(); ++k) ASSERT_TRUE(spare[k].Points.empty() && !spare[k].Closed) << what;
        spare.resize(a.size());
        expectSame(spare, ", flattened as read over spare figures");
      }
    }
  }
  EXPECT_GT(compared, 3000);
}

// A glyph whose only contour is one off-curve point: stb would look at the point after it.
TEST_F(HostileFonts, LoneOffCurvePointIsEmpty) {
  auto face = TFontFace::FromMemory(Good);
  ASSERT_TRUE(face);
  const int g = face->GlyphIndex('I');
  const auto loca = Table(Good, "loca"), glyf = Table(Good, "glyf");
  auto d = Good;
  uint8_t* p = d.data() + glyf.Off + 2u * U16(d.data() + loca.Off + 2 * g);
  Put16(p, 1);       // one contour
  Put16(p + 10, 0);  // of one point
  const uint32_t ins = U16(p + 12);
  p[14 + ins] &= ~1u;  // off the curve
  auto f = TFontFace::FromMemory(d);
  ASSERT_TRUE(f);
  TGlyphOutline o;
  f->Outline(g, o);
  EXPECT_TRUE(o.Empty);
}

// A CFF glyph that calls a subroutine ten times, each of which calls the next ten times, ten
// deep: stb would run 10^10 calls. The glyph is refused; its neighbour still draws.
TEST(FontFaces, CffSubroutineAmplificationIsRefused) {
  auto f = TFontFace::FromMemory(ReadFile(std::string(RZ_SOURCE_DIR) + "/tests/fontcache/data/cff-subroutine-bomb.otf"));
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->IsCff());
  TGlyphOutline a, b;
  f->Outline(f->GlyphIndex('A'), a);
  f->Outline(f->GlyphIndex('B'), b);
  EXPECT_TRUE(a.Empty);
  EXPECT_FALSE(b.Empty);
}

TEST(FontFaces, GarbageAndMissingFilesGiveNoFace) {
  EXPECT_FALSE(TFontFace::FromMemory({}));
  EXPECT_FALSE(TFontFace::FromMemory(std::vector<uint8_t>(100, 0xFF)));
  std::vector<uint8_t> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(TFontFace::FromMemory(ttc, 3));
  EXPECT_FALSE(TFontFace::FromFile("no such file.ttf"));
}

TEST(FontFaces, AMissingFileStillGivesAFontObjectThatDrawsNothing) {
  TFont f("no such file.ttf", 16);
  TSurface s(64, 32);
  const auto r = f.Run(u"Text", 0, 0, 64, 32, 0, &s);
  for (auto p : s.Px) EXPECT_EQ(p, 0u);
  EXPECT_EQ(r.Right, 0);
  EXPECT_GT(f.Metrics().LineHeight, 0);
}

}  // namespace
}  // namespace rz::fontcache::test
