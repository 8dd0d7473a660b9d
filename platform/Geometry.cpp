/*
 * Does rectangle arithmetic in place and channel arithmetic on packed colours. Rectangle moves go
 * through a wrapping 32-bit add, and the snapping code builds on the offset, inflate and overlap
 * functions. The colour functions take a colour apart byte by byte, compute in wider integers or
 * floats and pack the result again. The contrast, pair and bevel colours first weigh the channels
 * into a brightness, turn that into a signed step and let Shade apply it. Float results become
 * integers through RoundEven, which is defined for every input.
 */
#include "platform/Geometry.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace rz {

namespace {

constexpr uint32_t Byte(uint32_t c, int i) { return (c >> (8 * i)) & 0xFFu; }

// Takes 64 bits so that negative sums and large products are clamped before they are narrowed.
constexpr uint32_t ClampByte(int64_t v) {
  return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

// --- numbers

bool InRange(int64_t V, int64_t Lo, int64_t Hi) { return Lo <= V && V <= Hi; }

int32_t Clamp(int32_t V, int32_t Lo, int32_t Hi) {
  if (V < Lo) V = Lo;
  return V > Hi ? Hi : V;
}

int64_t Clamp64(int64_t V, int64_t Lo, int64_t Hi) {
  if (V < Lo) V = Lo;
  return V > Hi ? Hi : V;
}

// NaN fails both comparisons and comes back as NaN.
float ClampF(float V, float Lo, float Hi) {
  if (V < Lo) V = Lo;
  return V > Hi ? Hi : V;
}

double ClampD(double V, double Lo, double Hi) {
  if (V < Lo) V = Lo;
  return V > Hi ? Hi : V;
}

int64_t MulDiv64(int64_t A, int64_t B, int64_t C) {
  if (C == 0) return 0;
  __int128 q = static_cast<__int128>(A) * B / C;  // C++ division truncates toward zero
  return static_cast<int64_t>(q);                  // out-of-range quotients wrap, never trap
}

float Min3F(float A, float B, float C) {
  float m = A < B ? A : B;
  return C < m ? C : m;
}

float Max3F(float A, float B, float C) {
  float m = A > B ? A : B;
  return C > m ? C : m;
}

void ZeroBytes(void* P, size_t N) {
  if (P && N) std::memset(P, 0, N);
}

// nearbyint rounds ties to even in the default rounding mode. Values outside the integer range
// (and NaN) saturate instead of being undefined behaviour.
int32_t RoundEven(double v) {
  // NaN gives 0, not a limit: it would fail both range tests below and reach the cast.
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(v);
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

int64_t RoundEven64(double v) {
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(v);
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  // The bound is 2^63 because the largest int64_t has no exact double; >= keeps 2^63 itself away
  // from the cast.
  if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(r);
}

// --- rectangles

void RectSet(TRect& R, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  R = TRect{Left, Top, Right, Bottom};
}
void RectClear(TRect& R) { R = TRect{}; }
void PointSet(TPoint& P, int32_t X, int32_t Y) { P = TPoint{X, Y}; }
void PointClear(TPoint& P) { P = TPoint{}; }

// Strict comparisons: rectangles that only share an edge do not overlap, but a zero-size one
// strictly inside another does.
bool RectOverlaps(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

bool RectContains(const TRect& R, const TPoint& P) {
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}

bool RectIsEmpty(const TRect& R) { return R.Left >= R.Right || R.Top >= R.Bottom; }

void RectIntersect(TRect& R, const TRect& Clip) {
  if (Clip.Left > R.Left) R.Left = Clip.Left;
  if (Clip.Top > R.Top) R.Top = Clip.Top;
  if (Clip.Right < R.Right) R.Right = Clip.Right;
  if (Clip.Bottom < R.Bottom) R.Bottom = Clip.Bottom;
  // Disjoint inputs leave the edges crossed: {0,0,10,10} clipped to {20,0,30,10} has Left 20 and
  // Right 10, and is collapsed to {20,0,20,0}.
  if (RectIsEmpty(R)) {
    R.Right = R.Left;
    R.Bottom = R.Top;
  }
}

// Coordinates wrap like the platform's 32-bit arithmetic rather than overflowing (UB in C++).
static int32_t Add32(int32_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void RectOffset(TRect& R, int32_t DX, int32_t DY) {
  R.Left = Add32(R.Left, DX);
  R.Right = Add32(R.Right, DX);
  R.Top = Add32(R.Top, DY);
  R.Bottom = Add32(R.Bottom, DY);
}

void RectInflate(TRect& R, int32_t DX, int32_t DY) {
  // Negated in 64 bits, since the negative of the smallest int32_t does not fit in 32.
  R.Left = Add32(R.Left, -static_cast<int64_t>(DX));
  R.Top = Add32(R.Top, -static_cast<int64_t>(DY));
  R.Right = Add32(R.Right, DX);
  R.Bottom = Add32(R.Bottom, DY);
}

void RectInflate(TRect& R, int32_t D) { RectInflate(R, D, D); }

void RectTranspose(TRect& R) { R = TRect{R.Top, R.Left, R.Bottom, R.Right}; }

// A zero divisor leaves the rectangle as it is rather than trapping.
void RectMulDiv(TRect& R, int32_t M, int32_t D) {
  if (D == 0) return;
  // The 64-bit product of two 32-bit values cannot overflow. Division truncates toward zero, so at
  // 1/2 both 3 and -3 lose their fraction toward 0, giving 1 and -1.
  auto f = [&](int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * M / D); };
  R = TRect{f(R.Left), f(R.Top), f(R.Right), f(R.Bottom)};
}

// Distances are measured from Current, so one snap does not disturb the next, while Target is what
// moves, keeping its size. With both distances 10, Current and Target {103,0,203,50} and Other
// {0,0,100,50}, the left edge is 3 away: Target becomes {100,0,200,50}, DistX 3 and DistY 0. A
// later call with the same distances takes only closer edges.
void RectSnap(TRect& Target, const TRect& Current, const TRect& Other, int32_t& DistX,
              int32_t& DistY) {
  TRect near = Other;
  RectInflate(near, DistX, DistY);
  if (!RectOverlaps(Current, near)) return;

  auto dist = [](int32_t a, int32_t b) {
    int64_t d = static_cast<int64_t>(a) - b;
    return d < 0 ? -d : d;
  };
  // Moves Target along one axis so that its edge `from` lands on `to`, when that is closer than
  // the current snap distance; the distance drops to what was snapped over.
  auto snapX = [&](int32_t cur, int32_t to, bool leftEdge) {
    int64_t d = dist(cur, to);
    if (d >= DistX) return false;
    int32_t edge = leftEdge ? Target.Left : Target.Right;
    // The shift is taken from Target's present edge, which an earlier snap may have moved.
    RectOffset(Target, Add32(to, -static_cast<int64_t>(edge)), 0);
    DistX = static_cast<int32_t>(d);
    return true;
  };
  auto snapY = [&](int32_t cur, int32_t to, bool topEdge) {
    int64_t d = dist(cur, to);
    if (d >= DistY) return false;
    int32_t edge = topEdge ? Target.Top : Target.Bottom;
    RectOffset(Target, 0, Add32(to, -static_cast<int64_t>(edge)));
    DistY = static_cast<int32_t>(d);
    return true;
  };

  bool side = snapX(Current.Left, Other.Right, true);
  // The call stands left of || so that it runs even when the first edge has snapped; the right
  // edge may be closer still.
  side = snapX(Current.Right, Other.Left, false) || side;
  // Tops and bottoms are aligned only once a facing pair of vertical edges has snapped.
  if (side) {
    snapY(Current.Top, Other.Top, true);
    snapY(Current.Bottom, Other.Bottom, false);
  }
  // The same with the axes exchanged: above or below first, then left and right edges.
  bool stacked = snapY(Current.Top, Other.Bottom, true);
  stacked = snapY(Current.Bottom, Other.Top, false) || stacked;
  if (stacked) {
    snapX(Current.Left, Other.Left, true);
    snapX(Current.Right, Other.Right, false);
  }
}

// --- colours

uint32_t Shade(uint32_t C, int32_t D) {
  // Alpha is kept. Shade(0xFF102030, -0x20) gives 0xFF000010, as the two lower channels stop at 0.
  uint32_t r = C & 0xFF000000u;
  for (int i = 0; i < 3; ++i) r |= ClampByte(static_cast<int64_t>(Byte(C, i)) + D) << (8 * i);
  return r;
}

// F is in 256ths: 256 leaves the colour as it is, 128 turns 255 into 127, and larger factors
// brighten up to 255.
uint32_t ScaleColor(uint32_t C, uint32_t F) {
  uint32_t r = C & 0xFF000000u;
  for (int i = 0; i < 3; ++i) r |= ClampByte((static_cast<int64_t>(Byte(C, i)) * F) >> 8) << (8 * i);
  return r;
}

uint32_t ScaleColorAlpha(uint32_t C, uint32_t F) {
  uint32_t r = 0;
  for (int i = 0; i < 4; ++i) r |= ClampByte((static_cast<int64_t>(Byte(C, i)) * F) >> 8) << (8 * i);
  return r;
}

// F = 0 gives B and F = 256 gives A, but alpha comes from B throughout. Flooring makes the halfway
// point of 0 and 255 come out as 127 in either direction.
uint32_t MixColor(uint32_t A, uint32_t B, int32_t F) {
  uint32_t r = B & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    int64_t b = Byte(B, i);
    int64_t d = (static_cast<int64_t>(Byte(A, i)) - b) * F;
    r |= ClampByte(b + (d >> 8)) << (8 * i);  // arithmetic shift: floor division by 256
  }
  return r;
}

uint32_t Luma(uint32_t C) {
  // The weights add up to 65536, so a grey returns its own level. Byte 0 is weighted as red, which
  // fits the 0x00BBGGRR order.
  return (Byte(C, 0) * 19595u + Byte(C, 1) * 38470u + Byte(C, 2) * 7471u) >> 16;
}

// Darkens C1 until its brightness is about the lower of two limits: its own less S1/256, and that
// of C2 less S2/256. The weights add up to 2^14 and the factors are in 256ths, hence the shift by
// 22. For white on white with S1 = 0 and S2 = 64 the step is 63.75, cut to 63, giving 0xFFC0C0C0.
uint32_t ContrastColor(uint32_t C1, uint32_t C2, int32_t S1, int32_t S2) {
  auto y = [](uint32_t c) {
    return static_cast<int64_t>(Byte(c, 0) * 4899u + Byte(c, 1) * 9617u + Byte(c, 2) * 1868u);
  };
  int64_t y1 = y(C1), y2 = y(C2);
  int64_t a = y1 * (256 - static_cast<int64_t>(S1));
  int64_t b = y2 * (256 - static_cast<int64_t>(S2));
  uint32_t v = static_cast<uint32_t>(y1 * 256 - (a < b ? a : b));
  return Shade(C1, -static_cast<int32_t>(v >> 22)) | 0xFF000000u;
}

void ShadePair(uint32_t C, float DarkK, float LightK, uint32_t& Dark, uint32_t& Light) {
  uint32_t w = Byte(C, 0) * 19595u + Byte(C, 1) * 38470u + Byte(C, 2) * 7471u;
  // w is at most 255 × 65536, below 2^24, so the float holds it exactly. x is brightness / 256:
  // white with DarkK = 64 darkens by 63.75, rounded to 64, while black does not change.
  float x = static_cast<float>(w) / 16777216.0f;
  float dk = x * DarkK;
  float lk = x * LightK;
  Dark = Shade(C, -RoundEven(dk));
  Light = Shade(C, RoundEven(lk));
}

TBevelColors MakeBevelColors(uint32_t C, float K) {
  uint32_t w = Byte(C, 0) * 19595u + Byte(C, 1) * 38470u + Byte(C, 2) * 7471u;
  float depth = K * static_cast<float>(w) * (1.0f / 16777216.0f);  // integer product first
  TBevelColors b;
  b.Base = C;
  b.Depth = depth;
  b.Dark = Shade(C, -RoundEven(depth));
  b.Light = Shade(C, RoundEven(depth));
  return b;
}

// Positive k lightens and negative k darkens. On a set from MakeBevelColors, 1 gives Light and -1
// gives Dark; Depth is kept unrounded so that other factors round only once.
uint32_t TBevelColors::BevelShade(float k) const {
  float d = Depth * k;
  return Shade(Base, RoundEven(d));
}

// Hue is a fraction of a full turn, and lightness comes before saturation. Q and P are the highest
// and lowest channel values, with L midway between them. H = 0, L = 0.5, S = 1 gives Q = 1 and P =
// 0, which is pure red.
void HSLToRGB(float H, float L, float S, float& R, float& G, float& B) {
  if (!(S > 0)) {
    R = G = B = L;
    return;
  }
  float Q = L <= 0.5f ? L * (1 + S) : L + S - L * S;
  float P = 2 * L - Q;
  auto hue = [&](float T) {
    // Wraps by one turn only, which is enough for H in 0..1 shifted by a third either way.
    if (T < 0) T += 1;
    else if (T > 1) T -= 1;
    if (T < 1.0f / 6) return P + (Q - P) * 6 * T;
    if (T < 0.5f) return Q;
    if (T < 2.0f / 3) return P + (Q - P) * (2.0f / 3 - T) * 6;
    return P;
  };
  R = hue(H + 1.0f / 3);
  G = hue(H);
  B = hue(H - 1.0f / 3);
}

uint32_t HSLToColor(float H, float L, float S) {
  float r, g, b;
  HSLToRGB(H, L, S, r, g, b);
  // Out-of-range inputs could give channels outside 0..1; keep every byte in its place.
  auto byte = [](float v) { return ClampByte(RoundEven(v * 255.0f)); };
  // Byte 3 stays 0, so the result has no alpha.
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

void RGBToHSL(float R, float G, float B, float& H, float& L, float& S) {
  float mn = Min3F(R, G, B), mx = Max3F(R, G, B);
  L = (mx + mn) * 0.5f;
  // Greys leave here, so d is not zero in the divisions below.
  if (mx == mn) {
    H = 0;
    S = 0;
    return;
  }
  float d = mx - mn;
  S = L < 0.5f ? d / (mx + mn) : d / (2 - mx - mn);
  // Each term is a sixth of the channel's distance from the maximum, relative to d, plus a half
  // that cancels in the subtractions. Yellow (1, 1, 0) has dG = 1/2 and dB = 2/3, so H = 1/6.
  float dR = ((mx - R) / 6 + d / 2) / d;
  float dG = ((mx - G) / 6 + d / 2) / d;
  float dB = ((mx - B) / 6 + d / 2) / d;
  if (R == mx) H = dB - dG;
  else if (G != mx) H = 2.0f / 3 + dG - dR;
  else H = 1.0f / 3 + dR - dB;
  if (H < 0) H += 1;
  else if (H > 1) H -= 1;
}

void ColorToHSL(uint32_t C, float& H, float& L, float& S) {
  const float k = 0.003921568859368563f;
  RGBToHSL(static_cast<float>(Byte(C, 0)) * k, static_cast<float>(Byte(C, 1)) * k,
           static_cast<float>(Byte(C, 2)) * k, H, L, S);
}

// A lane can exceed a byte: 255 with F = 512 gives 510. The mask keeps larger products out of the
// next lane.
uint64_t ScaleColorLanes(uint32_t C, uint32_t F) {
  uint64_t r = 0;
  for (int i = 0; i < 4; ++i)
    r |= (((static_cast<uint64_t>(Byte(C, i)) * F) >> 8) & 0xFFFFu) << (16 * i);
  return r;
}

// Products fit their lane for F up to 257 (255 × 257 = 65535); beyond that they wrap within it.
uint64_t MulColorLanes(uint32_t C, uint32_t F) {
  uint64_t r = 0;
  for (int i = 0; i < 4; ++i) r |= ((static_cast<uint64_t>(Byte(C, i)) * F) & 0xFFFFu) << (16 * i);
  return r;
}

// --- strings

int IndexOfString(const std::u16string& S, const std::u16string* Values, int High) {
  // High is the last index, not a count, so -1 means an empty array. Among duplicates the first
  // match wins.
  if (!Values) return -1;
  for (int i = 0; i <= High; ++i)
    if (Values[i] == S) return i;
  return -1;
}

int IndexOfString(const std::u16string& S, const std::vector<std::u16string>& Values) {
  for (size_t i = 0; i < Values.size(); ++i)
    if (Values[i] == S) return static_cast<int>(i);
  return -1;
}

// An empty path stays empty, as a lone backslash would mean the root directory.
void AddTrailingBackslash(std::u16string& S) {
  if (!S.empty() && S.back() != u'\\') S.push_back(u'\\');
}

void AddTrailingBackslash(std::string& S) {
  if (!S.empty() && S.back() != '\\') S.push_back('\\');
}

}  // namespace rz
