// A gesture source for tests: the platform (Wine) delivers no gestures, so a test posts the
// gesture message with a handle of its own and this source hands the control the record
// prepared for it, counting the records closed and the configurations set.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "controls/framework/TouchGestures.h"

namespace rz::test {

class TTestGestures {
 public:
  TTestGestures() {
    Self() = this;
    SetGestureSource(&kSource);
  }
  ~TTestGestures() {
    SetGestureSource(nullptr);
    Self() = nullptr;
  }
  // Posts WM_GESTURE for a record (Location in screen coordinates) and delivers it.
  void Post(HWND Window, TGestureInfo Info) {
    const intptr_t h = FNext++;
    FRecords[h] = Info;
    PostMessageW(Window, WM_GESTURE, Info.Id, h);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  void Post(HWND Window, uint32_t Id, uint32_t Flags, POINT Client, uint32_t Distance = 0) {
    ClientToScreen(Window, &Client);
    TGestureInfo g;
    g.Id = Id;
    g.Flags = Flags;
    g.Location = TPoint{Client.x, Client.y};
    g.Distance = Distance;
    Post(Window, g);
  }
  int Closed = 0;
  struct TConfigured {
    void* Window;
    std::vector<TGestureConfig> Configs;
  };
  std::vector<TConfigured> Configured;

 private:
  static TTestGestures*& Self() {
    static TTestGestures* s = nullptr;
    return s;
  }
  static bool Read(intptr_t Handle, TGestureInfo& Info) {
    auto it = Self()->FRecords.find(Handle);
    if (it == Self()->FRecords.end()) return false;
    Info = it->second;
    return true;
  }
  static void Close(intptr_t Handle) {
    if (Self()->FRecords.erase(Handle)) ++Self()->Closed;
  }
  static void Configure(void* Window, const TGestureConfig* Configs, uint32_t Count) {
    Self()->Configured.push_back({Window, std::vector<TGestureConfig>(Configs, Configs + Count)});
  }
  static constexpr TGestureSource kSource{&Read, &Close, &Configure};
  std::map<intptr_t, TGestureInfo> FRecords;
  intptr_t FNext = 0x6E570000;
};

}  // namespace rz::test
