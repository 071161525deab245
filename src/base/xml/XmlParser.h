// The reader's inner parts, shared by its source files: the parse of the document
// (XmlReader.cpp), the decoding of references (XmlDecode.cpp) and the internal DOCTYPE subset
// (XmlDoctype.cpp).
#pragma once

#include "Utf8.h"
#include "XmlReader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xmlchars {
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return IsLetter(u) || u == '_' || u == ':' || u >= 0x80;
}
inline bool IsNameChar(char c)
{
    return IsNameStart(c) || IsDigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}
inline bool StartsWith(std::string_view in, size_t at, std::string_view prefix)
{
    return in.size() >= at && in.substr(at).substr(0, prefix.size()) == prefix;
}
inline size_t SkipSpaces(std::string_view in, size_t k)
{
    while (k < in.size() && IsSpace(in[k]))
        ++k;
    return k;
}
} // namespace xmlchars

class XmlParser {
public:
    enum class Decode {
        Text,           // character and general entity references
        Attribute,      // the same, and every whitespace character becomes a space
        AttributeToken, // as Attribute, then trimmed with runs of spaces made one
        Parameter,      // character and parameter entity references (entity values)
    };

    explicit XmlParser(XmlDocument& doc) : m_doc(doc) {}
    void Parse(std::string_view in);

    // Decoding (XmlDecode.cpp).
    std::string DecodeString(std::string_view in, Decode mode);
    // Whether `value` refers, directly or through other entities, to entity `name`.
    enum class Reference { None, Circular, TooComplex };
    Reference RefersTo(std::string_view name, std::string_view value, bool parameter);

    // The internal subset between "[" and "]" (XmlDoctype.cpp); errors stay inside it.
    void ReadInternalSubset(std::string_view subset);

private:
    struct OpenElement {
        explicit OpenElement(XmlNode* n) : node(n) {}
        XmlNode* node;
        XmlNode* lastChild = nullptr;
        XmlNode* lastGroup = nullptr;
        std::unordered_map<std::string_view, XmlNode*> groupTail;
    };

    void DecodeInto(std::string_view in, Decode mode, int depth, std::string& out);
    bool Fail(std::string message);
    XmlNode* AddElement(std::string name);
    void CloseElement();

    bool StartTag(std::string_view in, size_t& p);
    bool EndTag(std::string_view in, size_t& p);
    bool Instruction(std::string_view in, size_t& p);
    bool Doctype(std::string_view in, size_t& p);

    // Subset declarations; false ends the reading of the subset.
    bool EntityDecl(std::string_view in, size_t& p);
    bool AttlistDecl(std::string_view in, size_t& p);
    bool SubsetError(std::string message);

    XmlDocument& m_doc;
    std::vector<OpenElement> m_open;
    bool m_rootClosed = false;
    size_t m_expanded = 0;   // bytes substituted for entity references so far
    size_t m_checkWork = 0;  // bytes scanned by the circular-declaration checks so far
};
