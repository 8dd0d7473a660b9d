// The memo's commands on the real clipboard: Unicode text in both directions, CR LF out and
// folded back in, blocks read to their size and cut at their first zero, and a paste that
// changes nothing when the clipboard holds no text or cannot be opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "controls/memo/FixedPitchView.h"
#include "controls/memo/KeyScript.h"
#include "controls/memo/QuickMemoPlatform.h"

namespace rz {
namespace {

HWND Window() {
  static HWND w = CreateWindowExW(0, L"STATIC", L"clipboard owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  return w;
}

// A view whose clipboard is the platform's.
class ClipboardView : public test::FixedPitchView {
 public:
  bool GetClipboardText(std::u16string& T) override { return ReadClipboardText(Window(), T); }
  bool HasClipboardText() override { return ClipboardOffersText(); }
  void SetClipboardText(const std::u16string& T) override { WriteClipboardText(Window(), T); }
};

struct Memo {
  ClipboardView View;
  TQuickMemoModel M{View};
  int Changes = 0;
  Memo() {
    M.SetOptions({qmWordBreak});
    View.Attach(M);
    M.OnChange = TQuickMemoEvent::Bind<&Memo::Changed>(this);
  }
  void Changed(TQuickMemoModel&) { ++Changes; }
};

// Puts a raw block of Bytes bytes on the clipboard as Unicode text.
void PutBlock(const void* Data, size_t Bytes) {
  ASSERT_TRUE(OpenClipboard(Window()));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Bytes);
  std::memcpy(GlobalLock(h), Data, Bytes);
  GlobalUnlock(h);
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, h), nullptr);
  CloseClipboard();
}

void Clear() {
  ASSERT_TRUE(OpenClipboard(Window()));
  EmptyClipboard();
  CloseClipboard();
}

TEST(QuickMemoClipboardGui, CopyPutsCRLFAndPasteFoldsItBack) {
  ASSERT_NE(Window(), nullptr);
  Memo m;
  m.M.SetText(u"one\rtwo \xd83d\xde00");
  RunKeys(m.M, m.View, u"C-A C-C");
  std::u16string t;
  ASSERT_TRUE(ReadClipboardText(Window(), t));
  EXPECT_EQ(t, u"one\r\ntwo \xd83d\xde00");
  EXPECT_TRUE(ClipboardOffersText());
  // The platform offers the same text as CF_TEXT too.
  ASSERT_TRUE(OpenClipboard(Window()));
  HANDLE a = GetClipboardData(CF_TEXT);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(a))).substr(0, 8), "one\r\ntwo");
  GlobalUnlock(a);
  CloseClipboard();
  RunKeys(m.M, m.View, u"End C-V");
  EXPECT_EQ(m.M.Text(), u"one\rtwo \xd83d\xde00one\rtwo \xd83d\xde00");
}

TEST(QuickMemoClipboardGui, BlocksAreReadToTheirSizeAndCutAtTheFirstZero) {
  const char16_t noEnd[] = {u'a', u'b', u'c'};  // no terminator in the block
  PutBlock(noEnd, sizeof noEnd);
  std::u16string t;
  ASSERT_TRUE(ReadClipboardText(Window(), t));
  // Nothing beyond the block: its text or (Wine takes the last unit for the terminator) less.
  EXPECT_FALSE(t.empty());
  EXPECT_EQ(std::u16string(u"abc").substr(0, t.size()), t);
  const char16_t mid[] = {u'x', 0, u'y', 0};
  PutBlock(mid, sizeof mid);
  Memo m;
  m.M.SetText(u"12");
  m.M.SetCaret(1);
  RunKeys(m.M, m.View, u"C-V");
  EXPECT_EQ(m.M.Text(), u"1x2");
}

TEST(QuickMemoClipboardGui, NothingChangesWithoutTextOrWhenTheClipboardIsBusy) {
  Memo m;
  m.M.SetText(u"abcdef");
  m.M.SetSelection(1, 4);
  Clear();
  EXPECT_FALSE(ClipboardOffersText());
  m.Changes = 0;
  m.M.PasteFromClipboard();
  EXPECT_EQ(m.M.Text(), u"abcdef");
  EXPECT_TRUE(m.M.HasSelection());
  EXPECT_FALSE(m.M.CanUndo());
  EXPECT_EQ(m.Changes, 0);
  // Another window holds the clipboard open: it cannot be opened, and nothing changes.
  WriteClipboardText(Window(), u"text");
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(OpenClipboard(other));
  m.M.PasteFromClipboard();
  CloseClipboard();
  DestroyWindow(other);
  EXPECT_EQ(m.M.Text(), u"abcdef");
  EXPECT_EQ(m.Changes, 0);
  // Once free, the same paste replaces the selection.
  m.M.PasteFromClipboard();
  EXPECT_EQ(m.M.Text(), u"atextef");
  EXPECT_EQ(m.Changes, 1);
}

}  // namespace
}  // namespace rz
