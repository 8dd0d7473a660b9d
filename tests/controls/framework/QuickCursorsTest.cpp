// The cursor set drawn from our cursor font: every cursor of the table at 96 and 144 cursor
// PPI with its hot spot where the design puts it, the sizes, the device-type rebuild, literal
// colours, a missing font, and pictures of the set in out/gallery/.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "controls/framework/QuickCursors.h"
#include "controls/framework/QuickDispMetrics.h"
#include "platform/Strings.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

// Stands in for the platform and records what gets installed. A cursor handle is a pointer to a
// picture in Made, which keeps its pictures as long as the fake lives, so handles stay valid after
// a cursor is replaced or removed.
class TFakeCursors : public TCursorPlatform {
 public:
  int32_t W = 32, H = 32;
  bool Shadow = false;
  std::vector<std::unique_ptr<TCursorPicture>> Made;
  std::map<int32_t, TCursorPicture*> Installed;
  int Installs = 0, Removes = 0;
  void CursorSize(int32_t& AW, int32_t& AH) override { AW = W, AH = H; }
  bool CursorShadow() override { return Shadow; }
  void* Create(const TCursorPicture& P) override {
    Made.push_back(std::make_unique<TCursorPicture>(P));
    return Made.back().get();
  }
  // The cast expects a handle that came from Create. Null takes the number out again and is
  // counted as a removal.
  void Install(int32_t N, void* C) override {
    if (C) {
      Installed[N] = static_cast<TCursorPicture*>(C);
      ++Installs;
    } else {
      Installed.erase(N);
      ++Removes;
    }
  }
};

uint32_t At(const TCursorPicture& P, int X, int Y) {
  if (X < 0 || Y < 0 || X >= P.Side || Y >= P.Side) return 0;
  return P.Pixels[size_t(Y) * size_t(P.Side) + size_t(X)];
}
// About a quarter of full opacity; fainter edge pixels are ignored when shapes are measured.
bool Visible(uint32_t P) { return (P >> 24) >= 64; }

// Cursor density, device type and platform are shared by the whole process, so they are reset
// before and after each test. Without the cursor font on disk the tests are skipped.
class CursorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = Utf8ToUtf16(std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/");
    if (!fs::exists(Utf16ToUtf8(Folder) + "QVCursors.qvfont")) GTEST_SKIP() << "no glyph fonts staged";
    SetFontFolders({Folder});
    FinalizeQuickCursors();
    SetCursorPlatform(&P);
    CursorsPPI = 0;
    InputDeviceType = 0;
  }
  void TearDown() override {
    FinalizeQuickCursors();
    // P is a member of this fixture, so the shared pointer to it must be dropped before the
    // fixture is destroyed.
    SetCursorPlatform(nullptr);
    CursorsPPI = 0;
    InputDeviceType = 0;
  }
  std::u16string Folder;
  TFakeCursors P;
};

// A density of 0 follows the system's size, the others override it: 144 gives 32 * 144 / 96 = 48,
// and 96 gives 32 although the system says 48. The glyph is half as high as the side but at least
// 16, so a system size of 20 gives 16, not 10.
TEST_F(CursorsTest, SizeAndGlyphHeightFromTheCursorDensity) {
  struct {
    int32_t PPI, System, Side, Height;
  } rows[] = {{0, 32, 32, 16}, {144, 32, 48, 24}, {96, 48, 32, 16}, {0, 48, 48, 24}, {384, 32, 128, 64}, {0, 20, 20, 16}};
  for (auto r : rows) {
    SetCursorPlatform(&P);  // forgets the kept size
    CursorsPPI = r.PPI;
    P.W = P.H = r.System;
    int32_t w = 0, h = 0;
    CursorSize(w, h);
    EXPECT_EQ(w, r.Side) << r.PPI;
    RenderGlyphCursor(u'Z', -1, nullptr, false);
    EXPECT_EQ(CursorFont()->Height(), float(r.Height)) << r.PPI << " " << r.System;
    CursorsPPI = 0;
    // In the 144 row a fresh calculation would now give 32, so getting 48 again shows that the
    // size was kept.
    CursorSize(w, h);  // kept once computed
    EXPECT_EQ(w, r.Side);
  }
}

// Where each design puts its hot spot: at a tip (nothing above or left of it) or at its centre
// (the shape reaches out on every side).
enum THot { Tip, Centre };
struct TGlyphCase {
  char16_t Glyph;
  THot Hot;
};
// These are glyph characters, not cursor numbers, and case matters: u'N' is expected at its
// centre, u'n' at its tip.
const TGlyphCase kCases[] = {{u'Z', Tip},    {u'A', Centre}, {u'N', Centre}, {u'H', Centre}, {u'O', Centre},
                             {u'G', Centre}, {u'M', Centre}, {u'n', Tip},    {u'q', Tip},    {u's', Tip},
                             {u'l', Centre}, {u'I', Centre}, {u'J', Centre}, {u'R', Tip},    {u'V', Centre},
                             {u'W', Centre}, {u'm', Centre}, {u't', Centre}, {u'u', Centre}};

TEST_F(CursorsTest, EveryCursorAt96And144WithItsHotSpot) {
  for (int32_t ppi : {96, 144}) {
    // Setting the platform again drops the size kept from the previous density.
    SetCursorPlatform(&P);
    CursorsPPI = ppi;
    // Otherwise pictures left from 96 could stand in for ones not installed at 144.
    P.Installed.clear();
    EXPECT_EQ(BuildCursors(), int32_t(CursorNumbers().size()));
    EXPECT_EQ(P.Installed.size(), CursorNumbers().size());
    for (int32_t n : CursorNumbers()) {
      SCOPED_TRACE(testing::Message() << "cursor " << n << " at " << ppi);
      // Asserted before the lookup, since operator[] would insert a null pointer for a missing
      // number.
      ASSERT_TRUE(P.Installed.count(n));
      const TCursorPicture& c = *P.Installed[n];
      EXPECT_EQ(c.Side % 16, 0);
      EXPECT_GE(c.Side, 16);
      ASSERT_GE(c.HotX, 0);
      ASSERT_LT(c.HotX, c.Side);
      ASSERT_LT(c.HotY, c.Side);
      bool white = false, dark = false, nearHot = false;
      for (int y = 0; y < c.Side; ++y)
        for (int x = 0; x < c.Side; ++x) {
          const uint32_t p = At(c, x, y);
          if ((p >> 24) == 255 && (p & 0xFFFFFF) == 0xFFFFFF) white = true;
          if ((p >> 24) >= 200 && (p & 0xFFFFFF) < 0x404040) dark = true;
          if (Visible(p) && std::abs(x - c.HotX) <= 3 && std::abs(y - c.HotY) <= 3) nearHot = true;
        }
      EXPECT_TRUE(white);   // the fill
      EXPECT_TRUE(dark);    // the outline
      EXPECT_TRUE(nearHot); // the hot spot is on the shape
    }
    for (const auto& g : kCases) {
      SCOPED_TRACE(testing::Message() << char(g.Glyph) << " at " << ppi);
      const TCursorPicture c = RenderGlyphCursor(g.Glyph, -1, nullptr, false);
      // The ink's box around the hot spot (the hot spot is one row below the glyph's origin).
      int x1 = c.Side, y1 = c.Side, x2 = -1, y2 = -1;
      for (int y = 0; y < c.Side; ++y)
        for (int x = 0; x < c.Side; ++x)
          if (Visible(At(c, x, y))) x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      // The box starts inverted, with x2 at -1, so a picture without visible pixels stops here.
      ASSERT_GE(x2, x1);
      const int ox = c.HotX, oy = c.HotY - 1;
      if (g.Hot == Tip) {
        // Only the outline (wider at 144) reaches above and left of the tip.
        const int outline = ppi == 96 ? 2 : 3;
        EXPECT_LE(ox - x1, outline) << x1 << " " << ox;
        EXPECT_LE(oy - y1, outline) << y1 << " " << oy;
        // The shape must also extend right and down, or a small dot would pass as a tip.
        EXPECT_GT(x2 - ox, 5);
        EXPECT_GT(y2 - oy, 5);
      } else {
        // Comparing doubled values avoids halves, so 3 allows 1.5 pixels. A box from 6 to 25 with
        // ox at 15 gives 31 - 30 = 1.
        EXPECT_LE(std::abs((x1 + x2) - 2 * ox), 3) << x1 << ".." << x2 << " " << ox;
        EXPECT_LE(std::abs((y1 + y2) - 2 * oy), 3) << y1 << ".." << y2 << " " << oy;
      }
    }
  }
}

TEST_F(CursorsTest, DeviceTypeRebuildsAndTheDefaultBecomesTheTouchPoint) {
  SettingsHooks() = TSettingsHooks{};
  BuildCursors();
  const int before = P.Installs;
  // A copy, because the rebuild replaces the map entry it comes from.
  const TCursorPicture arrow = *P.Installed[crDefault];
  SetInputDeviceType(1);
  EXPECT_EQ(P.Installs - before, int(CursorNumbers().size()));  // every cursor again
  const TCursorPicture touch = RenderGlyphCursor(u'u', -1, nullptr, false);
  EXPECT_EQ(P.Installed[crDefault]->Pixels, touch.Pixels);
  EXPECT_NE(P.Installed[crDefault]->Pixels, arrow.Pixels);
  EXPECT_EQ(P.Installed[crArrow]->Pixels, arrow.Pixels);  // the arrow stays an arrow
  SetInputDeviceType(1);  // unchanged: nothing
  EXPECT_EQ(P.Installs - before, int(CursorNumbers().size()));
  // The type does change here, so it is the second argument that prevents the rebuild.
  SetInputDeviceType(0, 1);  // suppressed
  EXPECT_EQ(P.Installs - before, int(CursorNumbers().size()));
}

TEST_F(CursorsTest, ColoursAreLiteralPixelValues) {
  const TCursorPicture white = RenderGlyphCursor(u'M', -1, nullptr, false);
  // The colour argument has red in its low byte, the pixels have it in bits 16 to 23. Exact
  // matches leave out blended edge pixels.
  const TCursorPicture red = RenderGlyphCursor(u'M', 0x0000FF, nullptr, false);
  int whites = 0, reds = 0;
  for (uint32_t p : white.Pixels) whites += p == 0xFFFFFFFFu;
  for (uint32_t p : red.Pixels) reds += p == 0xFFFF0000u;
  EXPECT_GT(whites, 10);
  EXPECT_GT(reds, 10);
}

TEST_F(CursorsTest, ShadowWidensTheCursorAndSoftensBelow) {
  const TCursorPicture plain = RenderGlyphCursor(u'Z', -1, nullptr, false);
  const TCursorPicture shadow = RenderGlyphCursor(u'Z', -1, nullptr, true);
  EXPECT_EQ(shadow.HotX, plain.HotX + 1);
  int soft = 0;
  // Counts pixels with alpha 1 to 127, neither empty nor half opaque.
  for (uint32_t p : shadow.Pixels) soft += (p >> 24) > 0 && (p >> 24) < 128;
  EXPECT_GT(soft, 10);
}

TEST_F(CursorsTest, MissingFontInstallsNothing) {
  const fs::path empty = fs::temp_directory_path() / "rz-no-cursor-font";
  fs::create_directories(empty);
  SetFontFolders({Utf8ToUtf16(empty.string() + "/")});
  FinalizeQuickCursors();
  EXPECT_FALSE(CursorFontFound());
  EXPECT_EQ(BuildCursors(), 0);
  EXPECT_EQ(MakeGlyphCursor(u'Z', crArrow, -1, nullptr), nullptr);
  // The fake is new for each test, so 0 means that neither call above reached Install.
  EXPECT_EQ(P.Installs, 0);
  // The folders are shared state that TearDown does not restore; later tests would otherwise look
  // in the empty one.
  SetFontFolders({Folder});
}

TEST_F(CursorsTest, ReleasePutsThePlatformsCursorsBack) {
  BuildCursors();
  ReleaseCursors();
  EXPECT_TRUE(P.Installed.empty());
  EXPECT_EQ(P.Removes, int(CursorNumbers().size()));
  EXPECT_EQ(CursorGlyph(crIBeam), 0);  // never drawn: the platform's stays
  EXPECT_EQ(CursorGlyph(crHourGlass), 0);
  EXPECT_EQ(CursorGlyph(204), 0);
}

// Pictures for people: each cursor in a cell over a red cross through its hot spot, on grey
// and on white, without and with the shadow.
void Blend(TDIB& S, int X0, int Y0, const TCursorPicture& C) {
  for (int y = 0; y < C.Side; ++y)
    for (int x = 0; x < C.Side; ++x) {
      const uint32_t p = At(C, x, y), a = p >> 24;
      // Cuts at the right and bottom edges; X0 and Y0 must not be negative.
      if (!a || X0 + x >= S.Width() || Y0 + y >= S.Height()) continue;
      uint32_t* d = S.Pixel32(X0 + x, Y0 + y);
      uint32_t out = 0xFF000000u;
      for (int k = 0; k < 24; k += 8) {
        const uint32_t s = (p >> k) & 0xFF, t = (*d >> k) & 0xFF;
        // Adding 127 rounds to the nearest value: white at alpha 128 over 122 gives (32640 + 15494
        // + 127) / 255 = 189. The colours are taken as not premultiplied.
        out |= ((s * a + t * (255 - a) + 127) / 255) << k;
      }
      *d = out;
    }
}

TEST_F(CursorsTest, GalleryPictures) {
  const fs::path dir = fs::path(RZ_SOURCE_DIR) / "out" / "gallery";
  fs::create_directories(dir);
  for (int32_t ppi : {96, 144}) {
    SetCursorPlatform(&P);
    CursorsPPI = ppi;
    // Leaves 12 pixels beside the 32 pixel cursor at 96 and 16 beside the 48 pixel one at 144.
    const int cell = ppi == 96 ? 44 : 64;
    const auto& numbers = CursorNumbers();
    // Rounds up, so a partly filled last row still gets its space.
    const int cols = 10, rows = (int(numbers.size()) + cols - 1) / cols;
    // Four bands: grey and white backgrounds, without and with the shadow.
    TDIB s(cols * cell + 16, 4 * rows * cell + 16, 32);
    s.FillRect(TRect{0, 0, s.Width(), s.Height()}, 0xFF7A828Cu, 256);
    for (int band = 0; band < 4; ++band) {
      const int top = 8 + band * rows * cell;
      // From the top the bands are grey, white, grey with shadow and white with shadow.
      if (band & 1) s.FillRect(TRect{0, top, s.Width(), top + rows * cell}, 0xFFFFFFFFu, 256);
      for (size_t i = 0; i < numbers.size(); ++i) {
        const TCursorPicture c = RenderGlyphCursor(CursorGlyph(numbers[i]), -1, nullptr, band >= 2);
        const int x0 = 8 + int(i % cols) * cell + (cell - c.Side) / 2;
        const int y0 = top + int(i / cols) * cell + (cell - c.Side) / 2;
        const int hx = x0 + c.HotX, hy = y0 + c.HotY;
        // The cross goes down before the cursor, so its 13 pixel lines show beyond the shape and
        // through its translucent parts.
        s.FillRect(TRect{hx - 6, hy, hx + 7, hy + 1}, 0xFFFF0000u, 256);
        s.FillRect(TRect{hx, hy - 6, hx + 1, hy + 7}, 0xFFFF0000u, 256);
        Blend(s, x0, y0, c);
      }
    }
    s.SaveToPngFile(dir / ("cursors_" + std::to_string(ppi) + ".png"));
    EXPECT_TRUE(fs::exists(dir / ("cursors_" + std::to_string(ppi) + ".png")));
  }
}

}  // namespace
}  // namespace rz
