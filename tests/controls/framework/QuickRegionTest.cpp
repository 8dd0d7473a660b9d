// The portable region against a pixel set of the same shapes.
#include <gtest/gtest.h>

#include <bitset>
#include <random>

#include "controls/framework/QuickRegion.h"

using namespace rz;

namespace {

// Random rectangles go into a TQuickRegion and into a bitset of 32 by 32 pixels side by side,
// where union, subtraction and intersection are plain bit operations. After each round both must
// hold the same pixels, the region's rectangles must be in canonical form, and its box and hit
// tests must agree with the bits. A table of fixed cases then checks exact rectangle lists and
// coordinates far outside the pixel grid. Regions turned into pixels must stay within 0 to N, as
// that conversion doesn't clip.
constexpr int N = 32;
using TPixels = std::bitset<N * N>;

// Pixel (x, y) is bit y * 32 + x, so (3, 2) is bit 67; Right and Bottom are exclusive. An x beyond
// the grid would land in the next row, and a bit beyond the end makes set throw.
TPixels PixelsOf(const TQuickRegion& R) {
  TPixels p;
  for (const TRect& r : R.Rects())
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) p.set(size_t(y * N + x));
  return p;
}

// This one does clip to the grid. An empty rectangle gives no pixels because the loops don't run,
// which the shrunken boxes below rely on when a box is one pixel wide.
TPixels PixelsOf(const TRect& r) {
  TPixels p;
  for (int y = std::max(0, r.Top); y < std::min(N, r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(N, r.Right); ++x) p.set(size_t(y * N + x));
  return p;
}

// Canonical form: sorted bands, spans apart, touching bands different; no empty rectangles.
void ExpectCanonical(const TQuickRegion& R) {
  // An ASSERT that fails in here ends only this function, not the test that called it.
  const auto& v = R.Rects();
  for (size_t i = 0; i < v.size(); ++i) {
    ASSERT_LT(v[i].Left, v[i].Right);
    ASSERT_LT(v[i].Top, v[i].Bottom);
    if (i == 0) continue;
    const TRect& a = v[i - 1];
    const TRect& b = v[i];
    if (a.Top == b.Top) {
      ASSERT_EQ(a.Bottom, b.Bottom);
      ASSERT_LT(a.Right, b.Left) << "spans of one band touch or overlap";
    } else {
      // Bands may touch or leave a gap; whether touching ones should have been merged is checked
      // in the second pass.
      ASSERT_GE(b.Top, a.Bottom) << "bands overlap";
    }
  }
  // Two touching bands never carry the same spans.
  size_t i = 0;
  std::vector<std::pair<int32_t, int32_t>> prev;
  int32_t prevBottom = INT32_MIN;
  while (i < v.size()) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    size_t j = i;
    // Collects the spans of one band; j ends at the first rectangle of the next band.
    for (; j < v.size() && v[j].Top == v[i].Top; ++j) spans.emplace_back(v[j].Left, v[j].Right);
    ASSERT_FALSE(prevBottom == v[i].Top && spans == prev) << "bands not merged";
    prev = spans;
    prevBottom = v[i].Bottom;
    i = j;
  }
}

TRect RandomRect(std::mt19937& g) {
  // Both ends are included, so edges can reach N, and two equal draws give an empty rectangle.
  std::uniform_int_distribution<int> d(0, N);
  int x0 = d(g), x1 = d(g), y0 = d(g), y1 = d(g);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return TRect{x0, y0, x1, y1};
}

TEST(QuickRegion, OperationsMatchPixelSets) {
  std::mt19937 g(1234);
  for (int round = 0; round < 3000; ++round) {
    TQuickRegion a, b;
    TPixels pa, pb;
    // Zero to four rectangles each, so empty regions take part in the operations too.
    int na = int(g() % 5), nb = int(g() % 5);
    for (int i = 0; i < na; ++i) {
      TRect r = RandomRect(g);
      a.Union(r);
      pa |= PixelsOf(r);
    }
    for (int i = 0; i < nb; ++i) {
      TRect r = RandomRect(g);
      if (g() % 3 == 0) {
        b.Subtract(r);
        pb &= ~PixelsOf(r);
      } else {
        b.Union(r);
        pb |= PixelsOf(r);
      }
    }
    ASSERT_EQ(PixelsOf(a), pa);
    ASSERT_EQ(PixelsOf(b), pb);
    TQuickRegion u = a, s = a, x = a;
    u.Union(b);
    s.Subtract(b);
    x.Intersect(b);
    ASSERT_EQ(PixelsOf(u), pa | pb) << round;
    ASSERT_EQ(PixelsOf(s), pa & ~pb) << round;
    ASSERT_EQ(PixelsOf(x), pa & pb) << round;
    ExpectCanonical(u);
    ExpectCanonical(s);
    ExpectCanonical(x);
    // Equal pixels, equal regions, whatever order made them.
    TQuickRegion u2 = b;
    u2.Union(a);
    ASSERT_TRUE(u == u2) << round;
    // Checks the other direction as well: regions with different pixels must not compare equal.
    ASSERT_EQ(u == x, (pa | pb) == (pa & pb));
    // The bounding box is exact.
    if (!x.Empty()) {
      TRect bb = x.Bounds();
      TPixels inBox = PixelsOf(bb);
      ASSERT_EQ((x.Empty() ? TPixels{} : PixelsOf(x)) & ~inBox, TPixels{});
      // Each side in turn is moved inwards by one pixel; if no pixel is lost, the box was too
      // large on that side.
      for (int e = 0; e < 4; ++e) {
        TRect shrunk = bb;
        (e == 0 ? shrunk.Left : e == 1 ? shrunk.Top : e == 2 ? shrunk.Right : shrunk.Bottom) += (e < 2 ? 1 : -1);
        ASSERT_NE(PixelsOf(x) & ~PixelsOf(shrunk), TPixels{}) << "box not tight";
      }
    }
    TRect probe = RandomRect(g);
    ASSERT_EQ(s.Touches(probe), (PixelsOf(s) & PixelsOf(probe)).any());
    // An empty probe has no pixel outside the region, so it counts as contained, even in an empty
    // region, though it touches nothing.
    ASSERT_EQ(s.ContainsRect(probe), (PixelsOf(probe) & ~PixelsOf(s)).none());
  }
}

TEST(QuickRegion, EdgeCases) {
  // In the case with huge coordinates the width is 4294967294, which doesn't fit in 32 signed
  // bits, so code that computes widths would overflow there.
  struct Case {
    const char* what;
    TRect a, b;
    int op;  // 0 union, 1 subtract, 2 intersect
    std::vector<TRect> expect;
  } cases[] = {
      {"empty rect adds nothing", {0, 0, 10, 10}, {5, 5, 5, 9}, 0, {{0, 0, 10, 10}}},
      {"side by side merge", {0, 0, 5, 10}, {5, 0, 10, 10}, 0, {{0, 0, 10, 10}}},
      {"stacked merge", {0, 0, 10, 5}, {0, 5, 10, 10}, 0, {{0, 0, 10, 10}}},
      {"hole", {0, 0, 9, 9}, {3, 3, 6, 6}, 1, {{0, 0, 9, 3}, {0, 3, 3, 6}, {6, 3, 9, 6}, {0, 6, 9, 9}}},
      {"disjoint intersect", {0, 0, 5, 5}, {5, 5, 9, 9}, 2, {}},
      {"huge coordinates", {-2147483647, -2147483647, 2147483647, 2147483647}, {10, 10, 20, 20}, 2, {{10, 10, 20, 20}}},
  };
  for (const Case& c : cases) {
    TQuickRegion r(c.a);
    if (c.op == 0) r.Union(c.b);
    else if (c.op == 1) r.Subtract(c.b);
    else r.Intersect(c.b);
    // Compares the lists exactly, order included: the hole gives the band above, the left and
    // right pieces beside it, then the band below.
    EXPECT_EQ(r.Rects(), c.expect) << c.what;
  }
  TQuickRegion r(TRect{0, 0, 10, 10});
  r.Offset(5, -3);
  EXPECT_TRUE(r.EqualsRect(TRect{5, -3, 15, 7}));
  EXPECT_EQ(r.Bounds(), (TRect{5, -3, 15, 7}));
  EXPECT_TRUE(TQuickRegion().EqualsRect(TRect{}));
  EXPECT_FALSE(TQuickRegion().Touches(TRect{0, 0, 1, 1}));
}

}  // namespace
