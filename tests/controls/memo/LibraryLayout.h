// The font library's own layout code over a synthetic font: advances that differ per character,
// fractional kerning between some pairs, a size code that scales advances. The memo's layout
// tests and benchmark lay text out exactly as a window does, without a font file.
#pragma once

#include <cstring>

#include "controls/memo/QuickMemoLayout.h"
#include "libs/fontcache/TextLayout.h"

namespace rz::test {

class TSyntheticFont : public fontcache::TLayoutFont {
 public:
  TSyntheticFont() {
    Baseline = 13;
    LineHeight = 18;
    CapHeight = 11;
  }
  int Glyph(uint32_t Cp) const override { return Cp == 0xFFFF ? 0 : static_cast<int>(Cp); }
  double Advance(int G, uint8_t Size) const override {
    const double a = 4 + (G * 7 % 9) + (G > 0xFFFF ? 6 : 0);
    return Size ? a * Size / 256.0 : a;
  }
  double Kerning(int A, int B, uint8_t) const override { return (A * 31 + B) % 5 == 0 ? -1.25 : 0; }
  bool Ink(int, uint8_t, double& X1, double& Y1, double& X2, double& Y2) const override {
    X1 = 0, Y1 = -10, X2 = 6, Y2 = 3;
    return true;
  }
};

class TLibraryLayout : public IQuickMemoTextLayout {
 public:
  TSyntheticFont Font;
  int Calls = 0;
  size_t Units = 0;  // code units laid out
  void Layout(const char16_t* Text, size_t Length, TQuickMemoRect& Rect, uint32_t Flags, float* Positions) override {
    ++Calls;
    Units += Length;
    fontcache::TLayoutInput in;
    in.Text = Text;
    in.Length = Length;
    in.Left = Rect.Left, in.Top = Rect.Top, in.Right = Rect.Right, in.Bottom = Rect.Bottom;
    in.Options = Flags;
    FOut.Glyphs.clear();
    fontcache::LayoutText(Font, in, FOut);
    std::memcpy(Positions, FOut.Positions.data(), FOut.Positions.size() * sizeof(float));
    Rect = {FOut.Left, FOut.Top, FOut.Right, FOut.Bottom};
  }

 private:
  fontcache::TLayoutResult FOut;
};

}  // namespace rz::test
