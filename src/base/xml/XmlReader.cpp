// The document parse: markup, elements and their links, character data, instructions and the
// DOCTYPE; UTF-16 input; the public look-ups.
#include "XmlParser.h"

#include <cstdint>
#include <new>
#include <stdexcept>

using namespace xmlchars;

namespace {

// The text after a two-byte order mark (FE FF big-endian, FF FE little-endian; only the first
// byte decides) as UTF-8. Surrogate pairs are joined; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& in)
{
    // The input must not be empty; XmlParseText calls this only after looking at the first byte.
    const bool bigEndian = static_cast<unsigned char>(in[0]) == 0xFE;
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(in[i]);
        const auto b = static_cast<unsigned char>(in[i + 1]);
        return bigEndian ? (uint32_t(a) << 8 | b) : (uint32_t(b) << 8 | a);
    };
    std::string out;
    out.reserve(in.size());
    // Starting at 2 steps over the byte order mark. An odd byte at the end has no partner and is
    // dropped.
    for (size_t i = 2; i + 1 < in.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < in.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of 2
                // passes the low half, which would otherwise be read again as a lone surrogate.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

// Whether the content of an <?xml ...?> instruction says standalone="yes".
bool SaysStandalone(std::string_view content)
{
    const size_t at = content.find("standalone");
    if (at == std::string_view::npos)
        return false;
    size_t k = SkipSpaces(content, at + 10);
    if (k >= content.size() || content[k] != '=')
        return false;
    k = SkipSpaces(content, k + 1);
    if (k >= content.size() || (content[k] != '"' && content[k] != '\''))
        return false;
    const size_t end = content.find(content[k], k + 1);
    return end != std::string_view::npos && content.substr(k + 1, end - k - 1) == "yes";
}

} // namespace

// Keeps the first message and returns false, so a caller can report and stop in one statement.
// Nodes built before the error stay in the document.
bool XmlParser::Fail(std::string message)
{
    if (m_doc.m_error.empty())
        m_doc.m_error = std::move(message);
    return false;
}

// Links the new node three ways: `ordered` joins children in document order, `next` joins those of
// the same name, and `sibling` joins the first child of each name. For children a, b, a the first
// a has ordered = b, next = the second a and sibling = b.
XmlNode* XmlParser::AddElement(std::string name)
{
    // Links, m_open and groupTail all hold addresses of nodes, so m_nodes must not move its
    // elements as it grows.
    XmlNode& node = m_doc.m_nodes.emplace_back();
    node.name = std::move(name);
    if (!m_open.empty()) {
        OpenElement& parent = m_open.back();
        node.parent = parent.node;
        // The offset is the length of the parent's text so far: in "ab<c/>de" the text is "abde"
        // and c has offset 2. This needs the text before a tag to be decoded before the tag is
        // handled.
        node.offset = parent.node->text.size();
        if (parent.lastChild)
            parent.lastChild->ordered = &node;
        else
            parent.node->child = &node;
        parent.lastChild = &node;
        const auto group = parent.groupTail.find(node.name);
        if (group != parent.groupTail.end()) {
            group->second->next = &node;
            group->second = &node;
        } else {
            if (parent.lastGroup)
                parent.lastGroup->sibling = &node;
            parent.lastGroup = &node;
            // The key is a view of the name stored in the node, not of the argument, which has
            // been moved from. A node's name must therefore not change while its parent is open.
            parent.groupTail.emplace(node.name, &node);
        }
    }
    // This comes last because growing m_open may invalidate the `parent` reference used above.
    m_open.emplace_back(&node);
    return &node;
}

void XmlParser::CloseElement()
{
    m_open.pop_back();
    if (m_open.empty())
        m_rootClosed = true;
}

// Each round starts with p on a "<", lets one handler move p past that piece of markup, then takes
// the text up to the next "<". A handler that returns false ends the parse.
void XmlParser::Parse(std::string_view in)
{
    static const std::pair<const char*, const char*> kPredefined[] = {
        {"lt", "&#60;"}, {"gt", "&#62;"}, {"quot", "&#34;"}, {"apos", "&#39;"}, {"amp", "&#38;"}};
    // Stored before any DOCTYPE is read, and since emplace keeps the first value, a document
    // cannot redefine these names. The "&" that comes from "&amp;" is not decoded again, so
    // "&amp;lt;" gives the text "&lt;".
    for (const auto& [name, value] : kPredefined)
        m_doc.m_entities.emplace(name, value);

    size_t p = in.find('<');
    if (p == std::string_view::npos) {
        Fail("root tag missing");
        return;
    }
    while (p < in.size()) {
        const size_t q = p + 1;
        bool ok = true;
        if (q < in.size() && IsNameStart(in[q])) {
            ok = StartTag(in, p);
        } else if (q < in.size() && in[q] == '/') {
            ok = EndTag(in, p);
        } else if (StartsWith(in, q, "!--")) {
            // The search starts after the opening dashes, so "<!-->" does not close itself.
            const size_t end = in.find("-->", q + 3);
            if (end == std::string_view::npos)
                ok = Fail("unclosed <!--");
            else
                p = end + 3;
        } else if (StartsWith(in, q, "![CDATA[")) {
            const size_t end = in.find("]]>", q + 8);
            if (end == std::string_view::npos) {
                ok = Fail("unclosed <![CDATA[");
            } else {
                // CDATA content skips DecodeInto, so "&lt;" inside it stays four characters.
                if (!m_open.empty())
                    m_open.back().node->text.append(in.substr(q + 8, end - q - 8));
                p = end + 3;
            }
        } else if (StartsWith(in, q, "!DOCTYPE")) {
            ok = Doctype(in, p);
        } else if (q < in.size() && in[q] == '?') {
            ok = Instruction(in, p);
        } else {
            ok = Fail("unexpected <");
        }
        if (!ok)
            return;

        size_t end = in.find('<', p);
        if (end == std::string_view::npos)
            end = in.size();
        // Text is cut at "<" before it is decoded, so a "<" produced by a reference can never
        // start markup. Text outside the root element is dropped without an error.
        if (!m_open.empty() && end > p)
            DecodeInto(in.substr(p, end - p), Decode::Text, 0, m_open.back().node->text);
        p = end;
    }
    if (!m_open.empty())
        Fail("unclosed tag <" + m_open.back().node->name + ">");
    else if (m_doc.m_nodes.empty())
        Fail("root tag missing");
}

// Attributes are collected first and the node is added only once the whole tag has been read, so a
// malformed tag leaves no node behind.
bool XmlParser::StartTag(std::string_view in, size_t& p)
{
    if (m_rootClosed)
        return Fail("markup outside of root element");
    size_t k = p + 1;
    while (k < in.size() && !IsSpace(in[k]) && in[k] != '/' && in[k] != '>')
        ++k;
    const std::string_view name = in.substr(p + 1, k - p - 1);

    std::vector<std::pair<std::string_view, std::string_view>> attributes; // values still raw
    for (;;) {
        k = SkipSpaces(in, k);
        if (k >= in.size())
            return Fail("missing >");
        if (in[k] == '/' || in[k] == '>')
            break;
        const size_t first = k;
        while (k < in.size() && !IsSpace(in[k]) && in[k] != '=' && in[k] != '/' && in[k] != '>')
            ++k;
        if (k == first) { // a stray "="
            ++k;
            continue;
        }
        const std::string_view attr = in.substr(first, k - first);
        // `raw` stays empty unless a quoted value follows the "=". In a=b the next round starts at
        // b, which gives two attributes, a and b, both empty.
        std::string_view raw;
        const size_t eq = SkipSpaces(in, k);
        if (eq < in.size() && in[eq] == '=') {
            k = SkipSpaces(in, eq + 1);
            if (k < in.size() && (in[k] == '"' || in[k] == '\'')) {
                const char quote = in[k];
                const size_t end = in.find(quote, k + 1);
                if (end == std::string_view::npos)
                    return Fail(std::string("missing ") + quote);
                raw = in.substr(k + 1, end - k - 1);
                k = end + 1;
            }
        }
        attributes.emplace_back(attr, raw);
    }
    bool selfClosed = false;
    if (in[k] == '/') {
        if (k + 1 >= in.size() || in[k + 1] != '>')
            return Fail("missing >");
        selfClosed = true;
        k += 2;
    } else {
        ++k;
    }

    XmlNode* node = AddElement(std::string(name));
    for (const auto& [attr, raw] : attributes) {
        // The declared type picks the whitespace rule, so this lookup matters even for a
        // declaration without a default. Defaults are not copied into the node; XmlAttr finds them
        // later.
        const XmlAttributeDefault* decl = m_doc.AttributeDefault(name, attr);
        const Decode mode = decl && decl->tokenized ? Decode::AttributeToken : Decode::Attribute;
        node->attributes.emplace_back(std::string(attr), DecodeString(raw, mode));
    }
    if (selfClosed)
        CloseElement();
    p = k;
    return true;
}

// The name must match the innermost open element, so "<a><b></a>" fails at "</a>". The test for an
// empty m_open also covers a closing tag after the root has ended.
bool XmlParser::EndTag(std::string_view in, size_t& p)
{
    size_t k = p + 2;
    while (k < in.size() && !IsSpace(in[k]) && in[k] != '>')
        ++k;
    const std::string_view name = in.substr(p + 2, k - p - 2);
    if (m_open.empty() || m_open.back().node->name != name)
        return Fail("unexpected closing tag </" + std::string(name) + ">");
    k = SkipSpaces(in, k);
    if (k >= in.size() || in[k] != '>')
        return Fail("missing >");
    CloseElement();
    p = k + 1;
    return true;
}

bool XmlParser::Instruction(std::string_view in, size_t& p)
{
    const size_t end = in.find("?>", p + 2);
    if (end == std::string_view::npos)
        return Fail("unclosed <?");
    const std::string_view body = in.substr(p + 2, end - p - 2);
    size_t k = 0;
    while (k < body.size() && !IsSpace(body[k]))
        ++k;
    XmlInstruction pi;
    pi.target = std::string(body.substr(0, k));
    pi.content = std::string(body.substr(SkipSpaces(body, k)));
    pi.beforeRoot = m_doc.m_nodes.empty();
    // ReadInternalSubset consults this flag when it meets a "%", so the instruction has an effect
    // there only if it comes before the DOCTYPE.
    if (pi.target == "xml" && SaysStandalone(pi.content))
        m_doc.m_standalone = true;
    m_doc.m_instructions.push_back(std::move(pi));
    p = end + 2;
    return true;
}

// Quoted identifiers are stepped over whole, so a ">" or "[" inside them does not end the
// declaration or open a subset.
bool XmlParser::Doctype(std::string_view in, size_t& p)
{
    size_t k = p + 9;
    while (k < in.size()) {
        const char c = in[k];
        if (c == '"' || c == '\'') {
            const size_t end = in.find(c, k + 1);
            if (end == std::string_view::npos)
                break;
            k = end + 1;
        } else if (c == '>') {
            p = k + 1;
            return true;
        } else if (c == '[') {
            // The subset ends at the first "]" followed by ">" that is not quoted, in a comment
            // or in an instruction.
            const size_t first = k + 1;
            for (size_t j = first; j < in.size();) {
                const char d = in[j];
                size_t skipTo = std::string_view::npos;
                if (d == '"' || d == '\'') {
                    skipTo = in.find(d, j + 1);
                    if (skipTo != std::string_view::npos)
                        skipTo += 1;
                } else if (StartsWith(in, j, "<!--")) {
                    skipTo = in.find("-->", j + 4);
                    if (skipTo != std::string_view::npos)
                        skipTo += 3;
                } else if (StartsWith(in, j, "<?")) {
                    skipTo = in.find("?>", j + 2);
                    if (skipTo != std::string_view::npos)
                        skipTo += 2;
                } else if (d == ']') {
                    const size_t close = SkipSpaces(in, j + 1);
                    if (close < in.size() && in[close] == '>') {
                        // p moves past the DOCTYPE whatever the subset contained; its errors go to
                        // m_subsetError and do not stop the parse.
                        ReadInternalSubset(in.substr(first, j - first));
                        p = close + 1;
                        return true;
                    }
                    skipTo = j + 1;
                } else {
                    skipTo = j + 1;
                }
                // npos means a quote, comment or instruction that never closes. This leaves the
                // inner loop, the next break leaves the outer one, and the DOCTYPE is reported as
                // unclosed.
                if (skipTo == std::string_view::npos)
                    break;
                j = skipTo;
            }
            break;
        } else {
            ++k;
        }
    }
    return Fail("unclosed <!DOCTYPE");
}

// ---- public interface ----

const std::string* XmlDocument::Entity(std::string_view name) const
{
    // The value is as stored, with general entity references still in it: "lt" gives "&#60;", not
    // "<".
    const auto it = m_entities.find(std::string(name));
    return it == m_entities.end() ? nullptr : &it->second;
}

const XmlAttributeDefault* XmlDocument::AttributeDefault(std::string_view element, std::string_view attr) const
{
    // StartTag asks for every attribute it reads; this spares building two key strings each time
    // in documents that declare none.
    if (m_attributeDefaults.empty())
        return nullptr;
    const auto it = m_attributeDefaults.find({std::string(element), std::string(attr)});
    return it == m_attributeDefaults.end() ? nullptr : &it->second;
}

// Null means that memory or string length ran out. A malformed document is still returned, with
// its error message and the nodes read before the error.
std::unique_ptr<XmlDocument> XmlParseText(std::string buffer)
{
    try {
        auto doc = std::make_unique<XmlDocument>();
        if (!buffer.empty() && (static_cast<unsigned char>(buffer[0]) == 0xFE || static_cast<unsigned char>(buffer[0]) == 0xFF))
            buffer = Utf16ToUtf8(buffer);
        XmlParser parser(*doc);
        parser.Parse(buffer);
        return doc;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

std::unique_ptr<XmlDocument> XmlParseStream(std::FILE* stream)
{
    std::string buffer;
    try {
        char block[1024];
        size_t got;
        // A block that is not full ends the reading, so a stream of 2048 bytes takes three reads,
        // the last one returning 0. The stream is left open for the caller.
        do {
            got = std::fread(block, 1, sizeof block, stream);
            buffer.append(block, got);
        } while (got == sizeof block);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return XmlParseText(std::move(buffer));
}

const XmlNode* XmlChild(const XmlNode* node, std::string_view name)
{
    if (!node)
        return nullptr;
    // The sibling chain visits only the first child of each name, so the result is the first
    // match, and its `next` leads to the others.
    for (const XmlNode* c = node->child; c; c = c->sibling)
        if (c->name == name)
            return c;
    return nullptr;
}

const std::string* XmlAttr(const XmlDocument& doc, const XmlNode* node, std::string_view name)
{
    if (!node)
        return nullptr;
    // A written attribute wins over a declared default, and the first of two with the same name is
    // returned. An empty value gives a pointer to an empty string; null means neither a value nor
    // a default exists.
    for (const auto& [attr, value] : node->attributes)
        if (attr == name)
            return &value;
    const XmlAttributeDefault* decl = doc.AttributeDefault(node->name, name);
    return decl && decl->hasValue ? &decl->value : nullptr;
}
