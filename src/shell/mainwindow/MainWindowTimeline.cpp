// The day's timeline in the main window: the strip and its buttons under the panes, the day and
// its details shown on it, the speed graph read in the background, the day's route on the map,
// going to a time (click, keys, the map's track), the playing cursor, and the in/out marks that
// the Convert dialog takes as its range.
#include "CMainWindow.h"

#include "AppSettings.h"
#include "CMapView.h"
#include "CTimelineStrip.h"
#include "CVListViewEx.h"
#include "CVideoGroup.h"
#include "LangTexts.h"
#include "MainDialogs.h"
#include "MprisService.h"
#include "Skins.h"
#include "TimelineKeys.h"
#include "ui_mainwindow.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

namespace {
constexpr int kCursorPeriodMs = 200;   // the cursor follows playback at every speed
constexpr int kBarButtonWidth = 64;

// The route as the map draws it: one line per recording, so gaps between them are not joined.
std::vector<std::vector<RouteLatLon>> RouteSegments(const std::vector<RoutePoint>& route)
{
    std::vector<std::vector<RouteLatLon>> segments;
    int segment = -1;
    for (const RoutePoint& p : route) {
        if (segments.empty() || p.segment != segment) {
            segments.emplace_back();
            segment = p.segment;
        }
        segments.back().push_back(RouteLatLon{p.latitude, p.longitude});
    }
    return segments;
}
} // namespace

void CMainWindow::CreateTimeline()
{
    m_timelineBar = new QWidget(this);
    m_timelineBar->setObjectName(QStringLiteral("timelinebar"));
    // As high as the strip: the panes keep the rest.
    m_timelineBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(m_timelineBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    auto button = [&](const QString& name) {
        auto* b = new CImageButton(m_timelineBar);
        b->setObjectName(name);
        b->SetSkin(QStringLiteral("_skin.btn.normal"));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedHeight(24);
        return b;
    };
    auto* marks = new QHBoxLayout;
    marks->setSpacing(2);
    btn_markin = button(QStringLiteral("btn_markin"));
    btn_markout = button(QStringLiteral("btn_markout"));
    btn_exportrange = button(QStringLiteral("btn_exportrange"));
    ApplyTimelineTexts();
    marks->addWidget(btn_markin);
    marks->addWidget(btn_markout);
    buttons->addLayout(marks);
    buttons->addWidget(btn_exportrange);
    buttons->addStretch(1);
    row->addLayout(buttons);
    m_timeline = new CTimelineStrip(m_timelineBar);
    m_timeline->SetSpeedLimit(Settings().SpeedLimit);
    row->addWidget(m_timeline, 1);
    // Under the panes, above the controls.
    auto* root = static_cast<QBoxLayout*>(layout());
    root->insertWidget(root->indexOf(ui->controlbar), m_timelineBar);

    connect(m_timeline, &CTimelineStrip::Seek, this, [this](double t) { GoToDayTime(t); });
    connect(btn_markin, &QPushButton::clicked, this, [this] { SetMark(true); });
    connect(btn_markout, &QPushButton::clicked, this, [this] { SetMark(false); });
    connect(btn_exportrange, &QPushButton::clicked, this, [this] { OnCommand(kCmdConvert); });
    m_map->SetRouteClickHandler([this](double latitude, double longitude) {
        const int i = NearestRoutePoint(m_timeline->Gps().route, latitude, longitude);
        if (i >= 0)
            GoToDayTime(m_timeline->Gps().route[size_t(i)].second);
    });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { FollowPlayback(); });
    timer->start(kCursorPeriodMs);
    UpdateTimelineButtons();
}

SpanState CMainWindow::SpanStateOf(const CDiskVideo* r) const
{
    // Repaired rows stay on the Fix Files list for the session.
    if (m_repaired.count(r))
        return SpanState::Repaired;
    return m_fixAdapter && m_fixAdapter->HasRecording(r) ? SpanState::Damaged : SpanState::Normal;
}

void CMainWindow::ApplyTimelineTexts()
{
    auto texts = [](CImageButton* b, const LangKey& text, const LangKey* tip) {
        b->setText(GetLangText(text));
        if (tip)
            b->setToolTip(GetLangText(*tip));
        b->setMinimumWidth(std::max(kBarButtonWidth, b->fontMetrics().horizontalAdvance(b->text()) + 16));
    };
    texts(btn_markin, Lang::TimelineMarkIn, &Lang::TimelineMarkInTip);
    texts(btn_markout, Lang::TimelineMarkOut, &Lang::TimelineMarkOutTip);
    texts(btn_exportrange, Lang::TimelineExportRange, nullptr);
    if (m_timeline)
        m_timeline->update();
}

void CMainWindow::ShowDayOnTimeline()
{
    if (!m_timeline)
        return;
    m_dayGps.Stop();
    m_dayGpsStarted = false;
    m_map->ShowDayRoute({});
    if (!currentDay) {
        m_timeline->SetDay({});
        UpdateTimelineButtons();
        return;
    }
    m_timeline->SetDay(CTimelineDay::FromDay(*currentDay, [this](const CDiskVideo* r) { return SpanStateOf(r); }));
    UpdateTimelineButtons();
    ReadDayGpsWhenSettled();
}

void CMainWindow::RefreshTimeline()
{
    if (!m_timeline || !currentDay)
        return;
    m_timeline->UpdateDay(CTimelineDay::FromDay(*currentDay, [this](const CDiskVideo* r) { return SpanStateOf(r); }));
    ReadDayGpsWhenSettled();
}

void CMainWindow::ReadDayGpsWhenSettled()
{
    // A recording waiting for repair is left out: a reader holding its file would make the
    // repair fail. So the read waits until the details worker has told the damaged ones apart,
    // and reads again when the set of recordings left out changes (a repair is done).
    std::set<const CDiskVideo*> skipped;
    for (const CDiskVideo* r : currentDay->entries) {
        const bool listedForRepair = m_fixAdapter->HasRecording(r);
        if (r->NeedsDetails() && !listedForRepair)
            return;   // not known yet
        if (AwaitingRepair(r) || r == m_repairing)
            skipped.insert(r);
    }
    if (m_dayGpsStarted && skipped == m_dayGpsSkipped)
        return;
    m_dayGpsStarted = true;
    m_dayGpsSkipped = skipped;
    // The speed graph and the route come when the worker has read them.
    m_dayGpsRead = m_dayGps.Start(DayTrackSources(*currentDay, [&](const CDiskVideo* r) { return skipped.count(r) > 0; }),
                                  m_timeline->Day().Midnight(), this, WM_TIMELINE_GPS);
}

void CMainWindow::ClearTimeline()
{
    m_dayGps.Stop();
    m_dayGpsStarted = false;
    m_dayGpsSkipped.clear();
    m_repaired.clear();
    if (m_timeline)
        m_timeline->SetDay({});
    if (m_map)
        m_map->ShowDayRoute({});
    UpdateTimelineButtons();
}

void CMainWindow::OnDayGpsRead(unsigned number)
{
    std::optional<DayGps> gps = m_dayGps.Take(number);
    if (!gps || !m_timeline)
        return;
    m_map->ShowDayRoute(RouteSegments(gps->route));
    m_timeline->SetGps(std::move(*gps));
}

void CMainWindow::FollowPlayback()
{
    CDiskVideo* playing = m_video->state() != CVideoGroup::Idle ? m_video->openRecording() : nullptr;
    if (!playing)
        return;
    const int span = m_timeline->Day().SpanOf(playing);
    if (span < 0)
        return;
    m_timeline->SetCursor(m_timeline->Day().Spans()[size_t(span)].start + double(m_video->PositionMs()) / 1000.0);
}

bool CMainWindow::PlayRecordingAt(CDiskVideo* r, int offset)
{
    if (!r || RefuseWhileRepairing(r))
        return false;
    if (m_video->state() != CVideoGroup::Idle && m_video->openRecording() == r) {
        KillPositionTimer();
        m_video->SeekTo(offset);
        if (m_video->state() == CVideoGroup::Playing)
            StartPositionTimer();
    } else {
        // Its row in the list of all files is the one that plays (previous/next go on from it).
        int row = -1;
        for (int i = 0; i < m_allAdapter->RowCount() && row < 0; ++i)
            if (m_allAdapter->RowAt(i).recording == r)
                row = i;
        if (row < 0)
            return false;
        tab_filelist->setCurrentIndex(0);
        currentList = list_allfiles;
        list_allfiles->SelectRow(row);
        userStopped = true;
        StopPlayback();
        if (!PlaySelected())
            return false;
        if (offset > 0)
            m_video->SeekTo(offset);
    }
    const QSignalBlocker block(slider_main);
    slider_main->setValue(offset);
    ShowElapsed(offset);
    const int span = m_timeline->Day().SpanOf(r);
    if (span >= 0)
        m_timeline->SetCursor(m_timeline->Day().Spans()[size_t(span)].start + offset);
    // Then where the picture shown really is.
    ShowPosition();
    // A jump from the timeline, its keys or the route is a seek for the media-player bus too.
    if (m_mpris)
        m_mpris->NotifySeeked();
    return true;
}

bool CMainWindow::GoToDayTime(double t)
{
    const CTimelineDay& day = m_timeline->Day();
    const TimelineTarget target = day.TargetAt(t);
    if (target.span < 0)
        return false;
    return PlayRecordingAt(day.Spans()[size_t(target.span)].recording, target.offset);
}

int CMainWindow::CurrentSpan() const
{
    const CTimelineDay& day = m_timeline->Day();
    if (m_video->state() != CVideoGroup::Idle)
        if (const int span = day.SpanOf(m_video->openRecording()); span >= 0)
            return span;
    return m_timeline->Cursor() ? day.SpanAt(*m_timeline->Cursor()) : -1;
}

bool CMainWindow::OnTimelineKey(const QKeyEvent* k)
{
    if (!m_timeline || m_timeline->Day().Empty())
        return false;
    const TimelineKey action = TimelineKeyFor(k->key(), k->modifiers());
    const CTimelineDay& day = m_timeline->Day();
    const std::vector<TimelineSpan>& spans = day.Spans();
    const double now = m_timeline->Cursor().value_or(day.First() - 1);
    auto playSpan = [&](int span, int offset) {
        if (span >= 0)
            PlayRecordingAt(spans[size_t(span)].recording, offset);
    };
    auto playAlarm = [&](int alarm) {
        if (alarm < 0)
            return;
        const TimelineAlarm& a = day.Alarms()[size_t(alarm)];
        playSpan(a.span, int(std::floor(a.start - spans[size_t(a.span)].start)));
        m_alarmJumped = {alarm, a.start};
    };
    // The alarm the last Ctrl+arrow went to, while its stretch plays on (until just before the
    // next alarm): the next press steps from it, however long it has played. Without it a second
    // press could land on the same alarm again once its start was a moment behind.
    auto jumpedAlarm = [&]() -> int {
        const std::vector<TimelineAlarm>& alarms = day.Alarms();
        const int k = m_alarmJumped.first;
        if (k < 0 || size_t(k) >= alarms.size() || alarms[size_t(k)].start != m_alarmJumped.second)
            return -1;
        const double start = alarms[size_t(k)].start;
        const double next = size_t(k) + 1 < alarms.size() ? alarms[size_t(k) + 1].start : INFINITY;
        return now >= start - 1 && (now < start + 1 || now < next - 0.5) ? k : -1;
    };
    switch (action) {
    case TimelineKey::None:
        return false;
    case TimelineKey::DayStart:
        playSpan(0, 0);
        break;
    case TimelineKey::DayEnd: {
        const TimelineSpan& last = spans.back();
        playSpan(int(spans.size()) - 1, std::max(0, int(std::ceil(last.end - last.start)) - 1));
        // The day's last picture stays on the screen, paused: played on, the day would end at
        // once and leave the panes empty.
        if (m_video->state() != CVideoGroup::Idle && m_video->openRecording() == last.recording) {
            OnPause();
            m_video->SeekToEnd();
            ShowPosition();
        }
        break;
    }
    case TimelineKey::PrevRecording:
        playSpan(day.PrevSpan(CurrentSpan()), 0);
        break;
    case TimelineKey::NextRecording: {
        const int current = CurrentSpan();
        playSpan(current < 0 ? day.TargetAt(now).span : day.NextSpan(current), 0);
        break;
    }
    case TimelineKey::PrevAlarm: {
        const int from = jumpedAlarm();
        playAlarm(from >= 0 ? from - 1 : day.PrevAlarm(now));
        break;
    }
    case TimelineKey::NextAlarm: {
        const int from = jumpedAlarm();
        const int count = int(day.Alarms().size());
        playAlarm(from >= 0 ? (from + 1 < count ? from + 1 : -1) : day.NextAlarm(now));
        break;
    }
    case TimelineKey::MarkIn:
        SetMark(true);
        break;
    case TimelineKey::MarkOut:
        SetMark(false);
        break;
    }
    return true;
}

void CMainWindow::SetMark(bool in)
{
    if (!m_timeline || !m_timeline->Cursor())
        return;
    const double t = std::floor(*m_timeline->Cursor());
    std::optional<double> from = m_timeline->MarkIn(), to = m_timeline->MarkOut();
    (in ? from : to) = t;
    m_timeline->SetMarks(from, to);
    UpdateTimelineButtons();
}

bool CMainWindow::MarkedRange(int* startSecond, int* endSecond) const
{
    if (!m_timeline || m_timeline->Day().Empty() || (!m_timeline->MarkIn() && !m_timeline->MarkOut()))
        return false;
    const CTimelineDay& day = m_timeline->Day();
    // A mark stands for the whole second under it; an end taken from the day is an instant.
    struct Edge {
        double t;
        bool mark;
    };
    Edge a{m_timeline->MarkIn().value_or(day.First()), m_timeline->MarkIn().has_value()};
    Edge b{m_timeline->MarkOut().value_or(day.Last()), m_timeline->MarkOut().has_value()};
    if (b.t < a.t)
        std::swap(a, b);
    // The Convert dialog's range is a range of clock times within the day, and the export ends
    // before the unit that reaches its end: the second under the out mark is exported when the
    // end is the second after it (so in = out exports that one second).
    *startSecond = std::clamp(int(std::floor(a.t)), 0, 86399);
    const double end = b.mark ? std::floor(b.t) + 1 : std::ceil(b.t);
    *endSecond = std::clamp(int(end), *startSecond, 86399);
    return true;
}

void CMainWindow::UpdateTimelineButtons()
{
    if (!m_timeline)
        return;
    const bool day = !m_timeline->Day().Empty();
    btn_markin->setEnabled(day);
    btn_markout->setEnabled(day);
    btn_exportrange->setEnabled(day && (m_timeline->MarkIn() || m_timeline->MarkOut()));
}
