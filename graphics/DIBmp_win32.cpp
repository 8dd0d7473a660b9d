// The surface's Windows side: DIB sections on memory device contexts, logical palettes, and
// the copies onto device contexts.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/DIBPlatform.h"
#include "graphics/DIBmp.h"

namespace rz::dibplatform {

// The section is made without a device context; its memory context comes on first need
// (SectionDC). Any context, even a memory one compatible with the screen, needs the desktop
// window, which under Wine starts (or waits for) the desktop process: a surface that is only
// drawn into has no business with it.
bool CreateSection(TDIBSharedImage& Image) {
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(Image.HeaderBlock.data()),
                                     DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) {
    if (section) DeleteObject(section);
    return false;
  }
  Image.DC = Image.OldBitmap = nullptr;
  Image.Section = section;
  Image.Bits = static_cast<uint8_t*>(bits);
  return true;
}

void* SectionDC(TDIBSharedImage& Image) {
  if (Image.DC || !Image.Section) return Image.DC;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  Image.OldBitmap = SelectObject(dc, static_cast<HGDIOBJ>(Image.Section));
  Image.DC = dc;
  return dc;
}

void FreeSection(TDIBSharedImage& Image) {
  if (Image.DC) {
    SelectObject(static_cast<HDC>(Image.DC), static_cast<HGDIOBJ>(Image.OldBitmap));
    DeleteDC(static_cast<HDC>(Image.DC));
  }
  if (Image.Section) DeleteObject(static_cast<HGDIOBJ>(Image.Section));
  Image.DC = Image.Section = Image.OldBitmap = nullptr;
  Image.Bits = nullptr;
}

void Flush() { GdiFlush(); }

void SetSectionColors(TDIBSharedImage& Image, int32_t Count) {
  // The section's colours can only be set through a context holding it.
  if (Image.Section && Count > 0)
    if (HDC dc = static_cast<HDC>(SectionDC(Image)))
      SetDIBColorTable(dc, 0, UINT(Count), reinterpret_cast<const RGBQUAD*>(Image.ColorTable.data()));
}

uintptr_t CreatePalette(const TRGBQuad* Entries, int32_t Count) {
  Count = std::clamp(Count, 0, 256);
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 256);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(Count);
  for (int32_t i = 0; i < Count; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{Entries[i].rgbRed, Entries[i].rgbGreen, Entries[i].rgbBlue, 0};
  return reinterpret_cast<uintptr_t>(::CreatePalette(lp));
}

void DeletePalette(uintptr_t Palette) {
  if (Palette) DeleteObject(reinterpret_cast<HGDIOBJ>(Palette));
}

int32_t ReadPalette(uintptr_t Palette, uint8_t (*Entries)[4]) {
  PALETTEENTRY pe[256];
  UINT n = GetPaletteEntries(reinterpret_cast<HPALETTE>(Palette), 0, 256, pe);
  for (UINT i = 0; i < n; ++i) {
    Entries[i][0] = pe[i].peRed, Entries[i][1] = pe[i].peGreen, Entries[i][2] = pe[i].peBlue;
    Entries[i][3] = pe[i].peFlags;
  }
  return int32_t(n);
}

}  // namespace rz::dibplatform

namespace rz {

void TDIB::NeedSection() {
  if (!FImage->MemoryImage || Empty()) return;
  MakeUnique(false);
}

void TDIB::DrawToDC(void* DC, int32_t X, int32_t Y, const TRect& SrcRect) {
  if (Empty() || !DC) return;
  uint8_t* origin = PBits();  // expands run-length pixels, flushes GDI
  (void)origin;
  int32_t w = SrcRect.Right - SrcRect.Left, h = SrcRect.Bottom - SrcRect.Top;
  if (w <= 0 || h <= 0) return;
  int32_t sx = SrcRect.Left + FOffsetX, sy = SrcRect.Top + FOffsetY;
  if (HDC src = static_cast<HDC>(dibplatform::SectionDC(*FImage))) {
    BitBlt(static_cast<HDC>(DC), X, Y, w, h, src, sx, sy, SRCCOPY);
  } else {
    // Top-down bits: the start scan counts from the bottom of the picture.
    SetDIBitsToDevice(static_cast<HDC>(DC), X, Y, DWORD(w), DWORD(h), sx, FHeight - (sy + h), 0, UINT(FHeight),
                      FBuffer, reinterpret_cast<const BITMAPINFO*>(FImage->HeaderBlock.data()), DIB_RGB_COLORS);
  }
}

void TDIB::Draw(void* DC, const TRect& Dest) {
  if (Empty() || !DC) return;
  HDC dc = static_cast<HDC>(DC);
  PBits();
  HPALETTE oldPal = nullptr;
  if (FImage->ColorCount) {
    if (uintptr_t pal = GetPalette()) {
      oldPal = SelectPalette(dc, reinterpret_cast<HPALETTE>(pal), TRUE);
      RealizePalette(dc);
    }
  }
  int old = SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, Dest.Left, Dest.Top, Dest.Right - Dest.Left, Dest.Bottom - Dest.Top, 0, 0, FWidth, FHeight, FBuffer,
                reinterpret_cast<const BITMAPINFO*>(FImage->HeaderBlock.data()), DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, old);
  if (oldPal) SelectPalette(dc, oldPal, TRUE);
}

void TDIB::DrawAlphaToDC(void* DC, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha) {
  if (Alpha == 0 || Empty() || !DC) return;
  NeedSection();
  HDC src = static_cast<HDC>(dibplatform::SectionDC(*FImage));
  if (!src) return;
  BLENDFUNCTION bf{AC_SRC_OVER, 0, BYTE(std::min(std::abs(Alpha), 255)),
                   BYTE(FBitCount == 32 && Alpha >= 0 ? AC_SRC_ALPHA : 0)};
  int32_t w = SrcRect.Right - SrcRect.Left, h = SrcRect.Bottom - SrcRect.Top;
  if (w <= 0 || h <= 0) return;
  GdiAlphaBlend(static_cast<HDC>(DC), X, Y, w, h, src, SrcRect.Left + FOffsetX,
                SrcRect.Top + FOffsetY, w, h, bf);
}

namespace {
// A read view over a locked global block; unlocks on every way out.
class TGlobalMemoryStream : public TViewByteStream {
 public:
  TGlobalMemoryStream(HGLOBAL h, const void* p) : TViewByteStream(p, GlobalSize(h)), H(h) {}
  ~TGlobalMemoryStream() override { GlobalUnlock(H); }

 private:
  HGLOBAL H;
};
}  // namespace

void TDIB::LoadFromClipboardHandle(uint16_t, void* Global, uintptr_t) {
  HGLOBAL h = static_cast<HGLOBAL>(Global);
  const void* p = h ? GlobalLock(h) : nullptr;
  if (!p) throw EInvalidGraphic();
  TGlobalMemoryStream s(h, p);
  ReadData(s);
}

void* TDIB::SaveToClipboardHandle(uint16_t& Format, uintptr_t& Palette) {
  std::vector<uint8_t> data;
  SaveToClipboardFormat(Format, data, Palette);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, data.size());
  if (!h) throw std::bad_alloc();
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    throw std::bad_alloc();
  }
  if (!data.empty()) std::memcpy(p, data.data(), data.size());
  GlobalUnlock(h);
  return h;
}

void* TDIB::CanvasDC() {
  if (Empty()) return nullptr;
  MakeUnique(false);
  return dibplatform::SectionDC(*FImage);
}

}  // namespace rz
