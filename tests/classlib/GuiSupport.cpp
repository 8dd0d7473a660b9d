/*
 * Drives real windows for the GUI tests and records what reaches the controls. Input helpers send
 * or set the input and then pump where delivery goes through the queue; the probe control appends
 * its mouse traffic to the shared gLog, which nothing here clears. The test box adds published
 * properties, a key log and a load counter for the streaming tests.
 */
#include "GuiSupport.h"

#include <windowsx.h>

#include "classlib/TypInfo.h"

namespace rzt {

std::vector<std::string> gLog;

// Returns once the queue is empty and never waits, so messages that handlers post meanwhile are
// handled too, but a later timer is not.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void PumpInput() {
  Pump();
  Pump();
}

void PointerTo(int X, int Y) {
  SetCursorPos(X, Y);
  INPUT i{};
  i.type = INPUT_MOUSE;
  i.mi.dwFlags = MOUSEEVENTF_MOVE;
  SendInput(1, &i, sizeof i);
  PumpInput();
}

void LeftButton(bool Down) {
  INPUT i{};
  i.type = INPUT_MOUSE;
  i.mi.dwFlags = Down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &i, sizeof i);
  PumpInput();
}

HWND MakeHostWindow(int W, int H) {
  // A window class can be registered only once per process under a name, so later calls reuse it.
  static bool reg = false;
  if (!reg) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TestHostWindow";
    RegisterClassW(&wc);
    reg = true;
  }
  HWND h = CreateWindowExW(0, L"TestHostWindow", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                           10, 10, W, H, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  Pump();
  return h;
}

void SetKeys(std::initializer_list<int> Down) {
  // Starts from all keys up, so keys not listed are released and an empty list clears everything.
  // The high bit, 0x80, marks a key as down.
  BYTE k[256] = {};
  for (int v : Down) k[v] = 0x80;
  // Code that asks for plain Shift or Ctrl must also see the left and right keys. The reverse is
  // not filled in: VK_CONTROL alone leaves VK_LCONTROL up.
  if (k[VK_LSHIFT] || k[VK_RSHIFT]) k[VK_SHIFT] = 0x80;
  if (k[VK_LCONTROL] || k[VK_RCONTROL]) k[VK_CONTROL] = 0x80;
  SetKeyboardState(k);
}

LPARAM At(int X, int Y) { return MAKELPARAM(X, Y); }

void TProbe::WndProc(rz::TMessage& M) {
  switch (M.Msg) {
    case rz::CM_HITTEST:
      // Answered without the base class; a probe that is not solid reports no hit.
      M.Result = solid ? HTCLIENT : 0;
      return;
    case rz::CM_MOUSEENTER:
      if (M.LParam == 0) gLog.push_back(id + " enter");
      break;
    case rz::CM_MOUSELEAVE:
      if (M.LParam == 0) gLog.push_back(id + " leave");
      break;
    case WM_CAPTURECHANGED:
      lostCapture = true;
      gLog.push_back(id + " capture lost");
      break;
  }
  rz::TGraphicControl::WndProc(M);
}

void TProbe::MouseDown(rz::TMouseButton, rz::TShiftState, int X, int Y) {
  gLog.push_back(id + " down " + std::to_string(X) + "," + std::to_string(Y));
}
void TProbe::MouseMove(rz::TShiftState, int X, int Y) {
  gLog.push_back(id + " move " + std::to_string(X) + "," + std::to_string(Y));
}
void TProbe::MouseUp(rz::TMouseButton, rz::TShiftState, int X, int Y) {
  gLog.push_back(id + " up " + std::to_string(X) + "," + std::to_string(Y));
}

}  // namespace rzt

namespace rz {

// These defaults must match the member initialisers in the class, because a property absent from a
// resource keeps the constructor's value.
RZ_IMPLEMENT_CLASS(TTestBox, TCustomControl) {
  B.Prop("Label", &TTestBox::Label, &TTestBox::SetLabel).DefaultS(u"none");
  B.Enum("Mode", &TTestBox::Mode, &TTestBox::SetMode, {"tmView", "tmEdit"}).Default(tmView);
  B.Set("Flags", &TTestBox::Flags, &TTestBox::SetFlags, {"tfWordBreak", "tfUseTab", "tfAutoY"}).Default(0);
  B.Prop("Ratio", &TTestBox::Ratio, &TTestBox::SetRatio).DefaultF(1.0);
}

void TTestBox::WndProc(TMessage& M) {
  if (M.Msg == WM_GETDLGCODE) {
    M.Result = dlgCode;
    return;
  }
  TCustomControl::WndProc(M);
}

void TTestBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  keys.push_back(std::to_string(Key));
  TCustomControl::KeyDown(Key, Shift);
}

void TTestBox::Loaded() {
  static int counter = 0;
  loadedOrder = counter++;
  TCustomControl::Loaded();
}

}  // namespace rz
