// The single-line numerical memo's number: what reads as a number, and where the decimal
// part's mark goes.
#include "controls/memo/QuickMemoNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace rz {
namespace {

TEST(QuickMemoNumber, ReadsWhatTheNumberFormatReads) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    double Value;
  } cases[] = {
      {u"12", true, 12},
      {u"-12.5", true, -12.5},
      {u"+0.25", true, 0.25},
      {u".5", true, 0.5},
      {u"5.", true, 5},
      {u"  7.25  ", true, 7.25},
      {u"1e3", true, 1000},
      {u"2.5E-2", true, 0.025},
      {u"1e+2", true, 100},
      {u"2147483647.0", true, 2147483647.0},  // the value a failed parse once stood for
      {u"", false, 0},
      {u"   ", false, 0},
      {u".", false, 0},
      {u"-", false, 0},
      {u"+.", false, 0},
      {u"1.2.3", false, 0},
      {u"1,5", false, 0},      // a comma is no separator of this format
      {u"1,000.5", false, 0},  // nor a thousands separator
      {u"--1", false, 0},
      {u"1-", false, 0},
      {u"1 2", false, 0},
      {u"1e", false, 0},
      {u"1e+", false, 0},
      {u"e5", false, 0},
      {u"0x10", false, 0},
      {u"inf", false, 0},
      {u"nan", false, 0},
      {u"1e999", false, 0},   // beyond a double
      {u"1e-999", false, 0},
      {u"\u0661", false, 0},  // digits of another script
      {u"\t1", false, 0},     // only spaces are blanks
  };
  for (const Case& c : cases) {
    double v = -99;
    const bool ok = ParseMemoNumber(c.Text, v);
    EXPECT_EQ(ok, c.Ok) << std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text));
    EXPECT_EQ(v, c.Ok ? c.Value : -99) << "value";
  }
}

TEST(QuickMemoNumber, AnotherSeparator) {
  double v = 0;
  EXPECT_TRUE(ParseMemoNumber(u"1,5", v, u','));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(ParseMemoNumber(u"1.5", v, u','));
}

TEST(QuickMemoNumber, TheMarkGoesBeforeTheFirstSeparatorOfANumber) {
  struct Case {
    const char16_t* Text;
    const char16_t* Marked;
  } cases[] = {
      {u"12.50", u"12\uE5A0.50"},
      {u"-0.5", u"-0\uE5A0.5"},
      {u" 3.25 ", u" 3\uE5A0.25 "},
      {u"5.", u"5\uE5A0."},
      {u"12", u"12"},        // no separator, no mark
      {u"1.2.3", u"1.2.3"},  // not a number
      {u"1,5", u"1,5"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string s = c.Text;
    const bool marked = MarkMemoNumber(s);
    EXPECT_EQ(s, std::u16string(c.Marked));
    EXPECT_EQ(marked, s != c.Text);
  }
}

}  // namespace
}  // namespace rz
