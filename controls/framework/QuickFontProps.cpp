/*
 * Publishes the settings of a control's font to the property system, so that form resources can
 * reach them by name. Each entry pairs a getter with a setter that passes the value on to the
 * object Font() returns, so no setting is held here. Names cross between UTF-16 on the property
 * side and UTF-8 on the font's.
 */
#include "controls/framework/QuickFontProps.h"

#include "classlib/Graphics.h"
#include "platform/Strings.h"

namespace rz {

RZ_IMPLEMENT_CLASS(TQuickFontProps, TPersistent) {
  B.Prop("Name", &TQuickFontProps::Name, &TQuickFontProps::SetName);
  // HeightStored() of the font has a say in storing this one; the lambda gets a plain TObject, and
  // its cast holds because the entry is registered for this class.
  B.Prop("Height", &TQuickFontProps::Height, &TQuickFontProps::SetHeight)
      .DefaultF(16)
      .Stored([](const TObject* O) { return static_cast<const TQuickFontProps*>(O)->Font()->HeightStored(); });
  B.Prop("Aspect", &TQuickFontProps::Aspect, &TQuickFontProps::SetAspect).DefaultF(1);
  B.Prop("Weight", &TQuickFontProps::Weight, &TQuickFontProps::SetWeight).DefaultF(0);
  B.Prop("WeightAspect", &TQuickFontProps::WeightAspect, &TQuickFontProps::SetWeightAspect).DefaultF(0);
  B.Prop("Italic", &TQuickFontProps::Italic, &TQuickFontProps::SetItalic).DefaultF(0);
  B.Prop("Sharpness", &TQuickFontProps::Sharpness, &TQuickFontProps::SetSharpness).DefaultF(1);
  B.Enum("Filter", &TQuickFontProps::Filter, &TQuickFontProps::SetFilter,
         {"QFF_None", "QFF_Default", "QFF_Sharper", "QFF_Smoother", "QFF_Greyscale", "QFF_Blur", "QFF_LightShadow",
          "QFF_StrongShadow", "QFF_Glow", "QFF_OutGlow"})
      .Default(QFF_Default);
  B.Enum("Hinting", &TQuickFontProps::Hinting, &TQuickFontProps::SetHinting,
         {"QFH_None", "QFH_Default", "QFH_Light", "QFH_Internal", "QFH_LCD"})
      .Default(QFH_Default);
  B.Prop("XSpacing", &TQuickFontProps::XSpacing, &TQuickFontProps::SetXSpacing).DefaultF(0);
  B.Prop("YSpacing", &TQuickFontProps::YSpacing, &TQuickFontProps::SetYSpacing).DefaultF(1);
  B.Prop("MaxXSpacing", &TQuickFontProps::MaxXSpacing, &TQuickFontProps::SetMaxXSpacing).DefaultF(8);
  B.Prop("YOffset", &TQuickFontProps::YOffset, &TQuickFontProps::SetYOffset).DefaultF(0);
  B.Prop("Color", &TQuickFontProps::Color, &TQuickFontProps::SetColor).Default(-1).Idents(IdentToColor, ColorToIdent);
}

// Font() must yield a font here; with an empty FFont it returns null.
std::u16string TQuickFontProps::Name() const { return Utf8ToUtf16(Font()->Name()); }

void TQuickFontProps::SetName(const std::u16string& V) { Font()->SetName(Utf16ToUtf8(V)); }

}  // namespace rz
