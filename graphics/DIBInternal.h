// Helpers shared by the surface's units; not part of the surface's interface.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/DIBmp.h"

namespace rz::dib {

// Round half to even (the default floating-point rounding mode).
inline int32_t RoundI(double v) { return int32_t(std::nearbyint(v)); }

inline void Intersect(TRect& R, const TRect& C) {
  if (R.Left < C.Left) R.Left = C.Left;
  if (R.Top < C.Top) R.Top = C.Top;
  if (R.Right > C.Right) R.Right = C.Right;
  if (R.Bottom > C.Bottom) R.Bottom = C.Bottom;
  if (R.Right < R.Left) R.Right = R.Left;
  if (R.Bottom < R.Top) R.Bottom = R.Top;
}
inline bool IsEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
inline void Offset(TRect& R, int32_t DX, int32_t DY) { R.Left += DX, R.Right += DX, R.Top += DY, R.Bottom += DY; }

// The global empty image (never released by surfaces).
TDIBSharedImage* EmptySharedImage();

// Frame Index of a strip of Count frames: (Left, 0, Left + FrameWidth, Height).
inline TRect StripFrameRect(int32_t Width, int32_t Height, int32_t Count, int32_t Index) {
  double w = double(Width) / (Count < 1 ? 1 : Count);
  int32_t fw = RoundI(w + 0.4999999701976776);
  int32_t left = Index >= 1 ? RoundI(Index * w + 0.4999999701976776) : 0;
  return TRect{left, 0, left + fw, Height};
}

// Decodes RLE4 or RLE8 data into top-down rows of an uncompressed image. Stays inside the
// rows and the data whatever the data says; pixels the data does not reach are left alone.
// Returns false when the data ended before an end-of-picture code.
bool ExpandRle(const uint8_t* Data, size_t Size, int32_t BitCount, uint8_t* Rows, int64_t WidthBytes,
               int32_t Width, int32_t Height);

// Lets tests run the SSE2 kernels on a processor with AVX2; returns the previous setting.
bool AllowAvx2(bool Allowed);
// Whether the AVX2 kernels run: the processor has it and tests have not turned it off.
bool UseAvx2();

// The bilinear taps of one axis, per destination pixel its first source index, its tap count and
// its 14-bit weights, from the bilinear builder (Fast) or the general filter's; empty when the
// builder refuses. Lets tests hold the two equal.
std::vector<int32_t> BilinearTaps(bool Fast, int32_t D0, int32_t Count, double Factor, double Shift, int32_t Lo,
                                  int32_t Hi);

// Writes the old picture into a 24- or 32-bit surface of the same size (colour tables and
// packed formats resolved; 32-bit results opaque).
void ConvertPixels(const TDIB& From, TDIB& To);

}  // namespace rz::dib
