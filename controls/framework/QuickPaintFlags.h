// The paint options of every quick control (PaintFlags): how it is painted and hit-tested.
// Portable so that the paint-list model and its tests share them with the controls.
#pragma once

#include <cstdint>

namespace rz {

constexpr int32_t qcBuffered = 0x0001;         // paint through a scratch surface
constexpr int32_t qcClipRects = 0x0002;        // Paint once per rectangle of the clip region
constexpr int32_t qcNoCanvasDC = 0x0004;       // the control draws only into the surface
constexpr int32_t qcTransparent = 0x0008;      // background from the parent; moves copy no pixels
constexpr int32_t qcPaintRoot = 0x0010;        // composes itself and its quick descendants
constexpr int32_t qcNoPaint = 0x0020;          // only the children are painted
constexpr int32_t qcOverlay = 0x0040;          // painted again on top of its children
constexpr int32_t qcEraseBackground = 0x0080;  // the platform erases the window's background
constexpr int32_t qcDesignHitLow = 0x0100;     // in a designer: clicks only below the top quarter
constexpr int32_t qcSolid = 0x0200;            // takes mouse input
constexpr int32_t qcTouchTarget = 0x0400;      // a target of touch hit testing
constexpr int32_t qcPreciseHitTest = 0x0800;   // meaning belongs to the controls publishing it
constexpr int32_t qcNoScroll = 0x1000;         // not moved by content scrolling, not in the extent
constexpr int32_t qcHotMargins = 0x2000;       // the client rectangle grows by the margins

// Paint list item modes.
constexpr int32_t pmChild = 0;         // a windowless child
constexpr int32_t pmWinChild = 1;      // a windowed child composing its own list
constexpr int32_t pmOwner = 2;         // the list's owner itself
constexpr int32_t pmOwnerOverlay = 14; // the owner's overlay pass

}  // namespace rz
