// How a button paints itself into a surface: its frame (a legacy bevel style or a vector
// shape), the glyph frame of its strip with the cross-fade and raster-sweep blends, the caption
// with its placement, highlight and disabled looks, and the drop-down arrow.
//
// Everything painting reads is gathered in a TBtnLook, so that other controls (the scroller's
// arrows and knob) and tests paint button looks without a button object. Colours in a look are
// TColor values (0x00BBGGRR) with system colours already resolved. Painting allocates nothing in
// the steady state: cross-fades borrow a scratch surface from the pool. User-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "controls/buttons/MyTransBtnModel.h"
#include "graphics/Bevels.h"
#include "graphics/BtnFrames.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "platform/DispMetrics.h"
#include "platform/Geometry.h"

namespace rz {

struct TBtnLook {
  // State (from the button's model).
  TTransBtnOptions Options = kNewButtonOptions;
  TTransBtnOptions2 Options2 = tbStayDown;
  bool Enabled = true;
  bool Down = false;
  bool Over = false;
  int32_t FXLevel = 0;
  TFXType FXType = FX_None;
  TFXWhen FXWhen = FX_OnPress;
  float ArrowPulse = 0;
  // Appearance.
  uint8_t Style = FS_Bitmap;
  TCornerSet Corners = CornerSet(BC_Square);
  TQuickBorderStyleEx BorderStyleEx = bsxDouble;
  TTextAlign TextAlign = ttaCenter;
  TPopupAlign PopupAlign = Popup_Right;
  int32_t Spacing = 2;
  TColor Color = clWhite;
  TColor ExtraColor = 0;
  TColor ParentBackColor = clWhite;
  TColor FontColor = clBlack;  // the font's colour
  TBevelColors BevelColors;    // MakeBevelColors(Color, 86)
  TQuickFont* Font = nullptr;  // no caption without one
  const std::u16string* Caption = nullptr;
  // Glyph strip (not owned; may be null or empty).
  TDIBmp* Glyph = nullptr;
  int32_t GlyphWidth = 0, GlyphHeight = 0;
  int32_t QVIndex = 0;
  TGlyphFrameOffsets Frames;
  // Environment.
  const TDispMetrics* Metrics = nullptr;  // null: 96 pixels per inch
  int32_t FancyAnimations = 2;
  // When set, called instead of the built-in caption drawing.
  void (*PaintCaption)(void* Data) = nullptr;
  void* PaintCaptionData = nullptr;
  // When set, draws the glyph frame instead of BtnDrawGlyph (a button's virtual DrawGlyph).
  void (*DrawGlyph)(void* Data, TDIB& Surface, const TRect& D) = nullptr;
  void* DrawGlyphData = nullptr;

  bool Has(TTransBtnOptions O) const { return (Options & O) != 0; }
  bool IsVector() const { return Style >= FS_VectorTransparent; }
  float FXAmount() const { return float(FXLevel) / float(kFXFull); }
  const TDispMetrics& M() const;
  bool HasCaption() const { return Caption && !Caption->empty() && Font; }
};

// Copies the state fields of a model into a look.
void LookFromModel(TBtnLook& Look, const TQuickBtnModel& Model);

// Frame, glyph, caption and arrow into R of the surface.
void PaintButton(TDIB& Surface, const TBtnLook& Look, const TRect& R);
// The parameters of the vector frame for R.
TFrameParams BtnFillFrameParams(const TBtnLook& Look, const TRect& R);
// Content shift while pressed.
TPoint BtnPressOffset(const TBtnLook& Look);
int32_t BtnBorderWidth(const TBtnLook& Look);
// The glyph frame for the current state at D's top-left corner, at most D's size.
void BtnDrawGlyph(TDIB& Surface, const TBtnLook& Look, const TRect& D);
// The caption into C (which receives the text bounds); G is the glyph rectangle.
void BtnDrawCaption(TDIB& Surface, const TBtnLook& Look, TRectD& C, const TRect& G, TColor Colour);
// The caption colour before highlight and disabled looks.
TColor BtnCaptionColor(const TBtnLook& Look);
// Layout options of DrawText for the caption placement.
uint32_t BtnCaptionOptions(const TBtnLook& Look);

// Where a drop-down menu starts along the button's edge, and that edge's length.
void BtnPopupAnchor(const TBtnLook& Look, int32_t Width, int32_t Height, TPopupAlign Align, int32_t& Lo,
                    int32_t& Extent);
// Precise hit test through the frame shape of a Width × Height button (borrows a scratch surface).
bool BtnShapeHitTest(const TBtnLook& Look, int32_t Width, int32_t Height, int32_t X, int32_t Y);

}  // namespace rz
