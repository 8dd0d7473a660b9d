// A small PNG writer for the editor's picture (8-bit RGB, one IDAT, zlib deflate).
#pragma once

#include <cstdint>
#include <vector>

namespace rz {

// Pixels as the plug-in's preview leaves them: packed 24-bit B, G, R rows, bottom-up.
std::vector<uint8_t> EncodePngFromBottomUpBGR(const uint8_t* Pixels, int32_t Width, int32_t Height);

}  // namespace rz
