// The main window's entry into the Convert dialog for one list row: the row's day over the
// row's recording's span.
#include "MainDialogs.h"

#include "ConvertDialogWatch.h"
#include "DayVideo.h"
#include "DiskVideo.h"

#include <gtest/gtest.h>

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

    const ConvertDialogWatch shown;
    RunConvertDialog(nullptr, &day, second);
    EXPECT_EQ(shown.from, QTime(10, 0, 0));
    EXPECT_EQ(shown.to, QTime(11, 5, 30));
    EXPECT_EQ(shown.rows, 2);
}

} // namespace
