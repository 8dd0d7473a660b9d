/*
 * Moves bytes between TStream callers and a COM IStream, repeating short transfers until done or
 * stalled; Read and Write advance one shared FPos, which Seek reports.
 */
#include <windows.h>
#include <objidl.h>

#include <algorithm>
#include <limits>

#include "classlib/ComStream.h"

namespace rz {

// Each call moves at most a ULONG; a stream that moves nothing ends the transfer.
int64_t TIStreamAdapter::Read(void* Buffer, int64_t Count) {
  if (!FStream || Count <= 0) return 0;
  auto* p = static_cast<unsigned char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    // Half the ULONG range is 2147483647, so a count of 5000000000 goes as two full requests and
    // one of 705032706.
    ULONG want = static_cast<ULONG>(std::min<int64_t>(Count - done, std::numeric_limits<ULONG>::max() / 2));
    ULONG got = 0;
    HRESULT hr = FStream->Read(p + done, want, &got);
    if (got > want) got = want;  // never trust a count larger than the request
    // Added before the result is tested, so bytes moved by a call that then fails still count in
    // the answer and in FPos.
    done += got;
    if (got == 0 || FAILED(hr)) break;
  }
  FPos += done;
  return done;
}

int64_t TIStreamAdapter::Write(const void* Buffer, int64_t Count) {
  if (!FStream || Count <= 0) return 0;
  auto* p = static_cast<const unsigned char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    ULONG want = static_cast<ULONG>(std::min<int64_t>(Count - done, std::numeric_limits<ULONG>::max() / 2));
    ULONG put = 0;
    HRESULT hr = FStream->Write(p + done, want, &put);
    if (put > want) put = want;
    done += put;
    if (put == 0 || FAILED(hr)) break;
  }
  FPos += done;
  return done;
}

int64_t TIStreamAdapter::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soCurrent) return FPos;
  return -1;
}

}  // namespace rz
