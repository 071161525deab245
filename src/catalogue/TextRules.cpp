/*
 * Cuts text into tokens, reads leading numbers and converts between UTF-8 and UTF-16 without
 * losing bytes. The two directions are a pair: NextCodePoint maps a byte it cannot decode to a
 * unit from U+DC80 to U+DCFF, and ToUtf8 turns such a lone unit back into that byte. Utf16Less
 * decodes through the same helpers, so its order agrees with the converted text.
 */
#include "TextRules.h"

#include "Utf8.h"

namespace {
template <typename C> std::vector<std::basic_string<C>> Split(std::basic_string_view<C> text, C sep)
{
    std::vector<std::basic_string<C>> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == sep)
            ++i;
        // Separators at the end stop here, so " a  b " cut at spaces gives "a" and "b" and no
        // empty third token.
        if (i >= text.size())
            break;
        size_t j = i;
        while (j < text.size() && text[j] != sep)
            ++j;
        out.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

template <typename C> int Leading(std::basic_string_view<C> text)
{
    long long v = 0;
    for (C c : text) {
        if (c < C('0') || c > C('9'))
            break;
        v = v * 10 + (c - C('0'));
        // Clamping after each digit keeps v far inside long long however many digits follow;
        // "99999999999" gives 2147483647.
        if (v > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return int(v);
}

// Decodes one code point at s[i]; advances i. Invalid bytes come back as 0xDC00 + byte.
char32_t NextCodePoint(std::string_view s, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        cp = b & 0x07;
    } else {
        ++i;
        return 0xDC00 + b;
    }
    // The last continuation byte would sit at i + extra. On failure just the lead byte is
    // consumed, so the bytes after it are decoded afresh.
    if (i + extra >= s.size()) {
        ++i;
        return 0xDC00 + b;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xDC00 + b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms and surrogates: C0 80 decodes to 0, below the two-byte minimum 0x80,
    // so C0 comes back as U+DCC0. Without the surrogate test, an encoded surrogate could collide
    // with the escaped bytes.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xDC00 + b;
    }
    i += extra + 1;
    return cp;
}

void Append16(std::u16string& out, char32_t cp)
{
    // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}
} // namespace

std::vector<std::string> Tokenize(std::string_view text, char sep) { return Split<char>(text, sep); }
std::vector<std::u16string> Tokenize(std::u16string_view text, char16_t sep) { return Split<char16_t>(text, sep); }
int LeadingDecimal(std::string_view text) { return Leading<char>(text); }
int LeadingDecimal(std::u16string_view text) { return Leading<char16_t>(text); }

std::u16string ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size())
        Append16(out, NextCodePoint(utf8, i));
    return out;
}

std::string ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
            out += char(cp - 0xDC00);  // a byte kept from an invalid sequence
            continue;
        }
        AppendUtf8(out, uint32_t(cp));
    }
    return out;
}

bool Utf16Less(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (static_cast<unsigned char>(a[i]) < 0x80 && static_cast<unsigned char>(b[j]) < 0x80) {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
            continue;
        }
        // Code units disagree with byte order above U+FFFF: U+1F600 starts with D83D and sorts
        // before U+FF01, though its UTF-8 bytes sort after.
        std::u16string ua, ub;
        Append16(ua, NextCodePoint(a, i));
        Append16(ub, NextCodePoint(b, j));
        if (ua != ub)
            return ua < ub;
    }
    // Equal texts give false and a proper prefix sorts first, as a strict ordering needs.
    return i >= a.size() && j < b.size();
}

bool EqualsNoCase(std::u16string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
