// Linked into every Windows test program that is not a GUI test: such a program runs beside the
// GUI tests, so it must not start the Wine desktop they share (the first window, cursor or
// screen query of a process starts it when none runs). If this program started it, the run
// fails here: make the program leave windows alone, or make it a GUI test.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

class TNoDesktop : public ::testing::Environment {
 public:
  void TearDown() override {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    bool started = false;
    for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
      if (e.th32ParentProcessID == GetCurrentProcessId() && lstrcmpiW(e.szExeFile, L"explorer.exe") == 0) started = true;
    CloseHandle(snap);
    EXPECT_FALSE(started) << "this program started the desktop that the GUI tests share";
  }
};

const auto* gNoDesktop = ::testing::AddGlobalTestEnvironment(new TNoDesktop);

}  // namespace
