/*
 * Decodes PNG streams into 8-bit pictures and writes RGB pixels as PNG, with zlib doing the
 * compression and the checksums. DecodePng reads chunks until IEND: the header fixes the pass
 * layout and the raw size, and the IDAT chunks feed one zlib stream that fills the raw buffer.
 * Only then are the rows unfiltered in place and their samples spread over the output. EncodePng
 * goes the other way and has the whole picture filtered and compressed before it writes anything.
 * Data that cannot be accepted raises EPngError.
 */
#include "graphics/PngFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace rz {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Output pictures stay below this (bytes of 8-bit RGBA); larger files are refused up front.
constexpr int64_t kMaxPictureBytes = int64_t(256) << 20;
constexpr int32_t kMaxSide = 32768;

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
void PutBe32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v); }

// Interlaced pass k holds the pixels at start + n * step on each axis. The same tables size the
// passes and later place their pixels, so they must stay in step.
const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0}, kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
const int kStepX[7] = {8, 8, 4, 4, 2, 2, 1}, kStepY[7] = {8, 8, 8, 4, 4, 2, 2};

// Types not listed count as four channels, so ValidDepth has to reject unknown types first, as the
// header check does.
int Channels(int ct) { return ct == 0 ? 1 : ct == 2 ? 3 : ct == 3 ? 1 : ct == 4 ? 2 : 4; }

bool ValidDepth(int ct, int d) {
  switch (ct) {
    case 0: return d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
    case 3: return d == 1 || d == 2 || d == 4 || d == 8;
    case 2: case 4: case 6: return d == 8 || d == 16;
    default: return false;
  }
}

struct TPass {
  int32_t W = 0, H = 0;
  // Counts pixel data only; every stored row is one byte longer because its filter type comes
  // first.
  size_t RowBytes = 0;
  size_t Offset = 0;  // of the pass in the raw buffer
};

// Picks whichever neighbour (a left, b above, c above left) is closest to a + b - c. For a = 10, b
// = 20, c = 15 the estimate is 15, so c wins. Ties go to a, then b; decoder and encoder share this
// order, and a different one would corrupt pixels.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Restores the rows of one pass in place, top to bottom, since each row is predicted from the
// finished bytes to its left and in the row above. Neighbours outside the pass count as zero,
// which is why the first row has no prev and each pass starts afresh.
void Unfilter(uint8_t* data, const TPass& p, size_t bpp) {
  uint8_t* prev = nullptr;
  for (int32_t y = 0; y < p.H; ++y) {
    uint8_t* row = data + p.Offset + size_t(y) * (p.RowBytes + 1);
    uint8_t f = row[0];
    uint8_t* r = row + 1;
    size_t n = p.RowBytes;
    switch (f) {
      case 0: break;
      case 1: for (size_t i = bpp; i < n; ++i) r[i] = uint8_t(r[i] + r[i - bpp]); break;
      case 2: if (prev) for (size_t i = 0; i < n; ++i) r[i] = uint8_t(r[i] + prev[i]); break;
      case 3:
        for (size_t i = 0; i < n; ++i) {
          // The sum is taken in int so that it cannot wrap: 200 and 100 average to 150.
          int a = i >= bpp ? r[i - bpp] : 0, b = prev ? prev[i] : 0;
          r[i] = uint8_t(r[i] + ((a + b) >> 1));
        }
        break;
      case 4:
        for (size_t i = 0; i < n; ++i) {
          int a = i >= bpp ? r[i - bpp] : 0, b = prev ? prev[i] : 0, c = (prev && i >= bpp) ? prev[i - bpp] : 0;
          r[i] = uint8_t(r[i] + Paeth(a, b, c));
        }
        break;
      default: throw EPngError("PNG image data is corrupt (bad filter type)");
    }
    prev = r;
  }
}

class TChunkReader {
 public:
  explicit TChunkReader(TByteStream& s) : S(s) {}
  // False at the end of the stream before a chunk starts.
  void Next(uint32_t& Type, std::vector<uint8_t>& Data) {
    uint8_t h[8];
    // A short read throws even at a clean end of the stream, so the caller's loop can end normally
    // only at an IEND chunk.
    if (S.Read(h, 8) != 8) throw EPngError("PNG data is truncated");
    uint32_t len = Be32(h);
    Type = Be32(h + 4);
    if (len > 0x7FFFFFFFu) throw EPngError("Invalid PNG chunk length");
    Data.clear();
    uint8_t buf[65536];
    size_t left = len;
    // Reading in pieces lets memory grow with the bytes that really arrive, not with the length
    // the chunk claims.
    while (left) {
      size_t k = S.Read(buf, std::min(left, sizeof(buf)));
      if (k == 0) throw EPngError("PNG data is truncated");
      Data.insert(Data.end(), buf, buf + k);
      left -= k;
    }
    uint8_t c[4];
    if (S.Read(c, 4) != 4) throw EPngError("PNG data is truncated");
    // The checksum covers the type and the data but not the length field.
    uLong crc = crc32(0, h + 4, 4);
    if (!Data.empty()) crc = crc32(crc, Data.data(), uInt(Data.size()));
    if (uint32_t(crc) != Be32(c)) throw EPngError("PNG chunk has a bad CRC");
  }

 private:
  TByteStream& S;
};

// Packs the four letters in the same byte order as Be32, so a tag compares directly with a type
// read from the stream.
constexpr uint32_t Tag(const char* t) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) | uint8_t(t[3]);
}

// Open is set only after inflateInit succeeds; the destructor then frees the zlib state on every
// way out, exceptions included.
struct TInflater {
  z_stream Z{};
  bool Open = false, Done = false;
  ~TInflater() {
    if (Open) inflateEnd(&Z);
  }
};

}  // namespace

TPngPicture DecodePng(TByteStream& Stream) {
  uint8_t sig[8];
  if (Stream.Read(sig, 8) != 8 || std::memcmp(sig, kSignature, 8) != 0) throw EPngError("Not a PNG file");
  TChunkReader chunks(Stream);
  TPngPicture pic;
  std::vector<uint8_t> data, raw;
  uint8_t palette[256][3] = {};
  int paletteCount = 0;
  bool haveHeader = false;
  TPass passes[7];
  int passCount = 0;
  size_t rawSize = 0, rawFilled = 0;
  TInflater inf;
  for (bool first = true;; first = false) {
    uint32_t type;
    chunks.Next(type, data);
    if (first && type != Tag("IHDR")) throw EPngError("PNG header is missing");
    if (type == Tag("IHDR")) {
      if (haveHeader || data.size() != 13) throw EPngError("Invalid PNG header");
      haveHeader = true;
      uint32_t w = Be32(data.data()), h = Be32(data.data() + 4);
      pic.BitDepth = data[8], pic.ColorType = data[9], pic.Interlace = data[12];
      if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || !ValidDepth(pic.ColorType, pic.BitDepth) ||
          data[10] != 0 || data[11] != 0 || pic.Interlace > 1)
        throw EPngError("Invalid PNG header");
      // The product is taken in 64 bits: 8192 x 8192 x 4 is exactly the limit and passes. Even at
      // twice the bytes per pixel, as with 16-bit RGBA, the raw size still fits zlib's 32-bit
      // counters.
      if (w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide) || int64_t(w) * h * 4 > kMaxPictureBytes)
        throw EPngError("PNG image is too large");
      pic.Width = int32_t(w), pic.Height = int32_t(h);
      int bitsPerPixel = Channels(pic.ColorType) * pic.BitDepth;
      auto addPass = [&](int32_t pw, int32_t ph) {
        TPass& p = passes[passCount++];
        p.W = pw, p.H = ph;
        // Rows are padded to whole bytes: 10 pixels of 4 bits give (40 + 7) / 8 = 5.
        p.RowBytes = (size_t(pw) * size_t(bitsPerPixel) + 7) / 8;
        p.Offset = rawSize;
        // An empty pass stores nothing, not even filter bytes, so it must not move the offsets of
        // the passes after it.
        if (pw > 0 && ph > 0) rawSize += size_t(ph) * (p.RowBytes + 1);
      };
      // Rounding up counts the pixels from the pass's start: for k = 1 a width of 5 gives (5 - 4 +
      // 7) / 8 = 1 column, a width of 4 gives none.
      if (pic.Interlace)
        for (int k = 0; k < 7; ++k)
          addPass((pic.Width - kStartX[k] + kStepX[k] - 1) / kStepX[k], (pic.Height - kStartY[k] + kStepY[k] - 1) / kStepY[k]);
      else
        addPass(pic.Width, pic.Height);
    } else if (type == Tag("PLTE")) {
      if (data.size() % 3 != 0 || data.size() / 3 > 256 || data.empty()) throw EPngError("Invalid PNG palette");
      paletteCount = int(data.size() / 3);
      std::memcpy(palette, data.data(), data.size());
    } else if (type == Tag("IDAT")) {
      if (pic.ColorType == 3 && paletteCount == 0) throw EPngError("PNG palette is missing");
      if (inf.Done) continue;  // trailing data after the end of the zlib stream is ignored
      if (!inf.Open) {
        if (inflateInit(&inf.Z) != Z_OK) throw EPngError("PNG decoder cannot start");
        inf.Open = true;
      }
      // zlib reads straight from data, so the loop has to use up this chunk before the next one
      // overwrites the buffer.
      inf.Z.next_in = data.data();
      inf.Z.avail_in = uInt(data.size());
      while (inf.Z.avail_in > 0) {
        // The buffer grows with the data that arrives, so a header that promises a huge picture
        // costs nothing until the compressed data delivers it.
        if (rawFilled == raw.size() && raw.size() < rawSize)
          raw.resize(std::min(rawSize, std::max<size_t>(size_t(1) << 16, raw.size() * 2)));
        inf.Z.next_out = raw.data() + rawFilled;
        inf.Z.avail_out = uInt(raw.size() - rawFilled);
        if (inf.Z.avail_out == 0) {
          // One more byte of room tells a finished stream from one that has more to give.
          uint8_t extra;
          inf.Z.next_out = &extra;
          inf.Z.avail_out = 1;
          int rc = inflate(&inf.Z, Z_NO_FLUSH);
          if (rc == Z_STREAM_END && inf.Z.avail_out == 1) {
            inf.Done = true;
            break;
          }
          if (inf.Z.avail_out == 0) throw EPngError("PNG image data is larger than the picture");
          if (rc != Z_OK) throw EPngError("PNG image data is corrupt");
          // No byte came out, so the stream is still working through input such as its closing
          // checksum, which may continue in the next chunk.
          continue;
        }
        int rc = inflate(&inf.Z, Z_NO_FLUSH);
        rawFilled = size_t(inf.Z.next_out - raw.data());
        if (rc == Z_STREAM_END) {
          inf.Done = true;
          break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw EPngError("PNG image data is corrupt");
        // Z_BUF_ERROR only means no progress was possible; it is an error just when both input and
        // room were left.
        if (rc == Z_BUF_ERROR && inf.Z.avail_in > 0 && inf.Z.avail_out > 0) throw EPngError("PNG image data is corrupt");
      }
    } else if (type == Tag("pHYs")) {
      if (data.size() == 9) {
        pic.HasPhys = true;
        pic.PhysX = Be32(data.data()), pic.PhysY = Be32(data.data() + 4), pic.PhysUnit = data[8];
      }
    } else if (type == Tag("IEND")) {
      break;
    } else if (!(type & 0x20000000u)) {
      // Bit 0x20 of the first type letter is its lower-case bit. Types such as tEXt have it set
      // and are skipped; an upper-case first letter marks a chunk that a decoder must understand.
      throw EPngError("PNG file has an unknown critical chunk");
    }
  }
  if (!inf.Open || rawFilled < rawSize) throw EPngError("PNG image data is truncated");

  int ch = Channels(pic.ColorType), depth = pic.BitDepth;
  // Filters work on whole bytes, so depths under 8 use a distance of 1; 16-bit RGBA uses 4 * 16 /
  // 8 = 8.
  size_t bpp = std::max<size_t>(1, size_t(ch * depth / 8));
  for (int k = 0; k < passCount; ++k)
    if (passes[k].W > 0 && passes[k].H > 0) Unfilter(raw.data(), passes[k], bpp);

  // Only 8-bit RGBA yields four bytes per output pixel. Other types yield three, and alpha samples
  // they carry are read but not passed on.
  pic.HasAlpha = pic.ColorType == 6 && depth == 8;
  int outCh = pic.HasAlpha ? 4 : 3;
  pic.Pixels.assign(size_t(pic.Width) * size_t(pic.Height) * size_t(outCh), 0);
  uint32_t maxV = (1u << depth) - 1;
  auto to8 = [&](uint32_t v) -> uint8_t {
    if (depth == 8) return uint8_t(v);
    // Adding half the divisor rounds to nearest: 32768 becomes 128.
    if (depth == 16) return uint8_t((v * 255 + 32767) / 65535);
    // 255 divides evenly by 1, 3 and 15, so low depths scale exactly: a 2-bit 1 becomes 85.
    return uint8_t(v * 255 / maxV);
  };
  for (int k = 0; k < passCount; ++k) {
    const TPass& p = passes[k];
    if (p.W <= 0 || p.H <= 0) continue;
    int sx = pic.Interlace ? kStartX[k] : 0, sy = pic.Interlace ? kStartY[k] : 0;
    int dx = pic.Interlace ? kStepX[k] : 1, dy = pic.Interlace ? kStepY[k] : 1;
    for (int32_t y = 0; y < p.H; ++y) {
      const uint8_t* r = raw.data() + p.Offset + size_t(y) * (p.RowBytes + 1) + 1;
      uint8_t* out = pic.Pixels.data() + (size_t(sy) + size_t(y) * dy) * size_t(pic.Width) * outCh;
      for (int32_t x = 0; x < p.W; ++x) {
        uint32_t s[4] = {};
        for (int c = 0; c < ch; ++c) {
          size_t idx = size_t(x) * ch + c;
          if (depth == 16)
            s[c] = (uint32_t(r[2 * idx]) << 8) | r[2 * idx + 1];
          else if (depth == 8)
            s[c] = r[idx];
          else {
            size_t bit = idx * depth;
            // The leftmost sample sits in the highest bits. At depth 2, sample 5 starts at bit 10:
            // byte 1, shifted right by 8 - 2 - 2 = 4.
            s[c] = (r[bit >> 3] >> (8 - depth - (bit & 7))) & maxV;
          }
        }
        uint8_t* o = out + (size_t(sx) + size_t(x) * dx) * outCh;
        switch (pic.ColorType) {
          case 0: case 4: o[0] = o[1] = o[2] = to8(s[0]); break;
          case 2: case 6:
            o[0] = to8(s[0]), o[1] = to8(s[1]), o[2] = to8(s[2]);
            if (pic.HasAlpha) o[3] = uint8_t(s[3]);
            break;
          case 3:
            // An index past the palette leaves the pixel at the black it was filled with.
            if (int(s[0]) < paletteCount) o[0] = palette[s[0]][0], o[1] = palette[s[0]][1], o[2] = palette[s[0]][2];
            break;
        }
      }
    }
  }
  return pic;
}

namespace {

void WriteChunk(TByteStream& s, const char* type, const uint8_t* data, size_t n) {
  uint8_t h[8];
  PutBe32(h, uint32_t(n));
  std::memcpy(h + 4, type, 4);
  uLong crc = crc32(0, h + 4, 4);
  // The guard matters for IEND: crc32 given a null pointer returns its start value and would
  // discard the checksum of the type.
  if (n) crc = crc32(crc, data, uInt(n));
  uint8_t c[4];
  PutBe32(c, uint32_t(crc));
  s.Write(h, 8);
  if (n) s.Write(data, n);
  s.Write(c, 4);
}

}  // namespace

// Rgb must hold Width * Height * 3 bytes, rows packed from the top without padding; this is not
// checked here.
void EncodePng(TByteStream& Stream, int32_t Width, int32_t Height, const std::vector<uint8_t>& Rgb,
               uint32_t PhysPerMetre, int Level) {
  size_t rowBytes = size_t(Width) * 3;
  std::vector<uint8_t> filtered(size_t(Height) * (rowBytes + 1));
  std::vector<uint8_t> cand[5];
  for (auto& c : cand) c.resize(rowBytes);
  for (int32_t y = 0; y < Height; ++y) {
    const uint8_t* r = Rgb.data() + size_t(y) * rowBytes;
    const uint8_t* prev = y ? r - rowBytes : nullptr;
    uint8_t* out = filtered.data() + size_t(y) * (rowBytes + 1);
    if (Level == 0) {  // stored: filtering gains nothing
      out[0] = 0;
      std::memcpy(out + 1, r, rowBytes);
      continue;
    }
    // Adaptive filter choice: the smallest sum of absolute differences.
    uint64_t best = ~uint64_t(0);
    int bestF = 0;
    for (int f = 0; f < 5; ++f) {
      uint8_t* c = cand[f].data();
      uint64_t sum = 0;
      for (size_t i = 0; i < rowBytes; ++i) {
        // Predictions use the original pixels, not the filtered ones, because the decoder has
        // those neighbours restored by the time it needs them.
        int a = i >= 3 ? r[i - 3] : 0, b = prev ? prev[i] : 0, cc = (prev && i >= 3) ? prev[i - 3] : 0;
        int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) >> 1 : Paeth(a, b, cc);
        c[i] = uint8_t(r[i] - pred);
        // Differences wrap modulo 256 and are weighed as signed: 3 predicted as 5 is stored as 254
        // and counts as 2.
        sum += uint64_t(std::abs(int8_t(c[i])));
      }
      // The strict comparison keeps the lowest filter number on a tie.
      if (sum < best) best = sum, bestF = f;
    }
    out[0] = uint8_t(bestF);
    std::memcpy(out + 1, cand[bestF].data(), rowBytes);
  }
  // bound goes into compress2 as the capacity and comes back as the size used, hence the resize
  // below.
  uLongf bound = compressBound(uLong(filtered.size()));
  std::vector<uint8_t> z(bound);
  if (compress2(z.data(), &bound, filtered.data(), uLong(filtered.size()), Level) != Z_OK)
    throw EPngError("PNG encoder failed");
  z.resize(bound);
  Stream.Write(kSignature, 8);
  uint8_t ihdr[13];
  PutBe32(ihdr, uint32_t(Width));
  PutBe32(ihdr + 4, uint32_t(Height));
  // Depth 8 and colour type 2 (RGB), then the standard compression and filter methods, no
  // interlacing.
  ihdr[8] = 8, ihdr[9] = 2, ihdr[10] = 0, ihdr[11] = 0, ihdr[12] = 0;
  WriteChunk(Stream, "IHDR", ihdr, 13);
  uint8_t phys[9];
  PutBe32(phys, PhysPerMetre);
  PutBe32(phys + 4, PhysPerMetre);
  phys[8] = 1;
  WriteChunk(Stream, "pHYs", phys, 9);
  WriteChunk(Stream, "IDAT", z.data(), z.size());
  WriteChunk(Stream, "IEND", nullptr, 0);
}

}  // namespace rz
