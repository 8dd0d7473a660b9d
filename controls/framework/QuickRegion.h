// A region as a list of rectangles: the visible parts, paint clips and invalid areas of the
// paint lists. Portable; the window side converts to and from the platform's regions only where
// a window needs one (update regions, device-context clips).
//
// The rectangles are kept in canonical banded form: sorted by top, then left; the rectangles of
// one band share top and bottom and neither touch nor overlap; two bands that touch vertically
// never have the same spans. So two regions cover the same pixels exactly when their lists are
// equal, and the bounding box is exact. A plain value type; not guarded.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

namespace rz {

class TQuickRegion {
 public:
  TQuickRegion() = default;
  explicit TQuickRegion(const TRect& R) { SetRect(R); }

  bool Empty() const { return FRects.empty(); }
  // A single rectangle (or empty).
  bool IsRect() const { return FRects.size() <= 1; }
  bool EqualsRect(const TRect& R) const;
  const TRect& Bounds() const { return FBounds; }
  const std::vector<TRect>& Rects() const { return FRects; }
  int32_t Count() const { return static_cast<int32_t>(FRects.size()); }

  void Clear();
  void SetRect(const TRect& R);
  // Any set of rectangles, overlapping or not.
  void SetRects(const TRect* Rects, size_t Count);

  void Union(const TQuickRegion& Other);
  void Union(const TRect& R);
  void Subtract(const TQuickRegion& Other);
  void Subtract(const TRect& R);
  void Intersect(const TQuickRegion& Other);
  void Intersect(const TRect& R);
  void Offset(int32_t DX, int32_t DY);

  bool Contains(int32_t X, int32_t Y) const;
  // Shares at least one pixel with R.
  bool Touches(const TRect& R) const;
  // Every pixel of R is in the region.
  bool ContainsRect(const TRect& R) const;

  friend bool operator==(const TQuickRegion& A, const TQuickRegion& B) { return A.FRects == B.FRects; }

 private:
  enum class TOp { Union, Subtract, Intersect };
  void Combine(const TQuickRegion& Other, TOp Op);
  void UpdateBounds();
  std::vector<TRect> FRects;
  TRect FBounds{};
};

}  // namespace rz
