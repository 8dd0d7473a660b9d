// The host's own reading of the notebook's state stream, for showing and comparing page texts
// in scripts (the host otherwise treats states as opaque bytes). Same layout as the plug-in
// writes; anything that does not parse ends the view where it stopped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rz {

struct TStateView {
  int32_t Page = 0;
  std::map<int32_t, std::u16string> Pages;  // non-empty pages by number
  int Editing = -1;                         // 0, 1, or -1 when missing
  bool Complete = false;
};

TStateView ViewNotebookState(const std::vector<uint8_t>& State);
// A state with the given pages, page and editing byte, as the plug-in would write it.
std::vector<uint8_t> MakeNotebookState(const std::map<int32_t, std::u16string>& Pages, int32_t Page, bool Editing);
// FNV-1a over page numbers and texts: equal notebooks give equal sums.
uint64_t PagesChecksum(const TStateView& View);

}  // namespace rz
