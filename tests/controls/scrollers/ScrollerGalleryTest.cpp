// Writes pictures of scrollers into out/gallery/ for people to look at: the notebook's page
// selector as its editor form configures it (at 100 %, 150 % and 200 %), and beside it
// horizontal and vertical scroll bars in every scroller style, at rest, focused with a hovered
// arrow, and with the knob pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/scrollers/FakeScrollerHost.h"
#include "controls/scrollers/ScrollerPaint.h"
#include "tests/controls/scrollers/ScrollerPaintUtil.h"

using namespace rz;
using namespace rz::test;

namespace {

const char* kStyleNames[] = {"ssDefault",   "ssSimple",      "ssSimpleOpaque", "ssSimpleTransparent",
                             "ssSober",     "ssSoberOpaque", "ssArrowEnds",    "ssRoundedEnds"};
const uint8_t kStyleBtn[] = {FS_GolFlat2, FS_VectorTransparent, FS_VectorTransparent, FS_VectorTransparent,
                             FS_Sober,    FS_Sober,             FS_Sober,             FS_SoberGlass};

std::filesystem::path GalleryDir() {
  auto d = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(d);
  return d;
}

void Label(TDIB& S, TQuickFont& F, const std::string& Text, int X, int Y, int W, int H) {
  TRectD r{double(X), double(Y), double(X + W), double(Y + H)};
  F.DrawText(S, Utf8ToUtf16(Text), r, qfReturnBounds | 0x18 | 0x40, 0xFF303030u, 256);
}

// Paints one bar at (X, Y) of the sheet.
void Cell(TDIB& S, const TScrollerLook& L, const TScrollerModel& M, int X, int Y, int W, int H,
          const std::u16string& Caption) {
  S.SetClipRect(Bounds(X, Y, W, H), 1);
  S.MoveOrigin(X, Y, 1);
  PaintScrollerWhole(S, L, M, W, H, Caption);
  S.MoveOrigin(-X, -Y, 1);
  S.ResetClipRect();
}

enum State { Rest, Focused, Pressed, kStates };

void ApplyState(TScrollerLook& L, State St) {
  if (St == Focused) {
    L.Focused = true;
    L.Arrow2.Over = true;
    L.Arrow2.FXLevel = kFXFull;
  } else if (St == Pressed) {
    L.Knob.Over = L.Knob.Down = true;
    L.Knob.FXLevel = kFXFull;
  }
}

}  // namespace

TEST(ScrollerGallery, PageSelectorAndScrollBarsInEveryStyle) {
  if (!SetUpScrollerPainting()) GTEST_SKIP() << "fonts not staged";
  for (int ppi : {96, 144, 192}) {
    PPIFlags = 1;  // the shared settings' default: lines scale with the full factor
    TDispMetrics m;
    m.SetPPI(ppi, ppi);
    TQuickFont small;
    small.SetName("P_Small");
    small.SetHeight(small.Height() * m.Scale);
    const int pad = m.ScaleI(10), label = m.ScaleI(120), head = m.ScaleI(18);

    // The page selector: 274 x 19 on the form at 96 PPI, scaled with the form.
    PageSelector sel(m);
    const int sw = sel.Width, sh = sel.Height;
    const int hw = m.ScaleI(180), th = m.ScaleI(17), vh = m.ScaleI(120);
    const int colW = hw + pad + th + pad;
    const int width = std::max(label + sw + pad, label + kStates * colW + pad);
    const int selRows = 3;
    const int top = head + selRows * (sh + pad) + pad;
    TDIB s(width, top + head + kScrollerStyleCount * (vh + pad) + pad, 32);
    s.FillRect(s.ClientRect(), ColorToPixel(kFormColor), 256);

    const int pages[selRows] = {1, 57, 100};
    const char* selNames[selRows] = {"page 1", "57, arrow hovered", "100, knob pressed"};
    Label(s, small, "page selector, " + std::to_string(ppi * 100 / 96) + " %", pad, 0, width, head);
    for (int r = 0; r < selRows; ++r) {
      const int y = head + r * (sh + pad);
      sel.Model.SetPosition(pages[r]);
      TScrollerLook L = sel.Look;
      if (r == 1) L.Arrow2.Over = true, L.Arrow2.FXLevel = kFXFull;
      if (r == 2) L.Knob.Over = L.Knob.Down = true, L.Knob.FXLevel = kFXFull;
      Label(s, small, selNames[r], pad, y, label - pad, sh);
      Cell(s, L, sel.Model, label, y, sw, sh, sel.Caption());
    }

    const char* stateNames[kStates] = {"at rest", "focused, arrow hovered", "knob pressed"};
    for (int c = 0; c < kStates; ++c) Label(s, small, stateNames[c], label + c * colW, top, colW, head);
    for (int style = 0; style < kScrollerStyleCount; ++style) {
      const int y = top + head + style * (vh + pad);
      Label(s, small, kStyleNames[style], pad, y, label - pad, th);
      for (int c = 0; c < kStates; ++c) {
        for (bool vertical : {false, true}) {
          ScrollBar bar(m, vertical, vertical ? th : hw, vertical ? vh : th);
          bar.Look.Style = TQuickScrollerStyle(style);
          bar.Look.BtnStyle = kStyleBtn[style];
          // A shade darker than the sheet, so that the simple styles' tracks show.
          bar.Look.Color = style == ssDefault ? TColor(0xC0C0C0) : TColor(0xBAB6B0);
          ApplyState(bar.Look, State(c));
          bar.Layout();
          const int x = label + c * colW + (vertical ? hw + pad : 0);
          Cell(s, bar.Look, bar.Model, x, y, vertical ? th : hw, vertical ? vh : th, u"");
        }
      }
    }
    auto file = GalleryDir() / ("numbar_" + std::to_string(ppi * 100 / 96) + ".png");
    s.SaveToPngFile(file);
    EXPECT_TRUE(std::filesystem::exists(file));
    PPIFlags = 0;
  }
}
