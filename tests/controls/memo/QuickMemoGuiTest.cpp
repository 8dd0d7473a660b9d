// The memo control under Wine with real messages: typing, keys through the platform's keyboard
// path (shortcuts with current states), the mouse, the wheel, the real clipboard, a page of
// 1 Mi code units, and pixels of the selection's opacities, the caret's blink phases and the
// read-only look; pictures for the gallery at 100 % and 200 %.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "controls/framework/QuickControls.h"
#include "controls/framework/TestGestures.h"
#include "controls/memo/QuickMemo.h"
#include "controls/memo/QuickMemoPlatform.h"
#include "classlib/Streaming.h"
#include "platform/Strings.h"

namespace rz {
namespace {

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void Keys(std::initializer_list<int> Down) {
  BYTE k[256] = {};
  for (int v : Down) k[v] = 0x80;
  SetKeyboardState(k);
}

std::u16string WinPath(std::string p) {
  for (auto& c : p)
    if (c == '/') c = '\\';
  return Utf8ToUtf16("Z:" + p);
}

// A memo whose blink clock stands still unless a test moves it.
class TTestMemo : public TQuickMemo {
 public:
  using TQuickMemo::TQuickMemo;
  uint32_t Now = 100000;
  uint32_t TickCount() override { return Now; }
};

// A plain root window holding one memo, shown on the screen.
class TRoot : public TQuickCustomControl {
 public:
  using TQuickCustomControl::TQuickCustomControl;
  void Paint() override {
    if (QCanvas()->DIB) QCanvas()->DIB->FillRect(TRect{0, 0, Width(), Height()}, 0xFFFFFFFF, 256);
  }
};

struct Fixture {
  TForm* form = nullptr;
  TRoot* root = nullptr;
  TTestMemo* memo = nullptr;
  Fixture(int W = 240, int H = 120, float FontHeight = 16) {
    static bool fonts = [] {
      SetFontFolders({FontFolders().empty() ? u"" : FontFolders().front(),
                      WinPath(std::string(RZ_BINARY_DIR) + "/dist/Artwork/Fonts/")});
      return true;
    }();
    (void)fonts;
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, W + 20, H + 20);
    root = new TRoot(form);
    root->SetParent(form);
    root->SetBounds(0, 0, W + 20, H + 20);
    SetPaintRoot(root, true);
    memo = new TTestMemo(form);
    memo->SetColor(0x00FFFFFF);
    memo->QuickFont()->SetName("P_Normal");
    memo->QuickFont()->SetHeight(FontHeight);
    memo->QuickFont()->SetColor(0x00202020);
    memo->SetParent(root);
    memo->SetBounds(10, 10, W, H);
    form->Show();
    Pump();
  }
  ~Fixture() {
    Free(form);
    Pump();
  }
  HWND H() { return memo->Handle(); }
  void Char(char16_t C) { SendMessageW(H(), WM_CHAR, C, 1); }
  // Spaces come as the key (the memo types them from the key-down), the rest as characters.
  void Type(const std::u16string& S) {
    for (char16_t c : S) {
      if (c == u' ') Key(VK_SPACE);
      else Char(c);
    }
  }
  // A key through the platform's path: menu shortcuts, dialog keys, then the memo's own.
  void Key(int VK, std::initializer_list<int> Mods = {}) {
    Keys(Mods);
    SendMessageW(H(), WM_KEYDOWN, VK, 1);
    Keys({});
  }
  void Click(int X, int Y, WPARAM Flags = MK_LBUTTON, UINT Msg = WM_LBUTTONDOWN) {
    SendMessageW(H(), Msg, Flags, MAKELPARAM(X, Y));
    SendMessageW(H(), WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
  }
  std::unique_ptr<TDIB> Picture() {
    auto s = std::make_unique<TDIB>(memo->Width(), memo->Height(), 32, false);
    s->FillRect(TRect{0, 0, s->Width(), s->Height()}, 0xFFFFFFFF, 256);
    PaintControlTo(memo, *s, 0, 0);
    return s;
  }
  TPoint At(int32_t Index) {
    const TQuickMemoCharPos p = memo->Layout().GetCharPos(Index);
    return {static_cast<int32_t>(p.Left) + 1, static_cast<int32_t>(p.Top) + memo->LineHeight() / 2};
  }
};

uint8_t Green(uint32_t Px) { return static_cast<uint8_t>(Px >> 8); }

TEST(QuickMemoGui, TypingAndKeysThroughThePlatform) {
  Fixture f;
  f.memo->SetFocus();
  Pump();
  ASSERT_TRUE(f.memo->Focused());
  f.Type(u"hello world");
  EXPECT_EQ(f.memo->Text(), u"hello world");
  f.Key(VK_RETURN);
  f.Type(u"x\xd83d\xde00");
  EXPECT_EQ(f.memo->Text(), u"hello world\rx\xd83d\xde00");
  f.Key(VK_BACK);  // the emoji goes whole
  EXPECT_EQ(f.memo->Text(), u"hello world\rx");
  f.Key(VK_HOME);
  f.Key(VK_UP);
  EXPECT_EQ(f.memo->Model().Caret(), 0);
  // Ctrl+Delete without a selection: Clear is disabled, the word goes.
  f.Key(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(f.memo->Text(), u"world\rx");
  // Ctrl+A then Ctrl+Delete: Clear takes the key.
  f.Key('A', {VK_CONTROL});
  f.Key(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(f.memo->Text(), u"");
  f.Key('Z', {VK_CONTROL});
  EXPECT_EQ(f.memo->Text(), u"world\rx");
}

// Escape gives the focus away; Enter in a single-line memo moves it to the next control; Tab
// without qmUseTab never reaches the memo.
TEST(QuickMemoGui, DialogKeysThroughThePlatform) {
  Fixture f;
  auto* next = new TTestMemo(f.form);
  next->SetParent(f.root);
  next->SetBounds(10, 10, 50, 20);
  next->SetTabStop(true);
  f.memo->SetTabStop(true);
  f.memo->SetText(u"ab");
  f.memo->SetFocus();
  Pump();
  ASSERT_TRUE(f.memo->Focused());
  f.Key(VK_TAB);
  EXPECT_EQ(f.memo->Text(), u"ab");
  EXPECT_TRUE(next->Focused());
  f.memo->SetFocus();
  Pump();
  f.Key(VK_ESCAPE);
  EXPECT_FALSE(f.memo->Focused());
  f.memo->SetOptions({qmSingleLine});
  f.memo->SetFocus();
  Pump();
  ASSERT_TRUE(f.memo->Focused());
  f.Key(VK_RETURN);
  EXPECT_FALSE(f.memo->Focused());
  EXPECT_EQ(f.memo->Text(), u"ab");
}

TEST(QuickMemoGui, ClipboardCommandsAndTheMenusStates) {
  Fixture f;
  f.memo->SetText(u"one\rtwo");
  f.memo->SetFocus();
  Pump();
  // A right click without a selection opens the menu with Copy disabled (the menu's loop takes
  // the Escape waiting in the queue and closes it) ...
  PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageW(f.H(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.H()), MAKELPARAM(60, 60));
  TPopupMenu* m = f.memo->GetPopupMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->Items()->Items(3)->Enabled());
  // ... and a later selection copies with Ctrl+C all the same.
  f.Key('A', {VK_CONTROL});
  f.Key('C', {VK_CONTROL});
  std::u16string t;
  ASSERT_TRUE(ReadClipboardText(f.H(), t));
  EXPECT_EQ(t, u"one\r\ntwo");
  f.Key(VK_END);
  f.Key('V', {VK_CONTROL});
  EXPECT_EQ(f.memo->Text(), u"one\rtwoone\rtwo");
  // A view-only memo has no menu of its own.
  f.memo->SetAccessMode(qmViewOnly);
  EXPECT_EQ(f.memo->GetPopupMenu(), nullptr);
  EXPECT_FALSE(f.memo->TabStop());
  EXPECT_EQ(f.memo->Cursor(), crDefault);
}

TEST(QuickMemoGui, MouseSelection) {
  Fixture f;
  f.memo->SetText(u"alpha beta gamma");
  f.memo->SetFocus();
  Pump();
  const TPoint b = f.At(7);  // inside "beta"
  f.Click(b.X, b.Y);
  EXPECT_EQ(f.memo->Model().Caret(), 7);
  const TPoint g = f.At(12);
  f.Click(g.X, g.Y, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(f.memo->Model().SelStart(), 7);
  EXPECT_EQ(f.memo->Model().SelEnd(), 12);
  // A double click selects the word (and the gap after it).
  SendMessageW(f.H(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(b.X, b.Y));
  SendMessageW(f.H(), WM_LBUTTONUP, 0, MAKELPARAM(b.X, b.Y));
  EXPECT_EQ(f.memo->Model().GetSelText(), u"beta ");
  // A click in the top margin lands on the first line.
  f.Click(g.X, 0);
  EXPECT_LE(f.memo->Model().Caret(), 13);
}

TEST(QuickMemoGui, AWholePageScrollsWithTheWheelAndSavesBackUnchanged) {
  Fixture f;
  std::u16string page;
  page.reserve(size_t{1} << 20);
  for (size_t i = 0; page.size() < (size_t{1} << 20); ++i) {
    page += u"word";
    page += static_cast<char16_t>(u'a' + i % 26);
    page += i % 40 == 39 ? u'\r' : u' ';
  }
  page.resize(size_t{1} << 20);
  f.memo->SetText(page);
  ASSERT_GT(f.memo->VMax(), 100000);
  TScrollerModel* v = f.memo->Scroller(TCustomVectorPanel::kV);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(f.memo->Bar(TCustomVectorPanel::kV), nullptr);
  EXPECT_TRUE(f.memo->Bar(TCustomVectorPanel::kV)->Visible());
  EXPECT_EQ(f.memo->Bar(TCustomVectorPanel::kH), nullptr);  // wrapped: no horizontal bar
  POINT sp{50, 50};
  ClientToScreen(f.H(), &sp);
  int turns = 0;
  while (v->Position() < v->MoveMax() && turns < 20000) {
    SendMessageW(f.H(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120 * 50)), MAKELPARAM(sp.x, sp.y));
    f.memo->StopSmoothing();
    ++turns;
  }
  EXPECT_EQ(v->Position(), v->MoveMax());
  EXPECT_EQ(f.memo->VPos(), f.memo->MovableMax(TCustomVectorPanel::kV));
  EXPECT_EQ(f.memo->Text(), page);
}

// A middle-button drag pans the content; only the vertical axis can move, so the cursor is the
// vertical one and sideways motion is ignored.
TEST(QuickMemoGui, MiddleButtonPan) {
  Fixture f;
  std::u16string t;
  for (int i = 0; i < 80; ++i) t += u"line\r";
  f.memo->SetText(t);
  ASSERT_TRUE(f.memo->CanScroll(TCustomVectorPanel::kV));
  EXPECT_FALSE(f.memo->CanScroll(TCustomVectorPanel::kH));
  SendMessageW(f.H(), WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(50, 80));
  EXPECT_EQ(f.memo->Cursor(), crSizeNS);
  SendMessageW(f.H(), WM_MOUSEMOVE, MK_MBUTTON, MAKELPARAM(90, 20));
  f.memo->StopSmoothing();
  EXPECT_EQ(f.memo->VPos(), 60);
  EXPECT_EQ(f.memo->HPos(), 0);
  SendMessageW(f.H(), WM_MBUTTONUP, 0, MAKELPARAM(90, 20));
  EXPECT_EQ(f.memo->Cursor(), crIBeam);
}

// The side buttons go to the vertical bar: X1 presses its second arrow (one line down), X2 its
// first, each let go by the button's release wherever the pointer is; Alt has no horizontal bar
// to go to here, so the vertical one still takes it.
TEST(QuickMemoGui, SideButtonsPressTheVerticalBarsArrows) {
  Fixture f;
  std::u16string t;
  for (int i = 0; i < 80; ++i) t += u"line\r";
  f.memo->SetText(t);
  f.memo->SetVPos(200);
  f.memo->StopSmoothing();
  TQuickScrollBoxScroller* bar = f.memo->Bar(TCustomVectorPanel::kV);
  ASSERT_NE(bar, nullptr);
  struct Case {
    const char* Name;
    WORD Button;
    bool Alt;
    int Step;
  } cases[] = {
      {"X1", XBUTTON1, false, +1},
      {"X2", XBUTTON2, false, -1},
      {"X1 with Alt", XBUTTON1, true, +1},
  };
  for (const Case& c : cases) {
    const int32_t before = f.memo->VPos();
    const WORD mk = c.Button == XBUTTON1 ? MK_XBUTTON1 : MK_XBUTTON2;
    if (c.Alt) Keys({VK_MENU});
    SendMessageW(f.H(), WM_XBUTTONDOWN, MAKEWPARAM(mk, c.Button), MAKELPARAM(50, 50));
    Keys({});
    TQuickScrollerBtn* pressed = c.Step > 0 ? bar->Arrow2() : bar->Arrow1();
    EXPECT_TRUE(pressed->Down()) << c.Name;
    EXPECT_EQ(GetCapture(), f.H()) << c.Name;
    SendMessageW(f.H(), WM_XBUTTONUP, MAKEWPARAM(0, c.Button), MAKELPARAM(300, -40));  // outside
    EXPECT_FALSE(pressed->Down()) << c.Name;
    EXPECT_NE(GetCapture(), f.H()) << c.Name;
    Pump();
    f.memo->StopSmoothing();
    EXPECT_EQ(f.memo->VPos() - before, c.Step * f.memo->LineHeight()) << c.Name;
  }
}

// With both bars, Alt sends the side buttons to the horizontal one (X1 its first arrow).
TEST(QuickMemoGui, SideButtonsWithAltGoToTheHorizontalBar) {
  Fixture f;
  TQuickMemoOptions o = f.memo->Options();
  f.memo->SetOptions(o.Exclude(qmWordBreak).Exclude(qmCharBreak));
  std::u16string t;
  for (int i = 0; i < 80; ++i) t += u"a long line of text that runs well beyond the view\r";
  f.memo->SetText(t);
  ASSERT_TRUE(f.memo->CanScroll(TCustomVectorPanel::kH));
  ASSERT_TRUE(f.memo->CanScroll(TCustomVectorPanel::kV));
  f.memo->SetHPos(100);
  f.memo->StopSmoothing();
  TQuickScrollBoxScroller* h = f.memo->Bar(TCustomVectorPanel::kH);
  ASSERT_NE(h, nullptr);
  const int32_t v = f.memo->VPos(), before = f.memo->HPos();
  Keys({VK_MENU});
  SendMessageW(f.H(), WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), MAKELPARAM(50, 50));
  Keys({});
  EXPECT_TRUE(h->Arrow1()->Down());
  SendMessageW(f.H(), WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(50, 50));
  EXPECT_FALSE(h->Arrow1()->Down());
  Pump();
  f.memo->StopSmoothing();
  EXPECT_LT(f.memo->HPos(), before);
  EXPECT_EQ(f.memo->VPos(), v);
}

// Scrolling moves the pixels: a scroll by one line leaves only the uncovered line (and the fade
// rows at the view's edges) to be painted, and the screen then shows what a full repaint shows.
// The memo paints in its paint root's window, at (10, 10) there.
TEST(QuickMemoGui, ScrollingMovesThePixels) {
  Fixture f;
  std::u16string t;
  for (int i = 0; i < 80; ++i) t += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\r";
  f.memo->SetText(t);
  const HWND w = f.root->Handle();
  struct Case {
    const char* Name;
    bool Fade;
  } cases[] = {{"plain", false}, {"fade rows", true}};
  for (const Case& c : cases) {
    TQuickMemoOptions o = f.memo->Options();
    f.memo->SetOptions(c.Fade ? o.Include(qmVFadeOut) : o.Exclude(qmVFadeOut));
    f.memo->SetVPos(0);
    f.memo->StopSmoothing();
    Pump();
    UpdateWindow(w);
    const int32_t lh = f.memo->LineHeight();
    f.memo->SetVPos(lh);
    f.memo->StopSmoothing();
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w, rgn, FALSE);
    const int h = f.memo->ClientRect().Height(), my = f.memo->Margin().Y;
    EXPECT_FALSE(PtInRegion(rgn, 10 + 40, 10 + h / 2)) << c.Name << ": the middle of the view moved, not repainted";
    EXPECT_TRUE(PtInRegion(rgn, 10 + 40, 10 + h - lh / 2 - my)) << c.Name << ": the uncovered line";
    EXPECT_EQ(PtInRegion(rgn, 10 + 40, 10) != 0, c.Fade && my > 0) << c.Name << ": the top fade row";
    DeleteObject(rgn);
    UpdateWindow(w);
    HDC dc = GetDC(w);
    std::vector<COLORREF> moved, full;
    for (int y = 10; y < 10 + h; y += 3)
      for (int x = 10; x < 130; x += 2) moved.push_back(GetPixel(dc, x, y));
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    for (int y = 10; y < 10 + h; y += 3)
      for (int x = 10; x < 130; x += 2) full.push_back(GetPixel(dc, x, y));
    ReleaseDC(w, dc);
    EXPECT_TRUE(moved == full) << c.Name;
  }
}

// Random real messages (typing, keys with modifiers and shortcuts, clicks, drags, the wheel,
// pastes); after each one the memo's layout equals a fresh full layout of its text.
TEST(QuickMemoGui, RandomMessagesKeepTheLayoutExact) {
  Fixture f;
  struct FontLayout : IQuickMemoTextLayout {
    TQuickFont* Font;
    void Layout(const char16_t* T, size_t N, TQuickMemoRect& R, uint32_t Flags, float* P) override {
      TRectD r{R.Left, R.Top, R.Right, R.Bottom};
      Font->TextLayout(std::u16string(T, N), P, r, Flags);
      R = {r.Left, r.Top, r.Right, r.Bottom};
    }
  } lib;
  lib.Font = f.memo->QuickFont();
  f.memo->SetText(u"The quick brown fox\rjumps over the lazy dog, again and again and again.\r");
  f.memo->SetFocus();
  Pump();
  std::mt19937 rng(42);
  const int keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_BACK, VK_DELETE, VK_RETURN,
                      VK_SPACE, VK_PRIOR, VK_NEXT, 'Z', 'X', 'C', 'V', 'A'};
  for (int step = 0; step < 400; ++step) {
    const uint32_t k = rng() % 10;
    if (k < 4) {
      const char16_t cs[] = {u'a', u'e', u'W', u'.', u'9', 0x00E9, u'-'};
      f.Char(cs[rng() % std::size(cs)]);
    } else if (k < 7) {
      std::initializer_list<int> mods[] = {{}, {VK_SHIFT}, {VK_CONTROL}, {VK_SHIFT, VK_CONTROL}};
      f.Key(keys[rng() % std::size(keys)], mods[rng() % 4]);
    } else if (k < 9) {
      const int x = static_cast<int>(rng() % 240), y = static_cast<int>(rng() % 120);
      SendMessageW(f.H(), WM_LBUTTONDOWN, MK_LBUTTON | (rng() % 3 == 0 ? MK_SHIFT : 0), MAKELPARAM(x, y));
      SendMessageW(f.H(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rng() % 240, rng() % 120));
      SendMessageW(f.H(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    } else {
      WriteClipboardText(f.H(), rng() % 2 ? u"pasted\r\nlines of text " : u"x");
      f.Key('V', {VK_CONTROL});
    }
    if (!f.memo->Focused()) f.memo->SetFocus();
    TQuickMemoLayout full;
    full.LayoutAll(lib, f.memo->Text(), false, f.memo->Layout().Rect(), f.memo->Layout().Flags());
    const TQuickMemoLayout& lay = f.memo->Layout();
    ASSERT_EQ(lay.Count(), full.Count()) << "step " << step;
    for (size_t i = 0; i < full.Count(); ++i) {
      const TQuickMemoCharPos a = lay.Entry(i), b = full.Entry(i);
      ASSERT_TRUE(a.Left == b.Left && a.Right == b.Right && a.Top == b.Top) << "step " << step << " entry " << i;
    }
    const int32_t caret = f.memo->Model().Caret();
    ASSERT_TRUE(caret >= 0 && caret <= f.memo->Model().Length());
  }
  EXPECT_GT(f.memo->Layout().LineLayouts, 50);  // most edits were incremental
}

// 8 MiB of text through the clipboard lands whole and nothing of the memo's own text is lost;
// the paste returns after the first pieces of the layout and the rest goes a piece per message,
// so other messages are delivered meanwhile; the caret ends on the last line, in view.
TEST(QuickMemoGui, APasteOf8MiBLandsWholeWhileMessagesFlow) {
  Fixture f;
  f.memo->SetText(u"head tail");
  f.memo->SetFocus();
  Pump();
  f.memo->SetCaret(5);
  std::u16string big;
  big.reserve(size_t{4} << 20);
  for (size_t i = 0; big.size() < (size_t{4} << 20); ++i) big += i % 12 == 11 ? u"\r\n" : u"pasted ";
  big.resize(size_t{4} << 20);
  ASSERT_TRUE(WriteClipboardText(f.H(), big));
  f.Key('V', {VK_CONTROL});
  std::u16string expect;  // CR LF folded to CR
  expect.reserve(big.size());
  for (size_t i = 0; i < big.size(); ++i)
    if (!(big[i] == u'\n' && i > 0 && big[i - 1] == u'\r')) expect += big[i];
  EXPECT_EQ(f.memo->Model().Length(), static_cast<int32_t>(9 + expect.size()));
  EXPECT_EQ(f.memo->Text().substr(0, 5), u"head ");
  EXPECT_EQ(f.memo->Text().substr(5, expect.size()) == expect, true);
  EXPECT_EQ(f.memo->Text().substr(5 + expect.size()), u"tail");
  EXPECT_EQ(f.memo->Model().Caret(), static_cast<int32_t>(5 + expect.size()));
  const TQuickMemoLayout& lay = f.memo->Layout();
  ASSERT_TRUE(f.memo->LayoutPending());
  EXPECT_LT(lay.Count(), f.memo->Text().size() / 2);
  // The message loop runs: between two of the memo's layout steps a posted message and a
  // paint are delivered.
  int rounds = 0;
  bool gotPosted = false, gotPaint = false;
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  InvalidateRect(f.H(), nullptr, FALSE);
  MSG m;
  while (f.memo->LayoutPending() && GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.hwnd == nullptr && m.message == WM_NULL) {
      gotPosted = true;
      continue;
    }
    gotPaint |= m.hwnd == f.H() && m.message == WM_PAINT;
    const bool step = m.hwnd == f.H() && m.message == WM_TIMER && m.wParam == TQuickCustomMemo::kLayoutTimer;
    TranslateMessage(&m);
    DispatchMessageW(&m);
    if (step) {
      rounds += gotPosted && gotPaint;
      gotPosted = gotPaint = false;
      PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
      InvalidateRect(f.H(), nullptr, FALSE);
    }
  }
  Pump();
  f.memo->StopSmoothing();
  EXPECT_GE(rounds, 4);
  // The layout reaches the end of the text: the caret sits on the last line, scrolled into view.
  ASSERT_FALSE(f.memo->LayoutPending());
  ASSERT_EQ(lay.Count(), f.memo->Text().size() + 2);
  EXPECT_GT(f.memo->Model().CaretY(), lay.GetCharPos(0).Top + 1000);
  EXPECT_EQ(f.memo->Model().CaretY(), lay.GetCharPos(f.memo->Model().Length()).Top);
  const float y = f.memo->Model().CaretY();
  EXPECT_LE(f.memo->VPos(), y);
  EXPECT_LE(y + f.memo->LineHeight(), f.memo->VPos() + f.memo->ClientRect().Height());
  EXPECT_EQ(f.memo->VMax(), lay.VMax());
}

// Input during a pending layout is handled against the whole text: Left after the paste puts
// the caret on the last line, where the complete layout has it.
TEST(QuickMemoGui, InputCompletesAPendingLayoutFirst) {
  Fixture f;
  f.memo->SetFocus();
  Pump();
  std::u16string big;
  for (size_t i = 0; big.size() < (size_t{1} << 20); ++i) big += i % 12 == 11 ? u"\r" : u"pasted ";
  big += u"last";
  ASSERT_TRUE(WriteClipboardText(f.H(), big));
  f.Key('V', {VK_CONTROL});
  ASSERT_TRUE(f.memo->LayoutPending());
  f.Key(VK_LEFT, {});
  EXPECT_FALSE(f.memo->LayoutPending());
  const int32_t caret = f.memo->Model().Caret();
  EXPECT_EQ(caret, static_cast<int32_t>(big.size() - 1));
  EXPECT_EQ(f.memo->Model().CaretY(), f.memo->Layout().GetCharPos(caret).Top);
  EXPECT_GT(f.memo->Model().CaretY(), 1000);
  Pump();
}

TEST(QuickMemoGui, SelectionOpacities) {
  Fixture f;
  f.memo->SetSelColor(0x80FF0000);  // red at alpha 128: opacity 129
  f.memo->SetText(u"MMMMMMMM");
  f.memo->SetFocus();
  Pump();
  f.memo->Model().SetSelection(0, 8);
  const TPoint p = f.At(2);
  auto pic = f.Picture();
  const uint32_t px = *pic->Pixel32(p.X, p.Y - 4);  // selection, away from the glyph strokes
  // White under red at 129/256: green and blue fall to about 127, red stays.
  EXPECT_NEAR(Green(px), 255 - 255 * 129 / 256, 2);
  EXPECT_EQ((px >> 16) & 0xFF, 255u);
  // Editable but not focused: a third.
  f.memo->Model().SetSelection(0, 8);
  Unfocus(f.memo);
  Pump();
  pic = f.Picture();
  EXPECT_NEAR(Green(*pic->Pixel32(p.X, p.Y - 4)), 255 - 255 * 43 / 256, 2);
  // Read-only: two thirds.
  f.memo->SetAccessMode(qmReadOnly);
  f.memo->Model().SetSelection(0, 8);
  pic = f.Picture();
  EXPECT_NEAR(Green(*pic->Pixel32(p.X, p.Y - 4)), 255 - 255 * 86 / 256, 2);
}

// The caret's pixels at its blink phases, and none in a read-only memo.
TEST(QuickMemoGui, CaretBlinkPhasesAndTheReadOnlyLook) {
  Fixture f;
  f.memo->SetText(u"ab");
  f.memo->SetFocus();
  Pump();
  f.memo->SetCaret(1);
  const TQuickMemoCharPos c = f.memo->Layout().GetCharPos(1);
  const int x = static_cast<int>(std::lround(c.Left)), y = static_cast<int>(c.Top) + 2;
  struct Phase { uint32_t Since; int32_t Alpha; } phases[] = {{0, 256}, {300, 128}, {500, 0}, {900, 256}};
  const uint32_t start = f.memo->Now;
  f.memo->Model().ResetBlink();
  for (const auto& ph : phases) {
    f.memo->Now = start + ph.Since;
    f.memo->BlinkCaret();
    EXPECT_EQ(f.memo->CaretAlpha(), ph.Alpha) << ph.Since;
    auto pic = f.Picture();
    const uint8_t g = Green(*pic->Pixel32(x, y));
    // The caret is the font colour (0x20) at the blink's opacity over white.
    EXPECT_NEAR(g, 255 - (255 - 0x20) * ph.Alpha / 256, 3) << ph.Since;
  }
  EXPECT_TRUE(f.memo->SystemCaretShown());
  f.memo->SetAccessMode(qmReadOnly);
  Pump();
  EXPECT_FALSE(f.memo->Focused());  // a mode change takes the focus
  EXPECT_EQ(f.memo->Model().CaretX(), TQuickMemoModel::kNoCaret);
  auto pic = f.Picture();
  EXPECT_EQ(Green(*pic->Pixel32(x, y)), 255);
}

TEST(QuickMemoGui, ZoomKeepsTheCharacterAndStopsAtItsLimits) {
  Fixture f(240, 120, 12);
  std::u16string t;
  for (int i = 0; i < 60; ++i) t += u"line " + Utf8ToUtf16(std::to_string(i)) + u"\r";
  f.memo->SetText(t);
  f.memo->SetFocus();
  Pump();
  f.memo->RunCommand(mcZoomIn);
  EXPECT_EQ(f.memo->QuickFont()->Height(), 13.0f);
  for (int i = 0; i < 40; ++i) f.memo->RunCommand(mcZoomIn);
  EXPECT_EQ(f.memo->QuickFont()->Height(), 32.0f);
  // Zoom at the bottom: the position stays within the movable range (no blank band).
  f.memo->SetCaret(-2);
  f.memo->StopSmoothing();
  f.memo->RunCommand(mcZoomOut);
  EXPECT_LE(f.memo->VPos(), f.memo->MovableMax(TCustomVectorPanel::kV));
  // Read-only without a caret: anchored at the view's top-left, no crash.
  f.memo->SetAccessMode(qmReadOnly);
  f.memo->RunCommand(mcZoomOut);
  EXPECT_EQ(f.memo->QuickFont()->Height(), 30.0f);
}

// A single-line numerical memo draws its number's decimal part marked; the layout text and a
// multi-line memo's text stay as typed.
TEST(QuickMemoGui, ASingleLineNumberIsDrawnWithItsDecimalMark) {
  Fixture f;
  f.memo->SetOptions({qmSingleLine, qmNumerical});
  f.memo->SetText(u"-12.50");
  EXPECT_EQ(f.memo->GetDisplayText(true), u"-12\uE5A0.50\r");
  EXPECT_EQ(f.memo->GetDisplayText(false), u"-12.50\r");
  f.memo->SetText(u"1.2.3");
  EXPECT_EQ(f.memo->GetDisplayText(true), u"1.2.3\r");
  f.memo->SetOptions({qmNumerical});
  f.memo->SetText(u"12.5");
  EXPECT_EQ(f.memo->GetDisplayText(true), u"12.5\r");
}

// A touch pan scrolls the memo vertically only, the content point under the fingers staying
// under them; its end releases the vertical bar. An update without its begin moves nothing.
TEST(QuickMemoGui, TouchPanScrollsVertically) {
  Fixture f;
  test::TTestGestures g;
  f.memo->SetOptions({});  // no wrap: long lines give a horizontal bar too
  std::u16string t;
  for (int i = 0; i < 80; ++i) t += u"a line much wider than the memo is, so that it scrolls sideways\r";
  f.memo->SetText(t);
  ASSERT_TRUE(f.memo->CanScroll(TCustomVectorPanel::kH));
  ASSERT_TRUE(f.memo->CanScroll(TCustomVectorPanel::kV));
  int released = 0;
  struct TCount : TObject {
    int* N;
    void Released(TObject*) { ++*N; }
  } count;
  count.N = &released;
  f.memo->Bar(TCustomVectorPanel::kV)->OnRelease = TNotifyEvent(&count, &TCount::Released);
  g.Post(f.H(), gidPan, 0, POINT{50, 20});
  f.memo->StopSmoothing();
  EXPECT_EQ(f.memo->VPos(), 0);
  g.Post(f.H(), gidPan, gfBegin, POINT{100, 90});
  g.Post(f.H(), gidPan, 0, POINT{40, 30});
  f.memo->StopSmoothing();
  EXPECT_EQ(f.memo->VPos(), 60);
  EXPECT_EQ(f.memo->HPos(), 0);
  EXPECT_EQ(released, 0);
  g.Post(f.H(), gidPan, gfEnd, POINT{40, 10});
  f.memo->StopSmoothing();
  EXPECT_EQ(f.memo->VPos(), 80);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(g.Closed, 4);  // handled, also the update without a begin
}

// A touch zoom: the height follows the finger distance scaled by the ratio at the begin, the
// character under the gesture's centre keeps its height on the screen, and the zoom's limits
// hold. Other gestures are left to the platform.
TEST(QuickMemoGui, TouchZoomFollowsTheFingersAroundTheirCentre) {
  Fixture f(240, 120, 16);
  test::TTestGestures g;
  std::u16string t;
  for (int i = 0; i < 60; ++i) t += u"line " + Utf8ToUtf16(std::to_string(i)) + u"\r";
  f.memo->SetText(t);
  f.memo->SetVPos(200);
  f.memo->StopSmoothing();
  const POINT centre{60, 50};
  g.Post(f.H(), gidZoom, 0, centre, 150);  // an update without its begin zooms nothing
  EXPECT_EQ(f.memo->QuickFont()->Height(), 16.0f);
  g.Post(f.H(), gidZoom, gfBegin, centre, 100);
  EXPECT_EQ(f.memo->QuickFont()->Height(), 16.0f);  // the begin only takes the ratio
  g.Post(f.H(), gidZoom, 0, centre, 150);
  EXPECT_EQ(f.memo->QuickFont()->Height(), 24.0f);
  g.Post(f.H(), gidZoom, 0, centre, 1000);
  EXPECT_EQ(f.memo->QuickFont()->Height(), 32.0f);  // held to 32 pixels at 100 %
  g.Post(f.H(), gidZoom, gfEnd, centre, 25);
  EXPECT_EQ(f.memo->QuickFont()->Height(), 8.0f);   // and to 8
  g.Post(f.H(), gidZoom, 0, centre, 200);  // ended: no ratio any more
  EXPECT_EQ(f.memo->QuickFont()->Height(), 8.0f);
  EXPECT_EQ(g.Closed, 6);
  g.Post(f.H(), gidRotate, gfBegin, centre);
  EXPECT_EQ(g.Closed, 6);
}

// The character under the centre stays at the centre's height while the fingers spread.
TEST(QuickMemoGui, TouchZoomKeepsTheCharacterUnderTheCentre) {
  Fixture f(240, 120, 12);
  test::TTestGestures g;
  std::u16string t;
  for (int i = 0; i < 60; ++i) t += u"line " + Utf8ToUtf16(std::to_string(i)) + u"\r";
  f.memo->SetText(t);
  f.memo->SetVPos(300);
  f.memo->StopSmoothing();
  const POINT centre{40, 60};
  const int32_t under = f.memo->Layout().CharAtPoint(centre.x + f.memo->HPos(), centre.y + f.memo->VPos(), f.memo->Text());
  g.Post(f.H(), gidZoom, gfBegin, centre, 120);
  g.Post(f.H(), gidZoom, 0, centre, 180);
  ASSERT_EQ(f.memo->QuickFont()->Height(), 18.0f);
  const int32_t top = static_cast<int32_t>(std::lround(f.memo->Layout().GetCharPos(under).Top));
  EXPECT_EQ(top - f.memo->VPos(), centre.y);
}

// The gesture-notify message configures the memo's window for two-finger zoom and pan, with
// single-finger vertical pan only when it is view-only (one finger selects otherwise).
TEST(QuickMemoGui, GestureNotifyConfiguresZoomAndPanByEditMode) {
  Fixture f;
  test::TTestGestures g;
  SendMessageW(f.H(), WM_GESTURENOTIFY, 0, 0);
  f.memo->SetAccessMode(qmViewOnly);
  SendMessageW(f.H(), WM_GESTURENOTIFY, 0, 0);
  ASSERT_EQ(g.Configured.size(), 2u);
  struct Want {
    uint32_t Id, Want, Block;
  } full[] = {{gidZoom, 1, 0}, {gidPan, 1, 0x1E}, {gidRotate, 0, 1}, {gidTwoFingerTap, 0, 1}, {gidPressAndTap, 0, 1}},
    view[] = {{gidZoom, 1, 0}, {gidPan, 3, 0x1C}, {gidRotate, 0, 1}, {gidTwoFingerTap, 0, 1}, {gidPressAndTap, 0, 1}};
  for (int m = 0; m < 2; ++m) {
    const auto& c = g.Configured[m].Configs;
    ASSERT_EQ(c.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      const Want& w = (m == 0 ? full : view)[i];
      EXPECT_EQ(c[i].Id, w.Id) << m << " " << i;
      EXPECT_EQ(c[i].Want, w.Want) << m << " " << i;
      EXPECT_EQ(c[i].Block, w.Block) << m << " " << i;
    }
  }
  EXPECT_EQ(f.memo->Touch()->TabletOptions(), toPressAndHold);
  EXPECT_FALSE(f.memo->Touch()->ParentTabletOptions());
}

// The notebook's form resource names the memo by class and sets it by property names.
TEST(QuickMemoGui, AFormResourceMakesAndSetsAMemo) {
  RegisterMemoClasses();
  TForm* form = new TForm(nullptr);
  ReadComponentResText(
      "object F: TForm\n"
      "  object InfoEdit: TQuickMemo\n"
      "    Left = 4\n    Top = 4\n    Width = 200\n    Height = 100\n"
      "    Options = [qmWordBreak, qmUseTab]\n"
      "    AccessMode = qmReadOnly\n"
      "    ScrollerStyle = ssSimpleTransparent\n"
      "    ScrollOptions = [sbPan, sbElastic, sbInertia]\n"
      "    SelColor = -8339201\n"
      "    Text = 'first'#13'second'\n"
      "  end\n"
      "end\n",
      "memo test", form);
  auto* m = dynamic_cast<TQuickMemo*>(form->FindComponent(u"InfoEdit"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Options(), (TQuickMemoOptions{qmWordBreak, qmUseTab}));
  EXPECT_EQ(m->AccessMode(), qmReadOnly);
  EXPECT_EQ(m->ScrollerStyle(), ssSimpleTransparent);
  EXPECT_EQ(m->ScrollOptions(), sbPan | sbElastic | sbInertia);
  EXPECT_EQ(m->SelColor(), 0xFF80C0FFu);
  EXPECT_EQ(m->Text(), u"first\rsecond");
  Free(form);
}

// A memo made at 100 % and scaled to 200 % by its own scaling looks as one made at 200 %:
// margins, scroll bar sizes, font, layout and extents all double.
TEST(QuickMemoGui, ScalingTo200PercentLooksLikeAMemoMadeThere) {
  const std::u16string text =
      u"Verse two: slower, let the pads breathe.\rBridge at bar 33 \u2014 try the Rhodes an octave up, "
      u"then back to the strings for the last chorus.\r\rMix notes: kick too loud under the bass; "
      u"vocal delay 3/16.\rOne more line\rand another\rand the last.";
  TDispMetrics m2;
  m2.SetPPI(192, 192);
  auto make = [&](Fixture& f, bool scaled) {
    if (scaled) {
      f.memo->ScaleBy(2, 1);
      SetMetrics(f.memo, &m2);
    } else {
      SetMetrics(f.memo, &m2);
      f.memo->Model().SetMargin({8, 2});
      f.memo->SetScrollerSize(34, 34);
    }
    f.memo->SetText(text);
    f.memo->SetFocus();
    Pump();
    f.memo->Model().SetSelection(41, 57);
    f.memo->SetVPos(30);
    f.memo->StopSmoothing();
    Pump();
  };
  struct Result {
    std::unique_ptr<TDIB> Pic;
    int32_t Width, Height, MarginX, MarginY, VMax, VPos, LineHeight;
    float FontHeight;
  };
  auto result = [](Fixture& f) {
    return Result{f.Picture(), f.memo->Width(), f.memo->Height(), f.memo->Margin().X, f.memo->Margin().Y,
                  f.memo->VMax(), f.memo->VPos(), f.memo->LineHeight(), f.memo->QuickFont()->Height()};
  };
  Result a, b;
  {
    Fixture f(300, 150, 15.0f);
    f.form->SetBounds(40, 40, 640, 340);  // room for the scaled memo
    f.root->SetBounds(0, 0, 640, 340);
    f.memo->Model().SetMargin({4, 1});
    f.memo->SetScrollerSize(17, 17);
    make(f, true);
    a = result(f);
  }
  {
    Fixture f(600, 300, 30.0f);
    make(f, false);
    b = result(f);
  }
  EXPECT_EQ(a.Width, 600);
  EXPECT_EQ(a.Height, 300);
  EXPECT_EQ(a.MarginX, 8);
  EXPECT_EQ(a.MarginY, 2);
  EXPECT_EQ(a.FontHeight, 30.0f);
  EXPECT_EQ(a.VMax, b.VMax);
  EXPECT_EQ(a.VPos, b.VPos);
  EXPECT_EQ(a.LineHeight, b.LineHeight);
  int differ = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 600; ++x) differ += *a.Pic->Pixel32(x, y) != *b.Pic->Pixel32(x, y);
  EXPECT_EQ(differ, 0);
}

TEST(QuickMemoGallery, MemoAt100And200Percent) {
  const auto dir = std::filesystem::path(RZ_SOURCE_DIR) / "out" / "gallery";
  std::filesystem::create_directories(dir);
  for (int scale : {1, 2}) {
    TDispMetrics m;
    m.SetPPI(96 * scale, 96 * scale);
    Fixture f(300 * scale, 150 * scale, 15.0f * scale);
    SetMetrics(f.memo, &m);
    f.memo->Model().SetMargin({4 * scale, 1 * scale});
    f.memo->SetScrollerSize(17 * scale, 17 * scale);
    f.memo->SetSelColor(0xFF80C0FF);
    f.memo->SetText(
        u"Verse two: slower, let the pads breathe.\rBridge at bar 33 \u2014 try the Rhodes an octave up, "
        u"then back to the strings for the last chorus.\r\rMix notes: kick too loud under the bass; "
        u"vocal delay 3/16.");
    f.memo->SetFocus();
    Pump();
    f.memo->Model().SetSelection(41, 57);
    f.memo->SetCaret(57);
    f.memo->Model().ResetBlink();
    f.memo->BlinkCaret();
    auto pic = f.Picture();
    pic->SaveToPngFile(dir / ("memo_" + std::to_string(scale * 100) + ".png"));
    // A longer page scrolled half-way, with the notebook's floating scroll bar.
    std::u16string t;
    for (int i = 1; i <= 30; ++i)
      t += u"Take " + Utf8ToUtf16(std::to_string(i)) + u": guitar doubled, keep the second half of the fill.\r";
    f.memo->SetScrollerStyle(ssSimpleTransparent);
    f.memo->SetText(t);
    f.memo->Model().SetSelection(60, 75);
    f.memo->SetVPos(f.memo->MovableMax(TCustomVectorPanel::kV) / 2);
    f.memo->StopSmoothing();
    Pump();
    pic = f.Picture();
    pic->SaveToPngFile(dir / ("memo_scrolled_" + std::to_string(scale * 100) + ".png"));
  }
}

}  // namespace
}  // namespace rz
