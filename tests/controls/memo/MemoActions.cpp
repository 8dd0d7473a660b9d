/*
 * Decodes a byte string into actions on a memo model, applies them one at a time and stops at the
 * first broken rule. Reader supplies the bytes; Char and Str turn them into text, and Harness
 * holds the model, its fixed-pitch view and the OnChange checks. Each round copies the state, runs
 * one action, compares the notification count with what that action should give, then tests rules
 * that hold after any action. The same bytes replay the same run, because nothing else feeds it.
 */
#include "MemoActions.h"

#include <algorithm>
#include <string>

#include "FixedPitchView.h"
#include "controls/memo/QuickMemoModel.h"

namespace rz::test {
namespace {

// Borrows the buffer, which must outlive it. Past the end, reads give zero, so an action cut short
// by the end of the data still decodes with zero operands.
class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : D(d), N(n) {}
  bool More() const { return P < N; }
  uint8_t Byte() { return P < N ? D[P++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  int32_t Int() { return static_cast<int32_t>(static_cast<uint32_t>(Word()) | (static_cast<uint32_t>(Word()) << 16)); }

 private:
  const uint8_t* D;
  size_t N, P = 0;
};

// Characters that matter to the model: word and non-word letters, line breaks, controls,
// surrogate halves, formatting codes, zero.
constexpr char16_t kAlphabet[] = {u'a', u'Z', u'0', u' ', u'\r', u'\n', u'\t', u'_', u',', u'.', u'-',
                                  u'\u00e9', u'\u00c6', u'\u0178', u'\xd83d', u'\xde00', u'\xe400',
                                  u'\0', u'\x7f', u'\u2006', u'\r', u'\r'};

// Bytes below 200 pick from the alphabet, so the interesting characters dominate: 26 gives 26 % 22
// = 4, a CR. The other 56 values take any code unit from the next two bytes.
char16_t Char(Reader& r) {
  uint8_t b = r.Byte();
  if (b < 200) return kAlphabet[b % std::size(kAlphabet)];
  return static_cast<char16_t>(r.Word());
}

// One byte sets the length, 0 to MaxLen: with MaxLen 24, byte 60 asks for 60 % 25 = 10 characters.
// The More() test ends the string with the data, which would otherwise be padded with 'a' from
// zero bytes.
std::u16string Str(Reader& r, size_t MaxLen) {
  size_t n = r.Byte() % (MaxLen + 1);
  std::u16string s;
  for (size_t i = 0; i < n && r.More(); ++i) s += Char(r);
  return s;
}

constexpr uint16_t kKeys[] = {vk::Left, vk::Right, vk::Up,     vk::Down,  vk::Prior,  vk::Next,
                              vk::Home, vk::End,   vk::Back,   vk::Delete, vk::Tab,   vk::Return,
                              vk::Space, vk::Escape, vk::Letter('Z'), vk::Letter('X'), vk::Letter('C'),
                              vk::Letter('V'), vk::Letter('A'), vk::Letter('E'), vk::Letter('Q')};

// View must stay declared before M, whose constructor takes it. Until Attach sets the view's
// Model, its option callback returns early, so Attach makes the first layout.
struct Harness {
  FixedPitchView View;
  TQuickMemoModel M{View};
  int Changes = 0;
  // Keeps the first failure seen inside OnChange, which cannot end the run itself; the runner
  // reads it after the action.
  std::string Fault;

  Harness() {
    M.SetOptions({qmWordBreak});
    View.Attach(M);
    M.OnChange = TQuickMemoEvent::Bind<&Harness::Changed>(this);
  }
  void Changed(TQuickMemoModel&) {
    ++Changes;
    // The notification comes after the new text is laid out.
    if (View.Pos.size() != M.Text().size() + 2 && Fault.empty()) Fault = "OnChange before the layout";
    if (M.ChangeLock() != 0 && Fault.empty()) Fault = "OnChange inside a change";
  }
};

}  // namespace

std::string RunMemoActions(const uint8_t* Data, size_t Size) {
  Reader r(Data, Size);
  Harness h;
  TQuickMemoModel& m = h.M;
  FixedPitchView& v = h.View;
  int step = 0;
  int op = 0;
  // Captures step and op by reference, so the message names the action running when it is called.
  auto fail = [&](const std::string& what) {
    return "action " + std::to_string(step) + " (kind " + std::to_string(op) + "): " + what;
  };

  while (r.More() && step < 4000) {
    ++step;
    const TQuickMemoStrings before = m.Strings();
    // Taken before the action, since the action itself may change the mode or use up the undo
    // state that the expectations depend on.
    const bool editable = m.Editable();
    const bool canUndo = m.CanUndo();
    const int32_t undoLength = m.UndoStrings().Length();
    h.Changes = 0;
    // Whether this action must notify exactly once (-1: at most once, text changes notify).
    int expect = -1;
    op = r.Byte() % 24;
    switch (op) {
      case 0:
      case 1:
      case 2: {  // a key with modifiers, through the platform's path
        uint16_t key = kKeys[r.Byte() % std::size(kKeys)];
        TMemoShift shift = r.Byte() & 7;
        // Only Backspace, Tab and Enter bring a character message here; letter keys arrive as
        // key-downs or shortcuts.
        char16_t ch = key == vk::Back ? ((shift & kCtrlKey) ? 127 : 8) : key == vk::Tab ? 9 : key == vk::Return ? 13 : 0;
        PressKey(m, v, key, shift, ch);
        break;
      }
      case 3:
      case 4:  // typed characters
        m.KeyPress(Char(r));
        break;
      case 5: {  // paste
        v.Clipboard = Str(r, 24);
        v.ClipboardHasText = r.Byte() & 1;
        m.RunCommand(mcPaste);
        // No text on the clipboard, or text that ends at once, changes nothing.
        expect = editable && v.ClipboardHasText && !v.Clipboard.empty() && v.Clipboard[0] != 0 ? 1 : 0;
        break;
      }
      case 6:
        m.RunCommand(mcUndo);
        expect = editable && canUndo ? 1 : 0;
        break;
      case 7: {  // undo twice restores the state before the first undo
        if (editable && canUndo) {
          m.Undo();
          m.Undo();
          if (m.Strings() != before) return fail("undo twice did not restore the state");
          if (h.Changes != 2) return fail("undo did not notify once each");
          // These two notifications are already checked; left in place they would break the limit
          // of one per action below.
          h.Changes = 0;
        }
        break;
      }
      case 8: m.SetAccessMode(static_cast<TQuickMemoAccessMode>(r.Byte() % 3)); expect = 0; break;
      case 9: m.ToggleEdit(); expect = 0; break;
      case 10: {
        std::u16string s = Str(r, 40);
        m.SetText(s);
        // Assignment notifies even when the memo is not editable or the text stays the same.
        expect = 1;
        if (m.Options().Contains(qmSingleLine) && m.Text().find(u'\r') != std::u16string::npos)
          return fail("CR in a single-line memo's text");
        if (m.Length() > m.MaxLength()) return fail("assigned text longer than the maximum");
        if (m.CanUndo()) return fail("undo survived a text assignment");
        break;
      }
      case 11: m.SetOptions(TQuickMemoOptions::FromBits(r.Word())); expect = 0; break;
      case 12: {
        int32_t c = r.Int();
        if (r.Byte() & 1) c = static_cast<int8_t>(c);  // small values and -2 come often
        m.SetCaret(c);
        expect = 0;
        break;
      }
      case 13: m.SetSelection(static_cast<int8_t>(r.Byte()), static_cast<int8_t>(r.Byte())); expect = 0; break;
      case 14: {  // a click somewhere
        int32_t x = static_cast<int16_t>(r.Word()), y = static_cast<int16_t>(r.Word());
        m.SetCaret(v.CharAtPoint(x, y));
        expect = 0;
        break;
      }
      case 15: {
        // The modulus covers the values from 0 to mcZoomOut, so a command added after mcZoomOut
        // would not be exercised.
        TQuickMemoCommand c = static_cast<TQuickMemoCommand>(r.Byte() % (mcZoomOut + 1));
        m.RunCommand(c);
        // Cut and Clear notify once even with nothing selected. Other commands keep -1, as their
        // effect depends on the state.
        if ((c == mcCut || c == mcClear) && editable) expect = 1;
        break;
      }
      // Lowering the maximum must leave a longer text as it is: no notification is expected, and a
      // text change without one fails below.
      case 16: m.SetMaxLength(r.Byte() & 1 ? 2147483647 : 1 + r.Byte() % 32); expect = 0; break;
      case 17: {
        bool ctrl = r.Byte() & 1;
        if (r.Byte() & 1) m.Backspace(ctrl); else m.DeleteForward(ctrl);
        // Counts one notification even at an end of the text, where there is nothing to delete.
        expect = editable ? 1 : 0;
        break;
      }
      case 18: {
        int32_t p = r.Int();
        int dir = r.Byte() & 1 ? 1 : -1;
        m.MoveToBoundary(p, dir, r.Byte() & 1);
        if (p < 0 || p > m.Length()) return fail("boundary outside the text");
        expect = 0;
        break;
      }
      case 19: {  // the surroundings change
        uint8_t b = r.Byte();
        if (b & 1) v.IsFocused = !v.IsFocused;
        if (b & 2) v.Columns = 1 + r.Byte() % 16;
        if (b & 4) v.Viewport.Bottom = r.Byte() % 100;
        if (b & 8) v.V = r.Byte();
        // Must precede the scroll: Pos still reflects the old Columns. "abcde" takes one line at
        // 10 columns but three at 2.
        v.Layout();  // as after a resize
        m.ScrollCaretIntoView();
        expect = 0;
        break;
      }
      case 20:
        m.InsertText(Str(r, 8));
        // Unlike a paste, inserting an empty string still notifies.
        expect = editable ? 1 : 0;
        break;
      case 21: m.DialogKey(r.Byte() & 1 ? vk::Return : vk::Escape, 0); expect = 0; break;
      // The command sits in the high word of the message parameter; widening first keeps words
      // from 0x8000 up from overflowing the shift.
      case 22: m.AppCommand(appcmd::FromLParam(int64_t{r.Word()} << 16)); break;
      case 23: {
        // Five consecutive Windows messages: cut, copy, paste, clear and undo.
        m.EditMessage(wm::Cut + r.Byte() % 5);
        break;
      }
    }
    if (!h.Fault.empty()) return fail(h.Fault);

    // --- invariants
    const TQuickMemoStrings& s = m.Strings();
    const int32_t n = m.Length();
    if (s.Caret < 0 || s.Caret > n) return fail("caret outside the text");
    // The raw ends have no upper bound here; the range GetSelRange derives from them must lie
    // within the text.
    if (s.SelStart < -1 || s.SelEnd < -1) return fail("selection end below -1");
    int32_t lo, hi;
    m.GetSelRange(lo, hi);
    if (lo < 0 || hi > n || lo > hi) return fail("selection range outside the text");
    if (m.GetSelText().size() != (m.HasSelection() ? static_cast<size_t>(hi - lo) : 0u))
      return fail("selected text of the wrong length");
    if (m.ChangeLock() != 0) return fail("change lock left set");
    if (h.Changes > 1) return fail("more than one OnChange for one action");
    if (expect >= 0 && h.Changes != expect)
      return fail("expected " + std::to_string(expect) + " OnChange, got " + std::to_string(h.Changes));
    if (op != 10 && s.Text != before.Text && h.Changes != 1) return fail("text changed without OnChange");
    // Assignment (kind 10) is exempt because it works in every mode.
    if (op != 10 && !editable && s.Text != before.Text) return fail("text changed while not editable");
    // Inserts stop at the maximum; only undo may bring back a longer text saved earlier.
    if (n > std::max({before.Length(), m.MaxLength(), undoLength})) return fail("text grew beyond the maximum length");
    // Asks the model again, as the action may have just switched the mode.
    if (!m.Editable() && m.CaretX() != TQuickMemoModel::kNoCaret) return fail("caret placed while not editable");
    if (m.CanUndo()) {
      const TQuickMemoStrings& u = m.UndoStrings();
      if (u.Caret < 0 || u.Caret > u.Length()) return fail("undo state's caret outside its text");
    }
  }
  return {};
}

}  // namespace rz::test
