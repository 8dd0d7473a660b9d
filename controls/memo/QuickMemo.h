// The memo control: TQuickCustomMemo and TQuickMemo, a vector panel holding one text model
// (QuickMemoModel), its layout through the control's font (QuickMemoLayout), and the window
// side: painting of the bands in view, selection with its opacities, the caret blinking on the
// animation clock, the invisible system caret, mouse selection, the wheel and zoom, the key
// path, the clipboard, the context menu (the class library's popup menu for now) and the
// character map. Windows only (QuickMemo_win32.cpp).
//
// User-interface thread only.
#pragma once

#include <string>

#include "classlib/Menus.h"
#include "controls/memo/QuickMemoLayout.h"
#include "controls/memo/QuickMemoModel.h"
#include "controls/panel/CommonQuickControls2.h"

namespace rz {

using TOnQuickMemoGetDisplayText = TMethodEvent<void(TObject* Sender, std::u16string& ThisText)>;

class TQuickCustomMemo : public TVectorPanel, private IQuickMemoView, private IQuickMemoTextLayout {
  RZ_DECLARE_CLASS(TQuickCustomMemo)
 public:
  explicit TQuickCustomMemo(TComponent* AOwner);
  ~TQuickCustomMemo() override;
  void WndProc(TMessage& Message) override;

  // --- properties
  const std::u16string& Text() const { return FModel.Text(); }
  void SetText(const std::u16string& V) { FModel.SetText(V); }
  TQuickMemoOptions Options() const { return FModel.Options(); }
  void SetOptions(TQuickMemoOptions V) { FModel.SetOptions(V); }
  uint16_t OptionBits() const { return FModel.Options().Bits(); }
  void SetOptionBits(uint16_t V) { FModel.SetOptions(TQuickMemoOptions::FromBits(V)); }
  TQuickMemoAccessMode AccessMode() const { return FModel.AccessMode(); }
  void SetAccessMode(TQuickMemoAccessMode V) { FModel.SetAccessMode(V); }
  TQuickMemoAccessMode EditMode() const { return FModel.EditMode(); }
  int Alignment() const { return FAlignment; }  // 0 left, 1 right, 2 centre
  void SetAlignment(int V);
  // An alpha colour 0xAARRGGBB.
  uint32_t SelColor() const { return FSelColor; }
  void SetSelColor(uint32_t V);
  TNotifyEvent OnChange;
  TOnQuickMemoGetDisplayText OnGetDisplayText;

  // --- state and operations
  TQuickMemoModel& Model() { return FModel; }
  const TQuickMemoLayout& Layout() const { return FLayout; }
  // A long text after an edit is laid out a piece per tick of the memo's own timer
  // (kLayoutTimer), so the message loop keeps running; input that needs the positions
  // completes it first. Meanwhile the text past the laid-out lines and the caret in it stand
  // below them.
  static constexpr uintptr_t kLayoutTimer = 0x4D4C;
  bool LayoutPending() const { return FLayout.Pending(); }
  void FinishLayout() { ContinueLayout(SIZE_MAX); }
  int32_t LineHeight() const { return FLineHeight; }
  // The view's answers, public as the panel's and the control's are.
  int32_t LineHeight() override { return FLineHeight; }
  int32_t HPos() override { return TVectorPanel::HPos(); }
  int32_t VPos() override { return TVectorPanel::VPos(); }
  bool Focused() override;
  int32_t CaretAlpha() const { return FCaretAlpha; }
  bool SystemCaretShown() const { return FSysCaretShown; }
  TPoint Margin() const { return FModel.Margin(); }
  void SetCaret(int32_t Index) { FModel.SetCaret(Index); }
  void SelectAll() { FModel.SelectAll(); }
  void SetFocus() override;
  // Font pixels (Step), or an absolute height + 10000, keeping the character at Point (client
  // coordinates) where it is.
  void Zoom(int32_t Step, TPoint Point);
  // Runs a context-menu command with its guards (the model's, the character map, zoom).
  void RunCommand(TQuickMemoCommand C);
  // The text as laid out (false) or drawn (true, with the number mark and OnGetDisplayText).
  std::u16string GetDisplayText(bool ForDisplay);
  void UpdateLayoutFlags();
  void BlinkCaret();
  TPopupMenu* GetPopupMenu() override;
  // Touch: a zoom gesture zooms around its centre (the height follows the finger distance), a
  // pan gesture scrolls vertically; both handled, the others left to the platform.
  bool DoGesture(const TGestureInfo& Info) override;
  void AdjustScrollers() override;

 protected:
  // The clock of the caret blink (milliseconds); tests hold it still.
  uint32_t TickCount() override;
  void Paint() override;
  void Resize() override;
  void CreateWnd() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void ChangeScale(int32_t M, int32_t D) override;
  void Scrolled(int32_t DX, int32_t DY) override;
  void FocusChanged(bool Focused) override;

 private:
  // IQuickMemoView
  TQuickMemoCharPos GetCharPos(int32_t Index) override { return FLayout.GetCharPos(Index); }
  int32_t CharAtPoint(int32_t X, int32_t Y) override;
  void UpdateLayout() override;
  void OptionsChanged() override { UpdateLayoutFlags(); }
  void EditModeChanged(TQuickMemoAccessMode Mode) override;
  void CaretMoved(float OldX, float OldY) override;
  TRect GetViewportRect() override;
  void InvalidateViewport() override { TVectorPanel::InvalidateViewport(); }
  void ScrollRectIntoView(const TRect& R) override;
  void Unfocus() override;
  void SendTabKeyDown() override;
  void DoExit() override { TVectorPanel::DoExit(); }
  bool GetClipboardText(std::u16string& T) override;
  bool HasClipboardText() override;
  void SetClipboardText(const std::u16string& T) override;
  // IQuickMemoTextLayout
  void Layout(const char16_t* Text, size_t Length, TQuickMemoRect& Rect, uint32_t Flags, float* Positions) override;

  void LayoutText(const TQuickMemoEditRange* Edit, size_t Budget = SIZE_MAX);
  void ContinueLayout(size_t Budget);
  void LayoutStepped();
  void UpdateMetrics();
  void UpdateBaseline();
  void Changed(TQuickMemoModel&);
  void MenuClick(TObject* Sender);
  void InvalidateCaretAt(float X, float Y);
  void CreateSystemCaret();
  void PlaceSystemCaret();
  void UpdateFocusColor();
  void UpdateTouchSettings();

  TQuickMemoModel FModel{*this};
  TQuickMemoLayout FLayout;
  int FAlignment = 0;
  uint32_t FSelColor = 0xFF0080FF;
  uint32_t FLayoutFlags = 0;
  int32_t FLineHeight = 16;
  float FCaretWidth = 1;
  int32_t FCaretAlpha = 0;
  bool FSysCaretShown = false;
  bool FSysCaretMade = false;
  int32_t FMouseSelect = 0;
  int32_t FAnchorLo = 0, FAnchorHi = 0;
  TPopupMenu* FPopup = nullptr;
  TTouchPan FPan;          // the touch pan; only its vertical part is used
  float FZoomRatio = 0;    // finger distance per font pixel of the running touch zoom, 0 = none
  bool FInLayout = false;
  bool FLayoutPosted = false;       // the layout timer runs
  bool FScrollWhenLaidOut = false;  // the caret asked to be scrolled into view meanwhile
};

class TQuickMemo : public TQuickCustomMemo {
  RZ_DECLARE_CLASS(TQuickMemo)
 public:
  explicit TQuickMemo(TComponent* AOwner);
};

// Makes the panel's and the memo's classes findable by name for form resources.
void RegisterMemoClasses();

}  // namespace rz
