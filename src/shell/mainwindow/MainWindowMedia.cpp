/*
 * Turns media-control requests into calls on the window's own handlers, and answers queries from
 * its video group, sliders and current recording, keeping no playback state here. Units change at
 * this point: microseconds outside are milliseconds or whole seconds inside, and a volume fraction
 * is a slider percentage.
 */
#include "MainWindowMedia.h"

#include "CMainWindow.h"
#include "CVideoGroup.h"

#include <QHash>
#include <QSlider>

#include <algorithm>
#include <limits>

CMediaControls::Status CMainWindowMedia::PlaybackStatus() const
{
    switch (m_window.m_video->state()) {
    case CVideoGroup::Playing: return Status::Playing;
    case CVideoGroup::Paused: return Status::Paused;
    default: return Status::Stopped;
    }
}

int CMainWindowMedia::Speed() const
{
    return m_window.m_video->speed();
}

void CMainWindowMedia::SetSpeed(int speed)
{
    m_window.m_video->SetSpeed(speed);
    // Reads the speed back from the group, so it has to follow the change.
    m_window.ShowSpeed();
}

int64_t CMainWindowMedia::PositionUs() const
{
    return m_window.m_video->PositionMs() * 1000;
}

void CMainWindowMedia::SeekToUs(int64_t position)
{
    // OnSliderMoved ignores an idle group by itself, but the setValue after it would still move
    // the handle.
    if (m_window.m_video->state() == CVideoGroup::Idle)
        return;
    // A length not known yet bounds nothing: the second is kept within what the slider holds.
    const int second = int(std::clamp<int64_t>(position / 1000000, 0, std::numeric_limits<int>::max()));
    // The handler does the seek: 12,750,000 us arrives here as 12.
    m_window.OnSliderMoved(second);
    m_window.slider_main->setValue(second);
}

CMediaControls::Track CMainWindowMedia::CurrentTrack() const
{
    Track t;
    CDiskVideo* r = m_window.m_video->state() != CVideoGroup::Idle ? m_window.m_sliderRecording : nullptr;
    if (!r)
        return t;
    t.valid = true;
    // Unique per recording while the catalogue is open: its start and its first file's path.
    t.id = QStringLiteral("/org/vidorra/recording/r%1_%2")
               .arg(qulonglong(r->startTime))
               .arg(qHash(QString::fromStdString(r->filePath)));
    // Widened before multiplying: 5000 s is 5,000,000,000 us, more than 32 bits hold.
    t.lengthUs = int64_t(r->durationSec) * 1000000;
    // As the row shows it: day, time range and channel count ("2024-05-02 9:00:00 -> 9:00:20 CH:4").
    t.title = QStringLiteral("%1 %2 -> %3 CH:%4")
                  .arg(QString::fromStdString(r->DateText()), QString::fromStdString(r->StartText()),
                       QString::fromStdString(r->EndText()))
                  .arg(r->ChannelCount());
    t.artist = QString::fromStdString(r->vehicleName);
    return t;
}

double CMainWindowMedia::Volume() const
{
    return double(m_window.slider_sound->value()) / 100.0;
}

void CMainWindowMedia::SetVolume(double volume)
{
    // Adding 0.5 rounds: 0.29 * 100 comes out just below 29 and would be cut to 28.
    m_window.slider_sound->setValue(int(volume * 100.0 + 0.5));
}

void CMainWindowMedia::Play()
{
    m_window.OnPlay();
}

void CMainWindowMedia::Pause()
{
    m_window.OnPause();
}

void CMainWindowMedia::Stop()
{
    // Raised before the stop, as in the window's row changes; PlaySelected clears it once a row
    // plays.
    m_window.userStopped = true;
    m_window.StopPlayback();
}

void CMainWindowMedia::Next()
{
    // On the last row this still stops playback, and nothing follows.
    m_window.OnNext();
}

void CMainWindowMedia::Previous()
{
    m_window.OnPrev();
}

void CMainWindowMedia::Raise()
{
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void CMainWindowMedia::Quit()
{
    m_window.close();
}
