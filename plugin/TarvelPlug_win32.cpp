// TarvelPlug_x64.dll: the export and the library's start-up and shut-down.
#include <windows.h>

#include "controls/framework/QuickDispMetrics.h"
#include "controls/menus/QuickPopupWindow.h"
#include "graphics/QuickFont.h"
#include "plugin/PlugApp_win32.h"
#include "plugin/SynthForm_win32.h"
#include "plugin/TestPlug.h"

namespace rz {
namespace {

std::unique_ptr<INotebookEditor> MakeSynthForm(TTestPlug& Plug) {
  RegisterEditorClasses();
  TSynthEditorForm* made = nullptr;
  try {
    made = Create<TSynthEditorForm>(nullptr);
  } catch (...) {
    return nullptr;  // an unreadable form resource: what was made is already freed
  }
  std::unique_ptr<INotebookEditor> form(made);
  made->SetPlug(&Plug);
  // A form without its controls (no resource) or without a window (no desktop) is no use; the
  // plain editor keeps the pages then.
  if (!made->SelBar || !made->EnableBtn || !made->InfoEdit || !form->FormHandle()) return nullptr;
  return form;
}

bool GStarted = false;

// The toolkit's services end with the last instance (their windows and clock subscriptions
// must not outlive this library's code) and start again with the next; the font unit ends
// after them (they still draw while they end), which unloads the font cache library and so
// frees its cache. Here, not at our own unload: FreeLibrary must not run under the loader lock.
void LastInstanceGone() {
  FinishMenuFades();
  FinalizeToolkitServices();
  FinalizeQuickFonts();
}

void StartUp() {
  if (GStarted) return;
  GStarted = true;
  PlugLibraryStartup(&Win32PlugApplication());
  SetNotebookEditorFactory(&MakeSynthForm);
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
