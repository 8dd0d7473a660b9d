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
  explicit TInjector(std::function<void(TInjector&)> Script) : FThread([this, Script] { Script(*this); }) {}
  ~TInjector() { Join(); }
  void Join() {
    if (FThread.joinable()) FThread.join();
  }

  static void MoveTo(int X, int Y) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // The platform maps a normalised coordinate to floor(c × size / 65536): round up.
    in.mi.dx = static_cast<LONG>((static_cast<int64_t>(X) * 65536 + w - 1) / w);
    in.mi.dy = static_cast<LONG>((static_cast<int64_t>(Y) * 65536 + h - 1) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(in));
  }
  static void Button(DWORD Flag) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = Flag;
    SendInput(1, &in, sizeof(in));
  }
  static void Click(int X, int Y, DWORD Down = MOUSEEVENTF_LEFTDOWN, DWORD Up = MOUSEEVENTF_LEFTUP) {
    MoveTo(X, Y);
    Button(Down);
    Button(Up);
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

 private:
  std::thread FThread;
};

// An auto-reset event.
struct TSignal {
  HANDLE H = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~TSignal() { CloseHandle(H); }
  void Set() { SetEvent(H); }
};

}  // namespace rz
