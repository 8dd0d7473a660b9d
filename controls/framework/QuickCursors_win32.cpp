// Cursors on Windows: the standard cursor size, the cursor shadow setting, 32-bit colour
// cursors with an empty mask (CreateIconIndirect), installed in the screen's cursor table.
#include <windows.h>

#include <cstring>

#include "classlib/Forms.h"
#include "controls/framework/QuickCursors.h"

namespace rz {

namespace {

class TWinCursors final : public TCursorPlatform {
 public:
  void CursorSize(int32_t& W, int32_t& H) override {
    W = GetSystemMetrics(SM_CXCURSOR);
    H = GetSystemMetrics(SM_CYCURSOR);
  }
  bool CursorShadow() override {
    BOOL on = FALSE;
    // The flag counts only if the call succeeds, so a failed query means no shadow.
    return SystemParametersInfoW(SPI_GETCURSORSHADOW, 0, &on, 0) && on;
  }
  void* Create(const TCursorPicture& P) override {
    // The copy below fills Side × Side pixels from the vector, so a picture whose sizes disagree
    // is refused before anything is allocated.
    if (P.Side <= 0 || P.Pixels.size() != size_t(P.Side) * size_t(P.Side)) return nullptr;
    BITMAPV5HEADER bi{};
    bi.bV5Size = sizeof(bi);
    bi.bV5Width = P.Side;
    bi.bV5Height = -P.Side;  // top-down
    bi.bV5Planes = 1;
    bi.bV5BitCount = 32;
    bi.bV5Compression = BI_BITFIELDS;
    bi.bV5RedMask = 0x00FF0000;
    bi.bV5GreenMask = 0x0000FF00;
    bi.bV5BlueMask = 0x000000FF;
    bi.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    // Nothing else exists yet at this point, so the bitmap is all there is to free.
    if (!color || !bits) {
      if (color) DeleteObject(color);
      return nullptr;
    }
    std::memcpy(bits, P.Pixels.data(), P.Pixels.size() * sizeof(uint32_t));
    HBITMAP mask = CreateBitmap(P.Side, P.Side, 1, 1, nullptr);
    ICONINFO ii{};
    // FALSE asks for a cursor rather than an icon; only then does Windows use the hot spot fields.
    ii.fIcon = FALSE;
    ii.xHotspot = DWORD(P.HotX);
    ii.yHotspot = DWORD(P.HotY);
    ii.hbmMask = mask;
    ii.hbmColor = color;
    HICON c = mask ? CreateIconIndirect(&ii) : nullptr;
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded;
    // otherwise each build would leak GDI handles.
    DeleteObject(color);
    if (mask) DeleteObject(mask);
    return c;
  }
  // A null Cursor is passed on as a null handle, which is how ReleaseCursors drops an installed
  // one.
  void Install(int32_t Number, void* Cursor) override { Screen()->SetCursors(Number, static_cast<HCURSOR>(Cursor)); }
};

}  // namespace

TCursorPlatform& PlatformCursorDefault() {
  static TWinCursors p;
  return p;
}

}  // namespace rz
