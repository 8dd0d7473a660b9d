// The preview picture of host command 35: a 32-bit picture of the editor copied into the
// host's buffer, whose rows are packed (3 x width bytes, no alignment) and bottom-up (the
// picture's top row is the buffer's last row). Portable, so the bounds are checked natively.
#pragma once

#include "graphics/DIBmp.h"
#include "plugin/ZP_Def.h"

namespace rz {

// The result size for an editor of Width x Height: the smaller of each side and the record's
// maximum. False (and the result fields untouched) when a side comes out 0 or less.
bool PreviewResultSize(const TPlugPreview& Record, int32_t Width, int32_t Height, int32_t& W, int32_t& H);

// Copies the top-left W x H of Picture into the record's buffer as packed bottom-up BGR rows and
// sets the result width and height. The buffer is addressed by W and H only, never by the
// picture's own row width.
void CopyPreviewPicture(TDIB& Picture, TPlugPreview& Record, int32_t W, int32_t H);

}  // namespace rz
