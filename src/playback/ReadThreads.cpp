// The group's read thread and audio thread: the read passes that step every pane's reader by
// one unit, the pacing by timer or by the sound device, seeking, and the hand-over of audio
// and GPS units. Lock order: readLock before a draw child's queue lock and before the audio
// queue and GPS locks; readLock is never taken while another lock is held.
#include "CVideoDraw.h"
#include "CVideoGroup.h"
#include "CVideoPort.h"
#include "CxFileReader.h"
#include "DiskVideo.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {
constexpr int kAudioUnitsPerStep = 25;
// A sound device that stops calling back must not hold the audio thread for ever.
constexpr uint32_t kSoundWaitLimitMs = 1000;
// How far behind the master a pane may be and still read on to catch up within one pass.
constexpr uint64_t kCatchUpLimitMs = 3000;

CxFileReader* FirstReader(const CVideoPort* p)
{
    if (!p->entry)
        return nullptr;
    // The first camera's file may be the one that did not open.
    for (CxFileReader* r : p->entry->readers)
        if (r)
            return r;
    return nullptr;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

// ---- threads ----------------------------------------------------------------------------------

bool CVideoGroup::StartThreads()
{
    m_stopRequested = false;
    m_wakeEvent.Reset();
    try {
        m_readThread = std::thread(&CVideoGroup::ReadThreadMain, this);
    } catch (...) {
        m_stopRequested = true;
        return false;
    }
    try {
        m_audioThread = std::thread(&CVideoGroup::AudioThreadMain, this);
    } catch (...) {
        m_stopRequested = true;
        m_wakeEvent.Set();
        m_readThread.join();
        return false;
    }
    return true;
}

void CVideoGroup::StopThreads()
{
    m_stopRequested = true;
    m_wakeEvent.Set();
    // Wake an audio thread waiting for the device, then silence the device.
    audioOut.notifyEvent.Set();
    ClearAudioQueue();
    audioOut.StopPlaying();
    audioOut.notifyEvent.Set();
    if (m_readThread.joinable())
        m_readThread.join();
    if (m_audioThread.joinable())
        m_audioThread.join();
    ClearAudioQueue();
    for (CVideoPort* p : m_ports) {
        if (p->entry)
            p->CloseChannel();
        else
            p->ShowReason(QString());
    }
    audioOut.CloseOutput();
}

void CVideoGroup::ReadThreadMain()
{
    while (!m_stopRequested.load()) {
        if (AudioPaced() || m_state.load() == Paused) {
            SleepMs(1);
            continue;
        }
        const int s = m_speed.load();
        bool ok;
        if (s > 0)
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
        m_wakeEvent.Wait(wait);
    }
    if (!m_stopRequested.load() && !AudioPaced())
        PostEnd();
}

void CVideoGroup::AudioThreadMain()
{
    while (!m_stopRequested.load()) {
        if (AudioPaced() && m_state.load() != Paused) {
            if (CxMemUnit* unit = PopAudio()) {
                PlayAudioUnit(unit);
                delete unit;
                audioOut.notifyEvent.Wait(kSoundWaitLimitMs);
            } else {
                ++m_counters.audioThreadPasses;
                if (!ReadPass())
                    break;
            }
        } else {
            SleepMs(1);
        }
    }
    const bool paced = AudioPaced();
    StopSound();
    if (!m_stopRequested.load() && paced)
        PostEnd();
}

void CVideoGroup::PlayAudioUnit(const CxMemUnit* unit)
{
    // Work areas of the sound decoder: frames longer than the input area are not decoded.
    static thread_local std::vector<int16_t> output(kVoiceOutputSamples);
    const uint32_t length = std::min(unit->Head()->length, unit->Held());
    if (length == 0 || length > kVoiceWorkAreaBytes)
        return;
    uint16_t count = uint16_t(length);
    if (VoiceDecodeFrame(m_voiceStates.ForAudioFormat(m_audioFormat.load()), unit->Payload(), output.data(), &count,
                         output.size()) != kVoiceOk)
        return;
    audioOut.Write(reinterpret_cast<const uint8_t*>(output.data()), uint32_t(count) * 2);
    m_counters.lastAudioTimestamp = unit->Head()->timestamp;
    ++m_counters.audioUnitsPlayed;
}

// ---- passes and steps -------------------------------------------------------------------------

bool CVideoGroup::ReadPassWith(bool (CVideoGroup::*step)(CVideoPort*))
{
    CxLockGuard g(m_readLock);
    if (!m_openDay.load())
        return true;
    for (CVideoPort* p : m_ports)
        if (p->entry && !(this->*step)(p))
            return false;
    return true;
}

bool CVideoGroup::ReadPass() { return ReadPassWith(&CVideoGroup::ReadStepNormal); }
bool CVideoGroup::ReadPassFast() { return ReadPassWith(&CVideoGroup::ReadStepFast); }
bool CVideoGroup::ReadPassReverse() { return ReadPassWith(&CVideoGroup::ReadStepReverse); }
bool CVideoGroup::LeftAlarmRange(CVideoPort* p, bool backwards)
{
    if (!p->alarmRange)
        return false;
    CxFileReader* first = FirstReader(p);
    if (!first)
        return false;
    const uint32_t second = uint32_t(first->GetCurrentSecond());
    return backwards ? second < p->alarmRange->start / 1000 : second >= p->alarmRange->end / 1000;
}

bool CVideoGroup::ReadStepNormal(CVideoPort* p) { return ReadStep(p, false); }

bool CVideoGroup::ReadStep(CVideoPort* p, bool forced)
{
    CxFileReader* r = p->Reader();
    if (!r)
        return true;
    if (!p->draw->QueueHasRoom())
        return true;
    if (LeftAlarmRange(p, false))
        return false;
    const bool master = p->isMaster.load();
    if (!master && !forced && m_masterTimestamp.load() < p->lastTimestamp.load())
        return true;   // ahead of the master: wait a turn

    // Reading on for sound only makes sense for the channel whose sound is played: any other
    // pane would never take an audio unit and would read a second of pictures every pass.
    const bool wantAudio = master && AudioSetting() && p->Facts().hasAudio && !forced &&
                           p->channel == m_audioChannel.load();
    const int bound = p->Facts().frameRate > 0 ? p->Facts().frameRate : 25;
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
            p->draw->PushUnit(unit);
            videoTaken = true;
            ++videoUnits;
            break;
        case kKindAudio:
            if (p->channel == m_audioChannel.load() && PushAudio(unit))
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
        // A pane a little behind the master (it started late, or skipped turns) reads on
        // until it is level again, as far as its queue allows: reading one unit a pass like
        // everyone else it would never catch up. A channel whose clock is far off is left
        // alone, so it cannot race to its end and end the playback early.
        if (videoTaken && !master && !forced && p->draw->QueueHasRoom()) {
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

bool CVideoGroup::ReadStepFast(CVideoPort* p)
{
    CxFileReader* r = p->Reader();
    if (!r)
        return true;
    if (!p->draw->QueueHasRoom())
        return true;
    if (LeftAlarmRange(p, false))
        return false;
    if (!p->isMaster.load() && m_masterTimestamp.load() < p->lastTimestamp.load())
        return true;
    return StepToPicture(p, r, m_keyFrameMode.load() ? 1 : 0);
}

bool CVideoGroup::ReadStepReverse(CVideoPort* p)
{
    CxFileReader* r = p->Reader();
    if (!r)
        return true;
    if (!p->draw->QueueHasRoom())
        return true;
    if (LeftAlarmRange(p, true))
        return false;
    if (!p->isMaster.load() && m_masterTimestamp.load() > p->lastTimestamp.load())
        return true;
    return StepToPicture(p, r, -1);
}

bool CVideoGroup::StepToPicture(CVideoPort* p, CxFileReader* r, int direction)
{
    for (;;) {
        CxMemUnit* unit = nullptr;
        if (!r->StepFrame(direction, &unit, 0)) {
            delete unit;
            return false;
        }
        if (!unit)
            continue;
        const int kind = unit->Head()->Kind();
        if (kind == kKindVideo) {
            p->draw->PushUnit(unit);
            return true;
        }
        if (kind == kKindGps)
            TakeGps(unit);
        delete unit;
    }
}

// ---- seeking ------------------------------------------------------------------------------------

void CVideoGroup::SeekTo(int seconds)
{
    ClearAudioQueue();
    CxLockGuard g(m_readLock);
    for (CVideoPort* p : m_ports) {
        if (!p->entry)
            continue;
        p->draw->ClearQueue();
        if (CxFileReader* r = p->Reader())
            r->SeekToSecond(seconds);
        if (!ReadStep(p, true))
            break;
    }
}

// ---- audio and GPS hand-over ---------------------------------------------------------------------

bool CVideoGroup::PushAudio(CxMemUnit* unit)
{
    if (m_speed.load() != 0 || m_state.load() == Paused)
        return false;
    CxLockGuard g(m_audioQueueLock);
    m_audioQueue.push_back(unit);
    return true;
}

CxMemUnit* CVideoGroup::PopAudio()
{
    CxLockGuard g(m_audioQueueLock);
    if (m_audioQueue.empty())
        return nullptr;
    CxMemUnit* unit = m_audioQueue.front();
    m_audioQueue.pop_front();
    return unit;
}

void CVideoGroup::ClearAudioQueue()
{
    std::deque<CxMemUnit*> dropped;
    {
        CxLockGuard g(m_audioQueueLock);
        dropped.swap(m_audioQueue);
    }
    for (CxMemUnit* u : dropped)
        delete u;
}

void CVideoGroup::TakeGps(const CxMemUnit* unit)
{
    const GpsSnapshot s = MakeGpsSnapshot(unit->Payload(), std::min<size_t>(unit->Held(), sizeof(GpsRecord)));
    CxLockGuard g(m_gpsLock);
    m_gpsSnapshot = s;
}
