/*
 * Checks the rules for library names and folders with plain strings, so no registry or real file
 * is touched. The tables feed the name and folder functions directly, while ChooseSharedLibrary
 * receives its existence test as a callback. A set of paths can therefore stand for the disk, and
 * the paths asked about are recorded.
 */
#include "platform/QVLibrary.h"

#include <gtest/gtest.h>

#include <set>

namespace rz {
namespace {

// With use64 set, the folder and extension are dropped and "_x64.dll" is added, unless the name
// already ends that way in any case. Without it, only a missing extension is filled in, so
// "Foo.bar" stays as it is.
TEST(SharedLibraryName, ExtensionAnd64BitName) {
  struct Case { std::u16string name; bool use64; std::u16string want; } cases[] = {
      {u"QuickFontCache.dll", true, u"QuickFontCache_x64.dll"},
      {u"QuickFontCache", true, u"QuickFontCache_x64.dll"},       // ".dll", then the 64-bit name
      {u"QuickFontCache_x64.dll", true, u"QuickFontCache_x64.dll"},
      {u"Foo_X64.DLL", true, u"Foo_X64.DLL"},                     // any case counts
      {u"Foo.DLL", true, u"Foo_x64.dll"},
      {u"dsp_ippv2.dll", true, u"dsp_ippv2_x64.dll"},
      {u"Foo.bar", true, u"Foo_x64.dll"},
      {u"lib\\sub\\Foo.dll", true, u"Foo_x64.dll"},               // only the file name is kept
      {u"C:\\my.folder\\Foo", true, u"Foo_x64.dll"},              // a dot in a folder is no extension
      {u"Foo", false, u"Foo.dll"},
      {u"Foo.dll", false, u"Foo.dll"},
      {u"Foo.bar", false, u"Foo.bar"},
      {u"sub\\Foo", false, u"sub\\Foo.dll"},                      // keeps its folder without 64-bit naming
      {u"C:\\my.folder\\Foo", false, u"C:\\my.folder\\Foo.dll"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SharedLibraryFileName(c.name, c.use64), c.want)
        << std::string(c.name.begin(), c.name.end()) << " " << c.use64;
}

// Folders keep their trailing separator, so a file name can be appended directly. The engine value
// is the path of a library and is cut back to its folder; the shared value is itself a folder and
// gains a backslash only if it lacks one.
TEST(SharedLibraryName, Folders) {
  EXPECT_EQ(FolderOfPath(u"C:\\a\\b.dll"), u"C:\\a\\");
  EXPECT_EQ(FolderOfPath(u"b.dll"), u"");
  EXPECT_EQ(FolderOfPath(u"C:/a/b.dll"), u"C:/a/");
  EXPECT_EQ(EngineFolderFromValue(u"C:\\Wavenest\\WNEngine_x64.dll"), u"C:\\Wavenest\\");
  EXPECT_EQ(EngineFolderFromValue(u"WNEngine_x64.dll"), u"");
  EXPECT_EQ(EngineFolderFromValue(u""), u"");
  EXPECT_EQ(SharedFolderFromValue(u"D:\\Shared", u"C:\\E\\"), u"D:\\Shared\\");
  EXPECT_EQ(SharedFolderFromValue(u"D:\\Shared\\", u"C:\\E\\"), u"D:\\Shared\\");
  EXPECT_EQ(SharedFolderFromValue(u"", u"C:\\E\\"), u"C:\\E\\");
  EXPECT_EQ(SharedFolderFromValue(u"", u""), u"");
}

// DllFolder follows the folder where the file was found. When no candidate exists, Path is the
// bare name and DllFolder is the shared folder, which may be empty.
TEST(SharedLibraryName, CandidateOrderAndSearchFolder) {
  const std::u16string S = u"S:\\", E = u"E:\\", X = u"X:\\";
  struct Case {
    const char* what;
    std::set<std::u16string> files;
    std::u16string shared, engine, exe;
    std::u16string path, dllFolder;
  } cases[] = {
      {"shared first", {u"S:\\F.dll", u"E:\\F.dll", u"X:\\F.dll"}, S, E, X, u"S:\\F.dll", S},
      {"then engine", {u"E:\\F.dll", u"X:\\F.dll"}, S, E, X, u"E:\\F.dll", E},
      {"then exe", {u"X:\\F.dll"}, S, E, X, u"X:\\F.dll", X},
      {"platform search, folder is shared", {}, S, E, X, u"F.dll", S},
      {"no registry values", {u"X:\\F.dll"}, u"", u"", X, u"X:\\F.dll", X},
      {"nothing anywhere", {}, u"", u"", X, u"F.dll", u""},
      // An empty folder must not make the bare name a candidate in the current directory.
      {"bare name not probed", {u"F.dll"}, u"", u"", u"", u"F.dll", u""},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> probed;
    auto exists = [&](const std::u16string& p) {
      probed.push_back(p);
      return c.files.count(p) > 0;
    };
    TSharedLibraryChoice r = ChooseSharedLibrary(u"F.dll", c.shared, c.engine, c.exe, exists);
    EXPECT_EQ(r.Path, c.path) << c.what;
    EXPECT_EQ(r.DllFolder, c.dllFolder) << c.what;
    // Holds for each row: a bare name passed to the callback would be resolved against the current
    // directory.
    for (const auto& p : probed) EXPECT_NE(p, u"F.dll") << c.what;
  }
}

}  // namespace
}  // namespace rz
