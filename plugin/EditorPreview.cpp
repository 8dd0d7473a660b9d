#include "plugin/EditorPreview.h"

#include <algorithm>

namespace rz {

bool PreviewResultSize(const TPlugPreview& Record, int32_t Width, int32_t Height, int32_t& W, int32_t& H) {
  W = std::min(Width, Record.MaxWidth);
  H = std::min(Height, Record.MaxHeight);
  return Record.Pixels && W > 0 && H > 0;
}

void CopyPreviewPicture(TDIB& Picture, TPlugPreview& Record, int32_t W, int32_t H) {
  if (!Record.Pixels || W <= 0 || H <= 0) return;
  const int64_t row = int64_t{3} * W;
  // The surface starts at the buffer's last row and walks up it.
  uint8_t* last = Record.Pixels + row * (H - 1);
  std::unique_ptr<TDIB> out = TDIB::CreateOnBuffer(last, W, H, -row, 24);
  Picture.DrawTo(*out, 0, 0, TRect{0, 0, W, H});
  out.reset();
  Record.Width = W;
  Record.Height = H;
}

}  // namespace rz
