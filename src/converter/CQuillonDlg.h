// The converter's one dialog: an input file, an output path, and a button that converts.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class CQuillonDlg;
}

class CQuillonDlg : public QDialog {
    Q_OBJECT
public:
    // Ask the user for a path; an empty result means cancelled. Tests put their own in place of
    // the platform's file and folder dialogs.
    using PathPicker = std::function<QString(QWidget* owner)>;

    explicit CQuillonDlg(QWidget* parent = nullptr);
    ~CQuillonDlg() override;

    void SetInputPicker(PathPicker picker) { m_pickInput = std::move(picker); }
    void SetFolderPicker(PathPicker picker) { m_pickFolder = std::move(picker); }

    // true: controls → members; false: members → controls.
    void UpdateData(bool save);

    QString m_inputPath;
    QString m_outputPath;

public slots:
    void OnBrowseInput();
    void OnBrowseOutput();
    void OnConvert();

private:
    std::unique_ptr<Ui::CQuillonDlg> m_ui;
    PathPicker m_pickInput;
    PathPicker m_pickFolder;
};
