// For window tests that open the Convert dialog through a menu or a button: waits for the
// dialog to come up as the active modal window, reads the range and rows it shows, and closes it.
#pragma once

#include "CDlgConvert.h"
#include "CxListCtrlEx.h"

#include <QApplication>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>

class ConvertDialogWatch {
public:
    ConvertDialogWatch()
    {
        // The dialog may wait for the day's missing details before it shows, so poll for it.
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<CDlgConvert*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            m_poll.stop();
            from = dlg->findChild<QTimeEdit*>("id_1013")->time();
            to = dlg->findChild<QTimeEdit*>("id_1014")->time();
            rows = dlg->m_list->ItemCount();
            dlg->reject();
        });
        m_poll.start(20);
    }

    // What the dialog showed: its From and To times and its list's rows (-1 until it came up).
    QTime from, to;
    int rows = -1;

private:
    QTimer m_poll;
};
