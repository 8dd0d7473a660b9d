// The surface's Windows adapters: DIB sections on memory device contexts, copies onto device
// contexts, alpha blending through the platform, canvas drawing and logical palettes.
#include <windows.h>

#include <gtest/gtest.h>

#include "graphics/Bevels.h"
#include "graphics/DIBmp.h"

using namespace rz;

// A section gets its device context when one is asked for: any context needs the desktop
// window, and a surface that is only drawn into must not wait for it.
TEST(DIBWin32, SectionsGetADeviceContextOnRequestAndShareThePixels) {
  TDIB d(8, 4, 32, false);
  ASSERT_FALSE(d.MemoryImage());
  EXPECT_EQ(d.Image()->DC, nullptr);
  d.FillRect(d.ClientRect(), 0xFF102030);
  HDC dc = static_cast<HDC>(d.CanvasDC());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(d.Image()->DC, dc);
  EXPECT_EQ(d.CanvasDC(), dc);  // made once
  // GDI sees what the surface wrote.
  COLORREF c = GetPixel(dc, 3, 2);
  EXPECT_EQ(c, RGB(0x10, 0x20, 0x30));
  TDIB m(4, 4, 32, true);
  m.FillRect(m.ClientRect(), 0xFFABCDEF);
  m.NeedSection();
  EXPECT_FALSE(m.MemoryImage());
  EXPECT_EQ(m.GetPixel(1, 1), 0xFFABCDEFu);
  m.NeedMemoryImage();
  EXPECT_TRUE(m.MemoryImage());
  EXPECT_EQ(m.GetPixel(3, 3), 0xFFABCDEFu);
}

TEST(DIBWin32, DrawToDCFromMemoryAndSection) {
  TDIB target(10, 10, 32, false);
  target.FillRect(target.ClientRect(), 0);
  HDC dc = static_cast<HDC>(target.CanvasDC());
  TDIB mem(4, 3, 32, true);
  mem.FillRect(mem.ClientRect(), 0xFF00FF00);
  mem.FillRect(TRect{0, 0, 1, 1}, 0xFFFF0000);
  mem.DrawToDC(dc, 2, 5, mem.ClientRect());
  EXPECT_EQ(target.GetPixel(2, 5) & 0xFFFFFF, 0xFF0000u);  // top-left lands at (2, 5)
  EXPECT_EQ(target.GetPixel(5, 7) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(target.GetPixel(6, 7) & 0xFFFFFF, 0u);
  TDIB sec(2, 2, 32, false);
  sec.FillRect(sec.ClientRect(), 0xFF0000FF);
  sec.DrawToDC(dc, 0, 0, TRect{1, 1, 2, 2});
  EXPECT_EQ(target.GetPixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(target.GetPixel(1, 0) & 0xFFFFFF, 0u);
  // Stretched into a rectangle.
  mem.Draw(dc, TRect{0, 0, 8, 6});
  EXPECT_EQ(target.GetPixel(1, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(target.GetPixel(7, 5) & 0xFFFFFF, 0x00FF00u);
}

TEST(DIBWin32, DrawAlphaToDCUsesPerPixelAlpha) {
  TDIB target(2, 1, 32, false);
  target.FillRect(target.ClientRect(), 0xFF0000FF);
  TDIB src(2, 1, 32, false);
  *src.Pixel32(0, 0) = 0x80800000;  // half red, premultiplied
  *src.Pixel32(1, 0) = 0x00000000;
  src.DrawAlphaToDC(target.CanvasDC(), 0, 0, src.ClientRect(), 255);
  uint32_t p = target.GetPixel(0, 0);
  EXPECT_NEAR(int((p >> 16) & 0xFF), 128, 2);
  EXPECT_NEAR(int(p & 0xFF), 127, 2);
  EXPECT_EQ(target.GetPixel(1, 0), 0xFF0000FFu);
}

TEST(DIBWin32, CanvasDrawingUnsharesFirst) {
  TDIB a(4, 4, 32, false), b;
  a.FillRect(a.ClientRect(), 0xFF000000);
  b.Assign(&a);
  HDC dc = static_cast<HDC>(b.CanvasDC());
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(a.Image(), b.Image());
  PatBlt(dc, 0, 0, 4, 4, WHITENESS);
  GdiFlush();
  EXPECT_EQ(b.GetPixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(a.GetPixel(2, 2), 0xFF000000u);
}

TEST(DIBWin32, LogicalPalettes) {
  TDIB d(2, 2, 8);
  TColorTable t{};
  t[1] = TRGBQuad{10, 20, 30, 0};
  d.SetColorTable(t);
  uintptr_t pal = d.GetPalette();
  ASSERT_NE(pal, 0u);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(pal)), DWORD(OBJ_PAL));
  PALETTEENTRY e;
  ASSERT_EQ(GetPaletteEntries(reinterpret_cast<HPALETTE>(pal), 1, 1, &e), 1u);
  EXPECT_EQ(e.peRed, 30);
  EXPECT_EQ(e.peBlue, 10);
  // SetPalette takes over a palette object.
  LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
  HPALETTE h = CreatePalette(&lp);
  TDIB e8(2, 2, 8);
  e8.SetPalette(reinterpret_cast<uintptr_t>(h));
  EXPECT_EQ(e8.ColorTable()[0].rgbRed, 1);
  EXPECT_EQ(e8.ColorTable()[0].rgbBlue, 3);
}

TEST(DIBWin32, ClipboardBlockThroughGlobalMemory) {
  TDIB d(3, 2, 24);
  d.FillRect(d.ClientRect(), 0x123456);
  uint16_t fmt = 0;
  uintptr_t pal = 7;
  HGLOBAL g = static_cast<HGLOBAL>(d.SaveToClipboardHandle(fmt, pal));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(fmt, CF_DIB);
  EXPECT_EQ(pal, 0u);
  EXPECT_GE(GlobalSize(g), 40u + 16u);
  TDIB r;
  r.LoadFromClipboardHandle(CF_DIB, g, 0);
  EXPECT_EQ(r.GetPixel(2, 1), 0x123456u);
  // The block is unlocked again.
  EXPECT_EQ(GlobalFlags(g) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(g);
  // A block too short for its header: invalid, the surface keeps its picture.
  HGLOBAL s = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
  *static_cast<uint8_t*>(GlobalLock(s)) = 40;
  GlobalUnlock(s);
  EXPECT_THROW(r.LoadFromClipboardHandle(CF_DIB, s, 0), EInvalidGraphic);
  EXPECT_EQ(r.Width(), 3);
  GlobalFree(s);
  EXPECT_THROW(r.LoadFromClipboardHandle(CF_DIB, nullptr, 0), EInvalidGraphic);
}

TEST(DIBWin32, BordersOnADeviceContextMatchTheSurface) {
  TBevelColors b = MakeBevelColors(0x8090A0, 86);
  for (TQuickBorderStyle s : {bsRaised, qbs::bsSingle, bsDouble, bsFlatSingle, bsFlatDouble, bsBlack, bsColorSingle}) {
    TDIB a(12, 9, 32, false), c(12, 9, 32, false);
    a.FillRect(a.ClientRect(), 0xFF112233);
    c.FillRect(c.ClientRect(), 0xFF112233);
    DrawBorder(s, a, TRect{1, 1, 11, 8}, b);
    DrawBorderOnDC(s, c.CanvasDC(), TRect{1, 1, 11, 8}, b);
    GdiFlush();
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 12; ++x)
        ASSERT_EQ(c.GetPixel(x, y) & 0xFFFFFF, a.GetPixel(x, y) & 0xFFFFFF) << int(s) << " " << x << "," << y;
  }
}
