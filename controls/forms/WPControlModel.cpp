/*
 * Computes, on plain numbers, where a form's window may stand and which part of its frame a point
 * hits. A drag runs from FrameZoneAt, which turns a press into a zone, through BeginDrag to
 * DragTo, which passes its proposed rectangle to SnapBounds for limits, snapping and steps.
 * TFormDrag carries the state between those calls, while TWPFrameGeometry holds the borders and
 * limits they read. NCBorder has to be reselected whenever WindowBorder or BorderActive changes,
 * because the hit test and the tracking limits measure with NCBorder. The colour and animation
 * functions at the end keep no state.
 */
#include "controls/forms/WPControlModel.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// Every sum below is taken in 64 bits and brought back into the 32-bit range, so that hostile
// rectangles (a platform message, a far strip) can never overflow.
int32_t Sat(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// Callers pass differences of 32-bit values, so the negation cannot overflow in 64 bits.
int64_t Abs64(int64_t V) { return V < 0 ? -V : V; }

// a * M / D truncated, with D = 0 leaving the value alone.
int32_t MulDivTrunc(int32_t A, int32_t M, int32_t D) {
  if (D == 0) return A;
  // The product of two 32-bit values fits in 64 bits, and the division cuts towards zero: 5 scaled
  // by 144/96 gives 7, and -5 gives -7.
  return Sat(static_cast<int64_t>(A) * M / D);
}

// A border rectangle holds four thicknesses, not coordinates, so its extent on an axis is the sum
// of the two sides, not their difference.
int64_t BorderW(const TRect& B) { return static_cast<int64_t>(B.Left) + B.Right; }
int64_t BorderH(const TRect& B) { return static_cast<int64_t>(B.Top) + B.Bottom; }

}  // namespace

int32_t EdgeOfHitZone(int32_t Hit) {
  // Both numberings run in the same order, so a fixed offset converts them: htLeft 10 becomes
  // seLeft 1, htBottomRight 17 becomes seBottomRight 8.
  return Hit >= htLeft && Hit <= htBottomRight ? Hit - 9 : 0;
}

void TWPFrameGeometry::SelectNCBorder() { NCBorder = BorderActive ? WindowBorder : TRect{}; }

// Only the maximum is capped, so a minimum above MaxCap stays and ends up above the maximum. A
// smaller CaptionSize set earlier is overwritten here; until a new one is set, Captionized answers
// false.
void TWPFrameGeometry::SetMinMax(const TRect& R, int32_t MaxCap) {
  MinMax = R;
  MinMax.Right = std::min(MinMax.Right, MaxCap);
  MinMax.Bottom = std::min(MinMax.Bottom, MaxCap);
  CaptionSize = TPoint{MinMax.Left, MinMax.Top};
}

TRect TWPFrameGeometry::SetWindowBorder(const TRect& NewBorder, const TRect& WindowRect) {
  // Only the border in effect surrounds the client area; an inactive border changes nothing on
  // the screen now.
  TRect old = NCBorder;
  // The old border has to be read before this point, since SelectNCBorder overwrites it. With the
  // left side going from 4 to 8, a window at Left 100 moves to 96 and its client area still starts
  // at 104.
  WindowBorder = NewBorder;
  SelectNCBorder();
  TRect r = WindowRect;
  r.Left = Sat(static_cast<int64_t>(r.Left) - (static_cast<int64_t>(NCBorder.Left) - old.Left));
  r.Top = Sat(static_cast<int64_t>(r.Top) - (static_cast<int64_t>(NCBorder.Top) - old.Top));
  r.Right = Sat(static_cast<int64_t>(r.Right) + (static_cast<int64_t>(NCBorder.Right) - old.Right));
  r.Bottom = Sat(static_cast<int64_t>(r.Bottom) + (static_cast<int64_t>(NCBorder.Bottom) - old.Bottom));
  return r;
}

// Decides the top or bottom band first, then looks for corners along that band, and only then
// tests the sides. A fixed axis never yields a zone that would size it.
int32_t TWPFrameGeometry::HitTest(int32_t px, int32_t py, int32_t W, int32_t H) const {
  if (!BorderActive) return htClient;
  const TRect& B = NCBorder;
  const int64_t x = px, y = py;
  int32_t zone = htClient;
  if (!FixedHeight()) {
    if (y < B.Top)
      zone = htTop;
    else if (y >= static_cast<int64_t>(H) - B.Bottom)
      zone = htBottom;
  }
  if (FixedWidth()) return zone;
  if (zone == htTop || zone == htBottom) {
    // Corners reach 13 pixels along the band, or a third of a narrow window. With W 300 and
    // borders of 4, x below 13 is a left corner and x from 300 - 4 - 13 + 4 = 287 on is a right
    // one.
    int64_t c = std::min<int64_t>(W / 3, 13);
    if (x < c) return zone == htTop ? htTopLeft : htBottomLeft;
    if (x >= static_cast<int64_t>(W) - B.Right - c + B.Left) return zone == htTop ? htTopRight : htBottomRight;
    return zone;
  }
  // Left is tested first, so it wins where the two bands overlap in a very narrow window.
  bool left = x < B.Left, right = !left && x >= static_cast<int64_t>(W) - B.Right;
  if (!left && !right) return htClient;
  if (!FixedHeight()) {
    // The side bands get corners too, so a corner zone is L-shaped: a point on the left border at
    // y 10, below a top border of 4, still answers htTopLeft.
    int64_t c = std::min<int64_t>(H / 3, 13);
    if (y < c) return left ? htTopLeft : htTopRight;
    if (y >= static_cast<int64_t>(H) - B.Bottom - c + B.Top) return left ? htBottomLeft : htBottomRight;
  }
  return left ? htLeft : htRight;
}

// Uses CaptionSize instead of the minimum in MinMax, so that a captionized form may be smaller
// than its normal minimum.
TPoint TWPFrameGeometry::MinTrackSize() const {
  return TPoint{Sat(BorderW(NCBorder) + CaptionSize.X), Sat(BorderH(NCBorder) + CaptionSize.Y)};
}

TPoint TWPFrameGeometry::MaxTrackSize() const {
  return TPoint{Sat(BorderW(NCBorder) + MinMax.Right), Sat(BorderH(NCBorder) + MinMax.Bottom)};
}

void TWPFrameGeometry::ConstrainWindowSize(int32_t& W, int32_t& H) const {
  if (FixedWidth() && FixedHeight()) return;
  TPoint lo = MinTrackSize(), hi = MaxTrackSize();
  // A minimum above the maximum (odd MinMax) keeps the minimum, as the platform's tracking does.
  W = std::max(std::min(W, hi.X), lo.X);
  H = std::max(std::min(H, hi.Y), lo.Y);
}

void TWPFrameGeometry::ApplySizingSteps(int32_t Edge, TRect& R) const {
  // One axis: the size becomes Base + a whole number of steps (halves round up), at least Base
  // and, when there is room, at most Max.
  auto step = [](int64_t Size, int64_t Base, int64_t Max, int32_t Snap) {
    // A step of 0 or 1 becomes 1, which keeps the remainder below from dividing by zero and leaves
    // sizes above Base as they are.
    int64_t s = Snap > 1 ? Snap : 1;
    // Adding half a step before cutting rounds to the nearest one. With Base 108 and step 20, size
    // 237 gives 139, cut to 120, so 228; size 238 gives 140, so 248.
    int64_t e = s / 2 + Size - Base;
    e -= e % s;
    if (e < 0) e = 0;
    // The room is cut down to whole steps: 50 pixels of room with step 20 allow 40. A maximum
    // below Base is ignored, so the minimum wins.
    if (Base + e > Max && Max >= Base) e = (Max - Base) / s * s;
    return Base + e;
  };
  if (EdgeMovesTop(Edge) || EdgeMovesBottom(Edge)) {
    // Base comes from the minimum in MinMax, not from CaptionSize, so a dragged axis returns to at
    // least the normal minimum even though ConstrainWindowSize lets it go lower.
    int64_t h = step(static_cast<int64_t>(R.Bottom) - R.Top, BorderH(NCBorder) + MinMax.Top,
                     BorderH(NCBorder) + MinMax.Bottom, SizingSnap.Y);
    if (EdgeMovesBottom(Edge))
      R.Bottom = Sat(R.Top + h);
    else
      R.Top = Sat(R.Bottom - h);
  }
  if (EdgeMovesLeft(Edge) || EdgeMovesRight(Edge)) {
    int64_t w = step(static_cast<int64_t>(R.Right) - R.Left, BorderW(NCBorder) + MinMax.Left,
                     BorderW(NCBorder) + MinMax.Right, SizingSnap.X);
    if (EdgeMovesLeft(Edge))
      R.Left = Sat(R.Right - w);
    else
      R.Right = Sat(R.Left + w);
  }
}

// Leaving answers whatever RestoreSize holds, so the entering call has to come first to store the
// size to return to.
TPoint TWPFrameGeometry::CaptionizedClientSize(bool Enter, TPoint Client) {
  if (Enter) {
    RestoreSize = Client;
    return CaptionSize;
  }
  return RestoreSize;
}

TRect TWPFrameGeometry::ScaleBy(int32_t M, int32_t D, int32_t MaxCap, const TRect& WindowRect) {
  auto scale = [&](TRect R) {
    return TRect{MulDivTrunc(R.Left, M, D), MulDivTrunc(R.Top, M, D), MulDivTrunc(R.Right, M, D),
                 MulDivTrunc(R.Bottom, M, D)};
  };
  // Everything is scaled from the old fields before any setter runs. Equal limits scale to equal
  // values, so a fixed axis stays fixed unless MaxCap cuts its maximum.
  TRect mm = scale(MinMax), wb = scale(WindowBorder);
  TPoint cs{MulDivTrunc(CaptionSize.X, M, D), MulDivTrunc(CaptionSize.Y, M, D)};
  SnapBuffer = MulDivTrunc(SnapBuffer, M, D);
  SetMinMax(mm, MaxCap);
  CaptionSize = cs;
  return SetWindowBorder(wb, WindowRect);
}

// Turns the area's inner borders into neighbours, so the code that snaps to other forms also snaps
// to the area. For an area 1040 high starting at 0, the strip below begins at 1040, where a
// window's bottom edge can meet it.
void AreaStrips(const TRect& A, TRect S[4]) {
  S[0] = TRect{-kFarCoord, A.Top, A.Left, A.Bottom};
  S[1] = TRect{A.Left, -kFarCoord, A.Right, A.Top};
  S[2] = TRect{A.Right, A.Top, kFarCoord, A.Bottom};
  S[3] = TRect{A.Left, A.Bottom, A.Right, kFarCoord};
}

namespace {

// The snapping of a sizing drag: like RectSnap, but only the edges in the mask are compared and
// only they move. The undragged sides are never in reach, so they cannot pull a far coordinate
// into the rectangle.
void SnapDraggedEdges(TRect& T, const TRect& Cur, const TRect& Other, int32_t& DX, int32_t& DY, int32_t Edge) {
  // Neighbours farther away than the remaining reach are dropped here, before any edge is
  // compared.
  TRect near = Other;
  RectInflate(near, DX, DY);
  if (!RectOverlaps(Cur, near)) return;
  const bool l = EdgeMovesLeft(Edge), r = EdgeMovesRight(Edge), t = EdgeMovesTop(Edge),
             b = EdgeMovesBottom(Edge);
  // Distances are measured from the unsnapped rectangle, and Dist shrinks to each hit. A later
  // target therefore wins only when strictly nearer: after a hit at 5, another at 5 changes
  // nothing.
  auto snap = [](bool Dragged, int32_t From, int32_t To, int32_t& Side, int32_t& Dist) {
    if (!Dragged) return false;
    int64_t d = Abs64(static_cast<int64_t>(From) - To);
    if (d >= Dist) return false;
    Side = To;
    Dist = static_cast<int32_t>(d);
    return true;
  };
  // Facing edges come first, the dragged left against the neighbour's right. Only if they meet are
  // tops and bottoms aligned, so a form does not line up with one it does not touch. The stacked
  // case below mirrors this.
  bool side = snap(l, Cur.Left, Other.Right, T.Left, DX);
  side = snap(r, Cur.Right, Other.Left, T.Right, DX) || side;
  if (side) {
    snap(t, Cur.Top, Other.Top, T.Top, DY);
    snap(b, Cur.Bottom, Other.Bottom, T.Bottom, DY);
  }
  bool stacked = snap(t, Cur.Top, Other.Bottom, T.Top, DY);
  stacked = snap(b, Cur.Bottom, Other.Top, T.Bottom, DY) || stacked;
  if (stacked) {
    snap(l, Cur.Left, Other.Left, T.Left, DX);
    snap(r, Cur.Right, Other.Right, T.Right, DX);
  }
}

}  // namespace

namespace {

// With both coordinates within kFarCoord, a width is at most 2147483646, which still fits in 32
// bits.
TRect Bounded(const TRect& R) {
  auto b = [](int32_t V) { return std::clamp(V, -kFarCoord, kFarCoord); };
  return TRect{b(R.Left), b(R.Top), b(R.Right), b(R.Bottom)};
}

// The size clamp of a sizing drag, realised by moving the dragged edges.
void ConstrainDragged(const TWPFrameGeometry& G, int32_t Edge, TRect& R) {
  int32_t w = R.Right - R.Left, h = R.Bottom - R.Top;  // bounded: no overflow
  G.ConstrainWindowSize(w, h);
  // The edge opposite the dragged one stays put. An undragged axis is clamped as well, by moving
  // its right or bottom edge.
  if (EdgeMovesLeft(Edge))
    R.Left = Sat(static_cast<int64_t>(R.Right) - w);
  else
    R.Right = Sat(static_cast<int64_t>(R.Left) + w);
  if (EdgeMovesTop(Edge))
    R.Top = Sat(static_cast<int64_t>(R.Bottom) - h);
  else
    R.Bottom = Sat(static_cast<int64_t>(R.Top) + h);
}

}  // namespace

// An Edge outside 0..8 leaves Rect untouched. The order matters: limits, snapping, limits again,
// then steps, so the steps have the last word on the size.
void SnapBounds(const TWPFrameGeometry& G, int32_t Edge, TRect& Rect, const TSnapTargets& Targets) {
  if (Edge < 0 || Edge > seBottomRight) return;
  // No window lives beyond the far strips; keeping every coordinate inside them keeps every sum
  // below inside 32 bits.
  Rect = Bounded(Rect);
  if (Edge != seMove) ConstrainDragged(G, Edge, Rect);
  if (Targets.Enabled) {
    // The reach is shared by all targets and shrinks as they are tried, with a negative buffer
    // counting as 0. The upper bound keeps inflating a bounded rectangle within 32 bits.
    int32_t dx = std::clamp(G.SnapBuffer, 0, 1 << 20), dy = dx;
    TRect t = Rect;
    auto one = [&](const TRect& O) {
      TRect other = Bounded(O);
      if (Edge == seMove)
        RectSnap(t, Rect, other, dx, dy);
      else
        SnapDraggedEdges(t, Rect, other, dx, dy, Edge);
    };
    for (const TRect& o : Targets.Others) one(o);
    if (Targets.HasArea) {
      TRect strips[4];
      AreaStrips(Bounded(Targets.Area), strips);
      for (const TRect& s : strips) one(s);
    }
    if (Edge == seMove) {
      Rect = t;
    } else {
      // A snapped edge stays only where the sizing steps do not move it again.
      if (G.SizingSnap.X <= 1) {
        if (EdgeMovesLeft(Edge)) Rect.Left = t.Left;
        if (EdgeMovesRight(Edge)) Rect.Right = t.Right;
      }
      if (G.SizingSnap.Y <= 1) {
        if (EdgeMovesTop(Edge)) Rect.Top = t.Top;
        if (EdgeMovesBottom(Edge)) Rect.Bottom = t.Bottom;
      }
      // A snap may not carry the size past the limits.
      ConstrainDragged(G, Edge, Rect);
    }
  }
  if (Edge != seMove) G.ApplySizingSteps(Edge, Rect);
}

// The upper limit is applied last and wins over the lower one in a tiny parent. A form 200 wide
// may go left to -168, which leaves 32 pixels showing.
void KeepOnScreenChild(int32_t& X, int32_t& Y, int32_t Width, int32_t ParentW, int32_t ParentH) {
  X = Sat(std::min<int64_t>(static_cast<int64_t>(ParentW) - 32, std::max<int64_t>(X, 32 - static_cast<int64_t>(Width))));
  Y = Sat(std::min<int64_t>(static_cast<int64_t>(ParentH) - 16, std::max<int64_t>(Y, -16)));
}

// The desktop may start at negative coordinates: with D.Left -1920 and Width 300, X stops at
// -2188, putting the right edge at -1888.
void KeepOnScreenDesktop(int32_t& X, int32_t& Y, int32_t Width, const TRect& D) {
  X = Sat(std::min<int64_t>(static_cast<int64_t>(D.Right) - 32,
                            std::max<int64_t>(X, static_cast<int64_t>(D.Left) - Width + 32)));
  Y = Sat(std::min<int64_t>(static_cast<int64_t>(D.Bottom) - 16, std::max<int64_t>(Y, static_cast<int64_t>(D.Top) - 16)));
}

int32_t FrameZoneAt(int32_t X, int32_t Y, TPoint Inner, bool Resizable, bool HasBorder, bool FixedW,
                    bool FixedH, int32_t Grip, TWPControlOptions Options) {
  // Away from the edges the answer is a move, unless the option turns such presses into nothing.
  const int32_t outside = (Options & wpNoMoveFromClient) ? -2 : 0;
  if (!Resizable || !HasBorder) return outside;
  if (X < 0 || Y < 0 || X >= Inner.X || Y >= Inner.Y) return outside;
  const int32_t grip = std::max(Grip, 0);
  // The grip takes at most a quarter of each axis, so the middle half stays free for moving: an
  // inner width of 40 cuts a grip of 12 to 10.
  int32_t m = std::min(Inner.X / 4, grip), h = std::min(Inner.Y / 4, grip);
  int32_t zone = 0;
  // The column (0, 1, 2) and the row (0, 3, 6) add up to a TSizingEdge: right 2 plus bottom 6 is
  // seBottomRight 8, left 1 plus top 3 is seTopLeft 4.
  if (!FixedW) zone = X >= Inner.X - m ? 2 : X < m ? 1 : 0;
  if (!FixedH) zone += Y >= Inner.Y - h ? 6 : Y < h ? 3 : 0;
  if (zone == 0) return outside;
  // The flag depends on the point alone, so with a fixed width this corner answers 6 with 0x100
  // added.
  if (X >= Inner.X - m && Y >= Inner.Y - h) zone |= 0x100;
  return zone;
}

TDragStart BeginDrag(TFormDrag& D, int32_t Mode, TPoint P, const TRect& Bounds, bool Resizable,
                     bool HasBorder, bool CanMove, bool Touch, bool Captionized) {
  if (Mode < 0) {
    D.DragMode = -2;
    return dsNone;
  }
  D.DragMode = Mode & 0xFF;
  // The flagged grip does not start a drag on a captionized form; the drag goes idle and the
  // caller has to leave that state.
  if ((Mode & 0x100) && Captionized) {
    D.DragMode = -2;
    return dsLeaveCaptionized;
  }
  if (D.DragMode >= seLeft && D.DragMode <= seBottomRight && Resizable && HasBorder) {
    // Stores how far the press is from the edge it drags, so the edge does not jump to the
    // pointer. With the right edge at 500 and a press at 497 the offset is -3, and a pointer at
    // 520 puts the edge at 523.
    int64_t gx = static_cast<int64_t>(P.X) - Bounds.Left, gy = static_cast<int64_t>(P.Y) - Bounds.Top;
    if (EdgeMovesRight(D.DragMode)) gx -= static_cast<int64_t>(Bounds.Right) - Bounds.Left;
    if (EdgeMovesBottom(D.DragMode)) gy -= static_cast<int64_t>(Bounds.Bottom) - Bounds.Top;
    D.GrabOffset = TPoint{Sat(gx), Sat(gy)};
    D.LastEdge = D.DragMode;
    D.BorderHot = true;
    return dsSizing;
  }
  if (D.DragMode == 0 && CanMove) {
    D.GrabOffset = TPoint{Sat(static_cast<int64_t>(P.X) - Bounds.Left), Sat(static_cast<int64_t>(P.Y) - Bounds.Top)};
    if (Touch) {
      D.DragMode = -1;
      return dsMoving;
    }
    return dsMovePending;
  }
  // A zone that may not start a drag has already been written to DragMode, so it is reset to idle
  // here.
  D.DragMode = -2;
  return dsNone;
}

bool DragTo(TFormDrag& D, TPoint P, bool Shift, int32_t Threshold, const TWPFrameGeometry& G,
            const TSnapTargets& Targets, TRect& Bounds, TKeepOnScreenFn Keep, void* KeepContext) {
  if (D.DragMode == -2 || D.DragMode > seBottomRight) return false;
  // The position the dragged edge, or the top-left corner in a move, would take with the grab
  // distance kept.
  const int64_t qx = static_cast<int64_t>(P.X) - D.GrabOffset.X, qy = static_cast<int64_t>(P.Y) - D.GrabOffset.Y;
  if (D.DragMode == 0) {
    // Crossing the threshold only switches to moving and still answers false; the rectangle first
    // changes on the next call.
    if (Abs64(qx - Bounds.Left) >= Threshold || Abs64(qy - Bounds.Top) >= Threshold) D.DragMode = -1;
    return false;
  }
  if (D.DragMode == -1) {
    TRect r = Bounds;
    RectOffset(r, Sat(qx - Bounds.Left), Sat(qy - Bounds.Top));
    SnapBounds(G, seMove, r, Targets);
    if (r == Bounds) return false;
    Bounds = r;
    return true;
  }
  const int32_t e = D.DragMode;
  TRect r = Bounds;
  if (EdgeMovesLeft(e)) r.Left = Sat(qx);
  if (EdgeMovesRight(e)) r.Right = Sat(qx);
  if (EdgeMovesTop(e)) r.Top = Sat(qy);
  if (EdgeMovesBottom(e)) r.Bottom = Sat(qy);
  // The width decides and the dragged horizontal edge follows it. This runs before SnapBounds,
  // whose limits and snaps may still change the proportions.
  if (Shift) {
    int64_t w = static_cast<int64_t>(r.Right) - r.Left;
    if (e == seBottomLeft || e == seBottomRight) r.Bottom = Sat(r.Top + w);
    if (e == seTopLeft || e == seTopRight) r.Top = Sat(r.Bottom - w);
  }
  SnapBounds(G, e, r, Targets);
  // Keep gets the rectangle with its final size and may still shift it, so the comparison with the
  // old bounds has to come afterwards.
  if (Keep) Keep(KeepContext, r);
  if (r == Bounds) return false;
  Bounds = r;
  return true;
}

TTapAction TwoFingerTapAction(int32_t Distance, int32_t Near, const TRect& MinMax) {
  if (Distance >= Near) return taClose;
  return MinMax.Right >= 8192 && MinMax.Bottom >= 8192 ? taToggleMaximized : taNone;
}

int32_t PanDragMode(int32_t X, int32_t Width, int32_t Reach) {
  // Limiting the reach to a third keeps a move zone in the middle: with Width 240 and Reach 96, X
  // below 80 or from 160 on sizes, and the rest moves.
  const int32_t c = std::min(Reach, Width / 3);
  if (X < c) return seTopLeft;
  if (static_cast<int64_t>(X) >= static_cast<int64_t>(Width) - c) return seTopRight;
  return seMove;
}

void DeriveFrameColors(TColor C, uint32_t& FirstPixel, uint32_t& Second) {
  float h, l, s;
  ColorToHSL(static_cast<uint32_t>(C) & 0xFFFFFFu, h, l, s);
  // Lightness is fixed and saturation only raised, so even a dull or dark form colour gives a
  // bright frame of the same hue.
  FirstPixel = ColorToPixel(static_cast<TColor>(HSLToColor(h, 0.7f, std::max(s, 0.9f))));
  Second = HSLToColor(h, 0.8f, std::max(s, 0.8f)) | 0xFF000000u;
}

uint32_t FrameRestColor(uint32_t C) {
  // The weights add up to 65536, so y is the brightness times 65536. White gives a t of -75 and
  // black 0: the brighter the colour, the stronger the shade.
  int64_t y = 19595 * static_cast<int64_t>(C & 0xFF) + 38470 * static_cast<int64_t>((C >> 8) & 0xFF) +
              7471 * static_cast<int64_t>((C >> 16) & 0xFF);
  // Division truncating towards zero, as the frame's shade is specified.
  int64_t t = (y * -76) / (int64_t{1} << 24);
  return Shade(C, static_cast<int32_t>(t));
}

uint32_t FrameMixColor(uint32_t FirstPixel, uint32_t Rest, float BorderAmount) {
  // The first colour is kept as a pixel value (red in byte 2); the rest colour is a TColor (red
  // in byte 0). Mix in the rest colour's layout, or the frame turns red-blue swapped as it lights.
  uint32_t first = SwapRB(FirstPixel);
  return MixColor(first, Rest, RoundEven(static_cast<double>(BorderAmount) * 256.0));
}

uint32_t FocusBackColor(uint32_t C, float FocusAmount, int32_t Step) {
  // A fully focused form keeps its colour, and one at 0 is shaded by the whole Step.
  return Shade(C, -RoundEven((static_cast<double>(FocusAmount) - 1.0) * Step));
}

int32_t FrameOpacity(bool Glass, float FocusAmount) {
  return Glass ? 250 + RoundEven((static_cast<double>(FocusAmount) - 1.0) * 8.0) : 256;
}

float ApproachAmount(float V, float Target, double K) {
  float v = static_cast<float>((static_cast<double>(V) - Target) * K + Target);
  // The exponential approach would only creep towards its end. Within 1/4096 of 0 or 1 it lands
  // exactly, which lets callers compare amounts with == and stop.
  if (v > 0.999755859375f) return 1.0f;
  if (v < 0.000244140625f) return 0.0f;
  return v;
}

}  // namespace rz
