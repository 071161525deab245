/*
 * Turns a day's recordings into spans and alarm events, both in seconds after midnight, and
 * answers position questions about them. FromDay builds and sorts the two lists; the other methods
 * only read them, and their plain scans depend on the order by start. Alarms refer to spans by
 * index, so the spans must have their final order before the first alarm is made.
 */
#include "TimelineDay.h"

#include "DayVideo.h"
#include "DiskVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// The alarm type of a per-channel set: the decimal of its name tag, 1 to 13.
int AlarmTypeOf(const CDiskVideo& r)
{
    // The tag has to begin with 0: "07" gives 7, "12" is refused here, and "014" gives 14, which
    // the range check turns into 0.
    if (!r.isChannelSet || r.nameTag.empty() || r.nameTag[0] != '0')
        return 0;
    const int v = std::atoi(r.nameTag.c_str());
    return v >= 1 && v <= 13 ? v : 0;
}
} // namespace

CTimelineDay CTimelineDay::FromDay(const CDayVideo& day, const std::function<SpanState(const CDiskVideo*)>& stateOf)
{
    CTimelineDay d;
    d.m_date = day.date;
    d.m_midnight = InstantOf(day.date, MakePackedTime(0, 0, 0));
    if (d.m_midnight == -1)
        d.m_midnight = 0;
    for (CDiskVideo* r : day.entries) {
        if (!r)
            continue;
        TimelineSpan s;
        s.recording = r;
        s.start = d.SecondOf(r->startTime);
        const bool known = CDiskVideo::DurationKnown(r->durationSec);
        // An unknown length makes an empty span, which SpanAt can't hit because no t satisfies
        // start <= t < end.
        s.end = known ? s.start + double(r->durationSec) : s.start;
        s.channels = r->ChannelCount();
        s.alarm = r->IsAlarm();
        s.state = stateOf ? stateOf(r) : SpanState::Normal;
        // Only Normal is replaced, so a recording reported as Repaired stays so even without a
        // known length.
        if (!known && s.state == SpanState::Normal)
            s.state = SpanState::Damaged;
        d.m_spans.push_back(s);
    }
    // Must come before the alarm loop, which stores the index i. Recordings with equal starts keep
    // their order from the day's list.
    std::stable_sort(d.m_spans.begin(), d.m_spans.end(),
                     [](const TimelineSpan& a, const TimelineSpan& b) { return a.start < b.start; });
    for (size_t i = 0; i < d.m_spans.size(); ++i) {
        const TimelineSpan& s = d.m_spans[i];
        const CDiskVideo& r = *s.recording;
        if (!s.alarm)
            continue;
        if (r.isChannelSet || r.alarms.empty()) {
            // The whole recording is the event.
            d.m_alarms.push_back(TimelineAlarm{s.start, s.end, int(i), AlarmTypeOf(r)});
            continue;
        }
        for (const AlarmEntry& a : r.alarms) {
            const double from = s.start + a.start / 1000.0;
            // Table times are milliseconds into the recording: in a span starting at 3600, 2500
            // becomes 3602.5. An end before its start gives an event of no length.
            const double to = std::max(from, s.start + a.end / 1000.0);
            d.m_alarms.push_back(TimelineAlarm{from, to, int(i), 0});
        }
    }
    // Sorted again because overlapping recordings can interleave their alarms.
    std::stable_sort(d.m_alarms.begin(), d.m_alarms.end(),
                     [](const TimelineAlarm& a, const TimelineAlarm& b) { return a.start < b.start; });
    return d;
}

std::vector<TimelineGap> CTimelineDay::Gaps() const
{
    std::vector<TimelineGap> gaps;
    if (m_spans.empty())
        return gaps;
    // The furthest end so far, not the previous span's end: after 0-100 and 10-20, a span at 150
    // leaves the gap 100-150.
    double reached = m_spans.front().end;
    for (size_t i = 1; i < m_spans.size(); ++i) {
        const TimelineSpan& s = m_spans[i];
        if (s.start > reached)
            gaps.push_back(TimelineGap{reached, s.start});
        reached = std::max(reached, s.end);
    }
    return gaps;
}

double CTimelineDay::First() const
{
    return m_spans.empty() ? 0 : m_spans.front().start;
}

double CTimelineDay::Last() const
{
    double last = 0;
    // The spans are ordered by start, so the latest end may belong to any of them.
    for (const TimelineSpan& s : m_spans)
        last = std::max(last, s.end);
    return last;
}

int CTimelineDay::SpanAt(double t) const
{
    // Backwards, so that the later start wins; the test comes before the decrement, which keeps
    // the unsigned index from wrapping.
    for (size_t i = m_spans.size(); i-- > 0;)
        if (m_spans[i].start <= t && t < m_spans[i].end)
            return int(i);
    return -1;
}

int CTimelineDay::SpanOf(const CDiskVideo* recording) const
{
    for (size_t i = 0; i < m_spans.size(); ++i)
        if (m_spans[i].recording == recording)
            return int(i);
    return -1;
}

TimelineTarget CTimelineDay::TargetAt(double t) const
{
    const int at = SpanAt(t);
    if (at >= 0) {
        const TimelineSpan& s = m_spans[size_t(at)];
        // The highest whole second that still lies inside: a span of 10 s allows offsets 0 to 9.
        const int last = std::max(0, int(std::ceil(s.end - s.start)) - 1);
        return TimelineTarget{at, std::clamp(int(std::floor(t - s.start)), 0, last)};
    }
    for (size_t i = 0; i < m_spans.size(); ++i)
        if (m_spans[i].start >= t)
            return TimelineTarget{int(i), 0};
    return TimelineTarget{};
}

int CTimelineDay::NextSpan(int span) const
{
    return span + 1 < int(m_spans.size()) ? span + 1 : -1;
}

int CTimelineDay::PrevSpan(int span) const
{
    // The upper bound is inclusive, so a position one past the last span steps back to the last.
    return span > 0 && span <= int(m_spans.size()) ? span - 1 : -1;
}

int CTimelineDay::NextAlarm(double t) const
{
    for (size_t i = 0; i < m_alarms.size(); ++i)
        if (m_alarms[i].start > t + 0.5)
            return int(i);
    return -1;
}

int CTimelineDay::PrevAlarm(double t, double grace) const
{
    for (size_t i = m_alarms.size(); i-- > 0;)
        if (m_alarms[i].start < t - grace)
            return int(i);
    return -1;
}

std::string CTimelineDay::ClockText(double t)
{
    long long s = (long long)std::floor(t);
    // The second modulo handles negative times: -1 becomes 86399, shown as 23:59:59.
    s = ((s % 86400) + 86400) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}
