#include "libs/fontcache/GlyphCache.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

namespace rz::fontcache {

TStrike StrikeFromRecord(const TQFFontRecord& R) {
  auto fin = [](float v, float def, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : def; };
  TStrike s;
  s.Height = fin(R.Height, 16, 1, 1000);
  s.Aspect = fin(R.Aspect, 1, 0.05f, 20);
  s.Weight = fin(R.Weight, 0, -4, 8);
  s.WeightAspect = fin(R.WeightAspect, 0, 0, 4);
  s.Italic = fin(R.Italic, 0, -4, 4);
  s.Sharpness = fin(R.Sharpness, 1, 0, 8);
  s.Filter = R.Filter < QFF_Count ? R.Filter : uint16_t(QFF_Default);
  s.Hinting = R.Hinting < QFH_Count ? R.Hinting : uint16_t(QFH_Default);
  return s;
}

// A weight of 1 widens each side of a stroke by 1/24 of the height: the cursor presets'
// 1.25 gives a visible dark rim, the bold presets' 1/3..2/3 a semibold to bold stem.
double EmboldenPixels(const TStrike& S, double Scale) { return S.Weight * S.Height * Scale / 24.0; }

namespace {

constexpr double kShear = 0.4;
// Chord error of flattened curves in pixels: below what 8-bit coverage shows at text sizes.
constexpr double kTolerance = 0.1;  // italic 1 slants by atan(0.4), about 22 degrees

// Moves every point of each closed figure along the bisector of its neighbouring edges'
// outward normals (control points included, as the figures are treated as polygons).
void Embolden(std::vector<raster::TPointD>& P, const std::vector<raster::TPath::TVerb>& V, double Ex,
              double Ey) {
  if (Ex == 0 && Ey == 0) return;
  // Figure ranges in the point list.
  struct TRange { size_t A, B; };
  std::vector<TRange> figs;
  size_t pi = 0, start = 0;
  bool open = false;
  for (auto v : V) {
    switch (v) {
      case raster::TPath::vMove:
        if (open && pi > start) figs.push_back({start, pi});
        start = pi; pi += 1; open = true; break;
      case raster::TPath::vLine: pi += 1; break;
      case raster::TPath::vQuad: pi += 2; break;
      case raster::TPath::vCubic: pi += 3; break;
      case raster::TPath::vClose:
        if (open && pi > start) figs.push_back({start, pi});
        open = false; start = pi; break;
    }
  }
  if (open && pi > start) figs.push_back({start, pi});
  double area = 0;
  for (auto& f : figs)
    for (size_t i = f.A; i < f.B; ++i) {
      const auto& a = P[i];
      const auto& b = P[i + 1 < f.B ? i + 1 : f.A];
      area += a.X * b.Y - b.X * a.Y;
    }
  // Outward normal of an edge (dx, dy): right of it for counter-clockwise outer figures (y up).
  const double sign = area >= 0 ? 1 : -1;
  std::vector<raster::TPointD> out(P);
  for (auto& f : figs) {
    const size_t n = f.B - f.A;
    if (n < 3) continue;
    for (size_t i = 0; i < n; ++i) {
      const auto& c = P[f.A + i];
      // Nearest distinct neighbours (figures often repeat their first point at the end).
      size_t jp = i, jn = i;
      raster::TPointD pv = c, nx = c;
      for (size_t k = 1; k < n; ++k) {
        jp = (i + n - k) % n;
        pv = P[f.A + jp];
        if (std::hypot(pv.X - c.X, pv.Y - c.Y) > 1e-9) break;
      }
      for (size_t k = 1; k < n; ++k) {
        jn = (i + k) % n;
        nx = P[f.A + jn];
        if (std::hypot(nx.X - c.X, nx.Y - c.Y) > 1e-9) break;
      }
      double d1x = c.X - pv.X, d1y = c.Y - pv.Y, d2x = nx.X - c.X, d2y = nx.Y - c.Y;
      const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
      if (l1 < 1e-9 || l2 < 1e-9) continue;
      d1x /= l1; d1y /= l1; d2x /= l2; d2y /= l2;
      const double n1x = sign * d1y, n1y = -sign * d1x, n2x = sign * d2y, n2y = -sign * d2x;
      double bx = n1x + n2x, by = n1y + n2y;
      const double dot = 1 + n1x * n2x + n1y * n2y;  // 2cos²(θ/2)
      if (dot < 0.2) continue;  // near reversal: leave the spike alone
      bx /= dot; by /= dot;
      out[f.A + i].X = c.X + bx * Ex;
      out[f.A + i].Y = c.Y + by * Ey;
    }
  }
  P.swap(out);
}

void BoxBlur3(std::vector<uint8_t>& C, int W, int H) {
  std::vector<uint8_t> t(C.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int s = 0, n = 0;
      for (int k = -1; k <= 1; ++k)
        if (x + k >= 0 && x + k < W) { s += C[size_t(y * W + x + k)]; ++n; }
      t[size_t(y * W + x)] = uint8_t(s / 3);
      (void)n;
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int s = 0;
      for (int k = -1; k <= 1; ++k)
        if (y + k >= 0 && y + k < H) s += t[size_t((y + k) * W + x)];
      C[size_t(y * W + x)] = uint8_t(s / 3);
    }
}

}  // namespace

namespace {

// The outline, the rasteriser and their buffers are kept from glyph to glyph. They are made with
// the library, not as statics of the function: the guard of a function's static makes, on its
// first use in a thread, the threads library's record of that thread (a thread handle and an
// event), which no unload of this library gives back.
struct TGlyphScratch {
  std::mutex Lock;
  TGlyphShape Shape;
  TGlyphOutline Outline;
  raster::TRasterizer Rasterizer;
  std::vector<raster::TPolyline> Lines;
};
TGlyphScratch gScratch;

}  // namespace

void RenderGlyph(const TFontFace& Face, const TStrike& S, int Glyph, double SizeScale, int Phase,
                 TGlyphImage& Out) {
  {
    // A reused image keeps its buffers' memory.
    std::vector<uint8_t> cov = std::move(Out.Coverage), halo = std::move(Out.Halo);
    Out = TGlyphImage{};
    cov.clear(), halo.clear();
    Out.Coverage = std::move(cov), Out.Halo = std::move(halo);
  }
  std::lock_guard<std::mutex> l(gScratch.Lock);
  TGlyphShape& shape = gScratch.Shape;
  TGlyphOutline& o = gScratch.Outline;
  raster::TRasterizer& rasterizer = gScratch.Rasterizer;
  std::vector<raster::TPolyline>& lines = gScratch.Lines;
  const double scale = S.Height * SizeScale / Face.UnitsPerEm();
  const double sx = scale * S.Aspect, sy = scale;
  const double ex = EmboldenPixels(S, SizeScale), ey = ex * S.WeightAspect;
  const double phase = double(Phase) / kPhases;
  const bool plain = ex == 0 && ey == 0 && S.Italic == 0 && S.Hinting != QFH_Internal;
  // Contours that cannot cross need no crossing search; below 1e-4 px per unit the 1/8 unit
  // they keep apart would come near float rounding.
  const bool simple = plain && std::min(sx, sy) >= 1e-4 && Face.CannotCross(Glyph);
  // Plain simple glyphs are flattened as they are read, without their steps.
  const bool direct = plain && Face.ReadForFlatten(Glyph, shape);
  if (!direct) Face.Shape(Glyph, shape);
  if (shape.Empty) return;
  // Plain glyphs go to the rasteriser with a scale; the others get their points moved first.
  raster::TPath path;
  double x1, y1, x2, y2;
  if (plain) {
    x1 = shape.X1 * sx + phase; x2 = shape.X2 * sx + phase;
    y1 = -shape.Y2 * sy; y2 = -shape.Y1 * sy;
  } else {
    TFontFace::PathOf(shape, o);
    std::vector<raster::TPointD> pts = o.Path.Points();
    for (auto& p : pts) { p.X *= sx; p.Y *= sy; }
    Embolden(pts, o.Path.Verbs(), ex, ey);
    for (auto& p : pts) {
      p.X += kShear * S.Italic * p.Y;
      if (S.Hinting == QFH_Internal) { p.X = std::round(p.X); p.Y = std::round(p.Y); }
      p.X += phase;
      p.Y = -p.Y;
    }
    size_t i = 0;
    for (auto v : o.Path.Verbs()) {
      switch (v) {
        case raster::TPath::vMove: path.MoveTo(pts[i].X, pts[i].Y); i += 1; break;
        case raster::TPath::vLine: path.LineTo(pts[i].X, pts[i].Y); i += 1; break;
        case raster::TPath::vQuad: path.QuadTo(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y); i += 2; break;
        case raster::TPath::vCubic:
          path.CubicTo(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
          i += 3;
          break;
        case raster::TPath::vClose: path.Close(); break;
      }
    }
    if (!path.Bounds(x1, y1, x2, y2)) return;
  }
  Out.InkX1 = x1 - phase; Out.InkX2 = x2 - phase; Out.InkY1 = y1; Out.InkY2 = y2;
  const bool halo = S.Filter >= QFF_LightShadow && S.Filter <= QFF_OutGlow;
  // The outline's box holds all of its coverage; only spreading filters need room around it.
  const int pad = halo ? 4 : (S.Filter == QFF_Blur || S.Filter == QFF_Smoother) ? 2 : 0;
  if (!(x2 - x1 <= 4000 && y2 - y1 <= 4000)) return;  // absurd outlines draw nothing
  Out.X = int32_t(std::floor(x1)) - pad;
  Out.Y = int32_t(std::floor(y1)) - pad;
  Out.W = int32_t(std::ceil(x2)) + pad - Out.X;
  Out.H = int32_t(std::ceil(y2)) + pad - Out.Y;
  Out.Coverage.assign(size_t(Out.W) * size_t(Out.H), 0);
  {
    const raster::TTransform t = plain ? raster::TTransform{sx, -sy, phase - Out.X, double(-Out.Y)}
                                       : raster::TTransform{1, 1, double(-Out.X), double(-Out.Y)};
    if (direct) Face.FlattenRead(t, kTolerance, lines, true);
    else if (plain) FlattenShape(shape, t, kTolerance, lines);
    else raster::Flatten(path, t, kTolerance, lines);
    rasterizer.FillMask(Out.Coverage.data(), Out.W, Out.H, Out.W, lines, simple);
  }
  auto& c = Out.Coverage;
  const int W = Out.W, H = Out.H;
  // Coverage curves.
  double sharp = S.Sharpness;
  if (S.Filter == QFF_Sharper) sharp *= 1.4;
  if (sharp != 1) {
    uint8_t lut[256];
    for (int k = 0; k < 256; ++k) lut[k] = uint8_t(std::clamp((k - 127.5) * sharp + 127.5, 0.0, 255.0) + 0.5);
    lut[0] = 0;
    for (auto& v : c) v = lut[v];
  }
  if (S.Filter == QFF_Smoother) {
    std::vector<uint8_t> t(c);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int l = x > 0 ? t[size_t(y * W + x - 1)] : 0, r = x + 1 < W ? t[size_t(y * W + x + 1)] : 0;
        c[size_t(y * W + x)] = uint8_t((l + 2 * t[size_t(y * W + x)] + r + 2) / 4);
      }
  } else if (S.Filter == QFF_Blur) {
    BoxBlur3(c, W, H);
  }
  if (halo) {
    Out.Halo.assign(c.size(), 0);
    const bool shadow = S.Filter == QFF_LightShadow || S.Filter == QFF_StrongShadow;
    const int shift = shadow ? 1 : 0;
    for (int y = shift; y < H; ++y)
      for (int x = shift; x < W; ++x) Out.Halo[size_t(y * W + x)] = c[size_t((y - shift) * W + x - shift)];
    BoxBlur3(Out.Halo, W, H);
    if (!shadow || S.Filter == QFF_StrongShadow) BoxBlur3(Out.Halo, W, H);
    if (!shadow)
      for (auto& v : Out.Halo) v = uint8_t(std::min(255, v * 2));
    Out.HaloKind = S.Filter == QFF_Glow ? THalo::Glow : THalo::Shadow;
    Out.HaloAlpha = S.Filter == QFF_LightShadow ? 100 : S.Filter == QFF_StrongShadow ? 190 : S.Filter == QFF_Glow ? 90 : 150;
  }
  for (auto v : c)
    if (v) { Out.Blank = false; break; }
}

// --- cache

namespace {
struct TKey {
  uint32_t Face, Strike, Glyph;
  uint8_t Size, Phase;
  bool operator==(const TKey&) const = default;
};
struct TKeyHash {
  size_t operator()(const TKey& k) const {
    uint64_t h = k.Face * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(k.Strike) << 32 | k.Glyph) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= (uint64_t(k.Size) << 8 | k.Phase) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h ^ (h >> 29));
  }
};
}  // namespace

struct TGlyphCache::TImpl {
  using TList = std::list<std::pair<TKey, TGlyphImage>>;
  TList Lru;  // most recent first
  std::unordered_map<TKey, TList::iterator, TKeyHash> Map;
};

TGlyphCache::TGlyphCache(size_t MaxBytes) : FImpl(std::make_unique<TImpl>()), FMaxBytes(MaxBytes) {}
TGlyphCache::~TGlyphCache() = default;

size_t TGlyphCache::Count() const { return FImpl->Map.size(); }

void TGlyphCache::Clear() {
  FImpl->Map.clear();
  FImpl->Lru.clear();
  FBytes = 0;
  ++FGeneration;
}

void TGlyphCache::SetMaxBytes(size_t MaxBytes) { FMaxBytes = MaxBytes; }

const TGlyphImage& TGlyphCache::Find(const TFontFace& Face, uint32_t FaceId, const TStrike& S, uint32_t StrikeId,
                                     int Glyph, uint8_t SizeCode, int Phase) {
  const TKey key{FaceId, StrikeId, uint32_t(Glyph), SizeCode, uint8_t(Phase)};
  auto& m = *FImpl;
  auto it = m.Map.find(key);
  if (it != m.Map.end()) {
    ++FHits;
    if (it->second != m.Lru.begin()) m.Lru.splice(m.Lru.begin(), m.Lru, it->second);
    return it->second->second;
  }
  ++FMisses;
  m.Lru.emplace_front(key, TGlyphImage{});
  RenderGlyph(Face, S, Glyph, SizeCode ? SizeCode / 256.0 : 1.0, Phase, m.Lru.front().second);
  m.Map.emplace(key, m.Lru.begin());
  FBytes += m.Lru.front().second.Bytes();
  // Evict the oldest, never the image just made.
  while (FBytes > FMaxBytes && m.Lru.size() > 1) {
    auto& last = m.Lru.back();
    FBytes -= last.second.Bytes();
    m.Map.erase(last.first);
    m.Lru.pop_back();
    ++FGeneration;
  }
  return m.Lru.front().second;
}

}  // namespace rz::fontcache
