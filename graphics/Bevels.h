// One-pixel bevel borders (TQuickBorderStyle) and the legacy bevel frame styles 2 to 13 of
// the button frames, drawn with the surface's fills. Colours of the bevel set are TColor
// values (red lowest); they reach the surface as opaque pixels. Stateless.
#pragma once

#include <cstdint>

#include "graphics/BtnFrames.h"  // TQuickBorderStyleEx and its bits
#include "graphics/DIBmp.h"
#include "platform/Geometry.h"

namespace rz {

// Two of these names (bsNone, bsSingle) are also form border styles of the class library
// (classlib/Forms.h), so the styles live in a namespace of their own and every other name is
// brought into rz; write qbs::bsNone and qbs::bsSingle (or `using namespace rz::qbs` in a unit
// that has no forms).
namespace qbs {
enum TQuickBorderStyle : uint8_t {
  bsNone, bsUnknown, bsRaised, bsRounded, bsBlack, bsSingle, bsFlatSingle, bsOpaqueSingle, bsMiterSingle,
  bsOpaqueMiterSingle, bsColorSingle, bsColorMiterSingle, bsRoomSingle, bsDouble, bsFlatDouble, bsOpaqueDouble,
  bsMiterDouble, bsColorDouble, bsOutlineDouble, bsOpaqueDoubleAlt
};
}  // namespace qbs
using qbs::TQuickBorderStyle;
using qbs::bsUnknown, qbs::bsRaised, qbs::bsRounded, qbs::bsBlack, qbs::bsFlatSingle, qbs::bsOpaqueSingle,
    qbs::bsMiterSingle, qbs::bsOpaqueMiterSingle, qbs::bsColorSingle, qbs::bsColorMiterSingle, qbs::bsRoomSingle,
    qbs::bsDouble, qbs::bsFlatDouble, qbs::bsOpaqueDouble, qbs::bsMiterDouble, qbs::bsColorDouble,
    qbs::bsOutlineDouble, qbs::bsOpaqueDoubleAlt;

TQuickBorderStyleEx BorderStyleToEx(TQuickBorderStyle Style);
// The first style whose options equal Set; bsUnknown when none does.
TQuickBorderStyle BorderStyleFromEx(TQuickBorderStyleEx Set);

// TBevelColors, MakeBevelColors and BevelShade come with the colour helpers (platform/Geometry.h).

void DrawBorder(TQuickBorderStyle Style, TDIB& Surface, const TRect& R, const TBevelColors& Bevel);
// The same lines and pixels on a device context (HDC), for the platform canvas: one-pixel solid
// rectangles, a single pixel, and the frame rectangle with the black stock brush. Windows only.
void DrawBorderOnDC(TQuickBorderStyle Style, void* DC, const TRect& R, const TBevelColors& Bevel);

// Legacy frame styles (values of TBtnFrameStyle): FS_Gol3D 2 to FS_GolFlatOld 13; other values
// draw nothing. Down is the pressed look. FS_FlatBorder takes its line width from the main display
// metrics (MainDisplayMetrics), whatever metrics the surface carries.
void DrawLegacyFrame(int32_t Style, TDIB& Surface, const TRect& R, const TBevelColors& Bevel, bool Down);

}  // namespace rz
