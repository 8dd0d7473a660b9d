// The memo's text model: one UTF-16 text with a caret, a selection and a single undo state, the
// operations that edit it, the key map, the character filter, the access modes and the change
// notification. It has no window: the memo control owns one model and implements
// IQuickMemoView for it (layout queries, viewport, focus, clipboard, clock), so the whole
// editing behaviour is tested here without a display.
//
// Runs on the user-interface thread only. OnChange fires once per editing operation and per
// Text assignment, after the view has laid the new text out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "controls/memo/QuickMemoKeys.h"
#include "platform/Geometry.h"

namespace rz {

// Text, caret and selection. Positions run from 0 to Length (position k lies before code unit
// k); -1 marks an unset selection end. SelStart stays put while the selection is extended,
// SelEnd follows the caret; either may be the larger.
struct TQuickMemoStrings {
  std::u16string Text;
  int32_t Caret = 0;
  int32_t SelStart = -1;
  int32_t SelEnd = -1;

  void Reset();
  int32_t Length() const { return static_cast<int32_t>(Text.size()); }
  // Both ends set; the selection may be empty.
  bool HasSelection() const { return SelStart >= 0 && SelEnd >= 0; }
  // Lo = min, Hi = max of the ends, each clamped to 0..Length.
  void GetSelRange(int32_t& Lo, int32_t& Hi) const;
  friend bool operator==(const TQuickMemoStrings&, const TQuickMemoStrings&) = default;
};

enum TQuickMemoAccessMode : uint8_t { qmFull, qmReadOnly, qmViewOnly };

enum TQuickMemoOption : uint8_t {
  qmSingleLine,
  qmWordBreak,
  qmCharBreak,
  qmFillWidth,
  qmAutoYOffset,
  qmPassword,
  qmNumerical,
  qmNoZoom,
  qmUseTab,
  qmNoUnfocus,
  qmNoUnfocusOnAccept,
  qmVFadeOut,
  qmHFadeOut,
};

// 16-bit set of TQuickMemoOption, bit n for member n.
class TQuickMemoOptions {
 public:
  constexpr TQuickMemoOptions() = default;
  constexpr TQuickMemoOptions(std::initializer_list<TQuickMemoOption> Items) {
    for (auto o : Items) FBits = static_cast<uint16_t>(FBits | Bit(o));
  }
  static constexpr TQuickMemoOptions FromBits(uint16_t Bits) {
    TQuickMemoOptions r;
    r.FBits = static_cast<uint16_t>(Bits & 0x1FFF);
    return r;
  }
  constexpr uint16_t Bits() const { return FBits; }
  constexpr bool Contains(TQuickMemoOption o) const { return (FBits & Bit(o)) != 0; }
  constexpr TQuickMemoOptions& Include(TQuickMemoOption o) { FBits = static_cast<uint16_t>(FBits | Bit(o)); return *this; }
  constexpr TQuickMemoOptions& Exclude(TQuickMemoOption o) { FBits = static_cast<uint16_t>(FBits & ~Bit(o)); return *this; }
  friend constexpr bool operator==(TQuickMemoOptions, TQuickMemoOptions) = default;

 private:
  static constexpr uint16_t Bit(TQuickMemoOption o) { return static_cast<uint16_t>(1u << o); }
  uint16_t FBits = 0;
};

// What changed in the text since the layout last took it: Removed code units at At were
// replaced by Inserted ones (one range covering every edit since). Whole: anything may have
// changed (a new text), so everything is laid out again.
struct TQuickMemoEditRange {
  bool Whole = false;
  size_t At = 0, Removed = 0, Inserted = 0;
  bool Any() const { return Whole || Removed != 0 || Inserted != 0; }
  // Adds an edit of the current text (after the ones recorded so far).
  void Add(size_t EditAt, size_t EditRemoved, size_t EditInserted);
};

// One laid-out character: left and right edge and the top of its line, content coordinates.
struct TQuickMemoCharPos {
  float Left = 0, Right = 0, Top = 0;
};

class TQuickMemoModel;

// (object, method) pair for the model's own events; two events are equal when they name the same
// object and the same method. The memo control forwards it to its published TNotifyEvent.
struct TQuickMemoEvent {
  void* Object = nullptr;
  void (*Thunk)(void* Object, TQuickMemoModel& Sender) = nullptr;

  template <auto Method, class T>
  static TQuickMemoEvent Bind(T* Obj) {
    return {Obj, [](void* o, TQuickMemoModel& s) { (static_cast<T*>(o)->*Method)(s); }};
  }
  explicit operator bool() const { return Thunk != nullptr; }
  void operator()(TQuickMemoModel& Sender) const { if (Thunk) Thunk(Object, Sender); }
  friend bool operator==(const TQuickMemoEvent&, const TQuickMemoEvent&) = default;
};

// What the model needs from its neighbours: the layout, the scrolling viewport, the focus, the
// clipboard and the clock. The memo control implements it; tests use a fixed-pitch layout.
class IQuickMemoView {
 public:
  virtual ~IQuickMemoView() = default;

  // --- layout (positions of the laid-out text, content coordinates)
  virtual TQuickMemoCharPos GetCharPos(int32_t Index) = 0;
  // Caret index nearest a client point.
  virtual int32_t CharAtPoint(int32_t X, int32_t Y) = 0;
  virtual int32_t LineHeight() = 0;
  // The text changed: lay it out again, repaint, update scroll ranges, then
  // TQuickMemoModel::UpdateCaret.
  virtual void UpdateLayout() = 0;
  // Options changed: rebuild the layout flags, lay out, TQuickMemoModel::ScrollCaretIntoView.
  virtual void OptionsChanged() {}
  // The edit mode changed (the model has already taken the focus away and removed the caret):
  // tab stop, cursor, touch settings, layout flags.
  virtual void EditModeChanged(TQuickMemoAccessMode /*Mode*/) {}
  // The drawn caret moved from (OldX, OldY): repaint both places, move the system caret.
  virtual void CaretMoved(float /*OldX*/, float /*OldY*/) {}

  // --- viewport
  virtual TRect GetViewportRect() = 0;  // client coordinates
  virtual int32_t HPos() = 0;
  virtual int32_t VPos() = 0;
  virtual void InvalidateViewport() {}
  virtual void ScrollRectIntoView(const TRect& /*ContentRect*/) {}

  // --- focus
  virtual bool Focused() = 0;
  virtual void Unfocus() = 0;
  virtual void SetFocus() = 0;
  // Enter in a single-line memo: a Tab key-down notification to the memo itself, so the
  // platform moves the focus on.
  virtual void SendTabKeyDown() {}
  virtual void DoExit() {}

  // --- clipboard (text comes from outside: any content, any length)
  // False when the clipboard cannot be opened or holds no text.
  virtual bool GetClipboardText(std::u16string& Text) = 0;
  // Whether the clipboard offers text (the Paste item's state).
  virtual bool HasClipboardText() { return false; }
  virtual void SetClipboardText(const std::u16string& Text) = 0;

  // --- clock, milliseconds
  virtual uint32_t TickCount() = 0;
};

// The stored state lives here; everything that needs pixels asks the view.
class TQuickMemoModel {
 public:
  static constexpr float kNoCaret = -1048576.0f;
  static constexpr int32_t kNothingToUndo = 2147483647;
  static constexpr char16_t PasswordChar = u'*';

  // The view must outlive the model.
  explicit TQuickMemoModel(IQuickMemoView& View);
  TQuickMemoModel(const TQuickMemoModel&) = delete;
  TQuickMemoModel& operator=(const TQuickMemoModel&) = delete;

  // --- properties
  const std::u16string& Text() const { return FStrings.Text; }
  void SetText(const std::u16string& Value);
  TQuickMemoAccessMode AccessMode() const { return FAccessMode; }
  void SetAccessMode(TQuickMemoAccessMode Value);
  TQuickMemoAccessMode EditMode() const { return FEditMode; }
  TQuickMemoOptions Options() const { return FOptions; }
  void SetOptions(TQuickMemoOptions Value);
  TQuickMemoEvent OnChange;

  // Not a published property; the memo keeps the default. Takes effect at the next edit.
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value);
  // Text margin in device pixels (X, Y), scaled with the control.
  TPoint Margin() const { return FMargin; }
  void SetMargin(TPoint Value) { FMargin = Value; }

  // --- state
  const TQuickMemoStrings& Strings() const { return FStrings; }
  const TQuickMemoStrings& UndoStrings() const { return FUndoStrings; }
  int32_t Length() const { return FStrings.Length(); }
  int32_t Caret() const { return FStrings.Caret; }
  int32_t SelStart() const { return FStrings.SelStart; }
  int32_t SelEnd() const { return FStrings.SelEnd; }
  bool Editable() const { return FEditMode == qmFull; }
  bool CanUndo() const { return FUndoStrings.Caret != kNothingToUndo; }
  float CaretX() const { return FCaretX; }
  float CaretY() const { return FCaretY; }
  float DesiredX() const { return FDesiredX; }
  uint32_t CaretTick() const { return FCaretTick; }
  int32_t ChangeLock() const { return FChangeLock; }

  // --- selection and caret
  bool HasSelection() const { return FStrings.HasSelection(); }
  void GetSelRange(int32_t& Lo, int32_t& Hi) const { FStrings.GetSelRange(Lo, Hi); }
  std::u16string GetSelText() const;
  // -2 means the end. Clamped (never inside a surrogate pair); the selection is not touched.
  void SetCaret(int32_t Index);
  // Stores both ends as given, each clamped to -1..Length and moved off the middle of a
  // surrogate pair (for mouse selection).
  void SetSelection(int32_t SelStart, int32_t SelEnd);
  void SelectAll();

  // --- editing (without effect unless the edit mode is qmFull)
  void InsertChar(char16_t C);
  void InsertText(std::u16string S);
  void DeleteSelection();
  // Backspace and Delete keys, with or without Ctrl (word-wise).
  void Backspace(bool Ctrl);
  void DeleteForward(bool Ctrl);
  void Undo();
  void SaveUndo();
  void ClearUndo();
  // Nesting; the outermost EndChange lays out and fires OnChange.
  void BeginChange();
  void EndChange();

  // --- modes
  void SetEditMode(TQuickMemoAccessMode Mode);
  // The Edit item: switches between qmFull and qmReadOnly while AccessMode is qmFull.
  void ToggleEdit();

  // --- clipboard commands
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void ClearSelection();

  // --- word and paragraph boundaries; Dir is +1 or -1
  void MoveToBoundary(int32_t& P, int Dir, bool Paragraph) const;
  static char16_t FoldLetter(char16_t C);

  // --- caret placement (the layout side calls UpdateCaret after each layout)
  void UpdateCaret();
  void SetCaretXY(float X, float Y);
  void ScrollCaretIntoView();
  void ResetBlink();

  // --- key map (QuickMemoKeys.cpp)
  // Answer to the platform's dialog-code query.
  int32_t GetDlgCode() const;
  // Enter and Escape before the platform's dialog handling; true when consumed.
  bool DialogKey(uint16_t Key, TMemoShift Shift);
  // Key-down; a consumed key is set to 0.
  void KeyDown(uint16_t& Key, TMemoShift Shift);
  // A character message after OnKeyPress had its say.
  void KeyPress(char16_t C);
  // Application-command message (the decoded command); true when handled.
  bool AppCommand(int32_t Command);
  // Standard edit messages (undo, cut, copy, paste, clear); true when handled.
  bool EditMessage(uint32_t Msg);
  // Runs a context-menu command; false for the ones the control runs (character map, zoom) and
  // for mcNone.
  bool RunCommand(TQuickMemoCommand Command);

  // Context-menu item state, as set each time the menu opens.
  struct TCommandState {
    bool Enabled = true, Visible = true, Checked = false;
  };
  TCommandState CommandState(TQuickMemoCommand Command, bool ClipboardHasText) const;
  // The command a shortcut runs, with the items' states as they are now (the platform matches
  // shortcuts before the memo's own key handling; a disabled or hidden item lets the key
  // through, so Ctrl+Delete without a selection deletes a word). mcNone in qmViewOnly, where
  // the memo has no menu.
  TQuickMemoCommand MatchShortcut(uint16_t Key, TMemoShift Shift, bool ClipboardHasText) const;

  // The text edits since the layout last took them; resets the record.
  TQuickMemoEditRange TakeEdit();
  const TQuickMemoEditRange& PendingEdit() const { return FEdit; }

  // Clipboard text in the platform's form: line breaks as CR LF.
  static std::u16string ToClipboardText(const std::u16string& Text);
  // Text of a clipboard block of Bytes bytes: at most Bytes / 2 code units, cut at the first
  // zero (a block is not trusted to hold its terminator).
  static std::u16string FromClipboardBlock(const void* Block, size_t Bytes);

 private:
  void NormalizeText(std::u16string& S) const;
  void TruncateText();
  void ClampCaret();
  void VerticalMove(int32_t Lines);
  bool SplitsPair(int64_t P) const;
  int32_t OffPair(int32_t P) const { return SplitsPair(P) ? P + 1 : P; }
  void Erase(size_t At, size_t Count);
  void Insert(size_t At, const char16_t* S, size_t Count);

  IQuickMemoView& FView;
  TQuickMemoStrings FStrings;
  TQuickMemoStrings FUndoStrings;
  int32_t FMaxLength = 2147483647;
  TPoint FMargin{4, 1};
  TQuickMemoAccessMode FAccessMode = qmFull;
  TQuickMemoAccessMode FEditMode = qmFull;
  TQuickMemoOptions FOptions{qmSingleLine};
  float FCaretX = kNoCaret;
  float FCaretY = 0;
  float FDesiredX = 0;
  uint32_t FCaretTick = 0;
  int32_t FChangeLock = 0;
  TQuickMemoEditRange FEdit{true};
};

}  // namespace rz
