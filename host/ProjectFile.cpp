/*
 * Converts a list of plug-in instances to and from the bytes of a project. Reading takes two
 * steps: ReadProjectBytes loads the file after vetting its first 16 bytes, and DecodeProject
 * repeats those checks, verifies the checksum and walks the records. Both share CheckHeader, and
 * both fill Out only on success, with a message in Error otherwise.
 */
#include "host/ProjectFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace rz {

namespace {

const char kMagic[8] = {'P', 'l', 'u', 'g', 'H', 'o', 's', 't'};
// This comes to 28 bytes. An instance with 10 bytes of state has a record size of 38 and takes 42
// bytes with the size field itself.
constexpr size_t kRecordFixed = 4 + 4 * 4 + 4 + 4;  // flags, bounds, kind, state size

void Put32(std::vector<uint8_t>& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

uint32_t Get32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 | static_cast<uint32_t>(P[2]) << 16 |
         static_cast<uint32_t>(P[3]) << 24;
}

// zlib's crc32 takes its length as a uInt, narrower than size_t on 64-bit builds, so long input is
// fed in pieces of at most 1 GiB.
uint32_t Crc(const uint8_t* P, size_t N) {
  uLong c = crc32(0L, Z_NULL, 0);
  while (N) {
    uInt n = static_cast<uInt>(std::min<size_t>(N, 1u << 30));
    c = crc32(c, P, n);
    P += n;
    N -= n;
  }
  return static_cast<uint32_t>(c);
}

}  // namespace

std::vector<uint8_t> EncodeProject(const std::vector<TProjectInstance>& Instances) {
  std::vector<uint8_t> b(kMagic, kMagic + 8);
  Put32(b, kProjectVersion);
  Put32(b, static_cast<uint32_t>(Instances.size()));
  for (const TProjectInstance& i : Instances) {
    Put32(b, static_cast<uint32_t>(kRecordFixed + i.State.size()));
    Put32(b, i.EditorShown ? 1u : 0u);
    for (int32_t v : {i.Left, i.Top, i.Width, i.Height, i.Kind}) Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(i.State.size()));
    b.insert(b.end(), i.State.begin(), i.State.end());
  }
  Put32(b, Crc(b.data(), b.size()));
  return b;
}

namespace {

// The checks that need only the first 16 bytes and the size.
bool CheckHeader(const uint8_t* Data, uint64_t Size, std::string& Error) {
  // 20 bytes is the smallest project: the 16-byte header and the checksum, with no instances.
  if (Size < 20 || std::memcmp(Data, kMagic, 8) != 0) {
    Error = "not a PlugHost project";
    return false;
  }
  uint32_t version = Get32(Data + 8);
  if (version == 0 || version > kProjectVersion) {
    Error = "project version " + std::to_string(version) + " is not supported (this host reads up to " +
            std::to_string(kProjectVersion) + ")";
    return false;
  }
  uint32_t count = Get32(Data + 12);
  if (count > kMaxProjectInstances) {
    Error = "the project claims " + std::to_string(count) + " instances";
    return false;
  }
  if (Size > kMaxProjectBytes) {
    Error = "the project file is too large (" + std::to_string(Size >> 20) + " MiB)";
    return false;
  }
  // Each instance needs at least 32 bytes, so a count of 2 requires a file of 84 or more. The
  // product is taken in 64 bits and cannot wrap.
  if (Size < 20 + static_cast<uint64_t>(count) * (4 + kRecordFixed)) {
    Error = "the project ends inside its instances";
    return false;
  }
  return true;
}

}  // namespace

bool ReadProjectBytes(uint64_t Size, const std::function<bool(uint8_t*, size_t)>& Read, std::vector<uint8_t>& Out,
                      std::string& Error) {
  Out.clear();
  uint8_t head[16] = {};
  if (Size < sizeof head) {
    Error = "not a PlugHost project";
    return false;
  }
  if (!Read(head, sizeof head)) {
    Error = "the project file cannot be read";
    return false;
  }
  if (!CheckHeader(head, Size, Error)) return false;
  // Size is allocated only after CheckHeader has accepted it. Read moves forward through the file,
  // so the 16 bytes already taken are copied in rather than read again.
  std::vector<uint8_t> bytes(static_cast<size_t>(Size));
  std::memcpy(bytes.data(), head, sizeof head);
  if (!Read(bytes.data() + sizeof head, bytes.size() - sizeof head)) {
    Error = "the project file cannot be read";
    return false;
  }
  Out = std::move(bytes);
  return true;
}

bool DecodeProject(const uint8_t* Data, size_t Size, std::vector<TProjectInstance>& Out, std::string& Error) {
  Out.clear();
  if (Size < 16 || !CheckHeader(Data, Size, Error)) {
    if (Size < 16) Error = "not a PlugHost project";
    return false;
  }
  if (Get32(Data + Size - 4) != Crc(Data, Size - 4)) {
    Error = "the project file is damaged (checksum mismatch)";
    return false;
  }
  uint32_t count = Get32(Data + 12);
  size_t pos = 16, end = Size - 4;
  // Records gather here and move to Out at the very end, so an error in a later record does not
  // hand the caller a partial project.
  std::vector<TProjectInstance> list;
  for (uint32_t k = 0; k < count; ++k) {
    if (end - pos < 4) {
      Error = "the project ends inside instance " + std::to_string(k + 1);
      return false;
    }
    uint32_t rec = Get32(Data + pos);
    pos += 4;
    // pos never passes end, so end - pos cannot wrap. The lower bound keeps the fixed reads below
    // inside the record.
    if (rec < kRecordFixed || rec > end - pos) {
      Error = "instance " + std::to_string(k + 1) + " has a bad record size";
      return false;
    }
    const uint8_t* r = Data + pos;
    TProjectInstance i;
    i.EditorShown = (Get32(r) & 1) != 0;
    i.Left = static_cast<int32_t>(Get32(r + 4));
    i.Top = static_cast<int32_t>(Get32(r + 8));
    i.Width = static_cast<int32_t>(Get32(r + 12));
    i.Height = static_cast<int32_t>(Get32(r + 16));
    i.Kind = static_cast<int32_t>(Get32(r + 20));
    if (i.Kind != kNotebookKind) {
      Error = "instance " + std::to_string(k + 1) + " is of plug-in kind " + std::to_string(i.Kind) +
              ", which this host does not know";
      return false;
    }
    uint32_t state = Get32(r + 24);
    // The state may be shorter than the room left in its record. With a record size of 40 and a
    // state of 10, the last 2 bytes are skipped when pos advances by rec.
    if (state > rec - kRecordFixed) {
      Error = "instance " + std::to_string(k + 1) + " has a bad state size";
      return false;
    }
    i.State.assign(r + kRecordFixed, r + kRecordFixed + state);
    list.push_back(std::move(i));
    pos += rec;
  }
  if (pos != end) {
    Error = "the project has unexpected bytes after its last instance";
    return false;
  }
  Out = std::move(list);
  return true;
}

}  // namespace rz
