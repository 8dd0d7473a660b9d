/*
 * Checks streams and string lists at their edges: short reads, seeks outside the data, a file
 * written and read back, and mixed line breaks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "classlib/StringList.h"
#include "classlib/Streams.h"

using namespace rz;

TEST(StreamTest, MemoryStreamReadsShortAtTheEnd) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Size(), 6);
  m.SetPosition(4);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_STREQ(buf, "ef");
  EXPECT_EQ(m.Read(buf, 8), 0);
  // Back to 4, so that two bytes remain and asking for three must throw.
  m.SetPosition(4);
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  // A target before the start is clamped to 0.
  EXPECT_EQ(m.Seek(-100, soCurrent), 0);
  m.Seek(10, soBeginning);  // writing past the end fills the gap with zeros
  m.WriteBuffer("x", 1);
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Memory()[8], 0);
  m.SetSize(3);
  // The position was 11 and is pulled back to the new end.
  EXPECT_EQ(m.Position(), 3);
}

TEST(StreamTest, FileStreamRoundTripAndCopy) {
  auto path = (std::filesystem::temp_directory_path() / "rz_stream_test.bin").string();
  {
    TFileStream f(path, fmCreate);
    TMemoryStream src;
    std::string big(40000, 'q');
    src.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
    src.SetPosition(0);
    // A count of 0 copies the whole source.
    EXPECT_EQ(f.CopyFrom(src, 0), 40000);
  }
  {
    TFileStream f(path, fmOpenRead);
    EXPECT_EQ(f.Size(), 40000);
    TMemoryStream dst;
    // The file holds 40000 bytes, one fewer than asked for.
    EXPECT_THROW(dst.CopyFrom(f, 40001), EReadError);
  }
  std::remove(path.c_str());
  EXPECT_THROW(TFileStream(path + ".missing/x", fmOpenRead), EFOpenError);
}

TEST(StreamTest, StringListText) {
  TStringList l;
  l.SetText(u"one\r\ntwo\nthree\rfour");
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l[3], u"four");
  // Text ends each line with CR LF, whichever break was read.
  EXPECT_EQ(l.Text(), u"one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(l.IndexOf(u"TWO"), 1);
  l.Sort();
  EXPECT_EQ(l[0], u"four");
  EXPECT_THROW(l.Delete(9), EComponentError);
  l.SetText(u"");
  EXPECT_EQ(l.Count(), 0);
}
