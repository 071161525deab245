// Small text rules shared by the title parser and the name recognition.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits at `sep` the way a tokenizer does: leading separators skipped, a run counts as one,
// no empty tokens.
std::vector<std::string> Tokenize(std::string_view text, char sep);
std::vector<std::u16string> Tokenize(std::u16string_view text, char16_t sep);

// The value of the leading decimal digits; 0 when the text does not start with a digit.
int LeadingDecimal(std::string_view text);
int LeadingDecimal(std::u16string_view text);

// Characters [pos, pos + n) clipped to the text; the last n characters (the whole text when shorter).
template <typename S> S Mid(const S& s, size_t pos, size_t n)
{
    return pos >= s.size() ? S() : s.substr(pos, n);
}
template <typename S> S Last(const S& s, size_t n)
{
    return s.size() <= n ? s : s.substr(s.size() - n);
}

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+DC00 + byte, so that every
// name converts and distinct names stay distinct.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// Orders UTF-8 texts as their UTF-16 forms compare code unit by code unit (the order the lists
// and the channel files are kept in).
bool Utf16Less(std::string_view a, std::string_view b);

// ASCII letters compared without case.
bool EqualsNoCase(std::u16string_view a, std::string_view asciiB);
