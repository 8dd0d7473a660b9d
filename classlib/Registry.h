// A read-only registry reader in the shape the toolkit uses: open a key under a root, read
// strings and integers, close (platform/Registry.h has the one-shot string reader). Missing keys and values are not errors: Open answers false and
// the readers answer their Default. Windows only (the native build answers "not found").
#pragma once

#include <cstdint>
#include <string>

#include "platform/Registry.h"

namespace rz {

class TRegistry {
 public:
  explicit TRegistry(TRegRoot Root = TRegRoot::CurrentUser) : FRoot(Root) {}
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRegRoot RootKey() const { return FRoot; }
  void SetRootKey(TRegRoot R) { CloseKey(); FRoot = R; }
  bool OpenKeyReadOnly(const std::u16string& Key);
  void CloseKey();
  bool ValueExists(const std::u16string& Name) const;
  // REG_SZ / REG_EXPAND_SZ values (unexpanded); Default for other types or when absent.
  std::u16string ReadString(const std::u16string& Name, const std::u16string& Default = u"") const;
  // REG_DWORD values; strings holding a decimal integer are accepted too.
  int32_t ReadInteger(const std::u16string& Name, int32_t Default = 0) const;

 private:
  TRegRoot FRoot;
  void* FKey = nullptr;
};

}  // namespace rz
