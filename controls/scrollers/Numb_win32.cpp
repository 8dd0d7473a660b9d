/*
 * Publishes the scroller's values as whole-number properties with their defaults, and forces the
 * option flags that keep the bar numeric.
 */
#include "controls/scrollers/Numb.h"

#include "platform/Geometry.h"

namespace rz {

RZ_IMPLEMENT_CLASS(TNumBar, TQuickScroller) {
  B.Prop("LineSize", &TNumBar::LineSize, &TNumBar::SetLineSize).Default(1);
  B.Prop("PageSize", &TNumBar::PageSize, &TNumBar::SetPageSize).Default(10);
  B.Prop("Min", &TNumBar::Min, &TNumBar::SetMin).Default(0);
  B.Prop("Max", &TNumBar::Max, &TNumBar::SetMax).Default(100);
  B.Prop("MoveMin", &TNumBar::MoveMin, &TNumBar::SetMoveMin).Default(0);
  B.Prop("MoveMax", &TNumBar::MoveMax, &TNumBar::SetMoveMax).Default(100);
  B.Prop("Position", &TNumBar::Position, &TNumBar::SetPosition).Default(0);
  B.Component("LinkedNumBar", &TNumBar::LinkedNumBar, &TNumBar::SetLinkedNumBar);
}

// Passes the inherited options through this class's SetOptions, which the base constructor could
// not reach, so the forced flags hold from the start.
TNumBar::TNumBar(TComponent* AOwner) : TQuickScroller(AOwner) { SetOptions(Options()); }

int32_t TNumBar::Round(double V) { return RoundEven(V); }

void TNumBar::SetOptions(TNumBarOptions V) {
  // Whatever the caller passes, nbInteger is added and nbCanSelect removed.
  TQuickScroller::SetOptions((V | nbInteger) & ~nbCanSelect);
}

void RegisterScrollerClasses() {
  TQuickScrollerBtn::StaticClass();
  TQuickScrollerHandle::StaticClass();
  TQuickScroller::StaticClass();
  TNumBar::StaticClass();
}

}  // namespace rz
