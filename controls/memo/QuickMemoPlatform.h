// The platform side of the memo's commands: the clipboard's Unicode text and the character map.
// Windows only (QuickMemoPlatform_win32.cpp); the portable parts are in the model.
#pragma once

#include <string>

namespace rz {

// The clipboard's CF_UNICODETEXT, read no further than its block's size and cut at the first
// zero. False when the clipboard cannot be opened or holds no Unicode text.
bool ReadClipboardText(void* OwnerWindow, std::u16string& Text);
// Makes Text the clipboard's CF_UNICODETEXT (the platform supplies the other text formats).
// OwnerWindow must be a window of this thread. False when the clipboard could not be set.
bool WriteClipboardText(void* OwnerWindow, const std::u16string& Text);
// Whether the clipboard offers text (CF_TEXT, which the platform also offers for Unicode text).
bool ClipboardOffersText();
// Starts the character map from the system folder by its full path, with no owner window,
// the default verb, no parameters and no working folder, shown normally.
bool StartCharacterMap();

}  // namespace rz
