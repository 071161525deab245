// The main window as a media-player interface sees it: state, speed, position and the playing
// row, and its buttons (the bus calls them on the window's thread, exactly like a click).
#pragma once

#include "MediaControls.h"

class CMainWindow;

class CMainWindowMedia : public CMediaControls {
public:
    explicit CMainWindowMedia(CMainWindow& window) : m_window(window) {}

    Status PlaybackStatus() const override;
    int Speed() const override;
    void SetSpeed(int speed) override;
    int64_t PositionUs() const override;
    void SeekToUs(int64_t position) override;
    Track CurrentTrack() const override;
    double Volume() const override;
    void SetVolume(double volume) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    void Raise() override;
    void Quit() override;

private:
    CMainWindow& m_window;
};
