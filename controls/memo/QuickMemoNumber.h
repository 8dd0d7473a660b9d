// The number a single-line numerical memo shows: its text read as the process's number format
// reads a number (the decimal separator is a point), and the mark of the decimal part that the
// font draws differently. Portable.
#pragma once

#include <string>
#include <string_view>

namespace rz {

// Reads Text as a whole number: blanks (spaces) around it, an optional sign, digits with at most
// one DecimalSeparator and at least one digit, and an optional exponent (E or e, an optional
// sign, at least one digit). Anything else, or a value beyond a double's range (too large or too small), fails and
// leaves Value untouched. No thousands separators.
bool ParseMemoNumber(std::u16string_view Text, double& Value, char16_t DecimalSeparator = u'.');

// When Text reads as a number and holds a DecimalSeparator, inserts the decimal-part mark
// (U+E5A0) before the first one. True when it did.
bool MarkMemoNumber(std::u16string& Text, char16_t DecimalSeparator = u'.');

}  // namespace rz
