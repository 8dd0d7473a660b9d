// PNG files of the surface: 8-bit RGBA pictures keep their alpha (premultiplied on a
// premultiplied surface), every other kind becomes 24-bit without its transparency.
#include <algorithm>

#include "graphics/DIBInternal.h"
#include "graphics/DIBmp.h"
#include "graphics/PngFile.h"

namespace rz {

namespace {
constexpr double kInchesPerMetre = 39.37007874015748;
}

void TDIB::LoadFromPngFile(const std::filesystem::path& FileName) {
  TFileByteStream f(FileName, TFileByteStream::fmRead);
  LoadFromPngStream(f);
}

void TDIB::LoadFromPngStream(TByteStream& Stream) {
  TPngPicture pic = DecodePng(Stream);  // errors leave the surface as it was
  int32_t w = pic.Width, h = pic.Height;
  TColorTable zero{};
  // The alpha flag alone picks the depth, and the new image keeps the old one's memory-or-section
  // kind because FImage is read before SetImage replaces it.
  SetImage(TDIBSharedImage::Create(w, h, pic.HasAlpha ? 32 : 24, TDIBPixelFormat{}, &zero, FImage->MemoryImage, false));
  const uint8_t* s = pic.Pixels.data();
  for (int32_t y = 0; y < h; ++y) {
    // The target is found afresh for each row from the surface's row step, while s runs straight
    // on because the decoded rows are packed without padding.
    uint8_t* d = FBuffer + y * FWidthBytes;
    if (pic.HasAlpha) {
      for (int32_t x = 0; x < w; ++x, s += 4, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
    } else {
      for (int32_t x = 0; x < w; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
  }
  // Rectangles count from the surface's offset, so the whole picture starts at minus the offset:
  // width 10 with FOffsetX 3 gives -3 to 7.
  if (pic.HasAlpha && FPremultiplied) Premultiply(TRect{-FOffsetX, -FOffsetY, w - FOffsetX, h - FOffsetY});
  // Only the horizontal density counts: 11811 per metre gives 300, while 2835 gives 72 and is then
  // raised to 96, as is a file without a density.
  int32_t ppi = pic.HasPhys ? dib::RoundI(double(pic.PhysX) / kInchesPerMetre) : 0;
  FPixelsPerInch = ppi < 96 ? 96 : ppi;
  NeedMemoryImage();
  Changed();
}

void TDIB::SaveToPngFile(const std::filesystem::path& FileName, uint32_t Options) {
  TFileByteStream f(FileName, TFileByteStream::fmCreate);
  SaveToPngStream(f, Options);
}

void TDIB::SaveToPngStream(TByteStream& Stream, uint32_t Options) {
  if (Empty()) return;
  PBits();
  // The copy is 24-bit, so the nested call skips this branch and the recursion ends after one
  // step.
  if (FBitCount != 24 && FBitCount != 32) {
    // Other depths go out through a 24-bit copy of their colours.
    TDIB tmp(FWidth, FHeight, 24, true);
    TDIB src;
    src.Assign(this);
    src.DrawTo(tmp, 0, 0, src.ClientRect());
    tmp.FPixelsPerInch = FPixelsPerInch;
    return tmp.SaveToPngStream(Stream, Options);
  }
  // Widening before multiplying matters: 30000 x 30000 x 3 does not fit in 32 bits.
  std::vector<uint8_t> rgb(size_t(FWidth) * size_t(FHeight) * 3);
  uint8_t* o = rgb.data();
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* s = FBuffer + y * FWidthBytes;
    // The step is 3 or 4 bytes, so a 32-bit pixel's alpha is passed over.
    for (int32_t x = 0; x < FWidth; ++x, s += FBytesPerPixel, o += 3) o[0] = s[2], o[1] = s[1], o[2] = s[0];
  }
  // 96 per inch becomes 3780 per metre, which loads back as 96.
  uint32_t phys = uint32_t(dib::RoundI(std::max(FPixelsPerInch, 96) * kInchesPerMetre));
  EncodePng(Stream, FWidth, FHeight, rgb, phys, (Options & 1) ? 0 : 7);
}

}  // namespace rz
