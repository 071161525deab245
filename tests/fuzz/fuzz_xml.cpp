// The XML reader and the language texts read through it: each input is parsed and the links of
// what was built are checked; as a language file it is then loaded and looked up.
//
// Two drivers share the checks. Built with -DVIDORRA_LIBFUZZER it is the libFuzzer target
// fuzz_xml; otherwise it is a mutation fuzzer of its own (fuzz_xml_reader [ITERATIONS] [SEED],
// exit status 0 when every check held) that mutates the shipped language files and a few
// documents full of declarations, and runs in every build's test suite.
#include "XmlReader.h"

#ifdef VIDORRA_LIBFUZZER
#include "FuzzSupport.h"
#include "LangTexts.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

#ifndef VIDORRA_LIBFUZZER
const char* const kTokens[] = {
    "<", ">", "/>", "</", "&", ";", "&#", "&#x", "&amp;", "&lt;", "%", "\"", "'", "=", "]]>", "-->",
    "<!--", "<![CDATA[", "<?", "?>", "<?xml version='1.0' standalone='yes'?>", "<!DOCTYPE r [",
    "]>", "<!ENTITY e \"&e;\">", "<!ENTITY % p '%p;'>", "<!ENTITY a '&b;&b;&b;&b;'>",
    "<!ENTITY b '&a;'>", "<!ATTLIST r a ID #IMPLIED b (x|y) 'x'>", "&a;", "&b;", "%p;", "&#1114111;",
    "&#xD800;", "\xFF\xFE", "\xFE\xFF", "\xC3\xA9", "\x00", "\r\n", "<FORM_DATA>", "</FORM_DATA>",
    "<k/>", "<a b='1' c=\"2\">",
};

const char* const kSeeds[] = {
    "<r><FORM_DATA><FORM_MAIN><TYPE_NORMAL>Normal</TYPE_NORMAL><TYPE_ALARM/></FORM_MAIN></FORM_DATA></r>",
    "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY % p 'x&#65;'><!ENTITY g \"%p;&amp;\">"
    "<!ATTLIST r id ID #IMPLIED k (a|b) 'a' f CDATA #FIXED 'v'>]><r id=' 1  2 '>&g;<![CDATA[&g;]]><c/>t</r>",
    "<!DOCTYPE r [<!ENTITY l0 'lol'><!ENTITY l1 '&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;'>"
    "<!ENTITY l2 '&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;'><!ENTITY l3 '&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;'>]>"
    "<r a='&l3;'>&l3;&l3;</r>",
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Mutate(std::string& s, std::mt19937& rng)
{
    auto pick = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        switch (rng() % 7) {
        case 0: // flip a byte
            if (!s.empty())
                s[pick(s.size())] = char(rng());
            break;
        case 1: { // insert a token
            const std::string token = kTokens[pick(std::size(kTokens))];
            s.insert(pick(s.size() + 1), token.empty() ? std::string(1, '\0') : token);
            break;
        }
        case 2: { // delete a range
            const size_t at = pick(s.size() + 1);
            s.erase(at, pick(64) + 1);
            break;
        }
        case 3: { // duplicate a range
            const size_t at = pick(s.size() + 1);
            const std::string part = s.substr(at, pick(256) + 1);
            s.insert(pick(s.size() + 1), part);
            break;
        }
        case 4: // cut the end
            s.resize(pick(s.size() + 1));
            break;
        case 5: // a random byte
            s.insert(pick(s.size() + 1), 1, char(rng()));
            break;
        default: { // swap two bytes
            if (s.size() > 1)
                std::swap(s[pick(s.size())], s[pick(s.size())]);
            break;
        }
        }
    }
}

#endif

// The links of the built tree agree with each other; false when one does not.
bool CheckTree(const XmlDocument& doc)
{
    const XmlNode* root = doc.Root();
    if (!root)
        return true;
    if (root->parent)
        return false;
    std::vector<const XmlNode*> pending{root};
    size_t visited = 0;
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        ++visited;
        size_t ordered = 0, grouped = 0;
        size_t lastOffset = 0;
        for (const XmlNode* c = node->child; c; c = c->ordered) {
            if (c->parent != node || c->offset < lastOffset || c->offset > node->text.size())
                return false;
            lastOffset = c->offset;
            ++ordered;
            pending.push_back(c);
        }
        for (const XmlNode* g = node->child; g; g = g->sibling)
            for (const XmlNode* n = g; n; n = n->next) {
                if (n->name != g->name || n->parent != node)
                    return false;
                ++grouped;
            }
        if (ordered != grouped)
            return false;
    }
    return visited > 0;
}

} // namespace

#ifdef VIDORRA_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    auto doc = XmlParseText(std::string(reinterpret_cast<const char*>(data), size));
    if (!doc || !CheckTree(*doc))
        std::abort();
    static fuzz::ScratchFile file("language.lng");
    if (!fuzz::WriteWhole(file.Path(), data, size))
        std::abort();
    if (LoadLanguageFile(QString::fromStdString(file.Path()))) {
        (void)GetLangText("FORM_MAIN", "TYPE_NORMAL", QStringLiteral("Normal"));
        (void)GetLangText("FORM_DATA", "", QString());
    }
    return 0;
}
#else
int main(int argc, char** argv)
{
    const long iterations = argc > 1 ? std::atol(argv[1]) : 10000;
    const unsigned seed = argc > 2 ? unsigned(std::atol(argv[2])) : 1;
    std::vector<std::string> corpus(std::begin(kSeeds), std::end(kSeeds));
    for (const char* name : {"eng.lng", "chs.lng", "cht.lng", "rus.lng"}) {
        std::string text = ReadFile(std::string(VIDORRA_LANGUAGE_SOURCE_DIR "/") + name);
        if (!text.empty())
            corpus.push_back(text);
    }

    std::mt19937 rng(seed);
    for (long i = 0; i < iterations; ++i) {
        std::string input = corpus[rng() % corpus.size()];
        Mutate(input, rng);
        auto doc = XmlParseText(input);
        if (!doc) {
            std::fprintf(stderr, "iteration %ld: no document\n", i);
            return 1;
        }
        if (!CheckTree(*doc)) {
            std::fprintf(stderr, "iteration %ld: inconsistent links\n", i);
            std::fwrite(input.data(), 1, input.size(), stderr);
            return 1;
        }
        // Keep inputs that still parse far into the corpus, so mutations build on each other.
        if (doc->Root() && doc->Error().empty() && corpus.size() < 512 && input.size() < 65536)
            corpus.push_back(std::move(input));
    }
    std::printf("%ld inputs parsed\n", iterations);
    return 0;
}
#endif
