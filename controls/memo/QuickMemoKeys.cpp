// The memo's key map, character filter and command entry points.
#include "controls/memo/QuickMemoKeys.h"

#include <algorithm>
#include <cmath>

#include "controls/memo/QuickMemoModel.h"

namespace rz {

namespace {

// Turns key presses, typed characters, application commands and edit messages into caret moves and
// edits on the memo model. KeyDown changes the caret and text in FStrings, then brings selection,
// blink and scrolling into line; KeyPress inserts the printable characters. AppCommand and
// EditMessage only translate numbers and end in RunCommand, which checks the edit mode.
// MatchShortcut looks a key up in the menu table and lets CommandState decide whether the command
// is available now.
constexpr char16_t kCR = u'\r';

// NaN gives 0, and the value is clamped before the cast because converting an out-of-range double
// to an integer is undefined. Flooring keeps -0.5 at pixel -1 instead of 0.
int32_t ToPixel(double V) {
  if (!(V == V)) return 0;
  return static_cast<int32_t>(std::clamp(std::floor(V), -2147483648.0, 2147483647.0));
}

}  // namespace

std::u16string QuickMemoCharMapPath(std::u16string SystemFolder) {
  if (SystemFolder.empty()) return {};
  if (SystemFolder.back() != u'\\' && SystemFolder.back() != u'/') SystemFolder += u'\\';
  return SystemFolder + u"charmap.exe";
}

TQuickMemoCommand FindMemoShortcut(uint16_t Key, TMemoShift Shift) {
  if (Key == 0) return mcNone;
  for (const auto& e : kQuickMemoMenu)
    if (e.Command != mcNone && e.Key == Key && e.Shift == Shift) return e.Command;
  return mcNone;
}

// Without WantTab a dialog uses Tab to move the focus, so the key is claimed only under qmUseTab.
int32_t TQuickMemoModel::GetDlgCode() const {
  return dlgc::WantArrows | (FOptions.Contains(qmUseTab) ? dlgc::WantTab : 0);
}

// True means the key is consumed. In a multi-line memo Return is not taken here, so that KeyDown
// can insert a line break.
bool TQuickMemoModel::DialogKey(uint16_t Key, TMemoShift /*Shift*/) {
  if (!FView.Focused()) return false;
  if (Key == vk::Escape) {
    if (FOptions.Contains(qmNoUnfocus)) return false;
    FView.Unfocus();
    return true;
  }
  if (Key == vk::Return && FOptions.Contains(qmSingleLine) && !FOptions.Contains(qmNoUnfocus)) {
    if (FOptions.Contains(qmNoUnfocusOnAccept)) {
      FView.DoExit();
    } else {
      FView.SendTabKeyDown();
      // The Tab may leave the focus where it was, so it is then dropped explicitly.
      if (FView.Focused()) FView.Unfocus();
    }
    return true;
  }
  return false;
}

void TQuickMemoModel::VerticalMove(int32_t Lines) {
  const int64_t lh = std::max(1, FView.LineHeight());
  const double x = double{FDesiredX} - FView.HPos();
  // Aims at the middle of the target line, in view coordinates. With FCaretY 32, line height 16,
  // one line down and VPos 10, y is 32 + 8 + 16 - 10 = 46.
  const double y = double{FCaretY} + static_cast<double>(lh / 2) + static_cast<double>(Lines) * lh - FView.VPos();
  FStrings.Caret = OffPair(FView.CharAtPoint(ToPixel(x), ToPixel(y)));
}

void TQuickMemoModel::KeyDown(uint16_t& Key, TMemoShift Shift) {
  const bool shift = (Shift & kShiftKey) != 0;
  const bool ctrl = (Shift & kCtrlKey) != 0;
  // Taken before the anchor is set below, so the comparison after the switch also notices a
  // selection that starts with this key.
  const int32_t oldStart = FStrings.SelStart, oldEnd = FStrings.SelEnd;
  ClampCaret();
  if (shift && !HasSelection()) FStrings.SelStart = FStrings.Caret;

  enum { kNone, kMove, kVertical } kind = kNone;
  bool deleting = false;
  const std::u16string& t = FStrings.Text;
  int32_t& caret = FStrings.Caret;
  switch (Key) {
    case vk::Left:
      // The step is unguarded: from index 0 the caret becomes -1, and the range is left to
      // ClampCaret after the switch.
      --caret;
      if (SplitsPair(caret)) --caret;  // a pair is one character
      if (ctrl) MoveToBoundary(caret, -1, false);
      kind = kMove;
      break;
    case vk::Right:
      ++caret;
      if (SplitsPair(caret)) ++caret;
      if (ctrl) MoveToBoundary(caret, +1, false);
      kind = kMove;
      break;
    case vk::Up:
    case vk::Down:
      VerticalMove(Key == vk::Up ? -1 : 1);
      kind = kVertical;
      break;
    case vk::Prior:
    case vk::Next: {
      // Whole lines in view: a height of 100 with lines of 16 moves 6 lines. A view lower than one
      // line gives 0.
      int32_t n = std::max(0, FView.GetViewportRect().Height()) / std::max(1, FView.LineHeight());
      VerticalMove(Key == vk::Prior ? -n : n);
      kind = kVertical;
      break;
    }
    // Home and End search for the CR in the text, so they go to the ends of the paragraph, not of
    // a wrapped line.
    case vk::Home:
      while (caret > 0 && t[static_cast<size_t>(caret - 1)] != kCR) --caret;
      kind = kMove;
      break;
    case vk::End:
      while (caret < Length() && t[static_cast<size_t>(caret)] != kCR) ++caret;
      kind = kMove;
      break;
    case vk::Back:
    case vk::Delete:
      if (Key == vk::Back)
        Backspace(ctrl);
      else
        DeleteForward(ctrl);
      // Makes the selection collapse below even when Shift is held, since the text it spanned has
      // changed.
      deleting = true;
      kind = kMove;
      break;
    case vk::Tab:
      // Only plain Tab and Ctrl+Tab type a tab; other combinations keep Key, so the caller can
      // still act on them.
      if ((Shift & (kShiftKey | kAltKey | kCtrlKey)) == 0 || Shift == kCtrlKey) {
        InsertChar(u'\t');
        Key = 0;
      }
      break;
    case vk::Return:
      if (!FOptions.Contains(qmSingleLine)) InsertChar(kCR);
      // Cleared in single-line mode too, where nothing is inserted.
      Key = 0;
      break;
    case vk::Space:
      // Ctrl wins when Shift is held as well.
      InsertChar(ctrl ? u'\u2000' : shift ? u'\u2006' : u' ');
      Key = 0;
      break;
    default:
      break;
  }
  // Typing keys and unknown keys stop here; the selection and scroll work below is for caret moves
  // and deletions.
  if (kind == kNone) return;

  ClampCaret();
  if (shift && !deleting) {
    FStrings.SelEnd = FStrings.Caret;
  } else {
    FStrings.SelStart = FStrings.SelEnd = -1;
  }
  if (FStrings.SelStart != oldStart || FStrings.SelEnd != oldEnd) FView.InvalidateViewport();
  Key = 0;
  ResetBlink();
  // Saved because scrolling can replace FDesiredX. Moving down from x 200 through a line ending at
  // 50 then returns to 200 on the next long line.
  const float desired = FDesiredX;
  ScrollCaretIntoView();
  // A run of Up or Down keeps the column where it began.
  if (kind == kVertical) FDesiredX = desired;
}

void TQuickMemoModel::KeyPress(char16_t C) {
  // Control characters, space (typed by the key-down handler) and the DEL of Ctrl+Backspace.
  if (C <= 32 || C == 127) return;
  // Tests single characters only, not whether the text forms a number.
  if (FOptions.Contains(qmNumerical)) {
    bool ok = (C >= u'0' && C <= u'9') || C == u'+' || C == u',' || C == u'-' || C == u'.';
    if (!ok) return;
  }
  InsertChar(C);
}

// True means the command belongs to the model, even if the edit mode kept it from running. The
// character map and zoom return false and are left to the caller.
bool TQuickMemoModel::RunCommand(TQuickMemoCommand Command) {
  const bool full = FEditMode == qmFull;
  const bool readable = full || FEditMode == qmReadOnly;
  switch (Command) {
    case mcUndo:
      if (full) Undo();
      return true;
    case mcCut:
      if (readable) CutToClipboard();
      return true;
    case mcCopy:
      if (readable) CopyToClipboard();
      return true;
    case mcPaste:
      if (full) PasteFromClipboard();
      return true;
    case mcClear:
      if (full) ClearSelection();
      return true;
    case mcSelectAll:
      if (readable) SelectAll();
      return true;
    case mcToggleEdit:
      ToggleEdit();
      return true;
    default:
      return false;
  }
}

bool TQuickMemoModel::AppCommand(int32_t Command) {
  switch (Command) {
    case appcmd::Undo:
    // There is no redo command, so Redo runs the same one as Undo.
    case appcmd::Redo: return RunCommand(mcUndo);
    case appcmd::Copy: return RunCommand(mcCopy);
    case appcmd::Cut: return RunCommand(mcCut);
    case appcmd::Paste: return RunCommand(mcPaste);
    default: return false;
  }
}

bool TQuickMemoModel::EditMessage(uint32_t Msg) {
  switch (Msg) {
    case wm::Undo:
    case wm::EmUndo: return RunCommand(mcUndo);
    case wm::Cut: return RunCommand(mcCut);
    case wm::Copy: return RunCommand(mcCopy);
    case wm::Paste: return RunCommand(mcPaste);
    case wm::Clear: return RunCommand(mcClear);
    default: return false;
  }
}

TQuickMemoCommand TQuickMemoModel::MatchShortcut(uint16_t Key, TMemoShift Shift, bool ClipboardHasText) const {
  if (FEditMode == qmViewOnly) return mcNone;
  const TQuickMemoCommand c = FindMemoShortcut(Key, Shift);
  if (c == mcNone) return mcNone;
  const TCommandState s = CommandState(c, ClipboardHasText);
  // An unavailable command counts as no match: Ctrl+Up in a single-line memo, where zoom is
  // hidden, is not taken as a shortcut.
  return s.Enabled && s.Visible ? c : mcNone;
}

TQuickMemoModel::TCommandState TQuickMemoModel::CommandState(TQuickMemoCommand Command,
                                                            bool ClipboardHasText) const {
  const bool full = FEditMode == qmFull;
  const bool password = FOptions.Contains(qmPassword);
  const bool single = FOptions.Contains(qmSingleLine);
  TCommandState s;
  switch (Command) {
    case mcUndo: s.Enabled = CanUndo() && full; break;
    case mcCut:
    // A password memo offers none of cut, clear and copy, whatever is selected.
    case mcClear: s.Enabled = HasSelection() && full && !password; break;
    case mcCopy: s.Enabled = HasSelection() && !password; break;
    case mcPaste: s.Enabled = ClipboardHasText && full; break;
    case mcCharMap: s.Visible = full; break;
    case mcToggleEdit:
      // Depends on the access mode, not the current edit mode, so the item stays visible after
      // editing is switched off and can switch it on again.
      s.Visible = FAccessMode == qmFull && !single;
      s.Checked = full;
      break;
    case mcZoomIn:
    case mcZoomOut: s.Visible = !single && !FOptions.Contains(qmNoZoom); break;
    default: break;
  }
  return s;
}

}  // namespace rz
