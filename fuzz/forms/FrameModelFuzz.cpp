// Bytes describe a form's frame, a proposed rectangle, neighbours and a pointer path; the frame
// rules must stay inside 32 bits, keep undragged edges, and keep sizes within the limits.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/forms/WPControlModel.h"

namespace {

// Hands out the input piece by piece. Once it runs out the reads give zeros, so short inputs still
// fill in a whole scenario.
struct Reader {
  const uint8_t* P;
  size_t N;
  int32_t I32() {
    int32_t v = 0;
    // Copies no more than what is left; the missing bytes of v stay zero.
    size_t k = N < 4 ? N : 4;
    std::memcpy(&v, P, k);
    P += k, N -= k;
    return v;
  }
  // Mostly small values, sometimes anything: both kinds of input reach the rules.
  int32_t Coord() {
    int32_t v = I32();
    // Values not divisible by 4 are folded into -4999 to 4999; the rest pass through at full
    // range.
    return (v & 3) ? v % 5000 : v;
  }
  uint8_t U8() {
    if (!N) return 0;
    --N;
    return *P++;
  }
};

// Prints the whole case and aborts, so that the fuzzer records the input as a failure.
void Fail(const char* What, int32_t Edge, const rz::TWPFrameGeometry& G, const rz::TRect& In, const rz::TRect& Out) {
  std::fprintf(stderr, "%s (edge %d)\n border %d %d %d %d minmax %d %d %d %d snap %d %d caption %d %d\n"
               " in %d %d %d %d out %d %d %d %d\n",
               What, Edge, G.NCBorder.Left, G.NCBorder.Top, G.NCBorder.Right, G.NCBorder.Bottom, G.MinMax.Left,
               G.MinMax.Top, G.MinMax.Right, G.MinMax.Bottom, G.SizingSnap.X, G.SizingSnap.Y, G.CaptionSize.X,
               G.CaptionSize.Y, In.Left, In.Top, In.Right, In.Bottom, Out.Left, Out.Top, Out.Right, Out.Bottom);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace rz;
  Reader r{Data, Size};
  TWPFrameGeometry g;
  uint8_t b = r.U8();
  // Braced initialisers are evaluated left to right, so the bytes are taken in the order written.
  // For b = 0x5A the left, top and right borders are 2, 3 and 2.
  g.WindowBorder = TRect{b & 7, (b >> 3) & 7, (b >> 5) & 7, r.U8() & 15};
  g.BorderActive = (r.U8() & 1) == 0;
  g.SelectNCBorder();
  int32_t minW = r.Coord() & 0xFFF, minH = r.Coord() & 0xFFF;
  // The masks make each number non-negative, and each maximum is its minimum plus such a number,
  // so the limits go in well ordered.
  g.SetMinMax(TRect{minW, minH, minW + (r.Coord() & 0x1FFF), minH + (r.Coord() & 0x1FFF)}, 8192);
  g.SizingSnap = TPoint{static_cast<int8_t>(r.U8()), static_cast<int8_t>(r.U8())};
  g.SnapBuffer = r.U8() & 31;
  TSnapTargets t;
  t.Enabled = (r.U8() & 1) != 0;
  int n = r.U8() & 7;
  for (int i = 0; i < n; ++i) t.Others.push_back(TRect{r.Coord(), r.Coord(), r.Coord(), r.Coord()});
  t.HasArea = (r.U8() & 1) != 0;
  t.Area = TRect{r.Coord(), r.Coord(), r.Coord(), r.Coord()};
  TRect in{r.Coord(), r.Coord(), r.Coord(), r.Coord()};
  int32_t edge = r.U8() % 9;

  (void)g.HitTest(r.Coord(), r.Coord(), r.Coord(), r.Coord());
  TRect out = in;
  SnapBounds(g, edge, out, t);
  // Decides whether the results are checked. Other inputs still go through SnapBounds, but there
  // only a crash or abort counts. With both coordinates within half of kFarCoord, a width or
  // height cannot exceed kFarCoord.
  const bool sane = [&] {
    for (int32_t v : {in.Left, in.Top, in.Right, in.Bottom})
      if (v < -kFarCoord / 2 || v > kFarCoord / 2) return false;
    // Both axes fixed: the platform's sizes stand (nothing to size).
    if (g.FixedWidth() && g.FixedHeight()) return false;
    return g.MinMax.Left <= g.MinMax.Right && g.MinMax.Top <= g.MinMax.Bottom;
  }();
  if (sane && edge != seMove) {
    TPoint lo = g.MinTrackSize(), hi = g.MaxTrackSize();
    if (out.Width() < lo.X || out.Width() > hi.X) Fail("width outside the limits", edge, g, in, out);
    if (out.Height() < lo.Y || out.Height() > hi.Y) Fail("height outside the limits", edge, g, in, out);
    if (!EdgeMovesLeft(edge) && out.Left != in.Left) Fail("undragged left edge moved", edge, g, in, out);
    // Checked only while the left edge is dragged. With neither side dragged, as when pulling the
    // top, the left edge stays put and the right one may move to bring the width within the
    // limits. The bottom edge follows the same rule below.
    if (!EdgeMovesRight(edge) && (EdgeMovesLeft(edge)) && out.Right != in.Right) Fail("undragged right edge moved", edge, g, in, out);
    if (!EdgeMovesTop(edge) && out.Top != in.Top) Fail("undragged top edge moved", edge, g, in, out);
    if (!EdgeMovesBottom(edge) && EdgeMovesTop(edge) && out.Bottom != in.Bottom) Fail("undragged bottom edge moved", edge, g, in, out);
  }
  // Widened to 64 bits before subtracting, so that the check cannot overflow itself.
  if (sane && edge == seMove && (static_cast<int64_t>(out.Right) - out.Left != static_cast<int64_t>(in.Right) - in.Left ||
                                 static_cast<int64_t>(out.Bottom) - out.Top != static_cast<int64_t>(in.Bottom) - in.Top))
    Fail("a move changed the size", edge, g, in, out);

  // A drag along a pointer path.
  TFormDrag d;
  // From here on no result is compared; the calls just have to get through whatever values they
  // are given. The drag state d carries over from step to step.
  TRect bounds = in;
  BeginDrag(d, static_cast<int32_t>(r.U8()) | ((r.U8() & 1) << 8), TPoint{r.Coord(), r.Coord()}, bounds, true, true,
            true, (r.U8() & 1) != 0, (r.U8() & 1) != 0);
  for (int i = 0, steps = r.U8() & 15; i < steps; ++i)
    DragTo(d, TPoint{r.Coord(), r.Coord()}, (r.U8() & 1) != 0, r.U8() & 7, g, t, bounds);
  int32_t x = r.Coord(), y = r.Coord();
  KeepOnScreenDesktop(x, y, r.Coord(), TRect{r.Coord(), r.Coord(), r.Coord(), r.Coord()});
  KeepOnScreenChild(x, y, r.Coord(), r.Coord(), r.Coord());
  // Comes after the last other use of g, so the snapping and dragging above work on the unscaled
  // frame.
  g.ScaleBy(r.Coord(), r.Coord(), 8192, in);
  (void)FrameZoneAt(r.Coord(), r.Coord(), TPoint{r.Coord(), r.Coord()}, true, true, false, false, r.Coord(), 0);
  return 0;
}
