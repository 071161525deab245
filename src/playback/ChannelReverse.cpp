// A channel going back: groups of pictures decoded forwards from their key frames on the draw
// thread, one unit a turn, and shown latest first as the engine's reverse clock reaches them.
// The group before the one shown is decoded while it is shown. Steps back while paused take
// their pictures from the same groups.
#include "PlaybackChannel.h"

#include "VideoSink.h"

#include <algorithm>

namespace {
// A channel that ran out of pictures going back decodes only key frames for this many groups,
// then tries every picture again.
constexpr int kKeyOnlyGroupsAfterFallingBehind = 3;
// Longest wait of a draw thread going back: the clock is read again at least this often.
constexpr uint32_t kReverseTurnMs = 2;
// A channel this far behind the clock (in milliseconds of waiting) skips to the picture due;
// less, and it shows every picture, catching up as showing is quicker than the clock.
constexpr uint64_t kReverseSlackMs = 120;

void DeleteUnits(std::vector<CxMemUnit*>& units)
{
    for (CxMemUnit* u : units)
        delete u;
    units.clear();
}
} // namespace

void CPlaybackChannel::BeginReverse(const CReverseClock* clock, int groupLimit)
{
    EndReverse(false);
    CxLockGuard g(m_drawLock);
    // Going back decodes every picture of a group it keeps: nothing shed from normal play stays.
    StopShedding();
    m_groupLimit = std::max(groupLimit, 1);
    m_keyOnlyGroups = 0;
    m_groupsShown = 0;
    m_reverseShown = lastTimestamp.load();
    m_runsEnded = false;
    m_reverseFinished = false;
    m_reverseFps = 0;
    m_reverseClock = clock;
    m_wakeEvent.Set();
}

void CPlaybackChannel::EndReverse(bool keepPictures)
{
    CxLockGuard g(m_drawLock);
    m_reverseClock = nullptr;
    ClearReverseRuns();
    DeleteUnits(m_decoding.units);
    m_decodeAt = 0;
    m_runsHeld = 0;
    if (!keepPictures || !m_aheadReady || !m_ahead.EveryPicture()) {
        m_ahead.Release();
        m_aheadReady = false;
    }
    if (!keepPictures || !m_showing.EveryPicture())
        m_showing.Release();
    m_reverseFps = 0;
    m_runsEnded = false;
    m_reverseFinished = false;
}

void CPlaybackChannel::ClearReverseRuns()
{
    std::deque<ReverseRun> dropped;
    {
        CxLockGuard q(m_queueLock);
        dropped.swap(m_runs);
    }
    for (ReverseRun& r : dropped)
        DeleteUnits(r.units);
    m_runsHeld -= int(dropped.size());
}

void CPlaybackChannel::PushReverseRun(std::vector<CxMemUnit*>&& run, uint64_t end)
{
    {
        CxLockGuard q(m_queueLock);
        m_runs.push_back(ReverseRun{std::move(run), end});
    }
    ++m_runsHeld;
    m_wakeEvent.Set();
}


void CPlaybackChannel::StartAheadRun()
{
    {
        CxLockGuard q(m_queueLock);
        if (m_runs.empty())
            return;
        m_decoding = std::move(m_runs.front());
        m_runs.pop_front();
    }
    m_decodeAt = 0;
    m_ahead.Clear();
    m_ahead.SetEnd(m_decoding.end);
    const int count = int(m_decoding.units.size());
    // A pane nobody sees, or one that fell behind, decodes the key frame alone.
    m_keyOnly = m_keyOnlyGroups > 0 || (m_sink && !m_sink->IsVisible());
    if (m_keyOnlyGroups > 0)
        --m_keyOnlyGroups;
    m_stride = m_keyOnly ? std::max(count, 1) : ReverseStride(count, m_groupLimit);
    m_ahead.SetEveryPicture(m_stride == 1);
    const int rate = m_facts.frameRate > 0 ? m_facts.frameRate : 25;
    m_aheadFps = m_stride == 1 ? 0 : std::max(1, (rate + m_stride / 2) / m_stride);
    // The run starts at a key frame: nothing decoded before may count.
    MakeDecoder();
}

void CPlaybackChannel::DecodeAheadUnit()
{
    const size_t count = m_decoding.units.size();
    const size_t i = m_decodeAt++;
    CxMemUnit* unit = m_decoding.units[i];
    // Every m_stride-th picture counted back from the last is kept: the first shown going back.
    const bool kept = m_keyOnly ? i == 0 : (count - 1 - i) % size_t(m_stride) == 0;
    // A unit that does not decode (a damaged one) leaves its picture out; the group goes on.
    DecodeInto(unit, kept ? &m_ahead : nullptr);
    if (m_keyOnly || m_decodeAt >= count) {
        DeleteUnits(m_decoding.units);
        m_decodeAt = 0;
        m_aheadReady = true;
        --m_runsHeld;
    }
}

uint32_t CPlaybackChannel::ReverseTick()
{
    const CReverseClock* clock = m_reverseClock.load();
    const uint64_t now = clock->Now();
    const uint64_t interval = uint64_t(m_facts.frameInterval > 0 ? m_facts.frameInterval : 40);
    // The next picture back: in the group on the screen, else (that one used up) in the group
    // before it once decoded.
    const DecodedPicture* next = m_showing.LastBelow(m_reverseShown);
    if (!next) {
        if (m_aheadReady) {
            m_showing = std::move(m_ahead);
            m_ahead.Clear();
            m_aheadReady = false;
            m_reverseFps = m_aheadFps;
            ++m_groupsShown;
            next = m_showing.LastBelow(m_reverseShown);
        } else if (m_runsEnded.load() && ReverseRunsAhead() == 0) {
            // The earliest picture there is has had its time on the screen.
            if (now + interval <= m_reverseShown)
                m_reverseFinished = true;
        } else if (now + interval < m_reverseShown && m_groupsShown >= 2 && m_keyOnlyGroups == 0 && !m_keyOnly) {
            // The clock passed this group before the one before it was decoded: the machine
            // does not keep up, and the next groups show their key frames alone. (The first
            // group is the short rest of the one playing when going back began: no measure.)
            m_keyOnlyGroups = kKeyOnlyGroupsAfterFallingBehind;
        }
    }
    if (next && now <= next->stamp) {
        // Every picture in turn while the pictures keep up with the clock; a channel further
        // behind than the slack goes straight to the picture due.
        const DecodedPicture* due = m_showing.FirstFrom(now);
        const DecodedPicture* show =
            due && (next->stamp - due->stamp) / uint64_t(clock->Magnitude()) > kReverseSlackMs ? due : next;
        m_reverseShown = show->stamp;
        ShowDecoded(*show);
        m_showing.DropAfter(m_reverseShown);
    }
    // Decode ahead one unit a turn, so that a picture falling due meanwhile is not held up.
    if (m_decoding.units.empty() && !m_aheadReady)
        StartAheadRun();
    if (!m_decoding.units.empty()) {
        DecodeAheadUnit();
        return 0;
    }
    return kReverseTurnMs;
}

bool CPlaybackChannel::ShowKeptUpTo(uint64_t limit)
{
    CxLockGuard g(m_drawLock);
    for (CPictureGroup* group : {&m_showing, &m_ahead}) {
        if (group == &m_ahead && !m_aheadReady)
            continue;
        if (!group->EveryPicture())
            continue;
        if (const DecodedPicture* p = group->LastUpTo(limit)) {
            m_reverseShown = p->stamp;
            ShowDecoded(*p);
            return true;
        }
    }
    return false;
}
