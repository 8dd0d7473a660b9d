// The factory of the run-time library, found by the shared library locator.
#include <windows.h>

#include "graphics/RendererBinding.h"
#include "platform/QVLibrary.h"

namespace rz {

agg::TAggCreateInstanceFn LoadLibraryRendererFactory() {
  void* lib = LoadSharedLibrary(u"dsp_ippv2.dll", true);
  if (!lib) return nullptr;
  FARPROC p = GetProcAddress(static_cast<HMODULE>(lib), "AggCreateInstance");
  return reinterpret_cast<agg::TAggCreateInstanceFn>(reinterpret_cast<void*>(p));
}

}  // namespace rz
