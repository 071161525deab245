// The language data held for the run and the look-ups on it.
#include "LangTexts.h"

#include "AppSettings.h"
#include "XmlReader.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <cstring>
#include <memory>

namespace {

struct LanguageData {
    std::unique_ptr<XmlDocument> doc;
    const XmlNode* formData = nullptr; // the first FORM_DATA directly under the root
};

LanguageData& Data()
{
    static LanguageData data;
    return data;
}

// The bytes of a file as a text stream reads them on Windows, where the language files come from:
// CR LF becomes LF and a 0x1A byte ends the input. A file thus reads the same on every platform.
std::string TextStreamBytes(const QByteArray& raw)
{
    std::string out;
    out.reserve(size_t(raw.size()));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\x1A')
            break;
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        out += c;
    }
    return out;
}

} // namespace

void LoadLanguageFile() { LoadLanguageFile(LanguageFilePath(Settings().LangFile)); }

QString LanguageFilePath(const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    const QString normal = QDir::fromNativeSeparators(stored);
    const QString name = normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
    if (normal.contains(QLatin1Char('/')) && QFileInfo::exists(normal))
        return normal;
    return GetDataDir() + QStringLiteral("Language/") + name;
}

bool LoadLanguageFile(const QString& path)
{
    LanguageData& data = Data();
    data.formData = nullptr;
    data.doc.reset();
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray raw = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    data.doc = XmlParseText(TextStreamBytes(raw));
    if (data.doc)
        data.formData = XmlChild(data.doc->Root(), "FORM_DATA");
    return true;
}

const XmlDocument* LanguageDocument() { return Data().doc.get(); }

QString GetLangText(const char* form, const char* key, const QString& defaultText)
{
    const XmlNode* keyNode = XmlChild(XmlChild(Data().formData, form), key);
    if (!keyNode)
        return defaultText;
    // The text ends at its first NUL byte, as a zero-terminated text does.
    const char* text = keyNode->text.c_str();
    return QString::fromUtf8(text, qsizetype(std::strlen(text)));
}

QLocale LanguageLocale()
{
    const XmlDocument* doc = Data().doc.get();
    const std::string* name = doc && doc->Root() ? XmlAttr(*doc, doc->Root(), "locale") : nullptr;
    if (!name || name->empty())
        return QLocale::system();
    const QLocale locale(QString::fromUtf8(name->data(), qsizetype(name->size())));
    // An unknown name gives the C locale: the system's serves better then.
    return locale.language() == QLocale::C ? QLocale::system() : locale;
}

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
    const QString normal = QDir::fromNativeSeparators(path);
    QString name = normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

QString GetLangFileTitle() { return LangFileTitle(Settings().LangFile); }
