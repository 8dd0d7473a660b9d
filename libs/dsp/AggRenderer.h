// The vector renderer's binary interface: the object that AggCreateInstance (exported by
// dsp_ippv2_x64.dll) returns carries, as its first field, a table of operation slots. Callers
// reach every operation through its slot number, so the library can be replaced without
// rebuilding them. Slots that are not listed here hold a harmless function that returns 0.
//
// One renderer per surface, user-interface thread only. The surface owns it and releases it
// with slot 0. Coordinates are doubles in the surface's coordinate system (the translation of
// slot 58 is added); colours are 32-bit values with red in the lowest byte and alpha on top
// (a TColor with an alpha byte), not premultiplied. No slot throws.
#pragma once

#include <cstdint>
#include <type_traits>

namespace rz::agg {

struct TAggInstance {
  void* const* Slots;
};

using TAggCreateInstanceFn = TAggInstance* (*)();

// One entry of a paint's gradient table: channel values × 128.
struct TGradientEntry {
  int16_t R, G, B, A;
};

constexpr int kSlotCount = 130;

enum TSlot : int {
  slRelease = 0,
  slAttach = 1,             // (void* Buffer, int32 Width, int32 Height, int64 Stride)
  slSetBlendMode = 15,      // (int32 Mode): kBlendNormal, kBlendTranslucent
  slSetFillColor = 26,      // (uint32 Colour)
  slSetLineColor = 29,      // (uint32 Colour)
  slBeginGradients = 31,    // () nothing to prepare: renders immediately
  slSetLineWidth = 42,      // (double Width) = SetStroke(Width, Width + 1/sqrt(2))
  slSetJoinMode = 46,       // (int32 Mode): kJoinMiter, kJoinBevel, kJoinRound
  slResetTransform = 52,    // ()
  slTranslate = 58,         // (double DX, double DY), adds to the translation
  slFillRectangle = 63,     // (double X1, Y1, X2, Y2) with the fill paint; the path stays
  slNewPath = 82,           // ()
  slMoveTo = 83,            // (double X, Y)
  slLineTo = 85,            // (double X, Y)
  slQuadTo = 93,            // (double CX, CY, X, Y)
  slCurveTo = 97,           // (double X1, Y1, X2, Y2, X, Y)
  slClosePath = 102,        // ()
  slRender = 103,           // (int32 Mode): kRenderFill, kRenderStroke, kRenderFillStroke
  slGradientColors = 120,   // (int32 Which) -> TGradientEntry[256]
  slLinearGradient = 121,   // (double X1, Y1, X2, Y2, int32 Which)
  slRadialGradient = 123,   // (double CX, CY, Radius, Unused, Aspect, int32 Which)
  slSetClipBox = 124,       // (double X1, Y1, X2, Y2) in buffer pixels, not translated
  slHitTest = 126,          // (double X, Y, int32 Flags) -> int32, non-zero inside the path
  slSetDensityFactor = 127, // (double Factor) finer curves above 1
  slSetStroke = 129,        // (double Width, double Extent)
};

constexpr int32_t kBlendNormal = 28;
constexpr int32_t kBlendTranslucent = 129;
constexpr int32_t kJoinMiter = 0, kJoinBevel = 1, kJoinRound = 2;
constexpr int32_t kRenderFill = 0, kRenderStroke = 1, kRenderFillStroke = 5;
constexpr int32_t kPaintLine = 0, kPaintFill = 1;
constexpr double kPlainExtent = 0.70710678118;

// Typed calls through the slot table of an instance (null does nothing and answers 0).
class TAggRef {
 public:
  explicit TAggRef(TAggInstance* I = nullptr) : FI(I) {}
  TAggInstance* Instance() const { return FI; }
  explicit operator bool() const { return FI != nullptr; }

  void Release() { Call<void>(slRelease); }
  void Attach(void* Buffer, int32_t W, int32_t H, int64_t Stride) { Call<void>(slAttach, Buffer, W, H, Stride); }
  void SetBlendMode(int32_t M) { Call<void>(slSetBlendMode, M); }
  void SetFillColor(uint32_t C) { Call<void>(slSetFillColor, C); }
  void SetLineColor(uint32_t C) { Call<void>(slSetLineColor, C); }
  void BeginGradients() { Call<void>(slBeginGradients); }
  void SetLineWidth(double W) { Call<void>(slSetLineWidth, W); }
  void SetJoinMode(int32_t M) { Call<void>(slSetJoinMode, M); }
  void ResetTransform() { Call<void>(slResetTransform); }
  void Translate(double DX, double DY) { Call<void>(slTranslate, DX, DY); }
  void FillRectangle(double X1, double Y1, double X2, double Y2) { Call<void>(slFillRectangle, X1, Y1, X2, Y2); }
  void NewPath() { Call<void>(slNewPath); }
  void MoveTo(double X, double Y) { Call<void>(slMoveTo, X, Y); }
  void LineTo(double X, double Y) { Call<void>(slLineTo, X, Y); }
  void QuadTo(double CX, double CY, double X, double Y) { Call<void>(slQuadTo, CX, CY, X, Y); }
  void CurveTo(double X1, double Y1, double X2, double Y2, double X, double Y) {
    Call<void>(slCurveTo, X1, Y1, X2, Y2, X, Y);
  }
  void ClosePath() { Call<void>(slClosePath); }
  void Render(int32_t Mode) { Call<void>(slRender, Mode); }
  TGradientEntry* GradientColors(int32_t Which) { return Call<TGradientEntry*>(slGradientColors, Which); }
  void LinearGradient(double X1, double Y1, double X2, double Y2, int32_t Which) {
    Call<void>(slLinearGradient, X1, Y1, X2, Y2, Which);
  }
  void RadialGradient(double CX, double CY, double Radius, double Unused, double Aspect, int32_t Which) {
    Call<void>(slRadialGradient, CX, CY, Radius, Unused, Aspect, Which);
  }
  void SetClipBox(double X1, double Y1, double X2, double Y2) { Call<void>(slSetClipBox, X1, Y1, X2, Y2); }
  int32_t HitTest(double X, double Y, int32_t Flags) { return Call<int32_t>(slHitTest, X, Y, Flags); }
  void SetDensityFactor(double F) { Call<void>(slSetDensityFactor, F); }
  void SetStroke(double Width, double Extent) { Call<void>(slSetStroke, Width, Extent); }

 private:
  template <class R, class... A>
  R Call(int Slot, A... Args) {
    if (!FI) return R();
    auto fn = reinterpret_cast<R (*)(TAggInstance*, A...)>(FI->Slots[Slot]);
    return fn(FI, Args...);
  }
  TAggInstance* FI;
};

// The renderer object linked statically (tests, native builds); the DLL exports the same as
// AggCreateInstance. Null only when memory runs out.
TAggInstance* CreateRenderer();

}  // namespace rz::agg
