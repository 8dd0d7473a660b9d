// BMP files and clipboard blocks: any bytes give a picture or "DIB is invalid"; whatever was
// read must then survive expansion, conversion and a write.
#include <cstddef>
#include <cstdint>

#include "graphics/DIBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rz;
  TDIB d;
  try {
    TViewByteStream s(data, size);
    d.LoadFromStream(s);
  } catch (const EInvalidGraphic&) {
    return 0;
  } catch (const EOutOfResources&) {
    return 0;
  }
  if (d.Empty() || int64_t(d.Width()) * d.Height() > (1 << 22)) return 0;
  TMemoryByteStream out;
  d.SaveToStream(out);
  d.MakeUnique(true);
  d.SetBitCount(32);
  TDIB t(8, 8, 32);
  d.DrawTo(t, -1, -1, d.ClientRect());
  return 0;
}
