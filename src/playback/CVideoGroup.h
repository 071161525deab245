// The playback group ("videoctrl"): eight channel panes, the layouts and the master pane, the
// controls (play, pause, speed, seek, stop, volume), and the read and audio threads that move
// frame units from a recording's readers to the panes, the sound output and the GPS snapshot.
// Every public operation runs on the user-interface thread.
#pragma once

#include "AudioOutput.h"
#include "CxEvent.h"
#include "CxMutex.h"
#include "FrameRecords.h"
#include "GpsSnapshot.h"
#include "PlaybackMaths.h"
#include "VoiceStates.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CDayVideo;
class CDiskVideo;
class CVideoPort;
class CxFileReader;

// Posted to the owner when the recording ends (never after Stop).
constexpr int WM_PLAYBACK_END = 0x8401;

class CVideoGroup : public QWidget {
    Q_OBJECT
public:
    enum State { Idle = 0, Playing = 1, Paused = 2 };

    explicit CVideoGroup(QWidget* parent = nullptr);
    ~CVideoGroup() override;

    // ---- controls ----
    bool OpenAndPlay(CDayVideo* day, CDiskVideo* recording, const AlarmEntry* range, QObject* owner);
    void Stop();
    void Pause();
    void Resume();
    void SetSpeed(int speed);
    int FasterSpeed(int speed) const;
    int SlowerSpeed(int speed) const;
    void SeekTo(int seconds);
    int GetPosition();
    void SetVolume(unsigned percent);
    void GetGpsSnapshot(GpsSnapshot* out);
    GpsSnapshot GetGpsSnapshot();
    std::string GetVehicleName() const;

    // ---- panes ----
    void SetLayout(int mode) { layoutMode = mode; }
    void Relayout();
    void MaximizePort(CVideoPort* port, bool on);
    void SelectPort(int channel);

    // ---- readable by the owner ----
    int state() const { return m_state.load(); }
    int speed() const { return m_speed.load(); }
    CDayVideo* openDay() const { return m_openDay.load(); }
    const std::vector<CVideoPort*>& ports() const { return m_ports; }
    CVideoPort* currentPort() const { return m_currentPort; }
    int LayoutMode() const { return layoutMode; }
    CVideoPort* MaximizedPort() const { return maximizedPort; }

    // ---- used by the panes and their draw threads ----
    bool ReadStep(CVideoPort* port, bool forced);
    void SetMasterTimestamp(uint64_t t) { m_masterTimestamp = t; }
    uint64_t MasterTimestamp() const { return m_masterTimestamp.load(); }
    bool IsMasterChannel(int channel) const;
    // How the three fixed failures are shown; a modal box unless replaced (tests replace it).
    static void ShowFailure(const char* text);
    static void SetFailureHandler(std::function<void(const char*)> handler);

    // ---- observation for tests and the benchmark ----
    struct Counters {
        std::atomic<uint64_t> readPasses{0};        // passes run by the read thread
        std::atomic<uint64_t> audioThreadPasses{0}; // passes run by the audio thread
        std::atomic<uint64_t> audioUnitsPlayed{0};
        std::atomic<uint64_t> lastAudioTimestamp{0}; // time stamp of the last audio unit written
    };
    Counters& counters() { return m_counters; }
    AudioOutput& audioOutput() { return audioOut; }
    bool ThreadsRunning() const { return m_readThread.joinable() || m_audioThread.joinable(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Reset();
    bool StartThreads();
    void StopThreads();
    void ReadThreadMain();
    void AudioThreadMain();
    bool ReadPass();
    bool ReadPassFast();
    bool ReadPassReverse();
    bool ReadStepFast(CVideoPort* port);
    bool ReadStepNormal(CVideoPort* port);
    // Whether an alarm playback has passed its end second (backwards: gone below its start).
    bool LeftAlarmRange(CVideoPort* port, bool backwards);
    // One pass: `step` for every open pane under the read lock; false when a step ends playback.
    bool ReadPassWith(bool (CVideoGroup::*step)(CVideoPort*));
    bool ReadStepReverse(CVideoPort* port);
    // Steps the reader in `direction` until a picture, which goes to the pane's queue (GPS fixes
    // on the way are taken); false at the end.
    bool StepToPicture(CVideoPort* port, CxFileReader* reader, int direction);
    bool PushAudio(CxMemUnit* unit);
    CxMemUnit* PopAudio();
    void ClearAudioQueue();
    void TakeGps(const CxMemUnit* unit);
    // Decodes one audio unit with the state the recording's audio format selects and queues the samples.
    void PlayAudioUnit(const CxMemUnit* unit);
    // Sound on, current pane with sound, normal speed: the audio thread paces playback.
    bool AudioPaced() const;
    bool AudioSetting() const;
    bool CurrentHasAudio() const;
    // Stops the sound and wakes a waiting audio thread.
    void StopSound();
    // Starts the sound when the rules allow it (normal speed, playing, a pane with sound).
    void StartSoundIfAllowed();
    // Posts the end message to the owner through this window, once per run.
    void PostEnd();

    std::vector<CVideoPort*> m_ports;
    int layoutMode = 1;
    CVideoPort* maximizedPort = nullptr;
    bool relayoutPending = false;
    CVideoPort* m_currentPort = nullptr;
    std::atomic<int> m_currentChannel{0};
    std::atomic<int> m_state{Idle};
    std::atomic<CDayVideo*> m_openDay{nullptr};
    CDiskVideo* m_openRecording = nullptr;
    std::atomic<int> m_speed{0};
    std::atomic<bool> m_keyFrameMode{false};
    std::atomic<int> m_minFrameInterval{0};
    std::atomic<int> m_maxFrameRate{0};
    std::atomic<uint64_t> m_masterTimestamp{1};
    std::atomic<int> m_audioChannel{-1};
    std::atomic<int> m_audioFormat{0};
    std::thread m_readThread;
    std::thread m_audioThread;
    std::atomic<bool> m_stopRequested{true};
    CxEvent m_wakeEvent;
    CxMutex m_readLock;
    std::deque<CxMemUnit*> m_audioQueue;
    CxMutex m_audioQueueLock;
    AudioOutput audioOut;
    VoiceStates m_voiceStates;
    GpsSnapshot m_gpsSnapshot;
    CxMutex m_gpsLock;
    QPointer<QObject> m_ownerWindow;
    int m_attenuation = 0;
    std::atomic<uint32_t> m_run{0};          // which OpenAndPlay the threads belong to
    std::atomic<bool> m_endPosted{false};
    Counters m_counters;
};
