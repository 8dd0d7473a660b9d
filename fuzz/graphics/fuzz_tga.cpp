// TGA data: any bytes give a picture, an input-output error or "DIB is invalid".
#include <cstddef>
#include <cstdint>

#include "graphics/DIBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rz;
  // Large pictures only cost time (sizing and clearing); their handling is the same.
  if (size >= 16 && int64_t(data[12] | data[13] << 8) * (data[14] | data[15] << 8) > (1 << 16)) return 0;
  TDIB d;
  try {
    TViewByteStream s(data, size);
    d.LoadFromTgaStream(s);
  } catch (const EInvalidGraphic&) {
  } catch (const EInOutError&) {
  } catch (const EOutOfResources&) {
  }
  if (!d.Empty() && d.BitCount() >= 16) d.SetBitCount(32);
  return 0;
}
