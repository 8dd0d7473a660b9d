// TNumBar: the integer face of the scroller. Whole-number properties over the scroller's double
// ones (reads round half to even), no selection, and every position a whole number. The
// notebook's page selector, the panels' scroll bars and the popup menu's scroll bar are numeric
// bars. User-interface thread only.
#pragma once

#include <cstdint>

#include "controls/scrollers/QuickScroller.h"

namespace rz {

class TNumBar : public TQuickScroller {
  RZ_DECLARE_CLASS(TNumBar)
 public:
  explicit TNumBar(TComponent* AOwner);

  int32_t LineSize() const { return Round(TQuickScroller::LineSize()); }
  void SetLineSize(int32_t V) { TQuickScroller::SetLineSize(V); }
  int32_t PageSize() const { return Round(TQuickScroller::PageSize()); }
  void SetPageSize(int32_t V) { TQuickScroller::SetPageSize(V); }
  int32_t Min() const { return Round(TQuickScroller::Min()); }
  void SetMin(int32_t V) { TQuickScroller::SetMin(V); }
  int32_t Max() const { return Round(TQuickScroller::Max()); }
  void SetMax(int32_t V) { TQuickScroller::SetMax(V); }
  int32_t MoveMin() const { return Round(TQuickScroller::MoveMin()); }
  void SetMoveMin(int32_t V) { TQuickScroller::SetMoveMin(V); }
  int32_t MoveMax() const { return Round(TQuickScroller::MoveMax()); }
  void SetMoveMax(int32_t V) { TQuickScroller::SetMoveMax(V); }
  int32_t Position() const { return Round(TQuickScroller::Position()); }
  // Clamp or wrap, store, place the knob and show the number; never OnChange.
  void SetPosition(int32_t V) { TQuickScroller::SetPosition(V); }
  TNumBar* LinkedNumBar() const { return dynamic_cast<TNumBar*>(LinkedScroller()); }
  void SetLinkedNumBar(TNumBar* V) { SetLinkedScroller(V); }

  // Always whole numbers, never a selection.
  void SetOptions(TNumBarOptions V) override;

 private:
  static int32_t Round(double V);
};

// Makes the scroller classes findable by name for form resources (the plug-in calls it once at
// start-up, since a static link keeps only what is referenced).
void RegisterScrollerClasses();

}  // namespace rz
