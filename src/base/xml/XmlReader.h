// A small non-validating XML reader for the language files. Plain C++.
//
// It reads UTF-8 (or UTF-16 after a byte-order mark), keeps each element's character data with
// entity and character references decoded, reads the internal DOCTYPE subset for entities and
// attribute defaults, and on an error stops and keeps everything built so far, so a file damaged
// near its end still yields what precedes the damage. Entity expansion is bounded in depth and in
// total size: a hostile file cannot exhaust memory or time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One element.
struct XmlNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // in document order
    std::string text;          // character data, UTF-8, references decoded, never trimmed
    size_t offset = 0;         // length of the parent's text when this element began
    XmlNode* next = nullptr;    // following element of the same name under the same parent
    XmlNode* sibling = nullptr; // first element of the next name (names in order of first appearance)
    XmlNode* ordered = nullptr; // following child of the same parent, in document order
    XmlNode* child = nullptr;   // first child
    XmlNode* parent = nullptr;
};

struct XmlInstruction {
    std::string target;
    std::string content;
    bool beforeRoot = true; // seen before the root element began
};

struct XmlAttributeDefault {
    bool tokenized = false;   // declared with a type other than CDATA: spaces are collapsed
    bool hasValue = false;    // #REQUIRED / #IMPLIED declare no value
    std::string value;
};

// Limits on entity expansion (references inside entity values count towards both).
inline constexpr int kXmlMaxEntityDepth = 16;
inline constexpr size_t kXmlMaxEntityExpansion = size_t(1) << 20; // bytes substituted per document

class XmlDocument {
public:
    // The root element, or null when no element was read.
    const XmlNode* Root() const { return m_nodes.empty() ? nullptr : &m_nodes.front(); }
    // Empty when the whole input was read; else what stopped the reading (never shown to users).
    const std::string& Error() const { return m_error; }
    // The first error inside the DOCTYPE's internal subset; it ended the subset, not the document.
    const std::string& SubsetError() const { return m_subsetError; }
    // True when an entity reference was left as written because of the expansion limits.
    bool ExpansionLimited() const { return m_expansionLimited; }
    bool Standalone() const { return m_standalone; }
    const std::vector<XmlInstruction>& Instructions() const { return m_instructions; }
    // The value of a general entity (predefined or declared), or null.
    const std::string* Entity(std::string_view name) const;
    // The declaration of attribute `attr` of element `element` from <!ATTLIST>, or null.
    const XmlAttributeDefault* AttributeDefault(std::string_view element, std::string_view attr) const;

private:
    friend class XmlParser;
    std::deque<XmlNode> m_nodes; // the root first; a deque keeps addresses stable
    std::string m_error;
    std::string m_subsetError;
    bool m_expansionLimited = false;
    bool m_standalone = false;
    std::vector<XmlInstruction> m_instructions;
    std::unordered_map<std::string, std::string> m_entities;
    std::unordered_map<std::string, std::string> m_parameterEntities;
    std::map<std::pair<std::string, std::string>, XmlAttributeDefault> m_attributeDefaults;
};

// Parses `buffer`; the document keeps what it needs. Null only when memory runs out.
std::unique_ptr<XmlDocument> XmlParseText(std::string buffer);
// Reads the whole open stream, then parses it as XmlParseText does.
std::unique_ptr<XmlDocument> XmlParseStream(std::FILE* stream);

// The first child of `node` named `name`; null when node is null or there is none.
const XmlNode* XmlChild(const XmlNode* node, std::string_view name);
// The value of attribute `name` of `node`, else its declared default, else null.
const std::string* XmlAttr(const XmlDocument& doc, const XmlNode* node, std::string_view name);
