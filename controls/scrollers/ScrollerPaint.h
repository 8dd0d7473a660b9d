// How a scroller paints: the track in each scroller style, the knob and the arrows as button
// looks (with the arrows' chevrons), and the styling rules that give the arrows and the knob
// their button looks. Portable: everything is read from a TScrollerLook and the value model,
// so the control, tests and the gallery paint the same way.
#pragma once

#include <cstdint>
#include <string>

#include "controls/buttons/MyTransBtnPaint.h"
#include "controls/scrollers/ScrollerModel.h"
#include "graphics/Bevels.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"

namespace rz {

enum TQuickScrollerStyle : uint8_t {
  ssDefault, ssSimple, ssSimpleOpaque, ssSimpleTransparent, ssSober, ssSoberOpaque, ssArrowEnds,
  ssRoundedEnds
};
constexpr int kScrollerStyleCount = 8;

// Tags of the parts: the knob, and the arrows (first arrow + 2 for vertical bars).
constexpr int32_t kKnobTag = -2;
constexpr int32_t kTrackTag = -1;
inline int32_t ArrowTag(bool Second, bool Vertical) { return (Second ? 1 : 0) + (Vertical ? 2 : 0); }

// Every style but the default and the two opaque ones shows the parent through.
bool ScrollerStyleTransparent(TQuickScrollerStyle Style);

// The live state of a knob or arrow button.
struct TScrollerPartState {
  bool Over = false, Down = false;
  int32_t FXLevel = 0;  // 0..kFXFull
};

struct TScrollerLook {
  TQuickScrollerStyle Style = ssDefault;
  uint8_t BtnStyle = FS_GolFlat2;  // FS_Transparent is kept as FS_VectorTransparent
  TColor Color = 0xC0C0C0;         // clSilver, system colours resolved
  TColor FontColor = clBlack;
  TColor ParentBackColor = clWhite;
  TQuickBorderStyle BorderStyle = qbs::bsNone;
  bool Vertical = false;
  bool Focused = false;
  bool Enabled = true;
  TQuickFont* Font = nullptr;      // the knob's number
  const TDispMetrics* Metrics = nullptr;  // null: 96 pixels per inch
  int32_t FancyAnimations = 2;
  TScrollerPartState Knob, Arrow1, Arrow2;

  const TDispMetrics& M() const;
  // MakeBevelColors(Color, 86).
  TBevelColors Colors() const { return MakeBevelColors(static_cast<uint32_t>(Color), 86); }
};

// The button look of a part (Tag as above) after the scroller's restyling.
TBtnLook ScrollerPartLook(const TScrollerLook& Look, int32_t Tag, const TScrollerPartState& State,
                          const std::u16string* Caption);

// Part rectangles in the scroller's client area of Width × Height.
TRect ScrollerTrackRect(const TScrollerModel& Model, bool Vertical, int32_t Width, int32_t Height);
TRect ScrollerKnobRect(const TScrollerModel& Model, bool Vertical, int32_t Width, int32_t Height);
TRect ScrollerArrowRect(const TScrollerModel& Model, bool Second, bool Vertical, int32_t Width, int32_t Height);

// The scroller's own painting (background and track) into (0, 0, Width, Height).
void PaintScrollerTrack(TDIB& Surface, const TScrollerLook& Look, const TScrollerModel& Model, int32_t Width,
                        int32_t Height);
// The knob into R (its own rectangle in the surface), with Caption (may be empty).
void PaintScrollerKnob(TDIB& Surface, const TScrollerLook& Look, const TScrollerModel& Model, const TRect& R,
                       const std::u16string& Caption);
// An arrow button (Tag 0..3) into R: its button look and the chevron.
void PaintScrollerArrow(TDIB& Surface, const TScrollerLook& Look, int32_t Tag, const TRect& R);
// Track, knob and visible arrows at their places: what the control and its children show together.
void PaintScrollerWhole(TDIB& Surface, const TScrollerLook& Look, const TScrollerModel& Model, int32_t Width,
                        int32_t Height, const std::u16string& Caption);

}  // namespace rz
