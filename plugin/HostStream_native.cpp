// Native builds have no COM: the "host" (a test) passes an IStateStream* directly.
#include "plugin/ZP_PlugClass.h"

namespace rz {

namespace {
class TBorrowedStream : public IStateStream {
 public:
  explicit TBorrowedStream(IStateStream* S) : FS(S) {}
  uint32_t Read(void* B, uint32_t C) override { return FS->Read(B, C); }
  uint32_t Write(const void* B, uint32_t C) override { return FS->Write(B, C); }

 private:
  IStateStream* FS;
};
}  // namespace

std::unique_ptr<IStateStream> WrapHostStream(void* Stream) {
  return std::make_unique<TBorrowedStream>(static_cast<IStateStream*>(Stream));
}

}  // namespace rz
