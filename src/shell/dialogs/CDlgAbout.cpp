/*
 * Fills the generated form with texts in the current language and the build's version line, and
 * closes through reject() when its one connected button is clicked.
 */
#include "CDlgAbout.h"

#include "LangTexts.h"
#include "ui_dlgabout.h"

#ifndef VIDORRA_VERSION_STRING
#define VIDORRA_VERSION_STRING "0.0.0"
#endif

CDlgAbout::CDlgAbout(QWidget* parent) : QDialog(parent), m_ui(new Ui::CDlgAbout)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(m_ui->id_2, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(GetLangText(Lang::AboutTitle));
    m_ui->id_2->setText(GetLangText(Lang::AboutCancel));
    // The version of this build, the same the title bar and --version show.
    m_ui->label_version->setText(GetLangText(Lang::AboutVersion) + QLatin1Char(' ') +
                                 QStringLiteral(VIDORRA_VERSION_STRING));
    // Last, because the size depends on the texts set above.
    adjustSize();
}

CDlgAbout::~CDlgAbout()
{
    delete m_ui;
}
