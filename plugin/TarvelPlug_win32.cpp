// TarvelPlug_x64.dll: the export and the library's start-up and shut-down.
#include <windows.h>

#include "controls/framework/QuickDispMetrics.h"
#include "graphics/QuickFont.h"
#include "plugin/PlugApp_win32.h"
#include "plugin/SynthForm_win32.h"
#include "plugin/TestPlug.h"

namespace rz {
namespace {

std::unique_ptr<INotebookEditor> MakeSynthForm(TTestPlug& Plug) {
  RegisterEditorClasses();
  auto* made = Create<TSynthEditorForm>(nullptr);
  std::unique_ptr<INotebookEditor> form(made);
  made->SetPlug(&Plug);
  // A form without its controls (no resource) or without a window (no desktop) is no use; the
  // plain editor keeps the pages then.
  if (!made->SelBar || !made->EnableBtn || !made->InfoEdit || !form->FormHandle()) return nullptr;
  return form;
}

bool GStarted = false;

// The toolkit's services end with the last instance, the font unit after them (the services
// still draw with the font cache library while they end).
void LastInstanceGone() {
  FinalizeToolkitServices();
  FinalizeQuickFonts();
}

void StartUp() {
  if (GStarted) return;
  GStarted = true;
  PlugLibraryStartup(&Win32PlugApplication());
  SetNotebookEditorFactory(&MakeSynthForm);
  // The font unit ends with the last instance: it unloads the font cache library, which frees
  // its cache then. Not at our own unload: FreeLibrary must not run under the loader lock.
  PlugHelper().LastInstanceGone = &LastInstanceGone;
}

// Every instance may be the first after the last one went: the services start again then.
void StartInstance() {
  StartUp();
  RegisterEditorClasses();
  InitDispMetrics();
}

}  // namespace
}  // namespace rz

extern "C" __declspec(dllexport) rz::TTarvelPlugObject* CreatePlugInstance(rz::TTarvelPlugHost* Host,
                                                                           rz::TPlugPtr Tag) {
  try {
    rz::StartInstance();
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
