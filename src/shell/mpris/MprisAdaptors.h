// The two D-Bus interfaces of the MPRIS service as Qt adaptors; their properties and methods
// are what the bus sees, each answered from the service's media controls.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

// Only references to the service are held here, so a declaration is enough and the two headers
// need not include each other.
class CMprisService;

// Answers the capability questions with constants and passes Raise and Quit on to the service's
// controls. The interface name above the properties is what clients address, so it must stay as
// the standard spells it.
class CMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ Fullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    CMprisRootAdaptor(QObject* object, CMprisService& service);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool CanSetFullscreen() const { return false; }
    bool Fullscreen() const { return false; }
    // Register creates only the root and player adaptors, so there is no track list interface to
    // announce.
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Vidorra"); }
    // By the MPRIS standard this is the base name of the desktop file, without ".desktop".
    QString DesktopEntry() const { return QStringLiteral("vidorra"); }
    // Nothing is opened from the bus (OpenUri does nothing), so no scheme is offered.
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit();

private:
    // Not owned. Register makes the service the adaptor's parent, so the adaptor is deleted in the
    // QObject base destructor, after the service's own members are gone; a destructor here must
    // not use it.
    CMprisService& m_service;
};

// Holds no playback state: getters ask the controls on each read. Slots and setters that change
// status, speed or volume call Refresh afterwards, so the bus hears at once instead of at the next
// timer tick.
class CMprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(QString LoopStatus READ LoopStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(bool Shuffle READ Shuffle)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanControl)
    Q_PROPERTY(bool CanGoPrevious READ CanControl)
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanControl)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    // Turns automatic signal relay off, so Seeked reaches the bus through the explicit connection
    // made in Register.
    CMprisPlayerAdaptor(QObject* object, CMprisService& service);

    QString PlaybackStatus() const;
    QString LoopStatus() const { return QStringLiteral("None"); }
    double Rate() const;
    void SetRate(double rate);
    bool Shuffle() const { return false; }
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    // Refresh never reports the position as changed. Clients read it when they need it and learn
    // of jumps from Seeked.
    qlonglong Position() const;
    // These two limits match the ends of the steps in SpeedForRate; change them together.
    double MinimumRate() const { return -32.0; }
    double MaximumRate() const { return 32.0; }
    // Serves six properties at once, so making one of them conditional needs a getter of its own.
    bool CanControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // Seek takes a signed offset from the current position, SetPosition an absolute one tied to a
    // track id. Both count microseconds.
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong Position);

private:
    CMprisService& m_service;
};
