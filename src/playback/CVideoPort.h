// One channel pane of the playback group: binds a channel of a recording to its video child,
// paints the frame and the title bar around it, and keeps the channel's last time stamp.
#pragma once

#include "FrameRecords.h"
#include "PlaybackMaths.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <optional>

class CDiskVideo;
class CVideoDraw;
class CVideoGroup;
class CxFileReader;

// What the pane learns of its channel's reader when it opens; the threads read these instead
// of asking the reader (which belongs to the read thread while playing).
struct ChannelFacts {
    int videoCodec = 0;       // 0 H.264, else H.265
    int width = 0;
    int height = 0;
    int frameRate = 0;
    int frameInterval = 0;
    bool hasAudio = false;
    int audioFormat = 0;
    bool largeAudioFrames = false;
    bool firstChannelHidden = false;   // of the recording's first reader
};

class CVideoPort : public QWidget {
    Q_OBJECT
public:
    CVideoPort(CVideoGroup* group, int channel, QWidget* parent);
    ~CVideoPort() override;

    // Binds the recording's reader for this channel and starts decoding; the readers are
    // positioned at the range's start second, or at their first frame without a range.
    // False (the pane stays empty) when the recording has no reader here or decoding fails.
    // A position whose camera file is missing or damaged shows its reason in the title instead.
    bool OpenChannel(CDiskVideo* entry, const AlarmEntry* range);
    void CloseChannel();
    // An empty pane titled with why it is empty; an empty text clears the title.
    void ShowReason(const QString& reason);

    // The reader of this channel, or null.
    CxFileReader* Reader() const;
    bool HasRecording() const { return entry != nullptr; }
    const ChannelFacts& Facts() const { return m_facts; }
    PortFacts ElectionFacts() const;

    // Invalidates the frame and the title strips only, not the video child.
    void RepaintFrame();
    QString TitleText() const { return m_title; }

    CVideoGroup* group;
    const int channel;
    CDiskVideo* entry = nullptr;
    std::optional<AlarmEntry> alarmRange;
    std::atomic<uint64_t> lastTimestamp{0};
    std::atomic<bool> isMaster{false};
    bool isSelected = false;
    bool isMaximized = false;
    bool largeAudioFrames = false;
    std::atomic<bool> hardwareRender{true};
    PaneRect gridRect;
    CVideoDraw* draw = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_title;
    bool m_titleIsReason = false;
    ChannelFacts m_facts;
};
