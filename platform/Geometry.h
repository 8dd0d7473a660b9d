// Geometry and colour helpers shared by the controls and the graphics code: clamps, rectangle
// arithmetic, snapping, byte-wise colour arithmetic on packed 32-bit colours, HSL conversions.
// Plain arithmetic without state; builds without Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rz {

// 0x00BBGGRR; negative values name system colours.
using TColor = int32_t;
// 0xAARRGGBB (bytes B, G, R, A in memory).
using TAlphaColor = uint32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;

// Marks an absent optional value.
constexpr int32_t kAbsent = 2147483647;
constexpr double kAbsentF = 2147483647.0;
constexpr double kUnsetCaretPos = -1048576.0;

struct TPoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom are exclusive.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return TRect{l, t, r, b}; }
constexpr TRect Bounds(int32_t l, int32_t t, int32_t w, int32_t h) { return TRect{l, t, l + w, t + h}; }
constexpr TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }

// --- numbers
bool InRange(int64_t V, int64_t Lo, int64_t Hi);
// When Lo > Hi the result is Hi.
int32_t Clamp(int32_t V, int32_t Lo, int32_t Hi);
int64_t Clamp64(int64_t V, int64_t Lo, int64_t Hi);
float ClampF(float V, float Lo, float Hi);
double ClampD(double V, double Lo, double Hi);
// A*B/C with a 128-bit product, truncated toward zero. C = 0 gives 0.
int64_t MulDiv64(int64_t A, int64_t B, int64_t C);
float Min3F(float A, float B, float C);
float Max3F(float A, float B, float C);
void ZeroBytes(void* P, size_t N);
// Round half to even, as the platform's round.
int32_t RoundEven(double v);
int64_t RoundEven64(double v);

// --- rectangles
void RectSet(TRect& R, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
void RectClear(TRect& R);
void PointSet(TPoint& P, int32_t X, int32_t Y);
void PointClear(TPoint& P);
bool RectOverlaps(const TRect& A, const TRect& B);
bool RectContains(const TRect& R, const TPoint& P);
bool RectIsEmpty(const TRect& R);
// An empty result sits at the new top-left corner (Right = Left, Bottom = Top).
void RectIntersect(TRect& R, const TRect& Clip);
void RectOffset(TRect& R, int32_t DX, int32_t DY);
void RectInflate(TRect& R, int32_t DX, int32_t DY);
void RectInflate(TRect& R, int32_t D);
void RectTranspose(TRect& R);
void RectMulDiv(TRect& R, int32_t M, int32_t D);
// Snaps a dragged rectangle (Current, moved copy Target) to a neighbour Other; each snap lowers
// DistX or DistY to the distance it snapped over.
void RectSnap(TRect& Target, const TRect& Current, const TRect& Other, int32_t& DistX, int32_t& DistY);

// --- colours (channel i is byte i; byte 3 is alpha)
uint32_t Shade(uint32_t C, int32_t D);
uint32_t ScaleColor(uint32_t C, uint32_t F);
uint32_t ScaleColorAlpha(uint32_t C, uint32_t F);
uint32_t MixColor(uint32_t A, uint32_t B, int32_t F);
uint32_t Luma(uint32_t C);
uint32_t ContrastColor(uint32_t C1, uint32_t C2, int32_t S1, int32_t S2);
void ShadePair(uint32_t C, float DarkK, float LightK, uint32_t& Dark, uint32_t& Light);
// Bevel colour set of the borders and legacy frames: Depth is K × luma / 256 of Base.
struct TBevelColors {
  uint32_t Base = 0, Dark = 0, Light = 0;
  float Depth = 0;
  // Shade(Base, round(Depth × k)).
  uint32_t BevelShade(float k) const;
};
TBevelColors MakeBevelColors(uint32_t C, float K);
void HSLToRGB(float H, float L, float S, float& R, float& G, float& B);
uint32_t HSLToColor(float H, float L, float S);
void RGBToHSL(float R, float G, float B, float& H, float& L, float& S);
void ColorToHSL(uint32_t C, float& H, float& L, float& S);
// The dithered gradient's products: bytes × F shr 8 without clamping, and bytes × F, as four
// unpacked 16-bit lanes (lane i is byte i).
uint64_t ScaleColorLanes(uint32_t C, uint32_t F);
uint64_t MulColorLanes(uint32_t C, uint32_t F);

// TColor (0x00BBGGRR) to a surface pixel (0xAARRGGBB), alpha 255.
constexpr uint32_t ColorToPixel(TColor c) {
  uint32_t u = static_cast<uint32_t>(c);
  return 0xFF000000u | ((u & 0xFFu) << 16) | (u & 0xFF00u) | ((u >> 16) & 0xFFu);
}
// Exchanges bytes 0 and 2, keeps bytes 1 and 3.
constexpr uint32_t SwapRB(uint32_t u) {
  return (u & 0xFF00FF00u) | ((u & 0xFFu) << 16) | ((u >> 16) & 0xFFu);
}

// --- strings
int IndexOfString(const std::u16string& S, const std::u16string* Values, int High);
int IndexOfString(const std::u16string& S, const std::vector<std::u16string>& Values);
void AddTrailingBackslash(std::u16string& S);
void AddTrailingBackslash(std::string& S);

}  // namespace rz
