/*
 * Lists the ".lng" files of a folder, reading each one's XML root for the name to show, and
 * chooses the entry to select. The index PickLanguage returns refers to the vector as it was
 * passed in, so a caller's own list must keep that order.
 */
#include "LanguageList.h"

#include "XmlReader.h"

#include <QDir>
#include <QFile>

namespace {
// Language files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxLanguageFileBytes = 4 * 1024 * 1024;
} // namespace

QString LanguageOwnName(const QString& path)
{
    QFile file(path);
    // Checked before reading, so an oversized file is not loaded; ListLanguageFiles then shows the
    // file title instead.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLanguageFileBytes)
        return QString();
    const std::unique_ptr<XmlDocument> doc = XmlParseText(file.readAll().toStdString());
    if (!doc || !doc->Root())
        return QString();
    const std::string* name = XmlAttr(*doc, doc->Root(), "name");
    return name ? QString::fromUtf8(name->data(), qsizetype(name->size())).trimmed() : QString();
}

std::vector<LanguageItem> ListLanguageFiles(const QString& folder)
{
    std::vector<LanguageItem> items;
    QDir dir(folder);
    if (!dir.exists())
        return items;
    QString prefix = QDir::fromNativeSeparators(folder);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const auto names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        // ".lng" alone has four characters and no title, so it is passed over; "Russian.LNG" gives
        // the title "Russian".
        if (name.size() <= 4 || !name.endsWith(QStringLiteral(".lng"), Qt::CaseInsensitive))
            continue;
        const QString title = name.left(name.size() - 4);
        const QString own = LanguageOwnName(prefix + name);
        items.push_back({own.isEmpty() ? title : own, title, prefix + name});
    }
    return items;
}

int PickLanguage(const std::vector<LanguageItem>& items, const QString& title)
{
    if (items.empty())
        return -1;
    // A title "eng" selects "English.lng"; an empty title matches the first item.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].title.startsWith(title, Qt::CaseInsensitive))
            return int(i);
    return 0;
}
