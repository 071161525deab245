#include "MainDialogs.h"

#include "CDlgAbout.h"
#include "CDlgConvert.h"
#include "CDlgOption.h"
#include "DiskVideo.h"

void RunConvertDialog(QWidget* parent, CDayVideo* day, const CDiskVideo* recording)
{
    CDlgConvert dlg(day, parent);
    if (recording) {
        const int start = recording->StartSecondOfDay();
        const int end = recording->EndSecondOfDay();
        // A recording that runs past midnight is exported to the end of its first day.
        dlg.SetTimeRange(start, end >= start ? end : 86399);
    }
    dlg.DoModal();
}

bool RunOptionDialog(QWidget* parent)
{
    CDlgOption dlg(parent);
    return dlg.DoModal() == 1;
}

void RunAboutDialog(QWidget* parent)
{
    CDlgAbout dlg(parent);
    dlg.DoModal();
}
