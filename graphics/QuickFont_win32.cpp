// The descriptors' platform on Windows: the font cache DLL through the shared library locator,
// the shell's Fonts folder and Artwork\Fonts under the shared folder, and the registry's list of
// installed fonts.
#include <windows.h>
#include <shlobj.h>

#include "graphics/QuickFontPlatform.h"
#include "platform/QVLibrary.h"

namespace rz {

namespace {
// The cast works because wchar_t is a 16-bit unit on Windows, the same size as char16_t. The
// pointer lives only as long as the string passed in, unchanged.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string U(const wchar_t* s) { return std::u16string(reinterpret_cast<const char16_t*>(s)); }
}  // namespace

bool PlatformLoadFontLibrary(fontcache::TFontCacheEntries& E, void*& Module) {
  HMODULE m = static_cast<HMODULE>(LoadSharedLibrary(u"QuickFontCache.dll", true));
  // Set before any check, so a library that loads without FontCache_AcquireFont still leaves its
  // handle with the caller for PlatformFreeFontLibrary, although the result is false.
  Module = m;
  if (!m) return false;
  auto get = [m](const char* n) { return reinterpret_cast<void*>(GetProcAddress(m, n)); };
  E.AcquireFont = reinterpret_cast<fontcache::TFontCache_AcquireFont>(get("FontCache_AcquireFont"));
  E.AcquireSharedAnimTimer = reinterpret_cast<fontcache::TAcquireSharedAnimTimer>(get("AcquireSharedAnimTimer"));
  E.CleanUp = reinterpret_cast<fontcache::TFontCache_CleanUp>(get("FontCache_CleanUp"));
  E.GetStats = reinterpret_cast<fontcache::TFontCache_GetStats>(get("FontCache_GetStats"));
  E.AcquireSharedThreadBank = reinterpret_cast<fontcache::TAcquireSharedThreadBank>(get("AcquireSharedThreadBank"));
  // Only this entry decides the result; the others may be null after a true return.
  return E.AcquireFont != nullptr;
}

void PlatformFreeFontLibrary(void* Module) {
  if (Module) FreeLibrary(static_cast<HMODULE>(Module));
}

std::vector<std::u16string> PlatformFontFolders() {
  std::vector<std::u16string> out;
  wchar_t buf[MAX_PATH] = {};
  std::u16string sys;
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, 0, buf))) sys = U(buf);
  if (!sys.empty() && sys.back() != u'\\') sys += u'\\';
  // Pushed even when the shell gave no folder, so the first element is the system folder's place
  // and may be an empty string.
  out.push_back(sys);
  const std::u16string& shared = SharedFolder();
  // Joined without a separator, so SharedFolder has to end in a backslash.
  if (!shared.empty()) out.push_back(shared + u"Artwork\\Fonts\\");
  return out;
}

std::vector<TSystemFontRecord> PlatformSystemFonts() {
  std::vector<TSystemFontRecord> out;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return out;
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    BYTE data[2048];
    // Both sizes are in-out values that each call overwrites, so they are set anew for every
    // value. Two bytes of data are held back for the terminator.
    DWORD nameLen = 512, dataLen = sizeof(data) - 2, type = 0;
    const LONG rc = RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data, &dataLen);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    // Registry strings may be stored without a terminating zero. With dataLen at most 2046, the
    // two bytes written are at most 2046 and 2047, the last of the buffer.
    data[dataLen] = data[dataLen + 1] = 0;
    std::u16string file = U(reinterpret_cast<const wchar_t*>(data));
    while (!file.empty() && file.back() == 0) file.pop_back();
    for (auto& r : ParseSystemFontValue(U(name), file)) out.push_back(std::move(r));
  }
  RegCloseKey(key);
  return out;
}

bool PlatformFileExists(const std::u16string& Path) {
  if (Path.empty()) return false;
  const DWORD a = GetFileAttributesW(W(Path));
  // A directory of that name counts as no file.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void PlatformShowLibraryMissing() {
  MessageBoxW(nullptr, L"QuickFontCache DLL not found!", L"Failed to load QuickFontCache", MB_OK);
}

}  // namespace rz
