// Trees of model controls for the paint-list builder, two painters over a small pixel grid and
// the checks of a built list: no item of a hidden control, no item's region under the visible
// opaque part of an item above it (unless a translucent window between them lets it through),
// and the list painted back to front giving the pixels of a plain painter's algorithm.
// Shared by the native tests and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/framework/QuickLists.h"

namespace rzt {

struct TModelNode {
  TModelNode* parent = nullptr;
  std::vector<std::unique_ptr<TModelNode>> kids;  // bottom-most first
  rz::TRect bounds{};    // left, top, right, bottom in the parent
  rz::TRect outside{};   // own coordinates
  rz::TRect opaque{};    // own coordinates: painted fully opaque (at PaintAlpha 256)
  bool visible = true;
  bool windowed = false;
  bool hasWindow = true;
  bool quick = true;     // has a quick canvas (false: a native window when windowed)
  int32_t flags = 0;
  int32_t alpha = 256;
  uint32_t color = 0xFF000000;
  std::unique_ptr<rz::TQuickPaintList> list;

  int32_t Width() const { return bounds.Right - bounds.Left; }
  int32_t Height() const { return bounds.Bottom - bounds.Top; }
  TModelNode* Add(std::unique_ptr<TModelNode> N);
};

inline rz::TControl* AsControl(TModelNode* N) { return reinterpret_cast<rz::TControl*>(N); }
inline TModelNode* AsNode(rz::TControl* C) { return reinterpret_cast<TModelNode*>(C); }

class TModelAccess : public rz::TPaintTreeAccess {
 public:
  bool Destroying(rz::TControl*) override { return false; }
  bool Visible(rz::TControl* C) override { return AsNode(C)->visible; }
  rz::TRect BoundsOf(rz::TControl* C) override { return AsNode(C)->bounds; }
  int32_t ChildCount(rz::TControl* C) override { return int32_t(AsNode(C)->kids.size()); }
  rz::TControl* Child(rz::TControl* C, int32_t I) override { return AsControl(AsNode(C)->kids[size_t(I)].get()); }
  bool Windowed(rz::TControl* C) override { return AsNode(C)->windowed; }
  bool HasWindow(rz::TControl* C) override { return AsNode(C)->windowed && AsNode(C)->hasWindow; }
  rz::TQuickPaintList* PaintListOf(rz::TControl* C) override;
  int32_t PaintFlagsOf(rz::TControl* C) override { return AsNode(C)->quick ? AsNode(C)->flags : 0; }
  int32_t PaintAlphaOf(rz::TControl* C) override { return AsNode(C)->alpha; }
  rz::TRect OutsideOf(rz::TControl* C) override { return AsNode(C)->outside; }
  rz::TRect OpacityOf(rz::TControl* C) override;
  void BaseClipOf(rz::TControl* C, rz::TQuickRegion& Rgn) override { Rgn.SetRect(AsNode(C)->outside); }
};

// A root of W x H with its background colour, opaque, outside = its rectangle.
std::unique_ptr<TModelNode> MakeRoot(int32_t W, int32_t H, uint32_t Color);
// A child; Outside and Opaque default to its rectangle (own coordinates).
std::unique_ptr<TModelNode> MakeNode(rz::TRect Bounds, uint32_t Color, bool Windowed);

// A random tree read from bytes (the fuzz target's input) inside a root of 48 x 40.
std::unique_ptr<TModelNode> TreeFromBytes(const uint8_t* Data, size_t Size);

// Builds the root's list as a root's window does and checks the three properties; the answer
// is empty when they hold, else what went wrong.
std::string BuildAndCheck(TModelNode& Root);
// The tree as text, one control a line (for failure messages).
std::string Describe(const TModelNode& N, int Depth = 0);

}  // namespace rzt
