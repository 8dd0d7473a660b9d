// Stand-in for one of the maker's shared libraries: says who it is and under which error mode
// the loader ran it.
#include <windows.h>

namespace {
UINT g_modeAtLoad = 0xFFFFFFFFu;
}

extern "C" __declspec(dllexport) int RzMarker() { return 0x5A17; }
extern "C" __declspec(dllexport) unsigned RzErrorModeAtLoad() { return g_modeAtLoad; }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_modeAtLoad = GetErrorMode();
  return TRUE;
}
