// The playback engine: plays one recording on up to eight channels at once without any
// window. It owns the read thread and the audio thread, the read passes that step every
// channel's reader, the pacing (by timer, or by the sound output at normal speed), seeking,
// the speed ladder, frame steps, the election of the master channel, the audio queue and the
// GPS snapshot. Pictures go to each channel's video sink, sound to a CSoundOutput, and what
// the owner must know (pictures shown, the end, failures, GPS) to a CPlaybackListener.
// Every public operation runs on one thread, the owner's (a window's user-interface thread).
#pragma once

#include "CxEvent.h"
#include "CxMutex.h"
#include "FrameRecords.h"
#include "GpsSnapshot.h"
#include "LoadShedding.h"
#include "PlaybackChannel.h"
#include "PlaybackMaths.h"
#include "VoiceStates.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

class CDayVideo;
class CDiskVideo;
class CPlaybackListener;
class CSoundOutput;
class CVideoSink;
class CxFileReader;

// The texts the engine shows through its listener; the defaults are the fixed ones.
struct PlaybackTexts {
    std::string createDecoderFailed = "CreateDecoder failed!!!";
    std::string createRendererFailed = "CreateDDraw failed!!!";
    std::string startThreadsFailed = "StartWorkThread failed!!!";
};

class CPlaybackEngine {
public:
    enum State { Idle = 0, Playing = 1, Paused = 2 };

    CPlaybackEngine(CSoundOutput& sound, CPlaybackListener& listener);
    ~CPlaybackEngine();
    CPlaybackEngine(const CPlaybackEngine&) = delete;
    CPlaybackEngine& operator=(const CPlaybackEngine&) = delete;

    // ---- inputs ----
    // Where channel `channel`'s pictures go (null: nowhere). Set while idle.
    void SetSink(int channel, CVideoSink* sink);
    // The user's choice of sound; a sound output that fails to open switches the sound off
    // for that run only.
    void SetSoundOn(bool on);
    bool SoundOn() const { return m_soundOn.load(); }
    void SetTexts(const PlaybackTexts& texts) { m_texts = texts; }

    // ---- controls ----
    // Opens every channel of the recording (a channel that fails stays empty; the others go
    // on) and starts playing at the present speed, from the range's start second or the
    // start of the recording. False (idle, failure told) when the threads cannot start.
    // With `startPaused` it opens paused instead, every pane (and the GPS fix) at that first
    // moment, as SeekTo shows it; Resume plays on from there.
    bool OpenAndPlay(CDayVideo* day, CDiskVideo* recording, const AlarmEntry* range, bool startPaused = false);
    // Ends playback; no end is told after it returns. Every channel is closed.
    void Stop();
    void Pause();
    void Resume();
    // Speeds: 0 normal, 2..32 (64 accepted) forward, -1..-32 backward; others are ignored.
    // While idle only 0 is taken (the next recording starts at normal speed); a positive
    // speed survives Stop. Key-frame speeds go on from the second each channel is at; -1, -2
    // and -4 show every picture going back from the one shown, while the machine keeps up.
    void SetSpeed(int speed);
    static int FasterSpeed(int speed) { return LadderFaster(speed); }
    static int SlowerSpeed(int speed) { return LadderSlower(speed); }
    // Every channel to that second from the start of the recording, each with its picture of
    // that moment at once (decoded from the key frame before it), paused or playing: the
    // master shows the second's first picture, the others their picture of the same time.
    // A second past the end shows the last pictures.
    void SeekTo(int seconds);
    // Every channel to the last picture of the recording (or of its range), shown at once.
    void SeekToEnd();
    // While paused: every channel one picture forward (+1) or back (-1), kept in step by
    // time stamp. False when nothing moved (not paused, or at an end). Steps back take the
    // pictures decoded for the first step (or for going back) while they last.
    bool StepFrame(int direction);
    // Seconds from the start of the recording to the picture the master pane shows: PositionMs / 1000.
    int GetPosition();
    // Milliseconds from the start of the recording (its first reader that opened) to the
    // picture the master pane shows last; 0 while idle. It reads only what the draw threads
    // write as they show, never the readers: the caller never waits for the read thread, and
    // what it reports is what the screen shows (the read thread runs ahead of the pictures).
    int64_t PositionMs() const;
    // The first reader of the open recording that opened (the first camera's file may not have).
    CxFileReader* FirstReader() const;
    void SetVolume(unsigned percent);
    GpsSnapshot GetGpsSnapshot();
    // Selects the current channel and elects the master (the sound's channel or the fastest).
    void SelectChannel(int channel);

    // ---- readable by the owner ----
    int state() const { return m_state.load(); }
    int speed() const { return m_speed.load(); }
    CDayVideo* openDay() const { return m_openDay.load(); }
    CDiskVideo* openRecording() const { return m_openRecording; }
    int currentChannel() const { return m_currentChannel.load(); }
    uint32_t run() const { return m_run.load(); }
    bool keyFrameMode() const { return m_keyFrameMode.load(); }
    uint64_t MasterTimestamp() const { return m_masterTimestamp.load(); }
    // How much normal-speed playback sheds to keep time (0 nothing; see LoadShedding.h).
    int ShedLevel() const { return m_shedLevel.load(); }
    CPlaybackChannel& Channel(int i) { return *m_channels[size_t(i)]; }
    const CPlaybackChannel& Channel(int i) const { return *m_channels[size_t(i)]; }
    CSoundOutput& Sound() { return m_sound; }
    // Sound is played in this run: switched on, a device open and a channel with sound chosen.
    bool SoundInUse() const;
    bool ThreadsRunning() const { return m_readThread.joinable() || m_audioThread.joinable(); }

    // ---- observation for tests and the benchmark ----
    struct Counters {
        std::atomic<uint64_t> readPasses{0};        // passes run by the read thread
        std::atomic<uint64_t> audioThreadPasses{0}; // passes run by the audio thread
        std::atomic<uint64_t> audioUnitsPlayed{0};
        std::atomic<uint64_t> lastAudioTimestamp{0}; // time stamp of the last audio unit written
    };
    Counters& counters() { return m_counters; }

private:
    void Reset();
    bool StartThreads();
    void StopThreads();
    void ReadThreadMain();
    void AudioThreadMain();
    bool ReadPass();
    bool ReadPassFast();
    bool ReadPassReverse();
    bool ReadPassSmoothReverse();
    // A seek under the read lock (going back starts again from the moment sought).
    void SeekWithReadLock(uint64_t offsetMs);
    // ---- going back every picture (-1, -2, -4); the read lock is held for each ----
    // Every channel starts going back from the picture it shows, on a clock started there.
    void BeginReverse();
    // Every channel stops going back; `keepPictures` as CPlaybackChannel::EndReverse.
    void EndReverse(bool keepPictures);
    void StartReverseClock();
    // Channels showing a kept picture decode up to it again, so that reading forward goes on from it.
    void RealignOutOfLine();
    // Hands the channel the next run back while fewer than two wait; false when the master has
    // shown its earliest picture (or left its alarm range), which ends the playback.
    bool ReadStepSmoothReverse(CPlaybackChannel& c);
    // The units from the last key frame before `before` up to it (a group); GPS fixes among
    // them are kept for the map when `fixes`. False when there is none.
    bool ReadRunBefore(CPlaybackChannel& c, uint64_t before, std::vector<CxMemUnit*>& run, bool fixes);
    // The map gets the fix of the moment the master has gone back past.
    void TakeDueReverseFixes();
    void ClearReverseFixes();
    // One pass: `step` for every open channel under the read lock; false when a step ends playback.
    bool ReadPassWith(bool (CPlaybackEngine::*step)(CPlaybackChannel&));
    // After a normal-speed pass: climbs or steps down the shedding ladder by how far the panes
    // lag what is queued for them, and tells each pane what to leave out.
    void AdjustShedding();
    // Every pane decodes everything again (other speeds, a new run).
    void ShedNothing();
    bool ReadStepNormal(CPlaybackChannel& c) { return ReadStep(c, false); }
    bool ReadStep(CPlaybackChannel& c, bool forced);
    bool ReadStepFast(CPlaybackChannel& c);
    bool ReadStepReverse(CPlaybackChannel& c);
    // Whether an alarm playback has passed its end second (backwards: gone below its start).
    bool LeftAlarmRange(const CPlaybackChannel& c, bool backwards);
    // Steps the reader in `direction` until a picture, which goes to the channel's queue (GPS
    // fixes on the way are taken); false at the end.
    bool StepToPicture(CPlaybackChannel& c, int direction);
    // One key frame of channel `c` on (+1) or back (-1): by the index, or second by second
    // when the file has none.
    bool StepKeyFrame(CPlaybackChannel& c, int direction, CxMemUnit** unit);
    // Puts every channel's reader (and index position) at the key frame of the second it is
    // showing, so that key-frame speeds go on from there: forward with the next second, back with
    // that key frame when it lies before the picture shown, else the second before. Caller holds
    // the read lock; the speed is set.
    void RepositionAtShownSecond();
    // A seek: the master to the first picture at or after `target` (a time stamp of its reader),
    // the others to theirs of the same moment. Caller holds the read lock.
    void ShowMomentAt(uint64_t target);
    // Shows the first picture of `c` stamped at or after `target`, decoded from the key frame
    // before it; past the end of the channel, its last picture. The reader then stands after
    // the next picture, which waits in the queue when `queueNext`. GPS fixes read on the way
    // are taken. False (nothing changed on the screen) when no picture was found.
    bool ShowFirstFrom(CPlaybackChannel& c, uint64_t target, bool queueNext);
    bool StepForward();
    // A frame step's picture of `c`: decoded at once, or from its key frame when playing left
    // the decoder waiting for one (it passed pictures over). Takes the unit.
    void ShowStepped(CPlaybackChannel& c, CxMemUnit* unit);
    bool StepBackward();
    bool ShowLastUpTo(CPlaybackChannel& c, uint64_t limit);
    bool PushAudio(CxMemUnit* unit);
    CxMemUnit* PopAudio();
    void ClearAudioQueue();
    void TakeGps(const CxMemUnit* unit);
    void PlayAudioUnit(const CxMemUnit* unit);
    // Sound in use, current channel with sound, normal speed: the audio thread paces playback.
    bool AudioPaced() const;
    bool CurrentHasAudio() const;
    void StopSound();
    void StartSoundIfAllowed();
    void EndOfRun();

    CSoundOutput& m_sound;
    CPlaybackListener& m_listener;
    PlaybackTexts m_texts;
    std::array<std::unique_ptr<CPlaybackChannel>, kPortCount> m_channels;
    std::atomic<bool> m_soundOn{true};
    std::atomic<bool> m_soundForRun{false};   // the device opened for this run
    std::atomic<bool> m_toldNoSound{false};   // the missing device was reported
    std::atomic<int> m_currentChannel{0};
    std::atomic<int> m_state{Idle};
    std::atomic<CDayVideo*> m_openDay{nullptr};
    CDiskVideo* m_openRecording = nullptr;
    std::atomic<int> m_speed{0};
    std::atomic<bool> m_keyFrameMode{false};
    std::atomic<int> m_minFrameInterval{0};
    std::atomic<int> m_maxFrameRate{0};
    std::atomic<uint64_t> m_masterTimestamp{1};
    ShedLadder m_shedLadder;                 // under m_readLock
    std::atomic<int> m_shedLevel{0};
    std::atomic<int> m_audioChannel{-1};
    std::atomic<int> m_audioFormat{0};
    // The sound channel's recent passes found no sound (it ended, or never came): read
    // a picture at a time and pace by the frame interval instead.
    std::atomic<bool> m_soundStarved{false};
    std::thread m_readThread;
    std::thread m_audioThread;
    std::atomic<bool> m_stopRequested{true};
    CxEvent m_wakeEvent;
    CxMutex m_readLock;
    std::deque<CxMemUnit*> m_audioQueue;
    CxMutex m_audioQueueLock;
    VoiceStates m_voiceStates;
    GpsSnapshot m_gpsSnapshot;
    CxMutex m_gpsLock;
    CReverseClock m_reverseClock;
    // GPS fixes read with the master's runs going back, oldest first; under the read lock.
    std::vector<CxMemUnit*> m_reverseFixes;
    int m_attenuation = 0;
    std::atomic<uint32_t> m_run{0};          // which OpenAndPlay the threads belong to
    std::atomic<bool> m_endTold{false};
    Counters m_counters;
};
