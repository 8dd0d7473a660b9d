// A memo view for tests: every character is CharW pixels wide, lines are LineH high and wrap
// after Columns characters (a CR ends its line and has no width), so caret positions, vertical
// moves, Page keys and hit-testing are real and easy to predict. Records what the model asked
// of its neighbours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/memo/QuickMemoModel.h"

namespace rz::test {

class FixedPitchView : public IQuickMemoView {
 public:
  static constexpr int32_t CharW = 10;
  static constexpr int32_t LineH = 20;

  int32_t Columns = 10;
  TRect Viewport{0, 0, 200, 3 * LineH};  // three lines
  int32_t H = 0, V = 0;                   // scroll offsets
  bool IsFocused = true;
  bool TabMovesFocus = true;  // the platform's answer to a Tab key-down notification
  bool ClipboardHasText = false;
  std::u16string Clipboard;
  uint32_t Now = 1000;

  int Layouts = 0, Unfocused = 0, FocusSet = 0, TabsSent = 0, Exits = 0, Repaints = 0;
  int OptionChanges = 0, ModeChanges = 0, ClipboardWrites = 0;

  TQuickMemoModel* Model = nullptr;
  std::vector<TQuickMemoCharPos> Pos;  // one per character of text + CR, plus one

  void Attach(TQuickMemoModel& M) {
    Model = &M;
    Layout();
  }

  bool SingleLine() const { return Model && Model->Options().Contains(qmSingleLine); }

  void Layout() {
    if (!Model) return;
    const TPoint m = Model->Margin();
    std::u16string t = Model->Text() + u'\r';
    if (Model->Options().Contains(qmPassword))
      for (auto& c : t)
        if (c > 32) c = u'*';
    Pos.assign(t.size() + 1, {});
    int32_t col = 0, line = 0;
    const bool wrap = !SingleLine();
    for (size_t i = 0; i < t.size(); ++i) {
      if (wrap && t[i] != u'\r' && col == Columns) {
        col = 0;
        ++line;
      }
      float x = static_cast<float>(m.X + col * CharW);
      float top = static_cast<float>(m.Y + line * LineH);
      bool cr = t[i] == u'\r';
      Pos[i] = {x, cr ? x : x + CharW, top};
      if (cr && wrap) {
        col = 0;
        ++line;
      } else if (!cr) {
        ++col;
      }
    }
    // The extra entry: its Top is the bottom of the text.
    const TQuickMemoCharPos& last = Pos[t.size() - 1];
    Pos.back() = {last.Right, last.Right, last.Top + LineH};
  }

  int32_t ContentHeight() const { return static_cast<int32_t>(Pos.back().Top) + Model->Margin().Y; }

  // --- layout
  TQuickMemoCharPos GetCharPos(int32_t Index) override {
    const TPoint m = Model->Margin();
    const int32_t n = static_cast<int32_t>(Pos.size());
    const int32_t i = std::max(Index, 0);
    TQuickMemoCharPos p;
    if (i < n - 1) {
      p = Pos[static_cast<size_t>(i)];
    } else if (n > 1) {
      p = Pos[static_cast<size_t>(n - 2)];
      p.Left = p.Right;
    } else {
      p = {static_cast<float>(m.X), static_cast<float>(m.X), static_cast<float>(m.Y)};
    }
    if (SingleLine()) p.Top = static_cast<float>(m.Y);
    return p;
  }

  int32_t CharAtPoint(int32_t X, int32_t Y) override {
    if (SingleLine()) Y = Model->Margin().Y + LineH / 2;
    const float x = static_cast<float>(int64_t{X} + H), y = static_cast<float>(int64_t{Y} + V);
    int32_t e = static_cast<int32_t>(Pos.size()) - 1;
    while (e >= 0 && Pos[static_cast<size_t>(e)].Top > y) --e;
    if (e < 0) return 0;
    for (int32_t i = e; i >= 0; --i) {
      const auto& p = Pos[static_cast<size_t>(i)];
      if ((p.Left + p.Right) * 0.5f < x || p.Top < Pos[static_cast<size_t>(e)].Top)
        return std::clamp(std::min(i + 1, e), 0, Model->Length());
    }
    return 0;
  }

  int32_t LineHeight() override { return LineH; }

  void UpdateLayout() override {
    if (!Model) return;
    ++Layouts;
    Layout();
    Model->UpdateCaret();
  }
  void OptionsChanged() override {
    if (!Model) return;
    ++OptionChanges;
    Layout();
    Model->ScrollCaretIntoView();
  }
  void EditModeChanged(TQuickMemoAccessMode) override {
    if (!Model) return;
    ++ModeChanges;
    Layout();
    Model->ScrollCaretIntoView();
  }

  // --- viewport
  TRect GetViewportRect() override { return Viewport; }
  int32_t HPos() override { return H; }
  int32_t VPos() override { return V; }
  void InvalidateViewport() override { ++Repaints; }
  void ScrollRectIntoView(const TRect& R) override {
    const int32_t h = Viewport.Height(), w = Viewport.Width();
    if (R.Top < V) V = R.Top;
    if (R.Bottom > V + h) V = R.Bottom - h;
    V = std::clamp(V, 0, std::max(0, ContentHeight() - h));
    if (SingleLine()) {
      if (R.Left < H) H = R.Left;
      if (R.Right > H + w) H = R.Right - w;
      H = std::max(H, 0);
    }
  }

  // --- focus
  bool Focused() override { return IsFocused; }
  void Unfocus() override {
    ++Unfocused;
    IsFocused = false;
  }
  void SetFocus() override {
    ++FocusSet;
    IsFocused = true;
  }
  void SendTabKeyDown() override {
    ++TabsSent;
    if (TabMovesFocus) IsFocused = false;
  }
  void DoExit() override { ++Exits; }

  // --- clipboard
  bool GetClipboardText(std::u16string& T) override {
    if (!ClipboardHasText) return false;
    T = Clipboard;
    return true;
  }
  bool HasClipboardText() override { return ClipboardHasText; }
  void SetClipboardText(const std::u16string& T) override {
    ++ClipboardWrites;
    Clipboard = T;
    ClipboardHasText = true;
  }

  uint32_t TickCount() override { return Now; }
};

// What the platform does with a key before and around the memo's own handling: Tab the memo
// does not ask for moves the focus, Enter and Escape go through the dialog keys, menu
// shortcuts of enabled, visible items run their command (the states brought up to date first),
// the rest is a key-down followed by its character message.
inline void PressKey(TQuickMemoModel& M, FixedPitchView& V, uint16_t Key, TMemoShift Shift, char16_t Ch) {
  if (Key == vk::Tab && !(M.GetDlgCode() & dlgc::WantTab)) {
    V.IsFocused = false;
    return;
  }
  if ((Key == vk::Return || Key == vk::Escape) && M.DialogKey(Key, Shift)) return;
  TQuickMemoCommand c = M.MatchShortcut(Key, Shift, V.HasClipboardText());
  if (c != mcNone) {
    M.RunCommand(c);
    return;
  }
  uint16_t k = Key;
  M.KeyDown(k, Shift);
  if (Ch) M.KeyPress(Ch);
}

}  // namespace rz::test
