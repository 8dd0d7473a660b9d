// The memo's layout: the per-character positions of its text as the font library lays it out,
// kept as lines (first character and top) plus each character's left and right edge, so that
// an edit re-lays out only the lines it touched and shifts the rest. Caret placement, hit
// testing and the slice of text painted for a band of the view are answered from it.
//
// Portable: the font library's layout call comes in through IQuickMemoTextLayout (the memo's
// font on a window, a synthetic font in tests). User-interface thread only.
//
// The layout text is the memo's text with every character mapped by QuickMemoLayoutChar and a
// final CR, so entry i describes text character i, entry Length the final CR and entry
// Length + 1 the end (its Top is the bottom of the text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/memo/QuickMemoModel.h"
#include "platform/Geometry.h"

namespace rz {

struct TQuickMemoRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The font library's layout call.
class IQuickMemoTextLayout {
 public:
  virtual ~IQuickMemoTextLayout() = default;
  // Lays Text[0, Length) out into Rect with Flags; Rect receives the bounds of the text and
  // Positions (Length + 1) × 3 floats (left, right, top per character, then the end).
  virtual void Layout(const char16_t* Text, size_t Length, TQuickMemoRect& Rect, uint32_t Flags,
                      float* Positions) = 0;
};

// Layout flags the memo uses (the font library's values).
namespace qml {
constexpr uint32_t AlignRight = 0x1;
constexpr uint32_t AlignCenter = 0x2;
constexpr uint32_t SingleLine = 0x18;
constexpr uint32_t VertMask = 0x38;
constexpr uint32_t CharBreak = 0x400;
constexpr uint32_t WordBreak = 0x800;
constexpr uint32_t FillWidth = 0x6000;
constexpr uint32_t SubPixel = 0x8000;
constexpr uint32_t ReturnBounds = 0x100000;
constexpr uint32_t Editing = 0x4000000;
}  // namespace qml

// The memo's layout flags for its options, alignment (0 left, 1 right, 2 centre) and edit mode.
uint32_t QuickMemoLayoutFlags(TQuickMemoOptions Options, int Alignment, TQuickMemoAccessMode EditMode);

// The model keeps LF, U+2028 and U+2029 as ordinary characters (Home, End, word moves and
// paragraphs stop only at CR), so the layout sees a space in their place rather than a line
// break: the character keeps a visible width and a caret stop of its own. U+0000 would end the
// library's zero-terminated text and becomes the zero-width U+0001. A password memo shows
// PasswordChar for every character above U+0020.
char16_t QuickMemoLayoutChar(char16_t C, bool Password);
// Inline formatting codes of the font library (U+E400..U+E5FF); 0 for other characters, 1 for
// the opacity class, 2 for the size class.
int QuickMemoCodeClass(char16_t C);

// Where the memo lays its text out and what it asks of the result.
struct TQuickMemoLayoutParams {
  TRect Client;            // client rectangle
  TPoint Margin{4, 1};
  uint32_t Flags = 0;      // the memo's layout flags (ReturnBounds is added)
  bool Editable = true;    // edit mode qmFull
  bool Password = false;
  int32_t VScrollerSize = 17;
  friend bool operator==(const TQuickMemoLayoutParams&, const TQuickMemoLayoutParams&) = default;
};

class TQuickMemoLayout {
 public:
  // --- the memo's layout pass: rectangle, one or two layouts, extents.
  // Edit, when given and the previous pass used the same parameters, is the change since then
  // (in the model's text); only the lines it touched are laid out again when that is exact.
  // Budget (code units), when given, bounds the work of this call on a long text: the layout
  // then stays Pending() after the first pieces, and ContinueText lays out at least Budget
  // more code units per call until it is done. A pending layout answers for the text laid
  // out so far; every later character and the end stand at the left of the next line.
  void LayoutText(IQuickMemoTextLayout& L, const std::u16string& Text, const TQuickMemoLayoutParams& P,
                  const TQuickMemoEditRange* Edit = nullptr, size_t Budget = SIZE_MAX);
  // True when the layout is complete after the call. Text must be the text of the pass (a
  // changed text is laid out afresh).
  bool ContinueText(IQuickMemoTextLayout& L, const std::u16string& Text, size_t Budget = SIZE_MAX);
  bool Pending() const { return FPending; }
  // Results of the last pass: the rectangle laid out in (content coordinates, right and
  // bottom as the layout got them), the content extents (-1 for no scroll bar).
  const TRect& LayoutRect() const { return FLayoutRect; }
  int32_t HMax() const { return FHMax; }
  int32_t VMax() const { return FVMax; }
  bool Narrowed() const { return FNarrowed; }
  bool Empty() const { return FLR.empty(); }

  // --- lower level: one layout into a given rectangle, and its incremental update.
  // StopBelow: a layout in pieces may stop once its lines reach below this content row (the
  // caller only wants to know that the text is that tall); Stopped() then tells, and the
  // layout is incomplete and must be laid out again.
  // Budget as for LayoutText; Continue goes on with a pending layout.
  void LayoutAll(IQuickMemoTextLayout& L, const std::u16string& Text, bool Password, const TQuickMemoRect& Rect,
                 uint32_t Flags, double StopBelow = 1e300, size_t Budget = SIZE_MAX);
  bool Continue(IQuickMemoTextLayout& L, const std::u16string& Text, size_t Budget = SIZE_MAX);
  bool Stopped() const { return FStopped; }
  // Text is the new text; At, Removed, Inserted as in TQuickMemoEditRange. True when it was
  // done incrementally, false when everything was laid out again.
  bool Update(IQuickMemoTextLayout& L, const std::u16string& Text, size_t At, size_t Removed, size_t Inserted);
  // Whether edits and painting may work on whole lines: the lines do not depend on each other
  // (a wrapped, multi-line layout, or left alignment without a width limit) and the text holds
  // no formatting codes (their state runs across lines).
  bool LinesIndependent() const { return FIndependent; }
  const TQuickMemoRect& Rect() const { return FRect; }
  uint32_t Flags() const { return FFlags; }

  // --- positions
  size_t Count() const { return FLR.size() / 2 + (FLR.empty() ? 0 : 1); }  // entries
  TQuickMemoCharPos Entry(size_t I) const;
  // GetCharPos of the memo: entry max(Index, 0); past the final CR the end of the last
  // character; Top = margin Y in a single-line memo.
  TQuickMemoCharPos GetCharPos(int32_t Index) const;
  // The caret index nearest a content point: the line at Y (the first line when Y is above it,
  // the end below the text), then the first character from the line's end whose middle is
  // left of X, the caret after it but never after the line's last character. Never splits a
  // surrogate pair.
  int32_t CharAtPoint(double X, double Y, const std::u16string& Text) const;
  float TextBottom() const { return FExtra.Top; }
  // The bounds the layout returned: the bottom always that of the text; left and right only
  // without wrapping (where they give HMax; wrapped layouts in pieces or after edits keep them
  // approximate).
  const TQuickMemoRect& Bounds() const { return FBounds; }

  // --- lines
  size_t LineCount() const { return FLines.size(); }
  size_t LineStart(size_t K) const { return static_cast<size_t>(FLines[K].Start); }
  float LineTop(size_t K) const { return FLines[K].Top; }
  size_t LineOf(size_t I) const;
  // The layout characters [From, To) to draw for a band of content rows [Top, Bottom), whole
  // lines with one more line on either side; RectTop receives the top of the first one.
  void VisibleRange(double Top, double Bottom, size_t& From, size_t& To, double& RectTop) const;

  // Statistics for tests and benchmarks.
  int FullLayouts = 0, LineLayouts = 0;
  // Longest piece handed to the layout call at once when lines are independent (the library
  // lays out at most 4 Mi code units per call); tests make it small.
  size_t FChunk = size_t{1} << 18;

 private:
  struct TLine {
    int32_t Start;
    float Top;
  };
  void Store(const std::vector<float>& Pos, size_t N);
  bool CheckPitch();
  void FullPass(IQuickMemoTextLayout& L, const std::u16string& Text, const TQuickMemoLayoutParams& P,
                size_t Budget = SIZE_MAX);
  void Pieces(IQuickMemoTextLayout& L, const std::u16string& Text, double StopBelow, size_t Budget);
  // Where a layout in pieces goes on.
  struct TPieceState {
    size_t Start = 0, Length = 0;  // next character, text length
    double Top = 0;
    char16_t Code1 = 0, Code2 = 0;  // formatting codes in force at Start
  };
  TPieceState FPiece;
  bool FPending = false;
  void Extents(const TQuickMemoLayoutParams& P);
  int32_t Height(const TQuickMemoLayoutParams& P) const;

  std::vector<float> FLR;  // left, right of each layout character (text + final CR)
  std::vector<TLine> FLines;
  TQuickMemoCharPos FExtra;
  TQuickMemoRect FRect, FBounds;
  uint32_t FFlags = 0;
  bool FPassword = false;
  bool FIndependent = false;
  double FTop0 = 0, FPitch = 0;
  size_t FCodes = 0;  // formatting codes in the text
  bool FStopped = false;

  TQuickMemoLayoutParams FParams;
  bool FHaveParams = false;
  TRect FLayoutRect;
  int32_t FHMax = -1, FVMax = -1;
  bool FNarrowed = false;
  TPoint FMargin{4, 1};
  bool FSingle = false;
};

// --- painting and zoom arithmetic

struct TQuickMemoRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return !(Right > Left) || !(Bottom > Top); }
};
// The selection Lo..Hi as one rectangle per display line (content coordinates): from the first
// selected character's left to the left of the character at Hi, or to the right of the line's
// last selected character and down to the next line's top where the selection goes on.
std::vector<TQuickMemoRectF> QuickMemoSelectionRects(const TQuickMemoLayout& L, int32_t Lo, int32_t Hi,
                                                     int32_t LineHeight);
// Selection opacity 1..256 from SelColor (an alpha colour 0xAARRGGBB): its alpha + 1, two
// thirds of that while not editable, a third while editable but not focused.
int32_t QuickMemoSelOpacity(uint32_t SelColor, bool Editable, bool Focused);
// The selection's pixel colour: SelColor's RGB, opaque.
constexpr uint32_t QuickMemoSelPixel(uint32_t SelColor) { return SelColor | 0xFF000000u; }
// The panel's focus colour for a memo (a TColor): SelColor's RGB taken as a TColor, mixed into
// the control's colour (a TColor, already resolved to RGB) by 160/256.
TColor QuickMemoFocusColor(uint32_t SelColor, TColor ColorRGB);
// Caret opacity 0, 16 .. 256 at Since milliseconds after the last caret activity.
int32_t QuickMemoCaretAlpha(int64_t Since);
// Opacity of the fade row i (0 at the edge) of a vertical margin of MarginY rows.
int32_t QuickMemoFadeOpacity(int32_t I, int32_t MarginY);

// Zoom: the new font height for Step (above 9999 an absolute height + 10000, else font pixels
// added to the rounded height), held to 8 .. floor(32 × Scale) and 1 .. 1000.
float QuickMemoZoomHeight(float Height, int32_t Step, double Scale);
// The vertical position after a zoom that keeps the character at CharTop under PointY, held to
// the scroll bar's movable range (so no blank band stays below the text).
int32_t QuickMemoZoomVPos(float CharTop, int32_t PointY, int32_t MovableMax);
// The zoom commands' anchor (client coordinates): the caret, or without one (read-only) the
// viewport's top-left corner.
TPoint QuickMemoZoomAnchor(float CaretX, float CaretY, int32_t HPos, int32_t VPos, const TRect& Viewport);

// A touch zoom: the finger distance per font pixel when it begins (the distance at least 1,
// the height at least 1), and the absolute zoom step (10000 + the new height) that Distance
// asks for later: the height is the distance scaled back by the ratio, rounded, held to
// 0 .. 1000 (the zoom holds it further). Without a ratio (no zoom began) the step is 0.
float QuickMemoTouchZoomRatio(uint32_t Distance, float FontHeight);
int32_t QuickMemoTouchZoomStep(uint32_t Distance, float Ratio);

// The drawn text of the layout characters [From, To) of Text (the model's text; To may include
// the final CR), preceded by the formatting codes in force at From.
std::u16string QuickMemoSlice(const std::u16string& Text, bool Password, size_t From, size_t To, bool ScanCodes);
// The same for a drawn text that an OnGetDisplayText handler made from the layout text by
// adding formatting codes: the slice is cut from Drawn at the same characters. False when
// Drawn is not such a text (then it is drawn whole).
bool QuickMemoSliceDrawn(const std::u16string& Drawn, const std::u16string& Text, bool Password, size_t From,
                         size_t To, std::u16string& Out);

}  // namespace rz
