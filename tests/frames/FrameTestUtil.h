#pragma once

#include "graphics/DIBmp.h"

// Sum of the alpha channel of a 32-bit surface, in pixels.
inline double AlphaSum(const rz::TDIB& S) {
  double sum = 0;
  for (int y = 0; y < S.Height(); ++y)
    for (int x = 0; x < S.Width(); ++x) sum += (S.GetPixel(x, y) >> 24) / 255.0;
  return sum;
}
