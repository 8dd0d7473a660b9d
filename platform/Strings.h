// UTF-8 / UTF-16 conversions. Invalid sequences (bad lead or continuation bytes, overlong forms,
// surrogates encoded in UTF-8, values above U+10FFFF, unpaired UTF-16 surrogates) become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rz {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// Writes at most Size bytes including the terminating zero (nothing when Size is 0 or Dest is
// null). The text is cut before the first sequence that does not fit whole, so the buffer holds a
// prefix of the full conversion. Returns the bytes written without the zero.
size_t Utf16ToUtf8Buf(std::u16string_view s, char* Dest, size_t Size);
// Convenience for literals and narrow ASCII text.
std::u16string U16(std::string_view ascii_or_utf8);

}  // namespace rz
