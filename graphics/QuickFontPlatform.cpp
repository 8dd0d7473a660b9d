// The descriptors' platform outside Windows: the font cache core is linked in, the system
// fonts folder is Debian's, and there is no registry face table.
#ifndef _WIN32
#include "graphics/QuickFontPlatform.h"

#include <filesystem>

#include "platform/Strings.h"

namespace rz {

bool PlatformLoadFontLibrary(fontcache::TFontCacheEntries& Entries, void*& Module) {
  Entries = fontcache::StaticFontCacheEntries();
  Module = nullptr;
  return Entries.AcquireFont != nullptr;
}
void PlatformFreeFontLibrary(void*) {}
std::vector<std::u16string> PlatformFontFolders() { return {u"/usr/share/fonts/truetype/"}; }
std::vector<TSystemFontRecord> PlatformSystemFonts() { return {}; }
bool PlatformFileExists(const std::u16string& Path) {
  std::error_code ec;
  return !Path.empty() && std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(Path)), ec);
}
void PlatformShowLibraryMissing() {}

}  // namespace rz
#endif
