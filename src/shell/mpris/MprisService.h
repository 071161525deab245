// The MPRIS 2 media-player interface on the session bus: org.mpris.MediaPlayer2.vidorra at
// /org/mpris/MediaPlayer2, with the root interface (org.mpris.MediaPlayer2) and the player
// (org.mpris.MediaPlayer2.Player). Desktops, media keys and playerctl drive Vidorra through
// it. Without a session bus nothing is registered and the program runs as before.
#pragma once

#include "MediaControls.h"

#include <QObject>
#include <QVariantMap>

class QTimer;

class CMprisService : public QObject {
    Q_OBJECT
public:
    CMprisService(CMediaControls& controls, QObject* parent = nullptr);
    ~CMprisService() override;

    // Registers the name and the object; false (nothing registered) without a running session
    // bus or when the name is taken.
    bool Register();
    bool IsRegistered() const { return m_registered; }

    // Tells the bus what changed since the last call (status, rate, metadata, volume).
    void Refresh();
    // The position jumped (a seek from anywhere): the bus hears Seeked.
    void NotifySeeked();

    CMediaControls& Controls() { return m_controls; }
    QVariantMap Metadata() const;

signals:
    void Seeked(qlonglong position);

private:
    void SendChanged(const QString& interface, const QVariantMap& changed);

    CMediaControls& m_controls;
    bool m_registered = false;
    QTimer* m_timer = nullptr;
    QString m_lastStatus;
    double m_lastRate = 1.0;
    QVariantMap m_lastMetadata;
    double m_lastVolume = -1.0;
};
