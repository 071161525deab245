// The search dialog: runs the disk search on its own thread, shows the folder being searched,
// offers Cancel, and closes itself when the search is over.
#pragma once

#include "Catalogue.h"
#include "DiskSearch.h"
#include "SearchParams.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace Ui { class CDlgWait; }

class CDlgWait : public QDialog, protected ISearchProgress {
    Q_OBJECT
public:
    // `catalogue` is filled by the search thread while the dialog runs.
    CDlgWait(const SearchParams& params, Catalogue& catalogue, QWidget* parent = nullptr);
    ~CDlgWait() override;

    // 1 when the search thread ended (normally or cancelled), 2 when the window was closed.
    int DoModal();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Escape and the window's close: the thread stops first, then the dialog ends with 2.
    void reject() override;
    // Asks whether to stop; true unless the answer is No.
    virtual bool AskStopSearch();
    // Progress of the walk, called on the search thread; they post 0x9431 and 0x9430.
    void OnSearchFolder(const std::string& pattern) override;
    void OnSearchOver() override;
    const CDiskSearch& SearchState() const { return m_search; }

private slots:
    void OnCancel();

private:
    void StopSearch();

    Ui::CDlgWait* m_ui;
    SearchParams m_params;
    Catalogue& m_catalogue;
    CDiskSearch m_search;
    QLabel* m_textName = nullptr;
    QLabel* m_textInfo = nullptr;
    QPushButton* m_btnCancel = nullptr;
    bool m_started = false;
    bool m_ended = false;
};
