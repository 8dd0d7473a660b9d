// Messages as plain structs. A windowed control's window procedure wraps the platform message
// in a TMessage and hands it to the control's virtual WndProc; windowless controls get the same
// structs from their parent (mouse, paint) or through Perform.
// The views (TWMMouse, TWMKey, TWMPaint, ...) read and write the fields of a TMessage in place.
//
// This is the one header of private message numbers: every number the project sends to its own
// windows is listed below, inside the range reserved for its owner. Nothing defines one
// elsewhere.
//
//   0x83F0..0x83FF  clock        the animation clock's and the timer window's ticks
//   0xB000..0xB3FF  class library CM_* notifications
//   0xB400..0xB7FF  toolkit      RZM_* messages of the controls
//   0xB800..0xB8FF  host         the substitute host's and the plug-in's own window messages
//   0xBC00..0xBCFF  class library CN_* reflected notifications (CN_BASE + the platform message)
#pragma once

#include <cstdint>

#include "classlib/WinTypes.h"

namespace rz {

struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;

  uint16_t WParamLo() const { return static_cast<uint16_t>(WParam & 0xFFFF); }
  uint16_t WParamHi() const { return static_cast<uint16_t>((WParam >> 16) & 0xFFFF); }
  int16_t LParamLoS() const { return static_cast<int16_t>(LParam & 0xFFFF); }
  int16_t LParamHiS() const { return static_cast<int16_t>((LParam >> 16) & 0xFFFF); }
};

// One platform message as the message loop sees it (the layout of the platform's MSG).
struct TMsg {
  void* hwnd = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;
  int32_t ptX = 0, ptY = 0;
  uint32_t lPrivate = 0;
};

// Mouse messages: key state in WParam, client coordinates (signed 16-bit) in LParam.
struct TWMMouse {
  TMessage& M;
  int X() const { return M.LParamLoS(); }
  int Y() const { return M.LParamHiS(); }
  uint32_t Keys() const { return static_cast<uint32_t>(M.WParam); }
};
inline intptr_t PointToLParam(int X, int Y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(X))) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(Y)) << 16));
}

// The paint message of every control: WParam the device context, LParam an optional surface
// (a TDIB*, null when the platform sends WM_PAINT). Offsets travel through the device context's
// window origin and the surface's origin together.
class TDIB;
struct TWMPaint {
  TMessage& M;
  HDC DC() const { return reinterpret_cast<HDC>(M.WParam); }
  TDIB* Surface() const { return reinterpret_cast<TDIB*>(M.LParam); }
};
inline TMessage PaintMessage(HDC DC, TDIB* Surface) {
  return TMessage{0x000F /* WM_PAINT */, reinterpret_cast<uintptr_t>(DC), reinterpret_cast<intptr_t>(Surface), 0};
}

// The marks GetMessageExtraInfo puts on mouse messages the platform made from touch or a pen.
constexpr uintptr_t kMouseEventSignatureMask = 0xFFFFFF00, kMouseEventSignature = 0xFF515700;
constexpr uintptr_t kMouseEventTouchBit = 0x80;
inline bool IsPenOrTouchExtraInfo(uintptr_t Info) { return (Info & kMouseEventSignatureMask) == kMouseEventSignature; }
inline bool IsTouchExtraInfo(uintptr_t Info) { return IsPenOrTouchExtraInfo(Info) && (Info & kMouseEventTouchBit); }

// Key messages: virtual key or character in WParam, key data (repeat, scan code, flags) in LParam.
struct TWMKey {
  TMessage& M;
  uint16_t CharCode() const { return static_cast<uint16_t>(M.WParam); }
  void SetCharCode(uint16_t C) { M.WParam = C; }
  int32_t KeyData() const { return static_cast<int32_t>(M.LParam); }
};

constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_ACTIVATE = CM_BASE + 0;
constexpr uint32_t CM_DEACTIVATE = CM_BASE + 1;
constexpr uint32_t CM_DIALOGKEY = CM_BASE + 5;
constexpr uint32_t CM_DIALOGCHAR = CM_BASE + 6;
constexpr uint32_t CM_FOCUSCHANGED = CM_BASE + 7;
constexpr uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr uint32_t CM_HITTEST = CM_BASE + 10;
constexpr uint32_t CM_VISIBLECHANGED = CM_BASE + 11;
constexpr uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr uint32_t CM_COLORCHANGED = CM_BASE + 13;
constexpr uint32_t CM_FONTCHANGED = CM_BASE + 14;
constexpr uint32_t CM_CURSORCHANGED = CM_BASE + 15;
constexpr uint32_t CM_TEXTCHANGED = CM_BASE + 18;
constexpr uint32_t CM_MOUSEENTER = CM_BASE + 19;
constexpr uint32_t CM_MOUSELEAVE = CM_BASE + 20;
constexpr uint32_t CM_MENUCHANGED = CM_BASE + 21;
constexpr uint32_t CM_APPKEYDOWN = CM_BASE + 22;
constexpr uint32_t CM_BUTTONPRESSED = CM_BASE + 24;
constexpr uint32_t CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr uint32_t CM_ENTER = CM_BASE + 26;
constexpr uint32_t CM_EXIT = CM_BASE + 27;
constexpr uint32_t CM_DESIGNHITTEST = CM_BASE + 28;
constexpr uint32_t CM_ICONCHANGED = CM_BASE + 29;
constexpr uint32_t CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr uint32_t CM_INVOKEHELP = CM_BASE + 31;
constexpr uint32_t CM_WINDOWHOOK = CM_BASE + 32;
constexpr uint32_t CM_RELEASE = CM_BASE + 33;
constexpr uint32_t CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr uint32_t CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr uint32_t CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr uint32_t CM_WININICHANGE = CM_BASE + 37;
constexpr uint32_t CM_FONTCHANGE = CM_BASE + 38;
constexpr uint32_t CM_TIMECHANGE = CM_BASE + 39;
constexpr uint32_t CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr uint32_t CM_UIACTIVATE = CM_BASE + 41;
constexpr uint32_t CM_UIDEACTIVATE = CM_BASE + 42;
constexpr uint32_t CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr uint32_t CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr uint32_t CM_GETDATALINK = CM_BASE + 45;
constexpr uint32_t CM_CHILDKEY = CM_BASE + 46;
constexpr uint32_t CM_HINTSHOW = CM_BASE + 48;
constexpr uint32_t CM_RECREATEWND = CM_BASE + 51;
constexpr uint32_t CM_INVALIDATE = CM_BASE + 52;
constexpr uint32_t CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr uint32_t CM_CONTROLCHANGE = CM_BASE + 54;
constexpr uint32_t CM_CHANGED = CM_BASE + 55;
constexpr uint32_t CM_BORDERCHANGED = CM_BASE + 59;
constexpr uint32_t CM_MOUSEWHEEL = CM_BASE + 67;
constexpr uint32_t CM_INVALIDATECONTROL = CM_BASE + 80;
constexpr uint32_t CM_PARENTBIDIMODECHANGED = CM_BASE + 81;
constexpr uint32_t CM_CAPTURELOST = CM_BASE + 90;
constexpr uint32_t CM_CHILDBOUNDSCHANGED = CM_BASE + 91;

constexpr uint32_t CM_LAST = 0xB3FF;

// The key notifications: CN_BASE plus each of the platform's ten key messages.
constexpr uint32_t CN_BASE = 0xBC00;
constexpr uint32_t CN_KEYDOWN = CN_BASE + 0x0100;
constexpr uint32_t CN_KEYUP = CN_BASE + 0x0101;
constexpr uint32_t CN_CHAR = CN_BASE + 0x0102;
constexpr uint32_t CN_DEADCHAR = CN_BASE + 0x0103;
constexpr uint32_t CN_SYSKEYDOWN = CN_BASE + 0x0104;
constexpr uint32_t CN_SYSKEYUP = CN_BASE + 0x0105;
constexpr uint32_t CN_SYSCHAR = CN_BASE + 0x0106;
constexpr uint32_t CN_SYSDEADCHAR = CN_BASE + 0x0107;
constexpr uint32_t CN_KEYLAST = CN_BASE + 0x0108;
constexpr uint32_t CN_UNICHAR = CN_BASE + 0x0109;
constexpr uint32_t CN_LAST = 0xBCFF;

// The clock's range (WM_APP + 0x3F0 ..). The font cache library's clock window cannot include
// this header (it is built below the class library); its number is kept equal here.
constexpr uint32_t RZM_CLOCK_FIRST = 0x83F0;
constexpr uint32_t RZM_ANIMCLOCK_TICK = 0x83F1;  // libs/fontcache AnimClock_win32: one tick
// QuickTimers' timer window: wParam the timer, lParam the dropped ticks the message carries.
constexpr uint32_t RZM_TIMER_TICK = 0x83F2;
constexpr uint32_t RZM_CLOCK_LAST = 0x83FF;

// The toolkit's range.
constexpr uint32_t RZM_TOOLKIT_FIRST = 0xB400;
constexpr uint32_t RZM_TOOLKIT_LAST = 0xB7FF;
// forms: posted by a child form whose sizing step froze its parent's updates; unfreezes them.
constexpr uint32_t RZM_WPFORM_SIZED = RZM_TOOLKIT_FIRST + 0x40;

// The host's range.
constexpr uint32_t RZM_HOST_FIRST = 0xB800;
constexpr uint32_t RZM_HOST_LAST = 0xB8FF;

// CM_HITTEST: LParam holds the point in the control's coordinates; a non-zero Result says the
// point belongs to the control (the default answers HTCLIENT = 1).
// CM_MOUSEENTER / CM_MOUSELEAVE: LParam is the control that the pointer entered or left (a
// child's notification passes up to its parents with the child in LParam).
// CM_DIALOGKEY / CM_DIALOGCHAR: WParam the key or character, LParam the key data; Result
// non-zero when handled.
// CM_CONTROLCHANGE: sent to a parent after a child joined it (LParam 1) and before a child
// leaves it (LParam 0); WParam is the child.
// CM_CHILDBOUNDSCHANGED: sent to a parent after a child's bounds changed by the child's own
// SetBounds, outside the parent's alignment pass (which places its children itself); WParam is
// the child.
// CM_INVALIDATECONTROL: sent to a windowless control's parent to repaint it (LParam: the control).

}  // namespace rz
