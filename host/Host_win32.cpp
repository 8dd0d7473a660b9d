/*
 * Runs a small Win32 host for a plug-in DLL: it makes instances, gives them windows with an editor
 * and page controls, and saves and loads the set as a project. Calls from the plug-in enter
 * through a table of three thunks that find the THost behind the host pointer, while calls to the
 * plug-in go through its own Table. Menus, buttons and plug-in callbacks meet in shared routines
 * such as Param, ShowEditor and ChooseHostEntry. LoadPlugin and CreateMainWindow have to come
 * before the first AddInstance. Unsaved work is found by encoding the project again and comparing
 * the bytes with FClean.
 */
#include "host/Host_win32.h"

#include <commdlg.h>
#include <objidl.h>
#include <psapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>

#include "host/Png.h"
#include "host/WindowPlace.h"
#include "platform/Strings.h"

namespace rz {

namespace {

const wchar_t* const kMainClass = L"PlugHostMain";
const wchar_t* const kPlugClass = L"PlugHostPluginWindow";
const char kHostText[] = "PlugHost 1.0 (substitute host)";
// The client area is strip, editor and status line from top to bottom, so an editor 300 high needs
// 300 + 28 + 22 = 350 pixels. ResizeEditor adds both heights and LayoutPlugWindow takes them off
// again.
constexpr int kStripHeight = 28;
constexpr int kStatusHeight = 22;

// The control IDs count up from 400, so idSetPage, idPrev and idNext are 401 to 403. The host's
// menu entries take 500 to 504.
enum : UINT {
  idList = 300,
  idPageEdit = 400, idSetPage, idPrev, idNext,
  idHostEntry = 500,  // + entry number
};

// Something the path-manager command can point at; the plug-in only keeps the pointer.
struct TPathManager {
  // Filled by RecordSharedFolder. The object is global because Dispatch hands out its address,
  // which must outlive the call and the instance that asked.
  char Folder[MAX_PATH] = {};
} GPathManager;

// The Self pointer lies directly behind the base record, so H + 1 is its address. The
// static_assert in THost's constructor guards this layout; a field put between the two would break
// every callback.
THost* Self(TTarvelPlugHost* H) { return H ? reinterpret_cast<THost* const*>(H + 1)[0] : nullptr; }

// The host services: the plug-in's calls. Nothing may escape them.
TPlugPtr DispatchThunk(TTarvelPlugHost* H, TPlugPtr Tag, int32_t ID, TPlugPtr Index, TPlugPtr Value) {
  // An exception must not unwind into the plug-in's frames. A caught one ends as 0, the same
  // answer an unknown ID gets.
  try {
    // The tag is just cast here. Dispatch looks it up with Live before anything is read through
    // it.
    if (THost* h = Self(H)) return h->Dispatch(reinterpret_cast<THostInstance*>(Tag), ID, Index, Value);
  } catch (...) {
  }
  return 0;
}
void ParamThunk(TTarvelPlugHost* H, TPlugPtr Tag, int32_t Index, int32_t Value) {
  try {
    if (THost* h = Self(H)) h->ParamChanged(reinterpret_cast<THostInstance*>(Tag), Index, Value);
  } catch (...) {
  }
}
void HintThunk(TTarvelPlugHost* H, TPlugPtr Tag, const char* Text) {
  try {
    if (THost* h = Self(H)) h->ShowHint(reinterpret_cast<THostInstance*>(Tag), Text);
  } catch (...) {
  }
}
// One constant table serves all hosts; the thunks tell them apart by the Self pointer behind H.
const TTarvelPlugHostTable kHostTable = {DispatchThunk, ParamThunk, HintThunk};

// Read as 32 bits, a negative value names a system color by its low byte: 0x8000000F gives
// GetSysColor(15). Otherwise the low 24 bits are the color itself.
COLORREF PlugColor(TPlugPtr C) {
  int32_t c = static_cast<int32_t>(C);
  if (c < 0) return GetSysColor(c & 0xFF);
  return static_cast<COLORREF>(c & 0xFFFFFF);
}

// Copies unit by unit, which loses nothing because wchar_t has 16 bits on Windows; a surrogate
// pair passes through as its two units.
std::wstring W16(const std::u16string& S) { return std::wstring(S.begin(), S.end()); }

// The state stream the plug-in writes into: the system's HGLOBAL stream behind a wrapper that
// notices a write that stopped short (and, for scripts, can be full after a given size).
class TSaveStream final : public IStream {
 public:
  // A negative Limit means no limit. Inner is borrowed, with no reference taken, so the caller
  // must keep it alive while the wrapper is in use.
  TSaveStream(IStream* Inner, long long Limit) : FInner(Inner), FLimit(Limit) {}
  // Set by a write that fails or stores too little and not cleared by later good writes, so one
  // test after the save is enough.
  bool Short = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Out) override {
    if (!Out) return E_POINTER;
    if (Id == __uuidof(IUnknown) || Id == __uuidof(ISequentialStream) || Id == __uuidof(IStream)) {
      *Out = static_cast<IStream*>(this);
      return S_OK;
    }
    *Out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives for one save on the host's stack: references are not counted.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void* P, ULONG N, ULONG* Done) override { return FInner->Read(P, N, Done); }
  // Cuts the request to what the limit leaves, makes room, writes, and turns a short write into an
  // error even where the inner stream reported success. With a limit of 100 and 90 bytes written,
  // a request for 30 stores 10, sets Short and returns STG_E_MEDIUMFULL.
  HRESULT STDMETHODCALLTYPE Write(const void* P, ULONG N, ULONG* Done) override {
    ULONG room = N;
    // FWritten is a running total, not a position, so writing over earlier bytes after a Seek uses
    // up the limit as well.
    if (FLimit >= 0 && FWritten + N > FLimit) room = static_cast<ULONG>(std::max(0ll, FLimit - FWritten));
    // The system stream grows to the exact size on every write, which copies the whole state
    // each time: it grows by doubling instead, and Size() is the end of what was written.
    ULARGE_INTEGER here{};
    // A move by zero from the current position reads that position, which a Seek may have changed
    // since the last write. If it cannot be read, the end of the written data stands in for it.
    if (FAILED(FInner->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &here))) here.QuadPart = static_cast<ULONGLONG>(FEnd);
    const long long at = static_cast<long long>(here.QuadPart);
    // A full capacity of 1000 and 10 more bytes ask for 2000; a first write of 5000 bytes asks for
    // exactly 5000. SetSize leaves the seek pointer alone, and if it fails the write below is
    // still tried and decides the result.
    if (at + room > FCapacity) {
      ULARGE_INTEGER c{};
      c.QuadPart = static_cast<ULONGLONG>(std::max<long long>(at + room, FCapacity * 2));
      if (SUCCEEDED(FInner->SetSize(c))) FCapacity = static_cast<long long>(c.QuadPart);
    }
    ULONG done = 0;
    // With no room left the inner stream is not called. A request for zero bytes then succeeds,
    // while a larger one is caught below as short.
    HRESULT hr = room ? FInner->Write(P, room, &done) : S_OK;
    // FWritten and FEnd are built from this count, so a count above the request is cut back first.
    if (done > room) done = room;
    FWritten += done;
    // A high-water mark: going back to patch a header does not shrink the state.
    FEnd = std::max(FEnd, at + done);
    if (Done) *Done = done;
    if (FAILED(hr) || done < N) {
      Short = true;
      if (SUCCEEDED(hr)) hr = STG_E_MEDIUMFULL;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER M, DWORD O, ULARGE_INTEGER* P) override { return FInner->Seek(M, O, P); }
  // FEnd follows a cut downwards: after 500 written bytes, a new size of 200 leaves Size() at 200.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER N) override {
    HRESULT hr = FInner->SetSize(N);
    if (SUCCEEDED(hr)) {
      FCapacity = static_cast<long long>(N.QuadPart);
      FEnd = std::min(FEnd, FCapacity);
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* To, ULARGE_INTEGER N, ULARGE_INTEGER* R, ULARGE_INTEGER* W) override {
    return FInner->CopyTo(To, N, R, W);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD F) override { return FInner->Commit(F); }
  HRESULT STDMETHODCALLTYPE Revert() override { return FInner->Revert(); }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER O, ULARGE_INTEGER N, DWORD T) override {
    return FInner->LockRegion(O, N, T);
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER O, ULARGE_INTEGER N, DWORD T) override {
    return FInner->UnlockRegion(O, N, T);
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* S, DWORD F) override { return FInner->Stat(S, F); }
  // Writes through a clone of the inner stream would miss the counting done here, so callers get
  // null and E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE Clone(IStream** Out) override {
    if (Out) *Out = nullptr;
    return E_NOTIMPL;
  }
  // SaveState copies just this many bytes, because the block behind the stream can be larger after
  // doubling.
  long long Size() const { return FEnd; }

 private:
  IStream* FInner;
  long long FLimit;
  // FWritten is the sum of stored bytes, FEnd the furthest byte reached and FCapacity the size
  // last set with success. All start at zero, so the inner stream has to be empty when it is
  // wrapped.
  long long FWritten = 0, FEnd = 0, FCapacity = 0;
};

}  // namespace

std::wstring Wide(const std::string& Utf8) { return W16(Utf8ToUtf16(Utf8)); }
std::string Narrow(const std::wstring& W) { return Utf16ToUtf8(std::u16string(W.begin(), W.end())); }

// Reads in pieces of at most 16 MiB. An empty file succeeds with Out empty. After a failed read
// Out may hold part of the data, so it counts only when the result is true.
bool ReadWholeFile(const std::wstring& Path, std::vector<uint8_t>& Out, std::string& Error) {
  HANDLE f = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    Error = "cannot open " + Narrow(Path);
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= (1ll << 31);
  if (!ok) Error = Narrow(Path) + " is too large for a project";
  if (ok) {
    Out.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (ok && done < Out.size()) {
      DWORD got = 0;
      // A successful read of zero bytes means the end of the file. Counting it as a failure keeps
      // the loop from running forever when the file is shorter than its reported size.
      ok = ReadFile(f, Out.data() + done, static_cast<DWORD>(std::min<size_t>(Out.size() - done, 1u << 24)), &got,
                    nullptr) && got > 0;
      done += got;
    }
    if (!ok) Error = "cannot read " + Narrow(Path);
  }
  CloseHandle(f);
  return ok;
}

// Hands ReadProjectBytes the file size and a reader for the next N bytes, so what to fetch is
// settled there, not here. Its messages come back with the path put in front.
bool ReadProjectFile(const std::wstring& Path, std::vector<uint8_t>& Out, std::string& Error) {
  HANDLE f = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    Error = "cannot open " + Narrow(Path);
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(f, &size) != 0;
  // All or nothing: true once exactly N bytes have arrived, false on an error or an early end.
  // Calls continue from the current file position.
  auto read = [f](uint8_t* P, size_t N) {
    while (N) {
      DWORD got = 0;
      if (!ReadFile(f, P, static_cast<DWORD>(std::min<size_t>(N, 1u << 24)), &got, nullptr) || got == 0) return false;
      P += got;
      N -= got;
    }
    return true;
  };
  if (ok) ok = ReadProjectBytes(static_cast<uint64_t>(size.QuadPart), read, Out, Error);
  else Error = "the project file cannot be read";
  CloseHandle(f);
  if (!ok) Error = Narrow(Path) + ": " + Error;
  return ok;
}

// Writes a neighbouring file and then renames it over Path, so a failure on the way leaves the old
// contents in place. The temporary file sits in the same folder because a rename cannot cross
// volumes.
bool WriteFileAtomic(const std::wstring& Path, const std::vector<uint8_t>& Data, std::string& Error) {
  // Messages name the file the user chose, never the temporary one.
  std::wstring tmp = Path + L".tmp";
  auto failed = [&] {
    // Asked at the moment of failure: a first save has no previous file, and the message then does
    // not claim one.
    bool kept = GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
    Error = "cannot write " + Narrow(Path) + (kept ? " (the previous file is unchanged)" : "");
    return false;
  };
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return failed();
  size_t done = 0;
  bool ok = true;
  while (ok && done < Data.size()) {
    DWORD put = 0;
    ok = WriteFile(f, Data.data() + done, static_cast<DWORD>(std::min<size_t>(Data.size() - done, 1u << 24)), &put,
                   nullptr) && put > 0;
    done += put;
  }
  // The data must reach the disk before the rename; otherwise a power cut could leave the new name
  // on contents that were not yet written.
  ok = ok && FlushFileBuffers(f);
  // The file was opened without sharing, so both the rename and the delete below would fail while
  // this handle is open.
  CloseHandle(f);
  if (ok) ok = MoveFileExW(tmp.c_str(), Path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileW(tmp.c_str());
    return failed();
  }
  return ok;
}

THost::THost() {
  FObject.Base.Table = &kHostTable;
  FObject.Self = this;
  static_assert(offsetof(THostObject, Self) == sizeof(TTarvelPlugHost));
  // The encoding of an empty project, so a host without instances counts as saved.
  FClean = EncodeProject({});
}

// The instances go first and the library last, because RemoveInstance still calls code in the DLL.
// A main window the user already closed is not destroyed twice, since WM_DESTROY clears FMain.
THost::~THost() {
  RemoveAll();
  if (FMain) DestroyWindow(FMain);
  if (FAccel) DestroyAcceleratorTable(FAccel);
  if (FBold) DeleteObject(FBold);
  if (FDll) FreeLibrary(FDll);
}

// If the export is missing, FDll stays set for the destructor to free and FCreate stays null,
// which makes AddInstance refuse.
bool THost::LoadPlugin(const std::wstring& Path, std::string& Error) {
  FDll = LoadLibraryW(Path.c_str());
  if (!FDll) {
    Error = "cannot load " + Narrow(Path) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  FCreate = reinterpret_cast<TCreatePlugInstance>(reinterpret_cast<void*>(GetProcAddress(FDll, kCreatePlugInstanceName)));
  if (!FCreate) {
    Error = Narrow(Path) + " exports no CreatePlugInstance";
    return false;
  }
  return true;
}

void THost::RecordSharedFolder() {
  wchar_t exe[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // A result of MAX_PATH means that the path was cut, and the folder taken from it could be wrong.
  if (n == 0 || n >= MAX_PATH) return;
  std::wstring folder(exe, n);
  // Keeps the closing separator: C:\Apps\host.exe becomes C:\Apps\.
  folder.erase(folder.find_last_of(L"\\/") + 1);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Corvana\\Shared\\Paths", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  // Like an installation: recorded once, never overwritten.
  if (RegQueryValueExW(key, L"Shared DLLs", nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    RegSetValueExW(key, L"Shared DLLs", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  std::string f = Narrow(folder);
  // Cuts at MAX_PATH - 1 bytes and closes with a null. The text is UTF-8, so letters outside ASCII
  // take more than one byte each.
  lstrcpynA(GPathManager.Folder, f.c_str(), MAX_PATH);
}

// Registers both window classes, so it has to run before CreatePlugWindow can make a window. It
// also fills AppWindow in the host record that FCreate passes to the plug-in.
void THost::CreateMainWindow(bool Visible) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MainProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = &PlugProc;
  // Without a class brush the system paints no background first; PaintPlugWindow fills the areas
  // itself, which avoids flicker.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kPlugClass;
  RegisterClassExW(&wc);

  HMENU bar = CreateMenu(), file = CreatePopupMenu(), inst_menu = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, hmNew, L"&New project\tCtrl+N");
  AppendMenuW(file, MF_STRING, hmOpen, L"&Open project...\tCtrl+O");
  AppendMenuW(file, MF_STRING, hmSave, L"&Save project\tCtrl+S");
  AppendMenuW(file, MF_STRING, hmSaveAs, L"Save project &as...");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, hmExit, L"E&xit");
  AppendMenuW(inst_menu, MF_STRING, hmAdd, L"&Add notebook");
  AppendMenuW(inst_menu, MF_STRING, hmRemove, L"&Remove selected");
  AppendMenuW(inst_menu, MF_STRING, hmShow, L"&Show editor");
  AppendMenuW(inst_menu, MF_STRING, hmHide, L"&Hide editor");
  // The key names behind the tab in the menu texts are display only. The keys work through this
  // table, which Deliver applies.
  ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'N', hmNew}, {FCONTROL | FVIRTKEY, 'O', hmOpen}, {FCONTROL | FVIRTKEY, 'S', hmSave}};
  FAccel = CreateAcceleratorTableW(keys, 3);
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(inst_menu), L"&Instance");
  // The last argument reaches MainProc as lpCreateParams and ties the window to this host. The
  // menu belongs to the window and is destroyed with it.
  FMain = CreateWindowExW(0, kMainClass, L"PlugHost", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 420, 300,
                          nullptr, bar, inst, this);
  FList = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL, 0, 0,
                          10, 10, FMain, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(idList)), inst, nullptr);
  FMainStatus = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 0, 10, 10, FMain,
                                nullptr, inst, nullptr);
  for (HWND c : {FList, FMainStatus})
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  FBold = CreateFontIndirectW(&lf);
  FObject.Base.AppWindow = reinterpret_cast<TPlugPtr>(FMain);
  RECT r;
  GetClientRect(FMain, &r);
  // The list and the status line did not exist while the window was being created, so the size is
  // sent once more to lay them out, even if the window stays hidden.
  SendMessageW(FMain, WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
  if (Visible) ShowWindow(FMain, SW_SHOW);
}

// Lists the instance before calling FCreate because Live accepts listed tags only; callbacks made
// during creation would otherwise find no instance. On failure the entry is taken off again and
// null is returned with Error filled.
THostInstance* THost::AddInstance(std::string& Error) {
  if (!FCreate) {
    Error = "no plug-in is loaded";
    return nullptr;
  }
  // A negative count means no refusals. A count of 2 lets two calls through, dropping to 1 and
  // then 0, and the third is refused.
  if (Scripted.RefuseInstancesAfter == 0) {
    Error = "the plug-in made no instance";
    return nullptr;
  }
  if (Scripted.RefuseInstancesAfter > 0) --Scripted.RefuseInstancesAfter;
  auto inst = std::make_unique<THostInstance>();
  THostInstance* i = inst.get();
  i->Host = this;
  i->Number = static_cast<int>(FInstances.size()) + 1;
  FInstances.push_back(std::move(inst));  // the plug-in calls back with its tag while it is made
  TTarvelPlugObject* p = nullptr;
  try {
    p = FCreate(&FObject.Base, reinterpret_cast<TPlugPtr>(i));
  } catch (...) {
    p = nullptr;
  }
  if (!p || !p->Table) {
    FInstances.pop_back();
    Error = "the plug-in made no instance";
    return nullptr;
  }
  i->Plug = p;
  // The limits must be known before CreatePlugWindow, which ends in ResizeEditor and its clamping.
  // The host reads left and top as the smallest width and height, right and bottom as the largest.
  i->Plug->Table->HostCommand(p, pcSizeLimits, reinterpret_cast<TPlugPtr>(&i->Limits), 0);
  CreatePlugWindow(i);
  RefreshList();
  return i;
}

// Works from the inside out: the editor leaves the window, the plug-in object is destroyed, then
// the window, then the entry. The entry stays listed through DestroyPlugin, so callbacks made
// there still find their instance. A pointer that is not in the list is ignored.
void THost::RemoveInstance(THostInstance* I) {
  auto it = std::find_if(FInstances.begin(), FInstances.end(), [&](auto& p) { return p.get() == I; });
  if (it == FInstances.end()) return;
  if (I->EditorShown) ShowEditor(I, false);
  I->Plug->Table->DestroyPlugin(I->Plug);
  // The entry is still in the list for a few steps; code that runs meanwhile tests Plug before
  // calling it.
  I->Plug = nullptr;
  if (I->Window) {
    // With the pointer cleared, PlugProc passes the messages sent during DestroyWindow to the
    // default procedure and not to an instance that is being taken down.
    SetWindowLongPtrW(I->Window, GWLP_USERDATA, 0);
    DestroyWindow(I->Window);
  }
  FInstances.erase(it);
  // Places moved: nothing stays selected by accident.
  if (FList) SendMessageW(FList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // Restores the rule that a number is a place: when #2 of three goes, the old #3 becomes #2 and
  // its title follows.
  for (size_t k = 0; k < FInstances.size(); ++k) {
    FInstances[k]->Number = static_cast<int>(k + 1);
    UpdateInstanceTitle(FInstances[k].get());
  }
  RefreshList();
}

// Goes from the back so that the instances still open keep their numbers until their turn.
void THost::RemoveAll() {
  while (!FInstances.empty()) RemoveInstance(FInstances.back().get());
}

THostInstance* THost::Instance(int Number) const {
  // Instances are numbered by their place in the project.
  if (Number < 1 || Number > static_cast<int>(FInstances.size())) return nullptr;
  return FInstances[static_cast<size_t>(Number - 1)].get();
}

// Builds the window hidden, then hosts the editor in it for a moment to learn its natural size and
// takes it out again, so EditorShown stays false.
void THost::CreatePlugWindow(THostInstance* I) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // The popup stays empty here; WM_INITMENUPOPUP fills it each time it opens, which keeps the
  // check mark current.
  HMENU bar = CreateMenu(), param = CreatePopupMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(param), L"&Parameter");
  // Windows step down and right by 24 pixels: #3 opens at 80 + 72 = 152, and #13 lands there again
  // because of the modulo. PlugProc stores the handle in I->Window while this call is still
  // running.
  I->Window = CreateWindowExW(0, kPlugClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 80 + 24 * (I->Number % 10),
                              80 + 24 * (I->Number % 10), 400, 320, nullptr, bar, inst, I);
  I->PrevButton = CreateWindowExW(0, L"BUTTON", L"<", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, I->Window,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(idPrev)), inst, nullptr);
  I->NextButton = CreateWindowExW(0, L"BUTTON", L">", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, I->Window,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(idNext)), inst, nullptr);
  I->PageEdit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10,
                                I->Window, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(idPageEdit)), inst, nullptr);
  I->SetButton = CreateWindowExW(0, L"BUTTON", L"Set", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, I->Window,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(idSetPage)), inst, nullptr);
  for (HWND c : {I->PrevButton, I->NextButton, I->PageEdit, I->SetButton})
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  // The editor's own size, within its limits.
  if (I->Plug) {
    RECT r{};
    I->Plug->Table->HostCommand(I->Plug, pcSetHostWindow, 0, reinterpret_cast<TPlugPtr>(I->Window));
    HWND ed = reinterpret_cast<HWND>(I->Plug->EditorWindow);
    // Measured while the editor is hosted, before the next command detaches it. Without a window
    // to measure, the EditorSize already in the instance is used.
    if (ed && GetWindowRect(ed, &r)) I->EditorSize = SIZE{r.right - r.left, r.bottom - r.top};
    I->Plug->Table->HostCommand(I->Plug, pcSetHostWindow, 0, 0);
  }
  ResizeEditor(I, I->EditorSize.cx, I->EditorSize.cy);
  UpdateInstanceTitle(I);
}

// W and H are the size of the editor, not of the window. With limits of 200 to 800, a W of 1000
// becomes 800 and a W of 50 becomes 200.
void THost::ResizeEditor(THostInstance* I, int W, int H) {
  W = std::clamp<int>(W, std::max<LONG>(I->Limits.left, 1), std::clamp<LONG>(I->Limits.right, 1, 16384));
  H = std::clamp<int>(H, std::max<LONG>(I->Limits.top, 1), std::clamp<LONG>(I->Limits.bottom, 1, 16384));
  RECT r{0, 0, W, H + kStripHeight + kStatusHeight};
  // TRUE counts in the menu bar; without it the client area would be too low by that height. The
  // rectangle can start at negative coordinates, so the size is taken as a difference.
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, 0);
  SetWindowPos(I->Window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // SetWindowPos sends no WM_SIZE when the size stays the same, so the layout is also done
  // directly.
  LayoutPlugWindow(I);
}

void THost::LayoutPlugWindow(THostInstance* I) {
  RECT c;
  GetClientRect(I->Window, &c);
  MoveWindow(I->PrevButton, 4, 4, 24, 20, TRUE);
  MoveWindow(I->NextButton, 30, 4, 24, 20, TRUE);
  MoveWindow(I->PageEdit, 60, 4, 70, 20, TRUE);
  MoveWindow(I->SetButton, 134, 4, 40, 20, TRUE);
  // The one place that derives EditorSize from the window: a client height of 350 gives 300. A
  // window lower than strip and status line together gives 0, not a negative height.
  I->EditorSize = SIZE{c.right, std::max<LONG>(0, c.bottom - kStripHeight - kStatusHeight)};
  if (I->Plug && I->EditorShown) {
    HWND ed = reinterpret_cast<HWND>(I->Plug->EditorWindow);
    if (ed) MoveWindow(ed, 0, kStripHeight, I->EditorSize.cx, I->EditorSize.cy, TRUE);
  }
  InvalidateRect(I->Window, nullptr, TRUE);
}

// An instance that is null or has no plug-in is ignored, so callers need not test for it.
void THost::ShowEditor(THostInstance* I, bool Show) {
  if (!I || !I->Plug) return;
  if (Show) {
    ShowWindow(I->Window, SW_SHOW);
    I->Plug->Table->HostCommand(I->Plug, pcSetHostWindow, 0, reinterpret_cast<TPlugPtr>(I->Window));
    // Has to be set before LayoutPlugWindow, which moves the editor only when this flag is on.
    I->EditorShown = true;
    LayoutPlugWindow(I);
    SetForegroundWindow(I->Window);
    if (HWND ed = reinterpret_cast<HWND>(I->Plug->EditorWindow)) SetFocus(ed);
  } else {
    // The editor leaves the window before the window is hidden.
    I->Plug->Table->HostCommand(I->Plug, pcSetHostWindow, 0, 0);
    I->EditorShown = false;
    ShowWindow(I->Window, SW_HIDE);
  }
  RefreshList();
}

// The menus and buttons reach the plug-in's parameter 0 through here. The title and the list are
// refreshed after each call, plain reads with hpRead included.
int32_t THost::Param(THostInstance* I, int32_t Value, int32_t Flags) {
  if (!I || !I->Plug) return 0;
  int32_t v = I->Plug->Table->HandleParam(I->Plug, 0, Value, Flags);
  UpdateInstanceTitle(I);
  RefreshList();
  return v;
}

// The buffer is one byte larger than the size for value texts, and its last byte is set to null
// afterwards, so a text that fills it still ends. A null instance gives an empty name.
std::string THost::ParamName(THostInstance* I) {
  char buf[kValueTextSize + 1] = {};
  if (I && I->Plug) I->Plug->Table->GetValueText(I->Plug, 0, 0, 0, buf);
  buf[kValueTextSize] = 0;
  return buf;
}

// Lets the plug-in write into a memory stream through TSaveStream and copies out the bytes really
// written. Out is cleared first and filled only on success, so a failed save leaves it empty.
bool THost::SaveState(THostInstance* I, std::vector<uint8_t>& Out) {
  Out.clear();
  IStream* s = nullptr;
  if (!I || !I->Plug || CreateStreamOnHGlobal(nullptr, TRUE, &s) != S_OK) return false;
  TSaveStream wrapped(s, Scripted.StateLimit);
  I->Plug->Table->SaveLoadState(I->Plug, &wrapped, 1);
  bool ok = !wrapped.Short;
  STATSTG st{};
  // The count of written bytes must fit within the size the stream itself reports, or the copy
  // below would read past its memory block.
  ok = ok && s->Stat(&st, STATFLAG_NONAME) == S_OK && st.cbSize.QuadPart >= static_cast<ULONGLONG>(wrapped.Size());
  HGLOBAL g = nullptr;
  if (ok && GetHGlobalFromStream(s, &g) == S_OK) {
    if (void* p = GlobalLock(g)) {
      Out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + wrapped.Size());
      GlobalUnlock(g);
    } else {
      ok = false;
    }
  } else {
    ok = false;
  }
  // The stream was created as owner of its memory block, so the last release frees it; the copy
  // into Out has to be finished by now.
  s->Release();
  return ok;
}

void THost::LoadState(THostInstance* I, const std::vector<uint8_t>& State) {
  if (!I || !I->Plug) return;
  // The stream takes its own copy of the bytes. An empty state still reaches the plug-in, as an
  // empty stream.
  IStream* s = SHCreateMemStream(State.empty() ? nullptr : State.data(), static_cast<UINT>(State.size()));
  if (!s) return;
  I->Plug->Table->SaveLoadState(I->Plug, s, 0);
  s->Release();
  UpdateInstanceTitle(I);
}

// Lends the plug-in a black picture buffer of the editor's size with three bytes per pixel; 400 by
// 300 takes 360000 bytes. The plug-in may report a smaller picture, and W and H return that size.
bool THost::Preview(THostInstance* I, std::vector<uint8_t>& Png, int32_t& W, int32_t& H) {
  if (!I || !I->Plug) return false;
  W = I->EditorSize.cx;
  H = I->EditorSize.cy;
  if (W <= 0 || H <= 0) return false;
  std::vector<uint8_t> px(static_cast<size_t>(W) * H * 3, 0);
  TPlugPreview rec{px.data(), W, H, 0, 0, 0};
  I->Plug->Table->HostCommand(I->Plug, pcPreview, 0, reinterpret_cast<TPlugPtr>(&rec));
  // The encoder reads as many pixels as these fields say, so a size beyond the one offered would
  // run past px.
  if (rec.Width <= 0 || rec.Height <= 0 || rec.Width > W || rec.Height > H) return false;
  W = rec.Width;
  H = rec.Height;
  Png = EncodePngFromBottomUpBGR(px.data(), W, H);
  return !Png.empty();
}

// One state that cannot be saved fails the whole project, and Out keeps its old contents then.
bool THost::EncodeCurrentProject(std::vector<uint8_t>& Out, std::string& Error) {
  std::vector<TProjectInstance> list;
  for (auto& i : FInstances) {
    TProjectInstance p;
    p.EditorShown = i->EditorShown;
    // The stored place is that of the window but the stored size that of the editor, so a
    // different frame or menu height does not change the editor when the project is loaded.
    RECT r{};
    if (GetWindowRect(i->Window, &r)) {
      p.Left = r.left;
      p.Top = r.top;
    }
    p.Width = i->EditorSize.cx;
    p.Height = i->EditorSize.cy;
    // A state the plug-in could not write whole is never saved as if it were the notebook.
    if (!SaveState(i.get(), p.State)) {
      Error = "the state of instance " + std::to_string(i->Number) + " could not be written whole";
      return false;
    }
    list.push_back(std::move(p));
  }
  Out = EncodeProject(list);
  return true;
}

// A failed encoding leaves FClean empty, and Unsaved counts a failed encoding as unsaved work too.
void THost::MarkClean() {
  std::string err;
  if (!EncodeCurrentProject(FClean, err)) FClean.clear();
}

// Makes the plug-in write the state of the instances again, so the cost grows with the project.
// The project also records window places and which editors are shown, so moving a window counts as
// a change.
bool THost::Unsaved() {
  std::vector<uint8_t> now;
  std::string err;
  return !EncodeCurrentProject(now, err) || now != FClean;
}

// True means that the caller may drop the open project: nothing has changed, the user declined to
// save, or the save worked. Cancel, a closed file dialog and a failed save all keep the project
// open.
bool THost::MayLeaveProject() {
  if (!Unsaved()) return true;
  int answer = Ask(L"Save the project before leaving it?", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return true;
  if (answer != IDYES) return false;
  std::wstring path = FProjectPath;
  if (path.empty() && !AskPath(true, path)) return false;
  std::string err;
  if (!SaveProject(path, err)) {
    Tell(err);
    return false;
  }
  return true;
}

bool THost::SaveProject(const std::wstring& Path, std::string& Error) {
  std::vector<uint8_t> bytes;
  if (!EncodeCurrentProject(bytes, Error)) {
    Error = "cannot save " + Narrow(Path) + ": " + Error;
    return false;
  }
  if (!WriteFileAtomic(Path, bytes, Error)) return false;
  // The path and FClean change only once the file is in place, so a failed save leaves the project
  // unsaved under its old name. FClean takes the very bytes written, not a second encoding.
  FProjectPath = Path;
  FClean = std::move(bytes);
  RefreshList();
  return true;
}

// A stored place may lie on a monitor that is gone. The nearest monitor's work area, which leaves
// out the taskbar, decides, and the window moves only if its corner has to change.
void THost::KeepOnDesktop(HWND W) {
  RECT r{};
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetWindowRect(W, &r) || !GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi)) return;
  TRect placed = PlaceOnDesktop(Rect(r.left, r.top, r.right, r.bottom),
                                Rect(mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom));
  if (placed.Left != r.left || placed.Top != r.top)
    SetWindowPos(W, nullptr, placed.Left, placed.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The file is read and decoded before an instance is touched, so a damaged project costs the user
// nothing that is open.
bool THost::LoadProject(const std::wstring& Path, std::string& Error) {
  std::vector<uint8_t> bytes;
  std::vector<TProjectInstance> list;
  if (!ReadProjectFile(Path, bytes, Error)) return false;
  if (!DecodeProject(bytes.data(), bytes.size(), list, Error)) {
    Error = Narrow(Path) + ": " + Error;
    return false;
  }
  // The new instances are made beside the open ones, which go only once all of them stand.
  const size_t open = FInstances.size();
  for (const TProjectInstance& p : list) {
    THostInstance* i = AddInstance(Error);
    if (!i) {
      while (FInstances.size() > open) RemoveInstance(FInstances.back().get());
      Error = Narrow(Path) + ": " + Error + " (the open project is unchanged)";
      return false;
    }
    // A record without a positive size keeps the place and size that CreatePlugWindow chose.
    if (p.Width > 0 && p.Height > 0) {
      SetWindowPos(i->Window, nullptr, p.Left, p.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ResizeEditor(i, p.Width, p.Height);
      // Comes last because it judges the window by its final place and size.
      KeepOnDesktop(i->Window);
    }
    // The state goes in before the editor is shown, so it appears with its content.
    LoadState(i, p.State);
    if (p.EditorShown) ShowEditor(i, true);
  }
  // The old instances are the first in the list. With 2 open and 3 loaded, taking the front one
  // twice leaves the new three, renumbered 1 to 3.
  for (size_t k = 0; k < open; ++k) RemoveInstance(FInstances.front().get());
  FProjectPath = Path;
  // Encodes afresh and does not keep the bytes just read: KeepOnDesktop may have moved a window,
  // and the project would count as changed at once.
  MarkClean();
  RefreshList();
  return true;
}

// Drops the open instances without asking, so callers go through MayLeaveProject first. MarkClean
// comes after the first editor is shown, so the fresh project counts as saved.
void THost::NewProject() {
  RemoveAll();
  FProjectPath.clear();
  std::string err;
  if (THostInstance* i = AddInstance(err)) ShowEditor(i, true);
  MarkClean();
}

// In scripted mode no dialog opens: the question is logged and the next queued answer taken. With
// no answer left the result is IDCANCEL, which MayLeaveProject treats as staying.
int THost::Ask(const std::wstring& Text, UINT Flags) {
  if (!Scripted.On) return MessageBoxW(FMain, Text.c_str(), L"PlugHost", Flags);
  ++Scripted.Asked;
  Scripted.Shown.push_back("asked: " + Narrow(Text));
  if (Scripted.Answers.empty()) {
    Scripted.Unanswered.push_back(Narrow(Text));
    return IDCANCEL;
  }
  int a = Scripted.Answers.front();
  Scripted.Answers.pop_front();
  return a;
}

void THost::Tell(const std::string& Text) {
  if (!Scripted.On) {
    MessageBoxW(FMain, Wide(Text).c_str(), L"PlugHost", MB_ICONERROR);
    return;
  }
  Scripted.Shown.push_back("told: " + Text);
  Scripted.LastTold = Text;
}

// True when keys pressed in W belong to the host: in the main window, or in a plug-in window
// outside its editor.
bool THost::HostWindowForKeys(HWND W) const {
  if (!W) return false;
  if (FMain && (W == FMain || IsChild(FMain, W))) return true;
  for (auto& i : FInstances) {
    HWND ed = i->Plug ? reinterpret_cast<HWND>(i->Plug->EditorWindow) : nullptr;
    // Tested before the plug-in window, because a hosted editor lies inside it and the next test
    // would claim its keys. Ctrl+S in the editor thus goes to the plug-in.
    if (ed && (W == ed || IsChild(ed, W))) return false;
    if (i->Window && (W == i->Window || IsChild(i->Window, W))) return true;
  }
  return false;
}

void THost::Deliver(MSG& M) {
  bool key = M.message >= WM_KEYFIRST && M.message <= WM_KEYLAST;
  // A key that matches arrives at FMain as WM_COMMAND and must not be dispatched a second time.
  if (key && FAccel && FMain && HostWindowForKeys(M.hwnd) && TranslateAcceleratorW(FMain, FAccel, &M)) return;
  TranslateMessage(&M);
  DispatchMessageW(&M);
}

THostStats THost::Stats() const {
  THostStats s;
  PROCESS_MEMORY_COUNTERS_EX pm{};
  pm.cb = sizeof pm;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pm), sizeof pm)) {
    // Wine leaves PrivateUsage at 0; the commit charge is the same figure there.
    s.PrivateBytes = pm.PrivateUsage ? pm.PrivateUsage : pm.PagefileUsage;
    s.WorkingSet = pm.WorkingSetSize;
  }
  GetProcessHandleCount(GetCurrentProcess(), &s.Handles);
  // Where the count is not kept (Wine), the lowest free handle value tells the same story:
  // handles are handed out lowest first, so leaked ones push it up.
  if (HANDLE probe = CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    s.NextHandle = static_cast<DWORD>(reinterpret_cast<uintptr_t>(probe));
    CloseHandle(probe);
  }
  s.GdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  s.UserObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  // Wine may not count USER objects: count our windows as well.
  struct Counter {
    static BOOL CALLBACK Child(HWND, LPARAM P) {
      ++*reinterpret_cast<int*>(P);
      return TRUE;
    }
    static BOOL CALLBACK Top(HWND W, LPARAM P) {
      ++*reinterpret_cast<int*>(P);
      // EnumChildWindows visits grandchildren by itself, so Child counts without going deeper.
      EnumChildWindows(W, &Child, P);
      return TRUE;
    }
  };
  EnumThreadWindows(GetCurrentThreadId(), &Counter::Top, reinterpret_cast<LPARAM>(&s.Windows));
  return s;
}

// Delivers messages until the time has passed, sleeping in between; Pump(0) empties the queue once
// and returns.
void THost::Pump(DWORD Milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) Deliver(m);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // milliseconds.
    DWORD spent = GetTickCount() - start;
    if (spent >= Milliseconds) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, Milliseconds - spent, QS_ALLINPUT);
  }
}

void THost::UpdateInstanceTitle(THostInstance* I) {
  if (!I || !I->Window || !I->Plug) return;
  // Asks the plug-in directly and not through Param, which calls this method and would recurse
  // without end.
  int32_t page = I->Plug->Table->HandleParam(I->Plug, 0, 0, hpRead);
  std::wstring t = L"ReziDuru 2 #" + std::to_wstring(I->Number) + L" \x2014 page " + std::to_wstring(page);
  SetWindowTextW(I->Window, t.c_str());
  wchar_t cur[32] = {};
  GetWindowTextW(I->PageEdit, cur, 32);
  // A number the user is typing is not overwritten while the page field has the focus.
  if (GetFocus() != I->PageEdit) SetWindowTextW(I->PageEdit, std::to_wstring(page).c_str());
  InvalidateRect(I->Window, nullptr, FALSE);
}

void THost::RefreshList() {
  if (!FList) return;
  // The user's selection outlives the refresh.
  LRESULT sel = SendMessageW(FList, LB_GETCURSEL, 0, 0);
  SendMessageW(FList, LB_RESETCONTENT, 0, 0);
  for (auto& i : FInstances) {
    // Plug is still null while FCreate runs, and an idle call made then can lead here.
    int32_t page = i->Plug ? i->Plug->Table->HandleParam(i->Plug, 0, 0, hpRead) : 0;
    std::wstring line = L"#" + std::to_wstring(i->Number) + L"  ReziDuru 2  page " + std::to_wstring(page) +
                        (i->EditorShown ? L"  (editor shown)" : L"");
    SendMessageW(FList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  // The selection comes back by row, not by instance. RemoveInstance clears it first, so it does
  // not slip to whichever instance moved into that row.
  if (sel >= 0 && sel < static_cast<LRESULT>(FInstances.size())) SendMessageW(FList, LB_SETCURSEL, sel, 0);
  std::wstring status = (FProjectPath.empty() ? L"(unsaved project)" : FProjectPath) + L"  \x2014  idle " +
                        std::to_wstring(FIdle);
  if (FMainStatus) SetWindowTextW(FMainStatus, status.c_str());
}

// Compares addresses and reads nothing through I, so a tag of an instance already removed simply
// gives null.
THostInstance* THost::Live(THostInstance* I) const {
  // A tag the plug-in hands back is only believed when it names a live instance.
  for (auto& p : FInstances)
    if (p.get() == I) return I;
  return nullptr;
}

// Answers the plug-in's requests, and its own menu code uses it too. Returned pointers lead to
// globals or into the instance, since they are read after the call. Requests about an instance
// need a live tag, the others do not, and an unknown ID gives 0.
TPlugPtr THost::Dispatch(THostInstance* I, int32_t ID, TPlugPtr Index, TPlugPtr Value) {
  I = Live(I);
  switch (ID) {
    case hcMainWindow: return reinterpret_cast<TPlugPtr>(FMain);
    case hcPathManager: return reinterpret_cast<TPlugPtr>(&GPathManager);
    case hcHostText: return reinterpret_cast<TPlugPtr>(kHostText);
    case hcInstanceReady:
      if (I) I->Ready = true;
      return 0;
    // The mask keeps the low ten bits, so the refresh comes whenever the count reaches a multiple
    // of 1024.
    case hcIdle:
      // Counted, and the list's idle figure refreshed only now and then to stay cheap.
      if ((++FIdle & 1023) == 0 && FMainStatus) RefreshList();
      return 0;
    case hcProgressText:
      // A zero Value leaves the old text standing. The length is capped at 4096 bytes, so a
      // missing terminator does not lead far beyond the text.
      if (I && Value) {
        I->Progress = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(Value),
                                                   strnlen(reinterpret_cast<const char*>(Value), 4096)));
        if (I->Window) InvalidateRect(I->Window, nullptr, FALSE);
      }
      return 0;
    case hcMenuEntry: {
      // Numbers past 4 give 0, so a caller can count up until the entries end, as the menu code in
      // PlugMessage does.
      if (!I || Index != 0 || Value < 0 || Value > 4) return 0;
      static const char* const labels[] = {"First page", "Last page", "Automation active", "Previous page",
                                           "Next page"};
      int n = static_cast<int>(Value);
      // Name points into this string, so the string has to live in the instance and not on this
      // stack.
      I->MenuLabels[n] = labels[n];
      I->MenuEntries[n].Name = I->MenuLabels[n].c_str();
      // Worked out on each request, so the check mark on entry 2 follows AutomationOn.
      I->MenuEntries[n].Flags = n == 2 && I->AutomationOn ? pmeChecked : 0;
      return reinterpret_cast<TPlugPtr>(&I->MenuEntries[n]);
    }
    case hcMenuChosen:
      if (I && Index == 0) ChooseHostEntry(I, static_cast<int>(Value));
      return 0;
    default:
      return 0;
  }
}

// Entry is the index into the labels in Dispatch, so the two orders must stay in step. Entries 0
// and 1 store the first and last page, 1 and 100.
void THost::ChooseHostEntry(THostInstance* I, int Entry) {
  switch (Entry) {
    case 0: Param(I, 1, hpStore | hpShow); break;
    case 1: Param(I, 100, hpStore | hpShow); break;
    case 2: I->AutomationOn = !I->AutomationOn; break;
    case 3:
    case 4: {
      int32_t page = Param(I, 0, hpRead);
      // Steps through 1 to 100 and wraps; adding 99 is one step back modulo 100. Back from 1 gives
      // (0 + 99) % 100 + 1 = 100, and on from 100 gives (99 + 1) % 100 + 1 = 1.
      Param(I, (page - 1 + (Entry == 4 ? 1 : 99)) % 100 + 1, hpStore | hpShow);
      break;
    }
    default: break;
  }
}

// Ignored unless automation is switched on for this instance. The title and the page field take
// the value handed in, and unlike UpdateInstanceTitle this replaces the field's text even while it
// has the focus.
void THost::ParamChanged(THostInstance* I, int32_t Index, int32_t Value) {
  I = Live(I);
  if (!I || Index != 0 || !I->AutomationOn) return;
  ++I->ParamChanges;
  I->LastParamChanged = Value;
  if (I->Window && I->PageEdit) {
    SetWindowTextW(I->PageEdit, std::to_wstring(Value).c_str());
    std::wstring t = L"ReziDuru 2 #" + std::to_wstring(I->Number) + L" \x2014 page " + std::to_wstring(Value);
    SetWindowTextW(I->Window, t.c_str());
  }
  RefreshList();
}

void THost::ShowHint(THostInstance* I, const char* Text) {
  I = Live(I);
  if (!I) return;
  // A null Text clears the hint.
  I->Hint = Text ? Utf8ToUtf16(std::string_view(Text, strnlen(Text, 4096))) : u"";
  if (I->Window) {
    RECT c;
    GetClientRect(I->Window, &c);
    // Narrows the repaint to the status line, so hints that change often leave the strip alone.
    c.top = c.bottom - kStatusHeight;
    InvalidateRect(I->Window, &c, FALSE);
  }
}

// Fills the strip, the area below it and the status line itself, since WM_ERASEBKGND reports the
// background as done. The plug-in is asked for its color on each paint, so a change shows at the
// next one.
void THost::PaintPlugWindow(THostInstance* I, HDC DC) {
  RECT c;
  GetClientRect(I->Window, &c);
  TPlugPtr color = I->Plug ? I->Plug->Table->HostCommand(I->Plug, pcBackColor, 0, 0) : 0;
  HBRUSH back = CreateSolidBrush(PlugColor(color));
  RECT strip{0, 0, c.right, kStripHeight};
  FillRect(DC, &strip, back);
  RECT rest{0, kStripHeight, c.right, c.bottom - kStatusHeight};
  // A shown editor covers this area, so filling it would be wasted.
  if (!I->EditorShown) FillRect(DC, &rest, back);
  DeleteObject(back);
  RECT status{0, c.bottom - kStatusHeight, c.right, c.bottom};
  FillRect(DC, &status, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(DC, TRANSPARENT);
  HGDIOBJ old = SelectObject(DC, GetStockObject(DEFAULT_GUI_FONT));
  int x = 6, y = status.top + 4;
  // Progress first (a small bar and its caption), then the hint with its formatting codes.
  THintText progress = ParseHintText(I->Progress);
  if (!I->Progress.empty()) {
    // A negative value means that the text carries no progress figure, and then the caption stands
    // alone without a bar.
    if (progress.Progress >= 0) {
      RECT bar{x, y + 1, x + 60, y + 12};
      FrameRect(DC, &bar, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
      RECT fill = bar;
      // 20 is a full bar: a value of 5 fills 60 * 5 / 20 = 15 of the 60 pixels.
      fill.right = bar.left + 60 * progress.Progress / 20;
      FillRect(DC, &fill, GetSysColorBrush(COLOR_HIGHLIGHT));
      x += 66;
    }
    std::wstring t = W16(progress.Plain());
    SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
    TextOutW(DC, x, y, t.c_str(), static_cast<int>(t.size()));
    SIZE sz{};
    GetTextExtentPoint32W(DC, t.c_str(), static_cast<int>(t.size()), &sz);
    x += sz.cx + 12;
  }
  for (const THintSegment& s : ParseHintText(I->Hint).Segments) {
    // Falls back to the normal font if the bold one could not be made.
    SelectObject(DC, s.Bold && FBold ? static_cast<HGDIOBJ>(FBold) : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(DC, s.Accent ? RGB(0x20, 0x50, 0xB0) : GetSysColor(COLOR_BTNTEXT));
    std::wstring t = W16(s.Text);
    TextOutW(DC, x, y, t.c_str(), static_cast<int>(t.size()));
    SIZE sz{};
    GetTextExtentPoint32W(DC, t.c_str(), static_cast<int>(t.size()), &sz);
    x += sz.cx;
  }
  // The DC has to go back with the font it came with, so that FBold is not left selected when it
  // is deleted.
  SelectObject(DC, old);
}

bool THost::AskPath(bool Save, std::wstring& Path) {
  if (Scripted.On) {
    Scripted.Shown.push_back(Save ? "asked: a file to save to" : "asked: a file to open");
    if (Scripted.Files.empty()) {
      Scripted.Unanswered.push_back(Save ? "a file to save to" : "a file to open");
      return false;
    }
    // An empty string in the queue plays a dialog that the user cancelled.
    Path = Scripted.Files.front();
    Scripted.Files.pop_front();
    return !Path.empty();
  }
  wchar_t buf[MAX_PATH] = {};
  // The buffer works both ways: it offers the current project's name and receives the choice.
  if (!FProjectPath.empty()) lstrcpynW(buf, FProjectPath.c_str(), MAX_PATH);
  OPENFILENAMEW of{};
  of.lStructSize = sizeof of;
  of.hwndOwner = FMain;
  // Pairs of label and pattern separated by nulls. The list must end in two nulls, and the
  // literal's own terminator supplies the second.
  of.lpstrFilter = L"PlugHost projects (*.phproj)\0*.phproj\0All files\0*.*\0";
  of.lpstrFile = buf;
  of.nMaxFile = MAX_PATH;
  of.lpstrDefExt = L"phproj";
  of.Flags = Save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST;
  if (!(Save ? GetSaveFileNameW(&of) : GetOpenFileNameW(&of))) return false;
  Path = buf;
  return true;
}

// Menu clicks, accelerator keys and a double-click in the list all end here. Without a selection
// LB_GETCURSEL gives -1, and selected is then null.
void THost::MenuCommand(UINT ID) {
  std::string err;
  std::wstring path;
  int sel = FList ? static_cast<int>(SendMessageW(FList, LB_GETCURSEL, 0, 0)) : -1;
  THostInstance* selected = sel >= 0 && sel < static_cast<int>(FInstances.size()) ? FInstances[sel].get() : nullptr;
  // Showing and hiding may take the last instance when none is selected; removing never does.
  THostInstance* shown = selected ? selected : FInstances.empty() ? nullptr : FInstances.back().get();
  switch (ID) {
    case hmNew:
      if (MayLeaveProject()) NewProject();
      break;
    case hmOpen:
      // The message is reached only when a file was chosen and failed to load; declining either
      // question stays silent.
      if (MayLeaveProject() && AskPath(false, path) && !LoadProject(path, err)) Tell(err);
      break;
    case hmSave:
    case hmSaveAs:
      path = FProjectPath;
      // Saving a project that has no file yet asks for one, just as saving under a new name does.
      if ((ID == hmSaveAs || path.empty()) && !AskPath(true, path)) break;
      if (!SaveProject(path, err)) Tell(err);
      break;
    // Goes through WM_CLOSE so that leaving by the menu asks the same question as the close
    // button.
    case hmExit: SendMessageW(FMain, WM_CLOSE, 0, 0); break;
    case hmAdd:
      if (THostInstance* i = AddInstance(err)) ShowEditor(i, true);
      else Tell(err);
      break;
    case hmRemove: if (selected) RemoveInstance(selected); break;
    case hmShow: if (shown) ShowEditor(shown, true); break;
    case hmHide: if (shown) ShowEditor(shown, false); break;
    default: break;
  }
}

LRESULT CALLBACK THost::MainProc(HWND W, UINT M, WPARAM WP, LPARAM LP) {
  // Messages sent before WM_NCCREATE find no pointer and go to the default procedure.
  if (M == WM_NCCREATE)
    SetWindowLongPtrW(W, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(LP)->lpCreateParams));
  auto* h = reinterpret_cast<THost*>(GetWindowLongPtrW(W, GWLP_USERDATA));
  // An exception must not unwind through the system's code that called this procedure.
  try {
    if (h) return h->MainMessage(W, M, WP, LP);
  } catch (...) {
  }
  return DefWindowProcW(W, M, WP, LP);
}

LRESULT THost::MainMessage(HWND W, UINT M, WPARAM WP, LPARAM LP) {
  switch (M) {
    case WM_SIZE: {
      int w = LOWORD(LP), hgt = HIWORD(LP);
      // Leaves 20 pixels at the bottom for the status line. Both handles are still null while the
      // window is being created.
      if (FList) MoveWindow(FList, 0, 0, w, std::max(0, hgt - 20), TRUE);
      if (FMainStatus) MoveWindow(FMainStatus, 4, std::max(0, hgt - 18), std::max(0, w - 8), 16, TRUE);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(WP) == idList && HIWORD(WP) == LBN_DBLCLK) {
        MenuCommand(hmShow);
        return 0;
      }
      MenuCommand(LOWORD(WP));
      return 0;
    case WM_CLOSE:
      if (MayLeaveProject()) DestroyWindow(W);
      return 0;
    case WM_QUERYENDSESSION:
      // Logging off or shutting down leaves the project too.
      return MayLeaveProject() ? TRUE : FALSE;
    case WM_DESTROY:
      // The child windows go with the main window. Cleared handles let RefreshList skip them when
      // the destructor removes the instances later.
      FMain = nullptr;
      FList = FMainStatus = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(W, M, WP, LP);
  }
}

LRESULT CALLBACK THost::PlugProc(HWND W, UINT M, WPARAM WP, LPARAM LP) {
  if (M == WM_NCCREATE) {
    auto* i = reinterpret_cast<THostInstance*>(reinterpret_cast<CREATESTRUCTW*>(LP)->lpCreateParams);
    // Stored now, because messages sent while CreateWindowExW runs already reach PlugMessage,
    // which uses the handle.
    i->Window = W;
    SetWindowLongPtrW(W, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(i));
  }
  auto* i = reinterpret_cast<THostInstance*>(GetWindowLongPtrW(W, GWLP_USERDATA));
  try {
    if (i && i->Host) return i->Host->PlugMessage(i, W, M, WP, LP);
  } catch (...) {
  }
  return DefWindowProcW(W, M, WP, LP);
}

LRESULT THost::PlugMessage(THostInstance* I, HWND W, UINT M, WPARAM WP, LPARAM LP) {
  switch (M) {
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(LP);
      // Limits describe the editor, so the strip, the status line and the frame are added; the
      // smallest window then still holds the smallest editor.
      RECT r{0, 0, std::max<LONG>(I->Limits.left, 1), std::max<LONG>(I->Limits.top, 1) + kStripHeight + kStatusHeight};
      AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, 0);
      mm->ptMinTrackSize = POINT{r.right - r.left, r.bottom - r.top};
      return 0;
    }
    case WM_SIZE:
      // During creation a size message can arrive before the strip's controls exist.
      if (I->PageEdit) LayoutPlugWindow(I);
      return 0;
    case WM_ERASEBKGND:
      // Claims that the background is erased, leaving the filling to PaintPlugWindow.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(W, &ps);
      PaintPlugWindow(I, dc);
      EndPaint(W, &ps);
      return 0;
    }
    case WM_INITMENUPOPUP: {
      // The parameter menu: the host's own entries, as it also offers them to the plug-in.
      HMENU m = reinterpret_cast<HMENU>(WP);
      while (GetMenuItemCount(m) > 0) DeleteMenu(m, 0, MF_BYPOSITION);
      for (int n = 0; n < 5; ++n) {
        auto* e = reinterpret_cast<TPlugMenuEntry*>(Dispatch(I, hcMenuEntry, 0, n));
        if (!e) break;
        UINT flags = MF_STRING | (e->Flags & pmeChecked ? MF_CHECKED : 0) | (e->Flags & pmeDisabled ? MF_GRAYED : 0);
        // WM_COMMAND turns the ID back by subtraction: 503 is entry 3.
        AppendMenuW(m, flags, idHostEntry + n, Wide(e->Name).c_str());
      }
      return 0;
    }
    case WM_COMMAND: {
      UINT id = LOWORD(WP);
      if (id >= idHostEntry && id < idHostEntry + 5) {
        ChooseHostEntry(I, static_cast<int>(id - idHostEntry));
      } else if (id == idPrev || id == idNext) {
        int32_t page = Param(I, 0, hpRead);
        Param(I, (page - 1 + (id == idNext ? 1 : 99)) % 100 + 1, hpStore | hpShow);
      } else if (id == idSetPage) {
        // "37" sets page 37; "f32768" sets it from a fraction of 65536; "s7" shows page 7
        // without making it the parameter's value.
        wchar_t buf[32] = {};
        GetWindowTextW(I->PageEdit, buf, 32);
        wchar_t kind = static_cast<wchar_t>(towlower(buf[0]));
        bool prefixed = kind == L'f' || kind == L's';
        // Skips the prefix letter. _wtoi stops at the first character that is no digit and gives 0
        // when there is no number, so "f32768" yields 32768 and "abc" yields 0.
        int32_t v = _wtoi(buf + (prefixed ? 1 : 0));
        Param(I, v, kind == L's' ? hpShow : hpStore | hpShow | (kind == L'f' ? hpFraction : 0));
        UpdateInstanceTitle(I);
      }
      return 0;
    }
    case WM_CLOSE:
      // Closing the window just hides it; the instance stays in the project until RemoveInstance
      // takes it out.
      ShowEditor(I, false);
      return 0;
    default:
      return DefWindowProcW(W, M, WP, LP);
  }
}

}  // namespace rz
