// Read-only access to registry string values, for settings that the maker's programs share.
// Missing keys or values, values of another type and unreadable data all read as empty text.
// Declared everywhere; defined only in the Windows build.
#pragma once

#include <string>

namespace rz {

enum class TRegRoot { CurrentUser, LocalMachine };

// Reads a string value (REG_SZ or REG_EXPAND_SZ, not expanded) of Key under Root. View32 asks
// for the 32-bit registry view (Wow6432Node on 64-bit Windows).
std::u16string RegReadString(TRegRoot Root, const std::u16string& Key, const std::u16string& Value,
                             bool View32 = false);

// The value under the current user; when that is empty, the value under the local machine,
// read from the 32-bit view when MachineView32.
std::u16string RegReadUserOrMachine(const std::u16string& Key, const std::u16string& Value,
                                    bool MachineView32 = false);

}  // namespace rz
