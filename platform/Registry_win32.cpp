#include "platform/Registry.h"

#include <windows.h>

#include <vector>

namespace rz {

namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Registry strings are limited in practice to a few KB; a larger one is not a setting.
constexpr DWORD kMaxBytes = 1u << 20;

}  // namespace

std::u16string RegReadString(TRegRoot Root, const std::u16string& Key, const std::u16string& Value,
                             bool View32) {
  HKEY root = Root == TRegRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  REGSAM sam = KEY_QUERY_VALUE | (View32 ? KEY_WOW64_32KEY : 0);
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, W(Key), 0, sam, &key) != ERROR_SUCCESS) return {};

  std::u16string out;
  std::vector<BYTE> buf(256);
  for (int attempt = 0; attempt < 4; ++attempt) {  // the value may grow between the two calls
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buf.size());
    LONG rc = RegQueryValueExW(key, W(Value), nullptr, &type, buf.data(), &size);
    if (rc == ERROR_MORE_DATA && size <= kMaxBytes) {
      buf.resize(size + 2);
      continue;
    }
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
      size_t n = (size < buf.size() ? size : buf.size()) / 2;  // an odd byte count drops its tail
      const BYTE* p = buf.data();
      out.resize(n);
      for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      // The stored data need not be terminated, and may hold one or more terminators.
      size_t z = out.find(u'\0');
      if (z != std::u16string::npos) out.resize(z);
    }
    break;
  }
  RegCloseKey(key);
  return out;
}

std::u16string RegReadUserOrMachine(const std::u16string& Key, const std::u16string& Value,
                                    bool MachineView32) {
  std::u16string s = RegReadString(TRegRoot::CurrentUser, Key, Value);
  if (s.empty()) s = RegReadString(TRegRoot::LocalMachine, Key, Value, MachineView32);
  return s;
}

}  // namespace rz
