// One font file per input. The first byte picks a collection index and some rendering
// parameters, the rest is the file; every glyph the text needs is rasterised and laid out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/fontcache/FontFace.h"
#include "libs/fontcache/GlyphCache.h"
#include "libs/fontcache/TextLayout.h"

using namespace rz::fontcache;

namespace {
// Lets the layout code measure with the face under test. It keeps a reference to the face, which
// must outlive it.
class TFuzzFont : public TLayoutFont {
 public:
  TFuzzFont(const TFontFace& F, const TStrike& S) : Face(F), Strike(S) {
    // Pixels per font unit; set first because the metrics below use it. Height 12 with 2048 units
    // per em turns 1024 units into 6 pixels.
    Scale = S.Height / F.UnitsPerEm();
    Baseline = int32_t(F.Ascent() * Scale);
    LineHeight = (F.Ascent() - F.Descent() + F.LineGap()) * Scale;
    CapHeight = F.CapHeight() * Scale;
  }
  int Glyph(uint32_t C) const override { return Face.GlyphIndex(C); }
  double Advance(int G, uint8_t) const override {
    int a, l;
    Face.HMetrics(G, a, l);
    return a * Scale;
  }
  double Kerning(int A, int B, uint8_t) const override { return Face.Kerning(A, B) * Scale; }
  // Renders the glyph just to get its ink box; an image without width returns false.
  bool Ink(int G, uint8_t, double& X1, double& Y1, double& X2, double& Y2) const override {
    TGlyphImage img;
    RenderGlyph(Face, Strike, G, 1.0, 0, img);
    X1 = img.InkX1; Y1 = img.InkY1; X2 = img.InkX2; Y2 = img.InkY2;
    return img.W > 0;
  }
  const TFontFace& Face;
  TStrike Strike;
  double Scale;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  // One byte drives several settings, and some bits are shared. 0x2A gives index 0, weight 0.7, no
  // italic, internal hinting and height 6 + 2 * 3 = 12.
  const uint8_t ctl = Data[0];
  std::vector<uint8_t> bytes(Data + 1, Data + Size);
  auto face = TFontFace::FromMemory(std::move(bytes), ctl & 1);
  if (!face) return 0;
  TStrike s;
  s.Height = 6.0f + (ctl >> 4) * 3;
  s.Weight = (ctl & 2) ? 0.7f : 0;
  s.Italic = (ctl & 4) ? 0.4f : 0;
  s.Filter = uint16_t((ctl >> 3) % QFF_Count);
  s.Hinting = (ctl & 8) ? QFH_Internal : QFH_Default;
  TFuzzFont font(*face, s);
  static const char16_t text[] = u"Ab\u00C1 fi\t\u2026\uE5A01\n\U0001F600x";
  TLayoutInput in;
  in.Text = text;
  in.Length = sizeof(text) / sizeof(text[0]) - 1;
  in.Right = 60;
  in.Bottom = 60;
  in.Options = 0x800 | 0x8000 | 0x40 | ((ctl & 0x20) ? 0x28 | 0x20000 : 0x2000);
  TLayoutResult out;
  LayoutText(font, in, out);
  for (const auto& g : out.Glyphs) {
    TGlyphImage img;
    // SizeCode counts in 256ths, so 128 means half size; 0 stands for full size.
    RenderGlyph(*face, s, g.Glyph, g.SizeCode ? g.SizeCode / 256.0 : 1.0, 1, img);
  }
  const int n = face->NumGlyphs();
  // Forty glyphs at most keep large fonts quick. The body runs only when n is above zero, so the
  // modulo is defined and the kerning partner stays in range.
  for (int g = 0; g < n && g < 40; ++g) {
    TGlyphOutline o;
    face->Outline(g, o);
    (void)face->Kerning(g, (g * 7) % n);
  }
  return 0;
}
