// The main window's entry into the Convert dialog for one list row: the row's day over the
// row's recording's span.
#include "CDlgConvert.h"
#include "CxListCtrlEx.h"
#include "MainDialogs.h"

#include "DayVideo.h"
#include "DiskVideo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimeEdit>
#include <QTimer>

namespace {

TEST(ConvertFromListRow, OpensOnTheRowsDayWithItsSpan)
{
    CDayVideo day(MakePackedDate(2015, 6, 1));
    auto* first = new CDiskVideo(&day, false, true, "H264_20150601_080000_C1_01");
    auto* second = new CDiskVideo(&day, false, true, "H264_20150601_100000_C1_01");
    ASSERT_TRUE(first->IsValid() && second->IsValid());
    second->endTime = second->startTime + 3600 + 5 * 60 + 30;
    first->endTime = first->startTime + 60;
    first->infoChannelCount = second->infoChannelCount = 2;
    day.AddEntry(first);
    day.AddEntry(second);

    QTime from, to;
    int rows = -1;
    // The dialog shows once the day's missing details are read, so wait for it to come up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<CDlgConvert*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll.stop();
        from = dlg->findChild<QTimeEdit*>("id_1013")->time();
        to = dlg->findChild<QTimeEdit*>("id_1014")->time();
        rows = dlg->m_list->ItemCount();
        dlg->reject();
    });
    poll.start(20);
    RunConvertDialog(nullptr, &day, second);
    EXPECT_EQ(from, QTime(10, 0, 0));
    EXPECT_EQ(to, QTime(11, 5, 30));
    EXPECT_EQ(rows, 2);
}

} // namespace
