#include "PlaybackEngine.h"

#include "CxFileReader.h"
#include "DiskVideo.h"
#include "EngineSupport.h"
#include "PlaybackListener.h"
#include "SoundOutput.h"

#include <algorithm>
#include <cstdio>
#include <thread>

CPlaybackEngine::CPlaybackEngine(CSoundOutput& sound, CPlaybackListener& listener)
    : m_sound(sound), m_listener(listener)
{
    for (int i = 0; i < kPortCount; ++i)
        m_channels[size_t(i)] = std::make_unique<CPlaybackChannel>(i, m_masterTimestamp, listener);
    Reset();
    m_voiceStates.ResetAll();
}

using engine::MasterOf;

CPlaybackEngine::~CPlaybackEngine()
{
    Stop();
    ClearReverseFixes();
    for (auto& c : m_channels)
        c->CloseChannel();
    ClearAudioQueue();
}

void CPlaybackEngine::SetSink(int channel, CVideoSink* sink)
{
    if (channel >= 0 && channel < kPortCount)
        m_channels[size_t(channel)]->SetSink(sink);
}

void CPlaybackEngine::SetSoundOn(bool on)
{
    if (m_soundOn.exchange(on) == on)
        return;
    // Switched on in the middle of a run: the sound channel is chosen again (and plays when
    // the device is open); switched off: silence now.
    if (m_openDay.load())
        SelectChannel(m_currentChannel.load());
}

void CPlaybackEngine::Reset()
{
    m_stopRequested = true;
    m_openDay = nullptr;
    m_openRecording = nullptr;
    m_masterTimestamp = 1;
    m_audioChannel = -1;
    m_audioFormat = 0;
    m_state = Idle;
    m_minFrameInterval = 0;
    m_maxFrameRate = 0;
    m_soundForRun = false;
    m_soundStarved = false;
    m_shedLadder.Reset();
    m_shedLevel = 0;
    if (m_speed.load() < 0) {
        m_speed = 0;
        m_keyFrameMode = false;
    }
}

// ---- the master channel -----------------------------------------------------------------------

void CPlaybackEngine::SelectChannel(int channel)
{
    if (channel < 0 || channel >= kPortCount)
        return;
    m_currentChannel = channel;
    std::array<PortFacts, kPortCount> facts{};
    for (int i = 0; i < kPortCount; ++i)
        facts[size_t(i)] = m_channels[size_t(i)]->ElectionFacts();
    const Election e = ElectMaster(facts, channel, SoundInUse(), m_minFrameInterval, m_maxFrameRate);
    for (auto& c : m_channels) {
        c->isMaster = c->channel == e.masterChannel;
        // The new master's own time paces at once; an old value would hold channels back
        // (or let them run ahead) until its next picture.
        if (c->isMaster.load() && c->lastTimestamp.load() != 0)
            m_masterTimestamp = c->lastTimestamp.load();
    }
    m_minFrameInterval = e.minFrameInterval;
    m_maxFrameRate = e.maxFrameRate;
    m_audioFormat = e.audioFormat;
    m_audioChannel = e.audioChannel;
    if (e.audioChannel >= 0)
        StartSoundIfAllowed();
    else
        StopSound();
}

bool CPlaybackEngine::SoundInUse() const
{
    return m_soundOn.load() && m_soundForRun.load();
}

bool CPlaybackEngine::CurrentHasAudio() const
{
    const int c = m_currentChannel.load();
    if (c < 0 || c >= kPortCount)
        return false;
    const CPlaybackChannel& ch = *m_channels[size_t(c)];
    return ch.entry != nullptr && ch.Facts().hasAudio;
}

bool CPlaybackEngine::AudioPaced() const
{
    return SoundInUse() && CurrentHasAudio() && m_speed.load() == 0 && m_audioChannel.load() >= 0 &&
           m_sound.IsOpen();
}

void CPlaybackEngine::StopSound()
{
    m_sound.StopPlaying();
    m_sound.notifyEvent.Set();
}

void CPlaybackEngine::StartSoundIfAllowed()
{
    if (!m_openDay.load() || m_state.load() != Playing || m_speed.load() != 0 || m_audioChannel.load() < 0 ||
        !SoundInUse())
        return;
    m_sound.StartPlaying();
}

// ---- controls ---------------------------------------------------------------------------------

bool CPlaybackEngine::OpenAndPlay(CDayVideo* day, CDiskVideo* recording, const AlarmEntry* range, bool startPaused)
{
    if (m_state.load() != Idle)
        Stop();
    if (!recording)
        return false;
    const int count = std::min(recording->PositionCount(), kPortCount);
    for (int i = 0; i < count; ++i)
        m_channels[size_t(i)]->Bind(recording, range);

    // Every reader to where the run starts: the range's start second, or the first frame.
    // The index position goes there too, so that a key-frame speed starts here and not where
    // an earlier run of the same recording left it.
    for (CxFileReader* r : recording->readers) {
        if (!r)
            continue;
        if (range)
            r->SeekToSecond(int(range->start / 1000));
        else {
            r->SeekToFirstFrame();
            r->index.position = 0;
        }
    }
    for (auto& c : m_channels)
        c->keySecond = range ? int(range->start / 1000) : 0;

    // Every core serves: a thread per channel, and the cores left over split each picture.
    int bound = 0;
    for (int i = 0; i < count; ++i)
        bound += m_channels[size_t(i)]->entry ? 1 : 0;
    const int threads = DecodeThreadsPerChannel(bound, int(std::thread::hardware_concurrency()));
    for (int i = 0; i < count; ++i) {
        CPlaybackChannel& c = *m_channels[size_t(i)];
        if (!c.entry)
            continue;
        c.SetDecodeThreads(threads);
        std::string failure;
        if (!c.StartDecoding(&failure, m_texts.createDecoderFailed, m_texts.createRendererFailed)) {
            if (!failure.empty())
                m_listener.OnPlaybackFailure(failure);
            // A channel that cannot decode stays empty; the others play on.
            c.CloseChannel();
            continue;
        }
        // The channel's first picture before playback starts.
        ReadStep(c, false);
        if (CxMemUnit* unit = c.PopUnit())
            c.DecodeNow(unit);
        if (!c.StartDrawThread())
            c.CloseChannel();
    }

    m_openDay = day;
    m_openRecording = recording;

    const CPlaybackChannel& current = *m_channels[size_t(m_currentChannel.load())];
    m_soundForRun = m_sound.OpenOutput(current.largeAudioFrames ? 640 : 320);
    // A machine without a sound device plays silent; the user hears nothing and is told why,
    // once a run of the program.
    if (!m_soundForRun.load() && m_soundOn.load() && !m_toldNoSound.exchange(true))
        std::fprintf(stderr, "vidorra: no sound device (%s); playing without sound\n",
                     m_sound.OpenError().c_str());
    m_sound.SetAttenuation(m_attenuation);
    SelectChannel(m_currentChannel.load());
    const int s = m_speed.load();
    m_keyFrameMode = IsKeyFrameSpeed(s);
    if (m_keyFrameMode.load()) {
        CxLockGuard g(m_readLock);
        RepositionAtShownSecond();
    }

    ++m_run;
    m_endTold = false;
    if (startPaused) {
        // Paused before the threads start, so that they read nothing past the first moment.
        for (auto& c : m_channels)
            c->SetPaused(true);
        m_state = Paused;
    }
    if (!StartThreads()) {
        for (auto& c : m_channels)
            if (c->entry)
                c->CloseChannel();
        m_sound.CloseOutput();
        Reset();
        m_listener.OnPlaybackFailure(m_texts.startThreadsFailed);
        return false;
    }
    if (startPaused) {
        SeekTo(range ? int(range->start / 1000) : 0);
        return true;
    }
    m_state = Playing;
    StartSoundIfAllowed();
    return true;
}

void CPlaybackEngine::Stop()
{
    if (!m_openDay.load() || m_state.load() == Idle)
        return;
    StopThreads();
    ClearReverseFixes();
    Reset();
    m_state = Idle;
}

void CPlaybackEngine::Pause()
{
    if (!m_openDay.load() || m_state.load() == Paused)
        return;
    for (auto& c : m_channels)
        c->SetPaused(true);
    m_state = Paused;
    if (m_speed.load() == 0)
        StopSound();
}

void CPlaybackEngine::Resume()
{
    if (!m_openDay.load() || m_state.load() == Playing)
        return;
    {
        CxLockGuard g(m_readLock);
        if (IsSmoothReverseSpeed(m_speed.load())) {
            // Going back on from the picture shown (a step may have ended going back).
            bool going = false;
            for (auto& c : m_channels)
                going = going || c->InReverse();
            if (going)
                StartReverseClock();
            else
                BeginReverse();
        } else {
            RealignOutOfLine();
        }
    }
    for (auto& c : m_channels)
        c->SetPaused(false);
    m_state = Playing;
    if (m_speed.load() == 0)
        StartSoundIfAllowed();
}

void CPlaybackEngine::SetSpeed(int s)
{
    if (!IsAcceptedSpeed(s))
        return;
    const bool wasKeyFrames = m_keyFrameMode.load();
    if (!m_openDay.load()) {
        // Idle: only normal speed is taken, for the next recording (a fast speed kept from
        // the last one would otherwise be the only way back).
        if (s == 0) {
            m_speed = 0;
            m_keyFrameMode = false;
        }
        return;
    }
    const bool wasSmoothReverse = IsSmoothReverseSpeed(m_speed.load());
    if (IsSmoothReverseSpeed(s)) {
        // Every picture going back, from the one shown; between -1, -2 and -4 only the clock changes.
        CxLockGuard g(m_readLock);
        m_speed = s;
        m_keyFrameMode = false;
        if (wasSmoothReverse && MasterOf(m_channels) && MasterOf(m_channels)->InReverse())
            StartReverseClock();
        else
            BeginReverse();
    } else if (wasSmoothReverse) {
        // Forward again, or key frames: the reader goes to the picture shown first.
        CxLockGuard g(m_readLock);
        EndReverse(false);
        m_speed = s;
        m_keyFrameMode = IsKeyFrameSpeed(s);
        if (m_keyFrameMode.load())
            RepositionAtShownSecond();
        else
            RealignOutOfLine();
    } else if (!wasKeyFrames && IsKeyFrameSpeed(s)) {
        // Key frames are stepped from the index position, which normal reading never moves:
        // it goes to the second being shown first.
        CxLockGuard g(m_readLock);
        m_speed = s;
        m_keyFrameMode = true;
        RepositionAtShownSecond();
    } else {
        m_speed = s;
        m_keyFrameMode = IsKeyFrameSpeed(s);
    }
    if (s != 0) {
        StopSound();
        ClearAudioQueue();
    } else {
        m_soundStarved = false;
        StartSoundIfAllowed();
    }
    m_wakeEvent.Set();
}

int CPlaybackEngine::GetPosition()
{
    return int(PositionMs() / 1000);
}

int64_t CPlaybackEngine::PositionMs() const
{
    const CxFileReader* first = FirstReader();
    if (!first || m_state.load() == Idle)
        return 0;
    uint64_t shown = 0;
    for (const auto& c : m_channels)
        if (c->entry && c->isMaster.load()) {
            shown = c->shownTimestamp.load();
            break;
        }
    // No master elected yet, or it has shown nothing: the first pane that has.
    for (size_t i = 0; i < m_channels.size() && shown == 0; ++i)
        if (m_channels[i]->entry)
            shown = m_channels[i]->shownTimestamp.load();
    return shown > first->startTime ? int64_t(shown - first->startTime) : 0;
}

CxFileReader* CPlaybackEngine::FirstReader() const
{
    for (const auto& c : m_channels)
        if (c->entry)
            return c->FirstReader();
    return nullptr;
}

void CPlaybackEngine::SetVolume(unsigned percent)
{
    m_attenuation = VolumeToAttenuation(percent);
    m_sound.SetAttenuation(m_attenuation);
}

GpsSnapshot CPlaybackEngine::GetGpsSnapshot()
{
    CxLockGuard g(m_gpsLock);
    return m_gpsSnapshot;
}

void CPlaybackEngine::EndOfRun()
{
    if (m_endTold.exchange(true))
        return;
    m_listener.OnPlaybackEnd(m_run.load());
}
