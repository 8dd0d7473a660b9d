// Helpers of the font cache tests: Debian's font files (skipped when absent), a plain 32-bit
// surface, and one-call text requests through the library's own slot table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/fontcache/QuickFontCache.h"

namespace rz::fontcache::test {

inline std::string OpenSans(const char* Style = "Regular") {
  return std::string("/usr/share/fonts/truetype/open-sans/OpenSans-") + Style + ".ttf";
}
inline bool Exists(const std::string& P) { return std::filesystem::exists(P); }
// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body or a
// SetUp, not in a helper whose caller would carry on.
#define RZ_REQUIRE_FONT(path) \
  if (!rz::fontcache::test::Exists(path)) GTEST_SKIP() << "font not installed: " << (path)

// Binary mode keeps every byte as stored. A file that can't be opened gives an empty vector, not
// an error.
inline std::vector<uint8_t> ReadFile(const std::string& P) {
  std::ifstream in(P, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TSurface {
  int W = 0, H = 0;
  std::vector<uint32_t> Px;
  // Rows are stored one after another without padding, so pixel (x, y) is at y * W + x and
  // coverage is read from the top byte.
  TSurface(int w, int h, uint32_t fill = 0) : W(w), H(h), Px(size_t(w) * size_t(h), fill) {}
  uint32_t& At(int x, int y) { return Px[size_t(y) * size_t(W) + size_t(x)]; }
  uint8_t Alpha(int x, int y) const { return uint8_t(Px[size_t(y) * size_t(W) + size_t(x)] >> 24); }
};

// A font object released at the end of the scope.
class TFont {
 public:
  explicit TFont(const std::string& Path, float Height = 16, uint16_t Filter = QFF_None, uint16_t Hinting = QFH_None) {
    Rec.Height = Height;
    Rec.Filter = Filter;
    Rec.Hinting = Hinting;
    Make(Path);
  }
  TFont(const std::string& Path, const TQFFontRecord& R) : Rec(R) { Make(Path); }
  // F stays null when acquiring failed. Copying is deleted because two owners would release the
  // same font twice.
  ~TFont() { if (F) F->Release(); }
  TFont(const TFont&) = delete;
  IQFFont* operator->() const { return F; }
  IQFFont* Get() const { return F; }

  struct TResult {
    double Left, Top, Right, Bottom;
    std::vector<float> Pos;  // 3 per character plus the extra entry
    float L(size_t i) const { return Pos[i * 3]; }
    float R(size_t i) const { return Pos[i * 3 + 1]; }
    float T(size_t i) const { return Pos[i * 3 + 2]; }
  };
  // Lays out (and with a surface, draws) Text in the rectangle.
  TResult Run(const std::u16string& Text, double l, double t, double r, double b, uint32_t Options,
              TSurface* S = nullptr, double XSpacing = 0, double YSpacing = 1, double MaxXSpacing = 8,
              uint32_t Color = 0xFFFFFFFF, int32_t Alpha = 256) const {
    TResult res;
    // The odd fill value makes entries the library never wrote stand out. Four characters need (4
    // + 1) * 3 = 15 floats.
    res.Pos.assign((Text.size() + 1) * 3, -12345.0f);
    TQFTextRequest q{};
    q.Target = S ? reinterpret_cast<uint8_t*>(S->Px.data()) : nullptr;
    // Stride is in bytes at four per pixel: a surface 96 wide gives 384.
    q.Stride = S ? S->W * 4 : 0;
    q.Width = S ? S->W : 0;
    q.Height = S ? S->H : 0;
    q.Left = l; q.Top = t; q.Right = r; q.Bottom = b;
    q.Text = Text.c_str();
    q.Color = Color;
    q.Alpha = Alpha;
    // Positions are always asked for; without a surface the request only measures, so the null
    // Target goes with kMeasureOnly.
    q.Options = Options | kFillPositions | (S ? 0 : kMeasureOnly);
    q.XSpacing = XSpacing; q.YSpacing = YSpacing; q.MaxXSpacing = MaxXSpacing;
    q.Positions = res.Pos.data();
    EXPECT_EQ(F->TextRequest(&q), 1);
    // The request's own rectangle carries the result, so it is read back after the call.
    res.Left = q.Left; res.Top = q.Top; res.Right = q.Right; res.Bottom = q.Bottom;
    return res;
  }
  TQFMetrics Metrics() const {
    TQFMetrics m{};
    F->GetMetrics(&m);
    return m;
  }

 private:
  void Make(const std::string& Path) {
    // Rec must be filled before this call, which gets its address.
    F = StaticFontCacheEntries().AcquireFont(Path.c_str(), &Rec);
    EXPECT_NE(F, nullptr);
  }
  TQFFontRecord Rec;
  IQFFont* F = nullptr;
};

}  // namespace rz::fontcache::test
