// Copies, compositing, fills and effects of the surface. The row kernels work on 8-bit
// channels with 16-bit intermediates (SSE2 where the target has it); each is exact to the
// formula its operation states, which the tests check against plain reference versions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/DIBInternal.h"
#include "graphics/DIBmp.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
// Follows from the compile target, so the SSE2 paths need no test at run time; the AVX2 kernels
// carry their own target attribute and are entered only after HaveAvx2() says yes.
#define RZ_SSE2 1
#endif

namespace rz {

using dib::RoundI;

namespace {

inline uint8_t Sat(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// round(x / 255) for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) {
  // Adding 128 rounds to nearest, and x >> 8 corrects for dividing by 256 instead of 255: 127
  // gives 255 >> 8 = 0, 128 gives 257 >> 8 = 1, and 65025 gives 65407 >> 8 = 255.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Clips a copy against the destination's clip: the source rectangle moves with the position.
bool ClipCopy(const TDIB& Dest, int32_t& X, int32_t& Y, TRect& S) {
  // The left and top edges go first, because the right and bottom tests use the moved position.
  // With a clip of 0..5, X = -3 and a source of 0..10, S.Left becomes 3 and X 0, then S.Right
  // becomes 5 + 3 - 0 = 8, which leaves five columns. Only the destination bounds the copy, so the
  // source rectangle has to lie inside its own picture. False means nothing is left to draw.
  const TRect& c = Dest.ClipRect();
  if (X < c.Left) S.Left += c.Left - X, X = c.Left;
  if (Y < c.Top) S.Top += c.Top - Y, Y = c.Top;
  if (X + (S.Right - S.Left) > c.Right) S.Right = c.Right + S.Left - X;
  if (Y + (S.Bottom - S.Top) > c.Bottom) S.Bottom = c.Bottom + S.Top - Y;
  return S.Right > S.Left && S.Bottom > S.Top;
}

// ----- 32-bit row kernels

bool HaveAvx2();
#if defined(RZ_SSE2) && (defined(__GNUC__) || defined(__clang__))
// Returns how many pixels it wrote, at most seven short of n, and leaves the rest to the caller.
// The single-pixel loop comes first because _mm256_store_si256 needs an address that is a multiple
// of 32.
__attribute__((target("avx2"))) int64_t FillRow32Avx2(uint32_t* d, int64_t n, uint32_t c) {
  int64_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(d + i) & 31)) d[i++] = c;
  __m256i v = _mm256_set1_epi32(int32_t(c));
  for (; i + 32 <= n; i += 32) {
    __m256i* p = reinterpret_cast<__m256i*>(d + i);
    _mm256_store_si256(p, v), _mm256_store_si256(p + 1, v), _mm256_store_si256(p + 2, v), _mm256_store_si256(p + 3, v);
  }
  for (; i + 8 <= n; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), v);
  return i;
}
// Weight a runs from 0 to 256. The colour's share is the same for the whole row and is computed
// once; c * a + d * (256 - a) is at most 255 * 256 = 65280, so it fits an unsigned 16-bit lane.
// Unpack and pack both work within 128-bit halves, so the pixels come back in their order. The
// return value is the count done, a multiple of eight.
__attribute__((target("avx2"))) int32_t BlendFillRow32Avx2(uint32_t* d, int32_t n, uint32_t c, int32_t a) {
  __m256i zero = _mm256_setzero_si256();
  __m256i pre = _mm256_mullo_epi16(_mm256_unpacklo_epi8(_mm256_set1_epi32(int32_t(c)), zero), _mm256_set1_epi16(int16_t(a)));
  __m256i mul = _mm256_set1_epi16(int16_t(256 - a));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<__m256i*>(d + i));
    __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), mul), pre), 8);
    __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), mul), pre), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}
#define RZ_AVX2_FILLS 1
#endif

// Opaque fills: a colour of four equal bytes is a memset; long runs are the string store that
// memset itself takes for long blocks (on processors with fast string stores it writes whole
// lines without reading them first, which vector stores do not), so the fill keeps memset's pace
// on every machine; the rest aligned vector stores.
constexpr int64_t kStringStoreMin = 1024;  // pixels
void FillRow32(uint32_t* d, int64_t n, uint32_t c) {
  // True for colours such as 0 and 0xFFFFFFFF, whose four bytes are the same; memset can write no
  // others.
  if ((c & 0xFF) * 0x01010101u == c) {
    std::memset(d, int(c & 0xFF), size_t(n) * 4);
    return;
  }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (n >= kStringStoreMin) {
    // The string store writes eight bytes at a time, so one pixel may go first to reach an 8-byte
    // boundary and an odd last pixel is written on its own. A run of 1025 pixels that starts 4
    // bytes off a boundary becomes one pixel and 512 pairs.
    if (reinterpret_cast<uintptr_t>(d) & 4) *d++ = c, --n;
    if (n & 1) d[n - 1] = c;
    void* p = d;
    size_t q = size_t(n) >> 1;
    // The multiplication puts the colour into both halves of the 64-bit register. The instruction
    // changes its pointer and its count, hence the in-out operands, and the memory clobber tells
    // the compiler that pixels were written behind its back.
    __asm__ volatile("rep stosq" : "+D"(p), "+c"(q) : "a"(uint64_t(c) * 0x100000001ull) : "memory");
    return;
  }
#endif
  int64_t i = 0;
#ifdef RZ_AVX2_FILLS
  // The later loops go on from i. After the AVX2 part the address is already aligned or the row is
  // finished, so the SSE2 alignment loop has nothing to do and at most seven pixels remain.
  if (HaveAvx2()) i = FillRow32Avx2(d, n, c);
#endif
#ifdef RZ_SSE2
  while (i < n && (reinterpret_cast<uintptr_t>(d + i) & 15)) d[i++] = c;
  __m128i v = _mm_set1_epi32(int32_t(c));
  for (; i + 16 <= n; i += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(d + i);
    _mm_store_si128(p, v), _mm_store_si128(p + 1, v), _mm_store_si128(p + 2, v), _mm_store_si128(p + 3, v);
  }
  for (; i + 4 <= n; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(d + i), v);
#endif
  for (; i < n; ++i) d[i] = c;
}

// floor((C * a + D * (256 - a)) / 256) on all four channels.
void BlendFillRow32(uint32_t* d, int32_t n, uint32_t c, int32_t a) {
  // Three stages share the index i: eight pixels a step, then four, then single ones, with the
  // same arithmetic, so a pixel's result does not depend on where it falls in the row. With D =
  // 200, C = 100 and a = 64 a channel becomes (6400 + 38400) >> 8 = 175. The alpha byte is blended
  // like the colours.
  int32_t i = 0;
#ifdef RZ_AVX2_FILLS
  if (HaveAvx2()) i = BlendFillRow32Avx2(d, n, c, a);
#endif
#ifdef RZ_SSE2
  __m128i zero = _mm_setzero_si128();
  __m128i cc = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(c)), zero);
  __m128i pre = _mm_mullo_epi16(cc, _mm_set1_epi16(int16_t(a)));
  __m128i mul = _mm_set1_epi16(int16_t(256 - a));
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i*>(d + i));
    __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), mul), pre), 8);
    __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), mul), pre), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    uint32_t D = d[i], r = 0;
    for (int k = 0; k < 32; k += 8)
      r |= (((c >> k & 0xFF) * uint32_t(a) + (D >> k & 0xFF) * uint32_t(256 - a)) >> 8) << k;
    d[i] = r;
  }
}

// Saturating add of the same pixel value.
void AddRow32(uint32_t* d, int32_t n, uint32_t c) {
  int32_t i = 0;
#ifdef RZ_SSE2
  __m128i cc = _mm_set1_epi32(int32_t(c));
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i*>(d + i));
    // The unsigned saturating add stops each byte at 255, so no carry reaches the neighbouring
    // channel; the scalar tail gets the same from min.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(v, cc));
  }
#endif
  for (; i < n; ++i) {
    uint32_t D = d[i], r = 0;
    for (int k = 0; k < 32; k += 8) r |= uint32_t(std::min(255u, (D >> k & 0xFF) + (c >> k & 0xFF))) << k;
    d[i] = r;
  }
}

// Premultiplied Over: D := S + floor((D + 1) * (255 - Sa) / 256), saturated.
int32_t OverRowAvx2(uint32_t* d, const uint32_t* s, int32_t n);
bool HaveAvx2();
// The + 1 on D makes a zero source alpha keep the destination exactly: D = 200 gives 201 * 255 >>
// 8 = 200 and D = 255 gives 255. A source pixel with colour but no alpha is therefore a plain
// saturating add. Source and destination are read pixel for pixel at the same index, and the
// vector and scalar parts agree to the last bit.
void OverRow(uint32_t* d, const uint32_t* s, int32_t n) {
  int32_t i = 0;
#if defined(RZ_SSE2) && (defined(__GNUC__) || defined(__clang__))
  if (HaveAvx2()) i = OverRowAvx2(d, s, n);
#endif
#ifdef RZ_SSE2
  __m128i zero = _mm_setzero_si128();
  __m128i one = _mm_set1_epi16(1);
  __m128i ff = _mm_set1_epi16(255);
  __m128i amask = _mm_set1_epi32(int32_t(0xFF000000));
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i sa = _mm_and_si128(sv, amask);
    int m = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, amask));
    // With alpha 255 the factor for D is 0 and the formula yields S itself, so the destination
    // need not be read.
    if (m == 0xFFFF) {  // all opaque
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
      continue;
    }
    // The whole pixel has to be zero here, not just its alpha, because colour with zero alpha
    // still adds to the destination.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sv, zero)) == 0xFFFF) continue;  // all clear
    __m128i dv = _mm_loadu_si128(reinterpret_cast<__m128i*>(d + i));
    // 255 - Sa in every 16-bit lane of its pixel.
    __m128i a32 = _mm_srli_epi32(sv, 24);
    // Copies the alpha into the upper 16 bits of its pixel; the two shuffles then repeat each
    // pixel's 32 bits, which gives four equal 16-bit lanes per pixel, in step with the unpacked
    // destination.
    a32 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
    __m128i alo = _mm_shuffle_epi32(a32, _MM_SHUFFLE(1, 1, 0, 0));
    __m128i ahi = _mm_shuffle_epi32(a32, _MM_SHUFFLE(3, 3, 2, 2));
    __m128i flo = _mm_sub_epi16(ff, alo), fhi = _mm_sub_epi16(ff, ahi);
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(dv, zero), one), flo), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(dv, zero), one), fhi), 8);
    // The destination's share is at most 255 before packing, so the packing loses nothing. The
    // final add saturates for pixels whose colour is larger than their alpha allows.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(sv, _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; i < n; ++i) {
    uint32_t S = s[i];
    uint32_t f = 255 - (S >> 24);
    if (f == 0) {
      d[i] = S;
      continue;
    }
    uint32_t D = d[i], r = 0;
    for (int k = 0; k < 32; k += 8)
      r |= std::min(255u, (S >> k & 0xFF) + (((D >> k & 0xFF) + 1) * f >> 8)) << k;
    d[i] = r;
  }
}

#if defined(RZ_SSE2) && (defined(__GNUC__) || defined(__clang__))
#define RZ_AVX2 1
// Eight pixels a step where the processor has AVX2 (chosen at run time); same arithmetic.
__attribute__((target("avx2"))) int32_t OverRowAvx2(uint32_t* d, const uint32_t* s, int32_t n) {
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1), ff = _mm256_set1_epi16(255);
  const __m256i amask = _mm256_set1_epi32(int32_t(0xFF000000));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    // The mask has one bit per byte, so -1 means that all 32 bytes matched, that is, eight opaque
    // pixels.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sv, amask), amask)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
      continue;
    }
    if (_mm256_testz_si256(sv, sv)) continue;
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<__m256i*>(d + i));
    __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
    __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
    __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
    __m256i lo = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(dv, zero), one), _mm256_sub_epi16(ff, alo)), 8);
    __m256i hi = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(dv, zero), one), _mm256_sub_epi16(ff, ahi)), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_adds_epu8(sv, _mm256_packus_epi16(lo, hi)));
  }
  return i;
}
bool gAvx2Allowed = true;
// The processor is asked once and the answer kept; the flag is read on every call, so AllowAvx2
// takes effect with the next row.
bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have && gAvx2Allowed;
}
#endif

// The same with the source scaled first: S' := floor(S * Alpha / 256).
void OverRowAlpha(uint32_t* d, const uint32_t* s, int32_t n, int32_t a) {
  // Alpha is 1 to 255 as DrawAlphaBlend calls it, so the scaled source alpha is at most 255 * 255
  // >> 8 = 254. No pixel can end up opaque, which is why OverRow's opaque shortcut has no
  // counterpart here. For a source channel and alpha of 128, a = 128 and D = 100, S' is 64, the
  // factor is 191 and the result is 64 + (101 * 191 >> 8) = 139.
  int32_t i = 0;
#ifdef RZ_SSE2
  __m128i zero = _mm_setzero_si128();
  __m128i one = _mm_set1_epi16(1);
  __m128i ff = _mm_set1_epi16(255);
  __m128i av = _mm_set1_epi16(int16_t(a));
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sv, zero)) == 0xFFFF) continue;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<__m128i*>(d + i));
    // The product of two bytes fits the 16-bit lane, and the scaled lanes serve twice: as the
    // source's share and as the place its new alpha is taken from.
    __m128i slo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), av), 8);
    __m128i shi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), av), 8);
    // 255 - S'a: lane 3 of each pixel broadcast over its four lanes.
    __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m128i lo = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(dv, zero), one), _mm_sub_epi16(ff, alo)), 8);
    __m128i hi = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(dv, zero), one), _mm_sub_epi16(ff, ahi)), 8);
    __m128i r = _mm_adds_epu8(_mm_packus_epi16(slo, shi), _mm_packus_epi16(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
  }
#endif
  for (; i < n; ++i) {
    uint32_t S = s[i], sp = 0;
    for (int k = 0; k < 32; k += 8) sp |= ((S >> k & 0xFF) * uint32_t(a) >> 8) << k;
    uint32_t f = 255 - (sp >> 24);
    uint32_t D = d[i], r = 0;
    for (int k = 0; k < 32; k += 8)
      r |= std::min(255u, (sp >> k & 0xFF) + (((D >> k & 0xFF) + 1) * f >> 8)) << k;
    d[i] = r;
  }
}

// Blend that ignores alpha: D := D + floor((S - D) * w / 256).
void MixRow(uint8_t* d, const uint8_t* s, int32_t bytes, int32_t w) {
  // The shift rounds down for negative differences as well: with w = 128, going from 100 towards
  // 99 gives 99, while going towards 101 stays at 100. Sat matters once w exceeds 256 and the
  // result overshoots the source. A fourth byte is mixed like the others.
  for (int32_t i = 0; i < bytes; ++i) d[i] = Sat(d[i] + (((s[i] - d[i]) * w) >> 8));
}

// Constant-alpha Over of equal depths: round(S * a / 255 + D * (255 - a) / 255) per byte.
void ConstAlphaRow(uint8_t* d, const uint8_t* s, int32_t bytes, uint32_t a) {
  // The index counts bytes, not pixels, so one loop serves every depth its callers pass.
  int32_t i = 0;
#ifdef RZ_SSE2
  // x / 255 rounded as ((x + 128) * 257) >> 16, exact on 0..65025, done with mulhi.
  __m128i zero = _mm_setzero_si128();
  __m128i av = _mm_set1_epi16(int16_t(a)), bv = _mm_set1_epi16(int16_t(255 - a));
  __m128i h = _mm_set1_epi16(128), m257 = _mm_set1_epi16(257);
  for (; i + 16 <= bytes; i += 16) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i dv = _mm_loadu_si128(reinterpret_cast<__m128i*>(d + i));
    __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), av),
                                             _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), bv)),
                               h);
    __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), av),
                                             _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), bv)),
                               h);
    // The sums reach 65025 + 128, beyond the signed 16-bit range, so the unsigned high multiply is
    // needed. S = 200, D = 100 and a = 128 give 38300 + 128, and 38428 * 257 >> 16 = 150, the same
    // as Div255 in the tail.
    lo = _mm_mulhi_epu16(lo, m257);
    hi = _mm_mulhi_epu16(hi, m257);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < bytes; ++i) d[i] = uint8_t(Div255(s[i] * a + d[i] * (255 - a)));
}

}  // namespace

// ---------------------------------------------------------------- copies

namespace dib {

bool UseAvx2() {
#ifdef RZ_AVX2
  return HaveAvx2();
#else
  return false;
#endif
}

bool AllowAvx2(bool Allowed) {
#ifdef RZ_AVX2
  // The switch holds for the whole process, and the old value is returned so that a caller can put
  // it back. In a build without the AVX2 kernels nothing is stored and the answer is false.
  bool old = gAvx2Allowed;
  gAvx2Allowed = Allowed;
  return old;
#else
  (void)Allowed;
  return false;
#endif
}

void ConvertPixels(const TDIB& From, TDIB& To) {
  // Handles only the area both pictures share. Each pixel is first reduced to red, green and blue,
  // whatever its depth, and then written in the destination's layout, so a new source depth needs
  // only a new reading branch.
  int32_t w = std::min(From.Width(), To.Width()), h = std::min(From.Height(), To.Height());
  const TRGBQuad* table = From.ColorTable();
  const TDIBPixelFormat& fmt = From.PixelFormat();
  int32_t bits = From.BitCount();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = From.Buffer() + y * From.WidthBytes();
    uint8_t* d = To.Buffer() + y * To.WidthBytes();
    for (int32_t x = 0; x < w; ++x) {
      uint8_t r, g, b;
      if (bits <= 8) {
        uint32_t idx;
        if (bits == 8)
          idx = s[x];
        else {
          // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 3 starts at
          // bit 12: byte 1, shift 0, the low half. At 1 bit, pixel 10 is in byte 1 with a shift of
          // 5.
          int64_t bit = int64_t(x) * bits;
          idx = (s[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
        }
        b = table[idx].rgbBlue, g = table[idx].rgbGreen, r = table[idx].rgbRed;
      } else if (bits == 24) {
        b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
      } else {
        uint32_t px;
        if (bits == 16)
          px = uint32_t(s[2 * x] | (s[2 * x + 1] << 8));
        else
          std::memcpy(&px, s + 4 * x, 4);
        fmt.Unpack(px, r, g, b);
      }
      if (To.BitCount() == 32) {
        uint32_t v = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
        std::memcpy(d + 4 * x, &v, 4);
      } else {
        d[3 * x] = b, d[3 * x + 1] = g, d[3 * x + 2] = r;
      }
    }
  }
}

}  // namespace dib

void TDIB::DrawTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect) {
  if (Empty() || Dest.Empty()) return;
  PBits();  // run-length pixels are expanded before anything reads them
  Dest.PBits();
  // The caller's rectangle stays as it was; ClipCopy changes this copy together with X and Y, so
  // the two remain matched.
  TRect s = SrcRect;
  if (!ClipCopy(Dest, X, Y, s)) return;
  int32_t w = s.Right - s.Left, h = s.Bottom - s.Top;
  int32_t sb = FBitCount, db = Dest.FBitCount;
  // Shallow sources are translated only when the destination has real colour channels; a 32-bit
  // destination gets alpha 255, as these sources have no alpha to pass on.
  if (sb < 24 && db >= 24) {
    // Indexed and packed pixels through their colour table or format.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t r, g, b;
        uint32_t px = GetPixel(s.Left + x, s.Top + y);
        if (sb <= 8) {
          const TRGBQuad& q = FImage->ColorTable[px & 0xFF];
          r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
        } else {
          FFormat.Unpack(px, r, g, b);
        }
        uint8_t* d = Dest.PixelAddr(X + x, Y + y);
        d[0] = b, d[1] = g, d[2] = r;
        if (db == 32) d[3] = 255;
      }
    return;
  }
  // Equal byte widths mean that the copied rows have no padding and start at the row's first byte,
  // so they follow each other in memory. Four 24-bit pixels fill a 12-byte row and qualify; five
  // take 15 of 16 bytes and go row by row.
  if (sb == db && sb >= 8 && int64_t(w) * FBytesPerPixel == FWidthBytes && FWidthBytes == Dest.FWidthBytes) {
    // Whole rows on both sides: one block (memmove also keeps a copy within one picture right).
    std::memmove(Dest.PixelAddr(X, Y), PixelAddr(s.Left, s.Top), size_t(FWidthBytes) * size_t(h));
    return;
  }
  // A copy within one picture (scrolling) must not read rows it has already overwritten.
  bool upward = FBuffer == Dest.FBuffer && Dest.PixelAddr(X, Y) > PixelAddr(s.Left, s.Top);
  for (int32_t i = 0; i < h; ++i) {
    // When a picture is scrolled down by one row, row 1 receives row 0; working from the top would
    // overwrite row 1 before row 2 had received it. Overlap within a single row is left to
    // memmove.
    int32_t y = upward ? h - 1 - i : i;
    const uint8_t* sp = PixelAddr(s.Left, s.Top + y);
    uint8_t* dp = Dest.PixelAddr(X, Y + y);
    if (sb == db && sb >= 8) {
      std::memmove(dp, sp, size_t(w) * size_t(FBytesPerPixel));
    } else if (sb == 24 && db == 32) {
      uint32_t* d = reinterpret_cast<uint32_t*>(dp);
      for (int32_t x = 0; x < w; ++x, sp += 3)
        d[x] = 0xFF000000u | sp[0] | (uint32_t(sp[1]) << 8) | (uint32_t(sp[2]) << 16);
    } else if (sb == 32 && db == 24) {
      // The source's alpha is dropped without being applied; DrawAlpha is the way to blend a
      // 32-bit picture onto a 24-bit one.
      for (int32_t x = 0; x < w; ++x, sp += 4, dp += 3) dp[0] = sp[0], dp[1] = sp[1], dp[2] = sp[2];
    } else if (sb == db) {
      // Below 8 bits: pixel by pixel, so a row never spills into its neighbour.
      for (int32_t x = 0; x < w; ++x) Dest.SetPixel(X + x, Y + y, GetPixel(s.Left + x, s.Top + y));
    } else {
      // Mismatched depths below 24 bits: raw bytes, bounded by the destination row.
      int64_t room = Dest.FWidthBytes - (int64_t(X + Dest.FOffsetX) * Dest.FBitCount) / 8;
      int64_t n = std::min<int64_t>(int64_t(w) * FBytesPerPixel, room);
      if (n > 0) std::memcpy(dp, sp, size_t(n));
    }
  }
}

void TDIB::CopyWithBorder(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, const TRect& Borders,
                          bool Replicate) {
  if (Empty() || Dest.Empty() || (FBitCount != 24 && FBitCount != 32) || Dest.FBitCount != FBitCount) return;
  int32_t w = SrcRect.Right - SrcRect.Left, h = SrcRect.Bottom - SrcRect.Top;
  if (w <= 0 || h <= 0) return;
  // Negative border widths count as zero, so a border can only enlarge the block.
  int32_t bl = std::max(Borders.Left, 0), bt = std::max(Borders.Top, 0);
  int32_t br = std::max(Borders.Right, 0), bb = std::max(Borders.Bottom, 0);
  int32_t bpp = FBytesPerPixel;
  // The whole block lies at (X - bl, Y - bt) in the destination; rows outside its clip are skipped.
  const TRect& c = Dest.ClipRect();
  int32_t totalW = w + bl + br;
  // Holds one full output row, borders included. Composing it here first lets a single clipped
  // copy do the work, whichever part of the borders or the picture is visible.
  std::vector<uint8_t> row(size_t(totalW) * size_t(bpp));
  for (int32_t ry = -bt; ry < h + bb; ++ry) {
    int32_t dy = Y + ry;
    if (dy < c.Top || dy >= c.Bottom) continue;
    // Border rows take the nearest picture row: ry = -2 reads row 0 and ry = h + 1 reads row h -
    // 1. Without Replicate these rows are cleared instead.
    int32_t sy = std::clamp(ry, 0, h - 1);
    bool edgeRow = ry < 0 || ry >= h;
    const uint8_t* sp = PixelAddr(SrcRect.Left, SrcRect.Top + sy);
    uint8_t* rp = row.data();
    if (edgeRow && !Replicate) {
      std::memset(rp, 0, row.size());
    } else {
      for (int32_t i = 0; i < bl; ++i) {
        if (Replicate)
          std::memcpy(rp + i * bpp, sp, size_t(bpp));
        else
          std::memset(rp + i * bpp, 0, size_t(bpp));
      }
      std::memcpy(rp + bl * bpp, sp, size_t(w) * size_t(bpp));
      for (int32_t i = 0; i < br; ++i) {
        if (Replicate)
          std::memcpy(rp + (bl + w + i) * bpp, sp + (w - 1) * bpp, size_t(bpp));
        else
          std::memset(rp + (bl + w + i) * bpp, 0, size_t(bpp));
      }
    }
    // The bounds from and to are pixel columns of the scratch row, not of the destination. With X
    // = 2, a left border of 3 and a clip starting at 0, x0 is -1, from becomes 1 and the first
    // border pixel is left out.
    int32_t x0 = X - bl, from = 0, to = totalW;
    if (x0 < c.Left) from = c.Left - x0;
    if (x0 + to > c.Right) to = c.Right - x0;
    if (to > from) std::memcpy(Dest.PixelAddr(x0 + from, dy), rp + from * bpp, size_t(to - from) * size_t(bpp));
  }
}

void TDIB::DrawAlpha(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha) {
  if (Alpha <= 0 || Empty() || Dest.Empty()) return;
  // Full strength is 255 here, whereas DrawAlphaBlend and the fills count to 256.
  uint32_t a = uint32_t(std::min(Alpha, 255));
  PBits();
  TRect s = SrcRect;
  if (!ClipCopy(Dest, X, Y, s)) return;
  int32_t w = s.Right - s.Left, h = s.Bottom - s.Top;
  // Equal depths blend byte by byte with the constant alone, so between two 32-bit surfaces the
  // source's own alpha is not a weight but a fourth value to be blended.
  if (FBitCount == Dest.FBitCount && FBitCount >= 8) {
    for (int32_t y = 0; y < h; ++y)
      ConstAlphaRow(Dest.PixelAddr(X, Y + y), PixelAddr(s.Left, s.Top + y), w * FBytesPerPixel, a);
    return;
  }
  // Mixed depths, as the platform's AlphaBlend does them: a 32-bit source blends by its own
  // (premultiplied) alpha scaled by the constant, a 24-bit source counts as opaque.
  if ((FBitCount != 24 && FBitCount != 32) || (Dest.FBitCount != 24 && Dest.FBitCount != 32)) return;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* sp = PixelAddr(s.Left, s.Top + y);
    uint8_t* dp = Dest.PixelAddr(X, Y + y);
    for (int32_t x = 0; x < w; ++x, sp += FBytesPerPixel, dp += Dest.FBytesPerPixel) {
      uint32_t sa = FBitCount == 32 ? sp[3] : 255;
      // The destination keeps what this coverage leaves. A source alpha and channel of 128 with a
      // = 128 give k = 64 and sc = 64, so D = 100 becomes 64 + round(100 * 191 / 255) = 139. The
      // min guards against colours larger than their alpha.
      uint32_t k = Div255(sa * a);  // effective coverage
      for (int c = 0; c < 3; ++c) {
        uint32_t sc = Div255(sp[c] * a);
        dp[c] = uint8_t(std::min(255u, sc + Div255(dp[c] * (255 - k))));
      }
      if (Dest.FBitCount == 32) dp[3] = uint8_t(std::min(255u, k + Div255(dp[3] * (255 - k))));
    }
  }
}

void TDIB::DrawAlphaBlend(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Alpha) {
  if (Alpha == 0 || Empty() || Dest.Empty() || FBitCount != 32 || Dest.FBitCount != 32) return;
  PBits();
  TRect s = SrcRect;
  if (!ClipCopy(Dest, X, Y, s)) return;
  int32_t w = s.Right - s.Left, h = s.Bottom - s.Top;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = Dest.Pixel32(X, Y + y);
    const uint32_t* sp = Pixel32(s.Left, s.Top + y);
    // The value picks the operation as well as the strength: 256 and more is plain Over, 1 to 255
    // scales the source first, and a negative value mixes with weight -Alpha regardless of the
    // pixels' alpha, so -128 moves halfway to the source. Note that 255 still takes the scaled
    // route.
    if (Alpha >= 256)
      OverRow(d, sp, w);
    else if (Alpha > 0)
      OverRowAlpha(d, sp, w, Alpha);
    else
      MixRow(reinterpret_cast<uint8_t*>(d), reinterpret_cast<const uint8_t*>(sp), 4 * w, -Alpha);
  }
}

void TDIB::DrawComposite(TDIB& Second, int32_t SecondX, int32_t SecondY, TDIB& Dest, int32_t X, int32_t Y,
                         const TRect& SrcRect, int32_t AlphaType, int32_t Alpha1, int32_t Alpha2) {
  if (Empty() || Second.Empty() || Dest.Empty()) return;
  if (FBitCount < 24 || Second.FBitCount != FBitCount || Dest.FBitCount != FBitCount) return;
  PBits();
  Second.PBits();
  TRect s = SrcRect;
  int32_t x0 = X, y0 = Y;
  if (!ClipCopy(Dest, X, Y, s)) return;
  // The second picture has to move by whatever the clip cut off on the left and top, or its pixels
  // would pair with the wrong source pixels: X = -4 clipped to 0 adds 4 to SecondX.
  SecondX += X - x0, SecondY += Y - y0;
  // This surface's flag decides for both inputs. Type 1 becomes 7, which is still operation 1
  // after the remainder, now with alpha applied; a caller's own 7 becomes 13 and means the same.
  if (!FPremultiplied) AlphaType += 6;
  // Types 6 to 11 take colours that still need their alpha applied (a surface that is not
  // premultiplied); 0 to 5 take them as stored.
  bool applyAlpha = AlphaType >= 6;
  int32_t op = AlphaType % 6;
  uint32_t a1 = uint32_t(std::clamp(Alpha1, 0, 255)), a2 = uint32_t(std::clamp(Alpha2, 0, 255));
  int32_t w = s.Right - s.Left, h = s.Bottom - s.Top;
  bool four = FBitCount == 32;
  int32_t bpp = FBytesPerPixel;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* sp = PixelAddr(s.Left, s.Top + y);
    const uint8_t* bp = Second.PixelAddr(SecondX, SecondY + y);
    uint8_t* dp = Dest.PixelAddr(X, Y + y);
    for (int32_t x = 0; x < w; ++x, sp += bpp, bp += bpp, dp += bpp) {
      // Both inputs as premultiplied values scaled by their constant alpha.
      uint32_t sa = Div255((four ? sp[3] : 255) * a1), ba = Div255((four ? bp[3] : 255) * a2);
      uint32_t sc[4], bc[4];
      for (int c = 0; c < 3; ++c) {
        uint32_t s0 = Div255(sp[c] * a1), b0 = Div255(bp[c] * a2);
        // The constant was applied in the line above, so the pixel's own alpha is all that is
        // missing. At 24 bits there is none, and the pixel counts as opaque.
        if (applyAlpha && four) s0 = Div255(s0 * sp[3]), b0 = Div255(b0 * bp[3]);
        sc[c] = s0, bc[c] = b0;
      }
      sc[3] = sa, bc[3] = ba;
      // Alpha runs through the same formula as the colours because index 3 of both arrays holds
      // the scaled alphas; for Over this gives sa + ba * (255 - sa) / 255.
      for (int c = 0; c < (four ? 4 : 3); ++c) {
        uint32_t r;
        switch (op) {
          case 0: r = sc[c] + Div255(bc[c] * (255 - sa)); break;                          // Over
          case 1: r = Div255(sc[c] * ba); break;                                          // In
          case 2: r = Div255(sc[c] * (255 - ba)); break;                                  // Out
          case 3: r = Div255(sc[c] * ba) + Div255(bc[c] * (255 - sa)); break;              // ATop
          case 4: r = Div255(sc[c] * (255 - ba)) + Div255(bc[c] * (255 - sa)); break;      // Xor
          default: r = sc[c] + bc[c]; break;                                              // Plus
        }
        // Plus can reach 510, and rounding two products separately can pass 255 by a little, so
        // the sum is capped before it is narrowed.
        dp[c] = uint8_t(std::min(r, 255u));
      }
    }
  }
}

// ---------------------------------------------------------------- fills

void TDIB::FillRect(const TRect& R, uint32_t Color, int32_t Alpha) {
  // The frame, bevel and fractional fills below end here, so this test, the clipping and the pixel
  // mode apply to them too. Alpha is a weight out of 256, and depths other than 24 and 32 bits are
  // left untouched.
  if (Alpha <= 0 || !FOrigin) return;
  TRect r = R;
  if (!ClipRectTo(r)) return;
  int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (FBitCount == 32) {
    if (FPixelMode == pmAdd) {
      uint32_t c = 0;
      // The colour is scaled once before the loop, so a row needs only a saturating add. Alpha is
      // capped at 256, which keeps the colour unchanged.
      for (int k = 0; k < 32; k += 8) c |= std::min(255u, (Color >> k & 0xFF) * uint32_t(std::min(Alpha, 256)) >> 8) << k;
      for (int32_t y = 0; y < h; ++y) AddRow32(Pixel32(r.Left, r.Top + y), w, c);
    } else if (Alpha >= 256) {
      if (w == 1) {
        uint8_t* p = PixelAddr(r.Left, r.Top);
        // A vertical line steps straight from row to row and saves the setup of a row fill for
        // each single pixel.
        for (int32_t y = 0; y < h; ++y, p += FWidthBytes) *reinterpret_cast<uint32_t*>(p) = Color;
      } else if (int64_t(w) * 4 == FWidthBytes) {
        FillRow32(Pixel32(r.Left, r.Top), int64_t(w) * h, Color);  // whole rows: one run
      } else {
        for (int32_t y = 0; y < h; ++y) FillRow32(Pixel32(r.Left, r.Top + y), w, Color);
      }
    } else {
      for (int32_t y = 0; y < h; ++y) BlendFillRow32(Pixel32(r.Left, r.Top + y), w, Color, Alpha);
    }
    return;
  }
  if (FBitCount != 24) return;
  uint8_t c[3] = {uint8_t(Color), uint8_t(Color >> 8), uint8_t(Color >> 16)};
  int32_t a = std::min(Alpha, 256);
  if (FPixelMode == pmAdd) {
    for (auto& v : c) v = uint8_t(std::min(255, (v * a) >> 8));
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* p = PixelAddr(r.Left, r.Top + y);
      for (int32_t x = 0; x < w; ++x, p += 3)
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, p[k] + c[k]));
    }
  } else if (a >= 256) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* p = PixelAddr(r.Left, r.Top + y);
      for (int32_t x = 0; x < w; ++x, p += 3) p[0] = c[0], p[1] = c[1], p[2] = c[2];
    }
  } else {
    // With a fixed weight the destination's share depends only on its old byte, so a table
    // replaces the multiplication. The two shares are rounded down separately, unlike at 32 bits:
    // C = D = 101 with a = 128 gives 50 + 50 = 100 here and 101 there.
    uint8_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t((i * (256 - a)) >> 8);
    for (auto& v : c) v = uint8_t((v * a) >> 8);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* p = PixelAddr(r.Left, r.Top + y);
      for (int32_t x = 0; x < w; ++x, p += 3)
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, c[k] + lut[p[k]]));
    }
  }
}

void TDIB::FrameRect(const TRect& R, uint32_t Color, int32_t Alpha, int32_t W) {
  int32_t L = R.Left, T = R.Top, Rr = R.Right, B = R.Bottom;
  // The top and bottom strips take the full width and the side strips only the rows between them.
  // While R is at least 2 * W wide and high, no pixel is filled twice, which would show as darker
  // corners with a translucent colour. The min and max keep a strip inside R when R is thinner
  // than W.
  FillRect(TRect{L, T, Rr, std::min(B, T + W)}, Color, Alpha);
  FillRect(TRect{L, std::max(T, B - W), Rr, B}, Color, Alpha);
  FillRect(TRect{L, T + W, std::min(Rr, L + W), B - W}, Color, Alpha);
  FillRect(TRect{std::max(L, Rr - W), T + W, Rr, B - W}, Color, Alpha);
}

void TDIB::Bevel(const TRect& R, uint32_t TopLeft, uint32_t BottomRight, int32_t Alpha) {
  int32_t L = R.Left, T = R.Top, Rr = R.Right, B = R.Bottom;
  // The four lines share no pixel, so a translucent bevel has even corners. The top right and
  // bottom left corners belong to the BottomRight colour.
  FillRect(TRect{L, T, Rr - 1, T + 1}, TopLeft, Alpha);
  FillRect(TRect{L, T + 1, L + 1, B - 1}, TopLeft, Alpha);
  FillRect(TRect{L, B - 1, Rr, B}, BottomRight, Alpha);
  FillRect(TRect{Rr - 1, T, Rr, B - 1}, BottomRight, Alpha);
}

void TDIB::FillFramed(const TRect& R, uint32_t FrameColor, uint32_t FillColor, int32_t Alpha, int32_t W) {
  FrameRect(R, FrameColor, Alpha, W);
  // Shrinking by the frame's width keeps the fill off the frame, so neither colour is blended over
  // the other.
  FillRect(TRect{R.Left + W, R.Top + W, R.Right - W, R.Bottom - W}, FillColor, Alpha);
}

void TDIB::FillRectF(const TRectF& R, uint32_t Color, int32_t Alpha, int32_t Curve) {
  if (Alpha <= 0 || !FOrigin) return;
  // Turns a coordinate into 1/256 pixels, in effect rounding down, since almost half a unit is
  // taken off before rounding to nearest.
  auto fix = [](float v) { return RoundI(double(v) * 256.0 - 0.4999999701976776); };
  int32_t n[4] = {fix(R.X1), fix(R.Y1), fix(R.X2), fix(R.Y2)};
  int32_t x1 = n[0] >> 8, y1 = n[1] >> 8, x2 = n[2] >> 8, y2 = n[3] >> 8;
  // These are the coverages of the four edge pixels. From X1 = 1.25 to X2 = 4.5 the units are 320
  // and 1152: column 1 gets 255 - 64 = 191, columns 2 and 3 are filled whole, and column 4 gets
  // 128.
  int32_t cl = 255 - (n[0] & 255), ct = 255 - (n[1] & 255), cr = n[2] & 255, cb = n[3] & 255;
  FillRect(TRect{x1 + 1, y1 + 1, x2, y2}, Color, Alpha);
  // Both edges fall into one pixel column, so their coverages are merged into the left one. From
  // 1.25 to 1.75 this is (191 + 192) & 255 = 127, about half a pixel. The next line does the same
  // for rows.
  if (x2 < x1 + 1) cl = (cl + cr) & 255, cr = 0;
  if (y2 < y1 + 1) ct = (ct + cb) & 255, cb = 0;
  const int32_t* curve = CoverageCurve(Curve);
  int32_t a = std::min(Alpha, 256);
  // The curve table is indexed by a coverage of 0 to 255, and its value then serves as the weight
  // that Alpha scales down.
  auto edge = [&](int32_t c) { return curve[c] * a / 256; };
  const TRect& k = FClipRect;
  bool inL = x1 >= k.Left && x1 < k.Right, inR = x2 >= k.Left && x2 < k.Right;
  bool inT = y1 >= k.Top && y1 < k.Bottom, inB = y2 >= k.Top && y2 < k.Bottom;
  if (inL) FillRect(TRect{x1, y1 + 1, x1 + 1, y2}, Color, edge(cl));
  if (inR) FillRect(TRect{x2, y1 + 1, x2 + 1, y2}, Color, edge(cr));
  if (inT) FillRect(TRect{x1 + 1, y1, x2, y1 + 1}, Color, edge(ct));
  if (inB) FillRect(TRect{x1 + 1, y2, x2, y2 + 1}, Color, edge(cb));
  auto corner = [&](bool in, int32_t x, int32_t y, int32_t c1, int32_t c2) {
    // A corner pixel is covered by the product of its two edge coverages: 191 and 128 give 95. It
    // is drawn only when both its column and its row are within the clip.
    if (in) BlendPixel(x, y, Color, curve[(c1 * c2) / 256] * a / 256);
  };
  corner(inL && inT, x1, y1, cl, ct);
  corner(inR && inT, x2, y1, cr, ct);
  corner(inL && inB, x1, y2, cl, cb);
  corner(inR && inB, x2, y2, cr, cb);
}

void TDIB::GradientFill(const TRect& R, uint32_t ColorA, uint32_t ColorB, int32_t Alpha, uint32_t Flags) {
  if (FBitCount != 32 || !FOrigin) return;
  bool keepDither = Flags & 4;
  // Anchors the dither pattern at the rectangle's corner, so that it moves with the rectangle.
  // Flag 4 keeps the origin the caller has set, and the reset at the end is skipped under the same
  // condition.
  if (!keepDither) SetDitherOrigin(R.Left, R.Top);
  TRect r = R;
  if (ClipRectTo(r)) {
    float start, step;
    // With flag 1 the end colours lie just outside the rectangle: four rows get t = 1/5 to 4/5.
    // Without it the first row is ColorA and the last ColorB: five rows get 0, 1/4, 1/2, 3/4 and
    // 1. Both use R and not the clipped r, so a partial repaint meets the rest without a seam.
    if (Flags & 1)
      start = float(R.Top - 1), step = 1.0f / float(std::max(1, R.Bottom - R.Top + 1));
    else
      start = float(R.Top), step = 1.0f / float(std::max(1, R.Bottom - R.Top - 1));
    float ca[4], cb[4];
    for (int k = 0; k < 4; ++k) ca[k] = float(ColorA >> (8 * k) & 0xFF), cb[k] = float(ColorB >> (8 * k) & 0xFF);
    // Column thresholds of the dither. Together with the row step of 1/16 they form sixteen
    // different offsets from 0 to 0.9375 over a block of 4 by 4 pixels.
    static const float T[4] = {0.25f, 0.0f, 0.75f, 0.5f};
    int32_t a = std::min(Alpha, 256);
    float af = float(a) / 256.0f;
    int32_t w = r.Right - r.Left;
    int32_t dx = FDitherX, dy = FDitherY;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      float t = (float(y) - start) * step;
      if (Flags & 2) t = t * t;
      // The pattern repeats every four columns, so four pixels are computed per row and then
      // reused across its width.
      uint32_t pat[4];
      for (int j = 0; j < 4; ++j) {
        uint32_t px = 0;
        for (int k = 0; k < 4; ++k) {
          // Including the channel k shifts the row phase, so the four channels do not step up at
          // the same pixels. The mask also brings negative sums into 0..3.
          int32_t e = (k + y - dy) & 3;
          float col = ca[k] + (cb[k] - ca[k]) * t;
          // Subtracting almost one half makes the rounding act like rounding down after the offset
          // is added: a channel value of 100.55 becomes 101 for eight of the sixteen offsets and
          // 100 for the others. The index includes r.Left, so clipping does not shift the pattern.
          float v = col * af + float(e) * 0.0625f - 0.4999999701976776f + T[(j + r.Left + 2 * e - dx) & 3];
          px |= uint32_t(std::clamp(RoundI(v), 0, 255)) << (8 * k);
        }
        pat[j] = px;
      }
      uint32_t* d = Pixel32(r.Left, y);
      if (FPixelMode == pmNormal && Alpha >= 256) {
        for (int32_t x = 0; x < w; ++x) d[x] = pat[x & 3];
      } else {
        // The pattern already carries its alpha through af, so blending with colour 0 only scales
        // the destination by (256 - a) / 256, and the add below completes the mix. Additive mode
        // skips the scaling.
        if (FPixelMode == pmNormal && a < 256) BlendFillRow32(d, w, 0, a);
        for (int32_t x = 0; x < w; ++x) {
          uint32_t D = d[x], P = pat[x & 3], o = 0;
          for (int k = 0; k < 32; k += 8) o |= std::min(255u, (D >> k & 0xFF) + (P >> k & 0xFF)) << k;
          d[x] = o;
        }
      }
    }
  }
  if (!keepDither) ResetDitherOrigin();
}

void TDIB::PatternFill(const TRect& R, uint32_t ColorA, uint32_t ColorB, uint32_t ColorC, bool Striped) {
  if (FBitCount != 32 || !FOrigin) return;
  TRect r = R;
  if (!ClipRectTo(r)) return;
  const uint32_t seq[4] = {ColorA, ColorC, ColorB, ColorC};
  int32_t w = r.Right - r.Left;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    // The phase falls by one with each row, so equal colours line up along diagonals that run down
    // to the right. Masking p + x gives a valid index for negative values too. Striped walks
    // through A, C, B, C; otherwise A and B alternate as a checkerboard.
    int32_t p = r.Left + FDitherY - FDitherX - y;
    uint32_t* d = Pixel32(r.Left, y);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = Striped ? seq[(p + x) & 3] : (((p + x) & 1) == 0 ? ColorA : ColorB);
      if (FPixelMode == pmAdd) {
        uint32_t D = d[x], o = 0;
        for (int k = 0; k < 32; k += 8) o |= std::min(255u, (D >> k & 0xFF) + (c >> k & 0xFF)) << k;
        d[x] = o;
      } else {
        d[x] = c;
      }
    }
  }
}

void TDIB::ScaleRect(const TRect& R, float Factor) {
  if (!FOrigin || (FBitCount != 24 && FBitCount != 32)) return;
  TRect r = R;
  if (!ClipRectTo(r)) return;
  double fv = std::nearbyint(double(Factor) * 256.0);
  // The factor in 1/256 units: 1.5 becomes 384. Negative factors count as 0, and the upper bound
  // keeps the later product with a byte well within 64 bits.
  int64_t v = fv < 0 ? 0 : fv > 1e12 ? int64_t(1e12) : int64_t(fv);
  int32_t w = r.Right - r.Left;
  if (FBitCount == 32) {
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      uint8_t* p = PixelAddr(r.Left, y);
      for (int32_t i = 0; i < 4 * w; ++i) p[i] = uint8_t(std::min<int64_t>(255, (p[i] * v) >> 8));
    }
    return;
  }
  // The factor is halved until it fits a byte, and the shift shrinks along with it: 384 at shift 8
  // becomes 192 at shift 7. A very large factor drives the shift below zero, which the loop turns
  // into a left shift.
  int32_t s = 8;
  while (v > 255) v /= 2, --s;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* p = PixelAddr(r.Left, y);
    for (int32_t i = 0; i < 3 * w; ++i) {
      // Half a unit is added first, so 24-bit pixels round to nearest while 32-bit ones round
      // down: 101 times 1.5 gives 152 here and 151 there.
      int64_t q = s > 0 ? (p[i] * v + (int64_t(1) << (s - 1))) >> s : (p[i] * v) << -s;
      p[i] = uint8_t(std::min<int64_t>(255, q));
    }
  }
}

// Premultiply and Demultiply are not clipped, but stay inside the picture.
static bool InsideBounds(const TDIB& d, TRect& r) {
  // Coordinates are relative to the surface's offset: with OffsetX 10 and a width of 100 the
  // picture spans -10 to 90.
  dib::Intersect(r, TRect{-d.OffsetX(), -d.OffsetY(), d.Width() - d.OffsetX(), d.Height() - d.OffsetY()});
  return !dib::IsEmpty(r);
}

void TDIB::Premultiply(const TRect& R) {
  if (FBitCount != 32 || !FOrigin) return;
  TRect r = R;
  if (!InsideBounds(*this, r)) return;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* p = PixelAddr(r.Left, y);
    for (int32_t x = r.Left; x < r.Right; ++x, p += 4) {
      // Alpha 255 would leave the colours as they are, and alpha 0 clears them for good. Neither
      // this method nor Demultiply changes FPremultiplied, which DrawComposite relies on, and a
      // second call multiplies a second time.
      uint32_t a = p[3];
      if (a == 255) continue;
      p[0] = uint8_t(Div255(p[0] * a)), p[1] = uint8_t(Div255(p[1] * a)), p[2] = uint8_t(Div255(p[2] * a));
    }
  }
}

void TDIB::Demultiply(const TRect& R) {
  if (FBitCount != 32 || !FOrigin) return;
  TRect r = R;
  if (!InsideBounds(*this, r)) return;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* p = PixelAddr(r.Left, y);
    for (int32_t x = r.Left; x < r.Right; ++x, p += 4) {
      uint32_t a = p[3];
      // Alpha 0 would divide by zero, so such pixels keep their bytes. The division rounds down,
      // so a round trip is not exact: 128 at alpha 128 is stored as 64 and comes back as 127.
      if (a == 0 || a == 255) continue;
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255u, p[k] * 255u / a));
    }
  }
}

void TDIB::SetOpaque(const TRect& R) {
  if (FBitCount != 32 || !FOrigin) return;
  TRect r = R;
  if (!ClipRectTo(r)) return;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint32_t* p = Pixel32(r.Left, y);
    for (int32_t x = 0; x < r.Right - r.Left; ++x) p[x] |= 0xFF000000u;
  }
}

void TDIB::BoxBlur(const TRect& R, int32_t MaskWidth, int32_t MaskHeight, int32_t AnchorX, int32_t AnchorY) {
  if (!FOrigin || (FBitCount != 24 && FBitCount != 32) || MaskWidth < 1 || MaskHeight < 1) return;
  if (AnchorX < 0 || AnchorY < 0 || AnchorX >= MaskWidth || AnchorY >= MaskHeight) return;
  // In buffer coordinates, so that the box never reads outside the picture.
  TRect b = R;
  dib::Offset(b, FOffsetX, FOffsetY);
  if (b.Left < 0 || b.Top < 0 || b.Right > FWidth || b.Bottom > FHeight) return;
  if (b.Left + 2 * AnchorX + MaskWidth > FWidth || b.Top + 2 * AnchorY + MaskHeight > FHeight) return;
  int32_t rw = b.Right - b.Left, rh = b.Bottom - b.Top;
  // Number of positions at which the whole mask fits: a width of 10 with a mask of 3 gives 8,
  // written from column AnchorX on. Pixels outside these positions keep their unblurred values.
  int32_t aw = rw - MaskWidth + 1, ah = rh - MaskHeight + 1;
  if (aw <= 0 || ah <= 0) return;
  int32_t ch = FBytesPerPixel;
  // Unfiltered copy of the rectangle, then column sums slid across.
  std::vector<uint8_t> src(size_t(rw) * size_t(rh) * size_t(ch));
  // Results go back into the same buffer, and later sums still need the old pixels, so they are
  // read from this copy.
  for (int32_t y = 0; y < rh; ++y)
    std::memcpy(&src[size_t(y) * rw * ch], FBuffer + (b.Top + y) * FWidthBytes + int64_t(b.Left) * ch, size_t(rw) * ch);
  uint32_t n = uint32_t(MaskWidth) * uint32_t(MaskHeight);
  std::vector<uint32_t> col(size_t(rw) * ch);
  for (int32_t y = 0; y < ah; ++y) {
    // The column sums are rebuilt for every output row, so the cost grows with MaskHeight;
    // MaskWidth hardly matters, since the sum slides sideways.
    std::fill(col.begin(), col.end(), 0u);
    for (int32_t my = 0; my < MaskHeight; ++my) {
      const uint8_t* s = &src[size_t(y + my) * rw * ch];
      for (int32_t i = 0; i < rw * ch; ++i) col[size_t(i)] += s[i];
    }
    uint8_t* d = FBuffer + (b.Top + AnchorY + y) * FWidthBytes + int64_t(b.Left + AnchorX) * ch;
    for (int32_t c = 0; c < ch; ++c) {
      uint32_t sum = 0;
      for (int32_t mx = 0; mx < MaskWidth; ++mx) sum += col[size_t(mx * ch + c)];
      for (int32_t x = 0; x < aw; ++x) {
        d[x * ch + c] = uint8_t((sum + n / 2) / n);
        // Adds the column that enters the mask and takes off the one that leaves. The difference
        // may wrap below zero, but unsigned arithmetic brings the sum out right. The test avoids
        // reading past the last column.
        if (x + 1 < aw) sum += col[size_t((x + MaskWidth) * ch + c)] - col[size_t(x * ch + c)];
      }
    }
  }
}

// ---------------------------------------------------------------- strips

void TDIBmp::DrawTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect) {
  if (FDrawMode != dmAlphaBlend || BitCount() != 32) return TDIB::DrawTo(Dest, X, Y, SrcRect);
  // Both calls ask for full strength, 256 and 255 being the top of their own scales, so only the
  // pixels' alpha counts. Their colours are taken as premultiplied.
  if (Dest.BitCount() == 32)
    DrawAlphaBlend(Dest, X, Y, SrcRect, 256);
  else
    DrawAlpha(Dest, X, Y, SrcRect, 255);  // per-pixel alpha onto a 24-bit surface
}

void TDIBmp::Rescale(double XScale, double YScale, uint32_t Flags) {
  // Written as a negated comparison so that a NaN factor is refused as well.
  if (Empty() || !(XScale > 0) || !(YScale > 0)) return;
  uint32_t filter;
  if (Flags & 1) {
    filter = rsNearest;
    // Nearest-neighbour picks existing pixels, so 8-bit indexes can stay; the other filters mix
    // neighbours and need real colour channels, hence the 24-bit minimum in the other branch.
    if (BitCount() < 8) SetBitCount(24);
  } else {
    // Shrinking on either axis selects rsSuper unless flag 2 rules it out; everything else uses
    // rsLanczos. The bits 0x30000 are passed on as the caller gave them.
    filter = (!(Flags & 2) && std::min(XScale, YScale) < 1) ? rsSuper : rsLanczos;
    filter |= Flags & 0x30000;
    if (BitCount() < 24) SetBitCount(24);
  }
  // Taken after any change of depth and before SetSize, because it is the source of the resampling
  // and also supplies the depth of the new picture.
  TDIB copy(*this, true);
  int32_t oldW = Width(), oldH = Height();
  int32_t nw;
  // Rounding one frame and multiplying keeps the frames equally wide: four frames of 17 pixels at
  // 1.5 become 4 * 26 = 104 columns, where scaling the strip as a whole would give 102.
  if (FQVCount > 1)
    nw = std::max(1, RoundI(FrameWidth() * XScale)) * FQVCount;
  else
    nw = RoundI(oldW * XScale);
  int32_t nh = RoundI(oldH * YScale);
  nw = std::max(nw, 1), nh = std::max(nh, 1);
  // Bounded like every image, so an absurd factor cannot ask for unbounded memory.
  if (int64_t(nw) * nh > (int64_t(1) << 28)) return;
  SetSize(nw, nh, copy.BitCount());
  // Rounding the size changes the true ratio: 15 columns at 1.5 become 22, so the factor is
  // corrected to about 1.467 and the old picture fits the new one. Flag 4 keeps the factors as
  // given.
  if (!(Flags & 4)) XScale = double(nw) / oldW, YScale = double(nh) / oldH;
  if (FQVCount <= 1) {
    copy.Resample(*this, copy.ClientRect(), ClientRect(), XScale, YScale, 0, 0, filter);
  } else {
    // Frames are resampled one at a time, each from its own source rectangle into its own
    // destination, since the rounded frame width may not match a single scaling of the whole
    // strip.
    for (int32_t i = 0; i < FQVCount; ++i) {
      TRect s = dib::StripFrameRect(oldW, oldH, FQVCount, i);
      TRect d = FrameRectOf(i);
      copy.Resample(*this, s, d, XScale, YScale, 0, 0, filter | rsSubPixelEdges);
    }
  }
  Changed();
}

void TDIBmp::SetPixelsPerInch(int32_t PPI, uint32_t Flags) {
  if (PPI == PixelsPerInch()) return;
  // Densities below 96 count as 96 in the factor, although the field stores PPI as given: 96 to
  // 144 scales by 1.5. The scaling starts from the current pixels, so repeated changes add up
  // their losses.
  int32_t old = std::max(PixelsPerInch(), 96);
  double f = double(std::max(PPI, 96)) / old;
  SetPPIField(PPI);
  Rescale(f, f, Flags);
}

}  // namespace rz
