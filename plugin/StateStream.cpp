/*
 * Byte-vector stream whose reads and writes share one position, so a read after a write continues
 * behind the written bytes.
 */
#include "plugin/StateStream.h"

#include <algorithm>
#include <cstring>

namespace rz {

uint32_t TMemoryStateStream::Read(void* Buffer, uint32_t Count) {
  size_t n = std::min<size_t>({Count, FMaxChunk, FData.size() - FPos});
  if (n) std::memcpy(Buffer, FData.data() + FPos, n);
  FPos += n;
  return static_cast<uint32_t>(n);
}

uint32_t TMemoryStateStream::Write(const void* Buffer, uint32_t Count) {
  // A write crossing the limit is shortened: limit 10, position 8, Count 5 stores 2.
  size_t room = FWriteLimit > FPos ? FWriteLimit - FPos : 0;
  size_t n = std::min<size_t>(Count, room);
  if (FPos + n > FData.size()) FData.resize(FPos + n);
  if (n) std::memcpy(FData.data() + FPos, Buffer, n);
  FPos += n;
  return static_cast<uint32_t>(n);
}

}  // namespace rz
