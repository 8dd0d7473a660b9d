// The published face of a control's TQuickFont for form resources: "QuickFont.Name = 'P_...'"
// reaches the descriptor through this sub-object, which makes the font on first use. Owned by
// the control it serves; portable.
#pragma once

#include <functional>

#include "classlib/Classes.h"
#include "classlib/TypInfo.h"
#include "graphics/QuickFont.h"

namespace rz {

class TQuickFontProps : public TPersistent {
  RZ_DECLARE_CLASS(TQuickFontProps)
 public:
  // Font: the control's font, made when it is missing.
  explicit TQuickFontProps(std::function<TQuickFont*()> Font = {}) : FFont(std::move(Font)) {}
  TQuickFont* Font() const { return FFont ? FFont() : nullptr; }

  std::u16string Name() const;
  void SetName(const std::u16string& V);
  double Height() const { return Font()->Height(); }
  void SetHeight(double V) { Font()->SetHeight(float(V)); }
  double Aspect() const { return Font()->Aspect(); }
  void SetAspect(double V) { Font()->SetAspect(float(V)); }
  double Weight() const { return Font()->Weight(); }
  void SetWeight(double V) { Font()->SetWeight(float(V)); }
  double WeightAspect() const { return Font()->WeightAspect(); }
  void SetWeightAspect(double V) { Font()->SetWeightAspect(float(V)); }
  double Italic() const { return Font()->Italic(); }
  void SetItalic(double V) { Font()->SetItalic(float(V)); }
  double Sharpness() const { return Font()->Sharpness(); }
  void SetSharpness(double V) { Font()->SetSharpness(float(V)); }
  TQFFilter Filter() const { return Font()->Filter(); }
  void SetFilter(TQFFilter V) { Font()->SetFilter(V); }
  TQFHinting Hinting() const { return Font()->Hinting(); }
  void SetHinting(TQFHinting V) { Font()->SetHinting(V); }
  double XSpacing() const { return Font()->XSpacing(); }
  void SetXSpacing(double V) { Font()->SetXSpacing(V); }
  double YSpacing() const { return Font()->YSpacing(); }
  void SetYSpacing(double V) { Font()->SetYSpacing(V); }
  double MaxXSpacing() const { return Font()->MaxXSpacing(); }
  void SetMaxXSpacing(double V) { Font()->SetMaxXSpacing(V); }
  double YOffset() const { return Font()->YOffset(); }
  void SetYOffset(double V) { Font()->SetYOffset(V); }
  TColor Color() const { return Font()->Color(); }
  void SetColor(TColor V) { Font()->SetColor(V); }

 private:
  std::function<TQuickFont*()> FFont;
};

}  // namespace rz
