/*
 * Translates colours to and from their names and holds the font object's properties. Each font
 * setter ignores an unchanged value and otherwise goes through Changed, which discards the cached
 * handle and notifies the owner. Font height is the stored value; point size is computed from it.
 */
#include "classlib/Graphics.h"

#include <cmath>

#include "classlib/TypInfo.h"

namespace rz {

namespace {
struct ColorName {
  const char* Name;
  TColor Color;
};
const ColorName kColors[] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clNavy", clNavy},
    {"clGray", clGray}, {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime},
    {"clYellow", clYellow}, {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua},
    {"clWhite", clWhite}, {"clNone", clNone}, {"clDefault", clDefault}, {"clBtnFace", clBtnFace},
    {"clWindow", clWindow}, {"clWindowText", clWindowText}, {"clBtnText", clBtnText},
    {"clInfoBk", clInfoBk}, {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
};
}  // namespace

// Shares its table with ColorToIdent, so a name written by one is understood by the other. Color
// is untouched when false is returned.
bool IdentToColor(std::string_view Ident, int64_t& Color) {
  for (auto& c : kColors)
    if (SameText(Ident, c.Name)) {
      Color = c.Color;
      return true;
    }
  return false;
}

bool ColorToIdent(int64_t Color, std::string& Ident) {
  for (auto& c : kColors)
    if (c.Color == Color) {
      Ident = c.Name;
      return true;
    }
  return false;
}

RZ_IMPLEMENT_CLASS(TFont, TPersistent) {
  B.Prop("Name", &TFont::Name, &TFont::SetName).DefaultS(u"Tahoma");
  B.Prop("Height", &TFont::Height, &TFont::SetHeight).Default(-11);
  // Agrees with the height above: 8 points at 96 pixels per inch is 10.67, rounded to 11 and
  // stored as -11.
  B.Prop("Size", &TFont::Size, &TFont::SetSize).Default(8);
  B.Prop("Color", &TFont::Color, &TFont::SetColor).Default(clWindowText).Idents(IdentToColor, ColorToIdent);
  B.Set("Style", &TFont::Style, &TFont::SetStyle, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}).Default(0);
}

TFont::TFont() = default;

void TFont::Changed() {
  // Freed before the event, so a handler that asks for the handle does not get the old font.
  FreeHandle();
  if (OnChange) OnChange(this);
}

void TFont::SetName(const std::u16string& V) {
  if (FName == V) return;
  FName = V;
  Changed();
}

void TFont::SetHeight(int32_t V) {
  if (FHeight == V) return;
  FHeight = V;
  Changed();
}

// At 96 pixels per inch a height of -11 gives 8.25, so 8 points.
int32_t TFont::Size() const {
  // Points from pixels, rounded as the platform does it.
  return -static_cast<int32_t>(std::lround(static_cast<double>(FHeight) * 72.0 / FPixelsPerInch));
}

void TFont::SetSize(int32_t V) {
  SetHeight(-static_cast<int32_t>(std::lround(static_cast<double>(V) * FPixelsPerInch / 72.0)));
}

void TFont::SetColor(TColor V) {
  if (FColor == V) return;
  FColor = V;
  Changed();
}

void TFont::SetStyle(TFontStyles V) {
  if (FStyle == V) return;
  FStyle = V;
  Changed();
}

void TFont::Assign(const TPersistent* Source) {
  if (auto* f = dynamic_cast<const TFont*>(Source)) {
    if (f == this) return;
    // Compared before copying, so that several differing fields cause one notification and equal
    // fonts cause none.
    bool same = FName == f->FName && FHeight == f->FHeight && FColor == f->FColor && FStyle == f->FStyle;
    FName = f->FName;
    FHeight = f->FHeight;
    FColor = f->FColor;
    FStyle = f->FStyle;
    if (!same) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

#ifndef _WIN32
TFont::~TFont() = default;
void TFont::FreeHandle() {}
TColor ColorToRGB(TColor C) {
  // Values from 0 up are already plain colours; negative ones are symbolic, and those not listed
  // give black.
  if (C >= 0) return C;
  switch (C) {
    case clBtnFace: return 0xF0F0F0;
    case clWindow: return 0xFFFFFF;
    case clInfoBk: return 0xE1FFFF;
    case clHighlight: return 0xD77800;
    case clHighlightText: return 0xFFFFFF;
    default: return 0;
  }
}
#endif

}  // namespace rz
