/*
 * Tests the conversions between UTF-8 and UTF-16, from valid text to malformed input and small
 * output buffers. Fixed tables pin down how many replacement characters each kind of error gives.
 * A separate check of well-formedness, written without the converters, then judges their results
 * over every short sequence of chosen boundary bytes. The last test covers the variant that writes
 * into a caller's buffer.
 */
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <vector>

namespace rz {
namespace {

// U+FFFD, which takes the place of malformed input in both directions.
const char16_t R = 0xFFFD;

TEST(Utf, RoundTripsEveryScalarValue) {
  std::u16string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values and have no valid UTF-8 form, so they would not survive the
    // round trip.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      all.push_back(static_cast<char16_t>(c));
    } else {
      // Splits the 20 bits above 0x10000 into two halves. U+1F600 leaves 0xF600: the upper ten
      // bits are 0x3D, giving 0xD83D, and the lower ten are 0x200, giving 0xDE00.
      all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  std::string utf8 = Utf16ToUtf8(all);
  // Counts code points by encoded length: 128 up to 0x7F, 1920 up to 0x7FF, 63488 up to 0xFFFF
  // less the 2048 surrogates, and 1048576 above.
  EXPECT_EQ(utf8.size(), 128u * 1 + 1920u * 2 + (63488u - 2048u) * 3 + 1048576u * 4);
  EXPECT_EQ(Utf8ToUtf16(utf8), all);
}

TEST(Utf, KnownEncodings) {
  EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(Utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));  // zeros are text
  EXPECT_EQ(U16("Page 1"), u"Page 1");
  EXPECT_EQ(Utf8ToUtf16(""), u"");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
}

TEST(Utf, InvalidUtf8BecomesReplacement) {
  // A sequence cut short after a valid start becomes one replacement, so E2 82 gives one. A byte
  // that cannot continue what came before is judged anew: 80 may not follow E0, so E0 80 AF gives
  // three.
  struct Case { const char* what; std::string in; std::u16string want; } cases[] = {
      {"lone continuation", "\x80", {R}},
      {"bad lead bytes", "a\xFF" "b\xFE\xF5", {u'a', R, u'b', R, R}},
      {"overlong two bytes", "\xC0\xAF", {R, R}},
      {"overlong C1", "\xC1\xBF", {R, R}},
      {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"encoded surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"truncated at end", "\xE2\x82", {R}},
      {"truncated four-byte at end", "x\xF0\x9F\x98", {u'x', R}},
      {"truncated before ASCII", "\xE2\x82" "A", {R, u'A'}},
      {"truncated before a lead", "\xC3\xE2\x82\xAC", {R, 0x20AC}},
      {"largest valid", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"last before surrogates", "\xED\x9F\xBF", {0xD7FF}},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.want) << c.what;
}

// Each unpaired surrogate is replaced by itself and the unit after it is looked at afresh. In D83D
// D83D DE00 the first is replaced and the other two still form a pair.
TEST(Utf, UnpairedSurrogatesBecomeReplacement) {
  const std::string rep = "\xEF\xBF\xBD";
  struct Case { std::u16string in; std::string want; } cases[] = {
      {{0xD800}, rep},
      {{0xDC00}, rep},
      {{u'a', 0xD83D}, "a" + rep},
      {{0xDE00, 0xD83D}, rep + rep},  // reversed pair
      {{0xD83D, u'x', 0xDE00}, rep + "x" + rep},
      {{0xD83D, 0xD83D, 0xDE00}, rep + "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.in), c.want);
}

// Well-formed byte sequences as listed by the Unicode standard (table 3-7), one code point each.
bool WellFormedOne(const std::string& s) {
  // The cast matters where char is signed: 0xC2 would otherwise compare as a negative number and
  // miss every range.
  auto in = [&](size_t i, int lo, int hi) {
    int b = static_cast<unsigned char>(s[i]);
    return b >= lo && b <= hi;
  };
  switch (s.size()) {
    case 1: return in(0, 0x00, 0x7F);
    case 2: return in(0, 0xC2, 0xDF) && in(1, 0x80, 0xBF);
    case 3:
      // The second byte has a narrower range after some leads: E0 excludes overlong forms and ED
      // excludes surrogates. Among four-byte forms, F0 again excludes overlong ones and F4
      // excludes values above U+10FFFF.
      return ((in(0, 0xE0, 0xE0) && in(1, 0xA0, 0xBF)) || (in(0, 0xE1, 0xEC) && in(1, 0x80, 0xBF)) ||
              (in(0, 0xED, 0xED) && in(1, 0x80, 0x9F)) || (in(0, 0xEE, 0xEF) && in(1, 0x80, 0xBF))) &&
             in(2, 0x80, 0xBF);
    case 4:
      return ((in(0, 0xF0, 0xF0) && in(1, 0x90, 0xBF)) || (in(0, 0xF1, 0xF3) && in(1, 0x80, 0xBF)) ||
              (in(0, 0xF4, 0xF4) && in(1, 0x80, 0x8F))) &&
             in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF);
  }
  return false;
}

// A concatenation of well-formed sequences.
bool WellFormed(const std::string& s) {
  std::vector<bool> ok(s.size() + 1, false);
  ok[0] = true;
  // ok[i] says whether the first i bytes split into whole sequences, tried with a last sequence of
  // 1 to 4 bytes. For C3 A9 41, ok[1] is false, ok[2] holds through the two-byte form, and ok[3]
  // follows from ok[2].
  for (size_t i = 1; i <= s.size(); ++i)
    for (size_t k = 1; k <= 4 && k <= i && !ok[i]; ++k) ok[i] = ok[i - k] && WellFormedOne(s.substr(i - k, k));
  return ok[s.size()];
}

TEST(Utf, AllShortSequencesOverBoundaryBytes) {
  // The bytes at the edges of the ranges in WellFormedOne, plus some that are never valid. With 25
  // of them, lengths 1 to 4 give 406900 strings; each added byte would multiply the longest group
  // by 25.
  const unsigned char alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                    0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  const size_t n = sizeof alphabet;
  for (size_t len = 1; len <= 4; ++len) {
    size_t total = 1;
    for (size_t k = 0; k < len; ++k) total *= n;
    for (size_t idx = 0; idx < total; ++idx) {
      std::string s;
      // Reads idx as a base-25 number, lowest digit first. For length 2, idx 27 has the digits 2
      // and 1, which gives 7F 41.
      for (size_t k = 0, v = idx; k < len; ++k, v /= n) s.push_back(static_cast<char>(alphabet[v % n]));
      std::u16string d = Utf8ToUtf16(s);
      // No input byte yields more than one UTF-16 unit; a four-byte sequence gives two.
      ASSERT_LE(d.size(), s.size());
      std::string e = Utf16ToUtf8(d);
      ASSERT_EQ(Utf8ToUtf16(e), d);  // the output is always well-formed and stable
      if (WellFormed(s)) {  // the alphabet holds no encoded U+FFFD
        ASSERT_EQ(e, s);
        ASSERT_EQ(d.find(R), std::u16string::npos);
      } else {
        ASSERT_NE(d.find(R), std::u16string::npos);
      }
    }
  }
}

TEST(Utf, BoundedBufferNeverOverrunsOrSplits) {
  const std::u16string text = u"a\u00E9\u20AC\U0001F600z";  // 1 + 2 + 3 + 4 + 1 bytes
  const std::string full = Utf16ToUtf8(text);
  // Bytes that fit for each room (Size − 1): only whole sequences.
  const size_t fits[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 11, 11, 11};
  constexpr char kGuard = '\x5A';
  for (size_t size = 0; size < 14; ++size) {
    // Eight guard bytes lie beyond the size passed in, so a write past the end shows up without
    // leaving the vector.
    std::vector<char> buf(size + 8, kGuard);
    size_t n = Utf16ToUtf8Buf(text, buf.data(), size);
    size_t want = size == 0 ? 0 : fits[size - 1];
    EXPECT_EQ(n, want) << "size " << size;
    if (size > 0) {
      EXPECT_EQ(std::string(buf.data(), n), full.substr(0, want)) << "size " << size;
      EXPECT_EQ(buf[n], '\0') << "size " << size;
      // Starts right after the terminator, so unused bytes inside the given size must stay
      // untouched as well.
      for (size_t i = n + 1; i < buf.size(); ++i) ASSERT_EQ(buf[i], kGuard) << "size " << size << " byte " << i;
    } else {
      for (char b : buf) ASSERT_EQ(b, kGuard);
    }
  }
  // A null buffer yields 0 even when the size is not zero.
  EXPECT_EQ(Utf16ToUtf8Buf(text, nullptr, 10), 0u);
  char one[1] = {'x'};
  EXPECT_EQ(Utf16ToUtf8Buf(u"", one, 1), 0u);
  EXPECT_EQ(one[0], '\0');
  // A lone surrogate becomes three bytes of U+FFFD, and is left out whole when they do not fit.
  char three[3] = {'x', 'x', 'x'};
  // Size 3 leaves room for only two bytes beside the terminator.
  EXPECT_EQ(Utf16ToUtf8Buf(std::u16string(1, char16_t(0xD800)), three, 3), 0u);
  EXPECT_EQ(three[0], '\0');
}

}  // namespace
}  // namespace rz
