/*
 * Turns a bottom-up BGR picture into a complete PNG stream in memory. Rows are flipped and their
 * channels swapped into one raw buffer, which is compressed whole and then wrapped in chunks with
 * big-endian lengths and checksums. An empty result means bad arguments or a failed compression.
 */
#include "host/Png.h"

#include <zlib.h>

namespace rz {

namespace {

void Put32BE(std::vector<uint8_t>& B, uint32_t V) {
  for (int i = 3; i >= 0; --i) B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

// The checksum covers the type and data but not the length, so start is taken after the length has
// been written.
void Chunk(std::vector<uint8_t>& Out, const char* Type, const std::vector<uint8_t>& Data) {
  Put32BE(Out, static_cast<uint32_t>(Data.size()));
  size_t start = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  uLong crc = crc32(0L, Out.data() + start, static_cast<uInt>(Out.size() - start));
  Put32BE(Out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePngFromBottomUpBGR(const uint8_t* Pixels, int32_t Width, int32_t Height) {
  if (!Pixels || Width <= 0 || Height <= 0) return {};
  size_t row = static_cast<size_t>(Width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * static_cast<size_t>(Height));
  for (int32_t y = 0; y < Height; ++y) {
    const uint8_t* src = Pixels + static_cast<size_t>(Height - 1 - y) * row;
    raw.push_back(0);  // filter: none
    for (int32_t x = 0; x < Width; ++x) {
      raw.push_back(src[3 * x + 2]);
      raw.push_back(src[3 * x + 1]);
      raw.push_back(src[3 * x]);
    }
  }
  // compressBound gives the worst case; compress2 replaces packed with the size really used, and
  // idat is cut down to that.
  uLongf packed = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> idat(packed);
  if (compress2(idat.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  idat.resize(packed);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32BE(ihdr, static_cast<uint32_t>(Width));
  Put32BE(ihdr, static_cast<uint32_t>(Height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter method, no interlace
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", idat);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace rz
