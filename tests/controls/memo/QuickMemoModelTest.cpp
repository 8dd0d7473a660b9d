/*
 * Checks the memo's text model against a fixed-pitch test view that records layouts, repaints,
 * focus changes and clipboard contents, so expected positions can be worked out by hand. Most
 * behaviour is given as tables: each row gets a fresh memo, is loaded with text and a caret, is
 * driven by a key script or a direct call, and is then compared on text, caret and selection. Key
 * scripts go through RunKeys, which also matches the menu shortcuts; direct calls leave that step
 * out. Setup order matters throughout: options and length limits come before the text, because
 * assignment normalises and cuts by them, and counters are reset after setup.
 */
#include "controls/memo/QuickMemoModel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "controls/memo/FixedPitchView.h"
#include "controls/memo/KeyScript.h"

namespace rz {
namespace {

using test::FixedPitchView;
using test::RunKeys;

// Ties a model to its test view and counts change notifications. M takes a reference to View, so
// View has to stay declared before it: members are built in declaration order.
struct Memo {
  FixedPitchView View;
  TQuickMemoModel M{View};
  int Changes = 0;
  // The view's layout count at the moment of the last notification. -1 means no notification has
  // come since the value was set, so a test that reuses a memo has to reset it itself.
  int LayoutsSeenByOnChange = -1;

  // OnChange is bound last, so whatever SetOptions and Attach cause is not counted. Tests can
  // expect exact numbers from the first assignment on.
  explicit Memo(TQuickMemoOptions Options = {qmWordBreak}) {
    M.SetOptions(Options);
    View.Attach(M);
    M.OnChange = TQuickMemoEvent::Bind<&Memo::Changed>(this);
  }
  void Changed(TQuickMemoModel&) {
    ++Changes;
    // Reading the count here, and not after the operation, is what lets a test tell a notification
    // sent after the layout from one sent before it.
    LayoutsSeenByOnChange = View.Layouts;
  }
  // Text and caret without notification counting or undo.
  void Load(const std::u16string& Text, int32_t Caret) {
    // Text goes first because SetCaret is held within the current text; in the other order the
    // index would be cut to the length of the old one.
    M.SetText(Text);
    M.SetCaret(Caret);
    // SetText notifies even here, so the counter is cleared to let a test count its own operation
    // alone.
    Changes = 0;
  }
};

// Makes strings comparable and readable in failure messages: a bare CR would otherwise overwrite
// the terminal line. Code units outside printable ASCII appear by their decimal value, so U+00E9
// becomes "<U+233>", and a surrogate pair shows as two entries.
std::string Show(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) {
    if (c == u'\r') r += "<CR>";
    else if (c == u'\n') r += "<LF>";
    else if (c == u'\t') r += "<TAB>";
    else if (c >= 32 && c < 127) r += static_cast<char>(c);
    else r += "<U+" + std::to_string(static_cast<int>(c)) + ">";
  }
  return r;
}

// --- text assignment

TEST(QuickMemoText, AssignmentNormalisesLineBreaks) {
  // Caret is the index expected after assigning to a new memo whose caret is at 0. A multi-line
  // memo leaves it there, while a single-line memo moves it to the end: "a\r\nb" is stored as "a
  // b" and gives 3.
  struct Case {
    TQuickMemoOptions Options;
    std::u16string In, Stored;
    int32_t Caret;
  } cases[] = {
      {{qmWordBreak}, u"a\r\nb", u"a\rb", 0},
      {{qmSingleLine}, u"a\r\nb", u"a b", 3},
      {{qmWordBreak}, u"a\nb", u"a\nb", 0},  // a lone LF is an ordinary character
      {{qmWordBreak}, u"\r\n\r\n\r", u"\r\r\r", 0},
      {{qmWordBreak}, u"a\r\r\nb", u"a\r\rb", 0},
      {{qmWordBreak}, u"a\r\n\nb", u"a\r\nb", 0},  // one pass: the LF after the pair stays
      {{qmSingleLine}, u"\r\r\n", u"  ", 2},
  };
  // SelStart of -1 means no selection. Changes is not reset after SetText, so the 1 also shows
  // that building the memo notified nobody.
  for (const auto& c : cases) {
    Memo m(c.Options);
    m.M.SetText(c.In);
    EXPECT_EQ(Show(m.M.Text()), Show(c.Stored)) << Show(c.In);
    EXPECT_EQ(m.M.Caret(), c.Caret) << Show(c.In);
    EXPECT_EQ(m.M.SelStart(), -1);
    EXPECT_EQ(m.Changes, 1);
  }
}

TEST(QuickMemoText, AssignmentKeepsTheCaretIndexInsideTheNewText) {
  Memo m;
  m.Load(u"abcdef", 3);
  m.M.SetText(u"xyzw");
  EXPECT_EQ(m.M.Caret(), 3);  // a multi-line memo leaves the index alone
  m.M.SetText(u"x");
  EXPECT_EQ(m.M.Caret(), 1);  // but never beyond the end
  // -2 asks for the end of the text, which is index 1 in "x". Other tests use it the same way, for
  // example to reach 36 in a text of 36 characters.
  m.M.SetCaret(-2);
  EXPECT_EQ(m.M.Caret(), 1);
}

// Normalising comes before cutting. "ab\r\ncdef" first becomes "ab\rcdef", seven units, and its
// first four are "ab\rc". Cutting first would spend one of the four units on the LF and lose the
// "c".
TEST(QuickMemoText, AssignmentTruncatesToTheMaximumLength) {
  Memo m;
  m.M.SetMaxLength(4);
  m.M.SetText(u"ab\r\ncdef");
  EXPECT_EQ(Show(m.M.Text()), "ab<CR>c");
}

// The access mode restricts what the user can do, not what the program assigns, and an assignment
// notifies in these modes as well.
TEST(QuickMemoText, ReadOnlyAndViewOnlyMemosStillTakeAssignedText) {
  for (auto mode : {qmReadOnly, qmViewOnly}) {
    Memo m;
    m.M.SetAccessMode(mode);
    m.M.SetText(u"page");
    EXPECT_EQ(m.M.Text(), u"page");
    EXPECT_EQ(m.Changes, 1);
  }
}

// --- key sequences

struct KeyCase {
  // Printed with each failed comparison, as the rows share the same four checks.
  const char* Name;
  std::u16string Text;
  // Starting caret, applied by Load after the text is normalised, so it counts units of the stored
  // text.
  int32_t Caret;
  // Key script: names separated by spaces, with C- for Ctrl and S- for Shift, and quoted text that
  // is typed character by character.
  std::u16string Keys;
  std::u16string Expect;
  // SelStart is the anchor and SelEnd the moving end, so SelEnd is the smaller one in a backward
  // selection. The default of -1 for both states that nothing is selected, so each row checks that
  // too.
  int32_t ExpCaret, ExpSelStart = -1, ExpSelEnd = -1;
  TQuickMemoOptions Options = {qmWordBreak};
};

// Runs each row on its own memo, so neither the undo state nor the clipboard carries over. The
// checks are EXPECTs: a wrong text does not hide a wrong caret, and the remaining rows still run.
void RunKeyCases(const std::vector<KeyCase>& cases) {
  for (const auto& c : cases) {
    Memo m(c.Options);
    m.Load(c.Text, c.Caret);
    RunKeys(m.M, m.View, c.Keys);
    EXPECT_EQ(Show(m.M.Text()), Show(c.Expect)) << c.Name;
    EXPECT_EQ(m.M.Caret(), c.ExpCaret) << c.Name;
    EXPECT_EQ(m.M.SelStart(), c.ExpSelStart) << c.Name;
    EXPECT_EQ(m.M.SelEnd(), c.ExpSelEnd) << c.Name;
  }
}

// Forward, a step takes the rest of the word and the gap after it, so "ab  cd" goes from 0 to 4,
// but it stops before a CR. From 2 in "ab\rcd ef" the CR counts as the gap and the step runs on
// over "cd" to 6. Accented letters that fold to a plain letter belong to a word; an underscore or
// U+00C6 ends it, so "foo_bar" stops at 4.
TEST(QuickMemoKeys, WordMoves) {
  RunKeyCases({
      {"ctrl-right over two spaces", u"ab  cd", 0, u"C-Right", u"ab  cd", 4},
      {"ctrl-right stops before a CR", u"ab\rcd ef", 0, u"C-Right", u"ab\rcd ef", 2},
      {"the step past a CR skips the next line's first word", u"ab\rcd ef", 0, u"C-Right C-Right", u"ab\rcd ef", 6},
      {"a one-word line stops at its end", u"ab\rcd\ref", 0, u"C-Right C-Right", u"ab\rcd\ref", 5},
      {"ctrl-right at the end stays", u"ab", 2, u"C-Right", u"ab", 2},
      {"ctrl-left at the start stays", u"ab", 0, u"C-Left", u"ab", 0},
      {"ctrl-left to the start of the word", u"hello world", 9, u"C-Left", u"hello world", 6},
      {"ctrl-left from a word start to the previous word", u"hello world", 6, u"C-Left", u"hello world", 0},
      {"folded letters are word characters", u"caf\u00e9 bar", 8, u"C-Left C-Left", u"caf\u00e9 bar", 0},
      {"folded letters, forward", u"caf\u00e9 bar", 0, u"C-Right", u"caf\u00e9 bar", 5},
      {"underscore splits words", u"foo_bar", 0, u"C-Right", u"foo_bar", 4},
      {"underscore splits words, backward", u"foo_bar", 7, u"C-Left", u"foo_bar", 4},
      {"AE ligature is not a word character", u"a\u00c6b", 0, u"C-Right", u"a\u00c6b", 2},
      {"digits are word characters", u"x 42 y", 0, u"C-Right C-Right", u"x 42 y", 5},
  });
}

// With a selection both keys remove just that, whichever way it runs: from 4 back to 2 in "abcdef"
// leaves "abef" with the caret at the lower end, 2. Ctrl+Backspace deletes back to the word start
// that Ctrl+Left would reach, so in "foo, bar" at 5 it takes "foo, " and leaves "bar".
TEST(QuickMemoKeys, Deleting) {
  RunKeyCases({
      {"backspace", u"abc", 2, u"Bksp", u"ac", 1},
      {"backspace at the start changes nothing", u"abc", 0, u"Bksp", u"abc", 0},
      {"delete", u"abc", 1, u"Del", u"ac", 1},
      {"delete at the end changes nothing", u"abc", 3, u"Del", u"abc", 3},
      {"shift is ignored by delete", u"abc", 1, u"S-Del", u"ac", 1},
      {"ctrl-backspace to the word start", u"hello world", 11, u"C-Bksp", u"hello ", 6},
      {"ctrl-backspace takes punctuation and gap", u"foo, bar", 5, u"C-Bksp", u"bar", 0},
      {"ctrl-backspace in a word's middle", u"hello", 3, u"C-Bksp", u"lo", 0},
      {"backspace removes a selection", u"abcdef", 1, u"S-Right S-Right Bksp", u"adef", 1},
      {"delete removes a backward selection", u"abcdef", 4, u"S-Left S-Left Del", u"abef", 2},
      {"backspace joins paragraphs", u"ab\rcd", 3, u"Bksp", u"abcd", 2},
  });
}

// Ctrl+Delete deletes to the end of the word in the key-down handler; the menu's Clear shortcut
// takes the key only while there is a selection to clear.
TEST(QuickMemoKeys, CtrlDeleteWordWithoutTheMenu) {
  // The deletion also takes the gap after the word: at 1 in "ab, cd" it removes "b, " and leaves
  // "acd". Started inside a gap it removes only the rest of that gap, as in "ab   cd" at 2, and a
  // CR counts as a gap, so the paragraphs join.
  struct Case { std::u16string Text; int32_t Caret; std::u16string Expect; } cases[] = {
      {u"ab   cd", 2, u"abcd"},
      {u"ab cd ef", 0, u"cd ef"},
      {u"ab, cd", 1, u"acd"},
      {u"ab\rcd", 2, u"abcd"},
      {u"ab", 1, u"a"},
  };
  for (const auto& c : cases) {
    Memo m;
    m.Load(c.Text, c.Caret);
    // KeyDown takes the key by reference and sets it to 0 once it has dealt with it, so a variable
    // is needed here and is checked below.
    uint16_t key = vk::Delete;
    // Called directly and not through RunKeys, so no shortcut is matched first. The caret is
    // expected where it was, since everything removed lies after it.
    m.M.KeyDown(key, kCtrlKey);
    EXPECT_EQ(Show(m.M.Text()), Show(c.Expect)) << Show(c.Text);
    EXPECT_EQ(m.M.Caret(), c.Caret);
    EXPECT_EQ(key, 0);
  }
}

// A character outside the basic plane is two code units; caret moves, deletions and
// selection ends step over it whole.
TEST(QuickMemoKeys, SurrogatePairsAreNeverSplit) {
  // Two code units, so the indexes below jump by two: in "a", emoji, "b" the valid caret positions
  // are 0, 1, 3 and 4. Ctrl+Delete at the start of "ab", emoji, " cd" removes five units, word,
  // pair and gap, and leaves "cd".
  const std::u16string e = u"\xd83d\xde00";  // one emoji
  RunKeyCases({
      {"backspace after an emoji deletes it", u"a" + e, 3, u"Bksp", u"a", 1},
      {"delete before an emoji deletes it", e + u"b", 0, u"Del", u"b", 0},
      {"left steps over the pair", u"a" + e + u"b", 3, u"Left", u"a" + e + u"b", 1},
      {"right steps over the pair", u"a" + e + u"b", 1, u"Right", u"a" + e + u"b", 3},
      {"shift-left selects the pair", u"a" + e, 3, u"S-Left", u"a" + e, 1, 3, 1},
      {"ctrl-backspace takes the pair with the word", u"ab " + e, 5, u"C-Bksp", u"", 0},
      {"ctrl-delete takes a leading pair whole", e + u" ab", 0, u"C-Del", u" ab", 0},
      {"ctrl-delete to the word's end", u"ab" + e + u" cd", 0, u"C-Del", u"cd", 0},
      {"selection over a pair deletes it", u"x" + e + u"y", 0, u"S-Right S-Right Del", u"y", 0},
  });
  // The rows above move by keys; this part sets positions directly, where a caller can name an
  // index in the middle of a pair. Such an index moves forward to the end of the pair, for the
  // caret and for both selection ends.
  Memo m;
  m.Load(u"a" + e + u"b", 0);
  m.M.SetCaret(2);  // inside the pair
  EXPECT_EQ(m.M.Caret(), 3);
  m.M.SetSelection(2, 2);
  EXPECT_EQ(m.M.SelStart(), 3);
  EXPECT_EQ(m.M.SelEnd(), 3);
  // A paste cut to the maximum length keeps whole characters only.
  m.M.SetMaxLength(5);
  // The text holds four units and the limit is five, so there is room for one of the three pasted
  // units: "z" goes in and the pair stays out.
  m.M.SetCaret(0);
  m.View.Clipboard = u"z" + e;
  m.View.ClipboardHasText = true;
  m.M.PasteFromClipboard();
  EXPECT_EQ(Show(m.M.Text()), Show(u"za" + e + u"b"));
}

// The anchor stays where Shift was first used while the other end follows the caret. From 2, one
// step right and two left pass 3, 2 and 1 and end with the selection 2 to 1, not 1 to 2. A plain
// move sets both ends back to -1. Shift+Ctrl+Right includes the gap after the word, so "ab cd"
// gives 0 to 3.
TEST(QuickMemoKeys, SelectionWithShift) {
  RunKeyCases({
      {"shift-right three times", u"abcdef", 1, u"S-Right S-Right S-Right", u"abcdef", 4, 1, 4},
      {"then left clears and moves", u"abcdef", 1, u"S-Right S-Right S-Right Left", u"abcdef", 3},
      {"selection may run backwards", u"abcdef", 4, u"S-Left S-Left", u"abcdef", 2, 4, 2},
      {"shift-end to the paragraph end", u"ab\rcd", 0, u"S-End", u"ab\rcd", 2, 0, 2},
      {"shift-ctrl-right selects a word", u"ab cd", 0, u"C-S-Right", u"ab cd", 3, 0, 3},
      {"typing replaces the selection", u"abcdef", 1, u"S-Right S-Right 'X'", u"aXdef", 2},
      {"back over the anchor", u"abcdef", 2, u"S-Right S-Left S-Left", u"abcdef", 1, 2, 1},
      {"select all then type", u"abc", 1, u"C-A 'x'", u"x", 1},
      {"select all", u"ab\rc", 1, u"C-A", u"ab\rc", 4, 0, 4},
      {"shift-down extends over lines", u"abc\rdef", 1, u"S-Down", u"abc\rdef", 5, 1, 5},
  });
}

// Wrapped rows do not stop these keys. From 12, on the second row, Home goes to 0 and not to 10;
// from 2, End goes to 16, the index of the CR, so the caret stays inside its own paragraph.
TEST(QuickMemoKeys, HomeAndEndWorkOnParagraphs) {
  // Wraps after ten characters: "abcdefghij" / "klmnop" CR / "xy".
  RunKeyCases({
      {"home from a wrapped line", u"abcdefghijklmnop\rxy", 12, u"Home", u"abcdefghijklmnop\rxy", 0},
      {"end from the first line", u"abcdefghijklmnop\rxy", 2, u"End", u"abcdefghijklmnop\rxy", 16},
      {"end of the last paragraph", u"abcdefghijklmnop\rxy", 18, u"End", u"abcdefghijklmnop\rxy", 19},
      {"home at a paragraph start stays", u"ab\rcd", 3, u"Home", u"ab\rcd", 3},
  });
}

// Space is inserted by its key and not as a typed character, so it passes the numerical filter
// that drops letters. Modifiers on it choose another space character. In the single-line Enter row
// qmNoUnfocus is set because without it DialogKey accepts the entry and gives up the focus.
TEST(QuickMemoKeys, TypingKeys) {
  RunKeyCases({
      {"space", u"", 0, u"Space", u" ", 1},
      // Shift anchors SelStart for any key; with SelEnd unset nothing is selected.
      {"shift-space is a six-per-em space", u"", 0, u"S-Space", u"\u2006", 1, 0, -1},
      {"ctrl-space is an en quad", u"", 0, u"C-Space", u"\u2000", 1},
      {"enter inserts a CR", u"ab", 1, u"Enter", u"a\rb", 2},
      {"enter in a single-line memo inserts nothing", u"ab", 1, u"Enter", u"ab", 1, -1, -1, {qmSingleLine, qmNoUnfocus}},
      {"tab types with qmUseTab", u"", 0, u"Tab C-Tab", u"\t\t", 2, -1, -1, {qmWordBreak, qmUseTab}},
      {"shift-tab inserts nothing", u"", 0, u"S-Tab", u"", 0, 0, -1, {qmWordBreak, qmUseTab}},
      {"control characters are ignored", u"", 0, u"'a\x01\x7f\x1f'", u"a", 1},
      {"numerical filter", u"", 0, u"'1a,5'", u"1,5", 3, -1, -1, {qmWordBreak, qmNumerical}},
      {"numerical filter keeps signs and points", u"", 0, u"'-+.9x'", u"-+.9", 4, -1, -1, {qmNumerical}},
      {"numerical still types spaces from the key", u"", 0, u"'1' Space '2'", u"1 2", 3, -1, -1, {qmNumerical}},
      {"characters above 127 are typed", u"", 0, u"'\u00e9\u4e2d'", u"\u00e9\u4e2d", 2},
      {"surrogate halves are typed as two units", u"", 0, u"'\xd83d\xde00'", u"\xd83d\xde00", 2},
  });
}

// GetDlgCode is how a control tells the platform's dialog handling which keys it wants for itself.
// Without WantTab the Tab key is used to move the focus, so qmUseTab has to add that flag and keep
// the arrows.
TEST(QuickMemoKeys, TabWithoutUseTabMovesTheFocusAndNeverReachesTheMemo) {
  Memo m;
  m.Load(u"ab", 1);
  RunKeys(m.M, m.View, u"Tab");
  EXPECT_EQ(m.M.Text(), u"ab");
  EXPECT_FALSE(m.View.IsFocused);
  EXPECT_EQ(m.M.GetDlgCode(), dlgc::WantArrows);
  m.M.SetOptions({qmWordBreak, qmUseTab});
  EXPECT_EQ(m.M.GetDlgCode(), dlgc::WantArrows | dlgc::WantTab);
}

// Undo exchanges the current state with the single saved one, so a second undo acts as redo. After
// 'ab' the saved state is "a" with the caret at 1; undo restores it and saves "ab" with the caret
// at 2, which the next undo brings back. Caret and both selection ends are saved with the text.
TEST(QuickMemoKeys, UndoIsOneKeystrokeDeepAndRedoes) {
  RunKeyCases({
      {"undo the last keystroke", u"", 0, u"'ab' C-Z", u"a", 1},
      {"undo twice redoes", u"", 0, u"'ab' C-Z C-Z", u"ab", 2},
      {"undo restores the selection", u"abcd", 1, u"S-Right S-Right Del C-Z", u"abcd", 3, 1, 3},
      {"undo backspace at the start restores the same state", u"ab", 0, u"Bksp C-Z", u"ab", 0},
  });
}

TEST(QuickMemoKeys, MenuShortcutsReachTheCommands) {
  // Clip is the clipboard before the keys and ExpClip after them. Comparing it in each row catches
  // a command that writes when it should not, such as Copy without a selection.
  struct Case { const char* Name; std::u16string Text; int32_t Caret; std::u16string Keys; std::u16string Clip;
                std::u16string Expect; int32_t ExpCaret; std::u16string ExpClip; } cases[] = {
      {"cut", u"abcdef", 1, u"S-Right S-Right C-X", u"old", u"adef", 1, u"bc"},
      {"copy", u"abcdef", 1, u"S-Right S-Right C-C", u"old", u"abcdef", 3, u"bc"},
      {"copy without a selection leaves the clipboard", u"abc", 1, u"C-C", u"old", u"abc", 1, u"old"},
      {"paste normalises CR LF", u"ab", 1, u"C-V", u"X\r\nY", u"aX\rYb", 4, u"X\r\nY"},
      {"paste replaces the selection", u"abcdef", 1, u"S-Right S-Right C-V", u"Z", u"aZdef", 2, u"Z"},
      {"clear is ctrl-delete", u"abc def", 0, u"S-Right C-Del", u"", u"bc def", 0, u""},
      // Clear is disabled without a selection, so the key reaches the word deletion.
      {"ctrl-delete without a selection deletes to the word's end", u"abc def", 0, u"C-Del", u"", u"def", 0, u""},
      // The states are current when the shortcut is matched, not those of an earlier opening.
      {"copy after a selection made later", u"abc", 0, u"C-C S-Right C-C", u"old", u"abc", 1, u"a"},
      {"copy puts CR LF on the clipboard", u"a\rb", 0, u"C-A C-C", u"", u"a\rb", 3, u"a\r\nb"},
  };
  // The clipboard is reported as holding text in all rows, so Paste is enabled and its shortcut
  // can match. In the CR LF row "X\r\nY" shrinks to three units before it goes in at 1, so the
  // caret ends at 4, and the clipboard keeps its CR LF.
  for (const auto& c : cases) {
    Memo m;
    m.Load(c.Text, c.Caret);
    m.View.Clipboard = c.Clip;
    m.View.ClipboardHasText = true;
    RunKeys(m.M, m.View, c.Keys);
    EXPECT_EQ(Show(m.M.Text()), Show(c.Expect)) << c.Name;
    EXPECT_EQ(m.M.Caret(), c.ExpCaret) << c.Name;
    EXPECT_EQ(Show(m.View.Clipboard), Show(c.ExpClip)) << c.Name;
  }
}

// --- vertical moves through the fixed-pitch layout

TEST(QuickMemoKeys, VerticalMovesKeepTheDesiredColumn) {
  // Lines: "abcdefgh" CR (0..8), "ab" CR (9..11), "abcdefgh" (12..19).
  RunKeyCases({
      {"down onto a shorter line stops before its CR", u"abcdefgh\rab\rabcdefgh", 6, u"Down", u"abcdefgh\rab\rabcdefgh", 11},
      {"down, down returns to the column", u"abcdefgh\rab\rabcdefgh", 6, u"Down Down", u"abcdefgh\rab\rabcdefgh", 18},
      {"up, up likewise", u"abcdefgh\rab\rabcdefgh", 18, u"Up Up", u"abcdefgh\rab\rabcdefgh", 6},
      {"a horizontal move takes a new column", u"abcdefgh\rab\rabcdefgh", 6, u"Down Left Down", u"abcdefgh\rab\rabcdefgh", 13},
      {"up from the first line goes to the start", u"abcdef", 4, u"Up", u"abcdef", 0},
      {"down from the last line goes to the end", u"abc\rdef", 1, u"Down Down", u"abc\rdef", 7},
      {"down across a wrapped line", u"abcdefghijklmno", 3, u"Down", u"abcdefghijklmno", 13},
  });
}

TEST(QuickMemoKeys, PageKeysMoveByTheViewportHeight) {
  Memo m;  // viewport of three lines
  std::u16string t;
  // Each line is one digit and a CR, two units, so line n starts at index 2n. A page of three
  // lines is therefore six units.
  for (int i = 0; i < 12; ++i) t += std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r";
  m.Load(t, 0);
  RunKeys(m.M, m.View, u"PgDn");
  EXPECT_EQ(m.M.Caret(), 6);  // line 3
  EXPECT_GT(m.View.V, 0);     // scrolled into view
  RunKeys(m.M, m.View, u"PgDn PgDn");
  EXPECT_EQ(m.M.Caret(), 18);  // line 9
  // Shift keeps the old caret, 18, as the anchor and moves the other end a page up to 12, so the
  // selection runs backwards.
  RunKeys(m.M, m.View, u"S-PgUp");
  EXPECT_EQ(m.M.Caret(), 12);
  EXPECT_EQ(m.M.SelStart(), 18);
  EXPECT_EQ(m.M.SelEnd(), 12);
  // From 12 the three pages go to 6, to 0, and then have nowhere further to go. The plain key also
  // drops the selection.
  RunKeys(m.M, m.View, u"PgUp PgUp PgUp");
  EXPECT_EQ(m.M.Caret(), 0);
  EXPECT_EQ(m.View.V, 0);
}

TEST(QuickMemoKeys, KeysRepaintOnlyWhenTheSelectionChanges) {
  Memo m;
  m.Load(u"abcdef", 1);
  // Taken after Load, so repaints caused by the assignment are left out. A move without a
  // selection adds none, extending one adds the first, and the plain Left that clears it adds the
  // second.
  int r = m.View.Repaints;
  RunKeys(m.M, m.View, u"Right");
  EXPECT_EQ(m.View.Repaints, r);
  RunKeys(m.M, m.View, u"S-Right");
  EXPECT_EQ(m.View.Repaints, r + 1);
  RunKeys(m.M, m.View, u"Left");
  EXPECT_EQ(m.View.Repaints, r + 2);
}

TEST(QuickMemoKeys, ActivityRestartsTheBlink) {
  Memo m;
  m.Load(u"abc", 0);
  // The test sets the clock by hand, so CaretTick can be compared exactly. Both a move and typing
  // have to store the current time; otherwise the caret could be in its hidden phase just after a
  // key.
  m.View.Now = 5000;
  RunKeys(m.M, m.View, u"Right");
  EXPECT_EQ(m.M.CaretTick(), 5000u);
  m.View.Now = 6000;
  RunKeys(m.M, m.View, u"'x'");
  EXPECT_EQ(m.M.CaretTick(), 6000u);
}

// --- boundaries

TEST(QuickMemoBoundary, WordAndParagraph) {
  // P is the starting index, Dir the direction, and Para selects paragraph starts instead of word
  // starts. The last two rows start outside the text and are held to its ends. In "ab\r\rcd" the
  // CRs are at 2 and 3: going back from 5 stops at 4, the start of "cd", while from 3 it passes
  // the whole run of CRs and reaches 0.
  struct Case { std::u16string Text; int32_t P; int Dir; bool Para; int32_t Expect; } cases[] = {
      {u"ab cd", 0, +1, false, 3},
      {u"ab cd", 1, +1, false, 3},
      {u"ab cd", 4, -1, false, 3},
      {u"ab cd", 2, -1, false, 0},  // from the gap back to the word before
      {u"", 0, +1, false, 0},
      {u"", 0, -1, true, 0},
      {u"ab\r\rcd", 0, +1, true, 4},  // to the start of the next paragraph
      {u"ab\r\rcd", 5, -1, true, 4},
      {u"ab\r\rcd", 3, -1, true, 0},  // back over the empty paragraph
      {u"ab\rcd", 2, +1, true, 3},
      {u"abc", 2147483647, +1, false, 3},
      {u"abc", -5, -1, false, 0},
  };
  for (const auto& c : cases) {
    Memo m;
    m.Load(c.Text, 0);
    // MoveToBoundary changes its argument and works from that index, not from the memo's caret,
    // which is why Load can leave the caret at 0. The copy is needed because the row is const.
    int32_t p = c.P;
    m.M.MoveToBoundary(p, c.Dir, c.Para);
    EXPECT_EQ(p, c.Expect) << Show(c.Text) << " from " << c.P << " dir " << c.Dir << " para " << c.Para;
  }
}

TEST(QuickMemoBoundary, FoldLetterOverLatin1AndBeyond) {
  // A second statement of the folding rules, written as ranges so that it does not share code with
  // the model. The gaps matter: 0xD7 and 0xF7, the multiplication and division signs, lie between
  // the accented O and U ranges and must stay themselves. 0x178 is listed apart because the
  // capital of 0xFF lies outside Latin-1.
  auto expected = [](char16_t c) -> char16_t {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5)) return u'A';
    if (c == 0xC7 || c == 0xE7) return u'C';
    if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) return u'E';
    if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF)) return u'I';
    if (c == 0xD0) return u'D';
    if (c == 0xD1 || c == 0xF1) return u'N';
    if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8 || (c >= 0xF2 && c <= 0xF6) || c == 0xF8) return u'O';
    if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC)) return u'U';
    if (c == 0xDD || c == 0xFD || c == 0xFF || c == 0x178) return u'Y';
    if (c == 0x160 || c == 0x161) return u'S';
    // Capitals and digits come back unchanged too, so an unchanged result does not by itself mean
    // that a character is outside a word.
    return c;
  };
  // The counter is wider than char16_t on purpose: a 16-bit counter would wrap from 0xFFFF to 0
  // and the loop would not end. The ASSERT stops at the first mismatch, so one wrong rule does not
  // print thousands of failures.
  for (uint32_t c = 0; c <= 0xFFFF; ++c)
    ASSERT_EQ(TQuickMemoModel::FoldLetter(static_cast<char16_t>(c)), expected(static_cast<char16_t>(c))) << c;
  // The letters that stay themselves and so are not word characters.
  for (char16_t c : {u'\u00c6', u'\u00df', u'\u00de', u'\u00f0', u'\u00fe', u'\u017d', u'\u017e'})
    EXPECT_EQ(TQuickMemoModel::FoldLetter(c), c);
}

// --- undo, change notification

TEST(QuickMemoUndo, AssigningTextClearsUndo) {
  Memo m;
  RunKeys(m.M, m.View, u"'ab'");
  EXPECT_TRUE(m.M.CanUndo());
  // The saved state belongs to the old text. If it survived the assignment, Ctrl+Z would bring
  // back a text that the program has replaced; here the key must change nothing and notify nobody.
  m.M.SetText(u"new");
  EXPECT_FALSE(m.M.CanUndo());
  m.Changes = 0;
  RunKeys(m.M, m.View, u"C-Z");
  EXPECT_EQ(m.M.Text(), u"new");
  EXPECT_EQ(m.Changes, 0);
}

TEST(QuickMemoUndo, BackspaceAtStartStillSavesAndNotifies) {
  Memo m;
  // Two keystrokes leave the state before the second, "a", as the saved one, and Home does not
  // replace it. That gives the next step a visible change: Backspace at 0 removes nothing and yet
  // saves "ab" with the caret at 0.
  RunKeys(m.M, m.View, u"'ab' Home");
  ASSERT_EQ(m.M.UndoStrings().Text, u"a");
  m.Changes = 0;
  RunKeys(m.M, m.View, u"Bksp");
  EXPECT_EQ(m.M.Text(), u"ab");
  EXPECT_EQ(m.M.UndoStrings().Text, u"ab");  // the state before the keystroke
  EXPECT_EQ(m.M.UndoStrings().Caret, 0);
  EXPECT_EQ(m.Changes, 1);
}

TEST(QuickMemoUndo, UndoDoesNotScroll) {
  Memo m;
  std::u16string t(200, u'x');
  m.Load(t, 200);
  RunKeys(m.M, m.View, u"'y' Home");
  // Brings the view to the top, far from index 200, which lies some twenty rows down at ten
  // characters a row. Undo then puts the caret back at 200, and the unchanged V shows that the
  // view did not follow it.
  m.M.SetCaret(0);
  int v = m.View.V;
  m.M.Undo();
  EXPECT_EQ(m.M.Caret(), 200);
  EXPECT_EQ(m.View.V, v);
}

TEST(QuickMemoChange, OneNotificationPerOperationAfterTheLayout) {
  struct Case {
    const char* Name;
    // A plain function pointer, so the lambdas in the rows cannot capture anything and each
    // receives the model it works on.
    void (*Run)(TQuickMemoModel&);
    // An edit that is allowed notifies once even if the text stays the same, as with Backspace at
    // 0, Clear without a selection or an empty insertion. A refused edit does not notify. The
    // nested row gives 1 in read-only mode too, because closing the outer bracket notifies whether
    // or not the insertions were accepted.
    int Full, ReadOnly;  // notifications in each mode
  } cases[] = {
      {"assign text", [](TQuickMemoModel& m) { m.SetText(u"x"); }, 1, 1},
      {"insert char", [](TQuickMemoModel& m) { m.InsertChar(u'x'); }, 1, 0},
      {"insert text over a selection", [](TQuickMemoModel& m) { m.SetSelection(0, 2); m.InsertText(u"xy"); }, 1, 0},
      {"insert empty text", [](TQuickMemoModel& m) { m.InsertText(u""); }, 1, 0},
      {"backspace at 0", [](TQuickMemoModel& m) { m.SetCaret(0); m.Backspace(false); }, 1, 0},
      {"ctrl-delete", [](TQuickMemoModel& m) { m.DeleteForward(true); }, 1, 0},
      {"undo", [](TQuickMemoModel& m) { m.Undo(); }, 1, 0},
      {"cut", [](TQuickMemoModel& m) { m.SetSelection(0, 1); m.CutToClipboard(); }, 1, 0},
      {"clear", [](TQuickMemoModel& m) { m.ClearSelection(); }, 1, 0},
      // The test's clipboard holds no text: nothing changes, so nothing is notified.
      {"paste from an empty clipboard", [](TQuickMemoModel& m) { m.PasteFromClipboard(); }, 0, 0},
      {"nested", [](TQuickMemoModel& m) { m.BeginChange(); m.InsertChar(u'a'); m.InsertChar(u'b'); m.EndChange(); }, 1, 1},
      {"moves", [](TQuickMemoModel& m) { uint16_t k = vk::Right; m.KeyDown(k, kShiftKey); m.SetCaret(1); m.SelectAll(); }, 0, 0},
      {"copy", [](TQuickMemoModel& m) { m.SetSelection(0, 1); m.CopyToClipboard(); }, 0, 0},
  };
  for (const auto& c : cases) {
    for (auto mode : {qmFull, qmReadOnly}) {
      Memo m;
      m.Load(u"abc", 3);
      // Typed before the mode changes, since a read-only memo would refuse the key and leave the
      // undo row with nothing to restore.
      RunKeys(m.M, m.View, u"'d'");  // something to undo
      m.M.SetAccessMode(mode);
      m.Changes = 0;
      m.LayoutsSeenByOnChange = -1;
      // Read after the access mode is set, because a mode change makes a layout of its own that
      // must not count as the operation's.
      int layoutsBefore = m.View.Layouts;
      c.Run(m.M);
      EXPECT_EQ(m.Changes, mode == qmFull ? c.Full : c.ReadOnly) << c.Name << " mode " << mode;
      if (m.Changes) {
        // Strictly greater: at least one layout of this operation was complete when OnChange ran,
        // so a handler sees positions that match the new text.
        EXPECT_GT(m.LayoutsSeenByOnChange, layoutsBefore) << c.Name;
      }
      // A lock left above 0 would hold back the notifications of later operations, so each one has
      // to close what it opens, also when it is refused.
      EXPECT_EQ(m.M.ChangeLock(), 0) << c.Name;
    }
  }
}

TEST(QuickMemoChange, UnbalancedEndChangeDoesNotBreakNesting) {
  Memo m;
  // The surplus call must not take the lock below 0. From -1, BeginChange would bring it just to 0
  // and the insertion would notify at once instead of waiting for EndChange. Changes is reset
  // afterwards, so the test makes no claim about whether the surplus call itself notifies.
  m.M.EndChange();  // one too many
  m.Changes = 0;
  m.M.BeginChange();
  m.M.InsertChar(u'a');
  EXPECT_EQ(m.Changes, 0);
  m.M.EndChange();
  EXPECT_EQ(m.Changes, 1);
}

// Equality needs both the object and the method: the same method bound to another memo is a
// different event. A default event tests false, which is how an unset handler is recognised.
TEST(QuickMemoChange, EventsCompareByObjectAndMethod) {
  Memo a, b;
  auto e1 = TQuickMemoEvent::Bind<&Memo::Changed>(&a);
  EXPECT_EQ(e1, TQuickMemoEvent::Bind<&Memo::Changed>(&a));
  EXPECT_NE(e1, TQuickMemoEvent::Bind<&Memo::Changed>(&b));
  EXPECT_EQ(e1.Object, &a);
  EXPECT_FALSE(TQuickMemoEvent{});
}

// --- maximum length

TEST(QuickMemoLimit, AFullTextRefusesTypingUnlessASelectionIsReplaced) {
  Memo m;
  m.M.SetMaxLength(5);
  m.Load(u"abcde", 5);
  // The refusal comes before anything is saved or announced: no notification is sent and no undo
  // state appears, so a full memo does not lose an undo step to a key that did nothing.
  RunKeys(m.M, m.View, u"'x'");
  EXPECT_EQ(m.M.Text(), u"abcde");
  EXPECT_EQ(m.Changes, 0);
  EXPECT_FALSE(m.M.CanUndo());

  // Replacing is allowed at the limit because the removal makes room first: "ab" goes, "X" comes,
  // and four units remain.
  RunKeys(m.M, m.View, u"Home S-Right S-Right 'X'");
  EXPECT_EQ(m.M.Text(), u"Xcde");
  EXPECT_EQ(m.M.Caret(), 1);

  // An empty selection frees no room: the character is refused, the notification still comes.
  m.Load(u"abcde", 2);
  m.M.SetSelection(2, 2);
  m.M.InsertChar(u'x');
  EXPECT_EQ(m.M.Text(), u"abcde");
  EXPECT_EQ(m.Changes, 1);
}

TEST(QuickMemoLimit, PasteIntoAFullTextKeepsTheTextAfterTheCaret) {
  Memo m;
  m.M.SetMaxLength(5);
  // Three of five units are used, so two of the three pasted ones fit and "Z" is dropped. The
  // limit cuts the pasted text, not the "bc" behind the caret. The next insertion finds no room
  // and leaves the caret at 3.
  m.Load(u"abc", 1);
  m.M.InsertText(u"XYZ");
  EXPECT_EQ(m.M.Text(), u"aXYbc");
  EXPECT_EQ(m.M.Caret(), 3);
  m.M.InsertText(u"Q");
  EXPECT_EQ(m.M.Text(), u"aXYbc");
  EXPECT_EQ(m.M.Caret(), 3);
}

// --- clipboard

// A clipboard that cannot be opened or holds no text used to delete the selection; now it
// changes nothing at all.
TEST(QuickMemoClipboard, PasteWithoutClipboardTextChangesNothing) {
  // Has is what the clipboard reports and Clip what it delivers, so the second and third rows
  // offer text but yield none. The third needs an explicit length, as a string built from the bare
  // literal would stop at the leading zero and repeat the row before it.
  struct Case { const char* Name; bool Has; std::u16string Clip; } cases[] = {
      {"no text", false, u"xyz"},
      {"empty text", true, u""},
      {"text ending at once", true, std::u16string(u"\0ab", 3)},
  };
  for (const auto& c : cases) {
    Memo m;
    m.Load(u"abcdef", 4);
    // A backward selection, so the checks show that both ends keep their values and their
    // direction and were not just put in order.
    m.M.SetSelection(4, 1);
    m.View.ClipboardHasText = c.Has;
    m.View.Clipboard = c.Clip;
    // Runs the command directly, past the menu state that would disable it, so the paste itself
    // has to notice that there is nothing to insert before it deletes the selection or saves an
    // undo state.
    m.M.RunCommand(mcPaste);
    EXPECT_EQ(m.M.Text(), u"abcdef") << c.Name;
    EXPECT_EQ(m.M.SelStart(), 4) << c.Name;
    EXPECT_EQ(m.M.SelEnd(), 1) << c.Name;
    EXPECT_FALSE(m.M.CanUndo()) << c.Name;
    EXPECT_EQ(m.Changes, 0) << c.Name;
    // The shortcut is not even matched while the clipboard offers no text.
    RunKeys(m.M, m.View, u"C-V");
    EXPECT_EQ(m.M.Text(), u"abcdef") << c.Name;
  }
}

TEST(QuickMemoClipboard, ClipboardBlocksAreBoundedAndCutAtTheirFirstZero) {
  // The block's size is in bytes: eight bytes are four units, and five bytes give two whole units
  // with the odd byte ignored. With no zero in the block, the size is the only thing that ends the
  // read.
  const char16_t full[] = {u'a', u'b', u'c', u'd'};  // no terminator inside the block
  EXPECT_EQ(TQuickMemoModel::FromClipboardBlock(full, sizeof full), u"abcd");
  EXPECT_EQ(TQuickMemoModel::FromClipboardBlock(full, 5), u"ab");  // odd size: whole units only
  const char16_t mid[] = {u'a', 0, u'b', 0};
  EXPECT_EQ(TQuickMemoModel::FromClipboardBlock(mid, sizeof mid), u"a");
  EXPECT_EQ(TQuickMemoModel::FromClipboardBlock(nullptr, 8), u"");
  // The reverse of the normalising on paste: each CR becomes CR LF, two in a row become two pairs,
  // and a lone LF goes out as it is.
  EXPECT_EQ(TQuickMemoModel::ToClipboardText(u"a\r\rb\n"), u"a\r\n\r\nb\n");
}

TEST(QuickMemoClipboard, PastedTextEndsAtAZero) {
  Memo m;
  m.Load(u"ab", 1);
  // The explicit length keeps the zero and the "Y" in the string; the paste must stop at the zero
  // and insert "X" alone.
  m.View.Clipboard = std::u16string(u"X\0Y", 3);
  m.View.ClipboardHasText = true;
  m.M.PasteFromClipboard();
  EXPECT_EQ(m.M.Text(), u"aXb");
}

TEST(QuickMemoClipboard, PasteIntoASingleLineMemoJoinsLines) {
  Memo m({qmSingleLine});
  m.Load(u"ab", 1);
  // The CR LF and the lone CR each become one space, while the lone LF stays as an ordinary
  // character. That makes seven units, "1 2 3", LF, "4", inserted at 1, so the caret ends at 8.
  m.View.Clipboard = u"1\r\n2\r3\n4";
  m.View.ClipboardHasText = true;
  m.M.PasteFromClipboard();
  EXPECT_EQ(Show(m.M.Text()), "a1 2 3<LF>4b");
  EXPECT_EQ(m.M.Caret(), 8);
}

TEST(QuickMemoClipboard, PasswordMemoNeverPlacesText) {
  Memo m({qmWordBreak, qmPassword});
  m.Load(u"secret", 0);
  m.View.Clipboard = u"keep";
  // Cut still removes the three selected characters but must not place them on the clipboard.
  // ClipboardWrites is checked as well, as it would also show a write that left the same contents
  // behind.
  m.M.SetSelection(0, 3);
  m.M.RunCommand(mcCopy);
  EXPECT_EQ(m.View.Clipboard, u"keep");
  m.M.RunCommand(mcCut);  // behaves as Clear
  EXPECT_EQ(m.View.Clipboard, u"keep");
  EXPECT_EQ(m.M.Text(), u"ret");
  EXPECT_EQ(m.View.ClipboardWrites, 0);
}

// --- access modes

TEST(QuickMemoModes, ReadOnlyCopiesButNeverEdits) {
  Memo m;
  m.Load(u"abcdef", 0);
  m.M.SetSelection(1, 3);
  m.M.SetAccessMode(qmReadOnly);
  m.Changes = 0;
  RunKeys(m.M, m.View, u"'x' Bksp Del Enter Space");
  EXPECT_EQ(m.M.Text(), u"abcdef");
  // Set afresh so that Cut has "bc" to copy whatever the keys before it did to the selection.
  m.M.SetSelection(1, 3);
  m.M.RunCommand(mcCut);
  EXPECT_EQ(m.View.Clipboard, u"bc");
  EXPECT_EQ(m.M.Text(), u"abcdef");
  // A cut counts as handled in read-only mode: it copies the selection and leaves the text, and
  // the result is true although nothing was removed.
  EXPECT_TRUE(m.M.AppCommand(appcmd::Cut));
  EXPECT_EQ(m.M.Text(), u"abcdef");
  m.M.RunCommand(mcPaste);
  m.M.RunCommand(mcClear);
  m.M.RunCommand(mcUndo);
  EXPECT_EQ(m.M.Text(), u"abcdef");
  EXPECT_EQ(m.Changes, 0);
  // Selecting is not an edit, so it still works here, unlike in a view-only memo.
  m.M.RunCommand(mcSelectAll);
  EXPECT_EQ(m.M.GetSelText(), u"abcdef");
}

TEST(QuickMemoModes, ViewOnlyNeitherSelectsNorCopies) {
  Memo m;
  m.Load(u"abc", 0);
  m.M.SetAccessMode(qmViewOnly);
  m.View.Clipboard = u"keep";
  m.M.RunCommand(mcSelectAll);
  EXPECT_FALSE(m.M.HasSelection());
  // Select All has just been refused; this sets a selection from the program instead. Whether it
  // takes effect is left open, as Copy and Cut must leave both the clipboard and the text alone in
  // either case.
  m.M.SetSelection(0, 2);
  m.M.RunCommand(mcCopy);
  m.M.RunCommand(mcCut);
  EXPECT_EQ(m.View.Clipboard, u"keep");
  EXPECT_EQ(m.M.Text(), u"abc");
}

TEST(QuickMemoModes, AModeChangeTakesTheFocusAndTheCaret) {
  Memo m;
  m.Load(u"abc", 2);
  // Makes sure that a caret has been placed, since otherwise its absence after the mode change
  // would prove nothing.
  ASSERT_NE(m.M.CaretX(), TQuickMemoModel::kNoCaret);
  m.M.SetAccessMode(qmReadOnly);
  EXPECT_FALSE(m.View.IsFocused);
  EXPECT_EQ(m.M.CaretX(), TQuickMemoModel::kNoCaret);
  EXPECT_EQ(m.View.ModeChanges, 1);
  // Focus is given back by hand so that the next call, with the value already in force, would show
  // if it took the focus away again.
  m.View.IsFocused = true;
  m.M.SetAccessMode(qmReadOnly);  // same value: nothing
  EXPECT_TRUE(m.View.IsFocused);
  m.M.SetAccessMode(qmFull);
  EXPECT_FALSE(m.View.IsFocused);
  EXPECT_NE(m.M.CaretX(), TQuickMemoModel::kNoCaret);  // placed again by the new layout
}

TEST(QuickMemoModes, EditToggle) {
  Memo m;
  // The toggle changes EditMode, the mode in force, and leaves AccessMode, the one set by the
  // program. Switching to read-only drops the focus, and switching back sets it, so FocusSet is 1
  // after the pair.
  m.M.ToggleEdit();
  EXPECT_EQ(m.M.EditMode(), qmReadOnly);
  EXPECT_EQ(m.M.AccessMode(), qmFull);
  EXPECT_FALSE(m.View.IsFocused);
  m.M.SetAccessMode(qmFull);  // unchanged value: the toggle stays in force
  EXPECT_EQ(m.M.EditMode(), qmReadOnly);
  RunKeys(m.M, m.View, u"C-E");
  EXPECT_EQ(m.M.EditMode(), qmFull);
  EXPECT_TRUE(m.View.IsFocused);
  EXPECT_EQ(m.View.FocusSet, 1);

  // Where the program itself restricts access, the toggle must not lift the restriction, so
  // EditMode stays equal to the access mode.
  for (auto mode : {qmReadOnly, qmViewOnly}) {
    Memo r;
    r.M.SetAccessMode(mode);
    r.M.ToggleEdit();
    EXPECT_EQ(r.M.EditMode(), mode);
  }
}

// --- dialog keys

TEST(QuickMemoKeys, DialogKeys) {
  // Handled is DialogKey's result; false leaves the key to its normal handling. Tabs counts the
  // Tab notifications sent to move the focus on, and Exits the exit notifications sent when an
  // entry is accepted while the focus stays. An accepted entry gives one or the other: 1 and 0 by
  // default, 0 and 1 with qmNoUnfocusOnAccept.
  struct Case {
    const char* Name;
    TQuickMemoOptions Options;
    bool Focused;
    uint16_t Key;
    bool Handled, FocusAfter;
    int Tabs, Exits;
  } cases[] = {
      {"escape unfocuses", {qmWordBreak}, true, vk::Escape, true, false, 0, 0},
      {"escape with qmNoUnfocus", {qmWordBreak, qmNoUnfocus}, true, vk::Escape, false, true, 0, 0},
      {"escape while unfocused", {qmWordBreak}, false, vk::Escape, false, false, 0, 0},
      {"enter in a multi-line memo", {qmWordBreak}, true, vk::Return, false, true, 0, 0},
      {"enter accepts a single-line entry", {qmSingleLine}, true, vk::Return, true, false, 1, 0},
      {"enter with qmNoUnfocusOnAccept", {qmSingleLine, qmNoUnfocusOnAccept}, true, vk::Return, true, true, 0, 1},
      {"enter with qmNoUnfocus", {qmSingleLine, qmNoUnfocus}, true, vk::Return, false, true, 0, 0},
      {"other keys", {qmSingleLine}, true, vk::Left, false, true, 0, 0},
  };
  for (const auto& c : cases) {
    Memo m(c.Options);
    m.View.IsFocused = c.Focused;
    EXPECT_EQ(m.M.DialogKey(c.Key, 0), c.Handled) << c.Name;
    EXPECT_EQ(m.View.IsFocused, c.FocusAfter) << c.Name;
    EXPECT_EQ(m.View.TabsSent, c.Tabs) << c.Name;
    EXPECT_EQ(m.View.Exits, c.Exits) << c.Name;
  }
  // When the memo keeps Tab for itself the notification moves nothing, so Enter unfocuses.
  Memo m({qmSingleLine, qmUseTab});
  // The view sends the Tab but keeps the focus, so the model has to check the outcome and drop the
  // focus itself; Unfocused counts that second step.
  m.View.TabMovesFocus = false;
  EXPECT_TRUE(m.M.DialogKey(vk::Return, 0));
  EXPECT_EQ(m.View.Unfocused, 1);
}

// --- commands

TEST(QuickMemoCommands, MenuStates) {
  // Selection and Clip are conditions that vary while the memo is used; Options, Access and
  // Toggled decide what it allows at all. A password memo disables Cut, Copy and Clear even with a
  // selection but keeps Paste. Read-only by toggle leaves the Edit item visible and unchecked, so
  // editing can be turned on again, while read-only access hides it.
  struct Case {
    const char* Name;
    TQuickMemoOptions Options;
    TQuickMemoAccessMode Access;
    bool Toggled;  // read-only by the Edit item
    bool Selection, Clip;
    // Undo Cut Copy Paste Clear enabled; CharMap Edit Zoom visible; Edit checked
    const char* Expect;
  } cases[] = {
      {"editable with selection", {qmWordBreak}, qmFull, false, true, true, "11111 111 1"},
      {"editable without selection", {qmWordBreak}, qmFull, false, false, false, "10000 111 1"},
      {"read-only by toggle", {qmWordBreak}, qmFull, true, true, true, "00100 011 0"},
      {"read-only access", {qmWordBreak}, qmReadOnly, false, true, true, "00100 001 0"},
      {"password", {qmWordBreak, qmPassword}, qmFull, false, true, true, "10010 111 1"},
      {"single line", {qmSingleLine}, qmFull, false, false, true, "10010 100 1"},
      {"no zoom", {qmWordBreak, qmNoZoom}, qmFull, false, false, false, "10000 110 1"},
  };
  // Has to keep the order of the first five digits in Expect, since the result is compared as one
  // string.
  const TQuickMemoCommand order[] = {mcUndo, mcCut, mcCopy, mcPaste, mcClear};
  for (const auto& c : cases) {
    Memo m(c.Options);
    m.Load(u"abc", 0);
    // Gives Undo something to restore, and has to come before the mode is set because a read-only
    // memo refuses typing. The zeros for Undo in the read-only rows therefore come from the mode
    // and not from an empty history.
    RunKeys(m.M, m.View, u"'x'");
    m.M.SetAccessMode(c.Access);
    if (c.Toggled) m.M.ToggleEdit();
    if (c.Selection) m.M.SetSelection(0, 2);
    std::string got;
    for (auto cmd : order) got += m.M.CommandState(cmd, c.Clip).Enabled ? '1' : '0';
    got += ' ';
    got += m.M.CommandState(mcCharMap, c.Clip).Visible ? '1' : '0';
    got += m.M.CommandState(mcToggleEdit, c.Clip).Visible ? '1' : '0';
    got += m.M.CommandState(mcZoomIn, c.Clip).Visible ? '1' : '0';
    got += ' ';
    got += m.M.CommandState(mcToggleEdit, c.Clip).Checked ? '1' : '0';
    EXPECT_EQ(got, c.Expect) << c.Name;
  }
}

TEST(QuickMemoCommands, MessagesAndApplicationCommands) {
  Memo m;
  m.Load(u"abcd", 0);
  m.M.SetSelection(0, 2);
  EXPECT_TRUE(m.M.EditMessage(wm::Copy));
  EXPECT_EQ(m.View.Clipboard, u"ab");
  EXPECT_TRUE(m.M.EditMessage(wm::Cut));
  EXPECT_EQ(m.M.Text(), u"cd");
  // Cut left "cd" with the caret at 0, so two pastes of "ab" give "ababcd". Undo takes back just
  // the second, and Redo runs the same exchange again and restores it.
  EXPECT_TRUE(m.M.EditMessage(wm::Paste));
  EXPECT_TRUE(m.M.EditMessage(wm::Paste));
  EXPECT_EQ(m.M.Text(), u"ababcd");
  EXPECT_TRUE(m.M.EditMessage(wm::Undo));
  EXPECT_EQ(m.M.Text(), u"abcd");
  EXPECT_TRUE(m.M.AppCommand(appcmd::Redo));  // undo again: redo
  EXPECT_EQ(m.M.Text(), u"ababcd");
  // Clear empties the text without touching the clipboard, so the paste that follows still has
  // "ab" from the earlier cut.
  m.M.SetSelection(0, 6);
  EXPECT_TRUE(m.M.EditMessage(wm::Clear));
  EXPECT_EQ(m.M.Text(), u"");
  EXPECT_TRUE(m.M.AppCommand(appcmd::Paste));
  EXPECT_EQ(m.M.Text(), u"ab");
  // False tells the caller that the message or command is not the model's, so it can be passed on.
  // Zoom commands belong here too: the model reports their state but leaves running them to
  // others.
  EXPECT_FALSE(m.M.EditMessage(wm::KeyDown));
  EXPECT_FALSE(m.M.AppCommand(1));  // browser back
  EXPECT_FALSE(m.M.RunCommand(mcZoomIn));
  // The command sits in the high word below the device bits.
  EXPECT_EQ(appcmd::FromLParam(int64_t{0x8000 | appcmd::Cut} << 16 | 0x1234), appcmd::Cut);
}

// One backslash joins folder and program, whether or not the folder already ends in one. An empty
// folder gives an empty path, because a bare program name would leave it to the system's search
// order which file is started.
TEST(QuickMemoCommands, TheCharacterMapIsStartedByItsFullPath) {
  EXPECT_EQ(QuickMemoCharMapPath(u"C:\\Windows\\system32"), u"C:\\Windows\\system32\\charmap.exe");
  EXPECT_EQ(QuickMemoCharMapPath(u"C:\\Windows\\system32\\"), u"C:\\Windows\\system32\\charmap.exe");
  EXPECT_EQ(QuickMemoCharMapPath(u""), u"");  // no folder, no program
}

TEST(QuickMemoCommands, ShortcutStatesInViewOnlyAndReadOnly) {
  Memo m;
  m.Load(u"abc", 0);
  m.M.SetSelection(0, 2);
  m.M.SetAccessMode(qmReadOnly);
  // MatchShortcut looks the key up and then checks the command's state; the last argument says
  // whether the clipboard offers text. A disabled or hidden command gives mcNone, which leaves the
  // key free for the memo's own handling.
  EXPECT_EQ(m.M.MatchShortcut(vk::Letter('C'), kCtrlKey, true), mcCopy);
  EXPECT_EQ(m.M.MatchShortcut(vk::Letter('X'), kCtrlKey, true), mcNone);  // Cut disabled
  EXPECT_EQ(m.M.MatchShortcut(vk::Letter('M'), kCtrlKey, true), mcNone);  // Character map hidden
  EXPECT_EQ(m.M.MatchShortcut(vk::Up, kCtrlKey, true), mcZoomIn);
  m.M.SetAccessMode(qmViewOnly);
  EXPECT_EQ(m.M.MatchShortcut(vk::Letter('C'), kCtrlKey, true), mcNone);  // no menu at all
  Memo s({qmSingleLine});
  EXPECT_EQ(s.M.MatchShortcut(vk::Up, kCtrlKey, true), mcNone);  // no zoom: Ctrl+Up moves
  EXPECT_EQ(s.M.MatchShortcut(vk::Letter('E'), kCtrlKey, true), mcNone);
}

// The bare table lookup, without any memo state. The modifiers have to match exactly: Ctrl+Shift+Z
// and a plain Z both find nothing, although Ctrl+Z is Undo.
TEST(QuickMemoCommands, ShortcutTableMatchesTheMenu) {
  EXPECT_EQ(FindMemoShortcut(vk::Letter('Z'), kCtrlKey), mcUndo);
  EXPECT_EQ(FindMemoShortcut(vk::Delete, kCtrlKey), mcClear);
  EXPECT_EQ(FindMemoShortcut(vk::Up, kCtrlKey), mcZoomIn);
  EXPECT_EQ(FindMemoShortcut(vk::Letter('Z'), kCtrlKey | kShiftKey), mcNone);
  EXPECT_EQ(FindMemoShortcut(vk::Letter('Z'), 0), mcNone);
}

// --- caret placement through the layout

TEST(QuickMemoCaret, CaretFollowsTheLayoutAndScrolls) {
  Memo m;  // ten columns, three visible lines
  m.Load(u"", 0);
  EXPECT_EQ(m.M.CaretX(), 4.0f);  // the margin
  EXPECT_EQ(m.M.CaretY(), 1.0f);
  m.Load(u"abcdefghijklmnopqrstuvwxyz0123456789", 0);
  // The 36 characters fill three rows of ten and six columns of the fourth. With cells 10 wide and
  // 20 high, and margins of 4 and 1, the caret is at x = 4 + 60 and y = 1 + 60. Its row ends at
  // 81, plus the margin 82; the view shows 60, so V becomes 22.
  m.M.SetCaret(-2);
  EXPECT_EQ(m.M.Caret(), 36);
  EXPECT_EQ(m.M.CaretX(), 4.0f + 6 * 10);
  EXPECT_EQ(m.M.CaretY(), 1.0f + 3 * 20);
  EXPECT_EQ(m.View.V, 61 + 20 + 1 - 60);  // the caret's line and the margin are in view
  m.M.SetCaret(0);
  EXPECT_EQ(m.View.V, 0);
}

TEST(QuickMemoCaret, ReadOnlyScrollsWithoutPlacingACaret) {
  Memo m;
  m.Load(u"abcdefghijklmnopqrstuvwxyz0123456789", 0);
  // Without an editable mode there is no caret to draw, but the index still moves to the end.
  // Scrolling therefore has to work from the layout's position for that index and not from CaretX,
  // which stays at kNoCaret.
  m.M.SetAccessMode(qmReadOnly);
  m.M.SetCaret(-2);
  EXPECT_EQ(m.M.CaretX(), TQuickMemoModel::kNoCaret);
  EXPECT_GT(m.View.V, 0);
}

}  // namespace
}  // namespace rz
