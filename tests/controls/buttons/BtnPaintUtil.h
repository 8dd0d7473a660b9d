// Shared set-up of the button painting tests: the renderer, the fonts of the build's dist folder
// and glyph strips made in code.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "controls/buttons/MyTransBtnPaint.h"
#include "graphics/RendererBinding.h"
#include "libs/dsp/AggRenderer.h"
#include "platform/Strings.h"

namespace rz::test {

// Binds the linked renderer and points the font folders at the build's fonts; false when the
// fonts are not staged (text tests then skip).
inline bool SetUpPainting() {
  BindRendererFactory(&agg::CreateRenderer);
  static bool fonts = [] {
    std::string dir = std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/";
    if (!std::filesystem::exists(dir + "OpenSans-Regular.ttf")) return false;
    SetFontFolders({Utf8ToUtf16(dir)});
    return true;
  }();
  return fonts;
}

// A 32-bit strip of Count frames of W × H: frame i is filled with Colors[i] (pixel values,
// premultiplied); with Inset the frame keeps a transparent margin of that many pixels.
inline std::unique_ptr<TDIBmp> MakeStrip(int W, int H, std::initializer_list<uint32_t> Colors, int Inset = 0,
                                         TDIBmpDrawMode Mode = dmNormal) {
  auto s = std::make_unique<TDIBmp>(W * int(Colors.size()), H, 32);
  s->FillRect(s->ClientRect(), 0, 256);
  int i = 0;
  for (uint32_t c : Colors) {
    s->FillRect(TRect{i * W + Inset, Inset, (i + 1) * W - Inset, H - Inset}, c, 256);
    ++i;
  }
  s->SetQVCount(int(Colors.size()));
  s->SetDrawMode(Mode);
  return s;
}

}  // namespace rz::test
