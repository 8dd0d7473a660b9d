// Copies, compositing, fills and effects of the surface.
#include <algorithm>
#include <cstring>

#include "graphics/DIBInternal.h"
#include "graphics/DIBmp.h"

namespace rz {

void TDIB::DrawTo(TDIB&, int32_t, int32_t, const TRect&) {}
void TDIB::CopyWithBorder(TDIB&, int32_t, int32_t, const TRect&, const TRect&, bool) {}
void TDIB::DrawAlpha(TDIB&, int32_t, int32_t, const TRect&, int32_t) {}
void TDIB::DrawAlphaBlend(TDIB&, int32_t, int32_t, const TRect&, int32_t) {}
void TDIB::DrawComposite(TDIB&, int32_t, int32_t, TDIB&, int32_t, int32_t, const TRect&, int32_t, int32_t, int32_t) {}
void TDIB::FillRect(const TRect&, uint32_t, int32_t) {}
void TDIB::FrameRect(const TRect&, uint32_t, int32_t, int32_t) {}
void TDIB::Bevel(const TRect&, uint32_t, uint32_t, int32_t) {}
void TDIB::FillFramed(const TRect&, uint32_t, uint32_t, int32_t, int32_t) {}
void TDIB::FillRectF(const TRectF&, uint32_t, int32_t, int32_t) {}
void TDIB::GradientFill(const TRect&, uint32_t, uint32_t, int32_t, uint32_t) {}
void TDIB::PatternFill(const TRect&, uint32_t, uint32_t, uint32_t, bool) {}
void TDIB::ScaleRect(const TRect&, float) {}
void TDIB::Premultiply(const TRect&) {}
void TDIB::Demultiply(const TRect&) {}
void TDIB::SetOpaque(const TRect&) {}
void TDIB::BoxBlur(const TRect&, int32_t, int32_t, int32_t, int32_t) {}
void TDIB::Resample(TDIB&, const TRect&, const TRect&, double, double, double, double, uint32_t) {}
void TDIBmp::DrawTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect) { TDIB::DrawTo(Dest, X, Y, SrcRect); }
void TDIBmp::Rescale(double, double, uint32_t) {}
void TDIBmp::SetPixelsPerInch(int32_t, uint32_t) {}

namespace dib {
void ConvertPixels(const TDIB&, TDIB&) {}
}  // namespace dib

}  // namespace rz
