// What the surface needs from the platform: DIB sections, logical palettes and the device
// context adapters. DIBmp_win32.cpp holds the Windows side; DIBPlatform.cpp stands in elsewhere
// (heap memory for sections, numbered handles for palettes) so the portable paths run alike.
#pragma once

#include <cstdint>

#include "graphics/DIBmp.h"

namespace rz::dibplatform {

// Allocates Image.Bits as a section of Image.PixelSize bytes described by the header block.
// False when it cannot be made.
bool CreateSection(TDIBSharedImage& Image);
void FreeSection(TDIBSharedImage& Image);
#if defined(_WIN32)
// The section's memory device context, made on first request (null without a section).
void* SectionDC(TDIBSharedImage& Image);
#endif
// Pending GDI drawing reaches the pixels.
void Flush();
// Copies the first Count colour entries into the section's own colour table.
void SetSectionColors(TDIBSharedImage& Image, int32_t Count);

uintptr_t CreatePalette(const TRGBQuad* Entries, int32_t Count);
void DeletePalette(uintptr_t Palette);
// Reads up to 256 entries as (red, green, blue, flags); returns the count read.
int32_t ReadPalette(uintptr_t Palette, uint8_t (*Entries)[4]);

}  // namespace rz::dibplatform
