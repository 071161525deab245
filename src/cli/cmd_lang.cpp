// vidorra-cli lang FILE FORM KEY [DEFAULT]: the text the program would show for FORM/KEY with
// FILE as its language file, as UTF-8 on stdout.
#include "Commands.h"

#include "LangLookup.h"
#include "XmlReader.h"

#include <cstdio>

int CmdLang(const LangOptions& options)
{
    const bool read = ReadLanguageFile(options.file);
    const std::string fallback = options.hasFallback ? options.fallback : std::string();
    const std::string text = LangText(options.form.c_str(), options.key.c_str(), fallback);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);

    // Diagnostics: the program itself stays silent and serves what it can.
    if (!read) {
        std::fprintf(stderr, "vidorra-cli: cannot read %s; the default is shown\n", options.file.c_str());
        return 1;
    }
    if (const XmlDocument* doc = LanguageDocument(); doc && !doc->Error().empty())
        std::fprintf(stderr, "vidorra-cli: %s: reading stopped: %s\n", options.file.c_str(), doc->Error().c_str());
    return 0;
}
