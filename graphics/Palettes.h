// The palette manager: one logical palette for all images with the same colours. Items are
// reference counted and searched in creation order. Handles are platform palette handles
// (numbered stand-ins outside Windows). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/DIBmp.h"

namespace rz {

struct TPaletteItem {
  int32_t Checksum = 0;
  uintptr_t Palette = 0;
  TRGBQuad Entries[256] = {};
  int32_t Count = 0;
  int32_t RefCount = 0;
};

class TPaletteManager {
 public:
  ~TPaletteManager();
  uintptr_t AcquirePalette(const TRGBQuad* Entries, int32_t Count);
  // Clears Handle when an item holds it; the last release deletes the palette.
  void ReleasePalette(uintptr_t& Handle);
  size_t ItemCount() const { return FItems.size(); }

 private:
  std::vector<std::unique_ptr<TPaletteItem>> FItems;
};

TPaletteManager& PaletteManager();
// Release through the manager when it still exists (images may die after it at exit).
void ReleasePaletteHandle(uintptr_t Handle);

}  // namespace rz
