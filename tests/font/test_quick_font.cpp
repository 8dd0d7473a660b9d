// Font descriptors: property rules, name resolution through presets, folders and the system
// face table, conversion from platform fonts, measuring, drawing with clip and bounds, the
// metrics, both columns of the preset table, and text without the library.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "graphics/QuickFont.h"
#include "platform/Strings.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

const std::string kOpenSansDir = "/usr/share/fonts/truetype/open-sans/";

// A fonts folder of our own: the dist folder of this build holds Open Sans and the glyph fonts.
std::u16string ArtworkFolder() { return Utf8ToUtf16(std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/"); }

// Gives each test a temporary folder in the role of the system fonts folder, with the staged
// artwork folder after it. Tests add the files they need with Install, so the outcome of a name
// lookup doesn't depend on the fonts of the machine.
class QuickFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kOpenSansDir + "OpenSans-Regular.ttf")) GTEST_SKIP() << "fonts-open-sans not installed";
    Sys = fs::temp_directory_path() / ("rz-fonts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Sys);
    // An empty face table keeps faces registered earlier, by another test for example, from
    // answering a lookup.
    SetSystemFontTable({});
    // The order matters: a file in both folders is taken from the last one, and a name found in
    // neither resolves to the first.
    SetFontFolders({SysFolder(), ArtworkFolder()});
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped the test, and Sys is then still empty. The error code
    // overload reports a failed removal without throwing.
    std::error_code ec;
    fs::remove_all(Sys, ec);
  }
  std::u16string SysFolder() const { return Utf8ToUtf16(Sys.string() + "/"); }
  // Copies an Open Sans file under the given name. An installed tahoma.ttf thus has Open Sans
  // outlines, which is enough for tests that compare paths and property values.
  void Install(const std::string& Name, const std::string& From = "OpenSans-Regular.ttf") {
    fs::copy_file(kOpenSansDir + From, Sys / Name, fs::copy_options::overwrite_existing);
  }
  fs::path Sys;
};

// Counts change signals. The event carries the counter's address as its data pointer, so the
// counter has to stay in place while events can arrive.
struct TChangeCounter {
  int Count = 0;
  static void On(void* D, TQuickFont&) { ++static_cast<TChangeCounter*>(D)->Count; }
  TQuickFontEvent Event() { return TQuickFontEvent{&TChangeCounter::On, this}; }
};

TEST_F(QuickFonts, DefaultsOfANewDescriptor) {
  TQuickFont f;
  EXPECT_EQ(f.Name(), "arial");
  // No arial.ttf was installed; a name found nowhere still gets a path in the system fonts folder.
  EXPECT_EQ(f.FileName(), SysFolder() + u"arial.ttf");
  EXPECT_EQ(f.Height(), 16);
  EXPECT_FLOAT_EQ(f.Size(), 12);
  EXPECT_EQ(f.Aspect(), 1);
  EXPECT_EQ(f.Sharpness(), 1);
  EXPECT_EQ(f.Filter(), QFF_Default);
  EXPECT_EQ(f.Hinting(), QFH_Default);
  EXPECT_EQ(f.YSpacing(), 1);
  EXPECT_EQ(f.MaxXSpacing(), 8);
  EXPECT_EQ(f.Color(), -1);
  // The cast selects the constructor that takes an untyped pointer, which leaves the name empty,
  // in place of a copy of f.
  TQuickFont forControl(static_cast<const void*>(&f));
  EXPECT_TRUE(forControl.Name().empty());
}

TEST_F(QuickFonts, HeightAndSizeRules) {
  // A size becomes a height by the factor 4/3 and the sign is dropped: size -9 gives 9 x 4/3 = 12.
  // The result is held between 1 and 1000, so 5000 ends at 1000, and both 0 and 0.25 end at 1.
  struct { bool BySize; float In; float Height; } rows[] = {
      {true, 12, 16}, {false, -20, 20}, {false, 5000, 1000}, {true, 0, 1}, {false, 0.25f, 1}, {true, -9, 12}};
  for (auto r : rows) {
    TQuickFont f;
    if (r.BySize) f.SetSize(r.In); else f.SetHeight(r.In);
    EXPECT_FLOAT_EQ(f.Height(), r.Height) << r.In;
  }
  TQuickFont f;
  f.SetWeightAspect(-2);
  EXPECT_EQ(f.WeightAspect(), 0);
}

TEST_F(QuickFonts, ChangeRules) {
  TQuickFont f;
  TChangeCounter c;
  f.OnChange = c.Event();
  // Fetching the font object clears the dirty flag; a new descriptor would otherwise hide which
  // setter raises it.
  f.FontObject();
  ASSERT_FALSE(f.Dirty());
  // Spacing and offset changes neither signal nor call for a new font object, in contrast to the
  // weight below, which does both.
  f.SetXSpacing(2); f.SetYSpacing(2); f.SetMaxXSpacing(3); f.SetYOffset(1);  // silent
  EXPECT_EQ(c.Count, 0);
  EXPECT_FALSE(f.Dirty());
  f.SetColor(0x123456);  // signals without dirtying
  EXPECT_EQ(c.Count, 1);
  EXPECT_FALSE(f.Dirty());
  f.SetWeight(0.5f);
  EXPECT_EQ(c.Count, 2);
  EXPECT_TRUE(f.Dirty());
  f.SetWeight(0.5f);  // unchanged: nothing
  EXPECT_EQ(c.Count, 2);
  f.SetName("OpenSans-Regular");
  EXPECT_EQ(c.Count, 3);
}

TEST_F(QuickFonts, NamesResolveThroughPresetsTheSystemTableAndTheFolders) {
  TQuickFont f;
  // A preset's name copies its properties into the descriptor and is stored in the preset's own
  // spelling, P_Normal.
  f.SetName("p_NORMAL");  // any case
  const TQuickFont* preset = TQuickFont::FindPreset("P_Normal");
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(f.Name(), "P_Normal");
  EXPECT_EQ(f.FileName(), preset->FileName());
  EXPECT_EQ(f.Height(), 11);
  EXPECT_FLOAT_EQ(f.Aspect(), preset->Aspect());
  // While the height is the preset's own it need not be stored; once the name is a plain face, as
  // with Tahoma below, it must be.
  EXPECT_FALSE(f.HeightStored());

  Install("tahoma.ttf");
  // The face table maps the name Tahoma to tahoma.ttf, and the file is then found in the system
  // folder.
  SetSystemFontTable(ParseSystemFontValue(u"Tahoma (TrueType)", u"tahoma.ttf"));
  f.SetName("Tahoma");
  EXPECT_EQ(f.Name(), "Tahoma");
  EXPECT_EQ(f.FileName(), SysFolder() + u"tahoma.ttf");
  EXPECT_TRUE(f.HeightStored());

  f.SetName("OpenSans-CondLight.ttf");  // only in the second folder
  EXPECT_EQ(f.FileName(), ArtworkFolder() + u"OpenSans-CondLight.ttf");
  f.SetName("nowhere.otf");  // nowhere: the system fonts folder
  EXPECT_EQ(f.FileName(), SysFolder() + u"nowhere.otf");
  f.SetName("QVGlyphsEx.qvfont");
  EXPECT_EQ(f.FileName(), ArtworkFolder() + u"QVGlyphsEx.qvfont");
}

// A name with a folder is used as it is when the file is there; otherwise its file name is
// looked for in the font folders, last to first, and the system fonts folder stays when none
// holds it.
TEST_F(QuickFonts, NamesWithAMissingFolderFallBackToTheFontFolders) {
  Install("tahoma.ttf");
  Install("OpenSans-CondLight.ttf");  // in both folders: the last folder wins
  const std::string there = Sys.string() + "/tahoma.ttf";
  // Backslashes and a bare drive such as D: also count as the folder part, whatever the platform.
  // A name without an extension gets .ttf, so the tahoma in the third case finds tahoma.ttf.
  struct Case { std::string name; std::u16string want; } cases[] = {
      {there, Utf8ToUtf16(there)},
      {"/no/such/folder/tahoma.ttf", SysFolder() + u"tahoma.ttf"},
      {"C:\\Old Machine\\Fonts\\tahoma", SysFolder() + u"tahoma.ttf"},
      {"/no/such/folder/OpenSans-CondLight.ttf", ArtworkFolder() + u"OpenSans-CondLight.ttf"},
      {"D:QVGlyphsEx.qvfont", ArtworkFolder() + u"QVGlyphsEx.qvfont"},
      {"/no/such/folder/nowhere.otf", SysFolder() + u"nowhere.otf"},
  };
  for (const Case& c : cases) {
    TQuickFont f;
    f.SetName(c.name);
    EXPECT_EQ(f.FileName(), c.want) << c.name;
    // The free function has to agree with the descriptor, whose SetName goes through more steps,
    // such as presets.
    EXPECT_EQ(ResolveFontFile(c.name), c.want) << c.name;
  }
}

TEST(SystemFontTable, ParsingRegistryValues) {
  // The style is a sum of bits: bold 1 and italic 2 make 3, underline and strikeout together make
  // 12. The style words and the bracketed type are cut from the face name, and an ampersand splits
  // one value into several faces. Values marked neither TrueType nor OpenType give no record, even
  // when the file ends in .ttf.
  struct { const char16_t* Name; const char16_t* Data; std::vector<std::pair<std::string, uint8_t>> Want; } rows[] = {
      {u"Tahoma (TrueType)", u"tahoma.ttf", {{"Tahoma", 0}}},
      {u"Tahoma Bold (TrueType)", u"TAHOMABD.TTF", {{"Tahoma", 1}}},
      {u"Segoe UI Bold Italic (TrueType)", u"segoeuiz.ttf", {{"Segoe UI", 3}}},
      {u"Cambria & Cambria Math (TrueType)", u"cambria.ttc", {{"Cambria", 0}, {"Cambria Math", 0}}},
      {u"Gabriola (OpenType)", u"Gabriola.otf", {{"Gabriola", 0}}},
      {u"Arial Underline Strikeout (TrueType)", u"x.ttf", {{"Arial", 12}}},
      {u"Modern (All res)", u"modern.fon", {}},
      {u"Courier 10,12,15", u"coure.ttf", {}},
  };
  for (auto& r : rows) {
    const auto recs = ParseSystemFontValue(r.Name, r.Data);
    // The size must match before the loop, which indexes Want by the position in recs.
    ASSERT_EQ(recs.size(), r.Want.size()) << Utf16ToUtf8(r.Name);
    for (size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(recs[i].Face, r.Want[i].first);
      EXPECT_EQ(recs[i].Style, r.Want[i].second);
      EXPECT_EQ(recs[i].FileName, r.Data);
    }
  }
}

TEST(SystemFontTable, FindingAFace) {
  // Tahoma lists its bold record first, so asking for style 0 shows that an exact match beats list
  // order. Big has no plain record: for style 1 the record with 2 is one step away and the one
  // with 3 is two, so big-i.ttf is taken.
  std::vector<TSystemFontRecord> t = {
      {"Tahoma", u"tahomabd.ttf", 1}, {"Tahoma", u"tahoma.ttf", 0}, {"Big", u"big-bi.ttf", 3},
      {"Big", u"big-i.ttf", 2},       {"Only", u"only-b.ttf", 1}};
  EXPECT_EQ(FindSystemFace(t, "Tahoma", 0), u"tahoma.ttf");
  EXPECT_EQ(FindSystemFace(t, "Tahoma", 1), u"tahomabd.ttf");
  EXPECT_EQ(FindSystemFace(t, "Tahoma", 3), u"tahoma.ttf");  // distance 1: the plain record wins
  EXPECT_EQ(FindSystemFace(t, "Big", 1), u"big-i.ttf");      // nearest, first of equals... distance 1, no plain
  EXPECT_EQ(FindSystemFace(t, "Only", 0), u"only-b.ttf");
  EXPECT_EQ(FindSystemFace(t, "tahoma", 0), u"");            // exact face names
}

TEST_F(QuickFonts, FromFontPicksPresetsAndStyles) {
  // The height picks the preset: Tahoma goes to P_Small at 10 and to P_Normal at 12. Arial bold is
  // replaced at 12 but keeps its own name at 13, while MS Sans Serif maps to P_Normal even at 20.
  struct { const char* Name; int Height; bool Bold; const char* Want; } rows[] = {
      {"Tahoma", 9, true, "P_SmallBold"}, {"Tahoma", 10, false, "P_Small"}, {"Tahoma", 12, false, "P_Normal"},
      {"MS Sans Serif", 20, false, "P_Normal"}, {"Arial", 12, true, "P_NormalBold"}, {"Arial", 13, true, "Arial"},
  };
  for (auto r : rows) {
    TQuickFont f;
    // The point size stays at 8 in each row while the height changes, so the expected names can
    // only follow from the height. It is passed as a negative number, the Windows convention for a
    // character height without internal leading.
    f.FromFont(TFontInfo{r.Name, 8, -r.Height, r.Bold, false, 0x0000FF});
    EXPECT_EQ(f.Name(), r.Want) << r.Name << " " << r.Height;
    EXPECT_EQ(f.Color(), 0x0000FF);
  }
  TQuickFont bold, plain, segoe;
  // Without a preset, bold and italic turn into numbers on the descriptor: a weight of 1/3 and a
  // slant of 0.5 at this height.
  bold.FromFont(TFontInfo{"Verdana", 9, -15, true, true, 0});
  EXPECT_FLOAT_EQ(bold.Weight(), 1.0f / 3);
  EXPECT_EQ(bold.Italic(), 0.5f);
  EXPECT_EQ(bold.Height(), 15);
  plain.FromFont(TFontInfo{"Verdana", 9, -15, false, false, 0});
  EXPECT_FLOAT_EQ(plain.Aspect(), 0.96f);
  segoe.FromFont(TFontInfo{"Segoe UI", 9, -12, false, false, 0});
  EXPECT_EQ(segoe.Name(), "segoeui");
  // Segoe UI comes out one pixel taller than asked for, 13 for 12, whereas Verdana above keeps its
  // 15.
  EXPECT_EQ(segoe.Height(), 13);
  // AssignFont converts only into an empty descriptor; otherwise it fills an unset colour.
  TQuickFont named, empty(static_cast<const void*>(nullptr));
  // This descriptor already has the default name arial, so the platform font supplies just the
  // colour, which was still unset at -1.
  named.AssignFont(TFontInfo{"Tahoma", 9, -9, true, false, 0x00FF00});
  EXPECT_EQ(named.Name(), "arial");
  EXPECT_EQ(named.Color(), 0x00FF00);
  empty.AssignFont(TFontInfo{"Tahoma", 9, -9, true, false, 0x00FF00});
  EXPECT_EQ(empty.Name(), "P_SmallBold");
}

TEST_F(QuickFonts, AssignCopiesEverythingButAssignPresetKeepsTheColour) {
  TQuickFont a, b, c;
  a.SetName("P_LargeBold");
  a.SetColor(0x112233);
  a.SetYOffset(3);
  b.SetColor(0x445566);
  // Everything but the colour comes over from a: its offset of 3 and the height of 13 that a got
  // from P_LargeBold.
  b.AssignPreset(a);
  EXPECT_EQ(b.Color(), 0x445566);
  EXPECT_EQ(b.YOffset(), 3);
  EXPECT_EQ(b.Height(), 13);
  c.Assign(a);
  EXPECT_EQ(c.Color(), 0x112233);
  // Color holds red in the low byte, ColorValue holds it in bits 16 to 23 with full alpha:
  // 0x112233 turns into 0xFF332211.
  EXPECT_EQ(a.ColorValue(), 0xFF332211u);
}

// The system folder has no segoeui.ttf here, which selects the Open Sans column of the preset
// table. Files such as tahoma.ttf and lucon.ttf are not installed either; the presets name them
// all the same.
TEST_F(QuickFonts, PresetTableWithoutSegoe) {
  struct { const char* Name; float Height; const char16_t* File; float Weight, Aspect; double XSpacing; } rows[] = {
      {"P_SmallBold", 9, u"OpenSans-Regular.ttf", 0.65f, 1, 0.65},
      {"P_Small", 9, u"OpenSans-Regular.ttf", 0.1f, 1, 0.3},
      {"P_Tiny", 7, u"tahoma.ttf", 0.7f, 0.8f, 1.7},
      {"P_Tiny2", 7, u"tahoma.ttf", 0.7f, 0.9f, 1.7},
      {"P_Normal", 11, u"OpenSans-Regular.ttf", -0.075f, 0.96f, 0},
      {"P_NormalLight", 11, u"OpenSans-Regular.ttf", -0.2f, 0.96f, -0.2},
      {"P_NormalBold", 11, u"OpenSans-Regular.ttf", 0.5f, 0.96f, 0.5},
      {"P_Large", 13, u"OpenSans-Regular.ttf", -0.075f, 0.96f, 0},
      {"P_LargeBold", 13, u"OpenSans-Regular.ttf", 0.5f, 0.96f, 0.5},
      {"P_TitleBar", 11, u"OpenSans-Regular.ttf", 0.5f, 0.96f, 0.5},
      {"P_LargeTitleBar", 13, u"OpenSans-Regular.ttf", 0.5f, 0.96f, 0.5},
      {"P_DigitWheel", 18, u"OpenSans-CondLight.ttf", 0.2f, 1, 0.2},
      {"P_Monospaced", 11, u"lucon.ttf", 0, 1, 0},
      {"P_QVGlyphs", 16, u"QVGlyphsEx.qvfont", 0, 1, 0},
      {"P_WebSymbols", 16, u"WebSymbols-Regular.otf", 0, 1, 0},
  };
  for (auto& r : rows) {
    const TQuickFont* p = TQuickFont::FindPreset(r.Name);
    ASSERT_NE(p, nullptr) << r.Name;
    EXPECT_EQ(p->Name(), r.Name);
    EXPECT_EQ(p->Height(), r.Height) << r.Name;
    EXPECT_FLOAT_EQ(p->Weight(), r.Weight) << r.Name;
    EXPECT_FLOAT_EQ(p->Aspect(), r.Aspect) << r.Name;
    EXPECT_DOUBLE_EQ(p->XSpacing(), r.XSpacing) << r.Name;
    const std::u16string file = p->FileName();
    // Compares just the part after the last separator, since the folder depends on where the file
    // was found. Without a separator, npos + 1 wraps to 0 and the whole name is compared.
    EXPECT_EQ(file.substr(file.find_last_of(u"/\\") + 1), r.File) << r.Name;
  }
  const TQuickFont* tiny = TQuickFont::FindPreset("P_Tiny");
  EXPECT_EQ(tiny->Sharpness(), 1.5f);
  const TQuickFont* glyphs = TQuickFont::FindPreset("P_QVGlyphs");
  // Masked, because other option bits may be set on the preset as well.
  EXPECT_EQ(glyphs->FontOptions() & qfSymbolFont, qfSymbolFont);
  EXPECT_EQ(glyphs->Filter(), QFF_Sharper);
  EXPECT_EQ(glyphs->Hinting(), QFH_Internal);
  // Files that exist only in the Artwork folder are found there.
  EXPECT_EQ(TQuickFont::FindPreset("P_Normal")->FileName(), ArtworkFolder() + u"OpenSans-Regular.ttf");
}

TEST_F(QuickFonts, PresetTableWithSegoe) {
  Install("segoeui.ttf");
  // Installing a file doesn't touch presets that are already built; the rebuild makes the table
  // look for segoeui.ttf again and switch columns.
  RebuildPresets();
  struct { const char* Name; const char16_t* File; float Weight, Aspect; double XSpacing; } rows[] = {
      {"P_Small", u"segoeui.ttf", 0.1f, 1, 0.1},        {"P_Tiny", u"segoeui.ttf", 1, 0.8f, 2},
      {"P_Normal", u"segoeui.ttf", 0, 1, 0},            {"P_NormalLight", u"segoeui.ttf", -0.2f, 1, -0.2},
      {"P_NormalBold", u"segoeui.ttf", 0.5f, 1, 0.5},   {"P_Monospaced", u"consola.ttf", 0, 1, 0},
  };
  for (auto& r : rows) {
    const TQuickFont* p = TQuickFont::FindPreset(r.Name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FileName().substr(p->FileName().find_last_of(u"/\\") + 1), r.File) << r.Name;
    EXPECT_FLOAT_EQ(p->Weight(), r.Weight) << r.Name;
    EXPECT_FLOAT_EQ(p->Aspect(), r.Aspect) << r.Name;
    EXPECT_DOUBLE_EQ(p->XSpacing(), r.XSpacing) << r.Name;
  }
  // With a real light face present, P_NormalLight uses that file at weight 0, where before it
  // thinned the regular face by -0.2.
  Install("segoeuisl.ttf", "OpenSans-Light.ttf");
  RebuildPresets();
  const TQuickFont* light = TQuickFont::FindPreset("P_NormalLight");
  EXPECT_EQ(light->FileName(), SysFolder() + u"segoeuisl.ttf");
  EXPECT_EQ(light->Weight(), 0);
}

TEST_F(QuickFonts, RegisteringReplacesAPresetOfTheSameName) {
  // RegisterPreset takes over ownership, so the descriptor is built on the heap and mine is empty
  // after the move.
  auto mine = std::make_unique<TQuickFont>();
  mine->SetName("P_Normal");
  mine->SetHeight(30);
  TQuickFontEvent none;
  (void)none;
  // A new preset under an existing name (the name is copied from P_Normal above).
  TQuickFont::RegisterPreset(std::move(mine));
  EXPECT_EQ(TQuickFont::FindPreset("P_NORMAL")->Height(), 30);
  // The preset table is shared by the whole process; rebuilding it removes the height of 30 so
  // that it can't reach other tests.
  RebuildPresets();
}

TEST_F(QuickFonts, MetricsAndDerivedHeights) {
  TQuickFont f;
  f.SetName("OpenSans-Regular");
  f.SetHeight(11);
  EXPECT_EQ(f.Baseline(), 12);  // round(2189 / 2048 × 11)
  // 2789 / 2048 x 11 is about 14.98, which gives the pitch of 15 below; a line spacing of 2
  // doubles that to 30.
  EXPECT_NEAR(f.LineHeight(), 2789.0 / 2048 * 11, 1e-4);
  EXPECT_NEAR(f.CapHeight(), 1462.0 / 2048 * 11, 1e-4);
  EXPECT_EQ(f.LinePitch(), 15);
  f.SetYSpacing(2);
  EXPECT_EQ(f.LinePitch(), 30);
  const int a = RoundEven(f.CapHeight());
  // The space around the capitals is forced to an odd number. The cap height of 7.85 rounds to a =
  // 8, and 2.5 times it, 19.63, rounds to 20; the difference of 12 becomes 13 through the | 1, so
  // the item is 21 high.
  EXPECT_EQ(f.ItemHeight(1), a + ((RoundEven(f.CapHeight() * 2.5) - a) | 1));
  EXPECT_EQ((f.ItemHeight(1.5) - a) % 2, 1);
  // With a baseline of 12 and a = 8 this is 24 - 8 - 1 = 15.
  EXPECT_EQ(f.CapCentreHeight(), 2 * 12 - a - 1);
}

TEST_F(QuickFonts, MeasuringDropsLayoutBitsAndRounds) {
  TQuickFont f;
  f.SetName("P_Normal");
  int32_t w = 0, h = 0;
  f.TextExtent(u"Hello world", w, h, 0x1 | 0x800 | 0x18);  // alignment, wrap and centring dropped
  double wf = 0, hf = 0;
  f.TextExtentF(u"Hello world", wf, hf);
  // Adding just under a half before rounding takes fractions up, so that text fits its integer
  // width: 60.2 becomes 60.7 and then 61.
  EXPECT_EQ(w, RoundEven(wf + 0.49999999999999994));
  EXPECT_EQ(h, f.LinePitch());
  EXPECT_GT(wf, 50);
  f.TextExtent(u"", w, h);
  EXPECT_EQ(w, 0);
}

TEST_F(QuickFonts, DrawTextWithClipAndBounds) {
  TQuickFont f;
  f.SetName("P_Normal");
  TDIB s(120, 40, 32);
  // Starts from all zero pixels.
  s.FillRect(TRect{0, 0, 120, 40}, 0, 256);
  // Text moves down by YOffset; the bounds come back in the caller's frame, YOffset taken out,
  // or with 0x200000 relative to the clip top with YOffset left in.
  f.SetYOffset(3);
  TRectD r{10, 5, 110, 35};
  f.DrawText(s, u"Clip me please", r, qfReturnBounds | 0x8000, 0xFFFFFFFF, 272);
  // The text is drawn 3 pixels lower, yet the returned top is the 5 that was passed in, so a
  // caller can place further items without knowing the offset.
  EXPECT_NEAR(r.Left, 10, 1e-9);
  EXPECT_NEAR(r.Top, 5, 1e-9);
  EXPECT_NEAR(r.Bottom - r.Top, f.LinePitch(), 1e-9);
  TRectD clipRel{10, 5, 110, 35};
  f.DrawText(s, u"Clip me please", clipRel, qfReturnBoundsClip | 0x8000, 0xFFFFFFFF, 272);
  EXPECT_NEAR(clipRel.Top, 5 + 3, 1e-9);
  // The clip option keeps the pixels inside the rounded rectangle.
  TDIB c(120, 40, 32);
  c.FillRect(TRect{0, 0, 120, 40}, 0, 256);
  TRectD narrow{10, 0, 30, 40};
  f.DrawText(c, u"WWWWWWWW", narrow, qfClipToRect | 0x8000, 0xFFFFFFFF, 272);
  int inside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t p = *c.Pixel32(x, y);
      // The right edge is exclusive: column 29 may hold ink, column 30 may not.
      if (x < 10 || x >= 30) EXPECT_EQ(p, 0u) << x << "," << y;
      else inside += p != 0;
    }
  // Guards against an empty picture, which would pass the outside check as well.
  EXPECT_GT(inside, 20);
  EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 120, 40}));  // restored
  // A clip that leaves nothing returns zero bounds.
  TRectD gone{200, 0, 300, 40};
  // The rectangle starts at x = 200 on a surface 120 wide, so its intersection with the surface is
  // empty.
  f.DrawText(c, u"x", gone, qfClipToRect | qfReturnBounds, 0xFFFFFFFF, 272);
  EXPECT_EQ(gone.Right, 0);
  EXPECT_EQ(gone.Bottom, 0);
  // Alpha 0 with bounds still measures, without drawing.
  TDIB z(60, 20, 32);
  z.FillRect(TRect{0, 0, 60, 20}, 0, 256);
  TRect ir{0, 0, 60, 20};
  DrawText(z, f, u"abc", ir, qfReturnBounds, 0xFFFFFFFF, 0);
  EXPECT_GT(ir.Right, 10);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) EXPECT_EQ(*z.Pixel32(x, y), 0u);
}

TEST_F(QuickFonts, LayoutPositionsMatchDrawing) {
  TQuickFont f;
  f.SetName("P_Normal");
  const std::u16string t = u"one two three four five six";
  // The layout writes three floats per character and one closing entry: 27 characters need 28 x 3
  // = 84 floats.
  std::vector<float> pos((t.size() + 1) * 3);
  TRectD r{2, 1, 60, 200};
  f.TextLayout(t, pos.data(), r, 0x800 | 0x8000);
  // The third float of an entry is the bottom of its line. With a top of 1, one line ends at 1 +
  // pitch and two at 1 + 2 x pitch, so passing this limit takes at least two lines.
  EXPECT_GT(pos[t.size() * 3 + 2], 2 * f.LinePitch());  // wrapped onto several lines
  EXPECT_LE(r.Right, 60);
}

// The cursor builder measures each glyph's box around the origin and puts the hot spot there:
// pointing cursors have their tip at the origin, the others their centre.
TEST_F(QuickFonts, CursorGlyphsHaveTheirHotSpotAtTheOrigin) {
  TQuickFont f;
  f.SetName("QVCursors.qvfont");
  f.SetFontOptions(qfSymbolFont);
  f.SetWeightAspect(1);
  f.SetHinting(QFH_Internal);
  f.SetHeight(24);
  f.SetFilter(QFF_None);
  // Returns a glyph's box relative to the origin. Left and Top start at 0 through the zeroed
  // request, and the far edges are put so far out that they can't limit the glyph. The request
  // points into t, which therefore has to live until the call is done.
  auto box = [&](char16_t c) {
    std::u16string t(1, c);
    fontcache::TQFTextRequest q{};
    q.Right = q.Bottom = 1048576;
    q.Text = t.c_str();
    q.Options = 0x2A8008;
    q.YSpacing = 1;
    EXPECT_EQ(f.FontObject()->TextRequest(&q), 1);
    return TRectD{q.Left, q.Top, q.Right, q.Bottom};
  };
  // Tips: the topmost point is on the origin, nothing lies left of it (the pen and the picker
  // lean, so their tip is the lowest point instead).
  for (char16_t c : std::u16string(u"ZPnqsRU")) {
    const TRectD b = box(c);
    EXPECT_GT(b.Right - b.Left, 5) << char(c);
    EXPECT_NEAR(b.Top, 0, 0.6) << char(c);
    // P and U may reach up to 12 pixels left of the origin, half the font height of 24; the others
    // get 0.6 for rounding and soft edges.
    EXPECT_GE(b.Left, c == u'P' || c == u'U' ? -12.0 : -0.6) << char(c);
  }
  for (char16_t c : std::u16string(u"Qv")) {
    const TRectD b = box(c);
    EXPECT_NEAR(b.Bottom, 0, 0.6) << char(c);
  }
  for (char16_t c : std::u16string(u"uAHNOGMIJlFVmWt")) {
    const TRectD b = box(c);
    // The sum of two opposite edges is twice the centre, so a limit of 1.5 allows the centre to be
    // 0.75 pixels off.
    EXPECT_NEAR(b.Left + b.Right, 0, 1.5) << char(c);
    EXPECT_NEAR(b.Top + b.Bottom, 0, 1.5) << char(c);
  }
  // The magnifiers' lens (radius 0.2 em) is centred on the origin, the handle runs off to the
  // lower right.
  for (char16_t c : std::u16string(u"CD")) {
    const TRectD b = box(c);
    // 0.2 x 24 puts the left and top edges 4.8 pixels before the origin. Right and bottom aren't
    // checked, as the handle extends them.
    EXPECT_NEAR(b.Left, -0.2 * 24, 0.6) << char(c);
    EXPECT_NEAR(b.Top, -0.2 * 24, 0.6) << char(c);
  }
}

// The unit's end releases the font objects of descriptors that are still alive (their library
// goes away), and such a descriptor can still be destroyed.
TEST_F(QuickFonts, DescriptorsOutliveTheUnitsEnd) {
  auto f = std::make_unique<TQuickFont>();
  f->SetName("P_Normal");
  // The font object must exist before the unit ends, or there would be nothing to release.
  ASSERT_NE(f->FontObject(), nullptr);
  FinalizeQuickFonts();
  // Dirty shows that the descriptor dropped its object and doesn't keep a pointer into the ended
  // library.
  EXPECT_TRUE(f->Dirty());
  f.reset();
  // Setting the folders brings the unit back into use, with its presets, for the tests that
  // follow.
  SetFontFolders({SysFolder(), ArtworkFolder()});
  EXPECT_NE(TQuickFont::FindPreset("P_Normal"), nullptr);
}

TEST_F(QuickFonts, WithoutTheLibraryTextDrawsNothingAndNothingBreaks) {
  int boxes = 0;
  static int* counter = &boxes;
  SetFontLibraryMissingHandler([] { ++*counter; });
  // A null table stands for a library that couldn't be loaded; the descriptors below are created
  // and destroyed while it is in force.
  SetFontLibraryForTests(nullptr);
  {
    TQuickFont f;
    f.SetName("P_Normal");
    TDIB s(40, 20, 32);
    s.FillRect(TRect{0, 0, 40, 20}, 0, 256);
    TRectD r{0, 0, 40, 20};
    f.DrawText(s, u"abc", r, qfReturnBounds, 0xFFFFFFFF, 272);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) EXPECT_EQ(*s.Pixel32(x, y), 0u);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    int32_t w = 1, h = 1;
    f.TextExtent(u"abc", w, h);
    EXPECT_EQ(w, 0);
    EXPECT_GT(f.LinePitch(), 0);
    // Three characters and the closing entry, three floats each. Even without the library the
    // layout is filled in: the first x is the left edge 5, and the last value is the top 6 plus
    // one line pitch.
    std::vector<float> pos(12);
    TRectD lr{5, 6, 50, 50};
    f.TextLayout(u"abc", pos.data(), lr, 0);
    EXPECT_EQ(pos[0], 5);
    EXPECT_EQ(pos[11], 6 + f.LinePitch());
  }
  // Puts the linked-in font cache back after the block has destroyed its descriptor, so that later
  // tests draw again; the handler is removed along with it.
  SetFontLibraryForTests(&fontcache::StaticFontCacheEntries());
  SetFontLibraryMissingHandler(nullptr);
}

}  // namespace
}  // namespace rz
