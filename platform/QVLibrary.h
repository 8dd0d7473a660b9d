// Finds and loads the maker's shared run-time libraries (the font cache, the signal and image
// library). They live in folders that the host's installation records in the registry, key
// "Software\Corvana\Shared\Paths": "Shared DLLs" (a folder) and "Wavenest engine" (a file whose
// folder is used). User-interface thread; the folders are cached process-wide.
//
// The name logic and the candidate choice are portable and tested natively; the loading and the
// folder queries are defined only in the Windows build.
#pragma once

#include <functional>
#include <string>

namespace rz {

// Loads a library by name, looking in SharedFolder, EngineFolder and ExeFolder before the
// platform's own search, with no error box for a missing file. Returns the module handle
// (HMODULE) or nullptr. Recomputes the folders first while SharedFolder is empty.
void* LoadSharedLibrary(const std::u16string& Name, bool Use64BitName);

// Each ends with "\" when not empty. Computed on first use.
const std::u16string& SharedFolder();
const std::u16string& EngineFolder();
const std::u16string& ExeFolder();
// Forgets the cached folders so that the next query or load reads them again (for tests, and for
// a host that has just recorded its folder).
void ResetSharedFolders();

// --- portable parts

// ".dll" appended when Name has no extension; with Use64BitName the extension becomes
// "_x64.dll" unless the name already ends so (any case), and only the file name is kept.
std::u16string SharedLibraryFileName(const std::u16string& Name, bool Use64BitName);

// The folder part of a path including its last separator ("\", "/" or ":"), or empty.
std::u16string FolderOfPath(const std::u16string& Path);

// The folders as derived from the registry values and the executable's path.
std::u16string EngineFolderFromValue(const std::u16string& EngineValue);
std::u16string SharedFolderFromValue(const std::u16string& SharedValue, const std::u16string& Engine);

struct TSharedLibraryChoice {
  std::u16string Path;       // what is handed to the loader
  std::u16string DllFolder;  // the platform's DLL search folder while loading
};

// Candidates Shared + N, Engine + N, Exe + N (empty folders skipped); the first for which
// FileExists holds is taken, else N itself for the platform's search.
TSharedLibraryChoice ChooseSharedLibrary(const std::u16string& FileName, const std::u16string& Shared,
                                         const std::u16string& Engine, const std::u16string& Exe,
                                         const std::function<bool(const std::u16string&)>& FileExists);

}  // namespace rz
