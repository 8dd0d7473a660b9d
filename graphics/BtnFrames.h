// Vector frames and corner shapes: the corner geometry of a rectangle whose four corners each
// have a style, the closed outline it makes, the content rectangle clear of the corners, the
// frame styles drawn through the surface's vector renderer (DrawFrame), the renderer's gradient
// tables, and the rounded gradient rectangle, rounded band and disc drawn with surface pixels.
//
// Frame and renderer colours have red in the lowest byte and alpha on top (a TColor with an
// alpha byte); RoundedGradientRect, RoundedFrame and DrawDisc take surface pixel values
// (0xAARRGGBB). Without a renderer (no library) the vector parts draw nothing; the content
// rectangle is still computed. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/DIBmp.h"
#include "libs/dsp/AggRenderer.h"
#include "platform/DispMetrics.h"

namespace rz {

enum TBtnCornerStyle : uint8_t {
  BC_Square, BC_Rounded_Light, BC_Rounded_Medium, BC_Rounded_Full, BC_Rounded_Full_MoreRoom,
  BC_Rounded_Full_H, BC_Rounded_Full_V, BC_Rounded_Rel_Light, BC_Balloon_Light, BC_Balloon_Medium,
  BC_Balloon_Full, BC_CRT, BC_Pad_Soft, BC_Pad_Light, BC_Pad_Medium, BC_Pad_Full, BC_Pad_Cut,
  BC_Bulge_H, BC_Bulge_V, BC_Drop_H, BC_Drop_V, BC_Bean, BC_Bean_H, BC_Bean_V, BC_Bean_Alt_H,
  BC_Cushion_Light_H, BC_Cushion_Medium_H, BC_Drop_In_H, BC_Arrow_In_H, BC_Arrow_In_V,
  BC_Arrow_Out_H, BC_Arrow_Out_V, BC_Skew_H, BC_Skew_V, BC_AltSkew_H, BC_AltSkew_V,
  BC_SharpSkew_H, BC_SharpSkew_V
};
constexpr int kCornerStyleCount = 38;

enum TBtnFrameStyle : uint8_t {
  FS_Bitmap, FS_Transparent, FS_Gol3D, FS_Gol3D2, FS_GolFlat, FS_GolFlat2, FS_GolGradient, FS_Raised,
  FS_Engraved, FS_Plain, FS_FlatBorder, FS_Glass, FS_Glass2, FS_GolFlatOld, FS_VectorTransparent,
  FS_Sober, FS_SoberCombo, FS_SoberDarkBottom, FS_SoberFlat, FS_SoberLight, FS_SoberLightFill,
  FS_SoberGlass, FS_SoberPlain, FS_Pad, FS_TitleBar, FS_DigiWheel, FS_SoberSunken, FS_SoberOutline,
  FS_SoberOutlineColor, FS_SoberOutlineTransparent, FS_SoberOutlineSwitch, FS_SoberOutlineFill,
  FS_SoberPlainFadeIn, FS_Channel, FS_PanelTab, FS_DistinctArrow, FS_ColorBtn, FS_Pad2Color
};
constexpr int kFrameStyleCount = 38;

// Options of a vector frame (TQuickBorderStyleEx).
using TQuickBorderStyleEx = uint16_t;
constexpr TQuickBorderStyleEx bsxSingle = 0x1, bsxDouble = 0x2, bsxDoubleAlt = 0x4, bsxDoubleOutline = 0x8,
                              bsxRoom = 0x10, bsxOpaque = 0x20, bsxColor = 0x40, bsxMiter = 0x80,
                              bsxBlackFill = 0x100, bsxGradient = 0x200, bsxOldRaised = 0x400,
                              bsxOldFlat = 0x800, bsxOldRounded = 0x1000;
constexpr TQuickBorderStyleEx bsxAnyDouble = bsxDouble | bsxDoubleAlt | bsxDoubleOutline;

// Top-left, top-right, bottom-right, bottom-left.
using TCornerSet = std::array<uint8_t, 4>;
constexpr TCornerSet CornerSet(uint8_t All) { return TCornerSet{All, All, All, All}; }

struct TFrameRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TFrameParams {
  uint32_t Color = 0;
  uint32_t OutlineColor = 0;
  uint32_t ExtraColor = 0;
  float Amount = 0;
  float Amount2 = 0;
  float Glow = 0;
  TFrameRect Rect;  // on return from DrawFrame: the content rectangle
  TCornerSet Corners{};
  uint8_t Style = FS_Sober;
  TQuickBorderStyleEx Options = 0;
  const TDispMetrics* Metrics = nullptr;  // null: 96 pixels per inch
};

struct TCornerGeometry {
  TFrameRect Rect;
  float RadiusX[4] = {}, RadiusY[4] = {}, Tension[4] = {1, 1, 1, 1};
  uint8_t Kind[4] = {};
};

TCornerGeometry BuildCornerGeometry(const TFrameRect& Rect, const TCornerSet& Corners, const TDispMetrics& Metrics);

// The closed outline of a geometry as path commands (what BuildShapePath hands the renderer).
struct TShapeOp {
  enum TKind : uint8_t { Move, Line, Curve, Close } Kind;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X = 0, Y = 0;  // Curve: two controls, then the end
};
void ShapeOutline(const TCornerGeometry& Geometry, std::vector<TShapeOp>& Out);

// Starts a new path in the surface's renderer and adds the outline; renders nothing.
void BuildShapePath(TDIB& Surface, const TCornerGeometry& Geometry);
void DrawShape(const TFrameParams& Params, TDIB& Surface);
// Precise hit test of the shape (builds its path).
bool ShapeHitTest(const TFrameParams& Params, TDIB& Surface, float X, float Y);
// The part of one side clear of the corners.
void FrameInnerSpan(const TFrameParams& Params, bool Vertical, float& Lo, float& Hi);
void FrameContentRect(TFrameParams& Params);
void DrawFrame(TFrameParams& Params, TDIB& Surface);

// --- gradient tables of the surface's renderer (Which: 0 line, 1 fill)
// Curve c: Flags bit 1 an exponential ease, else a cubic bend; Flags bit 0 then eases out.
void SetGradient(TDIB& Surface, uint32_t ColorA, uint32_t ColorB, float Curve, uint32_t Flags, int32_t Which);
void SetGradient3(TDIB& Surface, uint32_t ColorA, uint32_t ColorB, uint32_t ColorC, int32_t Split, float CurveA,
                  float CurveB, uint32_t Flags, int32_t Which);
void SetShadeGradient(TDIB& Surface, uint32_t Color, float From, float To, float Curve, uint32_t Flags,
                      int32_t Which);
void SetShadeGradientSplit(TDIB& Surface, uint32_t Color, float From, float To, int32_t Split, float Curve,
                           int32_t Which);
// The same ramps into a plain table (what the functions above write into the renderer's).
void GradientRamp(agg::TGradientEntry* Table, int32_t N, const float S[4], const float D[4], float Curve,
                  uint32_t Flags);

// --- shapes drawn with surface pixels (colours 0xAARRGGBB)
void RoundedGradientRect(TDIB& Surface, const TRect& Rect, int32_t Radius, uint32_t ColorTop, uint32_t ColorBottom,
                         int32_t Alpha, bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR);
void RoundedFrame(TDIB& Surface, const TRect& Rect, int32_t Radius, int32_t Width, uint32_t Color, int32_t Alpha,
                  bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR);
void DrawDisc(TDIB& Surface, float CX, float CY, float Inner, float Radius, uint32_t Color, float Opacity);

// lum and Y of the frame colours (red lowest).
double FrameLum(uint32_t C);
int64_t FrameY(uint32_t C);

}  // namespace rz
