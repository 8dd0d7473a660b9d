// Image data: BMP blocks and files, run-length expansion, PNG and TGA, palettes, the clipboard
// format and the bitmap list, with hostile inputs.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/BmpLists.h"
#include "graphics/DIBmp.h"
#include "graphics/Palettes.h"
#include "graphics/PngFile.h"

using namespace rz;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds small image files byte by byte, loads them through TDIB and compares single pixels,
// colour tables and errors; saving is checked by inspecting the bytes or loading them again. BMP
// input runs from TBmpSpec through DataBlock and FileOf to LoadBytes, while PNG input is assembled
// by Png from Chunk. The helpers do not check their arguments, so the same code makes both valid
// and contradictory files. Many tests load into a surface that already holds a known pixel, which
// shows whether a failed load left it alone. The last tests cover palette sharing, the clipboard
// block and the glyph list.
void Put16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

// The defaults describe an uncompressed 2 by 2 picture with 24 bits and no pixel data; each test
// changes just the fields it is about.
struct TBmpSpec {
  // A negative height marks rows stored from the top down.
  int32_t Width = 2, Height = 2;
  uint16_t Bits = 24;
  // A ClrUsed of 0 stands for the full table of the depth. A SizeImage of 0 makes DataBlock write
  // the real size of Pixels.
  uint32_t Compression = 0, ClrUsed = 0, SizeImage = 0;
  // Selects the 12-byte header, which has 16-bit dimensions and three-byte colour entries;
  // Compression, ClrUsed and SizeImage are then not written.
  bool Core = false;
  std::vector<uint32_t> Masks;
  Bytes Colors;  // already in the entry size of the header kind
  Bytes Pixels;
};

// A data block (no file header).
Bytes DataBlock(const TBmpSpec& s) {
  Bytes b;
  if (s.Core) {
    Put32(b, 12), Put16(b, uint32_t(s.Width)), Put16(b, uint32_t(s.Height)), Put16(b, 1), Put16(b, s.Bits);
  } else {
    Put32(b, 40), Put32(b, uint32_t(s.Width)), Put32(b, uint32_t(s.Height)), Put16(b, 1), Put16(b, s.Bits);
    Put32(b, s.Compression), Put32(b, s.SizeImage ? s.SizeImage : uint32_t(s.Pixels.size())), Put32(b, 0), Put32(b, 0);
    Put32(b, s.ClrUsed), Put32(b, 0);
  }
  // Masks, colour table and pixels follow the header in this order without gaps, and the reader
  // has to derive where the pixels start from the header alone.
  for (uint32_t m : s.Masks) Put32(b, m);
  b.insert(b.end(), s.Colors.begin(), s.Colors.end());
  b.insert(b.end(), s.Pixels.begin(), s.Pixels.end());
  return b;
}

Bytes FileOf(const Bytes& block) {
  Bytes f = {'B', 'M'};
  // The pixel offset is always written as 54 (14 + 40), even when masks, a colour table or a short
  // header move the pixels. Files with colour tables still load correctly, so the reader cannot be
  // relying on this field.
  Put32(f, uint32_t(14 + block.size())), Put32(f, 0), Put32(f, 54);
  f.insert(f.end(), block.begin(), block.end());
  return f;
}

void LoadBytes(TDIB& d, const Bytes& file) {
  TMemoryByteStream m(file);
  d.LoadFromStream(m);
}

Bytes SaveBytes(TDIB& d) {
  TMemoryByteStream m;
  d.SaveToStream(m);
  return m.Data;
}

std::filesystem::path TempPath(const std::string& name) {
  auto dir = std::filesystem::path(RZ_BINARY_DIR) / "test-files" / "graphics";
  std::filesystem::create_directories(dir);
  return dir / name;
}

void WriteFile(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream o(p, std::ios::binary);
  o.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// PNG chunks for hand-made files.
void Chunk(Bytes& out, const char* type, const Bytes& data) {
  // Type and data are joined first because the checksum covers both, whereas the length field
  // counts the data alone.
  Bytes c(type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  uint32_t len = uint32_t(data.size());
  // PNG numbers are big-endian, unlike those of BMP and TGA.
  out.push_back(uint8_t(len >> 24)), out.push_back(uint8_t(len >> 16)), out.push_back(uint8_t(len >> 8)), out.push_back(uint8_t(len));
  out.insert(out.end(), c.begin(), c.end());
  uint32_t crc = uint32_t(crc32(0, c.data(), uInt(c.size())));
  out.push_back(uint8_t(crc >> 24)), out.push_back(uint8_t(crc >> 16)), out.push_back(uint8_t(crc >> 8)), out.push_back(uint8_t(crc));
}
Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// raw holds the rows as they are before compression, each with its leading filter byte. Size,
// depth and colour type go into the header unchecked, so a test can ask for impossible ones.
Bytes Png(uint32_t w, uint32_t h, uint8_t depth, uint8_t ct, const Bytes& raw, const Bytes* phys = nullptr,
          const Bytes* plte = nullptr, uint8_t interlace = 0) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr = Be32(w);
  Bytes hh = Be32(h);
  ihdr.insert(ihdr.end(), hh.begin(), hh.end());
  ihdr.insert(ihdr.end(), {depth, ct, 0, 0, interlace});
  Chunk(out, "IHDR", ihdr);
  // The optional chunks must stand before IDAT, as PNG requires.
  if (phys) Chunk(out, "pHYs", *phys);
  if (plte) Chunk(out, "PLTE", *plte);
  // n starts as the worst-case size for the buffer; compress2 replaces it with the real length, to
  // which the buffer is then cut.
  uLongf n = compressBound(uLong(raw.size()));
  Bytes z(n);
  compress2(z.data(), &n, raw.data(), uLong(raw.size()), 6);
  z.resize(n);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}
Bytes Phys(uint32_t ppm) {
  Bytes p = Be32(ppm), q = Be32(ppm);
  p.insert(p.end(), q.begin(), q.end());
  // Unit 1 declares the two numbers as pixels per metre.
  p.push_back(1);
  return p;
}

}  // namespace

// ---------------------------------------------------------------- BMP

TEST(BmpRead, EmptyAndShortStreams) {
  TDIB d(3, 3, 32);
  d.FillRect(d.ClientRect(), 0x01020304);
  TMemoryByteStream empty;
  // An empty stream is no error and leaves the picture as it is, while ten bytes, too few for the
  // 14-byte file header, throw.
  d.LoadFromStream(empty);
  EXPECT_EQ(d.Width(), 3);
  TMemoryByteStream ten(Bytes(10, 'B'));
  // Written out as try and catch because the message is compared as well as the type.
  try {
    d.LoadFromStream(ten);
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "DIB is invalid");
  }
  EXPECT_EQ(d.GetPixel(2, 2), 0x01020304u);
  Bytes notBm = FileOf(DataBlock(TBmpSpec{}));
  notBm[0] = 'X';
  EXPECT_THROW(LoadBytes(d, notBm), EInvalidGraphic);
}

TEST(BmpRead, RowOrderBySignOfHeight) {
  TBmpSpec s;
  // Two pixels take six bytes, and rows are padded to a multiple of four, hence the two zeros
  // after each row.
  s.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  for (int sign : {1, -1}) {
    s.Height = 2 * sign;
    TDIB d;
    LoadBytes(d, FileOf(DataBlock(s)));
    ASSERT_EQ(d.BitCount(), 24);
    // With a positive height the first stored row is the bottom one, so bytes 1, 2, 3 appear at y
    // = 1; with a negative height they appear at y = 0.
    int firstRow = sign > 0 ? 1 : 0;
    EXPECT_EQ(d.GetPixel(0, firstRow), 0x030201u);
    EXPECT_EQ(d.GetPixel(1, 1 - firstRow), 0x0C0B0Au);
  }
}

TEST(BmpRead, ColourTables) {
  struct {
    uint16_t bits;
    uint32_t clrUsed;
    bool core;
    // The number of entries the reader should take: 16 for 4 bits when ClrUsed is 0, 256 when it
    // claims 300 for 8 bits, and just 3 when it says 3.
    int entries;
  } rows[] = {{4, 0, false, 16}, {8, 300, false, 256}, {8, 0, true, 256}, {1, 0, false, 2}, {8, 3, false, 3}};
  for (auto& r : rows) {
    TBmpSpec s;
    s.Width = 1, s.Height = 1, s.Bits = r.bits, s.ClrUsed = r.clrUsed, s.Core = r.core;
    int entrySize = r.core ? 3 : 4;
    for (int i = 0; i < r.entries; ++i)
      for (int k = 0; k < entrySize; ++k) s.Colors.push_back(uint8_t(i + k * 50));
    // The leftmost pixel sits in the highest bits: 0x80 is index 1 at one bit and 0x10 is index 1
    // at four bits. Eight-bit rows use the last entry of the table.
    s.Pixels = {uint8_t(r.bits == 1 ? 0x80 : r.bits == 4 ? 0x10 : r.entries - 1), 0, 0, 0};
    TDIB d;
    LoadBytes(d, FileOf(DataBlock(s)));
    ASSERT_EQ(d.BitCount(), r.bits);
    int idx = r.bits == 1 ? 1 : r.bits == 4 ? 1 : r.entries - 1;
    EXPECT_EQ(d.ColorTable()[idx].rgbBlue, uint8_t(idx)) << r.bits;
    EXPECT_EQ(d.ColorTable()[idx].rgbRed, uint8_t(idx + 100)) << r.bits;
    EXPECT_EQ(d.ColorTable()[idx].rgbReserved, r.core ? 0 : uint8_t(idx + 150)) << r.bits;
    // The pixels come right behind the table: converting shows the indexed colour.
    d.SetBitCount(32);
    // For index 255 the sums wrap: red 355 becomes 99 and green 305 becomes 49, giving 0xFF6331FF.
    // Alpha is 0xFF whatever the reserved byte held.
    EXPECT_EQ(d.GetPixel(0, 0), 0xFF000000u | uint32_t(uint8_t(idx + 100)) << 16 | uint32_t(uint8_t(idx + 50)) << 8 | uint8_t(idx));
  }
}

TEST(BmpRead, SixteenBitFormats) {
  TBmpSpec s;
  s.Width = 1, s.Height = 1, s.Bits = 16;
  // Without masks a 16-bit picture is read as 5-5-5, which is what the two expectations below
  // check.
  s.Pixels = {0xFF, 0x7F, 0, 0};
  TDIB d;
  LoadBytes(d, FileOf(DataBlock(s)));
  EXPECT_EQ(d.PixelFormat().GBitCount, 5);
  EXPECT_EQ(d.PixelFormat().RBitMask, 0x7C00u);
  // Compression 3 announces the three channel masks that follow the header.
  s.Compression = 3;
  s.Masks = {0xF800, 0x07E0, 0x001F};
  s.Pixels = {0xE0, 0x07, 0, 0};  // pure green in 5-6-5
  LoadBytes(d, FileOf(DataBlock(s)));
  EXPECT_EQ(d.PixelFormat().GBitCount, 6);
  // The conversion has to use the loaded masks: read as 5-5-5, the value 0x07E0 would also carry a
  // red bit. Six full green bits must widen to 0xFF.
  d.SetBitCount(24);
  EXPECT_EQ(d.GetPixel(0, 0), 0x00FF00u);
}

TEST(BmpRead, RejectsBadHeadersAndKeepsThePicture) {
  TDIB d(2, 2, 32);
  d.FillRect(d.ClientRect(), 0xCAFEBABE);
  // Every call loads into the same d, so each rejected block also has to leave the picture intact
  // for the next one.
  auto bad = [&](Bytes block) {
    EXPECT_THROW(LoadBytes(d, FileOf(block)), EInvalidGraphic);
    EXPECT_EQ(d.Width(), 2);
    EXPECT_EQ(d.GetPixel(1, 1), 0xCAFEBABEu);
  };
  TBmpSpec s;
  s.Pixels = Bytes(16, 0);
  Bytes b = DataBlock(s);
  // This is the low byte of the header size, changed from 40 to 108.
  b[0] = 108;  // later header versions
  bad(b);
  s.Compression = 4;
  bad(DataBlock(s));
  // Each setting is put back before the next one is spoiled, so that a block is wrong in one
  // respect at a time.
  s.Compression = 0;
  s.Bits = 7;
  bad(DataBlock(s));
  s.Bits = 24;
  s.Width = 0x7FFFFFFF;  // huge: refused before any allocation
  bad(DataBlock(s));
  s.Width = 2, s.Height = -0x7FFFFFFF;
  bad(DataBlock(s));
  // Rows of eight bytes would need 16000 bytes, and the block holds 16.
  s.Height = 2000;  // rows the stream does not have
  bad(DataBlock(s));
  s.Height = 2, s.Compression = 1;  // RLE8 on a 24-bit picture
  bad(DataBlock(s));
}

TEST(BmpRead, TruncatedAtEveryOffset) {
  TBmpSpec s;
  s.Width = 3, s.Height = 2, s.Bits = 8;
  for (int i = 0; i < 256; ++i) s.Colors.insert(s.Colors.end(), {uint8_t(i), 0, 0, 0});
  s.Pixels = {1, 2, 3, 0, 4, 5, 6, 0};
  Bytes file = FileOf(DataBlock(s));
  TDIB d(1, 1, 32);
  *d.Pixel32(0, 0) = 0x11223344;
  // Starts at 1 because an empty stream is accepted without effect. The whole file has 14 + 40 +
  // 1024 + 8 = 1086 bytes, so the cuts fall in both headers, the table and the pixels.
  for (size_t n = 1; n < file.size(); ++n) {
    Bytes cut(file.begin(), file.begin() + ptrdiff_t(n));
    if (n == 14) {  // a file header and no data block: the surface becomes empty
      LoadBytes(d, cut);
      EXPECT_TRUE(d.Empty());
      // The cut at 14 emptied the surface, so the known pixel is put back for the offsets that
      // follow.
      d.SetSize(1, 1, 32);
      *d.Pixel32(0, 0) = 0x11223344;
      continue;
    }
    EXPECT_THROW(LoadBytes(d, cut), EInvalidGraphic) << n;
    ASSERT_EQ(d.Width(), 1) << n;
    EXPECT_EQ(d.GetPixel(0, 0), 0x11223344u);
  }
  // The complete file loads, which shows that the failures above came from the cuts.
  LoadBytes(d, file);
  EXPECT_EQ(d.Width(), 3);
}

TEST(BmpWrite, LayoutOfASmallFile) {
  TDIB empty;
  EXPECT_TRUE(SaveBytes(empty).empty());
  TDIB d(3, 1, 24);
  d.FillRect(d.ClientRect(), 0x00ABCDEF);
  Bytes f = SaveBytes(d);
  // 14 + 40 bytes of headers plus one row: nine bytes of pixels padded to twelve.
  ASSERT_EQ(f.size(), 66u);
  // The highest byte is cast before its shift, because as an int it could be moved into the sign
  // bit.
  auto le32 = [&](size_t o) { return uint32_t(f[o] | f[o + 1] << 8 | f[o + 2] << 16 | uint32_t(f[o + 3]) << 24); };
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(le32(2), 66u);
  EXPECT_EQ(le32(10), 54u);
  EXPECT_EQ(le32(14), 40u);
  // The height is at 14 + 8 and is stored negative: pictures are saved from the top row down.
  EXPECT_EQ(int32_t(le32(22)), -1);
  EXPECT_EQ(le32(34), 12u);
  EXPECT_EQ(f[54], 0xEF);
  // The three pixels end at byte 62 (54 + 9 - 1), so 63 is the first padding byte.
  EXPECT_EQ(f[63], 0);  // padding
}

TEST(BmpWrite, RoundTripsEveryDepth) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    TDIB d(7, 3, bits);
    // Fills the raw buffer, row padding included, with a pattern that differs from byte to byte,
    // which works alike for every depth.
    for (int64_t i = 0; i < d.WidthBytes() * 3; ++i) d.Buffer()[i] = uint8_t(i * 37 + 11);
    if (bits <= 8) {
      TColorTable t{};
      for (int i = 0; i < 256; ++i) t[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
      d.SetColorTable(t);
    }
    Bytes f = SaveBytes(d);
    TDIB r;
    LoadBytes(r, f);
    ASSERT_EQ(r.BitCount(), bits);
    ASSERT_EQ(r.Width(), 7);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(r.GetPixel(x, y), d.GetPixel(x, y)) << bits;
    if (bits <= 8) {
      // Entry 1 is compared because it exists even in the two-entry table of a 1-bit picture.
      EXPECT_EQ(r.ColorTable()[1], d.ColorTable()[1]);
    }
  }
}

TEST(BmpFiles, ExtensionChoosesTheFormat) {
  TDIB d(2, 2, 24);
  d.FillRect(d.ClientRect(), 0x123456);
  for (const char* name : {"a.png", "b.Png", "c.bmp", "d.dat"}) {
    auto p = TempPath(name);
    d.SaveToFile(p);
    std::ifstream in(p, std::ios::binary);
    char sig[2];
    in.read(sig, 2);
    // Finds both spellings of the PNG extension; any other name, even .dat, is expected to be
    // written as BMP.
    bool png = std::string(name).find("ng") != std::string::npos;
    EXPECT_EQ(sig[0], png ? char(0x89) : 'B') << name;
    TDIB r;
    r.LoadFromFile(p);
    EXPECT_EQ(r.GetPixel(1, 1) & 0xFFFFFF, 0x123456u) << name;
  }
  TDIB r;
  EXPECT_THROW(r.LoadFromFile(TempPath("missing.bmp")), EInOutError);
}

// ---------------------------------------------------------------- run-length

TEST(BmpRle, KeptCompressedThenExpanded) {
  TBmpSpec s;
  s.Width = 4, s.Height = 2, s.Bits = 8, s.Compression = 1, s.ClrUsed = 8;
  for (int i = 0; i < 8; ++i) s.Colors.insert(s.Colors.end(), {uint8_t(i * 10), 0, 0, 0});
  // Pairs of count and value: four pixels of 5, then 0 0 ends the row, four pixels of 7, and 0 1
  // ends the picture.
  s.Pixels = {4, 5, 0, 0, 4, 7, 0, 1};
  Bytes file = FileOf(DataBlock(s));
  TDIB d;
  LoadBytes(d, file);
  EXPECT_FALSE(d.Empty());
  EXPECT_TRUE(d.Image()->Compressed);
  // Written as read (behind the whole 256-entry table of an 8-bit picture).
  Bytes again = SaveBytes(d);
  // The table grows from the 8 entries read to 256, but the eight bytes of run data stay as they
  // were, down to the end code.
  EXPECT_EQ(again.size(), 14 + 40 + 4 * 256 + 8u);
  EXPECT_EQ(again.back(), 1);
  // This call expands the runs; pixels are read only after it.
  d.MakeUnique(true);
  EXPECT_FALSE(d.Image()->Compressed);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(d.GetPixel(x, 1), 5u);  // bottom row first
    EXPECT_EQ(d.GetPixel(x, 0), 7u);
  }
  TDIB r;
  LoadBytes(r, again);
  r.SetBitCount(32);
  // The top row has index 7, whose blue is 70 (0x46), so the saved copy still decodes to the right
  // colours.
  EXPECT_EQ(r.GetPixel(0, 0), 0xFF000046u);
}

TEST(BmpRle, CommandTable) {
  // Each case is one small command stream. In the delta case, 0 2 1 1 moves from the bottom left
  // one pixel right and one row up, where the run 1 9 then writes a single 9. Runs are clipped at
  // the right edge: a run of nine 3s on a two-pixel row writes two. A literal that claims nine
  // bytes when two are left writes nothing at all.
  struct {
    int bits, w, h;
    Bytes data;
    std::vector<std::vector<int>> rows;  // top row first; -1 = not written (left 0)
  } cases[] = {
      {4, 4, 1, {4, 0x12, 0, 1}, {{1, 2, 1, 2}}},
      {8, 3, 2, {0, 2, 1, 1, 1, 9, 0, 1}, {{0, 9, 0}, {0, 0, 0}}},                 // delta right 1, up 1
      {8, 5, 1, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, {{1, 2, 3, 4, 0}}},                // literal with pad byte
      {4, 5, 1, {0, 3, 0x12, 0x30, 2, 0x45, 0, 1}, {{1, 2, 3, 4, 5}}},             // RLE4 literal
      {8, 2, 2, {9, 3, 0, 0, 9, 4}, {{4, 4}, {3, 3}}},                             // runs past the edge; no end code
      {8, 2, 1, {0, 2, 200, 200, 5, 1, 0, 0, 0, 0, 2, 8}, {{0, 0}}},               // delta out of the picture
      {8, 3, 1, {0, 9, 1, 2}, {{0, 0, 0}}},                                        // literal past the data
  };
  for (auto& c : cases) {
    TBmpSpec s;
    s.Width = c.w, s.Height = c.h, s.Bits = uint16_t(c.bits), s.Compression = c.bits == 8 ? 1 : 2;
    // Four bytes for each of the 2^bits entries, 64 for RLE4 and 1024 for RLE8, because ClrUsed
    // stays 0 and the full table is expected before the commands.
    s.Colors = Bytes(size_t(4 << c.bits), 0);
    s.Pixels = c.data;
    TDIB d;
    LoadBytes(d, FileOf(DataBlock(s)));
    d.MakeUnique(true);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) EXPECT_EQ(int(d.GetPixel(x, y)), c.rows[size_t(y)][size_t(x)]) << c.bits << " " << x << "," << y;
  }
}

TEST(BmpRle, ExpandedWhenPaintedOrConverted) {
  TBmpSpec s;
  s.Width = 2, s.Height = 1, s.Bits = 8, s.Compression = 1, s.ClrUsed = 2;
  s.Colors = {0, 0, 0, 0, 255, 255, 255, 0};
  s.Pixels = {2, 1, 0, 1};
  TDIB d;
  LoadBytes(d, FileOf(DataBlock(s)));
  TDIB t(2, 1, 32);
  // Drawing works straight from the compressed picture, without a MakeUnique call before it.
  d.DrawTo(t, 0, 0, d.ClientRect());
  EXPECT_EQ(t.GetPixel(1, 0), 0xFFFFFFFFu);
  d.FillRect(d.ClientRect(), 0);  // a compressed picture cannot be painted: nothing happens
  TDIB u;
  LoadBytes(u, FileOf(DataBlock(s)));
  // A depth change expands the runs on its own as well.
  u.SetBitCount(24);
  EXPECT_EQ(u.GetPixel(0, 0), 0xFFFFFFu);
}

// ---------------------------------------------------------------- PNG

TEST(Png, RgbaPremultipliedOrNot) {
  Bytes raw = {0, 255, 0, 0, 128};
  Bytes file = Png(1, 1, 8, 6, raw);
  for (bool pre : {true, false}) {
    TDIB d;
    // Set before loading, because it decides how the pixels are stored: red 255 with alpha 128
    // becomes 0x80 when premultiplied and stays 0xFF otherwise.
    d.SetPremultiplied(pre);
    TMemoryByteStream m(file);
    d.LoadFromPngStream(m);
    ASSERT_EQ(d.BitCount(), 32);
    EXPECT_EQ(d.GetPixel(0, 0), pre ? 0x80800000u : 0x80FF0000u);
    EXPECT_TRUE(d.MemoryImage());
  }
}

TEST(Png, PixelsPerInchFromPhys) {
  struct {
    int ppm;  // -1: no chunk
    // Pixels per metre times 0.0254, rounded, but at least 96: 5669 gives 143.99 and so 144, while
    // 2835 is about 72 and is raised to 96. A missing chunk or a zero also gives 96.
    int ppi;
  } rows[] = {{-1, 96}, {2835, 96}, {5669, 144}, {3780, 96}, {7559, 192}, {0, 96}};
  for (auto& r : rows) {
    Bytes ph = Phys(uint32_t(std::max(r.ppm, 0)));
    Bytes file = Png(1, 1, 8, 2, {0, 1, 2, 3}, r.ppm < 0 ? nullptr : &ph);
    TDIB d;
    TMemoryByteStream m(file);
    d.LoadFromPngStream(m);
    EXPECT_EQ(d.PixelsPerInch(), r.ppi) << r.ppm;
    EXPECT_EQ(d.BitCount(), 24);
    EXPECT_EQ(d.GetPixel(0, 0), 0x010203u);
  }
}

TEST(Png, WritesRgbWithPhys) {
  TDIB d(3, 2, 32);
  d.FillRect(d.ClientRect(), 0x80102030);
  // The option value must not change anything that is checked here.
  for (uint32_t options : {0u, 1u}) {
    TMemoryByteStream m;
    d.SaveToPngStream(m, options);
    // Rewound so that the decoder starts at the signature rather than behind the data just
    // written.
    m.Position = 0;
    TPngPicture p = DecodePng(m);
    EXPECT_EQ(p.ColorType, 2);
    EXPECT_EQ(p.BitDepth, 8);
    EXPECT_TRUE(p.HasPhys);
    // 96 / 0.0254 = 3779.5, rounded up to 3780; the 144 set further down gives 5669.3 and so 5669.
    EXPECT_EQ(p.PhysX, 3780u);
    EXPECT_EQ(p.PhysY, 3780u);
    EXPECT_EQ(p.PhysUnit, 1);
    EXPECT_EQ(p.Pixels[0], 0x10);  // premultiplied colour written as stored, alpha dropped
    EXPECT_EQ(p.Pixels[2], 0x30);
  }
  d.SetPPIField(144);
  TMemoryByteStream m;
  d.SaveToPngStream(m);
  m.Position = 0;
  EXPECT_EQ(DecodePng(m).PhysX, 5669u);
}

TEST(Png, EveryColourTypeAndDepthDecodes) {
  // One row of two pixels per kind; values chosen so that the scaling to 8 bits shows.
  struct {
    uint8_t depth, ct;
    // Small samples are spread over the full range, so the 2-bit values 1 and 3 in 0x70 become
    // 0x55 and 0xFF. Of 16-bit samples the high byte is kept: 0x1280 becomes 0x12.
    Bytes row;  // filter byte included
    uint32_t p0, p1;  // expected 24-bit pixels
  } rows[] = {
      {1, 0, {0, 0x40}, 0x000000, 0xFFFFFF},
      {2, 0, {0, 0x70}, 0x555555, 0xFFFFFF},
      {4, 0, {0, 0x3F}, 0x333333, 0xFFFFFF},
      {8, 0, {0, 7, 200}, 0x070707, 0xC8C8C8},
      {16, 0, {0, 0x12, 0x80, 0xFF, 0xFF}, 0x121212, 0xFFFFFF},
      {8, 2, {0, 1, 2, 3, 4, 5, 6}, 0x010203, 0x040506},
      {16, 2, {0, 0, 0x80, 0, 0, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0}, 0x0000FF, 0x010203},
      {8, 4, {0, 9, 0, 10, 255}, 0x090909, 0x0A0A0A},
      {16, 6, {0, 1, 0, 2, 0, 3, 0, 0, 0, 9, 0, 9, 0, 9, 0, 0, 0}, 0x010203, 0x090909},
  };
  for (auto& r : rows) {
    Bytes file = Png(2, 1, r.depth, r.ct, r.row);
    TDIB d;
    TMemoryByteStream m(file);
    d.LoadFromPngStream(m);
    // Grey with alpha and 16-bit RGBA also arrive with 24 bits. Their alpha is dropped, and a
    // pixel with alpha 0 keeps its colour.
    ASSERT_EQ(d.BitCount(), 24) << int(r.depth) << "/" << int(r.ct);
    EXPECT_EQ(d.GetPixel(0, 0), r.p0) << int(r.depth) << "/" << int(r.ct);
    EXPECT_EQ(d.GetPixel(1, 0), r.p1) << int(r.depth) << "/" << int(r.ct);
  }
  // Palette pictures at every depth.
  Bytes plte = {10, 20, 30, 40, 50, 60};
  for (uint8_t depth : {1, 2, 4, 8}) {
    // Puts index 1 into the leftmost pixel: 0x80, 0x40, 0x10 and 1 for depths 1, 2, 4 and 8.
    uint8_t b = depth == 8 ? 1 : uint8_t(1 << (8 - depth));
    Bytes file = Png(1, 1, depth, 3, {0, b}, nullptr, &plte);
    TDIB d;
    TMemoryByteStream m(file);
    d.LoadFromPngStream(m);
    EXPECT_EQ(d.GetPixel(0, 0), 0x28323Cu) << int(depth);
  }
}

TEST(Png, FiltersAndInterlace) {
  // Our writer picks filters per row; an interlaced file made by hand from the same picture.
  const int w = 11, h = 9;
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = d.PixelAddr(x, y);
      // The three channels follow different patterns, so swapped channels, rows or columns do not
      // go unnoticed.
      p[0] = uint8_t(x * 23 + y), p[1] = uint8_t(y * 29), p[2] = uint8_t((x ^ y) * 7);
    }
  TMemoryByteStream m;
  d.SaveToPngStream(m);
  m.Position = 0;
  TDIB r;
  r.LoadFromPngStream(m);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(r.GetPixel(x, y), d.GetPixel(x, y));
  // Adam7: passes of RGB rows, each with filter 0.
  const int sx[7] = {0, 4, 0, 2, 0, 1, 0}, sy[7] = {0, 0, 4, 0, 2, 0, 1};
  // The size 11 by 9 is no multiple of these steps, so passes end in partial blocks. The first
  // pass, for instance, takes columns 0 and 8 of rows 0 and 8.
  const int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
  Bytes raw;
  for (int k = 0; k < 7; ++k) {
    for (int y = sy[k]; y < h; y += dy[k]) {
      // A pass without columns must add no rows, not even filter bytes. At width 11 this does not
      // occur, as the largest start column is 4.
      if (sx[k] >= w) break;
      raw.push_back(0);
      for (int x = sx[k]; x < w; x += dx[k]) {
        const uint8_t* p = d.PixelAddr(x, y);
        // The surface stores blue first and PNG red first, so the bytes are turned round.
        raw.insert(raw.end(), {p[2], p[1], p[0]});
      }
    }
  }
  Bytes file = Png(w, h, 8, 2, raw, nullptr, nullptr, 1);
  TMemoryByteStream mi(file);
  TDIB ri;
  ri.LoadFromPngStream(mi);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(ri.GetPixel(x, y), d.GetPixel(x, y)) << x << "," << y;
}

TEST(Png, HostileFilesFailCleanly) {
  Bytes good = Png(2, 2, 8, 2, Bytes(2 * 7, 9));
  TDIB d(1, 1, 32);
  *d.Pixel32(0, 0) = 0x55AA55AA;
  // All calls share d, so every rejected file must throw EPngError and also leave the one known
  // pixel in place.
  auto fails = [&](const Bytes& f) {
    TMemoryByteStream m(f);
    EXPECT_THROW(d.LoadFromPngStream(m), EPngError);
    EXPECT_EQ(d.Width(), 1);
    EXPECT_EQ(d.GetPixel(0, 0), 0x55AA55AAu);
  };
  // Starts at zero bytes: here an empty stream is an error, unlike with the BMP reader.
  for (size_t n = 0; n < good.size(); ++n) fails(Bytes(good.begin(), good.begin() + ptrdiff_t(n)));
  Bytes crc = good;
  // Offset 20 is the first byte of the height (8 signature, 4 length, 4 type, 4 width), changed
  // without updating the checksum.
  crc[20] ^= 1;
  fails(crc);
  fails(Png(2, 2, 8, 2, Bytes(2 * 7 - 1, 9)));  // zlib data ends before the picture does
  fails(Png(2, 2, 8, 2, Bytes(2 * 7 + 50, 0)));  // inflates beyond the picture
  fails(Png(2, 2, 8, 2, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // filter type 5
  fails(Png(2, 2, 3, 2, Bytes(14, 0)));  // bad depth
  fails(Png(1, 1, 8, 3, {0, 0}));        // palette missing
  fails(Png(0, 1, 8, 2, {0}));
  fails(Png(0x7FFFFFFF, 0x7FFFFFFF, 8, 6, {0}));  // refused before allocating
  TMemoryByteStream notPng(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0});
  EXPECT_THROW(d.LoadFromPngStream(notPng), EPngError);
}

// ---------------------------------------------------------------- TGA

TEST(Tga, ReadsBottomUpRowsUnchanged) {
  Bytes h(18, 0);
  // Type 2 is uncompressed true colour; 12 and 14 are the low bytes of width and height, and 16 is
  // the bits per pixel.
  h[2] = 2, h[12] = 2, h[14] = 2, h[16] = 32;
  Bytes f = h;
  // First row in the file is the bottom row of the picture.
  f.insert(f.end(), {1, 2, 3, 128, 4, 5, 6, 255, 7, 8, 9, 0, 10, 11, 12, 64});
  auto p = TempPath("a.tga");
  WriteFile(p, f);
  TDIB d;
  d.LoadFromFile(p);
  ASSERT_EQ(d.BitCount(), 32);
  EXPECT_EQ(d.GetPixel(0, 1), 0x80030201u);  // alpha as it is, not premultiplied
  EXPECT_EQ(d.GetPixel(1, 0), 0x400C0B0Au);

  h[16] = 24;
  f = h;
  f.insert(f.end(), {1, 2, 3, 4, 5, 6});  // one row only: the read fails after sizing
  WriteFile(p, f);
  EXPECT_THROW(d.LoadFromTgaFile(p), EInOutError);
  // Unlike the BMP and PNG readers, this one has replaced the old picture by the time it fails:
  // the new size and the one bottom row that was read remain.
  EXPECT_EQ(d.Width(), 2);
  EXPECT_EQ(d.BitCount(), 24);
  EXPECT_EQ(d.GetPixel(1, 1), 0x060504u);

  h[2] = 10;  // compressed kinds are sized, not read
  WriteFile(p, h);
  d.LoadFromTgaFile(p);
  EXPECT_EQ(d.Width(), 2);
  EXPECT_EQ(d.GetPixel(0, 0), 0u);

  h[2] = 2, h[12] = 0;
  WriteFile(p, h);
  // A width of zero is no error and gives an empty surface.
  d.LoadFromTgaFile(p);
  EXPECT_TRUE(d.Empty());

  // 65535 by 65535 pixels of four bytes would take about 17 GB.
  h[12] = 0xFF, h[13] = 0xFF, h[14] = 0xFF, h[15] = 0xFF, h[16] = 32;
  WriteFile(p, h);
  EXPECT_THROW(d.LoadFromTgaFile(p), EInvalidGraphic);  // huge: refused before allocating
  WriteFile(p, Bytes(5, 0));
  EXPECT_THROW(d.LoadFromTgaFile(p), EInOutError);
}

// Descriptor bit 5 puts the file's first row at the top; the other bits (alpha depth, and the
// right-to-left bit 4 that nothing here writes) leave the bottom-up order.
TEST(Tga, OriginBitDecidesRowOrder) {
  struct Case { uint8_t descriptor; bool topFirst; } cases[] = {
      {0x00, false}, {0x08, false}, {0x20, true}, {0x28, true}, {0x10, false}};
  for (const Case& c : cases) {
    Bytes f(18, 0);
    f[2] = 2, f[12] = 1, f[14] = 3, f[16] = 24, f[17] = c.descriptor;
    f.insert(f.end(), {1, 1, 1, 2, 2, 2, 3, 3, 3});  // rows in file order
    TMemoryByteStream s(f);
    TDIB d;
    d.LoadFromTgaStream(s);
    ASSERT_EQ(d.Height(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      // For a bottom-up file of three rows, the first row in the file belongs at y = 2.
      int32_t y = c.topFirst ? i : 2 - i;
      EXPECT_EQ(d.GetPixel(0, y), 0x010101u * uint32_t(i + 1)) << int(c.descriptor) << " row " << i;
    }
  }
  // A short top-first file keeps the top rows it held.
  Bytes f(18, 0);
  f[2] = 2, f[12] = 1, f[14] = 3, f[16] = 24, f[17] = 0x20;
  f.insert(f.end(), {7, 7, 7});
  TMemoryByteStream s(f);
  TDIB d;
  EXPECT_THROW(d.LoadFromTgaStream(s), EInOutError);
  // The single row present stays at the top, and the rows that were never read are zero.
  EXPECT_EQ(d.GetPixel(0, 0), 0x070707u);
  EXPECT_EQ(d.GetPixel(0, 2), 0u);
}

// The pixels start after the identification field and after a colour map that a true-colour
// file may carry; a file that ends inside either keeps its size and no pixels.
TEST(Tga, PixelsFollowTheIdFieldAndTheColourMap) {
  struct Case {
    const char* name;
    uint8_t idLength, mapType;
    uint16_t mapLength;
    uint8_t mapBits;
  } cases[] = {{"plain", 0, 0, 0, 0},          {"id 13", 13, 0, 0, 0},        {"id 255", 255, 0, 0, 0},
               {"id, 24-bit map", 5, 1, 4, 24}, {"15-bit map", 0, 1, 3, 15}, {"32-bit map", 2, 1, 1, 32},
               {"map type 0 with a length", 0, 0, 9, 24}};
  for (const Case& c : cases) {
    Bytes f(18, 0);
    // The map length is a 16-bit number with its low byte first, at offsets 5 and 6.
    f[0] = c.idLength, f[1] = c.mapType, f[5] = uint8_t(c.mapLength), f[6] = uint8_t(c.mapLength >> 8);
    f[7] = c.mapBits;
    f[2] = 2, f[12] = 2, f[14] = 2, f[16] = 24;
    for (int i = 0; i < c.idLength; ++i) f.push_back(uint8_t('A' + i % 26));
    // Entries take whole bytes, so 15 bits use two and three such entries six. With map type 0
    // nothing is written, and the reader must then ignore the length of 9.
    if (c.mapType == 1) f.insert(f.end(), size_t(c.mapLength) * ((c.mapBits + 7) / 8), 0xEE);
    const size_t pixels = f.size();
    f.insert(f.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    TMemoryByteStream s(f);
    TDIB d;
    d.LoadFromTgaStream(s);
    EXPECT_EQ(d.GetPixel(0, 1), 0x030201u) << c.name;
    EXPECT_EQ(d.GetPixel(1, 1), 0x060504u) << c.name;
    EXPECT_EQ(d.GetPixel(0, 0), 0x090807u) << c.name;
    EXPECT_EQ(d.GetPixel(1, 0), 0x0C0B0Au) << c.name;
    // With neither an identification field nor a map there is nothing in front of the pixels to
    // cut.
    if (pixels == 18) continue;
    // Ends one byte before the pixels would begin, inside the map or, without one, inside the
    // identification field.
    Bytes cut(f.begin(), f.begin() + ptrdiff_t(pixels) - 1);
    TMemoryByteStream t(cut);
    EXPECT_THROW(d.LoadFromTgaStream(t), EInOutError) << c.name;
    EXPECT_EQ(d.Width(), 2) << c.name;
    // d held the full picture a moment ago, so the zero shows that the failed load started from a
    // cleared surface.
    EXPECT_EQ(d.GetPixel(0, 1), 0u) << c.name;
  }
}

// ---------------------------------------------------------------- palettes, clipboard, list

TEST(Palettes, SharedByEqualColours) {
  TRGBQuad e[16];
  for (int i = 0; i < 16; ++i) e[i] = TRGBQuad{uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0};
  TPaletteManager& pm = PaletteManager();
  // The manager is shared by the whole program, so counts are compared with this starting value
  // and not with zero.
  size_t before = pm.ItemCount();
  uintptr_t a = pm.AcquirePalette(e, 16), b = pm.AcquirePalette(e, 16);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  e[3].rgbReserved = 1;  // reserved bytes count
  uintptr_t c = pm.AcquirePalette(e, 16);
  EXPECT_NE(c, a);
  // Releasing sets the variable passed to 0, so a copy is used and a stays available.
  uintptr_t h = a;
  pm.ReleasePalette(h);
  EXPECT_EQ(h, 0u);
  // a and b are the same entry acquired twice, so it outlives the first release and goes with the
  // second.
  EXPECT_EQ(pm.ItemCount(), before + 2);
  h = b;
  pm.ReleasePalette(h);
  EXPECT_EQ(pm.ItemCount(), before + 1);
  uintptr_t stranger = 12345;
  pm.ReleasePalette(stranger);
  // A handle the manager does not know is left as it is, not set to 0.
  EXPECT_EQ(stranger, 12345u);
  pm.ReleasePalette(c);
  EXPECT_EQ(pm.ItemCount(), before);
}

TEST(Palettes, OnlySetColorTableMakesAPalette) {
  TDIB d(2, 2, 8);
  EXPECT_EQ(d.GetPalette(), 0u);
  TColorTable t{};
  t[1] = TRGBQuad{1, 2, 3, 0};
  d.SetColorTable(t);
  uintptr_t p = d.GetPalette();
  EXPECT_NE(p, 0u);
  EXPECT_EQ(d.GetPalette(), p);
  TDIB e(2, 2, 32);
  EXPECT_EQ(e.GetPalette(), 0u);
}

TEST(Clipboard, RoundTripOfTheDataBlock) {
  TDIB d(3, 2, 32);
  d.FillRect(d.ClientRect(), 0x01020304);
  uint16_t fmt = 0;
  Bytes data;
  // Starts at a nonzero value so that the 0 expected below must have been written by the call.
  uintptr_t pal = 99;
  d.SaveToClipboardFormat(fmt, data, pal);
  // 8 is CF_DIB, the Windows clipboard format for a header with its pixels behind it and no file
  // header.
  EXPECT_EQ(fmt, 8);
  EXPECT_EQ(pal, 0u);
  // The 40-byte header plus two rows of three four-byte pixels.
  EXPECT_EQ(data.size(), 40 + 24u);
  TDIB r;
  r.LoadFromClipboardFormat(8, data.data(), data.size(), 0);
  EXPECT_EQ(r.GetPixel(2, 1), 0x01020304u);
  // Hostile clipboard blocks: cut anywhere.
  for (size_t n = 1; n < data.size(); ++n) EXPECT_THROW(r.LoadFromClipboardFormat(8, data.data(), n, 0), EInvalidGraphic);
  EXPECT_EQ(r.Width(), 3);
}

TEST(BitmapList, DefaultsFollowTheStrip) {
  TDIBmpList list;
  TDIBmp strip(64, 16, 32);
  // A strip 64 wide with 4 glyphs side by side makes the default width 16.
  strip.SetQVCount(4);
  list.SetGlyph(&strip);
  EXPECT_EQ(list.DefaultWidth(), 16);
  EXPECT_EQ(list.DefaultHeight(), 16);
  EXPECT_EQ(list.Glyph().QVCount(), 4);
  TDIB empty;
  list.SetGlyph(&empty);  // an empty strip leaves them
  EXPECT_EQ(list.DefaultWidth(), 16);
  // The empty strip took the place of the glyph, so the real one is set again before scaling.
  list.SetGlyph(&strip);
  list.SetPixelsPerInch(144, 1);
  // 16 * 144 / 96 = 24.
  EXPECT_EQ(list.DefaultWidth(), 24);
  EXPECT_EQ(list.DefaultHeight(), 24);
}
