/*
 * Keeps a pixel area as sorted, banded rectangles and does set arithmetic on it. The set
 * operations first settle simple cases by emptiness, bounds or a single rectangle, and leave the
 * rest to Combine, which sweeps both lists from top to bottom and rebuilds this region's list.
 * Queries rely on the resulting order to stop early, and on the cached bounding box, which has to
 * be refreshed whenever the list changes. Combine works in one static scratch object shared by all
 * regions, so two combinations must not run at the same time.
 */
#include "controls/framework/QuickRegion.h"

#include <algorithm>

namespace rz {

namespace {

// Right and Bottom are exclusive, so a zero-sized or inverted rectangle covers no pixels.
bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Disjoint inputs give an inverted rectangle, which IsEmptyRect reports as empty.
TRect IntersectRects(const TRect& A, const TRect& B) {
  return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom)};
}

// The strict comparisons mean that rectangles sharing just an edge do not overlap.
bool RectsOverlap(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

struct TSpan {
  int32_t L, R;
  friend bool operator==(const TSpan&, const TSpan&) = default;
};

// Reads the spans of a banded list for the band [Y0, ..): Index walks forward through the list.
void BandSpans(const std::vector<TRect>& Rects, size_t& Index, int32_t Y0, std::vector<TSpan>& Out) {
  Out.clear();
  while (Index < Rects.size() && Rects[Index].Bottom <= Y0) ++Index;
  // In a gap between bands Out stays empty and Index waits at the next band, so Y0 must not
  // decrease from call to call.
  if (Index >= Rects.size() || Rects[Index].Top > Y0) return;
  int32_t top = Rects[Index].Top;
  for (size_t i = Index; i < Rects.size() && Rects[i].Top == top; ++i) Out.push_back(TSpan{Rects[i].Left, Rects[i].Right});
}

// The scratch of one combination; kept between calls so rebuilding a list reuses its memory.
struct TScratch {
  std::vector<int32_t> Ys, Xs;
  std::vector<TSpan> A, B, Out, Prev;
  std::vector<TRect> Rects;
};
TScratch& Scratch() {
  static TScratch s;
  return s;
}

}  // namespace

bool TQuickRegion::EqualsRect(const TRect& R) const {
  if (IsEmptyRect(R)) return FRects.empty();
  // The canonical form stores a rectangular area as exactly one rectangle, so comparing one entry
  // is enough.
  return FRects.size() == 1 && FRects[0] == R;
}

void TQuickRegion::Clear() {
  FRects.clear();
  FBounds = TRect{};
}

void TQuickRegion::SetRect(const TRect& R) {
  FRects.clear();
  if (!IsEmptyRect(R)) FRects.push_back(R);
  UpdateBounds();
}

// The list is cleared first, so Rects must not point into this region's own storage.
void TQuickRegion::SetRects(const TRect* Rects, size_t Count) {
  Clear();
  for (size_t i = 0; i < Count; ++i) Union(Rects[i]);
}

void TQuickRegion::UpdateBounds() {
  if (FRects.empty()) {
    FBounds = TRect{};
    return;
  }
  // Sorting by top puts the smallest Top first and the largest Bottom last; Left and Right need
  // the full scan.
  TRect b = FRects.front();
  b.Bottom = FRects.back().Bottom;
  for (const TRect& r : FRects) {
    b.Left = std::min(b.Left, r.Left);
    b.Right = std::max(b.Right, r.Right);
  }
  FBounds = b;
}

void TQuickRegion::Union(const TRect& R) {
  if (IsEmptyRect(R)) return;
  if (FRects.empty()) {
    SetRect(R);
    return;
  }
  if (ContainsRect(R)) return;
  TQuickRegion o(R);
  Combine(o, TOp::Union);
}

void TQuickRegion::Union(const TQuickRegion& Other) {
  if (Other.Empty()) return;
  if (Empty()) {
    *this = Other;
    return;
  }
  Combine(Other, TOp::Union);
}

void TQuickRegion::Subtract(const TRect& R) {
  if (FRects.empty() || IsEmptyRect(R) || !RectsOverlap(FBounds, R)) return;
  TQuickRegion o(R);
  Combine(o, TOp::Subtract);
}

void TQuickRegion::Subtract(const TQuickRegion& Other) {
  if (FRects.empty() || Other.Empty() || !RectsOverlap(FBounds, Other.FBounds)) return;
  Combine(Other, TOp::Subtract);
}

void TQuickRegion::Intersect(const TRect& R) {
  if (FRects.empty()) return;
  if (IsEmptyRect(R) || !RectsOverlap(FBounds, R)) {
    Clear();
    return;
  }
  if (FRects.size() == 1) {
    SetRect(IntersectRects(FRects[0], R));
    return;
  }
  // R covers the whole bounding box, so nothing would be cut off.
  if (R.Left <= FBounds.Left && R.Top <= FBounds.Top && R.Right >= FBounds.Right && R.Bottom >= FBounds.Bottom) return;
  TQuickRegion o(R);
  Combine(o, TOp::Intersect);
}

void TQuickRegion::Intersect(const TQuickRegion& Other) {
  if (FRects.empty()) return;
  if (Other.Empty() || !RectsOverlap(FBounds, Other.FBounds)) {
    Clear();
    return;
  }
  if (Other.IsRect()) {
    Intersect(Other.FRects[0]);
    return;
  }
  Combine(Other, TOp::Intersect);
}

void TQuickRegion::Offset(int32_t DX, int32_t DY) {
  if (DX == 0 && DY == 0) return;
  // Shifting every rectangle equally keeps the order and banding, so no rebuild is needed.
  for (TRect& r : FRects) r = TRect{r.Left + DX, r.Top + DY, r.Right + DX, r.Bottom + DY};
  if (!FRects.empty()) FBounds = TRect{FBounds.Left + DX, FBounds.Top + DY, FBounds.Right + DX, FBounds.Bottom + DY};
}

bool TQuickRegion::Contains(int32_t X, int32_t Y) const {
  if (X < FBounds.Left || X >= FBounds.Right || Y < FBounds.Top || Y >= FBounds.Bottom) return false;
  for (const TRect& r : FRects) {
    // Later rectangles start at least as low, so none of them can hold Y.
    if (r.Top > Y) break;
    if (Y < r.Bottom && X >= r.Left && X < r.Right) return true;
  }
  return false;
}

bool TQuickRegion::Touches(const TRect& R) const {
  if (FRects.empty() || IsEmptyRect(R) || !RectsOverlap(FBounds, R)) return false;
  for (const TRect& r : FRects) {
    if (r.Top >= R.Bottom) break;
    if (RectsOverlap(r, R)) return true;
  }
  return false;
}

// Subtracts the region from a copy of R and checks that nothing remains. This also works when
// several rectangles cover R together: {0,0,10,5} and {0,5,20,10} contain {0,0,10,10}, though
// neither does alone.
bool TQuickRegion::ContainsRect(const TRect& R) const {
  if (IsEmptyRect(R)) return true;
  TQuickRegion probe(R);
  probe.Subtract(*this);
  return probe.Empty();
}

// One sweep over the bands of both lists: each band's spans are combined, and a band equal to
// the one just above it (and touching it) extends that one, which keeps the form canonical.
void TQuickRegion::Combine(const TQuickRegion& Other, TOp Op) {
  TScratch& s = Scratch();
  s.Ys.clear();
  for (const TRect& r : FRects) s.Ys.push_back(r.Top), s.Ys.push_back(r.Bottom);
  for (const TRect& r : Other.FRects) s.Ys.push_back(r.Top), s.Ys.push_back(r.Bottom);
  std::sort(s.Ys.begin(), s.Ys.end());
  s.Ys.erase(std::unique(s.Ys.begin(), s.Ys.end()), s.Ys.end());
  s.Rects.clear();
  s.Prev.clear();
  size_t ia = 0, ib = 0, prevStart = 0;
  int32_t prevBottom = 0;
  bool havePrev = false;
  // Between two neighbouring Ys neither list changes its spans. Uniting {0,0,10,10} with
  // {5,5,15,15} gives bands 0-5, 5-10 and 10-15 with spans 0-10, 0-15 and 5-15.
  for (size_t k = 0; k + 1 < s.Ys.size(); ++k) {
    int32_t y0 = s.Ys[k], y1 = s.Ys[k + 1];
    BandSpans(FRects, ia, y0, s.A);
    BandSpans(Other.FRects, ib, y0, s.B);
    s.Out.clear();
    // Every edge of both span lists, then each piece between two edges is in or out.
    s.Xs.clear();
    for (const TSpan& sp : s.A) s.Xs.push_back(sp.L), s.Xs.push_back(sp.R);
    for (const TSpan& sp : s.B) s.Xs.push_back(sp.L), s.Xs.push_back(sp.R);
    std::sort(s.Xs.begin(), s.Xs.end());
    s.Xs.erase(std::unique(s.Xs.begin(), s.Xs.end()), s.Xs.end());
    size_t pa = 0, pb = 0;
    for (size_t j = 0; j + 1 < s.Xs.size(); ++j) {
      int32_t x0 = s.Xs[j], x1 = s.Xs[j + 1];
      while (pa < s.A.size() && s.A[pa].R <= x0) ++pa;
      while (pb < s.B.size() && s.B[pb].R <= x0) ++pb;
      bool inA = pa < s.A.size() && s.A[pa].L <= x0;
      bool inB = pb < s.B.size() && s.B[pb].L <= x0;
      bool in = Op == TOp::Union ? (inA || inB) : Op == TOp::Intersect ? (inA && inB) : (inA && !inB);
      if (!in) continue;
      // Joins pieces that meet, so band 5-10 of that example becomes one span 0-15 instead of
      // three.
      if (!s.Out.empty() && s.Out.back().R == x0) s.Out.back().R = x1;
      else s.Out.push_back(TSpan{x0, x1});
    }
    if (s.Out.empty()) {
      // An empty band breaks the vertical run, so the next band must start new rectangles.
      havePrev = false;
      continue;
    }
    if (havePrev && prevBottom == y0 && s.Out == s.Prev) {
      // From prevStart on lie the rectangles of the last band; stretching them turns {0,0,10,5}
      // plus {0,5,10,10} into {0,0,10,10}.
      for (size_t i = prevStart; i < s.Rects.size(); ++i) s.Rects[i].Bottom = y1;
    } else {
      prevStart = s.Rects.size();
      for (const TSpan& sp : s.Out) s.Rects.push_back(TRect{sp.L, y0, sp.R, y1});
      std::swap(s.Prev, s.Out);
      havePrev = true;
    }
    prevBottom = y1;
  }
  // FRects is replaced after the sweep has finished reading, so Other may be this same region.
  FRects.assign(s.Rects.begin(), s.Rects.end());
  UpdateBounds();
}

}  // namespace rz
