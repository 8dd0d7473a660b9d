// The host's state stream is a COM IStream. Only Read and Write are used, and only the byte
// counts are believed: HGlobal streams answer S_OK at the end, SHCreateMemStream S_FALSE.
#include <objidl.h>
#include <windows.h>

#include "plugin/ZP_PlugClass.h"

namespace rz {

namespace {
class TComStateStream : public IStateStream {
 public:
  explicit TComStateStream(IStream* S) : FS(S) {}
  uint32_t Read(void* Buffer, uint32_t Count) override {
    ULONG done = 0;
    HRESULT hr = FS->Read(Buffer, Count, &done);
    if (FAILED(hr)) return 0;
    return done > Count ? Count : done;
  }
  uint32_t Write(const void* Buffer, uint32_t Count) override {
    ULONG done = 0;
    HRESULT hr = FS->Write(Buffer, Count, &done);
    if (FAILED(hr)) return 0;
    return done > Count ? Count : done;
  }

 private:
  IStream* FS;
};
}  // namespace

std::unique_ptr<IStateStream> WrapHostStream(void* Stream) {
  return std::make_unique<TComStateStream>(static_cast<IStream*>(Stream));
}

}  // namespace rz
