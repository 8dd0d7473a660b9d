#include "libs/fontcache/FontFace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Strings.h"

// stb_truetype follows offsets without looking at the file's size; everything it reads is
// checked (or repaired) below before it runs. Its asserts would only stop the process on data
// we already refuse, so they are off.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"

namespace rz::fontcache {

namespace {

constexpr size_t kMaxFileSize = 64u << 20;
constexpr int kMaxComponentDepth = 8;
constexpr int kMaxGlyphPoints = 20000;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int16_t S16(const uint8_t* p) { return int16_t(U16(p)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
void Put32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v); }

struct TTable {
  uint32_t Off = 0, Len = 0;
  explicit operator bool() const { return Off != 0; }
};

struct TBox {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool Empty = true;
  int Points = 0;  // points stb will produce, components included
  void Add(double X, double Y) {
    if (Empty) { X1 = X2 = X; Y1 = Y2 = Y; Empty = false; return; }
    X1 = std::min(X1, X); X2 = std::max(X2, X); Y1 = std::min(Y1, Y); Y2 = std::max(Y2, Y);
  }
};

// Every offset of a CFF INDEX lies inside it (stb subtracts them as signed integers).
bool CheckCffIndex(stbtt__buf idx) {
  if (idx.size == 0) return true;
  if (idx.size < 2) return false;
  stbtt__buf_seek(&idx, 0);
  const int count = stbtt__buf_get16(&idx);
  if (count == 0) return true;
  const int offsize = stbtt__buf_get8(&idx);
  if (offsize < 1 || offsize > 4) return false;
  const int64_t header = 2 + int64_t(count + 1) * offsize;
  if (header > idx.size) return false;
  const int64_t dataSize = idx.size - header + 1;
  for (int i = 0; i <= count; ++i) {
    const int64_t o = stbtt__buf_get(&idx, offsize);
    if (o < 1 || o > dataSize) return false;
  }
  return true;
}

// stb's Type 2 interpreter limits subroutine nesting but not the work: a hostile font can call
// subroutines from subroutines many times over. This walks the same instruction stream as
// stb does (same stack depths, subroutine choices, hint mask lengths and stops) and only counts.
constexpr int64_t kMaxCharstringOps = 200000;

bool CffGlyphBounded(const stbtt_fontinfo& Info, int Glyph) {
  int inHeader = 1, maskbits = 0, depth = 0, sp = 0;
  float st[48];
  bool hasSubrs = false;
  stbtt__buf subrs = Info.subrs, stack[10];
  stbtt__buf b = stbtt__cff_index_get(Info.charstrings, Glyph);
  int64_t ops = 0;
  while (b.cursor < b.size) {
    if (++ops > kMaxCharstringOps) return false;
    bool clear = true;
    const int b0 = stbtt__buf_get8(&b);
    switch (b0) {
      case 0x13: case 0x14:
        if (inHeader) maskbits += sp / 2;
        inHeader = 0;
        stbtt__buf_skip(&b, (maskbits + 7) / 8);
        break;
      case 0x01: case 0x03: case 0x12: case 0x17: maskbits += sp / 2; break;
      case 0x15: case 0x04: case 0x16: inHeader = 0; break;
      case 0x05: case 0x07: case 0x06: case 0x1F: case 0x1E: case 0x08: case 0x18: case 0x19: case 0x1A: case 0x1B:
        ops += sp;
        break;
      case 0x0A:
        if (!hasSubrs) {
          if (Info.fdselect.size) subrs = stbtt__cid_get_glyph_subrs(&Info, Glyph);
          hasSubrs = true;
        }
        [[fallthrough]];
      case 0x1D: {
        if (sp < 1) return true;
        const int v = int(st[--sp]);
        if (depth >= 10) return true;
        stack[depth++] = b;
        b = stbtt__get_subr(b0 == 0x0A ? subrs : Info.gsubrs, v);
        if (b.size == 0) return true;
        b.cursor = 0;
        clear = false;
        break;
      }
      case 0x0B:
        if (depth <= 0) return true;
        b = stack[--depth];
        clear = false;
        break;
      case 0x0E: return true;
      case 0x0C: {
        const int b1 = stbtt__buf_get8(&b);
        if (b1 < 0x22 || b1 > 0x25) return true;
        ops += sp;
        break;
      }
      default: {
        if (b0 != 255 && b0 != 28 && b0 < 32) return true;
        float f;
        if (b0 == 255) {
          f = float(stbtt_int32(stbtt__buf_get32(&b))) / 0x10000;
        } else {
          stbtt__buf_skip(&b, -1);
          f = float(stbtt_int16(stbtt__cff_int(&b)));
        }
        if (sp >= 48) return true;
        st[sp++] = f;
        clear = false;
        break;
      }
    }
    if (clear) sp = 0;
  }
  return true;
}

}  // namespace

struct TFontFace::TState {
  stbtt_fontinfo Info{};
  TTable Head, Hhea, Hmtx, Maxp, Cmap, Loca, Glyf, Cff, Kern, Gpos, Os2;
  int LocaFormat = 0;
  int CffGlyphs = 0;
  uint32_t SymbolBase = 0;  // a symbol cmap maps codes at 0xF000 + code
  mutable std::vector<TBox> Boxes;  // per glyph, filled by the check
  struct TRawPoint {
    int16_t X, Y;
    uint8_t Flags;
  };
  mutable std::vector<TRawPoint> Raw;  // a simple glyph's points while it is read
  mutable int RawPoints = 0, RawContours = 0;
  mutable const uint8_t* RawEnds = nullptr;  // its contours' last points
};

TFontFace::TFontFace() : S(std::make_unique<TState>()) {}
TFontFace::~TFontFace() = default;

std::shared_ptr<TFontFace> TFontFace::FromFile(const std::string& Utf8Path, int Index) {
#ifdef _WIN32
  FILE* f = _wfopen(reinterpret_cast<const wchar_t*>(Utf8ToUtf16(Utf8Path).c_str()), L"rb");
#else
  FILE* f = std::fopen(Utf8Path.c_str(), "rb");
#endif
  if (!f) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes.size() + n > kMaxFileSize) { std::fclose(f); return nullptr; }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  std::fclose(f);
  return FromMemory(std::move(bytes), Index);
}

std::shared_ptr<TFontFace> TFontFace::FromMemory(std::vector<uint8_t> Bytes, int Index) {
  if (Bytes.size() > kMaxFileSize || Bytes.size() < 12) return nullptr;
  std::shared_ptr<TFontFace> face(new TFontFace());
  face->FData = std::move(Bytes);
  if (!face->Init(Index)) return nullptr;
  return face;
}

bool TFontFace::Init(int Index) {
  uint8_t* d = FData.data();
  const uint64_t size = FData.size();
  uint64_t fs = 0;
  if (std::memcmp(d, "ttcf", 4) == 0) {
    const uint32_t count = U32(d + 8);
    if (Index < 0 || uint64_t(Index) >= count || 12 + 4 * uint64_t(Index) + 4 > size) return false;
    fs = U32(d + 12 + 4 * Index);
  } else if (Index != 0) {
    return false;
  }
  if (fs + 12 > size) return false;
  const uint32_t version = U32(d + fs);
  if (version != 0x00010000 && version != 0x74727565 /*true*/ && version != 0x4F54544F /*OTTO*/) return false;
  const uint32_t numTables = U16(d + fs + 4);
  if (fs + 12 + 16 * uint64_t(numTables) > size) return false;

  // A table that does not lie inside the file is hidden from stb by clearing its tag.
  auto& s = *S;
  for (uint32_t i = 0; i < numTables; ++i) {
    uint8_t* rec = d + fs + 12 + 16 * i;
    const uint32_t off = U32(rec + 8), len = U32(rec + 12);
    if (off == 0 || uint64_t(off) + len > size) { std::memset(rec, 0, 4); continue; }
    struct { const char* Tag; TTable* T; } known[] = {
        {"head", &s.Head}, {"hhea", &s.Hhea}, {"hmtx", &s.Hmtx}, {"maxp", &s.Maxp}, {"cmap", &s.Cmap},
        {"loca", &s.Loca}, {"glyf", &s.Glyf}, {"CFF ", &s.Cff},  {"kern", &s.Kern}, {"GPOS", &s.Gpos},
        {"OS/2", &s.Os2}};
    for (auto& k : known)
      if (std::memcmp(rec, k.Tag, 4) == 0) {
        if (*k.T) std::memset(rec, 0, 4);  // stb takes the first of duplicates; so do we
        else *k.T = TTable{off, len};
      }
  }
  if (!s.Head || s.Head.Len < 54 || !s.Hhea || s.Hhea.Len < 36 || !s.Hmtx || !s.Maxp || s.Maxp.Len < 6 ||
      !s.Cmap || s.Cmap.Len < 4)
    return false;
  FUnitsPerEm = U16(d + s.Head.Off + 18);
  if (FUnitsPerEm < 16 || FUnitsPerEm > 16384) return false;
  FNumGlyphs = U16(d + s.Maxp.Off + 4);

  // Horizontal metrics: stb indexes hmtx by numOfLongHorMetrics and the glyph count.
  uint32_t numLong = std::min<uint32_t>(U16(d + s.Hhea.Off + 34), FNumGlyphs);
  numLong = std::min<uint32_t>(numLong, s.Hmtx.Len / 4);
  if (numLong == 0) return false;
  FNumGlyphs = int(std::min<uint64_t>(FNumGlyphs, numLong + (s.Hmtx.Len - 4 * numLong) / 2));

  stbtt_fontinfo& info = s.Info;
  info.data = d;
  info.fontstart = int(fs);
  info.head = int(s.Head.Off);
  info.hhea = int(s.Hhea.Off);
  info.hmtx = int(s.Hmtx.Off);
  info.svg = -1;
  info.cff = stbtt__new_buf(nullptr, 0);
  info.fontdicts = info.fdselect = info.subrs = info.gsubrs = info.charstrings = stbtt__new_buf(nullptr, 0);

  if (s.Glyf) {
    if (!s.Loca) return false;
    s.LocaFormat = S16(d + s.Head.Off + 50);
    if (s.LocaFormat != 0 && s.LocaFormat != 1) return false;
    const uint32_t entries = s.Loca.Len / (s.LocaFormat ? 4 : 2);
    if (entries < 2) return false;
    FNumGlyphs = std::min<int>(FNumGlyphs, int(entries - 1));
    info.loca = int(s.Loca.Off);
    info.glyf = int(s.Glyf.Off);
    info.indexToLocFormat = s.LocaFormat;
  } else {
    if (!s.Cff || s.Cff.Len < 4) return false;
    FCff = true;
    // As stb's own set-up, but with the table's real size so that every read stays inside.
    info.cff = stbtt__new_buf(d + s.Cff.Off, s.Cff.Len);
    stbtt__buf b = info.cff;
    stbtt__buf_skip(&b, 2);
    stbtt__buf_seek(&b, stbtt__buf_get8(&b));
    stbtt__cff_get_index(&b);
    stbtt__buf topdictidx = stbtt__cff_get_index(&b);
    if (topdictidx.size < 2 || stbtt__buf_get16(&topdictidx) == 0 || !CheckCffIndex(topdictidx)) return false;
    stbtt__buf_seek(&topdictidx, 0);
    stbtt__buf topdict = stbtt__cff_index_get(topdictidx, 0);
    stbtt__cff_get_index(&b);
    info.gsubrs = stbtt__cff_get_index(&b);
    stbtt_uint32 cstype = 2, charstrings = 0, fdarrayoff = 0, fdselectoff = 0;
    stbtt__dict_get_ints(&topdict, 17, 1, &charstrings);
    stbtt__dict_get_ints(&topdict, 0x100 | 6, 1, &cstype);
    stbtt__dict_get_ints(&topdict, 0x100 | 36, 1, &fdarrayoff);
    stbtt__dict_get_ints(&topdict, 0x100 | 37, 1, &fdselectoff);
    info.subrs = stbtt__get_subrs(b, topdict);
    if (cstype != 2 || charstrings == 0 || charstrings >= s.Cff.Len) return false;
    if (fdarrayoff) {
      if (!fdselectoff || fdarrayoff >= s.Cff.Len || fdselectoff >= s.Cff.Len) return false;
      stbtt__buf_seek(&b, int(fdarrayoff));
      info.fontdicts = stbtt__cff_get_index(&b);
      info.fdselect = stbtt__buf_range(&b, int(fdselectoff), int(b.size - fdselectoff));
    }
    stbtt__buf_seek(&b, int(charstrings));
    info.charstrings = stbtt__cff_get_index(&b);
    if (!CheckCffIndex(info.charstrings) || !CheckCffIndex(info.fontdicts)) return false;
    if (!CheckCffIndex(info.gsubrs)) info.gsubrs = stbtt__new_buf(nullptr, 0);
    if (!CheckCffIndex(info.subrs)) info.subrs = stbtt__new_buf(nullptr, 0);
    // Each font dict of a CID font brings its own subroutines.
    if (info.fontdicts.size) {
      stbtt__buf fd = info.fontdicts;
      const int count = stbtt__cff_index_count(&fd);
      for (int i = 0; i < count; ++i)
        if (!CheckCffIndex(stbtt__get_subrs(info.cff, stbtt__cff_index_get(info.fontdicts, i)))) return false;
    }
    stbtt__buf cs = info.charstrings;
    s.CffGlyphs = cs.size >= 2 ? stbtt__buf_get16(&cs) : 0;
    FNumGlyphs = std::min(FNumGlyphs, s.CffGlyphs);
  }
  if (FNumGlyphs < 1) return false;
  // stb reads the glyph count from maxp; keep it in step with what the tables hold.
  Put16(d + s.Maxp.Off + 4, uint32_t(FNumGlyphs));
  Put16(d + s.Hhea.Off + 34, numLong);
  info.numGlyphs = FNumGlyphs;

  // Character map: the first usable subtable in order of preference, repaired to stay inside.
  const uint8_t* cm = d + s.Cmap.Off;
  const uint64_t cmEnd = uint64_t(s.Cmap.Off) + s.Cmap.Len;
  const uint32_t nsub = U16(cm + 2);
  if (4 + 8 * uint64_t(nsub) > s.Cmap.Len) return false;
  auto subtable = [&](int platform, int encoding) -> uint32_t {
    for (uint32_t i = 0; i < nsub; ++i) {
      const uint8_t* rec = cm + 4 + 8 * i;
      if (U16(rec) != platform || (encoding >= 0 && U16(rec + 2) != encoding)) continue;
      const uint64_t off = uint64_t(s.Cmap.Off) + U32(rec + 4);
      if (off + 4 > cmEnd) continue;
      const uint32_t format = U16(d + off);
      if (format == 0 && off + 262 <= cmEnd) return uint32_t(off);
      if ((format == 4 || format == 6) && off + 16 <= cmEnd) return uint32_t(off);
      if ((format == 12 || format == 13) && off + 16 <= cmEnd) return uint32_t(off);
    }
    return 0;
  };
  uint32_t im = subtable(3, 10);
  if (!im) im = subtable(3, 1);
  if (!im) im = subtable(0, -1);
  if (!im && (im = subtable(3, 0)) != 0) s.SymbolBase = 0xF000;
  if (!im) return false;
  uint8_t* t = d + im;
  const uint64_t avail = cmEnd - im;
  switch (U16(t)) {
    case 0: Put16(t + 2, 262); break;
    case 6: {
      const uint64_t count = U16(t + 8);
      Put16(t + 8, uint32_t(std::min<uint64_t>(count, (avail - 10) / 2)));
      break;
    }
    case 4: {
      const uint32_t seg = U16(t + 6) / 2;
      if (seg == 0 || 16 + 8 * uint64_t(seg) > avail) return false;
      uint32_t range = 1, sel = 0;
      while (range * 2 <= seg) { range *= 2; ++sel; }
      Put16(t + 8, range * 2);
      Put16(t + 10, sel);
      Put16(t + 12, 2 * seg - range * 2);
      for (uint32_t i = 0; i < seg; ++i) {
        const uint32_t end = U16(t + 14 + 2 * i), start = U16(t + 16 + 2 * seg + 2 * i);
        uint8_t* ro = t + 16 + 6 * seg + 2 * i;
        const uint32_t rangeOffset = U16(ro);
        if (rangeOffset == 0) continue;
        // The glyph array is addressed from the range offset's own position.
        const uint64_t last = uint64_t(16 + 6 * seg + 2 * i) + rangeOffset + (end >= start ? end - start : 0) * 2 + 2;
        if (end < start || last > avail) Put16(ro, 0);
      }
      break;
    }
    default: {  // 12, 13
      const uint64_t groups = U32(t + 12);
      Put32(t + 12, uint32_t(std::min<uint64_t>(groups, (avail - 16) / 12)));
      break;
    }
  }
  info.index_map = int(im);

  // Kerning: the first kern subtable (stb reads only that one) and GPOS pair adjustments.
  if (s.Kern && s.Kern.Len >= 18) {
    uint8_t* k = d + s.Kern.Off;
    Put16(k + 10, uint32_t(std::min<uint64_t>(U16(k + 10), (s.Kern.Len - 18) / 6)));
    info.kern = int(s.Kern.Off);
  }
  if (s.Gpos) {
    // Walks exactly what stb's pair lookup walks; any record outside the table disables GPOS.
    const uint8_t* g = d + s.Gpos.Off;
    const uint64_t glen = s.Gpos.Len;
    auto in = [&](uint64_t off, uint64_t n) { return off + n <= glen; };
    bool ok = in(0, 10) && U16(g) == 1 && U16(g + 2) == 0;
    if (ok) {
      const uint64_t ll = U16(g + 8);
      ok = in(ll, 2);
      const uint32_t lookups = ok ? U16(g + ll) : 0;
      ok = ok && in(ll + 2, 2 * uint64_t(lookups));
      for (uint32_t i = 0; ok && i < lookups; ++i) {
        const uint64_t lt = ll + U16(g + ll + 2 + 2 * i);
        if (!in(lt, 6)) { ok = false; break; }
        if (U16(g + lt) != 2) continue;
        const uint32_t subs = U16(g + lt + 4);
        if (!in(lt + 6, 2 * uint64_t(subs))) { ok = false; break; }
        for (uint32_t j = 0; ok && j < subs; ++j) {
          const uint64_t st = lt + U16(g + lt + 6 + 2 * j);
          if (!in(st, 16)) { ok = false; break; }
          const uint32_t format = U16(g + st);
          const uint64_t cov = st + U16(g + st + 2);
          if (!in(cov, 4)) { ok = false; break; }
          // Largest coverage index stb may compute.
          int64_t maxIndex = -1;
          const uint32_t covFormat = U16(g + cov), covCount = U16(g + cov + 2);
          if (covFormat == 1) {
            if (!in(cov + 4, 2 * uint64_t(covCount))) { ok = false; break; }
            maxIndex = int64_t(covCount) - 1;
          } else if (covFormat == 2) {
            if (!in(cov + 4, 6 * uint64_t(covCount))) { ok = false; break; }
            for (uint32_t r = 0; r < covCount; ++r) {
              const uint8_t* rr = g + cov + 4 + 6 * r;
              maxIndex = std::max<int64_t>(maxIndex, int64_t(U16(rr + 4)) + U16(rr + 2) - U16(rr));
            }
          }
          if (U16(g + st + 4) != 4 || U16(g + st + 6) != 0) continue;
          if (format == 1) {
            const uint32_t sets = U16(g + st + 8);
            if (maxIndex >= int64_t(sets) || !in(st + 10, 2 * uint64_t(sets))) { ok = false; break; }
            for (uint32_t p = 0; ok && p < sets; ++p) {
              const uint64_t pv = st + U16(g + st + 10 + 2 * p);
              ok = in(pv, 2) && in(pv + 2, 4 * uint64_t(U16(g + pv)));
            }
          } else if (format == 2) {
            auto classDef = [&](uint64_t cd) {
              if (!in(cd, 4)) return false;
              const uint32_t f = U16(g + cd);
              if (f == 1) return in(cd, 6) && in(cd + 6, 2 * uint64_t(U16(g + cd + 4)));
              if (f == 2) return in(cd + 4, 6 * uint64_t(U16(g + cd + 2)));
              return true;
            };
            const uint64_t c1 = U16(g + st + 12), c2 = U16(g + st + 14);
            ok = classDef(st + U16(g + st + 8)) && classDef(st + U16(g + st + 10)) && in(st + 16, 2 * c1 * c2);
          }
        }
      }
    }
    if (ok) info.gpos = int(s.Gpos.Off);
  }

  FAscent = S16(d + s.Hhea.Off + 4);
  FDescent = S16(d + s.Hhea.Off + 6);
  FLineGap = S16(d + s.Hhea.Off + 8);
  if (FAscent == 0 && FDescent == 0 && s.Os2 && s.Os2.Len >= 74) {
    FAscent = S16(d + s.Os2.Off + 68);
    FDescent = S16(d + s.Os2.Off + 70);
    FLineGap = S16(d + s.Os2.Off + 72);
  }
  FGlyphState.assign(size_t(FNumGlyphs), 0);
  s.Boxes.assign(size_t(FNumGlyphs), TBox{});
  if (s.Os2 && s.Os2.Len >= 90 && U16(d + s.Os2.Off) >= 2) FCapHeight = S16(d + s.Os2.Off + 88);
  if (FCapHeight <= 0) {
    TGlyphOutline h;
    Outline(GlyphIndex('H'), h);
    FCapHeight = h.Empty ? int(FAscent * 0.7) : int(h.Y2);
  }
  return true;
}

int TFontFace::GlyphIndex(uint32_t CodePoint) const {
  if (CodePoint > 0x10FFFF) return 0;
  if (CodePoint < 0x800) {
    if (FLowGlyphs.empty()) FLowGlyphs.assign(0x800, -1);
    if (FLowGlyphs[CodePoint] >= 0) return FLowGlyphs[CodePoint];
  } else if (auto it = FGlyphs.find(CodePoint); it != FGlyphs.end()) {
    return it->second;
  }
  int g = stbtt_FindGlyphIndex(&S->Info, int(CodePoint));
  if (g == 0 && S->SymbolBase && CodePoint < 0x100) g = stbtt_FindGlyphIndex(&S->Info, int(S->SymbolBase + CodePoint));
  g = g > 0 && g < FNumGlyphs ? g : 0;
  if (CodePoint < 0x800) FLowGlyphs[CodePoint] = g;
  else if (FGlyphs.size() < 65536) FGlyphs.emplace(CodePoint, g);
  return g;
}

void TFontFace::HMetrics(int Glyph, int& Advance, int& LeftBearing) const {
  Advance = LeftBearing = 0;
  if (Glyph < 0 || Glyph >= FNumGlyphs) return;
  stbtt_GetGlyphHMetrics(&S->Info, Glyph, &Advance, &LeftBearing);
}

int TFontFace::AdvanceOf(int Glyph) const {
  if (Glyph < 0 || Glyph >= FNumGlyphs) return 0;
  if (FAdvances.empty()) FAdvances.assign(size_t(FNumGlyphs), -1);
  if (FAdvances[size_t(Glyph)] < 0) {
    int a, l;
    stbtt_GetGlyphHMetrics(&S->Info, Glyph, &a, &l);
    FAdvances[size_t(Glyph)] = std::max(0, a);
  }
  return FAdvances[size_t(Glyph)];
}

int TFontFace::Kerning(int Glyph1, int Glyph2) const {
  if (Glyph1 <= 0 || Glyph2 <= 0 || Glyph1 >= FNumGlyphs || Glyph2 >= FNumGlyphs) return 0;
  if (!S->Info.gpos && !S->Info.kern) return 0;
  const uint32_t key = uint32_t(Glyph1) << 16 | uint32_t(Glyph2);
  if (auto it = FKerning.find(key); it != FKerning.end()) return it->second;
  const int k = KerningUncached(Glyph1, Glyph2);
  if (FKerning.size() < (1u << 18)) FKerning.emplace(key, int16_t(std::clamp(k, -32768, 32767)));
  return k;
}

int TFontFace::KerningUncached(int Glyph1, int Glyph2) const {
  // stb reads GPOS only when present; fonts whose GPOS pairs use other value formats still
  // carry a kern table.
  int k = S->Info.gpos ? stbtt__GetGlyphGPOSInfoAdvance(&S->Info, Glyph1, Glyph2) : 0;
  if (k == 0 && S->Info.kern) k = stbtt__GetGlyphKernInfoAdvance(&S->Info, Glyph1, Glyph2);
  return k;
}

// Mirrors the reads of stb's glyf parser; also bounds the points (stb converts composite
// transforms back to 16-bit coordinates, which must not overflow).
bool TFontFace::CheckGlyph(int Glyph, int Depth, int& Points) const {
  if (Glyph < 0 || Glyph >= FNumGlyphs || Depth > kMaxComponentDepth) return false;
  if (FGlyphState[Glyph] == 2) return false;
  const auto& s = *S;
  if (FGlyphState[Glyph] == 1) {
    Points += s.Boxes[Glyph].Points;
    return true;
  }
  const int startPoints = Points;
  const uint8_t* d = FData.data();
  uint64_t g1, g2;
  if (s.LocaFormat == 0) {
    g1 = uint64_t(U16(d + s.Loca.Off + 2 * Glyph)) * 2;
    g2 = uint64_t(U16(d + s.Loca.Off + 2 * Glyph + 2)) * 2;
  } else {
    g1 = U32(d + s.Loca.Off + 4 * Glyph);
    g2 = U32(d + s.Loca.Off + 4 * Glyph + 4);
  }
  auto fail = [&] { FGlyphState[Glyph] = 2; return false; };
  if (g1 > g2 || g2 > s.Glyf.Len) return fail();
  TBox box;
  if (g1 == g2) { FGlyphState[Glyph] = 1; s.Boxes[Glyph] = box; return true; }
  const uint8_t* p = d + s.Glyf.Off + g1;
  const uint64_t len = g2 - g1;
  if (len < 10) return fail();
  const int n = S16(p);
  if (n > 0) {
    uint64_t q = 10 + 2 * uint64_t(n);
    if (q + 2 > len) return fail();
    int last = -1;
    for (int i = 0; i < n; ++i) {
      const int e = U16(p + 10 + 2 * i);
      if (e <= last) return fail();
      last = e;
    }
    const int npts = last + 1;
    q += 2 + U16(p + q);
    const uint64_t flagsAt = q;
    if (q > len) return fail();
    std::vector<uint8_t> flags(static_cast<size_t>(npts));
    for (int i = 0; i < npts;) {
      if (q >= len) return fail();
      const uint8_t f = p[q++];
      int rep = 0;
      if (f & 8) {
        if (q >= len) return fail();
        rep = p[q++];
      }
      for (int k = 0; k <= rep && i < npts; ++k) flags[size_t(i++)] = f;
    }
    uint64_t xq = q, xbytes = 0, ybytes = 0;
    for (uint8_t f : flags) {
      xbytes += (f & 2) ? 1 : (f & 16) ? 0 : 2;
      ybytes += (f & 4) ? 1 : (f & 32) ? 0 : 2;
    }
    if (xq + xbytes + ybytes > len) return fail();
    // stb looks one point ahead when a contour starts off the curve: a last contour of one
    // off-curve point would make it read past its array.
    {
      const int lastStart = n > 1 ? U16(p + 10 + 2 * (n - 2)) + 1 : 0;
      if (lastStart == npts - 1 && !(flags[size_t(lastStart)] & 1)) return fail();
    }
    (void)flagsAt;
    // Coordinates as stb accumulates them (into 16 bits).
    int32_t x = 0, y = 0;
    std::vector<int16_t> xs(static_cast<size_t>(npts));
    for (int i = 0; i < npts; ++i) {
      const uint8_t f = flags[size_t(i)];
      if (f & 2) { const int dx = p[xq++]; x += (f & 16) ? dx : -dx; }
      else if (!(f & 16)) { x += S16(p + xq); xq += 2; }
      xs[size_t(i)] = int16_t(x);
    }
    for (int i = 0; i < npts; ++i) {
      const uint8_t f = flags[size_t(i)];
      if (f & 4) { const int dy = p[xq++]; y += (f & 32) ? dy : -dy; }
      else if (!(f & 32)) { y += S16(p + xq); xq += 2; }
      box.Add(xs[size_t(i)], int16_t(y));
    }
    if (npts + 2 * n > kMaxGlyphPoints) return fail();
    Points += npts + 2 * n;
  } else if (n < 0) {
    uint64_t q = 10;
    bool more = true;
    int comps = 0;
    while (more) {
      if (q + 4 > len || ++comps > 256) return fail();
      const uint32_t f = U16(p + q), gi = U16(p + q + 2);
      q += 4;
      if (!(f & 2)) return fail();  // point matching: stb does not read its arguments
      double m[6] = {1, 0, 0, 1, 0, 0};
      if (f & 1) { if (q + 4 > len) return fail(); m[4] = S16(p + q); m[5] = S16(p + q + 2); q += 4; }
      else { if (q + 2 > len) return fail(); m[4] = int8_t(p[q]); m[5] = int8_t(p[q + 1]); q += 2; }
      if (f & 8) { if (q + 2 > len) return fail(); m[0] = m[3] = S16(p + q) / 16384.0; q += 2; }
      else if (f & 0x40) { if (q + 4 > len) return fail(); m[0] = S16(p + q) / 16384.0; m[3] = S16(p + q + 2) / 16384.0; q += 4; }
      else if (f & 0x80) {
        if (q + 8 > len) return fail();
        for (int k = 0; k < 4; ++k) m[k] = S16(p + q + 2 * k) / 16384.0;
        q += 8;
      }
      if (int(gi) == Glyph || !CheckGlyph(int(gi), Depth + 1, Points) || Points - startPoints > kMaxGlyphPoints)
        return fail();
      const TBox& cb = s.Boxes[gi];
      if (!cb.Empty) {
        const double sm = std::sqrt(m[0] * m[0] + m[1] * m[1]), sn = std::sqrt(m[2] * m[2] + m[3] * m[3]);
        const double cx[2] = {cb.X1, cb.X2}, cy[2] = {cb.Y1, cb.Y2};
        for (double X : cx)
          for (double Y : cy) {
            const double tx = sm * (m[0] * X + m[2] * Y + m[4]), ty = sn * (m[1] * X + m[3] * Y + m[5]);
            if (std::fabs(tx) > 32000 || std::fabs(ty) > 32000) return fail();
            box.Add(tx, ty);
          }
      }
      more = (f & 0x20) != 0;
    }
    if (Points > kMaxGlyphPoints) return fail();
  }
  box.Points = Points - startPoints;
  FGlyphState[Glyph] = 1;
  s.Boxes[Glyph] = box;
  return true;
}

// Whether the glyph passed its check (made now if need be); stb may read it then.
bool TFontFace::Checked(int Glyph) const {
  if (Glyph < 0 || Glyph >= FNumGlyphs) return false;
  if (FCff) {
    if (Glyph >= S->CffGlyphs || FGlyphState[Glyph] == 2) return false;
    if (FGlyphState[Glyph] == 0) FGlyphState[Glyph] = CffGlyphBounded(S->Info, Glyph) ? 1 : 2;
    return FGlyphState[Glyph] == 1;
  }
  int points = 0;
  return FGlyphState[Glyph] == 1 || CheckGlyph(Glyph, 0, points);
}

namespace {

// Bounds of every point of the steps, control points included, as the path would report them.
void Bound(TGlyphShape& Out) {
  const std::vector<TGlyphStep>& v = Out.Steps;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!v.empty()) x1 = x2 = v[0].X, y1 = y2 = v[0].Y;
  auto add = [&](int X, int Y) {
    x1 = std::min(x1, X), x2 = std::max(x2, X), y1 = std::min(y1, Y), y2 = std::max(y2, Y);
  };
  bool any = false;
  for (const TGlyphStep& e : v) {
    add(e.X, e.Y);
    if (e.Kind == TGlyphStep::Quad || e.Kind == TGlyphStep::Cubic) add(e.CX, e.CY);
    if (e.Kind == TGlyphStep::Cubic) add(e.CX1, e.CY1);
    any |= e.Kind >= TGlyphStep::Move && e.Kind <= TGlyphStep::Cubic;
  }
  Out.Empty = !any;
  Out.X1 = x1, Out.Y1 = y1, Out.X2 = x2, Out.Y2 = y2;
}

}  // namespace

void TFontFace::ShapeReference(int Glyph, TGlyphShape& Out) const {
  Out.Steps.clear();
  Out.Empty = true;
  if (!Checked(Glyph)) return;
  stbtt_vertex* v = nullptr;
  const int n = stbtt_GetGlyphShape(&S->Info, Glyph, &v);
  for (int i = 0; i < n; ++i)
    Out.Steps.push_back({v[i].x, v[i].y, v[i].cx, v[i].cy, v[i].cx1, v[i].cy1, v[i].type});
  stbtt_FreeShape(&S->Info, v);
  Bound(Out);
}

// A checked simple glyph's points read into the face's buffer, and their bounds (those of its
// steps) into Out with Out's steps cleared; 1 when read, 0 for a blank glyph, -1 for glyphs that
// are not simple.
int TFontFace::ReadSimple(int Glyph, TGlyphShape& Out) const {
  Out.Steps.clear();
  if (FCff) return -1;
  const auto& s = *S;
  const uint8_t* d = FData.data();
  uint64_t g1, g2;
  if (s.LocaFormat == 0) {
    g1 = uint64_t(U16(d + s.Loca.Off + 2 * Glyph)) * 2;
    g2 = uint64_t(U16(d + s.Loca.Off + 2 * Glyph + 2)) * 2;
  } else {
    g1 = U32(d + s.Loca.Off + 4 * Glyph);
    g2 = U32(d + s.Loca.Off + 4 * Glyph + 4);
  }
  if (g1 == g2) {  // blank
    Bound(Out);
    return 0;
  }
  const uint8_t* g = d + s.Glyf.Off + g1;
  const int contours = S16(g);
  if (contours < 0) return -1;
  if (contours == 0) {
    Bound(Out);
    return 0;
  }
  const uint8_t* ends = g + 10;
  const uint8_t* q = g + 10 + 2 * contours + 2 + U16(g + 10 + 2 * contours);
  const int n = 1 + U16(ends + 2 * contours - 2);
  // One point more: a contour starting off the curve looks at the next one (the check refuses
  // a last contour of one such point).
  auto& raw = s.Raw;
  if (raw.size() < size_t(n) + 1) raw.resize(size_t(n) + 1);
  TState::TRawPoint* r = raw.data();
  r[n] = TState::TRawPoint{0, 0, 0};
  uint8_t flags = 0, repeat = 0;
  for (int i = 0; i < n; ++i) {
    if (repeat == 0) {
      flags = *q++;
      if (flags & 8) repeat = *q++;
    } else {
      --repeat;
    }
    r[i].Flags = flags;
  }
  int32_t x = 0, y = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t f = r[i].Flags;
    if (f & 2) {
      const int16_t dx = *q++;
      x += (f & 16) ? dx : -dx;
    } else if (!(f & 16)) {
      x = x + int16_t(q[0] * 256 + q[1]);
      q += 2;
    }
    r[i].X = int16_t(x);
  }
  // Every point ends up in a step, and the on-curve points put between two off-curve ones lie
  // between them: the points' bounds are the steps'.
  int bx1 = r[0].X, bx2 = r[0].X, by1 = 0, by2 = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t f = r[i].Flags;
    if (f & 4) {
      const int16_t dy = *q++;
      y += (f & 32) ? dy : -dy;
    } else if (!(f & 32)) {
      y = y + int16_t(q[0] * 256 + q[1]);
      q += 2;
    }
    r[i].Y = int16_t(y);
    if (i == 0) by1 = by2 = r[0].Y;
    bx1 = std::min<int>(bx1, r[i].X), bx2 = std::max<int>(bx2, r[i].X);
    by1 = std::min<int>(by1, r[i].Y), by2 = std::max<int>(by2, r[i].Y);
  }
  s.RawPoints = n;
  s.RawContours = contours;
  s.RawEnds = ends;
  Out.Empty = false;
  Out.X1 = bx1, Out.Y1 = by1, Out.X2 = bx2, Out.Y2 = by2;
  return 1;
}

// The steps of the glyph ReadSimple read, as stb makes them (implied on-curve points halved in
// integers), to Put(Kind, X, Y, CX, CY).
template <class TPut>
void TFontFace::EmitSimple(TPut&& Put) const {
  const auto& s = *S;
  const TState::TRawPoint* r = s.Raw.data();
  const int n = s.RawPoints;
  const uint8_t* ends = s.RawEnds;
#define RZ_PUT(K, X, Y, CX, CY) Put(K, X, Y, CX, CY)
  int32_t sx = 0, sy = 0, cx = 0, cy = 0, scx = 0, scy = 0;
  bool wasOff = false, startOff = false;
  // Back to the contour's start, through the saved off-curve start point if there was one.
  auto close = [&] {
    if (startOff) {
      if (wasOff) RZ_PUT(TGlyphStep::Quad, (cx + scx) >> 1, (cy + scy) >> 1, cx, cy);
      RZ_PUT(TGlyphStep::Quad, sx, sy, scx, scy);
    } else if (wasOff) {
      RZ_PUT(TGlyphStep::Quad, sx, sy, cx, cy);
    } else {
      RZ_PUT(TGlyphStep::Line, sx, sy, 0, 0);
    }
  };
  int nextMove = 0, j = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t f = r[i].Flags;
    const int32_t px = r[i].X, py = r[i].Y;
    if (nextMove == i) {
      if (i != 0) close();
      startOff = !(f & 1);
      if (startOff) {
        scx = px, scy = py;
        const TState::TRawPoint& nx = r[i + 1];
        if (!(nx.Flags & 1)) {
          sx = (px + int32_t(nx.X)) >> 1;
          sy = (py + int32_t(nx.Y)) >> 1;
        } else {
          sx = nx.X, sy = nx.Y;
          ++i;  // the next point is the start
        }
      } else {
        sx = px, sy = py;
      }
      RZ_PUT(TGlyphStep::Move, sx, sy, 0, 0);
      wasOff = false;
      nextMove = 1 + U16(ends + 2 * j);
      ++j;
    } else if (!(f & 1)) {
      if (wasOff) RZ_PUT(TGlyphStep::Quad, (cx + px) >> 1, (cy + py) >> 1, cx, cy);
      cx = px, cy = py;
      wasOff = true;
    } else {
      if (wasOff) RZ_PUT(TGlyphStep::Quad, px, py, cx, cy);
      else RZ_PUT(TGlyphStep::Line, px, py, 0, 0);
      wasOff = false;
    }
  }
  close();
#undef RZ_PUT
}

bool TFontFace::SimpleShape(int Glyph, TGlyphShape& Out) const {
  const int read = ReadSimple(Glyph, Out);
  if (read < 0) return false;
  if (read == 0) return true;
  std::vector<TGlyphStep>& v = Out.Steps;
  // At most one step per point and two more per contour.
  v.reserve(size_t(S->RawPoints) + 2 * size_t(S->RawContours));
  EmitSimple([&](uint8_t K, int32_t X, int32_t Y, int32_t CX, int32_t CY) {
    v.push_back(TGlyphStep{int16_t(X), int16_t(Y), int16_t(CX), int16_t(CY), 0, 0, K});
  });
  return true;
}

bool TFontFace::ReadForFlatten(int Glyph, TGlyphShape& Out) const {
  Out.Steps.clear();
  Out.Empty = true;
  S->RawPoints = 0;
  if (!Checked(Glyph)) return true;
  return ReadSimple(Glyph, Out) >= 0;
}

void TFontFace::FlattenRead(const raster::TTransform& T, double Tolerance, std::vector<raster::TPolyline>& Out,
                            bool KeepSpare) const {
  raster::TFlattener f(T, Tolerance, Out);
  if (S->RawPoints > 0) {
    // FlattenShape's figures: every contour starts with a move and closes before the next.
    bool open = false;
    EmitSimple([&](uint8_t K, int32_t X, int32_t Y, int32_t CX, int32_t CY) {
      const int16_t x = int16_t(X), y = int16_t(Y), cx = int16_t(CX), cy = int16_t(CY);
      if (K == TGlyphStep::Move) {
        if (open) f.Close();
        f.MoveTo(x, y);
        open = true;
      } else if (K == TGlyphStep::Line) {
        f.LineTo(x, y);
      } else {
        f.QuadTo(cx, cy, x, y);
      }
    });
    if (open) f.Close();
  }
  f.Finish(KeepSpare);
}

void TFontFace::Shape(int Glyph, TGlyphShape& Out) const {
  Out.Steps.clear();
  Out.Empty = true;
  if (!Checked(Glyph)) return;
  if (!SimpleShape(Glyph, Out)) ShapeReference(Glyph, Out);
}

void TFontFace::PathOf(const TGlyphShape& Shape, TGlyphOutline& Out) {
  Out.Path.Clear();
  bool open = false;
  for (const TGlyphStep& e : Shape.Steps) {
    switch (e.Kind) {
      case TGlyphStep::Move:
        if (open) Out.Path.Close();
        Out.Path.MoveTo(e.X, e.Y);
        open = true;
        break;
      case TGlyphStep::Line: Out.Path.LineTo(e.X, e.Y); break;
      case TGlyphStep::Quad: Out.Path.QuadTo(e.CX, e.CY, e.X, e.Y); break;
      case TGlyphStep::Cubic: Out.Path.CubicTo(e.CX, e.CY, e.CX1, e.CY1, e.X, e.Y); break;
      default: break;
    }
  }
  if (open) Out.Path.Close();
  Out.Empty = Shape.Empty || Out.Path.Empty();
  Out.X1 = Shape.X1, Out.Y1 = Shape.Y1, Out.X2 = Shape.X2, Out.Y2 = Shape.Y2;
}

void FlattenShape(const TGlyphShape& Shape, const raster::TTransform& T, double Tolerance,
                  std::vector<raster::TPolyline>& Out) {
  raster::TFlattener f(T, Tolerance, Out);
  bool open = false, current = false;
  for (const TGlyphStep& e : Shape.Steps) {
    switch (e.Kind) {
      case TGlyphStep::Move:
        if (open) f.Close();
        f.MoveTo(e.X, e.Y);
        open = current = true;
        break;
      // A shape that does not start with a move starts at its first point, as a path does.
      case TGlyphStep::Line:
        if (!current) f.MoveTo(e.X, e.Y), current = true;
        f.LineTo(e.X, e.Y);
        break;
      case TGlyphStep::Quad:
        if (!current) f.MoveTo(e.CX, e.CY), current = true;
        f.QuadTo(e.CX, e.CY, e.X, e.Y);
        break;
      case TGlyphStep::Cubic:
        if (!current) f.MoveTo(e.CX, e.CY), current = true;
        f.CubicTo(e.CX, e.CY, e.CX1, e.CY1, e.X, e.Y);
        break;
      default: break;
    }
  }
  if (open) f.Close();
  f.Finish();
}

namespace {

// A line or quadratic curve of a contour, its hull's points and their bounds (font units).
struct TPiece {
  int64_t P[3][2];
  int N;  // 2 for a line, 3 for a curve (start, control, end)
  int64_t X1, Y1, X2, Y2;
};

// The extent of a piece along (NX, NY): of a curve, the exact extent of the arc (its ends and
// the turning point between them), which its chords never leave.
void Extent(const TPiece& P, int64_t NX, int64_t NY, double& Lo, double& Hi) {
  const double a = double(P.P[0][0] * NX + P.P[0][1] * NY), c = double(P.P[P.N - 1][0] * NX + P.P[P.N - 1][1] * NY);
  Lo = std::min(a, c), Hi = std::max(a, c);
  if (P.N != 3) return;
  const double b = double(P.P[1][0] * NX + P.P[1][1] * NY), den = a - 2 * b + c;
  if (den == 0) return;
  const double t = (a - b) / den;
  if (!(t > 0 && t < 1)) return;
  const double u = 1 - t, f = u * u * a + 2 * u * t * b + t * t * c;
  Lo = std::min(Lo, f), Hi = std::max(Hi, f);
}

// The pieces lie at least 1/8 unit apart: along x or y, or along the normal of a chord or of a
// control leg (an end's tangent) of either.
bool Apart(const TPiece& A, const TPiece& B) {
  if (A.X2 < B.X1 || B.X2 < A.X1 || A.Y2 < B.Y1 || B.Y2 < A.Y1) return true;  // a whole unit
  const TPiece* both[2] = {&A, &B};
  for (const TPiece* h : both)
    for (int i = 0; i < h->N; ++i) {
      const int64_t* u = h->P[i];
      const int64_t* v = h->P[i + 1 < h->N ? i + 1 : 0];
      const int64_t nx = v[1] - u[1], ny = u[0] - v[0];
      if (nx == 0 && ny == 0) continue;
      double alo, ahi, blo, bhi;
      Extent(A, nx, ny, alo, ahi);
      Extent(B, nx, ny, blo, bhi);
      const double gap = std::max(blo - ahi, alo - bhi);
      if (gap > 0 && gap >= 0.125 * std::sqrt(double(nx) * double(nx) + double(ny) * double(ny))) return true;
    }
  return false;
}

// Consecutive pieces meeting at A's end. Two lines meet only there (or fold onto each other,
// still without crossing). Otherwise a line through the shared point has A's other hull points
// on one side and B's on the other: a curve's at least 1/8 unit off it, so that its chords away
// from that point keep off the line, a line's allowed on it. The lines tried: x and y, and
// those between each two of the pieces' directions out of the shared point.
bool Split(const TPiece& A, const TPiece& B) {
  if (A.N == 2 && B.N == 2) return true;
  const int64_t* p = A.P[A.N - 1];
  auto sides = [&](int64_t DX, int64_t DY) {
    const double len = std::sqrt(double(DX) * double(DX) + double(DY) * double(DY));
    for (int sign : {-1, 1}) {
      bool ok = true;
      // Signed distance times len: cross product of the direction and the point from p.
      auto off = [&](const int64_t* q) { return double(sign * (DX * (q[1] - p[1]) - DY * (q[0] - p[0]))); };
      for (int j = 0; ok && j + 1 < A.N; ++j) ok = A.N == 2 ? off(A.P[j]) <= 0 : off(A.P[j]) <= -0.125 * len;
      for (int j = 1; ok && j < B.N; ++j) ok = B.N == 2 ? off(B.P[j]) >= 0 : off(B.P[j]) >= 0.125 * len;
      if (ok) return true;
    }
    return false;
  };
  if (sides(1, 0) || sides(0, 1)) return true;
  for (int i = 0; i + 1 < A.N; ++i)
    for (int j = 1; j < B.N; ++j) {
      const int64_t ax = A.P[i][0] - p[0], ay = A.P[i][1] - p[1], bx = B.P[j][0] - p[0], by = B.P[j][1] - p[1];
      if ((ax || ay) && (bx || by) && sides(ax + bx, ay + by)) return true;
    }
  return false;
}

}  // namespace

bool ContoursCannotCross(const TGlyphShape& Shape) {
  std::vector<TPiece> pieces;
  std::vector<size_t> starts;  // first piece of each contour
  int64_t cx = 0, cy = 0, sx = 0, sy = 0;
  bool open = false;
  auto add = [&](std::initializer_list<int64_t> xy) {
    TPiece t{};
    t.N = int(xy.size() / 2);
    auto it = xy.begin();
    for (int i = 0; i < t.N; ++i) t.P[i][0] = *it++, t.P[i][1] = *it++;
    t.X1 = t.X2 = t.P[0][0], t.Y1 = t.Y2 = t.P[0][1];
    for (int i = 1; i < t.N; ++i) {
      t.X1 = std::min(t.X1, t.P[i][0]), t.X2 = std::max(t.X2, t.P[i][0]);
      t.Y1 = std::min(t.Y1, t.P[i][1]), t.Y2 = std::max(t.Y2, t.P[i][1]);
    }
    pieces.push_back(t);
  };
  // The figure closes back to its start (a path's closing edge).
  auto close = [&] {
    if (open && (cx != sx || cy != sy)) add({cx, cy, sx, sy});
  };
  for (const TGlyphStep& e : Shape.Steps) {
    if (e.Kind == TGlyphStep::Move) {
      close();
      starts.push_back(pieces.size());
      cx = sx = e.X, cy = sy = e.Y;
      open = true;
      continue;
    }
    if (!open) return false;
    if (e.Kind == TGlyphStep::Line) {
      if (e.X == cx && e.Y == cy) continue;  // no edge
      add({cx, cy, e.X, e.Y});
    } else if (e.Kind == TGlyphStep::Quad) {
      if (e.X == cx && e.Y == cy) return false;  // a loop
      const int64_t ux = e.CX - cx, uy = e.CY - cy, vx = e.X - cx, vy = e.Y - cy;
      // A control point on the line must lie between the ends, or the curve doubles back.
      if (ux * vy - uy * vx == 0 && !(ux * vx + uy * vy > 0 && (e.CX - e.X) * -vx + (e.CY - e.Y) * -vy > 0))
        return false;
      add({cx, cy, e.CX, e.CY, e.X, e.Y});
    } else {
      return false;
    }
    cx = e.X, cy = e.Y;
  }
  close();
  starts.push_back(pieces.size());
  // Piece i's successor around its contour.
  std::vector<size_t> next(pieces.size());
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const size_t a = starts[k], b = starts[k + 1];
    if (b - a < 3) return false;
    for (size_t i = a; i < b; ++i) {
      next[i] = i + 1 < b ? i + 1 : a;
      if (!Split(pieces[i], pieces[next[i]])) return false;
    }
  }
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j)
      if (next[i] != j && next[j] != i && !Apart(pieces[i], pieces[j])) return false;
  return true;
}

bool TFontFace::CannotCross(int Glyph) const {
  if (Glyph < 0 || Glyph >= FNumGlyphs) return false;
  if (FSimple.empty() || !FSimple[size_t(Glyph)]) {
    // Once per glyph (the answer is kept). Not thread_local: see Outline.
    TGlyphShape shape;
    Shape(Glyph, shape);
    return CannotCross(Glyph, shape);
  }
  return FSimple[size_t(Glyph)] == 1;
}

bool TFontFace::CannotCross(int Glyph, const TGlyphShape& Shape) const {
  if (Glyph < 0 || Glyph >= FNumGlyphs) return false;
  if (FSimple.empty()) FSimple.assign(size_t(FNumGlyphs), 0);
  if (!FSimple[size_t(Glyph)]) FSimple[size_t(Glyph)] = ContoursCannotCross(Shape) ? 1 : 2;
  return FSimple[size_t(Glyph)] == 1;
}

void TFontFace::Outline(int Glyph, TGlyphOutline& Out) const {
  if (!Checked(Glyph)) {
    // A glyph that fails its check leaves the bounds as they were.
    Out.Path.Clear();
    Out.Empty = true;
    return;
  }
  // Not kept across calls (only tests and tools ask for outlines): a thread-local one would make
  // the threads library's record of the thread, which no unload of this library gives back.
  TGlyphShape shape;
  Shape(Glyph, shape);
  PathOf(shape, Out);
}

}  // namespace rz::fontcache
