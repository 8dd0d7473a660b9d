// Keyboard and message numbers the memo's key map answers, as plain constants so the portable
// model needs no <windows.h>. The values are the platform's; the names are our own (CamelCase in
// small namespaces) so they never collide with the platform's macros when both are included.
#pragma once

#include <cstdint>
#include <string>

namespace rz {

// Modifier state of a key event; bit order of the class library's shift state.
using TMemoShift = uint8_t;
constexpr TMemoShift kShiftKey = 1;
constexpr TMemoShift kAltKey = 2;
constexpr TMemoShift kCtrlKey = 4;

namespace vk {
constexpr uint16_t Back = 0x08;
constexpr uint16_t Tab = 0x09;
constexpr uint16_t Return = 0x0D;
constexpr uint16_t Shift = 0x10;
constexpr uint16_t Control = 0x11;
constexpr uint16_t Escape = 0x1B;
constexpr uint16_t Space = 0x20;
constexpr uint16_t Prior = 0x21;  // Page Up
constexpr uint16_t Next = 0x22;   // Page Down
constexpr uint16_t End = 0x23;
constexpr uint16_t Home = 0x24;
constexpr uint16_t Left = 0x25;
constexpr uint16_t Up = 0x26;
constexpr uint16_t Right = 0x27;
constexpr uint16_t Down = 0x28;
constexpr uint16_t Delete = 0x2E;
// Letter keys are their capital ASCII code.
constexpr uint16_t Letter(char c) { return static_cast<uint16_t>(c); }
}  // namespace vk

namespace wm {
constexpr uint32_t GetDlgCode = 0x0087;
constexpr uint32_t EmUndo = 0x00C7;
constexpr uint32_t KeyDown = 0x0100;
constexpr uint32_t Char = 0x0102;
constexpr uint32_t Cut = 0x0300;
constexpr uint32_t Copy = 0x0301;
constexpr uint32_t Paste = 0x0302;
constexpr uint32_t Clear = 0x0303;
constexpr uint32_t Undo = 0x0304;
constexpr uint32_t AppCommand = 0x0319;
}  // namespace wm

namespace dlgc {
constexpr int32_t WantArrows = 0x0001;
constexpr int32_t WantTab = 0x0002;
}  // namespace dlgc

namespace appcmd {
constexpr int32_t Undo = 34;
constexpr int32_t Redo = 35;
constexpr int32_t Copy = 36;
constexpr int32_t Cut = 37;
constexpr int32_t Paste = 38;
// The command number in an application-command message's lParam (high word without the
// device bits).
constexpr int32_t FromLParam(int64_t LParam) {
  return static_cast<int32_t>((static_cast<uint64_t>(LParam) >> 16) & 0x0FFF);
}
}  // namespace appcmd

// The commands of the memo's context menu, in menu order. The model runs the editing ones; the
// control runs the character map and zoom.
enum TQuickMemoCommand : uint8_t {
  mcNone,
  mcUndo,
  mcCut,
  mcCopy,
  mcPaste,
  mcClear,
  mcSelectAll,
  mcCharMap,
  mcToggleEdit,
  mcZoomIn,
  mcZoomOut,
};

struct TQuickMemoMenuEntry {
  TQuickMemoCommand Command;  // mcNone for a separator
  const char* Caption;        // "-" separator, "-View" labelled separator
  const char* ShortCutText;   // for the platform's text-to-shortcut conversion; "" for none
  uint16_t Key;               // the same shortcut decoded, 0 for none
  TMemoShift Shift;
};

// The context menu's items in order, so the control builds its menu from one table and the
// model's shortcut lookup agrees with it.
constexpr TQuickMemoMenuEntry kQuickMemoMenu[] = {
    {mcUndo, "Undo", "Ctrl+Z", vk::Letter('Z'), kCtrlKey},
    {mcNone, "-", "", 0, 0},
    {mcCut, "Cut", "Ctrl+X", vk::Letter('X'), kCtrlKey},
    {mcCopy, "Copy", "Ctrl+C", vk::Letter('C'), kCtrlKey},
    {mcPaste, "Paste", "Ctrl+V", vk::Letter('V'), kCtrlKey},
    {mcClear, "Clear", "Ctrl+Del", vk::Delete, kCtrlKey},
    {mcNone, "-", "", 0, 0},
    {mcSelectAll, "Select all", "Ctrl+A", vk::Letter('A'), kCtrlKey},
    {mcNone, "-", "", 0, 0},
    {mcCharMap, "Character map", "Ctrl+M", vk::Letter('M'), kCtrlKey},
    {mcNone, "-", "", 0, 0},
    {mcToggleEdit, "Edit", "Ctrl+E", vk::Letter('E'), kCtrlKey},
    {mcNone, "-View", "", 0, 0},
    {mcZoomIn, "Zoom in", "Ctrl+Up", vk::Up, kCtrlKey},
    {mcZoomOut, "Zoom out", "Ctrl+Down", vk::Down, kCtrlKey},
};

// The character map's program in the system folder, by its full path (a bare name would be
// searched for in the current folder first). Empty when the folder is unknown: then nothing
// is started.
std::u16string QuickMemoCharMapPath(std::u16string SystemFolder);

// The menu command whose shortcut is exactly Key with Shift (Alt and Shift must match too), or
// mcNone.
TQuickMemoCommand FindMemoShortcut(uint16_t Key, TMemoShift Shift);

}  // namespace rz
