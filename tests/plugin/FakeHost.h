// A host for the plug-in's tests: records every service call and answers the start-up commands.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "plugin/ZP_Def.h"

namespace rz::test {

// Plays the host side of the plug-in interface and keeps a record of what each instance asked for.
// The static callbacks turn the host pointer they are given back into the recorder and append to
// its lists; the dispatch callback also chooses its answer by command ID, partly from fields a
// test sets beforehand. The recorder must outlive the instances built on it, because they call
// through its Host member.
struct TCall {
  TPlugPtr Tag;
  int32_t ID;
  TPlugPtr Index;
  TPlugPtr Value;
  bool operator==(const TCall&) const = default;
};

struct TFakeHost {
  TTarvelPlugHost Host{};
  std::vector<TCall> Calls;
  std::vector<std::pair<int32_t, int32_t>> ParamChanges;
  std::vector<std::pair<TPlugPtr, std::string>> Hints;
  std::vector<std::string> Progress;
  std::vector<TPlugMenuEntry> Menu;  // answers of command 18
  bool EndlessMenu = false;
  TPlugPtr MainWnd = 0x1234;
  const char* HostText = "Wavenest \xE2\x80\x93 host";
  int PathManagerObject = 0;

  TFakeHost() {
    static const TTarvelPlugHostTable table = {&DispatchThunk, &ParamThunk, &HintThunk};
    Host.Table = &table;
    Host.AppWindow = 0x5678;
  }
  // The cast holds only while Host is the first member, so that both objects share one address.
  static TFakeHost& Of(TTarvelPlugHost* H) { return *reinterpret_cast<TFakeHost*>(H); }

  static TPlugPtr DispatchThunk(TTarvelPlugHost* H, TPlugPtr Tag, int32_t ID, TPlugPtr Index, TPlugPtr Value) {
    TFakeHost& self = Of(H);
    self.Calls.push_back({Tag, ID, Index, Value});
    switch (ID) {
      case hcMainWindow: return self.MainWnd;
      case hcPathManager: return reinterpret_cast<TPlugPtr>(&self.PathManagerObject);
      case hcHostText: return reinterpret_cast<TPlugPtr>(self.HostText);
      case hcProgressText: self.Progress.emplace_back(reinterpret_cast<const char*>(Value)); return 0;
      case hcMenuEntry:
        // The index is ignored here, so the list never ends; Menu needs at least one entry or at()
        // throws.
        if (self.EndlessMenu) return reinterpret_cast<TPlugPtr>(&self.Menu.at(0));
        // With three entries, values 0 to 2 give pointers into Menu and 3 gives 0, which ends the
        // list.
        if (Value >= 0 && static_cast<size_t>(Value) < self.Menu.size())
          return reinterpret_cast<TPlugPtr>(&self.Menu[static_cast<size_t>(Value)]);
        return 0;
      default: return 0;
    }
  }
  static void ParamThunk(TTarvelPlugHost* H, TPlugPtr, int32_t Index, int32_t Value) {
    Of(H).ParamChanges.emplace_back(Index, Value);
  }
  static void HintThunk(TTarvelPlugHost* H, TPlugPtr Tag, const char* Text) { Of(H).Hints.emplace_back(Tag, Text); }

  std::vector<int32_t> IDs(TPlugPtr Tag) const {
    std::vector<int32_t> out;
    for (auto& c : Calls)
      if (c.Tag == Tag) out.push_back(c.ID);
    return out;
  }
};

}  // namespace rz::test
