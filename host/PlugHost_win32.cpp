// PlugHost.exe: the substitute host.
//   PlugHost.exe [--plugin DLL] [PROJECT]                      the window, with PROJECT or one notebook
//   PlugHost.exe [--plugin DLL] --script FILE [--out FILE] [--var NAME=VALUE]...   script mode
#include <objbase.h>
#include <shellapi.h>

#include "host/Host_win32.h"

using namespace rz;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring plugin, script, out, project;
  std::map<std::string, std::string> vars;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    auto next = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
    if (a == L"--plugin") plugin = next();
    else if (a == L"--script") script = next();
    else if (a == L"--out") out = next();
    else if (a == L"--var") {
      std::string kv = Narrow(next());
      size_t eq = kv.find('=');
      if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    } else project = a;
  }
  LocalFree(argv);
  if (plugin.empty()) {
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    plugin.assign(exe, n);
    plugin.erase(plugin.find_last_of(L"\\/") + 1);
    plugin += L"TarvelPlug_x64.dll";
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int code = 0;
  {
    THost host;
    host.RecordSharedFolder();
    host.CreateMainWindow(script.empty());
    std::string err;
    if (!host.LoadPlugin(plugin, err)) {
      if (script.empty()) MessageBoxW(nullptr, Wide(err).c_str(), L"PlugHost", MB_ICONERROR);
      else fprintf(stdout, "error: %s\n", err.c_str());
      CoUninitialize();
      return 3;
    }
    if (!script.empty()) {
      std::vector<uint8_t> text;
      if (!ReadWholeFile(script, text, err)) {
        fprintf(stdout, "error: %s\n", err.c_str());
        code = 2;
      } else {
        FILE* o = out.empty() ? nullptr : _wfopen(out.c_str(), L"wb");
        code = RunScript(host, std::string(text.begin(), text.end()), vars, o);
        if (o) fclose(o);
      }
    } else {
      bool opened = false;
      bool exists = !project.empty() && GetFileAttributesW(project.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (exists) {
        opened = host.LoadProject(project, err);
        if (!opened) MessageBoxW(host.MainWindow(), Wide(err).c_str(), L"PlugHost", MB_ICONERROR);
      }
      if (!opened) {
        host.NewProject();
        // A project name that does not exist yet is where Save goes; a file that would not
        // load is never written over.
        if (!project.empty() && !exists) host.SaveProject(project, err);
      }
      // The same delivery as script mode's pump: accelerators for the host's own windows only.
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) host.Deliver(m);
    }
  }
  CoUninitialize();
  return code;
}
