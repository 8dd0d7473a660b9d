// Writes pictures of button looks into out/gallery/ of the source tree for people to look at:
// every frame style with a caption and a glyph in the states up, hover, down, disabled and
// high visibility; drop-down arrows; caption alignments; glyph blends. 100 % and 200 %.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/controls/buttons/BtnPaintUtil.h"

using namespace rz;
using namespace rz::test;

namespace {

// Indexed by the style number in the first test, so the names must follow the order of the style
// constants and there must be at least kFrameStyleCount of them.
const char* kStyleNames[] = {"Bitmap", "Transparent", "Gol3D", "Gol3D2", "GolFlat", "GolFlat2", "GolGradient",
                             "Raised", "Engraved", "Plain", "FlatBorder", "Glass", "Glass2", "GolFlatOld",
                             "VectorTransparent", "Sober", "SoberCombo", "SoberDarkBottom", "SoberFlat",
                             "SoberLight", "SoberLightFill", "SoberGlass", "SoberPlain", "Pad", "TitleBar",
                             "DigiWheel", "SoberSunken", "SoberOutline", "SoberOutlineColor",
                             "SoberOutlineTransparent", "SoberOutlineSwitch", "SoberOutlineFill",
                             "SoberPlainFadeIn", "Channel", "PanelTab", "DistinctArrow", "ColorBtn", "Pad2Color"};

constexpr uint32_t kSheet = 0xFF2E3338u;

std::filesystem::path GalleryDir() {
  auto d = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(d);
  return d;
}

// A glyph strip of four frames (up, down, disabled, hover): a ring with a dot, one colour each.
std::unique_ptr<TDIBmp> GlyphStrip(int Size) {
  const uint32_t colours[] = {0xFFE8E8E8u, 0xFF60C0FFu, 0xFF808080u, 0xFFFFC040u};
  auto s = std::make_unique<TDIBmp>(Size * 4, Size, 32);
  // Clears the strip to fully transparent, so that only the ring and the dot are blended onto a
  // button.
  s->FillRect(s->ClientRect(), 0, 256);
  for (int i = 0; i < 4; ++i) {
    // The centre and outer radius of frame i. For Size 16, frame 1 has its centre at x = 24 and r
    // = 7, which gives a ring from 5 to 7 and a dot of radius 16 / 6, about 2.7.
    const float c = i * Size + Size / 2.0f, r = Size / 2.0f - Size / 16.0f;
    DrawDisc(*s, c, Size / 2.0f, r - Size / 8.0f, r, colours[i], 1);
    DrawDisc(*s, c, Size / 2.0f, 0, Size / 6.0f, colours[i], 1);
  }
  s->SetQVCount(4);
  s->SetDrawMode(dmAlphaBlend);
  return s;
}

struct Scale {
  int PPI;
  TDispMetrics M;
  float F;
  explicit Scale(int P) : PPI(P) {
    M.SetPPI(P, P);
    F = M.Scale;
  }
};

// Gives the look that each cell starts from. It stores the addresses of the metrics, font, caption
// and glyph, so the caller must keep all four alive until the button is painted.
TBtnLook BaseLook(const Scale& S, TQuickFont& Font, const std::u16string& Caption, TDIBmp* Glyph) {
  TBtnLook L;
  L.Metrics = &S.M;
  L.Color = 0x00B07850;  // steel blue
  L.ExtraColor = 0x003060D0;
  // The sheet's colour kSheet with red and blue swapped: a TColor has blue in the high byte, a
  // pixel has red there.
  L.ParentBackColor = 0x0038332E;
  L.FontColor = clWhite;
  // Derived from Color, so a caller that changes Color afterwards has to compute these again.
  L.BevelColors = MakeBevelColors(uint32_t(L.Color), 86);
  L.Font = &Font;
  L.Caption = &Caption;
  L.Glyph = Glyph;
  // The frames are square, so the strip's height gives both sides of one frame: a strip of 64 by
  // 16 holds frames of 16 by 16.
  L.GlyphWidth = L.GlyphHeight = Glyph ? Glyph->Height() : 0;
  L.Frames = GlyphFrameOffsets(tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph);
  L.Spacing = S.M.ScaleI(3);
  L.TextAlign = ttaBitmapRight;
  L.Corners = CornerSet(BC_Rounded_Medium);
  L.Options = tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph | tbOnOver | tbHighlight;
  return L;
}

// kStates comes last and so equals the number of states, which sets the columns of the sheet.
enum State { Up, Hover, Down, Disabled, HighVis, kStates };
const char* kStateNames[] = {"up", "hover", "down", "disabled", "high visibility"};

// FXLevel runs from 0 to 12288, so Hover stands halfway through the effect and Down at its end. An
// up button keeps what BaseLook gave it.
void ApplyState(TBtnLook& L, State St) {
  L.FXType = FX_Blend;
  switch (St) {
    case Up: break;
    case Hover: L.Over = true, L.FXLevel = 6144; break;
    case Down: L.Down = true, L.FXLevel = 12288; break;
    case Disabled: L.Enabled = false; break;
    case HighVis:
      // The level held at full on an up button, as High Visibility keeps it.
      L.FXLevel = 12288, L.Options |= tbDownArrow, L.PopupAlign = Popup_Bottom;
      break;
    default: break;
  }
}

void Label(TDIB& S, TQuickFont& F, const std::string& Text, int X, int Y, int W, int H) {
  TRectD r{double(X), double(Y), double(X + W), double(Y + H)};
  F.DrawText(S, Utf8ToUtf16(Text), r, qfReturnBounds | 0x18 | 0x40, 0xFFA0A8B0u, 256);
}

}  // namespace

TEST(BtnGallery, EveryFrameStyleInEveryState) {
  if (!SetUpPainting()) GTEST_SKIP() << "fonts not staged";
  // The two densities give files ending in 100 and 200, since 192 * 100 / 96 is 200.
  for (int ppi : {96, 192}) {
    Scale sc(ppi);
    TQuickFont font, small;
    font.SetName("P_Normal");
    font.SetHeight(font.Height() * sc.F);
    small.SetName("P_Small");
    small.SetHeight(small.Height() * sc.F);
    auto glyph = GlyphStrip(sc.M.ScaleI(16));
    const std::u16string caption = u"Button";
    const int bw = sc.M.ScaleI(104), bh = sc.M.ScaleI(28), pad = sc.M.ScaleI(8), label = sc.M.ScaleI(130);
    const int head = sc.M.ScaleI(20);
    // One label column, then kStates cells, each followed by its gap. At 96 pixels per inch the
    // width is 130 + 5 * (104 + 8) + 8 = 698.
    TDIB s(label + kStates * (bw + pad) + pad, head + kFrameStyleCount * (bh + pad) + pad, 32);
    s.FillRect(s.ClientRect(), kSheet, 256);
    for (int c = 0; c < kStates; ++c) Label(s, small, kStateNames[c], label + c * (bw + pad), 0, bw, head);
    for (int style = 0; style < kFrameStyleCount; ++style) {
      const int y = head + style * (bh + pad);
      Label(s, small, std::to_string(style) + " " + kStyleNames[style], pad, y, label - pad, bh);
      for (int c = 0; c < kStates; ++c) {
        // A fresh look for each cell, because ApplyState changes flags and levels that must not
        // reach the next one.
        TBtnLook L = BaseLook(sc, font, caption, glyph.get());
        L.Style = uint8_t(style);
        if (style >= FS_Gol3D && style < FS_VectorTransparent) L.Color = 0x00C8C0B8;  // bevels want grey
        L.BevelColors = MakeBevelColors(uint32_t(L.Color), 86);
        if (style >= FS_Gol3D && style < FS_VectorTransparent) L.FontColor = 0x00202020;
        ApplyState(L, State(c));
        const int x = label + c * (bw + pad);
        // The clip is set in sheet coordinates, so it comes before the origin moves. PaintButton
        // then draws at 0, 0, and both are undone in reverse order; a shift left in place would
        // displace each later cell.
        s.SetClipRect(Bounds(x, y, bw, bh), 1);
        s.MoveOrigin(x, y, 1);
        PaintButton(s, L, TRect{0, 0, bw, bh});
        s.MoveOrigin(-x, -y, 1);
        s.ResetClipRect();
      }
    }
    auto file = GalleryDir() / ("buttons_styles_" + std::to_string(ppi * 100 / 96) + ".png");
    s.SaveToPngFile(file);
    EXPECT_TRUE(std::filesystem::exists(file));
  }
}

TEST(BtnGallery, DropDownsAlignmentsAndBlends) {
  if (!SetUpPainting()) GTEST_SKIP() << "fonts not staged";
  for (int ppi : {96, 192}) {
    Scale sc(ppi);
    TQuickFont font, small;
    font.SetName("P_Normal");
    font.SetHeight(font.Height() * sc.F);
    small.SetName("P_Small");
    small.SetHeight(small.Height() * sc.F);
    auto glyph = GlyphStrip(sc.M.ScaleI(16));
    const int pad = sc.M.ScaleI(8), label = sc.M.ScaleI(130);
    const int bw = sc.M.ScaleI(104), bh = sc.M.ScaleI(28);
    // Eleven button rows are drawn: eight with drop-downs, one with arrows only and two with
    // blends; the height allows for twelve. The 74 in the three alignment rows is 60 for the
    // button and 14 for the name below it.
    TDIB s(label + 5 * (bw + pad) + pad, pad + 12 * (bh + pad) + (sc.M.ScaleI(74) + pad) * 3, 32);
    s.FillRect(s.ClientRect(), kSheet, 256);
    int y = pad;
    auto cell = [&](int Col, int Y, int W, int H, const TBtnLook& L) {
      const int x = label + Col * (bw + pad);
      s.SetClipRect(Bounds(x, Y, W, H), 1);
      s.MoveOrigin(x, Y, 1);
      PaintButton(s, L, TRect{0, 0, W, H});
      s.MoveOrigin(-x, -Y, 1);
      s.ResetClipRect();
    };
    // Named strings and not literals, because the look keeps only the caption's address and a
    // temporary would be gone before cell paints.
    const std::u16string menu = u"Menu", none;
    // Drop-down arrows: each popup side, FX levels 0, 1/4, 1/2, 3/4, 1, vector and legacy.
    const TPopupAlign aligns[] = {Popup_Right, Popup_Bottom, Popup_Left, Popup_Top};
    const char* alignNames[] = {"right", "bottom", "left", "top"};
    for (int v = 0; v < 2; ++v) {
      for (int a = 0; a < 4; ++a) {
        Label(s, small, std::string(v ? "GolFlat" : "Sober") + " popup " + alignNames[a], pad, y, label - pad, bh);
        for (int c = 0; c < 5; ++c) {
          TBtnLook L = BaseLook(sc, font, menu, nullptr);
          L.Style = v ? FS_GolFlat : FS_Sober;
          // The comma keeps both assignments under the if, so Sober keeps the base colours.
          if (v) L.Color = 0x00C8C0B8, L.FontColor = 0x00202020;
          L.BevelColors = MakeBevelColors(uint32_t(L.Color), 86);
          // Replaces the base options, dropping the glyph flags, as there is no glyph here.
          L.Options = tbDownArrow;
          L.FXType = FX_Color;
          L.TextAlign = ttaCenter;
          L.PopupAlign = aligns[a];
          // Steps of a quarter: 0, 3072, 6144, 9216 and 12288. The last column is also shown
          // pressed.
          L.FXLevel = c * 3072;
          L.Down = c == 4;
          cell(c, y, bw, bh, L);
        }
        y += bh + pad;
      }
    }
    // Arrow-only buttons (no caption), square.
    Label(s, small, "arrow only", pad, y, label - pad, bh);
    for (int c = 0; c < 5; ++c) {
      TBtnLook L = BaseLook(sc, font, none, nullptr);
      L.Style = FS_Sober;
      L.Options = tbDownArrow;
      L.FXType = FX_Color;
      L.PopupAlign = Popup_Bottom;
      L.FXLevel = c * 3072;
      L.ArrowPulse = c == 2 ? 0.5f : 0;
      // The height is passed as the width too, which makes the button square.
      cell(c, y, bh, bh, L);
    }
    y += bh + pad;
    // Caption alignments around the glyph.
    const char* alignTexts[] = {"TopLeft", "Top", "TopRight", "Right", "BottomRight", "Bottom", "BottomLeft",
                                "Left", "Center", "BitmapLeft", "BitmapRight", "BitmapTop", "BitmapBottom"};
    const int th = sc.M.ScaleI(60);
    const std::u16string text = u"Text";
    for (int row = 0; row < 3; ++row) {
      Label(s, small, row == 0 ? "alignments" : "", pad, y, label - pad, th);
      // Thirteen alignments in rows of five: the last row stops after three, before alignTexts
      // would be read past its end.
      for (int c = 0; c < 5 && row * 5 + c < 13; ++c) {
        const int a = row * 5 + c;
        TBtnLook L = BaseLook(sc, font, text, glyph.get());
        L.Style = FS_Sober;
        // The index is cast straight to the enum, so alignTexts must keep the order of TTextAlign.
        L.TextAlign = TTextAlign(a);
        L.Options = tbHasDownGlyph;
        cell(c, y, bw, th, L);
        Label(s, small, alignTexts[a], label + c * (bw + pad), y + th, bw, sc.M.ScaleI(14));
      }
      y += th + sc.M.ScaleI(14) + pad;
    }
    // Glyph blends at levels 0 to full. The sweep copies its frames opaquely (its strips are
    // 24-bit), so its strip is drawn on the button's colour.
    auto opaque = GlyphStrip(sc.M.ScaleI(16));
    {
      TDIBmp back(opaque->Width(), opaque->Height(), 32);
      // Must be the Color set in BaseLook, or the frames would show as rectangles on the button.
      back.FillRect(back.ClientRect(), ColorToPixel(0x00B07850), 256);
      opaque->DrawAlphaBlend(back, 0, 0, opaque->ClientRect(), 256);
      // Puts the blended picture back into the strip, which keeps its size and its count of four
      // frames.
      back.DrawTo(*opaque, 0, 0, back.ClientRect());
    }
    for (int t = 0; t < 2; ++t) {
      Label(s, small, t ? "raster sweep" : "cross-fade", pad, y, label - pad, bh);
      for (int c = 0; c < 5; ++c) {
        TBtnLook L = BaseLook(sc, font, none, t ? opaque.get() : glyph.get());
        L.Style = FS_Sober;
        L.FXType = t ? FX_HRasterBlend : FX_Blend;
        L.Options = tbHasDownGlyph;
        // Computed again from the reduced options, so that the frame offsets and the flags agree.
        L.Frames = GlyphFrameOffsets(tbHasDownGlyph);
        L.FXLevel = c * 3072;
        cell(c, y, bw, bh, L);
      }
      y += bh + pad;
    }
    auto file = GalleryDir() / ("buttons_dropdowns_" + std::to_string(ppi * 100 / 96) + ".png");
    s.SaveToPngFile(file);
    EXPECT_TRUE(std::filesystem::exists(file));
  }
}
