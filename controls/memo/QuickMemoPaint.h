// Painting of the memo's viewport into a surface: background, selection, the lines of text
// that meet the clip, caret and fading edges. Portable (the control calls it from Paint; the
// benchmark calls it natively).
#pragma once

#include <string>

#include "controls/memo/QuickMemoLayout.h"
#include "controls/memo/QuickMemoModel.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"

namespace rz {

struct TQuickMemoPaintInput {
  const TQuickMemoLayout* Layout = nullptr;
  const TQuickMemoModel* Model = nullptr;
  TQuickFont* Font = nullptr;
  TRect Viewport;
  int32_t HPos = 0, VPos = 0;
  uint32_t Flags = 0;  // the memo's layout flags
  int32_t LineHeight = 16;
  float CaretWidth = 1;
  int32_t CaretAlpha = 0;
  uint32_t SelColor = 0xFF0080FF;
  bool Focused = false;
  bool PaintBackground = false;  // psPaintBg
  uint32_t BackPixel = 0xFFFFFFFF;
  // The drawn text when it differs from the layout text (OnGetDisplayText, the number mark);
  // null otherwise.
  const std::u16string* Drawn = nullptr;
};

void PaintQuickMemo(TDIB& Surface, const TQuickMemoPaintInput& In);

}  // namespace rz
