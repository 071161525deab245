/*
 * Puts the player's controls on the session bus and keeps bus clients up to date. Register checks
 * for a bus, attaches the two adaptors, exports the object, claims the name and starts a timer.
 * From then on Refresh, run by the timer and by the adaptors, compares the controls with the last
 * reported values and sends only the differences. The controls are read and driven through
 * CMediaControls, which has no change signals, hence the polling.
 */
#include "MprisService.h"

#include "MprisAdaptors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace {
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.vidorra");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
// Must equal the interface name declared in CMprisPlayerAdaptor, or clients would not match the
// change signals to the player.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// How often the bus is told of changes made by the window's own controls.
constexpr int kRefreshMs = 250;
} // namespace

QString StatusText(CMediaControls::Status s)
{
    switch (s) {
    case CMediaControls::Status::Playing: return QStringLiteral("Playing");
    case CMediaControls::Status::Paused: return QStringLiteral("Paused");
    default: return QStringLiteral("Stopped");
    }
}

// Compares rates, not speeds, so that step 0 counts as 1.0. A rate of 1.4 is 0.4 from normal and
// 0.6 from 2, which gives 0; -5 gives -4.
int SpeedForRate(double rate)
{
    static const int forward[] = {0, 2, 4, 8, 16, 32};
    static const int backward[] = {-1, -2, -4, -8, -16, -32};
    // NaN and the infinities have no nearest step, so they fall back to normal speed.
    if (!std::isfinite(rate))
        return 0;
    int best = 0;
    double bestDistance = INFINITY;
    auto consider = [&](int speed) {
        const double d = std::fabs(RateForSpeed(speed) - rate);
        // Strictly less, so a tie goes to the step tried first, the slower one: 3.0 gives 2, not
        // 4.
        if (d < bestDistance) {
            bestDistance = d;
            best = speed;
        }
    };
    if (rate < 0)
        for (int s : backward)
            consider(s);
    else
        for (int s : forward)
            consider(s);
    return best;
}

double RateForSpeed(int speed)
{
    return speed == 0 ? 1.0 : double(speed);
}

CMprisService::CMprisService(CMediaControls& controls, QObject* parent) : QObject(parent), m_controls(controls) {}

// Only a completed Register is undone. The timer and adaptors are children of this object and go
// with it.
CMprisService::~CMprisService()
{
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kObjectPath);
        bus.unregisterService(kServiceName);
    }
}

bool CMprisService::Register()
{
    if (m_registered)
        return true;
    // Only a bus that is running: without one the D-Bus library would start a bus of its own
    // (autolaunch), which would outlive the program.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Either sign of a running bus is enough: the address variable, or the socket named "bus" in
    // the runtime directory.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Adaptors must be children of the object before registerObject, which exports the ones it
    // finds there.
    new CMprisRootAdaptor(this, *this);
    auto* player = new CMprisPlayerAdaptor(this, *this);
    connect(this, &CMprisService::Seeked, player, &CMprisPlayerAdaptor::Seeked);
    // The object goes up before the name, so a client that sees the name appear already finds
    // something to talk to.
    if (!bus.registerObject(kObjectPath, this))
        return false;
    if (!bus.registerService(kServiceName)) {
        // Takes the object back, so that a name already in use leaves nothing on the bus.
        bus.unregisterObject(kObjectPath);
        return false;
    }
    m_registered = true;
    // Records the starting state, so the first timer tick does not report values that have not
    // changed.
    m_lastStatus = StatusText(m_controls.PlaybackStatus());
    m_lastRate = RateForSpeed(m_controls.Speed());
    m_lastMetadata = Metadata();
    m_lastVolume = m_controls.Volume();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CMprisService::Refresh);
    m_timer->start(kRefreshMs);
    return true;
}

QVariantMap CMprisService::Metadata() const
{
    QVariantMap m;
    const CMediaControls::Track t = m_controls.CurrentTrack();
    if (!t.valid) {
        // A client still gets a valid track id when nothing is current: the path MPRIS reserves
        // for that case.
        m.insert(QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return m;
    }
    // The row's id is used as a D-Bus object path, so it must follow the path syntax: a leading
    // slash, then letters, digits and underscores between slashes.
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(t.id)));
    m.insert(QStringLiteral("mpris:length"), qlonglong(t.lengthUs));
    m.insert(QStringLiteral("xesam:title"), t.title);
    // A list even for one name, because the standard defines the artist as an array of strings.
    m.insert(QStringLiteral("xesam:artist"), QStringList{t.artist});
    return m;
}

void CMprisService::Refresh()
{
    if (!m_registered)
        return;
    // Collects the differences so that they leave in a single signal; with none, nothing is sent.
    // Each remembered value is updated as it is collected, so a change is reported once.
    QVariantMap changed;
    const QString status = StatusText(m_controls.PlaybackStatus());
    if (status != m_lastStatus) {
        m_lastStatus = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    }
    const double rate = RateForSpeed(m_controls.Speed());
    if (rate != m_lastRate) {
        m_lastRate = rate;
        changed.insert(QStringLiteral("Rate"), rate);
    }
    // A new row, or the row's length and end becoming known once its details are read.
    const QVariantMap metadata = Metadata();
    if (metadata != m_lastMetadata) {
        m_lastMetadata = metadata;
        changed.insert(QStringLiteral("Metadata"), metadata);
    }
    const double volume = m_controls.Volume();
    if (volume != m_lastVolume) {
        m_lastVolume = volume;
        changed.insert(QStringLiteral("Volume"), volume);
    }
    if (!changed.isEmpty())
        SendChanged(kPlayerInterface, changed);
}

// Reads the position at the moment of the call, so call it after the jump has taken effect.
void CMprisService::NotifySeeked()
{
    emit Seeked(qlonglong(m_controls.PositionUs()));
}

// Qt's adaptors do not announce property changes themselves, so the standard signal is built by
// hand.
void CMprisService::SendChanged(const QString& interface, const QVariantMap& changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last list would name properties changed without a value. It is empty because the new
    // values are sent along.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
