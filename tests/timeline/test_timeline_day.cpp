// Spans, gaps and alarm marks of a day, where a click goes, the keyboard's steps, and a day
// with a daylight-saving change.
#include "TimelineDay.h"

#include "DayVideo.h"
#include "DemoFolder.h"
#include "DiskVideo.h"
#include "TestZones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A recording placed as the search places it, with the details the details worker would load.
CDiskVideo* Place(CDayVideo& day, const sample::Spec& s)
{
    const bool single = sample::IsSingleFile(s.version);
    const std::string title = std::filesystem::path(sample::FileName(s, single ? 0 : 1)).stem().string();
    auto* r = new CDiskVideo(&day, !single, s.family != "ZEB" && s.family != "QOR", title);
    if (!single)
        for (int c = 1; c <= s.channels; ++c)
            r->channelFiles.push_back("/nowhere/" + sample::FileName(s, c));
    else
        r->filePath = "/nowhere/" + sample::FileName(s, 0);
    DiskDetails d;
    d.opened = true;
    d.durationSec = uint32_t(s.seconds);
    d.infoChannelCount = uint32_t(s.channels);
    d.alarms = s.alarms;
    r->ApplyDetails(d);
    day.AddEntry(r);
    return r;
}

// The demo folder's 2026-12-14 up to 09:15: 08:30 (60 s), 08:35 (45 s, two alarms), 09:00 (60 s)
// and 09:10 (30 s, an alarm set of type 3). Its later recordings (detailed footage, a file that
// lost its index) are there for the first run, not for these cases.
std::unique_ptr<CDayVideo> DemoDay()
{
    auto day = std::make_unique<CDayVideo>(MakePackedDate(2026, 12, 14));
    for (const sample::DemoRecording& d : sample::DemoContents())
        if (d.spec.start.day == 14 && d.spec.start.hour * 60 + d.spec.start.minute < 9 * 60 + 15)
            Place(*day, d.spec);
    return day;
}

double At(double h, double m, double s) { return h * 3600 + m * 60 + s; }

class TimelineDayTest : public ::testing::Test {
protected:
    void SetUp() override { UseZone(kZoneUtc); }
};

TEST_F(TimelineDayTest, DemoDaySpansAndGaps)
{
    auto day = DemoDay();
    const CTimelineDay t = CTimelineDay::FromDay(*day);
    ASSERT_EQ(t.Spans().size(), 4u);
    const struct { double start, end; int channels; bool alarm; } want[] = {
        {At(8, 30, 0), At(8, 31, 0), 4, false},
        {At(8, 35, 0), At(8, 35, 45), 8, true},
        {At(9, 0, 0), At(9, 1, 0), 4, false},
        {At(9, 10, 0), At(9, 10, 30), 4, true},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.Spans()[i].start, want[i].start);
        EXPECT_EQ(t.Spans()[i].end, want[i].end);
        EXPECT_EQ(t.Spans()[i].channels, want[i].channels);
        EXPECT_EQ(t.Spans()[i].alarm, want[i].alarm);
        EXPECT_EQ(t.Spans()[i].state, SpanState::Normal);
    }
    const std::vector<TimelineGap> gaps = t.Gaps();
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0].start, At(8, 31, 0));
    EXPECT_EQ(gaps[0].end, At(8, 35, 0));
    EXPECT_EQ(gaps[1].start, At(8, 35, 45));
    EXPECT_EQ(gaps[1].end, At(9, 0, 0));
    EXPECT_EQ(gaps[2].start, At(9, 1, 0));
    EXPECT_EQ(gaps[2].end, At(9, 10, 0));
    EXPECT_EQ(t.First(), At(8, 30, 0));
    EXPECT_EQ(t.Last(), At(9, 10, 30));
}

TEST_F(TimelineDayTest, AlarmMarksComeFromTablesAndNames)
{
    auto day = DemoDay();
    const CTimelineDay t = CTimelineDay::FromDay(*day);
    ASSERT_EQ(t.Alarms().size(), 3u);
    // The 5.02 file's table: 10-18 s and 30-36 s into the 08:35 recording.
    EXPECT_EQ(t.Alarms()[0].start, At(8, 35, 10));
    EXPECT_EQ(t.Alarms()[0].end, At(8, 35, 18));
    EXPECT_EQ(t.Alarms()[0].span, 1);
    EXPECT_EQ(t.Alarms()[0].typeCode, 0);
    EXPECT_EQ(t.Alarms()[1].start, At(8, 35, 30));
    EXPECT_EQ(t.Alarms()[1].end, At(8, 35, 36));
    // The per-channel set named as an alarm of type 3: the whole recording.
    EXPECT_EQ(t.Alarms()[2].start, At(9, 10, 0));
    EXPECT_EQ(t.Alarms()[2].end, At(9, 10, 30));
    EXPECT_EQ(t.Alarms()[2].span, 3);
    EXPECT_EQ(t.Alarms()[2].typeCode, 3);

    // Ctrl+arrows step through them.
    EXPECT_EQ(t.NextAlarm(At(8, 0, 0)), 0);
    EXPECT_EQ(t.NextAlarm(At(8, 35, 10)), 1);
    EXPECT_EQ(t.NextAlarm(At(9, 10, 0)), -1);
    EXPECT_EQ(t.PrevAlarm(At(9, 5, 0)), 1);
    EXPECT_EQ(t.PrevAlarm(At(8, 35, 31)), 0);   // just started: the one before
    EXPECT_EQ(t.PrevAlarm(At(8, 35, 11)), -1);
}

TEST_F(TimelineDayTest, ClicksGoToTheCoveringOrNextRecording)
{
    auto day = DemoDay();
    const CTimelineDay t = CTimelineDay::FromDay(*day);
    const struct { double at; int span, offset; } cases[] = {
        {At(8, 0, 0), 0, 0},          // before the first: its start
        {At(8, 30, 0), 0, 0},
        {At(8, 30, 42.5), 0, 42},
        {At(8, 32, 0), 1, 0},         // a gap: the next recording's start
        {At(8, 35, 22), 1, 22},       // the middle of the second
        {At(8, 35, 45), 2, 0},        // its end is in the gap
        {At(9, 10, 29.9), 3, 29},
        {At(9, 10, 30), -1, 0},       // after the last: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const TimelineTarget target = t.TargetAt(c.at);
        EXPECT_EQ(target.span, c.span);
        EXPECT_EQ(target.offset, c.offset);
    }
    EXPECT_EQ(t.NextSpan(0), 1);
    EXPECT_EQ(t.NextSpan(3), -1);
    EXPECT_EQ(t.PrevSpan(0), -1);
    EXPECT_EQ(t.PrevSpan(2), 1);
    EXPECT_EQ(t.SpanOf(day->entries[2]), 2);
}

TEST_F(TimelineDayTest, UnknownLengthsAndRepairsAreMarked)
{
    auto day = DemoDay();
    day->entries[2]->durationSec = 0;   // not loaded, or waiting for repair
    const CTimelineDay t = CTimelineDay::FromDay(*day, [&](const CDiskVideo* r) {
        return r == day->entries[0] ? SpanState::Repaired : SpanState::Normal;
    });
    EXPECT_EQ(t.Spans()[0].state, SpanState::Repaired);
    EXPECT_EQ(t.Spans()[2].state, SpanState::Damaged);
    EXPECT_EQ(t.Spans()[2].end, t.Spans()[2].start);
    // Nothing covers it, so a click there goes on to its start.
    EXPECT_EQ(t.TargetAt(At(9, 0, 0)).span, 2);
    EXPECT_EQ(t.TargetAt(At(9, 0, 0)).offset, 0);
}

TEST_F(TimelineDayTest, DaylightSavingChangeKeepsTheClock)
{
    // 2026-03-29 in Berlin: clocks go from 02:00 to 03:00. Recorders stamp standard time, and the
    // catalogue reads names as standard time, so the axis keeps 24 plain hours and a name's clock.
    UseZone(kZoneBerlin);
    for (int dayOfMonth : {29, 28}) {
        SCOPED_TRACE(dayOfMonth);
        CDayVideo day(MakePackedDate(2026, 3, dayOfMonth));
        sample::Spec a;
        a.start = {2026, 3, dayOfMonth, 1, 30, 0};
        a.seconds = 600;
        sample::Spec b = a;
        b.start = {2026, 3, dayOfMonth, 2, 30, 0};   // a local time the clock skipped in summer
        sample::Spec c = a;
        c.start = {2026, 3, dayOfMonth, 23, 55, 0};  // runs past midnight
        for (const sample::Spec& s : {a, b, c})
            Place(day, s);
        const CTimelineDay t = CTimelineDay::FromDay(day);
        ASSERT_EQ(t.Spans().size(), 3u);
        EXPECT_EQ(t.Spans()[0].start, At(1, 30, 0));
        EXPECT_EQ(t.Spans()[1].start, At(2, 30, 0));
        EXPECT_EQ(t.Spans()[2].start, At(23, 55, 0));
        EXPECT_EQ(t.Spans()[2].end, At(24, 5, 0));
        EXPECT_EQ(t.Gaps()[0].end - t.Gaps()[0].start, 50 * 60);
        EXPECT_EQ(CTimelineDay::ClockText(t.Spans()[1].start), "02:30:00");
        EXPECT_EQ(CTimelineDay::ClockText(t.Spans()[2].end), "00:05:00");
        EXPECT_EQ(t.SecondOf(day.entries[1]->startTime), At(2, 30, 0));
    }
    UseZone(kZoneUtc);
}

} // namespace
