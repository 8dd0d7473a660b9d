// Run-length expansion: the first bytes choose the picture, the rest is the encoded data. The
// expansion must stay inside the picture and the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/DIBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rz;
  if (size < 3) return 0;
  int32_t w = 1 + data[0] % 64, h = 1 + data[1] % 64;
  bool four = data[2] & 1;
  std::vector<uint8_t> file(14 + 40 + (four ? 64 : 1024), 0);
  auto put32 = [&](size_t o, uint32_t v) { std::memcpy(&file[o], &v, 4); };
  file[0] = 'B', file[1] = 'M';
  put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
  file[26] = 1, file[28] = four ? 4 : 8;
  put32(30, four ? 2 : 1);
  put32(34, uint32_t(size - 3));
  file.insert(file.end(), data + 3, data + size);
  TDIB d;
  try {
    TViewByteStream s(file.data(), file.size());
    d.LoadFromStream(s);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  d.MakeUnique(true);
  d.SetBitCount(24);
  return 0;
}
