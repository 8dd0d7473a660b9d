/*
 * Shares platform palettes between callers that ask for the same colours. AcquirePalette either
 * counts one more user of a matching item or creates a new one, and each acquire needs its own
 * release, the last of which deletes the handle. The single manager is made on first use and
 * destroyed with the static holder, after which ReleasePaletteHandle does nothing.
 */
#include "graphics/Palettes.h"

#include <algorithm>
#include <cstring>

#include "graphics/DIBPlatform.h"

namespace rz {

namespace {
TPaletteManager* gManager = nullptr;
bool gManagerGone = false;
struct TManagerHolder {
  ~TManagerHolder() {
    delete gManager;
    gManager = nullptr;
    gManagerGone = true;
  }
} gHolder;
}  // namespace

TPaletteManager& PaletteManager() {
  if (!gManager) gManager = new TPaletteManager;
  return *gManager;
}

TPaletteManager::~TPaletteManager() {
  for (auto& item : FItems) dibplatform::DeletePalette(item->Palette);
}

uintptr_t TPaletteManager::AcquirePalette(const TRGBQuad* Entries, int32_t Count) {
  Count = std::clamp(Count, 0, 256);
  int32_t sum = Count;
  // The sum is only a quick filter before memcmp: black plus white gives 2 + 0 + 765 = 767, and so
  // would the same two colours in reverse order.
  for (int32_t i = 0; i < Count; ++i) sum += Entries[i].rgbBlue + Entries[i].rgbGreen + Entries[i].rgbRed;
  for (auto& item : FItems)
    if (item->Checksum == sum && item->Count == Count &&
        std::memcmp(item->Entries, Entries, size_t(Count) * sizeof(TRGBQuad)) == 0) {
      ++item->RefCount;
      return item->Palette;
    }
  auto item = std::make_unique<TPaletteItem>();
  item->Checksum = sum;
  item->Count = Count;
  std::memcpy(item->Entries, Entries, size_t(Count) * sizeof(TRGBQuad));
  item->Palette = dibplatform::CreatePalette(Entries, Count);
  item->RefCount = 1;
  uintptr_t h = item->Palette;
  FItems.push_back(std::move(item));
  return h;
}

void TPaletteManager::ReleasePalette(uintptr_t& Handle) {
  if (!Handle) return;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i]->Palette != Handle) continue;
    Handle = 0;
    if (--FItems[i]->RefCount <= 0) {
      dibplatform::DeletePalette(FItems[i]->Palette);
      FItems.erase(FItems.begin() + ptrdiff_t(i));
    }
    return;
  }
}

void ReleasePaletteHandle(uintptr_t Handle) {
  if (gManagerGone || !gManager) return;
  gManager->ReleasePalette(Handle);
}

}  // namespace rz
