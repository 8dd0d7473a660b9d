/*
 * Reads values of one open registry key through the Win32 API and turns them into UTF-16 strings
 * or 32-bit integers. The object holds a single key handle: opening closes the previous key and
 * the destructor closes the last one. Both readers fetch their bytes through one bounded helper
 * and hand back the caller's default when no key is open, the value is absent or its type does not
 * fit.
 */
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "classlib/Registry.h"
#include "platform/Strings.h"

namespace rz {

namespace {
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
HKEY RootHandle(TRegRoot R) { return R == TRegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// The raw value, bounded: registry data comes from outside and may be of any size or type.
bool ReadRaw(HKEY Key, const std::u16string& Name, DWORD& Type, std::vector<BYTE>& Data) {
  // The first query asks only for the size, and more than 1 MiB is refused before allocating. The
  // second passes that size on, so a value that grew in between fails instead of overrunning the
  // buffer.
  DWORD size = 0;
  if (RegQueryValueExW(Key, W(Name), nullptr, &Type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (size > (1u << 20)) return false;
  Data.assign(size + 2, 0);
  DWORD got = size;
  if (RegQueryValueExW(Key, W(Name), nullptr, &Type, Data.data(), &got) != ERROR_SUCCESS) return false;
  Data.resize(got);
  return true;
}
}  // namespace

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKeyReadOnly(const std::u16string& Key) {
  CloseKey();
  // Subkey paths are relative to the root handle, so \Software\X is opened as Software\X.
  std::u16string k = Key;
  while (!k.empty() && k.front() == u'\\') k.erase(k.begin());
  HKEY h = nullptr;
  if (RegOpenKeyExW(RootHandle(FRoot), W(k), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  FKey = h;
  return true;
}

void TRegistry::CloseKey() {
  if (FKey) RegCloseKey(static_cast<HKEY>(FKey));
  FKey = nullptr;
}

bool TRegistry::ValueExists(const std::u16string& Name) const {
  return FKey && RegQueryValueExW(static_cast<HKEY>(FKey), W(Name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::u16string TRegistry::ReadString(const std::u16string& Name, const std::u16string& Default) const {
  if (!FKey) return Default;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadRaw(static_cast<HKEY>(FKey), Name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return Default;
  std::u16string s(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
  // The stored terminator (or its absence) is not part of the text.
  size_t z = s.find(u'\0');
  if (z != std::u16string::npos) s.resize(z);
  return s;
}

int32_t TRegistry::ReadInteger(const std::u16string& Name, int32_t Default) const {
  if (!FKey) return Default;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadRaw(static_cast<HKEY>(FKey), Name, type, data)) return Default;
  if (type == REG_DWORD && data.size() >= 4) {
    int32_t v;
    std::memcpy(&v, data.data(), 4);
    return v;
  }
  if (type == REG_SZ) {
    std::u16string s = ReadString(Name);
    // Eleven characters hold -2147483648, the longest value that fits, so v cannot overflow 64
    // bits before the range check.
    if (s.empty() || s.size() > 11) return Default;
    int64_t v = 0;
    size_t i = 0;
    bool neg = s[0] == u'-';
    if (neg) i = 1;
    if (i >= s.size()) return Default;
    for (; i < s.size(); ++i) {
      if (s[i] < u'0' || s[i] > u'9') return Default;
      v = v * 10 + (s[i] - u'0');
    }
    if (neg) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return Default;
    return static_cast<int32_t>(v);
  }
  return Default;
}

}  // namespace rz
