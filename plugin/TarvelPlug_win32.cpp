// TarvelPlug_x64.dll: the export and the library's start-up and shut-down.
#include <windows.h>

#include "graphics/QuickFont.h"
#include "plugin/PlugApp_win32.h"
#include "plugin/SynthForm_win32.h"
#include "plugin/TestPlug.h"

namespace rz {
namespace {

std::unique_ptr<INotebookEditor> MakeSynthForm(TTestPlug& Plug) {
  std::unique_ptr<INotebookEditor> form(Create<TSynthEditorForm>(nullptr));
  static_cast<TSynthEditorForm*>(form.get())->SetPlug(&Plug);
  // A form without a window (no desktop) is no use; the plain editor keeps the pages then.
  if (!form->FormHandle()) return nullptr;
  return form;
}

bool GStarted = false;

void StartUp() {
  if (GStarted) return;
  GStarted = true;
  PlugLibraryStartup(&Win32PlugApplication());
  SetNotebookEditorFactory(&MakeSynthForm);
  // The font unit ends with the last instance: it unloads the font cache library, which frees
  // its cache then. Not at our own unload: FreeLibrary must not run under the loader lock.
  PlugHelper().LastInstanceGone = &FinalizeQuickFonts;
}

}  // namespace
}  // namespace rz

extern "C" __declspec(dllexport) rz::TTarvelPlugObject* CreatePlugInstance(rz::TTarvelPlugHost* Host,
                                                                           rz::TPlugPtr Tag) {
  try {
    rz::StartUp();
    return (new rz::TTestPlug(Tag, Host))->Object();
  } catch (...) {
    return nullptr;
  }
}

namespace __gnu_cxx {
void __freeres() noexcept;  // the C++ runtime's: frees its exception emergency pool
}

BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID Reserved) {
  // On FreeLibrary (Reserved null) the hooks go; at process exit nothing is touched.
  if (Reason == DLL_PROCESS_DETACH && Reserved == nullptr) {
    if (rz::GStarted) {
      try {
        rz::PlugLibraryShutdown();
        // The application's windows must not outlive the code of their window procedures.
        rz::FreeApplication();
      } catch (...) {
      }
    }
    // The C++ runtime is linked in and goes with us; its pool would stay behind on every unload.
    __gnu_cxx::__freeres();
  }
  return TRUE;
}
