// Byte streams for the image readers and writers. The graphics layer sits below the class
// library, so it reads and writes through this small interface; the class library's streams
// (and a COM IStream) adapt to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace rz {

// Input-output failure of a file (missing file, short write).
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TByteStream {
 public:
  virtual ~TByteStream() = default;
  // Returns the bytes actually read (less than Count at the end).
  virtual size_t Read(void* Buffer, size_t Count) = 0;
  // Returns the bytes actually written.
  virtual size_t Write(const void* Buffer, size_t Count) = 0;
  // Bytes left to read, or -1 when unknown.
  virtual int64_t Remaining() const { return -1; }
};

// Growable memory stream; reads start at Position.
class TMemoryByteStream : public TByteStream {
 public:
  TMemoryByteStream() = default;
  explicit TMemoryByteStream(std::vector<uint8_t> Bytes) : Data(std::move(Bytes)) {}
  TMemoryByteStream(const void* Bytes, size_t Count)
      : Data(static_cast<const uint8_t*>(Bytes), static_cast<const uint8_t*>(Bytes) + Count) {}
  size_t Read(void* Buffer, size_t Count) override;
  size_t Write(const void* Buffer, size_t Count) override;
  int64_t Remaining() const override { return static_cast<int64_t>(Data.size() - Position); }

  std::vector<uint8_t> Data;
  size_t Position = 0;
};

// Read-only view over memory the stream does not own (a locked clipboard block).
class TViewByteStream : public TByteStream {
 public:
  TViewByteStream(const void* Bytes, size_t Count) : P(static_cast<const uint8_t*>(Bytes)), N(Count) {}
  size_t Read(void* Buffer, size_t Count) override;
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Remaining() const override { return static_cast<int64_t>(N - Pos); }

 private:
  const uint8_t* P;
  size_t N;
  size_t Pos = 0;
};

// A file opened for reading or writing; opening failures raise EInOutError.
class TFileByteStream : public TByteStream {
 public:
  enum TMode { fmRead, fmCreate };
  TFileByteStream(const std::filesystem::path& FileName, TMode Mode);
  ~TFileByteStream() override;
  size_t Read(void* Buffer, size_t Count) override;
  size_t Write(const void* Buffer, size_t Count) override;
  int64_t Remaining() const override;

 private:
  std::FILE* F = nullptr;
  int64_t Size = -1;
};

}  // namespace rz
