/*
 * Caches three folders, derived from two registry values and the executable's path, in one
 * function-local static that the folder queries and the loader share. The queries compute it once,
 * while a load recomputes it as long as the shared folder is empty. A load then builds the file
 * name, picks a candidate and hands it to the platform's loader.
 */
#include <windows.h>

#include "platform/QVLibrary.h"
#include "platform/Registry.h"

namespace rz {

namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

const char16_t kPathsKey[] = u"Software\\Corvana\\Shared\\Paths";

struct TFolders {
  bool Computed = false;
  std::u16string Shared, Engine, Exe;
};

TFolders& Folders() {
  static TFolders f;
  return f;
}

std::u16string ModuleFileName() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A truncated result returns n equal to the buffer size, so only a smaller n is a whole path;
    // otherwise the buffer doubles, from 260 to 520 and so on.
    if (n < buf.size()) return std::u16string(reinterpret_cast<const char16_t*>(buf.data()), n);
    if (buf.size() >= 32768) return {};  // longer than any Windows path: treat as an error
    buf.resize(buf.size() * 2);
  }
}

void ComputeFolders() {
  TFolders& f = Folders();
  f.Exe = FolderOfPath(ModuleFileName());
  f.Engine = EngineFolderFromValue(RegReadUserOrMachine(kPathsKey, u"Wavenest engine", false));
  // Needs f.Engine set just above, since an empty shared value falls back to it.
  f.Shared = SharedFolderFromValue(RegReadUserOrMachine(kPathsKey, u"Shared DLLs", true), f.Engine);
  f.Computed = true;
}

const TFolders& Current() {
  if (!Folders().Computed) ComputeFolders();
  return Folders();
}

bool IsFile(const std::u16string& p) {
  DWORD a = GetFileAttributesW(W(p));
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

const std::u16string& SharedFolder() { return Current().Shared; }
const std::u16string& EngineFolder() { return Current().Engine; }
const std::u16string& ExeFolder() { return Current().Exe; }

void ResetSharedFolders() { Folders() = TFolders{}; }

void* LoadSharedLibrary(const std::u16string& Name, bool Use64BitName) {
  try {
    // A host may record its folder after we started; look again until something is found.
    if (Folders().Shared.empty()) ComputeFolders();
    const TFolders& f = Folders();
    TSharedLibraryChoice c =
        ChooseSharedLibrary(SharedLibraryFileName(Name, Use64BitName), f.Shared, f.Engine, f.Exe, IsFile);
    // Set before the load, so that the library's own dependencies are also searched for in this
    // folder.
    SetDllDirectoryW(W(c.DllFolder));
    UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE h = LoadLibraryW(W(c.Path));
    SetErrorMode(old);
    return reinterpret_cast<void*>(h);
  } catch (...) {
    return nullptr;  // out of memory while building a path: report the library as missing
  }
}

}  // namespace rz
