// PNG streams: any bytes give a picture or a PNG error, never an overrun or a huge allocation.
#include <cstddef>
#include <cstdint>

#include "graphics/DIBmp.h"
#include "graphics/PngFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rz;
  TDIB d;
  try {
    TViewByteStream s(data, size);
    d.LoadFromPngStream(s);
  } catch (const EPngError&) {
    return 0;
  } catch (const EOutOfResources&) {
    return 0;
  }
  if (!d.Empty() && int64_t(d.Width()) * d.Height() < (1 << 20)) {
    TMemoryByteStream out;
    d.SaveToPngStream(out, 1);
  }
  return 0;
}
