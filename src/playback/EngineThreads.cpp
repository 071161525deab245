// The engine's read thread and audio thread: the read passes that step every channel's reader
// by one unit, the pacing by timer or by the sound output, seeking, frame steps, and the
// hand-over of audio and GPS units. Lock order: the read lock before a channel's queue lock
// and before the audio queue and GPS locks; the read lock is never taken while another lock
// is held.
#include "PlaybackEngine.h"

#include "CxFileReader.h"
#include "EngineSupport.h"
#include "DiskVideo.h"
#include "PlaybackListener.h"
#include "SoundOutput.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {
constexpr int kAudioUnitsPerStep = 25;
// A sound device that stops calling back must not hold the audio thread for ever.
constexpr uint32_t kSoundWaitLimitMs = 1000;
// How far behind the master a channel may be and still read on to catch up within one pass.
constexpr uint64_t kCatchUpLimitMs = 3000;
// How many seconds a seek goes back at most to find the key frame before the wanted picture.
constexpr int kSeekStepsBack = 8;
// How late a pass at a fast or reverse speed may be before its schedule starts afresh.
constexpr int kScheduleSlackMs = 250;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

using engine::kKeyFrameSearchLimit;
using engine::MasterOf;
using engine::SecondOf;

// ---- threads ----------------------------------------------------------------------------------

bool CPlaybackEngine::StartThreads()
{
    m_stopRequested = false;
    m_wakeEvent.Reset();
    try {
        m_readThread = std::thread(&CPlaybackEngine::ReadThreadMain, this);
    } catch (...) {
        m_stopRequested = true;
        return false;
    }
    try {
        m_audioThread = std::thread(&CPlaybackEngine::AudioThreadMain, this);
    } catch (...) {
        m_stopRequested = true;
        m_wakeEvent.Set();
        m_readThread.join();
        return false;
    }
    return true;
}

void CPlaybackEngine::StopThreads()
{
    m_stopRequested = true;
    m_wakeEvent.Set();
    // Wake an audio thread waiting for the device, then silence the device.
    m_sound.notifyEvent.Set();
    ClearAudioQueue();
    m_sound.StopPlaying();
    m_sound.notifyEvent.Set();
    if (m_readThread.joinable())
        m_readThread.join();
    if (m_audioThread.joinable())
        m_audioThread.join();
    ClearAudioQueue();
    for (auto& c : m_channels)
        if (c->entry)
            c->CloseChannel();
    m_sound.CloseOutput();
}

void CPlaybackEngine::ReadThreadMain()
{
    using Clock = std::chrono::steady_clock;
    // Every speed but going back smoothly keeps to a schedule on the clock: the time a pass
    // takes comes out of the wait after it, so the speed played is the speed asked for.
    Clock::time_point due = Clock::now();
    constexpr int kNone = std::numeric_limits<int>::min();
    int scheduled = kNone;      // the speed the schedule belongs to
    uint64_t lastKey = 0;       // the pacing channel's last key frame queued
    while (!m_stopRequested.load()) {
        if (AudioPaced() || m_state.load() == Paused) {
            scheduled = kNone;
            SleepMs(1);
            continue;
        }
        const int s = m_speed.load();
        if (s != 0 && m_shedLevel.load() != 0)
            ShedNothing();
        if (s != scheduled) {
            scheduled = s;
            lastKey = 0;
            due = Clock::now();
        }
        const bool smoothReverse = IsSmoothReverseSpeed(s);
        bool ok;
        if (smoothReverse)
            ok = ReadPassSmoothReverse();
        else if (s > 0)
            ok = ReadPassFast();
        else if (s < 0)
            ok = ReadPassReverse();
        else
            ok = ReadPass();
        ++m_counters.readPasses;
        const uint32_t wait = ReadWaitMs(s, m_minFrameInterval.load(), m_maxFrameRate.load());
        ClearAudioQueue();
        if (!ok)
            break;
        // Going back every picture is paced by the channels' own clock: the read thread only
        // keeps their groups coming.
        if (smoothReverse) {
            m_wakeEvent.Wait(wait);
            continue;
        }
        // Normal play without sound is paced by the pictures read, on the same schedule: a wait
        // of a frame interval after each pass would add the pass's own time to every picture.
        std::chrono::microseconds step{uint64_t(wait) * 1000};
        if (IsKeyFrameSpeed(s)) {
            const CPlaybackChannel* pacing = MasterOf(m_channels);
            const uint64_t key = pacing ? pacing->pushedTimestamp.load() : 0;
            step = std::chrono::microseconds{KeyFrameWaitUs(lastKey, key, s)};
            lastKey = key;
        }
        due += step;
        const Clock::time_point now = Clock::now();
        // Far behind (the machine stalled): start afresh rather than race to catch up.
        if (due + std::chrono::milliseconds(kScheduleSlackMs) < now)
            due = now;
        const auto left = due > now ? std::chrono::duration_cast<std::chrono::microseconds>(due - now)
                                    : std::chrono::microseconds{0};
        if (m_wakeEvent.Wait(uint32_t((left.count() + 999) / 1000))) {
            // A speed change, a seek or a stop: the schedule starts again from here.
            scheduled = kNone;
        }
    }
    if (!m_stopRequested.load() && !AudioPaced())
        EndOfRun();
}

void CPlaybackEngine::AudioThreadMain()
{
    while (!m_stopRequested.load()) {
        if (!AudioPaced() || m_state.load() == Paused) {
            SleepMs(1);
            continue;
        }
        if (CxMemUnit* unit = PopAudio()) {
            m_soundStarved = false;
            PlayAudioUnit(unit);
            delete unit;
            m_sound.notifyEvent.Wait(kSoundWaitLimitMs);
            continue;
        }
        ++m_counters.audioThreadPasses;
        if (!ReadPass())
            break;
        bool queued;
        {
            CxLockGuard g(m_audioQueueLock);
            queued = !m_audioQueue.empty();
        }
        if (!queued) {
            // No sound came (it has ended, the channel never had any, or the queues are
            // full): pictures pace by the frame interval until sound comes again, instead
            // of the next pass starting at once.
            m_soundStarved = true;
            const int interval = m_minFrameInterval.load();
            m_wakeEvent.Wait(uint32_t(interval > 0 ? interval : 40));
        }
    }
    const bool paced = AudioPaced();
    StopSound();
    if (!m_stopRequested.load() && paced)
        EndOfRun();
}

void CPlaybackEngine::PlayAudioUnit(const CxMemUnit* unit)
{
    // Work areas of the sound decoder: frames longer than the input area are not decoded.
    static thread_local std::vector<int16_t> output(kVoiceOutputSamples);
    // The head is packed: its length is copied out, never bound to a reference.
    const uint32_t length = std::min(uint32_t{unit->Head()->length}, unit->Held());
    if (length == 0 || length > kVoiceWorkAreaBytes)
        return;
    uint16_t count = uint16_t(length);
    if (VoiceDecodeFrame(m_voiceStates.ForAudioFormat(m_audioFormat.load()), unit->Payload(), output.data(), &count,
                         output.size()) != kVoiceOk)
        return;
    m_sound.Write(reinterpret_cast<const uint8_t*>(output.data()), uint32_t(count) * 2);
    m_counters.lastAudioTimestamp = unit->Head()->timestamp;
    ++m_counters.audioUnitsPlayed;
}

// ---- passes and steps -------------------------------------------------------------------------

bool CPlaybackEngine::ReadPassWith(bool (CPlaybackEngine::*step)(CPlaybackChannel&))
{
    CxLockGuard g(m_readLock);
    if (!m_openDay.load())
        return true;
    // A pass the read or the audio thread began before the turn to going back must not queue
    // pictures forwards into a channel that now goes back: they would show when it turns again.
    const bool back = step == &CPlaybackEngine::ReadStepSmoothReverse;
    for (auto& c : m_channels)
        if (c->entry && (back || !c->InReverse()) && !(this->*step)(*c))
            return false;
    return true;
}

bool CPlaybackEngine::ReadPass()
{
    if (!ReadPassWith(&CPlaybackEngine::ReadStepNormal))
        return false;
    AdjustShedding();
    return true;
}

void CPlaybackEngine::AdjustShedding()
{
    CxLockGuard g(m_readLock);
    if (!m_openDay.load())
        return;
    int64_t worst = 0;
    for (auto& c : m_channels)
        if (c->entry && c->IsDecoding())
            worst = std::max(worst, c->BacklogMs());
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const int level = m_shedLadder.Update(worst, m_minFrameInterval.load(), now);
    m_shedLevel = level;
    const int selected = m_currentChannel.load();
    for (auto& c : m_channels)
        if (c->entry)
            c->SetShedPolicy(ShedLadder::PolicyFor(level, c->channel == selected, c->Facts().frameRate));
}

void CPlaybackEngine::ShedNothing()
{
    CxLockGuard g(m_readLock);
    m_shedLadder.Reset();
    m_shedLevel = 0;
    for (auto& c : m_channels)
        c->SetShedPolicy(ShedPolicy{});
}
bool CPlaybackEngine::ReadPassFast() { return ReadPassWith(&CPlaybackEngine::ReadStepFast); }
bool CPlaybackEngine::ReadPassReverse() { return ReadPassWith(&CPlaybackEngine::ReadStepReverse); }

bool CPlaybackEngine::ReadPassSmoothReverse()
{
    if (!ReadPassWith(&CPlaybackEngine::ReadStepSmoothReverse))
        return false;
    CxLockGuard g(m_readLock);
    TakeDueReverseFixes();
    return true;
}

bool CPlaybackEngine::LeftAlarmRange(const CPlaybackChannel& c, bool backwards)
{
    if (!c.alarmRange)
        return false;
    CxFileReader* first = c.FirstReader();
    if (!first)
        return false;
    const uint32_t second = uint32_t(first->GetCurrentSecond());
    return backwards ? second < c.alarmRange->start / 1000 : second >= c.alarmRange->end / 1000;
}

bool CPlaybackEngine::ReadStep(CPlaybackChannel& c, bool forced)
{
    CxFileReader* r = c.Reader();
    if (!r)
        return true;
    if (!c.QueueHasRoom())
        return true;
    if (LeftAlarmRange(c, false))
        return false;
    const bool master = c.isMaster.load();
    if (!master && !forced && m_masterTimestamp.load() < c.lastTimestamp.load())
        return true;   // ahead of the master: wait a turn

    // Reading on for sound only makes sense for the channel whose sound is played, and only
    // while sound keeps coming: a channel whose sound has ended would read a second of
    // pictures every pass.
    const bool wantAudio = master && SoundInUse() && c.Facts().hasAudio && !forced &&
                           c.channel == m_audioChannel.load() && !m_soundStarved.load();
    const int bound = c.Facts().frameRate > 0 ? c.Facts().frameRate : 25;
    bool videoTaken = false;
    bool audioTaken = false;
    int audioUnits = 0;
    int videoUnits = 0;
    uint64_t lastVideoTime = 0;
    for (;;) {
        CxMemUnit* unit = nullptr;
        if (!r->StepFrame(0, &unit, 0)) {
            delete unit;
            return false;
        }
        if (!unit)
            continue;
        switch (unit->Head()->Kind()) {
        case kKindVideo:
            lastVideoTime = unit->Head()->timestamp;
            c.PushUnit(unit);
            videoTaken = true;
            ++videoUnits;
            break;
        case kKindAudio:
            if (c.channel == m_audioChannel.load() && PushAudio(unit))
                audioTaken = true;
            else
                delete unit;
            ++audioUnits;
            break;
        case kKindGps:
            if (master)
                TakeGps(unit);
            delete unit;
            break;
        default:
            delete unit;
            break;
        }
        if (audioUnits >= kAudioUnitsPerStep)
            return true;
        // A channel a little behind the master (it started late, or skipped turns) reads on
        // until it is level again, as far as its queue allows: reading one unit a pass like
        // everyone else it would never catch up. A channel whose clock is far off is left
        // alone, so it cannot race to its end and end the playback early.
        if (videoTaken && !master && !forced && c.QueueHasRoom()) {
            const uint64_t masterTime = m_masterTimestamp.load();
            if (lastVideoTime < masterTime && masterTime - lastVideoTime <= kCatchUpLimitMs)
                continue;
        }
        // Reading on for sound stops once a second of pictures is queued: a recording that
        // announces sound but carries none must not be read to its end in one step.
        if (wantAudio && !audioTaken && videoUnits < bound)
            continue;
        if (videoTaken)
            return true;
    }
}

bool CPlaybackEngine::ReadStepFast(CPlaybackChannel& c)
{
    if (!c.Reader() || !c.QueueHasRoom())
        return true;
    if (LeftAlarmRange(c, false))
        return false;
    if (!c.isMaster.load() && m_masterTimestamp.load() < c.lastTimestamp.load())
        return true;
    return StepToPicture(c, m_keyFrameMode.load() ? 1 : 0);
}

bool CPlaybackEngine::ReadStepReverse(CPlaybackChannel& c)
{
    if (!c.Reader() || !c.QueueHasRoom())
        return true;
    if (LeftAlarmRange(c, true))
        return false;
    if (!c.isMaster.load() && m_masterTimestamp.load() > c.lastTimestamp.load())
        return true;
    return StepToPicture(c, -1);
}

bool CPlaybackEngine::StepToPicture(CPlaybackChannel& c, int direction)
{
    CxFileReader* r = c.Reader();
    for (;;) {
        CxMemUnit* unit = nullptr;
        const bool ok = direction == 0 ? r->StepFrame(0, &unit, 0) : StepKeyFrame(c, direction, &unit);
        if (!ok) {
            delete unit;
            return false;
        }
        if (!unit)
            continue;
        const int kind = unit->Head()->Kind();
        if (kind == kKindVideo) {
            if (direction != 0)
                c.keySecond = SecondOf(r, unit->Head()->timestamp);
            c.pushedTimestamp = unit->Head()->timestamp;
            c.PushUnit(unit);
            return true;
        }
        if (kind == kKindGps)
            TakeGps(unit);
        delete unit;
    }
}

bool CPlaybackEngine::StepKeyFrame(CPlaybackChannel& c, int direction, CxMemUnit** unit)
{
    *unit = nullptr;
    CxFileReader* r = c.Reader();
    if (r->index.HasEntries())
        return r->StepFrame(direction, unit, 0);

    // No index: the seek's byte-wise search finds the wanted second and the reading goes on to
    // a key frame of it. GPS fixes on the way are taken here: handing one back would make the
    // caller ask again and skip a second for every fix. Backwards, a key frame later than the
    // wanted second (the estimate landed past it) means one second further back.
    const int duration = r->GetDuration();
    if (direction < 0 && duration <= 0)
        return false;   // without a length the search has nothing to measure from: the start is reached
    for (int target = c.keySecond + direction; target >= 0 && (duration <= 0 || target <= duration);
         target += direction) {
        r->SeekToSecond(target);
        for (int i = 0; i < kKeyFrameSearchLimit; ++i) {
            CxMemUnit* u = nullptr;
            if (!r->StepFrame(0, &u, 0)) {
                delete u;
                if (direction > 0)
                    return false;
                break;
            }
            if (!u)
                continue;
            const FrameHead* h = u->Head();
            if (h->Kind() == kKindGps && c.isMaster.load())
                TakeGps(u);
            if (h->Kind() == kKindVideo && h->keyFrame == 1) {
                const int second = SecondOf(r, h->timestamp);
                if (direction > 0 ? second >= target : second <= target) {
                    *unit = u;
                    return true;
                }
                if (direction < 0) {
                    delete u;
                    break;
                }
            }
            delete u;
        }
        if (direction > 0)
            return false;
    }
    return false;
}

namespace {
// Time stamp of the first key frame the reader finds from `second` on; the largest there is when
// none is found. Leaves the reader anywhere.
uint64_t KeyFrameOfSecond(CxFileReader& r, int second)
{
    r.SeekToSecond(second);
    for (int i = 0; i < kKeyFrameSearchLimit; ++i) {
        CxMemUnit* u = nullptr;
        if (!r.StepFrame(0, &u, 0)) {
            delete u;
            break;
        }
        if (!u)
            continue;
        const FrameHead* h = u->Head();
        const bool key = h->Kind() == kKindVideo && h->keyFrame == 1;
        const uint64_t stamp = h->timestamp;
        delete u;
        if (key)
            return stamp;
    }
    return std::numeric_limits<uint64_t>::max();
}
} // namespace

void CPlaybackEngine::RepositionAtShownSecond()
{
    const bool backwards = m_speed.load() < 0;
    for (auto& c : m_channels) {
        CxFileReader* r = c->Reader();
        if (!c->entry || !r)
            continue;
        const uint64_t shown = c->lastTimestamp.load();
        const int second = shown ? SecondOf(r, shown) : r->GetCurrentSecond();
        c->ClearQueue();
        // Going back from a picture after its second's key frame, that key frame comes first.
        const bool keyBehind = backwards && shown && KeyFrameOfSecond(*r, second) < shown;
        r->SeekToSecond(second);
        if (r->index.HasEntries() && second >= r->index.Count()) {
            // An index shorter than the recording: its last entry is the one at or before.
            r->index.position = r->index.Count() - 1;
            r->SeekToOffset(r->index.OffsetAt(r->index.position));
        }
        // Stepping forward goes to the next entry, back to the one before: the picture of
        // this second is on the screen already (unless it lies behind the picture shown).
        c->keySecond = second;
        if (keyBehind) {
            ++c->keySecond;
            ++r->index.position;
        }
        c->MarkInLine();
    }
    m_soundStarved = false;
}

// ---- seeking ------------------------------------------------------------------------------------

void CPlaybackEngine::SeekTo(int seconds)
{
    ClearAudioQueue();
    CxLockGuard g(m_readLock);
    SeekWithReadLock(uint64_t(std::max(seconds, 0)) * 1000);
}

void CPlaybackEngine::SeekToEnd()
{
    ClearAudioQueue();
    CxLockGuard g(m_readLock);
    const CPlaybackChannel* master = MasterOf(m_channels);
    // An alarm playback ends at its range's end second.
    SeekWithReadLock(master && master->alarmRange ? master->alarmRange->end : UINT64_MAX);
}

void CPlaybackEngine::SeekWithReadLock(uint64_t offsetMs)
{
    // Going back starts again from the new moment: the groups decoded for the old one are gone.
    const bool reverse = IsSmoothReverseSpeed(m_speed.load());
    EndReverse(false);
    ShowMomentAt(offsetMs);
    if (reverse)
        BeginReverse();
    // Key frames step on from the moment shown, not from where the index stood before the seek.
    if (m_keyFrameMode.load())
        RepositionAtShownSecond();
    m_soundStarved = false;
}

void CPlaybackEngine::ShowMomentAt(uint64_t offsetMs)
{
    CPlaybackChannel* master = MasterOf(m_channels);
    if (!master)
        return;
    // At key-frame speeds the next picture read is the next key frame, not the picture after;
    // going back, the groups before it are read afresh.
    const bool queueNext = !m_keyFrameMode.load() && !IsSmoothReverseSpeed(m_speed.load());
    const uint64_t start = master->Reader()->startTime;
    const uint64_t target = offsetMs > UINT64_MAX - start ? UINT64_MAX : start + offsetMs;
    const bool shown = ShowFirstFrom(*master, target, queueNext);
    const uint64_t moment = shown ? master->lastTimestamp.load() : target;
    if (shown)
        m_masterTimestamp = moment;
    for (auto& c : m_channels) {
        if (c.get() == master || !c->entry || !c->Reader())
            continue;
        // The others show their picture of the master's moment, so that the panes start level.
        if (!(shown && ShowLastUpTo(*c, moment)))
            ShowFirstFrom(*c, moment, queueNext);
        if (!queueNext)
            c->ClearQueue();
    }
}

bool CPlaybackEngine::ShowFirstFrom(CPlaybackChannel& c, uint64_t target, bool queueNext)
{
    CxFileReader* r = c.Reader();
    if (!r)
        return false;
    const int duration = r->GetDuration();
    const uint64_t wanted = target > r->startTime ? (target - r->startTime) / 1000 : 0;
    // Without a length the reader cannot seek: the search reads on from the first frame.
    int second = duration > 0 ? int(std::min<uint64_t>(wanted, uint64_t(duration))) : 0;
    int earlier = 0;   // seconds gone back because the key frame found lay past the target
    for (; second >= 0; --second) {
        c.ClearQueue();
        if (second == 0 || duration <= 0) {
            r->SeekToFirstFrame();
            r->index.position = 0;
        } else {
            r->SeekToSecond(second);
        }
        std::vector<CxMemUnit*> run;   // from a key frame up to the wanted picture
        CxMemUnit* next = nullptr;
        bool reached = false;
        bool atEnd = false;
        int skipped = 0;
        for (;;) {
            CxMemUnit* unit = nullptr;
            if (!r->StepFrame(0, &unit, 0)) {
                delete unit;
                atEnd = true;
                break;
            }
            if (!unit)
                continue;
            const FrameHead* h = unit->Head();
            if (h->Kind() == kKindGps) {
                // The map shows the moment too; the fix of the wanted second follows its first picture.
                TakeGps(unit);
                delete unit;
                continue;
            }
            if (h->Kind() != kKindVideo) {
                delete unit;
                continue;
            }
            if (reached) {
                next = unit;
                break;
            }
            if (h->keyFrame == 1 && !run.empty()) {
                // A later key frame: decoding starts there (and the run stays one group long).
                for (CxMemUnit* u : run)
                    delete u;
                run.clear();
            }
            if (run.empty() && h->keyFrame != 1) {
                delete unit;
                if (++skipped > kKeyFrameSearchLimit)
                    break;   // no key frame where one should be
                continue;
            }
            run.push_back(unit);
            reached = h->timestamp >= target;
        }
        if (!run.empty() && run.front()->Head()->timestamp > target && second > 0 && duration > 0 &&
            earlier < kSeekStepsBack) {
            // The seek landed past the wanted picture (an estimate in a file without an index,
            // or a key frame late in its second): start from the key frame before it.
            for (CxMemUnit* u : run)
                delete u;
            delete next;
            ++earlier;
            continue;
        }
        if (!run.empty()) {
            c.keySecond = second;
            c.DecodeRun(run, next ? next->Head()->timestamp : 0);
            if (next && queueNext)
                c.PushUnit(next);
            else
                delete next;
            return true;
        }
        delete next;
        if (!atEnd)
            return false;
        // Past the end of the channel: its last picture lies in an earlier second.
    }
    return false;
}

// ---- frame steps --------------------------------------------------------------------------------

bool CPlaybackEngine::StepFrame(int direction)
{
    if (!m_openDay.load() || m_state.load() != Paused || (direction != 1 && direction != -1))
        return false;
    ClearAudioQueue();
    CxLockGuard g(m_readLock);
    // A step ends going back; the groups that hold every picture stay for steps back, and
    // Resume starts going back again from the picture stepped to.
    EndReverse(true);
    if (direction > 0) {
        RealignOutOfLine();
        return StepForward();
    }
    return StepBackward();
}

namespace {
// The next video unit of a channel: the oldest queued one, else read from the reader (GPS
// fixes on the way are handed to `gps`). Null at the end.
CxMemUnit* NextPicture(CPlaybackChannel& c, const std::function<void(const CxMemUnit*)>& gps)
{
    if (CxMemUnit* queued = c.PopUnit())
        return queued;
    CxFileReader* r = c.Reader();
    if (!r)
        return nullptr;
    for (;;) {
        CxMemUnit* unit = nullptr;
        if (!r->StepFrame(0, &unit, 0)) {
            delete unit;
            return nullptr;
        }
        if (!unit)
            continue;
        if (unit->Head()->Kind() == kKindVideo)
            return unit;
        if (unit->Head()->Kind() == kKindGps)
            gps(unit);
        delete unit;
    }
}
} // namespace

bool CPlaybackEngine::StepForward()
{
    CPlaybackChannel* master = MasterOf(m_channels);
    if (!master)
        return false;
    auto gps = [this](const CxMemUnit* u) { TakeGps(u); };
    CxMemUnit* unit = NextPicture(*master, gps);
    if (!unit)
        return false;
    const uint64_t target = unit->Head()->timestamp;
    ShowStepped(*master, unit);
    m_masterTimestamp = target;
    // The others show every picture up to the master's time.
    for (auto& c : m_channels) {
        if (c.get() == master || !c->entry || !c->Reader())
            continue;
        if (c->WaitsForKeyFrame()) {
            // Playing passed its pictures over: its picture of the master's time, from its key frame.
            ShowLastUpTo(*c, target);
            continue;
        }
        for (;;) {
            CxMemUnit* next = NextPicture(*c, [](const CxMemUnit*) {});
            if (!next)
                break;
            if (next->Head()->timestamp > target && c->lastTimestamp.load() > target) {
                // Ahead of the master (panes play a frame or so apart): back to its picture.
                c->PushUnit(next);
                ShowLastUpTo(*c, target);
                break;
            }
            if (next->Head()->timestamp > target && c->lastTimestamp.load() != 0) {
                // Not yet: back to the front of its queue for the next step.
                std::deque<CxMemUnit*> rest;
                while (CxMemUnit* q = c->PopUnit())
                    rest.push_back(q);
                c->PushUnit(next);
                for (CxMemUnit* q : rest)
                    c->PushUnit(q);
                break;
            }
            ShowStepped(*c, next);
        }
    }
    return true;
}

void CPlaybackEngine::ShowStepped(CPlaybackChannel& c, CxMemUnit* unit)
{
    if (!c.WaitsForKeyFrame() || unit->Head()->keyFrame == 1) {
        c.DecodeNow(unit);
        return;
    }
    const uint64_t stamp = unit->Head()->timestamp;
    delete unit;
    ShowLastUpTo(c, stamp);
}

// Decodes, from the key frame before it, the last picture of `c` stamped at or before `limit`;
// the picture after it waits in the queue. False when there is none.
bool CPlaybackEngine::ShowLastUpTo(CPlaybackChannel& c, uint64_t limit)
{
    CxFileReader* r = c.Reader();
    if (!r || limit < r->startTime)
        return false;
    for (int second = SecondOf(r, limit); second >= 0; --second) {
        c.ClearQueue();
        r->SeekToSecond(second);
        std::vector<CxMemUnit*> run;
        CxMemUnit* after = nullptr;
        for (;;) {
            CxMemUnit* unit = nullptr;
            if (!r->StepFrame(0, &unit, 0)) {
                delete unit;
                break;
            }
            if (!unit)
                continue;
            const FrameHead* h = unit->Head();
            if (h->Kind() == kKindGps && c.isMaster.load())
                TakeGps(unit);
            if (h->Kind() != kKindVideo || (run.empty() && h->keyFrame != 1)) {
                delete unit;
                continue;
            }
            if (h->timestamp > limit) {
                after = unit;
                break;
            }
            run.push_back(unit);
        }
        if (run.empty()) {
            delete after;
            continue;   // the second's key frame lies after the limit: one second further back
        }
        c.keySecond = second;
        c.DecodeRun(run, after ? after->Head()->timestamp : 0);
        if (after)
            c.PushUnit(after);
        return true;
    }
    return false;
}

bool CPlaybackEngine::StepBackward()
{
    CPlaybackChannel* master = MasterOf(m_channels);
    if (!master || master->lastTimestamp.load() == 0)
        return false;
    // The pictures decoded by the step before (or by going back) serve while they last.
    const uint64_t limit = master->lastTimestamp.load() - 1;
    if (!master->ShowKeptUpTo(limit) && !ShowLastUpTo(*master, limit))
        return false;
    const uint64_t target = master->lastTimestamp.load();
    m_masterTimestamp = target;
    for (auto& c : m_channels)
        if (c.get() != master && c->entry && c->Reader() && !c->ShowKeptUpTo(target))
            ShowLastUpTo(*c, target);
    return true;
}

// ---- audio and GPS hand-over ---------------------------------------------------------------------

bool CPlaybackEngine::PushAudio(CxMemUnit* unit)
{
    if (m_speed.load() != 0 || m_state.load() == Paused)
        return false;
    CxLockGuard g(m_audioQueueLock);
    m_audioQueue.push_back(unit);
    return true;
}

CxMemUnit* CPlaybackEngine::PopAudio()
{
    CxLockGuard g(m_audioQueueLock);
    if (m_audioQueue.empty())
        return nullptr;
    CxMemUnit* unit = m_audioQueue.front();
    m_audioQueue.pop_front();
    return unit;
}

void CPlaybackEngine::ClearAudioQueue()
{
    std::deque<CxMemUnit*> dropped;
    {
        CxLockGuard g(m_audioQueueLock);
        dropped.swap(m_audioQueue);
    }
    for (CxMemUnit* u : dropped)
        delete u;
}

void CPlaybackEngine::TakeGps(const CxMemUnit* unit)
{
    const GpsSnapshot s = MakeGpsSnapshot(unit->Payload(), std::min<size_t>(unit->Held(), sizeof(GpsRecord)));
    {
        CxLockGuard g(m_gpsLock);
        m_gpsSnapshot = s;
    }
    m_listener.OnGps(s);
}
