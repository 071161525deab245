// The internal DOCTYPE subset: general and parameter entity declarations, attribute-list
// declarations with their defaults. An error here ends the subset only; the document goes on.
#include "XmlParser.h"

using namespace xmlchars;

namespace {

// Reads a quoted literal at in[k]; false when it is not closed.
bool ReadQuoted(std::string_view in, size_t& k, std::string_view* value)
{
    const size_t end = in.find(in[k], k + 1);
    if (end == std::string_view::npos)
        return false;
    *value = in.substr(k + 1, end - k - 1);
    k = end + 1;
    return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Moves k to the ">" that ends a declaration, stepping over quoted literals; false when none.
bool FindDeclarationEnd(std::string_view in, size_t& k)
{
    while (k < in.size() && in[k] != '>') {
        std::string_view skipped;
        if (!IsQuote(in[k]))
            ++k;
        else if (!ReadQuoted(in, k, &skipped))
            return false;
    }
    return k < in.size();
}

// A run of characters up to whitespace, ">" or one of `stops`.
std::string_view ReadToken(std::string_view in, size_t& k, std::string_view stops = {})
{
    const size_t first = k;
    while (k < in.size() && !IsSpace(in[k]) && in[k] != '>' && stops.find(in[k]) == std::string_view::npos)
        ++k;
    return in.substr(first, k - first);
}

} // namespace

bool XmlParser::SubsetError(std::string message)
{
    if (m_doc.m_subsetError.empty())
        m_doc.m_subsetError = std::move(message);
    return false;
}

void XmlParser::ReadInternalSubset(std::string_view in)
{
    size_t p = 0;
    while (p < in.size()) {
        if (StartsWith(in, p, "<!ENTITY")) {
            if (!EntityDecl(in, p))
                return;
        } else if (StartsWith(in, p, "<!ATTLIST")) {
            if (!AttlistDecl(in, p))
                return;
        } else if (StartsWith(in, p, "<!--")) {
            const size_t end = in.find("-->", p + 4);
            if (end == std::string_view::npos) {
                SubsetError("unclosed <!--");
                return;
            }
            p = end + 3;
        } else if (StartsWith(in, p, "<?")) {
            const size_t end = in.find("?>", p + 2);
            if (end == std::string_view::npos) {
                SubsetError("unclosed <?");
                return;
            }
            p = end + 2;
        } else if (StartsWith(in, p, "<!")) {
            // Element and notation declarations: nothing to keep.
            size_t k = p + 2;
            if (!FindDeclarationEnd(in, k)) {
                SubsetError("unclosed <!");
                return;
            }
            p = k + 1;
        } else if (in[p] == '%') {
            // A parameter entity used as markup may declare anything; what follows it cannot be
            // trusted unless the document says it stands alone.
            if (!m_doc.m_standalone)
                return;
            ++p;
        } else {
            ++p;
        }
    }
}

bool XmlParser::EntityDecl(std::string_view in, size_t& p)
{
    size_t k = SkipSpaces(in, p + 8);
    bool parameter = false;
    if (k < in.size() && in[k] == '%') {
        parameter = true;
        k = SkipSpaces(in, k + 1);
    }
    const std::string_view name = ReadToken(in, k, "\"'");
    k = SkipSpaces(in, k);
    if (k < in.size() && IsQuote(in[k])) {
        std::string_view raw;
        if (!ReadQuoted(in, k, &raw))
            return SubsetError("unclosed <!ENTITY");
        if (!name.empty()) {
            std::string value = DecodeString(raw, Decode::Parameter);
            const std::string ref = (parameter ? "%" : "&") + std::string(name);
            switch (RefersTo(name, value, parameter)) {
            case Reference::Circular:
                return SubsetError("circular entity declaration " + ref);
            case Reference::TooComplex:
                return SubsetError("entity declaration too complex " + ref);
            case Reference::None:
                break;
            }
            // The first declaration of a name binds it.
            auto& table = parameter ? m_doc.m_parameterEntities : m_doc.m_entities;
            table.emplace(std::string(name), std::move(value));
        }
    }
    // An external entity (SYSTEM / PUBLIC identifiers, NDATA) is skipped.
    if (!FindDeclarationEnd(in, k))
        return SubsetError("unclosed <!ENTITY");
    p = k + 1;
    return true;
}

bool XmlParser::AttlistDecl(std::string_view in, size_t& p)
{
    size_t k = SkipSpaces(in, p + 9);
    const std::string_view element = ReadToken(in, k);
    if (k >= in.size())
        return SubsetError("unclosed <!ATTLIST");
    if (element.empty())
        return SubsetError("malformed <!ATTLIST");
    for (;;) {
        k = SkipSpaces(in, k);
        if (k >= in.size())
            return SubsetError("unclosed <!ATTLIST");
        if (in[k] == '>')
            break;
        const std::string_view attr = ReadToken(in, k);
        k = SkipSpaces(in, k);
        if (k >= in.size())
            return SubsetError("unclosed <!ATTLIST");
        if (in[k] == '>')
            return SubsetError("malformed <!ATTLIST");

        // The type: CDATA, another name, or an enumeration (after NOTATION, maybe).
        if (StartsWith(in, k, "NOTATION") && k + 8 < in.size() && (IsSpace(in[k + 8]) || in[k + 8] == '('))
            k = SkipSpaces(in, k + 8);
        XmlAttributeDefault decl;
        if (k < in.size() && in[k] == '(') {
            const size_t end = in.find(')', k);
            if (end == std::string_view::npos)
                return SubsetError("unclosed <!ATTLIST");
            k = end + 1;
            decl.tokenized = true;
        } else {
            const std::string_view type = ReadToken(in, k, "\"'");
            if (type.empty())
                return SubsetError("malformed <!ATTLIST");
            decl.tokenized = type != "CDATA";
        }
        k = SkipSpaces(in, k);
        if (k >= in.size())
            return SubsetError("unclosed <!ATTLIST");

        // The default: a quoted value, "#FIXED" and a quoted value, or a keyword without one.
        std::string_view raw;
        if (in[k] == '#') {
            const std::string_view keyword = ReadToken(in, k, "\"'");
            if (keyword == "#FIXED") {
                k = SkipSpaces(in, k);
                if (k >= in.size())
                    return SubsetError("unclosed <!ATTLIST");
                if (!IsQuote(in[k]))
                    return SubsetError("malformed <!ATTLIST");
                if (!ReadQuoted(in, k, &raw))
                    return SubsetError("unclosed <!ATTLIST");
                decl.hasValue = true;
            }
        } else if (IsQuote(in[k])) {
            if (!ReadQuoted(in, k, &raw))
                return SubsetError("unclosed <!ATTLIST");
            decl.hasValue = true;
        } else {
            return SubsetError("malformed <!ATTLIST");
        }
        if (decl.hasValue)
            decl.value = DecodeString(raw, decl.tokenized ? Decode::AttributeToken : Decode::Attribute);
        m_doc.m_attributeDefaults.emplace(std::make_pair(std::string(element), std::string(attr)), std::move(decl));
    }
    p = k + 1;
    return true;
}
