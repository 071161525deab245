// The "Local Video" dialog: the folder to search and, optionally, a day and a time span.
#pragma once

#include "SearchParams.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

namespace Ui { class CDlgImport; }

class CDlgImport : public QDialog {
    Q_OBJECT
public:
    explicit CDlgImport(QWidget* parent = nullptr);
    ~CDlgImport() override;

    // 1 (Search) or 2 (Cancel); after 1 the result holds the choice.
    int DoModal();
    const SearchParams& Result() const { return m_result; }

    // Moves values between the bound members and the controls (true: controls to members).
    void UpdateData(bool saveAndValidate);

    QString m_folderText;
    bool m_allTimeChecked = true;
    QDateTime m_pickDate;
    QDateTime m_pickStart;
    QDateTime m_pickEnd;

protected:
    void accept() override;
    void reject() override;
    // The folder browser; an empty text when the user cancels it.
    virtual QString BrowseForFolder(const QString& initial);

private slots:
    void OnAllTimeClicked();
    void OnBrowse();

private:
    Ui::CDlgImport* m_ui;
    SearchParams m_result;
};

// A date-time value as the search takes it: every part -1 when the value is invalid.
CxDateTime ToCxDateTime(const QDateTime& value);
