/*
 * Implements the memo's clipboard access and character map start with Win32 calls. Each clipboard
 * function closes the clipboard again once it has opened it, and the write function must also
 * track who owns the global memory block.
 */
#include "controls/memo/QuickMemoPlatform.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "controls/memo/QuickMemoKeys.h"
#include "controls/memo/QuickMemoModel.h"

namespace rz {

bool ReadClipboardText(void* OwnerWindow, std::u16string& Text) {
  Text.clear();
  if (!OpenClipboard(static_cast<HWND>(OwnerWindow))) return false;
  bool ok = false;
  // The handle still belongs to the clipboard, so it is unlocked after the copy but never freed.
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    // The block's size bounds the read: its content is not trusted to hold a terminator.
    const SIZE_T bytes = GlobalSize(h);
    if (const void* p = GlobalLock(h)) {
      Text = TQuickMemoModel::FromClipboardBlock(p, bytes);
      GlobalUnlock(h);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

bool WriteClipboardText(void* OwnerWindow, const std::u16string& Text) {
  // One extra unit holds the terminator: "ab" takes 6 bytes.
  const SIZE_T bytes = (Text.size() + 1) * sizeof(char16_t);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!h) return false;
  if (void* p = GlobalLock(h)) {
    std::memcpy(p, Text.c_str(), bytes);
    GlobalUnlock(h);
  } else {
    GlobalFree(h);
    return false;
  }
  // The block is filled before the clipboard is opened and emptied, so a failed allocation leaves
  // the old content in place.
  if (!OpenClipboard(static_cast<HWND>(OwnerWindow))) {
    GlobalFree(h);
    return false;
  }
  EmptyClipboard();
  // On success the system owns h, and freeing it here would destroy the clipboard's data.
  const bool ok = SetClipboardData(CF_UNICODETEXT, h) != nullptr;
  if (!ok) GlobalFree(h);  // the clipboard took nothing
  CloseClipboard();
  return ok;
}

bool ClipboardOffersText() { return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT); }

bool StartCharacterMap() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length written to dir.
  if (n == 0 || n >= MAX_PATH) return false;
  const std::u16string path = QuickMemoCharMapPath(std::u16string(reinterpret_cast<const char16_t*>(dir), n));
  if (path.empty()) return false;
  const HINSTANCE r = ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                                    nullptr, SW_SHOW);
  // ShellExecuteW reports success as a value above 32.
  return reinterpret_cast<INT_PTR>(r) > 32;
}

}  // namespace rz
