// The playback group ("videoctrl"): the Qt face of the playback engine. It holds the eight
// channel panes and their layouts, the selected and the maximised pane, the SDL sound output,
// and hands the controls to the engine (CPlaybackEngine), which owns the threads and the rules.
// Every public operation runs on the user-interface thread.
//
// The operations the main window, the tests and the soak rely on, and their meaning:
//   OpenAndPlay(day, recording, range, owner)  opens every channel and plays; the owner gets
//       WM_PLAYBACK_END (a posted message) when the recording or range ends, never after Stop.
//   Stop / Pause / Resume                     idle / paused / playing (state()).
//   SetSpeed(s), FasterSpeed(s), SlowerSpeed(s)  the speed ladder; while idle only SetSpeed(0)
//       is taken. speed() is the speed in force (while idle: the next recording's).
//   SeekTo(seconds), GetPosition()             seconds from the start of the recording.
//   StepFrame(+1 / -1)                          while paused, one picture on or back.
//   PositionMs()                                the shown picture's time from the recording's start.
#pragma once

#include "AudioOutput.h"
#include "GpsSnapshot.h"
#include "PlaybackEngine.h"
#include "PlaybackListener.h"
#include "PlaybackMaths.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDayVideo;
class CDiskVideo;
class CVideoPort;

// Posted to the owner when the recording ends (never after Stop).
constexpr int WM_PLAYBACK_END = 0x8401;

class CVideoGroup : public QWidget, private CPlaybackListener {
    Q_OBJECT
public:
    enum State { Idle = CPlaybackEngine::Idle, Playing = CPlaybackEngine::Playing, Paused = CPlaybackEngine::Paused };

    explicit CVideoGroup(QWidget* parent = nullptr);
    ~CVideoGroup() override;

    // ---- controls ----
    // With `startPaused`, opened paused at the first moment (see CPlaybackEngine::OpenAndPlay).
    bool OpenAndPlay(CDayVideo* day, CDiskVideo* recording, const AlarmEntry* range, QObject* owner,
                     bool startPaused = false);
    void Stop();
    void Pause();
    void Resume();
    void SetSpeed(int speed);
    int FasterSpeed(int speed) const { return CPlaybackEngine::FasterSpeed(speed); }
    int SlowerSpeed(int speed) const { return CPlaybackEngine::SlowerSpeed(speed); }
    void SeekTo(int seconds);
    // Every pane at its last picture.
    void SeekToEnd() { m_engine.SeekToEnd(); }
    bool StepFrame(int direction);
    int GetPosition() { return m_engine.GetPosition(); }
    // Milliseconds from the recording's first picture to the picture the master pane shows;
    // 0 when nothing plays.
    int64_t PositionMs() const;
    void SetVolume(unsigned percent) { m_engine.SetVolume(percent); }
    // The user's sound choice, read where the design reads the Audio setting (and when the
    // Option dialog changes it).
    void TakeSoundSetting();
    // Whether the panes keep the picture's proportions, read at start and when the Option
    // dialog changes it; every pane is drawn again.
    void TakePictureSetting();
    // Each pane's picture adjustment, by channel.
    std::vector<PictureAdjust> PaneAdjustments() const;
    void GetGpsSnapshot(GpsSnapshot* out);
    GpsSnapshot GetGpsSnapshot() { return m_engine.GetGpsSnapshot(); }
    std::string GetVehicleName() const;
    // Whether the selected pane has a decoded picture to save.
    bool CurrentHasPicture() const;

    // ---- panes ----
    void SetLayout(int mode) { layoutMode = mode; }
    void Relayout();
    void MaximizePort(CVideoPort* port, bool on);
    void SelectPort(int channel);

    // ---- readable by the owner ----
    int state() const { return m_engine.state(); }
    int speed() const { return m_engine.speed(); }
    CDayVideo* openDay() const { return m_engine.openDay(); }
    CDiskVideo* openRecording() const { return m_engine.openRecording(); }
    const std::vector<CVideoPort*>& ports() const { return m_ports; }
    CVideoPort* currentPort() const { return m_currentPort; }
    int LayoutMode() const { return layoutMode; }
    CVideoPort* MaximizedPort() const { return maximizedPort; }
    uint64_t MasterTimestamp() const { return m_engine.MasterTimestamp(); }
    CPlaybackEngine& Engine() { return m_engine; }

    // How the fixed failures are shown; a modal box unless replaced (tests replace it).
    static void ShowFailure(const char* text);
    static void SetFailureHandler(std::function<void(const char*)> handler);

    // ---- observation for tests and the benchmark ----
    CPlaybackEngine::Counters& counters() { return m_engine.counters(); }
    AudioOutput& audioOutput() { return m_audio; }
    bool ThreadsRunning() const { return m_engine.ThreadsRunning(); }

signals:
    // Playing, paused or idle changed, or the speed did (the bus interface follows them).
    void playbackChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnPlaybackEnd(uint32_t run) override;
    void OnPlaybackFailure(const std::string& text) override;
    void OnPaneDoubleClicked(int channel);

    AudioOutput m_audio;
    CPlaybackEngine m_engine;
    std::vector<CVideoPort*> m_ports;
    int layoutMode = 1;
    CVideoPort* maximizedPort = nullptr;
    bool relayoutPending = false;
    CVideoPort* m_currentPort = nullptr;
    QPointer<QObject> m_ownerWindow;
};
