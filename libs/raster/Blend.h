// Pixel arithmetic of the rasteriser's compositing, shared with its tests: a portable scalar
// reference and the vector runs that must give the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rz::raster::blend {

inline uint32_t Mul255(uint32_t A, uint32_t B) {
  uint32_t t = A * B + 128;
  return (t + (t >> 8)) >> 8;
}

// Channels of P × A / 255 rounded to nearest, two lanes at a time.
inline uint32_t ScalePixel(uint32_t P, uint32_t A) {
  uint32_t rb = (P & 0x00FF00FFu) * A + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((P >> 8) & 0x00FF00FFu) * A + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Premultiplied source over destination.
inline uint32_t Over(uint32_t S, uint32_t D) { return S + ScalePixel(D, 255 - (S >> 24)); }

// D[i] = Over(S, D[i]) for a run: the reference.
inline void OverRunScalar(uint32_t* D, size_t N, uint32_t S) {
  for (size_t i = 0; i < N; ++i) D[i] = Over(S, D[i]);
}

// The same, four pixels per step where the machine has SSE2.
inline void OverRun(uint32_t* D, size_t N, uint32_t S) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i ia = _mm_set1_epi16(int16_t(255 - (S >> 24)));
  const __m128i k128 = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
  const __m128i src = _mm_set1_epi32(int32_t(S));
  size_t i = 0;
  for (; i + 4 <= N; i += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D + i));
    __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
    // (t + (t >> 8)) >> 8 is (t × 257) >> 16 for every t below 2^16: one high multiply.
    lo = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(lo, ia), k128), k257);
    hi = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(hi, ia), k128), k257);
    __m128i r = _mm_add_epi8(_mm_packus_epi16(lo, hi), src);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i), r);
  }
  OverRunScalar(D + i, N - i, S);
#else
  OverRunScalar(D, N, S);
#endif
}

// D[i] = Over(ScalePixel(S, Cov[i]), D[i]) for a run of any coverages (S premultiplied): the
// reference.
inline void CoverRunScalar(uint32_t* D, const uint8_t* Cov, size_t N, uint32_t S) {
  for (size_t i = 0; i < N; ++i) D[i] = Over(ScalePixel(S, Cov[i]), D[i]);
}

// The same, four pixels per step where the machine has SSE2: the partly covered pixels along
// edges, whose coverages differ from pixel to pixel. A premultiplied source never carries past
// a channel (S × c + D × (255 − S.a × c) stays within 255), so the lanes add as the scalar does.
inline void CoverRun(uint32_t* D, const uint8_t* Cov, size_t N, uint32_t S) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i k128 = _mm_set1_epi16(128), k255 = _mm_set1_epi16(255), k257 = _mm_set1_epi16(257);
  const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(S)), zero);
  auto mul255 = [&](__m128i a, __m128i b) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(a, b), k128), k257);
  };
  size_t i = 0;
  for (; i + 4 <= N; i += 4) {
    uint32_t c4;
    __builtin_memcpy(&c4, Cov + i, 4);
    __m128i c = _mm_cvtsi32_si128(int32_t(c4));
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c);  // each coverage four times
    const __m128i slo = mul255(src, _mm_unpacklo_epi8(c, zero)), shi = mul255(src, _mm_unpackhi_epi8(c, zero));
    // 255 − alpha of each scaled source pixel, in all four of its lanes.
    const __m128i ialo = _mm_sub_epi16(k255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF));
    const __m128i iahi = _mm_sub_epi16(k255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D + i));
    __m128i lo = _mm_add_epi16(mul255(_mm_unpacklo_epi8(d, zero), ialo), slo);
    __m128i hi = _mm_add_epi16(mul255(_mm_unpackhi_epi8(d, zero), iahi), shi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i), _mm_packus_epi16(lo, hi));
  }
  CoverRunScalar(D + i, Cov + i, N - i, S);
#else
  CoverRunScalar(D, Cov, N, S);
#endif
}

inline void FillRun(uint32_t* D, size_t N, uint32_t S) {
#if defined(__SSE2__)
  if (N >= 4) {
    const __m128i s = _mm_set1_epi32(int32_t(S));
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i), s);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i + 4), s);
    }
    if (i + 4 <= N) _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i), s), i += 4;
    // The last few pixels by one store that overlaps pixels already written.
    if (i < N) _mm_storeu_si128(reinterpret_cast<__m128i*>(D + N - 4), s);
    return;
  }
#endif
  for (size_t i = 0; i < N; ++i) D[i] = S;
}

// Length of the run of bytes equal to V from P (at most N).
inline size_t RunOf(const uint8_t* P, size_t N, uint8_t V) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi8(char(V));
  while (i + 16 <= N) {
    unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i)), v)));
    if (m != 0xFFFFu) return i + size_t(__builtin_ctz(~m));
    i += 16;
  }
#endif
  const uint64_t pat = 0x0101010101010101ull * V;
  while (i + 8 <= N) {
    uint64_t w;
    __builtin_memcpy(&w, P + i, 8);
    if (w != pat) break;
    i += 8;
  }
  while (i < N && P[i] == V) ++i;
  return i;
}

// Count of leading cells of P (at most N) that hold +0.0; a -0.0 stops the count, which only
// sends it down the slower exact path.
inline size_t ZeroCells(const float* P, size_t N) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= N) {
    const __m128i* q = reinterpret_cast<const __m128i*>(P + i);
    __m128i v = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                             _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0xFFFF) break;
    i += 16;
  }
#endif
  while (i + 4 <= N) {
    uint64_t a, b;
    __builtin_memcpy(&a, P + i, 8);
    __builtin_memcpy(&b, P + i + 2, 8);
    if (a | b) break;
    i += 4;
  }
  while (i < N && P[i] == 0.0f) ++i;
  return i;
}

}  // namespace rz::raster::blend
