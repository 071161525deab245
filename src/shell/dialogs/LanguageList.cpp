#include "LanguageList.h"

#include <QDir>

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
        if (name.size() <= 4 || !name.endsWith(QStringLiteral(".lng"), Qt::CaseInsensitive))
            continue;
        items.push_back({name.left(name.size() - 4), prefix + name});
    }
    return items;
}

int PickLanguage(const std::vector<LanguageItem>& items, const QString& title)
{
    if (items.empty())
        return -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name.startsWith(title, Qt::CaseInsensitive))
            return int(i);
    return 0;
}
