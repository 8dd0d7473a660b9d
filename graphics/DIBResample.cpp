// Resample: separable filtering with precomputed taps (14-bit weights), a horizontal pass over
// the source rows the destination needs, then a vertical pass. Pixel centres map onto pixel
// centres: destination x samples the source at (x + 0.5 - XShift') / XFactor - 0.5.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/DIBInternal.h"
#include "graphics/DIBmp.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define RZ_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define RZ_RESAMPLE_AVX2 1
#endif
#endif

namespace rz {

namespace {

constexpr int32_t kOne = 1 << 14;
constexpr double kPi = 3.14159265358979323846;
// The work buffers of one call stay below this; beyond it nothing is drawn.
constexpr size_t kMaxWork = size_t(64) << 20;

struct TTaps {
  std::vector<int32_t> Start;   // first source index per destination pixel
  std::vector<int32_t> Count;   // taps per destination pixel
  std::vector<int16_t> Weight;  // Count weights each, at Offset
  std::vector<int32_t> Offset;
  int32_t MaxCount = 0;
};

double Cubic(double x) {  // Catmull-Rom
  x = std::fabs(x);
  if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
  if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
  return 0;
}
double Lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  double px = kPi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// Taps for Count destination pixels starting at D0: destination pixel d samples the source
// around (d + 0.5 - Shift) / Factor - 0.5; indices stay inside [Lo, Hi).
bool BuildTaps(TTaps& t, int32_t D0, int32_t Count, double Factor, double Shift, int32_t Lo, int32_t Hi,
               uint32_t Filter) {
  {
    // Refuse before building: a tiny factor would ask for billions of taps.
    double scale0 = Factor < 1 ? 1 / Factor : 1;
    double perPixel = Filter == rsNearest ? 1 : Filter == rsBilinear ? 2 : Filter == rsSuper ? scale0 + 2
                      : Filter == rsBicubic ? 4 * scale0 + 2 : 6 * scale0 + 2;
    if (!(perPixel * Count < double(kMaxWork / 8))) return false;
  }
  t.Start.resize(size_t(Count));
  t.Count.resize(size_t(Count));
  t.Offset.resize(size_t(Count));
  t.Weight.clear();
  t.MaxCount = 0;
  double scale = Factor < 1 ? 1 / Factor : 1;  // widened kernels when reducing
  std::vector<double> w, f;
  for (int32_t i = 0; i < Count; ++i) {
    double d = D0 + i;
    w.clear();
    int32_t first = 0;
    if (Filter == rsNearest) {
      first = int32_t(std::floor((d + 0.5 - Shift) / Factor));
      w.push_back(1);
    } else if (Filter == rsSuper) {
      double a = (d - Shift) / Factor, b = (d + 1 - Shift) / Factor;
      first = int32_t(std::floor(a));
      for (int32_t s = first; s < b; ++s) w.push_back(std::max(0.0, std::min(b, s + 1.0) - std::max(a, double(s))));
    } else {
      double c = (d + 0.5 - Shift) / Factor - 0.5;
      double support = Filter == rsBilinear ? 1 : Filter == rsBicubic ? 2 * scale : 3 * scale;
      double ks = Filter == rsBilinear ? 1 : scale;
      first = int32_t(std::floor(c - support)) + 1;
      if (Filter == rsBilinear) first = int32_t(std::floor(c));
      int32_t last = Filter == rsBilinear ? first + 1 : int32_t(std::ceil(c + support)) - 1;
      for (int32_t s = first; s <= last; ++s) {
        double x = (s - c) / ks;
        w.push_back(Filter == rsBilinear ? std::max(0.0, 1 - std::fabs(s - c))
                    : Filter == rsBicubic ? Cubic(x)
                                          : Lanczos3(x));
      }
    }
    // Fold taps outside the allowed range onto its edge.
    int32_t lo = std::clamp(first, Lo, Hi - 1), hi = std::clamp(first + int32_t(w.size()) - 1, Lo, Hi - 1);
    f.assign(size_t(hi - lo + 1), 0.0);
    for (size_t k = 0; k < w.size(); ++k) f[size_t(std::clamp(first + int32_t(k), Lo, Hi - 1) - lo)] += w[k];
    double sum = 0;
    for (double v : f) sum += v;
    if (!(std::fabs(sum) > 1e-12)) f.assign(1, 1.0), sum = 1, hi = lo;
    t.Start[size_t(i)] = lo;
    t.Count[size_t(i)] = hi - lo + 1;
    t.Offset[size_t(i)] = int32_t(t.Weight.size());
    int32_t total = 0, big = 0;
    for (size_t k = 0; k < f.size(); ++k) {
      int32_t q = dib::RoundI(f[k] / sum * kOne);
      t.Weight.push_back(int16_t(std::clamp(q, -32768, 32767)));
      total += q;
      if (std::abs(q) > std::abs(t.Weight[size_t(t.Offset[size_t(i)]) + size_t(big)])) big = int32_t(k);
    }
    t.Weight[size_t(t.Offset[size_t(i)] + big)] = int16_t(t.Weight[size_t(t.Offset[size_t(i)] + big)] + (kOne - total));
    t.MaxCount = std::max(t.MaxCount, hi - lo + 1);
  }
  return true;
}

// RoundI for 0 <= V < 2^31 without a library call: adding and taking away 1.5 * 2^52 rounds
// in the current mode, ties to even, as nearbyint does (strict floating point keeps the sum).
inline int32_t RoundSmall(double V) {
  constexpr double kBig = 6755399441055744.0;
  return int32_t((V + kBig) - kBig);
}

// The bilinear taps of BuildTaps without its general folding: the same doubles in the same
// order, so the same taps. The general builder took a sixth of a 512 to 700 enlargement.
bool BuildBilinearTaps(TTaps& t, int32_t D0, int32_t Count, double Factor, double Shift, int32_t Lo, int32_t Hi) {
  if (!(2.0 * Count < double(kMaxWork / 8))) return false;
  t.Start.resize(size_t(Count));
  t.Count.resize(size_t(Count));
  t.Offset.resize(size_t(Count));
  t.Weight.resize(size_t(Count) * 2);
  t.MaxCount = 0;
  int32_t used = 0;
  for (int32_t i = 0; i < Count; ++i) {
    double d = D0 + i;
    double c = (d + 0.5 - Shift) / Factor - 0.5;
    int32_t first = int32_t(std::floor(c));
    double w0 = std::max(0.0, 1 - std::fabs(first - c)), w1 = std::max(0.0, 1 - std::fabs((first + 1) - c));
    int32_t lo = std::clamp(first, Lo, Hi - 1), hi = std::clamp(first + 1, Lo, Hi - 1);
    // Both taps folded onto one edge pixel add up there.
    double f0 = lo == hi ? 0.0 + w0 + w1 : 0.0 + w0, f1 = 0.0 + w1;
    double sum = lo == hi ? 0.0 + f0 : 0.0 + f0 + f1;
    if (!(std::fabs(sum) > 1e-12)) f0 = 1, sum = 1, hi = lo;
    t.Start[size_t(i)] = lo;
    t.Count[size_t(i)] = hi - lo + 1;
    t.Offset[size_t(i)] = used;
    if (hi == lo) {  // a single tap takes all the weight whatever it rounded to
      t.Weight[size_t(used++)] = int16_t(kOne);
      t.MaxCount = std::max(t.MaxCount, 1);
      continue;
    }
    // The sum is mostly exactly 1, and dividing by 1 changes nothing.
    if (sum != 1.0) f0 /= sum, f1 /= sum;
    int32_t q0 = RoundSmall(f0 * kOne), q1 = RoundSmall(f1 * kOne), rest = kOne - q0 - q1;
    if (q1 > q0)
      q1 += rest;
    else
      q0 += rest;
    t.Weight[size_t(used++)] = int16_t(q0);
    t.Weight[size_t(used++)] = int16_t(q1);
    t.MaxCount = 2;
  }
  t.Weight.resize(size_t(used));
  return true;
}

// Horizontal pass of one source row: Ch channels, results scaled by 2^7.
template <int Ch>
void HPass(const uint8_t* src, int32_t* out, const TTaps& t, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = src + size_t(t.Start[size_t(i)]) * Ch;
    const int16_t* w = &t.Weight[size_t(t.Offset[size_t(i)])];
    int32_t cnt = t.Count[size_t(i)];
    int32_t acc[Ch] = {};
    for (int32_t k = 0; k < cnt; ++k, p += Ch)
      for (int c = 0; c < Ch; ++c) acc[c] += p[c] * w[k];
    for (int c = 0; c < Ch; ++c) out[i * Ch + c] = (acc[c] + 64) >> 7;
  }
}

// Bilinear 32-bit rows: every pixel has two taps.
void HPass2x4(const uint8_t* src, int32_t* out, const TTaps& t, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = src + size_t(t.Start[size_t(i)]) * 4;
    const int16_t* w = &t.Weight[size_t(t.Offset[size_t(i)])];
    if (t.Count[size_t(i)] == 1) {
      for (int c = 0; c < 4; ++c) out[i * 4 + c] = (p[c] * kOne + 64) >> 7;
      continue;
    }
    int32_t w0 = w[0], w1 = w[1];
    for (int c = 0; c < 4; ++c) out[i * 4 + c] = (p[c] * w0 + p[c + 4] * w1 + 64) >> 7;
  }
}

#ifdef RZ_SSE2
// The 7-bit weight of pixel I's right tap (0 with one tap), as the two-tap kernels use it.
int32_t RightWeight7(const TTaps& T, int32_t I) {
  if (T.Count[size_t(I)] != 2) return 0;
  return std::clamp((T.Weight[size_t(T.Offset[size_t(I)]) + 1] + 64) >> 7, 0, 128);
}

// What both two-tap kernels work from: the source columns the horizontal taps reach, and per
// destination pixel its first tap (in channels from Col0) and its right weight.
struct TTwoTapPlan {
  int32_t Col0 = 0, Cols = 0;
  std::vector<int32_t> Index;
  std::vector<int16_t> Right;
};

TTwoTapPlan PlanTwoTaps(const TTaps& tx, int32_t dw) {
  TTwoTapPlan p;
  int32_t cx0 = tx.Start[0], cx1 = tx.Start[0];
  for (int32_t x = 0; x < dw; ++x) {
    cx0 = std::min(cx0, tx.Start[size_t(x)]);
    cx1 = std::max(cx1, tx.Start[size_t(x)] + tx.Count[size_t(x)]);
  }
  p.Col0 = cx0;
  p.Cols = cx1 - cx0;
  p.Index.resize(static_cast<size_t>(dw));
  p.Right.resize(static_cast<size_t>(dw));
  for (int32_t x = 0; x < dw; ++x) {
    p.Right[size_t(x)] = int16_t(RightWeight7(tx, x));
    p.Index[size_t(x)] = (tx.Start[size_t(x)] - cx0) * 4;
  }
  return p;
}

#endif

#ifdef RZ_RESAMPLE_AVX2
// Per four destination pixels (two per 128-bit lane): which bytes of the lane's 16 bytes of the
// blended row go beside which, and their 7-bit weights, as unsigned-by-signed byte products
// take them. A weight of 128 does not fit a signed byte: such a pixel takes its one source
// pixel twice at 64 + 64, which is the same sum.
struct alignas(32) TQuad {
  uint8_t Mask[32];
  int8_t W[32];
};

// How a lane's 16 bytes are read: one window of four source pixels for both of its destination
// pixels (enlargements and reductions down to one half), or two source pixels for each.
enum class TWindows { Pair, Pixel };

// Builds the quads and the windows' offsets (bytes into the blended row; two per quad with
// Pair, four with Pixel). False where a Pair window would need more than four source pixels
// (reductions below one half) or the row is too narrow for the windows.
bool PlanQuads(const TTwoTapPlan& p, int32_t dw, TWindows mode, std::vector<TQuad>& quads, std::vector<int32_t>& offs) {
  const int32_t span = mode == TWindows::Pair ? 4 : 2;
  if (p.Cols < span || dw < 1) return false;
  const int32_t nq = (dw + 3) / 4;
  quads.resize(size_t(nq));
  offs.resize(size_t(nq) * (mode == TWindows::Pair ? 2 : 4));
  for (int32_t pr = 0; pr < nq * 2; ++pr) {
    int32_t lo[2], hi[2], wl[2], wh[2];
    for (int h = 0; h < 2; ++h) {
      const int32_t x = std::min(pr * 2 + h, dw - 1);  // past the end: copies of the last pixel
      const int32_t s = p.Index[size_t(x)] / 4, w = p.Right[size_t(x)];
      if (w == 0)
        lo[h] = hi[h] = s, wl[h] = wh[h] = 64;
      else if (w == 128)
        lo[h] = hi[h] = s + 1, wl[h] = wh[h] = 64;
      else
        lo[h] = s, hi[h] = s + 1, wl[h] = 128 - w, wh[h] = w;
    }
    int32_t base[2];  // first source pixel of each destination pixel's bytes in the lane
    if (mode == TWindows::Pair) {
      const int32_t ws = std::min(std::min(lo[0], lo[1]), p.Cols - 4);
      if (std::max(hi[0], hi[1]) - ws > 3) return false;
      offs[size_t(pr)] = ws * 4;
      base[0] = base[1] = ws;
    } else {
      for (int h = 0; h < 2; ++h) {
        const int32_t ws = std::min(lo[h], p.Cols - 2);
        offs[size_t(pr * 2 + h)] = ws * 4;
        base[h] = ws - 2 * h;  // the second pixel's window is the lane's upper eight bytes
      }
    }
    TQuad& q = quads[size_t(pr / 2)];
    for (int h = 0; h < 2; ++h)
      for (int c = 0; c < 4; ++c) {
        const int b = (pr % 2) * 16 + h * 8 + c * 2;
        q.Mask[b] = uint8_t((lo[h] - base[h]) * 4 + c), q.Mask[b + 1] = uint8_t((hi[h] - base[h]) * 4 + c);
        q.W[b] = int8_t(wl[h]), q.W[b + 1] = int8_t(wh[h]);
      }
  }
  return true;
}

// Four destination pixels of a blended row, as 16-bit channels.
template <TWindows Mode>
__attribute__((target("avx2"))) inline __m256i QuadPixels(const uint8_t* v, const int32_t* offs, const TQuad& q) {
  const __m256i round = _mm256_set1_epi16(64);
  __m128i lo, hi;
  if constexpr (Mode == TWindows::Pair) {
    lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + offs[0]));
    hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + offs[1]));
  } else {
    lo = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + offs[0])),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + offs[1])));
    hi = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + offs[2])),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + offs[3])));
  }
  __m256i s = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
  s = _mm256_shuffle_epi8(s, _mm256_load_si256(reinterpret_cast<const __m256i*>(q.Mask)));
  __m256i m = _mm256_maddubs_epi16(s, _mm256_load_si256(reinterpret_cast<const __m256i*>(q.W)));
  return _mm256_srli_epi16(_mm256_add_epi16(m, round), 7);
}

// One destination row from its blended row.
template <TWindows Mode>
__attribute__((target("avx2"))) void QuadRow(const uint8_t* v, const std::vector<TQuad>& quads, const int32_t* offs,
                                             uint8_t* out, int32_t dw) {
  constexpr size_t per = Mode == TWindows::Pair ? 2 : 4;  // offsets per quad
  int32_t x = 0;
  for (; x + 8 <= dw; x += 8) {
    const size_t q = size_t(x / 4);
    __m256i a = QuadPixels<Mode>(v, offs + q * per, quads[q]), b = QuadPixels<Mode>(v, offs + (q + 1) * per, quads[q + 1]);
    // Packing works within lanes: pixels 0 1 4 5 2 3 6 7, put back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  if (x < dw) {
    const size_t q = size_t(x / 4);
    __m256i a = QuadPixels<Mode>(v, offs + q * per, quads[q]);
    __m256i b = q + 1 < quads.size() ? QuadPixels<Mode>(v, offs + (q + 1) * per, quads[q + 1]) : a;
    uint8_t last[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(last), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    std::memcpy(out + 4 * x, last, size_t(dw - x) * 4);
  }
}

// Thirty-two bytes of two source rows blended vertically with 7-bit weights held as byte pairs.
__attribute__((target("avx2"))) inline void BlendRows32(const uint8_t* r0, const uint8_t* r1, uint8_t* v, __m256i w) {
  const __m256i round = _mm256_set1_epi16(64);
  __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0));
  __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1));
  __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(p, q), w);
  __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(p, q), w);
  lo = _mm256_srli_epi16(_mm256_add_epi16(lo, round), 7);
  hi = _mm256_srli_epi16(_mm256_add_epi16(hi, round), 7);
  // Unpacking and packing both work within lanes, so the bytes come back in their order.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), _mm256_packus_epi16(lo, hi));
}

// Bilinear32's arithmetic, so its pixels, on bytes: the vertical blend is kept in 8 bits (it
// never exceeds 255) and both passes multiply and add byte pairs in one instruction; the
// horizontal pass picks its taps with one shuffle per four destination pixels. A row at weight
// 0 or 128 is the source row itself, and a blend is reused while the rows and weight repeat.
// Returns false, having drawn nothing, where the columns read are fewer than two.
__attribute__((target("avx2"))) bool Bilinear32Avx2Bytes(const TDIB& src, TDIB& dst, const TRect& d, const TTaps& tx,
                                                          const TTaps& ty) {
  const int32_t dw = d.Right - d.Left, dh = d.Bottom - d.Top;
  const TTwoTapPlan plan = PlanTwoTaps(tx, dw);
  std::vector<TQuad> quads;
  std::vector<int32_t> offs;
  TWindows mode = TWindows::Pair;
  if (!PlanQuads(plan, dw, mode, quads, offs) && !PlanQuads(plan, dw, mode = TWindows::Pixel, quads, offs)) return false;
  const int32_t cx0 = plan.Col0, rowBytes = plan.Cols * 4;
  std::vector<uint8_t> blend(static_cast<size_t>(rowBytes));
  int32_t blendRow = -1, blendWeight = -1;
  for (int32_t y = 0; y < dh; ++y) {
    const int32_t s0 = ty.Start[size_t(y)];
    const int32_t w1 = RightWeight7(ty, y);
    const uint8_t* r0 = src.PixelAddr(cx0, s0);
    const uint8_t* v = r0;
    if (w1 == 128) {
      v = src.PixelAddr(cx0, s0 + 1);
    } else if (w1 != 0) {
      v = blend.data();
      if (s0 != blendRow || w1 != blendWeight) {
        const uint8_t* r1 = src.PixelAddr(cx0, s0 + 1);
        if (rowBytes >= 32) {
          const __m256i w = _mm256_set1_epi16(int16_t(w1 << 8 | (128 - w1)));
          int32_t i = 0;
          for (; i + 32 <= rowBytes; i += 32) BlendRows32(r0 + i, r1 + i, blend.data() + i, w);
          if (i < rowBytes) BlendRows32(r0 + rowBytes - 32, r1 + rowBytes - 32, blend.data() + rowBytes - 32, w);
        } else {
          for (int32_t i = 0; i < rowBytes; ++i) blend[size_t(i)] = uint8_t((r0[i] * (128 - w1) + r1[i] * w1 + 64) >> 7);
        }
        blendRow = s0, blendWeight = w1;
      }
    }
    uint8_t* out = dst.PixelAddr(d.Left, d.Top + y);
    if (mode == TWindows::Pair)
      QuadRow<TWindows::Pair>(v, quads, offs.data(), out, dw);
    else
      QuadRow<TWindows::Pixel>(v, quads, offs.data(), out, dw);
  }
  return true;
}
#endif

#ifdef RZ_SSE2
// Bilinear on 32-bit pixels with 7-bit weights: a vertical blend of the two source rows over
// the columns the row needs, then two taps per destination pixel, two pixels per step.
void Bilinear32(const TDIB& src, TDIB& dst, const TRect& d, const TTaps& tx, const TTaps& ty) {
  int32_t dw = d.Right - d.Left, dh = d.Bottom - d.Top;
  const TTwoTapPlan plan = PlanTwoTaps(tx, dw);
  const int32_t cx0 = plan.Col0, cols = plan.Cols;
  const std::vector<int32_t>& ix = plan.Index;
  // One spare pixel (and SIMD slack) so that a single-tap pixel may read its right neighbour.
  std::vector<uint16_t> v(size_t(cols + 8) * 4, 0);
  struct alignas(16) TW {
    int16_t w[8];
  };
  std::vector<TW> wx(static_cast<size_t>(dw));
  for (int32_t x = 0; x < dw; ++x) {
    const int16_t w1 = plan.Right[size_t(x)];
    for (int k = 0; k < 4; ++k) wx[size_t(x)].w[k] = int16_t(128 - w1), wx[size_t(x)].w[k + 4] = w1;
  }
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(64);
  for (int32_t y = 0; y < dh; ++y) {
    int32_t s0 = ty.Start[size_t(y)];
    int32_t two = ty.Count[size_t(y)] == 2;
    int32_t w1 = RightWeight7(ty, y);
    const uint8_t* r0 = src.PixelAddr(cx0, s0);
    const uint8_t* r1 = two ? src.PixelAddr(cx0, s0 + 1) : r0;
    __m128i a0 = _mm_set1_epi16(int16_t(128 - w1)), a1 = _mm_set1_epi16(int16_t(w1));
    int32_t i = 0;
    for (; i + 4 <= cols; i += 4) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 4 * i));
      __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 4 * i));
      __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), a0), _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), a1));
      __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), a0), _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), a1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&v[size_t(i) * 4]), _mm_srli_epi16(_mm_add_epi16(lo, round), 7));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&v[size_t(i) * 4 + 8]), _mm_srli_epi16(_mm_add_epi16(hi, round), 7));
    }
    for (; i < cols; ++i)
      for (int k = 0; k < 4; ++k) v[size_t(i) * 4 + k] = uint16_t((r0[4 * i + k] * (128 - w1) + r1[4 * i + k] * w1 + 64) >> 7);
    for (int k = 0; k < 4; ++k) v[size_t(cols) * 4 + k] = v[size_t(cols - 1) * 4 + k];
    uint8_t* out = dst.PixelAddr(d.Left, d.Top + y);
    int32_t x = 0;
    auto tap = [&](int32_t xx) {
      __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v[size_t(ix[size_t(xx)])]));
      __m128i m = _mm_mullo_epi16(pv, _mm_load_si128(reinterpret_cast<const __m128i*>(wx[size_t(xx)].w)));
      return _mm_add_epi16(m, _mm_srli_si128(m, 8));
    };
    for (; x + 2 <= dw; x += 2) {
      __m128i r = _mm_unpacklo_epi64(tap(x), tap(x + 1));
      r = _mm_srli_epi16(_mm_add_epi16(r, round), 7);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(r, zero));
    }
    if (x < dw) {
      __m128i r = _mm_srli_epi16(_mm_add_epi16(tap(x), round), 7);
      uint32_t px = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero)));
      std::memcpy(out + 4 * x, &px, 4);
    }
  }
}
#endif

}  // namespace

std::vector<int32_t> dib::BilinearTaps(bool Fast, int32_t D0, int32_t Count, double Factor, double Shift, int32_t Lo,
                                       int32_t Hi) {
  TTaps t;
  std::vector<int32_t> r;
  if (!(Fast ? BuildBilinearTaps(t, D0, Count, Factor, Shift, Lo, Hi) : BuildTaps(t, D0, Count, Factor, Shift, Lo, Hi, rsBilinear)))
    return r;
  for (int32_t i = 0; i < Count; ++i) {
    r.push_back(t.Start[size_t(i)]);
    r.push_back(t.Count[size_t(i)]);
    for (int32_t k = 0; k < t.Count[size_t(i)]; ++k) r.push_back(t.Weight[size_t(t.Offset[size_t(i)] + k)]);
  }
  return r;
}

void TDIB::Resample(TDIB& Dest, const TRect& SrcRect, const TRect& DstRect, double XFactor, double YFactor,
                    double XShift, double YShift, uint32_t Flags) {
  if (Empty() || Dest.Empty() || !(XFactor > 0) || !(YFactor > 0) || !std::isfinite(XFactor) ||
      !std::isfinite(YFactor))
    return;
  int32_t bits = FBitCount;
  if ((bits != 8 && bits != 24 && bits != 32) || Dest.FBitCount != bits) return;
  uint32_t filter = Flags & 0x1F;
  filter = filter & (~filter + 1);  // lowest filter bit
  if (!filter) filter = rsNearest;
  PBits();

  if (Flags & (rsZeroBorder | rsReplicateBorder)) {
    // A margin of three pixels so that the filter sees no hard edge.
    int32_t w = SrcRect.Right - SrcRect.Left, h = SrcRect.Bottom - SrcRect.Top;
    if (w <= 0 || h <= 0) return;
    TDIB tmp(w + 6, h + 6, bits, true);
    tmp.FillRect(tmp.ClientRect(), 0, 256);
    CopyWithBorder(tmp, 3, 3, SrcRect, TRect{3, 3, 3, 3}, (Flags & rsReplicateBorder) != 0);
    tmp.Resample(Dest, tmp.ClientRect(), DstRect, XFactor, YFactor, XShift - 3 * XFactor, YShift - 3 * YFactor,
                 Flags & ~uint32_t(rsZeroBorder | rsReplicateBorder));
    return;
  }

  // Destination area, clipped; source mapping in buffer coordinates of both surfaces.
  TRect d = DstRect;
  if (!Dest.ClipRectTo(d)) return;
  double xs = XShift - SrcRect.Left * XFactor + DstRect.Left;
  double ys = YShift - SrcRect.Top * YFactor + DstRect.Top;
  // The source region the taps may read: the rectangle itself with sub-pixel edges (frames of a
  // strip never bleed into each other), else the whole picture.
  TRect region = (Flags & rsSubPixelEdges) ? SrcRect : TRect{-FOffsetX, -FOffsetY, FWidth - FOffsetX, FHeight - FOffsetY};
  dib::Intersect(region, TRect{-FOffsetX, -FOffsetY, FWidth - FOffsetX, FHeight - FOffsetY});
  if (dib::IsEmpty(region)) return;
  int32_t dw = d.Right - d.Left, dh = d.Bottom - d.Top;
  TTaps tx, ty;
  if (filter == rsBilinear) {
    if (!BuildBilinearTaps(tx, d.Left, dw, XFactor, xs, region.Left, region.Right)) return;
    if (!BuildBilinearTaps(ty, d.Top, dh, YFactor, ys, region.Top, region.Bottom)) return;
  } else {
    if (!BuildTaps(tx, d.Left, dw, XFactor, xs, region.Left, region.Right, filter)) return;
    if (!BuildTaps(ty, d.Top, dh, YFactor, ys, region.Top, region.Bottom, filter)) return;
  }
  int32_t ch = bits / 8;

  if (filter == rsNearest) {
    for (int32_t y = 0; y < dh; ++y) {
      const uint8_t* srow = PixelAddr(0, ty.Start[size_t(y)]);
      uint8_t* drow = Dest.PixelAddr(d.Left, d.Top + y);
      if (ch == 4) {
        const uint32_t* s4 = reinterpret_cast<const uint32_t*>(srow);
        uint32_t* d4 = reinterpret_cast<uint32_t*>(drow);
        for (int32_t x = 0; x < dw; ++x) d4[x] = s4[tx.Start[size_t(x)]];
      } else {
        for (int32_t x = 0; x < dw; ++x) std::memcpy(drow + x * ch, srow + int64_t(tx.Start[size_t(x)]) * ch, size_t(ch));
      }
    }
    return;
  }

#ifdef RZ_SSE2
#ifdef RZ_RESAMPLE_AVX2
  if (filter == rsBilinear && ch == 4 && dib::UseAvx2()) {
    if (Bilinear32Avx2Bytes(*this, Dest, d, tx, ty)) return;
  }
#endif
  if (filter == rsBilinear && ch == 4) return Bilinear32(*this, Dest, d, tx, ty);
#endif

  // Horizontal pass over the source rows the vertical taps reach.
  int32_t r0 = ty.Start[0], r1 = ty.Start[0];
  for (int32_t y = 0; y < dh; ++y) {
    r0 = std::min(r0, ty.Start[size_t(y)]);
    r1 = std::max(r1, ty.Start[size_t(y)] + ty.Count[size_t(y)]);
  }
  size_t rowLen = size_t(dw) * size_t(ch);
  size_t need = size_t(r1 - r0) * rowLen;
  if (need > kMaxWork / sizeof(int32_t)) return;
  std::vector<int32_t> mid;
  try {
    mid.resize(need);
  } catch (const std::bad_alloc&) {
    return;
  }
  bool twoTap = filter == rsBilinear && ch == 4;
  for (int32_t r = r0; r < r1; ++r) {
    const uint8_t* s = PixelAddr(0, r);
    int32_t* o = &mid[size_t(r - r0) * rowLen];
    if (twoTap)
      HPass2x4(s, o, tx, dw);
    else if (ch == 4)
      HPass<4>(s, o, tx, dw);
    else if (ch == 3)
      HPass<3>(s, o, tx, dw);
    else
      HPass<1>(s, o, tx, dw);
  }
  // Vertical pass; premultiplied colours stay at or below their alpha.
  bool clampToAlpha = ch == 4 && FPremultiplied;
  std::vector<int32_t> acc(rowLen);
  for (int32_t y = 0; y < dh; ++y) {
    int32_t cnt = ty.Count[size_t(y)];
    const int16_t* w = &ty.Weight[size_t(ty.Offset[size_t(y)])];
    const int32_t* m = &mid[size_t(ty.Start[size_t(y)] - r0) * rowLen];
    std::fill(acc.begin(), acc.end(), 1 << 20);
    for (int32_t k = 0; k < cnt; ++k, m += rowLen) {
      int32_t wk = w[k];
      for (size_t i = 0; i < rowLen; ++i) acc[i] += m[i] * wk;
    }
    uint8_t* drow = Dest.PixelAddr(d.Left, d.Top + y);
    for (size_t i = 0; i < rowLen; ++i) drow[i] = uint8_t(std::clamp(acc[i] >> 21, 0, 255));
    if (clampToAlpha)
      for (int32_t x = 0; x < dw; ++x) {
        uint8_t* p = drow + 4 * x;
        p[0] = std::min(p[0], p[3]), p[1] = std::min(p[1], p[3]), p[2] = std::min(p[2], p[3]);
      }
  }
}

}  // namespace rz
