/*
 * Exercises the host's formats and helpers through their public functions: project files, window
 * placement, hint markup, PNG output, the test script language and the notebook state view. The
 * project tests encode a small sample, damage single fields of the bytes and expect a particular
 * message from the decoder, with the checksum recomputed where a later check is the target. The
 * script and PNG tests compare against literal bytes, so a change of format shows up here even if
 * encoder and decoder still agree with each other. Failed decodes must also leave the output list
 * empty, which callers can rely on.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "host/HintText.h"
#include "host/Png.h"
#include "host/ProjectFile.h"
#include "host/Script.h"
#include "host/StateView.h"
#include "host/WindowPlace.h"
#include "plugin/NotebookState.h"

namespace rz {
namespace {

// Three instances that differ where an encoder could slip: negative coordinates with a short
// state, a default instance with its editor hidden, and a state of 70000 bytes, whose length does
// not fit in 16 bits.
std::vector<TProjectInstance> SampleProject() {
  TProjectInstance a;
  a.Left = -20;
  a.Top = 30;
  a.Width = 297;
  a.Height = 211;
  a.State = {1, 2, 3, 4, 5};
  TProjectInstance b;
  b.EditorShown = false;
  TProjectInstance c;
  c.State.assign(70000, 0xAB);
  return {a, b, c};
}

// Equality of the whole list covers the fields, while the literal magic and version byte pin the
// layout on disk, which a symmetric change to encoder and decoder would otherwise slip past.
TEST(ProjectFile, RoundTripsEveryField) {
  auto in = SampleProject();
  auto bytes = EncodeProject(in);
  std::vector<TProjectInstance> out;
  std::string err;
  ASSERT_TRUE(DecodeProject(bytes.data(), bytes.size(), out, err)) << err;
  EXPECT_EQ(out, in);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "PlugHost");
  EXPECT_EQ(bytes[8], 1) << "version 1";
}

// With no instances the file is a 16-byte header (8 magic, 4 version, 4 count) plus the 4-byte
// checksum, 20 bytes in all. The output list starts with one element to prove that decoding
// replaces old contents instead of appending.
TEST(ProjectFile, EmptyProject) {
  auto bytes = EncodeProject({});
  EXPECT_EQ(bytes.size(), 20u);
  std::vector<TProjectInstance> out{TProjectInstance{}};
  std::string err;
  EXPECT_TRUE(DecodeProject(bytes.data(), bytes.size(), out, err));
  EXPECT_TRUE(out.empty());
}

// Rewrites the checksum so a test reaches the structural checks behind it.
void Reseal(std::vector<uint8_t>& B) {
  // The checksum is the last 4 bytes and covers everything before them, so B must hold at least 4
  // bytes. It is stored in the machine's own byte order, matching the little-endian fields the
  // tests patch.
  uint32_t c = static_cast<uint32_t>(crc32(0, B.data(), static_cast<uInt>(B.size() - 4)));
  std::memcpy(B.data() + B.size() - 4, &c, 4);
}

// Each row breaks one rule and names the message that must report it. Rows that are resealed pass
// the checksum and so reach the check under test; those left unsealed are meant to stop at the
// checksum itself.
TEST(ProjectFile, RefusesDamagedOrForeignFiles) {
  auto good = EncodeProject(SampleProject());
  struct Row {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
  };
  std::vector<Row> rows;
  rows.push_back({"empty", {}, "not a PlugHost project"});
  rows.push_back({"other magic", std::vector<uint8_t>(40, 'x'), "not a PlugHost project"});
  auto flipped = good;
  // One changed bit without a new checksum: the file must be refused whatever field the bit
  // belongs to.
  flipped[100] ^= 1;
  rows.push_back({"flipped byte", flipped, "checksum"});
  auto cut = good;
  // Dropping the last 7 bytes removes the stored checksum, so the 4 bytes now at the end are
  // ordinary content and do not match.
  cut.resize(good.size() - 7);
  rows.push_back({"cut short", cut, "checksum"});
  auto newer = good;
  newer[8] = 2;
  Reseal(newer);
  rows.push_back({"newer version", newer, "version 2 is not supported"});
  auto many = good;
  // The count at offset 12 is little-endian, so 3 becomes 0xFFFF = 65535 instances, far more than
  // the file could hold.
  many[12] = 0xFF;
  many[13] = 0xFF;
  Reseal(many);
  rows.push_back({"absurd count", many, "claims"});
  auto big = good;
  // The first record's size field is at offset 16, right behind the header. Setting its lowest and
  // highest bytes gives 0x7F0000F0, about 2.1 billion, still positive as a signed number but far
  // past the end of the file.
  big[16] = 0xF0;
  big[19] = 0x7F;
  Reseal(big);
  rows.push_back({"record beyond the file", big, "bad record size"});
  auto state = good;
  // Offset 44 is the header (16), the record's size field (4) and 24 bytes of fixed fields. The
  // state length goes from 5 to 65535, which the file as a whole could satisfy because the third
  // state has 70000 bytes, so the length has to be checked against the record and not against the
  // file.
  state[16 + 4 + 24] = 0xFF;  // first record's state size
  state[16 + 4 + 25] = 0xFF;
  Reseal(state);
  rows.push_back({"state beyond its record", state, "bad state size"});
  auto fewer = good;
  // With the count lowered from 3 to 2 the third record is left over between the last expected
  // record and the checksum, which must be an error and not be ignored.
  fewer[12] = 2;
  Reseal(fewer);
  rows.push_back({"trailing bytes", fewer, "unexpected bytes"});
  for (const Row& r : rows) {
    std::vector<TProjectInstance> out;
    std::string err;
    EXPECT_FALSE(DecodeProject(r.Bytes.data(), r.Bytes.size(), out, err)) << r.Name;
    EXPECT_NE(err.find(r.Message), std::string::npos) << r.Name << ": " << err;
    // Nothing may be handed out from a file that failed, even if its first records were decoded
    // before the fault was found.
    EXPECT_TRUE(out.empty()) << r.Name;
  }
}

// The encoder writes the kind unchecked, and the decoder rejects it. The message counts instances
// from 1, so list[1] is reported as instance 2. The valid first instance must not survive in the
// output.
TEST(ProjectFile, RefusesAnUnknownPluginKind) {
  auto list = SampleProject();
  list[1].Kind = 7;
  auto bytes = EncodeProject(list);
  std::vector<TProjectInstance> out;
  std::string err;
  EXPECT_FALSE(DecodeProject(bytes.data(), bytes.size(), out, err));
  EXPECT_EQ(err, "instance 2 is of plug-in kind 7, which this host does not know");
  EXPECT_TRUE(out.empty());
}

// A file of Size bytes whose reads are counted: Head first, then filler.
struct TCountedFile {
  std::vector<uint8_t> Head;
  uint64_t Size = 0;
  // Serves both as the read position and as the number of bytes handed out, so successive calls
  // continue where the last one stopped.
  uint64_t Read = 0;
  // Fills P with the next N bytes and always succeeds. It does not check Size, so a caller that
  // asks for too much shows up in the count and not as a failed read.
  bool operator()(uint8_t* P, size_t N) {
    for (size_t k = 0; k < N; ++k, ++Read) P[k] = Read < Head.size() ? Head[Read] : 'x';
    return true;
  }
};

TEST(ProjectFile, ForeignOrAbsurdFilesAreRefusedOnTheirFirstBytes) {
  auto good = EncodeProject(SampleProject());
  // The 16 bytes of magic, version and count from a valid project, which claims 3 instances.
  // Paired with sizes that cannot be right, they show that the size is judged from the header
  // alone.
  std::vector<uint8_t> header(good.begin(), good.begin() + 16);
  struct Row {
    const char* Name;
    std::vector<uint8_t> Head;
    uint64_t Size;
    const char* Message;
  } rows[] = {
      {"foreign, 1.5 GiB", std::vector<uint8_t>(16, 'M'), 3ull << 29, "not a PlugHost project"},
      {"a project's header, 3 GiB", header, 3ull << 30, "too large"},
      {"3 instances in 50 bytes", header, 50, "ends inside its instances"},
      {"shorter than a header", header, 12, "not a PlugHost project"},
  };
  for (const Row& r : rows) {
    // Passed through std::ref below so that the counter of this very object advances; a copy would
    // leave f.Read at 0 and the limit on reads would prove nothing.
    TCountedFile f{r.Head, r.Size};
    std::vector<uint8_t> out;
    std::string err;
    EXPECT_FALSE(ReadProjectBytes(r.Size, std::ref(f), out, err)) << r.Name;
    EXPECT_NE(err.find(r.Message), std::string::npos) << r.Name << ": " << err;
    // The header is 16 bytes, so a refusal must come before any of the body is read. Otherwise a
    // 1.5 GiB foreign file would be loaded in full only to be turned away.
    EXPECT_LE(f.Read, 16u) << r.Name;
    EXPECT_TRUE(out.empty());
  }
  // A real project is read whole and decodes.
  TCountedFile f{good, good.size()};
  std::vector<uint8_t> out;
  std::string err;
  ASSERT_TRUE(ReadProjectBytes(good.size(), std::ref(f), out, err)) << err;
  EXPECT_EQ(out, good);
  std::vector<TProjectInstance> list;
  EXPECT_TRUE(DecodeProject(out.data(), out.size(), list, err)) << err;
  // A read that fails is an error, not a short project.
  std::string err2;
  EXPECT_FALSE(ReadProjectBytes(good.size(), [](uint8_t*, size_t) { return false; }, out, err2));
  EXPECT_EQ(err2, "the project file cannot be read");
}

// A window that moves keeps its size, and each axis is corrected on its own. Far right and bottom
// means 1280 - 400 = 880 and 994 - 300 = 694. With 80 pixels showing at the right it stays, with
// 20 at the left it comes back. If the window is larger than the desktop the left and top edges
// win, so the title bar stays reachable. The extreme row lies near INT32_MIN, where 32-bit
// differences from the work area would overflow.
TEST(WindowPlace, OnlyUnreachableWindowsComeBackOntoTheDesktop) {
  const TRect work = Rect(0, 0, 1280, 994);
  struct Row {
    const char* Name;
    TRect In, Out;
  } rows[] = {
      {"inside", Bounds(100, 80, 400, 300), Bounds(100, 80, 400, 300)},
      {"partly off the right, grabbable", Bounds(1200, 80, 400, 300), Bounds(1200, 80, 400, 300)},
      {"far off the left", Bounds(-30000, 80, 400, 300), Bounds(0, 80, 400, 300)},
      {"far off the right and bottom", Bounds(40000, 40000, 400, 300), Bounds(880, 694, 400, 300)},
      {"title bar above the top", Bounds(100, -10, 400, 300), Bounds(100, 0, 400, 300)},
      {"title bar below the bottom", Bounds(100, 980, 400, 300), Bounds(100, 694, 400, 300)},
      {"only 20 px showing on the left", Bounds(-380, 80, 400, 300), Bounds(0, 80, 400, 300)},
      {"larger than the desktop", Bounds(-5000, -5000, 2000, 1500), Bounds(0, 0, 2000, 1500)},
      {"extreme coordinates", Rect(INT32_MIN + 10, INT32_MIN + 10, INT32_MIN + 410, INT32_MIN + 310),
       Bounds(0, 0, 400, 300)},
  };
  for (const Row& r : rows) EXPECT_EQ(PlaceOnDesktop(r.In, work), r.Out) << r.Name;
}

// A caret starts a code, and codes that follow each other without text add up in one segment,
// while "a^bb^nc" changes style twice and gives three. After "^." a letter sets the progress,
// counted from a = 0, so k is 10 and u is 20; -1 means none. A doubled caret is a literal one and
// does not split the segment. Unknown codes and a caret at the very end vanish.
TEST(HintText, FormattingCodes) {
  struct Row {
    std::u16string In;
    std::u16string Plain;
    size_t Segments;
    int Progress;
  } rows[] = {
      {u"^b^aPage index", u"Page index", 1, -1},
      {u"plain", u"plain", 1, -1},
      {u"a^bb^nc", u"abc", 3, -1},
      {u"^.kSaving", u"Saving", 1, 10},
      {u"^.uDone", u"Done", 1, 20},
      {u"^.zX", u"zX", 1, -1},  // no step letter: the letter is text
      {u"100^^ sure^", u"100^ sure", 1, -1},
      {u"^q^", u"", 0, -1},
  };
  for (const Row& r : rows) {
    THintText t = ParseHintText(r.In);
    EXPECT_EQ(t.Plain(), r.Plain);
    EXPECT_EQ(t.Segments.size(), r.Segments);
    EXPECT_EQ(t.Progress, r.Progress);
  }
  THintText t = ParseHintText(u"^b^aPage index");
  // Segments[0] exists because the first table row has already required one segment for this same
  // text.
  EXPECT_TRUE(t.Segments[0].Bold);
  EXPECT_TRUE(t.Segments[0].Accent);
}

TEST(Png, HeaderRowsAndChecksums) {
  // 2 x 2, bottom-up BGR: bottom row blue, white; top row red, green.
  const uint8_t px[] = {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
  // Rows are passed packed, 2 × 3 = 6 bytes each, without the padding to 4 bytes that bitmap rows
  // normally have.
  auto png = EncodePngFromBottomUpBGR(px, 2, 2);
  // 57 bytes is the size with empty image data: signature 8, header chunk 25, and 12 each for an
  // empty IDAT and the IEND. It also makes the fixed offsets read below valid.
  ASSERT_GT(png.size(), 57u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
  // PNG numbers are big-endian, so the low byte of the width at 16..19 is byte 19, and that of the
  // height is byte 23.
  EXPECT_EQ(png[19], 2u);  // width
  EXPECT_EQ(png[23], 2u);  // height
  EXPECT_EQ(png[24], 8u);
  EXPECT_EQ(png[25], 2u);  // RGB
  // Every chunk's CRC holds, and the image data inflates to filtered top-down RGB rows.
  size_t pos = 8;
  std::vector<uint8_t> idat;
  // Walks the chunks, each made of a 4-byte length, a 4-byte type, the data and a 4-byte CRC.
  while (pos < png.size()) {
    uint32_t len = static_cast<uint32_t>(png[pos]) << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
    // The CRC covers type and data but not the length, hence the start at pos + 4 and the size len
    // + 4.
    uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + pos + 4, len + 4));
    uint32_t stored = static_cast<uint32_t>(png[pos + 8 + len]) << 24 | png[pos + 9 + len] << 16 |
                      png[pos + 10 + len] << 8 | png[pos + 11 + len];
    EXPECT_EQ(crc, stored);
    // Assigns and does not append, so the image is expected in a single IDAT chunk.
    if (std::memcmp(png.data() + pos + 4, "IDAT", 4) == 0) idat.assign(png.begin() + pos + 8, png.begin() + pos + 8 + len);
    pos += 12 + len;
  }
  EXPECT_EQ(pos, png.size());
  // Two rows of one filter byte and 6 colour bytes. The exact size makes uncompress fail if the
  // stream holds more.
  uint8_t raw[14];
  uLongf n = sizeof raw;
  ASSERT_EQ(uncompress(raw, &n, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
  // Filter byte 0, then red and green; filter byte 0, then blue and white. The rows have changed
  // places and each pixel went from BGR to RGB.
  const uint8_t expected[] = {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255};
  ASSERT_EQ(n, sizeof expected);
  EXPECT_EQ(std::memcmp(raw, expected, n), 0);
  EXPECT_TRUE(EncodePngFromBottomUpBGR(px, 0, 2).empty());
}

TEST(Script, WordsQuotesVariablesAndBlocks) {
  std::vector<TScriptLine> lines;
  std::string err;
  ASSERT_TRUE(ParseScript("# comment\r\nnew 2\n\n  type 1 \"a \\\"b\\\"\\r\\u00e9\"  # trailing\nsave ${OUT}/p.phproj\n"
                          "repeat 3\n  set 1 4\nend\n",
                          {{"OUT", "Z:/out"}}, lines, err))
      << err;
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].Command, "new");
  EXPECT_EQ(lines[0].Number, 2);
  EXPECT_EQ(lines[1].Args, (std::vector<std::string>{"1", "a \"b\"\r\xC3\xA9"}));
  EXPECT_EQ(lines[2].Args[0], "Z:/out/p.phproj");
  EXPECT_EQ(lines[3].Command, "repeat");
  struct Bad {
    const char* Text;
    const char* Message;
  } bad[] = {{"type 1 \"open", "line 1: unclosed quote"},
             {"new\nsave ${NOPE}", "line 2: unknown variable NOPE"},
             {"end", "line 1: end without repeat"},
             {"repeat 2\nnew", "repeat without end"},
             {"type 1 \"\\q\"", "unknown escape"},
             {"type 1 \"\\u12\"", "short \\u escape"}};
  // Messages are matched in part, and lines is reused from the good parse, so nothing is said here
  // about its contents after a failure.
  for (const Bad& b : bad) {
    EXPECT_FALSE(ParseScript(b.Text, {}, lines, err)) << b.Text;
    EXPECT_NE(err.find(b.Message), std::string::npos) << err;
  }
}

TEST(Script, CharactersOutsideTheBasicPlane) {
  std::vector<TScriptLine> lines;
  std::string err;
  ASSERT_TRUE(ParseScript("type 1 \"a\\uD83D\\uDE00b\\u00e9\"", {}, lines, err)) << err;
  // The pair D83D DE00 is 0x10000 + 0x3D × 0x400 + 0x200 = U+1F600, four bytes in UTF-8. The
  // literal is split because the b would otherwise be read as another digit of the hex escape.
  EXPECT_EQ(lines[0].Args[1], "a\xF0\x9F\x98\x80" "b\xC3\xA9");
  // A high half alone, a low half alone, halves parted by a letter, and a high half followed by an
  // ordinary escape. All must fail, since none can be written as valid UTF-8.
  for (const char* bad : {"type 1 \"\\uD83D\"", "type 1 \"\\uDE00\"", "type 1 \"\\uD83Dx\\uDE00\"",
                          "type 1 \"\\uD83D\\u0041\""}) {
    EXPECT_FALSE(ParseScript(bad, {}, lines, err)) << bad;
    EXPECT_NE(err.find("lone surrogate"), std::string::npos) << err;
  }
  // Printed texts: one character for a pair, escapes for the control characters.
  EXPECT_EQ(EscapeForPrint(u"a\U0001F600\r\n\t\\z"), "a\xF0\x9F\x98\x80\\r\\n\\t\\\\z");
  // Printing cannot fail as parsing does, so an unpaired half becomes U+FFFD (EF BF BD) and the
  // text after it is kept.
  EXPECT_EQ(EscapeForPrint(std::u16string(1, u'\xD83D') + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(EscapeForPrint(std::u16string(1, u'\xDE00')), "\xEF\xBF\xBD");
}

// Ties the host's reader to the plug-in's writer, and then the host's writer back to the same
// bytes, so the two sides cannot drift apart unnoticed.
TEST(StateView, ReadsWhatThePluginWritesAndWritesWhatItReads) {
  TNotebookPages pages;
  pages[1] = u"one";
  pages[42] = std::u16string(300, u'\u00e4');
  pages[100] = u"\rlast";
  TMemoryStateStream s;
  ASSERT_TRUE(WriteNotebookState(s, pages, 42, false));
  TStateView v = ViewNotebookState(s.Data());
  EXPECT_TRUE(v.Complete);
  EXPECT_EQ(v.Page, 42);
  EXPECT_EQ(v.Editing, 0);
  ASSERT_EQ(v.Pages.size(), 3u);
  EXPECT_EQ(v.Pages[42], pages[42]);
  // Byte equality and not just equal pages: a state the host makes must be indistinguishable from
  // one the plug-in saved.
  EXPECT_EQ(MakeNotebookState(v.Pages, 42, false), s.Data());
  auto cut = s.Data();
  cut.resize(cut.size() - 10);
  // A cut state is not refused outright. The view marks it incomplete, drops the page that lost
  // its end and keeps the two that are whole.
  TStateView partial = ViewNotebookState(cut);
  EXPECT_FALSE(partial.Complete);
  EXPECT_EQ(partial.Pages.size(), 2u);
}

}  // namespace
}  // namespace rz
