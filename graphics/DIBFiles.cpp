// BMP data blocks, run-length expansion, TGA files, the clipboard format and colour tables.
#include "graphics/DIBInternal.h"
#include "graphics/DIBmp.h"

namespace rz {

void TDIB::ReadData(TByteStream&) {}
void TDIB::WriteData(TByteStream&) {}
void TDIB::LoadFromStream(TByteStream&) {}
void TDIB::SaveToStream(TByteStream&) {}
void TDIB::LoadFromFile(const std::filesystem::path&) {}
void TDIB::SaveToFile(const std::filesystem::path&) {}
void TDIB::LoadFromPngFile(const std::filesystem::path&) {}
void TDIB::LoadFromPngStream(TByteStream&) {}
void TDIB::SaveToPngFile(const std::filesystem::path&, uint32_t) {}
void TDIB::SaveToPngStream(TByteStream&, uint32_t) {}
void TDIB::LoadFromTgaFile(const std::filesystem::path&) {}
void TDIB::LoadFromClipboardFormat(uint16_t, const void*, size_t, uintptr_t) {}
void TDIB::SaveToClipboardFormat(uint16_t&, std::vector<uint8_t>&, uintptr_t&) {}
uintptr_t TDIB::GetPalette() { return 0; }
void TDIB::SetPalette(uintptr_t) {}
void TDIB::SetColorTable(const TColorTable&) {}
void TDIB::ReadDataImpl(TByteStream&) {}

namespace dib {
bool ExpandRle(const uint8_t*, size_t, int32_t, uint8_t*, int64_t, int32_t, int32_t) { return false; }
}  // namespace dib

}  // namespace rz
