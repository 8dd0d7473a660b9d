// Exports of dsp_ippv2_x64.dll.
#include "libs/dsp/AggRenderer.h"

extern "C" __declspec(dllexport) rz::agg::TAggInstance* AggCreateInstance() {
  return rz::agg::CreateRenderer();  // catches everything itself
}

#include <windows.h>

namespace __gnu_cxx {
void __freeres() noexcept;  // the C++ runtime's: frees its exception emergency pool
}

// Unloaded by FreeLibrary (Reserved null): the C++ runtime is linked in and goes with us, and
// its exception pool would stay behind on every unload. Nothing outside the library is called.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID Reserved) {
  if (Reason == DLL_PROCESS_DETACH && Reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}
