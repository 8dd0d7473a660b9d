// PlugHost's project file: every instance's window and state, versioned and checksummed.
// Layout (little-endian), version 1:
//   "PlugHost" (8 bytes), uint32 version = 1, uint32 instance count N (<= kMaxProjectInstances),
//   N records: uint32 record size (bytes after this field), uint32 flags (bit 0: editor shown),
//              int32 left, top, width, height of the plug-in window (0 width: default),
//              int32 plug-in kind (0: the notebook), uint32 state size, state bytes,
//   uint32 CRC-32 (zlib's) of every byte before it.
// A record may be longer than its fields (later versions append); readers skip the rest.
// Portable; the host writes the bytes atomically (ProjectIo).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rz {

constexpr uint32_t kProjectVersion = 1;
constexpr uint32_t kMaxProjectInstances = 4096;
constexpr uint64_t kMaxProjectBytes = 1ull << 31;
constexpr int32_t kNotebookKind = 0;  // the only plug-in kind this host makes

struct TProjectInstance {
  bool EditorShown = true;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t Kind = 0;
  std::vector<uint8_t> State;
  bool operator==(const TProjectInstance&) const = default;
};

std::vector<uint8_t> EncodeProject(const std::vector<TProjectInstance>& Instances);
// False with a message for the user when the bytes are not a project this host can read
// (instances of a kind other than the notebook included).
bool DecodeProject(const uint8_t* Data, size_t Size, std::vector<TProjectInstance>& Out, std::string& Error);
// Reads a project file of Size bytes through Read (the next N bytes, in order; false when they
// cannot be read): the magic, version, instance count and size are checked on the first 16
// bytes, so a foreign or absurd file is refused before the rest is read.
bool ReadProjectBytes(uint64_t Size, const std::function<bool(uint8_t*, size_t)>& Read, std::vector<uint8_t>& Out,
                      std::string& Error);

}  // namespace rz
