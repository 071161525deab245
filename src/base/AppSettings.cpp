// Loading and saving the settings record with QSettings (per user: a config file on Linux,
// HKEY_CURRENT_USER on Windows), and the first-start defaults by the user's language.
#include "AppSettings.h"

#include "LangLookup.h"

#include <QLocale>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

// A stored number, or `fallback` when the value is missing or is not a 32-bit whole number.
// A config file keeps every value as text, so text that reads wholly as a number counts as one;
// any other text (or another type) gives the field's default.
int32_t ReadNumber(const QSettings& store, const char* name, int32_t fallback)
{
    const QVariant value = store.value(QLatin1String(name));
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt:
        return int32_t(value.toUInt());
    case QMetaType::QString: {
        bool ok = false;
        const qlonglong n = value.toString().toLongLong(&ok, 10);
        if (ok && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<uint32_t>::max())
            return int32_t(uint32_t(n)); // a DWORD above 2^31 reads as the negative int
        return fallback;
    }
    default:
        return fallback;
    }
}

} // namespace

AppSettings& AppSettings::operator=(const AppSettings& other)
{
    LangFile = other.LangFile;
    GpsCalib = other.GpsCalib;
    GpsOrbit = other.GpsOrbit;
    MapName = other.MapName;
    Assoc264 = other.Assoc264;
    ShowMap = other.ShowMap;
    Audio.store(other.Audio.load());
    HardDraw = other.HardDraw;
    SpeedLimit = other.SpeedLimit;
    return *this;
}

AppSettings& Settings()
{
    static AppSettings settings;
    return settings;
}

void ApplyLanguageDefaults(AppSettings& settings, const QLocale& userLocale)
{
    // The language and its script decide; the region only stands in for a script not given.
    std::string name = QLocale::languageToCode(userLocale.language()).toStdString();
    if (userLocale.script() == QLocale::TraditionalChineseScript)
        name += "-Hant";
    else if (userLocale.script() == QLocale::SimplifiedChineseScript)
        name += "-Hans";
    // OpenStreetMap for everyone: the Baidu and Google pages need the user's own keys.
    settings.LangFile = GetDataDir() + QStringLiteral("Language/") + QString::fromStdString(DefaultLanguageFile(name));
    settings.MapName = 2;
}

int LoadSettings() { return LoadSettings(Settings(), QLocale::system()); }

int LoadSettings(AppSettings& settings, const QLocale& userLocale)
{
    QSettings store(QStringLiteral("Tavrel"), QStringLiteral("Vidorra"));
    if (store.status() != QSettings::NoError || store.allKeys().isEmpty()) {
        ApplyLanguageDefaults(settings, userLocale);
        return 0;
    }
    const QVariant langFile = store.value(QStringLiteral("LangFile"));
    if (langFile.typeId() == QMetaType::QString)
        settings.LangFile = langFile.toString();

    const AppSettings defaults;
    settings.GpsCalib = ReadNumber(store, "GpsCalib", defaults.GpsCalib);
    settings.GpsOrbit = ReadNumber(store, "GpsOrbit", defaults.GpsOrbit);
    settings.MapName = ReadNumber(store, "MapName", defaults.MapName);
    settings.ShowMap = ReadNumber(store, "ShowMap", defaults.ShowMap);
    settings.Audio.store(ReadNumber(store, "Audio", defaults.Audio.load()));
    settings.HardDraw = ReadNumber(store, "HardDraw", defaults.HardDraw);
    settings.SpeedLimit = std::max(0, ReadNumber(store, "SpeedLimit", defaults.SpeedLimit));
    return 1;
}

bool SaveSettings(const AppSettings& settings)
{
    QSettings store(QStringLiteral("Tavrel"), QStringLiteral("Vidorra"));
    store.setValue(QStringLiteral("LangFile"), settings.LangFile);
    store.setValue(QStringLiteral("GpsCalib"), settings.GpsCalib);
    store.setValue(QStringLiteral("GpsOrbit"), settings.GpsOrbit);
    store.setValue(QStringLiteral("MapName"), settings.MapName);
    store.setValue(QStringLiteral("ShowMap"), settings.ShowMap);
    store.setValue(QStringLiteral("Audio"), settings.Audio.load());
    store.setValue(QStringLiteral("HardDraw"), settings.HardDraw);
    store.setValue(QStringLiteral("SpeedLimit"), settings.SpeedLimit);
    store.sync();
    return store.status() == QSettings::NoError;
}
