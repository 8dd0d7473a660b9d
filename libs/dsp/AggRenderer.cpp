// The renderer object behind AggCreateInstance: state (path, two paints, stroke, join, clip,
// translation) over the portable rasteriser. Every slot catches everything; a failure leaves
// the picture unchanged.
#include "libs/dsp/AggRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "libs/raster/Raster.h"

namespace rz::agg {

namespace {

using namespace rz::raster;

// Solid colour and gradient data are kept side by side, and Kind says which one is drawn. Gradient
// points are stored without the translation; MakePaint adds it when drawing.
struct TPaintState {
  TPaintKind Kind = TPaintKind::Solid;
  uint32_t Color = 0xFF000000u;  // red lowest
  TGradientEntry Table[256] = {};
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  double CX = 0, CY = 0, RX = 1, RY = 1;
};

// Everything one renderer instance remembers between calls. Paints is indexed directly by
// kPaintLine and kPaintFill.
struct TState {
  TImage Img;
  TBox Clip;
  double TX = 0, TY = 0;
  double Tolerance = 0.02;
  TPath Path;
  TPaintState Paints[2];  // line, fill
  TGradientEntry Spare[256] = {};
  double StrokeWidth = 1, StrokeExtent = 1 + kPlainExtent;
  int32_t Join = kJoinRound;
  int32_t Blend = kBlendNormal;
  TRasterizer Rast;
  std::vector<TPolyline> Figures;  // the current path flattened, while FiguresValid
  bool FiguresValid = false;
  std::vector<TPolyline> Scratch;
  TPaint Paint;
};

// Standard layout: the instance pointer is the object's address.
struct TObject {
  // Must stay the first member: St and Release cast the TAggInstance pointer straight back to
  // TObject.
  TAggInstance Base;
  TState* S;
};

TState& St(TAggInstance* I) { return *reinterpret_cast<TObject*>(I)->S; }

// Red-lowest colour to the buffer's 0xAARRGGBB.
uint32_t ToPixel(uint32_t C) { return (C & 0xFF00FF00u) | ((C & 0xFFu) << 16) | ((C >> 16) & 0xFFu); }

// The value carries 7 fractional bits and is rounded to the nearest whole: 100 gives 164 >> 7 = 1,
// and 32640 gives 255. The clamp catches negative values and the top of the range, where 32767
// would round to 256.
uint32_t Channel(int16_t V) {
  int32_t v = (int32_t(V) + 64) >> 7;
  return uint32_t(std::clamp(v, 0, 255));
}

bool Finite(double V) { return std::isfinite(V); }

// Builds S.Paint afresh from the stored paint. Gradient points get the same translation as the
// path in Draw, so colours move together with the shape. Table entries are premultiplied here,
// while a solid colour is passed on only reordered.
void MakePaint(TState& S, const TPaintState& P) {
  TPaint& out = S.Paint;
  out.Kind = P.Kind;
  if (P.Kind == TPaintKind::Solid) {
    out.Color = ToPixel(P.Color);
    return;
  }
  for (int i = 0; i < 256; ++i) {
    const TGradientEntry& e = P.Table[i];
    out.Table[i] = Premultiply(Channel(e.A) << 24 | Channel(e.R) << 16 | Channel(e.G) << 8 | Channel(e.B));
  }
  out.X1 = P.X1 + S.TX, out.Y1 = P.Y1 + S.TY, out.X2 = P.X2 + S.TX, out.Y2 = P.Y2 + S.TY;
  out.CX = P.CX + S.TX, out.CY = P.CY + S.TY, out.RX = P.RX, out.RY = P.RY;
}

// A join also decides the line ends: miter and bevel get butt caps. An unknown join value falls to
// round joins with round caps.
TStrokeStyle Style(const TState& S) {
  TStrokeStyle st;
  st.Width = S.StrokeWidth;
  st.Extent = S.StrokeExtent;
  switch (S.Join) {
    case kJoinMiter:
      st.Join = TJoin::Miter;
      st.Cap = TCap::Butt;
      break;
    case kJoinBevel:
      st.Join = TJoin::Bevel;
      st.Cap = TCap::Butt;
      break;
    default:
      st.Join = TJoin::Round;
      st.Cap = TCap::Round;
      break;
  }
  return st;
}

// The frames render one path several times (shadow, outline, fill): it is flattened once
// until the path, the translation or the density changes.
void Draw(TState& S, const TPath& Path, bool Fill, bool Stroke) {
  if (!S.Img.Valid() || Path.Empty()) return;
  const bool current = &Path == &S.Path;
  // A path other than the current one, such as FillRectangle's, is flattened into Scratch so that
  // it does not overwrite Figures.
  std::vector<TPolyline>& figs = current ? S.Figures : S.Scratch;
  if (!current || !S.FiguresValid) {
    Flatten(Path, TTransform{1, 1, S.TX, S.TY}, S.Tolerance, figs);
    // Set only after Flatten has returned, so an exception there cannot mark half-built figures as
    // valid.
    S.FiguresValid = current;
  }
  // The fill comes first so that the stroke lies on top of it. Both use the one S.Paint, which is
  // why it is rebuilt before each.
  if (Fill) {
    MakePaint(S, S.Paints[kPaintFill]);
    S.Rast.Fill(S.Img, S.Clip, figs, S.Paint);
  }
  if (Stroke) {
    MakePaint(S, S.Paints[kPaintLine]);
    S.Rast.Stroke(S.Img, S.Clip, figs, Style(S), S.Paint, S.Tolerance);
  }
}

// Stops any C++ exception, such as a failed allocation, from leaving through the function table.
// The caller gets no sign of the failure.
template <class F>
void Guard(F&& Body) {
  try {
    Body();
  } catch (...) {
  }
}

// The instance pointer is dead after this call, and so are the tables handed out by
// GradientColors.
void Release(TAggInstance* I) {
  Guard([&] {
    auto* o = reinterpret_cast<TObject*>(I);
    delete o->S;
    delete o;
  });
}

// Stride is in bytes and may be negative; for a width of 100 it must be at least 400 or at most
// -400. Unusable arguments replace the earlier image with an empty one. The clip is reset as well,
// so a clip box has to be set after attaching.
void Attach(TAggInstance* I, void* Buffer, int32_t W, int32_t H, int64_t Stride) {
  Guard([&] {
    TState& s = St(I);
    bool ok = Buffer && W > 0 && H > 0 && (Stride >= int64_t(W) * 4 || Stride <= -int64_t(W) * 4);
    s.Img = ok ? TImage{static_cast<uint8_t*>(Buffer), W, H, ptrdiff_t(Stride)} : TImage{};
    s.Clip = ok ? TBox{0, 0, W, H} : TBox{};
  });
}

void SetBlendMode(TAggInstance* I, int32_t Mode) {
  // Source-over with straight colours premultiplied here is already right for translucent
  // fills, so both modes composite the same way; the mode is only kept.
  Guard([&] { St(I).Blend = Mode; });
}

// Switches the fill back from a gradient to a solid colour. The gradient's table and points stay
// stored, so a later gradient call can use the same table again.
void SetFillColor(TAggInstance* I, uint32_t C) {
  Guard([&] {
    TPaintState& p = St(I).Paints[kPaintFill];
    p.Kind = TPaintKind::Solid;
    p.Color = C;
  });
}

void SetLineColor(TAggInstance* I, uint32_t C) {
  Guard([&] {
    TPaintState& p = St(I).Paints[kPaintLine];
    p.Kind = TPaintKind::Solid;
    p.Color = C;
  });
}

// Fills the slots that TTable does not assign, so that calling one of them returns 0 instead of
// jumping through an unset pointer.
int64_t Nothing(TAggInstance*) { return 0; }

// Slot 31: the renderer draws at once, there is nothing to prepare.
void BeginGradients(TAggInstance*) {}

// The two values change together: if either is infinite or NaN, both keep their old setting.
// Negative values are let through within the limits.
void SetStroke(TAggInstance* I, double Width, double Extent) {
  Guard([&] {
    if (!Finite(Width) || !Finite(Extent)) return;
    TState& s = St(I);
    s.StrokeWidth = std::clamp(Width, -4096.0, 4096.0);
    s.StrokeExtent = std::clamp(Extent, -4096.0, 8192.0);
  });
}

// Derives the extent by the same rule as TState's initial values. A width that is not finite makes
// the extent not finite too, so SetStroke ignores the call.
void SetLineWidth(TAggInstance* I, double W) { SetStroke(I, W, W + kPlainExtent); }

void SetJoinMode(TAggInstance* I, int32_t Mode) { Guard([&] { St(I).Join = Mode; }); }

void ResetTransform(TAggInstance* I) {
  Guard([&] {
    TState& s = St(I);
    s.TX = s.TY = 0;
    s.FiguresValid = false;
  });
}

// Offsets add up: moving by 5 twice gives 10. The path keeps its own coordinates and is shifted
// only when flattened, so this also moves a path that was built earlier.
void Translate(TAggInstance* I, double DX, double DY) {
  Guard([&] {
    if (!Finite(DX) || !Finite(DY)) return;
    TState& s = St(I);
    s.TX = std::clamp(s.TX + DX, -1e7, 1e7);
    s.TY = std::clamp(s.TY + DY, -1e7, 1e7);
    s.FiguresValid = false;
  });
}

// Uses the fill paint and the current translation, and leaves the current path as it was.
void FillRectangle(TAggInstance* I, double X1, double Y1, double X2, double Y2) {
  Guard([&] {
    TPath p;
    p.AddRect(X1, Y1, X2, Y2);
    Draw(St(I), p, true, false);
  });
}

// The path slots reach the path through here. The cached figures are marked stale before the
// change, so even an edit that throws halfway cannot leave old figures in use. New code that
// alters the path must do the same.
TPath& Edit(TAggInstance* I) {
  TState& s = St(I);
  s.FiguresValid = false;
  return s.Path;
}

void NewPath(TAggInstance* I) { Guard([&] { Edit(I).Clear(); }); }
void MoveTo(TAggInstance* I, double X, double Y) { Guard([&] { Edit(I).MoveTo(X, Y); }); }
void LineTo(TAggInstance* I, double X, double Y) { Guard([&] { Edit(I).LineTo(X, Y); }); }
void QuadTo(TAggInstance* I, double CX, double CY, double X, double Y) {
  Guard([&] { Edit(I).QuadTo(CX, CY, X, Y); });
}
void CurveTo(TAggInstance* I, double X1, double Y1, double X2, double Y2, double X, double Y) {
  Guard([&] { Edit(I).CubicTo(X1, Y1, X2, Y2, X, Y); });
}
void ClosePath(TAggInstance* I) { Guard([&] { Edit(I).Close(); }); }

// The path is kept afterwards, so it can be rendered again with other paints. An unknown mode
// draws nothing.
void Render(TAggInstance* I, int32_t Mode) {
  Guard([&] {
    TState& s = St(I);
    if (Mode == kRenderFill) Draw(s, s.Path, true, false);
    else if (Mode == kRenderStroke) Draw(s, s.Path, false, true);
    else if (Mode == kRenderFillStroke) Draw(s, s.Path, true, true);
  });
}

// Returns a pointer into the instance for the caller to write 256 entries through. They are read
// at each draw, so later writes show in the next one. Writing them does not select a gradient;
// LinearGradient or RadialGradient must do that.
TGradientEntry* GradientColors(TAggInstance* I, int32_t Which) {
  TState& s = St(I);
  if (Which == kPaintLine || Which == kPaintFill) return s.Paints[Which].Table;
  return s.Spare;  // writes to an unknown table land somewhere harmless
}

// An unknown paint or a coordinate that is not finite leaves the earlier paint in force.
void LinearGradient(TAggInstance* I, double X1, double Y1, double X2, double Y2, int32_t Which) {
  Guard([&] {
    if (Which != kPaintLine && Which != kPaintFill) return;
    if (!Finite(X1) || !Finite(Y1) || !Finite(X2) || !Finite(Y2)) return;
    TPaintState& p = St(I).Paints[Which];
    p.Kind = TPaintKind::Linear;
    p.X1 = X1, p.Y1 = Y1, p.X2 = X2, p.Y2 = Y2;
  });
}

// Aspect stretches only the horizontal radius: radius 10 with aspect 2 gives RX 20 and RY 10. The
// unnamed argument is ignored.
void RadialGradient(TAggInstance* I, double CX, double CY, double Radius, double, double Aspect, int32_t Which) {
  Guard([&] {
    if (Which != kPaintLine && Which != kPaintFill) return;
    if (!Finite(CX) || !Finite(CY) || !Finite(Radius) || !Finite(Aspect)) return;
    TPaintState& p = St(I).Paints[Which];
    p.Kind = TPaintKind::Radial;
    p.CX = CX, p.CY = CY;
    p.RY = std::fabs(Radius);
    p.RX = std::fabs(Radius * Aspect);
  });
}

void SetClipBox(TAggInstance* I, double X1, double Y1, double X2, double Y2) {
  Guard([&] {
    if (!Finite(X1) || !Finite(Y1) || !Finite(X2) || !Finite(Y2)) return;
    // Limiting the value before the cast matters, because converting a double outside the int32_t
    // range is undefined. Halves round away from zero, so 10.5 becomes 11.
    auto c = [](double v) { return int32_t(std::clamp(std::round(v), -1e9, 1e9)); };
    // Replaces the previous clip rather than intersecting with it, and does not apply the
    // translation.
    St(I).Clip = TBox{c(X1), c(Y1), c(X2), c(Y2)};
  });
}

int32_t HitTest(TAggInstance* I, double X, double Y, int32_t) {
  try {
    TState& s = St(I);
    if (!Finite(X) || !Finite(Y) || s.Path.Empty()) return 0;
    // The current translation is not passed here, unlike in Draw. The result therefore goes to
    // Scratch, and the figures cached for drawing stay valid.
    Flatten(s.Path, TTransform{}, s.Tolerance, s.Scratch);
    return WindingAt(s.Scratch, X, Y) != 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// A higher density needs finer curves: a factor of 2 gives a tolerance of 0.01. The clamp keeps it
// between 0.005 and 0.08. Curves already flattened are too coarse or too fine after this, so the
// cache is dropped.
void SetDensityFactor(TAggInstance* I, double F) {
  Guard([&] {
    if (!Finite(F) || F <= 0) return;
    TState& s = St(I);
    s.Tolerance = 0.02 / std::clamp(F, 0.25, 4.0);
    s.FiguresValid = false;
  });
}

struct TTable {
  void* Slots[kSlotCount];
  TTable() {
    // The default goes in first and the real functions then overwrite it, so this loop has to stay
    // ahead of the assignments. The casts discard the signatures, so the compiler cannot notice a
    // function that does not match its slot.
    for (void*& s : Slots) s = reinterpret_cast<void*>(&Nothing);
    Slots[slRelease] = reinterpret_cast<void*>(&Release);
    Slots[slAttach] = reinterpret_cast<void*>(&Attach);
    Slots[slSetBlendMode] = reinterpret_cast<void*>(&SetBlendMode);
    Slots[slSetFillColor] = reinterpret_cast<void*>(&SetFillColor);
    Slots[slSetLineColor] = reinterpret_cast<void*>(&SetLineColor);
    Slots[slBeginGradients] = reinterpret_cast<void*>(&BeginGradients);
    Slots[slSetLineWidth] = reinterpret_cast<void*>(&SetLineWidth);
    Slots[slSetJoinMode] = reinterpret_cast<void*>(&SetJoinMode);
    Slots[slResetTransform] = reinterpret_cast<void*>(&ResetTransform);
    Slots[slTranslate] = reinterpret_cast<void*>(&Translate);
    Slots[slFillRectangle] = reinterpret_cast<void*>(&FillRectangle);
    Slots[slNewPath] = reinterpret_cast<void*>(&NewPath);
    Slots[slMoveTo] = reinterpret_cast<void*>(&MoveTo);
    Slots[slLineTo] = reinterpret_cast<void*>(&LineTo);
    Slots[slQuadTo] = reinterpret_cast<void*>(&QuadTo);
    Slots[slCurveTo] = reinterpret_cast<void*>(&CurveTo);
    Slots[slClosePath] = reinterpret_cast<void*>(&ClosePath);
    Slots[slRender] = reinterpret_cast<void*>(&Render);
    Slots[slGradientColors] = reinterpret_cast<void*>(&GradientColors);
    Slots[slLinearGradient] = reinterpret_cast<void*>(&LinearGradient);
    Slots[slRadialGradient] = reinterpret_cast<void*>(&RadialGradient);
    Slots[slSetClipBox] = reinterpret_cast<void*>(&SetClipBox);
    Slots[slHitTest] = reinterpret_cast<void*>(&HitTest);
    Slots[slSetDensityFactor] = reinterpret_cast<void*>(&SetDensityFactor);
    Slots[slSetStroke] = reinterpret_cast<void*>(&SetStroke);
  }
};

// One table is built on first use and shared by the instances, which hold a pointer to its slots.
const TTable& Table() {
  static const TTable t;
  return t;
}

}  // namespace

TAggInstance* CreateRenderer() {
  try {
    auto* o = new TObject{{Table().Slots}, nullptr};
    // The nothrow form reports a failed allocation as null, so that o can be freed before
    // returning.
    o->S = new (std::nothrow) TState;
    if (!o->S) {
      delete o;
      return nullptr;
    }
    return &o->Base;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace rz::agg
