// The About dialog: program name, version line and rights notice.
#pragma once

#include <QDialog>

namespace Ui { class CDlgAbout; }

class CDlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit CDlgAbout(QWidget* parent = nullptr);
    ~CDlgAbout() override;

    int DoModal() { return exec(); }

private:
    Ui::CDlgAbout* m_ui;
};
