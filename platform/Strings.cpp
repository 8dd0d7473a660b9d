#include "platform/Strings.h"

#include <cstdint>

namespace rz {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i. An ill-formed sequence yields U+FFFD and consumes
// its maximal valid prefix (at least one byte), so the next byte is decoded afresh.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int more;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return kReplacement;  // continuation byte, C0/C1 overlong lead, or F5..FF
  }
  for (int k = 0; k < more; ++k) {
    if (i >= s.size()) return kReplacement;  // truncated
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lo || b > hi) return kReplacement;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

// Next code point of UTF-16 text; an unpaired surrogate becomes U+FFFD.
char32_t DecodeUtf16(std::u16string_view s, size_t& i) {
  char32_t u = s[i++];
  if (u >= 0xD800 && u <= 0xDBFF) {
    if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
      return 0x10000 + ((u - 0xD800) << 10) + (s[i++] - 0xDC00);
    return kReplacement;
  }
  if (u >= 0xDC00 && u <= 0xDFFF) return kReplacement;
  return u;
}

size_t EncodeUtf8(char32_t cp, char out[4]) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = DecodeUtf8(s, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  char buf[4];
  while (i < s.size()) out.append(buf, EncodeUtf8(DecodeUtf16(s, i), buf));
  return out;
}

size_t Utf16ToUtf8Buf(std::u16string_view s, char* Dest, size_t Size) {
  if (!Dest || Size == 0) return 0;
  const size_t room = Size - 1;  // keep one byte for the terminating zero
  size_t n = 0, i = 0;
  char buf[4];
  while (i < s.size()) {
    size_t len = EncodeUtf8(DecodeUtf16(s, i), buf);
    if (len > room - n) break;  // never split a sequence; stop rather than leave a hole
    for (size_t k = 0; k < len; ++k) Dest[n++] = buf[k];
  }
  Dest[n] = '\0';
  return n;
}

std::u16string U16(std::string_view ascii_or_utf8) { return Utf8ToUtf16(ascii_or_utf8); }

}  // namespace rz
