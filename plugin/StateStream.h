// The byte stream a plug-in's state is written to and read from. The host hands over a COM
// IStream (wrapped by ComStream_win32.cpp); tests and the fuzzer use TMemoryStateStream.
// Only the byte counts are trusted: a read may deliver fewer bytes than asked at any point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rz {

class IStateStream {
 public:
  virtual ~IStateStream() = default;
  // Returns the number of bytes actually read (0 at the end or on any failure).
  virtual uint32_t Read(void* Buffer, uint32_t Count) = 0;
  // Returns the number of bytes actually written.
  virtual uint32_t Write(const void* Buffer, uint32_t Count) = 0;
};

// A stream over a byte vector. MaxChunk limits every read, to exercise short reads.
class TMemoryStateStream : public IStateStream {
 public:
  TMemoryStateStream() = default;
  explicit TMemoryStateStream(std::vector<uint8_t> Data, uint32_t MaxChunk = 0xFFFFFFFFu)
      : FData(std::move(Data)), FMaxChunk(MaxChunk) {}
  uint32_t Read(void* Buffer, uint32_t Count) override;
  uint32_t Write(const void* Buffer, uint32_t Count) override;
  const std::vector<uint8_t>& Data() const { return FData; }
  size_t Position() const { return FPos; }
  // Writes fail once the data would grow beyond this.
  void SetWriteLimit(size_t Limit) { FWriteLimit = Limit; }

 private:
  std::vector<uint8_t> FData;
  size_t FPos = 0;
  uint32_t FMaxChunk = 0xFFFFFFFFu;
  size_t FWriteLimit = SIZE_MAX;
};

}  // namespace rz
