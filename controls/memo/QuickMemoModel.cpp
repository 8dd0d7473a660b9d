/*
 * Holds a memo's text, caret and selection and carries out edits, clipboard commands and mode
 * changes, leaving layout, focus and scrolling to the view. An edit takes an undo copy, opens a
 * change, alters the text through Insert and Erase and closes the change; the outermost EndChange
 * then has the view lay out and fires OnChange. Insert and Erase also merge what they did into one
 * pending range, which TakeEdit hands out and clears. Scrolling to the caret follows EndChange
 * because it asks for positions in the new layout.
 */
#include "controls/memo/QuickMemoModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace rz {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

// The value comes in as 64 bits so that callers can add before clamping without overflow. Lo is
// applied last and wins if the bounds cross.
int32_t ClampI(int64_t V, int64_t Lo, int64_t Hi) {
  if (V > Hi) V = Hi;
  if (V < Lo) V = Lo;
  return static_cast<int32_t>(V);
}

// Layout coordinates are floats from outside; keep the conversion defined for any value.
int32_t RoundToInt(double V) {
  // Only a NaN differs from itself; it becomes 0 because converting it to an integer is undefined.
  if (!(V == V)) return 0;
  if (V >= 2147483647.0) return 2147483647;
  if (V <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(std::nearbyint(V));
}

// Expects a character already passed through FoldLetter; a lower-case letter is not recognised
// here.
bool IsWordFold(char16_t f) { return (f >= u'0' && f <= u'9') || (f >= u'A' && f <= u'Z'); }
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }
// A cut of S to Count code units that would keep half a pair keeps one unit less.
size_t PairSafeCut(const std::u16string& S, size_t Count) {
  // With a pair at units 3 and 4, a cut to 4 would keep just its first half, so 3 is returned.
  if (Count > 0 && Count < S.size() && IsHigh(S[Count - 1]) && IsLow(S[Count])) return Count - 1;
  return Count;
}

}  // namespace

// --- TQuickMemoEditRange

void TQuickMemoEditRange::Add(size_t EditAt, size_t EditRemoved, size_t EditInserted) {
  // Once the whole text counts as changed, a smaller range can add nothing.
  if (Whole) return;
  if (!Any()) {
    At = EditAt;
    Removed = EditRemoved;
    Inserted = EditInserted;
    return;
  }
  // Recorded: old [At, At + Removed) is now [At, At + Inserted). The union with the new edit
  // in today's text, then its end mapped back to the old text.
  const size_t lo = std::min(At, EditAt);
  // Example: At 5, Removed 2, Inserted 3, then an edit at 7 that removes 4 and inserts 1. lo is 5,
  // hi is max(8, 11) = 11 and oldHi is 11 - 3 + 2 = 10, so the result is At 5, Removed 5, Inserted
  // 3.
  const size_t hi = std::max(At + Inserted, EditAt + EditRemoved);
  const size_t oldHi = hi - Inserted + Removed;
  Removed = oldHi - lo;
  Inserted = hi + EditInserted - EditRemoved - lo;
  At = lo;
}

// --- TQuickMemoStrings

void TQuickMemoStrings::Reset() {
  Text.clear();
  Caret = 0;
  SelStart = -1;
  SelEnd = -1;
}

// The ends may be stored in either order and may be -1 or past a shortened text; Lo and Hi come
// out ordered and within the text.
void TQuickMemoStrings::GetSelRange(int32_t& Lo, int32_t& Hi) const {
  int32_t n = Length();
  Lo = ClampI(std::min(SelStart, SelEnd), 0, n);
  Hi = ClampI(std::max(SelStart, SelEnd), 0, n);
}

// --- construction and properties

TQuickMemoModel::TQuickMemoModel(IQuickMemoView& View) : FView(View) {
  FStrings.Reset();
  FUndoStrings.Reset();
  FUndoStrings.Caret = kNothingToUndo;
}

void TQuickMemoModel::SetText(const std::u16string& Value) {
  BeginChange();
  // Set before TruncateText, whose Erase would otherwise record a range that describes just the
  // cut and not the replaced text.
  FEdit.Whole = true;
  FStrings.Text = Value;
  NormalizeText(FStrings.Text);
  TruncateText();
  FStrings.SelStart = FStrings.SelEnd = -1;
  if (FOptions.Contains(qmSingleLine))
    FStrings.Caret = Length();
  else
    ClampCaret();  // the index stays unless the new text is shorter
  EndChange();
  ClearUndo();
}

void TQuickMemoModel::SetAccessMode(TQuickMemoAccessMode Value) {
  if (Value == FAccessMode) return;
  // The access mode is the upper limit that ToggleEdit consults; the edit mode is what it
  // switches, and setting the access mode resets both to the same value.
  FAccessMode = Value;
  SetEditMode(Value);
}

void TQuickMemoModel::SetOptions(TQuickMemoOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  FView.OptionsChanged();
}

void TQuickMemoModel::SetMaxLength(int32_t Value) { FMaxLength = std::max(Value, 1); }

// --- normalisation

void TQuickMemoModel::NormalizeText(std::u16string& S) const {
  const bool single = FOptions.Contains(qmSingleLine);
  // One pass in place: CR LF becomes CR, and a single-line memo turns every CR into a space.
  size_t w = 0;
  for (size_t r = 0; r < S.size(); ++r) {
    char16_t c = S[r];
    // "a", CR, LF, "b" becomes "a", CR, "b", while an LF without a CR before it stays. The write
    // index never passes the read index, so no unread character is overwritten.
    if (c == kCR && r + 1 < S.size() && S[r + 1] == kLF) ++r;
    if (c == kCR && single) c = u' ';
    S[w++] = c;
  }
  S.resize(w);
}

void TQuickMemoModel::TruncateText() {
  size_t limit = static_cast<size_t>(std::max(FMaxLength, 1));
  if (FStrings.Text.size() > limit) {
    const size_t keep = std::max<size_t>(1, PairSafeCut(FStrings.Text, limit));
    Erase(keep, FStrings.Text.size() - keep);
    ClampCaret();
  }
}

void TQuickMemoModel::ClampCaret() { FStrings.Caret = ClampI(FStrings.Caret, 0, Length()); }

// True when position P lies between the two halves of a surrogate pair. The start and the end of
// the text never do.
bool TQuickMemoModel::SplitsPair(int64_t P) const {
  const auto& t = FStrings.Text;
  return P > 0 && P < static_cast<int64_t>(t.size()) && IsLow(t[static_cast<size_t>(P)]) &&
         IsHigh(t[static_cast<size_t>(P - 1)]);
}

// Text and FEdit must change together here and in Insert, or the range from TakeEdit no longer
// matches the text and a layout that trusts it keeps stale positions.
void TQuickMemoModel::Erase(size_t At, size_t Count) {
  if (Count == 0) return;
  FStrings.Text.erase(At, Count);
  FEdit.Add(At, Count, 0);
}

void TQuickMemoModel::Insert(size_t At, const char16_t* S, size_t Count) {
  if (Count == 0) return;
  FStrings.Text.insert(At, S, Count);
  FEdit.Add(At, 0, Count);
}

TQuickMemoEditRange TQuickMemoModel::TakeEdit() {
  TQuickMemoEditRange r = FEdit;
  FEdit = {};
  return r;
}

// --- selection and caret

std::u16string TQuickMemoModel::GetSelText() const {
  if (!HasSelection()) return {};
  int32_t lo, hi;
  GetSelRange(lo, hi);
  return FStrings.Text.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
}

void TQuickMemoModel::SetCaret(int32_t Index) {
  // -2 stands for the end of the text; the clamp below brings the large value down to Length.
  if (Index == -2) Index = 2147483647;
  FStrings.Caret = OffPair(ClampI(Index, 0, Length()));
  ScrollCaretIntoView();
}

void TQuickMemoModel::SetSelection(int32_t SelStart, int32_t SelEnd) {
  // -1 is let through as the mark of no selection, so the lower bound differs from that of the
  // caret.
  FStrings.SelStart = OffPair(ClampI(SelStart, -1, Length()));
  FStrings.SelEnd = OffPair(ClampI(SelEnd, -1, Length()));
}

void TQuickMemoModel::SelectAll() {
  FStrings.Caret = Length();
  FStrings.SelStart = 0;
  FStrings.SelEnd = Length();
  FView.InvalidateViewport();
  ScrollCaretIntoView();
}

// --- editing

void TQuickMemoModel::InsertChar(char16_t C) {
  if (!Editable()) return;
  // With a selection the full text is let through, since replacing the selection may make room.
  if (!HasSelection() && Length() >= FMaxLength) return;
  SaveUndo();
  BeginChange();
  DeleteSelection();
  // An empty selection deletes nothing, so a full text may still be full here: refuse rather
  // than grow past the limit.
  if (Length() < FMaxLength) {
    if (C == kCR && FOptions.Contains(qmSingleLine)) C = u' ';
    ClampCaret();
    Insert(static_cast<size_t>(FStrings.Caret), &C, 1);
    ++FStrings.Caret;
  }
  ResetBlink();
  EndChange();
  ScrollCaretIntoView();
}

void TQuickMemoModel::InsertText(std::u16string S) {
  if (!Editable()) return;
  NormalizeText(S);
  // SetMaxLength leaves the present text alone, so a text longer than a lowered limit is cut here,
  // before the undo copy is taken.
  TruncateText();
  SaveUndo();
  BeginChange();
  DeleteSelection();
  ClampCaret();
  // Cut what does not fit from the pasted text, never from the memo's own text after the caret.
  size_t room = static_cast<size_t>(std::max<int64_t>(0, int64_t{FMaxLength} - Length()));
  // With a limit of 10 and 8 characters present, a paste of 5 keeps 2, or 1 if the cut would split
  // a pair.
  if (S.size() > room) S.resize(PairSafeCut(S, room));
  Insert(static_cast<size_t>(FStrings.Caret), S.data(), S.size());
  FStrings.Caret = ClampI(int64_t{FStrings.Caret} + static_cast<int64_t>(S.size()), 0, Length());
  FStrings.SelStart = FStrings.SelEnd = -1;
  EndChange();
  ScrollCaretIntoView();
}

// Takes no undo copy and notifies nobody; callers wrap it in SaveUndo, BeginChange and EndChange.
void TQuickMemoModel::DeleteSelection() {
  if (!Editable() || !HasSelection()) return;
  int32_t lo, hi;
  GetSelRange(lo, hi);
  if (lo >= hi) return;  // an empty selection stays set
  Erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
  FStrings.Caret = lo;
  FStrings.SelStart = FStrings.SelEnd = -1;
}

void TQuickMemoModel::Backspace(bool Ctrl) {
  if (!Editable()) return;
  SaveUndo();
  BeginChange();
  ClampCaret();
  if (HasSelection()) {
    DeleteSelection();
  } else if (FStrings.Caret > 0) {
    // s and e are the first and last units to go, both inclusive. With Ctrl in "ab cd" and the
    // caret at 5, e is 4, the move takes s to 3, and two units are erased, leaving "ab " with the
    // caret at 3.
    int32_t e = FStrings.Caret - 1;
    int32_t s = SplitsPair(e) ? e - 1 : e;  // a pair goes whole
    if (Ctrl) MoveToBoundary(s, -1, false);
    s = std::min(s, e);
    Erase(static_cast<size_t>(s), static_cast<size_t>(e - s + 1));
    FStrings.Caret = s;
  }
  EndChange();
}

void TQuickMemoModel::DeleteForward(bool Ctrl) {
  if (!Editable()) return;
  SaveUndo();
  BeginChange();
  ClampCaret();
  if (HasSelection()) {
    DeleteSelection();
  } else if (FStrings.Caret < Length()) {
    int32_t c = FStrings.Caret;
    int32_t e = c;
    if (Ctrl) {
      int32_t b = c;
      MoveToBoundary(b, +1, false);
      // b is the next word's start, so the last unit to go is b - 1: in "ab cd" from 0, b is 3 and
      // units 0 to 2 go. Before a CR the move can return c itself, and the max then still deletes
      // the CR.
      e = std::max(c, b - 1);
    }
    e = std::min(e, Length() - 1);
    if (SplitsPair(e + 1)) ++e;  // a pair goes whole
    Erase(static_cast<size_t>(c), static_cast<size_t>(e - c + 1));
  }
  EndChange();
}

void TQuickMemoModel::Undo() {
  if (!Editable() || !CanUndo()) return;
  BeginChange();
  // Swapping keeps the state just left as the new undo copy, so a second Undo brings it back.
  std::swap(FStrings, FUndoStrings);
  // The edit is what differs between the two texts.
  const std::u16string& a = FUndoStrings.Text;
  const std::u16string& b = FStrings.Text;
  const size_t m = std::min(a.size(), b.size());
  size_t p = 0;
  while (p < m && a[p] == b[p]) ++p;
  // The suffix may not reach into the common prefix. From "aa" to "aaa" p is 2 and q must stay 0,
  // giving one insertion at 2; otherwise the lengths below would wrap around.
  size_t q = 0;
  while (q < m - p && a[a.size() - 1 - q] == b[b.size() - 1 - q]) ++q;
  FEdit.Add(p, a.size() - p - q, b.size() - p - q);
  EndChange();
}

// There is one undo level, and each call overwrites it, so it must run before the edit touches
// text, caret or selection.
void TQuickMemoModel::SaveUndo() { FUndoStrings = FStrings; }

void TQuickMemoModel::ClearUndo() {
  std::u16string().swap(FUndoStrings.Text);  // give a big text's memory back
  FUndoStrings.Caret = kNothingToUndo;
  FUndoStrings.SelStart = FUndoStrings.SelEnd = -1;
}

// Changes nest: inner Begin and End pairs, such as an edit made within a caller's own change, are
// folded into one notification.
void TQuickMemoModel::BeginChange() { ++FChangeLock; }

void TQuickMemoModel::EndChange() {
  // An unbalanced EndChange must not leave the counter negative, or the next nested change
  // would notify from its inner level.
  if (FChangeLock > 0) --FChangeLock;
  if (FChangeLock > 0) return;
  // Layout comes before OnChange so that a handler asking for positions meets the new text's
  // layout.
  FView.UpdateLayout();
  OnChange(*this);
}

// --- modes

void TQuickMemoModel::SetEditMode(TQuickMemoAccessMode Mode) {
  if (Mode == FEditMode) return;
  FEditMode = Mode;
  if (FView.Focused()) FView.Unfocus();
  // Forgetting the caret's place makes the next SetCaretXY in edit mode count as a move, even if
  // the caret index is unchanged.
  if (Mode != qmFull) FCaretX = kNoCaret;
  FView.EditModeChanged(Mode);
}

void TQuickMemoModel::ToggleEdit() {
  if (FAccessMode != qmFull) return;
  if (FEditMode == qmFull) {
    SetEditMode(qmReadOnly);
  } else {
    SetEditMode(qmFull);
    FView.SetFocus();
  }
}

// --- clipboard commands

void TQuickMemoModel::CopyToClipboard() {
  if (!HasSelection() || FOptions.Contains(qmPassword)) return;
  FView.SetClipboardText(ToClipboardText(GetSelText()));
}

void TQuickMemoModel::CutToClipboard() {
  // In read-only mode a cut acts as a plain copy.
  if (FEditMode == qmReadOnly) {
    CopyToClipboard();
    return;
  }
  if (!Editable()) return;
  CopyToClipboard();
  ClearSelection();
}

void TQuickMemoModel::ClearSelection() {
  if (!Editable()) return;
  SaveUndo();
  BeginChange();
  DeleteSelection();
  // DeleteSelection leaves an empty selection set, so it is dropped here.
  FStrings.SelStart = FStrings.SelEnd = -1;
  EndChange();
  ScrollCaretIntoView();
}

void TQuickMemoModel::PasteFromClipboard() {
  if (!Editable()) return;
  std::u16string s;
  // A clipboard that cannot be opened or holds no text changes nothing: the selection stays,
  // no undo state, no OnChange.
  if (!FView.GetClipboardText(s)) return;
  // Clipboard text is zero-terminated; whatever follows a zero is not part of it.
  size_t z = s.find(u'\0');
  if (z != std::u16string::npos) s.resize(z);
  if (s.empty()) return;
  InsertText(std::move(s));
}

std::u16string TQuickMemoModel::ToClipboardText(const std::u16string& Text) {
  std::u16string r;
  // Leaves room for one CR in 32 characters; a text with more of them just makes the string grow.
  r.reserve(Text.size() + Text.size() / 32);
  for (char16_t c : Text) {
    r += c;
    if (c == kCR) r += kLF;
  }
  return r;
}

std::u16string TQuickMemoModel::FromClipboardBlock(const void* Block, size_t Bytes) {
  if (!Block) return {};
  // An odd last byte is dropped: 7 bytes give 3 units. The copy is bytewise, so Block needs no
  // particular alignment.
  const size_t n = Bytes / sizeof(char16_t);
  std::u16string r(n, u'\0');
  std::memcpy(r.data(), Block, n * sizeof(char16_t));
  const size_t z = r.find(u'\0');
  if (z != std::u16string::npos) r.resize(z);
  return r;
}

// --- boundaries

char16_t TQuickMemoModel::FoldLetter(char16_t C) {
  if (C >= u'a' && C <= u'z') return static_cast<char16_t>(C - 32);
  if (C < 0xC0) return C;
  switch (C) {
    case 0xC7: case 0xE7: return u'C';
    case 0xD0: return u'D';
    case 0xD1: case 0xF1: return u'N';
    case 0xD8: case 0xF8: return u'O';
    case 0xDD: case 0xFD: case 0xFF: case 0x178: return u'Y';
    case 0x160: case 0x161: return u'S';
    default: break;
  }
  // The Latin-1 letter runs share their order in both cases, 0x20 apart.
  char16_t u = (C >= 0xE0 && C <= 0xFC) ? static_cast<char16_t>(C - 0x20) : C;
  if (u >= 0xC0 && u <= 0xC5) return u'A';
  if (u >= 0xC8 && u <= 0xCB) return u'E';
  if (u >= 0xCC && u <= 0xCF) return u'I';
  if (u >= 0xD2 && u <= 0xD6) return u'O';
  if (u >= 0xD9 && u <= 0xDC) return u'U';
  return C;
}

void TQuickMemoModel::MoveToBoundary(int32_t& P, int Dir, bool Paragraph) const {
  const std::u16string& t = FStrings.Text;
  const int64_t n = static_cast<int64_t>(t.size());
  const int64_t d = Dir < 0 ? -1 : 1;
  // 1-based index I names the character right after position I-1.
  int64_t i = std::min<int64_t>(int64_t{P} + 1, n);
  auto in = [&](int64_t k) { return k >= 1 && k <= n; };
  auto at = [&](int64_t k) { return t[static_cast<size_t>(k - 1)]; };
  // A word move first steps back to the nearest word character, then runs through that word in
  // direction d. Forward from 0 in "ab cd", i goes from 1 to 3, passes the space to 4, and P
  // becomes 3, the start of "cd".
  if (!Paragraph) {
    while (in(i) && !IsWordFold(FoldLetter(at(i)))) --i;
    while (in(i) && IsWordFold(FoldLetter(at(i)))) i += d;
    if (d < 0) {
      ++i;
    } else {
      while (in(i)) {
        char16_t f = FoldLetter(at(i));
        // A forward move skips spaces and signs after the word but halts at a CR, so it does not
        // run on into the next paragraph.
        if (f == kCR || IsWordFold(f)) break;
        ++i;
      }
    }
  } else {
    while (in(i) && at(i) == kCR) --i;
    while (in(i) && at(i) != kCR) i += d;
    // Backward, the loop ended one before the paragraph's first character, hence the step up.
    // Forward, a run of CRs is skipped whole, so empty paragraphs are passed over.
    if (d < 0) {
      ++i;
    } else {
      while (in(i) && at(i) == kCR) ++i;
    }
  }
  // Back to a 0-based position; the clamp also covers an empty text, where i - 1 can be -1.
  P = ClampI(i - 1, 0, n);
}

// --- caret placement

void TQuickMemoModel::UpdateCaret() {
  if (!Editable()) return;
  TQuickMemoCharPos p = FView.GetCharPos(ClampI(FStrings.Caret, 0, Length()));
  SetCaretXY(static_cast<float>(RoundToInt(p.Left)), p.Top);
}

void TQuickMemoModel::SetCaretXY(float X, float Y) {
  // The exact float comparison works as a no-change test because UpdateCaret passes a rounded X
  // and the layout's own Top.
  if (!Editable() || (X == FCaretX && Y == FCaretY)) return;
  float ox = FCaretX, oy = FCaretY;
  FCaretX = X;
  FCaretY = Y;
  FDesiredX = FCaretX;
  // The view gets the old place as arguments, since the fields already hold the new one.
  FView.CaretMoved(ox, oy);
}

void TQuickMemoModel::ScrollCaretIntoView() {
  float x, y;
  if (Editable()) {
    UpdateCaret();
    x = FCaretX;
    y = FCaretY;
  } else {
    // Without editing, the position is computed locally and the stored caret place stays as it is.
    TQuickMemoCharPos p = FView.GetCharPos(ClampI(FStrings.Caret, 0, Length()));
    x = static_cast<float>(RoundToInt(p.Left));
    y = p.Top;
  }
  if (x == kNoCaret) return;
  const int64_t lh = FView.LineHeight();
  const int64_t cx = RoundToInt(x), cy = RoundToInt(y);
  // For a caret at 100, 40 with line height 16 and margin 4, 1 the rectangle is 96, 39, 112, 57.
  // The sums are 64-bit, so extreme coordinates are clamped instead of overflowing.
  TRect r{ClampI(cx - FMargin.X, INT32_MIN, INT32_MAX), ClampI(cy - FMargin.Y, INT32_MIN, INT32_MAX),
          ClampI(cx + lh / 2 + FMargin.X, INT32_MIN, INT32_MAX),
          ClampI(cy + lh + FMargin.Y, INT32_MIN, INT32_MAX)};
  FView.ScrollRectIntoView(r);
}

void TQuickMemoModel::ResetBlink() { FCaretTick = FView.TickCount(); }

}  // namespace rz
