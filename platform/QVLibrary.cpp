#include "platform/QVLibrary.h"

#include "platform/Geometry.h"

namespace rz {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/' || c == u':'; }

// Index of the dot that starts the extension of the last path element, or npos.
size_t ExtensionDot(const std::u16string& s) {
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] == u'.') return i;
    if (IsSeparator(s[i])) break;
  }
  return std::u16string::npos;
}

bool EndsWithNoCase(const std::u16string& s, std::u16string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char16_t c = s[s.size() - tail.size() + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != tail[i]) return false;
  }
  return true;
}

}  // namespace

std::u16string FolderOfPath(const std::u16string& Path) {
  for (size_t i = Path.size(); i-- > 0;)
    if (IsSeparator(Path[i])) return Path.substr(0, i + 1);
  return {};
}

std::u16string SharedLibraryFileName(const std::u16string& Name, bool Use64BitName) {
  std::u16string n = Name;
  if (ExtensionDot(n) == std::u16string::npos) n += u".dll";
  if (Use64BitName) {
    if (!EndsWithNoCase(n, u"_x64.dll")) n = n.substr(0, ExtensionDot(n)) + u"_x64.dll";
    n = n.substr(FolderOfPath(n).size());
  }
  return n;
}

std::u16string EngineFolderFromValue(const std::u16string& EngineValue) {
  // The value names the engine's file; only its folder matters.
  return FolderOfPath(EngineValue);
}

std::u16string SharedFolderFromValue(const std::u16string& SharedValue, const std::u16string& Engine) {
  std::u16string s = SharedValue;
  AddTrailingBackslash(s);
  return s.empty() ? Engine : s;
}

TSharedLibraryChoice ChooseSharedLibrary(const std::u16string& FileName, const std::u16string& Shared,
                                         const std::u16string& Engine, const std::u16string& Exe,
                                         const std::function<bool(const std::u16string&)>& FileExists) {
  TSharedLibraryChoice c;
  c.Path = FileName;
  // An empty folder would make the bare name a candidate relative to the current directory;
  // the bare name is the platform-search fallback anyway.
  for (const std::u16string* folder : {&Shared, &Engine, &Exe}) {
    if (folder->empty()) continue;
    std::u16string p = *folder + FileName;
    if (FileExists && FileExists(p)) {
      c.Path = std::move(p);
      break;
    }
  }
  c.DllFolder = FolderOfPath(c.Path);
  if (c.DllFolder.empty()) c.DllFolder = Shared;
  return c;
}

}  // namespace rz
