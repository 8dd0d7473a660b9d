// Real input for the menu tests under Wine: a second thread drives the mouse and the keyboard
// through SendInput while the menu's loop runs on the test's thread, as a person would.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

namespace rz {

class TInjector {
 public:
  // Made on the thread whose menu loop the script drives.
  explicit TInjector(std::function<void(TInjector&)> Script)
      : FTarget(GetCurrentThreadId()), FThread([this, Script] { Script(*this); }) {}
  ~TInjector() { Join(); }
  void Join() {
    if (FThread.joinable()) FThread.join();
  }

  // The pointer while a loop runs: mouse messages posted to the loop's thread in screen
  // coordinates, in order. (Moves through SendInput go through the X server under Wine, whose
  // late echo of an earlier position can overtake a later move.)
  static DWORD Thread() { return Current ? Current->FTarget : 0; }
  static void MoveTo(int X, int Y, WPARAM Keys = 0) { Post(WM_MOUSEMOVE, X, Y, Keys); }
  static void Click(int X, int Y) {
    Post(WM_MOUSEMOVE, X, Y, 0);
    Post(WM_LBUTTONDOWN, X, Y, MK_LBUTTON);
    Post(WM_LBUTTONUP, X, Y, 0);
  }
  static void DoubleClick(int X, int Y) {
    Click(X, Y);
    Post(WM_LBUTTONDBLCLK, X, Y, MK_LBUTTON);
    Post(WM_LBUTTONUP, X, Y, 0);
  }
  static void Post(UINT Msg, int X, int Y, WPARAM Keys) {
    PostThreadMessageW(Thread(), Msg, Keys, MAKELPARAM(X, Y));
  }

  // The real pointer and buttons (SendInput), for what must start outside any loop or must
  // change the device's button state: each waits until the desktop's pointer is there.
  static void RealMoveTo(int X, int Y) { Send(X, Y, 0); }
  static void RealButton(DWORD Flag) {
    POINT p{};
    GetCursorPos(&p);
    Send(p.x, p.y, Flag);
  }
  static void RealClick(int X, int Y, DWORD Down = MOUSEEVENTF_LEFTDOWN, DWORD Up = MOUSEEVENTF_LEFTUP) {
    Send(X, Y, Down);
    Send(X, Y, Up);
  }
  static void Send(int X, int Y, DWORD Flags) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // The platform maps a normalised coordinate to floor(c × size / 65536): round up.
    in.mi.dx = static_cast<LONG>((static_cast<int64_t>(X) * 65536 + w - 1) / w);
    in.mi.dy = static_cast<LONG>((static_cast<int64_t>(Y) * 65536 + h - 1) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | Flags;
    SendInput(1, &in, sizeof(in));
    const DWORD until = GetTickCount() + 2000;
    POINT p{};
    while (GetCursorPos(&p) && (p.x != X || p.y != Y) && GetTickCount() < until) Sleep(1);
  }
  static void Key(WORD Vk) {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = Vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
  }
  // Waits for an event set by the test's thread; false after Ms (the test then fails and the
  // script ends the menu with Escape so that nothing hangs).
  static bool Wait(HANDLE E, DWORD Ms = 10000) { return WaitForSingleObject(E, Ms) == WAIT_OBJECT_0; }

  static inline TInjector* Current = nullptr;

 private:
  struct TSetCurrent {
    explicit TSetCurrent(TInjector* I) { Current = I; }
  };
  DWORD FTarget;
  TSetCurrent FSet{this};
  std::thread FThread;
};

// An auto-reset event.
struct TSignal {
  HANDLE H = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~TSignal() { CloseHandle(H); }
  void Set() { SetEvent(H); }
};

}  // namespace rz
