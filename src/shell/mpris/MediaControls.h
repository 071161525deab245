// What a media-player interface may ask of the player: its state, speed, position and the
// playing row, and the buttons. The main window answers (CMainWindowMedia); the bus service
// (CMprisService) asks. Everything runs on the window's thread.
#pragma once

#include <QString>

#include <cstdint>

class CMediaControls {
public:
    enum class Status { Stopped, Playing, Paused };
    struct Track {
        bool valid = false;
        QString id;            // unique per row while the catalogue is open
        int64_t lengthUs = 0;
        QString title;         // day, time range and channel count
        QString artist;        // vehicle name
    };

    virtual ~CMediaControls() = default;

    virtual Status PlaybackStatus() const = 0;
    // The speed ladder's value in force: 0 normal, 2..32 forward, -2..-32 backward.
    virtual int Speed() const = 0;
    virtual void SetSpeed(int speed) = 0;
    // Microseconds from the start of the playing recording.
    virtual int64_t PositionUs() const = 0;
    virtual void SeekToUs(int64_t position) = 0;
    virtual Track CurrentTrack() const = 0;
    // 0.0 .. 1.0
    virtual double Volume() const = 0;
    virtual void SetVolume(double volume) = 0;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual void Raise() = 0;
    virtual void Quit() = 0;
};

// The speed ladder's step nearest to a media-player rate (1.0 normal; negative rates go to a
// backward step; 0 is not a speed). 1.0 gives 0.
int SpeedForRate(double rate);
// The rate a speed stands for: 0 (normal) is 1.0, any other speed its own value.
double RateForSpeed(int speed);
// "Playing", "Paused" or "Stopped", as the bus says it.
QString StatusText(CMediaControls::Status status);
