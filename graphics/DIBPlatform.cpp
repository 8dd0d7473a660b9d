// Stand-ins for the Windows adapters outside Windows.
#ifndef _WIN32
#include "graphics/DIBPlatform.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace rz::dibplatform {

// "Sections" are heap blocks here: they behave like section images for the pool and the
// sharing rules, only no device context exists.
bool CreateSection(TDIBSharedImage& Image) {
  Image.Bits = static_cast<uint8_t*>(std::malloc(Image.PixelSize > 0 ? size_t(Image.PixelSize) : 1));
  return Image.Bits != nullptr;
}
void FreeSection(TDIBSharedImage& Image) {
  std::free(Image.Bits);
  Image.Bits = nullptr;
}
void Flush() {}
void SetSectionColors(TDIBSharedImage&, int32_t) {}

namespace {
struct TFakePalette {
  std::vector<std::array<uint8_t, 4>> Entries;
};
std::map<uintptr_t, TFakePalette>& Palettes() {
  static std::map<uintptr_t, TFakePalette> m;
  return m;
}
uintptr_t NextPalette = 0x1000;
}  // namespace

uintptr_t CreatePalette(const TRGBQuad* Entries, int32_t Count) {
  TFakePalette p;
  for (int32_t i = 0; i < Count; ++i)
    p.Entries.push_back({Entries[i].rgbRed, Entries[i].rgbGreen, Entries[i].rgbBlue, 0});
  uintptr_t h = NextPalette++;
  Palettes()[h] = std::move(p);
  return h;
}
void DeletePalette(uintptr_t Palette) { Palettes().erase(Palette); }
int32_t ReadPalette(uintptr_t Palette, uint8_t (*Entries)[4]) {
  auto it = Palettes().find(Palette);
  if (it == Palettes().end()) return 0;
  int32_t n = 0;
  for (auto& e : it->second.Entries) {
    if (n == 256) break;
    std::memcpy(Entries[n++], e.data(), 4);
  }
  return n;
}

}  // namespace rz::dibplatform

namespace rz {
void TDIB::DrawToDC(void*, int32_t, int32_t, const TRect&) {}
void TDIB::Draw(void*, const TRect&) {}
void TDIB::DrawAlphaToDC(void*, int32_t, int32_t, const TRect&, int32_t) {}
void* TDIB::CanvasDC() { return nullptr; }
void TDIB::LoadFromClipboardHandle(uint16_t, void*, uintptr_t) { throw EInvalidGraphic(); }
void* TDIB::SaveToClipboardHandle(uint16_t& Format, uintptr_t& Palette) {
  Format = 8;
  Palette = 0;
  return nullptr;
}
void TDIB::NeedSection() {
  // No GDI here: a memory image becomes a heap "section" so the flag means the same.
  if (!FImage->MemoryImage || Empty()) return;
  MakeUnique(false);
}
}  // namespace rz
#endif
