// Bevel borders on a device context.
#include <windows.h>

#include "graphics/Bevels.h"

namespace rz {

namespace {
void Solid(HDC dc, int l, int t, int r, int b, uint32_t c) {
  // An empty rectangle returns before a brush is made.
  if (r <= l || b <= t) return;
  RECT rc{l, t, r, b};
  HBRUSH br = CreateSolidBrush(COLORREF(c & 0xFFFFFF));
  ::FillRect(dc, &rc, br);
  // The brush belongs to this call and has to be deleted, or each line drawn would leak a GDI
  // object.
  DeleteObject(br);
}
// The strips do not overlap: the bottom line owns both lower corners, the right line the upper
// right one, and tl keeps the upper left.
void BevelDC(HDC dc, const TRect& R, uint32_t tl, uint32_t br) {
  Solid(dc, R.Left, R.Top, R.Right - 1, R.Top + 1, tl);
  Solid(dc, R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1, tl);
  Solid(dc, R.Left, R.Bottom - 1, R.Right, R.Bottom, br);
  Solid(dc, R.Right - 1, R.Top, R.Right, R.Bottom - 1, br);
}
// A stock brush is not owned by the caller, so it is not deleted.
void BlackFrame(HDC dc, const TRect& R) {
  RECT rc{R.Left, R.Top, R.Right, R.Bottom};
  ::FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
}  // namespace

void DrawBorderOnDC(TQuickBorderStyle Style, void* DC, const TRect& R, const TBevelColors& b) {
  HDC dc = static_cast<HDC>(DC);
  // Without a device context nothing is drawn.
  if (!dc) return;
  // TColor values are COLORREF values.
  switch (Style) {
    case bsRaised:
      BevelDC(dc, R, b.Light, b.Dark);
      // Follows the bevel, because it replaces that corner pixel.
      SetPixelV(dc, R.Left, R.Top, COLORREF(b.BevelShade(1.75f) & 0xFFFFFF));
      break;
    case qbs::bsSingle:
    case bsDouble:
      BevelDC(dc, R, b.Dark, b.Light);
      SetPixelV(dc, R.Right - 1, R.Bottom - 1, COLORREF(b.BevelShade(1.75f) & 0xFFFFFF));
      break;
    case bsFlatSingle:
    case bsFlatDouble:
      BevelDC(dc, R, b.Light, b.Light);
      break;
    case bsBlack:
      BlackFrame(dc, R);
      break;
    default:
      break;
  }
  if (Style == bsDouble || Style == bsFlatDouble) BlackFrame(dc, TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
}

}  // namespace rz
