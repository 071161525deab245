#include "MprisAdaptors.h"

#include "MprisService.h"

#include <limits>

CMprisRootAdaptor::CMprisRootAdaptor(QObject* object, CMprisService& service)
    : QDBusAbstractAdaptor(object), m_service(service)
{
}

void CMprisRootAdaptor::Raise()
{
    m_service.Controls().Raise();
}

void CMprisRootAdaptor::Quit()
{
    m_service.Controls().Quit();
}

CMprisPlayerAdaptor::CMprisPlayerAdaptor(QObject* object, CMprisService& service)
    : QDBusAbstractAdaptor(object), m_service(service)
{
    setAutoRelaySignals(false);
}

QString CMprisPlayerAdaptor::PlaybackStatus() const
{
    return StatusText(m_service.Controls().PlaybackStatus());
}

double CMprisPlayerAdaptor::Rate() const
{
    return RateForSpeed(m_service.Controls().Speed());
}

void CMprisPlayerAdaptor::SetRate(double rate)
{
    // A rate of 0 is how a media player is paused.
    if (rate == 0.0) {
        m_service.Controls().Pause();
    } else {
        m_service.Controls().SetSpeed(SpeedForRate(rate));
    }
    m_service.Refresh();
}

QVariantMap CMprisPlayerAdaptor::Metadata() const
{
    return m_service.Metadata();
}

double CMprisPlayerAdaptor::Volume() const
{
    return m_service.Controls().Volume();
}

void CMprisPlayerAdaptor::SetVolume(double volume)
{
    m_service.Controls().SetVolume(volume < 0.0 ? 0.0 : volume > 1.0 ? 1.0 : volume);
    m_service.Refresh();
}

qlonglong CMprisPlayerAdaptor::Position() const
{
    return qlonglong(m_service.Controls().PositionUs());
}

void CMprisPlayerAdaptor::Next()
{
    m_service.Controls().Next();
    m_service.Refresh();
}

void CMprisPlayerAdaptor::Previous()
{
    m_service.Controls().Previous();
    m_service.Refresh();
}

void CMprisPlayerAdaptor::Pause()
{
    if (m_service.Controls().PlaybackStatus() == CMediaControls::Status::Playing)
        m_service.Controls().Pause();
    m_service.Refresh();
}

void CMprisPlayerAdaptor::PlayPause()
{
    if (m_service.Controls().PlaybackStatus() == CMediaControls::Status::Playing)
        m_service.Controls().Pause();
    else
        m_service.Controls().Play();
    m_service.Refresh();
}

void CMprisPlayerAdaptor::Stop()
{
    m_service.Controls().Stop();
    m_service.Refresh();
}

void CMprisPlayerAdaptor::Play()
{
    if (m_service.Controls().PlaybackStatus() != CMediaControls::Status::Playing)
        m_service.Controls().Play();
    m_service.Refresh();
}

void CMprisPlayerAdaptor::Seek(qlonglong offset)
{
    CMediaControls& c = m_service.Controls();
    const CMediaControls::Track t = c.CurrentTrack();
    if (!t.valid || c.PlaybackStatus() == CMediaControls::Status::Stopped)
        return;
    // Any offset on the bus is taken: one beyond either end saturates there, never wraps.
    qlonglong target = 0;
    if (__builtin_add_overflow(qlonglong(c.PositionUs()), offset, &target))
        target = offset > 0 ? std::numeric_limits<qlonglong>::max() : 0;
    if (target < 0)
        target = 0;
    if (t.lengthUs > 0 && target > t.lengthUs) {
        // Past the end: on to the next row, as a player does.
        c.Next();
        m_service.Refresh();
        return;
    }
    c.SeekToUs(target);   // the window tells the bus Seeked
}

void CMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    CMediaControls& c = m_service.Controls();
    const CMediaControls::Track t = c.CurrentTrack();
    // A stale track id or a position outside the recording is ignored.
    if (!t.valid || trackId.path() != t.id || position < 0 || (t.lengthUs > 0 && position > t.lengthUs))
        return;
    c.SeekToUs(position);
}

void CMprisPlayerAdaptor::OpenUri(const QString&)
{
    // Opening other files from the bus is not offered (no URI handling from outside).
}
