#include "MainDialogs.h"

#include <QMessageBox>

namespace {
void NotYet(QWidget* parent, const char* what)
{
    QMessageBox::information(parent, QStringLiteral("Vidorra"),
                             QStringLiteral("%1 is not part of this build yet.").arg(QLatin1String(what)));
}
} // namespace

void RunConvertDialog(QWidget* parent, CDayVideo*)
{
    NotYet(parent, "Convert");
}

bool RunOptionDialog(QWidget* parent)
{
    NotYet(parent, "Option");
    return false;
}

void RunAboutDialog(QWidget* parent)
{
    NotYet(parent, "About");
}
