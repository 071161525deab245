/*
 * Collects a folder and an optional day and time span in a modal dialog and turns them into search
 * parameters. The bound members and the controls hold two copies of the same values, which
 * UpdateData moves one way or the other. The constructor pushes the defaults out; the handlers
 * that read a member pull the controls in first. Only accept with a folder given writes the
 * result, so Cancel leaves it as it was.
 */
#include "DlgImport.h"

#include "CatalogueText.h"
#include "DialogFit.h"
#include "ui_dlgimport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace {
// The date-time type's zero date, on which the two times of day are kept.
const QDate kZeroDate(1899, 12, 30);

QString Lang(const char* key, const char* def)
{
    return QString::fromStdString(CatalogueLangText("FORM_IMPORTLOC", key, def));
}
} // namespace

CxDateTime ToCxDateTime(const QDateTime& v)
{
    // Qt gives 0 for the parts of an invalid date but -1 for those of an invalid time, so the
    // default value is returned instead of such a mixture.
    if (!v.isValid())
        return CxDateTime{};
    return CxDateTime::Make(v.date().year(), v.date().month(), v.date().day(), v.time().hour(), v.time().minute(),
                            v.time().second());
}

CDlgImport::CDlgImport(QWidget* parent) : QDialog(parent), m_ui(new Ui::CDlgImport)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->id_1001, &QCheckBox::clicked, this, &CDlgImport::OnAllTimeClicked);
    connect(m_ui->id_1035, &QPushButton::clicked, this, &CDlgImport::OnBrowse);
    connect(m_ui->id_1, &QPushButton::clicked, this, &CDlgImport::accept);
    connect(m_ui->id_2, &QPushButton::clicked, this, &CDlgImport::reject);

    // The root of the file system stands for the system drive's root.
    m_folderText = QDir::toNativeSeparators(QDir::rootPath());
    m_pickDate = QDateTime(QDate::currentDate(), QTime(0, 0, 0));
    m_pickStart = QDateTime(kZeroDate, QTime(0, 0, 0));
    m_pickEnd = QDateTime(kZeroDate, QTime(23, 59, 59));
    UpdateData(false);

    setWindowTitle(Lang("WINDOW_TITLE", "Local Video"));
    m_ui->id_1013->setTitle(Lang("STATIC_FILTER", "Filter"));
    m_ui->id_1014->setText(Lang("STATIC_LOCATE", "Locate:"));
    m_ui->id_1015->setText(Lang("STATIC_DATE", "Date:"));
    m_ui->id_1001->setText(Lang("STATIC_ALLTIME", "Import video of all time"));
    m_ui->id_1016->setText(Lang("STATIC_STARTTIME", "Start Time:"));
    m_ui->id_1017->setText(Lang("STATIC_STOPTIME", "Stop Time:"));
    m_ui->id_1->setText(Lang("BUTTON_OK", "Search"));
    m_ui->id_2->setText(Lang("BUTTON_CANCEL", "Cancel"));

    // Reads back what the controls took, so the members agree with them before the check box state
    // is used below.
    UpdateData(true);
    m_ui->id_1003->setEnabled(!m_allTimeChecked);
    FitTextsToContent(this);
}

CDlgImport::~CDlgImport()
{
    delete m_ui;
}

int CDlgImport::DoModal()
{
    return exec();
}

void CDlgImport::UpdateData(bool save)
{
    if (save) {
        m_folderText = m_ui->id_1002->text();
        m_allTimeChecked = m_ui->id_1001->isChecked();
        m_pickDate = QDateTime(m_ui->id_1003->date(), QTime(0, 0, 0));
        m_pickStart = QDateTime(kZeroDate, m_ui->id_1004->time());
        m_pickEnd = QDateTime(kZeroDate, m_ui->id_1005->time());
    } else {
        m_ui->id_1002->setText(m_folderText);
        m_ui->id_1001->setChecked(m_allTimeChecked);
        m_ui->id_1003->setDate(m_pickDate.date());
        m_ui->id_1004->setTime(m_pickStart.time());
        m_ui->id_1005->setTime(m_pickEnd.time());
    }
}

void CDlgImport::OnAllTimeClicked()
{
    // Qt emits clicked after the box has changed, so this pull sees the new state. setChecked does
    // not emit it, so UpdateData(false) does not lead back here.
    UpdateData(true);
    m_ui->id_1003->setEnabled(!m_allTimeChecked);
}

QString CDlgImport::BrowseForFolder(const QString& initial)
{
    return QFileDialog::getExistingDirectory(this, QString(), initial, QFileDialog::ShowDirsOnly);
}

void CDlgImport::OnBrowse()
{
    // The write-back at the end sets all the controls from the members; without this pull it would
    // undo a date or time entered since the last one.
    UpdateData(true);
    const QString initial = m_folderText.isEmpty() ? QDir::currentPath() : m_folderText;
    const QString chosen = BrowseForFolder(initial);
    if (chosen.isEmpty())
        return;
    m_folderText = QDir::toNativeSeparators(chosen);
    UpdateData(false);
}

void CDlgImport::accept()
{
    UpdateData(true);
    // An empty folder keeps the dialog open with the cursor in the folder field, and the result is
    // not touched.
    if (m_folderText.isEmpty()) {
        m_ui->id_1002->setFocus();
        return;
    }
    // Undoes the native separators put in for display, then encodes the text into the bytes the
    // file system uses for names.
    m_result.folder = QFile::encodeName(QDir::fromNativeSeparators(m_folderText)).toStdString();
    m_result.allTime = m_allTimeChecked;
    m_result.filterDate = ToCxDateTime(m_pickDate);
    m_result.filterStart = ToCxDateTime(m_pickStart);
    m_result.filterEnd = ToCxDateTime(m_pickEnd);
    done(1);
}

void CDlgImport::reject()
{
    // Ends with 2, where QDialog's own reject would give 0. Escape and closing the window arrive
    // here too, so they count as Cancel.
    done(2);
}
