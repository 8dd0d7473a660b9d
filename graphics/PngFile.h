// PNG decoding and encoding on zlib with our own chunk handling: every colour type and bit
// depth, Adam7 interlacing, pHYs. Decoding reads chunk by chunk from a byte stream, checks
// CRCs, and inflates into a buffer of exactly the picture's filtered size, so a stream that
// ends early or inflates beyond the picture is an error, never an overrun.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "graphics/ByteStream.h"

namespace rz {

class EPngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TPngPicture {
  int32_t Width = 0, Height = 0;
  int32_t BitDepth = 0, ColorType = 0, Interlace = 0;
  bool HasPhys = false;
  uint32_t PhysX = 0, PhysY = 0;
  uint8_t PhysUnit = 0;
  // Colour type 6 at depth 8: bytes R, G, B, A per pixel. Every other picture: R, G, B with its
  // transparency dropped (alpha samples and tRNS ignored; 16-bit samples rounded to 8 bits).
  bool HasAlpha = false;
  std::vector<uint8_t> Pixels;
};

// Raises EPngError with a message that says what is wrong.
TPngPicture DecodePng(TByteStream& Stream);

// Colour type 2, depth 8 from Rows of R, G, B; pHYs in pixels per metre; Level 0..9.
void EncodePng(TByteStream& Stream, int32_t Width, int32_t Height, const std::vector<uint8_t>& Rgb,
               uint32_t PhysPerMetre, int Level);

}  // namespace rz
