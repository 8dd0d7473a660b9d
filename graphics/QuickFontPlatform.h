// What the font descriptors need from the platform: the library, the folders, the system's
// face table, file existence and the missing-library box. Windows: QuickFont_win32.cpp;
// elsewhere QuickFontPlatform.cpp (the statically linked core and Debian's font folder).
#pragma once

#include <string>
#include <vector>

#include "graphics/QuickFont.h"

namespace rz {

bool PlatformLoadFontLibrary(fontcache::TFontCacheEntries& Entries, void*& Module);
void PlatformFreeFontLibrary(void* Module);
std::vector<std::u16string> PlatformFontFolders();
std::vector<TSystemFontRecord> PlatformSystemFonts();
bool PlatformFileExists(const std::u16string& Path);
void PlatformShowLibraryMissing();

}  // namespace rz
