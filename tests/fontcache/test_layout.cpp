// Layout on Open Sans through the library's text request: breaking, alignment, fill width,
// ellipses, tabs, spacing, formatting codes, vertical placement, and drawing that falls
// exactly where the positions array says.
#include <cmath>

#include "FontTestUtil.h"
#include "libs/fontcache/GlyphCache.h"

namespace rz::fontcache::test {
namespace {

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    RZ_REQUIRE_FONT(OpenSans());
    F = std::make_unique<TFont>(OpenSans(), 16.0f, QFF_Default, QFH_Default);
    Pitch = std::round(F->Metrics().LineHeight);
  }
  double Width(const std::u16string& t, uint32_t opt = kSubPixel) const { return F->Run(t, 0, 0, 1e7, 1e7, opt).Right; }
  std::unique_ptr<TFont> F;
  double Pitch = 0;
};

// Lines as the characters' tops say.
std::vector<std::u16string> Lines(const std::u16string& t, const TFont::TResult& r) {
  std::vector<std::u16string> out;
  float top = -1e9f;
  for (size_t i = 0; i < t.size(); ++i) {
    if (r.T(i) != top) { out.emplace_back(); top = r.T(i); }
    out.back() += t[i];
  }
  return out;
}

TEST_F(Layout, WordBreakKeepsWordsWholeAndHangsTheSpaces) {
  const std::u16string t = u"alpha beta gamma";
  const double w = Width(u"alpha beta") + 2;
  const auto r = F->Run(t, 10, 20, 10 + w, 1000, kSubPixel | kWordBreak);
  EXPECT_EQ(Lines(t, r), (std::vector<std::u16string>{u"alpha beta ", u"gamma"}));
  EXPECT_EQ(r.T(0), 20);
  EXPECT_EQ(r.T(11), 20 + Pitch);
  EXPECT_EQ(r.L(11), 10);                   // the next line starts at the left edge
  EXPECT_EQ(r.L(10), r.R(10));              // the hanging space has no width
  EXPECT_LE(r.Right, 10 + w + 1e-3);
  EXPECT_EQ(r.Bottom, 20 + 2 * Pitch);
  EXPECT_EQ(r.Pos[t.size() * 3 + 2], 20 + 2 * Pitch);  // the extra entry holds the bottom
  // In full editing the space keeps its width, so the caret can stand after it.
  const auto e = F->Run(t, 10, 20, 10 + w, 1000, kSubPixel | kWordBreak | kEditing);
  EXPECT_GT(e.R(10), e.L(10));
  EXPECT_EQ(e.L(11), 10);
}

TEST_F(Layout, SurrogatePairsAreOneCharacter) {
  const std::u16string t = u"a😀b";
  const auto r = F->Run(t, 0, 0, 1e6, 100, kSubPixel);
  EXPECT_GT(r.R(1), r.L(1));  // the pair's box sits on its first unit
  EXPECT_EQ(r.L(2), r.R(1));  // the second unit has no width
  EXPECT_EQ(r.R(2), r.R(1));
  EXPECT_EQ(r.L(3), r.R(1));
}

TEST_F(Layout, CharacterBreakAndOverlongWordsBreakInsideWords) {
  const std::u16string t = u"abcdefghijklmnop";
  const double w = Width(u"abcde") + 0.5;
  for (uint32_t mode : {kCharBreak, kWordBreak}) {
    const auto r = F->Run(t, 0, 0, w, 1000, kSubPixel | mode);
    const auto lines = Lines(t, r);
    ASSERT_GE(lines.size(), 3u) << mode;
    EXPECT_EQ(lines[0], u"abcde") << mode;
    for (size_t i = 0; i < t.size(); ++i) EXPECT_LE(r.R(i), w + 1e-3) << mode << " char " << i;
  }
}

TEST_F(Layout, WithoutWrappingOnlyLineBreaksEndLines) {
  const std::u16string t = u"one two\r\nthree\nfour\u2028five";
  const auto r = F->Run(t, 0, 0, 20, 1000, kSubPixel);
  EXPECT_EQ(Lines(t, r), (std::vector<std::u16string>{u"one two\r\n", u"three\n", u"four\u2028", u"five"}));
  // Single line: breaks are ignored and take no room.
  const auto s = F->Run(t, 0, 0, 1000, 100, kSubPixel | kVertCenter);
  EXPECT_EQ(Lines(t, s).size(), 1u);
  EXPECT_EQ(s.L(7), s.R(8));
}

TEST_F(Layout, AlignmentPlacesEveryLine) {
  const std::u16string t = u"short\nmuch longer line";
  const double l = 5, r = 305;
  const auto right = F->Run(t, l, 0, r, 1000, kSubPixel | kAlignRight);
  const auto centre = F->Run(t, l, 0, r, 1000, kSubPixel | kAlignCenter);
  for (auto [a, b] : {std::pair<size_t, size_t>{0, 4}, {6, t.size() - 1}}) {
    EXPECT_NEAR(right.R(b), r, 1e-3);
    EXPECT_NEAR(centre.L(a) - l, r - centre.R(b), 1e-3);
  }
  // Whole pixels without the sub-pixel option.
  const auto whole = F->Run(t, l, 0, r, 1000, kAlignCenter);
  for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(whole.L(i), std::floor(whole.L(i))) << i;
}

TEST_F(Layout, FillWidthStretchesLinesUpToTheLimit) {
  const std::u16string t = u"aa bb cc dd ee ff gg hh ii jj kk";
  const double w = Width(u"aa bb cc dd ee") + 6;
  const auto justified = F->Run(t, 0, 0, w, 1000, kSubPixel | kWordBreak | kFillWidth | kFillKeepLast);
  const auto lines = Lines(t, justified);
  ASSERT_GE(lines.size(), 2u);
  const size_t lastOfFirst = lines[0].size() - 2;  // before the hanging space
  EXPECT_NEAR(justified.R(lastOfFirst), w, 1e-3);
  // The paragraph's last line keeps its natural spacing with 0x4000.
  const auto natural = F->Run(lines.back(), 0, 0, w, 1000, kSubPixel);
  const size_t last = t.size() - 1;
  EXPECT_NEAR(justified.R(last) - justified.L(t.size() - lines.back().size()), natural.Right, 1e-3);
  // Without 0x4000 it is stretched too, but never by more than MaxXSpacing per gap.
  const auto all = F->Run(u"ab", 0, 0, 500, 100, kSubPixel | kFillWidth, nullptr, 0, 1, 3);
  EXPECT_NEAR(all.L(1) - all.R(0) + (all.R(0) - all.L(0)) - Width(u"a"), 3, 1e-3);
}

TEST_F(Layout, EllipsisCutsTheEndAndHidesTheRest) {
  const std::u16string t = u"A caption that is far too long";
  const double w = 90;
  TSurface s(200, 40);
  const auto r = F->Run(t, 0, 0, w, 40, kSubPixel | kVertCenter | kEllipsis, &s);
  EXPECT_LE(r.Right, w + 1e-3);
  EXPECT_GT(r.Right, w - Width(u"\u2026") - Width(u"W"));
  for (int y = 0; y < s.H; ++y)
    for (int x = int(std::ceil(w)) + 1; x < s.W; ++x) EXPECT_EQ(s.Alpha(x, y), 0) << x << "," << y;
  const size_t n = t.size();
  EXPECT_EQ(r.L(n - 1), r.R(n - 1));  // hidden characters have no width
  // The text that fits needs no ellipsis.
  const auto fits = F->Run(u"Short", 0, 0, w, 40, kSubPixel | kVertCenter | kEllipsis);
  EXPECT_NEAR(fits.Right, Width(u"Short"), 1e-3);
}

TEST_F(Layout, MiddleEllipsisKeepsBothEnds) {
  const std::u16string t = u"C:\\Projects\\Songs\\Drafts\\final-mix.wav";
  const double w = 140;
  const auto r = F->Run(t, 0, 0, w, 40, kSubPixel | kVertCenter | kMidEllipsis | kEllipsis);
  const size_t n = t.size();
  EXPECT_LE(r.Right, w + 1e-3);
  EXPECT_GT(r.R(0), r.L(0));          // head shown
  EXPECT_GT(r.R(n - 1), r.L(n - 1));  // tail shown
  EXPECT_NEAR(r.R(n - 1), r.Right, 1e-3);
  int hidden = 0;
  for (size_t i = 0; i < n; ++i) hidden += r.L(i) == r.R(i);
  EXPECT_GT(hidden, 5);
}

TEST_F(Layout, TabsStopAtMultiplesOfEightSpaces) {
  const auto space = F->Run(u" ", 0, 0, 1e6, 100, kSubPixel);
  const double step = 8 * (space.R(0) - space.L(0));
  ASSERT_GT(step, 8);
  const auto r = F->Run(u"a\tb\tccccccccccccccc\td", 7, 0, 1e6, 100, kSubPixel);
  EXPECT_NEAR(r.L(2) - 7, step, 1e-3);
  EXPECT_NEAR(r.L(4) - 7, 2 * step, 1e-3);
  const double after = r.L(20) - 7;
  EXPECT_NEAR(after / step, std::round(after / step), 1e-6);
}

TEST_F(Layout, SpacingOptions) {
  const double plain = Width(u"abc");
  const auto spaced = F->Run(u"abc", 0, 0, 1e6, 1e6, kSubPixel, nullptr, 1.5);
  EXPECT_NEAR(spaced.Right, plain + 3 * 1.5, 1e-3);
  const auto twice = F->Run(u"a\nb", 0, 0, 1e6, 1e6, kSubPixel, nullptr, 0, 2);
  EXPECT_EQ(twice.T(2), std::round(F->Metrics().LineHeight * 2));
}

TEST_F(Layout, FormattingCodesTakeNoRoomAndScaleOrFade) {
  // U+E5A0 draws the decimal part at 62.5 %.
  const std::u16string price = u"12\uE5A050";
  const auto r = F->Run(price, 0, 0, 1e6, 1e6, kSubPixel);
  EXPECT_EQ(r.L(2), r.R(2));
  EXPECT_NEAR(r.R(3) - r.L(3), (Width(u"5")) * 0.625, 1e-3);
  // U+E480 halves the opacity of what follows, U+E400 restores it.
  TSurface a(60, 30), b(60, 30);
  F->Run(u"\uE480I", 2, 2, 60, 30, kSubPixel, &a);
  F->Run(u"I", 2, 2, 60, 30, kSubPixel, &b);
  int maxA = 0, maxB = 0;
  for (size_t i = 0; i < a.Px.size(); ++i) { maxA = std::max<int>(maxA, a.Px[i] >> 24); maxB = std::max<int>(maxB, b.Px[i] >> 24); }
  EXPECT_NEAR(maxA, maxB / 2, 2);
}

TEST_F(Layout, VerticalPlacementOfTheSingleLine) {
  const TQFMetrics m = F->Metrics();
  const double h = 100;
  struct { uint32_t V; double Top; } rows[] = {
      {kVertBottom, h - Pitch},
      {kVertCenter, std::floor((h - Pitch) / 2 + 0.5)},
      {kVertCapCenter, std::floor((h + m.CapHeight) / 2 - m.Baseline + 0.5)},
      {kVertBaseline, 0.0 - m.Baseline},
  };
  for (auto row : rows) EXPECT_EQ(F->Run(u"Hx", 0, 0, 200, h, kSubPixel | row.V).T(0), row.Top) << row.V;
  // Glyph box centring puts the ink of "-" in the middle.
  const auto ink = F->Run(u"-", 0, 0, 200, h, kSubPixel | kVertInkCenter | kInkBounds);
  EXPECT_NEAR((ink.Top + ink.Bottom) / 2, h / 2, 0.6);
}

TEST_F(Layout, EmptyTextIsOneEmptyLine) {
  const auto r = F->Run(u"", 3, 4, 100, 100, kSubPixel);
  EXPECT_EQ(r.Left, 3);
  EXPECT_EQ(r.Right, 3);
  EXPECT_EQ(r.Bottom - r.Top, Pitch);
  EXPECT_EQ(r.Pos[2], 4 + Pitch);
}

// The memo puts caret and selection by the positions: each glyph drawn alone at its position
// gives the same pixels as the whole text.
TEST_F(Layout, DrawingFallsExactlyOnThePositions) {
  const std::u16string t = u"Wavenest notes: tempo 128, key of A minor.\nAV To Ty ffi\tend";
  for (uint32_t opt : {kSubPixel | kWordBreak, uint32_t(kWordBreak), kSubPixel | kWordBreak | kFillWidth | kAlignCenter}) {
    TSurface whole(260, 120), pieces(260, 120);
    const double l = 3.25, top = 2;
    const auto r = F->Run(t, l, top, l + 240, 120, opt, &whole);
    for (size_t i = 0; i < t.size(); ++i) {
      if (r.R(i) <= r.L(i) || t[i] == ' ' || t[i] == '\t') continue;
      F->Run(std::u16string(1, t[i]), r.L(i), r.T(i), 1e6, 1e6, opt & kSubPixel, &pieces);
    }
    EXPECT_EQ(whole.Px, pieces.Px) << std::hex << opt;
  }
}

// A font object keeps its last layout for repaints: the same request draws the same, and any
// change of text (even of the same length) or box is laid out afresh.
TEST_F(Layout, RepeatedRequestsReuseTheLayoutOnlyWhileNothingChanged) {
  const std::u16string a = u"tempo 128 and the bass line", b = u"bass line 128 and the tempo";
  ASSERT_EQ(a.size(), b.size());
  const uint32_t opt = kSubPixel | kWordBreak;
  auto pixels = [&](TFont& f, const std::u16string& t, double right) {
    TSurface s(160, 80, 0xFF204060);
    auto r = f.Run(t, 1.5, 0, right, 80, opt, &s);
    return std::make_pair(s.Px, r.Pos);
  };
  const auto first = pixels(*F, a, 150);
  EXPECT_EQ(pixels(*F, a, 150), first) << "a repaint";
  struct Row {
    const std::u16string* Text;
    double Right;
  } rows[] = {{&b, 150}, {&a, 70}, {&a, 150}, {&b, 70}};
  for (const Row& r : rows) {
    TFont fresh(OpenSans(), 16.0f, QFF_Default, QFH_Default);
    EXPECT_EQ(pixels(*F, *r.Text, r.Right), pixels(fresh, *r.Text, r.Right)) << r.Right;
  }
}

// Glyphs cut by the target's right edge: the columns left of the edge are those of a wider
// target, whichever way the last pixels of a glyph row are blended.
TEST_F(Layout, GlyphsCutByTheRightEdgeMatchAWiderTarget) {
  const std::u16string t = u"Wavenest ilj mW";
  auto background = [](int w, int h) {
    TSurface s(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.At(x, y) = 0xFF000000u | (uint32_t(x * 2654435761u + y * 40503u) & 0xFFFFFF);
    return s;
  };
  for (uint32_t color : {0xFFFFFFFFu, 0x80402010u}) {
    TSurface wide = background(200, 30);
    F->Run(t, 0.25, 0, 1e6, 30, kSubPixel, &wide, 0, 1, 8, color, 200);
    for (int w = 1; w <= 140; ++w) {
      TSurface cut = background(w, 30);
      F->Run(t, 0.25, 0, 1e6, 30, kSubPixel, &cut, 0, 1, 8, color, 200);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(cut.At(x, y), wide.At(x, y)) << "width " << w << " at " << x << "," << y;
    }
  }
}

// The glyph cache stays within its byte budget however many sizes are drawn, and the stats
// export reports it.
TEST_F(Layout, GlyphCacheIsBounded) {
  SetGlyphCacheLimit(64 * 1024);
  TSurface s(200, 60);
  for (float h = 10; h < 60; h += 0.5f) {
    TFont f(OpenSans(), h);
    f.Run(u"The quick brown fox jumps over the lazy dog", 0, 0, 200, 60, kSubPixel, &s);
  }
  TQFStats st{};
  st.Size = sizeof st;
  ASSERT_EQ(StaticFontCacheEntries().GetStats(&st), 1);
  EXPECT_LE(st.GlyphBytes, 64u * 1024 + 8192);  // at most one image over the budget
  EXPECT_GT(st.Misses, 1000u);
  SetGlyphCacheLimit(16u << 20);
  StaticFontCacheEntries().CleanUp();
  ASSERT_EQ(StaticFontCacheEntries().GetStats(&st), 1);
  EXPECT_EQ(st.Glyphs, 0u);
}

TEST_F(Layout, MeasuringOnlyLeavesTheTargetAlone) {
  TSurface s(40, 20, 0x12345678);
  TQFTextRequest q{};
  std::u16string t = u"abc";
  q.Target = reinterpret_cast<uint8_t*>(s.Px.data());
  q.Stride = 160; q.Width = 40; q.Height = 20;
  q.Right = 40; q.Bottom = 20;
  q.Text = t.c_str();
  q.Color = 0xFFFFFFFF; q.Alpha = 256;
  q.Options = kMeasureOnly;
  q.YSpacing = 1;
  EXPECT_EQ(F->Get()->TextRequest(&q), 1);
  for (auto p : s.Px) EXPECT_EQ(p, 0x12345678u);
  EXPECT_NEAR(q.Right, std::round(Width(u"abc", 0)), 1e-9);
}

}  // namespace
}  // namespace rz::fontcache::test
