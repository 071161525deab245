// vidorra-cli lang FILE FORM KEY [DEFAULT]: the text the program would show for FORM/KEY with
// FILE as its language file, as UTF-8 on stdout.
#include "Commands.h"

#include "LangTexts.h"
#include "XmlReader.h"

#include <QString>

#include <cstdio>

int CmdLang(const Args& args)
{
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: vidorra-cli lang FILE FORM KEY [DEFAULT]\n");
        return 2;
    }
    const bool read = LoadLanguageFile(QString::fromLocal8Bit(args[0].c_str()));
    const QString fallback = args.size() == 4 ? QString::fromLocal8Bit(args[3].c_str()) : QString();
    const QByteArray text = GetLangText(args[1].c_str(), args[2].c_str(), fallback).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);

    // Diagnostics: the program itself stays silent and serves what it can.
    if (!read) {
        std::fprintf(stderr, "vidorra-cli: cannot read %s; the default is shown\n", args[0].c_str());
        return 1;
    }
    if (const XmlDocument* doc = LanguageDocument(); doc && !doc->Error().empty())
        std::fprintf(stderr, "vidorra-cli: %s: reading stopped: %s\n", args[0].c_str(), doc->Error().c_str());
    return 0;
}
