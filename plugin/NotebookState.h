// The notebook's state stream, as the host keeps it in its projects. Little-endian:
//   int32 version (0, ignored on load), int32 current page,
//   for every non-empty page n in ascending order: int32 n, counted string,
//   int32 -1, byte editing-on.
// Counted string: L (UTF-16 code units) as one byte when L < 255, else byte 255 + int32 L;
// then L * 2 bytes of UTF-16LE text.
// Reading trusts nothing: memory grows only with bytes the stream really delivered.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "plugin/StateStream.h"

namespace rz {

constexpr int32_t kPageCount = 100;
using TNotebookPages = std::array<std::u16string, kPageCount + 1>;  // [1..100]; [0] unused

// False when the stream took fewer bytes than offered (the rest is not written).
bool WriteNotebookState(IStateStream& S, const TNotebookPages& Pages, int32_t CurrentPage, bool Editing);

struct TNotebookLoad {
  std::optional<int32_t> Version;
  std::optional<int32_t> CurrentPage;  // as stored; the caller clamps
  TNotebookPages Pages;                // entries read whole
  std::optional<bool> Editing;
  int32_t SkippedEntries = 0;          // page numbers outside 1..100
  bool Complete = false;               // everything up to the editing byte was there
};

// Reads as far as the stream holds whole items. A page entry whose text is cut short, or whose
// length is negative, ends the load; page numbers outside 1..100 are read past and dropped.
// Recycle, when given, hands over the old pages so their memory is reused.
TNotebookLoad ReadNotebookState(IStateStream& S, TNotebookPages* Recycle = nullptr);

}  // namespace rz
