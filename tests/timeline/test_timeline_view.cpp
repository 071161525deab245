// The axis: time <-> pixel round trips, wheel zoom about the pointer, drag pan, the limits of a
// day and a minute, and tick steps.
#include "TimelineView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tests rely on the view being fitted to the recorded span, margin included, once both calls
// are made.
CTimelineView ViewOf(int width, double first, double last)
{
    CTimelineView v;
    v.SetWidth(width);
    v.SetRecorded(first, last);
    return v;
}

TEST(TimelineView, FitsTheRecordedSpan)
{
    // 08:30:00 to 09:10:30 is 2430 s, so the bound of 2600 leaves at most 170 s for both margins
    // together.
    const CTimelineView v = ViewOf(1000, 8 * 3600 + 1800, 9 * 3600 + 630);
    EXPECT_LT(v.Start(), 8 * 3600 + 1800);
    EXPECT_GT(v.End(), 9 * 3600 + 630);
    EXPECT_LT(v.Seconds(), 2600);   // a margin, not the whole day
    EXPECT_GE(v.XOf(8 * 3600 + 1800), 0);
    EXPECT_LE(v.XOf(9 * 3600 + 630), 1000);
}

TEST(TimelineView, TimeAndPixelRoundTrip)
{
    for (int width : {1, 333, 1600}) {
        CTimelineView v = ViewOf(width, 3600, 7200);
        // The zooms multiply, as the view is kept between them: 1, 7, then 350 in all. The last
        // asks for about 11 s, less than the minute allowed, so the round trip is checked at that
        // limit too.
        for (double zoom : {1.0, 7.0, 50.0}) {
            v.ZoomAt(width / 3.0, zoom);
            for (double x : {0.0, 0.5, width / 2.0, double(width)}) {
                SCOPED_TRACE(testing::Message() << width << " " << zoom << " " << x);
                EXPECT_NEAR(v.XOf(v.TimeAt(x)), x, 1e-6);
            }
            for (double t : {v.Start(), v.Start() + v.Seconds() / 3, v.End()})
                EXPECT_NEAR(v.TimeAt(v.XOf(t)), t, 1e-6);
        }
    }
}

TEST(TimelineView, ZoomKeepsThePointerTimeAndStopsAtAMinuteAndADay)
{
    CTimelineView v = ViewOf(800, 10 * 3600, 14 * 3600);
    const double under = v.TimeAt(200);
    v.ZoomAt(200, 4);
    EXPECT_NEAR(v.TimeAt(200), under, 1e-6);
    // Far more doublings than needed, so the later ones must leave a view already at its limit
    // unchanged.
    for (int i = 0; i < 40; ++i)
        v.ZoomAt(200, 2);
    EXPECT_DOUBLE_EQ(v.Seconds(), CTimelineView::kMinSeconds);
    EXPECT_NEAR(v.TimeAt(200), under, 1.0);
    // Zooming out about another pixel must still end with the start at 0, because a view as long
    // as the day has no other place to be.
    for (int i = 0; i < 40; ++i)
        v.ZoomAt(600, 0.5);
    EXPECT_DOUBLE_EQ(v.Seconds(), CTimelineView::kDaySeconds);
    EXPECT_DOUBLE_EQ(v.Start(), 0);
    v.Fit();
    EXPECT_NEAR(v.Seconds(), 4 * 3600 * 1.04, 1e-6);
}

TEST(TimelineView, PanMovesByPixelsWithinTheDay)
{
    CTimelineView v = ViewOf(1000, 10 * 3600, 11 * 3600);
    // Both are taken before the first pan, which must shift the view without changing its scale.
    const double start = v.Start(), perPixel = v.Seconds() / 1000;
    v.PanBy(100);   // drag right: earlier times come in
    EXPECT_NEAR(v.Start(), start - 100 * perPixel, 1e-6);
    v.PanBy(-100);
    EXPECT_NEAR(v.Start(), start, 1e-6);
    v.PanBy(1e9);
    EXPECT_DOUBLE_EQ(v.Start(), 0);
    v.PanBy(-1e9);
    EXPECT_DOUBLE_EQ(v.End(), CTimelineView::kDaySeconds);
    // A recording past midnight widens the day.
    CTimelineView late = ViewOf(1000, 23 * 3600, 24 * 3600 + 600);
    late.PanBy(-1e9);
    EXPECT_DOUBLE_EQ(late.End(), 24 * 3600 + 600);
}

TEST(TimelineView, RevealFollowsAPosition)
{
    CTimelineView v = ViewOf(1000, 10 * 3600, 11 * 3600);
    // The fitted hour shrinks to about 187 s, so a position 30 s past the end is out of view but
    // still well inside the day.
    v.ZoomAt(0, 20);
    const double t = v.End() + 30;
    v.Reveal(t);
    EXPECT_GE(t, v.Start());
    EXPECT_LE(t, v.End());
    const double before = v.Start();
    // This position is already in view, so the view must not move at all, hence the exact
    // comparison.
    v.Reveal(v.Start() + 1);
    EXPECT_EQ(v.Start(), before);
}

TEST(TimelineView, TicksAreRoundAndApart)
{
    // The step is the first round one at least 70 pixels wide. For 3600 s over 1200 pixels, 3 s
    // each, that means 210 s or more, so 300.
    const struct { double seconds; double step; } cases[] = {
        {86400, 7200}, {3600, 300}, {60, 5},
    };
    for (const auto& c : cases) {
        CTimelineView v = ViewOf(1200, 0, 86400);
        v.ZoomAt(0, 86400 / c.seconds);
        double step = 0;
        const std::vector<double> ticks = v.Ticks(70, &step);
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(step, c.step);
        ASSERT_FALSE(ticks.empty());
        for (double t : ticks) {
            EXPECT_EQ(std::fmod(t, step), 0);
            EXPECT_GE(t, v.Start());
            EXPECT_LE(t, v.End());
        }
    }
}

TEST(TimelineView, TheWholeDaysEndLabelsAreWhole)
{
    CTimelineView v = ViewOf(1200, 0, 86400);
    // The end ticks must fall on pixels 0 and 1200 exactly. Centred there, a label of 52 would run
    // from -26 or up to 1226, so LabelLeft has to push it inwards.
    ASSERT_EQ(v.Seconds(), 86400);
    const int label = 52;   // "00:00" and its padding
    const std::vector<double> ticks = v.Ticks(70);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), 0);
    EXPECT_EQ(ticks.back(), 86400);
    for (double t : ticks) {
        SCOPED_TRACE(t);
        const int left = v.LabelLeft(v.XOf(t), label);
        EXPECT_GE(left, 0);
        EXPECT_LE(left + label, v.Width());
        // Away from the ends a label stays centred on its tick.
        if (t > 0 && t < 86400) {
            EXPECT_EQ(left, int(std::lround(v.XOf(t))) - label / 2);
        }
    }
}

} // namespace
