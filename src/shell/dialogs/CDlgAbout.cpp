#include "CDlgAbout.h"

#include "LangTexts.h"
#include "ui_dlgabout.h"

CDlgAbout::CDlgAbout(QWidget* parent) : QDialog(parent), m_ui(new Ui::CDlgAbout)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->id_2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(GetLangText(Lang::AboutTitle));
    m_ui->id_2->setText(GetLangText(Lang::AboutCancel));
}

CDlgAbout::~CDlgAbout()
{
    delete m_ui;
}
