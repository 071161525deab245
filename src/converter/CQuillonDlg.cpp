/*
 * Runs the converter's window: two members and two edit fields hold the same pair of paths, and
 * UpdateData copies them in one direction or the other. The slots read the fields before they use
 * the members, so text the user typed counts as much as a browsed path. Converting happens inside
 * the button's slot, so the window handles no input until ConvertRecording returns.
 */
#include "CQuillonDlg.h"

#include "OutputName.h"
#include "QuillonConvert.h"
#include "QuillonTexts.h"
#include "LangTexts.h"
#include "ui_CQuillonDlg.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// On Windows the path is built from wide characters, so no code page can lose a letter; elsewhere
// it gets the bytes Qt uses for file names.
std::filesystem::path ToPath(const QString& s)
{
#ifdef _WIN32
    return std::filesystem::path(s.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(s).toStdString());
#endif
}

QString PlatformInputPicker(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("h264 files (*.h264)"));
    dialog.setDefaultSuffix(QStringLiteral("h264"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString PlatformFolderPicker(QWidget* owner)
{
    return QFileDialog::getExistingDirectory(owner, GetLangText(Lang::QuillonBrowseFolder), QString(),
                                             QFileDialog::ShowDirsOnly);
}

// Keeps the wait cursor up for as long as a conversion runs, however it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

CQuillonDlg::CQuillonDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CQuillonDlg>()), m_pickInput(PlatformInputPicker),
      m_pickFolder(PlatformFolderPicker)
{
    // The icon lives in this library's resources, which a static link does not register by itself.
    Q_INIT_RESOURCE(quillon);
    // Creates the widgets, so it must run before the lines below that set their texts and connect
    // their signals.
    m_ui->setupUi(this);
    m_ui->label_input->setText(GetLangText(Lang::QuillonInput));
    m_ui->label_output->setText(GetLangText(Lang::QuillonOutput));
    m_ui->id_1->setText(GetLangText(Lang::QuillonConvert));
    m_ui->id_2->setText(GetLangText(Lang::QuillonClose));
    connect(m_ui->id_1001, &QPushButton::clicked, this, &CQuillonDlg::OnBrowseInput);
    connect(m_ui->id_1003, &QPushButton::clicked, this, &CQuillonDlg::OnBrowseOutput);
    connect(m_ui->id_1, &QPushButton::clicked, this, &CQuillonDlg::OnConvert);
    connect(m_ui->id_2, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the unique_ptr's deleter needs the complete Ui::CQuillonDlg, which the
// header only forward declares.
CQuillonDlg::~CQuillonDlg() = default;

void CQuillonDlg::UpdateData(bool save)
{
    if (save) {
        m_inputPath = m_ui->id_1000->text();
        m_outputPath = m_ui->id_1002->text();
    } else {
        m_ui->id_1000->setText(m_inputPath);
        m_ui->id_1002->setText(m_outputPath);
    }
}

void CQuillonDlg::OnBrowseInput()
{
    const QString chosen = m_pickInput(this);
    if (chosen.isEmpty())
        return;
    // Both fields are read back first: UpdateData(false) rewrites both, and would otherwise
    // replace a typed output path with the older member.
    UpdateData(true);
    m_inputPath = QDir::toNativeSeparators(chosen);
    UpdateData(false);
}

void CQuillonDlg::OnBrowseOutput()
{
    const QString folder = m_pickFolder(this);
    if (folder.isEmpty())
        return;
    UpdateData(true);
    // The file name comes from the input field as it stands now, so the input should be chosen
    // first. Folder C:\out with input C:\rec\a.h264 gives C:\out\a.avi. The strings are UTF-8 in
    // both directions.
    const std::string out = OutputPathFor(QDir::toNativeSeparators(folder).toStdString(),
                                          m_inputPath.toStdString());
    m_outputPath = QString::fromStdString(out);
    UpdateData(false);
}

void CQuillonDlg::OnConvert()
{
    UpdateData(true);
    ConvertResult result;
    {
        // The inner block restores the normal cursor before a message box opens; result is
        // declared outside it to outlive the block.
        WaitCursor wait;
        result = ConvertRecording(ToPath(m_inputPath), ToPath(m_outputPath));
    }
    if (result.Ok())
        QMessageBox::information(this, windowTitle(), QString::fromStdString(QuillonMessage(result)));
    else
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(QuillonMessage(result)));
}
