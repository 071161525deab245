/*
 * Runs a disk search on its own thread behind a modal progress dialog. The first show starts the
 * search; its callbacks arrive on the search thread and only post messages, which event() handles
 * on the dialog's thread. m_ended records that a result code was given, so the first of the
 * search's end and the window's close decides between 1 and 2.
 */
#include "DlgWait.h"

#include "CatalogueText.h"
#include "DialogFit.h"
#include "PostMessage.h"
#include "ui_waitwnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

namespace {
QString Lang(const char* form, const char* key, const char* def)
{
    return QString::fromStdString(CatalogueLangText(form, key, def));
}
} // namespace

// m_search is built from the member m_params, not from the argument, so m_params must stay
// declared before it.
CDlgWait::CDlgWait(const SearchParams& params, Catalogue& catalogue, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::CDlgWait), m_params(params), m_catalogue(catalogue),
      m_search(m_params, m_catalogue, this)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_textName = findChild<QLabel*>("text_name");
    m_textInfo = findChild<QLabel*>("text_info");
    m_btnCancel = findChild<QPushButton*>("btn_cancel");
    m_textName->setText(Lang("FORM_WAIT", "STATIC_PROGRESS", "Progress:"));
    m_btnCancel->setText(Lang("FORM_WAIT", "BTN_CANCEL", "Cancel"));
    FitTextsToContent(this);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDlgWait::OnCancel);
    if (auto* close = findChild<QPushButton*>("btn_close"))
        connect(close, &QPushButton::clicked, this, &CDlgWait::OnCancel);
}

CDlgWait::~CDlgWait()
{
    // The search calls back into this object, so it is stopped before the controls are deleted.
    StopSearch();
    delete m_ui;
}

int CDlgWait::DoModal()
{
    return exec();
}

void CDlgWait::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can get further show events, for instance when restored, and the search must start
    // only once.
    if (!m_started) {
        m_started = true;
        m_search.Start();
    }
}

void CDlgWait::OnSearchFolder(const std::string& pattern)
{
    PostMessageTo(this, kMsgSearchFolder, QFile::decodeName(pattern.c_str()));
}

void CDlgWait::OnSearchOver()
{
    PostMessageTo(this, kMsgSearchOver);
}

bool CDlgWait::event(QEvent* e)
{
    if (e->type() != PostedMessageType())
        return QDialog::event(e);
    auto* m = static_cast<CxPostedMessage*>(e);
    // Messages still arriving after the end are swallowed, so done is not called a second time.
    if (m_ended)
        return true;
    if (m->msg == kMsgSearchFolder) {
        m_textInfo->setText(m->text);
    } else if (m->msg == kMsgSearchOver) {
        // The end message comes from the search thread itself, which may still be running its last
        // steps. Joining first means the caller gets the catalogue back with no thread filling it.
        m_search.Join();
        m_ended = true;
        done(1);
    }
    return true;
}

bool CDlgWait::AskStopSearch()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vidorra"),
                    Lang("FORM_WAIT", "MESSAGE_STOPSCAN", "Do you want to stop searching?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // The search is not paused by the question: exec runs its own event loop, which goes on
    // delivering the posted messages.
    return box.exec() != QMessageBox::No;
}

void CDlgWait::OnCancel()
{
    if (m_ended || !AskStopSearch())
        return;
    // Waits for the walk to stop at its next entry; its end message then closes the dialog.
    m_search.Cancel();
}

void CDlgWait::StopSearch()
{
    m_search.Cancel();
    // Removal follows the cancel, since a thread still walking could post again behind it.
    QCoreApplication::removePostedEvents(this, PostedMessageType());
}

void CDlgWait::closeEvent(QCloseEvent* e)
{
    // The close is refused here so that the dialog ends only through reject, which stops the
    // search first.
    e->ignore();
    reject();
}

void CDlgWait::reject()
{
    if (m_ended)
        return;
    StopSearch();
    m_ended = true;
    done(2);
}
