// PlugHost: the substitute host. Loads TarvelPlug_x64.dll, answers the host services, keeps a
// project of instances (each in its own plug-in window with the editor parented in, a page
// strip for automation and a status line for hints and progress), saves and loads projects
// and runs scripts. UI thread only.
#pragma once

#include <windows.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/HintText.h"
#include "host/ProjectFile.h"
#include "plugin/ZP_Def.h"

namespace rz {

class THost;

// The main window's menu commands (WM_COMMAND identifiers).
enum THostMenu : UINT { hmNew = 100, hmOpen, hmSave, hmSaveAs, hmExit, hmAdd = 200, hmRemove, hmShow, hmHide };

// Script mode: questions and file dialogs take their answers from the script, and the script
// can make the plug-in or the state stream fail on purpose.
struct THostScripted {
  bool On = false;
  std::deque<int> Answers;          // IDYES, IDNO, IDCANCEL
  std::deque<std::wstring> Files;   // for the next file dialogs
  std::vector<std::string> Shown;   // "asked: ..." and "told: ..." lines, for the script's output
  std::vector<std::string> Unanswered;
  int Asked = 0;
  std::string LastTold;
  int RefuseInstancesAfter = -1;    // the plug-in makes this many more instances, then none
  long long StateLimit = -1;        // a state stream takes this many bytes, then is full
};

struct THostInstance {
  THost* Host = nullptr;
  int Number = 0;  // as shown to the user and to scripts
  TTarvelPlugObject* Plug = nullptr;
  HWND Window = nullptr;  // the plug-in window
  HWND PageEdit = nullptr, SetButton = nullptr, PrevButton = nullptr, NextButton = nullptr;
  bool EditorShown = false;
  bool Ready = false;        // the plug-in sent its last start-up command
  RECT Limits{};             // host command 5
  SIZE EditorSize{297, 211}; // the editor's area inside the window
  std::u16string Hint;       // last hint, formatting codes included
  std::u16string Progress;
  int ParamChanges = 0;
  int32_t LastParamChanged = 0;
  // The host's own menu entry for the parameter: while off, the host does not record the
  // parameter changes the editor reports.
  bool AutomationOn = true;
  std::string MenuLabels[5];
  TPlugMenuEntry MenuEntries[5]{};
};

struct THostStats {
  size_t PrivateBytes = 0, WorkingSet = 0;
  DWORD Handles = 0, GdiObjects = 0, UserObjects = 0;
  DWORD NextHandle = 0;  // the lowest free kernel handle value
  int Windows = 0;
};

class THost {
 public:
  THost();
  ~THost();

  // Loads the plug-in library; false with a message.
  bool LoadPlugin(const std::wstring& Path, std::string& Error);
  void CreateMainWindow(bool Visible);
  HWND MainWindow() const { return FMain; }
  void RecordSharedFolder();

  THostInstance* AddInstance(std::string& Error);
  void RemoveInstance(THostInstance* I);
  void RemoveAll();
  THostInstance* Instance(int Number) const;
  const std::vector<std::unique_ptr<THostInstance>>& Instances() const { return FInstances; }

  // Every message of the thread passes here: the host's accelerators, then the usual handling.
  void Deliver(MSG& M);
  // Whether the host's accelerators may act on a key for W: its own windows, never a plug-in's
  // editor or anything else the plug-in made.
  bool HostWindowForKeys(HWND W) const;
  HWND ListWindow() const { return FList; }

  void ShowEditor(THostInstance* I, bool Show);
  // Parameter automation through HandleParam; returns the plug-in's answer.
  int32_t Param(THostInstance* I, int32_t Value, int32_t Flags);
  std::string ParamName(THostInstance* I);
  // False (Out partial) when the plug-in's writing stopped short.
  bool SaveState(THostInstance* I, std::vector<uint8_t>& Out);
  void LoadState(THostInstance* I, const std::vector<uint8_t>& State);
  bool Preview(THostInstance* I, std::vector<uint8_t>& Png, int32_t& W, int32_t& H);
  void ResizeEditor(THostInstance* I, int W, int H);

  bool SaveProject(const std::wstring& Path, std::string& Error);
  bool EncodeCurrentProject(std::vector<uint8_t>& Out, std::string& Error);
  // Whether the project changed since it was made, opened or saved.
  bool Unsaved();
  // Leaving the open project (New, Open, Exit): changes are offered for saving first; false
  // when the user cancels or the save did not happen.
  bool MayLeaveProject();
  // All or nothing: a project that does not open whole leaves the open one and its path as
  // they were.
  bool LoadProject(const std::wstring& Path, std::string& Error);
  void NewProject();
  const std::wstring& ProjectPath() const { return FProjectPath; }

  uint64_t IdleCount() const { return FIdle; }
  THostStats Stats() const;
  void Pump(DWORD Milliseconds);
  void RefreshList();
  void UpdateInstanceTitle(THostInstance* I);

  // A question (MessageBox answers) and an error message for the user; in script mode both go
  // to the script.
  int Ask(const std::wstring& Text, UINT Flags);
  void Tell(const std::string& Text);
  THostScripted Scripted;

  // Host services.
  TPlugPtr Dispatch(THostInstance* I, int32_t ID, TPlugPtr Index, TPlugPtr Value);
  void ParamChanged(THostInstance* I, int32_t Index, int32_t Value);
  void ShowHint(THostInstance* I, const char* Text);
  THostInstance* Live(THostInstance* I) const;

 private:
  static LRESULT CALLBACK MainProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK PlugProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT MainMessage(HWND, UINT, WPARAM, LPARAM);
  LRESULT PlugMessage(THostInstance* I, HWND, UINT, WPARAM, LPARAM);
  void CreatePlugWindow(THostInstance* I);
  void LayoutPlugWindow(THostInstance* I);
  void PaintPlugWindow(THostInstance* I, HDC DC);
  void MenuCommand(UINT ID);
  void KeepOnDesktop(HWND W);
  void MarkClean();
  void ChooseHostEntry(THostInstance* I, int Entry);
  bool AskPath(bool Save, std::wstring& Path);

  struct THostObject {
    TTarvelPlugHost Base;
    THost* Self;
  } FObject{};
  HMODULE FDll = nullptr;
  TCreatePlugInstance FCreate = nullptr;
  HWND FMain = nullptr, FList = nullptr, FMainStatus = nullptr;
  std::vector<std::unique_ptr<THostInstance>> FInstances;
  uint64_t FIdle = 0;
  std::wstring FProjectPath;
  std::vector<uint8_t> FClean;  // the project as last made, opened or saved
  HFONT FBold = nullptr;
  HACCEL FAccel = nullptr;
};

std::wstring Wide(const std::string& Utf8);
std::string Narrow(const std::wstring& W);
bool ReadWholeFile(const std::wstring& Path, std::vector<uint8_t>& Out, std::string& Error);
// A project file: its first bytes are checked before the rest is read.
bool ReadProjectFile(const std::wstring& Path, std::vector<uint8_t>& Out, std::string& Error);
// Writes a temporary file next to Path and renames it over Path, so the old file survives any
// failure before the rename.
bool WriteFileAtomic(const std::wstring& Path, const std::vector<uint8_t>& Data, std::string& Error);

// Runs a script; results go to Out (and the console). Returns the process exit code.
int RunScript(THost& Host, const std::string& Text, const std::map<std::string, std::string>& Vars, FILE* Out);

}  // namespace rz
