// Drawing objects and the canvas. TFont, TPen and TBrush are plain descriptions that fire
// OnChange; the canvas turns them into platform objects on its device context when it draws.
// A canvas does not own a device context given to SetHandle; TControlCanvas gets its control's
// window DC on demand and releases it with FreeHandle. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Classes.h"
#include "classlib/WinTypes.h"
#include "platform/Geometry.h"

namespace rz {

// System colours: the platform's colour index with the high bit set.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;

// Colour names as resources write them ("clBtnFace"), and back.
bool IdentToColor(std::string_view Ident, int64_t& Color);
bool ColorToIdent(int64_t Color, std::string& Ident);
// A system colour resolved to its RGB value (the platform's table on Windows, fixed defaults
// elsewhere); other colours unchanged.
TColor ColorToRGB(TColor C);

using TFontStyles = uint8_t;  // bits: fsBold, fsItalic, fsUnderline, fsStrikeOut
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

class TFont : public TPersistent {
  RZ_DECLARE_CLASS(TFont)
 public:
  TFont();
  ~TFont() override;

  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& V);
  // Negative: character height in pixels; positive: cell height.
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t V);
  // Points at PixelsPerInch.
  int32_t Size() const;
  void SetSize(int32_t V);
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t V) { FPixelsPerInch = V > 0 ? V : 96; }
  TColor Color() const { return FColor; }
  void SetColor(TColor V);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles V);

  void Assign(const TPersistent* Source) override;
  TNotifyEvent OnChange;

  // The platform font of this description, made on first use and remade after changes.
  HFONT Handle();

 private:
  void Changed();
  void FreeHandle();
  std::u16string FName = u"Tahoma";
  int32_t FHeight = -11;
  int32_t FPixelsPerInch = 96;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
  HFONT FHandle = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
class TPen : public TPersistent {
 public:
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = psSolid;
};

enum TBrushStyle { bsSolid, bsClear };
class TBrush : public TPersistent {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  HDC Handle();
  // Attaches a device context this canvas does not own (nullptr detaches).
  void SetHandle(HDC DC);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont& Font() { return FFont; }
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }

  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void Rectangle(const TRect& R);
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void TextAt(int X, int Y, const std::u16string& Text);
  TPoint TextExtent(const std::u16string& Text);
  int TextWidth(const std::u16string& Text) { return TextExtent(Text).X; }
  int TextHeight(const std::u16string& Text) { return TextExtent(Text).Y; }
  TColor Pixel(int X, int Y);
  TRect ClipRect();
  // Drops the platform objects selected for drawing; they are made again when needed.
  void FreeUnusedResources();

  int LockCount() const { return FLockCount; }
  void Lock() { ++FLockCount; }
  void Unlock() { if (FLockCount > 0) --FLockCount; }

 protected:
  // Called when a drawing operation needs a device context and none is attached.
  virtual void CreateHandle() {}
  void DeselectObjects();
  HDC FHandle = nullptr;

 private:
  void Prepare(bool NeedPen, bool NeedBrush, bool NeedFont);
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
  HFONT FOldFont = nullptr;
  HPEN FOldPen = nullptr, FPen_ = nullptr;
  HBRUSH FOldBrush = nullptr, FBrush_ = nullptr;
  int FLockCount = 0;
};

class TControl;
// A canvas on a control: a windowed control's window DC, or its parent's for a windowless
// control, clipped to the control and with the origin at its top-left corner.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* Control = nullptr) : FControl(Control) {}
  ~TControlCanvas() override;
  TControl* Control() const { return FControl; }
  void SetControl(TControl* C);
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl;
  HDC FOwnDC = nullptr;
  HWND FOwnWnd = nullptr;
};

}  // namespace rz
