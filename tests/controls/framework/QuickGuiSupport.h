// Controls and helpers for the quick framework's window tests: controls that fill their area
// with one colour through the surface and count their paints, a root, and pixel reading.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controls/framework/QuickControls.h"

namespace rzt {

void Pump();
// An opaque pixel of the surface layout from 0xRRGGBB.
constexpr uint32_t Px(uint32_t RGB) { return 0xFF000000u | RGB; }

// A windowless control that fills its rectangle (or, when Opaque is false, only marks it with a
// translucent fill) and counts how often it is painted.
class TFillControl : public rz::TQuickGraphicControl {
 public:
  TFillControl(rz::TComponent* Owner, uint32_t Color) : rz::TQuickGraphicControl(Owner), color(Color) {}
  void Paint() override;
  uint32_t color;
  int paints = 0;
  int clicks = 0;

 protected:
  void MouseDown(rz::TMouseButton B, rz::TShiftState S, int X, int Y) override;
};

// A windowed quick control that fills its rectangle; a root when made one.
class TFillWindow : public rz::TQuickCustomControl {
 public:
  TFillWindow(rz::TComponent* Owner, uint32_t Color) : rz::TQuickCustomControl(Owner), color(Color) {}
  void Paint() override;
  uint32_t color;
  int paints = 0;
};

// A form holding one root of Width x Height at (0, 0), shown at (40, 40) of the screen.
struct TRootFixture {
  TRootFixture(int Width, int Height);
  ~TRootFixture();
  rz::TForm* form = nullptr;
  TFillWindow* root = nullptr;
};

// The pixel of a surface as 0xAARRGGBB.
inline uint32_t PixelAt(const rz::TDIB& S, int X, int Y) { return *S.Pixel32(X, Y); }

}  // namespace rzt
