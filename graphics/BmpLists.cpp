/*
 * Keeps a list's default sizes in step with its strip through a change callback, which the
 * destructor unhooks.
 */
#include "graphics/BmpLists.h"

namespace rz {

TDIBmpList::TDIBmpList() {
  FGlyph.OnChange = &TDIBmpList::GlyphChanged;
  FGlyph.OnChangeData = this;
}

TDIBmpList::~TDIBmpList() { FGlyph.OnChange = nullptr; }

void TDIBmpList::GlyphChanged(void* Self, TDIB&) {
  auto* list = static_cast<TDIBmpList*>(Self);
  // An empty strip leaves the last sizes standing.
  if (list->FGlyph.Empty()) return;
  list->FDefaultWidth = list->FGlyph.FrameWidth();
  list->FDefaultHeight = list->FGlyph.Height();
}

}  // namespace rz
