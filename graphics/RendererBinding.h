// Binds the surfaces' vector renderer to a renderer factory. The Windows build finds
// AggCreateInstance in "dsp_ippv2.dll" through the shared library locator on the first renderer
// request of any surface (TDIB::Renderer or SurfaceRenderer);
// native programs and tests bind the statically linked factory themselves. Without a factory
// every renderer request answers null and vector drawing draws nothing.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "graphics/DIBmp.h"
#include "libs/dsp/AggRenderer.h"

namespace rz {

// Installs the surface hooks over Create (null unbinds). Surfaces that already own a
// renderer keep it.
void BindRendererFactory(agg::TAggCreateInstanceFn Create);
agg::TAggCreateInstanceFn BoundRendererFactory();
// Looks the factory up once (Windows: the library; elsewhere nothing); true when one is bound.
bool EnsureRendererBound();

// The surface's renderer as slot calls, made on first request; a null reference when there is
// no factory or the surface is not a 32-bit image.
agg::TAggRef SurfaceRenderer(TDIB& Surface);

// Renderers made from now on get SetDensityFactor(192 / (TruePPI × 2/3)) when TruePPI × 2/3
// exceeds 96 (the main metrics' true density).
void SetRendererTruePPI(int32_t TruePPI);

// The factory exported by the run-time library, or null (Windows build only; null elsewhere).
agg::TAggCreateInstanceFn LoadLibraryRendererFactory();

}  // namespace rz
