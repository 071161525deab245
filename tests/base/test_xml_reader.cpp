// The XML reader on its own: links, decoding, DOCTYPE declarations, errors with the partial
// document, UTF-16, and hostile entity use.
#include "XmlReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Feeds XML text, built in the tests, to XmlParseText and XmlParseStream and checks the tree, the
// errors and the expansion flag that come back. Parse hands each test a document it owns, and the
// test reads nodes through raw pointers while that document is still in scope. Faults in the
// markup go to Error() and faults inside the DOCTYPE to SubsetError(), so a document with a bad
// declaration can still have its content checked. The tests near the end use Laughs and long
// generated strings to press on the limits for entity expansion, entity depth and nesting.
std::unique_ptr<XmlDocument> Parse(const std::string& text)
{
    auto doc = XmlParseText(text);
    EXPECT_NE(doc, nullptr);
    return doc;
}

// The text of the first element named `name` directly under the root.
std::string TextOf(const XmlDocument& doc, const char* name)
{
    // A document without a root gives "<absent>" too, because XmlChild returns null for a null
    // parent. The marker keeps a missing element apart from one whose text is empty.
    const XmlNode* node = XmlChild(doc.Root(), name);
    return node ? node->text : std::string("<absent>");
}

TEST(XmlReader, ServesTheTextsOfNestedElements)
{
    auto doc = Parse("<R><FORM_DATA><FORM_MAIN><TYPE_NORMAL>Normal</TYPE_NORMAL></FORM_MAIN></FORM_DATA></R>");
    ASSERT_TRUE(doc->Error().empty()) << doc->Error();
    // The nested calls need no checks in between: a missing level yields null, the next XmlChild
    // passes it on, and the assertion below catches it.
    const XmlNode* key = XmlChild(XmlChild(XmlChild(doc->Root(), "FORM_DATA"), "FORM_MAIN"), "TYPE_NORMAL");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->text, "Normal");
    EXPECT_EQ(XmlChild(key->parent, "TYPE_ALARM"), nullptr);
    EXPECT_EQ(XmlChild(nullptr, "R"), nullptr);
}

// Children hang together in three ways. `next` joins those of the same name, `sibling` leads from
// the first of one name to the first of the next name, and `ordered` follows the document. For a1
// b2 a3 c b4, a1->next is a3, a1->sibling is b2, and b2->sibling is c.
TEST(XmlReader, LinksChildrenByNameGroupAndDocumentOrder)
{
    auto doc = Parse("<r>t0<a>1</a>t1<b>2</b><a>3</a><c/><b>4</b>end</r>");
    ASSERT_TRUE(doc->Error().empty()) << doc->Error();
    const XmlNode* r = doc->Root();
    // The parent's text is the pieces between its children joined together: "t0", "t1" and "end".
    EXPECT_EQ(r->text, "t0t1end");
    const XmlNode* a1 = r->child;
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->name, "a");
    // An offset is the length of the parent's text read before the child began: "t0" makes 2 for
    // the first a, and "t0t1" makes 4 for the first b.
    EXPECT_EQ(a1->offset, 2u);
    ASSERT_NE(a1->next, nullptr);
    EXPECT_EQ(a1->next->text, "3");
    EXPECT_EQ(a1->next->next, nullptr);
    const XmlNode* b1 = a1->sibling;
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->text, "2");
    EXPECT_EQ(b1->offset, 4u);
    EXPECT_EQ(b1->next->text, "4");
    EXPECT_EQ(b1->sibling->name, "c");
    EXPECT_EQ(b1->sibling->sibling, nullptr);

    std::string order;
    // Walking by name group would visit a, a, b, b, c; only the `ordered` links restore the order
    // of the input.
    for (const XmlNode* n = r->child; n; n = n->ordered) {
        order += n->name;
        EXPECT_EQ(n->parent, r);
    }
    EXPECT_EQ(order, "abacb");
}

struct TextCase {
    const char* input; // the element's content
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failing case would be printed as raw bytes instead of its input.
void PrintTo(const TextCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.input)); }

class XmlTextDecoding : public testing::TestWithParam<TextCase> {};

TEST_P(XmlTextDecoding, DecodesAsTheRulesSay)
{
    auto doc = Parse(std::string("<r><k>") + GetParam().input + "</k></r>");
    // A reference that can't be decoded is no error: the cases that leave "&#0;" or "&nosuch;" in
    // the text must pass this line as well.
    EXPECT_TRUE(doc->Error().empty()) << doc->Error();
    EXPECT_EQ(TextOf(*doc, "k"), GetParam().text);
}

// The expected bytes are UTF-8. U+00E9 takes two: 0xC0 | (0xE9 >> 6) is 0xC3, and 0x80 | (0xE9 &
// 0x3F) is 0xA9. A reference that names no valid character stays as written, from its ampersand
// on.
INSTANTIATE_TEST_SUITE_P(Cases, XmlTextDecoding, testing::Values(
    TextCase{" word ", " word "},                        // whitespace is kept
    TextCase{"a\n\tb  c", "a\n\tb  c"},
    TextCase{"&amp;lt;", "&lt;"},                        // what a reference produces is not decoded again
    TextCase{"&#233;", "\xC3\xA9"},
    TextCase{"&#xE9;", "\xC3\xA9"},
    TextCase{"&#x1F600;", "\xF0\x9F\x98\x80"},
    TextCase{"&#65;&#x42;&lt;&gt;&quot;&apos;", "AB<>\"'"},
    TextCase{"&#0;", "&#0;"},                            // no character 0
    TextCase{"&#65", "&#65"},                            // no ";"
    TextCase{"&#X41;", "&#X41;"},                        // only a small x
    TextCase{"&#x110000;", "&#x110000;"},                // beyond Unicode
    TextCase{"&#xD800;", "&#xD800;"},                    // a surrogate is no character
    TextCase{"&#99999999999999999999;", "&#99999999999999999999;"},
    TextCase{"&nosuch; &amp", "&nosuch; &amp"},
    TextCase{"a<![CDATA[&amp;<b>]]>z", "a&amp;<b>z"},    // CDATA is taken as it stands
    TextCase{"x<!-- c -->y<?pi data?>z", "xyz"},
    TextCase{"", ""}));

TEST(XmlReader, SelfClosedElementHasEmptyText)
{
    auto doc = Parse("<r><k/><j a='1' /></r>");
    ASSERT_TRUE(doc->Error().empty()) << doc->Error();
    // The element exists with empty text; had it been dropped, TextOf would give "<absent>".
    EXPECT_EQ(TextOf(*doc, "k"), "");
    EXPECT_EQ(TextOf(*doc, "j"), "");
}

TEST(XmlReader, AttributesAreDecodedAndNormalised)
{
    // One tag holds the accepted forms: either quote, spaces around the equals sign, the other
    // quote inside a value, and a name without a value.
    auto doc = Parse("<r a=\"x&amp;y\" b = 'one\ttwo\nthree' c='&#9;' d=\"it's\" e><k/></r>");
    ASSERT_TRUE(doc->Error().empty()) << doc->Error();
    const XmlNode* r = doc->Root();
    ASSERT_EQ(r->attributes.size(), 5u);
    EXPECT_EQ(*XmlAttr(*doc, r, "a"), "x&y");
    // A literal tab or newline in a value becomes one space each, whereas the tab that &#9;
    // produces on the next line stays a tab.
    EXPECT_EQ(*XmlAttr(*doc, r, "b"), "one two three");
    EXPECT_EQ(*XmlAttr(*doc, r, "c"), "\t"); // a character reference keeps its character
    EXPECT_EQ(*XmlAttr(*doc, r, "d"), "it's");
    EXPECT_EQ(*XmlAttr(*doc, r, "e"), "");
    // Null means the attribute is not there; `e`, written without a value, gives an empty string
    // instead.
    EXPECT_EQ(XmlAttr(*doc, r, "z"), nullptr);
}

TEST(XmlReader, DoctypeDeclaresEntitiesAndAttributeDefaults)
{
    // The brackets, quotes and > inside the comment and the quoted values must not end the subset
    // early. A search for the first "]" or ">" would stop inside the comment, before the first
    // entity is declared.
    auto doc = Parse(
        "<?xml version='1.0'?>\n"
        "<!DOCTYPE r [\n"
        "  <!-- a comment with ] and > and ' -->\n"
        "  <!ENTITY % p \"pa&#114;t\">\n"
        "  <!ENTITY whole \"the %p; &amp; more\">\n"
        "  <!ENTITY first \"one\">\n"
        "  <!ENTITY first \"two\">\n"
        "  <!ENTITY ext SYSTEM \"file:///etc/passwd\">\n"
        "  <!ENTITY br \"a]b>c\">\n"
        "  <!ELEMENT r ANY>\n"
        "  <!ATTLIST r kind (x|y) ' y ' label CDATA \"  a  b \" id ID #IMPLIED fixed CDATA #FIXED 'f'>\n"
        "  <?pi inside?>\n"
        "]>\n"
        "<r id='  k1   k2 ' label='  a  b '>&whole;|&first;|&ext;|&br;</r>");
    ASSERT_TRUE(doc->Error().empty()) << doc->Error();
    EXPECT_TRUE(doc->SubsetError().empty()) << doc->SubsetError();
    const XmlNode* r = doc->Root();
    // In `whole`, %p; brings in "part", as &#114; is the letter r, and &amp; comes out as a plain
    // ampersand. The first declaration of `first` wins over the second. The external entity is not
    // read, so its reference stays as written.
    EXPECT_EQ(r->text, "the part & more|one|&ext;|a]b>c");
    EXPECT_EQ(*XmlAttr(*doc, r, "id"), "k1 k2");          // declared ID: trimmed, runs made one
    EXPECT_EQ(*XmlAttr(*doc, r, "label"), "  a  b ");     // CDATA: unchanged
    // An enumerated type is trimmed like an ID, so the declared default ' y ' arrives as "y".
    EXPECT_EQ(*XmlAttr(*doc, r, "kind"), "y");            // the declared default
    EXPECT_EQ(*XmlAttr(*doc, r, "fixed"), "f");
    // The XML declaration is listed as an instruction, but the <?pi inside?> within the DOCTYPE is
    // not.
    ASSERT_EQ(doc->Instructions().size(), 1u);
    EXPECT_EQ(doc->Instructions()[0].target, "xml");
    EXPECT_TRUE(doc->Instructions()[0].beforeRoot);
    EXPECT_FALSE(doc->Standalone());
}

TEST(XmlReader, CircularEntityIsRejectedAndTheDocumentGoesOn)
{
    auto doc = Parse("<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"x&a;\">]><r>&a;&b;</r>");
    EXPECT_TRUE(doc->Error().empty()) << doc->Error();
    // When `a` is declared, `b` is still unknown, so `a` is accepted. Declaring `b` then closes
    // the loop from b to a and back to b, and only `b` is refused.
    EXPECT_EQ(doc->SubsetError(), "circular entity declaration &b");
    EXPECT_EQ(doc->Root()->text, "&b;&b;"); // a's value refers to b, which was never declared
    auto self = Parse("<!DOCTYPE r [<!ENTITY % s \"%s;\">]><r>ok</r>");
    EXPECT_EQ(self->SubsetError(), "circular entity declaration %s");
    EXPECT_EQ(self->Root()->text, "ok");
}

TEST(XmlReader, ParameterReferenceOutsideDeclarationsEndsTheSubsetUnlessStandalone)
{
    // %ext; names an external entity whose content is not read, and that content could have
    // declared anything. Declarations after it are therefore ignored, which leaves &late; as
    // written, unless standalone="yes" states that nothing outside matters.
    const std::string subset = "[<!ENTITY % ext SYSTEM 'x.dtd'> %ext; <!ENTITY late 'L'>]><r>&late;</r>";
    auto doc = Parse("<?xml version='1.0'?><!DOCTYPE r " + subset);
    EXPECT_EQ(doc->Root()->text, "&late;");
    auto alone = Parse("<?xml version='1.0' standalone = \"yes\"?><!DOCTYPE r " + subset);
    EXPECT_TRUE(alone->Standalone());
    EXPECT_EQ(alone->Root()->text, "L");
}

TEST(XmlReader, AttlistErrorsStayInsideTheSubset)
{
    // The three lack, in turn, a default after the type, a value after #FIXED, and the element
    // name.
    for (const char* decl : {"<!ATTLIST r a CDATA>", "<!ATTLIST r a CDATA #FIXED>", "<!ATTLIST >"}) {
        auto doc = Parse(std::string("<!DOCTYPE r [") + decl + "]><r>text</r>");
        EXPECT_EQ(doc->SubsetError(), "malformed <!ATTLIST") << decl;
        EXPECT_TRUE(doc->Error().empty()) << decl;
        EXPECT_EQ(doc->Root()->text, "text") << decl;
    }
    // An open ( gives "unclosed" rather than "malformed", and the end of the DOCTYPE is still
    // found, so the root is read.
    auto open = Parse("<!DOCTYPE r [<!ATTLIST r a (x|y]><r>text</r>");
    EXPECT_EQ(open->SubsetError(), "unclosed <!ATTLIST");
    EXPECT_EQ(open->Root()->text, "text");
}

struct ErrorCase {
    const char* input;
    const char* error;
    const char* keptText; // text of the root's first child "k", or null when there is no root
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.input)); }

class XmlErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(XmlErrors, StopWithTheNamedErrorAndKeepWhatWasBuilt)
{
    // An error still returns a document, holding what was built up to that point.
    auto doc = Parse(GetParam().input);
    EXPECT_EQ(doc->Error(), GetParam().error);
    if (!GetParam().keptText) {
        EXPECT_EQ(doc->Root(), nullptr);
    } else {
        ASSERT_NE(doc->Root(), nullptr);
        EXPECT_EQ(TextOf(*doc, "k"), GetParam().keptText);
    }
}

// An error doesn't take back text already read: k keeps "a" even when its own closing tag is
// wrong. An open CDATA section adds nothing, so the "b" in it is missing. At the end of the input
// the innermost open element is the one named, k and not r.
INSTANTIATE_TEST_SUITE_P(Cases, XmlErrors, testing::Values(
    ErrorCase{"", "root tag missing", nullptr},
    ErrorCase{"no markup at all", "root tag missing", nullptr},
    ErrorCase{"<?xml version='1.0'?><!-- only -->", "root tag missing", nullptr},
    ErrorCase{"<r><k>a</k></r><r2/>", "markup outside of root element", "a"},
    ErrorCase{"<r><k>a</k><x y=\"open></x></r>", "missing \"", "a"},
    ErrorCase{"<r><k>a</k><x y='open></x></r>", "missing '", "a"},
    ErrorCase{"<r><k>a</k><x", "missing >", "a"},
    ErrorCase{"<r><k>a</k><x/ >", "missing >", "a"},
    ErrorCase{"<r><k>a</k></r", "missing >", "a"},
    ErrorCase{"<r><k>a</j></r>", "unexpected closing tag </j>", "a"},
    ErrorCase{"<r><k>a</k><!-- open", "unclosed <!--", "a"},
    ErrorCase{"<r><k>a<![CDATA[b", "unclosed <![CDATA[", "a"},
    ErrorCase{"<!DOCTYPE r [ <!ENTITY x 'y'> <r><k>a</k></r>", "unclosed <!DOCTYPE", nullptr},
    ErrorCase{"<r><k>a</k><?pi", "unclosed <?", "a"},
    ErrorCase{"<r><k>a</k>< x/></r>", "unexpected <", "a"},
    ErrorCase{"<r><k>a</k><!X></r>", "unexpected <", "a"},
    ErrorCase{"<r><k>ab", "unclosed tag <k>", "ab"},
    ErrorCase{"<r><k>a</k>", "unclosed tag <r>", "a"},
    ErrorCase{"</r>", "unexpected closing tag </r>", nullptr}));

// Puts the byte order mark first and then two bytes for each unit. U+00E9 becomes 00 E9 in
// big-endian order and E9 00 in little-endian order.
std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

TEST(XmlReader, ReadsUtf16AfterAByteOrderMark)
{
    // U+1F600 is stored here as two units, a surrogate pair, which the reader has to join into one
    // character of four UTF-8 bytes.
    const std::u16string text = u"<r><k>\u00E9\u4E2D\U0001F600 &#233;</k></r>";
    for (bool bigEndian : {false, true}) {
        auto doc = Parse(Utf16(text, bigEndian));
        EXPECT_TRUE(doc->Error().empty()) << doc->Error();
        EXPECT_EQ(TextOf(*doc, "k"), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80 \xC3\xA9");
    }
    // A lone surrogate and an odd last byte do no harm.
    auto odd = Parse(Utf16(u"<r><k>\xD800x</k></r>", false) + "\x01");
    // The lone surrogate turns into U+FFFD, which is EF BF BD in UTF-8, and the x after it
    // survives.
    EXPECT_EQ(TextOf(*odd, "k"), "\xEF\xBF\xBDx");
}

TEST(XmlReader, ReadsAStream)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string big = "<r><k>";
    big += std::string(5000, 'x'); // several 1024-byte reads
    big += "</k></r>";
    std::fwrite(big.data(), 1, big.size(), f);
    // The stream stands at its end after the write, so it has to go back to the start before it is
    // read. The caller still owns it after parsing and closes it.
    std::rewind(f);
    auto doc = XmlParseStream(f);
    std::fclose(f);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(TextOf(*doc, "k"), std::string(5000, 'x'));
}

// ---- hostile input ----

std::string Laughs(int levels, int fanOut, const std::string& base)
{
    // Each level consists of fanOut references to the level below, so the top one stands for
    // fanOut to the power of levels copies of base. Laughs(2, 3, "x") makes l1 three times l0 and
    // l2 three times l1, which is 9 letters.
    std::string dtd = "<!DOCTYPE r [<!ENTITY l0 \"" + base + "\">";
    for (int i = 1; i <= levels; ++i) {
        dtd += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < fanOut; ++j)
            dtd += "&l" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}

TEST(XmlReader, ExponentialEntityExpansionIsBounded)
{
    // A billion laughs, and the same with empty values (no bytes, only references).
    for (const char* base : {"lol", ""}) {
        // With 9 levels of 10 references, &l9; stands for 1,000,000,000 copies: 3,000,000,000
        // bytes for "lol" and none for the empty base. A limit that counted only bytes would never
        // stop the second case.
        const std::string top = "&l9;";
        auto doc = Parse(Laughs(9, 10, base) + "<r a='" + top + "'><k>" + top + top + "</k></r>");
        EXPECT_TRUE(doc->Error().empty()) << doc->Error();
        EXPECT_TRUE(doc->ExpansionLimited());
        EXPECT_LE(TextOf(*doc, "k").size(), kXmlMaxEntityExpansion + 16);
    }
}

TEST(XmlReader, QuadraticEntityExpansionIsBounded)
{
    // No entity nests here, so depth plays no part. 100 references to 100,000 bytes would make
    // 10,000,000, and the limit has to count them together.
    std::string doc = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><r><k>";
    for (int i = 0; i < 100; ++i)
        doc += "&big;";
    doc += "</k></r>";
    auto parsed = Parse(doc);
    EXPECT_TRUE(parsed->ExpansionLimited());
    const std::string text = TextOf(*parsed, "k");
    // The allowance covers the case where all 100 references stay as written, at 5 characters for
    // each "&big;".
    EXPECT_LE(text.size(), kXmlMaxEntityExpansion + 100 * 5);
    EXPECT_EQ(text.substr(0, 100000), std::string(100000, 'x')); // the first ones expand
    EXPECT_EQ(text.substr(text.size() - 5), "&big;");            // the last stays as written
}

TEST(XmlReader, DeepEntityChainsAreBounded)
{
    // With a fan-out of 1 the text never grows beyond "end", so only the depth can trigger the
    // limit. l3 is shallow and must expand fully; the other reference starts 4 levels past the
    // maximum and must leave an unexpanded one behind.
    auto doc = Parse(Laughs(kXmlMaxEntityDepth + 4, 1, "end") + "<r><k>&l3;|&l" +
                     std::to_string(kXmlMaxEntityDepth + 4) + ";</k></r>");
    EXPECT_TRUE(doc->ExpansionLimited());
    const std::string text = TextOf(*doc, "k");
    EXPECT_EQ(text.substr(0, 4), "end|");
    EXPECT_NE(text.find("&l"), std::string::npos);
}

TEST(XmlReader, ManyDeclarationsStayFast)
{
    // A long chain of entities each naming the one before: the circular checks are bounded too.
    std::string dtd = "<!DOCTYPE r [";
    // Each entity names one already declared, except e1, since e0 comes last. Following the whole
    // chain at every declaration would take about 200 million steps for 20,000 entities.
    for (int i = 1; i < 20000; ++i)
        dtd += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
    dtd += "<!ENTITY e0 'x'>]><r>ok</r>";
    auto doc = Parse(dtd);
    EXPECT_TRUE(doc->Error().empty());
    EXPECT_EQ(doc->Root()->text, "ok");
}

TEST(XmlReader, DeepNestingNeitherRecursesNorOverflows)
{
    // None of these tags is closed. One stack frame per level, in parsing or in freeing the
    // document at the end of the test, could exhaust the stack at 200,000 levels.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "<a>";
    auto doc = Parse(text);
    EXPECT_EQ(doc->Error(), "unclosed tag <a>");
    int depth = 0;
    // Each element has a single child, so the number of steps along `child` is the depth.
    for (const XmlNode* n = doc->Root(); n; n = n->child)
        ++depth;
    EXPECT_EQ(depth, 200000);
}

} // namespace
