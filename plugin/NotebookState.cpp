#include "plugin/NotebookState.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace rz {

static_assert(std::endian::native == std::endian::little, "the state stream is little-endian");

namespace {

// Text is read in slices of this many code units, so a length the stream cannot back is never
// allocated in one go.
constexpr uint32_t kSlice = 1u << 16;
constexpr int64_t kTrustedReserve = 1 << 20;
// Writes are batched up to this size; blocks of kDirect bytes or more go straight to the stream,
// since copying a page into the batch first would double the work of a save.
constexpr size_t kWriteBatch = 1u << 20;
constexpr size_t kDirect = 4096;

class TWriter {
 public:
  explicit TWriter(IStateStream& S) : FS(S) { FBuf.reserve(kWriteBatch); }
  void Bytes(const void* P, size_t N) {
    const uint8_t* b = static_cast<const uint8_t*>(P);
    while (N && FOk) {
      if (N >= kDirect) {  // big text: straight through, after what is batched
        Flush();
        size_t n = std::min<size_t>(N, 0x7FFFFFFF);
        Put(b, n);
        b += n;
        N -= n;
        continue;
      }
      size_t n = std::min(N, kWriteBatch - FBuf.size());
      FBuf.insert(FBuf.end(), b, b + n);
      b += n;
      N -= n;
      if (FBuf.size() == kWriteBatch) Flush();
    }
  }
  void Int32(int32_t V) { Bytes(&V, 4); }
  void Byte(uint8_t V) { Bytes(&V, 1); }
  bool Flush() {
    if (!FBuf.empty() && FOk) Put(FBuf.data(), FBuf.size());
    FBuf.clear();
    return FOk;
  }

 private:
  void Put(const uint8_t* P, size_t N) {
    while (N && FOk) {
      uint32_t done = FS.Write(P, static_cast<uint32_t>(N));
      if (done == 0 || done > N) FOk = false;
      else {
        P += done;
        N -= done;
      }
    }
  }
  IStateStream& FS;
  std::vector<uint8_t> FBuf;
  bool FOk = true;
};

// Fills exactly N bytes or reports false; loops over short reads until the stream gives 0.
bool ReadFull(IStateStream& S, void* P, uint32_t N) {
  uint8_t* b = static_cast<uint8_t*>(P);
  while (N) {
    uint32_t got = S.Read(b, N);
    if (got == 0 || got > N) return false;
    b += got;
    N -= got;
  }
  return true;
}

bool ReadInt32(IStateStream& S, int32_t& V) { return ReadFull(S, &V, 4); }

// Reads a counted string into Out (reusing its memory and, where it reaches, its old contents as
// space to read into, so nothing is zeroed first), or past it when Out is null. False when cut
// short or bad; Out is then empty.
bool ReadCounted(IStateStream& S, std::u16string* Out) {
  uint8_t len8 = 0;
  if (!ReadFull(S, &len8, 1)) return false;
  int64_t len = len8;
  if (len8 == 255) {
    int32_t l32 = 0;
    if (!ReadInt32(S, l32) || l32 < 0) return false;
    len = l32;
  }
  if (!Out) {
    char16_t scratch[1024];
    while (len > 0) {
      uint32_t slice = static_cast<uint32_t>(std::min<int64_t>(len, 1024));
      if (!ReadFull(S, scratch, slice * 2)) return false;
      len -= slice;
    }
    return true;
  }
  // Up to a bound the claimed length is believed, to read ordinary pages in one allocation and
  // one read; beyond it memory grows only with bytes the stream really delivered.
  size_t first = static_cast<size_t>(std::min<int64_t>(len, kTrustedReserve));
  if (Out->size() > first) Out->resize(first);
  else if (Out->size() < first) {
    Out->reserve(first);
    Out->resize(first);
  }
  size_t at = 0;
  for (size_t slice = first; slice > 0;) {
    if (!ReadFull(S, Out->data() + at, static_cast<uint32_t>(slice * 2))) {
      Out->clear();
      return false;
    }
    at += slice;
    len -= static_cast<int64_t>(slice);
    slice = static_cast<size_t>(std::min<int64_t>(len, kSlice));
    if (slice) Out->resize(at + slice);
  }
  return true;
}

}  // namespace

bool WriteNotebookState(IStateStream& S, const TNotebookPages& Pages, int32_t CurrentPage, bool Editing) {
  TWriter w(S);
  w.Int32(0);
  w.Int32(CurrentPage);
  for (int32_t n = 1; n <= kPageCount; ++n) {
    const std::u16string& t = Pages[n];
    if (t.empty()) continue;
    // Longer texts cannot be counted in the format; such a page is left out whole.
    if (t.size() > 0x7FFFFFFFu) continue;
    w.Int32(n);
    if (t.size() < 255) {
      w.Byte(static_cast<uint8_t>(t.size()));
    } else {
      w.Byte(255);
      w.Int32(static_cast<int32_t>(t.size()));
    }
    w.Bytes(t.data(), t.size() * 2);
  }
  w.Int32(-1);
  w.Byte(Editing ? 1 : 0);
  return w.Flush();
}

namespace {

// Reads the items after the header into R, marking in Got the pages read whole.
void ReadEntries(IStateStream& S, TNotebookLoad& R, std::array<bool, kPageCount + 1>& Got) {
  int32_t v = 0;
  if (!ReadInt32(S, v)) return;
  R.Version = v;
  if (!ReadInt32(S, v)) return;
  R.CurrentPage = v;
  int32_t n = 0;
  while (ReadInt32(S, n)) {
    if (n < 0) {
      uint8_t e = 0;
      if (ReadFull(S, &e, 1)) {
        R.Editing = e != 0;
        R.Complete = true;
      }
      return;
    }
    if (n >= 1 && n <= kPageCount) {
      Got[n] = false;
      if (!ReadCounted(S, &R.Pages[n])) return;
      Got[n] = true;
    } else {
      ++R.SkippedEntries;
      if (!ReadCounted(S, nullptr)) return;
    }
  }
}

}  // namespace

TNotebookLoad ReadNotebookState(IStateStream& S, TNotebookPages* Recycle) {
  TNotebookLoad r;
  // Recycled pages keep their contents while reading, as space to read into; whatever the
  // stream did not deliver is emptied afterwards.
  if (Recycle) r.Pages = std::move(*Recycle);
  std::array<bool, kPageCount + 1> got{};
  ReadEntries(S, r, got);
  for (int32_t n = 0; n <= kPageCount; ++n)
    if (!got[n]) r.Pages[n].clear();
  return r;
}

}  // namespace rz
