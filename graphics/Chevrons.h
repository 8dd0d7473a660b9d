// Chevrons (the arrow heads of scrollers, numeric bars and buttons), drawn through the
// surface's vector renderer, and the soft elliptical glow of form title bars, drawn with the
// surface's pixel routines. Colours are surface pixel values (0xAARRGGBB). Stateless; user-
// interface thread only.
#pragma once

#include <cstdint>

#include "graphics/DIBmp.h"

namespace rz {

// Flags: bit 0 stroked (Bend is then the line width), bit 1 exact half size (Size / 2), bit 2
// keep the paint the caller set. Angle 3π/2 points the tip along +y. A filled chevron leaves
// the join mode at 2.
void DrawChevron(TDIB& Surface, float X, float Y, float Size, float Aspect, float Bend, float Angle, uint32_t Color,
                 uint32_t Flags);

// The six points of the chevron in surface coordinates, in the order p0..p5.
struct TChevronPoints {
  double X[6], Y[6];
};
TChevronPoints ChevronPoints(float X, float Y, float Size, float Aspect, float Bend, float Angle, uint32_t Flags);

// Weight Opacity × 256 at the centre falling to 0 on the ellipse of radii Radius and
// Radius × Aspect; Falloff > 0 bends the fall logarithmically (ln(1 + Falloff·u) / ln(1 + Falloff)).
void DrawGlow(TDIB& Surface, float CX, float CY, float Radius, float Aspect, uint32_t Color, float Opacity,
              float Falloff);

}  // namespace rz
