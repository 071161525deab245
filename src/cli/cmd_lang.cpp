// vidorra-cli lang FILE FORM KEY [DEFAULT]: the text the program would show for FORM/KEY with
// FILE as its language file, as UTF-8 on stdout.
#include "Commands.h"

#include "LangTexts.h"
#include "XmlReader.h"

#include <QString>

#include <cstdio>

int CmdLang(const LangOptions& options)
{
    const bool read = LoadLanguageFile(QString::fromLocal8Bit(options.file.c_str()));
    const QString fallback = options.hasFallback ? QString::fromLocal8Bit(options.fallback.c_str()) : QString();
    const QByteArray text = GetLangText(options.form.c_str(), options.key.c_str(), fallback).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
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
