// Agreement with ImageMagick: it writes BMP, PNG and TGA files of every kind we read, and our
// readers must decode them to the pixels it decodes; it reads the BMP and PNG files we write.
// Skips when ImageMagick's convert is not on PATH.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/DIBmp.h"

using namespace rz;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path Dir() {
  static fs::path d = [] {
    fs::path p = fs::path(RZ_BINARY_DIR) / "test-files" / "imagemagick";
    fs::create_directories(p);
    return p;
  }();
  return d;
}

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

bool Shell(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// ImageMagick's decoding of a file as 8-bit R, G, B. It keeps TGA rows in file order and only
// records their origin, so the picture proper is the auto-oriented one.
Bytes Reference(const fs::path& file) {
  fs::path out = file;
  out += ".rgb";
  if (!Shell("convert " + Q(file) + " -auto-orient -depth 8 rgb:" + Q(out))) return {};
  return ReadAll(out);
}

// Our picture as R, G, B bytes (colour tables and formats resolved, alpha ignored).
Bytes Ours(TDIB& d) {
  TDIB rgb(d.Width(), d.Height(), 24);
  d.DrawTo(rgb, 0, 0, d.ClientRect());
  Bytes out;
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) {
      uint8_t* p = rgb.PixelAddr(x, y);
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
  return out;
}

// For 16-bit files: ImageMagick's 16-bit samples, rounded to 8 bits (its own 8-bit output
// truncates instead of rounding).
Bytes Reference16(const fs::path& file) {
  fs::path out = file;
  out += ".rgb16";
  if (!Shell("convert " + Q(file) + " -endian MSB -depth 16 rgb:" + Q(out))) return {};
  Bytes b = ReadAll(out), r;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    uint32_t v = uint32_t(b[i]) << 8 | b[i + 1];  // big-endian samples
    r.push_back(uint8_t((v * 255 + 32767) / 65535));
  }
  return r;
}

int Mismatches(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

class ImageMagick : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick (convert) is not on PATH; agreement tests skipped";
    src = Dir() / "src.ppm";
    srca = Dir() / "srca.png";
    ASSERT_TRUE(Shell("convert -seed 7 -size 37x23 plasma:fractal " + Q(src)));
    ASSERT_TRUE(Shell("convert " + Q(src) + " -alpha set -channel A -fx '(i+j)/60' +channel " + Q(srca)));
  }
  // Makes a file with ImageMagick and checks that we decode it as it does.
  void Agree(const std::string& name, const std::string& args, int bits = 0, uint32_t compression = 99) {
    SCOPED_TRACE(name);
    fs::path f = Dir() / name;
    ASSERT_TRUE(Shell("convert " + args + Q(f))) << name;
    Bytes ref = Reference(f);
    ASSERT_FALSE(ref.empty()) << name;
    TDIB d;
    d.SetPremultiplied(false);
    ASSERT_NO_THROW(d.LoadFromFile(f)) << name;
    if (bits) {
      EXPECT_EQ(d.BitCount(), bits) << name;
    }
    if (compression != 99) {
      EXPECT_EQ(d.Image()->Header()->biCompression, compression) << name;
    }
    EXPECT_EQ(d.Width(), 37) << name;
    EXPECT_EQ(d.Height(), 23) << name;
    EXPECT_EQ(Mismatches(Ours(d), ref), 0) << name;
  }
  fs::path src, srca;
};

// A 4-bit run-length file of our own making (ImageMagick writes only RLE8): encoded runs and
// literal groups, odd and even, with pad bytes.
Bytes EncodeRle4(const TDIB& d) {
  Bytes out;
  for (int line = 0; line < d.Height(); ++line) {
    int y = d.Height() - 1 - line;
    std::vector<uint8_t> px;
    for (int x = 0; x < d.Width(); ++x) px.push_back(uint8_t(d.GetPixel(x, y)));
    size_t i = 0;
    while (i < px.size()) {
      size_t r = 1;
      while (i + r < px.size() && r < 255 && px[i + r] == px[i]) ++r;
      if (r >= 3 || px.size() - i < 3) {
        out.push_back(uint8_t(r)), out.push_back(uint8_t(px[i] << 4 | px[i]));
        i += r;
        continue;
      }
      size_t n = 3;
      while (i + n < px.size() && n < 200 && !(i + n + 2 < px.size() && px[i + n] == px[i + n + 1] && px[i + n] == px[i + n + 2])) ++n;
      out.push_back(0), out.push_back(uint8_t(n));
      size_t bytes = (n + 1) / 2;
      for (size_t k = 0; k < bytes; ++k) {
        uint8_t hi = px[i + 2 * k], lo = 2 * k + 1 < n ? px[i + 2 * k + 1] : 0;
        out.push_back(uint8_t(hi << 4 | lo));
      }
      if (bytes & 1) out.push_back(0);
      i += n;
    }
    out.push_back(0), out.push_back(0);
  }
  out.push_back(0), out.push_back(1);
  return out;
}

}  // namespace

TEST_F(ImageMagick, BmpInfoHeaderEveryDepth) {
  Agree("a24.bmp", Q(src) + " BMP3:", 24, 0);
  Agree("a32.bmp", Q(srca) + " -define bmp3:alpha=true BMP3:", 32, 0);
  Agree("b1.bmp", Q(src) + " -type Bilevel BMP3:", 1, 0);
  Agree("b4.bmp", Q(src) + " -colors 16 -type Palette -compress None BMP3:", 4, 0);
  Agree("b8.bmp", Q(src) + " -colors 200 -type Palette -compress None BMP3:", 8, 0);
  // 16-bit files: ImageMagick writes BMP3 bit fields without the masks behind the header (its
  // pixels start at bfOffBits, which BMP readers here do not consult) and others with V5
  // headers, so 16 bits are checked the other way round (ReadsWhatWeWrite).
}

TEST_F(ImageMagick, BmpCoreHeaderAndRle) {
  Agree("core24.bmp", Q(src) + " BMP2:", 24);
  Agree("core8.bmp", Q(src) + " -colors 200 -type Palette BMP2:", 8);
  Agree("core4.bmp", Q(src) + " -colors 16 -type Palette BMP2:", 4);
  Agree("rle8.bmp", Q(src) + " -colors 200 -type Palette -compress RLE BMP3:", 8, 1);

  // RLE4: our encoding of ImageMagick's 4-bit picture, decoded by both.
  fs::path b4 = Dir() / "r4src.bmp";
  ASSERT_TRUE(Shell("convert " + Q(src) + " -colors 16 -type Palette -compress None BMP3:" + Q(b4)));
  TDIB four;
  four.LoadFromFile(b4);
  ASSERT_EQ(four.BitCount(), 4);
  Bytes rle = EncodeRle4(four);
  TDIB plain;
  plain.Assign(&four);
  TMemoryByteStream m;
  plain.SaveToStream(m);
  Bytes file = m.Data;
  // Patch the written uncompressed file into a run-length one: bottom-up, RLE4, new size.
  auto put32 = [&](size_t o, uint32_t v) { std::memcpy(&file[o], &v, 4); };
  size_t pixels = 14 + 40 + 64;
  file.resize(pixels);
  file.insert(file.end(), rle.begin(), rle.end());
  put32(2, uint32_t(file.size()));
  put32(10, uint32_t(pixels));
  put32(22, 23);
  put32(30, 2);
  put32(34, uint32_t(rle.size()));
  fs::path f = Dir() / "rle4.bmp";
  std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  Bytes ref = Reference(f);
  ASSERT_FALSE(ref.empty());
  TDIB d;
  d.LoadFromFile(f);
  EXPECT_TRUE(d.Image()->Compressed);
  EXPECT_EQ(Mismatches(Ours(d), ref), 0);
  EXPECT_EQ(Mismatches(Ours(four), ref), 0);
}

TEST_F(ImageMagick, PngEveryColourTypeAndDepth) {
  struct {
    int ct, depth;
    const char* extra;
  } rows[] = {{0, 1, "-colorspace Gray -type Bilevel"}, {0, 2, "-colorspace Gray -depth 2"}, {0, 4, "-colorspace Gray -depth 4"},
              {0, 8, "-colorspace Gray"}, {0, 16, "-colorspace Gray -depth 16"}, {2, 8, ""}, {2, 16, "-depth 16"},
              {3, 1, "-colors 2 -depth 1"}, {3, 2, "-monochrome"}, {3, 4, "-colors 12 +dither"}, {3, 8, "-colors 200"},
              {4, 8, "-colorspace Gray"}, {4, 16, "-colorspace Gray -depth 16"}, {6, 8, ""}, {6, 16, "-depth 16"}};
  for (auto& r : rows)
    for (bool interlace : {false, true}) {
      std::string name = "p" + std::to_string(r.ct) + "_" + std::to_string(r.depth) + (interlace ? "i" : "") + ".png";
      fs::path in = (r.ct == 4 || r.ct == 6) ? srca : src;
      std::string args = Q(in) + " " + r.extra + " -define png:color-type=" + std::to_string(r.ct) +
                         " -define png:bit-depth=" + std::to_string(r.depth) + (interlace ? " -interlace PNG" : "") + " PNG:";
      fs::path f = Dir() / name;
      ASSERT_TRUE(Shell("convert " + args + Q(f))) << name;
      Bytes raw = ReadAll(f);
      ASSERT_GT(raw.size(), 29u);
      // What ImageMagick actually wrote.
      EXPECT_EQ(raw[24], r.depth) << name;
      EXPECT_EQ(raw[25], r.ct) << name;
      EXPECT_EQ(raw[28], interlace ? 1 : 0) << name;
      Bytes ref = r.depth == 16 ? Reference16(f) : Reference(f);
      TDIB d;
      d.SetPremultiplied(false);
      d.LoadFromFile(f);
      EXPECT_EQ(d.BitCount(), r.ct == 6 && r.depth == 8 ? 32 : 24) << name;
      EXPECT_EQ(Mismatches(Ours(d), ref), 0) << name;
    }
}

TEST_F(ImageMagick, Tga) {
  Agree("t24.tga", Q(src) + " -compress None TGA:", 24);
  Agree("t32.tga", Q(srca) + " -compress None TGA:", 32);
}

TEST_F(ImageMagick, ReadsWhatWeWrite) {
  fs::path w24 = Dir() / "w24.bmp";
  ASSERT_TRUE(Shell("convert " + Q(src) + " BMP3:" + Q(w24)));
  TDIB pic;
  pic.LoadFromFile(w24);
  Bytes expect = Ours(pic);
  // Every depth we write; the indexed ones through our own colour tables.
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    TDIB d(pic.Width(), pic.Height(), bits);
    if (bits <= 8) {
      TColorTable t{};
      for (int i = 0; i < 256; ++i) t[size_t(i)] = TRGBQuad{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 1), 0};
      d.SetColorTable(t);
      for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) d.SetPixel(x, y, uint32_t(x * 5 + y * 11) & ((1u << bits) - 1));
    } else if (bits == 16) {
      for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) d.SetPixel(x, y, uint32_t(x * 977 + y * 131) & 0x7FFF);
    } else {
      pic.DrawTo(d, 0, 0, pic.ClientRect());
    }
    fs::path f = Dir() / ("ours" + std::to_string(bits) + ".bmp");
    d.SaveToFile(f);
    EXPECT_EQ(Mismatches(Reference(f), Ours(d)), 0) << bits;
  }
  for (int bits : {24, 32}) {
    TDIB d(pic.Width(), pic.Height(), bits);
    pic.DrawTo(d, 0, 0, pic.ClientRect());
    for (uint32_t options : {0u, 1u}) {
      fs::path f = Dir() / ("ours" + std::to_string(bits) + "_" + std::to_string(options) + ".png");
      d.SaveToPngFile(f, options);
      EXPECT_EQ(Mismatches(Reference(f), expect), 0) << bits;
      std::string units = Dir().string() + "/units.txt";
      ASSERT_TRUE(Shell("identify -format '%x %y %U' " + Q(f) + " > '" + units + "'"));
      Bytes u = ReadAll(units);
      std::string s(u.begin(), u.end());
      EXPECT_NEAR(std::atof(s.c_str()), 37.8, 1e-6) << s;  // 3780 pixels per metre = 37.8 per cm
      EXPECT_NE(s.find("PixelsPerCentimeter"), std::string::npos) << s;
    }
  }
}
