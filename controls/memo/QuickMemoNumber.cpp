/*
 * Checks a memo's text against a strict number grammar and copies the accepted characters into an
 * ASCII buffer, which std::from_chars then converts. MarkMemoNumber relies on that check and
 * changes its text only when the check succeeds.
 */
#include "controls/memo/QuickMemoNumber.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "libs/fontcache/QuickFontCache.h"

namespace rz {

bool ParseMemoNumber(std::u16string_view Text, double& Value, char16_t DecimalSeparator) {
  size_t b = 0, e = Text.size();
  while (b < e && Text[b] == u' ') ++b;
  while (e > b && Text[e - 1] == u' ') --e;
  // The checked characters, as ASCII with a point for the separator (the conversion below
  // knows no other separator and no locale).
  std::string a;
  a.reserve(e - b);
  size_t i = b;
  auto digits = [&] {
    size_t n = 0;
    for (; i < e && Text[i] >= u'0' && Text[i] <= u'9'; ++i, ++n) a += static_cast<char>(Text[i]);
    return n;
  };
  bool negative = false;
  // The sign stays out of the buffer, since from_chars rejects a leading plus, and is applied to
  // the result: "-1.5e3" is converted as "1.5e3" and gives -1500.
  if (i < e && (Text[i] == u'+' || Text[i] == u'-')) negative = Text[i++] == u'-';
  size_t n = digits();
  if (i < e && Text[i] == DecimalSeparator) {
    ++i;
    a += '.';
    n += digits();
  }
  // n counts the digits on both sides of the separator, so "5." and ".5" pass but "." fails.
  if (n == 0) return false;
  if (i < e && (Text[i] == u'E' || Text[i] == u'e')) {
    ++i;
    a += 'e';
    if (i < e && (Text[i] == u'+' || Text[i] == u'-')) a += static_cast<char>(Text[i++]);
    if (digits() == 0) return false;
  }
  if (i != e) return false;
  double v = 0;
  const auto r = std::from_chars(a.data(), a.data() + a.size(), v);
  if (r.ec != std::errc() || r.ptr != a.data() + a.size() || !std::isfinite(v)) return false;
  Value = negative ? -v : v;
  return true;
}

bool MarkMemoNumber(std::u16string& Text, char16_t DecimalSeparator) {
  double v;
  const size_t at = Text.find(DecimalSeparator);
  if (at == std::u16string::npos || !ParseMemoNumber(Text, v, DecimalSeparator)) return false;
  // "12.5" has at = 2 and becomes "12", the mark, ".5".
  Text.insert(at, 1, fontcache::kDecimalPart);
  return true;
}

}  // namespace rz
