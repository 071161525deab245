/*
 * Edits the program's settings through a copy. The constructor loads them into members and
 * UpdateData(false) puts these on the controls; accept() reads the controls back, brings the file
 * association in line, writes the members to Settings() and saves. reject() drops the copy, so
 * neither the settings nor the association change. Whether the association exists is looked up on
 * disk, not taken from the settings alone.
 */
#include "CDlgOption.h"

#include "AppSettings.h"
#include "DialogFit.h"
#include "LangTexts.h"
#include "ui_dlgoption.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

CDlgOption::CDlgOption(QWidget* parent, const QString& languageFolder, const AssocPlaces& places)
    : QDialog(parent), m_ui(new Ui::CDlgOption), m_places(places)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->id_1, &QPushButton::clicked, this, &CDlgOption::accept);
    connect(m_ui->id_2, &QPushButton::clicked, this, &CDlgOption::reject);

    // The map pages in the order of their kinds: 0 Baidu, 1 Google, 2 OpenStreetMap.
    m_ui->id_1018->addItem(QStringLiteral("BaiDu"));
    m_ui->id_1018->addItem(QStringLiteral("Google"));
    m_ui->id_1018->addItem(GetLangText(Lang::OptionMapOsm));

    const AppSettings& s = Settings();
    // A stored kind outside the list selects nothing (-1). The test uses the list's count, so the
    // items must be added first.
    m_mapName = s.MapName >= 0 && s.MapName < m_ui->id_1018->count() ? s.MapName : -1;
    m_storedMapName = s.MapName;
    m_shownMapName = m_mapName;
    m_gpsCalib = s.GpsCalib != 0;
    m_gpsOrbit = s.GpsOrbit != 0;
    m_speedLimit = s.SpeedLimit;
    m_showMap = s.ShowMap != 0;
    m_audio = s.Audio.load() != 0;
    m_keepProportions = s.KeepProportions != 0;
    m_hardDraw = s.HardDraw;
    // The box shows whether the association is in place now (it may come from an earlier run).
    m_assocAtStart = IsAssoc264Registered(m_places);
    // When the setting says on but the files are gone, the box starts checked while m_assocAtStart
    // is false, so OK registers again.
    m_assoc264 = s.Assoc264 != 0 || m_assocAtStart;

    const QString ownFolder = GetDataDir() + QStringLiteral("Language/");
    m_ownLanguageFolder =
        languageFolder.isEmpty() || QDir(languageFolder).canonicalPath() == QDir(ownFolder).canonicalPath();
    m_languages = ListLanguageFiles(languageFolder.isEmpty() ? ownFolder : languageFolder);
    for (const auto& item : m_languages)
        m_ui->id_1019->addItem(item.name);
    m_langIndex = PickLanguage(m_languages, GetLangFileTitle());

    // Both lists must be filled by now: an index set on an empty list selects nothing.
    UpdateData(false);
    ApplyLanguageTexts();
    FitTextsToContent(this);
}

CDlgOption::~CDlgOption()
{
    delete m_ui;
}

int CDlgOption::DoModal()
{
    return exec();
}

void CDlgOption::SetShownMapKind(int kind)
{
    if (kind < 0 || kind >= m_ui->id_1018->count())
        return;
    // Both members move together, so accept() sees an untouched list as no choice. With kind 0
    // stored and 2 shown, OK without a new pick keeps 0, while picking 1 stores 1.
    m_mapName = m_shownMapName = kind;
    m_ui->id_1018->setCurrentIndex(kind);
}

// Both branches cover the same controls: an option added to only one of them would not be shown,
// or would not be taken over at OK.
void CDlgOption::UpdateData(bool save)
{
    if (save) {
        m_mapName = m_ui->id_1018->currentIndex();
        m_showMap = m_ui->id_1034->isChecked();
        m_gpsOrbit = m_ui->id_1029->isChecked();
        m_gpsCalib = m_ui->id_1030->isChecked();
        m_speedLimit = m_ui->id_1041->value();
        m_langIndex = m_ui->id_1019->currentIndex();
        m_assoc264 = m_ui->id_1031->isChecked();
        m_audio = m_ui->id_1035->isChecked();
        m_keepProportions = m_ui->id_1036->isChecked();
    } else {
        m_ui->id_1018->setCurrentIndex(m_mapName);
        m_ui->id_1034->setChecked(m_showMap);
        m_ui->id_1029->setChecked(m_gpsOrbit);
        m_ui->id_1030->setChecked(m_gpsCalib);
        m_ui->id_1041->setValue(m_speedLimit);
        m_ui->id_1019->setCurrentIndex(m_langIndex);
        m_ui->id_1031->setChecked(m_assoc264);
        m_ui->id_1035->setChecked(m_audio);
        m_ui->id_1036->setChecked(m_keepProportions);
    }
}

void CDlgOption::ApplyLanguageTexts()
{
    setWindowTitle(GetLangText(Lang::OptionTitle));
    m_ui->id_1027->setTitle(GetLangText(Lang::OptionMaps));
    m_ui->id_1028->setText(GetLangText(Lang::OptionMapType));
    m_ui->id_1034->setText(GetLangText(Lang::OptionShowMap));
    m_ui->id_1029->setText(GetLangText(Lang::OptionGpsOrbit));
    m_ui->id_1030->setText(GetLangText(Lang::OptionGpsCalib));
    m_ui->id_1040->setText(GetLangText(Lang::TimelineSpeedLimit));
    m_ui->id_1032->setTitle(GetLangText(Lang::OptionSystem));
    m_ui->id_1033->setText(GetLangText(Lang::OptionLanguage));
    m_ui->id_1031->setText(GetLangText(Lang::OptionAssoc264));
    m_ui->id_1035->setText(GetLangText(Lang::OptionAudio));
    m_ui->id_1036->setText(GetLangText(Lang::OptionKeepProportions));
    m_ui->id_1->setText(GetLangText(Lang::OptionOk));
    m_ui->id_2->setText(GetLangText(Lang::OptionCancel));
}

bool CDlgOption::ApplyAssociation()
{
    // Nothing to do only when the box is as at the start and the disk still agrees; if the files
    // vanished while the dialog was open, a checked box makes them again.
    if (m_assoc264 == m_assocAtStart && m_assoc264 == IsAssoc264Registered(m_places))
        return true;
    QString reason;
    const bool ok = m_assoc264 ? RegisterAssoc264(m_places, &reason) : UnregisterAssoc264(m_places, &reason);
    if (ok)
        return true;
    // A failed attempt may have done part of its work, so the box takes what is on disk now, not
    // its old value.
    m_assoc264 = IsAssoc264Registered(m_places);
    m_ui->id_1031->setChecked(m_assoc264);
    ShowAssocFailure(reason);
    return false;
}

void CDlgOption::ShowAssocFailure(const QString& reason)
{
    QMessageBox::warning(this, windowTitle(), GetLangText(Lang::OptionAssocFail) + QStringLiteral("\n\n") + reason);
}

void CDlgOption::accept()
{
    UpdateData(true);
    // Runs before the settings are filled: on failure it resets m_assoc264, and Assoc264 below
    // stores the state reached. The dialog still closes with OK.
    ApplyAssociation();

    AppSettings& s = Settings();
    // The list showed the page drawn in place of a missing one: untouched, the stored kind stays.
    s.MapName = m_mapName == m_shownMapName ? (m_shownMapName == -1 ? -1 : m_storedMapName) : m_mapName;
    s.GpsCalib = m_gpsCalib ? 1 : 0;
    s.GpsOrbit = m_gpsOrbit ? 1 : 0;
    s.SpeedLimit = std::max(0, m_speedLimit);
    s.Assoc264 = m_assoc264 ? 1 : 0;
    s.ShowMap = m_showMap ? 1 : 0;
    s.Audio.store(m_audio ? 1 : 0);
    s.KeepProportions = m_keepProportions ? 1 : 0;
    s.HardDraw = m_hardDraw;
    // A file of the program's own Language folder is stored by its name, so the setting still
    // holds when the program is installed or built elsewhere.
    if (m_langIndex >= 0 && m_langIndex < int(m_languages.size())) {
        // With nothing selected (-1) LangFile stays as it was; a file from another folder is
        // stored by its listed path.
        const QString& path = m_languages[size_t(m_langIndex)].path;
        s.LangFile = m_ownLanguageFolder ? QFileInfo(path).fileName() : path;
    }
    SaveSettings(s);
    done(1);
}

void CDlgOption::reject()
{
    // Escape and the window's close button also end here. The result is 2, not QDialog's usual 0,
    // so callers must compare with 1 instead of testing for non-zero.
    done(2);
}
