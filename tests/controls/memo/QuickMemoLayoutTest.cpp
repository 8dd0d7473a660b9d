// The memo's layout over the font library's layout code: incremental re-layout against full
// layouts, hit testing, caret positions, the visible slice, and the model and the layout
// agreeing on LF.
#include "controls/memo/QuickMemoLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "LibraryLayout.h"
#include "controls/memo/KeyScript.h"

namespace rz {
namespace {

using test::TLibraryLayout;

std::string Same(const TQuickMemoLayout& A, const TQuickMemoLayout& B) {
  if (A.Count() != B.Count()) return "entries " + std::to_string(A.Count()) + " vs " + std::to_string(B.Count());
  if (A.LineCount() != B.LineCount())
    return "lines " + std::to_string(A.LineCount()) + " vs " + std::to_string(B.LineCount());
  for (size_t i = 0; i < A.Count(); ++i) {
    const TQuickMemoCharPos a = A.Entry(i), b = B.Entry(i);
    if (std::memcmp(&a, &b, sizeof a) != 0)
      return "entry " + std::to_string(i) + ": (" + std::to_string(a.Left) + "," + std::to_string(a.Right) + "," +
             std::to_string(a.Top) + ") vs (" + std::to_string(b.Left) + "," + std::to_string(b.Right) + "," +
             std::to_string(b.Top) + ")";
  }
  if (A.Bounds().Bottom != B.Bounds().Bottom) return "bottom";
  return "";
}

// Characters that matter to line breaking: letters of different widths, spaces, tabs, CR, LF,
// the other line separators, a surrogate pair's halves, zero-width controls.
std::u16string RandomText(std::mt19937& R, size_t N) {
  static const char16_t kChars[] = {u'a', u'b', u'W', u'i', u'm', u'x', u'y', u'.', u',', u' ', u' ', u' ',
                                    u'\t', u'\r', u'\n', 0x2028, 0xD83D, 0xDE00, 0x01, 0x2006};
  std::u16string s;
  while (s.size() < N) {
    const uint32_t k = R() % 100;
    if (k < 3) s += std::u16string(20 + R() % 40, u'w');  // a word longer than a line
    else if (k < 8) s += u"\xd83d\xde00";
    else s += kChars[R() % std::size(kChars)];
  }
  return s;
}

struct Config {
  const char* Name;
  TQuickMemoOptions Options;
  int Alignment;
  TQuickMemoAccessMode Mode;
};
const Config kConfigs[] = {
    {"word break", {qmWordBreak}, 0, qmFull},
    {"char break", {qmCharBreak}, 0, qmFull},
    {"word break centred", {qmWordBreak}, 2, qmFull},
    {"word break right, fill width", {qmWordBreak, qmFillWidth}, 1, qmReadOnly},
    {"password", {qmWordBreak, qmPassword}, 0, qmFull},
};

// Random edits of a wrapped text, each re-laid out incrementally and compared with a fresh
// full layout of the new text into the same rectangle.
TEST(QuickMemoLayout, IncrementalLayoutEqualsAFullLayout) {
  for (const auto& c : kConfigs) {
    std::mt19937 rng(1234);
    TLibraryLayout lib;
    int incremental = 0, edits = 0;
    for (int run = 0; run < 12; ++run) {
      std::u16string text = RandomText(rng, 200 + rng() % 3000);
      const bool password = c.Options.Contains(qmPassword);
      const uint32_t flags = QuickMemoLayoutFlags(c.Options, c.Alignment, c.Mode) | qml::ReturnBounds;
      const TQuickMemoRect rect{4, 1, 64.0 + static_cast<double>(rng() % 300), 536870911.0};
      TQuickMemoLayout lay;
      lay.LayoutAll(lib, text, password, rect, flags);
      ASSERT_TRUE(lay.LinesIndependent()) << c.Name;
      for (int step = 0; step < 60; ++step) {
        const size_t at = rng() % (text.size() + 1);
        const size_t removed = rng() % 3 == 0 ? std::min<size_t>(text.size() - at, rng() % 80) : 0;
        const std::u16string ins = rng() % 4 == 0 ? u"" : RandomText(rng, 1 + (rng() % 5 == 0 ? rng() % 200 : 0));
        text.replace(at, removed, ins);
        incremental += lay.Update(lib, text, at, removed, ins.size()) ? 1 : 0;
        if (lay.Count() != text.size() + 2) lay.LayoutAll(lib, text, password, rect, flags);
        ++edits;
        TQuickMemoLayout full;
        full.LayoutAll(lib, text, password, rect, flags);
        ASSERT_EQ(Same(lay, full), "") << c.Name << " run " << run << " step " << step << " at " << at;
      }
    }
    EXPECT_EQ(incremental, edits) << c.Name;  // no edit needed a full layout
  }
}

// A long text is laid out in pieces that end at line starts; the result is that of one call,
// also with formatting codes (their state leads each piece) and without wrapping.
TEST(QuickMemoLayout, PiecewiseLayoutEqualsOneCall) {
  std::mt19937 rng(77);
  TLibraryLayout lib;
  struct Piece { const char* Name; TQuickMemoOptions O; int Align; bool Codes; } cases[] = {
      {"word break", {qmWordBreak}, 0, false},
      {"word break with codes", {qmWordBreak}, 2, true},
      {"no wrap, left", {}, 0, false},
      {"char break, read-only fill", {qmCharBreak, qmFillWidth}, 1, false},
  };
  for (const auto& c : cases) {
    for (int run = 0; run < 8; ++run) {
      std::u16string text = RandomText(rng, 500 + rng() % 4000);
      if (c.Codes)
        for (int k = 0; k < 20; ++k) text.insert(rng() % text.size(), 1, static_cast<char16_t>(0xE500 + rng() % 2 * 0x80 + rng() % 0x80));
      const uint32_t flags = QuickMemoLayoutFlags(c.O, c.Align, qmReadOnly) | qml::ReturnBounds;
      const TQuickMemoRect rect{4, 1, c.O.Bits() ? 150.0 : 536870911.0, 536870911.0};
      TQuickMemoLayout one, pieces;
      one.FChunk = size_t{1} << 30;
      pieces.FChunk = 40 + rng() % 200;
      one.LayoutAll(lib, text, false, rect, flags);
      pieces.LayoutAll(lib, text, false, rect, flags);
      ASSERT_EQ(Same(pieces, one), "") << c.Name << " run " << run;
      if (!c.O.Bits()) {  // the width gives HMax only without wrapping
        EXPECT_EQ(pieces.Bounds().Left, one.Bounds().Left) << c.Name;
        EXPECT_EQ(pieces.Bounds().Right, one.Bounds().Right) << c.Name;
      }
      EXPECT_GT(lib.Calls, 1);
    }
  }
}

// A paste longer than a piece is laid out afresh in pieces, never in one oversized call.
TEST(QuickMemoLayout, ALargePasteIsLaidOutInPieces) {
  std::mt19937 rng(3);
  TLibraryLayout lib;
  std::u16string text = RandomText(rng, 2000);
  const uint32_t flags = QuickMemoLayoutFlags({qmWordBreak}, 0, qmFull) | qml::ReturnBounds;
  const TQuickMemoRect rect{4, 1, 200, 536870911.0};
  TQuickMemoLayout lay, one;
  lay.FChunk = 300;
  one.FChunk = size_t{1} << 30;
  lay.LayoutAll(lib, text, false, rect, flags);
  const std::u16string paste = RandomText(rng, 5000);
  text.insert(1000, paste);
  EXPECT_FALSE(lay.Update(lib, text, 1000, 0, paste.size()));
  lay.LayoutAll(lib, text, false, rect, flags);
  one.LayoutAll(lib, text, false, rect, flags);
  EXPECT_EQ(Same(lay, one), "");
}

// A long text laid out a bounded amount per call: while pending, the lines laid out so far are
// final and later characters stand at the next line's left; stepped to the end it equals one
// call, and an edit meanwhile gets a fresh layout instead of an incremental one.
TEST(QuickMemoLayout, ABudgetedLayoutGoesOnInStepsAndEndsAsOneCall) {
  std::mt19937 rng(21);
  TLibraryLayout lib;
  struct Step { const char* Name; TQuickMemoOptions O; int Align; size_t Chunk, Budget; } cases[] = {
      {"word break, a piece per step", {qmWordBreak}, 0, 400, 1},
      {"word break, several pieces per step", {qmWordBreak}, 0, 300, 1000},
      {"char break centred", {qmCharBreak}, 2, 500, 700},
      {"no wrap", {}, 0, 350, 1},
  };
  for (const auto& c : cases) {
    const std::u16string text = RandomText(rng, 6000);
    TQuickMemoLayoutParams p;
    p.Client = {0, 0, 220, 100};
    p.Flags = QuickMemoLayoutFlags(c.O, c.Align, qmFull);
    TQuickMemoLayout one, steps;
    one.FChunk = size_t{1} << 30;
    steps.FChunk = c.Chunk;
    one.LayoutText(lib, text, p);
    steps.LayoutText(lib, text, p, nullptr, c.Budget);
    ASSERT_TRUE(steps.Pending()) << c.Name;
    int calls = 0;
    while (steps.Pending()) {
      const size_t have = steps.Count() - 1;  // entries laid out so far
      ASSERT_LT(have, text.size() + 1) << c.Name;
      for (size_t i = 0; i < have; ++i) {
        const TQuickMemoCharPos a = steps.Entry(i), b = one.Entry(i);
        ASSERT_TRUE(a.Left == b.Left && a.Right == b.Right && a.Top == b.Top) << c.Name << " entry " << i;
      }
      const TQuickMemoCharPos later = steps.GetCharPos(static_cast<int32_t>(text.size()));
      EXPECT_EQ(later.Top, one.Entry(have).Top) << c.Name;  // the next line's top
      EXPECT_GT(steps.VMax(), 0) << c.Name;
      const bool done = steps.ContinueText(lib, text, c.Budget);
      ASSERT_EQ(done, !steps.Pending());
      ++calls;
    }
    EXPECT_GT(calls, 1) << c.Name;
    EXPECT_EQ(Same(steps, one), "") << c.Name;
    EXPECT_EQ(steps.VMax(), one.VMax()) << c.Name;
    EXPECT_EQ(steps.HMax(), one.HMax()) << c.Name;
    EXPECT_EQ(steps.Narrowed(), one.Narrowed()) << c.Name;
    EXPECT_EQ(steps.LinesIndependent(), one.LinesIndependent()) << c.Name;
  }
  // An edit while pending: laid out afresh, never patched into a half-done layout.
  std::u16string text = RandomText(rng, 6000);
  TQuickMemoLayoutParams p;
  p.Client = {0, 0, 220, 100};
  p.Flags = QuickMemoLayoutFlags({qmWordBreak}, 0, qmFull);
  TQuickMemoLayout lay, one;
  lay.FChunk = 400;
  one.FChunk = size_t{1} << 30;
  lay.LayoutText(lib, text, p, nullptr, 1);
  ASSERT_TRUE(lay.Pending());
  text.insert(10, u"typed");
  TQuickMemoEditRange e;
  e.At = 10;
  e.Inserted = 5;
  lay.LayoutText(lib, text, p, &e);
  EXPECT_FALSE(lay.Pending());
  EXPECT_EQ(lay.LineLayouts, 0);
  one.LayoutText(lib, text, p);
  EXPECT_EQ(Same(lay, one), "");
  // A changed text under a pending layout is started afresh by ContinueText.
  lay.LayoutText(lib, text, p, nullptr, 1);
  ASSERT_TRUE(lay.Pending());
  text.erase(0, 100);
  while (!lay.ContinueText(lib, text, 1)) {}
  one.LayoutText(lib, text, p);
  EXPECT_EQ(Same(lay, one), "");
}

// The wide first pass of a tall text stops once its pieces are taller than the view; the
// narrowed result is the one a complete first pass gives.
TEST(QuickMemoLayout, ATallTextDecidesTheBarsRoomFromItsFirstPieces) {
  std::mt19937 rng(8);
  TLibraryLayout lib;
  const std::u16string text = RandomText(rng, 20000);
  TQuickMemoLayoutParams p;
  p.Client = {0, 0, 300, 200};
  p.Flags = QuickMemoLayoutFlags({qmWordBreak}, 0, qmFull);
  TQuickMemoLayout pieces, one;
  pieces.FChunk = 500;
  one.FChunk = size_t{1} << 30;
  lib.Units = 0;
  pieces.LayoutText(lib, text, p);
  const size_t piecesUnits = lib.Units;
  one.LayoutText(lib, text, p);
  EXPECT_TRUE(pieces.Narrowed());
  EXPECT_TRUE(one.Narrowed());
  EXPECT_EQ(Same(pieces, one), "");
  EXPECT_EQ(pieces.VMax(), one.VMax());
  EXPECT_LT(piecesUnits, text.size() * 5 / 4);  // the wide pass stopped early
}

// The edit ranges the model records drive the layout: random typing, deleting, pasting and
// undoing through the key map, always equal to a full layout.
class LayoutView : public test::FixedPitchView {
 public:
  TLibraryLayout Lib;
  TQuickMemoLayout Lay;
  TRect Client{0, 0, 240, 120};
  int Alignment = 0;

  TQuickMemoLayoutParams Params() const {
    TQuickMemoLayoutParams p;
    p.Client = Client;
    p.Margin = Model->Margin();
    p.Flags = QuickMemoLayoutFlags(Model->Options(), Alignment, Model->EditMode());
    p.Editable = Model->Editable();
    p.Password = Model->Options().Contains(qmPassword);
    return p;
  }
  TQuickMemoCharPos GetCharPos(int32_t Index) override { return Lay.GetCharPos(Index); }
  int32_t CharAtPoint(int32_t X, int32_t Y) override {
    if (Model->Options().Contains(qmSingleLine)) Y = Model->Margin().Y + LineHeight() / 2;
    return Lay.CharAtPoint(static_cast<double>(X) + H, static_cast<double>(Y) + V, Model->Text());
  }
  int32_t LineHeight() override { return 18; }
  void UpdateLayout() override {
    ++Layouts;
    const TQuickMemoEditRange e = Model->TakeEdit();
    Lay.LayoutText(Lib, Model->Text(), Params(), &e);
    Model->UpdateCaret();
  }
  void ScrollRectIntoView(const TRect& R) override {
    const int32_t h = Client.Height();
    if (R.Top < V) V = R.Top;
    if (R.Bottom > V + h) V = R.Bottom - h;
    V = std::clamp(V, 0, std::max(0, Lay.VMax() - h));
  }
  TRect GetViewportRect() override { return Client; }
  void OptionsChanged() override { Full(); }
  void EditModeChanged(TQuickMemoAccessMode) override { Full(); }
  void Full() {
    Model->TakeEdit();
    Lay.LayoutText(Lib, Model->Text(), Params());
    Model->ScrollCaretIntoView();
  }
};

struct LaidMemo {
  LayoutView View;
  TQuickMemoModel M{View};
  explicit LaidMemo(TQuickMemoOptions O = {qmWordBreak}) {
    View.Model = &M;
    M.SetOptions(O);
    View.Full();
  }
};

TEST(QuickMemoLayout, ModelEditsKeepTheLayoutExact) {
  std::mt19937 rng(99);
  for (int run = 0; run < 20; ++run) {
    LaidMemo m;
    m.M.SetText(RandomText(rng, 500 + rng() % 1500));
    const int fullBefore = m.View.Lay.FullLayouts;
    for (int step = 0; step < 150; ++step) {
      m.M.SetCaret(static_cast<int32_t>(rng() % (m.M.Length() + 1)));
      switch (rng() % 8) {
        case 0: RunKeys(m.M, m.View, u"'ab' Space 'cd'"); break;
        case 1: RunKeys(m.M, m.View, u"Bksp C-Bksp"); break;
        case 2: RunKeys(m.M, m.View, u"Del C-Del"); break;
        case 3: RunKeys(m.M, m.View, u"Enter"); break;
        case 4: RunKeys(m.M, m.View, u"S-Right S-Right S-Down 'z'"); break;
        case 5:
          m.View.Clipboard = RandomText(rng, 1 + rng() % 300);
          m.View.ClipboardHasText = true;
          RunKeys(m.M, m.View, u"S-Left C-V");
          break;
        case 6: RunKeys(m.M, m.View, u"C-Z"); break;
        case 7: RunKeys(m.M, m.View, u"S-Up S-Up Del"); break;
      }
      TQuickMemoLayout full;
      full.LayoutAll(m.View.Lib, m.M.Text(), false, m.View.Lay.Rect(), m.View.Lay.Flags());
      ASSERT_EQ(Same(m.View.Lay, full), "") << "run " << run << " step " << step;
    }
    // Only the start (and a change of the scroll bar's room) lays everything out.
    EXPECT_LE(m.View.Lay.FullLayouts - fullBefore, 6) << "run " << run;
  }
}

TEST(QuickMemoLayout, LayoutFlags) {
  struct Case { TQuickMemoOptions O; int Align; TQuickMemoAccessMode Mode; uint32_t Flags; } cases[] = {
      {{qmSingleLine}, 0, qmFull, 0x04008018},
      {{qmWordBreak}, 0, qmFull, 0x04008800},
      {{qmWordBreak, qmCharBreak}, 1, qmReadOnly, 0x00008801},
      {{qmCharBreak}, 2, qmViewOnly, 0x00008402},
      {{qmWordBreak, qmFillWidth}, 0, qmReadOnly, 0x0000E800},
      {{qmWordBreak, qmFillWidth}, 0, qmFull, 0x04008800},  // fill width only while not editable
      {{qmFillWidth}, 0, qmReadOnly, 0x00008000},             // and only when wrapping
      {{qmSingleLine, qmWordBreak}, 0, qmFull, 0x04008018},
  };
  for (const auto& c : cases) EXPECT_EQ(QuickMemoLayoutFlags(c.O, c.Align, c.Mode), c.Flags) << std::hex << c.Flags;
}

// --- the layout pass

TEST(QuickMemoLayout, AnEmptyMemoHasTheFinalCROnlyAndTheCaretAtTheMargin) {
  LaidMemo m;
  EXPECT_EQ(m.View.Lay.Count(), 2u);
  EXPECT_EQ(m.M.CaretX(), 4.0f);
  EXPECT_EQ(m.M.CaretY(), 1.0f);
}

TEST(QuickMemoLayout, ATallWrappedTextMakesRoomForTheScrollBar) {
  LaidMemo m;
  m.M.SetText(u"short");
  EXPECT_FALSE(m.View.Lay.Narrowed());
  EXPECT_EQ(m.View.Lay.VMax(), 1 + 2 * 18 + 1);  // two lines (the text and the one after the CR) and the margin
  EXPECT_EQ(m.View.Lay.HMax(), -1);
  std::u16string t;
  for (int i = 0; i < 40; ++i) t += u"word ";
  m.M.SetText(t);
  EXPECT_TRUE(m.View.Lay.Narrowed());
  EXPECT_EQ(m.View.Lay.LayoutRect().Right, 240 - 4 - 17);
  EXPECT_EQ(m.View.Lay.VMax(), static_cast<int32_t>(m.View.Lay.TextBottom()) + 1);
  // Deleting back below the view's height gives the room back.
  m.M.SelectAll();
  RunKeys(m.M, m.View, u"'x'");
  EXPECT_FALSE(m.View.Lay.Narrowed());
}

TEST(QuickMemoLayout, WithoutWrapTheWidthGivesHMax) {
  LaidMemo m(TQuickMemoOptions{});
  m.M.SetText(u"a fairly long line that goes on\rshort");
  EXPECT_GT(m.View.Lay.HMax(), 240);
  EXPECT_EQ(m.View.Lay.HMax(), 4 + static_cast<int32_t>(std::ceil(m.View.Lay.Bounds().Right)));
  EXPECT_EQ(m.View.Lay.LineCount(), 2u);
}

// --- hit testing

TEST(QuickMemoLayout, HitTesting) {
  LaidMemo m;
  m.M.SetText(u"ab cd\rxy");
  const auto& L = m.View.Lay;
  const float top0 = L.GetCharPos(0).Top, top1 = L.GetCharPos(6).Top;
  auto mid = [&](int i) { return (L.GetCharPos(i).Left + L.GetCharPos(i).Right) / 2.0; };
  struct Case { const char* Name; double X, Y; int32_t Expect; } cases[] = {
      {"left half of a character", mid(1) - 0.5, top0 + 5, 1},
      {"right half of a character", mid(1) + 0.5, top0 + 5, 2},
      {"left of the text", -100, top0 + 5, 0},
      {"right of a line: before its CR", 10000, top0 + 5, 5},
      {"above the first line: the first line", mid(3) + 0.5, -50, 4},
      {"far above, right of the first line", 10000, -1e6, 5},
      {"second line", mid(7) + 0.5, top1 + 1, 8},
      {"below the text: the end", 0, 1e6, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(L.CharAtPoint(c.X, c.Y, m.M.Text()), c.Expect) << c.Name;
}

TEST(QuickMemoLayout, HitTestingNeverSplitsASurrogatePair) {
  LaidMemo m;
  m.M.SetText(u"a\xd83d\xde00z");
  const auto& L = m.View.Lay;
  const auto p = L.GetCharPos(1);
  const double y = p.Top + 3;
  EXPECT_EQ(L.CharAtPoint(p.Left + 1, y, m.M.Text()), 1);   // left half of the emoji
  EXPECT_EQ(L.CharAtPoint(p.Right - 1, y, m.M.Text()), 3);  // right half: after both units
}

TEST(QuickMemoLayout, ClickRightOfAWrappedLineStopsBeforeItsLastCharacter) {
  LaidMemo m;
  std::u16string t;
  for (int i = 0; i < 30; ++i) t += u"word ";
  m.M.SetText(t);
  const auto& L = m.View.Lay;
  ASSERT_GT(L.LineCount(), 2u);
  const size_t next = L.LineStart(1);
  EXPECT_EQ(L.CharAtPoint(10000, L.LineTop(0) + 2, m.M.Text()), static_cast<int32_t>(next - 1));
  EXPECT_EQ(m.M.Text()[next - 1], u' ');  // the space at the wrap
}

// Up on the first line, Page Up near the top and a click in the top margin all ask for a
// point above the first line: they land on the first line instead of reading before the array.
TEST(QuickMemoLayout, UpOnTheFirstLineAndPageUpStayOnTheFirstLine) {
  LaidMemo m;
  m.M.SetText(u"abcdef\rgh");
  m.M.SetCaret(3);
  RunKeys(m.M, m.View, u"Up");
  EXPECT_EQ(m.M.Caret(), 3);  // same column on the first line
  m.M.SetCaret(8);
  RunKeys(m.M, m.View, u"PgUp");
  EXPECT_EQ(m.M.Caret(), 1);
}

// LF is an ordinary character for the model (Home and End stop only at CR) and for the layout
// (no line break; it takes a space's width and has a caret stop of its own).
TEST(QuickMemoLayout, ALoneLFIsAnOrdinaryCharacterForTheModelAndTheLayout) {
  LaidMemo m;
  m.M.SetText(u"ab\ncd");
  const auto& L = m.View.Lay;
  EXPECT_EQ(L.LineCount(), 1u);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(L.GetCharPos(i).Top, L.GetCharPos(0).Top) << i;
  EXPECT_GT(L.GetCharPos(2).Right, L.GetCharPos(2).Left);
  m.M.SetCaret(4);
  RunKeys(m.M, m.View, u"Home");
  EXPECT_EQ(m.M.Caret(), 0);
  RunKeys(m.M, m.View, u"End");
  EXPECT_EQ(m.M.Caret(), 5);
  const auto lf = L.GetCharPos(2);
  EXPECT_EQ(L.CharAtPoint(lf.Right - 0.5, lf.Top + 2, m.M.Text()), 3);
  EXPECT_EQ(L.CharAtPoint(lf.Left + 0.5, lf.Top + 2, m.M.Text()), 2);
  // Caret moves step over it like any character.
  m.M.SetCaret(2);
  RunKeys(m.M, m.View, u"Right");
  EXPECT_EQ(m.M.CaretX(), std::round(lf.Right));
}

// --- the slice drawn for a band of the view

TEST(QuickMemoLayout, TheVisibleSliceLaysOutWhereTheFullLayoutPutsIt) {
  std::mt19937 rng(5);
  TLibraryLayout lib;
  const std::u16string text = RandomText(rng, 6000);
  const uint32_t flags = QuickMemoLayoutFlags({qmWordBreak, qmFillWidth}, 0, qmReadOnly) | qml::ReturnBounds;
  const TQuickMemoRect rect{4, 1, 204, 536870911.0};
  TQuickMemoLayout lay;
  lay.LayoutAll(lib, text, false, rect, flags);
  for (double top : {0.0, 100.0, 917.5, double{lay.TextBottom()} - 50}) {
    size_t from, to;
    double rectTop;
    lay.VisibleRange(top, top + 300, from, to, rectTop);
    ASSERT_LT(from, to);
    EXPECT_LE(rectTop, std::max(top, 1.0));  // the first line starts at the margin
    const std::u16string slice = QuickMemoSlice(text, false, from, to, false);
    ASSERT_EQ(slice.size(), to - from);
    std::vector<float> pos((slice.size() + 1) * 3);
    TQuickMemoRect r = rect;
    r.Top = rectTop;
    lib.Layout(slice.data(), slice.size(), r, flags, pos.data());
    // Every character whose line shows in the band sits where the full layout has it.
    for (size_t i = from; i < to; ++i) {
      const auto e = lay.Entry(i);
      if (e.Top < top - 18 || e.Top > top + 300) continue;
      ASSERT_EQ(pos[3 * (i - from)], e.Left) << i;
      ASSERT_EQ(pos[3 * (i - from) + 1], e.Right) << i;
      ASSERT_EQ(pos[3 * (i - from) + 2], e.Top) << i;
    }
  }
}

TEST(QuickMemoLayout, SlicesCarryTheFormattingCodesInForce) {
  const std::u16string text = u"ab\xe480" u"cd\xe5a0" u"ef\xe400gh";
  EXPECT_EQ(QuickMemoSlice(text, false, 9, 11, true), u"\xe400\xe5a0gh");
  EXPECT_EQ(QuickMemoSlice(text, false, 6, 7, true), u"\xe480\xe5a0" u"e");
  EXPECT_EQ(QuickMemoSlice(text, false, 1, 2, true), u"b");
  EXPECT_EQ(QuickMemoSlice(text, false, 10, 12, false), u"h\r");  // the final CR
  EXPECT_EQ(QuickMemoSlice(u"a\nb", true, 0, 3, false), u"* *");  // password, LF as space
}

// A display-text handler that adds formatting codes shifts the drawn text against the laid-out
// one; the slice is cut from the drawn text at the same characters.
TEST(QuickMemoLayout, SlicesOfAHandlersTextFollowItsCodes) {
  const std::u16string text = u"12.50 and more";
  const std::u16string drawn = u"12\xe5a0.50\xe500 and more\r";  // codes added by the handler
  std::u16string out;
  ASSERT_TRUE(QuickMemoSliceDrawn(drawn, text, false, 3, 8, out));
  EXPECT_EQ(out, u"\xe5a0" u"50\xe500 an");
  ASSERT_TRUE(QuickMemoSliceDrawn(drawn, text, false, 0, 15, out));
  EXPECT_EQ(out, drawn);
  // A handler that changed a character: no slice, the caller draws the whole text.
  EXPECT_FALSE(QuickMemoSliceDrawn(u"12,50 and more\r", text, false, 3, 8, out));
  EXPECT_FALSE(QuickMemoSliceDrawn(u"12", text, false, 0, 15, out));
}

// --- painting and zoom arithmetic

TEST(QuickMemoPaint, SelectionRectanglesPerDisplayLine) {
  LaidMemo m;
  std::u16string t;
  for (int i = 0; i < 12; ++i) t += u"word ";
  t += u"\rend";
  m.M.SetText(t);
  const auto& L = m.View.Lay;
  ASSERT_GE(L.LineCount(), 3u);
  const int32_t lo = 2, hi = static_cast<int32_t>(t.size()) - 1;  // from "rd" of the first word to before "d"
  const auto r = QuickMemoSelectionRects(L, lo, hi, 18);
  ASSERT_EQ(r.size(), L.LineOf(static_cast<size_t>(hi - 1)) - L.LineOf(lo) + 1);
  EXPECT_EQ(r[0].Left, L.GetCharPos(lo).Left);
  EXPECT_EQ(r[0].Top, L.LineTop(0));
  EXPECT_EQ(r[0].Bottom, L.LineTop(1));  // goes on: down to the next line
  EXPECT_EQ(r[0].Right, L.GetCharPos(static_cast<int32_t>(L.LineStart(1)) - 1).Right);
  EXPECT_EQ(r[1].Left, L.GetCharPos(static_cast<int32_t>(L.LineStart(1))).Left);
  EXPECT_EQ(r.back().Right, L.GetCharPos(hi).Left);  // ends before the character at Hi
  EXPECT_EQ(r.back().Bottom, r.back().Top + 18);
  EXPECT_TRUE(QuickMemoSelectionRects(L, 3, 3, 18).empty());
  // A selection that ends at a line's start covers its last line to the right of that line's end.
  const int32_t next = static_cast<int32_t>(L.LineStart(1));
  const auto e = QuickMemoSelectionRects(L, 0, next, 18);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Right, L.GetCharPos(next - 1).Right);
}

TEST(QuickMemoPaint, SelectionOpacityAndColour) {
  struct Case { uint32_t Sel; bool Editable, Focused; int32_t Opacity; } cases[] = {
      {0x80FF0000, true, true, 129}, {0x80FF0000, false, false, 86}, {0x80FF0000, true, false, 43},
      {0xFF80C0FF, true, true, 256}, {0x00000000, true, true, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(QuickMemoSelOpacity(c.Sel, c.Editable, c.Focused), c.Opacity) << std::hex << c.Sel;
  // 0xFF80C0FF is an alpha colour: red 0x80, green 0xC0, blue 0xFF (light blue), drawn opaque.
  EXPECT_EQ(QuickMemoSelPixel(0xFF80C0FF), 0xFF80C0FFu);
  // As a TColor the same colour is 0x00FFC080; mixed 160/256 into white (0x00FFFFFF).
  EXPECT_EQ(QuickMemoFocusColor(0xFF80C0FF, 0x00FFFFFF), TColor(0x00FFD7AF));  // 255 + floor((0x80 - 255) x 160 / 256) = 0xAF
  EXPECT_EQ(QuickMemoFocusColor(0xFF80C0FF, 0x00000000), TColor(0x009F7850));
}

TEST(QuickMemoPaint, CaretBlinkPhases) {
  struct Case { int64_t Since; int32_t Alpha; } cases[] = {
      {0, 256}, {100, 256}, {250, 224}, {300, 128}, {500, 0}, {700, 128}, {900, 256}, {1300, 0}, {1700, 256},
  };
  for (const auto& c : cases) EXPECT_EQ(QuickMemoCaretAlpha(c.Since), c.Alpha) << c.Since;
}

TEST(QuickMemoPaint, FadeRows) {
  EXPECT_EQ(QuickMemoFadeOpacity(0, 1), 128);
  EXPECT_EQ(QuickMemoFadeOpacity(0, 3), 192);
  EXPECT_EQ(QuickMemoFadeOpacity(2, 3), 64);
}

TEST(QuickMemoZoom, Heights) {
  struct Case { float Height; int32_t Step; double Scale; float Expect; } cases[] = {
      {8.4f, -1, 1, 8},          // rounded 8 - 1 = 7, held at 8
      {12, 1, 1, 13},
      {12.5f, 1, 1, 13},         // 12.5 rounds to even 12
      {31, 5, 1, 32},            // 32 scaled pixels at most
      {31, 5, 2, 36},
      {20, 10000 + 5000, 2, 64}, // a huge pinch stops at floor(32 x 2)
      {20, 10000 + 3, 1, 8},     // absolute heights are held too
      {20, 1, 0.1, 8},           // a scale whose 32 pixels are below 8 keeps 8
  };
  for (const auto& c : cases) EXPECT_EQ(QuickMemoZoomHeight(c.Height, c.Step, c.Scale), c.Expect) << c.Height << " " << c.Step;
}

// Zoom at the bottom of the text: the position is held to the bar's movable maximum (the
// content height less the view), not to the content height, so no blank band stays below.
TEST(QuickMemoZoom, PositionIsHeldToTheMovableRange) {
  EXPECT_EQ(QuickMemoZoomVPos(900, 100, 500), 500);
  EXPECT_EQ(QuickMemoZoomVPos(300, 100, 500), 200);
  EXPECT_EQ(QuickMemoZoomVPos(50, 100, 500), 0);
  EXPECT_EQ(QuickMemoZoomVPos(50, 0, -1), 0);
  const TRect view{0, 20, 300, 200};
  EXPECT_EQ(QuickMemoZoomAnchor(TQuickMemoModel::kNoCaret, 40, 7, 9, view), (TPoint{0, 20}));
  EXPECT_EQ(QuickMemoZoomAnchor(-3, 40.5f, 7, 9, view), (TPoint{-7, 31}));
  EXPECT_EQ(QuickMemoZoomAnchor(12.5f, 41, 2, 1, view), (TPoint{10, 40}));
}

// A touch zoom: the ratio at the begin is the finger distance per font pixel; later the height
// is the distance scaled back by it, so doubling the distance doubles the height.
TEST(QuickMemoZoom, TouchZoomScalesTheHeightByTheFingerDistance) {
  const float r = QuickMemoTouchZoomRatio(160, 16);
  EXPECT_EQ(r, 10.0f);
  struct Case {
    uint32_t Distance;
    float Ratio;
    int32_t Step;
  } cases[] = {
      {160, 10, 10000 + 16},
      {320, 10, 10000 + 32},
      {245, 10, 10000 + 24},   // 24.5 rounds to even
      {255, 10, 10000 + 26},
      {0, 10, 10000},          // fingers together: height 0, held to 8 by the zoom
      {4000000000u, 0.5f, 10000 + 1000},  // far beyond: held, no overflow
      {100, 0, 0},             // no zoom began: no step
      {100, -1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(QuickMemoTouchZoomStep(c.Distance, c.Ratio), c.Step) << c.Distance;
  // The begin's distance and height are taken as at least 1.
  EXPECT_EQ(QuickMemoTouchZoomRatio(0, 16), 1.0f / 16);
  EXPECT_EQ(QuickMemoTouchZoomRatio(50, 0), 50.0f);
  // The zoom holds what the gesture asks for.
  EXPECT_EQ(QuickMemoZoomHeight(16, QuickMemoTouchZoomStep(0, 10), 1), 8.0f);
  EXPECT_EQ(QuickMemoZoomHeight(16, QuickMemoTouchZoomStep(4000000000u, 0.5f), 1), 32.0f);
}

}  // namespace
}  // namespace rz
