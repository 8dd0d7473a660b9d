// The locator against the real registry and real files: the tests write their own values under
// "Software\Corvana\Shared\Paths", copy a small marker library into candidate folders, and put
// back what they found.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/QVLibrary.h"
#include "platform/Registry.h"

namespace rz {
namespace {

const wchar_t kKey[] = L"Software\\Corvana\\Shared\\Paths";
const wchar_t kShared[] = L"Shared DLLs";
// Holds the path of a library file, unlike the shared value, which holds a folder.
const wchar_t kEngine[] = L"Wavenest engine";

// Copying unit by unit is enough because wchar_t is 16 bits wide on Windows, so surrogate pairs
// survive.
std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::u16string U(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

// A null handle gives the path of the test executable itself, which is how SetUp finds the exe
// folder.
std::wstring ModulePath(HMODULE h) {
  wchar_t buf[1024];
  DWORD n = GetModuleFileNameW(h, buf, 1024);
  return std::wstring(buf, n);
}

// Keeps the trailing backslash. Without any backslash, npos + 1 wraps to 0 and the result is
// empty.
std::wstring FolderOf(const std::wstring& p) { return p.substr(0, p.find_last_of(L'\\') + 1); }

// Shows the search folder that a load through the locator left set in the process. The call
// returns 0 when none is set, which gives an empty string.
std::wstring DllDirectory() {
  wchar_t buf[1024];
  DWORD n = GetDllDirectoryW(1024, buf);
  return std::wstring(buf, n);
}

// One place of the key: a hive and a registry view.
struct TPlace {
  HKEY root;
  // Combined with the access mask on each open. It is 0 for the user hive, whose Software branch
  // is not split into 32-bit and 64-bit views.
  REGSAM view;
};
const TPlace kUser{HKEY_CURRENT_USER, 0};
// Writing under the machine hive normally needs elevated rights, so the tests that set these
// places do too.
const TPlace kMachine64{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY};
const TPlace kMachine32{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY};

// Creates the key if needed and stores a REG_SZ. The byte count includes the terminating zero:
// "ab" is stored as 3 units, 6 bytes.
void SetValue(const TPlace& p, const wchar_t* name, const std::wstring& data) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(p.root, kKey, 0, nullptr, 0, KEY_SET_VALUE | p.view, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

// Stores the bytes exactly as given, with no terminator added. That allows malformed values to be
// written and lets TearDown restore saved data unchanged.
void SetRaw(const TPlace& p, const wchar_t* name, DWORD type, const std::vector<BYTE>& data) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(p.root, kKey, 0, nullptr, 0, KEY_SET_VALUE | p.view, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  RegCloseKey(k);
}

// A missing key or value is accepted, since the goal is only that the value is gone. The key
// itself stays.
void DeleteValue(const TPlace& p, const wchar_t* name) {
  HKEY k;
  if (RegOpenKeyExW(p.root, kKey, 0, KEY_SET_VALUE | p.view, &k) != ERROR_SUCCESS) return;
  RegDeleteValueW(k, name);
  RegCloseKey(k);
}

// What a place held before the test, to put back afterwards.
struct TSaved {
  TPlace place{};
  // Points at the caller's string without copying it, so the string must last until TearDown;
  // kShared and kEngine do.
  const wchar_t* name = nullptr;
  bool present = false;
  // Kept so that a value of another type than REG_SZ is restored with its own type.
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Asks for the size first, then reads the data and trims the buffer to the bytes returned. If the
// key or value is missing, present stays false, and TearDown then deletes the value instead of
// writing one.
TSaved Save(const TPlace& p, const wchar_t* name) {
  TSaved s;
  s.place = p;
  s.name = name;
  HKEY k;
  if (RegOpenKeyExW(p.root, kKey, 0, KEY_QUERY_VALUE | p.view, &k) != ERROR_SUCCESS) return s;
  DWORD size = 0;
  if (RegQueryValueExW(k, name, nullptr, &s.type, nullptr, &size) == ERROR_SUCCESS) {
    s.data.resize(size);
    s.present = RegQueryValueExW(k, name, nullptr, &s.type, s.data.data(), &size) == ERROR_SUCCESS;
    s.data.resize(size);
  }
  RegCloseKey(k);
  return s;
}

// Gives each test empty registry places, a temporary folder tree and a known error mode, and
// undoes all of it afterwards. Tests create folders and library copies through Folder and Place,
// which record them for removal, and load through Load.
class LocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both values are cleared in all three places, because a value left in any one of them could
    // decide which folder the locator picks.
    for (const TPlace* p : {&kUser, &kMachine64, &kMachine32})
      for (const wchar_t* n : {kShared, kEngine}) {
        saved_.push_back(Save(*p, n));
        DeleteValue(*p, n);
      }
    wchar_t tmp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, tmp), 0u);
    // The process id keeps test processes that run at the same time out of each other's folders.
    root_ = std::wstring(tmp) + L"rz_locator_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(root_.c_str(), nullptr);
    exeFolder_ = FolderOf(ModulePath(nullptr));
    marker_ = exeFolder_ + L"RzMarkerSource.dll";
    ASSERT_NE(GetFileAttributesW(marker_.c_str()), INVALID_FILE_ATTRIBUTES) << "marker library missing";
    // Starts from mode 0 and keeps the previous mode for TearDown.
    oldMode_ = SetErrorMode(0);
    // Must follow the deletions: the locator keeps a known shared folder, so one found by an
    // earlier test would otherwise carry over.
    ResetSharedFolders();
  }

  void TearDown() override {
    // The order matters. Windows does not delete a library file that is still loaded, and
    // RemoveDirectoryW removes only empty folders, so libraries go first, then files, then folders
    // from newest to oldest, and the root last.
    for (HMODULE h : loaded_) FreeLibrary(h);
    for (const auto& f : files_) DeleteFileW(f.c_str());
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryW(it->c_str());
    RemoveDirectoryW(root_.c_str());
    for (const TSaved& s : saved_) {
      if (s.present)
        SetRaw(s.place, s.name, s.type, s.data);
      else
        DeleteValue(s.place, s.name);
    }
    // Null brings back the default search order, so the folder set by the last load does not reach
    // the next test.
    SetDllDirectoryW(nullptr);
    SetErrorMode(oldMode_);
    ResetSharedFolders();
  }

  // A folder under the test's temporary root, without a trailing backslash.
  std::wstring Folder(const std::wstring& name) {
    std::wstring f = root_ + name;
    CreateDirectoryW(f.c_str(), nullptr);
    folders_.push_back(f);
    return f;
  }

  // Copies the marker library to Folder\File.
  void Place(const std::wstring& folder, const std::wstring& file) {
    std::wstring to = folder;
    if (to.back() != L'\\') to += L'\\';
    to += file;
    ASSERT_TRUE(CopyFileW(marker_.c_str(), to.c_str(), FALSE)) << "copy to " << std::string(to.begin(), to.end());
    // Reached only when the copy succeeded, because a failed ASSERT returns from this helper.
    files_.push_back(to);
  }

  // The path stays in files_, so TearDown tries to delete it again, which simply fails.
  void Remove(const std::wstring& folder, const std::wstring& file) {
    std::wstring p = folder;
    if (p.back() != L'\\') p += L'\\';
    DeleteFileW((p + file).c_str());
  }

  // Loads through the locator; the path it came from, or empty.
  std::wstring Load(const std::u16string& name, bool use64 = true) {
    HMODULE h = static_cast<HMODULE>(LoadSharedLibrary(name, use64));
    if (!h) return {};
    // The step through void* avoids a compiler warning about casting between unrelated function
    // types.
    auto marker = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(h, "RzMarker")));
    EXPECT_NE(marker, nullptr);
    if (marker) {
      // Confirms that the loaded module is a marker copy and not another library of the same name.
      EXPECT_EQ(marker(), 0x5A17);
    }
    // The path has to be read before FreeLibrary, after which the handle may no longer be valid.
    // Freeing here also lets a test remove the file and load the same name again from another
    // folder.
    std::wstring path = ModulePath(h);
    FreeLibrary(h);
    return path;
  }

  std::vector<TSaved> saved_;
  // Handles a test keeps loaded past its own body; TearDown frees them before deleting files.
  std::vector<HMODULE> loaded_;
  std::vector<std::wstring> files_, folders_;
  std::wstring root_, exeFolder_, marker_;
  UINT oldMode_ = 0;
};

TEST_F(LocatorTest, WithoutRegistryValuesUsesTheExeFolderThenThePlatformSearch) {
  EXPECT_EQ(SharedFolder(), u"");
  EXPECT_EQ(EngineFolder(), u"");
  EXPECT_EQ(Wide(ExeFolder()), exeFolder_);

  Place(exeFolder_, L"RzExeOnly_x64.dll");
  EXPECT_EQ(Load(u"RzExeOnly"), exeFolder_ + L"RzExeOnly_x64.dll");
  EXPECT_EQ(DllDirectory(), exeFolder_);

  // Found only through the platform's search (PATH here); the search folder is then SharedFolder,
  // which is empty.
  std::wstring onPath = Folder(L"onpath");
  Place(onPath, L"RzOnPath_x64.dll");
  // Large enough for the longest value Windows allows, 32767 characters and a terminator.
  wchar_t oldPath[32768];
  DWORD n = GetEnvironmentVariableW(L"PATH", oldPath, 32768);
  ASSERT_LT(n, 32768u);
  // The folder goes in front of the old PATH, which is put back right after the load and before
  // the result is checked.
  SetEnvironmentVariableW(L"PATH", (onPath + L";" + std::wstring(oldPath, n)).c_str());
  std::wstring got = Load(u"RzOnPath.dll");
  SetEnvironmentVariableW(L"PATH", std::wstring(oldPath, n).c_str());
  EXPECT_EQ(got, onPath + L"\\RzOnPath_x64.dll");
  EXPECT_EQ(DllDirectory(), L"");
}

// The same file lies in all three folders, and removing it from one at a time shows which
// candidate comes next. No reset is needed between loads, since only files change and the registry
// values stay.
TEST_F(LocatorTest, CandidatesInOrderSharedEngineExe) {
  std::wstring shared = Folder(L"shared"), engine = Folder(L"engine");
  SetValue(kUser, kShared, shared);  // no trailing backslash: one is added
  SetValue(kUser, kEngine, engine + L"\\WNEngine_x64.dll");
  for (const auto& f : {shared, engine, exeFolder_}) Place(f, L"RzOrder_x64.dll");

  EXPECT_EQ(Load(u"RzOrder.dll"), shared + L"\\RzOrder_x64.dll");
  EXPECT_EQ(Wide(SharedFolder()), shared + L"\\");
  EXPECT_EQ(Wide(EngineFolder()), engine + L"\\");
  EXPECT_EQ(DllDirectory(), shared + L"\\");

  Remove(shared, L"RzOrder_x64.dll");
  EXPECT_EQ(Load(u"RzOrder.dll"), engine + L"\\RzOrder_x64.dll");
  EXPECT_EQ(DllDirectory(), engine + L"\\");

  Remove(engine, L"RzOrder_x64.dll");
  EXPECT_EQ(Load(u"RzOrder.dll"), exeFolder_ + L"RzOrder_x64.dll");
  EXPECT_EQ(DllDirectory(), exeFolder_);
}

// With only the engine value set, both folder functions return the engine folder.
TEST_F(LocatorTest, SharedFolderFallsBackToTheEngineFolder) {
  std::wstring engine = Folder(L"engine");
  SetValue(kUser, kEngine, engine + L"\\WNEngine_x64.dll");
  Place(engine, L"RzEngine_x64.dll");
  EXPECT_EQ(Load(u"RzEngine"), engine + L"\\RzEngine_x64.dll");
  EXPECT_EQ(Wide(SharedFolder()), engine + L"\\");
  EXPECT_EQ(EngineFolder(), SharedFolder());
}

// Each place gets a different folder, so the result shows which one was read. Without a user
// value, the shared folder comes from the 32-bit machine view even though the 64-bit view also has
// one, while the engine folder comes from the 64-bit view.
TEST_F(LocatorTest, UserHiveFirstThenMachineWith32BitViewForSharedOnly) {
  std::wstring a = Folder(L"m32"), b = Folder(L"m64"), c = Folder(L"user");
  std::wstring e32 = Folder(L"e32"), e64 = Folder(L"e64");
  SetValue(kMachine32, kShared, a);
  SetValue(kMachine64, kShared, b);
  SetValue(kMachine32, kEngine, e32 + L"\\WNEngine_x64.dll");
  SetValue(kMachine64, kEngine, e64 + L"\\WNEngine_x64.dll");
  EXPECT_EQ(Wide(SharedFolder()), a + L"\\");
  EXPECT_EQ(Wide(EngineFolder()), e64 + L"\\");

  SetValue(kUser, kShared, c);
  // Without the reset, the folder read above would be kept and the new user value ignored.
  ResetSharedFolders();
  EXPECT_EQ(Wide(SharedFolder()), c + L"\\");

  // An empty value under the user counts as missing.
  SetValue(kUser, kShared, L"");
  ResetSharedFolders();
  EXPECT_EQ(Wide(SharedFolder()), a + L"\\");

  // The user value is still empty here, so both reads go on to the machine hive, where the last
  // argument selects the 32-bit view.
  EXPECT_EQ(RegReadUserOrMachine(U(kKey), U(kShared), true), U(a));
  EXPECT_EQ(RegReadUserOrMachine(U(kKey), U(kShared), false), U(b));
  EXPECT_EQ(RegReadString(TRegRoot::LocalMachine, U(kKey), U(kEngine), true), U(e32 + L"\\WNEngine_x64.dll"));
}

TEST_F(LocatorTest, RegistryReaderToleratesOddValues) {
  const std::u16string key(U(kKey)), name(U(kShared));
  // A missing key and a missing value both read as an empty string.
  EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, u"Software\\Corvana\\NoSuchKey", name), u"");
  EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, key, name), u"");

  // Not zero-terminated.
  SetRaw(kUser, kShared, REG_SZ, {'A', 0, 'B', 0});
  EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, key, name), u"AB");
  // An odd byte count drops the half character.
  SetRaw(kUser, kShared, REG_SZ, {'A', 0, 'B'});
  EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, key, name), u"A");
  // Another type reads as empty.
  SetRaw(kUser, kShared, REG_DWORD, {1, 0, 0, 0});
  EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, key, name), u"");
  // Longer than the first buffer.
  std::wstring longText(3000, L'x');
  SetValue(kUser, kShared, longText);
  EXPECT_EQ(RegReadString(TRegRoot::CurrentUser, key, name), U(longText));
}

TEST_F(LocatorTest, NamesGetDllAnd64BitSuffixes) {
  std::wstring shared = Folder(L"shared");
  SetValue(kUser, kShared, shared + L"\\");
  Place(shared, L"RzNamed_x64.dll");
  Place(shared, L"RzPlain.dll");
  EXPECT_EQ(Wide(SharedFolder()), shared + L"\\");  // no second backslash
  EXPECT_EQ(Load(u"RzNamed_x64.dll"), shared + L"\\RzNamed_x64.dll");
  EXPECT_EQ(Load(u"RzNamed"), shared + L"\\RzNamed_x64.dll");
  EXPECT_EQ(Load(u"RzPlain", false), shared + L"\\RzPlain.dll");
  EXPECT_EQ(Load(u"RzPlain"), L"");  // would be RzPlain_x64.dll
}

TEST_F(LocatorTest, MissingLibraryGivesNullAndRestoresTheErrorMode) {
  // A mode other than the default, so the checks can tell restoring the caller's mode from
  // resetting it to 0.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  EXPECT_EQ(LoadSharedLibrary(u"RzNoSuchLibrary", true), nullptr);
  EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_FAILCRITICALERRORS));

  // While loading, only the missing-file box is suppressed.
  Place(exeFolder_, L"RzMode_x64.dll");
  HMODULE h = static_cast<HMODULE>(LoadSharedLibrary(u"RzMode", true));
  ASSERT_NE(h, nullptr);
  // Stored before the next assertion, so TearDown frees the library even if that one ends the
  // test. It has to stay loaded while its export is called.
  loaded_.push_back(h);
  auto mode = reinterpret_cast<unsigned (*)()>(reinterpret_cast<void*>(GetProcAddress(h, "RzErrorModeAtLoad")));
  ASSERT_NE(mode, nullptr);
  // The marker records the mode in DllMain, which runs during the load. The exact match shows that
  // the caller's SEM_FAILCRITICALERRORS was replaced for that time, not combined with the new
  // flag.
  EXPECT_EQ(mode(), static_cast<unsigned>(SEM_NOOPENFILEERRORBOX));
  EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_FAILCRITICALERRORS));
}

// The failed first load leaves the shared folder empty, and this is what allows the later value to
// be picked up. Once a folder is known, a changed value has no effect until ResetSharedFolders.
TEST_F(LocatorTest, FoldersAreReadAgainWhileSharedIsEmpty) {
  EXPECT_EQ(Load(u"RzLate"), L"");
  EXPECT_EQ(SharedFolder(), u"");

  // A host records its folder after start-up: the next load finds it without a reset.
  std::wstring shared = Folder(L"late");
  SetValue(kUser, kShared, shared);
  Place(shared, L"RzLate_x64.dll");
  EXPECT_EQ(Load(u"RzLate"), shared + L"\\RzLate_x64.dll");

  // Once known, the folder is kept.
  std::wstring other = Folder(L"other");
  SetValue(kUser, kShared, other);
  Place(other, L"RzLate_x64.dll");
  EXPECT_EQ(Load(u"RzLate"), shared + L"\\RzLate_x64.dll");
}

}  // namespace
}  // namespace rz
