/*
 * Moves bytes between callers and three kinds of store: a growable vector, borrowed memory and a C
 * file. The memory reads clamp the request to what is left and advance by the bytes copied, so a
 * short count marks the end. A short file write throws instead of returning.
 */
#include "graphics/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace rz {

size_t TMemoryByteStream::Read(void* Buffer, size_t Count) {
  // Position is public and may lie past the end; the inner min turns that into zero bytes left
  // instead of a wrapped difference.
  size_t n = std::min(Count, Data.size() - std::min(Position, Data.size()));
  if (n) std::memcpy(Buffer, Data.data() + Position, n);
  Position += n;
  return n;
}

size_t TMemoryByteStream::Write(const void* Buffer, size_t Count) {
  // A Position past the end leaves a gap, which resize fills with zeros.
  if (Position + Count > Data.size()) Data.resize(Position + Count);
  if (Count) std::memcpy(Data.data() + Position, Buffer, Count);
  Position += Count;
  return Count;
}

size_t TViewByteStream::Read(void* Buffer, size_t Count) {
  size_t n = std::min(Count, N - Pos);
  if (n) std::memcpy(Buffer, P + Pos, n);
  Pos += n;
  return n;
}

TFileByteStream::TFileByteStream(const std::filesystem::path& FileName, TMode Mode) {
#ifdef _WIN32
  F = _wfopen(FileName.c_str(), Mode == fmRead ? L"rb" : L"wb");
#else
  F = std::fopen(FileName.c_str(), Mode == fmRead ? "rb" : "wb");
#endif
  if (!F) throw EInOutError("Cannot open file \"" + FileName.string() + "\"");
  if (Mode == fmRead) {
    std::error_code ec;
    auto s = std::filesystem::file_size(FileName, ec);
    Size = ec ? -1 : int64_t(s);
  }
}

TFileByteStream::~TFileByteStream() {
  if (F) std::fclose(F);
}

size_t TFileByteStream::Read(void* Buffer, size_t Count) { return std::fread(Buffer, 1, Count, F); }

size_t TFileByteStream::Write(const void* Buffer, size_t Count) {
  size_t n = std::fwrite(Buffer, 1, Count, F);
  if (n != Count) throw EInOutError("Write error");
  return n;
}

int64_t TFileByteStream::Remaining() const {
  if (Size < 0) return -1;
  long pos = std::ftell(F);
  return pos < 0 ? -1 : Size - pos;
}

}  // namespace rz
