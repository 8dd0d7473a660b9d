// The notebook model through the host's table, with the plain editor standing in for the form.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeHost.h"
#include "platform/Strings.h"
#include "plugin/TestPlug.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds expected stream bytes.
struct B {
  Bytes V;
  B& I32(int32_t x) {
    // The cast to unsigned comes before the shift so that negative values split cleanly: -1
    // becomes FF FF FF FF. The low byte goes first, so 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) V.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
    return *this;
  }
  B& U8(uint8_t x) {
    V.push_back(x);
    return *this;
  }
  B& Text(const std::u16string& t) {
    // Each UTF-16 unit gives two bytes, low byte first, with no terminator, so a reader depends on
    // the count written before it.
    for (char16_t c : t) {
      V.push_back(static_cast<uint8_t>(c));
      V.push_back(static_cast<uint8_t>(c >> 8));
    }
    return *this;
  }
  B& Counted(const std::u16string& t) {
    // The count is in UTF-16 units, not bytes. The value 255 is kept as the mark for a long count,
    // so 254 is the largest that fits in one byte. A text of 255 units starts FF, then FF 00 00
    // 00.
    if (t.size() < 255) U8(static_cast<uint8_t>(t.size()));
    else U8(255).I32(static_cast<int32_t>(t.size()));
    return Text(t);
  }
};

// Plug and Obj are two views of one instance: Obj is driven through the table as a host would do
// it, and Plug is used to look at the result. The instance is released through DestroyPlugin and
// not with delete.
struct NotebookTest : ::testing::Test {
  test::TFakeHost Host;
  TTestPlug* Plug = nullptr;
  TTarvelPlugObject* Obj = nullptr;
  void SetUp() override { Renew(); }
  void TearDown() override { Obj->Table->DestroyPlugin(Obj); }
  // On the first call Obj is null and there is nothing to destroy. Later calls end the old
  // instance first, so references taken from Ed() or Plug before a Renew must not be used after
  // it.
  void Renew() {
    if (Obj) Obj->Table->DestroyPlugin(Obj);
    Plug = new TTestPlug(1, &Host.Host);
    Obj = Plug->Object();
  }
  // Looks the editor up on each call, so it follows Plug across a Renew. The cast holds only while
  // the instance was built with the plain editor.
  TPlainNotebookEditor& Ed() { return *static_cast<TPlainNotebookEditor*>(Plug->Editor()); }
  int32_t Param(int32_t Value, int32_t Flags, int32_t Index = 0) { return Obj->Table->HandleParam(Obj, Index, Value, Flags); }
  Bytes Save() {
    TMemoryStateStream s;
    Obj->Table->SaveLoadState(Obj, &s, 1);
    return s.Data();
  }
  // A small Chunk makes the stream hand over its data in short pieces, so the loader has to keep
  // reading until a field is complete.
  void Load(const Bytes& b, uint32_t Chunk = 0xFFFFFFFFu) {
    TMemoryStateStream s(b, Chunk);
    Obj->Table->SaveLoadState(Obj, &s, 0);
  }
  // This changes the memo alone. The page model takes the text over later, when the page is
  // switched or the state is saved.
  void Type(const std::u16string& t) { Ed().FText = t; }  // the user edits the memo
};

TEST_F(NotebookTest, NewInstanceShowsWelcomePageAndSavesItByteForByte) {
  EXPECT_EQ(Plug->ParamValue(), 1);
  EXPECT_EQ(Plug->ShownPage(), 1);
  EXPECT_EQ(Ed().FText, kWelcomeText);
  EXPECT_EQ(Ed().FSelector, 1);
  std::u16string welcome = kWelcomeText;
  ASSERT_EQ(welcome.size(), 98u);
  // In order: version 0, current page 1, then one entry made of page number 1, length 98 and 196
  // text bytes, then the end mark -1 and the editing byte. The 99 empty pages get no entry, so the
  // whole state is 214 bytes.
  Bytes expected = B().I32(0).I32(1).I32(1).U8(98).Text(welcome).I32(-1).U8(1).V;
  EXPECT_EQ(Save(), expected);
  EXPECT_EQ(expected.size(), 4 + 4 + 4 + 1 + 196 + 4 + 1u);
}

TEST_F(NotebookTest, LengthFormsAroundTheOneByteLimit) {
  struct Row {
    size_t Len;
    Bytes Head;  // page number and length field
  } rows[] = {
      {1, B().I32(1).U8(1).V},
      {254, B().I32(1).U8(254).V},
      {255, B().I32(1).U8(255).I32(255).V},
      {70000, B().I32(1).U8(255).I32(70000).V},
  };
  for (const Row& r : rows) {
    // The letter would fit in one byte, but the stream must still spend two on it (E4 00), which
    // shows that the text is not narrowed.
    std::u16string text(r.Len, u'\u00e4');
    text[0] = u'\xD800';  // lone surrogates travel untouched
    Type(text);
    Bytes saved = Save();
    Bytes expected = B().I32(0).I32(1).V;
    expected.insert(expected.end(), r.Head.begin(), r.Head.end());
    B tail;
    tail.Text(text).I32(-1).U8(1);
    expected.insert(expected.end(), tail.V.begin(), tail.V.end());
    EXPECT_EQ(saved, expected) << r.Len;
    Renew();
    // Seven is odd, so pieces end in the middle of a UTF-16 unit, and the 508 bytes of the
    // 254-unit text cannot arrive at once.
    Load(saved, 7);
    EXPECT_EQ(Plug->Page(1), text) << r.Len;
    EXPECT_EQ(Ed().FText, text);
  }
}

// The rows show that 0x01 stores, 0x10 shows and 0x20 takes the value as a fraction. The value
// 65535 gives 99 and not 100, so scaling rounds down and the last page needs the full 65536. With
// 0x02 the stored page comes back whatever Value says, while flags 0 hand the value back as it
// came.
TEST_F(NotebookTest, HandleParamFlagTable) {
  struct Row {
    int32_t Value, Flags;
    int32_t Result, ParamAfter, ShownAfter;
  } rows[] = {
      {32768, 0x31, 50, 50, 50},      // fraction of 65536, stored and shown
      {0, 0x31, 1, 1, 1},             {65535, 0x31, 99, 99, 99},
      {65536, 0x31, 100, 100, 100},   {7, 0x10, 7, 1, 7},  // show without store
      {9, 0x01, 9, 9, 1},             // store without show
      {42, 0x02, 1, 1, 1},            // read
      {42, 0x00, 42, 1, 1},           // nothing stored or shown
      {12, 0x15, 12, 12, 12},         // the editor's own change; 0x04 is ignored
      {500, 0x11, 100, 100, 100},     {-3, 0x11, 1, 1, 1},  // out of range: clamped
      {INT32_MIN, 0x31, 1, 1, 1},     {INT32_MAX, 0x31, 100, 100, 100},
  };
  for (const Row& r : rows) {
    // Store and show leave lasting state, so each row starts from a new instance with parameter 1
    // and page 1 shown. Without this a row could pass on what the row before it left behind.
    Renew();
    EXPECT_EQ(Param(r.Value, r.Flags), r.Result) << r.Value << " flags " << r.Flags;
    EXPECT_EQ(Plug->ParamValue(), r.ParamAfter) << r.Value << " flags " << r.Flags;
    EXPECT_EQ(Plug->ShownPage(), r.ShownAfter) << r.Value << " flags " << r.Flags;
    // The selector follows the shown page, not the parameter: after storing 9 with 0x01 it still
    // stands at 1.
    EXPECT_EQ(Ed().FSelector, r.ShownAfter);
  }
}

TEST_F(NotebookTest, OtherParameterIndexesAreIgnored) {
  for (int32_t index : {1, 2, -1, INT32_MAX}) {
    // Getting 55 back unchanged shows that neither scaling nor storing ran. For index 0, 55 taken
    // as a fraction of 65536 would have ended at the low end of the pages.
    EXPECT_EQ(Param(55, 0x31, index), 55);
    EXPECT_EQ(Plug->ParamValue(), 1);
    EXPECT_EQ(Plug->ShownPage(), 1);
  }
}

// Two page numbers are in play. The typed text belongs to page 7, the one on display, while the
// current-page field of the stream holds the stored parameter, still 1.
TEST_F(NotebookTest, ShowWithoutStoreSavesTheParameterNotTheShownPage) {
  Param(7, 0x10);
  Type(u"seven");
  Bytes saved = Save();
  EXPECT_EQ(saved, B().I32(0).I32(1).I32(1).Counted(kWelcomeText).I32(7).Counted(u"seven").I32(-1).U8(1).V);
}

TEST_F(NotebookTest, PageSwitchKeepsEdits) {
  Param(3, 0x11);
  Type(u"three");
  // The switch must take the memo's text into page 3 before it puts page 4's text there. In the
  // other order "three" would be overwritten and lost.
  Param(4, 0x11);
  EXPECT_EQ(Plug->Page(3), u"three");
  EXPECT_EQ(Ed().FText, u"");
  Type(u"four");
  Param(3, 0x11);
  EXPECT_EQ(Ed().FText, u"three");
  EXPECT_EQ(Plug->Page(4), u"four");
}

TEST_F(NotebookTest, SamePageTouchesNeitherMemoNorSelector) {
  Type(u"unsaved edit");
  // Counting the writes also catches a rewrite with identical text, which a comparison of the text
  // alone would miss.
  int texts = Ed().TextSets, sels = Ed().SelectorSets;
  Param(1, 0x11);
  EXPECT_EQ(Ed().TextSets, texts);
  EXPECT_EQ(Ed().SelectorSets, sels);
  EXPECT_EQ(Ed().FText, u"unsaved edit");
}

// A load replaces the notebook and does not merge into it: the welcome text of the new instance
// has to go although the stream never mentions page 1.
TEST_F(NotebookTest, LoadWithNoEntriesEmptiesPagesAndShowsTheSavedPage) {
  Load(B().I32(0).I32(17).I32(-1).U8(1).V);
  for (int n = 1; n <= 100; ++n) EXPECT_TRUE(Plug->Page(n).empty()) << n;
  EXPECT_EQ(Plug->ParamValue(), 17);
  EXPECT_EQ(Plug->ShownPage(), 17);
  EXPECT_EQ(Ed().FSelector, 17);
  EXPECT_EQ(Ed().FText, u"");
}

TEST_F(NotebookTest, LoadSetsEditingWithNotificationAndIgnoresVersion) {
  Load(B().I32(12345).I32(2).I32(2).Counted(u"two").I32(-1).U8(0).V);
  EXPECT_FALSE(Ed().FDown);
  EXPECT_TRUE(Ed().ReadOnly) << "the toggle's click handler ran";
  EXPECT_EQ(Ed().FText, u"two");
  // The save writes version 0 again, not the 12345 that was loaded, and the editing byte 0 makes
  // it through the round trip.
  EXPECT_EQ(Save(), B().I32(0).I32(2).I32(2).Counted(u"two").I32(-1).U8(0).V);
  Load(B().I32(0).I32(2).I32(-1).U8(7).V);
  EXPECT_TRUE(Ed().FDown) << "any non-zero byte is on";
}

TEST_F(NotebookTest, RoundTripOfAFullNotebookWithShortReads) {
  for (int n = 1; n <= 100; ++n) {
    Param(n, 0x11);
    // The lengths fall on both sides of the one-byte limit. Page 11 gets 8 + 7 = 15 units and the
    // short count, page 10 gets 371 + 7 = 378 units and the long one. The carriage return and the
    // non-ASCII letter must come through unchanged.
    Type(std::u16string(static_cast<size_t>(n * 37 % 400 + 1), static_cast<char16_t>(u'A' + n % 26)) + u"\r" +
         Utf8ToUtf16("p\xC3\xA4ge ") + static_cast<char16_t>(u'0' + n % 10));
  }
  // Leaving page 100 moves its text from the memo into the model, and 63 is a current page that
  // differs from both the first and the last one written.
  Param(63, 0x11);
  Bytes saved = Save();
  TNotebookPages before;
  // The pages are copied out here because Renew destroys the instance that holds them.
  for (int n = 1; n <= 100; ++n) before[n] = Plug->Page(n);
  Renew();
  // Pieces of three bytes are smaller than a 4-byte field, so even the numbers have to be put
  // together from several reads.
  Load(saved, 3);
  for (int n = 1; n <= 100; ++n) EXPECT_EQ(Plug->Page(n), before[n]) << n;
  EXPECT_EQ(Plug->ShownPage(), 63);
  EXPECT_EQ(Save(), saved);
}

// An entry with an unusable page number must still have its text read past. Otherwise the loader
// would take text bytes for the next page number and never reach page 5. The entry for page 101
// has 300 units, so skipping is also tried with the long count.
TEST_F(NotebookTest, PageNumbersOutsideTheNotebookAreSkipped) {
  Bytes b = B().I32(0).I32(5).I32(0).Counted(u"zero").I32(101).Counted(std::u16string(300, u'x')).I32(INT32_MAX)
                .Counted(u"max").I32(5).Counted(u"five").I32(-1).U8(1).V;
  Load(b);
  EXPECT_EQ(Plug->Page(5), u"five") << "entries after skipped ones still load";
  for (int n : {1, 100}) EXPECT_TRUE(Plug->Page(n).empty());
  EXPECT_EQ(Ed().FText, u"five");
}

TEST_F(NotebookTest, CurrentPageOutOfRangeIsClamped) {
  struct Row {
    int32_t Stored, Shown;
  } rows[] = {{0, 1}, {-5, 1}, {101, 100}, {INT32_MIN, 1}, {INT32_MAX, 100}, {100, 100}};
  for (const Row& r : rows) {
    Load(B().I32(0).I32(r.Stored).I32(-1).U8(1).V);
    EXPECT_EQ(Plug->ParamValue(), r.Shown) << r.Stored;
    EXPECT_EQ(Plug->ShownPage(), r.Shown) << r.Stored;
  }
}

// A count is a claim that the stream may not be able to meet, so the load has to stop without
// keeping part of the entry. The current page was read before the bad count, which is why page 3
// is shown in each case.
TEST_F(NotebookTest, CountedLengthTheStreamCannotHoldEndsTheLoad) {
  struct Row {
    const char* Name;
    Bytes Data;
  } rows[] = {
      {"2 Gi units claimed, 4 bytes there", B().I32(0).I32(3).I32(3).U8(255).I32(INT32_MAX).Text(u"ab").V},
      {"negative length", B().I32(0).I32(3).I32(3).U8(255).I32(-2).Text(u"ab").I32(-1).U8(1).V},
      {"skipped entry claiming 1 Gi", B().I32(0).I32(3).I32(999).U8(255).I32(1 << 30).V},
  };
  for (const Row& r : rows) {
    // There is no Renew between the rows. From the second row on, page 3 still holds "after" from
    // the row before, and the failed load must clear that too.
    Load(r.Data);
    for (int n = 1; n <= 100; ++n) EXPECT_TRUE(Plug->Page(n).empty()) << r.Name;
    EXPECT_EQ(Plug->ShownPage(), 3) << r.Name;
    // The instance still works.
    Type(u"after");
    // Leaving page 3 makes the model take over the typed text, so the next check reads it from the
    // page and not from the memo.
    Param(4, 0x11);
    EXPECT_EQ(Plug->Page(3), u"after") << r.Name;
  }
}

TEST_F(NotebookTest, EveryTruncationOfASavedStateLoadsWhatCameBefore) {
  Param(2, 0x11);
  Type(u"second page");
  Param(9, 0x11);
  Type(std::u16string(300, u'n'));
  // Going back to page 2 makes the saved current page differ from the 1 of a new instance, so the
  // checks can tell whether that field was read.
  Param(2, 0x11);
  // New instances start with editing on. Saving it as off means that the toggle changes only if
  // the very last byte was read.
  Ed().SetEditingDown(false);
  Bytes full = Save();
  // Where each entry ends: page 1 (welcome), page 2, page 9, the end mark, the editing byte.
  size_t end1 = 8 + 4 + 1 + 196, end2 = end1 + 4 + 1 + 22, end9 = end2 + 4 + 5 + 600;
  // The entry ends work out to 209, 236 and 845, and the end mark and editing byte bring the total
  // to 850. If this sum is off, the expectations in the loop mean nothing, hence the ASSERT.
  ASSERT_EQ(full.size(), end9 + 4 + 1);
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    Renew();  // a new instance: page 1 welcome, editing on
    Load(Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut)));
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // An entry counts only when it is complete. A cut at 100 falls inside the welcome text, so
    // page 1 is empty, not partly filled, although the parameter is already 2.
    EXPECT_EQ(Plug->Page(1), cut >= end1 ? std::u16string(kWelcomeText) : u"");
    EXPECT_EQ(Plug->Page(2), cut >= end2 ? u"second page" : u"");
    EXPECT_EQ(Plug->Page(9), cut >= end9 ? std::u16string(300, u'n') : u"");
    // The current page takes bytes 4 to 7. With fewer than 8 bytes it is incomplete and the
    // parameter keeps its earlier value, here 1.
    EXPECT_EQ(Plug->ParamValue(), cut >= 8 ? 2 : 1);
    EXPECT_EQ(Ed().FDown, cut < full.size()) << "a missing editing byte keeps the toggle as it was";
    EXPECT_EQ(Plug->ShownPage(), Plug->ParamValue());
    EXPECT_EQ(Ed().FText, Plug->Page(Plug->ParamValue()));
    // And the instance keeps working: a save and reload is faithful.
    Type(u"edited");
    Bytes again = Save();
    Renew();
    Load(again);
    EXPECT_EQ(Plug->Page(Plug->ParamValue()), u"edited");
  }
}

TEST_F(NotebookTest, LoadOverOldPagesGivesWhatAFreshInstanceLoads) {
  // The load reads into the old pages' memory: nothing of their old text may survive, whether
  // the new text is longer, shorter, absent or cut short.
  Bytes state = B().I32(0).I32(4).I32(2).Counted(u"short").I32(3).Counted(std::u16string(700, u'L'))
                    .I32(4).Counted(std::u16string(300, u'm')).I32(-1).U8(1).V;
  auto fill = [&] {
    for (int n = 1; n <= 100; ++n) {
      Param(n, 0x11);
      // Old lengths are chosen against the new ones: page 2 goes from 500 units to 5, page 3 from
      // 40 to 700 and page 4 from 500 to 300.
      Type(std::u16string(static_cast<size_t>(n % 3 == 0 ? 40 : 500), static_cast<char16_t>(u'a' + n % 26)));
    }
  };
  for (size_t cut = 0; cut <= state.size(); ++cut) {
    Bytes part(state.begin(), state.begin() + static_cast<ptrdiff_t>(cut));
    Renew();
    Load(part);
    // What a new instance makes of the same bytes is the yardstick, so this test needs no rules of
    // its own about where a cut falls.
    TNotebookPages fresh;
    for (int n = 1; n <= 100; ++n) fresh[n] = Plug->Page(n);
    fill();
    // After fill, page 100 is on display and its last text is still in the memo. The load has to
    // drop that text; taking it over as a page switch does would bring it back into page 100.
    Load(part);
    SCOPED_TRACE("cut at " + std::to_string(cut));
    for (int n = 1; n <= 100; ++n) EXPECT_EQ(Plug->Page(n), fresh[n]) << n;
  }
}

TEST_F(NotebookTest, EmptyStreamLoadLeavesAnEmptyWorkingNotebook) {
  Load({});
  EXPECT_TRUE(Plug->Page(1).empty());
  EXPECT_EQ(Plug->ShownPage(), 1);
  EXPECT_TRUE(Ed().FDown);
}

TEST_F(NotebookTest, FailingWriteStopsWithoutHarm) {
  TMemoryStateStream s;
  // Ten bytes run out inside the first entry: the 8-byte header fits, but only half of the page
  // number after it.
  s.SetWriteLimit(10);
  Obj->Table->SaveLoadState(Obj, &s, 1);
  EXPECT_EQ(s.Data().size(), 10u);
  EXPECT_EQ(Plug->Page(1), kWelcomeText);
  // There is no result to check for a null stream; the call just has to return.
  Obj->Table->SaveLoadState(Obj, nullptr, 1);
}

TEST_F(NotebookTest, ParameterNameStaysInsideItsBuffer) {
  char buf[kValueTextSize + 16];
  std::memset(buf, 'Z', sizeof buf);
  Obj->Table->GetValueText(Obj, 0, 0, 0, buf);
  EXPECT_STREQ(buf, "^b^aPage index");
  // The name takes bytes 0 to 13 and its terminator byte 14, so byte 15 is the first that must
  // stay untouched.
  EXPECT_EQ(buf[15], 'Z');
  std::memset(buf, 'Z', sizeof buf);
  Obj->Table->GetValueText(Obj, 0, 3, 0, buf);
  EXPECT_STREQ(buf, "") << "other parameters have no name";
  std::memset(buf, 'Z', sizeof buf);
  Obj->Table->GetValueText(Obj, 1, 0, 0, buf);
  EXPECT_EQ(buf[0], 'Z') << "other sections write nothing";
  // A very long hint is cut inside the documented bound, at a whole character.
  Ed().FSelectorHint = u"|" + std::u16string(400, u'\u20ac');
  std::memset(buf, 'Z', sizeof buf);
  Obj->Table->GetValueText(Obj, 0, 0, 0, buf);
  size_t n = std::strlen(buf);
  EXPECT_LT(n, kValueTextSize);
  // The sign takes three bytes in UTF-8, so a length that does not divide by three would mean a
  // character cut in half. The full hint would need 1200 bytes.
  EXPECT_EQ(n % 3, 0u);
  // The 16 bytes past the bound are guards; a terminator written one place too far would show up
  // here.
  for (size_t i = kValueTextSize; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 'Z');
  Obj->Table->GetValueText(Obj, 0, 0, 0, nullptr);
}

TEST_F(NotebookTest, HostCommandsOfTheNotebook) {
  EXPECT_EQ(Obj->Table->HostCommand(Obj, pcBackColor, 0, 0), 0xD5D1CC);
  EXPECT_EQ(Obj->Table->HostCommand(Obj, pcBackColor, 1, 0), 0);
  Ed().FColor = static_cast<int32_t>(0x80000005);  // a system colour: sign-extended
  // The colour has its top bit set, so the expected value is widened through a signed 32-bit
  // number and the upper half of a 64-bit result is filled with ones.
  EXPECT_EQ(Obj->Table->HostCommand(Obj, pcBackColor, 0, 0), static_cast<TPlugPtr>(static_cast<int32_t>(0x80000005)));
  struct Row {
    float Scale;
    int32_t W, H;
  } rows[] = {{1.0f, 198, 100}, {1.5f, 297, 150}, {1.25f, 247, 125}, {2.0f, 396, 200}, {1.75f, 346, 175}};
  for (const Row& r : rows) {
    Ed().FScale = r.Scale;
    int32_t limits[4] = {-1, -1, -1, -1};
    EXPECT_EQ(Obj->Table->HostCommand(Obj, pcSizeLimits, reinterpret_cast<TPlugPtr>(limits), 0), 0);
    EXPECT_EQ(limits[0], r.W) << r.Scale;
    EXPECT_EQ(limits[1], r.H) << r.Scale;
    EXPECT_EQ(limits[2], 65536);
    EXPECT_EQ(limits[3], 65536);
  }
  EXPECT_EQ(Obj->Table->HostCommand(Obj, pcSizeLimits, 0, 0), 0) << "no rectangle: nothing written";
  // The handle is set before the command because the object header picks up the editor's window
  // while pcSetHostWindow is handled. A host window of 0 is passed on to the editor as well.
  Ed().FHandle = 0xABC;
  Obj->Table->HostCommand(Obj, pcSetHostWindow, 0, 0x777);
  EXPECT_EQ(Ed().FHostWindow, 0x777);
  EXPECT_EQ(Obj->EditorWindow, 0xABC);
  Obj->Table->HostCommand(Obj, pcSetHostWindow, 0, 0);
  EXPECT_EQ(Ed().FHostWindow, 0);
}

// The steps build on each other: first no editor window, then a window with an unused record, then
// the same record marked as used. The counter in the plain editor tells whether the request got
// through, since the command answers 0 when a preview is made too.
TEST_F(NotebookTest, PreviewOnlyWithAnEditorWindowAndAnUnusedRecord) {
  uint8_t px[3 * 4 * 4] = {};
  TPlugPreview rec{px, 4, 4, 0, 0, 0};
  Obj->Table->HostCommand(Obj, pcPreview, 0, reinterpret_cast<TPlugPtr>(&rec));
  EXPECT_EQ(Ed().Previews, 0) << "no editor window yet";
  Ed().FHandle = 0x10;
  Obj->Table->HostCommand(Obj, pcSetHostWindow, 0, 0x20);
  EXPECT_EQ(Obj->Table->HostCommand(Obj, pcPreview, 0, reinterpret_cast<TPlugPtr>(&rec)), 0);
  EXPECT_EQ(Ed().Previews, 1);
  // A width other than 0 is what marks the record as used. It is set by hand here so that the
  // check does not depend on the editor filling it in.
  rec.Width = 4;
  Obj->Table->HostCommand(Obj, pcPreview, 0, reinterpret_cast<TPlugPtr>(&rec));
  EXPECT_EQ(Ed().Previews, 1) << "a record that already holds a picture is left alone";
  Obj->Table->HostCommand(Obj, pcPreview, 0, 0);
  EXPECT_EQ(Obj->Table->HostCommand(Obj, pcPopupKey, 0, 0), 0) << "no popup menu is open";
}

}  // namespace
}  // namespace rz
