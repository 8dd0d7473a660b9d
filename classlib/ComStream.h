// A TStream over a COM IStream (the host's state stream). Only IStream::Read and Write are
// used; short reads and writes are honoured by asking again for the rest, and the byte count,
// not the HRESULT, decides (some implementations answer S_FALSE or S_OK at the end). The
// adapter does not own the IStream and does not add a reference. Seeking is not offered:
// Position counts the bytes moved since the adapter was made. Windows only.
#pragma once

#include "classlib/Streams.h"

struct IStream;

namespace rz {

class TIStreamAdapter : public TStream {
 public:
  explicit TIStreamAdapter(IStream* S) : FStream(S) {}
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Answers the position for Seek(0, soCurrent) and -1 for anything else.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return -1; }

 private:
  IStream* FStream;
  int64_t FPos = 0;
};

}  // namespace rz
