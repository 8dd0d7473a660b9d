// Shared set-up of the scroller painting tests: the renderer and fonts, and bars configured as
// the notebook's page selector and as a panel's scroll bar.
#pragma once

#include <filesystem>
#include <string>

#include "controls/scrollers/FakeScrollerHost.h"
#include "controls/scrollers/ScrollerPaint.h"
#include "graphics/RendererBinding.h"
#include "libs/dsp/AggRenderer.h"
#include "platform/Strings.h"

namespace rz::test {

// The editor form's colour; the page selector takes it (ParentColor).
constexpr TColor kFormColor = 14012876;

// Binds the linked renderer and points the font folders at the build's fonts; false when the
// fonts are not staged.
inline bool SetUpScrollerPainting() {
  BindRendererFactory(&agg::CreateRenderer);
  static bool fonts = [] {
    std::string dir = std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/";
    if (!std::filesystem::exists(dir + "OpenSans-Regular.ttf")) return false;
    SetFontFolders({Utf8ToUtf16(dir)});
    return true;
  }();
  return fonts;
}

// Platform form scaling of a design-time size (MulDiv rounds halves away from zero).
inline int ScaleDesign(int V, int PPI) { return (V * PPI + 48) / 96; }

// The notebook's page selector: 274 x 19 at design time, Min 1, Max 100, LineSize -1,
// PageSize 1, whole wrapping pages with the number on the knob, arrows 17 wide, a simple
// opaque track, vector-transparent buttons and the form's knob width of floor(29 x scale).
struct PageSelector {
  FakeScrollerHost H;
  TScrollerModel Model{H};
  TScrollerLook Look;
  TQuickFont Font;
  int Width, Height;

  explicit PageSelector(const TDispMetrics& M) {
    H.M = M;
    H.KnobWidthOverride = MetricsFloor(29.0 * M.Scale);
    Width = ScaleDesign(274, M.PPI);
    Height = ScaleDesign(19, M.PPI);
    Model.SetOptions(nbInteger | nbEndless | nbShowNumber | nbSlideKnob | nbPaint_Arrows | nbPaint_Handle);
    Model.SetRange(1, 100);
    Model.SetMoveRange(1, 100);
    Model.SetLineSize(-1);
    Model.SetPageSize(1);
    // The form's scaling keeps the arrows' line width: M x (17 - LineWidth) / D + LineWidth.
    Model.SetArrowsWidth(M.PPI * (17 - M.LineWidth) / 96 + M.LineWidth);
    Model.LayoutParts(Width, Height, true, true);
    Model.SetPosition(1);
    Font.SetName("P_DigitWheel");
    Font.SetHeight(Font.Height() * M.Scale);
    Font.SetColor(0x282C2D);
    Look.Style = ssSimpleOpaque;
    Look.BtnStyle = FS_VectorTransparent;
    Look.Color = kFormColor;
    Look.ParentBackColor = kFormColor;
    Look.FontColor = 0x282C2D;
    Look.Font = &Font;
    Look.Metrics = &H.M;
  }
  std::u16string Caption() const {
    std::string s = std::to_string(static_cast<long long>(RoundHalfEven(Model.Position())));
    return std::u16string(s.begin(), s.end());
  }
};

// A panel-like scroll bar: 0..100 at 30, arrows as long as the bar is thick.
struct ScrollBar {
  FakeScrollerHost H;
  TScrollerModel Model{H};
  TScrollerLook Look;
  int Width, Height;

  ScrollBar(const TDispMetrics& M, bool Vertical, int W, int H_) : Width(W), Height(H_) {
    H.M = M;
    Model.SetOptions(nbInteger);
    Model.SetRange(0, 100);
    Model.SetPageSize(10);
    Model.SetArrowsWidth(Vertical ? W : H_);
    Model.SetPosition(30);
    Look.Vertical = Vertical;
    Look.ParentBackColor = kFormColor;
    Look.FontColor = 0x282C2D;
    Look.Metrics = &H.M;
  }
  // After the look's styles are chosen (the knob's border decides the track's ends).
  void Layout() {
    Model.SetSnapStyle(Look.Style == ssDefault);
    const bool borderless = Look.BtnStyle == FS_VectorTransparent || Look.BtnStyle == FS_Transparent;
    Model.LayoutParts(Look.Vertical ? Height : Width, Look.Vertical ? Width : Height, true, borderless);
  }
};

}  // namespace rz::test
