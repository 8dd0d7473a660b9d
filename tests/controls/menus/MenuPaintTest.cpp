// Painting a menu window into a surface: the glyph rules, the opening cascade, the selection
// colour by hover and High Visibility, the chosen item's fade curve, and pixels of the glyph
// column for disabled radio and checked items.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/menus/QuickPopupPaint.h"
#include "graphics/RendererBinding.h"
#include "libs/dsp/AggRenderer.h"
#include "platform/Strings.h"

namespace rz {
namespace {

// The lookup sits in a static initialiser, so the disk is checked once per process and later calls
// get the same answer; the renderer factory is bound on every call. False means one of the two
// font files is absent, and the painting tests then skip instead of failing.
bool SetUpFonts() {
  BindRendererFactory(&agg::CreateRenderer);
  static bool fonts = [] {
    std::string dir = std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/";
    if (!std::filesystem::exists(dir + "OpenSans-Regular.ttf") || !std::filesystem::exists(dir + "QVGlyphsEx.qvfont"))
      return false;
    SetFontFolders({Utf8ToUtf16(dir)});
    return true;
  }();
  return fonts;
}

TEST(MenuGlyphs, RulesByItemState) {
  struct Case {
    const char* Name;
    bool Checked, Radio, Auto, Enabled;
    TQuickMenuItemFlags Flags;
    int32_t ImageIndex;
    int32_t Glyph, Alpha, Overlay, OverlayAlpha;
  } cases[] = {
      {"plain", false, false, false, true, 0, -1, -1, 0, -1, 0},
      {"checked", true, false, false, true, 0, -1, 1, 256, -1, 0},
      {"disabled checked keeps its check", true, false, false, false, 0, -1, 1, 256, -1, 0},
      {"unchecked auto-check: faint box", false, false, true, true, 0, -1, 2, 72, -1, 0},
      {"disabled unchecked auto-check: nothing", false, false, true, false, 0, -1, -1, 0, -1, 0},
      {"radio: faint ring", false, true, false, true, 0, -1, 9, 72, -1, 0},
      {"checked radio: faint ring, dot over it", true, true, false, true, 0, -1, 9, 72, 11, 256},
      {"disabled radio: nothing", false, true, false, false, 0, -1, -1, 0, -1, 0},
      {"disabled checked radio: nothing", true, true, false, false, 0, -1, -1, 0, -1, 0},
      {"draggable", false, false, false, true, qmfDraggable, -1, 3, 256, -1, 0},
      {"own character", false, false, false, true, 0, 0x263A, 12, 256, -1, 0},
      {"own character, unchecked auto-check", false, false, true, true, 0, 0x263A, 12, 112, -1, 0},
      {"glyph number in the low bits", false, false, false, true, 0, static_cast<int32_t>(0xFFFE0005u), 5, 256, -1, 0},
      {"glyph number capped at 12", false, false, false, true, 0, static_cast<int32_t>(0xFFFE0040u), 12, 256, -1, 0},
  };
  // Glyph and Overlay use -1 for "draw nothing", and the matching alpha is compared just when the
  // number is 0 or more, so the zeros in the alpha columns of the -1 rows are never tested.
  for (const Case& c : cases) {
    TQuickMenuItem it(nullptr);
    it.SetCaption(u"Item");
    it.SetChecked(c.Checked);
    it.SetRadioItem(c.Radio);
    it.SetAutoCheck(c.Auto);
    it.SetEnabled(c.Enabled);
    it.SetFlags(c.Flags);
    // 0xFFFE0005 gives glyph 5 from its low bits. 0xFFFE0040 holds 64 there and is cut to 12,
    // which is also the glyph an ordinary character such as 0x263A gets.
    it.SetImageIndex(c.ImageIndex);
    TMenuGlyphDraw d = PlanMenuGlyph(&it, 256);
    EXPECT_EQ(d.Glyph, c.Glyph) << c.Name;
    if (d.Glyph >= 0) {
      EXPECT_EQ(d.Alpha, c.Alpha) << c.Name;
    }
    EXPECT_EQ(d.Overlay, c.Overlay) << c.Name;
    if (d.Overlay >= 0) {
      EXPECT_EQ(d.OverlayAlpha, c.OverlayAlpha) << c.Name;
    }
  }
}

TEST(MenuPaintMath, LowerItemsOpenLaterAndSettle) {
  const float s = 1;
  // An opening amount of 0 is the settled state, so even an item far down has no offset left.
  EXPECT_EQ(MenuOpeningPart(0, 200, 300, s), 0);
  float top = MenuOpeningPart(1, 20, 300, s), low = MenuOpeningPart(1, 280, 300, s);
  EXPECT_GT(low, top);
  EXPECT_LE(low, 1);
  EXPECT_GT(top, 0);
  // A small window counts as 256 scaled pixels tall, so a short menu does not cascade hard.
  EXPECT_FLOAT_EQ(MenuOpeningPart(1, 40, 60, 1), MenuOpeningPart(1, 40, 256, 1));
  // The amount runs down from 1 to 0 while the menu opens; at 0.1 the same low item must be nearer
  // its place than at 1.
  EXPECT_LT(MenuOpeningPart(0.1f, 280, 300, s), low);
}

TEST(MenuPaintMath, SelectionColourFollowsHoverUnlessHighVisibility) {
  TQuickMenuProp p;
  p.SetColorScheme(0xC7C2B9, 0x756C5E, 1);
  const TQuickMenuColors& c = p.C;
  // Without hover the selection colour is mixed at 176 of 256 with the background, so a freshly
  // selected item is already visible but not at full strength.
  EXPECT_EQ(MenuSelectionBack(c, 0, 1, 3, false), MixColor(c.SelBack, c.Background, 176));
  EXPECT_EQ(MenuSelectionBack(c, 1.75f, 1, 3, false), MixColor(c.SelBack, c.Background, 256));
  // The hover amount grows with the scale: 3.5 at scale 2 is the same 1.75 as at scale 1 in the
  // line above, and both reach the full 256.
  EXPECT_EQ(MenuSelectionBack(c, 3.5f, 2, 3, false), MixColor(c.SelBack, c.Background, 256));
  EXPECT_EQ(MenuSelectionBack(c, 0, 1, 2, false), c.SelBack) << "level 2 shows the colour whole";
  EXPECT_EQ(MenuSelectionBack(c, 0, 1, 3, true), c.SelBack) << "High Visibility";
}

TEST(MenuPaintMath, ChosenItemFadeEndsWithin1152Ms) {
  const int32_t a0 = 251;
  // The arguments are the tick count, the tick length in milliseconds and the starting alpha, so
  // count 0 must give back the starting alpha unchanged.
  EXPECT_EQ(MenuFadeAlpha(0, 16, a0), a0);
  EXPECT_LE(MenuFadeAlpha(72, 16, a0), 0) << "72 × 16 = 1152 ms";
  EXPECT_GT(MenuFadeAlpha(71, 16, a0), -1);
  // Quick at first: a quarter of the time takes away more than four fifths.
  EXPECT_LT(MenuFadeAlpha(18, 16, a0), a0 / 5);
  // Walks the 72 ticks of the fade and requires that the alpha never rises. Equal neighbours are
  // allowed, because whole numbers can repeat where the curve is flat.
  int32_t last = a0;
  for (int32_t c = 1; c <= 72; ++c) {
    int32_t v = MenuFadeAlpha(c, 16, a0);
    EXPECT_LE(v, last) << c;
    last = v;
  }
}

// One window of a model, laid out with the real fonts.
struct Painted {
  // Declared before M and therefore destroyed after it: the model is opened on this raw pointer,
  // so the items have to outlive it.
  std::unique_ptr<TMenuItem> Root = std::make_unique<TMenuItem>(nullptr);
  // The model's clock stands at 0, so no time passes between Open and Paint and the pictures do
  // not depend on the speed of the machine.
  TQuickMenuModel M{[] { return int64_t(0); }, {}};
  TQuickMenuItem* Add(const char16_t* Caption) {
    auto* i = new TQuickMenuItem(nullptr);
    i->SetCaption(Caption);
    Root->Add(i);
    return i;
  }
  // The metrics are stored before the measuring callback is made, because the fonts are looked up
  // by them. The callback outlives this call, so it holds a copy of the metrics and a reference to
  // the font object that MenuFontsFor returned, not to a local.
  void Open(float Scale, int Fancy) {
    M.Shared.M = MenuMetricsWithFonts(Scale);
    TMenuFonts& f = MenuFontsFor(M.Shared.M);
    TQuickMenuMetrics mt = M.Shared.M;
    M.SetMeasure([&f, mt](const TMenuItem* I, TMenuItemKind K) { return MeasureMenuItem(f, mt, I, K); });
    M.FancyAnimations = Fancy;
    ASSERT_TRUE(M.Open(Root.get(), {10, 10}, false, false));
  }
  // Draws the first window as its model stands at the moment of the call, on a surface of exactly
  // the window's size. A test can change the model and paint again to compare two states.
  std::unique_ptr<TDIB> Paint(const TMenuPaintOptions& P) {
    const TMenuWindowModel& w = M.Windows()[0];
    auto s = std::make_unique<TDIB>(w.L.Width, w.L.Height, 32);
    PaintMenuWindow(*s, w, MenuFontsFor(w.Prop.M), P);
    return s;
  }
};

// Pixels of the glyph column of item I that differ from the item's background, and the one
// closest to Colour.
struct GlyphInk {
  int Count = 0;
  // The start value is far above any real distance (at most 3 × 255 = 765), so a column without
  // ink also fails a check for a close colour.
  int BestDistance = 1 << 30;
};
// The rectangle's right and bottom edges are exclusive. Both the item's background and the surface
// are compared on their low 24 bits, so the top byte of a pixel does not count as ink.
GlyphInk InkOf(const TDIB& S, const TMenuWindowModel& W, int32_t I, uint32_t Back, uint32_t Colour) {
  GlyphInk g;
  const TRect r = W.L.Items[static_cast<size_t>(I)].R;
  const uint32_t bp = ColorToPixel(static_cast<TColor>(Back)) & 0xFFFFFF, cp = ColorToPixel(static_cast<TColor>(Colour));
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Left + W.Prop.M.GlyphWidth; ++x) {
      uint32_t p = S.GetPixel(x, y) & 0xFFFFFF;
      if (p == bp) continue;
      ++g.Count;
      int d = 0;
      // Adds the differences of the three colour bytes: 10, 20, 30 against 12, 20, 25 gives 2 + 0
      // + 5 = 7.
      for (int k = 0; k < 24; k += 8) d += std::abs(int((p >> k) & 255) - int((cp >> k) & 255));
      g.BestDistance = std::min(g.BestDistance, d);
    }
  return g;
}

TEST(MenuPaint, GlyphColumnOfDisabledRadioAndCheckedItems) {
  if (!SetUpFonts()) GTEST_SKIP() << "fonts not staged";
  for (float scale : {1.0f, 2.0f}) {
    Painted p;
    TQuickMenuItem* plain = p.Add(u"Plain");
    TQuickMenuItem* radioOff = p.Add(u"Disabled radio");
    radioOff->SetRadioItem(true);
    radioOff->SetEnabled(false);
    TQuickMenuItem* radioOn = p.Add(u"Disabled checked radio");
    radioOn->SetRadioItem(true);
    radioOn->SetChecked(true);
    radioOn->SetEnabled(false);
    TQuickMenuItem* check = p.Add(u"Disabled checked");
    check->SetChecked(true);
    check->SetEnabled(false);
    TQuickMenuItem* radio = p.Add(u"Checked radio");
    radio->SetRadioItem(true);
    radio->SetChecked(true);
    (void)plain;
    // Level 1 opens without the cascade, so the items are painted in their final places. Window
    // items are numbered in the order they were added, from 0 for the plain one to 4 for the
    // checked radio.
    p.Open(scale, 1);
    const TMenuWindowModel& w = p.M.Windows()[0];
    ASSERT_TRUE(w.L.ShowGlyphs);
    auto s = p.Paint({});
    const TQuickMenuColors& c = w.Prop.C;
    EXPECT_EQ(InkOf(*s, w, 0, c.Background, c.Text).Count, 0) << "a plain item has no glyph";
    EXPECT_EQ(InkOf(*s, w, 1, c.Background, c.Text).Count, 0) << "disabled radio, scale " << scale;
    EXPECT_EQ(InkOf(*s, w, 2, c.Background, c.Text).Count, 0) << "disabled checked radio, scale " << scale;
    GlyphInk chk = InkOf(*s, w, 3, c.Background, c.Disabled);
    // Ink covers an area, so the least count grows with the square of the scale: 6 pixels at scale
    // 1, 24 at scale 2.
    EXPECT_GT(chk.Count, 6 * scale * scale) << "the check of a disabled checked item";
    // The limit of 12 is the sum over three colour bytes, about 4 for each, so one pixel must come
    // very near the full colour. A faint glyph blended with the background would stay further
    // away.
    EXPECT_LE(chk.BestDistance, 12) << "drawn whole in the disabled text colour";
    GlyphInk dot = InkOf(*s, w, 4, c.Background, c.Text);
    EXPECT_GT(dot.Count, 6 * scale * scale);
    EXPECT_LE(dot.BestDistance, 12) << "the dot of a checked radio item is opaque text colour";
  }
}

TEST(MenuPaint, OpeningCascadeHidesLowerCaptionsFirst) {
  if (!SetUpFonts()) GTEST_SKIP() << "fonts not staged";
  Painted p;
  for (int i = 0; i < 14; ++i) p.Add(u"Caption text");
  p.Open(1, 3);
  // Window gives write access to the model, which the test needs to set Opening by hand below.
  TMenuWindowModel& w = p.M.Window(0);
  ASSERT_EQ(w.Opening, 1.0f);
  // Counts over the item's whole width, not just the glyph column, since the caption is what moves
  // in during the cascade.
  auto ink = [&](const TDIB& S, int32_t I) {
    const TRect r = w.L.Items[static_cast<size_t>(I)].R;
    const uint32_t bp = ColorToPixel(static_cast<TColor>(w.Prop.C.Background)) & 0xFFFFFF;
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += (S.GetPixel(x, y) & 0xFFFFFF) != bp;
    return n;
  };
  auto opening = p.Paint({});
  // Jumps to the end of the opening without running a clock; the second picture proves that the
  // last caption was missing because of the cascade and not because it is never drawn.
  w.Opening = 0;
  auto settled = p.Paint({});
  EXPECT_EQ(ink(*opening, 13), 0) << "the last item has not arrived";
  EXPECT_GT(ink(*opening, 0), 0) << "the first has";
  EXPECT_GT(ink(*settled, 13), 0);
}

}  // namespace
}  // namespace rz
