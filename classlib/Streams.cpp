/*
 * Moves bytes for the abstract stream and its memory and file forms. The base class builds
 * exact-count transfers, size queries and stream-to-stream copying on the virtual Read, Write and
 * Seek. The memory stream keeps a vector and a position that may lie past its end, while the file
 * stream wraps a C FILE handle that holds the position itself.
 */
#include "classlib/Streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include "platform/Strings.h"
#endif

namespace rz {

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count < 0 || Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

// Measures by seeking to the end and then back, so the caller's position is kept.
int64_t TStream::Size() {
  int64_t pos = Seek(0, soCurrent);
  if (pos < 0) return -1;
  int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream cannot change its size"); }

// A negative Count also copies until Source runs dry. With Count 20000, full reads bring 16384
// bytes and then 3616. If Source ends before a positive Count is reached this throws, but the
// bytes already copied stay written.
int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  bool all = Count <= 0;
  unsigned char buf[16384];
  int64_t done = 0;
  while (all || done < Count) {
    int64_t want = all ? static_cast<int64_t>(sizeof buf) : std::min<int64_t>(sizeof buf, Count - done);
    int64_t got = Source.Read(buf, want);
    if (got <= 0) break;
    WriteBuffer(buf, got);
    done += got;
  }
  if (!all && done != Count) throw EReadError("Stream read error");
  return done;
}

// --- TMemoryStream

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPos >= Size()) return 0;
  int64_t n = std::min(Count, Size() - FPos);
  std::memcpy(Buffer, FData.data() + FPos, static_cast<size_t>(n));
  FPos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (FPos > std::numeric_limits<int64_t>::max() - Count) return 0;
  int64_t end = FPos + Count;
  // After a Seek past the end, resize fills the gap with zeros: at size 4 and FPos 10, writing 2
  // bytes gives size 12 with zeros at 4 to 9.
  if (end > Size()) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPos, Buffer, static_cast<size_t>(Count));
  FPos = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : Size();
  int64_t p = base + Offset;
  if (p < 0) p = 0;  // the platform's memory stream never goes before its start
  FPos = p;
  return FPos;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  FData.resize(static_cast<size_t>(NewSize));
  if (FPos > NewSize) FPos = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPos = 0;
}

// --- TFileStream

TFileStream::TFileStream(const std::string& Path, TFileMode Mode) {
  // fmCreate empties an existing file; both write modes open with "r+b", which needs the file to
  // exist and keeps its contents.
  const char* m = Mode == fmOpenRead ? "rb" : Mode == fmCreate ? "w+b" : "r+b";
#ifdef _WIN32
  std::u16string w = Utf8ToUtf16(Path);
  std::u16string wm = Utf8ToUtf16(m);
  FFile = _wfopen(reinterpret_cast<const wchar_t*>(w.c_str()), reinterpret_cast<const wchar_t*>(wm.c_str()));
#else
  FFile = std::fopen(Path.c_str(), m);
#endif
  if (!FFile) throw EFOpenError("Cannot open file \"" + Path + "\"");
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return static_cast<int64_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

// C stdio requires a reposition such as this between a write and a following read, and between a
// read and a following write unless the read met the end of the file.
int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
#ifdef _WIN32
  if (_fseeki64(FFile, Offset, whence) != 0) return -1;
  return _ftelli64(FFile);
#else
  if (fseeko(FFile, static_cast<off_t>(Offset), whence) != 0) return -1;
  return static_cast<int64_t>(ftello(FFile));
#endif
}

}  // namespace rz
