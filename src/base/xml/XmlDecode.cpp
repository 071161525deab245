// Decoding of character data, attribute values and entity values: character references,
// entity references (whose values are decoded again), whitespace rules of attributes.
#include "XmlParser.h"

#include <cstdint>
#include <unordered_set>

using namespace xmlchars;

namespace {

// Work allowed to the circular-declaration checks of one document, in bytes scanned.
constexpr size_t kMaxCheckWork = 4 * kXmlMaxEntityExpansion;

// The -1 is what ends the digit loop in ReadCharRef. Hex letters count only after "&#x", so
// "&#1F;" stops at the F, finds no ";" there and is refused.
int DigitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `in` starts with "&#". A reference that does not end with ";", or whose value is 0 or not a
// Unicode scalar value, is not a reference: it stays as written.
bool ReadCharRef(std::string_view in, size_t* length, uint32_t* cp)
{
    size_t k = 2;
    const bool hex = k < in.size() && in[k] == 'x';
    if (hex)
        ++k;
    const size_t first = k;
    // The value is capped at 0x110000, one past the last code point, and stays there however many
    // digits follow, so a long number cannot wrap round to a valid one. For "&#x41;" first is 3,
    // the value goes 4 then 65, and the length is 6.
    uint64_t value = 0;
    for (int d; k < in.size() && (d = DigitValue(in[k], hex)) >= 0; ++k)
        value = std::min<uint64_t>(value * (hex ? 16 : 10) + d, 0x110000);
    if (k == first || k >= in.size() || in[k] != ';')
        return false;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *length = k + 1;
    *cp = uint32_t(value);
    return true;
}

// The name of an entity reference at in[0] ('&' or '%'), when a name and ";" follow.
bool ReadEntityRef(std::string_view in, std::string_view* name)
{
    size_t k = 1;
    while (k < in.size() && IsNameChar(in[k]))
        ++k;
    if (k == 1 || k >= in.size() || in[k] != ';')
        return false;
    *name = in.substr(1, k - 1);
    return true;
}

// These names are exempt from the expansion budget in DecodeInto, so a long text full of "&lt;"
// does not use it up. The depth limit still applies to them.
bool IsPredefined(std::string_view name)
{
    return name == "lt" || name == "gt" || name == "quot" || name == "apos" || name == "amp";
}

// Trims spaces and makes each run of spaces one.
std::string CollapseSpaces(const std::string& in)
{
    // Only ' ' is tested because DecodeInto has already turned written tabs and line breaks into
    // spaces; a tab from "&#9;" is kept. At most one space can be left at the end, so "  a  b "
    // becomes "a b".
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

std::string XmlParser::DecodeString(std::string_view in, Decode mode)
{
    std::string out;
    out.reserve(in.size());
    DecodeInto(in, mode, 0, out);
    if (mode == Decode::AttributeToken)
        return CollapseSpaces(out);
    return out;
}

// Appends to `out` and calls itself on entity values with the same mode. "&lt;" finds the stored
// "&#60;", and the inner call turns that into "<".
void XmlParser::DecodeInto(std::string_view in, Decode mode, int depth, std::string& out)
{
    const bool attribute = mode == Decode::Attribute || mode == Decode::AttributeToken;
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '&' && i + 1 < in.size() && in[i + 1] == '#') {
            size_t length;
            uint32_t cp;
            if (ReadCharRef(in.substr(i), &length, &cp)) {
                // The character produced is never decoded again.
                AppendUtf8(out, cp);
                i += length;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        // In entity values only "%name;" is replaced here; "&name;" stays as written and is
        // decoded when the entity is used.
        const bool parameter = mode == Decode::Parameter;
        std::string_view name;
        if (((c == '&' && !parameter) || (c == '%' && parameter)) && ReadEntityRef(in.substr(i), &name)) {
            const auto& table = parameter ? m_doc.m_parameterEntities : m_doc.m_entities;
            const auto it = table.find(std::string(name));
            if (it != table.end()) {
                const bool predefined = !parameter && IsPredefined(name);
                // The reference's own length is counted too, so even an empty entity uses up
                // budget. A 10-byte value under the name "ab" costs 14.
                const size_t cost = it->second.size() + name.size() + 2;
                if (depth >= kXmlMaxEntityDepth || (!predefined && m_expanded + cost > kXmlMaxEntityExpansion)) {
                    m_doc.m_expansionLimited = true; // left as written
                } else {
                    if (!predefined)
                        m_expanded += cost;
                    DecodeInto(it->second, mode, depth + 1, out);
                    i += name.size() + 2;
                    continue;
                }
            }
            // An unknown or refused reference loses nothing: its mark is copied here and the rest
            // follows as ordinary characters.
            out += c;
            ++i;
            continue;
        }
        out += (attribute && IsSpace(c)) ? ' ' : c;
        ++i;
    }
}

// EntityDecl calls this before it stores the new value. With a = "&b;" stored while b was unknown,
// declaring b = "&a;" leads through a back to b and is reported as circular.
XmlParser::Reference XmlParser::RefersTo(std::string_view name, std::string_view value, bool parameter)
{
    const auto& table = parameter ? m_doc.m_parameterEntities : m_doc.m_entities;
    const char mark = parameter ? '%' : '&';
    std::vector<std::string_view> pending{value};
    std::unordered_set<std::string_view> seen;
    while (!pending.empty()) {
        const std::string_view v = pending.back();
        pending.pop_back();
        // The extra 1 makes empty values count as work; the total runs on across all declarations.
        m_checkWork += v.size() + 1;
        if (m_checkWork > kMaxCheckWork)
            return Reference::TooComplex;
        for (size_t i = 0; i < v.size(); ++i) {
            std::string_view ref;
            if (v[i] != mark || (i + 1 < v.size() && v[i + 1] == '#') || !ReadEntityRef(v.substr(i), &ref))
                continue;
            if (ref == name)
                return Reference::Circular;
            // Following each name once keeps the loop finite. The views in the set point into
            // `value` and the table, so neither may change during the walk.
            if (!seen.insert(ref).second)
                continue;
            const auto it = table.find(std::string(ref));
            if (it != table.end())
                pending.push_back(it->second);
        }
    }
    return Reference::None;
}
