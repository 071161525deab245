// Going back every picture (-1, -2, -4): the read thread hands each channel the groups of
// pictures before the one it shows, one group at a time and two ahead; the channels decode and
// show them on a clock shared by all, so the panes go back in step. Also the hand-over between
// going back, steps back from kept pictures, and reading forward again.
#include "PlaybackEngine.h"

#include "CxFileReader.h"
#include "EngineSupport.h"
#include "VideoSink.h"

#include <algorithm>

using engine::kKeyFrameSearchLimit;
using engine::MasterOf;
using engine::SecondOf;

namespace {
// Groups a channel is handed ahead of the one it shows.
constexpr int kRunsAhead = 2;
} // namespace

void CPlaybackEngine::BeginReverse()
{
    ClearReverseFixes();
    int open = 0;
    int width = 0;
    int height = 0;
    for (auto& c : m_channels)
        if (c->entry && c->Reader()) {
            ++open;
            width = std::max(width, c->Facts().width);
            height = std::max(height, c->Facts().height);
        }
    const int limit = ReverseGroupLimit(open, width, height);
    // The clock stands at the moment shown until every channel has turned round.
    StartReverseClock();
    for (auto& c : m_channels) {
        if (!c->entry || !c->Reader())
            continue;
        c->ClearQueue();
        // A picture the draw thread took from the queue before it was cleared is shown before
        // the channel turns round; only then is the picture shown known.
        c->BeginReverse(&m_reverseClock, limit);
        const uint64_t shown = c->lastTimestamp.load();
        c->reverseReadBefore = shown + 1;   // the group of the picture shown comes first
        if (shown == 0)
            c->EndReverseRuns();
    }
    StartReverseClock();
}

void CPlaybackEngine::EndReverse(bool keepPictures)
{
    for (auto& c : m_channels)
        if (c->InReverse()) {
            // Nothing queued forwards belongs to the picture shown now: the reading that goes
            // on from it fills the queue afresh.
            c->ClearQueue();
            c->EndReverse(keepPictures);
        }
    ClearReverseFixes();
}

void CPlaybackEngine::StartReverseClock()
{
    const CPlaybackChannel* master = MasterOf(m_channels);
    const uint64_t from = master ? master->lastTimestamp.load() : m_masterTimestamp.load();
    m_reverseClock.Start(from, std::max(-m_speed.load(), 1));
}

void CPlaybackEngine::RealignOutOfLine()
{
    for (auto& c : m_channels)
        if (c->entry && c->Reader() && c->OutOfLine()) {
            const uint64_t shown = c->lastTimestamp.load();
            if (!shown || !ShowLastUpTo(*c, shown))
                c->MarkInLine();
        }
}

bool CPlaybackEngine::ReadStepSmoothReverse(CPlaybackChannel& c)
{
    if (!c.Reader() || !c.InReverse())
        return true;
    if (c.isMaster.load()) {
        if (c.ReverseFinished())
            return false;
        const CxFileReader* first = c.FirstReader();
        const uint64_t shown = c.lastTimestamp.load();
        if (c.alarmRange && first && shown && SecondOf(first, shown) < int(c.alarmRange->start / 1000))
            return false;
    }
    if (c.ReverseRunsEnded() || c.ReverseRunsAhead() >= kRunsAhead)
        return true;
    std::vector<CxMemUnit*> run;
    if (!ReadRunBefore(c, c.reverseReadBefore, run, c.isMaster.load())) {
        c.EndReverseRuns();
        return true;
    }
    const uint64_t end = c.reverseReadBefore;
    c.reverseReadBefore = run.front()->Head()->timestamp;
    c.PushReverseRun(std::move(run), end);
    return true;
}

bool CPlaybackEngine::ReadRunBefore(CPlaybackChannel& c, uint64_t before, std::vector<CxMemUnit*>& run, bool fixes)
{
    CxFileReader* r = c.Reader();
    if (!r || before <= r->startTime)
        return false;
    // Without a length or an index the reader cannot seek back: going back ends here.
    if (r->GetDuration() <= 0 && !r->index.HasEntries())
        return false;
    std::vector<CxMemUnit*> found;   // fixes of this run, oldest first
    auto drop = [](std::vector<CxMemUnit*>& units) {
        for (CxMemUnit* u : units)
            delete u;
        units.clear();
    };
    for (int second = SecondOf(r, before - 1); second >= 0; --second) {
        if (second == 0) {
            r->SeekToFirstFrame();
            r->index.position = 0;
        } else {
            r->SeekToSecond(second);
        }
        for (int read = 0; read < kKeyFrameSearchLimit; ++read) {
            CxMemUnit* unit = nullptr;
            if (!r->StepFrame(0, &unit, 0)) {
                delete unit;
                break;
            }
            if (!unit)
                continue;
            const FrameHead* h = unit->Head();
            const uint64_t stamp = h->timestamp;
            if (h->Kind() == kKindGps && fixes && stamp < before) {
                found.push_back(unit);
                continue;
            }
            if (h->Kind() != kKindVideo) {
                delete unit;
                continue;
            }
            if (stamp >= before) {
                delete unit;
                break;
            }
            if (h->keyFrame == 1) {
                // A later key frame: the group before `before` starts there.
                drop(run);
                drop(found);
            } else if (run.empty()) {
                delete unit;
                continue;
            }
            run.push_back(unit);
        }
        if (!run.empty())
            break;
        drop(found);
        // The second's key frame lies at or after `before`: one second further back.
    }
    if (run.empty())
        return false;
    // Runs come latest first, so this run's fixes go before every fix kept so far.
    m_reverseFixes.insert(m_reverseFixes.begin(), found.begin(), found.end());
    return true;
}

void CPlaybackEngine::TakeDueReverseFixes()
{
    const CPlaybackChannel* master = MasterOf(m_channels);
    if (!master || m_reverseFixes.empty())
        return;
    const uint64_t shown = master->lastTimestamp.load();
    // The fixes the picture shown has gone back past: the earliest of them is the moment's.
    auto due = std::lower_bound(m_reverseFixes.begin(), m_reverseFixes.end(), shown,
                                [](const CxMemUnit* u, uint64_t s) { return u->Head()->timestamp < s; });
    if (due == m_reverseFixes.end())
        return;
    TakeGps(*due);
    for (auto it = due; it != m_reverseFixes.end(); ++it)
        delete *it;
    m_reverseFixes.erase(due, m_reverseFixes.end());
}

void CPlaybackEngine::ClearReverseFixes()
{
    for (CxMemUnit* u : m_reverseFixes)
        delete u;
    m_reverseFixes.clear();
}
