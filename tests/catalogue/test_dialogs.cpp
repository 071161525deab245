// The import and search dialogs against real widgets.
#include "DlgImport.h"
#include "DlgWait.h"
#include "SearchTree.h"
#include "TestZones.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Drives the import and search dialogs through their real widgets and checks what they hand back.
// The import tests find widgets by object name through Child, click them and read the chosen
// SearchParams. The search tests build a folder tree, let DoModal fill the caller's catalogue,
// count its entries and delete it. A modal window holds up the code that opened it, so whatever
// has to happen inside one is set up beforehand, with OnNextModal or a single-shot timer.
template <typename T> T* Child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Runs `act` on the next modal window that opens (a message box or the folder browser).
void OnNextModal(std::function<void(QWidget*)> act)
{
    // The call that opens a modal window does not return until it closes, so this has to be set up
    // before that call. The timer then runs inside the window's own event loop and looks every 10
    // ms.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            // The two dialogs under test can be the active modal window themselves; they are
            // passed over until another one opens on top.
            if (!qobject_cast<CDlgWait*>(m) && !qobject_cast<CDlgImport*>(m)) {
                // The timer stops before `act` runs, because `act` may process events and another
                // tick would run it twice. Deletion is deferred because the timer is still
                // delivering its own signal.
                timer->stop();
                timer->deleteLater();
                act(m);
            }
        }
    });
    timer->start(10);
}

TEST(DlgImport, OpensWithTheDefaults)
{
    CDlgImport dlg;
    EXPECT_EQ(dlg.windowTitle(), "Local Video");
    EXPECT_EQ(Child<QLineEdit>(dlg, "id_1002")->text(), QDir::toNativeSeparators(QDir::rootPath()));
    EXPECT_EQ(Child<QDateEdit>(dlg, "id_1003")->date(), QDate::currentDate());
    EXPECT_EQ(Child<QTimeEdit>(dlg, "id_1004")->time(), QTime(0, 0, 0));
    EXPECT_EQ(Child<QTimeEdit>(dlg, "id_1005")->time(), QTime(23, 59, 59));
    EXPECT_TRUE(Child<QCheckBox>(dlg, "id_1001")->isChecked());
    // While the box is ticked the date plays no part and its picker is off, but the two times stay
    // usable. By default they span the whole day.
    EXPECT_FALSE(Child<QDateEdit>(dlg, "id_1003")->isEnabled());
    EXPECT_TRUE(Child<QTimeEdit>(dlg, "id_1004")->isEnabled());
    EXPECT_TRUE(Child<QTimeEdit>(dlg, "id_1005")->isEnabled());
    EXPECT_EQ(Child<QPushButton>(dlg, "id_1")->text(), "Search");
    EXPECT_EQ(Child<QLabel>(dlg, "id_1014")->text(), "Locate:");
}

TEST(DlgImport, TheBoxEnablesTheDatePickerOnly)
{
    CDlgImport dlg;
    dlg.show();
    auto* box = Child<QCheckBox>(dlg, "id_1001");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(Child<QDateEdit>(dlg, "id_1003")->isEnabled());
    EXPECT_TRUE(Child<QTimeEdit>(dlg, "id_1004")->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(Child<QDateEdit>(dlg, "id_1003")->isEnabled());
    EXPECT_TRUE(Child<QTimeEdit>(dlg, "id_1005")->isEnabled());
}

TEST(DlgImport, EmptyFolderKeepsTheDialogOpenWithFocusInTheEdit)
{
    CDlgImport dlg;
    dlg.show();
    auto* edit = Child<QLineEdit>(dlg, "id_1002");
    edit->clear();
    // Focus is first moved to another button, so finding it in the edit afterwards proves that the
    // dialog put it there.
    Child<QPushButton>(dlg, "id_2")->setFocus();
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    // The result is still 0 because the dialog has not finished; an accepted search gives 1.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(dlg.focusWidget(), edit);
}

TEST(DlgImport, SearchHandsOverTheChoice)
{
    CDlgImport dlg;
    dlg.show();
    Child<QLineEdit>(dlg, "id_1002")->setText("/data/cards");
    // Unticking the box is what makes allTime false and brings the date into the result.
    QTest::mouseClick(Child<QCheckBox>(dlg, "id_1001"), Qt::LeftButton);
    Child<QDateEdit>(dlg, "id_1003")->setDate(QDate(2018, 1, 12));
    Child<QTimeEdit>(dlg, "id_1004")->setTime(QTime(10, 0, 0));
    Child<QTimeEdit>(dlg, "id_1005")->setTime(QTime(10, 30, 0));
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), 1);
    const SearchParams& p = dlg.Result();
    EXPECT_EQ(p.folder, "/data/cards");
    EXPECT_FALSE(p.allTime);
    EXPECT_EQ(p.filterDate.year, 2018);
    EXPECT_EQ(p.filterDate.month, 1);
    EXPECT_EQ(p.filterDate.day, 12);
    EXPECT_EQ(p.filterStart.hour, 10);
    EXPECT_EQ(p.filterEnd.minute, 30);
    // The day to search is in filterDate alone. The end time carries the year 1899, not 2018, so
    // its own date part must not be taken for the chosen day.
    EXPECT_EQ(p.filterEnd.year, 1899);
}

TEST(DlgImport, BrowseReplacesTheTextAndCancellingKeepsIt)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "picked");
    CDlgImport dlg;
    dlg.show();
    auto* edit = Child<QLineEdit>(dlg, "id_1002");
    edit->setText(QString::fromStdString(dir.Path()));

    // Closing the browser counts as cancelling, so the folder typed before must remain.
    OnNextModal([](QWidget* m) { m->close(); });
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1035"), Qt::LeftButton);
    EXPECT_EQ(edit->text(), QString::fromStdString(dir.Path()));

    const QString picked = QString::fromStdString(dir / "picked");
    OnNextModal([picked](QWidget* m) {
        auto* fd = qobject_cast<QFileDialog*>(m);
        ASSERT_NE(fd, nullptr);
        // The typed name decides, not the view's selection (its folder model fills in later).
        fd->setDirectory(picked);
        // This is the object name of the edit inside Qt's own file dialog; a native system dialog
        // would have no such child.
        auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(picked);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(fd, "accept");
    });
    QTest::mouseClick(Child<QPushButton>(dlg, "id_1035"), Qt::LeftButton);
    EXPECT_EQ(edit->text(), QDir::toNativeSeparators(picked));
}

// Makes one recording per folder, each starting in its own minute. For i = 3 the folder is d103,
// and "103" without its first digit gives 10:03:00. This holds up to 60 folders. The catalogue
// returned is empty; the search has to fill it.
Catalogue MakeTree(testsupport::TempDir& dir, int folders)
{
    for (int i = 0; i < folders; ++i)
        MakeFile(dir / ("d" + std::to_string(100 + i) + "/H264_20180112_10" + std::to_string(100 + i).substr(1) +
                        "00_N0_01.264"));
    return {};
}

// With one file in each folder of MakeTree, this is also the number of folders whose recordings
// were found.
int Count(const Catalogue& c)
{
    int n = 0;
    for (const CDayVideo* d : c)
        n += int(d->entries.size());
    return n;
}

TEST(DlgWait, RunsTheSearchAndEndsWithOne)
{
    UseZone(kZoneUtc);
    testsupport::TempDir dir;
    Catalogue cat = MakeTree(dir, 5);
    SearchParams p;
    p.folder = dir.Path();
    CDlgWait dlg(p, cat);
    EXPECT_EQ(dlg.windowTitle(), "Search Files");
    EXPECT_EQ(Child<QLabel>(dlg, "text_name")->text(), "Progress:");
    EXPECT_EQ(Child<QPushButton>(dlg, "btn_cancel")->text(), "Cancel");
    EXPECT_EQ(Child<QPushButton>(dlg, "btn_cancel")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(Count(cat), 5);
    EXPECT_TRUE(Child<QLabel>(dlg, "text_info")->text().endsWith("*.*"));
    DeleteCatalogue(cat);
}

// Holds the walk in its third folder until the user's cancel has reached it.
class CancellingWait : public CDlgWait {
public:
    using CDlgWait::CDlgWait;
    // The walk's thread and the thread of the dialog both use these, so they are atomic.
    std::atomic<int> folders{0};
    std::atomic<bool> answerYes{true};
    std::atomic<int> asked{0};

protected:
    void OnSearchFolder(const std::string& pattern) override
    {
        CDlgWait::OnSearchFolder(pattern);
        // The root counts as the first folder and holds no recordings itself. The second is the
        // first subfolder, so when the third is entered exactly one file has been found.
        if (++folders != 3)
            return;
        // The button belongs to the dialog's thread, so the click is queued to that thread's event
        // loop instead of being made from the walk.
        QMetaObject::invokeMethod(findChild<QPushButton*>("btn_cancel"), "click", Qt::QueuedConnection);
        // Without this wait the walk could finish before the click is handled, and the counts
        // would depend on timing.
        while (asked == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // After a yes, the walk is held until the request is visible to it. After a no the flag is
        // not waited for, as the wait would not end.
        while (answerYes && !SearchState().cancelRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool AskStopSearch() override
    {
        // Takes the place of the message box, so no window opens and the test sets the answer.
        ++asked;
        return answerYes;
    }
};

TEST(DlgWait, CancelKeepsWhatWasFound)
{
    UseZone(kZoneUtc);
    testsupport::TempDir dir;
    Catalogue cat = MakeTree(dir, 8);
    SearchParams p;
    p.folder = dir.Path();
    CancellingWait dlg(p, cat);
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.asked, 1);
    EXPECT_EQ(Count(cat), 1);   // the first folder was done when the third was entered
    DeleteCatalogue(cat);
}

TEST(DlgWait, AnsweringNoLetsTheSearchFinish)
{
    UseZone(kZoneUtc);
    testsupport::TempDir dir;
    Catalogue cat = MakeTree(dir, 8);
    SearchParams p;
    p.folder = dir.Path();
    CancellingWait dlg(p, cat);
    // The answer is set before DoModal, ahead of the walk that reads it.
    dlg.answerYes = false;
    EXPECT_EQ(dlg.DoModal(), 1);
    // All 8 files are found although the question was asked, so a no must leave the search
    // running.
    EXPECT_EQ(Count(cat), 8);
    DeleteCatalogue(cat);
}

TEST(DlgWait, TheQuestionBoxAsksBeforeStopping)
{
    UseZone(kZoneUtc);
    testsupport::TempDir dir;
    Catalogue cat = MakeTree(dir, 3);
    SearchParams p;
    p.folder = dir.Path();
    CDlgWait dlg(p, cat);
    QString question, title;
    OnNextModal([&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        ASSERT_NE(box, nullptr);
        question = box->text();
        title = box->windowTitle();
        box->button(QMessageBox::Yes)->click();
    });
    // The click fires only once DoModal runs its event loop; the question box then opens on top,
    // where the timer set above answers it.
    QTimer::singleShot(0, &dlg, [&] { Child<QPushButton>(dlg, "btn_cancel")->click(); });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(question, "Do you want to stop searching?");
    EXPECT_EQ(title, "Vidorra");
    // Nothing holds the walk here, so how many of the 3 files it found before the stop depends on
    // timing.
    EXPECT_LE(Count(cat), 3);
    DeleteCatalogue(cat);
}

TEST(DlgWait, ClosingStopsTheThreadAndEndsWithTwo)
{
    UseZone(kZoneUtc);
    testsupport::TempDir dir;
    Catalogue cat = MakeTree(dir, 3);
    SearchParams p;
    p.folder = dir.Path();
    CDlgWait dlg(p, cat);
    QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
    // Closing gives 2, whereas a search that ended or was cancelled gives 1. The catalogue is
    // counted and deleted straight after, so the walk must have stopped using it by the time
    // DoModal returns.
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_LE(Count(cat), 3);
    DeleteCatalogue(cat);
}

} // namespace
