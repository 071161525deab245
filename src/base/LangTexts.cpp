// The Qt face of the language data LangLookup.cpp holds.
#include "LangTexts.h"

#include "AppSettings.h"

// The result of the load is dropped: if it fails, the windows show the built-in texts.
void LoadLanguageFile() { LoadLanguageFile(LanguageFilePath(Settings().LangFile)); }

QString LanguageFilePath(const QString& stored)
{
    return QString::fromStdString(LanguageFileFor(stored.toStdString(), GetDataDir().toStdString()));
}

bool LoadLanguageFile(const QString& path)
{
    return ReadLanguageFile(path.toStdString());
}

QString GetLangText(const char* form, const char* key, const QString& defaultText)
{
    // Uses FindLangText and not LangText, so the default is returned as the QString it already is,
    // without a detour through UTF-8.
    const std::optional<std::string> text = FindLangText(form, key);
    return text ? QString::fromStdString(*text) : defaultText;
}

QLocale LanguageLocale()
{
    const std::string name = LanguageLocaleName();
    if (name.empty())
        return QLocale::system();
    const QLocale locale(QString::fromStdString(name));
    // An unknown name gives the C locale: the system's serves better then.
    return locale.language() == QLocale::C ? QLocale::system() : locale;
}

// Call it after the language file is loaded, since the locale comes from that file. QLocale
// objects constructed earlier keep their old locale.
void ApplyLanguageLocale()
{
    QLocale::setDefault(LanguageLocale());
}

QString GetLangText(const LangKey& key)
{
    return GetLangText(key.form, key.key, QString::fromUtf8(key.defaultText));
}

QString LangFileTitle(const QString& path)
{
    return QString::fromStdString(LanguageFileTitle(path.toStdString()));
}

// Names the file from the setting, not the one actually loaded, so it is empty while LangFile is
// empty.
QString GetLangFileTitle() { return LangFileTitle(Settings().LangFile); }
